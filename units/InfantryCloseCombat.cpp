// The infantry's close-range attacks, tried by the fire step every tick: antitank grenades at armour (or at
// soft targets), hand-to-hand fights within 15 m, charges and grenade bundles thrown within 40 m, and an
// engineer's mine clearing; and what firing a heavy weapon from inside a building costs.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/BattleQueries.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

// Three seconds at 40 ticks per second.
constexpr int32_t kGrenadeTickInterval = 120;
constexpr int32_t kMostStressForGrenades = 3;
constexpr int32_t kPanicState = 5;
constexpr int32_t kShakenState = 3;
constexpr int32_t kSeenLevel = 2;
constexpr int32_t kFullyKnownLevel = 4;
constexpr int32_t kCombatPurpose = 1;
constexpr float kTicksPerSecond = 40.0f;

/// By the grenades carried (1, 2, 3 and more): the hit chance needed against armour and the score margin
/// against soft targets.
constexpr float kArmourThreshold[] = {0.5f, 0.35f, 0.25f};
constexpr float kSoftTargetMargin[] = {0.0f, -6.0f, -12.0f};
// Applied to the threshold for the unit already aimed at: with one grenade, 0.5 drops to about
// 0.33.
constexpr float kCurrentTargetShare = 0.6667f;
// This reach and the soft one are compared with the x and y offsets separately, so they bound a
// square and not a circle.
constexpr float kArmourReach = 120.0f;
constexpr float kSoftReach = 60.0f;
constexpr float kSoftRangeShare = 0.6667f;
constexpr float kSoftLeastRange = 15.0f;
constexpr float kFriendClearance = 15.0f;

constexpr float kAssaultReach = 15.0f;
// Here the falling formula of closeAssaultChance gives (1 - 0.5) * 2.4 = 1.2, the same as its flat
// part, so the chance has no jump.
constexpr float kAssaultSureRange = 7.5f;
constexpr float kAssaultHaltRange = 5.0f;
constexpr float kAssaultHaltBearing = 24.0f;
constexpr int32_t kAssaultActivity = 99999;
constexpr int32_t kAssaultSound = 14;
constexpr int32_t kAssaultVoice = 7;
constexpr float kAssaultedStress = 65.0f;

constexpr float kThrowReach = 40.0f;
constexpr float kSpecialThrowReach = 20.0f;
constexpr float kCloseArmourReach = 25.0f;
constexpr float kThrowFriendClearance = 7.0f;
constexpr double kThrowTicksPerMetre = 2.857142857;  // 14 m/s
constexpr double kSpecialThrowFactor = 1.4;
constexpr int32_t kThrowFireKind = kWeaponWideSpread;
constexpr int32_t kThrowSoftRow = 96;
constexpr int32_t kThrowArmourRow = 97;
constexpr int32_t kSpecialSoftRow = 98;
constexpr int32_t kSpecialArmourRow = 99;
constexpr int32_t kShotDelayTicks = 60;
constexpr int32_t kLandingExtraTicks = 140;
constexpr float kThrowPoseSeconds = 1.5f;
constexpr int32_t kThrowingOnTheMove = 8;
constexpr int32_t kThrowingStanding = 9;

constexpr float kMineReach = 25.0f;
constexpr int32_t kDaisyChainRemovalDelay = 40;
constexpr int32_t kChargeRemovalExtraDelay = 180;

constexpr float kBuildingStress = 120.0f;
constexpr float kBuildingFireChance = 0.02f;

/// The values one grenade search compares its candidates with.
struct GrenadeSearch {
    // The armour pass reads the threshold alone. The other three values are filled in just before
    // the soft-target pass.
    float threshold = 0.0f;
    float margin = 0.0f;
    float range = 0.0f;
    bool inBuilding = false;
};

bool isClimbing(const Unit& unit) {
    return unit.verticalLevel > 0.0f && unit.verticalLevel < 1.0f;
}

bool isSurrenderedInfantry(Unit& unit) {
    return unit.category == kCategoryInfantry && unit.hasSurrendered();
}

/// Armour whose top the thrower's side does not see open.
bool isClosedArmour(Unit& unit) {
    constexpr int32_t kAsSpotted = 1;
    return unit.category == kCategoryVehicle && unit.isArmored(0) &&
           static_cast<Vehicle&>(unit).openTopLevel(kAsSpotted) == 0;
}

bool isAntitankGrenadeTarget(Unit& candidate, InfantryUnit& unit, const GrenadeSearch& search) {
    if (candidate.active == 0 || candidate.spottedLevel < kSeenLevel || candidate.sideByte == unit.sideByte ||
        candidate.category != kCategoryVehicle || !candidate.isArmored(0)) {
        return false;
    }
    // The cheap offset test comes first, so a line of fire is traced only for candidates inside
    // the square.
    if (std::abs(candidate.x - unit.x) >= kArmourReach || std::abs(candidate.y - unit.y) >= kArmourReach ||
        !unit.hasLineOfFireTo(candidate, nullptr)) {
        return false;
    }
    const float h = unit.hitChance(kAmmoHollowCharge, 0, static_cast<Vehicle&>(candidate), false);
    // The current target needs a lower chance and no random draw, which keeps the unit from
    // switching away from it lightly.
    if (&candidate == unit.target) {
        return h >= search.threshold * kCurrentTargetShare;
    }
    // The draw lets a worthwhile target be passed over in one search and taken in a later one: a
    // hit chance of 0.6 needs a draw below 0.8.
    return h >= search.threshold && randomUnit() < h + 0.2f;
}

bool isGrenadeSoftTarget(Unit& candidate, InfantryUnit& unit, const GrenadeSearch& search) {
    if (candidate.active == 0 || candidate.spottedLevel < kSeenLevel ||
        candidate.category == kCategoryFortification || candidate.category == kCategoryAircraft ||
        candidate.sideByte == unit.sideByte || isSurrenderedInfantry(candidate) || candidate.isArmored(0)) {
        return false;
    }
    if (std::abs(candidate.x - unit.x) >= kSoftReach || std::abs(candidate.y - unit.y) >= kSoftReach ||
        !unit.hasLineOfFireTo(candidate, nullptr)) {
        return false;
    }
    // From inside a building, enemies who are also in a building are left out.
    if (search.inBuilding && terrain::isBuildingKind(candidate.terrainUnder(nullptr))) {
        return false;
    }
    const float d = unit.distanceTo(candidate);
    // The lower bound equals the reach of closeAssault, so nearer enemies are left to hand-to-hand
    // fighting.
    if (d >= search.range || d < kSoftLeastRange) {
        return false;
    }
    const float seen = candidate.exposure(unit.x, unit.y, unit.centreHeight(), 0, false, false, kWeaponNone);
    // Larger targets score higher, while a larger own strength or a higher exposure value lowers
    // the score. Ten men against eight with exposure 0.04 give 12.5 - 8 - 4 = 0.5, enough with one
    // grenade. Eight against eight give -2, which needs at least two grenades. The clamp keeps a
    // negative exposure out of the root.
    const float score = static_cast<float>(candidate.strength()) * 1.25f -
                        static_cast<float>(unit.strength()) - 20.0f * std::sqrt(std::max(seen, 0.0f));
    if (score < search.margin) {
        return false;
    }
    return !anyUnitWithin(candidate.x, candidate.y, unit.sideNumber(), kFriendClearance, nullptr);
}

// Being spotted at level 1 is enough for a minefield, one level less than the grenade targets
// need.
bool isMinefieldToClear(Unit& candidate, const InfantryUnit& unit) {
    if (candidate.category != kCategoryFortification || candidate.active == 0 || candidate.spottedLevel < 1 ||
        candidate.sideByte == unit.sideByte) {
        return false;
    }
    const int32_t kind = candidate.typeIndex;
    if (kind != kAntipersonnelMines && kind != kAntitankMines && kind != kDaisyChainMines) {
        return false;
    }
    const float dx = candidate.x - unit.x;
    const float dy = candidate.y - unit.y;
    // The offsets are tested first, so the root is taken only inside the square; the final test
    // makes the reach a circle.
    return std::abs(dx) <= kMineReach && std::abs(dy) <= kMineReach &&
           std::sqrt(dx * dx + dy * dy) <= kMineReach;
}

/// The shot of a thrown charge: its replay event, the shell, the throwing pose and the figures' activity.
void throwAt(InfantryUnit& unit, int32_t weapon, int32_t flight, float distance, float ax, float ay,
             float az) {
    // The shot is recorded first because fireShot takes the event. Both get the same flight time,
    // and fireShot also a second time 140 ticks later.
    BattleEvent* event = unit.recordShot(kThrowFireKind, weapon, flight, kShotDelayTicks, distance);
    unit.fireShot(event, kThrowFireKind, weapon, 0.0f, 0, flight, flight + kLandingExtraTicks, ax, ay, az);
    // The activity before the pose timer: a running timer would hold the old activity.
    if (unit.movementMode != kModeCrawling) {
        // A crawling unit keeps its activity; a climbing one counts as moving even at speed 0.
        unit.setActivity(unit.speed != 0.0f || isClimbing(unit) ? kThrowingOnTheMove : kThrowingStanding);
    }
    // While this timer runs, throwCharge and clearMines both return at once, so one throw also
    // holds back the next.
    unit.firingPoseTime = kThrowPoseSeconds;
    unit.hiding = 0;
    Unit::snapshotFlag = 1;
}

}  // namespace

bool InfantryUnit::standsInBuilding() {
    return terrain::isBuildingKind(terrainUnder(nullptr));
}

bool InfantryUnit::isFireBlockedAtPosition() {
    const InfantryType* row = type();
    return row != nullptr && row->mainWeapon != kNoWeapon && mainWeaponClass() == kWeaponRocketLauncher &&
           standsInBuilding();
}

// --- Antitank grenades ----------------------------------------------------------------------------------

void InfantryUnit::fireAntitankGrenade() {
    // With the early return on an empty stock, the index computed from the stock below cannot go
    // negative.
    if (antitankGrenades <= 0 || tickCount % kGrenadeTickInterval != 0) {
        return;
    }
    if ((target != nullptr && target->category == kCategoryFortification &&
         target->typeIndex == kAmbushMarker) ||
        suppressionState() > kMostStressForGrenades) {
        return;
    }
    // Suppression 25 needs a draw of at least 5. From about 102 upward the root exceeds 10.1, the
    // scale of the draw.
    if (randomScaled(10.1f) < std::sqrt(std::max(suppression, 0.0f))) {
        return;  // no nerve for it
    }
    if (movementMode != kModeHalted && movementMode != kModeHiding) {
        return;
    }
    // Stays set through the search, the shot and afterFiringInBuilding, which reads it. No path
    // may return before it is cleared at the end.
    secondaryWeaponsOnly = 1;
    // One, two, and three or more grenades give index 0, 1 and 2.
    const size_t carried = static_cast<size_t>(std::min<int32_t>(antitankGrenades, 3) - 1);
    GrenadeSearch search;
    search.threshold = kArmourThreshold[carried];
    Unit* found = firstUnitWhere([&](Unit& u) { return isAntitankGrenadeTarget(u, *this, search); });
    // Soft targets are considered only when no armour was found, and then only if the draw from
    // three comes out 0. The early Panzerfaust is never spent on them.
    if (found == nullptr && antitankGrenadeWeapon != kEarlyPanzerfaustRow && randomBelow(3) == 0) {
        const WeaponType* grenade = weaponType(antitankGrenadeWeapon);
        search.margin = kSoftTargetMargin[carried];
        // Without a weapon row the range is 0, and isGrenadeSoftTarget then rejects every
        // candidate.
        search.range = grenade != nullptr ? grenade->maximumRange * kSoftRangeShare : 0.0f;
        search.inBuilding = standsInBuilding();
        found = firstUnitWhere([&](Unit& u) { return isGrenadeSoftTarget(u, *this, search); });
    }
    if (found != nullptr) {
        // fireAtTarget is given no target, so the unit's own is swapped for the one found. It and
        // the area fire setting are put back afterwards, so the grenade does not change what the
        // unit is engaging.
        Unit* keptTarget = target;
        const uint8_t keptAreaFire = areaFire;
        target = found;
        areaFire = 0;
        fireAtTarget(kAmmoHollowCharge);
        target = keptTarget;
        areaFire = keptAreaFire;
        // Must run before secondaryWeaponsOnly is cleared, or the main weapon's rule would decide
        // the cost of this shot.
        afterFiringInBuilding();
        --antitankGrenades;
        snapshotFlag = 1;
    }
    secondaryWeaponsOnly = 0;
}

// --- Hand to hand -----------------------------------------------------------------------------------------

float InfantryUnit::closeAssaultChance(float distance) {
    // At 10 m this gives 0.8 and at 15 m 0. The flat value lies above 1, so a slightly tired unit
    // still attacks with certainty at close range.
    return distance <= kAssaultSureRange ? 1.2f : (1.0f - distance / kAssaultReach) * 2.4f;
}

void InfantryUnit::closeAssault() {
    if (target == nullptr || target->category != kCategoryInfantry || target->active == 0 ||
        target->hasSurrendered() || shotTimer != 0.0f) {
        return;
    }
    // The category test above is what makes this cast valid.
    auto& t = static_cast<InfantryUnit&>(*target);
    // Both units must be inside buildings or both outside, and on exactly the same level; a unit
    // halfway up cannot fight one on the ground.
    if (std::abs(t.x - x) > kAssaultReach || std::abs(t.y - y) > kAssaultReach ||
        standsInBuilding() != t.standsInBuilding() || t.verticalLevel != verticalLevel) {
        return;
    }
    const float d = distanceTo(t);
    if (d > kAssaultReach) {
        return;
    }
    // Fatigue takes 0.003 per point down to a quarter, reached at 250. At 7.5 m with fatigue 100
    // the result is 1.2 * 0.7 = 0.84.
    const float p = closeAssaultChance(d) * std::max(0.25f, 1.0f - 0.003f * fatigueValue);
    // The draw comes first, so the line of fire is traced only for an attack that would go ahead.
    if (!(randomUnit() < p) || !hasLineOfFireTo(t, nullptr)) {
        return;
    }
    UnitServices& battle = unitServices();
    // The attacker stands in as blast firer while the casualties are applied. There must be no
    // return between here and the restoring call below, or later losses would be put down to this
    // unit.
    Unit* previousAttacker = battle.blastFirer();
    battle.setBlastFirer(this);
    if (t.applyCasualties(strength(), scaleByExperience(1.0f, false) * 0.00055f, false)) {
        battle.addFireActivity(sideNumber(), kAssaultActivity);
        addSoundEvent(kAssaultSound);
        shout(kAssaultVoice, 60, 0.5f, 4.0f);
        t.threatCountdown = 0;
        // Suppression is set only below the shaken state, so men already worse off are not calmed
        // by the fixed value.
        if (t.suppressionState() < kShakenState) {
            t.setSuppression(kAssaultedStress, false);
        }
        t.spottedLevel = kFullyKnownLevel;
        t.snapshotDue = 1;
        // The victim is revealed in any case, the attacker only if the victim is still active, not
        // panicked and has not surrendered.
        if (spottedLevel < kFullyKnownLevel && t.active != 0 && t.suppressionState() < kPanicState &&
            !t.hasSurrendered()) {
            spottedLevel = kFullyKnownLevel;
            snapshotFlag = 1;
        }
    }
    // Attacking ends hiding even when it caused no casualties.
    if (hiding != 0) {
        hiding = 0;
        snapshotFlag = 1;
    }
    // The victim turns on its attacker unless it already has a target within assault reach, so its
    // own closeAssault can answer.
    if (t.active != 0 && (t.target == nullptr || t.distanceTo(*t.target) > kAssaultReach)) {
        t.target = this;
        t.areaFire = 0;
        t.snapshotDue = 1;
    }
    battle.setBlastFirer(previousAttacker);
    // A moving attacker halts when the enemy is within 5 m or lies more than 24 to either side of
    // its heading. With the enemy ahead and farther off it keeps advancing.
    if ((speed != 0.0f || isClimbing(*this)) &&
        (d < kAssaultHaltRange || std::abs(bearingFrom(heading, t.x, t.y, true)) > kAssaultHaltBearing)) {
        clearOrders();
        stop();
        snapshotFlag = 1;
    }
}

// --- Thrown charges ---------------------------------------------------------------------------------------

int32_t InfantryUnit::chargeFlightTicks(float distance, bool special) {
    // Each step drops the fraction: 20 m gives 57 ticks, and a special charge 57 * 1.4 = 79.
    int32_t f = static_cast<int32_t>(static_cast<double>(distance) * kThrowTicksPerMetre);
    if (special) {
        f = static_cast<int32_t>(f * kSpecialThrowFactor);
    }
    return f;
}

// This is a chance per tick, hence the small numbers; throwCharge draws against it once per call.
float InfantryUnit::chargeThrowChance(Unit& at, float distance, bool special) {
    float p = 0.0f;
    if (special) {
        p = 0.002f;
    } else {
        const int32_t men = strength();
        // The distance factor is 1 up to 20 m and falls to 0.5 at 40 m. Ten men at 20 m get
        // 0.00475. Three men or fewer count as 2.125, so a small group keeps some chance.
        p = std::min(1.5f - 0.025f * distance, 1.0f) * 0.000475f *
            (men > 3 ? static_cast<float>(men) : 2.125f);
        const InfantryType* row = type();
        if (row != nullptr && row->squad == 0 && isHeadquarters(nullptr)) {
            p *= 0.7f;
        }
        if (isUnarmed()) {
            p *= 0.333f;
        }
    }
    // Speed is per tick and is scaled to seconds here. A target moving 2 m/s leaves about 0.56 of
    // the chance, and at about 4.5 m/s nothing is left.
    p *= 1.0f - 0.2222f * std::abs(at.speed) * kTicksPerSecond;
    if (isClosedArmour(at)) {
        p *= 1.0f - 0.007f * suppression;
        if (!special) {
            // Ordinary charges reach 25 m against closed armour instead of 40; special ones are
            // already limited to 20 m by throwCharge.
            if (distance > kCloseArmourReach) {
                return 0.0f;
            }
            p *= 0.36f + 0.12f * static_cast<float>(experienceFor(kCombatPurpose));
            const bool pillbox = static_cast<Vehicle&>(at).isPillbox();
            if (pillbox) {
                p *= 0.5f;
            }
            if (type() != nullptr && type()->demolition != 0) {
                // Combined with the halving above, a demolition unit has 1.5 times the base chance
                // against a pillbox as well as against a vehicle.
                p *= pillbox ? 3.0f : 1.5f;
            }
        }
    }
    return p;
}

void InfantryUnit::throwCharge() {
    // The row is fetched first, but the condition below tests it for null before reading its squad
    // field.
    const InfantryType* row = type();
    if (target == nullptr || shotTimer != 0.0f || firingPoseTime != 0.0f || target->active == 0 ||
        isSurrenderedInfantry(*target) || row == nullptr || (row->squad == 0 && !isHeadquarters(nullptr))) {
        return;
    }
    Unit& t = *target;
    if (std::abs(t.x - x) > kThrowReach || std::abs(t.y - y) > kThrowReach) {
        return;
    }
    const float d = distanceTo(t);
    if (d > kThrowReach || !hasLineOfFireTo(t, nullptr)) {
        return;
    }
    const bool fitTarget =
        t.category != kCategoryInfantry || (t.active != 0 && t.suppressionState() < kPanicState);
    // A special charge also needs a standing thrower, and is not spent on panicked infantry.
    const bool special = specialGrenades > 0 && d <= kSpecialThrowReach && speed == 0.0f && fitTarget;
    const float p = chargeThrowChance(t, d, special);
    float ax = t.x;
    float ay = t.y;
    float az = t.centreHeight();
    aimPoint(ax, ay, &az);
    if (!(randomUnit() < p)) {
        return;
    }
    // Friends near the aim point stop a throw at soft targets but not at armour. The test comes
    // before the special charge is deducted, so a throw called off costs nothing.
    if (!t.isArmored(0) && anyUnitWithin(ax, ay, sideNumber(), kThrowFriendClearance, nullptr)) {
        return;
    }
    const bool closed = isClosedArmour(t);
    int32_t weapon = closed ? kThrowArmourRow : kThrowSoftRow;
    if (special) {
        weapon = closed ? kSpecialArmourRow : kSpecialSoftRow;
        --specialGrenades;
    }
    throwAt(*this, weapon, chargeFlightTicks(d, special), d, ax, ay, az);
}

// --- Mine clearing ----------------------------------------------------------------------------------------

void InfantryUnit::clearMines() {
    if (firingPoseTime != 0.0f) {
        return;
    }
    // Ten unsuppressed men get 0.8 / 2400 per tick; 2400 ticks are one minute, so about 0.8
    // successes are expected in that time. Suppression lowers this to zero at 125.
    const float chance =
        (1.0f - 0.008f * suppression) * 0.8f / 2400.0f * (static_cast<float>(strength()) * 0.1f);
    // Drawn before the search, so on most ticks the units are not gone through at all.
    if (!(randomUnit() < chance)) {
        return;
    }
    Unit* field = firstUnitWhere([&](Unit& u) { return isMinefieldToClear(u, *this); });
    if (field == nullptr) {
        return;
    }
    int32_t delay = kDaisyChainRemovalDelay;  // a daisy chain is lifted by hand
    // Other mines must be blown with a special charge, and only a draw of 0 or 1 out of five goes
    // on. A daisy chain skips all this and uses no charge.
    if (field->typeIndex != kDaisyChainMines) {
        if (specialGrenades == 0 || randomBelow(5) > 1) {
            return;
        }
        --specialGrenades;
        // The field stands in as target during the throw, then the unit's real target returns.
        Unit* keptTarget = target;
        target = field;
        const float d = distanceTo(*field);
        const auto flight = static_cast<int32_t>(d * kSpecialThrowFactor * kThrowTicksPerMetre);
        throwAt(*this, kSpecialSoftRow, flight, d, field->x, field->y, field->centreHeight());
        target = keptTarget;
        // A flight of 79 ticks gives a delay of 259, which is 40 ticks after the later time
        // throwAt passes to fireShot.
        delay = flight + kChargeRemovalExtraDelay;
    }
    // Cleared before the snapshot is recorded, so that the snapshot shows the field gone. It also
    // keeps isMinefieldToClear from choosing the field again.
    field->active = 0;
    // The field vanishes in the replay when the charge goes off (or the chain is lifted).
    if (BattleEvent* event = field->recordSnapshot()) {
        event->time = eventTimeAfter(event->time, delay);
    }
}

// --- Firing from buildings --------------------------------------------------------------------------------

void InfantryUnit::afterFiringInBuilding() {
    if (!standsInBuilding()) {
        return;
    }
    // For a main weapon the rocket look flag lifts the cost. A unit without a main weapon row
    // still pays it.
    if (secondaryWeaponsOnly == 0) {
        const InfantryType* row = type();
        const WeaponType* weapon = row != nullptr ? weaponType(row->mainWeapon) : nullptr;
        if (weapon != nullptr && (weapon->flags & kWeaponRocketLook) != 0) {
            return;
        }
    } else if (sideByte == 0) {
        return;  // the Allies' rifle grenades
    }
    // Raises suppression to 120 but never lowers a higher value.
    if (suppression < kBuildingStress) {
        setSuppression(kBuildingStress, false);
    }
    if (!isArtillerySpotter()) {
        // Twice the reload time, and aiming starts over from stage 0; artillery spotters are
        // spared both.
        readiness = 2.0f * reloadTime(true, false);
        targetStage = 0;
    }
    if (Battlefield* map = unitServices().battlefield()) {
        map->maybeStartFire(x, y, kBuildingFireChance);
    }
}
