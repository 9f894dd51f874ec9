// The unit base class: construction, initialisation and destruction, its small accessors, what the map
// reads of it, and the root bodies of its set-up and status operations.

#include "units/Unit.h"

#include <algorithm>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "units/Nationality.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

/// Setup zones a unit returns to between battles.
constexpr int32_t kAxisSetupZone = 4;
constexpr int32_t kAlliedSetupZone = 1;
/// Figure variants: 2 + randomBelow(10), or for one country's mixed dress now and then 0 or 1.
constexpr int32_t kVariedDressCountry = 10;
constexpr int32_t kFigureVariantBase = 2;
constexpr int32_t kFigureVariantRange = 10;

}  // namespace

Unit::Unit() = default;

Unit::~Unit() {
    // No battlefield sound may follow a unit that is gone: its sounds stand where it was last heard.
    if (Battlefield* map = unitServices().battlefield()) {
        map->detachUnitSounds(this);
    }
    // The derived part of the object is already destroyed at this point, so the base version is
    // named outright.
    Unit::releaseSideObjects();
    disposeAndClear(ownName);
}

void Unit::initialize(float newX, float newY, float newHeading, int32_t newCountry, int32_t newExperience) {
    fatigue = 0;
    fatigueValue = 0.0f;
    exitAllowed = 1;
    x = newX;
    y = newY;
    heading = newHeading;
    country = newCountry;
    experience = newExperience;
    // Derived from the country, so `country` has to be assigned first. Later code such as
    // `resetForNextBattle` picks the side by this byte.
    sideByte = nationalityOfCountry(country) == kAxisNationality ? 1 : 0;
    active = 1;
    outOfPlay = 0;
    waypointCount = 0;
    target = nullptr;
    orderedTarget = nullptr;
    areaFire = 0;
    immobilized = 0;
    casualties = 0;
    suppression = 0.0f;
    targetStage = 0;
    areaFireOrdered = 0;
    spottedLevel = 0;
    contactLost = 0;
    contactMasked = 0;
    hiding = 0;
    ammoInUse = 0;
    pauseSteps = 0;
    recentFiring = 0;
    spottingCountdown = 0;
    threatCountdown = 0;
    spottingCycle = 0;
    speed = 0.0f;
    turnRate = 0.0f;
    readiness = 0.0f;
    verticalLevel = 0.0f;
    commandDelay = 0.0f;
    // Only vehicles have the machine-gun block, and the cast is valid only behind this category
    // test; other units pass null.
    uint8_t* extraBlock =
        category == kCategoryVehicle ? static_cast<Vehicle*>(this)->machineGunAmmo.data() : nullptr;
    generateAmmoLoadout(rounds.data(), extraBlock, weaponVariant());
    if (keepTimersOnInit == 0) {
        // The aim time is a timer too: a unit that keeps its timers keeps its time to the next shot.
        timeToNextShot = 0.0f;
        resetAimTime();
        rollRetargetDelay();
        advanceAnimation();
    }
}

// An aircraft leaves `typeIndexOut` untouched, so a caller that reads it afterwards must set it
// beforehand or check the returned category.
int32_t Unit::typeKey(int32_t* typeIndexOut) const {
    if (typeIndexOut != nullptr && category != kCategoryAircraft) {
        *typeIndexOut = typeIndex;
    }
    return category;
}

// Asks `strength()` with the casualties set to zero for the moment, then puts them back. The unit
// is changed during the call, which is why the method is not const.
int32_t Unit::fullStrength() {
    const int32_t lost = casualties;
    casualties = 0;
    const int32_t full = strength();
    casualties = lost;
    return full;
}

int32_t Unit::nationality() const {
    return nationalityOfCountry(country);
}

// The letter goes in the high byte and the number in the low one: letter 2 and number 5 give 517.
// A number outside 0..255 would spill into the letter.
void Unit::setDesignation(int32_t letter, int32_t number) {
    designation = static_cast<int16_t>(letter * 256 + number);
}

int32_t Unit::menLeft(int32_t men) const {
    return std::max(0, men - casualties);
}

// The bonus goes only to units of the side not played, in a game against the computer. The cap of
// 8 applies only there: experience 7 with bonus 3 gives 8, while without a bonus the stored value
// is returned as it is.
int32_t Unit::effectiveExperience() const {
    constexpr int32_t kHighestLevel = 8;
    const UnitServices& services = unitServices();
    const int32_t bonus = services.computerExperienceBonus();
    if (services.gameMode() == kGameAgainstComputer && bonus > 0 && sideNumber() != services.sidePlayed()) {
        return std::min(experience + bonus, kHighestLevel);
    }
    return experience;
}

// Levels 0 to 4 come from the table, and from 5 on the factor climbs by 0.075 a level: level 7
// gives 1.45, so 100 becomes 145. Negative levels count as 0. The flag chooses the source of the
// level, and the base `experienceFor` leaves out the computer's bonus.
float Unit::scaleByExperience(float value, bool combatExperience) {
    constexpr int32_t kCombatPurpose = 1;
    constexpr float kFactors[] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    const int32_t level =
        std::max(0, combatExperience ? experienceFor(kCombatPurpose) : effectiveExperience());
    const double factor = level < 5 ? kFactors[level] : 1.3 + 0.075 * (level - 5);
    return static_cast<float>(value * factor);
}

// The state is the number of thresholds reached, 0 to 7. A suppression of 75 passes 10, 30 and 60,
// so the state is 3; a value equal to a threshold counts as reaching it.
int32_t Unit::suppressionState() const {
    constexpr float kThresholds[] = {10.0f, 30.0f, 60.0f, 100.0f, 200.0f, 330.0f, 500.0f};
    // Most units are calm, and a unit below the first threshold reaches none of the others.
    if (!(suppression >= kThresholds[0])) {
        return 0;
    }
    int32_t state = 0;
    for (float threshold : kThresholds) {
        state += suppression >= threshold ? 1 : 0;
    }
    return state;
}

// Styles from 4 up show the country's insignia, which depends on the two role flags; lower styles
// ignore the flags and use the nationality number.
int32_t Unit::iconOfStyle(int32_t style, bool headquarters, bool artillerySpotter) const {
    constexpr int32_t kInsigniaStyle = 4;
    if (style >= kInsigniaStyle) {
        return insigniaPictureOf(country, headquarters, artillerySpotter);
    }
    return nationality();
}

void Unit::clearTargets() {
    target = nullptr;
    orderedTarget = nullptr;
    previousTarget = nullptr;
}

// --- What the map reads of the unit -----------------------------------------------------------------

bool Unit::mapBurning() const {
    return category == kCategoryVehicle && static_cast<const Vehicle*>(this)->burning != 0;
}

float Unit::mapSizeFigure() const {
    return category == kCategoryVehicle ? static_cast<const Vehicle*>(this)->visibility : 0.0f;
}

int32_t Unit::mapFortificationKind() const {
    return category == kCategoryFortification ? typeIndex : -1;
}

// A unit's own side knows it fully, whatever the enemy has spotted.
int32_t Unit::mapSpottedLevelFor(int32_t side) const {
    constexpr int32_t kFullyKnown = 4;
    return side == sideNumber() ? kFullyKnown : spottedLevel;
}

// --- Set-up, the time between battles and what the unit is -------------------------------------

void Unit::prepare() {
    UnitServices& services = unitServices();
    // The pictures are requested only when there is a battle with a map; the variants below are
    // rolled either way.
    if (services.battleExists() && services.battlefield() != nullptr) {
        services.battlefield()->ensureNationPictures(nationality());
    }
    for (uint8_t& variant : figureVariants) {
        // For country 10 one roll in three gives 0 or 1; otherwise the variant is 2 to 11. The
        // extra roll is made for that country alone, so reordering the condition would shift the
        // random sequence for the others.
        if (country == kVariedDressCountry && randomBelow(3) == 0) {
            variant = static_cast<uint8_t>(randomBelow(2));
        } else {
            variant = static_cast<uint8_t>(kFigureVariantBase + randomBelow(kFigureVariantRange));
        }
    }
}

void Unit::releaseSideObjects() {
    for (auto& figure : cachedPictures) {
        for (Streamable*& picture : figure) {
            disposeAndClear(picture);
        }
    }
}

void Unit::statusText() {}

int32_t Unit::movementClass() const {
    return 0;
}

bool Unit::isEquipment() {
    return true;
}

bool Unit::isAbandoned() {
    return false;
}

void Unit::setupFinished() {}

void Unit::setPosition(float newX, float newY) {
    x = newX;
    y = newY;
}

void Unit::replenish(int32_t amount) {
    (void)amount;
}

// Clears what refers to the last battle's units and sends the unit back to its side's zone, which
// relies on `sideByte` from `initialize`.
bool Unit::resetForNextBattle() {
    clearTargets();
    resolve = 0;
    setupZone = sideByte != 0 ? kAxisSetupZone : kAlliedSetupZone;
    return false;
}

// Unlike `initialize`, this keeps casualties, experience, rounds, fatigue and position, so a unit
// carries its losses into the battle. The aim and retarget timers are renewed without looking at
// `keepTimersOnInit`.
void Unit::resetBattleState() {
    withdrawing = 0;
    keepInactiveTarget = 0;
    lastMovedTick = 0;
    incomingFire = 0;
    tickCount = 0;
    hiding = 0;
    waypointCount = 0;
    clearTargets();
    areaFire = 0;
    threatCountdown = 0;
    recentFiring = 0;
    spottingCountdown = 0;
    spottingCycle = 0;
    pauseSteps = 0;
    targetStage = 0;
    areaFireOrdered = 0;
    contactLost = 0;
    contactMasked = 0;
    scheduledActionTick = kNoScheduledAction;
    shotTimer = 0.0f;
    speed = 0.0f;
    turnRate = 0.0f;
    readiness = 0.0f;
    commandDelay = 0.0f;
    suppression = 0.0f;
    timeToNextShot = 0.0f;
    figureState.fill(FigureState{});
    // Units that cannot move keep the level at which the enemy had spotted them, except infantry
    // without a gun.
    if (canMove() || (category == kCategoryInfantry && lacksGun())) {
        spottedLevel = 0;
    }
    resetAimTime();
    rollRetargetDelay();
    // Records the losses brought into the battle: with 3 here and 5 later, 2 fell in this one.
    startCasualties = static_cast<int16_t>(casualties);
}

int32_t Unit::weaponVariant() {
    return 0;
}

int32_t Unit::categoryCode() {
    return 5;
}

float Unit::targetSize() {
    return 0.0f;
}

void Unit::assignDesignation() {
    setDesignation(0, 0);
}

// Gives the stored experience for every purpose, without the bonus that `effectiveExperience` may
// add.
int32_t Unit::experienceFor(int32_t purpose) {
    (void)purpose;
    return experience;
}

// Both fields must agree; `initialize` sets them so that a fresh unit is in play.
bool Unit::isInPlay() {
    return active != 0 && outOfPlay == 0;
}

bool Unit::remainsWhenOut() {
    return true;
}

bool Unit::isPhysical() {
    return true;
}

// With no men in the base class, `fullStrength` also gives 0 unless a derived class supplies its
// own count.
int32_t Unit::strength() {
    return 0;
}

int32_t Unit::iconIndex(int32_t style) {
    (void)style;
    return 0;
}

bool Unit::isArmored(int32_t flag) {
    (void)flag;
    return false;
}

bool Unit::isRiding(int32_t flag) {
    (void)flag;
    return false;
}

bool Unit::isInCommand() {
    return true;
}

bool Unit::hasSurrendered() {
    return false;
}

bool Unit::isCaptured() {
    return false;
}

void Unit::emptyHook() {}

// A fixed 0 that does not read the `casualties` field.
int32_t Unit::casualtyCount() {
    return 0;
}

bool Unit::lacksGun() {
    return false;
}

bool Unit::canCarry(Unit& passenger) {
    (void)passenger;
    return false;
}

// The flag is optional, but when given it is always written, so the caller never reads a stale
// value.
int32_t Unit::crewLayoutFlag(uint8_t* flag) {
    if (flag != nullptr) {
        *flag = 0;
    }
    return 0;
}

bool Unit::isHiding() {
    return hiding != 0;
}

bool Unit::isStationary() {
    return true;
}

bool Unit::canSplit() {
    return false;
}

void Unit::placeRiders() {}

bool Unit::isAbsorbed() {
    return false;
}

// The base unit refuses to board and leaves both itself and the carrier unchanged.
bool Unit::embark(Unit* carrier) {
    (void)carrier;
    return false;
}
