// Road junctions: the corners where a neighbour's road meets a tile's, and the patches that join the
// roads there.
#include "map/Battlefield.h"

#include <cstdint>
#include <initializer_list>

#include "map/TerrainKind.h"
#include "map/TerrainStencils.h"

namespace {

// Ground codes of the tall heavy buildings and churches, which fill their tile and take no road corners.
constexpr int32_t kFirstFullBlockCode = 83;
constexpr int32_t kLastFullBlockCode = 90;

/// A set of overlay codes 0-127, as the junction tables list them.
class CodeSet {
public:
    constexpr CodeSet(std::initializer_list<int32_t> codes) {
        for (int32_t code : codes) {
            words_[code >> 6] |= uint64_t{1} << (code & 63);
        }
    }
    constexpr bool contains(int32_t code) const {
        return code >= 0 && code < 128 && (words_[code >> 6] >> (code & 63) & 1u) != 0;
    }

private:
    uint64_t words_[2] = {0, 0};
};

// Road codes of the tile below (y - 1) that meet this tile's corners 0 and 3, and of the tile above
// (y + 1) that meet its corners 1 and 2, all as dirt road codes.
constexpr CodeSet kBelowCorner0 = {48, 50, 55, 58, 61, 66, 67, 74, 75, 76, 77, 82, 84, 85, 86, 91, 94};
constexpr CodeSet kBelowCorner3 = {47, 51, 56, 57, 62, 65, 68, 78, 79, 80, 81, 82, 83, 84, 86, 93, 94};
constexpr CodeSet kAboveCorner1 = {47, 49, 54, 60, 63, 65, 68, 78, 79, 80, 81, 82, 83, 85, 86, 91, 92};
constexpr CodeSet kAboveCorner2 = {48, 52, 53, 59, 64, 66, 67, 74, 75, 76, 77, 83, 84, 85, 86, 92, 93};

/// Brings another road class's overlay code onto the dirt road numbering.
constexpr int32_t kRoadCodeShift[kRoadClasses] = {-51, 0, -108};

/// The cell within a tile that shows whether a road already fills corner c.
constexpr int32_t kCornerProbe[kTileCorners][2] = {{1, 1}, {1, 8}, {8, 8}, {8, 1}};

}  // namespace

// --- Road junctions -------------------------------------------------------------------------------------

void Battlefield::stampRoadJunctions() {
    if (tiles.cellCount() == 0) {
        return;
    }
    for (int32_t x = 0; x < tilesX; ++x) {
        for (int32_t y = 0; y < tilesY; ++y) {
            const int32_t ground = tileCell(x, y).groundCode;
            if (ground < kFirstFullBlockCode || ground > kLastFullBlockCode) {
                markRoadCorners(x, y);
            }
        }
    }
    patchJunctionCorners(RoadClass::kPaved, terrain::kPavedRoad);
    patchJunctionCorners(RoadClass::kDirt, terrain::kDirtRoad);
    patchJunctionCorners(RoadClass::kRailroad, terrain::kRailroad);
}

void Battlefield::markRoadCorners(int32_t tileX, int32_t tileY) {
    MapTile& tile = tileCell(tileX, tileY);
    const MapTile* below = tileAt(tileX, tileY - 1);
    const MapTile* above = tileAt(tileX, tileY + 1);
    for (int32_t r = 0; r < kRoadClasses; ++r) {
        const auto roadClass = static_cast<RoadClass>(r);
        // A missing neighbour has no road code, which no table lists.
        const int32_t belowCode = below != nullptr ? below->overlayCode + kRoadCodeShift[r] : -1;
        const int32_t aboveCode = above != nullptr ? above->overlayCode + kRoadCodeShift[r] : -1;
        auto mark = [&](int32_t corner, bool set) {
            if (set) {
                tile.junctionCorners[junctionFlagIndex(corner, roadClass)] = 1;
            }
        };
        mark(0, kBelowCorner0.contains(belowCode));
        mark(3, kBelowCorner3.contains(belowCode));
        mark(1, kAboveCorner1.contains(aboveCode));
        mark(2, kAboveCorner2.contains(aboveCode));
    }
}

void Battlefield::patchJunctionCorners(RoadClass roadClass, int32_t kind) {
    if (terrainCells.cellCount() == 0) {
        return;
    }
    for (int32_t x = 0; x < tilesX; ++x) {
        for (int32_t y = 0; y < tilesY; ++y) {
            MapTile& tile = tileCell(x, y);
            for (int32_t corner = 0; corner < kTileCorners; ++corner) {
                uint8_t& flag = tile.junctionCorners[junctionFlagIndex(corner, roadClass)];
                if (flag == 0) {
                    continue;
                }
                const int32_t pi = x * kCellsPerTile + kCornerProbe[corner][0];
                const int32_t pj = y * kCellsPerTile + kCornerProbe[corner][1];
                if (hasCell(pi, pj) && cellKind(cell(pi, pj)) == kind) {
                    flag = 0;
                } else {
                    stampPattern(x, y, kJunctionPatchPattern, corner, false, kind);
                }
            }
        }
    }
}
