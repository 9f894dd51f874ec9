// The texts of the unit information window: the title, the kills page and the data sheet of a vehicle or
// an infantry unit with its weapons, as the viewing side knows the unit.
#include "battle/screen/UnitInfoSheet.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/toolkit/PString.h"
#include "app/toolkit/StringTable.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr int32_t kLeft = -1;
constexpr int32_t kRight = 1;
constexpr int32_t kMargin = 3;
constexpr int32_t kValueX = 125;

/// String ids of the window's texts.
enum InfoText : int32_t {
    kTextAxis = 130,
    kTextAllied = 131,
    kTextNoKills = 1353,
    kTextCasualtyCaused = 1354,  ///< then 1355 the plural
    // Captured infantry and aircraft have a single text for any count, unlike the entries with a
    // plural at the next id.
    kTextInfantryCaptured = 1356,
    kTextGunDestroyed = 1357,     ///< then 1358 the plural
    kTextMortarDestroyed = 1359,  ///< then 1360 the plural
    kTextAircraftShotDown = 1361,
    kTextCapacities = 1377,  ///< "none", "team", "squad"
    kTextSkirts = 1396,
    kTextGyrostabilizer = 1438,
    kTextDevices = 1439,  ///< + the device code 1-3
    kTextTraverses = 1481,
    kTextBurnsEasily = 1487,
    kTextShotTrap = 1488,
    kTextTypeKinds = 5200,
    // From here the ids count up by one from 7230, so the names must stay in the string table's
    // order; a name inserted in the middle shifts every id after it.
    kTextKillsUnavailable = 7230,
    kTextUnidentifiedVehicle,
    kTextDestroyed,
    kTextShouldExit,
    kTextForPoints,
    kTextNoFurtherData,
    kTextTypeLabel,
    kTextSpeedLabel,
    kTextWeightLabel,
    kTextEngineLabel,
    kTextPressureLabel,
    kTextSilhouetteLabel,
    kTextTransportLabel,
    kTextCapacityLabel,
    kTextMph,
    kTextMetresPerSecond,
    kTextTons,
    kTextMetric,
    kTextHorsepower,
    kTextDiesel,
    kTextHorsepowerPerTon,
    kTextPsi,
    kTextKilogramsPerSquareCm,
    kTextArmorProtected,
    kTextMillimetresSlope,
    kTextArmor,
    kTextQuality,
    kTextFacings,
    kTextTurret,
    kTextSuperstructure,
    kTextUpperHull,
    kTextLowerHull,
    kTextOpenTop,
    kTextTop,
    kTextDeck,
    kTextTurretWord,
    kTextOpenTurret,
    kTextPartlyOpen,
    kTextRearDriver,
    kTextMachineGuns,
    kTextBow,
    kTextCoaxial,
    kTextForward,
    kTextFiftyCalibre,
    kTextRemote,
    kTextThirtyAndFifty,
    kTextFiftyCal,
    kTextFlexible,
    kTextFlameRange,
    kTextSpeedClass,
    kTextSpeedClasses,  ///< "Immobile", "Very Slow", "Slow", "Medium", "Fast"
    // The offset skips the five speed class texts, which are reached by adding the class to the
    // first id. The ratings below reserve four ids in the same way.
    kTextNoEmbark = kTextSpeedClasses + 5,
    kTextRatings,  ///< "Command", "Combat", "Morale", "Stealth" by their bits
    kTextRifleGrenade = kTextRatings + 4,
    kTextPanzerfaust,
    kTextGammonBomb,
    kTextDemolition,
    kTextWeaponsHeader,
    kTextTotalFirepower,
    kTextMainWeapon,
    kTextMetresPerSecondGun,
    kTextMortar,
    kTextOffMapArtillery,
};
// Stops the build if added names push the run past id 7299.
static_assert(kTextOffMapArtillery <= 7299);

/// Texts that are formats rather than words.
constexpr const char* kRearFacing = "   rear-facing";
constexpr const char* kBlast = "   blast = ";
constexpr const char* kSlowRateOfFire = "   slow ROF";
constexpr const char* kMaximumRange = "Maximum Range:  ";
constexpr const char* kMinimumRangeAfter = " (minimum ";
constexpr const char* kMinimumRange = "Minimum Range:  ";
constexpr const char* kPenetrationTitle = "Armor Penetration (can vary)";
constexpr const char* kPenetrationHeader = "   Angle     Range: 100m   500m   1000m  2000m";
constexpr const char* kPassengers = "Passengers: ";
constexpr const char* kRidingOn = "Riding on: ";
// Indexed by ammunition kind, except that hollow charge is sent to the last entry explicitly.
constexpr std::array<const char*, 4> kAmmoLabels{"HE (h)", "AP (a)", "TUNG (t)", "HOLLW (c)"};

/// Small-arms codes: below this a machine gun, from it a flamethrower; the "none" code is neither.
constexpr int32_t kFirstFlamethrowerCode = 28;
// From this code up to the flamethrowers a gun is named as a fifty calibre. The mixed code 26 lies
// inside that span, so it has to be tested before it.
constexpr int32_t kFirstHeavyMachineGun = 24;
constexpr int32_t kMixedMachineGuns = 26;
constexpr int32_t kFlamePool = 2;
constexpr int32_t kFixedSuperstructure = 5;
// A maximum range from this value on counts as no limit and gets no maximum range text.
constexpr int32_t kUnlimitedRange = 8000;
// Weapon rows stand at fixed baselines: slot 0 at 110, slot 3 at 110 + 3 * 15 = 155.
constexpr int32_t kSlotHeaderY = 90;
constexpr int32_t kSlotFirstY = 110;
constexpr int32_t kSlotStep = 15;
constexpr std::array<float, 5> kFirepowerRanges{40.0f, 100.0f, 250.0f, 500.0f, 1000.0f};
constexpr int32_t kRifleGrenadeWeapon = 49;
constexpr int32_t kPanzerfaust30Weapon = 52;
constexpr int32_t kPanzerfaust60Weapon = 53;
constexpr uint8_t kDegreeSign = 0xB0;

std::string text(int32_t id) {
    return std::string(stringTableText(id));
}

std::string number(int32_t value) {
    return std::to_string(value);
}

/// The value with the decimals cut, as the toolkit writes reals.
std::string real(float value, int32_t decimals) {
    PString31 s;
    s.appendReal(value, decimals);
    return std::string(s.view());
}

// Only lengthens: a text already at or past the column is returned whole, and what follows it then
// starts further right.
std::string padTo(std::string s, size_t column) {
    if (s.size() < column) {
        s.append(column - s.size(), ' ');
    }
    return s;
}

// A number wider than the field is not cut, so it pushes the columns after it to the right.
std::string rightAligned(int32_t value, size_t width) {
    std::string s = number(value);
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string label(Unit& unit, int32_t view) {
    PString127 s;
    unit.contactLabel(s, view);
    return std::string(s.view());
}

// A running operation decides alone; the battle is asked only when there is no operation. With
// neither, the answer is false.
bool isOver() {
    if (const Operation* operation = Operation::instance()) {
        return operation->isOver();
    }
    const Battle* battle = Battle::instance();
    return battle != nullptr && battle->isOver();
}

/// The sheet being written: its lines and the running baseline.
class Sheet {
public:
    // The sheet keeps a reference to the caller's list, which must outlive it.
    explicit Sheet(std::vector<InfoLine>& lines) : lines_(lines) {}

    // Places text at an absolute baseline and leaves the running one alone, so a caller mixing
    // this with next() has to set y itself.
    void at(int32_t x, int32_t baseline, int32_t font, std::string s, int32_t alignment = kLeft,
            std::array<uint8_t, 3> colour = {255, 255, 255}) {
        lines_.push_back({x, baseline, alignment, font, colour[0], colour[1], colour[2], std::move(s)});
    }
    /// A line at the margin after advancing the baseline by the step.
    void next(int32_t step, int32_t font, std::string s, std::array<uint8_t, 3> colour = {255, 255, 255}) {
        y += step;
        at(kMargin, y, font, std::move(s), kLeft, colour);
    }

    // Shared by all sections: each one leaves here the baseline that the next section steps down
    // from. Sections with a fixed layout overwrite it.
    int32_t y = 0;

private:
    std::vector<InfoLine>& lines_;
};

void addTitle(Unit& unit, bool full, Sheet& sheet) {
    const bool fortification = unit.category == kCategoryFortification;
    std::string title;
    // The designation shows for a fully known unit that has not surrendered, or for either side's
    // units once the fighting is over. Surrender alone makes a unit fully known, hence the
    // separate test.
    if (!fortification && ((full && !unit.hasSurrendered()) || isOver())) {
        PString31 designation;
        unit.appendDesignation(designation);
        title += std::string(designation.view()) + " ";
    }
    // The two flag markers go without the side's name; other fortifications keep it.
    const bool flagMarker =
        fortification && (unit.typeIndex == kLargeFlagMarker || unit.typeIndex == kSmallFlagMarker);
    if (!flagMarker) {
        title += text(unit.sideByte == 1 ? kTextAxis : kTextAllied) + " ";
    }
    title += label(unit, 1);
    sheet.at(kMargin, 8, 0, title, kLeft, {100, 100, 255});
}

// Needs the plural text at the id after the singular: 1 picks 1354 for casualties, 3 picks 1355.
// Zero would take the plural, but the kills page drops zero counts.
std::string countLine(int32_t n, int32_t singular) {
    return number(n) + text(n == 1 ? singular : singular + 1);
}

void addKills(Unit& unit, bool full, Sheet& sheet) {
    constexpr int32_t kStep = 15;
    // The first line then lands at baseline 14 + 15 = 29, below the title.
    sheet.y = 14;
    if (!full) {
        sheet.next(kStep, 0, text(kTextKillsUnavailable));
        return;
    }
    const KillTally& kills = unit.kills;
    if (!kills.hasAny()) {
        sheet.next(kStep, 0, text(kTextNoKills));
        return;
    }
    // The text is built before the call, so a zero count only suppresses the line and leaves no
    // gap on the page.
    const auto line = [&](int32_t n, std::string s) {
        if (n != 0) {
            sheet.next(kStep, 0, std::move(s));
        }
    };
    line(kills.infantryCasualties, countLine(kills.infantryCasualties, kTextCasualtyCaused));
    line(kills.infantryCaptured, number(kills.infantryCaptured) + text(kTextInfantryCaptured));
    line(kills.gunsDestroyed, countLine(kills.gunsDestroyed, kTextGunDestroyed));
    line(kills.mortarsDestroyed, countLine(kills.mortarsDestroyed, kTextMortarDestroyed));
    line(kills.aircraftShotDown, number(kills.aircraftShotDown) + text(kTextAircraftShotDown));
    for (const VehicleKillEntry& entry : kills.vehicleKills) {
        // A negative type stands for a kill whose vehicle was not identified; a type without a
        // table row gets the same wording.
        const VehicleType* row = entry.vehicleType >= 0 ? vehicleType(entry.vehicleType) : nullptr;
        std::string s = number(entry.count) + " ";
        s += row != nullptr ? std::string(row->shortName) : text(kTextUnidentifiedVehicle);
        if (entry.count > 1) {
            s += "s";
        }
        sheet.next(kStep, 0, s + " " + text(kTextDestroyed));
    }
}

void addExitNotice(Unit& unit, Sheet& sheet) {
    const Battle* battle = Battle::instance();
    // The null test must stay first, since the later tests read the battle. The side's permission,
    // the unit's own permission and its being active are all required.
    if (battle == nullptr || battle->exitAllowed[static_cast<size_t>(unit.sideNumber())] == 0 ||
        unit.active == 0 || unit.exitAllowed == 0) {
        return;
    }
    // Right-aligned at a fixed place, so the notice does not disturb the running baseline.
    sheet.at(399, 66, 1, text(kTextShouldExit), kRight);
    sheet.at(399, 78, 1, text(kTextForPoints), kRight);
}

// --- The vehicle -------------------------------------------------------------------------------------------

void addVehicleRows(const VehicleType& row, Sheet& sheet) {
    // Label and value share one baseline, 12 below the previous row. With the baseline starting at
    // 12, the type row stands at 24.
    const auto pair = [&sheet](int32_t labelId, std::string value) {
        sheet.y += 12;
        sheet.at(kMargin, sheet.y, 1, text(labelId));
        sheet.at(kValueX, sheet.y, 1, std::move(value));
    };
    const int32_t s = row.topSpeed;
    const int32_t w = row.weight;
    const int32_t hp = row.enginePower;
    pair(kTextTypeLabel, text(kTextTypeKinds + row.typeKind));
    // Converts miles per hour to metres per second: 25 becomes 11.18 before it is written with one
    // decimal.
    pair(kTextSpeedLabel, number(s) + text(kTextMph) + "  (" + real(static_cast<float>(s) * 0.4472f, 1) +
                              text(kTextMetresPerSecond));
    // Short tons become metric tons, rounded to the nearest by adding a half before the cut: 36
    // gives 32.73 + 0.5, shown as 33.
    pair(kTextWeightLabel, number(w) + text(kTextTons) +
                               number(static_cast<int32_t>(static_cast<float>(w) * 0.90909f + 0.5f)) +
                               text(kTextMetric));
    std::string engine = number(hp) + text(kTextHorsepower);
    if ((row.flags & kVehicleDiesel) != 0) {
        engine += text(kTextDiesel);
    }
    // A row without weight shows a ratio of 0 instead of dividing by zero; 450 horsepower at 36
    // tons gives 12.5.
    const float perTon = w != 0 ? static_cast<float>(hp) / static_cast<float>(w) : 0.0f;
    pair(kTextEngineLabel, engine + "  (" + real(perTon, 1) + text(kTextHorsepowerPerTon));
    // A row with no recorded ground pressure leaves the line out, and the following rows move up.
    if (row.groundPressure > 0.0f) {
        pair(kTextPressureLabel, real(row.groundPressure, 1) + text(kTextPsi) +
                                     real(row.groundPressure * 0.07045f, 2) + text(kTextKilogramsPerSquareCm));
    }
    // The factor slightly above 100 keeps a fraction stored a little low from being cut to the
    // number below: 1.2 gives 120.6, shown as 120.
    pair(kTextSilhouetteLabel, number(static_cast<int32_t>(row.silhouette * 100.5f)));
    pair(kTextTransportLabel, number(row.transportClass));
    // The clamp keeps the id within the three capacity texts, so a larger capacity reads like 2.
    std::string capacity = text(kTextCapacities + std::clamp<int32_t>(row.passengerCapacity, 0, 2));
    if (row.passengersProtected != 0) {
        capacity += text(kTextArmorProtected);
    }
    pair(kTextCapacityLabel, capacity);
}

std::string plate(const ArmorPlate& p) {
    // The degree sign is one byte, not a UTF-8 sequence, so the byte-counting padding of the table
    // treats it as one column.
    return number(p.thickness) + "/" + number(p.slope) + static_cast<char>(kDegreeSign);
}

void addArmorTable(Vehicle& vehicle, const VehicleType& row, Sheet& sheet) {
    constexpr std::array<uint8_t, 3> kGrey{220, 220, 220};
    sheet.y += 12;
    // The caption stands on its own line to the right, and the table header follows 19 below it.
    sheet.at(235, sheet.y, 1, text(kTextMillimetresSlope), kLeft, {200, 200, 200});
    std::string header = text(kTextArmor);
    // Qualities 1, 2 and 3 print as 95, 90 and 85; other values print no quality.
    if (row.armorQuality >= 1 && row.armorQuality <= 3) {
        header += "(" + number(100 - 5 * row.armorQuality) + text(kTextQuality);
    }
    sheet.next(19, 2, padTo(header, 26) + text(kTextFacings));
    // The three facings start at columns 26, 35 and 44. Spaces line them up only if the characters
    // of font 2 are equally wide, so table rows should stay in that font.
    const auto plates = [&](int32_t part, int32_t labelId) {
        std::string s = padTo(text(labelId), 26) + plate(row.armor[armorIndex(0, part)]);
        s = padTo(s, 35) + plate(row.armor[armorIndex(1, part)]);
        s = padTo(s, 44) + plate(row.armor[armorIndex(2, part)]);
        sheet.next(14, 2, s, kGrey);
    };
    if (row.hasTurretArmor != 0) {
        // A traverse code of 5 marks a fixed superstructure, so the same armour entries are shown
        // under that name.
        plates(0, row.turretTraverse == kFixedSuperstructure ? kTextSuperstructure : kTextTurret);
    }
    plates(1, kTextUpperHull);
    plates(2, kTextLowerHull);
    std::string top;
    // Open top is printed only when both values are zero; a single zero is handled below as an
    // open turret or a partly open top.
    if (row.topArmorTurret == 0 && row.topArmorHull == 0) {
        top = text(kTextOpenTop);
    } else {
        std::string value = number(row.topArmorHull);
        // Equal values print once. Hull 20 and turret 15 print as "20 & 15" without a rotating
        // turret; with one, each number gets its own word.
        if (row.topArmorTurret != row.topArmorHull) {
            const bool rotating = vehicle.hasRotatingTurret();
            if (row.topArmorTurret > 0) {
                value += rotating ? " " + text(kTextDeck) + number(row.topArmorTurret) + " " + text(kTextTurretWord)
                                  : " & " + number(row.topArmorTurret);
            } else {
                value += text(rotating ? kTextOpenTurret : kTextPartlyOpen);
            }
        }
        // A long value moves left so as to end by column 50.
        const size_t column = value.size() > 24 ? 50 - std::min<size_t>(value.size(), 50) : 26;
        // From column 26 a value of up to 24 characters ends by column 50. One of 30 characters
        // starts at column 20 instead, if the label is short enough. The inner minimum stops the
        // unsigned subtraction from wrapping for values over 50.
        top = padTo(text(kTextTop), column) + value;
    }
    if (row.skirts != 0) {
        top += text(kTextSkirts);
    }
    sheet.next(14, 2, top, kGrey);
    sheet.y += 3;
}

void addFeatures(const VehicleType& row, Sheet& sheet) {
    std::vector<std::string> items;
    if (row.specialDevice >= 1 && row.specialDevice <= 3) {
        // The base id itself is not used: codes 1 to 3 select 1440 to 1442.
        items.push_back(text(kTextDevices + row.specialDevice));
    }
    if ((row.flags & kVehicleRearDriver) != 0) {
        items.push_back(text(kTextRearDriver));
    }
    // Partial and full stabilizers share one text, so a vehicle with either or both lists it once.
    if ((row.flags & (kVehiclePartialStabilizer | kVehicleFullStabilizer)) != 0) {
        items.push_back(text(kTextGyrostabilizer));
    }
    if ((row.flags & kVehicleBurnsEasily) != 0) {
        items.push_back(text(kTextBurnsEasily));
    }
    if ((row.flags & kVehicleShotTrap) != 0) {
        items.push_back(text(kTextShotTrap));
    }
    // Returning before next() keeps the baseline where it was, so no blank line appears.
    if (items.empty()) {
        return;
    }
    std::string line = items[0];
    for (size_t i = 1; i < items.size(); ++i) {
        line += ", " + items[i];
    }
    sheet.next(14, 1, line);
}

/// A vehicle's three machine-gun slots: bow, coaxial (or forward) and flexible.
struct GunSlots {
    // Both arrays are indexed by slot, 0 bow, 1 coaxial or forward, 2 flexible, and must keep the
    // same order.
    std::array<int32_t, 3> code;
    std::array<int32_t, 3> count;

    explicit GunSlots(const VehicleType& row)
        : code{row.bowMg, row.coaxialMg, row.flexibleMg}, count{1, row.coaxialMgCount, row.flexibleMgCount} {}
    // The bow slot has no count in the table, so its fixed 1 says nothing; an empty bow is
    // recognised by the "none" code in the tests below.
    bool present(size_t slot) const { return slot == 0 || count[slot] > 0; }
    bool machineGun(size_t slot) const {
        return present(slot) && code[slot] < kFirstFlamethrowerCode && code[slot] != kNoSmallArms;
    }
    bool flamethrower(size_t slot) const {
        return present(slot) && code[slot] >= kFirstFlamethrowerCode && code[slot] != kNoSmallArms;
    }
    /// Whether a later slot's machine gun draws on the slot's pool: the rounds are shown there instead.
    bool sharedLater(size_t slot) const {
        for (size_t later = slot + 1; later < 3; ++later) {
            // If bow and coaxial guns share a pool, the rounds are printed after the coaxial gun
            // only; a flexible gun on the same pool moves them on to itself. This keeps one supply
            // from looking like two.
            if (machineGun(later) && machineGunAmmoPool(code[later]) == machineGunAmmoPool(code[slot])) {
                return true;
            }
        }
        return false;
    }
};

void addMachineGuns(Vehicle& vehicle, const VehicleType& row, bool full, Sheet& sheet) {
    const GunSlots slots(row);
    if (!slots.machineGun(0) && !slots.machineGun(1) && !slots.machineGun(2)) {
        return;
    }
    // Gives the bracketed rounds of a slot, or nothing when the viewer does not know the unit
    // fully or a later gun will show the pool.
    const auto rounds = [&](size_t slot) {
        if (!full || slots.sharedLater(slot)) {
            return std::string();
        }
        const auto pool = static_cast<size_t>(std::clamp(machineGunAmmoPool(slots.code[slot]), 0, 2));
        return " (" + number(vehicle.machineGunAmmo[pool]) + ")";
    };
    std::string line = text(kTextMachineGuns);
    bool any = false;
    if (slots.machineGun(0)) {
        line += text(kTextBow) + rounds(0);
        any = true;
    }
    if (slots.machineGun(1)) {
        // The comma depends on an earlier gun having been written, so a line that starts with the
        // second or third slot has none in front.
        line += any ? "," : "";
        if (slots.count[1] > 1) {
            line += " " + number(slots.count[1]);
        }
        // Without a main weapon there is nothing for the gun to be coaxial with, so it is called
        // forward.
        line += text(vehicle.hasMainWeapon(2) ? kTextCoaxial : kTextForward);
        if (slots.code[1] >= kFirstHeavyMachineGun) {
            line += text(kTextFiftyCalibre);
        }
        line += rounds(1);
        any = true;
    }
    if (slots.machineGun(2)) {
        line += any ? "," : "";
        if (row.flexibleMgRemote != 0) {
            line += text(kTextRemote);
        }
        // This test comes before the fifty calibre one because 26 also satisfies that comparison.
        if (slots.code[2] == kMixedMachineGuns) {
            line += text(kTextThirtyAndFifty);
        } else if (slots.code[2] >= kFirstHeavyMachineGun) {
            line += text(kTextFiftyCal);
        }
        line += text((row.flags & kVehicleFlexibleMgForward) != 0 ? kTextForward : kTextFlexible);
        line += rounds(2);
    }
    sheet.next(14, 1, line);
}

// Writes one line, for the first slot holding a flamethrower, and then stops. The range comes from
// the small-arms table, the remaining shots from the vehicle's flame pool.
void addFlame(Vehicle& vehicle, const VehicleType& row, bool full, Sheet& sheet) {
    const GunSlots slots(row);
    for (size_t slot = 0; slot < 3; ++slot) {
        if (!slots.flamethrower(slot)) {
            continue;
        }
        const SmallArmsType* arms = smallArmsType(slots.code[slot]);
        std::string line = text(kTextFlameRange) + number(arms != nullptr ? arms->maximumRange : 0) + "m";
        if (full) {
            line += " (" + number(vehicle.machineGunAmmo[kFlamePool]) + ")";
        }
        sheet.next(14, 1, line);
        return;
    }
}

/// False when nothing more is to be drawn.
bool addVehicle(Vehicle& vehicle, bool full, Sheet& sheet) {
    // Below level 3 the false result also makes the caller leave out the main weapon and the
    // passengers.
    if (vehicle.knowledgeLevel(true) < 3) {
        sheet.at(kMargin, 44, 0, text(kTextNoFurtherData));
        return false;
    }
    // The rows, armour, features and guns below all read this one row, chosen by the type as seen;
    // the ammunition counts come from the vehicle itself.
    const VehicleType* row = vehicleType(vehicle.typeAsSeen(2));
    if (row == nullptr) {
        return false;
    }
    sheet.y = 12;
    // A pillbox skips the vehicle rows and armour, so its first feature or gun line stands at 12 +
    // 14 = 26.
    if (!vehicle.isPillbox()) {
        addVehicleRows(*row, sheet);
        if (vehicle.isArmored(2)) {
            addArmorTable(vehicle, *row, sheet);
        }
    }
    addFeatures(*row, sheet);
    addMachineGuns(vehicle, *row, full, sheet);
    addFlame(vehicle, *row, full, sheet);
    return true;
}

// --- Infantry --------------------------------------------------------------------------------------------

std::string leaderRatings(uint8_t ratings) {
    // Shown in this order; each rating's two bits from its shift.
    constexpr std::array<int32_t, 4> kShownShift{0, 4, 2, 6};
    std::string line;
    for (const int32_t shift : kShownShift) {
        // Each rating is a value from 0 to 3. For ratings 0x12, shift 0 gives 2 and shift 4 gives
        // 1, so the line reads Command +2, then Morale +1.
        const int32_t value = (ratings >> shift) & 3;
        if (value > 0) {
            // Half the shift is the offset of the rating's name, which keeps name and value
            // matched although the display order differs from the bit order.
            line += "  " + text(kTextRatings + shift / 2) + " +" + number(value);
        }
    }
    // Removes the two spaces put before the first rating; with no ratings the line stays empty.
    return line.size() >= 2 ? line.substr(2) : line;
}

std::string closeWeapons(InfantryUnit& infantry) {
    std::string line;
    if (infantry.antitankGrenades > 0) {
        line = number(infantry.antitankGrenades);
        const int32_t weapon = infantry.antitankGrenadeWeapon;
        if (weapon == kRifleGrenadeWeapon) {
            line += text(kTextRifleGrenade);
        } else {
            // Any weapon other than the rifle grenade and the two listed codes is shown as the 100
            // model.
            line += text(kTextPanzerfaust) +
                    (weapon == kPanzerfaust30Weapon ? "30" : weapon == kPanzerfaust60Weapon ? "60" : "100");
        }
    }
    if (infantry.specialGrenades > 0) {
        line += line.empty() ? "" : ", ";
        line += number(infantry.specialGrenades) +
                text(infantry.carriesGammonBombs() ? kTextGammonBomb : kTextDemolition);
    }
    return line;
}

void addWeaponsTable(InfantryUnit& infantry, const InfantryType& row, Sheet& sheet) {
    // Keeps the loop within four weapon slots whatever the table says.
    const int32_t slots = std::clamp<int32_t>(row.slotCount, 0, 4);
    if (infantry.active == 0 || infantry.isCaptured() || slots == 0) {
        // With no table, the main weapon's text follows directly under the fixed lines above,
        // which end at 59.
        sheet.y = 70;
        return;
    }
    sheet.at(kMargin, kSlotHeaderY, 2, text(kTextWeaponsHeader));
    std::array<int32_t, kFirepowerRanges.size()> totals{};
    for (int32_t i = 0; i < slots; ++i) {
        const int32_t men = infantry.weaponCounts[static_cast<size_t>(i)];
        const int32_t code = row.slotWeapons[i];
        const SmallArmsType* arms = smallArmsType(code);
        // The count, a space and the padded name fill 21 columns, and each range adds six. The
        // total's label is not padded, so its text needs the same 21 characters for the sums to
        // line up.
        std::string line = rightAligned(men, 2) + " " + padTo(arms != nullptr ? arms->name : "", 18);
        for (size_t r = 0; r < kFirepowerRanges.size(); ++r) {
            const float product = smallArmsFirepowerAt(code, kFirepowerRanges[r], 0) * static_cast<float>(men);
            // Rounds up only from a fraction of 0.6: 2.6 becomes 3, 2.5 stays 2, and anything
            // under 0.6 is left blank.
            const auto v = static_cast<int32_t>(product + 0.4f);
            if (v >= 1) {
                line += rightAligned(v, 6);
                // The totals add the rounded numbers as shown, so each column sums exactly to what
                // the reader sees.
                totals[r] += v;
            } else {
                line += std::string(6, ' ');
            }
        }
        sheet.at(kMargin, kSlotFirstY + kSlotStep * i, 2, line);
    }
    // With a single weapon a total would repeat its row, so only the baseline is set.
    if (slots > 1) {
        std::string line = text(kTextTotalFirepower);
        for (const int32_t total : totals) {
            line += rightAligned(total, 6);
        }
        // Two slots put the total at 143, 18 below the second row at 125; four put it at 173.
        sheet.y = 113 + kSlotStep * slots;
        sheet.at(kMargin, sheet.y, 2, line, kLeft, {180, 230, 255});
    } else {
        sheet.y = 128;
    }
}

bool addInfantry(InfantryUnit& infantry, bool full, Sheet& sheet) {
    // Infantry needs knowledge level 4 before its data is shown, one more than a vehicle.
    if (infantry.knowledgeLevel(true) < 4) {
        sheet.at(kMargin, 44, 0, text(kTextNoFurtherData));
        return false;
    }
    const InfantryType* row = infantry.type();
    if (row == nullptr) {
        return false;
    }
    int32_t speed = std::clamp<int32_t>(row->speedClass, 0, 4);
    // Class 1 keeps its own text only if the unit does move very slowly; otherwise it falls back
    // to the first text, "Immobile".
    if (speed == 1 && !infantry.movesVerySlowly()) {
        speed = 0;
    }
    sheet.at(kMargin, 29, 0, text(kTextSpeedClass) + text(kTextSpeedClasses + speed));
    std::string transport = text(kTextTransportLabel) + "  " + number(row->transportClass);
    if (row->transportClass >= 9) {
        transport += text(kTextNoEmbark);
    }
    sheet.at(kMargin, 44, 0, transport);
    if (full) {
        constexpr std::array<uint8_t, 3> kRed{255, 100, 100};
        // Headquarters show leader ratings and other units close weapons, both at baseline 59, so
        // only one of them can appear. Neither shows for a unit not fully known.
        if (infantry.isHeadquarters(nullptr)) {
            sheet.at(kMargin, 59, 1, leaderRatings(infantry.leaderRatings), kLeft, kRed);
        } else if (std::string weapons = closeWeapons(infantry); !weapons.empty()) {
            sheet.at(kMargin, 59, 0, weapons, kLeft, kRed);
        }
    }
    addWeaponsTable(infantry, *row, sheet);
    return true;
}

// --- The main weapon ---------------------------------------------------------------------------------------

float shownVelocity(const WeaponType& weapon) {
    const auto& v = weapon.muzzleVelocity;
    // Armour-piercing velocity is preferred even if another round is faster. Without it the higher
    // of hollow charge and high explosive is taken, then tungsten, then smoke; with AP 0, hollow
    // charge 450 and HE 500 the result is 500.
    float velocity = v[kAmmoAp];
    if (velocity == 0.0f) {
        velocity = std::max({v[kAmmoHollowCharge], v[kAmmoAp], v[kAmmoHe]});
    }
    if (velocity == 0.0f) {
        velocity = v[kAmmoTungsten];
    }
    if (velocity == 0.0f) {
        velocity = v[kAmmoSmoke];
    }
    return velocity;
}

void addWeaponLine(Unit& unit, int32_t row, int32_t weaponClass, const WeaponType& weapon, Sheet& sheet) {
    // The cast depends on the category test. For other units both pointers stay null, and the
    // vehicle-only parts below are skipped.
    auto* vehicle = unit.category == kCategoryVehicle ? static_cast<Vehicle*>(&unit) : nullptr;
    const VehicleType* vehicleRow = vehicle != nullptr ? vehicle->type() : nullptr;
    std::string line = text(kTextMainWeapon);
    // The comparisons rely on the order of the weapon classes: rocket launcher up to salvo gun
    // show a velocity, then comes the mortar, and the rest of the range is off-map artillery.
    // Classes outside it get no calibre.
    if (weaponClass >= kWeaponRocketLauncher && weaponClass <= kWeaponSpotterArtillery) {
        line += "  " + number(static_cast<int32_t>(std::lround(weapon.calibre))) + "mm";
        if (weaponClass <= kWeaponSalvoGun) {
            line += "   " + number(static_cast<int32_t>(shownVelocity(weapon))) + text(kTextMetresPerSecondGun);
        } else if (weaponClass == kWeaponMortar) {
            line += text(kTextMortar);
        } else {
            line += text(kTextOffMapArtillery);
        }
        if (vehicleRow != nullptr && vehicleRow->traverseLeft < 0) {
            line += kRearFacing;
        }
    }
    if (const int32_t blast = blastRating(row, true); blast != 0) {
        line += kBlast + number(blast);
    }
    if (vehicleRow != nullptr && (vehicleRow->flags & kVehicleSlowRateOfFire) != 0) {
        line += kSlowRateOfFire;
    }
    // Code 5 is excluded here, so the clamp to 0 to 4 selects one of five traverse texts, ids 1481
    // to 1485.
    if (vehicleRow != nullptr && vehicleRow->turretTraverse != kFixedSuperstructure) {
        line += "   " + text(kTextTraverses + std::clamp(vehicleRow->turretTraverse, 0, 4)) + " " +
                text(kTextTurretWord);
    }
    sheet.next(14, 1, line);
}

void addRangeLine(const WeaponType& weapon, Sheet& sheet) {
    constexpr std::array<uint8_t, 3> kGrey{220, 220, 220};
    const auto maximum = static_cast<int32_t>(weapon.maximumRange);
    const auto minimum = static_cast<int32_t>(weapon.minimumRange);
    // A weapon reaching 2000 with a minimum of 100 shows both on one line. At 8000 or more only a
    // minimum is shown, and with neither limit no line is written and the baseline stays.
    if (maximum < kUnlimitedRange) {
        std::string line = kMaximumRange + number(maximum) + "m";
        if (minimum > 0) {
            line += kMinimumRangeAfter + number(minimum) + "m)";
        }
        sheet.next(17, 1, line, kGrey);
    } else if (minimum > 0) {
        sheet.next(17, 1, kMinimumRange + number(minimum) + "m", kGrey);
    }
}

void addPenetrationRows(Unit& unit, int32_t row, const WeaponType& weapon, int32_t kind, Sheet& sheet) {
    const auto maximum = static_cast<int32_t>(weapon.maximumRange);
    const bool axisTarget = unit.sideNumber() == 1;  // the Allies fire at Axis armour
    const auto pen = [&](float range, float angle) {
        return number(static_cast<int32_t>(armorPenetrationAt(axisTarget, range, angle, weapon.calibre, kind, row)));
    };
    for (const int32_t angle : {0, 30, 60}) {
        const auto a = static_cast<float>(angle);
        // The wider indent before the single-digit 0 keeps all three rows equal: nine characters
        // and twelve spaces put the 100 m value at column 21.
        std::string s = (angle == 0 ? "    " : "   ") + number(angle) + " deg" + std::string(12, ' ') + pen(100.0f, a);
        // Ranges beyond the weapon's reach stay blank, while the 100 m value is printed
        // regardless. The padding to 28, 35 and 42 keeps the remaining columns in place.
        if (maximum >= 500) {
            s = padTo(s, 28) + pen(500.0f, a);
        }
        if (maximum >= 1000) {
            s = padTo(s, 35) + pen(1000.0f, a);
        }
        s = padTo(s, 41);
        if (maximum >= 2000) {
            s = padTo(s, 42) + pen(2000.0f, a);
        }
        // Pads even when the 2000 m value is missing, so the ammunition label, written on the 0
        // degree row only, starts at the same column for each kind.
        s = padTo(s, 48);
        if (angle == 0) {
            s += kAmmoLabels[static_cast<size_t>(kind == kAmmoHollowCharge ? 3 : kind)];
        }
        sheet.next(14, 2, s);
    }
}

void addPenetrationTable(Unit& unit, int32_t row, const WeaponType& weapon, Sheet& sheet) {
    constexpr std::array<uint8_t, 3> kGrey{220, 220, 220};
    sheet.next(24, 2, kPenetrationTitle, kGrey);
    sheet.next(14, 2, kPenetrationHeader, kGrey);
    // The clamp keeps the index within the three variants.
    const WeaponVariant& variant = weapon.variants[std::clamp(unit.weaponVariant(), 0, 2)];
    std::vector<int32_t> kinds;
    // Picks at most two kinds. An AP share of 60 gives AP and HE rows, but a tungsten class above
    // zero replaces the HE rows with tungsten ones.
    if (variant.apShare > 0 && weapon.hollowChargePenetration == 0.0f) {
        kinds.push_back(kAmmoAp);
        if (variant.tungstenClass > 0) {
            kinds.push_back(kAmmoTungsten);
        } else if (variant.apShare < 100) {
            kinds.push_back(kAmmoHe);
        }
    } else {
        // Reached by weapons with hollow charge penetration or with no AP share. In the first case
        // the share is that of the hollow charge rounds; in the second only HE rows remain.
        if (variant.apShare > 0) {
            kinds.push_back(kAmmoHollowCharge);
        }
        if (variant.apShare < 100) {
            kinds.push_back(kAmmoHe);
        }
    }
    for (const int32_t kind : kinds) {
        addPenetrationRows(unit, row, weapon, kind, sheet);
    }
}

void addMainWeapon(Unit& unit, Sheet& sheet) {
    if (!unit.hasMainWeapon(2)) {
        return;
    }
    int32_t row = 0;
    int32_t weaponClass = kWeaponNone;
    // The table row and the class come back through the pointers, and everything below depends on
    // both.
    unit.mainWeapon(true, &row, &weaponClass, nullptr);
    const WeaponType* weapon = weaponType(row);
    if (weapon == nullptr) {
        return;
    }
    // A sniper rifle skips the weapon line but still gets its range line.
    if (weaponClass != kWeaponSniperRifle) {
        addWeaponLine(unit, row, weaponClass, *weapon, sheet);
    }
    addRangeLine(*weapon, sheet);
    // Mortars and off-map artillery lie beyond the salvo gun in the class order and so get no
    // penetration table.
    if (weaponClass >= kWeaponRocketLauncher && weaponClass <= kWeaponSalvoGun) {
        addPenetrationTable(unit, row, *weapon, sheet);
    }
}

void addPassengers(Unit& unit, Sheet& sheet) {
    if (unit.category == kCategoryVehicle) {
        std::string names;
        for (Unit* passenger : static_cast<Vehicle&>(unit).passengers) {
            // The passenger list may have empty places, so the comma follows the names already
            // written, not the position.
            if (passenger != nullptr) {
                names += (names.empty() ? "" : ", ") + label(*passenger, 0);
            }
        }
        if (!names.empty()) {
            sheet.next(14, 1, kPassengers + names);
        }
    } else if (unit.category == kCategoryInfantry) {
        // An infantry unit names its carrier instead, with a double step to set the line apart
        // from the weapons above.
        if (Unit* carrier = static_cast<InfantryUnit&>(unit).transport) {
            sheet.next(28, 1, kRidingOn + label(*carrier, 0));
        }
    }
}

void addDataSheet(Unit& unit, bool full, Sheet& sheet) {
    // Written before any knowledge check, so the notice appears even when the rest of the sheet is
    // withheld.
    addExitNotice(unit, sheet);
    if (unit.category == kCategoryVehicle) {
        if (!addVehicle(static_cast<Vehicle&>(unit), full, sheet)) {
            return;
        }
    } else if (unit.category == kCategoryInfantry) {
        if (!addInfantry(static_cast<InfantryUnit&>(unit), full, sheet)) {
            return;
        }
    } else if (unit.category != kCategoryAircraft) {
        return;
    }
    addMainWeapon(unit, sheet);
    addPassengers(unit, sheet);
}

}  // namespace

bool viewerKnowsFully(Unit& unit) {
    const UnitServices& services = unitServices();
    const int32_t fog = services.fogOfWarOption();
    // Any one condition is enough. With fog option 0 every unit is fully known, with 1 only a
    // spotted one; under other values an enemy unit needs surrender, the open editor or the end of
    // the battle.
    return unit.sideNumber() == services.viewingSide() || unit.hasSurrendered() || services.editorOpen() ||
           fog == 0 || (fog == 1 && unit.isSpotted()) || isOver();
}

std::vector<InfoLine> unitInfoLines(Unit& unit, bool showKills) {
    std::vector<InfoLine> lines;
    Sheet sheet(lines);
    // Decided once and handed to the title and to either page, so they agree on what the viewer
    // may see.
    const bool full = viewerKnowsFully(unit);
    addTitle(unit, full, sheet);
    // A fortification has only its title, whichever page was asked for.
    if (unit.category == kCategoryFortification) {
        return lines;
    }
    if (showKills) {
        addKills(unit, full, sheet);
    } else {
        addDataSheet(unit, full, sheet);
    }
    return lines;
}
