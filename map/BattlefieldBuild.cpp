// The map build from the tiles' codes: what each ground and overlay code means, the flattening of tiles
// that need level ground, each tile's kind and stencil from its code and its neighbours, and the
// buildings, bridges, walls, hedges and bocage made from their codes.
#include <array>
#include <cstdint>

#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/LinearObstacle.h"
#include "map/MapBattleServices.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"

namespace {

// --- Overlay codes: roads and railroads -------------------------------------------------------------------

struct RoadShape {
    int16_t pattern;
    uint8_t orientation;
    uint8_t mirrored;
};

// Indexed by overlay code minus the first code of its range, so the order of the entries is fixed
// by the map's codes. Dirt roads and railroads have 50 codes each and reach entry 49, {11, 1, 0};
// only the 56 paved codes reach the last six, patterns 13 and 14.
constexpr RoadShape kRoadShapes[] = {
    {0, 0, 0},  {0, 1, 0},  {1, 0, 0},  {1, 1, 0},  {2, 0, 0},  {2, 1, 0},  {2, 2, 0},  {2, 3, 0},
    {2, 0, 1},  {2, 1, 1},  {2, 2, 1},  {2, 3, 1},  {3, 0, 0},  {3, 0, 1},  {3, 2, 1},  {3, 2, 0},
    {3, 3, 0},  {3, 1, 1},  {3, 3, 1},  {3, 1, 0},  {4, 0, 0},  {4, 0, 1},  {4, 1, 0},  {4, 1, 1},
    {5, 0, 0},  {5, 2, 0},  {5, 3, 0},  {5, 1, 0},  {6, 0, 0},  {7, 0, 1},  {7, 1, 0},  {7, 3, 0},
    {7, 2, 1},  {7, 0, 0},  {7, 1, 1},  {7, 3, 1},  {7, 2, 0},  {8, 0, 0},  {8, 2, 0},  {8, 1, 0},
    {8, 3, 0},  {9, 0, 0},  {10, 0, 0}, {10, 3, 0}, {10, 2, 0}, {10, 1, 0}, {11, 0, 0}, {11, 3, 0},
    {11, 2, 0}, {11, 1, 0}, {13, 0, 0}, {13, 1, 0}, {13, 2, 0}, {13, 3, 0}, {14, 0, 0}, {14, 1, 0},
};
constexpr int32_t kRoadShapeCount = static_cast<int32_t>(std::size(kRoadShapes));

/// First and last overlay code of each road kind.
struct OverlayRange {
    int32_t first;
    int32_t last;
    int32_t kind;
};
// The ranges do not overlap, so a code matches at most one of them. The codes between them, 95 and
// 152, belong to no road.
constexpr OverlayRange kOverlayRanges[] = {
    {45, 94, terrain::kDirtRoad}, {96, 151, terrain::kPavedRoad}, {153, 202, terrain::kRailroad}};

// Straight road pieces that ask for a level tile when their neighbours along the road are level.
constexpr int32_t kStraightAlongY[] = {45, 96, 153};
// Each triple holds the dirt, paved and rail code in turn. These are the first two codes of each
// range, shapes 0 and 1, which share pattern 0 and differ by one turn.
constexpr int32_t kStraightAlongX[] = {46, 97, 154};

// --- Ground codes -------------------------------------------------------------------------------------

constexpr int32_t kFirstBuildingCode = 59;
constexpr int32_t kLastBuildingCode = 90;
constexpr int32_t kLastStructureNeighbourCode = 99;  ///< building and bridge codes in the flattening test
constexpr int32_t kFirstBridgeCode = 91;
constexpr int32_t kLastWaterBridgeCode = 96;
constexpr int32_t kLastBridgeCode = 98;
constexpr int32_t kFirstWallCode = 100;
constexpr int32_t kFirstHedgeCode = 131;
constexpr int32_t kFirstBocageCode = 162;
// Each object family takes 30 codes from its first one: walls 100 to 129, hedges 131 to 160,
// bocage 162 to 191.
constexpr int32_t kObjectShapes = 30;
constexpr int32_t kFordAlongY = 45;
constexpr int32_t kFordAlongX = 46;
constexpr int32_t kFirstPavementCode = 47;
constexpr int32_t kLastPavementCode = 58;

bool inRange(int32_t code, int32_t first, int32_t last) {
    return code >= first && code <= last;
}

bool isBridgeCode(int32_t code) {
    return inRange(code, kFirstBridgeCode, kLastBridgeCode);
}

/// Codes that lay their own terrain kind with the full stencil, turned at random.
bool isPlainKindCode(int32_t code) {
    // These codes are written to the tile's kind unchanged, so each number here has to be valid as
    // a terrain kind too.
    return inRange(code, 1, 11) || inRange(code, 18, 24) || code == terrain::kFord || inRange(code, 28, 44);
}

/// Codes whose shape follows the neighbours of the same class.
bool isMatchingKindCode(int32_t code) {
    return inRange(code, terrain::kMarsh, terrain::kBrush) || code == terrain::kWater ||
           code == terrain::kIce;
}

/// Stencil and orientation of a pavement piece.
struct StencilChoice {
    int16_t stencil;
    uint8_t orientation;
};
// Indexed by ground code minus 47, one entry for each pavement code up to 58. Code 52 takes entry
// 5, stencil 3 turned 3.
constexpr StencilChoice kPavementPieces[] = {{0, 0}, {0, 1}, {3, 0}, {3, 1}, {3, 2}, {3, 3},
                                             {4, 0}, {4, 1}, {4, 2}, {4, 3}, {2, 0}, {1, 0}};

/// Stencil and orientation by the set of matching neighbours: bit 0 x - 1, bit 1 x + 1, bit 2 y - 1,
/// bit 3 y + 1.
constexpr StencilChoice kNeighbourStencils[16] = {
    {5, 0},  // none
    {4, 1},  // x-
    {4, 3},  // x+
    {3, 0},  // x-, x+
    {4, 0},  // y-
    {2, 0},  // x-, y-
    {2, 3},  // x+, y-
    {1, 0},  // x-, x+, y-
    {4, 2},  // y+
    {2, 1},  // x-, y+
    {2, 2},  // x+, y+
    {1, 2},  // x-, x+, y+
    {3, 1},  // y-, y+
    {1, 1},  // x-, y-, y+
    {1, 3},  // x+, y-, y+
    {0, 0},  // all four
};

// --- Structures ---------------------------------------------------------------------------------------

using Corners = std::array<GroundPoint, 4>;

// Half the diagonal of a square with 10 m sides: 10 / sqrt 2. Footprints are offsets in metres
// from the tile's centre, and all of them list their corners in the same winding, which quarter
// turns preserve.
constexpr float kDiamond = 7.07107f;
constexpr Corners kDiamondFootprint = {{{0, -kDiamond}, {-kDiamond, 0}, {0, kDiamond}, {kDiamond, 0}}};
constexpr Corners kSquareFootprint = {{{-4.8f, -4.8f}, {-4.8f, 4.8f}, {4.8f, 4.8f}, {4.8f, -4.8f}}};
constexpr Corners kDiagonalBlock = {{{-1.3f, -10}, {-10, -1.3f}, {1.3f, 10}, {10, 1.3f}}};
// Reaches 10 m to low x but only 6 m to high x, so each of its four turns covers different ground.
// The square and diamond cover the same ground at each turn, and turning them only changes which
// corner comes first.
constexpr Corners kBlockFootprint = {{{-10, -6.15f}, {-10, 6.15f}, {6.0f, 6.15f}, {6.0f, -6.15f}}};
constexpr Corners kFullSquare = {{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}}};
constexpr Corners kDeckAlongX = {{{-10, -4.5f}, {-10, 4.5f}, {10, 4.5f}, {10, -4.5f}}};
constexpr Corners kDeckAlongY = {{{-4.5f, 10}, {4.5f, 10}, {4.5f, -10}, {-4.5f, -10}}};
// Each span starts at the deck's end, 10 m from the centre, and runs 18 m outwards, so it lies
// over the next tile. Its width of 9 m equals the deck's.
constexpr Corners kSpanLowX = {{{-10, 4.5f}, {-10, -4.5f}, {-28, -4.5f}, {-28, 4.5f}}};
constexpr Corners kSpanHighX = {{{10, -4.5f}, {10, 4.5f}, {28, 4.5f}, {28, -4.5f}}};
constexpr Corners kSpanLowY = {{{-4.5f, -10}, {4.5f, -10}, {4.5f, -28}, {-4.5f, -28}}};
constexpr Corners kSpanHighY = {{{4.5f, 10}, {-4.5f, 10}, {-4.5f, 28}, {4.5f, 28}}};

/// What a structure code builds: kind, span kind (bridges), footprint, quarter turns, orientation byte.
struct StructurePlan {
    int32_t kind = 0;
    int32_t spanKind = 0;
    // Stays null for a code that builds no structure, which is how buildStructureTile knows to
    // stop. Points at one of the constants above, and buildStructureTile compares that address to
    // learn a deck's axis.
    const Corners* footprint = nullptr;
    int32_t quarterTurns = 0;
    uint8_t orientation = 0;
};

// Turns a code into a plan by arithmetic on its offset in its range. Code 70 is offset 11: family
// 1, member 3, so a kTallLightFloor on the block footprint with one quarter turn and orientation
// 0.
StructurePlan planFor(int32_t code) {
    StructurePlan plan;
    if (inRange(code, kFirstBuildingCode, 82)) {
        // Three families of eight: two footprints, each in four turns.
        const int32_t family = (code - kFirstBuildingCode) / 8;
        const int32_t member = (code - kFirstBuildingCode) % 8;
        // True for odd codes, since members are counted from 59: code 59 is member 0 and takes the
        // first footprint of its family.
        const bool odd = member % 2 == 0;
        plan.kind = family == 0   ? terrain::kLightBuilding
                    : family == 1 ? terrain::kTallLightFloor
                                  : terrain::kHeavyBuilding;
        plan.footprint = family == 1 ? (odd ? &kDiagonalBlock : &kBlockFootprint)
                                     : (odd ? &kDiamondFootprint : &kSquareFootprint);
        plan.quarterTurns = member / 2;
        plan.orientation = odd ? 1 : 0;
    } else if (inRange(code, 83, kLastBuildingCode)) {
        // Codes 83 to 86 are the four turns of one kind and 87 to 90 those of the church. Code 88
        // is offset 5, so a church with one turn; as the footprint is a full square, the turn
        // shows only in the order of the corners.
        plan.kind = code <= 86 ? terrain::kTallHeavyFloor : Structure::kChurch;
        plan.footprint = &kFullSquare;
        plan.quarterTurns = (code - 83) % 4;
    } else if (isBridgeCode(code)) {
        static constexpr int32_t kDecks[4][2] = {{Structure::kWoodBridge, Structure::kWoodSpan},
                                                 {Structure::kStoneBridge, Structure::kStoneSpan},
                                                 {Structure::kTallStoneBridge, Structure::kTallSpan},
                                                 {Structure::kTallLandBridge, Structure::kTallSpan}};
        // Codes come in pairs, the deck along x first and the one along y second. Code 94 is
        // offset 3: pair 1, a stone bridge along y.
        const int32_t pair = (code - kFirstBridgeCode) / 2;
        plan.kind = kDecks[pair][0];
        plan.spanKind = kDecks[pair][1];
        plan.footprint = (code - kFirstBridgeCode) % 2 == 0 ? &kDeckAlongX : &kDeckAlongY;
    }
    return plan;
}

/// The corners turned by quarter turns ((dx, dy) to (dy, -dx) per turn) and moved to the centre.
Corners placed(const Corners& offsets, int32_t quarterTurns, GroundPoint centre) {
    Corners out{};
    for (size_t k = 0; k < offsets.size(); ++k) {
        GroundPoint p = offsets[k];
        for (int32_t t = 0; t < quarterTurns; ++t) {
            // Turns about the tile's centre, which is why the centre is added only afterwards. One
            // turn takes (-10, -6.15) to (-6.15, 10).
            p = {p.y, -p.x};
        }
        out[k] = {centre.x + p.x, centre.y + p.y};
    }
    return out;
}

// --- Walls, hedges and bocage ---------------------------------------------------------------------------

/// One segment of a layout in tile-local metres at orientation 0.
struct SegmentPlan {
    Corners corners;
    bool thick;
    bool longTexture;
};

constexpr float kNear = 0.5303325f;    ///< 0.75 m / sqrt 2
constexpr float kBandLow = 8.939335f;  ///< centre ends of the half diagonals
constexpr float kBandHigh = 11.060665f;

constexpr SegmentPlan kBarFull = {{{{9.25f, 0}, {9.25f, 20}, {10.75f, 20}, {10.75f, 0}}}, false, true};
// Runs 0.75 m past the centre, to 10.75, so that it fills the corner where kArmToHighU begins at
// the bar's side. Ending at 10 would leave a notch in the bend.
constexpr SegmentPlan kBarLowHalf = {
    {{{9.25f, 0}, {9.25f, 10.75f}, {10.75f, 10.75f}, {10.75f, 0}}}, true, false};
constexpr SegmentPlan kArmToLowU = {
    {{{9.25f, 9.25f}, {0, 9.25f}, {0, 10.75f}, {9.25f, 10.75f}}}, false, false};
constexpr SegmentPlan kArmToHighU = {
    {{{10.75f, 10.75f}, {20, 10.75f}, {20, 9.25f}, {10.75f, 9.25f}}}, false, false};
// The ends reach 0.53 m past the tile's corners on both axes, so the band keeps its full width
// right up to the corner point.
constexpr SegmentPlan kDiagonalFull = {
    {{{-kNear, kNear}, {20 - kNear, 20 + kNear}, {20 + kNear, 20 - kNear}, {kNear, -kNear}}}, true, true};
// Ends on the side of kDiagonalFull, where x - y is 1.06, so the two meet without overlapping.
// kHalfFromHighV does the same on the opposite side.
constexpr SegmentPlan kHalfFromHighU = {
    {{{20 - kNear, -kNear}, {10, kBandLow}, {kBandHigh, 10}, {20 + kNear, kNear}}}, true, false};
constexpr SegmentPlan kHalfFromHighV = {
    {{{kNear, 20 + kNear}, {10, kBandHigh}, {kBandLow, 10}, {-kNear, 20 - kNear}}}, true, false};
constexpr SegmentPlan kHalfFromOrigin = {
    {{{-kNear, kNear}, {10, kBandHigh}, {10, kBandLow}, {kNear, -kNear}}}, true, false};
// Shares the edge at x = 10, from 8.94 to 11.06, with kHalfFromOrigin; together they form a bend
// with its point at the centre.
constexpr SegmentPlan kHalfToHighU = {
    {{{10, kBandHigh}, {20 + kNear, kNear}, {20 - kNear, -kNear}, {10, kBandLow}}}, true, false};
constexpr SegmentPlan kBandFromOrigin = {
    {{{-kNear, kNear}, {9.25f, 20}, {10.75f, 20}, {kNear, -kNear}}}, true, true};
constexpr SegmentPlan kBandFromHighU = {
    {{{20 - kNear, -kNear}, {9.25f, 20}, {10.75f, 20}, {20 + kNear, kNear}}}, true, true};

/// The segments of each layout 0-11 (4 and 7 are used by no shape).
struct LayoutPlan {
    // Only the first count entries are read; the rest are null.
    const SegmentPlan* segments[4];
    int32_t count;
};
const LayoutPlan kLayouts[12] = {
    {{&kBarFull}, 1},
    {{&kDiagonalFull}, 1},
    {{&kBandFromOrigin}, 1},
    {{&kBandFromHighU}, 1},
    {{}, 0},
    {{&kArmToHighU, &kBarFull}, 2},
    {{&kArmToLowU, &kArmToHighU, &kBarFull}, 3},
    {{}, 0},
    {{&kHalfFromHighV, &kDiagonalFull}, 2},
    {{&kHalfFromHighU, &kHalfFromHighV, &kDiagonalFull}, 3},
    {{&kArmToHighU, &kBarLowHalf}, 2},
    {{&kHalfToHighU, &kHalfFromOrigin}, 2},
};

/// Layout and orientation of the wall, hedge and bocage shapes 0-29.
constexpr uint8_t kObjectShapeTable[kObjectShapes][2] = {
    {0, 0}, {0, 1}, {1, 0},  {1, 1},  {2, 0},  {2, 1},  {2, 2},  {2, 3},  {3, 0},  {3, 1},
    {3, 2}, {3, 3}, {5, 0},  {5, 2},  {5, 3},  {5, 1},  {6, 0},  {8, 0},  {8, 2},  {8, 1},
    {8, 3}, {9, 0}, {10, 0}, {10, 3}, {10, 2}, {10, 1}, {11, 1}, {11, 0}, {11, 3}, {11, 2},
};

}  // namespace

// --- Entry point --------------------------------------------------------------------------------------

void Battlefield::buildFromTileCodes(bool withCells) {
    // Order matters here. Building the tiles may change vertex heights and fills the structure and
    // obstacle lists, so the pyramids, cells and stamping come after it. Without cells, only the
    // overlay codes, the tiles and the road junctions are done.
    if (tiles.cellCount() == 0) {
        return;
    }
    if (withCells) {
        buildTerrainShading();
    }
    readOverlayCodes();
    buildBattlefieldTiles();
    if (withCells) {
        buildHeightPyramids();
        buildTerrainCells();
        markSteepSlopes();
        stampObjects();
    }
    stampRoadJunctions();
}

void Battlefield::readOverlayCodes() {
    if (tiles.cellCount() == 0) {
        return;
    }
    for (int32_t x = 0; x < tilesX; ++x) {
        for (int32_t y = 0; y < tilesY; ++y) {
            MapTile& tile = tileCell(x, y);
            // Cleared first so that a repeated build leaves no road on a tile whose code is no
            // longer one.
            tile.overlayKind = 0;
            tile.roadPattern = 0;
            tile.roadOrientation = 0;
            tile.roadMirrored = 0;
            for (const OverlayRange& range : kOverlayRanges) {
                const int32_t shape = tile.overlayCode - range.first;
                // The upper limit of the range is needed besides the table's size: code 95 gives
                // shape 50 in the dirt range, a valid index, but lies past 94 and must stay
                // without a road. Code 100 gives paved shape 4, pattern 2.
                if (tile.overlayCode <= range.last && shape >= 0 && shape < kRoadShapeCount) {
                    tile.overlayKind = range.kind;
                    tile.roadPattern = kRoadShapes[shape].pattern;
                    tile.roadOrientation = kRoadShapes[shape].orientation;
                    tile.roadMirrored = kRoadShapes[shape].mirrored;
                }
            }
        }
    }
}

// --- Flattening ---------------------------------------------------------------------------------------

bool Battlefield::needsFlattening(int32_t tileX, int32_t tileY) const {
    // Marsh, water, ice and fords always ask for level ground. Otherwise only a straight road
    // piece does, and only when both neighbours along its axis have exactly this tile's height, so
    // a road climbing a slope keeps the slope.
    const MapTile& tile = tileCell(tileX, tileY);
    const int32_t ground = tile.groundCode;
    if (ground == terrain::kMarsh || ground == terrain::kWater || ground == terrain::kIce ||
        ground == kFordAlongY || ground == kFordAlongX) {
        return true;
    }
    const float height = tileHeight(tileX, tileY);
    // A neighbour past the map's edge passes.
    auto level = [&](int32_t x, int32_t y) { return !hasTile(x, y) || tileHeight(x, y) == height; };
    const int32_t overlay = tile.overlayCode;
    for (int32_t k = 0; k < 3; ++k) {
        if (overlay == kStraightAlongY[k]) {
            return level(tileX, tileY - 1) && level(tileX, tileY + 1);
        }
        if (overlay == kStraightAlongX[k]) {
            return level(tileX - 1, tileY) && level(tileX + 1, tileY);
        }
    }
    return false;
}

// Moves the tile's four corner vertices to the tile's height, or none of them. All corners are
// checked before the first write, so one refusal leaves the ground as it was.
void Battlefield::flattenTile(int32_t tileX, int32_t tileY, bool building) {
    const float height = tileHeight(tileX, tileY);
    // Corners 0-3 as vertex indices.
    const int32_t corners[4][2] = {
        {tileX, tileY}, {tileX, tileY + 1}, {tileX + 1, tileY + 1}, {tileX + 1, tileY}};
    bool differs[4] = {};
    bool any = false;
    for (int32_t k = 0; k < 4; ++k) {
        differs[k] = vertexHeight(corners[k][0], corners[k][1]) != height;
        any = any || differs[k];
    }
    if (!any) {
        return;
    }
    // A structure sharing a corner at another height would be torn: the corner stays.
    for (int32_t k = 0; k < 4; ++k) {
        if (!differs[k]) {
            continue;
        }
        // A vertex is shared by up to four tiles, those at its own indices and one less on each
        // axis. Corner 2 of tile (3, 5) is vertex (4, 6), shared with tiles (3, 6), (4, 5) and (4,
        // 6).
        for (int32_t dx = -1; dx <= 0; ++dx) {
            for (int32_t dy = -1; dy <= 0; ++dy) {
                const int32_t nx = corners[k][0] + dx;
                const int32_t ny = corners[k][1] + dy;
                if ((nx == tileX && ny == tileY) || !hasTile(nx, ny)) {
                    continue;
                }
                const int32_t code = tileCell(nx, ny).groundCode;
                // Only a structure at a different height blocks; one at the same height needs the
                // corner where this tile wants it.
                if (inRange(code, kFirstBuildingCode, kLastStructureNeighbourCode) &&
                    tileHeight(nx, ny) != height) {
                    // A building that cannot get level ground is removed: code 0 makes the later
                    // pass build nothing here, and the tile no longer blocks neighbours flattened
                    // after it. Other tiles keep their code and their slope.
                    if (building) {
                        tileCell(tileX, tileY).groundCode = 0;
                        *live.fireGrid.cell(tileX, tileY) = 0;
                    }
                    return;
                }
            }
        }
    }
    float* vertices = vertexHeights.cellsAs<float>();
    for (int32_t k = 0; k < 4; ++k) {
        if (differs[k]) {
            // Vertices are stored column by column with one more than the tiles in y: with tilesY
            // 40, vertex (2, 3) is at 2 * 41 + 3 = 85. Where two flattened tiles share a corner,
            // the later one in the scan sets it.
            vertices[corners[k][0] * (tilesY + 1) + corners[k][1]] = height;
        }
    }
}

// --- Tile builders ------------------------------------------------------------------------------------

void Battlefield::buildBattlefieldTiles() {
    // Two passes over the map. The first settles the heights and may erase building codes; the
    // second reads codes of neighbouring tiles, so it must not start until the first is done.
    if (tiles.cellCount() == 0) {
        return;
    }
    // Both lists are emptied first, because the second pass appends to them and a repeated build
    // would otherwise add everything twice.
    live.structures->clear(true);
    forgetStructureIndex();
    obstacles->clear(true);
    for (int32_t y = 0; y < tilesY; ++y) {
        for (int32_t x = 0; x < tilesX; ++x) {
            const int32_t ground = tileCell(x, y).groundCode;
            if (inRange(ground, kFirstBuildingCode, kLastBuildingCode)) {
                flattenTile(x, y, true);
            } else if (needsFlattening(x, y)) {
                flattenTile(x, y, false);
            }
        }
    }
    // Must agree with groundClassOf, which asks for the same condition: otherwise the water laid
    // under a bridge would not match the bridge and ford tiles next to it.
    const bool frozen = isFrozenGround(mapBattleServices().groundCondition());
    for (int32_t y = 0; y < tilesY; ++y) {
        for (int32_t x = 0; x < tilesX; ++x) {
            MapTile& tile = tileCell(x, y);
            const int32_t code = tile.groundCode;
            tile.kind = terrain::kOpenGround;
            tile.stencil = 0;
            tile.stencilOrientation = 0;
            tile.stencilMirrored = 0;
            if (isPlainKindCode(code)) {
                tile.kind = code;
                // Draws one random number for each such tile, so the order of the scan decides
                // which tile gets which turn from a given random sequence.
                tile.stencilOrientation = static_cast<uint8_t>(randomBelow(4));
            } else if (isMatchingKindCode(code)) {
                buildGroundTile(x, y, code);
            } else if (code == kFordAlongY || code == kFordAlongX) {
                tile.kind = terrain::kFord;
                tile.stencilOrientation = code == kFordAlongY ? 1 : 0;
            } else if (inRange(code, kFirstPavementCode, kLastPavementCode)) {
                const StencilChoice& piece = kPavementPieces[code - kFirstPavementCode];
                tile.kind = terrain::kPavement;
                tile.stencil = piece.stencil;
                tile.stencilOrientation = piece.orientation;
            } else if (inRange(code, kFirstBuildingCode, kLastBridgeCode)) {
                // Bridges 91 to 96 first get water or ice as their ground, shaped by the
                // neighbours, and then the deck. Codes 97 and 98 and the buildings stand on open
                // ground.
                if (inRange(code, kFirstBridgeCode, kLastWaterBridgeCode)) {
                    buildGroundTile(x, y, frozen ? terrain::kIce : terrain::kWater);
                }
                buildStructureTile(x, y, code);
            } else {
                // Takes every code left over, including 0. The tile's kind stays open ground, even
                // under a wall or hedge.
                buildObjectTile(x, y, code);
            }
        }
    }
}

// The code a tile counts as when a neighbour looks for its own class. Bridges over water and fords
// count as water, or ice when frozen, so a river's shape continues through them; the land bridges
// 97 and 98 count as paved road instead.
int32_t Battlefield::groundClassOf(int32_t code) const {
    if (code == 97 || code == 98) {
        return terrain::kPavedRoad;
    }
    if (inRange(code, kFirstBridgeCode, kLastWaterBridgeCode) || code == kFordAlongY || code == kFordAlongX) {
        return isFrozenGround(mapBattleServices().groundCondition()) ? terrain::kIce : terrain::kWater;
    }
    return code;
}

// Sets one bit for each side that continues the same ground and looks up the stencil by the sum.
// Matches at x - 1 and y + 1 give 1 + 8 = 9, stencil 2 turned once.
void Battlefield::buildGroundTile(int32_t tileX, int32_t tileY, int32_t code) {
    const float height = tileHeight(tileX, tileY);
    const bool anyHeight = code == terrain::kWater || code == terrain::kIce;
    const int32_t neighbours[4][2] = {
        {tileX - 1, tileY}, {tileX + 1, tileY}, {tileX, tileY - 1}, {tileX, tileY + 1}};
    int32_t matching = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t nx = neighbours[k][0];
        const int32_t ny = neighbours[k][1];
        // The map's edge counts as matching, so ground that runs off the map gets no border there.
        // Marsh and the like also need equal heights to join; water and ice join at any height.
        const bool matches = !hasTile(nx, ny) || (groundClassOf(tileCell(nx, ny).groundCode) == code &&
                                                  (anyHeight || tileHeight(nx, ny) == height));
        matching |= matches ? 1 << k : 0;
    }
    MapTile& tile = tileCell(tileX, tileY);
    tile.kind = code;
    tile.stencil = kNeighbourStencils[matching].stencil;
    tile.stencilOrientation = kNeighbourStencils[matching].orientation;
    tile.stencilMirrored = 0;
}

// Adds the building or deck at the tile's height, centred on the tile in map metres, then the
// spans of a bridge. Stamping into the cells happens later, in stampObjects.
void Battlefield::buildStructureTile(int32_t tileX, int32_t tileY, int32_t code) {
    const StructurePlan plan = planFor(code);
    if (plan.footprint == nullptr) {
        return;
    }
    const float height = tileHeight(tileX, tileY);
    const GroundPoint centre = {(static_cast<float>(tileX) + 0.5f) * kTileMetres,
                                (static_cast<float>(tileY) + 0.5f) * kTileMetres};
    auto add = [&](int32_t kind, uint8_t orientation, const Corners& corners) {
        auto* structure = new Structure;
        structure->init(kind, height, orientation, corners);
        live.structures->append(structure);
    };
    add(plan.kind, plan.orientation, placed(*plan.footprint, plan.quarterTurns, centre));
    if (plan.spanKind == 0) {
        return;
    }
    // An approach span at each end of a run of bridge tiles; the map's edge counts as no bridge.
    auto bridgeAt = [&](int32_t x, int32_t y) {
        // Any bridge code counts, whatever its type or axis. In a run along x over tiles 4 to 6,
        // tile 4 gets the low span, tile 6 the high one and tile 5 none; a lone tile gets both.
        return hasTile(x, y) && isBridgeCode(tileCell(x, y).groundCode);
    };
    const bool alongX = plan.footprint == &kDeckAlongX;
    const int32_t stepX = alongX ? 1 : 0;
    const int32_t stepY = alongX ? 0 : 1;
    if (!bridgeAt(tileX - stepX, tileY - stepY)) {
        add(plan.spanKind, 0, placed(alongX ? kSpanLowX : kSpanLowY, 0, centre));
    }
    if (!bridgeAt(tileX + stepX, tileY + stepY)) {
        add(plan.spanKind, 0, placed(alongX ? kSpanHighX : kSpanHighY, 0, centre));
    }
}

// Finds the family whose 30 codes hold this one and adds a segment for each part of the shape's
// layout. Code 145 is hedge shape 14: layout 5 with orientation 3, so an arm and a full bar. A
// code in no family adds nothing.
void Battlefield::buildObjectTile(int32_t tileX, int32_t tileY, int32_t code) {
    static constexpr int32_t kFirsts[3][2] = {{kFirstWallCode, terrain::kWall},
                                              {kFirstHedgeCode, terrain::kHedge},
                                              {kFirstBocageCode, terrain::kBocage}};
    for (const auto& [first, kind] : kFirsts) {
        const int32_t shape = code - first;
        if (shape < 0 || shape >= kObjectShapes) {
            continue;
        }
        const LayoutPlan& layout = kLayouts[kObjectShapeTable[shape][0]];
        for (int32_t k = 0; k < layout.count; ++k) {
            const SegmentPlan& plan = *layout.segments[k];
            auto* segment = new LinearObstacle;
            segment->init(kind, plan.thick, plan.longTexture, plan.corners);
            // The plan's corners are tile-local, so the turn is applied before the segment is
            // moved to its place on the map.
            segment->rotate(kObjectShapeTable[shape][1]);
            segment->moveToTile(tileX, tileY);
            obstacles->append(segment);
        }
        return;
    }
}

// --- Stamping into the cells --------------------------------------------------------------------------

void Battlefield::stampObjects() {
    // Counted before any splitting, so both loops over the obstacles cover just the segments made
    // from the codes.
    const int32_t segments = obstacles->count();
    for (int32_t k = 0; k < segments; ++k) {
        obstacles->get<LinearObstacle>(k)->stamp(*this);
    }
    PointerList* structures = live.structures.get();
    for (int32_t k = 0; k < structures->count(); ++k) {
        structures->get<Structure>(k)->stampFootprint(*this);
    }
    // A separate loop, so that the footprint of every structure is stamped before the first join
    // is.
    for (int32_t k = 0; k < structures->count(); ++k) {
        structures->get<Structure>(k)->stampJoins(*this);
    }
    PointerList halves;
    halves.init();
    // The halves end up in the obstacle list, which outlives this local one, so the local list
    // must not own them.
    halves.disownItems();
    for (int32_t k = 0; k < segments; ++k) {
        // Halves are gathered aside and appended after the loop, which keeps the obstacle list
        // unchanged while it is being walked.
        obstacles->get<LinearObstacle>(k)->splitOnSlope(*this, halves);
    }
    obstacles->appendAll(halves);
}
