// The unit panel: the battle's summary, or what the viewing player may know of the selected unit. The panel
// lays out its pictures and texts first and then draws them, so what it shows can be read without pixels.
#include "battle/screen/UnitPanel.h"

#include <cmath>

#include "app/Application.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "battle/ReinforcementGroup.h"
#include "battle/ScenarioEditor.h"
#include "battle/screen/KeyHelpWindow.h"
#include "engine/Picture.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

// Both ends count as inside, so the area that opens the key help is 80 wide and 20 high.
constexpr int32_t kHelpLeft = 103;
constexpr int32_t kHelpRight = 182;
constexpr int32_t kHelpTop = 65;
constexpr int32_t kHelpBottom = 84;

// Texts hand these values straight to drawText; for pictures draw() only tells kCentred from the
// rest.
constexpr int32_t kLeft = -1;
constexpr int32_t kCentred = 0;
constexpr int32_t kRight = 1;
constexpr int32_t kFont = 2;

// The picture slots: flags, men, experience, fatigue and suppression by index, then the single pictures.
constexpr int32_t kFlags = 420;

// Indexed by nationality. Several share a picture: 1 and 5 use 1021, while 2, 3 and 4 use 1022.
constexpr std::array<int32_t, kNationalities> kMenOfNationality = {1020, 1021, 1022, 1022, 1022, 1021};
constexpr int32_t kExperience = 1030;
constexpr int32_t kExperienceLevels = 6;
constexpr int32_t kFatigue = 1040;
constexpr int32_t kFatigueLevels = 5;
constexpr int32_t kSuppression = 1070;
constexpr int32_t kSuppressionStates = 8;
constexpr int32_t kLeaderMark = 1008;
// Same order as kShifts and kXs in unitView, which are read with one common index.
constexpr std::array<int32_t, 4> kRatingPictures = {1009, 1010, 1011, 1012};
constexpr int32_t kUnitBackground = 1000;
constexpr int32_t kSummaryBackground = 1001;
constexpr int32_t kAttackerRole = 1002;
constexpr int32_t kDefenderRole = 1003;
constexpr int32_t kOutOfCommand = 1004;
constexpr int32_t kInCommand = 1005;
constexpr int32_t kCasualties = 1006;
constexpr int32_t kNameFrame = 1007;
constexpr int32_t kAbandoned = 1047;
constexpr int32_t kGunDestroyed = 1048;
constexpr int32_t kKnockedOutEquipment = 1049;
constexpr int32_t kHidden = 1050;
constexpr int32_t kOrdersDelay = 1051;
constexpr int32_t kHiding = 1052;
constexpr int32_t kStationary = 1060;
constexpr int32_t kMoving = 1061;
constexpr int32_t kImmobilized = 1062;
constexpr int32_t kBogged = 1063;
constexpr int32_t kBailedOut = 1078;
constexpr int32_t kGammonBomb = 1079;
constexpr int32_t kEmbarking = 1080;
constexpr int32_t kRiding = 1081;
constexpr int32_t kReadOut = 1082;
constexpr int32_t kDemolitionCharge = 1083;
constexpr int32_t kAxisGrenade = 1084;
constexpr int32_t kSurrendered = 1085;
constexpr int32_t kCaptured = 1086;
constexpr int32_t kHeardOnly = 1087;
constexpr int32_t kButtonedUp = 1088;
constexpr int32_t kWeaponReady = 1089;
constexpr int32_t kCrewShaken = 1090;
constexpr int32_t kEliminated = 1091;
constexpr int32_t kAlliedGrenade = 1092;

/// The 69 pictures loaded with the panel, slot by slot.
constexpr std::array<int32_t, UnitPanel::kSlots> kSlotPictures = {
    420,  421,  422,  423,  424,  425,  1020, 1021, 1022, 1022, 1022, 1021, 1030, 1031, 1032, 1033, 1034, 1035,
    1040, 1041, 1042, 1043, 1044, 1070, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1008, 1009, 1010, 1011, 1012,
    1001, 1000, 1002, 1003, 1050, 1052, 1051, 1060, 1061, 1062, 1063, 1081, 1080, 1078, 1048, 1049, 1047, 1004,
    1005, 1085, 1086, 1006, 1082, 1084, 1092, 1083, 1079, 1087, 1088, 1007, 1089, 1090, 1091};

// Texts of the string table.
constexpr int32_t kMonthBefore = 1149;
constexpr int32_t kWeatherNames = 631;
constexpr int32_t kWeathers = 6;
constexpr int32_t kGroundNames = 671;
constexpr int32_t kGroundConditions = 9;
constexpr int32_t kTextOverTurn = 7190;
constexpr int32_t kTextNotShown = 7191;
constexpr int32_t kTextFiring = 7192;
constexpr int32_t kTextTime = 7193;
constexpr int32_t kTextSeconds = 7194;
constexpr int32_t kTextMinutes = 7195;
constexpr int32_t kTextHighExplosive = 7196;
constexpr int32_t kTextEmpty = 7202;
constexpr int32_t kTextJam = 7203;
constexpr int32_t kTextLow = 7204;
constexpr int32_t kTextUnlimber = 7205;
constexpr int32_t kTextYearPrefix = 7206;
constexpr int32_t kTextPercent = 7182;
/// The letters of the ammunition kinds, in the order the read-out lists them: high explosive, armour
/// piercing, hollow charge, tungsten, smoke.
constexpr std::array<std::pair<int32_t, int32_t>, 5> kAmmoLetters = {
    {{kAmmoHe, 7196}, {kAmmoAp, 7197}, {kAmmoHollowCharge, 7198}, {kAmmoTungsten, 7199}, {kAmmoSmoke, 7200}}};

// Compared with the battle's date, whose last two digits are the month, so 4501 is the first month
// that gets the later year's digit.
constexpr int32_t kLaterYear = 4500;
constexpr int32_t kFlagMarkerLarge = kLargeFlagMarker;
constexpr int32_t kFlagMarkerSmall = kSmallFlagMarker;
constexpr int32_t kPinned = 4;

constexpr int32_t kSpotterRounds = kAmmoHe;
constexpr int32_t kTableOfIcons = UnitPanel::kIcons;
constexpr int32_t kSecondsPerPauseStep = 15;

// Answers 0 for an index outside the table, and the layout drops pictures numbered 0. Experience 5
// gives 1035, experience 6 gives 0 and so shows nothing.
int32_t pictureInTable(int32_t first, int32_t index, int32_t count) {
    return index >= 0 && index < count ? first + index : 0;
}

std::string resource(int32_t id) {
    PString255 text;
    text.loadResource(id);
    return std::string(text.view());
}

std::string number(int32_t value) {
    return std::to_string(value);
}

std::string textOf(const PString& text) {
    return std::string(text.view());
}

bool isFortification(const Unit& unit) {
    return unit.category == kCategoryFortification;
}

bool inPlayback() {
    return battleShell().orderMode() == kOrderPlayback;
}

bool editorOpen() {
    return ScenarioEditor::instance() != nullptr;
}

/// The battle (outside an operation) or the operation is over.
bool playIsOver(const Battle& battle) {
    // Within an operation only the operation's own end counts: a finished battle does not reveal
    // the enemy's units while the operation goes on.
    if (battleShell().operationLoaded()) {
        const Operation* operation = Operation::instance();
        return operation != nullptr && operation->isOver();
    }
    return battle.isOver();
}


// Takes the pointer by reference so that the slot is null afterwards and a second release does
// nothing.
void releasePicture(Picture*& picture) {
    if (picture != nullptr) {
        picture->destroy();
        picture = nullptr;
    }
}

}  // namespace

UnitPanel::~UnitPanel() {
    for (Picture*& p : slots_) {
        releasePicture(p);
    }
    for (Picture*& p : icons_) {
        releasePicture(p);
    }
}

void UnitPanel::init(View* parent) {
    place(parent, 0, 6, kWidth, kHeight);
    setTransparent(true);
    Application* app = Application::instance();
    if (app == nullptr) {
        return;
    }
    // slots_ runs parallel to kSlotPictures, and picture() relies on both having the same order. A
    // slot may be left null; draw() skips it.
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i] = app->tryNewPicture(Picture::kPanelPicture, kSlotPictures[i]);
    }
    Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return;
    }
    for (int32_t i = 0; i < battle->units.count(); ++i) {
        loadIconsOf(*battle->units.get<Unit>(i));
    }
    for (int32_t side = 0; side < 2; ++side) {
        // The number of groups is not known beforehand; the first null from groupUnits ends the
        // side's loop. The groups' units get their icons here along with those in the battle's own
        // list.
        for (int32_t g = 0;; ++g) {
            const PointerList* group = battle->groupUnits(side, g);
            if (group == nullptr) {
                break;
            }
            for (int32_t i = 0; i < group->count(); ++i) {
                loadIconsOf(*group->get<Unit>(i));
            }
        }
    }
}

void UnitPanel::loadIconsOf(Unit& unit) {
    if (unit.category != kCategoryInfantry && unit.category != kCategoryVehicle) {
        return;
    }
    Application* app = Application::instance();
    // unitView passes its knowledge level as the style once it is 3 or more, so the icons of both
    // styles are fetched in advance. An icon that was not loaded is simply not drawn.
    for (int32_t style : {3, 4}) {
        const int32_t icon = unit.iconIndex(style);
        // Units share icons. The null test keeps a second unit from overwriting an owned picture,
        // which would then never be destroyed.
        if (icon >= 0 && icon < kIcons && icons_[static_cast<size_t>(icon)] == nullptr && app != nullptr) {
            icons_[static_cast<size_t>(icon)] = app->tryNewPicture(Picture::kPanelPicture, kFirstIcon + icon);
        }
    }
}

void UnitPanel::setScoreShares(float axis, float allied) {
    // Stored as percentages with the rounding half already added, because summary() cuts off the
    // fraction: 0.456 becomes 46.1 and is shown as 46.
    scoreShares_ = {axis * 100.0f + 0.5f, allied * 100.0f + 0.5f};
    invalidate();
}

int32_t UnitPanel::flagPicture(int32_t nationality) {
    return pictureInTable(kFlags, nationality, kNationalities);
}

int32_t UnitPanel::menPicture(int32_t nationality) {
    return nationality >= 0 && nationality < kNationalities ? kMenOfNationality[static_cast<size_t>(nationality)]
                                                            : 0;
}

int32_t UnitPanel::experiencePicture(int32_t experience) {
    return pictureInTable(kExperience, experience, kExperienceLevels);
}

int32_t UnitPanel::fatiguePicture(int32_t fatigue) {
    return pictureInTable(kFatigue, fatigue, kFatigueLevels);
}

int32_t UnitPanel::suppressionPicture(int32_t state) {
    return pictureInTable(kSuppression, state, kSuppressionStates);
}

int32_t UnitPanel::iconPicture(int32_t icon) {
    return pictureInTable(kFirstIcon, icon, kTableOfIcons);
}

// Turns a layout number back into the loaded picture, which the panel keeps owning. Icons are
// found by their offset from kFirstIcon, the others by searching kSlotPictures; a number listed
// more than once, such as 1022, resolves to its first slot. Null means unknown or not loaded.
const Picture* UnitPanel::picture(int32_t number) const {
    if (number >= kFirstIcon && number < kFirstIcon + kIcons) {
        return icons_[static_cast<size_t>(number - kFirstIcon)];
    }
    for (size_t i = 0; i < kSlotPictures.size(); ++i) {
        if (kSlotPictures[i] == number) {
            return slots_[i];
        }
    }
    return nullptr;
}

// Builds the list anew on each call and, although const, records in summaryShown_ which of the two
// views was chosen. opensKeyHelpAt reads that flag, so a click is judged by the latest layout.
// Without a battle the list is empty and the flag keeps its old value.
std::vector<UnitPanel::Item> UnitPanel::layout() const {
    std::vector<Item> items;
    const Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return items;
    }
    Unit* unit = battle->selectedUnit;
    // A selected unit that is out of action counts as no selection unless remainsWhenOut() says it
    // stays.
    summaryShown_ = unit == nullptr || (unit->active == 0 && !unit->remainsWhenOut());
    if (summaryShown_) {
        summary(*battle, items);
    } else {
        unitView(*battle, *unit, items);
    }
    return items;
}

void UnitPanel::summary(const Battle& battle, std::vector<Item>& items) const {
    const auto picture = [&items](int32_t number, int32_t x, int32_t y) {
        if (number != 0) {
            items.push_back({number, {}, x, y, kLeft});
        }
    };
    const auto text = [&items](std::string s, int32_t x, int32_t y, int32_t alignment) {
        // Picture number 0 marks the item as a text; draw() tells the two kinds apart by it.
        items.push_back({0, std::move(s), x, y, alignment});
    };
    picture(kSummaryBackground, 0, 0);
    const bool over = battle.isOver();
    text(over ? resource(kTextOverTurn) : number(battle.turn), 171, 14, kLeft);
    text(number(battle.turnCount), 227, 14, kLeft);
    text(std::string(battleShell().scenarioName()), 182, 35, kCentred);
    // Date and weather are left out while computingPhase is not 0; the ground condition below is
    // shown regardless.
    if (battle.computingPhase == 0) {
        // The date's last two digits are the month. For 4409 that is 9, so the name is text 1149 +
        // 9 = 1158 and the year's digit is 4.
        const int32_t month = battle.date % 100;
        if (month >= 1 && month <= 12) {
            text(resource(kMonthBefore + month) + resource(kTextYearPrefix) + (battle.date > kLaterYear ? "5" : "4"),
                 145, 56, kCentred);
        }
        if (battle.weather >= 0 && battle.weather < kWeathers) {
            text(resource(kWeatherNames + battle.weather), 226, 56, kCentred);
        }
    }
    if (battle.groundCondition >= 0 && battle.groundCondition < kGroundConditions) {
        text(resource(kGroundNames + battle.groundCondition), 226, 77, kCentred);
    }
    // The mask keeps the side at 0 or 1, so that 1 - viewer is the other side and both can index
    // the two-element arrays.
    const int32_t viewer = unitServices().viewingSide() & 1;
    const int32_t fog = battleShell().fogOfWarOption();
    const bool operation = battleShell().operationLoaded();
    // The viewer's side comes first, in the left column; the opponent's column lies 266 further
    // right, which puts its figures at 361 instead of 95.
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t side = pass == 0 ? viewer : 1 - viewer;
        const int32_t x0 = pass == 0 ? 0 : 266;
        picture(flagPicture(battle.nationalityOfSide(side)), x0 + 30, 5);
        // With kNoAttacker the test holds for both sides, and each gets the attacker's picture.
        const bool attacking = battle.attacker == side || battle.attacker == kNoAttacker;
        picture(attacking ? kAttackerRole : kDefenderRole, x0 + 9, 34);
        if (editorOpen()) {
            continue;
        }
        // Fog settings other than 0 and 1 hide the opponent's strength until the battle itself is
        // over, whether or not an operation is loaded.
        const bool strengthShown = side == viewer || over || fog == 0 || fog == 1;
        // Cut off, not rounded: a strength of 0.999 reads 99. The score share below already
        // carries its half.
        const auto strength = static_cast<int32_t>(battle.remainingStrength[static_cast<size_t>(side)] * 100.0f);
        text(strengthShown ? number(strength) + resource(kTextPercent) : resource(kTextNotShown), x0 + 95, 60,
             kRight);
        const auto share = static_cast<int32_t>(scoreShares_[static_cast<size_t>(side)]);
        text(operation ? resource(kTextNotShown) : number(share) + resource(kTextPercent), x0 + 95, 76, kRight);
    }
}

// Lays out the unit's panel in numbered steps, each gated by the knowledge level k, by full, or by
// both. Items are drawn in the order they are added, so the background has to come first. A new
// item needs the gate that fits it, or it would tell the viewer more about an enemy than the rest
// of the panel does.
void UnitPanel::unitView(const Battle& battle, Unit& u, std::vector<Item>& items) const {
    const auto picture = [&items](int32_t number, int32_t x, int32_t y) {
        if (number != 0) {
            items.push_back({number, {}, x, y, kLeft});
        }
    };
    const auto centredPicture = [&items](int32_t number, int32_t x, int32_t y) {
        if (number != 0) {
            items.push_back({number, {}, x, y, kCentred});
        }
    };
    const auto text = [&items](std::string s, int32_t x, int32_t y, int32_t alignment) {
        items.push_back({0, std::move(s), x, y, alignment});
    };
    const int32_t k = u.knowledgeLevel(true);
    const int32_t viewer = unitServices().viewingSide();
    const int32_t fog = battleShell().fogOfWarOption();
    const bool over = playIsOver(battle);
    const bool playback = inPlayback();
    const bool surrendered = u.hasSurrendered();
    const bool fortification = isFortification(u);
    // At most one of these two pointers is set. The steps below use them as the test for the
    // unit's kind, and both are null for a fortification.
    auto* infantry = u.category == kCategoryInfantry ? static_cast<InfantryUnit*>(&u) : nullptr;
    auto* vehicle = u.category == kCategoryVehicle ? static_cast<Vehicle*>(&u) : nullptr;
    const bool active = u.active != 0;
    const bool spotted = u.isSpotted();

    // 1. Full information.
    const bool full = u.sideNumber() == viewer || surrendered || editorOpen() || fog == 0 ||
                      (fog == 1 && spotted) || over;
    // 2. Background and flag.
    picture(kUnitBackground, 0, 0);
    const bool flagMarker = fortification && (u.typeIndex == kFlagMarkerLarge || u.typeIndex == kFlagMarkerSmall);
    if (!flagMarker) {
        picture(flagPicture(u.nationality()), 6, 60);
    }
    // 3. Name, designation and contact label.
    const bool named = !fortification && ((full && !surrendered) || over);
    // A surrendered unit counts as fully known but still gets only its contact label until play is
    // over.
    if (named) {
        picture(kNameFrame, 182, 3);
        PString63 name;
        u.displayName(name, true);
        text(textOf(name), 62, 14, kLeft);
        PString31 designation;
        u.appendDesignation(designation);
        text(textOf(designation), 203, 14, kCentred);
        if (infantry != nullptr && active && full) {
            picture(u.isInCommand() ? kInCommand : kOutOfCommand, 221, 3);
        }
        PString127 label;
        u.contactLabel(label, 0);
        text(textOf(label), 299, 14, kCentred);
    } else {
        PString127 label;
        u.contactLabel(label, 1);
        text(textOf(label), 62, 14, kLeft);
    }
    // 4. Experience.
    if (k >= 4 && !fortification) {
        picture(experiencePicture(u.experience), 61, 27);
    }
    // 5. The state picture; an abandoned, knocked-out or eliminated unit shows nothing more.
    const int32_t mainWeapon = u.mainWeaponIndex();
    const bool hasMain = mainWeapon != kNoWeapon;
    // The first match wins. A destroyed gun is shown before a ready weapon, and infantry shows its
    // fatigue only when its main weapon is not reported ready. An inactive unit known at level 1
    // or below gets no state picture and goes on to the later steps, where step 9 can mark it as
    // heard only.
    if (!active) {
        if (k > 1) {
            centredPicture(u.isAbandoned() ? kAbandoned : u.isEquipment() ? kKnockedOutEquipment : kEliminated, 215,
                           27);
            return;
        }
    } else if (full && vehicle != nullptr && vehicle->gunDestroyed != 0 &&
               (hasMain || (vehicle->type() != nullptr &&
                            (vehicle->type()->coaxialMgCount > 0 || vehicle->type()->flexibleMgCount > 0 ||
                             vehicle->type()->bowMg != kNoSmallArms)))) {
        centredPicture(kGunDestroyed, 215, 27);
    } else if (full && hasMain && !u.isArtillerySpotter() && (playback ? u.notReady == 0 : u.readiness > 0.0f)) {
        centredPicture(kWeaponReady, 215, 27);
    } else if (full && infantry != nullptr) {
        centredPicture(fatiguePicture(u.fatigue), 215, 27);
    }
    // 6. The icon.
    if (!fortification && k >= 3) {
        picture(iconPicture(u.iconIndex(k)), 0, 2);
    }
    // 7. Men and casualties.
    const bool menKnown = k >= 4 && (infantry != nullptr || (!fortification && full));
    // For infantry level 4 is enough as long as the unit is spotted; other units reach this point
    // only with full information.
    if (menKnown && (full || spotted)) {
        picture(menPicture(u.nationality()), 281, 24);
        text(number(u.strength()), 306, 35, kLeft);
        // A split squad's half counts its casualties from its own half of the men.
        const int32_t c = u.casualtyCount();
        if (c > 0) {
            picture(kCasualties, 325, 26);
            text(number(c), 342, 35, kLeft);
        }
    }
    // 8. The read-out of the weapons and the readiness.
    if (full && active) {
        // Filled from one source, tried in this order: a spotter's rounds, the main weapon's
        // ammunition by kind, infantry small arms, a vehicle's machine guns. If it stays empty no
        // text is added.
        std::string readOut;
        if (surrendered) {
            picture(kSurrendered, 61, 45);
        } else if (u.isCaptured()) {
            picture(kCaptured, 61, 45);
        }
        if (u.isArtillerySpotter()) {
            readOut = number(u.rounds[kSpotterRounds]);
            if (u.areaFire != 0) {
                picture(kReadOut, 107, 45);
                // Below a minute the seconds are cut off, so 59.9 reads 59. From 60 on the time is
                // rounded to minutes: 89 gives 1 and 90 gives 2.
                const float t = u.timeToNextShot;
                if (t < 1.0f) {
                    readOut += resource(kTextFiring);
                } else if (t < 60.0f) {
                    readOut += resource(kTextTime) + number(static_cast<int32_t>(t)) + resource(kTextSeconds);
                } else {
                    readOut += resource(kTextTime) + number(static_cast<int32_t>((t + 30.0f) / 60.0f)) +
                               resource(kTextMinutes);
                }
            }
        } else if (hasMain && !(infantry != nullptr && infantry->type() != nullptr &&
                                infantry->type()->mainWeapon == kWeapon92)) {
            // Infantry whose type has kWeapon92 as main weapon does not come here; it is read out
            // by the infantry branch below.
            const WeaponType* weapon = weaponType(mainWeapon);
            // Kinds with no rounds are skipped: 12 high explosive and 5 smoke read as 12, its
            // letter, 5, its letter. If no kind has rounds the text for empty takes their place.
            for (const auto& [kind, letter] : kAmmoLetters) {
                const int32_t count = u.rounds[static_cast<size_t>(kind)];
                if (count == 0) {
                    continue;
                }
                readOut += number(count);
                // An infantry flamethrower's count stands alone, without the high explosive
                // letter.
                const bool bareNumber = kind == kAmmoHe && infantry != nullptr && weapon != nullptr &&
                                        weapon->weaponClass == kWeaponFlamethrower;
                if (!bareNumber) {
                    readOut += resource(letter);
                }
            }
            if (readOut.empty()) {
                readOut = resource(kTextEmpty);
            }
            picture(kReadOut, 107, 45);
        } else if (infantry != nullptr) {
            // Tested before the rounds, so a weapon that will not fire shows the jam text even
            // when it has ammunition.
            if (u.timeToNextShot == kWillNotFire) {
                readOut = resource(kTextJam);
            } else if (u.rounds[kAmmoHe] != 0) {
                readOut = number(u.rounds[kAmmoHe]);
            } else if (u.isUnarmed()) {
                readOut = resource(kTextLow);
            } else {
                readOut = number(0);
            }
            const bool axis = u.sideNumber() == 0;
            // One picture per grenade, 30 apart: two stand at x 135 and 165. The special grenades
            // below start at 196 and stand 16 apart.
            for (int32_t g = 0; g < infantry->antitankGrenades; ++g) {
                picture(axis ? kAxisGrenade : kAlliedGrenade, 135 + 30 * g, 46);
            }
            for (int32_t c = 0; c < infantry->specialGrenades; ++c) {
                picture(infantry->carriesGammonBombs() ? kGammonBomb : kDemolitionCharge, 196 + 16 * c, 44);
            }
        } else if (vehicle != nullptr) {
            const auto& pools = vehicle->machineGunAmmo;
            // Only vehicles without a main weapon get here. The first pool is shown alone when it
            // has rounds; otherwise the other two are added up. A total of 0 writes nothing.
            const int32_t mg = pools[0] != 0 ? pools[0] : pools[1] + pools[2];
            if (mg != 0) {
                readOut = number(mg);
            }
        }
        if (!readOut.empty()) {
            text(readOut, 110, 56, kLeft);
        }
        if (infantry != nullptr && infantry->isHeadquarters(nullptr)) {
            // leaderRatings packs four ratings of two bits each, and the middle two are stored in
            // the opposite order to their display. The value 0x24 holds 2 at shift 4 and 1 at
            // shift 2, so picture 1010 appears at 172 with the mark at 170, and 1011 at 192
            // without one. A rating of 0 leaves its place blank, and only a 2 gets the mark.
            constexpr std::array<int32_t, 4> kShifts = {0, 4, 2, 6};
            constexpr std::array<int32_t, 4> kXs = {152, 172, 192, 212};
            for (size_t r = 0; r < kShifts.size(); ++r) {
                const int32_t value = (infantry->leaderRatings >> kShifts[r]) & 3;
                if (value == 0) {
                    continue;
                }
                if (value == 2) {
                    picture(kLeaderMark, kXs[r] - 2, 44);
                }
                picture(kRatingPictures[r], kXs[r], 46);
            }
        }
        // Pause steps count 15 seconds each and the half rounds the sum: 2 steps and a command
        // delay of 7.2 make 37.7, shown as 37. Playback sets it to 0, so no delay appears there.
        const float delay = playback ? 0.0f
                                     : static_cast<float>(kSecondsPerPauseStep * u.pauseSteps) + u.commandDelay + 0.5f;
        // Playback judges by crewShockShown alone, otherwise by the gun crew's stun and the
        // driver's shock.
        const bool shaken = vehicle != nullptr && (playback ? vehicle->crewShockShown != 0
                                                            : vehicle->gunCrewStun != 0.0f || vehicle->driverShock != 0.0f);
        // These notices share the right end of the row, so only the first that applies is shown:
        // unlimbering, a shaken crew, the orders delay, then hiding. Negative readiness counts
        // seconds still to go: -30 gives 1.5 and reads 1 minute, -90 gives 2.5 and reads 2.
        if (infantry != nullptr && u.readiness < 0.0f && u.hasGun(true)) {
            picture(kReadOut, 236, 45);
            text(resource(kTextUnlimber) + number(static_cast<int32_t>(1.0f - u.readiness / 60.0f)) +
                     resource(kTextMinutes),
                 299, 56, kCentred);
        } else if (shaken) {
            picture(kCrewShaken, 266, 49);
        } else if (delay >= 1.0f) {
            picture(kOrdersDelay, 247, 46);
            text(number(static_cast<int32_t>(delay)), 311, 57, kCentred);
        } else if (u.isHiding()) {
            // isHiding() can hold while the hiding field is still 0; the field decides which of
            // the two pictures appears.
            if (u.hiding != 0) {
                picture(kHidden, 273, 49);
            } else {
                picture(kHiding, 243, 49);
            }
        }
    }
    // 9. What little is known.
    if (!full || !active) {
        // Surrender alone makes a unit fully known, so this applies just to an inactive one, which
        // step 8 passed over.
        if (surrendered) {
            picture(kSurrendered, 61, 45);
        }
        if (k == 1) {
            picture(kHeardOnly, 237, 49);
        }
    }
    // 10. Location.
    int32_t place = 0;
    PString63 where;
    if (infantry != nullptr && u.isRiding(0) && k >= 3 && (full || spotted)) {
        place = kRiding;
    } else if (infantry != nullptr && infantry->boardingTarget != nullptr && full) {
        place = kEmbarking;
    } else if (k > 1) {
        const bool pillbox = vehicle != nullptr && vehicle->isPillbox();
        // From level 4 on, immobilized comes before bogged, and either one before stationary or
        // moving. A pillbox is left out because it would otherwise be reported as an immobilized
        // vehicle.
        if (u.immobilized != 0 && active && k >= 4 && !pillbox) {
            place = kImmobilized;
            u.describeTerrainUnder(where);
        } else if (vehicle != nullptr && vehicle->bogged != 0 && active && k >= 4) {
            place = kBogged;
            u.describeTerrainUnder(where);
        } else {
            // A lone waypoint of move kind 9 counts as no path. Movement is shown only with full
            // information and outside playback; in other cases the unit reads as stationary, so an
            // enemy's orders are not given away.
            const bool noPath = u.waypointCount == 0 || (u.waypointCount == 1 && u.waypoints[0].moveKind == 9);
            place = playback || !full || noPath ? kStationary : kMoving;
            // These start at the unit's own position and go through apparentPosition first, so
            // that the terrain text describes the place where the viewer takes the unit to be.
            float px = u.x, py = u.y;
            u.apparentPosition(px, py, nullptr);
            u.describeTerrainAt(where, px, py, k >= 2 && u.verticalLevel == 1.0f);
        }
    }
    if (place != 0) {
        picture(place, 60, 69);
        if (!where.empty()) {
            text(textOf(where), 163, 76, kLeft);
        }
    }
    // 11. Suppression, a broken squad, a buttoned-up vehicle.
    if (active) {
        if (infantry != nullptr && full) {
            int32_t s = u.suppressionState();
            // A pinned unit that still has speed, or whose vertical level lies between 0 and 1, is
            // shown one state lower: picture 1073 instead of 1074.
            if (s == kPinned && (u.speed != 0.0f || (u.verticalLevel > 0.0f && u.verticalLevel < 1.0f))) {
                s = kPinned - 1;
            }
            centredPicture(suppressionPicture(s), 322, 69);
            if (infantry->hasBroken != 0 && !surrendered) {
                picture(kBailedOut, 359, 65);
            }
        } else if (vehicle != nullptr && vehicle->buttonedUp != 0 && (full || k >= 3) && !vehicle->isPillbox()) {
            // Takes the place of the suppression picture, which only infantry has. Level 3 is
            // enough here, even without full information.
            centredPicture(kButtonedUp, 322, 69);
        }
    }
}

void UnitPanel::draw() {
    View::draw();
    for (const Item& item : layout()) {
        if (item.picture != 0) {
            const Picture* p = picture(item.picture);
            if (p != nullptr) {
                // The layout knows no picture widths, so centring happens here: a picture 40 wide
                // at x 215 starts at 195. drawText handles the alignment of texts itself.
                drawPicture(p, item.alignment == kCentred ? item.x - p->width() / 2 : item.x, item.y);
            }
        } else if (!item.text.empty()) {
            drawText(item.text.c_str(), item.x, item.y, item.alignment, kFont, 255, 255, 255);
        }
    }
}

bool UnitPanel::opensKeyHelpAt(int32_t x, int32_t y) const {
    // Without the flag, a click in the same place on a unit's view would open the key help too.
    return summaryShown_ && x >= kHelpLeft && x <= kHelpRight && y >= kHelpTop && y <= kHelpBottom;
}

void UnitPanel::mouseDown(int32_t x, int32_t y, bool, bool, bool) {
    if (opensKeyHelpAt(x, y)) {
        openKeyHelp();
    }
}
