// The player's target orders: a unit or a point as the target, ambushes on a marker, and cycling through
// the enemy units the unit could engage now. They share the candidate test and the scores of the unit's
// own target choice.

#include <algorithm>
#include <vector>

#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/TargetSearch.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kPanickedState = 5;
constexpr int32_t kMostAmbushMarkers = 30;
constexpr float kHeavyAmbushRange = 300.0f;

int32_t ambushMarkersOfSide(int32_t sideByte) {
    UnitServices& services = unitServices();
    int32_t count = 0;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        const Unit* unit = services.unitAt(i);
        if (unit != nullptr && isAmbushMarker(*unit) && unit->sideByte == sideByte) {
            ++count;
        }
    }
    return count;
}

/// One enemy unit the next-target command may choose, with its score.
struct TargetCandidate {
    Unit* unit;  ///< not owned
    float score;
};

}  // namespace

// Ends fire at a unit and at a point alike. areaX and areaY keep their old values, so read them
// only while areaFire is set. Passing false keeps orderedTarget, so the unit's next search still
// favours it.
void Unit::clearTarget(bool alsoOrdered) {
    target = nullptr;
    areaFire = 0;
    targetStage = 0;
    targetFlag = 0;
    keepInactiveTarget = 0;
    resetAimTime();
    if (alsoOrdered) {
        orderedTarget = nullptr;
    }
}

bool Unit::isTargetCandidate(Unit& other) {
    if (hasSurrendered()) {
        return false;
    }
    if (other.category == kCategoryFortification) {
        // This has to come before the rejection of the unit's own side, since an ambush marker is
        // a candidate only for the side that owns it.
        return isAmbushMarker(other) && other.sideByte == sideByte;
    }
    if (other.sideByte == sideByte) {
        return false;
    }
    if (other.active != 0) {
        return !other.hasSurrendered();
    }
    return hasMainWeapon(0) && other.isInPlay();
}

bool Unit::canAmbush() {
    if (active == 0 || suppressionState() >= kPanickedState || hasSurrendered() || isArtillerySpotter() ||
        isRiding(0)) {
        return false;
    }
    if (hasMainWeapon(0)) {
        return true;
    }
    return category == kCategoryInfantry && static_cast<InfantryUnit*>(this)->isHeadquarters(nullptr);
}

bool Unit::canPlaceAmbushMarker(float px, float py) {
    if (!canAmbush() || !hasLineOfFireToPoint(px, py)) {
        return false;
    }
    int32_t fireKind = kWeaponNone;
    mainWeapon(false, nullptr, &fireKind, nullptr);
    // Rocket launchers and units without a main weapon get the short range, which grows by 30 m a
    // level: an experienceFor(2) of 2 gives 110 m, against 300 m for other main weapons.
    const float range = hasMainWeapon(0) && fireKind != kWeaponRocketLauncher
                            ? kHeavyAmbushRange
                            : 30.0f * static_cast<float>(experienceFor(2)) + 50.0f;
    return distanceToPoint(px, py) <= range && ambushMarkersOfSide(sideByte) < kMostAmbushMarkers;
}

bool Unit::canCoverAmbushMarker(Unit& marker) {
    // A unit in command may cover a marker it could not place itself. The spotter test is repeated
    // because isInCommand() would otherwise let a spotter past the one in canAmbush().
    return isAmbushMarker(marker) && (canAmbush() || isInCommand()) && !isArtillerySpotter() &&
           hasLineOfFireTo(marker, nullptr) && isWithinReach(distanceTo(marker), 0, 1.0f);
}

// A null newTarget means the point px, py. An order that cannot be held clears the present target
// and the ordered one, whereas a marker that cannot be placed leaves both as they were.
void Unit::setTarget(Unit* newTarget, float px, float py, bool asAreaFire, bool unordered) {
    if (ambushMode != 0) {
        ambushMode = 0;
        if (!canPlaceAmbushMarker(px, py)) {
            return;
        }
        auto* marker = new Fortification;
        marker->init(kAmbushMarker, nationality(), px, py, 0.0f);
        marker->prepare();
        if (!unitServices().appendUnit(marker)) {
            marker->destroy();
            return;
        }
        newTarget = marker;
    }
    int32_t fireKind = kWeaponNone;
    mainWeapon(false, nullptr, &fireKind, nullptr);
    // A mortar without a line of fire to the unit lobs its rounds onto the unit's point instead.
    if (newTarget != nullptr && fireKind == kWeaponMortar && !hasLineOfFireTo(*newTarget, nullptr) &&
        canFireAtPoint(newTarget->x, newTarget->y)) {
        px = newTarget->x;
        py = newTarget->y;
        newTarget = nullptr;
    }
    // Cleared before the reach test, because clearTarget() leaves this flag alone and a refused
    // order must not keep it.
    areaFireOrdered = 0;
    const bool spotter = isArtillerySpotter();
    bool holds = false;
    if (newTarget != nullptr && newTarget->category != kCategoryFortification) {
        holds = isWithinReach(distanceTo(*newTarget), 0, 1.5f);
    } else if (newTarget != nullptr) {
        holds = canCoverAmbushMarker(*newTarget);
    } else {
        holds = (canFireAtPoint(px, py) || spotter) && isWithinReach(distanceToPoint(px, py), 0, 1.0f);
    }
    if (!holds) {
        clearTarget(true);
        return;
    }
    keepInactiveTarget = 0;
    Unit* const old = target;
    // A spotter gets no unit target here, only fire at a point. The unit's position is copied
    // once, so the fire stays there when the unit moves off.
    if ((asAreaFire || spotter) && newTarget != nullptr) {
        areaX = newTarget->x;
        areaY = newTarget->y;
        areaFire = 1;
        target = nullptr;
    } else {
        target = newTarget;
        areaFire = newTarget == nullptr ? 1 : 0;
        if (newTarget == nullptr) {
            areaX = px;
            areaY = py;
        } else if (newTarget->active == 0) {
            keepInactiveTarget = 1;
        }
    }
    areaFireOrdered = asAreaFire ? 1 : 0;
    orderedTarget = unordered ? nullptr : target;
    chooseWeaponForTarget();
    if (target != old) {
        const float before = timeToNextShot;
        resetAimTime();
        targetStage = 0;
        if (spotter && canAreaFireAt(px, py)) {
            // A spotter who shifts fire waits a quarter of the fresh delay, but no less than was
            // left: 30 left against a fresh 80 stays 30, while 5 left becomes 20.
            timeToNextShot = std::max(before, timeToNextShot * 0.25f);
        }
    }
}

// No place in the cycle is stored: each call scores the enemies again, sorts them best first and
// takes the one after the present target.
void Unit::engageableTargets() {
    Unit* const present = target;
    Unit* const ordered = orderedTarget;
    // Both are taken away during the scoring, which treats an ordered target differently, so that
    // the candidates are compared on equal terms.
    target = nullptr;
    orderedTarget = nullptr;
    if (Vehicle* vehicle = category == kCategoryVehicle ? static_cast<Vehicle*>(this) : nullptr) {
        if (vehicle->gunDestroyed != 0 || !hasMainWeapon(0)) {
            secondaryWeaponsOnly = 1;
        }
    }
    std::vector<TargetCandidate> candidates;
    UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other == nullptr || other->sideByte == sideByte || other->active == 0 ||
            (other->category != kCategoryInfantry && other->category != kCategoryVehicle) || !other->isSpotted() ||
            other->isRiding(0) || !isTargetCandidate(*other) || !hasLineOfFireTo(*other, nullptr) ||
            !canEngageAt(other->x, other->y)) {
            continue;
        }
        const float score = considerTargetScore(*this, *other);
        if (score > 0.0f) {
            candidates.push_back({other, score});
        }
    }
    secondaryWeaponsOnly = 0;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TargetCandidate& a, const TargetCandidate& b) { return a.score > b.score; });
    // Put back before the early return, so that finding nobody changes no order, and before
    // setTarget(), which compares with the old target to decide whether to aim afresh.
    target = present;
    orderedTarget = ordered;
    if (candidates.empty()) {
        return;
    }
    size_t choice = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (present != nullptr && candidates[i].unit == present) {
            // With three candidates and the present one at index 2, (2 + 1) % 3 wraps round to the
            // best at 0. A present target that is not on the list leaves choice at 0 too.
            choice = (i + 1) % candidates.size();
            break;
        }
    }
    Unit* chosen = candidates[choice].unit;
    setTarget(chosen, 0.0f, 0.0f, false, true);
    orderedTarget = chosen;
    // A hiding unit that opens fire lifts its hide order.
    if (hiding != 0 && target != nullptr && target->category != kCategoryFortification) {
        hiding = 0;
        unitServices().requestRedraw();
    }
}
