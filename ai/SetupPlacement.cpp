/*
 * Finds setup positions by rating points on the 20 m tiles of a unit's zone and moving the unit to
 * the best one. Two random points are drawn per tile, and a rating multiplies a cover factor by a
 * sight value, then cuts it for crowding and wet ground. One search covers the whole zone and
 * weighs the place on the map, the other stays within reach of an objective and favours nearness
 * to it. Once a positive best exists, points that cannot beat it are dropped before the costlier
 * checks. Rating writes trial coordinates into the unit, so its position is only settled by the
 * final setPosition.
 */
#include <algorithm>
#include <cmath>

#include "ai/ComputerSetup.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"

namespace {

// Usable points rate at zero or more, so these negative results lose to them, with a spot off the
// map ranking below one without a line of fire.
constexpr float kOffMap = -999.0f;
constexpr float kNoFire = -1.0f;
constexpr float kCrowdRadius = 30.0f;
// Crowding at which a rating falls to zero. One neighbour on the same spot already counts 30
// cubed, 27000, and one closer than about 4.8 m is enough to reach the limit.
constexpr float kMostCrowding = 16000.0f;
constexpr float kLongMinimumRange = 600.0f;
// Marks a point that was rejected early or not rated at all, far below the other two failure
// values.
constexpr float kUnrated = -900000.0f;
// Lower than any rating, so the first point rated becomes the best even if it is unusable.
constexpr float kNoBest = -9e20f;

/// The two jittered points of a tile, drawn B's offsets first: B within 3 m, A within 9 m of the centre.
struct TilePoints {
    float ax, ay, bx, by;
};
TilePoints drawTilePoints(int32_t cx, int32_t cy) {
    const float centreX = (static_cast<float>(cx) + 0.5f) * 20.0f;
    const float centreY = (static_cast<float>(cy) + 0.5f) * 20.0f;
    // Separate statements fix the order of the random draws, which would be unspecified if the
    // calls were operands of one expression. With at most 9 m of shift from the centre, both
    // points stay inside their tile.
    const float b1 = randomScaled(6.0f);
    const float b2 = randomScaled(6.0f);
    const float a1 = randomScaled(18.0f);
    const float a2 = randomScaled(18.0f);
    return {centreX + a1 - 9.0f, centreY + a2 - 9.0f, centreX + b1 - 3.0f, centreY + b2 - 3.0f};
}

/// The unit's three flags of a rating.
struct RatingFlags {
    bool hasGun;
    bool isSpotter;
    bool canAssault;
};
RatingFlags ratingFlags(Unit& unit) {
    return {unit.hasGun(false), unit.isArtillerySpotter(), unit.canAssault(false)};
}

/// Whether the tile is one of the zone's.
bool isZoneTile(const Battlefield& map, int32_t cx, int32_t cy, int32_t zone) {
    const MapTile* tile = map.tileAt(cx, cy);
    return tile != nullptr && tile->zone == zone;
}

/// The share toward one's own edge along an axis: up toward `high` when `own` holds it alone.
float axisFactor(const Battle& battle, int32_t own, float ratio, int32_t highEdge, int32_t lowEdge) {
    // The factor grows from 0 at the far edge to 1 at the edge `own` holds. If nobody holds the
    // far edge, the pull is halved: at ratio 0.5 the result is 0.616 against an owned edge and
    // 0.808 against an unowned one. When `own` holds both edges or neither, the axis has no
    // influence.
    const int32_t high = battle.edgeOwner[static_cast<size_t>(highEdge)];
    const int32_t low = battle.edgeOwner[static_cast<size_t>(lowEdge)];
    ratio = std::clamp(ratio, 0.0f, 1.0f);
    if (high == own && low != own) {
        const float f = std::pow(ratio, 0.7f);
        return low == kNoEdgeOwner ? (f + 1.0f) / 2.0f : f;
    }
    if (low == own && high != own) {
        const float f = std::pow(1.0f - ratio, 0.7f);
        return high == kNoEdgeOwner ? (f + 1.0f) / 2.0f : f;
    }
    return 1.0f;
}

}  // namespace

// The order of the tests matters: being immobile outranks the category, and carrying a gun
// outranks spotting and assault. The cast to InfantryUnit further down relies on other categories
// having returned by then.
int32_t sightPreference(PlanContext& context, Unit& unit, bool hasGun, bool isSpotter, bool canAssault) {
    if (!unit.canMove()) {
        return kSeeFar;
    }
    if (unit.category != kCategoryInfantry) {
        return kStayHidden;
    }
    if (hasGun) {
        if (!context.computerIsAttacker) {
            return kSeeFar;
        }
        const InfantryType* row = static_cast<InfantryUnit&>(unit).type();
        const WeaponType* weapon =
            row != nullptr && row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
        return weapon != nullptr && weapon->minimumRange > kLongMinimumRange ? kSeeFar : kSeeNearOnly;
    }
    if (isSpotter || canAssault) {
        return kSeeFar;
    }
    return context.computerIsAttacker ? kSeeNear : kSeeNothing;
}

// A cell packs two sight values, near in the low byte and far in the high byte; the mask after the
// shift removes the sign bits of a negative cell. With near 80 and far 60, kSeeFar gives 66.66,
// kSeeNearOnly 60.02 and kStayHidden 33.34.
float sightValue(int32_t preference, int16_t cell) {
    const auto near = static_cast<float>(cell & 0xFF);
    const auto far = static_cast<float>((cell >> 8) & 0xFF);
    switch (preference) {
        case kSeeNear:
            return near;
        case kSeeFar:
            return 0.667f * far + 0.333f * near;
        case kSeeNearOnly:
            return std::max(near - 0.333f * far, 0.0f);
        case kStayHidden:
            return 100.0f - (0.667f * far + 0.333f * near);
        default:
            return 0.0f;
    }
}

float setupCoverFactor(float exposure, bool hides) {
    if (hides) {
        // Armour cares little for cover: the exposure is flattened before the curve.
        exposure = std::pow(std::max(exposure, 0.25f), 0.3f);
    }
    // Falls steadily as exposure rises: 9.189 at 0, about 3.11 at 0.5 and 0.808 at 1. For a unit
    // that hides, the flattening above narrows this to roughly 1.96 down to 0.808. boundedRating
    // depends on the curve not rising again between 0 and 1.
    return 7.569f * exposure * exposure - 15.95f * exposure + 9.189f;
}

// Adds up the cube of how far each neighbour intrudes into a 30 m circle, so close neighbours
// dominate: one at 10 m adds 8000, one at 20 m only 1000. Only units already in one of the side's
// groups count, which makes the result depend on what has been grouped before.
float crowdingNear(PlanContext& context, Unit& unit, float x, float y) {
    const ForceGroups* groups = context.battle.computerGroups[static_cast<size_t>(context.computerSide)].get();
    float sum = 0.0f;
    if (groups == nullptr) {
        return sum;
    }
    for (const ForceGroup& group : *groups) {
        for (const Unit* v : group.units) {
            if (v == &unit) {
                continue;
            }
            const float dx = x - v->x;
            const float dy = y - v->y;
            // A cheap box test that spares the square root for units that are clearly too far
            // away.
            if (dx < -kCrowdRadius || dx > kCrowdRadius || dy < -kCrowdRadius || dy > kCrowdRadius) {
                continue;
            }
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < kCrowdRadius) {
                const float gap = kCrowdRadius - d;
                sum += gap * gap * gap;
            }
        }
    }
    return sum;
}

namespace {

/// The rating of a point the unit may stand and fire at, from its exposure there: the cover factor, the sight
/// its preference takes, the crowding and the wet ground.
float ratingWithExposure(PlanContext& context, Unit& unit, const SightGrid& grid, float x, float y,
                         int32_t preference, float exposure) {
    const float k = setupCoverFactor(exposure, preference == kStayHidden);
    // The added 10 keeps cover decisive where the sight value is zero, as it is for every point
    // under kSeeNothing.
    float rating = k * (sightValue(preference, grid.atPoint(x, y)) + 10.0f);
    // The cap keeps the next factor from turning negative. Crowding of 8000 halves the rating.
    const float crowding = std::min(crowdingNear(context, unit, x, y), kMostCrowding);
    rating *= (kMostCrowding - crowding) / kMostCrowding;
    const int32_t kind = context.battle.battlefield->terrainKindAt(x, y);
    if (kind == terrain::kMarsh || kind == terrain::kFord) {
        rating *= 0.1f;
    }
    return rating;
}

// Must stay equal to the reduction in ratingWithExposure, because boundedRating uses it to predict
// that rating.
float wetGroundFactor(const Battlefield& map, float x, float y) {
    const int32_t kind = map.terrainKindAt(x, y);
    return kind == terrain::kMarsh || kind == terrain::kFord ? 0.1f : 1.0f;
}

}  // namespace

float rateSetupPosition(PlanContext& context, Unit& unit, const SightGrid& grid, float x, float y, bool hasGun,
                        bool isSpotter, bool canAssault) {
    const Battlefield& map = *context.battle.battlefield;
    if (!unit.isValidSpot(x, y, true) || !map.containsPoint(x, y)) {
        return kOffMap;
    }
    // The unit is moved to the point before the line of fire is asked, and it stays there
    // afterwards; restoring or settling the position is up to the caller.
    unit.x = x;
    unit.y = y;
    if (!unit.canFireFromPosition(x, y)) {
        return kNoFire;
    }
    const float e = unit.coverAt(x, y, 0, context.computerIsAttacker && unit.category != kCategoryVehicle);
    return ratingWithExposure(context, unit, grid, x, y, sightPreference(context, unit, hasGun, isSpotter, canAssault),
                              e);
}

float edgeFactor(PlanContext& context, float x, float y, int32_t own, bool visibilityStep) {
    const Battle& battle = context.battle;
    const Battlefield& map = *battle.battlefield;
    const float fy = axisFactor(battle, own, y / map.heightMetres, 1, 3);
    const float fx = axisFactor(battle, own, x / map.widthMetres, 2, 0);
    float f = fx * fy;
    const float v = battle.visibilityDistance;
    if (visibilityStep && v < 500.0f) {
        f = f * 0.002f * v + (1.0f - 0.002f * v);
    }
    return f;
}

namespace {

/// Whether placements skip the ratings that cannot win.
bool ratingBounds = true;
/// The largest random factor of a rating (0.8 + below 0.4), and a margin for the rounding of the rating's
/// own products.
constexpr float kMostDraw = 1.2f;
constexpr float kBoundMargin = 1.001f;

void countPlacement(SetupTimes* times, double spent) {
    if (times != nullptr) {
        ++times->placementCount;
        times->worstPlacement = std::max(times->worstPlacement, spent);
    }
}

/// The unit's rating at the point, or `kUnrated` when it cannot reach `best` even times `most` (the largest
/// product of the factors that follow it): the bound is taken from the cheap factors, then from the exposure,
/// before the spot and the line of fire are asked. Without bounds, or before a positive best, the plain
/// rating.
float boundedRating(PlanContext& context, Unit& unit, const SightGrid& grid, float x, float y,
                    const RatingFlags& flags, int32_t preference, float most, float best) {
    // A best of zero or less cannot serve as a bar, so until a usable point is found every point
    // gets its full rating.
    if (!ratingBounds || !(best > 0.0f)) {
        return rateSetupPosition(context, unit, grid, x, y, flags.hasGun, flags.isSpotter, flags.canAssault);
    }
    const Battlefield& map = *context.battle.battlefield;
    const bool hides = preference == kStayHidden;
    // The most the point could score apart from cover. Crowding is left out because it can only
    // lower a rating, so the bound still holds.
    const float reach =
        (sightValue(preference, grid.atPoint(x, y)) + 10.0f) * wetGroundFactor(map, x, y) * most * kBoundMargin;
    // The cover factor falls with the exposure: full cover bounds it.
    if (setupCoverFactor(0.0f, hides) * reach < best || !map.containsPoint(x, y)) {
        return kUnrated;
    }
    // Takes the same arguments as in rateSetupPosition; if they differed, the rating would change
    // with the bounds switched on. The exposure found here is also passed on, which saves asking
    // for it twice.
    const float e = unit.coverAt(x, y, 0, context.computerIsAttacker && unit.category != kCategoryVehicle);
    if (setupCoverFactor(e, hides) * reach < best || !unit.isValidSpot(x, y, true)) {
        return kUnrated;
    }
    unit.x = x;
    unit.y = y;
    if (!unit.canFireFromPosition(x, y)) {
        return kUnrated;
    }
    return ratingWithExposure(context, unit, grid, x, y, preference, e);
}

// Searches the whole zone and takes the best point found, even one with a negative rating, so a
// unit with at least one tile in its zone is moved. Without such a tile it stays where it is.
void placeInZone(PlanContext& context, Unit& unit, const SightGrid& grid, bool ignoreCentre) {
    const Battlefield& map = *context.battle.battlefield;
    const bool attacking = context.computerIsAttacker;
    const bool tank = unit.isArmored(0) && unit.hasGun(false) && unit.canMove();
    const bool heavy = unit.category == kCategoryVehicle || unit.hasGun(true);
    const RatingFlags flags = ratingFlags(unit);
    const float hw = map.widthMetres / 2.0f;
    const float hh = map.heightMetres / 2.0f;
    const int32_t preference = sightPreference(context, unit, flags.hasGun, flags.isSpotter, flags.canAssault);
    float best = kNoBest;
    float bestX = 0.0f;
    float bestY = 0.0f;
    bool rated = false;
    for (int32_t cx = map.tilesX - 1; cx >= 0; --cx) {
        for (int32_t cy = map.tilesY - 1; cy >= 0; --cy) {
            if (!isZoneTile(map, cx, cy, unit.setupZone)) {
                continue;
            }
            rated = true;
            const TilePoints p = drawTilePoints(cx, cy);
            // The factors of the tile's place, the same for both points, applied in turn.
            float centre = 1.0f;
            float edge = 1.0f;
            if (attacking) {
                if (!ignoreCentre) {
                    // The distance from the map centre relative to the corner, from 0 to 1, which
                    // makes the factor run from 1 at the centre to 0.5 in a corner.
                    const float n = std::sqrt(((hw - p.ax) * (hw - p.ax) + (hh - p.ay) * (hh - p.ay)) /
                                              (hw * hw + hh * hh));
                    centre = 1.0f - 0.5f * n;
                }
                // Attacking vehicles and guns are drawn back toward their own edge. Defenders
                // other than spotters are rated with the opposing side as owner, which draws them
                // forward.
                if (heavy) {
                    edge = edgeFactor(context, p.ax, p.ay, context.computerSide, true);
                }
            } else if (!flags.isSpotter) {
                edge = edgeFactor(context, p.ax, p.ay, 1 - context.computerSide, false);
            }
            const float place = centre * edge;
            const auto rate = [&](float x, float y) {
                float r = boundedRating(context, unit, grid, x, y, flags, preference, place * kMostDraw, best);
                r *= centre;
                r *= edge;
                return r;
            };
            float rA = rate(p.ax, p.ay);
            float rB = attacking ? rate(p.bx, p.by) : kUnrated;
            // Both factors are drawn even if a point was rejected, so the number of draws made
            // here per tile does not depend on the bounds.
            rA *= 0.8f + randomScaled(0.4f);
            rB *= 0.8f + randomScaled(0.4f);
            // Looking over the surrounding tiles is costly, so it is done only when one of the
            // points could still win. Ratings of zero or less are not scaled, since a small factor
            // would lift a negative one. tankSpotFactor moves the unit about, which does no harm
            // because the points are kept in p.
            if (tank && (rA > 0.0f || rB > 0.0f) && std::max(rA, rB) >= best) {
                const float v = tankSpotFactor(context, unit, grid, cx, cy);
                rA = rA > 0.0f ? rA * v : rA;
                rB = rB > 0.0f ? rB * v : rB;
            }
            // A defender rates only the wider point: its near point never competes.
            if (!attacking || rA > rB) {
                if (rA > best) {
                    best = rA;
                    bestX = p.ax;
                    bestY = p.ay;
                }
            } else if (rB > best) {
                best = rB;
                bestX = p.bx;
                bestY = p.by;
            }
        }
    }
    if (rated) {
        unit.setPosition(bestX, bestY);
    }
}


// Like placeInZone, but limited to tiles near the objective, without random factors on the score,
// and able to fail: false means no point in reach was usable, and the caller may try another
// objective.
bool placeNear(PlanContext& context, Unit& unit, const ObjectiveGroup& objective, const SightGrid& grid) {
    const Battlefield& map = *context.battle.battlefield;
    const float reach = setupReach(unit);
    const RatingFlags flags = ratingFlags(unit);
    const int32_t preference = sightPreference(context, unit, flags.hasGun, flags.isSpotter, flags.canAssault);
    float best = kNoBest;
    float bestX = 0.0f;
    float bestY = 0.0f;
    // Only the tiles around the objective can lie in reach: the scan keeps its order over them.
    const auto span = [reach](float centre, int32_t tiles, int32_t& low, int32_t& high) {
        // Converts the reach to tile indices with one spare tile on each side, cut off at the
        // map's border. A centre at 310 with a reach of 100 gives tiles 9 to 21.
        low = std::max(static_cast<int32_t>(std::floor((centre - reach) * 0.05f)) - 1, 0);
        high = std::min(static_cast<int32_t>(std::floor((centre + reach) * 0.05f)) + 1, tiles - 1);
    };
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t y0 = 0;
    int32_t y1 = 0;
    span(objective.centreX, map.tilesX, x0, x1);
    span(objective.centreY, map.tilesY, y0, y1);
    for (int32_t cx = x1; cx >= x0; --cx) {
        for (int32_t cy = y1; cy >= y0; --cy) {
            if (!isZoneTile(map, cx, cy, unit.setupZone)) {
                continue;
            }
            const float d = objective.distanceTo((static_cast<float>(cx) + 0.5f) * 20.0f,
                                                 (static_cast<float>(cy) + 0.5f) * 20.0f);
            if (!(d < reach)) {
                continue;
            }
            const TilePoints p = drawTilePoints(cx, cy);
            // Falls from 1 at the objective to 0.4 at the limit of reach; halfway it is 0.7. Being
            // at most 1, it also serves as the bound's largest later factor.
            const float nearness = 1.0f - 0.6f * d / reach;
            const float rA = boundedRating(context, unit, grid, p.ax, p.ay, flags, preference, nearness, best);
            const float rB = boundedRating(context, unit, grid, p.bx, p.by, flags, preference, nearness, best);
            const bool takeA = rA > rB;
            const float score = (takeA ? rA : rB) * nearness;
            if (score > best) {
                best = score;
                bestX = takeA ? p.ax : p.bx;
                bestY = takeA ? p.ay : p.by;
            }
        }
    }
    // Failure values stay negative after scaling, so this test separates a usable spot from none.
    if (best >= 0.0f) {
        unit.setPosition(bestX, bestY);
        return true;
    }
    return false;
}

}  // namespace

// Judges a tank's spot by its surroundings: the result is the best sight value among nearby tiles
// where the tank could stand and fire, with 0.05 as the floor. An attacker looks 3 tiles out, a
// defender 2, and the tile itself is skipped. A neighbour with far 60 and near 80 gives about
// 0.667. The unit is left at the last tile tried, so the caller must set its position afterwards.
float tankSpotFactor(PlanContext& context, Unit& unit, const SightGrid& grid, int32_t tileX, int32_t tileY) {
    const Battlefield& map = *context.battle.battlefield;
    const int32_t reach = context.computerIsAttacker ? 3 : 2;
    float v = 0.05f;
    for (int32_t nx = std::max(tileX - reach, 0); nx <= std::min(tileX + reach, map.tilesX - 1); ++nx) {
        for (int32_t ny = std::max(tileY - reach, 0); ny <= std::min(tileY + reach, map.tilesY - 1); ++ny) {
            if (nx == tileX && ny == tileY) {
                continue;
            }
            const float px = (static_cast<float>(nx) + 0.5f) * 20.0f;
            const float py = (static_cast<float>(ny) + 0.5f) * 20.0f;
            if (!map.containsPoint(px, py) || !unit.isValidSpot(px, py, true)) {
                continue;
            }
            unit.x = px;
            unit.y = py;
            if (!unit.canFireFromPosition(px, py)) {
                continue;
            }
            const int16_t cell = grid.at(nx, ny);
            const float value = 0.01f * (0.667f * static_cast<float>((cell >> 8) & 0xFF) +
                                         0.333f * static_cast<float>(cell & 0xFF));
            v = std::max(v, value);
        }
    }
    return v;
}

// The switch is shared by every placement in the program rather than kept in a context, so it
// stays as set until the next call.
void setRatingBounds(bool on) {
    ratingBounds = on;
}

// The search runs inside the timing call, so its duration can both be added to the running total
// and be compared with the longest placement.
void placeUnitInZone(PlanContext& context, Unit& unit, const SightGrid& grid, bool ignoreCentre) {
    SetupTimes* times = context.setupTimes;
    const double spent =
        addSeconds(times != nullptr ? &times->placements : nullptr, [&] { placeInZone(context, unit, grid, ignoreCentre); });
    countPlacement(times, spent);
}

bool placeNearObjective(PlanContext& context, Unit& unit, const ObjectiveGroup& objective, const SightGrid& grid) {
    SetupTimes* times = context.setupTimes;
    bool placed = false;
    // The timing call returns the seconds spent, so the search's own result comes out through the
    // captured variable.
    const double spent = addSeconds(times != nullptr ? &times->placements : nullptr,
                                    [&] { placed = placeNear(context, unit, objective, grid); });
    countPlacement(times, spent);
    return placed;
}

// joinNearestObjectiveGroup and placeNear share this limit, so a unit is assigned to an objective
// by the same distance that governs placing it there. Infantry that cannot assault has half the
// reach of other units.
float setupReach(Unit& unit) {
    return unit.category != kCategoryInfantry || unit.canAssault(false) ? 200.0f : 100.0f;
}
