// Distances and bearings, line of fire, target validity, the terrain under a unit and its name, the
// effective experience and ranging.

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "app/toolkit/PString.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/TerrainName.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

/// A friend this close to the aim point on each axis, and within this radius, stops HE fire.
constexpr float kFriendlyFireReach = 20.0f;
/// A target faster than this (metres per tick) spoils the ranging of all but infantry targets.
constexpr float kFastTarget = 0.1f;
// A target near a reference point lifts gun to mortar fire to this ranging level; levels already
// at or above it are kept.
constexpr int32_t kRegisteredLevel = 4;
/// Infantry is in close range of a unit within the first distance, of one that targets it within the
/// second.
constexpr float kCloseRange = 20.0f;
constexpr float kCloseRangeWhenTargeted = 100.0f;
/// Exposure below this from a point conceals the unit.
constexpr float kConcealingExposure = 0.45f;
/// Obstacles on the map whose ground the label looks past, and how far it looks for them.
constexpr float kObstacleSearch = 50.0f;
// Rings run from 2 to 5000 in steps of 2, so a search that finds nothing costs 2500 rings of four
// lookups, 10000 in all.
constexpr float kRingStep = 2.0f;
constexpr float kRingLimit = 5000.0f;
/// The bridge cells under a deck, and how far below the deck their floor lies (in height units).
constexpr int32_t kLastLowDeckKind = 37;
// The height split and the ground split fall at different kinds: 38 takes the high deck drop like
// 39, but has water under it like the kinds up to 37.
constexpr int32_t kLastWaterUnderDeckKind = 38;
constexpr int32_t kRoadUnderDeckKind = 39;
constexpr float kLowDeckDrop = 6.0f;
constexpr float kHighDeckDrop = 12.0f;

/// The unit line: from a centre height to a ground-level height, stopping where it is blocked; false when
/// the ends lie too far apart to trace.
bool traceLineOfFire(const Battlefield& map, float x0, float y0, float z0, float x1, float y1, float z1,
                     float& visibility) {
    // The trace demands a place for the distance; the value is dropped here.
    float distance = 0.0f;
    return map.traceLineOfSight(false, true, false, x0, y0, z0, x1, y1, z1, visibility, distance, nullptr,
                                nullptr, nullptr);
}

// Asked for anew on each use and may be null, so each caller tests it and picks its own fallback,
// such as height 0, open ground or no line of fire.
Battlefield* currentMap() {
    return unitServices().battlefield();
}

// An inclusive range test, so it holds only while the kinds from roadblock to pine-wood wire stay
// consecutive in the terrain list.
bool isWireOrRoadblock(int32_t kind) {
    return kind >= terrain::kRoadblock && kind <= terrain::kBarbedWirePines;
}

/// The nearest roadblock or wire within reach of the point, or null.
Unit* nearestObstacleTo(float px, float py) {
    const UnitServices& services = unitServices();
    Unit* nearest = nullptr;
    float best = kObstacleSearch;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* unit = services.unitAt(i);
        if (unit == nullptr || unit->category != kCategoryFortification ||
            (unit->typeIndex != kFortRoadblock && unit->typeIndex != kFortWire)) {
            continue;
        }
        // The bound shrinks with each find. An obstacle at exactly 50 still counts, and of two at
        // equal distance the later in the unit list wins.
        const float d = unit->distanceToPoint(px, py);
        if (d <= best) {
            best = d;
            nearest = unit;
        }
    }
    return nearest;
}

/// The first kind around the point, ring by ring (+x, -y, -x, +y), that is not wire or a roadblock.
int32_t groundAround(const Battlefield& map, float px, float py) {
    // The point itself is not sampled; the first probe lies 2 to its +x side. If every probe out
    // to the limit hits wire or a roadblock, the answer is open ground.
    for (float r = kRingStep; r <= kRingLimit; r += kRingStep) {
        const float probes[][2] = {{r, 0.0f}, {0.0f, -r}, {-r, 0.0f}, {0.0f, r}};
        for (const auto& probe : probes) {
            const int32_t kind = map.terrainKindAt(px + probe[0], py + probe[1]);
            if (!isWireOrRoadblock(kind)) {
                return kind;
            }
        }
    }
    return terrain::kOpenGround;
}

}  // namespace

// Copies the unit's state by value, so the view does not follow later changes. The terrain is the
// resolved kind, so a unit under a deck shows water, ice or road and not the bridge.
MapUnitView mapUnitViewOf(Unit& unit) {
    MapUnitView view;
    view.x = unit.x;
    view.y = unit.y;
    view.verticalLevel = unit.verticalLevel;
    view.terrainUnder = unit.terrainUnder(nullptr);
    view.category = unit.category;
    view.suppressionState = unit.suppressionState();
    view.sideByte = unit.sideByte;
    view.active = unit.active != 0;
    view.surrendered = unit.hasSurrendered();
    view.spottedByEnemy = unit.isSpotted();
    return view;
}

float Unit::centreHeight() {
    const Battlefield* map = currentMap();
    if (map == nullptr) {
        return 0.0f;
    }
    // The elevation found at a bridge cell is that of the deck, so a unit with a negative vertical
    // level is lowered from it. With a height unit of 0.5, kind 37 lowers it by 3 and kind 39 by
    // 6. The raw map kind is needed here, because terrainUnder has already replaced the bridge
    // kinds.
    float h = map->groundElevationAt(x, y);
    if (verticalLevel < 0.0f) {
        const int32_t kind = map->terrainKindAt(x, y);
        if (kind >= terrain::kFirstBridge && kind <= kLastLowDeckKind) {
            h -= kLowDeckDrop * map->heightUnit;
        } else if (kind > kLastLowDeckKind && kind <= kRoadUnderDeckKind) {
            h -= kHighDeckDrop * map->heightUnit;
        }
    }
    return h;
}

float Unit::distanceTo(Unit& other) {
    return distanceTo(other, centreHeight());
}

// A true three-dimensional distance. Taking the own height as a parameter lets a caller measure to
// many units while working out centreHeight for itself once.
float Unit::distanceTo(Unit& other, float ownHeight) {
    const float dx = other.x - x;
    const float dy = other.y - y;
    const float dz = other.centreHeight() - ownHeight;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Measures from the unit's centre height to the ground elevation at the point, so height
// differences count here too. Without a map both heights are 0 and the result is the flat
// distance.
float Unit::distanceToPoint(float px, float py) {
    const Battlefield* map = currentMap();
    const float ground = map != nullptr ? map->groundElevationAt(px, py) : 0.0f;
    const float dx = px - x;
    const float dy = py - y;
    const float dz = ground - centreHeight();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Unit::bearingFrom(float fromHeading, float px, float py, bool absolute) const {
    return relativeBearing(fromHeading, x, y, px, py, absolute);
}

// The turret replaces the hull heading only for vehicles; the category test is also what makes the
// cast to Vehicle valid. With absolute set, the side is dropped: an angle of 270 becomes 90.
float Unit::bearingOfPoint(float px, float py, bool useTurret, bool absolute) {
    const float facing =
        useTurret && category == kCategoryVehicle ? static_cast<Vehicle*>(this)->turretHeading() : heading;
    const float angle = wrapDegrees(headingTo(px - x, py - y) - facing);
    return absolute && angle > 180.0f ? 360.0f - angle : angle;
}

float Unit::bearingOfUnit(const Unit& other, bool useTurret, bool absolute) {
    return bearingOfPoint(other.x, other.y, useTurret, absolute);
}

// The half angle applies to either side of the heading, so 30 covers a 60 degree arc, edges
// included. The bearing must be asked for as absolute, or one side of the arc would compare
// wrongly.
bool Unit::isWithinArc(float fromHeading, float halfAngle, float px, float py) const {
    return bearingFrom(fromHeading, px, py, true) <= halfAngle;
}

// Looks in the map's cache first and traces only on a miss. Without a map it returns false and
// leaves the fraction unwritten, so callers should set it beforehand.
bool Unit::hasLineOfFireTo(Unit& other, float* fraction) {
    Battlefield* map = currentMap();
    if (map == nullptr) {
        return false;
    }
    bool seen = false;
    float visibility = 0.0f;
    if (!map->cachedLineOfSight(this, &other, seen, &visibility, nullptr, nullptr)) {
        seen = traceLineToUnit(other, visibility);
        map->cacheLineOfSight(this, &other, seen, visibility, false, false, false);
        // The answer is the one the cache now holds, so that a later question reads back what this one got.
        map->cachedLineOfSight(this, &other, seen, &visibility, nullptr, nullptr);
    }
    if (fraction != nullptr) {
        *fraction = visibility;
    }
    return seen;
}

// The uncached trace behind hasLineOfFireTo. Visibility is cleared first, so it is defined even
// without a map. A trace that succeeds but ends with zero visibility still counts as no line of
// fire.
bool Unit::traceLineToUnit(Unit& other, float& visibility) {
    const Battlefield* map = currentMap();
    visibility = 0.0f;
    return map != nullptr &&
           traceLineOfFire(*map, x, y, centreHeight(), other.x, other.y, other.centreHeight(), visibility) &&
           visibility > 0.0f;
}

bool Unit::hasLineOfFireToPoint(float px, float py) {
    const Battlefield* map = currentMap();
    if (map == nullptr) {
        return false;
    }
    float visibility = 0.0f;
    // The end height is the surface elevation at the point, not the ground elevation that
    // distanceToPoint uses. This result is not cached, so each call traces again.
    const bool traced =
        traceLineOfFire(*map, x, y, centreHeight(), px, py, map->surfaceElevationAt(px, py), visibility);
    return traced && visibility > 0.0f;
}

bool Unit::canFireAtPoint(float px, float py) {
    if (hasLineOfFireToPoint(px, py)) {
        return true;
    }
    // Without a direct line, only a mortar that has not moved may still fire, and only near a
    // reference point for its side. The kind starts as none, so the test fails if mainWeapon fills
    // nothing in.
    int32_t fireKind = kWeaponNone;
    mainWeapon(false, nullptr, &fireKind, nullptr);
    const Battlefield* map = currentMap();
    return hasMoved == 0 && fireKind == kWeaponMortar && map != nullptr &&
           map->targetReferencePointNear(px, py, sideByte);
}

// A unit target takes precedence over area fire. When there is neither, it returns false and
// leaves the outputs untouched; the height may be skipped by passing null.
bool Unit::aimPoint(float& ax, float& ay, float* az) {
    if (target != nullptr) {
        ax = target->x;
        ay = target->y;
        if (az != nullptr) {
            *az = target->centreHeight();
        }
        return true;
    }
    if (areaFire == 0) {
        return false;
    }
    ax = areaX;
    ay = areaY;
    if (az != nullptr) {
        const Battlefield* map = currentMap();
        *az = map != nullptr ? map->surfaceElevationAt(areaX, areaY) : 0.0f;
    }
    return true;
}

bool Unit::nearTargetReferencePoint() {
    const Battlefield* map = currentMap();
    return map != nullptr && map->targetReferencePointNear(x, y, sideByte);
}

bool Unit::isFriendNearAimPoint() {
    float ax = 0.0f;
    float ay = 0.0f;
    if (!aimPoint(ax, ay, nullptr)) {
        return false;
    }
    const UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        // Only active infantry and unarmoured vehicles of the same side hold back the fire; the
        // firing unit itself does not count.
        if (other == nullptr || other == this || other->active == 0 || other->sideByte != sideByte ||
            (other->category != kCategoryInfantry && other->category != kCategoryVehicle) ||
            other->isArmored(0)) {
            continue;
        }
        const float dx = other->x - ax;
        const float dy = other->y - ay;
        // The axis tests only discard far units cheaply; the radius decides. Offsets of 12 and 16
        // give 400 and count, while 15 and 15 pass both axes but give 450 and do not.
        if (std::fabs(dx) <= kFriendlyFireReach && std::fabs(dy) <= kFriendlyFireReach &&
            dx * dx + dy * dy <= kFriendlyFireReach * kFriendlyFireReach) {
            return true;
        }
    }
    return false;
}

bool Unit::isTargetStillValid(int32_t* kind) {
    // The target may be null here, as in area fire. The chosen round is handed back through kind
    // even when the answer is false.
    const int32_t ammo = chooseAmmunition(target);
    if (kind != nullptr) {
        *kind = ammo;
    }
    if (ammo == kNoMainGunRound) {
        // Not a pure query: running out of rounds also cancels ordered area fire and asks for a
        // redraw.
        if (areaFireOrdered != 0) {
            areaFireOrdered = 0;
            areaFire = 0;
            unitServices().requestRedraw();
        }
        return false;
    }
    if (target != nullptr) {
        Unit& t = *target;
        // The flag and spotting tests come before the line of fire and the distance, which may
        // need a trace or height lookups.
        if ((t.active == 0 && keepInactiveTarget == 0) || !t.isSpotted() || !hasLineOfFireTo(t, nullptr) ||
            !isWithinReach(distanceTo(t), 1, 1.0f) || t.hasSurrendered() ||
            (isFireBlockedAtPosition() && terrain::isBuildingKind(t.terrainUnder(nullptr)))) {
            return false;
        }
    } else {
        if (areaFire == 0) {
            return false;
        }
        // An artillery spotter skips both the line of fire and the reach test for area fire.
        if (!isArtillerySpotter() &&
            (!canFireAtPoint(areaX, areaY) || !isWithinReach(distanceToPoint(areaX, areaY), 1, 1.0f))) {
            return false;
        }
    }
    // The search for nearby friends matters only when this unit's own main weapon would fire HE,
    // so other rounds, secondary weapons and spotters pass without it.
    if (secondaryWeaponsOnly != 0 || ammo != kAmmoHe || !hasMainWeapon(0) || isArtillerySpotter()) {
        return true;
    }
    return !isFriendNearAimPoint();
}

// Not symmetric: anything but infantry always counts as in close range, while infantry never does
// against a vehicle. For infantry at 60 from another unit, the answer is true only if that unit is
// targeting it.
bool Unit::isInCloseRange(Unit& other) {
    if (category != kCategoryInfantry) {
        return true;
    }
    if (other.category == kCategoryVehicle) {
        return false;
    }
    const float d = distanceTo(other);
    return d <= kCloseRange || (other.target == this && d <= kCloseRangeWhenTargeted);
}

int32_t Unit::rangingLevel(Unit* t, int32_t fireKind) {
    const bool stabilized = category == kCategoryVehicle && static_cast<Vehicle*>(this)->isStabilized();
    const int32_t s = targetStage;
    const bool moving = speed != 0.0f;
    int32_t level = s;
    // The first matching case wins, so the strictest caps stand first. At stage 3, a moving unit
    // without stabilisation drops to 1 and a stabilised one to 2. A target that moves slowly, or
    // infantry at any speed, caps stage 4 at 3. An inactive target raises stage 0 or 1 to 2.
    if ((moving && s > 1 && !stabilized) || (fireKind == kWeaponRocketLauncher && s > 1)) {
        level = 1;
    } else if ((moving && s > 2 && stabilized) || (t != nullptr && std::fabs(t->speed) > kFastTarget &&
                                                   s > 2 && t->category != kCategoryInfantry)) {
        level = 2;
    } else if (t != nullptr && t->speed != 0.0f && s > 3) {
        level = 3;
    } else if (t != nullptr && t->active == 0) {
        level = std::max(s, 2);
    }
    // Applied after the caps, so it overrides them: a level cut to 1 by movement still becomes 4.
    // The range test relies on the weapon kinds from gun to mortar being consecutive.
    const bool registeredFire = fireKind >= kWeaponGun && fireKind <= kWeaponMortar;
    if (level < kRegisteredLevel && registeredFire && t != nullptr && t->nearTargetReferencePoint()) {
        level = kRegisteredLevel;
    }
    return level;
}

// Resolves what a unit beneath a deck stands on: the road kind gives paved road, the other bridge
// kinds water, or ice when the ground is frozen. The raw map kind goes out through rawKind before
// that change.
int32_t Unit::terrainUnder(int32_t* rawKind) {
    const Battlefield* map = currentMap();
    const int32_t raw = map != nullptr ? map->terrainKindAt(x, y) : terrain::kOpenGround;
    if (rawKind != nullptr) {
        *rawKind = raw;
    }
    if (verticalLevel < 0.0f) {
        if (raw >= terrain::kFirstBridge && raw <= kLastWaterUnderDeckKind) {
            return isFrozenGround(unitServices().groundCondition()) ? terrain::kIce : terrain::kWater;
        }
        if (raw == kRoadUnderDeckKind) {
            return terrain::kPavedRoad;
        }
    }
    return raw;
}

void Unit::describeTerrainUnder(PString& text) {
    const Battlefield* map = currentMap();
    const bool foxhole = map != nullptr && map->terrainAt(x, y).foxhole;
    terrainName(text, terrainUnder(nullptr), verticalLevel == 1.0f, foxhole);
}

void Unit::describeTerrainAt(PString& text, float px, float py, bool upper) {
    const Battlefield* map = currentMap();
    if (map == nullptr) {
        terrainName(text, terrain::kOpenGround, upper, false);
        return;
    }
    const TerrainSample sample = map->terrainAt(px, py);
    int32_t kind = sample.kind;
    // Keeps an undiscovered obstacle from the attacker: while the nearest one within reach is
    // unspotted, the label names the ground around it. Other sides, and attackers who have spotted
    // it, get the real kind.
    if (sideNumber() == unitServices().attackingSide() && isWireOrRoadblock(kind)) {
        const Unit* obstacle = nearestObstacleTo(px, py);
        if (obstacle != nullptr && obstacle->spottedLevel == 0) {
            kind = groundAround(*map, px, py);
        }
    }
    terrainName(text, kind, upper, sample.foxhole);
}

bool Unit::isInConcealingTerrain(bool strict) {
    return terrain::terrainGivesCover(terrainUnder(nullptr), strict);
}

// Terrain is tried first and is enough by itself; the exposure from the point is worked out only
// when asked for. An exposure of exactly 0.45 does not conceal.
bool Unit::isConcealedFrom(bool strict, bool useExposure, float px, float py) {
    if (isInConcealingTerrain(strict)) {
        return true;
    }
    if (!useExposure) {
        return false;
    }
    const Battlefield* map = currentMap();
    const float ground = map != nullptr ? map->groundElevationAt(px, py) : 0.0f;
    return exposure(px, py, ground, 0, false, false, kWeaponNone) < kConcealingExposure;
}

// Only the last waypoint is looked at, since that is where the unit ends up. The count test must
// come first, or the index would fall before the start.
bool Unit::willBeHiding() const {
    return hiding != 0 || (waypointCount > 0 && waypoints[static_cast<size_t>(waypointCount - 1)].hide != 0);
}

// The early return makes repeated calls harmless. Clearing target, area fire and waypoints ends
// all orders, and setting the elevation goal to the present elevation stops the gun where it is.
void Unit::putOutOfAction() {
    if (active == 0) {
        return;
    }
    active = 0;
    target = nullptr;
    areaFire = 0;
    waypointCount = 0;
    snapshotDue = 1;
    contactLost = 0;
    contactMasked = 0;
    gunElevationGoal = gunElevation;
    // Only level 1 falls back to unspotted; higher levels are kept.
    if (spottedLevel == 1) {
        spottedLevel = 0;
    }
    casualties = fullStrength();
}

// Gives the exposure the unit would have at another point, seen from a spot 8 by 4 away or
// averaged over four such spots around it. Without averaging only the first viewer, towards +x and
// +y, is used.
float Unit::coverAt(float px, float py, int32_t mode, bool averaged) {
    constexpr float kAlongX = 8.0f;
    constexpr float kAlongY = 4.0f;
    const Battlefield* map = currentMap();
    std::array<GroundViewer, 4> viewers{{{px + kAlongX, py + kAlongY, 0.0f},
                                         {px - kAlongX, py + kAlongY, 0.0f},
                                         {px + kAlongX, py - kAlongY, 0.0f},
                                         {px - kAlongX, py - kAlongY, 0.0f}}};
    const size_t count = averaged ? viewers.size() : 1;
    for (size_t i = 0; i < count; ++i) {
        viewers[i].z = map != nullptr ? map->groundElevationAt(viewers[i].x, viewers[i].y) : 0.0f;
    }
    const float keptX = x;
    const float keptY = y;
    // The unit is moved to the point for the length of the exposureSum call. The old position must
    // be put back on every path, so no return may be added in between.
    x = px;
    y = py;
    const float sum = exposureSum(std::span(viewers.data(), count), mode);
    x = keptX;
    y = keptY;
    return averaged ? sum / 4.0f : sum;
}
