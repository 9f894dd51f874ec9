/*
 * Turns a straight wall, hedge or bocage segment from a tile-local quad into terrain cells and
 * textured quads. Corners run round the quad: 0-1 and 3-2 are its lengthwise sides, 0-3 and 1-2
 * its ends. The order of calls matters: init takes tile-local corners, rotate needs them still
 * local, moveToTile makes them map metres, and stamp or updateHeights then samples the ground.
 * Splitting and drawing read the corner heights left by that sampling.
 */
#include "map/LinearObstacle.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/TerrainKind.h"
#include "map/TriangleCover.h"

namespace {

constexpr float kTileCentre = 10.0f;
constexpr float kCellStep = 2.0f;
/// A segment's middle this far below the mean of its ends (or kHumpRise above it) is cut in two.
constexpr float kDipDepth = 0.1f;
constexpr float kHumpRise = 0.5f;
constexpr float kGreeneryTopShare = 0.97f;
constexpr float kTopOfSide = 0.999f;
constexpr float kEndTextureShare = 0.33f;

/// (cos, sin) of the quarter turns 0-3.
constexpr float kQuarterTurn[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};

GroundPoint midpoint(const GroundPoint& a, const GroundPoint& b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

bool isGreenery(int32_t kind) {
    return kind == terrain::kHedge || kind == terrain::kBocage;
}

}  // namespace

// Zeroes the corner heights and leaves the box alone, so updateHeights or stamp must follow once
// the corners are in map metres.
void LinearObstacle::init(int32_t newKind, bool isThick, bool isLongTexture,
                          const std::array<GroundPoint, 4>& tileCorners) {
    kind = newKind;
    thick = isThick ? 1 : 0;
    longTexture = isLongTexture ? 1 : 0;
    corners = tileCorners;
    cornerHeights = {};
    height = newKind == terrain::kBocage ? kBocageHeight : kLowObstacleHeight;
}

// The pivot is tile-local, so this must come before moveToTile. The mask wraps the count: 5 turns
// as 1 and -1 as 3. One turn takes corner (0, 0) to (0, 20).
void LinearObstacle::rotate(int32_t quarterTurns) {
    const float(&turn)[2] = kQuarterTurn[quarterTurns & 3];
    const float c = turn[0];
    const float s = turn[1];
    for (GroundPoint& p : corners) {
        const float u = p.x - kTileCentre;
        const float v = p.y - kTileCentre;
        p = {c * u - s * v + kTileCentre, c * v + s * u + kTileCentre};
    }
}

// Adds to the corners, so a second call would shift them again; on tile (3, 2) the local point
// (10, 0) becomes (70, 40).
void LinearObstacle::moveToTile(int32_t tileX, int32_t tileY) {
    for (GroundPoint& p : corners) {
        p.x += kTileMetres * static_cast<float>(tileX);
        p.y += kTileMetres * static_cast<float>(tileY);
    }
}

void LinearObstacle::updateHeights(const Battlefield& map) {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (size_t k = 0; k < corners.size(); ++k) {
        cornerHeights[k] = map.groundElevationAt(corners[k].x, corners[k].y);
        minX = std::min(minX, corners[k].x);
        maxX = std::max(maxX, corners[k].x);
        minY = std::min(minY, corners[k].y);
        maxY = std::max(maxY, corners[k].y);
    }
    // The box stands on the lowest corner and grows by the spread of the ground to reach the
    // obstacle's top at the highest: corners from 3 to 5 with height 0.99 give 2.99.
    const auto [lowest, highest] = std::minmax_element(cornerHeights.begin(), cornerHeights.end());
    set((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, *lowest, maxX - minX, maxY - minY,
        height + (*highest - *lowest));
}

void LinearObstacle::stamp(Battlefield& map) {
    updateHeights(map);
    static constexpr float kThickOffsets[4][2] = {
        {0, 0}, {-kCellStep, 0}, {0, -kCellStep}, {-kCellStep, -kCellStep}};
    const int32_t passes = thick != 0 ? 4 : 1;
    for (int32_t k = 0; k < passes; ++k) {
        auto at = [&](size_t c) {
            return MapPoint{corners[c].x + kThickOffsets[k][0], corners[c].y + kThickOffsets[k][1], 0.0f};
        };
        map.stampTerrainTriangle(at(0), at(1), at(2), kind, 0.0f);
        map.stampTerrainTriangle(at(0), at(3), at(2), kind, 0.0f);
    }
}

bool LinearObstacle::splitOnSlope(const Battlefield& map, PointerList& halves) {
    const GroundPoint middle = midpoint(corners[0], corners[2]);
    const float ground = map.groundElevationAt(middle.x, middle.y);
    const float ends = (cornerHeights[0] + cornerHeights[2]) * 0.5f;
    // End heights 4 and 6 have the mean 5, so ground below 4.9 or above 5.5 cuts the segment.
    if (!(ground < ends - kDipDepth || ground > ends + kHumpRise)) {
        return false;
    }
    const GroundPoint m01 = midpoint(corners[0], corners[1]);
    const GroundPoint m32 = midpoint(corners[3], corners[2]);
    auto* half = new LinearObstacle;
    half->init(kind, thick != 0, longTexture != 0, {m01, corners[1], corners[2], m32});
    // init chose a height by kind, so this segment's own is copied before updateHeights sizes the
    // box from it.
    half->height = height;
    half->updateHeights(map);
    halves.append(half);
    // This segment keeps the end at corners 0 and 3; both halves retain the corner order that
    // stamp and draw rely on.
    corners = {corners[0], m01, m32, corners[3]};
    updateHeights(map);
    return true;
}

void LinearObstacle::draw(Drawing3D& drawing, const Battlefield& map, int32_t pass) const {
    if (pass != kind || !isVisible(nullptr)) {
        return;
    }
    if (map.viewpointLevel() < kFarViewpointLevel &&
        map.viewScaleAt(corners[0].x, corners[0].y, cornerHeights[0]) < kFlatDetailCut) {
        return;
    }
    const bool snow = isFrozenGround(mapBattleServices().groundCondition());
    const bool softTop = isGreenery(kind) && !snow;
    const float r = longTexture != 0 ? 4.0f : 2.0f;
    // Unfrozen greenery has its top sunk to 97 percent while its sides keep the full height, so a
    // 4.5 m bocage is topped at 4.365 m, below the rim of its sides.
    const float top = softTop ? kGreeneryTopShare * height : height;
    const float a = softTop ? 0.75f : 0.3f;
    const float b = softTop ? 0.95f : 1.0f;
    auto x = [&](size_t k) { return corners[k].x; };
    auto y = [&](size_t k) { return corners[k].y; };
    auto z = [&](size_t k) { return cornerHeights[k]; };

    drawing.drawTexturedQuad(x(0), y(0), z(0) + top, 0.0f, b, x(1), y(1), z(1) + top, r, b, x(2), y(2),
                             z(2) + top, r, a, x(3), y(3), z(3) + top, 0.0f, a);
    // A side from corner p to corner q, its texture running u 0 to uEnd from foot to top.
    auto side = [&](size_t p, size_t q, float uEnd) {
        drawing.drawTexturedQuad(x(p), y(p), z(p), 0.0f, 0.0f, x(q), y(q), z(q), uEnd, 0.0f, x(q), y(q),
                                 z(q) + height, uEnd, kTopOfSide, x(p), y(p), z(p) + height, 0.0f,
                                 kTopOfSide);
    };
    side(1, 0, r);
    side(3, 2, r);
    side(0, 3, kEndTextureShare * r);
    side(1, 2, kEndTextureShare * r);
}
