/*
 * Sets up infantry units, stores and restores them, and answers what they carry and what is shown
 * of them. Most answers come from the type row found through typeIndex, combined with the unit's
 * own state, and a missing row gives a neutral result. A new unit goes through init, which rolls
 * ratings and grenades from experience, country and date. A stored one goes through read, which
 * leaves its links to other units as stored references until resolveReferences turns them into
 * pointers. The figure and weapon queries depend on a knowledge level, so a poorly known unit
 * shows less than it has.
 */
#include "units/InfantryUnit.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "units/Designations.h"
#include "units/FigureDrawing.h"
#include "units/Nationality.h"
#include "units/UnitReference.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

/// Surnames per nationality: the second leader's name must index its table.
constexpr std::array<int32_t, kNationalities> kSurnameCounts{430, 547, 431, 238, 267, 320};
/// Countries whose squads carry Gammon bombs.
constexpr std::array<int32_t, 3> kGammonCountries{1, 4, 15};
constexpr int32_t kGammonChance = 67;
// The count is stored in three bits of the record, so no special grenade count may exceed 7.
constexpr int32_t kDemolitionCharges = 2;
constexpr int32_t kNoGammonCountry = 10;  ///< the Axis country whose Panzerfausts never get the bonus
constexpr int32_t kAxisSideByte = 1;

// Position of each rating in the ratings byte: rating i takes two bits from bit 2 * i, so Command
// lies lowest in memory.
enum LeaderRating : int32_t { kRateCommand = 0, kRateCombat = 1, kRateMorale = 2, kRateStealth = 3 };

/// Antitank grenade rows by their 2-bit code in the record.
constexpr std::array<int32_t, 4> kGrenadeRowOfCode{kEarlyPanzerfaustRow, kPanzerfaustRow, kLatePanzerfaustRow,
                                                   kRifleGrenadeRow};

// Code 0 is also the fallback: the first row and a row outside the table both give 0, which is why
// the search starts at 1.
uint8_t grenadeCodeOfRow(int32_t row) {
    for (uint8_t code = 1; code < kGrenadeRowOfCode.size(); ++code) {
        if (kGrenadeRowOfCode[code] == row) {
            return code;
        }
    }
    return 0;
}

/// The leader ratings byte turned around: the record keeps Command in the top bits.
uint8_t reversedRatings(uint8_t ratings) {
    uint8_t out = 0;
    for (int32_t i = 0; i < 4; ++i) {
        out = static_cast<uint8_t>(out | (((ratings >> (2 * i)) & 3) << (6 - 2 * i)));
    }
    return out;
}

bool isKind(const Unit* unit, int32_t category) {
    return unit != nullptr && unit->category == category;
}

}  // namespace

// Gives each animation tempo its own random value from 0.9 up to about 1.1.
InfantryUnit::InfantryUnit() {
    category = kCategoryInfantry;
    for (float& tempo : animationTempo) {
        tempo = 0.9f + randomScaled(0.2f);
    }
    set(0.0f, 0.0f, -10.0f, 150.0f, 250.0f, 160.0f);
}

// Links are cleared first, then the base state is set, then the random parts are rolled. When
// keepTimersOnInit is set or the type has no row, it stops after the base state and leaves
// ratings, grenades and weapon counts as they were.
void InfantryUnit::init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
                        float newHeading) {
    typeIndex = type;
    transport = nullptr;
    boardingTarget = nullptr;
    originUnit = nullptr;
    commander = nullptr;
    ownHeadquarters = nullptr;
    splitPartner = nullptr;
    surrendered = 0;
    captured = 0;
    // Must come before the rolls below, which read experience, country and sideByte from the unit
    // and not from the parameters.
    initialize(newX, newY, newHeading, newCountry, newExperience);
    const InfantryType* row = this->type();
    if (keepTimersOnInit != 0 || row == nullptr) {
        return;
    }
    int32_t level = 0;
    if (isHeadquarters(&level)) {
        // A level 1 headquarters leans toward Combat at the cost of Command, a higher one the
        // other way round. Morale and Stealth have no bias.
        const int32_t commandBias = level == 1 ? -1 : 1;
        std::array<int32_t, 4> ratings{};
        ratings[kRateCommand] = rollRating(experience, commandBias);
        ratings[kRateCombat] = rollRating(experience, -commandBias);
        ratings[kRateMorale] = rollRating(experience, 0);
        ratings[kRateStealth] = rollRating(experience, 0);
        leaderRatings = 0;
        for (int32_t i = 0; i < 4; ++i) {
            leaderRatings = static_cast<uint8_t>(leaderRatings | (ratings[static_cast<size_t>(i)] << (2 * i)));
        }
    }
    rollAntitankGrenades();
    // Demolition teams have a fixed load, and only squads of the listed countries roll for a
    // single Gammon bomb, with a 67 in 100 chance.
    if (row->demolition != 0) {
        specialGrenades = kDemolitionCharges;
    } else if (carriesGammonBombs()) {
        specialGrenades = randomBelow(100) < kGammonChance ? 1 : 0;
    } else {
        specialGrenades = 0;
    }
    // Slots beyond the type's slotCount are set to zero, so no count from an earlier type remains.
    for (int32_t i = 0; i < 4; ++i) {
        weaponCounts[static_cast<size_t>(i)] =
            i < row->slotCount ? static_cast<int8_t>(row->slotCarriers[i]) : int8_t{0};
    }
}

// The level is written only when the unit is a headquarters, so callers that test it afterwards
// must preset it, as init and assignDesignation do with 0. A null pointer asks for the yes or no
// alone.
bool InfantryUnit::isHeadquarters(int32_t* level) const {
    const InfantryType* row = type();
    const int32_t hq = row != nullptr ? row->headquartersLevel : 0;
    if (hq > 0 && level != nullptr) {
        *level = hq;
    }
    return hq > 0;
}

bool InfantryUnit::carriesGammonBombs() const {
    const InfantryType* row = type();
    return row != nullptr && row->squad != 0 && row->demolition == 0 &&
           std::ranges::find(kGammonCountries, country) != kGammonCountries.end();
}

// Returns 0 to 2. One time in three the bias changes the number of outcomes: with -1 a 2 cannot
// come up, with +1 the outcomes 2 and 3 both count as 2, which doubles its share.
int32_t InfantryUnit::rollRating(int32_t experienceLevel, int32_t bias) {
    int32_t n = 3;
    if (bias != 0 && randomBelow(3) == 0) {
        n = 3 + bias;
    }
    const int32_t r = std::min(randomBelow(n), 2);
    // Experience decides whether the first roll stands. At level 0 the lower of two rolls is
    // always taken, at level 3 in two cases of five, and from level 5 on never.
    if (randomBelow(5) < experienceLevel) {
        return r;
    }
    return std::min(r, std::min(randomBelow(n), 2));
}

// Dates are year and month as YYMM: up to 4408 gives the early row, 4409 to 4501 the middle one,
// 4502 onward the late one. Each possible result has a 2-bit code in kGrenadeRowOfCode, which
// write relies on.
int32_t InfantryUnit::antitankGrenadeRow(int32_t sideByteValue, int32_t date) {
    if (sideByteValue != kAxisSideByte) {
        return kRifleGrenadeRow;
    }
    if (date < 4409) {
        return kEarlyPanzerfaustRow;
    }
    return date > 4501 ? kLatePanzerfaustRow : kPanzerfaustRow;
}

void InfantryUnit::rollAntitankGrenades() {
    antitankGrenades = 0;
    const int32_t date = unitServices().date();
    // Set for every unit, not just squads, because the record stores the row's code for each of
    // them.
    antitankGrenadeWeapon = antitankGrenadeRow(sideByte, date);
    const InfantryType* row = type();
    if (row == nullptr || row->squad == 0) {
        return;
    }
    // The count lies at random between two curves that rise with the months. In June 1944 t is 0
    // and n falls between 0.70 and 0.98, which rounds to one. In January 1945 t is 7 and n runs
    // from about 1.18 to 3.18, cut to two.
    if (sideByte == kAxisSideByte) {
        // Months from June 1944; the year's turn skips the months 4413 to 4500.
        const auto t = static_cast<float>(date < 4500 ? date - 4406 : date - 4494);
        const float a = 0.0091f * t * t + 0.00465f * t + 0.703f;
        const float b = -0.0004658f * t * t * t + 0.01677f * t * t + 0.2204f * t + 0.9795f;
        float n = a + randomUnit() * (b - a);
        // In one case of three n is multiplied by a random share of up to 1.5, which can also
        // bring it down to no grenades at all.
        if (country != kNoGammonCountry && randomBelow(3) == 0) {
            n *= randomScaled(1.5f);
        }
        antitankGrenades = static_cast<int8_t>(std::clamp(static_cast<int32_t>(n + 0.5f), 0, 2));
        return;
    }
    if (nationality() != 1) {
        return;
    }
    if (country == 1) {
        const int32_t r = randomBelow(100);
        antitankGrenades = r < 45 ? 3 : r < 80 ? 2 : r < 90 ? 1 : 0;
        return;
    }
    // Higher experience shrinks the range while the thresholds stay, so grenades become likelier.
    // At experience 2 the range is 100: 15 percent get two, 37 percent one. At 4 it is 86, and
    // those chances rise to about 17 and 43 percent.
    const int32_t r = randomBelow(100 - 7 * (effectiveExperience() - 2));
    antitankGrenades = r < 15 ? 2 : r < 52 ? 1 : 0;
}

// --- Records and references -------------------------------------------------------------------------

void InfantryUnit::write(FileStream& stream) const {
    // The record has no field lengths: the second leader, weapon counts, spotter aim and ratings
    // are present or absent according to the type. Any change in order or condition here must be
    // matched in read.
    Unit::write(stream);
    const InfantryType* row = type();
    stream.writeByte(static_cast<uint8_t>((captured != 0 ? 0x40 : 0) | (surrendered != 0 ? 0x20 : 0) |
                                          (firstHalf != 0 ? 0x10 : 0)));
    // From the top: one bit for hasBroken, two for antitank grenades, three for special grenades,
    // two for the row code. A broken unit with two antitank grenades, one special grenade and code
    // 1 gives 0xC5.
    stream.writeByte(static_cast<uint8_t>((hasBroken != 0 ? 0x80 : 0) | ((antitankGrenades & 3) << 5) |
                                          ((specialGrenades & 7) << 2) | grenadeCodeOfRow(antitankGrenadeWeapon)));
    if (row != nullptr && row->squad != 0) {
        stream.writeInt16(secondLeaderName);
    }
    const int32_t slots = row != nullptr ? std::clamp<int32_t>(row->slotCount, 0, 4) : 0;
    for (int32_t i = 0; i < slots; ++i) {
        stream.writeByte(static_cast<uint8_t>(weaponCounts[static_cast<size_t>(i)]));
    }
    if (mainWeaponClass() == kWeaponSpotterArtillery) {
        stream.writeFloat(spotterAimX);
        stream.writeFloat(spotterAimY);
    }
    if (isHeadquarters(nullptr)) {
        stream.writeByte(reversedRatings(leaderRatings));
    }
    // All six references are written, null ones too, so their number is fixed. Their order is the
    // index order of storedLinks and of units in resolveLinks.
    for (const Unit* link : {transport, boardingTarget, originUnit, commander, ownHeadquarters,
                             static_cast<Unit*>(splitPartner)}) {
        writeUnitRef(stream, link);
    }
}

void InfantryUnit::read(FileStream& stream) {
    Unit::read(stream);
    const InfantryType* row = type();
    // Without a usable type row the length of the rest is unknown, so reading stops here. Later
    // faults only clear `sound`, and the record is read to its end before the stream is marked
    // bad.
    if (row == nullptr || row->slotCount < 0 || row->slotCount > 4) {
        stream.markBad();
        return;
    }
    const uint8_t flags = stream.readByte();
    captured = (flags >> 6) & 1;
    surrendered = (flags >> 5) & 1;
    firstHalf = (flags >> 4) & 1;
    const uint8_t grenades = stream.readByte();
    hasBroken = grenades >> 7;
    antitankGrenades = static_cast<int8_t>((grenades >> 5) & 3);
    specialGrenades = static_cast<int8_t>((grenades >> 2) & 7);
    antitankGrenadeWeapon = kGrenadeRowOfCode[grenades & 3];
    bool sound = true;
    if (row->squad != 0) {
        secondLeaderName = stream.readInt16();
        const int32_t n = nationality();
        const int32_t names = n >= 0 && n < kNationalities ? kSurnameCounts[static_cast<size_t>(n)] : 0;
        // The name must index the surname table of the unit's nationality. A nationality outside
        // the tables has zero names, so every value is refused.
        sound = secondLeaderName >= 0 && secondLeaderName < names;
    }
    weaponCounts = {};
    for (int32_t i = 0; i < row->slotCount; ++i) {
        const auto count = static_cast<int8_t>(stream.readByte());
        weaponCounts[static_cast<size_t>(i)] = count;
        // A slot may have lost carriers but never has more than its type allows.
        sound = sound && count >= 0 && count <= row->slotCarriers[i];
    }
    if (isArtillerySpotter()) {
        spotterAimX = stream.readFloat();
        spotterAimY = stream.readFloat();
        sound = sound && std::isfinite(spotterAimX) && std::isfinite(spotterAimY);
    }
    if (isHeadquarters(nullptr)) {
        leaderRatings = reversedRatings(stream.readByte());
    }
    // The units referred to may not have been read yet, so the pointers stay null and the
    // references wait in storedLinks for resolveLinks.
    transport = boardingTarget = originUnit = commander = ownHeadquarters = nullptr;
    splitPartner = nullptr;
    for (int16_t& link : storedLinks) {
        link = readUnitRef(stream);
    }
    if (!sound) {
        stream.markBad();
    }
}

// Turns the stored references into pointers. A reference that fails, names the unit itself or has
// the wrong category makes the result false, but the remaining links are still processed.
bool InfantryUnit::resolveLinks() {
    std::array<Unit*, 6> units{};
    bool sound = true;
    for (size_t i = 0; i < units.size(); ++i) {
        // The call stands before `&& sound` so that it still runs after an earlier reference has
        // failed.
        sound = resolveUnitRef(storedLinks[i], units[i]) && sound;
        if (units[i] == this) {
            units[i] = nullptr;
            sound = false;
        }
    }
    // transport and boardingTarget are vehicles, originUnit a vehicle or a gun team, the rest infantry.
    auto keep = [&sound](Unit*& unit, bool right) {
        // Null passes as a valid empty link. The category test also protects the casts elsewhere:
        // splitPartner is cast to InfantryUnit right here.
        if (unit != nullptr && !right) {
            unit = nullptr;
            sound = false;
        }
        return unit;
    };
    transport = keep(units[0], isKind(units[0], kCategoryVehicle));
    boardingTarget = keep(units[1], isKind(units[1], kCategoryVehicle));
    originUnit = keep(units[2], isKind(units[2], kCategoryVehicle) || isKind(units[2], kCategoryInfantry));
    commander = keep(units[3], isKind(units[3], kCategoryInfantry));
    ownHeadquarters = keep(units[4], isKind(units[4], kCategoryInfantry));
    splitPartner = static_cast<InfantryUnit*>(keep(units[5], isKind(units[5], kCategoryInfantry)));
    storedLinks = {};
    return sound;
}

bool InfantryUnit::resolveReferences() {
    // Both parts run before their results are joined, so a failure in the base part does not leave
    // the infantry links unresolved. The order state is refreshed only once the pointers are back.
    const bool unitPart = Unit::resolveReferences();
    const bool links = resolveLinks();
    if (unitServices().battleExists()) {
        refreshOrderState();
    }
    return unitPart && links;
}

// Compares addresses with the list of living units and never looks through a link, since its unit
// may already be gone.
void InfantryUnit::dropStaleReferences(const PointerList& units) {
    Unit::dropStaleReferences(units);
    for (Unit** link : {&transport, &boardingTarget, &originUnit, &commander, &ownHeadquarters}) {
        if (*link != nullptr && !units.contains(*link)) {
            *link = nullptr;
        }
    }
    // Handled apart because it is an InfantryUnit pointer, and because a half that loses its
    // partner becomes the first half.
    if (splitPartner != nullptr && !units.contains(splitPartner)) {
        splitPartner = nullptr;
        firstHalf = 1;
    }
}

// --- Queries ----------------------------------------------------------------------------------------

int32_t InfantryUnit::movementClass() const {
    const InfantryType* row = type();
    if (row == nullptr) {
        return 1;
    }
    const WeaponType* weapon = row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
    const bool lacksGun =
        weapon == nullptr || (weapon->weaponClass != kWeaponGun && weapon->weaponClass != kWeaponSalvoGun);
    const int32_t speedClassNow = surrendered != 0 || captured != 0 ? 4 : row->speedClass;
    return lacksGun && speedClassNow > 1 ? 0 : 1;
}

int32_t InfantryUnit::strength() {
    const InfantryType* row = type();
    return row != nullptr ? menLeft(row->men) : 0;
}

// Applies to squads only: full effect up to 200, then a straight fall to nothing at 400, so 300
// gives 0.5. Other units keep 1 at any distance.
float InfantryUnit::closeRangeFactor(float distance) {
    const InfantryType* row = type();
    if (row == nullptr || row->squad == 0 || distance <= 200.0f) {
        return 1.0f;
    }
    return distance >= 400.0f ? 0.0f : 2.0f - 0.005f * distance;
}

int32_t InfantryUnit::weaponVariant() {
    const InfantryType* row = type();
    return row != nullptr ? row->weaponVariant : 0;
}

bool InfantryUnit::hasSurrendered() {
    return surrendered != 0;
}

bool InfantryUnit::isCaptured() {
    return captured != 0;
}

// Any output pointer may be null. The base version runs first, and an output not set here keeps
// what it left there.
void InfantryUnit::mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) {
    Unit::mainWeapon(flag, index, fireKind, smallArmsResult);
    const InfantryType* row = type();
    if (row == nullptr) {
        return;
    }
    // A unit limited to secondary weapons reports its antitank grenade row, fired as a rocket
    // launcher, whatever its main weapon is.
    if (secondaryWeaponsOnly != 0) {
        if (index != nullptr) {
            *index = antitankGrenadeWeapon;
        }
        if (fireKind != nullptr) {
            *fireKind = kWeaponRocketLauncher;
        }
        return;
    }
    const WeaponType* weapon = row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
    if (weapon == nullptr) {
        // Without a main weapon the first small arm tells a machine gun of the heavier or lighter class.
        constexpr int32_t kHeavyMachineGunRow = 24;
        // Rows 14 to 23 give 1 and rows from 24 on give 2, so the test relies on the weapon
        // table's order. weaponKindShown treats any value above 0 as a machine gun.
        constexpr int32_t kLightMachineGunRow = 14;
        const int32_t first = row->slotCount > 0 ? row->slotWeapons[0] : 0;
        if (smallArmsResult != nullptr) {
            *smallArmsResult = first >= kHeavyMachineGunRow ? 2.0f : first >= kLightMachineGunRow ? 1.0f : 0.0f;
        }
        return;
    }
    if (index != nullptr) {
        *index = row->mainWeapon;
    }
    if (fireKind != nullptr) {
        *fireKind = weapon->weaponClass;
    }
}

int32_t InfantryUnit::mainWeaponClass() const {
    const InfantryType* row = type();
    const WeaponType* weapon = row != nullptr && row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
    return weapon != nullptr ? weapon->weaponClass : kWeaponNone;
}

// Riding, towing and movement class ask about guns alone, while setting up after a ride passes
// true to include mortars.
bool InfantryUnit::hasGun(bool withMortars) {
    const int32_t weaponClass = mainWeaponClass();
    return weaponClass == kWeaponGun || weaponClass == kWeaponSalvoGun ||
           (withMortars && weaponClass == kWeaponMortar);
}

bool InfantryUnit::hasMainWeapon(int32_t flag) {
    (void)flag;
    const InfantryType* row = type();
    return row != nullptr && row->mainWeapon != kNoWeapon;
}

bool InfantryUnit::isArtillerySpotter() {
    return mainWeaponClass() == kWeaponSpotterArtillery;
}

bool InfantryUnit::hasWeapon92() {
    const InfantryType* row = type();
    return row != nullptr && row->mainWeapon == kWeapon92;
}

// Numbers depend on call order. A level 1 headquarters opens a new platoon letter with number 0
// and restarts the squads at 1, so squads named after it take its letter with 1, 2 and so on. Its
// squads must therefore follow it directly, before the next such headquarters.
void InfantryUnit::assignDesignation() {
    DesignationCounters& counters = designationCounters(sideNumber());
    const InfantryType* row = type();
    int32_t level = 0;
    if (isHeadquarters(&level) && level >= 2) {
        setDesignation(kLetterA, counters.higherHeadquarters++);
    } else if (level == 1) {
        counters.platoonLetter = nextPlatoonLetter(counters.platoonLetter);
        counters.squadNumber = 1;
        setDesignation(counters.platoonLetter, 0);
    } else if (row != nullptr && row->squad != 0) {
        setDesignation(counters.platoonLetter, counters.squadNumber++);
    } else {
        setDesignation(kLetterTeams, counters.teamNumber++);
    }
}

void InfantryUnit::draw(bool clip, float size) {
    if (FigureDrawing* figures = FigureDrawing::current()) {
        figures->drawInfantry(*this, clip, size);
    }
}

// An inactive unit shows one figure, or none while it is absorbed in its origin unit or once its
// crew team exists. An active squad known at level 3 or more shows up to three, by the men left.
int32_t InfantryUnit::figuresShown(int32_t level) {
    const InfantryType* row = type();
    if (active == 0) {
        if (isAbsorbed()) {
            return 0;
        }
        // A gun or mortar whose crew has come onto the field shows no men of its own.
        if (hasGun(true)) {
            const UnitServices& services = unitServices();
            for (int32_t i = 0; i < services.unitCount(); ++i) {
                const Unit* other = services.unitAt(i);
                if (other != nullptr && other->category == kCategoryInfantry &&
                    static_cast<const InfantryUnit*>(other)->originUnit == this) {
                    return 0;
                }
            }
        }
        return 1;
    }
    constexpr int32_t kSquadSeenLevel = 3;
    if (row == nullptr || row->squad == 0 || level < kSquadSeenLevel || row->men <= 0) {
        return 1;
    }
    const int32_t left = strength();
    // Of 12 men, 9 or more left show three figures (9 / 12 is 0.75), 4 to 8 show two, fewer show
    // one. The check on row->men above keeps this division from meeting zero.
    if (static_cast<float>(left) / static_cast<float>(row->men) >= 0.74f) {
        return 3;
    }
    return left >= 4 ? 2 : 1;
}

int32_t InfantryUnit::figuresShown() {
    return figuresShown(knowledgeLevel(false));
}

// Levels 0 and 4 give the true kind. Level 3 reveals only units with a main weapon or machine gun
// and passes a mortar off as a gun. Level 2 reveals guns alone, the same kind for each figure, and
// other levels reveal nothing.
int32_t InfantryUnit::weaponKindShown(int32_t figure, int32_t level) {
    constexpr int32_t kServedGun = 7;
    constexpr int32_t kServedMortar = 8;
    const InfantryType* row = type();
    if (row == nullptr || figure < 0 || figure >= kUnitFigures) {
        return 0;
    }
    const int32_t real = row->slotKinds[figure];
    const int32_t hidden = real == kServedMortar ? kServedGun : real;
    switch (level) {
        case 0:
        case 4:
            return real;
        case 3: {
            // Both start at the values that mean nothing found, so outputs left unset by
            // mainWeapon do not count as a weapon.
            float machineGun = 0.0f;
            int32_t index = kNoWeapon;
            mainWeapon(false, &index, nullptr, &machineGun);
            return index != kNoWeapon || machineGun > 0.0f ? hidden : 0;
        }
        case 2:
            return hasGun(false) ? kServedGun : 0;
        default:
            return 0;
    }
}

// Uses the current knowledge level. Callers that need another view pass the level themselves.
int32_t InfantryUnit::weaponKindShown(int32_t figure) {
    return weaponKindShown(figure, knowledgeLevel(false));
}

