// A unit's own choice of target in the action phase: when it may choose again, which enemy units are
// candidates, how each is scored and adjusted, the ammunition kind that goes with the choice, and what the
// unit does when nobody is worth a shot (fire at a lost contact's last position, or lay smoke).

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/ComputationObserver.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/TargetSearch.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kPinnedState = 4;
constexpr int32_t kPanickedState = 5;
constexpr float kNoBest = -1.0f;
constexpr float kPi = 3.14159265358979f;
constexpr int32_t kTicksPerSecond = 40;
constexpr float kNearestStart = 9e20f;

/// The state of one search, shared by the calls it makes (one search at a time).
struct TargetSearch {
    float bestScore = kNoBest;
    Unit* bestTarget = nullptr;  ///< not owned
    Unit* searcher = nullptr;    ///< not owned
    bool excludeBuildings = false;
    float searcherHeight = 0.0f;  ///< the searcher's centre height, the same for every candidate
};
TargetSearch search;

float scoreOf(Unit& shooter, Unit& target, int32_t kind) {
    ComputationObserver* observer = computationObserver();
    if (observer == nullptr) {
        return shooter.scoreTarget(target, kind);
    }
    float score = 0.0f;
    if (!observer->replayTargetScore(shooter, target, kind, score)) {
        score = shooter.scoreTarget(target, kind);
        observer->recordTargetScore(shooter, target, kind, score);
    }
    return score;
}

Vehicle* asVehicle(Unit& unit) {
    return unit.category == kCategoryVehicle ? static_cast<Vehicle*>(&unit) : nullptr;
}

bool isInfantry(const Unit& unit) {
    return unit.category == kCategoryInfantry;
}

/// A height above the ground strictly between 0 and 1 m: on its way up or down.
bool isBetweenLevels(const Unit& unit) {
    return unit.verticalLevel > 0.0f && unit.verticalLevel < 1.0f;
}

int32_t weaponClassOf(int32_t index) {
    const WeaponType* weapon = index != kNoWeapon ? weaponType(index) : nullptr;
    return weapon != nullptr ? weapon->weaponClass : kWeaponNone;
}

/// Whether the ammunition kind may be tried against the target (smoke has rules of its own).
bool kindRuleHolds(const Unit& shooter, int32_t kind, bool armoured, bool hardTarget) {
    switch (kind) {
        case kAmmoHe:
            return shooter.rounds[kAmmoAp] == 0 || !hardTarget;
        case kAmmoAp:
            return shooter.rounds[kAmmoHe] == 0 || hardTarget;
        case kAmmoTungsten:
            return hardTarget;
        case kAmmoHollowCharge:
            return shooter.rounds[kAmmoHe] == 0 || armoured;
        default:
            return false;
    }
}

/// Smoke is tried only against a target that stands still and is worth blinding.
bool smokeRuleHolds(Unit& target) {
    if (search.bestScore >= 0.1f || target.speed != 0.0f || isBetweenLevels(target)) {
        return false;
    }
    return target.category == kCategoryVehicle || target.speedClass() <= 1 || target.isInConcealingTerrain(true);
}

/// The best-scoring main-gun kind against the target, the first kind keeping ties; `kind` and `score` start
/// at kind 0 and score 0.
void bestMainGunKind(Unit& shooter, Unit& target, bool withSmoke, int32_t& kind, float& score) {
    kind = kAmmoHe;
    score = 0.0f;
    const bool armoured = target.isArmored(1);
    const Vehicle* vehicle = asVehicle(target);
    const bool hardTarget = armoured && !(vehicle != nullptr && vehicle->isPillbox());
    for (int32_t k = kAmmoHe; k < kAmmoKinds; ++k) {
        if (shooter.rounds[static_cast<size_t>(k)] == 0) {
            continue;
        }
        const bool holds = k == kAmmoSmoke ? withSmoke && smokeRuleHolds(target)
                                           : kindRuleHolds(shooter, k, armoured, hardTarget);
        if (!holds) {
            continue;
        }
        const float s = scoreOf(shooter, target, k);
        if (s > score) {
            score = s;
            kind = k;
        }
    }
}

/// Whether any unit of the battle targets the unit.
bool isTargetedByAnyone(const Unit& unit) {
    UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        const Unit* other = services.unitAt(i);
        if (other != nullptr && other->target == &unit) {
            return true;
        }
    }
    return false;
}

/// Some engaged unit near the hiding unit: one with a target, of its side or spotted, armoured as it is,
/// nearer than 50 m or within 100 m with a line of fire.
bool isEngagedUnitNear(Unit& unit) {
    UnitServices& services = unitServices();
    const bool armoured = unit.isArmored(0);
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other == nullptr || other->target == nullptr) {
            continue;
        }
        if (other->sideByte != unit.sideByte && !other->isSpotted()) {
            continue;
        }
        if (other->isArmored(0) != armoured) {
            continue;
        }
        const float d = unit.distanceTo(*other);
        if (d < 50.0f || (d <= 100.0f && unit.hasLineOfFireTo(*other, nullptr))) {
            return true;
        }
    }
    return false;
}

/// High explosive must not land on a soft unit of the other side than the target's within 20 m of it.
bool friendNearTarget(const Unit& shooter, const Unit& target) {
    UnitServices& services = unitServices();
    constexpr float kNear = 20.0f;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other == nullptr || other == &shooter || other->active == 0 || other->sideByte == target.sideByte) {
            continue;
        }
        if (other->category != kCategoryInfantry && other->category != kCategoryVehicle) {
            continue;
        }
        const float dx = other->x - target.x;
        const float dy = other->y - target.y;
        if (std::fabs(dx) <= kNear && std::fabs(dy) <= kNear && dx * dx + dy * dy <= kNear * kNear &&
            !other->isArmored(0)) {
            return true;
        }
    }
    return false;
}

bool isCrewOnFoot(const Unit& unit) {
    return isInfantry(unit) && static_cast<const InfantryUnit&>(unit).originUnit != nullptr;
}

/// The score and kind of the coaxial machine guns against the target, with machine-gun mode on for the
/// scoring only.
float coaxialScore(Vehicle& shooter, Unit& target) {
    const VehicleType* row = shooter.type();
    const uint8_t mode = shooter.secondaryWeaponsOnly;
    const int32_t inUse = shooter.machineGunInUse;
    shooter.secondaryWeaponsOnly = 1;
    shooter.machineGunInUse = row != nullptr ? row->coaxialMg : kNoSmallArms;
    const float mg = scoreOf(shooter, target, kNoMainGunRound);
    shooter.secondaryWeaponsOnly = mode;
    shooter.machineGunInUse = inUse;
    return mg;
}

/// Whether the machine guns serve better than the main gun's best kind.
bool machineGunsServeBetter(Unit& shooter, Unit& target, float mg, float score) {
    if (target.target == &shooter) {
        return mg >= 1.1f * score;
    }
    if (target.hasGun(false)) {
        return mg >= 0.85f * score;
    }
    return mg >= 0.75f * score || (mg >= 0.6f * score && score <= 0.2f);
}

/// A vehicle without a main weapon scores with the machine guns it has ready; the choice stays set.
float scoreWithoutMainWeapon(Unit& shooter, Unit& target) {
    Vehicle* vehicle = asVehicle(shooter);
    if (vehicle == nullptr || shooter.secondaryWeaponsOnly != 0) {
        return scoreOf(shooter, target, kAmmoHe);
    }
    const VehicleType* row = vehicle->type();
    if (row != nullptr) {
        if (vehicle->coaxialMachineGunsReady(true) > 0) {
            vehicle->machineGunInUse = row->coaxialMg;
        } else if (vehicle->flexibleMachineGunsReady(true) > 0) {
            vehicle->machineGunInUse = row->flexibleMg;
        } else {
            vehicle->machineGunInUse = row->bowMg;
        }
    }
    vehicle->secondaryWeaponsOnly = 1;
    const float score = scoreOf(shooter, target, kAmmoHe);
    vehicle->secondaryWeaponsOnly = 0;
    return score;
}

/// The threshold of an infantry unit's main weapon class 1 when barely spotted, else of its kind.
float barelySpottedFloor(Unit& unit) {
    if (!isInfantry(unit)) {
        return 0.35f;
    }
    return weaponClassOf(unit.mainWeaponIndex()) == kWeaponRocketLauncher ? 0.6f : 0.4f;
}

/// Whether the candidate lies within the searcher's reach (an aircraft counts 900 m nearer).
bool isInReach(Unit& searcher, Unit& other, float d) {
    const float reach = other.category == kCategoryAircraft ? std::max(d - 900.0f, 1.0f) : d;
    return searcher.isWithinReach(reach, 1, 1.0f);
}

/// Whether the candidate filter lets the unit through to scoring. Every test only rejects, so the cheap ones
/// come first and the line of fire last; the scoring's own reach test comes before it too, since a
/// candidate out of reach is never scored either way.
bool passesFilter(Unit& searcher, Unit& other) {
    if (&other == &searcher || other.category == kCategoryFortification || !other.isSpotted()) {
        return false;
    }
    if (other.isRiding(1) || searcher.isRiding(0) || !searcher.isTargetCandidate(other)) {
        return false;
    }
    if (other.active == 0 && !(searcher.keepInactiveTarget != 0 && searcher.target == &other)) {
        return false;
    }
    if (search.excludeBuildings && terrain::isBuildingKind(other.terrainUnder(nullptr))) {
        return false;
    }
    const float d = searcher.distanceTo(other, search.searcherHeight);
    const bool engageable = searcher.canEngageAt(other.x, other.y) ||
                            (isInfantry(searcher) && isInfantry(other) && d <= 15.0f &&
                             searcher.bearingFrom(searcher.heading, other.x, other.y, true) < 85.0f);
    return engageable && isInReach(searcher, other, d) && searcher.canFireAtUnit(other);
}

/// The point at which smoke blinds the target: 8 m, else 4 m in front of its gun, else the target itself.
void smokePointFor(Unit& shooter, Unit& target) {
    const Vehicle* vehicle = asVehicle(target);
    const float h = (vehicle != nullptr ? vehicle->turretHeading() : target.heading) * kPi / 180.0f;
    for (const float reach : {8.0f, 4.0f}) {
        const float px = target.x + reach * std::cos(h);
        const float py = target.y + reach * std::sin(h);
        if (shooter.hasLineOfFireToPoint(px, py)) {
            shooter.areaX = px;
            shooter.areaY = py;
            return;
        }
    }
    shooter.areaX = target.x;
    shooter.areaY = target.y;
}

}  // namespace

bool mainWeaponFiresAtAircraft(Unit& unit) {
    const int32_t index = unit.mainWeaponIndex();
    const WeaponType* weapon = index != kNoWeapon ? weaponType(index) : nullptr;
    return weapon != nullptr && weapon->aaBarrels != 0;
}

float considerTargetScore(Unit& shooter, Unit& candidate) {
    search.bestScore = kNoBest;
    search.bestTarget = nullptr;
    search.searcher = &shooter;
    shooter.considerTarget(candidate, false);
    return search.bestTarget == &candidate ? search.bestScore : kNoBest;
}

void Unit::selectTarget(bool force) {
    if (timeToNextShot == kWillNotFire && !isArtillerySpotter()) {
        return;
    }
    bool changed = false;
    if (target != nullptr && target->category == kCategoryFortification) {
        if (!isSpotted()) {
            return;
        }
        target = nullptr;
        changed = true;
    }
    if ((force || isRetargetDue())) {
        rollRetargetDelay();
        if (!isArtillerySpotter()) {
            changed = searchForTarget() || changed;
        }
    }
    if (changed) {
        if (secondaryWeaponsOnly == 0) {
            resetAimTime();
            targetStage = 0;
        }
        unitServices().requestRedraw();
    }
}

bool Unit::searchForTarget() {
    const Battlefield* map = unitServices().battlefield();
    if (areaFire != 0 && map != nullptr && map->fireAt(areaX, areaY, nullptr)) {
        clearTarget(false);
    }
    search.bestTarget = nullptr;
    search.searcher = this;
    if (!canFireFromPosition(x, y)) {
        return false;
    }
    search.excludeBuildings = isFireBlockedAtPosition();
    search.searcherHeight = centreHeight();
    search.bestScore = kNoBest;
    forEachUnit(unitServices(), [&](Unit& other) {
        if (passesFilter(*this, other)) {
            considerTarget(other, true);
        }
        return false;
    });
    Unit* const before = target;
    Unit* const best = search.bestTarget;
    bool changed = false;
    if (best != target) {
        if (best == nullptr && target->active != 0 && !target->isSpotted() && target->contactLost != 0 &&
            target->contactMasked == 0) {
            target->apparentPositionFor(sideByte, areaX, areaY, nullptr);
            target = nullptr;
            areaFire = 1;
        } else if (ammoInUse == kAmmoSmoke && best != nullptr) {
            areaFireOrdered = 1;
            areaFire = 1;
            target = nullptr;
            changed = true;
            if (Vehicle* vehicle = asVehicle(*this)) {
                vehicle->mainGunEngaged = 1;
            }
            smokePointFor(*this, *best);
        } else {
            target = best;
            keepInactiveTarget = 0;
            areaFire = 0;
            areaFireOrdered = 0;
            changed = true;
            if (best != nullptr) {
                hiding = 0;
            }
        }
    }
    Vehicle* vehicle = asVehicle(*this);
    if (vehicle != nullptr && secondaryWeaponsOnly == 0 && areaFire == 0 &&
        !(target == orderedTarget && target == before)) {
        vehicle->mainGunEngaged = target != nullptr && vehicle->gunDestroyed == 0 && hasMainWeapon(0) &&
                                          ammoInUse != kNoMainGunRound
                                      ? 1
                                      : 0;
    }
    return changed;
}

namespace {

/// What a look at one candidate has found so far.
struct CandidateLook {
    bool selecting = false;
    bool mgMode = false;      ///< the unit fires its secondary weapons only
    Vehicle* vehicle = nullptr;
    bool aircraft = false;    ///< the candidate flies
    float distance = 0.0f;
    bool hasMain = false;     ///< the main weapon takes part
    bool engagedNear = false;
    bool hidingOrdered = false;
    float score = 0.0f;
    int32_t kind = kAmmoHe;   ///< the round the score is earned with
    bool machineGunsChosen = false;
};

/// Whether the candidate may be engaged at all: pinned infantry only what is close and never a vehicle, an
/// aircraft only by what fires at aircraft, nothing out of reach, and a unit told to hide only what is near.
bool mayEngage(Unit& shooter, Unit& other, CandidateLook& look) {
    look.mgMode = shooter.secondaryWeaponsOnly != 0;
    look.vehicle = asVehicle(shooter);
    const bool pinned = isInfantry(shooter) && shooter.suppressionState() == kPinnedState;
    if (pinned && other.category == kCategoryVehicle) {
        return false;
    }
    look.aircraft = other.category == kCategoryAircraft;
    if (look.aircraft) {
        if (!look.mgMode ? !mainWeaponFiresAtAircraft(shooter) : look.vehicle == nullptr) {
            return false;
        }
        look.selecting = false;
    }
    const float d = shooter.distanceTo(other);
    look.distance = d;
    if (pinned && d > (other.target == &shooter ? 100.0f : 20.0f)) {
        return false;
    }
    if (!isInReach(shooter, other, d)) {
        return false;
    }
    look.hasMain = !look.mgMode && shooter.hasMainWeapon(0);
    bool hidingNow = look.selecting && shooter.isHiding();
    look.engagedNear = hidingNow && shooter.hiding != 0 && isEngagedUnitNear(shooter);
    if (hidingNow && look.aircraft && mainWeaponFiresAtAircraft(shooter)) {
        hidingNow = false;
        look.engagedNear = false;
    }
    look.hidingOrdered = hidingNow && shooter.hiding != 0;
    return !(look.hidingOrdered && shooter.orderedTarget == nullptr && !look.engagedNear && !shooter.isSpotted() &&
             d > (look.hasMain ? 120.0f : 40.0f));
}

/// The raw score and the kind that earns it: the main gun's best round (a vehicle whose main gun is not
/// engaged keeps the weapon chosen for its ordered soft target, so that the order is not lost at the first
/// search), or its machine guns where they serve better; without a main weapon, what the unit has.
void scoreRaw(Unit& shooter, Unit& other, CandidateLook& look) {
    Vehicle* const vehicle = look.vehicle;
    if (!look.hasMain) {
        look.score = scoreWithoutMainWeapon(shooter, other);
        return;
    }
    const bool keepsChoice = &other == shooter.orderedTarget && other.category != kCategoryVehicle &&
                             vehicle != nullptr && vehicle->mainGunEngaged == 0;
    if (!keepsChoice) {
        bestMainGunKind(shooter, other, true, look.kind, look.score);
    } else {
        look.kind = shooter.ammoInUse;
        if (look.kind == kNoMainGunRound) {
            look.score = vehicle->coaxialMachineGunsReady(true) > 0 ? coaxialScore(*vehicle, other) : 0.0f;
        } else if (look.kind >= kAmmoHe && look.kind < kAmmoKinds &&
                   shooter.rounds[static_cast<size_t>(look.kind)] > 0) {
            look.score = scoreOf(shooter, other, look.kind);
        } else {
            look.kind = kAmmoHe;
        }
    }
    if (isCrewOnFoot(other)) {
        look.score *= 0.5f;
    }
    if (look.selecting && vehicle != nullptr && !other.isArmored(1) &&
        vehicle->coaxialMachineGunsReady(true) > 0 && &other != shooter.orderedTarget) {
        const float mg = coaxialScore(*vehicle, other);
        if (machineGunsServeBetter(shooter, other, mg, look.score)) {
            look.score = mg;
            look.kind = kNoMainGunRound;
            look.machineGunsChosen = true;
        }
    }
}

/// The score halved for a gun on the move at a soft target, for crews on foot and boats ashore, and scaled
/// for a squad far off and worn down; smoke is not laid on a pinned or panicked squad.
void adjustForTheTarget(Unit& shooter, Unit& other, CandidateLook& look) {
    float& score = look.score;
    if (look.vehicle != nullptr && !look.mgMode && (shooter.speed != 0.0f || isBetweenLevels(shooter)) &&
        shooter.hasGun(true) && !other.isArmored(1) && !look.aircraft && !other.hasGun(false)) {
        score *= 0.5f;
    }
    if (isInfantry(other) && look.distance > 40.0f) {
        if (isCrewOnFoot(other)) {
            score *= 0.5f;
        }
        const InfantryType* row = static_cast<InfantryUnit&>(other).type();
        const int32_t full = other.fullStrength();
        const float share = full > 0 ? static_cast<float>(other.strength()) / static_cast<float>(full) : 1.0f;
        if (row != nullptr && row->squad != 0 && share < 0.75f) {
            score *= share * 1.3333f;
        }
        if (look.kind == kAmmoSmoke) {
            const int32_t state = other.suppressionState();
            score = state >= kPanickedState ? 0.0f : state == kPinnedState ? score * 0.35f : score;
        }
    }
    if (const Vehicle* boat = asVehicle(other); boat != nullptr && boat->isBoat() &&
                                                other.terrainUnder(nullptr) != terrain::kWater) {
        score *= 0.5f;
    }
}

/// While selecting: the target held keeps its claim (more with every shot at it), an inactive one held
/// is capped, a lost contact counts half, and an ordered target is worth at least 0.4.
void weighTheTargetHeld(const Unit& shooter, const Unit& other, CandidateLook& look) {
    float& score = look.score;
    if (shooter.keepInactiveTarget != 0 && &other == shooter.target && !look.mgMode) {
        score = std::min(score, 0.5f);
    } else if (&other == shooter.target && !look.mgMode) {
        const float shots = static_cast<float>(shooter.targetStage);
        if (&other == shooter.orderedTarget) {
            score *= 2.0f;
        } else if (shooter.orderedTarget == nullptr) {
            score *= look.hasMain ? 1.15f + 0.1f * shots : 1.25f;
        } else {
            score *= look.hasMain ? 1.1f + 0.06f * shots : 1.1f;
        }
    } else if (other.contactLost != 0) {
        score *= 0.5f;
    }
    if (&other == shooter.orderedTarget && score > 0.0f && score < 0.4f) {
        score = 0.4f;
    }
}

/// While selecting, the threshold the score must clear: low for the ordered target, high for area fire and
/// for a unit told to hide (which passes over what is far unless it is itself targeted).
float thresholdToClear(Unit& shooter, const Unit& other, CandidateLook& look) {
    float threshold = 0.0f;
    if (&other == shooter.orderedTarget && !look.hidingOrdered && shooter.areaFire == 0) {
        threshold = 0.02f;
    } else if (shooter.areaFire != 0) {
        threshold = shooter.areaFireOrdered != 0 ? 0.35f : 0.75f;
    } else if (look.mgMode || look.machineGunsChosen) {
        threshold = 0.04f;
    } else {
        threshold = look.hasMain ? 0.3f : 0.08f;
        if (shooter.orderedTarget != nullptr && shooter.orderedTarget != &other) {
            threshold = std::max(threshold, 0.5f);
        }
    }
    if (look.kind == kAmmoSmoke) {
        threshold = std::max(threshold, 0.12f);
    }
    if (shooter.spottedLevel <= 1) {
        threshold = std::max(threshold, barelySpottedFloor(shooter));
    }
    if (look.hidingOrdered) {
        if (isTargetedByAnyone(shooter)) {
            threshold = std::min(threshold, 0.375f);
        } else {
            threshold = std::max(threshold, look.engagedNear ? 0.5f : 0.7f);
            if (look.distance > (look.engagedNear ? 100.0f : 50.0f)) {
                look.score = 0.0f;
            }
        }
    }
    return threshold;
}

}  // namespace

void Unit::considerTarget(Unit& candidate, bool selecting) {
    CandidateLook look;
    look.selecting = selecting;
    if (!mayEngage(*this, candidate, look)) {
        return;
    }
    scoreRaw(*this, candidate, look);
    adjustForTheTarget(*this, candidate, look);
    float threshold = 0.0f;
    if (look.selecting) {
        weighTheTargetHeld(*this, candidate, look);
        threshold = thresholdToClear(*this, candidate, look);
    }
    if (look.score <= search.bestScore || look.score <= threshold) {
        return;
    }
    if (look.hasMain && look.kind == kAmmoHe && friendNearTarget(*this, candidate)) {
        return;
    }
    search.bestScore = look.score;
    search.bestTarget = &candidate;
    if (look.hasMain) {
        ammoInUse = look.kind;
    }
}

void Unit::chooseWeaponForTarget() {
    if (target == nullptr || !hasMainWeapon(0)) {
        return;
    }
    const Vehicle* vehicle = asVehicle(*this);
    if (vehicle != nullptr && vehicle->mainGunEngaged == 0 && target->category != kCategoryVehicle) {
        return;
    }
    int32_t kind = kAmmoHe;
    float score = 0.0f;
    bestMainGunKind(*this, *target, false, kind, score);
    ammoInUse = kind;
}

bool Unit::isRetargetDue() {
    if (shotTimer != 0.0f) {
        return false;
    }
    int32_t elapsed = retargetCounter;
    if (elapsed % kTicksPerSecond == 0) {
        // Only an enemy nearer than 100 m counts; one that is not that near on the ground plan is never
        // nearer in a straight line, so its heights are not looked up.
        float nearest = kNearestStart;
        forEachUnit(unitServices(), [&](Unit& other) {
            if (other.active == 0 || other.sideByte == sideByte ||
                (other.category != kCategoryInfantry && other.category != kCategoryVehicle)) {
                return false;
            }
            const float dx = other.x - x;
            const float dy = other.y - y;
            const float bound = std::min(nearest, 100.0f);
            if (dx * dx + dy * dy < bound * bound) {
                nearest = std::min(nearest, distanceTo(other));
            }
            return false;
        });
        if (nearest < 100.0f) {
            elapsed = static_cast<int32_t>(static_cast<float>(elapsed) + (1.0f - nearest * 0.01f) * 160.0f);
        }
    }
    if (target != nullptr && target->category == kCategoryVehicle && static_cast<Vehicle*>(target)->burning != 0) {
        return true;
    }
    bool far = false;
    if (target != nullptr && (target->active != 0 || keepInactiveTarget == 0)) {
        const float dx = std::fabs(target->x - x);
        const float dy = std::fabs(target->y - y);
        far = dx > 60.0f || dy > 60.0f || distanceTo(*target) > 60.0f;
    }
    int32_t n = 0;
    if (const Vehicle* vehicle = asVehicle(*this)) {
        const bool mainReady = hasMainWeapon(0) && vehicle->gunDestroyed == 0;
        if (!mainReady && !vehicle->hasMachineGunReady(true)) {
            return false;
        }
        n = vehicle->buttonedUp != 0 ? (far ? 10 : 8) : (far ? 7 : 3);
        const VehicleType* row = vehicle->type();
        if (target != nullptr && row != nullptr && (row->flags & kVehicleSlowCrew) != 0) {
            n *= 2;
        }
    } else {
        // Infantry reads its row's weapon; fortifications and aircraft have no infantry row to read.
        int32_t weapon = kNoWeapon;
        if (isInfantry(*this)) {
            const InfantryType* row = infantryType(typeIndex);
            weapon = row != nullptr ? row->mainWeapon : kNoWeapon;
        } else {
            weapon = mainWeaponIndex();
        }
        const int32_t weaponClass = weaponClassOf(weapon);
        if (weapon == kNoWeapon) {
            n = far ? 10 : (target != nullptr ? 3 : 6);
        } else if (weaponClass == kWeaponMortar || weaponClass == kWeaponSpotterArtillery) {
            n = far ? 12 : 6;
        } else {
            n = far ? 6 : 3;
        }
    }
    return elapsed >= (n + 2) * kTicksPerSecond;
}

void Unit::rollRetargetDelay() {
    const int32_t level = effectiveExperience();
    const int32_t m = level > 2 ? level + 2 : 2 * level;
    retargetCounter = static_cast<int16_t>(randomBelow(m * kTicksPerSecond + 1));
}
