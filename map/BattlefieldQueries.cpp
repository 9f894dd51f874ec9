// Questions about a point of the map: its terrain, its cover, its ground and surface height, its fire,
// the edge a heading reaches from it and what the screen shows of the blocks about it.
#include "map/Battlefield.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "map/GridNumbers.h"
#include "map/GroundMark.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"

namespace {

// Gives blocks of 80 metres a side: x = 200 becomes 2.5 and falls in block 2.
constexpr float kBlocksPerMetre = 0.0125f;

/// Elevation queries clamp points this far inside the map's edges.
constexpr float kEdgeInset = 0.01f;

// Added on top of the ground height only by surfaceElevationAt; groundElevationAt leaves it out.
constexpr float kUpperFloorLift = 6.0f;

// The negated test also catches NaN, so the caller can cast the result to a cell index. Values
// already strictly between 0 and extent pass unchanged, even those closer to an edge than the
// inset.
float clampIntoMap(float value, float extent) {
    if (!(value > 0.0f)) {
        return kEdgeInset;
    }
    return value >= extent ? extent - kEdgeInset : value;
}

/// The block index of a coordinate; negative for points below the low edge (and for NaN).
int32_t blockIndex(float metres) {
    // Floor, not a cast, keeps points just below the edge off block 0: -10 metres gives -0.125,
    // which floors to -1 but would truncate to 0.
    const float blocks = std::floor(metres * kBlocksPerMetre);
    if (!(blocks >= 0.0f)) {
        return -1;
    }
    // The cap comes before the cast because converting a float beyond the range of int32_t is
    // undefined.
    return blocks >= static_cast<float>(kMaxMapTiles) ? kMaxMapTiles : static_cast<int32_t>(blocks);
}

/// The distinct values among three indices, in the order they first appear.
int32_t distinctIndices(const int32_t (&values)[3], int32_t (&out)[3]) {
    // Only the filled part of out is searched, so its unset entries are never read: {2, 2, 3}
    // leaves {2, 3} and returns 2.
    int32_t count = 0;
    for (int32_t value : values) {
        if (std::find(out, out + count, value) == out + count) {
            out[count++] = value;
        }
    }
    return count;
}

}  // namespace

// --- Queries --------------------------------------------------------------------------------------------

TerrainSample Battlefield::terrainAt(float x, float y) const {
    const int32_t kind = cellKindAt(x, y);
    if (kind < 0) {
        return {terrain::kOpenGround, false};
    }
    if (!hasCraters()) {
        return {kind, false};
    }
    // A kind that a crater would not change needs no search through the craters.
    const int32_t craterKind = terrain::craterKindFor(kind);
    if (craterKind == kind) {
        return {kind, false};
    }
    const GroundMark* mark = findGroundMarkAt(live.craters.get(), x, y);
    if (mark == nullptr) {
        return {kind, false};
    }
    // The flag is true only where a crater from the setup phase changed the kind; every earlier
    // return leaves it false.
    return {craterKind, mark->madeInSetup != 0};
}

// Points off the map count as cover, whatever strict says.
bool Battlefield::coverAt(float x, float y, bool strict) const {
    if (!containsPoint(x, y)) {
        return true;
    }
    return terrain::terrainGivesCover(terrainKindAt(x, y), strict);
}

// Blends the heights of four cells bilinearly, taking each cell's height to lie at its low corner.
// At cx = 4.25, cell 4 weighs 0.75 and cell 5 weighs 0.25.
float Battlefield::groundElevationAt(float x, float y) const {
    if (cellsAcross <= 0 || cellsDown <= 0) {
        return 0.0f;
    }
    const float cx = clampIntoMap(x, widthMetres) * kCellsPerMetre;
    const float cy = clampIntoMap(y, heightMetres) * kCellsPerMetre;
    const int32_t i = static_cast<int32_t>(cx);
    const int32_t j = static_cast<int32_t>(cy);
    if (!hasCell(i, j)) {
        return 0.0f;
    }
    // A building's or bridge's cells form their own surface: never blend them with the ground beside.
    const bool onStructure = terrain::isStructureKind(cellKind(cell(i, j)));
    const float nearX = static_cast<float>(i + 1) - cx;
    const float farX = cx - static_cast<float>(i);
    const float nearY = static_cast<float>(j + 1) - cy;
    const float farY = cy - static_cast<float>(j);
    float weightSum = 0.0f;
    float heightSum = 0.0f;
    auto sample = [&](int32_t ci, int32_t cj, float weight) {
        if (!hasCell(ci, cj)) {
            return;
        }
        const TerrainCell c = cell(ci, cj);
        if (terrain::isStructureKind(cellKind(c)) != onStructure) {
            return;
        }
        weightSum += weight;
        heightSum += weight * heightOfCode(cellCode(c), heightUnit);
    };
    sample(i, j, nearX * nearY);
    sample(i, j + 1, nearX * farY);
    sample(i + 1, j + 1, farX * farY);
    sample(i + 1, j, farX * nearY);
    // Dividing by the weights actually used makes up for skipped cells. In the middle of a cell
    // each weight is 0.25; if two neighbours are left out, the sum is 0.5 and the result is the
    // plain mean of the other two.
    return weightSum > 0.0f ? heightSum / weightSum : 0.0f;
}

float Battlefield::surfaceElevationAt(float x, float y) const {
    const float ground = groundElevationAt(x, y);
    return terrain::isElevatedFloorKind(terrainKindAt(x, y)) ? ground + kUpperFloorLift : ground;
}

int32_t Battlefield::elevationLevelAt(int32_t tileX, int32_t tileY) const {
    if (!hasTile(tileX, tileY)) {
        return 0;
    }
    const double height = static_cast<double>(tileHeight(tileX, tileY));
    const double levels = height / (3.0 * static_cast<double>(heightUnit));
    // The 0.1 pushes the quotient away from zero, so a rounding error just under a whole level
    // does not lose that level. With heightUnit 1, height 9 gives 3.1 and level 3, height 8 gives
    // 2.77 and level 2.
    return mapgrid::truncatedInt(height * (1.0 / 3.0) > 0.0 ? levels + 0.1 : levels - 0.1);
}

// Off the grid, or for NaN, fireValue is left untouched; on the grid it is written even when
// nothing burns, as 0.
bool Battlefield::fireAt(float x, float y, uint8_t* fireValue) const {
    const float tx = x * kTilesPerMetre;
    const float ty = y * kTilesPerMetre;
    const Grid2D& fireGrid = live.fireGrid;
    // The bounds come from the grid itself, not from the map's tile counts, so a grid of another
    // size is not read past its end.
    const int32_t rows = mapgrid::gridRows(fireGrid);
    const int32_t columns = fireGrid.columns();
    if (!(tx >= 0.0f) || !(ty >= 0.0f) || !(tx < static_cast<float>(rows)) ||
        !(ty < static_cast<float>(columns))) {
        return false;
    }
    const uint8_t value = *fireGrid.cell(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
    if (fireValue != nullptr) {
        *fireValue = value;
    }
    return value != 0;
}

// Heading 0 points to high x and 90 to high y. The line is followed to the y edge it climbs or
// falls towards; if x has left the map by then, a side edge was reached first. On a 1000 metre
// square, (900, 500) at heading 45 would meet the top at x = 1400, so the answer is kEdgeHighX.
int32_t Battlefield::edgeReachedAlong(float x, float y, float heading) const {
    const double radians = static_cast<double>(heading) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Both formulas below divide by s, so a zero sine must be answered here.
    if (s == 0.0) {
        return c > 0.0 ? kEdgeHighX : kEdgeLowX;
    }
    if (c == 0.0) {
        return s > 0.0 ? kEdgeHighY : kEdgeLowY;
    }
    const double w = static_cast<double>(widthMetres);
    const double h = static_cast<double>(heightMetres);
    const double px = std::clamp(static_cast<double>(x), 0.0, w);
    const double py = std::clamp(static_cast<double>(y), 0.0, h);
    if (s > 0.0) {
        // Where the line meets y = height.
        if (c < 0.0) {
            return px - (-c) * (h - py) / s < 0.0 ? kEdgeLowX : kEdgeHighY;
        }
        // A line through the exact corner counts as kEdgeHighX, while at x = 0 the tests with <
        // give the y edge.
        return px + c * (h - py) / s >= w ? kEdgeHighX : kEdgeHighY;
    }
    // Where the line meets y = 0.
    if (c < 0.0) {
        return px - (-c) * py / (-s) < 0.0 ? kEdgeLowX : kEdgeLowY;
    }
    return px + c * py / (-s) >= w ? kEdgeHighX : kEdgeLowY;
}

// Gives the headings from the point to the two ends of an edge, ordered so that the second is the
// larger, and the perpendicular distance to it. From the middle of a square map the low x edge
// spans 135 to 225 and the high x edge 315 to 405.
bool Battlefield::edgeBearings(float x, float y, int32_t edge, float& firstHeading, float& secondHeading,
                               float& distance) const {
    const float w = widthMetres;
    const float h = heightMetres;
    switch (edge) {
        case kEdgeLowX:
            distance = x;
            firstHeading = headingTo(-x, h - y);
            secondHeading = headingTo(-x, -y);
            return true;
        case kEdgeHighY:
            distance = h - y;
            firstHeading = headingTo(w - x, h - y);
            secondHeading = headingTo(-x, h - y);
            return true;
        case kEdgeHighX:
            distance = w - x;
            firstHeading = headingTo(w - x, -y);
            // Across 0 degrees: keep the second heading above the first.
            secondHeading = headingTo(w - x, h - y) + 360.0f;
            return true;
        case kEdgeLowY:
            distance = y;
            firstHeading = headingTo(-x, -y);
            secondHeading = headingTo(w - x, -y);
            return true;
        default:
            // For an unknown edge the three outputs keep their old values, so check the result
            // before using them.
            return false;
    }
}

// Blocks beyond the grid answer as out of view, which lets areaViewCode pass the -1 of blockIndex
// straight in.
int32_t Battlefield::blockViewAt(int32_t column, int32_t row) const {
    const Grid2D& blocks = scene.visibleBlocks;
    if (column < 0 || row < 0 || column >= mapgrid::gridRows(blocks) || row >= blocks.columns()) {
        return kBlockOutOfView;
    }
    return *blocks.cell(column, row);
}

// Samples the centre and both ends of the square on each axis, which touches every block it covers
// for r up to 80 metres. With x = 100 and r = 30 the columns are 0 and 1.
int32_t Battlefield::areaViewCode(float x, float y, float r) const {
    int32_t columns[3];
    int32_t rows[3];
    const int32_t columnCount =
        distinctIndices({blockIndex(x - r), blockIndex(x), blockIndex(x + r)}, columns);
    const int32_t rowCount = distinctIndices({blockIndex(y - r), blockIndex(y), blockIndex(y + r)}, rows);
    const int32_t reference = blockViewAt(columns[0], rows[0]);
    if (reference == kBlockPartlyInView) {
        return kBlockPartlyInView;
    }
    for (int32_t c = 0; c < columnCount; ++c) {
        for (int32_t w = 0; w < rowCount; ++w) {
            // One differing block settles the answer, so a square that straddles the map's edge is
            // partly in view as soon as its inner blocks are not out of view.
            if (blockViewAt(columns[c], rows[w]) != reference) {
                return kBlockPartlyInView;
            }
        }
    }
    return reference;
}
