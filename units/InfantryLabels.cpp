// What an infantry unit is as the rest of the game asks it: its weapon class, its leaders and command
// links, the label the viewing side knows it by, its icon and the status lines floating over it.

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/CrewTemplates.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/WeaponPerformance.h"

namespace {

// Answers questions about an infantry unit from its type row, its main weapon and how well the
// viewer knows it. `findCommander` picks the headquarters that `qualifiesAsCommander` accepts and
// stores it in `commander`; `experienceFor` and the link drawing then read that pointer, so they
// are only as fresh as the last search. Labels and status lines grow more exact with the knowledge
// level, and an active unit's status is shown to its own side alone.
enum LabelText : int32_t {
    kTextArtillerySpotter = 7102,
    kTextArtySpotter = 7103,
    kTextTeam = 7104,
    kTextSquad = 7105,
    kTextSqd = 7106,
    kTextInfantrySquad = 7107,
    kTextAntitankTeam = 7108,
    kTextGun = 7109,
    kTextLightGun = 7110,
    kTextMortar = 7111,
    kTextFlamethrower = 7112,
    kTextMachineGun = 7113,
    kTextCrew = 7114,
    kTextInfantry = 7115,
    kTextInfantrySounds = 7116,
    kTextEliminated = 7117,
    kTextAbandoned = 7118,
    kTextJam = 7119,
    kTextOutOfAmmo = 7120,
    kTextLowAmmo = 7121,
};

/// The bonuses of `leaderRatings`, two bits each from bit 0.
enum LeaderBonus : int32_t { kBonusCommand = 0, kBonusCombat = 1, kBonusMorale = 2, kBonusStealth = 3 };

constexpr int32_t kMostExperience = 8;
constexpr int32_t kFullyKnown = 4;
constexpr int32_t kPartlyKnown = 3;
constexpr int32_t kSeenAsInfantry = 2;
/// Stress states: from Panic a leader no longer leads; the status line starts at Shaken.
constexpr int32_t kPanicState = 5;
constexpr int32_t kPinnedState = 4;
/// Line styles of command links: to the commander, and to the formation's headquarters only.
constexpr int32_t kCommanderLinkStyle = 13;
constexpr int32_t kOwnHeadquartersLinkStyle = 14;
/// Short names that still take their suffix: " Team" up to 12 letters, " Sqd" up to 13.
constexpr int32_t kLongestNameForTeam = 12;
constexpr int32_t kLongestNameForSqd = 13;
/// Guns from this calibre are labelled "Gun?", smaller ones "Light Gun?".
constexpr float kLightGunCalibre = 60.0f;
constexpr float kAreaFireReachSquared = 100.0f * 100.0f;
constexpr float kMovingEngageArc = 25.0f;
constexpr int32_t kFirstServedSmallArm = 7;
constexpr int32_t kLastServedSmallArm = 8;
/// Map icons below the insignia style, by nationality 0-5; any other nationality takes the last.
constexpr std::array<int32_t, 6> kIconOfNationality{1, 8, 13, 21, 26, 18};
constexpr int32_t kOtherNationalityIcon = 26;
constexpr int32_t kInsigniaStyle = 4;
/// Status colour codes of the floating text.
constexpr int32_t kColourAlarm = 0;
constexpr int32_t kColourWarning = 1;
constexpr int32_t kColourNotice = 2;

int32_t bonusOf(uint8_t ratings, LeaderBonus bonus) {
    // Each rating is 0 to 3. Ratings of 228 (binary 11100100) give command 0, combat 1, morale 2
    // and stealth 3.
    return (ratings >> (2 * bonus)) & 3;
}

/// A headquarters that leads: active, below Panic and not surrendered.
bool leads(Unit& hq) {
    // Tested both when a commander is chosen and when its bonus is used, because it may panic or
    // surrender in between.
    return hq.active != 0 && hq.suppressionState() < kPanicState && !hq.hasSurrendered();
}

}  // namespace

// --- Weapon class ----------------------------------------------------------------------------------------

bool InfantryUnit::isEquipment() {
    return hasGun(true);
}

bool InfantryUnit::lacksGun() {
    const int32_t weaponClass = mainWeaponClass();
    return weaponClass != kWeaponGun && weaponClass != kWeaponSalvoGun;
}

bool InfantryUnit::hasAntitankWeapon() {
    const int32_t weaponClass = mainWeaponClass();
    return weaponClass == kWeaponRocketLauncher || weaponClass == kWeaponGun || weaponClass == kWeaponSalvoGun;
}

bool InfantryUnit::isUnarmed() {
    // All three must hold: a unit without a main weapon still counts as armed while it has HE
    // rounds, and a spotter is never unarmed.
    return !hasMainWeapon(0) && rounds[kAmmoHe] == 0 && !isArtillerySpotter();
}

bool InfantryUnit::hasUsableWeapon() {
    // True for an unarmed unit as well, so a true result does not prove that there is something to
    // fire.
    return isUnarmed() || Unit::hasUsableWeapon();
}

bool InfantryUnit::canAssault(bool anyWeapon) {
    int32_t index = kNoWeapon;
    int32_t weaponClass = kWeaponNone;
    float machineGun = 0.0f;
    mainWeapon(false, &index, &weaponClass, &machineGun);
    // A machine gun settles the matter first, even when no main weapon index was found.
    if (machineGun != 0.0f) {
        return true;
    }
    if (index == kNoWeapon) {
        return false;
    }
    if (anyWeapon) {
        return true;
    }
    // Reached only when `anyWeapon` is false: these four classes do not count for an assault
    // unless the caller accepts any weapon.
    return weaponClass != kWeaponRocketLauncher && weaponClass != kWeaponSpotterArtillery &&
           weaponClass != kWeaponFlamethrower && weaponClass != kWeaponSniperRifle;
}

bool InfantryUnit::canFireFromPosition(float px, float py) {
    (void)px, (void)py;
    // The point passed in plays no part. The answer depends on the terrain under the unit now, and
    // only a mortar in a building is refused.
    return !(mainWeaponClass() == kWeaponMortar && terrain::isBuildingKind(terrainUnder(nullptr)));
}

bool InfantryUnit::canEngageAt(float px, float py) {
    // A halted unit may engage in any direction; a moving one only within the arc about its
    // heading.
    return isStationary() || isWithinArc(heading, kMovingEngageArc, px, py);
}

bool InfantryUnit::canAreaFireAt(float px, float py) {
    const float dx = px - spotterAimX;
    const float dy = py - spotterAimY;
    // Measured from the spotter's aim point, not from the unit. Comparing squares spares the root,
    // and the limit is included: offsets of 60 and 80 make exactly 100 and pass.
    return dx * dx + dy * dy <= kAreaFireReachSquared;
}

bool InfantryUnit::isSeenByEnemy() {
    if (mainWeaponClass() == kWeaponMortar) {
        // A mortar needs both the spotted level and `isSpotted`, in place of the base class's
        // rule.
        return spottedLevel >= kPartlyKnown && isSpotted();
    }
    return Unit::isSeenByEnemy();
}

bool InfantryUnit::canSplit() {
    // Needs at least two thirds of the full strength, in whole numbers: of 10 men, 7 pass (21
    // against 20) and 6 do not (18). A unit that already has a split partner cannot split again.
    const InfantryType* row = type();
    return row != nullptr && row->squad != 0 && splitPartner == nullptr && strength() * 3 >= row->men * 2 &&
           !isRiding(0) && active != 0 && suppressionState() < kPanicState && surrendered == 0;
}

int32_t InfantryUnit::categoryCode() {
    constexpr int32_t kSquadCode = 0;
    constexpr int32_t kHeadquartersCode = 1;
    constexpr int32_t kGunCode = 2;
    constexpr int32_t kSpotterCode = 3;
    constexpr int32_t kTeamCode = 10;
    // The order of the tests decides where several fit: a spotter comes before a headquarters, and
    // a headquarters that has a gun is still coded as a headquarters.
    if (isArtillerySpotter()) {
        return kSpotterCode;
    }
    if (isHeadquarters(nullptr)) {
        return kHeadquartersCode;
    }
    if (hasGun(true)) {
        return kGunCode;
    }
    const InfantryType* row = type();
    return row != nullptr && row->squad != 0 ? kSquadCode : kTeamCode;
}

int32_t InfantryUnit::gunModel(float* scale) const {
    const InfantryType* row = type();
    // A missing type row, weapon or weapon row all lead to the same answer: scale 1 and
    // `kNoGunModel`.
    const WeaponType* weapon = row != nullptr && row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
    if (scale != nullptr) {
        *scale = weapon != nullptr ? weapon->modelScale : 1.0f;
    }
    return weapon != nullptr ? weapon->gunModel : kNoGunModel;
}

bool InfantryUnit::isRiding(int32_t flag) {
    if (transport == nullptr) {
        return false;
    }
    // Flag 0 asks whether the unit rides at all; any other value asks whether it rides protected,
    // which takes an armoured vehicle whose row protects passengers.
    if (flag == 0) {
        return true;
    }
    const VehicleType* row = vehicleType(transport->typeIndex);
    return transport->isArmored(0) && row != nullptr && row->passengersProtected != 0;
}

bool InfantryUnit::cannotEmbarkInBattle() const {
    constexpr int32_t kLastEmbarkingClass = 8;
    const InfantryType* row = type();
    // Class 8 may still embark, class 9 may not. A unit without a type row is not barred.
    return row != nullptr && row->transportClass > kLastEmbarkingClass;
}

// --- Leaders and command ---------------------------------------------------------------------------------

int32_t InfantryUnit::experienceFor(int32_t purpose) {
    const int32_t own = effectiveExperience();
    // An unknown purpose counts as morale, which also keeps the table index below in bounds.
    const int32_t p = purpose >= kPurposeMorale && purpose <= kPurposeCommand ? purpose : kPurposeMorale;
    int32_t result = own;
    if (isHeadquarters(nullptr)) {
        const uint8_t r = leaderRatings;
        // Indexed by purpose, whose order differs from that of the rating bits; a change to either
        // enum must be matched here.
        constexpr std::array<LeaderBonus, 4> kBonusOfPurpose{kBonusMorale, kBonusCombat, kBonusStealth,
                                                             kBonusCommand};
        const int32_t bonus = bonusOf(r, kBonusOfPurpose[static_cast<size_t>(p)]);
        // With own experience 3 and a rating of 2: morale 3 + 4 + 1 = 8, combat 5, stealth and
        // command 6.
        result = p == kPurposeMorale   ? own + 2 * bonus + 1
                 : p == kPurposeCombat ? own + bonus
                                       : own + bonus + 1;
    } else if (commander != nullptr && leads(*commander)) {
        // The cast relies on `findCommander` storing only headquarters that passed the infantry
        // test.
        const uint8_t r = static_cast<InfantryUnit*>(commander)->leaderRatings;
        switch (p) {
            case kPurposeMorale:
                // The extra 1 comes from being led at all, so even a commander rated 0 helps;
                // combat below has no such extra.
                result = own + bonusOf(r, kBonusMorale) + 1;
                break;
            case kPurposeStealth:
                result = own + bonusOf(r, kBonusStealth) + 1;
                break;
            case kPurposeCommand:
                result = own + bonusOf(r, kBonusCommand) + 1;
                break;
            default: {
                // The commander lends its Combat only to fire that it can see land.
                const int32_t combat = bonusOf(r, kBonusCombat);
                // A target goes before area fire. With neither there is nothing for the commander
                // to see, and no combat bonus.
                const bool sees = target != nullptr ? commander->hasLineOfFireTo(*target, nullptr)
                                  : areaFire != 0 ? commander->hasLineOfFireToPoint(areaX, areaY)
                                                  : false;
                result = combat != 0 && sees ? own + combat : own;
                break;
            }
        }
    } else if (p == kPurposeCommand && hasWeapon92()) {
        // Reached only without a commander who leads, and for the command purpose alone.
        result = own + 1;
    }
    return std::min(result, kMostExperience);
}

bool InfantryUnit::isInCommand() {
    // Tells only that a commander is set; whether it still leads is not tested again here.
    return commander != nullptr || isHeadquarters(nullptr);
}

bool InfantryUnit::qualifiesAsCommander(Unit& hq) {
    // The category must be tested before the cast below, which is valid for infantry only.
    if (hq.category != kCategoryInfantry || hq.sideByte != sideByte || !leads(hq)) {
        return false;
    }
    auto& leader = static_cast<InfantryUnit&>(hq);
    int32_t level = 0;
    if (!leader.isHeadquarters(&level)) {
        return false;
    }
    const InfantryType* row = type();
    // A level 1 headquarters takes a squad only if it is that squad's own. Units that are not
    // squads may follow any level 1 headquarters of their side.
    if (level == 1 && row != nullptr && row->squad != 0 && ownHeadquarters != &hq) {
        return false;
    }
    const float radius = commandRadius(bonusOf(leader.leaderRatings, kBonusCommand), hq.effectiveExperience());
    const float distance = distanceTo(hq);
    if (distance > radius) {
        return false;
    }
    // Close by, no line of fire is needed: with a radius of 50, a unit at 25 is led unseen, one at
    // 40 must be in the headquarters' line of fire, and one at 51 is out of reach.
    return distance <= radius * 0.5f || hq.hasLineOfFireTo(*this, nullptr);
}

void InfantryUnit::findCommander() {
    // A headquarters leaves here with its `commander` untouched.
    if (isHeadquarters(nullptr)) {
        return;
    }
    Unit* chosen = nullptr;
    // A surrendered unit skips the search, so it loses the commander it had.
    if (surrendered == 0) {
        // The unit's own headquarters wins whenever it qualifies, even if another one stands
        // nearer.
        if (ownHeadquarters != nullptr && qualifiesAsCommander(*ownHeadquarters)) {
            chosen = ownHeadquarters;
        } else {
            const UnitServices& services = unitServices();
            float nearest = 0.0f;
            for (int32_t i = 0; i < services.unitCount(); ++i) {
                Unit* hq = services.unitAt(i);
                if (hq == nullptr || hq == this || !qualifiesAsCommander(*hq)) {
                    continue;
                }
                const float distance = distanceTo(*hq);
                // `nearest` means nothing until something is chosen, hence the first test. On
                // equal distances the earlier unit in the list stays.
                if (chosen == nullptr || distance < nearest) {
                    chosen = hq;
                    nearest = distance;
                }
            }
        }
    }
    // The snapshot is marked only on a real change, so repeated searches with the same result cost
    // none.
    if (chosen != commander) {
        commander = chosen;
        snapshotDue = 1;
    }
}

namespace {

/// The link of a unit to a headquarters, in the style that tells whether it commands the unit now.
void drawCommandLink(Battlefield& map, Unit& unit, Unit& hq) {
    // Both ends must lie on the map, and a headquarters gets no link to itself. The category test
    // comes first because the cast below depends on it.
    if (unit.category != kCategoryInfantry || unit.active == 0 || unit.hasSurrendered() || &unit == &hq ||
        !map.containsPoint(unit.x, unit.y) || !map.containsPoint(hq.x, hq.y)) {
        return;
    }
    const auto& infantry = static_cast<InfantryUnit&>(unit);
    map.setLineStyle(infantry.commander == &hq ? kCommanderLinkStyle : kOwnHeadquartersLinkStyle);
    map.drawDrapedLine(unit.x, unit.y, unit.centreHeight(), hq.x, hq.y, hq.centreHeight(), false);
}

}  // namespace

void InfantryUnit::drawCommandLinks() {
    const UnitServices& services = unitServices();
    Battlefield* map = services.battlefield();
    if (map == nullptr || active == 0 || surrendered != 0) {
        return;
    }
    if (isHeadquarters(nullptr)) {
        for (int32_t i = 0; i < services.unitCount(); ++i) {
            Unit* unit = services.unitAt(i);
            if (unit == nullptr || unit->category != kCategoryInfantry) {
                continue;
            }
            const auto* member = static_cast<const InfantryUnit*>(unit);
            // Takes in units it commands now and units that belong to it but follow another or
            // nobody; the line style tells them apart.
            if (member->commander == this || member->ownHeadquarters == this) {
                drawCommandLink(*map, *unit, *this);
            }
        }
        return;
    }
    // Other units draw one link at most: to the commander if active, else to their own
    // headquarters.
    if (commander != nullptr && commander->active != 0) {
        drawCommandLink(*map, *this, *commander);
    } else if (ownHeadquarters != nullptr && ownHeadquarters->active != 0) {
        drawCommandLink(*map, *this, *ownHeadquarters);
    }
}

// --- Labels, icons and status ----------------------------------------------------------------------------

void InfantryUnit::contactLabel(PString& text, int32_t view) {
    const bool longForm = view != 0;
    const InfantryType* row = type();
    const UnitServices& services = unitServices();
    const int32_t level = knowledgeLevel(true);
    const int32_t spotterText = longForm ? kTextArtillerySpotter : kTextArtySpotter;
    if (level >= kFullyKnown) {
        // An opposing spotter is named by role instead of by its type name, except in the editor.
        if (isArtillerySpotter() && sideNumber() != services.viewingSide() && !services.editorOpen()) {
            text.appendResource(spotterText);
            return;
        }
        if (row == nullptr) {
            return;
        }
        PString63 name;
        // The length is bounded by the size of the field, so a name that fills it without a
        // closing zero is not read past its end.
        name.assign(std::string_view(longForm ? row->longName : row->shortName,
                                     strnlen(longForm ? row->longName : row->shortName,
                                             longForm ? sizeof row->longName : sizeof row->shortName)));
        text.append(name);
        if (row->squad == 0 || services.squadSuffixSuppressed()) {
            return;
        }
        const bool split = splitPartner != nullptr;
        if (longForm) {
            text.appendResource(split ? kTextTeam : kTextSquad);
        } else if (split && name.length() <= kLongestNameForTeam) {
            // Both limits come to 17 letters with the suffix: 12 + 5 for " Team", 13 + 4 for "
            // Sqd". A longer name goes without one.
            text.appendResource(kTextTeam);
        } else if (!split && name.length() <= kLongestNameForSqd) {
            text.appendResource(kTextSqd);
        }
        return;
    }
    if (level == kPartlyKnown) {
        // At this level a headquarters reads as an ordinary squad, whatever weapon it has.
        if ((row != nullptr && row->squad != 0) || isHeadquarters(nullptr)) {
            text.appendResource(kTextInfantrySquad);
            return;
        }
        int32_t index = kNoWeapon;
        int32_t weaponClass = kWeaponNone;
        float machineGun = 0.0f;
        mainWeapon(false, &index, &weaponClass, &machineGun);
        const WeaponType* weapon = index != kNoWeapon ? weaponType(index) : nullptr;
        switch (weaponClass) {
            case kWeaponRocketLauncher:
                text.appendResource(kTextAntitankTeam);
                return;
            case kWeaponGun:
            case kWeaponSalvoGun:
                // A calibre of exactly 60 is already "Gun"; a missing weapon row falls to the
                // light label.
                text.appendResource(weapon != nullptr && weapon->calibre >= kLightGunCalibre ? kTextGun
                                                                                            : kTextLightGun);
                return;
            case kWeaponMortar:
                text.appendResource(kTextMortar);
                return;
            case kWeaponSpotterArtillery:
                text.appendResource(spotterText);
                return;
            case kWeaponFlamethrower:
                text.appendResource(kTextFlamethrower);
                return;
            default:
                // The machine gun is looked at only when the weapon's class has not already given
                // a label.
                text.appendResource(machineGun != 0.0f ? kTextMachineGun : kTextCrew);
                return;
        }
    }
    if (level == kSeenAsInfantry) {
        text.appendResource(hasGun(false) ? kTextGun : kTextInfantry);
        return;
    }
    text.appendResource(kTextInfantrySounds);
}

int32_t InfantryUnit::iconIndex(int32_t style) {
    if (style >= kInsigniaStyle) {
        return insigniaPictureOf(country, isHeadquarters(nullptr), isArtillerySpotter());
    }
    const int32_t n = nationality();
    // A nationality outside 0-5 gets icon 26, the same as nationality 4.
    return n >= 0 && n < static_cast<int32_t>(kIconOfNationality.size()) ? kIconOfNationality[static_cast<size_t>(n)]
                                                                          : kOtherNationalityIcon;
}

void InfantryUnit::statusText() {
    const UnitServices& services = unitServices();
    Battlefield* map = services.battlefield();
    const InfantryType* row = type();
    if (map == nullptr || row == nullptr) {
        return;
    }
    PString63 status;
    PString63 ammunition;
    int32_t statusColour = kColourAlarm;
    int32_t ammunitionColour = kColourAlarm;
    if (active == 0) {
        const int32_t firstKind = row->slotKinds[0];
        const bool shown = figuresShown() > 0;
        // A lost unit is reported to either side from level 3 up. With no figures to show, its
        // first slot must also be of kind 7 or 8.
        if (knowledgeLevel(false) < kPartlyKnown ||
            !(shown || (firstKind >= kFirstServedSmallArm && firstKind <= kLastServedSmallArm))) {
            return;
        }
        // "Abandoned" is left for a unit with no figures shown and the `abandoned` flag still 0.
        status.loadResource(abandoned != 0 || shown ? kTextEliminated : kTextAbandoned);
    } else {
        if (sideNumber() != services.viewingSide()) {
            return;
        }
        const int32_t state = suppressionState();
        if (const int32_t id = suppressionTextId(state); id != 0) {
            status.loadResource(id);
            statusColour = state >= kPanicState ? kColourAlarm : state == kPinnedState ? kColourWarning : kColourNotice;
        }
        // A jam takes the place of the ammunition line, so low or spent ammunition does not show
        // meanwhile.
        if (timeToNextShot == kWillNotFire) {
            ammunition.loadResource(kTextJam);
            ammunitionColour = kColourWarning;
        } else {
            int32_t sum = 0;
            // Counts every kind between these two, so the ammunition kinds must stay consecutive.
            for (int32_t kind = kAmmoHe; kind <= kAmmoHollowCharge; ++kind) {
                sum += rounds[static_cast<size_t>(kind)];
            }
            if (hasMainWeapon(0)) {
                if (sum == 0) {
                    ammunition.loadResource(kTextOutOfAmmo);
                } else if (sum <= row->mainWeaponRounds / 4) {
                    // Low means a quarter of the type's full load or less: of 40 rounds, from 10
                    // down. The division drops the remainder, so a load under 4 goes straight to
                    // out of ammunition.
                    ammunition.loadResource(kTextLowAmmo);
                    ammunitionColour = kColourNotice;
                }
            } else if (sum == 0) {
                ammunition.loadResource(kTextLowAmmo);
                ammunitionColour = kColourWarning;
            }
        }
    }
    if (!status.empty() || !ammunition.empty()) {
        map->drawFloatingText(status, statusColour, ammunition, ammunitionColour, x, y, centreHeight());
    }
}

void InfantryUnit::drawBaseMarker(int32_t level, uint8_t flag, float px, float py) {
    // Riders and units of the crew template type get no marker of their own.
    if (isRiding(0) || typeIndex == kCrewTemplateType) {
        return;
    }
    Unit::drawBaseMarker(level, flag, px, py);
}
