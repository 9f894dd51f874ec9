#include "units/Unit.h"

#include <algorithm>

#include "app/toolkit/Random.h"
#include "engine/Picture.h"
#include "engine/Renderer3D.h"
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
    Unit::releaseSideObjects();
    disposeAndClear(ownName);
}

void Unit::initialize(float newX, float newY, float newHeading, int32_t newCountry, int32_t newExperience) {
    fatigue = 0;
    storedFloat = 0.0f;
    exitAllowed = 1;
    x = newX;
    y = newY;
    heading = newHeading;
    country = newCountry;
    experience = newExperience;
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
    uint8_t* extraBlock =
        category == kCategoryVehicle ? static_cast<Vehicle*>(this)->mgAmmoPools.data() : nullptr;
    generateAmmoLoadout(rounds.data(), extraBlock, weaponVariant());
    if (keepTimersOnInit == 0) {
        // The aim time is a timer too: a unit that keeps its timers keeps its time to the next shot.
        timeToNextShot = 0.0f;
        resetAimTime();
        rollRetargetDelay();
        advanceAnimation();
    }
}

int32_t Unit::typeKey(int32_t* typeIndexOut) const {
    if (typeIndexOut != nullptr && category != kCategoryAircraft) {
        *typeIndexOut = typeIndex;
    }
    return category;
}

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

void Unit::setDesignation(int32_t letter, int32_t number) {
    designation = static_cast<int16_t>(letter * 256 + number);
}

int32_t Unit::menLeft(int32_t men) const {
    return std::max(0, men - casualties);
}

bool Unit::isSpotted() const {
    return spottedLevel >= 2 && contactLost == 0 && contactMasked == 0 && outOfPlay == 0;
}

int32_t Unit::effectiveExperience() const {
    constexpr int32_t kHighestLevel = 8;
    const UnitServices& services = unitServices();
    const int32_t bonus = services.computerExperienceBonus();
    if (services.gameMode() == kGameAgainstComputer && bonus > 0 && sideNumber() != services.sidePlayed()) {
        return std::min(experience + bonus, kHighestLevel);
    }
    return experience;
}

float Unit::scaleByExperience(float value, bool combatExperience) {
    constexpr int32_t kCombatPurpose = 1;
    constexpr float kFactors[] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    const int32_t level =
        std::max(0, combatExperience ? experienceFor(kCombatPurpose) : effectiveExperience());
    const double factor = level < 5 ? kFactors[level] : 1.3 + 0.075 * (level - 5);
    return static_cast<float>(value * factor);
}

int32_t Unit::suppressionState() const {
    constexpr float kThresholds[] = {10.0f, 30.0f, 60.0f, 100.0f, 200.0f, 330.0f, 500.0f};
    int32_t state = 0;
    for (float threshold : kThresholds) {
        state += suppression >= threshold ? 1 : 0;
    }
    return state;
}

void Unit::releaseAsTarget(bool shout, bool reselect, bool aircraftToo) {
    // Until target selection exists a unit that loses its target waits for its next choice.
    (void)shout, (void)reselect;
    UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other == nullptr || other == this || (other->category == kCategoryAircraft && !aircraftToo)) {
            continue;
        }
        if (other->target == this) {
            other->target = nullptr;
            other->targetFlag = 0;
        }
        if (other->previousTarget == this) {
            other->previousTarget = nullptr;
        }
    }
}

int32_t Unit::iconOfStyle(int32_t style, bool headquarters, bool artillerySpotter) const {
    constexpr int32_t kInsigniaStyle = 4;
    if (style >= kInsigniaStyle) {
        return insigniaPictureOf(country, headquarters, artillerySpotter);
    }
    return nationality();
}

void Unit::resetAimTime() {
    movedSinceShot = 0;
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
    return category == kCategoryVehicle ? static_cast<const Vehicle*>(this)->sizeFigure : 0.0f;
}

int32_t Unit::mapFortificationKind() const {
    return category == kCategoryFortification ? typeIndex : -1;
}

int32_t Unit::mapSpottedLevelFor(int32_t side) const {
    constexpr int32_t kFullyKnown = 4;
    return side == sideNumber() ? kFullyKnown : spottedLevel;
}

// --- Record and set-up ----------------------------------------------------------------------------

void Unit::read(FileStream& stream) {
    (void)stream;
}

void Unit::write(FileStream& stream) const {
    (void)stream;
}

void Unit::prepare() {
    UnitServices& services = unitServices();
    if (services.battleExists() && services.battlefield() != nullptr) {
        services.battlefield()->ensureNationPictures(nationality());
    }
    for (uint8_t& variant : figureVariants) {
        if (country == kVariedDressCountry && randomBelow(3) == 0) {
            variant = static_cast<uint8_t>(randomBelow(2));
        } else {
            variant = static_cast<uint8_t>(kFigureVariantBase + randomBelow(kFigureVariantRange));
        }
    }
}

void Unit::releaseSideObjects() {
    for (auto& figure : cachedPictures) {
        for (Picture*& picture : figure) {
            disposeAndClear(picture);
        }
    }
}

void Unit::generateAmmoLoadout(uint8_t* roundsOut, uint8_t* extraBlock, int32_t variant) {
    (void)roundsOut, (void)extraBlock, (void)variant;
}

void Unit::resolveReferences() {}

void Unit::statusText(PString& text) {
    (void)text;
}

int32_t Unit::movementClass() const {
    return 0;
}

bool Unit::isEquipment() {
    return true;
}

bool Unit::isAbandoned() {
    return false;
}

void Unit::dropStaleReferences(Unit* const* units, int32_t count) {
    (void)units, (void)count;
}

void Unit::setupFinished() {}

void Unit::setPosition(float newX, float newY) {
    x = newX;
    y = newY;
}

void Unit::replenish(int32_t amount) {
    (void)amount;
}

void Unit::resetForNextBattle() {
    clearTargets();
    resolve = 0;
    setupZone = sideByte != 0 ? kAxisSetupZone : kAlliedSetupZone;
}

void Unit::pruneReferences() {}

void Unit::refitBetweenBattles() {}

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
    if (canMove() || (category == kCategoryInfantry && lacksGun())) {
        spottedLevel = 0;
    }
    resetAimTime();
    rollRetargetDelay();
    startCasualties = static_cast<int16_t>(casualties);
}

int32_t Unit::weaponVariant() {
    return 0;
}

int32_t Unit::categoryCode() {
    return 5;
}

void Unit::forceScheduledAction() {}

bool Unit::hasUsableWeapon() {
    return active != 0 && std::any_of(rounds.begin(), rounds.end(), [](uint8_t n) { return n > 0; });
}

float Unit::targetSize() {
    return 0.0f;
}

bool Unit::isValidPosition(float px, float py) {
    (void)px, (void)py;
    return false;
}

void Unit::assignDesignation() {
    setDesignation(0, 0);
}

int32_t Unit::experienceFor(int32_t purpose) {
    (void)purpose;
    return experience;
}

float Unit::targetValue(Unit* viewer) {
    (void)viewer;
    return 0.0f;
}

bool Unit::isSeenByEnemy() {
    return false;
}

bool Unit::isInPlay() {
    return active != 0 && outOfPlay == 0;
}

bool Unit::canMove() {
    return immobilized == 0;
}

bool Unit::canBeOrderedToMove() {
    return canMove();
}

void Unit::addWaypoint(float px, float py, int32_t command, Unit* picked, bool noFloorQuestion,
                       bool replaceFirst, bool restartDelay, bool planRoute) {
    (void)px, (void)py, (void)command, (void)picked, (void)noFloorQuestion, (void)replaceFirst,
        (void)restartDelay, (void)planRoute;
}

void Unit::setTarget(Unit* newTarget, float px, float py, bool smoke, bool keepSecond) {
    (void)newTarget, (void)px, (void)py, (void)smoke, (void)keepSecond;
}

void Unit::beginActionPhase() {}

bool Unit::remainsWhenOut() {
    return true;
}

void Unit::hitByMine(bool alreadyKnown) {
    (void)alreadyKnown;
}

int32_t Unit::speedClass() {
    return canMove() ? 4 : 0;
}

bool Unit::isPhysical() {
    return true;
}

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

void Unit::findCommander() {}

void Unit::drawCommandLinks() {}

bool Unit::hasSurrendered() {
    return false;
}

bool Unit::isCaptured() {
    return false;
}

void Unit::emptyHook() {}

bool Unit::mayReturnFire() {
    return false;
}

bool Unit::isFireBlockedAtPosition() {
    return false;
}

bool Unit::setPath(int32_t start, int32_t moveKind, bool backStep, float startX, float startY) {
    (void)start, (void)moveKind, (void)backStep, (void)startX, (void)startY;
    return false;
}

int32_t Unit::casualtyCount() {
    return 0;
}

bool Unit::lacksGun() {
    return false;
}

bool Unit::isValidSpot(float px, float py, bool fireCheck) {
    (void)px, (void)py, (void)fireCheck;
    return false;
}

float Unit::weaponHeading() {
    return heading;
}

bool Unit::canTakeOrders() {
    return false;
}

bool Unit::isInRange(int32_t view, Unit* other, float distance) {
    (void)view, (void)other, (void)distance;
    return false;
}

float Unit::rangeAccuracyFactor() {
    return 1.0f;
}

bool Unit::canFireAtUnit(Unit& other) {
    return hasLineOfFireTo(other, nullptr);
}

float Unit::exposure(float vx, float vy, float vz, int32_t posture, bool fromAbove, bool halfCrater,
                     int32_t fireKind) {
    (void)vx, (void)vy, (void)vz, (void)posture, (void)fromAbove, (void)halfCrater, (void)fireKind;
    return 0.0f;
}

void Unit::mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) {
    (void)flag;
    if (index != nullptr) {
        *index = kNoWeapon;
    }
    if (fireKind != nullptr) {
        *fireKind = kWeaponNone;
    }
    if (smallArmsResult != nullptr) {
        *smallArmsResult = 0.0f;
    }
}

void Unit::clearOrders() {}

void Unit::recoverMorale() {}

bool Unit::isArtillerySpotter() {
    return false;
}

bool Unit::hasWeapon92() {
    return false;
}

bool Unit::canCarry(Unit& passenger) {
    (void)passenger;
    return false;
}

int32_t Unit::chooseAmmunition(Unit* against) {
    (void)against;
    return kAmmoHe;
}

int32_t Unit::crewLayoutFlag(uint8_t* flag) {
    if (flag != nullptr) {
        *flag = 0;
    }
    return 0;
}

void Unit::reactToStress() {}

float Unit::firepower(int32_t* fireClass, bool scaled) {
    (void)fireClass, (void)scaled;
    return 0.0f;
}

bool Unit::isWithinReach(float distance, int32_t flag, float factor) {
    (void)distance, (void)flag, (void)factor;
    return false;
}

bool Unit::hasAntitankWeapon() {
    return false;
}

bool Unit::hasMainWeapon(int32_t flag) {
    (void)flag;
    return false;
}

bool Unit::isUnarmed() {
    return false;
}

bool Unit::canAreaFireAt(float px, float py) {
    (void)px, (void)py;
    return false;
}

int32_t Unit::defaultMoveCommand() {
    return 0;
}

void Unit::syncPosition() {}

void Unit::tick() {}

void Unit::combatUpdate() {}

void Unit::evadeThreats() {}

void Unit::endActionPhase() {}

void Unit::interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed) {
    (void)cappedTick, (void)currentTick, (void)elapsed;
}

bool Unit::hasGun() {
    return false;
}

void Unit::recordSnapshot() {}

void Unit::playSnapshot(const BattleEvent& event) {
    (void)event;
}

void Unit::refreshOrderState() {}

bool Unit::isHiding() {
    return hiding != 0;
}

bool Unit::canEngageAt(float px, float py) {
    (void)px, (void)py;
    return true;
}

bool Unit::isStationary() {
    return true;
}

void Unit::runScheduledAction() {}

bool Unit::canHide() {
    return false;
}

void Unit::considerTarget(Unit& candidate, bool flag) {
    (void)candidate, (void)flag;
}

float Unit::pointValue(int32_t purpose, int32_t flag) {
    (void)purpose, (void)flag;
    return 0.0f;
}

bool Unit::canSplit() {
    return false;
}

float Unit::expectedFireEffect(Unit& shooter, int32_t ammoKind) {
    (void)shooter, (void)ammoKind;
    return 0.0f;
}

void Unit::estimateHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour,
                              float* chance, int32_t* count) {
    (void)view, (void)shooter, (void)reach, (void)hitFactor, (void)armour, (void)chance, (void)count;
}

void Unit::updateSpotting() {}

int32_t Unit::enemySpottingLevel(int32_t mode, Unit* spotter) {
    (void)mode, (void)spotter;
    return 0;
}

float Unit::sightRangeFor(Unit& spotter) {
    (void)spotter;
    return 0.0f;
}

void Unit::placeRiders() {}

void Unit::soundCallout(int32_t kind) {
    (void)kind;
}

void Unit::startVehicleSound() {}

void Unit::updateFatigue() {}

void Unit::stop() {
    if (speed != 0.0f) {
        speed = 0.0f;
        snapshotDue = 1;
    }
}

bool Unit::canAssault(Unit& other) {
    (void)other;
    return false;
}

bool Unit::isAbsorbed() {
    return false;
}

void Unit::considerRepositioning() {}

void Unit::considerAdvance() {}

int32_t Unit::aiRole() {
    return 0;
}

bool Unit::canFireFromPosition(float px, float py) {
    (void)px, (void)py;
    return false;
}

bool Unit::isBlockedAt(float px, float py, int32_t level, bool flag) {
    (void)px, (void)py, (void)level, (void)flag;
    return false;
}

bool Unit::overlaps(float px, float py) {
    (void)px, (void)py;
    return false;
}

void Unit::drawBaseMarker(int32_t level, uint8_t flag, float px, float py) {
    (void)level, (void)flag, (void)px, (void)py;
}

void Unit::scalePerception(float& range, float& factor) {
    (void)range, (void)factor;
}

void Unit::alignToGround(int32_t mode) {
    (void)mode;
}

float Unit::groundPitch() {
    return 0.0f;
}

void Unit::rollRetargetDelay() {}

void Unit::figureAnimation(int32_t figure, int32_t* variant, int32_t* duration, int32_t* third) {
    (void)figure;
    if (variant != nullptr) {
        *variant = 0;
    }
    if (duration != nullptr) {
        *duration = 1;
    }
    if (third != nullptr) {
        *third = 2;
    }
}

void Unit::drawScale(float& scale) {
    constexpr float kFigureScale = 28.867f;
    scale *= kFigureScale;
    if (Renderer3D* renderer = Renderer3D::instance()) {
        renderer->scale(scale, scale, scale);
    }
}

void Unit::advanceAnimation() {}

float Unit::maxTurnRate() {
    return 0.0f;
}

void Unit::storeSnapshotLinks(BattleEvent& event) {
    (void)event;
}

void Unit::loadSnapshotLinks(const BattleEvent& event) {
    (void)event;
}

void Unit::revealByFiring() {}

bool Unit::embark(Unit* carrier) {
    (void)carrier;
    return false;
}

bool Unit::isRetargetDue() {
    return false;
}

void Unit::movementStep() {}

float Unit::aimTime(bool full, bool estimate) {
    (void)full, (void)estimate;
    return 0.1f;
}

float Unit::reloadTime(bool full, bool estimate) {
    (void)full, (void)estimate;
    return 0.1f;
}

float Unit::speedOverTerrain(float px, float py) {
    (void)px, (void)py;
    return 0.0f;
}

float Unit::closeRangeFactor() {
    return 1.0f;
}
