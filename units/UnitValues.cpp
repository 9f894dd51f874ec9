// What a unit counts for, leaving the map and fleeing, and the water and bridge rules of movement.

#include <cmath>
#include <numbers>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

/// A flag is held from within this distance, at full strength within the inner one.
constexpr float kFlagReach = 80.0f;
constexpr float kFlagFullReach = 30.0f;
// Equals 1 / (80 - 30), so the claim falls in a straight line from full at the inner distance to
// zero at the reach. Changing either distance means recalculating this, or the claim jumps at one
// end.
constexpr float kFlagFalloffPerMetre = 0.02f;
/// What a unit known at most by sound claims without the flag's leave.
constexpr float kSoundContactClaim = 0.001f;
/// Claim left to a unit without a line of fire to the flag or around it.
constexpr float kBlindClaimFactor = 0.6f;
constexpr float kFlagProbeOffset = 20.0f;
/// From this suppression state on a unit claims nothing.
constexpr int32_t kBrokenState = 5;

constexpr float kExitValueFactor = 2.0f;
constexpr float kExitValueBonus = 12.0f;
constexpr float kCostModifierStep = 0.05f;

/// Fleeing: search rings grow by this much up to the last.
constexpr float kFleeStep = 10.0f;
constexpr float kFleeLimit = 2000.0f;

/// Held tiles: 5 x 5 for the largest units, 3 x 3 for middling ones.
constexpr float kLargeUnitSize = 7.5f;
constexpr float kMiddleUnitSize = 2.5f;

/// Water and ford cells under a bridge deck; the last is the paved road under a bridge.
constexpr int32_t kLastUnderBridgeKind = 39;
// Shares its value with the last under-bridge kind on purpose: the range test must accept it
// before effectiveTerrainKind singles it out. Spans start at the next number.
constexpr int32_t kRoadUnderBridgeKind = 39;
constexpr int32_t kFirstBridgeSpanKind = 40;

bool isUnderBridgeKind(int32_t kind) {
    return kind >= terrain::kFirstBridge && kind <= kLastUnderBridgeKind;
}
bool isBridgeSpanKind(int32_t kind) {
    return kind >= kFirstBridgeSpanKind && kind <= terrain::kLastBridgeSpan;
}
bool isBridgeKind(int32_t kind) {
    return kind >= terrain::kFirstBridge && kind <= terrain::kLastWreckedBridge;
}

}  // namespace

// Counts the whole point value for a unit that is inactive without having left the map, otherwise
// the share of strength lost: 7 left of 10 gives 0.3 of the value. A unit that left the map is
// judged by that share too. Zero full strength returns early to avoid the division.
float Unit::lossValue() {
    if (active == 0 && outOfPlay == 0) {
        return pointValue(1, 0);
    }
    const int32_t full = fullStrength();
    if (full == 0) {
        return 0.0f;
    }
    return pointValue(1, 0) * (1.0f - static_cast<float>(strength()) / static_cast<float>(full));
}

// The returned value does not depend on whether the unit has left, so the caller must look at
// exited, which is set even when the result is 0. A point value of 20 gives 20 x 2 + 12 = 52.
float Unit::exitValue(bool& exited, int32_t purpose) {
    exited = outOfPlay == 2;
    if (exitAllowed == 0) {
        return 0.0f;
    }
    return pointValue(purpose, 0) * kExitValueFactor + kExitValueBonus;
}

float Unit::flagClaimAt(float px, float py, const uint8_t sideFlags[2]) {
    if (category == kCategoryFortification || category == kCategoryAircraft || active == 0 ||
        suppressionState() >= kBrokenState || hasSurrendered() || isCaptured()) {
        return 0.0f;
    }
    int32_t fireKind = kWeaponNone;
    mainWeapon(false, nullptr, &fireKind, nullptr);
    if (fireKind == kWeaponSpotterArtillery) {
        return 0.0f;
    }
    // Vehicles without a usable main weapon can still claim through a ready machine gun. The
    // category test comes first because it makes the cast valid.
    if (category == kCategoryVehicle && !hasMainWeapon(0) &&
        !static_cast<Vehicle*>(this)->hasMachineGunReady(false)) {
        return 0.0f;
    }
    const float d = std::hypot(px - x, py - y);
    if (d > kFlagReach) {
        return 0.0f;
    }
    // Comes before the point value is worked out, so such a unit claims the same token amount
    // anywhere within reach, whatever its worth or line of fire.
    if (spottedLevel <= 1 && sideFlags[sideNumber()] == 0) {
        return kSoundContactClaim;
    }
    float claim = pointValue(0, 0);
    if (d > kFlagFullReach) {
        // At 55 m this is (80 - 55) x 0.02 = 0.5; without a line of fire the claim then drops to
        // 0.3 of the point value.
        claim *= (kFlagReach - d) * kFlagFalloffPerMetre;
    }
    if (!hasLineOfFireAroundPoint(px, py)) {
        claim *= kBlindClaimFactor;
    }
    return claim;
}

// Tries the point itself, then four points 20 m away along the axes, and stops at the first that
// can be hit. One success is enough.
bool Unit::hasLineOfFireAroundPoint(float px, float py) {
    const float probes[][2] = {{0.0f, 0.0f},
                               {kFlagProbeOffset, 0.0f},
                               {0.0f, kFlagProbeOffset},
                               {-kFlagProbeOffset, 0.0f},
                               {0.0f, -kFlagProbeOffset}};
    for (const auto& probe : probes) {
        if (hasLineOfFireToPoint(px + probe[0], py + probe[1])) {
            return true;
        }
    }
    return false;
}

// Adds to running totals for one axis per call. The caller zeroes sum and weight beforehand and
// divides them afterwards; weight can still be zero if no unit qualified.
void Unit::addToForceCentre(bool useX, float& sum, float& weight, bool triple) {
    if (active == 0 || outOfPlay != 0 || (category != kCategoryInfantry && category != kCategoryVehicle) ||
        hasSurrendered()) {
        return;
    }
    const float w = targetSize() * (triple ? 3.0f : 1.0f);
    sum += w * (useX ? x : y);
    weight += w;
}

void Unit::markHeldTiles() {
    Battlefield* map = unitServices().operationMap();
    const float w = targetSize();
    if (map == nullptr || active == 0 || outOfPlay != 0 || hasSurrendered() || w <= 0.0f) {
        return;
    }
    const int32_t reach = w >= kLargeUnitSize ? 2 : (w >= kMiddleUnitSize ? 1 : 0);
    const auto tileX = static_cast<int32_t>(x / kTileMetres);
    const auto tileY = static_cast<int32_t>(y / kTileMetres);
    for (int32_t i = tileX - reach; i <= tileX + reach; ++i) {
        for (int32_t j = tileY - reach; j <= tileY + reach; ++j) {
            map->claimZoneTile(i, j, sideByte != 0, true);
        }
    }
}

// Experience weighs differently by category. At f = 0.81 infantry keeps 0.66 of the base and
// others 0.9; at f = 1.2 infantry gets 1.44 and others 1.2. The cost modifier applies only while
// the editor is open: a modifier of 2 takes off 10 %.
float Unit::scalePointValue(float base) {
    if (unitServices().editorOpen()) {
        base *= 1.0f - kCostModifierStep * static_cast<float>(costModifier);
    }
    const float f = scaleByExperience(1.0f, false);
    if (category == kCategoryInfantry) {
        return base * f * f;
    }
    return f < 1.0f ? base * std::sqrt(f) : base * f;
}

bool Unit::screenPosition(int32_t& sx, int32_t& sy) {
    const Drawing3D* drawing = Drawing3D::current();
    float px = x;
    float py = y;
    // The projection replaces the map position in px and py with screen coordinates. Without a
    // drawing they keep the map position, so sx and sy mean something only when the result is
    // true.
    const bool inFront = drawing != nullptr && drawing->projectToScreen(px, py, centreHeight(), false);
    sx = static_cast<int32_t>(px + 0.5f);
    sy = static_cast<int32_t>(py + 0.5f);
    return inFront;
}

void Unit::exitMap() {
    UnitServices& services = unitServices();
    outOfPlay = 1;
    // Tested before the exit edge, so surrendered infantry leaving anywhere but its own edge
    // becomes captured and never gets the exit state 2 that exitValue looks for.
    if (hasSurrendered() && !services.isAtOwnEdge(x, y, sideByte) && category == kCategoryInfantry) {
        auto* infantry = static_cast<InfantryUnit*>(this);
        infantry->surrendered = 0;
        infantry->captured = 1;
    } else if (exitAllowed != 0 && services.isAtExitEdge(x, y, sideByte)) {
        outOfPlay = 2;
    }
    if (services.selectedUnit() == this) {
        services.selectUnit(nullptr);
    }
    speed = 0.0f;
    waypointCount = 0;
    // Kept across putOutOfAction so that leaving the map does not alter the casualty count, which
    // lossValue's callers may rely on alongside strength.
    const int32_t lost = casualties;
    putOutOfAction();
    casualties = lost;
    snapshotDue = 0;
    spottedLevel = 0;
    services.requestRedraw();
    releaseAsTarget(false, true, false);
}

void Unit::flee() {
    UnitServices& services = unitServices();
    if (speedClass() <= 1) {
        // The crew bails out with the crew code; until then the gun is only left behind.
        abandoned.set();
        services.requestRedraw();
        return;
    }
    // Draws one random bearing per ring, from 10 m outwards, and takes the first valid spot, so
    // nearer refuges are preferred. If all 200 rings fail, the unit keeps its present orders.
    for (float r = kFleeStep; r <= kFleeLimit; r += kFleeStep) {
        const float bearing = randomScaled(360.0f) * static_cast<float>(std::numbers::pi / 180.0);
        const float fx = x + r * std::cos(bearing);
        const float fy = y + r * std::sin(bearing);
        if (isValidSpot(fx, fy, true)) {
            hiding = 0;
            waypointCount = 0;
            commandDelay = 0.0f;
            const int32_t command =
                category == kCategoryInfantry && speedClass() == 4 ? kCommandRun : kCommandMove;
            addWaypoint(fx, fy, command, nullptr, true, false, false, false);
            return;
        }
    }
}

// Turns an under-bridge cell into what the unit really meets: the cell itself on the deck,
// otherwise paved road, ice or water. A negative vertical level means below the deck.
int32_t Unit::effectiveTerrainKind(int32_t kind) {
    if (!isUnderBridgeKind(kind)) {
        return kind;
    }
    if (verticalLevel >= 0.0f && isBridgeKind(terrainUnder(nullptr))) {
        return kind;
    }
    if (kind == kRoadUnderBridgeKind) {
        return terrain::kPavedRoad;
    }
    return isFrozenGround(unitServices().groundCondition()) ? terrain::kIce : terrain::kWater;
}

// Returns 0 to refuse the step, otherwise the factor unchanged. It writes value only when a unit
// goes in beneath a bridge (-1) or comes out again (0); on other paths the caller's value stands.
float Unit::waterCrossingFactor(float factor, int32_t nextKind, int32_t& value) {
    int32_t underKind = 0;
    terrainUnder(&underKind);
    if (isBridgeSpanKind(underKind)) {
        return factor;
    }
    if (!isUnderBridgeKind(underKind)) {
        if (!isUnderBridgeKind(nextKind)) {
            return factor;
        }
        Battlefield* map = unitServices().battlefield();
        const bool firstOnBridge = waypointCount > 0 && map != nullptr &&
                                   isUnderBridgeKind(map->terrainKindAt(waypoints[0].x, waypoints[0].y));
        if (firstOnBridge) {
            return 0.0f;
        }
        value = -1;
        return factor;
    }
    // On the deck the unit may move only to another bridge cell, which keeps it from stepping off
    // the side into the water.
    if (verticalLevel >= 0.0f) {
        return isBridgeKind(nextKind) ? factor : 0.0f;
    }
    if (isBridgeKind(nextKind)) {
        // From below, the unit may pass along under the deck but cannot climb onto a span.
        return isBridgeSpanKind(nextKind) ? 0.0f : factor;
    }
    value = 0;
    return factor;
}
