// The root bodies of the unit operations: where a unit may stand and how it is put there.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

// A unit whose setupZone holds this value passes isValidPosition only at its exact current
// coordinates.
constexpr int32_t kFixedWhereItStands = 7;
// Zones 1 to 3 are judged as one group and higher zones as the other; 0 means the point is off the
// tile grid and belongs to neither.
constexpr int32_t kLastZoneOfAllies = 3;
/// Placement keeps this far from the map's boundary.
constexpr float kMargin = 5.0f;
// Spacing is compared on each axis separately, so 10 m keeps a 20 m square around the unit free of
// others. placeAtMapEdge also uses it as the step length along the edge.
constexpr float kInfantrySpacing = 10.0f;
constexpr float kOtherSpacing = 15.0f;
constexpr float kJitterWidth = 20.0f;
// placeNear numbers its passes from 0 to 13, so it draws at most 14 * 71 = 994 points before
// giving up.
constexpr int32_t kTriesPerPass = 71;
constexpr int32_t kLastPass = 13;
/// The passes in which other units must keep their distance.
constexpr int32_t kLastSpacedPass = 12;
constexpr int32_t kEdgeTries = 1000;
constexpr int32_t kLastSpacedEdgeTry = 500;
constexpr float kEdgeRowStep = 16.5f;
constexpr int32_t kBringInsideSteps = 1000;
constexpr int32_t kBringInsideDraws = 100;
constexpr float kBringInsideStep = 20.0f;
constexpr int32_t kFirstAlliedZone = 1;
constexpr int32_t kFirstAxisZone = 4;
/// Bringing a unit into an area: the first inset is 20-100 m, and each try takes it 20 m further in.
constexpr float kAreaInsetStart = 20.0f;
constexpr float kAreaInsetWidth = 80.0f;
constexpr float kAreaInsetStep = 20.0f;
constexpr int32_t kAreaTries = 4;
constexpr int32_t kAreaZoneCheckedTries = 2;
/// Bridge kinds whose deck a unit may stand on above the ground.
constexpr int32_t kLastRaisedBridge = terrain::kFirstBridge + 3;

float spacingOf(const Unit& unit) {
    return unit.category == kCategoryInfantry ? kInfantrySpacing : kOtherSpacing;
}

/// Whether another unit that takes part stands within the spacing on both axes.
bool hasNeighbourWithin(Unit& unit, float px, float py, float spacing) {
    const UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        // The unit itself must be skipped, because callers have already moved it to the tested
        // point and it would count as its own neighbour. Inactive units still count if
        // remainsWhenOut says so.
        if (other == nullptr || other == &unit || (other->active == 0 && !other->remainsWhenOut())) {
            continue;
        }
        if (std::fabs(other->x - px) <= spacing && std::fabs(other->y - py) <= spacing) {
            return true;
        }
    }
    return false;
}

/// A point outside the map that an attacker of an operation battle may not use: beyond the side away from
/// its own edge.
bool liesBeyondTheFarSide(const Battlefield& map, int32_t attackerEdge, float px, float py) {
    // Edges 0 to 3 are the lines x = 0, y = height, x = width and y = 0, the same numbering as in
    // edgeWalk. Only the opposite line is tested: for edge 0, px = width + 1 is refused, while py
    // = -10 beside the map is not.
    switch (attackerEdge) {
        case 0:
            return px > map.widthMetres;
        case 1:
            return py < 0.0f;
        case 2:
            return px < 0.0f;
        case 3:
            return py > map.heightMetres;
        default:
            return false;
    }
}

/// Where a walk along an edge starts, which way it steps and which way the next row lies.
struct EdgeWalk {
    float startX;
    float startY;
    float heading;
    float stepX;
    float stepY;
    float inwardX;
    float inwardY;
};

// The offset moves the starting row inward from the edge, and the heading points into the map. On
// a 1000 by 800 m map, edge 1 with offset 0 starts at (5, 795) with heading 270, steps towards
// larger x and puts each new row at a smaller y.
EdgeWalk edgeWalk(const Battlefield& map, int32_t edge, int32_t offset) {
    const float w = map.widthMetres;
    const float h = map.heightMetres;
    const float off = static_cast<float>(offset);
    switch (edge) {
        case 1:
            return {kMargin, std::trunc(h - kMargin - off), 270.0f, 1.0f, 0.0f, 0.0f, -1.0f};
        case 2:
            return {std::trunc(w - kMargin - off), std::trunc(h - kMargin), 180.0f, 0.0f, -1.0f, -1.0f, 0.0f};
        case 3:
            return {std::trunc(w - kMargin), off + kMargin, 90.0f, -1.0f, 0.0f, 0.0f, 1.0f};
        default:
            return {off + kMargin, kMargin, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    }
}

/// Whether a walk stepping along (stepX, stepY) has come within the margin of the boundary ahead.
bool nearBoundaryAhead(const Battlefield& map, const EdgeWalk& walk, float px, float py) {
    // Only the boundary the walk is heading for is tested. The comparisons are strict, so a point
    // exactly on the margin still belongs to the row.
    return (walk.stepX > 0.0f && px > map.widthMetres - kMargin) || (walk.stepX < 0.0f && px < kMargin) ||
           (walk.stepY > 0.0f && py > map.heightMetres - kMargin) || (walk.stepY < 0.0f && py < kMargin);
}

}  // namespace

bool Unit::isValidPosition(float px, float py) {
    UnitServices& services = unitServices();
    if (services.editorOpen()) {
        return true;
    }
    if (setupZone == kFixedWhereItStands) {
        return px == x && py == y;
    }
    const Battlefield* map = services.battlefield();
    // The negated comparisons also reject NaN coordinates, which a plain px < 0 test would let
    // through.
    if (map == nullptr || !(px >= 0.0f) || !(py >= 0.0f)) {
        return false;
    }
    const int32_t zone = map->zoneUnder(px, py);  // 0 off the tile grid
    // A unit's own zone takes precedence over its side: it must match exactly, and the side's zone
    // group is then not consulted.
    if (setupZone != 0) {
        return zone == setupZone;
    }
    // Surrender swaps the groups: side 1 normally uses zones above 3 but takes 1 to 3 once
    // surrendered, and the reverse holds for other sides.
    const bool axisZones = (sideByte == 1) != hasSurrendered();
    return axisZones ? zone > kLastZoneOfAllies : zone >= 1 && zone <= kLastZoneOfAllies;
}

bool Unit::isValidSpot(float px, float py, bool fireCheck) {
    UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    if (map == nullptr) {
        return false;
    }
    // The kinds read the unit's own position and `spotChanged` while they judge the ground.
    const float oldX = x;
    const float oldY = y;
    const uint8_t oldChanged = spotChanged;
    x = px;
    y = py;
    spotChanged = 0;
    // A speed of zero means the unit cannot stand on this ground. The three saved fields must be
    // restored whatever the result, since this is only a query.
    bool valid = speedOverTerrain(px, py) != 0.0f;
    x = oldX;
    y = oldY;
    spotChanged = oldChanged;
    if (valid && fireCheck && map->fireAt(px, py, nullptr)) {
        valid = false;
    }
    // For the attacker in an operation battle, a point off the map is decided by the side it lies
    // on alone, which overrides the terrain and fire result. A true result therefore does not
    // prove the point is on the map, and callers that need that also ask containsPoint.
    const bool operationBattle = services.battleExists() && services.operationUnits() != nullptr;
    if (operationBattle && !services.editorOpen() && services.attackingSide() == sideNumber() &&
        !map->containsPoint(px, py)) {
        return !liesBeyondTheFarSide(*map, services.homeEdge(sideNumber()), px, py);
    }
    return valid;
}

void Unit::placeNear(float px, float py, bool zoneCheck, bool faceCentre) {
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr || isRiding(0)) {
        return;
    }
    const float spacing = spacingOf(*this);
    const float originX = std::trunc(px);
    const float originY = std::trunc(py);
    const float highX = map->widthMetres - kMargin;
    const float highY = map->heightMetres - kMargin;
    // The test reads x and y by reference, so each candidate must be applied with setPosition
    // first. The last pass drops the spacing rule but keeps the ground, blocking and zone rules.
    const auto accepts = [&](int32_t pass) {
        return isValidSpot(x, y, true) && !isBlockedAt(x, y, static_cast<int32_t>(verticalLevel), false) &&
               (!zoneCheck || isValidPosition(x, y)) &&
               (pass > kLastSpacedPass || !hasNeighbourWithin(*this, x, y, spacing));
    };
    // The exact requested point is tried first; later passes restart from its truncated form, for
    // example 123 for 123.7.
    setPosition(px, py);
    float jitter = 1.0f;
    int32_t pass = 0;
    int32_t attempt = 0;
    while (!accepts(pass)) {
        // Each draw is added to the current position, not the origin, so the search wanders
        // outward within a pass. A draw shifts each axis by up to 10 m in the first pass and up to
        // 20 m once jitter is 2.
        const float nx = x + (randomScaled(kJitterWidth) - kJitterWidth / 2) * jitter;
        const float ny = y + (randomScaled(kJitterWidth) - kJitterWidth / 2) * jitter;
        // The std::max keeps the upper bound from falling below the lower one on a map under 10 m
        // across, where std::clamp would be undefined.
        setPosition(std::clamp(nx, kMargin, std::max(kMargin, highX)),
                    std::clamp(ny, kMargin, std::max(kMargin, highY)));
        if (++attempt < kTriesPerPass) {
            continue;
        }
        if (++pass > kLastPass) {
            break;  // no spot: the unit keeps the last point tried
        }
        setPosition(originX, originY);
        jitter = 2.0f;
        attempt = 0;
    }
    if (faceCentre) {
        heading = headingTo(map->widthMetres * 0.5f - x, map->heightMetres * 0.5f - y);
    }
    // Riders and level are settled last, once the position is final, because the level depends on
    // the terrain under the unit.
    placeRiders();
    settleVerticalLevel();
}

void Unit::placeAtMapEdge(int32_t edge, int32_t offset) {
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return;
    }
    const float spacing = spacingOf(*this);
    const EdgeWalk walk = edgeWalk(*map, edge, offset);
    // Any non-zero offset turns the unit to face the edge instead of the interior: on edge 2 the
    // heading 180 becomes 0.
    heading = offset != 0 ? std::fmod(walk.heading + 180.0f, 360.0f) : walk.heading;
    int32_t row = 0;
    float px = walk.startX;
    float py = walk.startY;
    setPosition(px, py);
    // The spacing rule is dropped after try 500. If all 1000 tries fail, the unit stays at the
    // last point reached.
    for (int32_t attempt = 1; attempt <= kEdgeTries; ++attempt) {
        if (isValidSpot(px, py, true) && !isBlockedAt(px, py, static_cast<int32_t>(verticalLevel), false) &&
            (attempt > kLastSpacedEdgeTry || !hasNeighbourWithin(*this, px, py, spacing))) {
            break;
        }
        px += walk.stepX * spacing;
        py += walk.stepY * spacing;
        if (nearBoundaryAhead(*map, walk, px, py)) {
            ++row;
            // The new row is computed from the start, not from the current point, which also
            // returns the walk to the beginning of the row. With 15 m spacing on edge 0 of a map
            // 200 m high, y runs 5, 20, ... 185; the next value, 200, exceeds 195, so the walk
            // resumes at (21.5, 5).
            px = walk.startX + walk.inwardX * kEdgeRowStep * static_cast<float>(row);
            py = walk.startY + walk.inwardY * kEdgeRowStep * static_cast<float>(row);
        }
        setPosition(px, py);
    }
    placeRiders();
    settleVerticalLevel();
}

// Clears a raised level when the ground below no longer supports one. It never raises a unit, so
// callers may run it after any move.
void Unit::settleVerticalLevel() {
    const Battlefield* map = unitServices().battlefield();
    if (verticalLevel == 0.0f || map == nullptr) {
        return;
    }
    const int32_t kind = map->terrainKindAt(x, y);
    const bool building = terrain::isTallBuildingKind(kind);
    const bool bridge = kind >= terrain::kFirstBridge && kind <= kLastRaisedBridge;
    if (!building && !bridge) {
        verticalLevel = 0.0f;
    }
}

bool Unit::bringInsideMap() {
    const Battlefield* map = unitServices().battlefield();
    // True here means there is nothing to do, which includes having no map, being out of play and
    // riding in another unit.
    if (map == nullptr || outOfPlay != 0 || isRiding(0) || map->containsPoint(x, y)) {
        return true;
    }
    if (active == 0 || !canMove()) {
        return false;
    }
    // An axis that is already inside keeps its value; an outside one lands 10 to 60 m in. On a
    // 1000 m extent, -30 becomes 10 to 60 and 1010 becomes 940 to 990. A value equal to the extent
    // counts as outside.
    const auto inside = [](float value, float extent) {
        if (value < 0.0f) {
            return randomScaled(50.0f) + 10.0f;
        }
        return value >= extent ? extent - (randomScaled(50.0f) + 10.0f) : value;
    };
    const float nx = inside(x, map->widthMetres);
    const float ny = inside(y, map->heightMetres);
    setPosition(nx, ny);
    for (int32_t step = 0; step < kBringInsideSteps && !isValidSpot(x, y, true); ++step) {
        // Draws that would leave the map are discarded; if all 100 do, the unit stays put for this
        // step.
        for (int32_t draw = 0; draw < kBringInsideDraws; ++draw) {
            const float sx = x + randomScaled(2.0f * kBringInsideStep) - kBringInsideStep;
            const float sy = y + randomScaled(2.0f * kBringInsideStep) - kBringInsideStep;
            if (map->containsPoint(sx, sy)) {
                setPosition(sx, sy);
                break;
            }
        }
    }
    placeRiders();
    settleVerticalLevel();
    // The result reports only whether the unit is on the map, not whether the search ended on
    // valid ground.
    return map->containsPoint(x, y);
}

bool Unit::canSetupAt(float px, float py, Unit* transport) {
    if (!mayRedeploy()) {
        return false;
    }
    // When boarding, px and py are ignored: the transport's position is what must lie in the
    // unit's permitted zone.
    if (transport != nullptr) {
        return category == kCategoryInfantry && isValidPosition(transport->x, transport->y);
    }
    const UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    if (map == nullptr || !isValidSpot(px, py, true) || !map->containsPoint(px, py) ||
        !isValidPosition(px, py)) {
        return false;
    }
    if (isBlockedAt(px, py, 0, false)) {
        // A blocked ground floor is still acceptable if the unit can go upstairs. setupMoveTo
        // relies on this check when it later picks the level.
        const bool upperFloorFree = !services.multiSelection() &&
                                    terrain::isTallBuildingKind(map->terrainKindAt(px, py)) && lacksGun() &&
                                    !isBlockedAt(px, py, 1, false);
        if (!upperFloorFree) {
            return false;
        }
    }
    if (category == kCategoryVehicle) {
        // Passengers move with the vehicle, so one passenger whose own zone excludes the point
        // vetoes the whole move.
        for (Unit* passenger : static_cast<Vehicle*>(this)->passengers) {
            if (passenger != nullptr && !passenger->isValidPosition(px, py)) {
                return false;
            }
        }
    }
    return true;
}

bool Unit::setupMoveTo(float px, float py, bool move, Unit* transport) {
    UnitServices& services = unitServices();
    if (!move) {
        const float oldHeading = heading;
        // The new heading is applied before the check because the ground test runs on the unit's
        // current state. Fire is left out, so a unit standing in it can still turn. A refused turn
        // restores the heading but also returns true.
        heading = headingTo(px - x, py - y);
        if (!isValidSpot(x, y, false)) {
            heading = oldHeading;
            services.beep();
        }
        return true;
    }
    if (!canSetupAt(px, py, transport)) {
        if (!services.multiSelection()) {
            services.beep();
        }
        return false;
    }
    // Nothing is changed until canSetupAt has agreed, so a refusal leaves the unit as it was. The
    // old transport must be left before embark ties the unit to a new one.
    verticalLevel = 0.0f;
    leaveTransport();
    if (transport != nullptr) {
        setPosition(transport->x, transport->y);
        embark(transport);
    } else {
        setPosition(px, py);
        const Battlefield* map = services.battlefield();
        if (map != nullptr && terrain::isTallBuildingKind(map->terrainKindAt(px, py)) && lacksGun() &&
            !services.multiSelection()) {
            // If the ground floor is taken, canSetupAt has already established that the upper one
            // is free. The player is asked only when both floors are free.
            if (isBlockedAt(px, py, 0, false)) {
                verticalLevel = 1.0f;
            } else if (isBlockedAt(px, py, 1, false)) {
                verticalLevel = 0.0f;
            } else {
                services.askFloor(*this);
            }
        }
    }
    placeRiders();
    services.refreshCommandLinks();
    if (category == kCategoryVehicle) {
        static_cast<Vehicle*>(this)->dugIn = 0;
    }
    return true;
}

void Unit::leaveTransport() {
    if (category != kCategoryInfantry) {
        return;
    }
    auto* infantry = static_cast<InfantryUnit*>(this);
    if (infantry->transport == nullptr) {
        return;
    }
    if (infantry->transport->category == kCategoryVehicle) {
        // Both ends of the link must be cleared, or the vehicle would keep listing a passenger
        // that has left. The unit's position is not changed here.
        for (Unit*& passenger : static_cast<Vehicle*>(infantry->transport)->passengers) {
            if (passenger == this) {
                passenger = nullptr;
            }
        }
    }
    infantry->transport = nullptr;
}

void Unit::moveIntoArea(float x0, float y0, float x1, float y1) {
    UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
    if (map == nullptr || isRiding(0) || inside) {
        return;
    }
    // The zone is set before placing because the zone-checked tries in placeNear test against it.
    // It stays set even if no place is found.
    setupZone = sideByte == 1 ? kFirstAxisZone : kFirstAlliedZone;
    const float oldX = x;
    const float oldY = y;
    // Taken in from the side the unit is outside of, never past the middle.
    const auto into = [](float value, float low, float high, float inset) {
        // Capping the inset at half the width stops a narrow area from being crossed: for 0 to 100
        // with an inset of 120, a unit at -10 goes to 50.
        const float limit = (high - low) * 0.5f;
        if (value < low) {
            return low + std::min(inset, limit);
        }
        return value > high ? high - std::min(inset, limit) : value;
    };
    float inset = randomScaled(kAreaInsetWidth) + kAreaInsetStart;
    bool placed = false;
    // This must be paired with the false call below on every way out, so do not return from inside
    // the loop.
    services.setBattleAside(true);
    for (int32_t attempt = 0; attempt < kAreaTries && !placed; ++attempt) {
        // Each try starts from the saved position, since placeNear has already moved the unit. The
        // first two tries respect the zone, the last two do not.
        placeNear(into(oldX, x0, x1, inset), into(oldY, y0, y1, inset), attempt < kAreaZoneCheckedTries, false);
        const Battlefield* operationMap = services.battlefield();
        // placeNear can end without a valid spot, so its outcome is checked again here, including
        // that the point is really on the map.
        placed = operationMap != nullptr && isValidSpot(x, y, true) && operationMap->containsPoint(x, y);
        inset += kAreaInsetStep;
    }
    services.setBattleAside(false);
    if (placed) {
        placeRiders();
        verticalLevel = 0.0f;
    } else {
        setPosition(oldX, oldY);
    }
}
