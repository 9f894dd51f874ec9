/*
 * Turns 10 x 10 drawings of terrain and road shapes into cell masks for every quarter turn and
 * mirroring, all at compile time. For each tile cell, orient finds the place in the drawing and
 * layMask gathers the covered cells; layAll stores the results in one flat table per kind of
 * drawing. At run time a query checks the number, computes an index and reads a mask, so layIndex
 * and layAll must keep the same index formula.
 */
#include "map/TerrainStencils.h"

#include <array>
#include <cstddef>

namespace {

using Rows = std::array<uint16_t, kCellsPerTileSide>;

// A row drawn as ten '#' or '.' characters, column 0 first.
constexpr uint16_t row(const char (&text)[kCellsPerTileSide + 1]) {
    uint16_t mask = 0;
    // Column c becomes bit c, so the number reads backwards from the drawing: "#####....." gives
    // 0x1F and ".....#####" gives 0x3E0. The parameter binds only to ten characters and their
    // terminator, so a literal of another length does not compile.
    for (int32_t c = 0; c < kCellsPerTileSide; ++c) {
        if (text[c] == '#') {
            mask = static_cast<uint16_t>(mask | (1u << c));
        }
    }
    return mask;
}

constexpr uint16_t kFull = row("##########");
constexpr uint16_t kEmpty = row("..........");

// The position in this list is the stencil number, so reordering entries changes what existing
// numbers draw. An entry with fewer than ten rows would still compile, its last rows left empty.
constexpr std::array<Rows, kTerrainStencilCount> kTerrainStencils = {{
    // 0: the whole tile
    {kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull},
    // 1
    {row("###....###"), kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull},
    // 2
    {row("###......."), row("#######..."), row("########.."), row("#########."), row("#########."),
     row("#########."), row("#########."), kFull, kFull, kFull},
    // 3
    {row("###....###"), kFull, kFull, kFull, kFull, kFull, kFull, kFull, kFull, row("###....###")},
    // 4
    {kEmpty, row("...####..."), row("..######.."), row(".########."), row(".########."), row(".########."),
     row(".########."), kFull, kFull, kFull},
    // 5: a blob on its own
    {kEmpty, row("...####..."), row("..######.."), row(".########."), row(".########."), row(".########."),
     row(".########."), row("..######.."), row("...####..."), kEmpty},
}};

// Six cells, or 12 m, wide with two cells free on either side, so a straight road is the same
// mirrored or turned by half.
constexpr uint16_t kStraight = row("..######..");

// The junction patch must stay at the index kJunctionPatchPattern names. Unturned, its triangle
// fills the corner at cell (0, 0): the last row covers i = 0-3 at j = 0, and row 6 covers just (0,
// 3).
constexpr std::array<Rows, kRoadPatternCount> kRoadPatterns = {{
    // 0: straight
    {kStraight, kStraight, kStraight, kStraight, kStraight, kStraight, kStraight, kStraight, kStraight,
     kStraight},
    // 1: diagonal
    {row(".....#####"), row("....######"), row("...#######"), row("..########"), row(".#########"),
     row("#########."), row("########.."), row("#######..."), row("######...."), row("#####.....")},
    // 2
    {kStraight, kStraight, kStraight, kStraight, row(".#######.."), row("########.."), row("########.."),
     row("#######..."), row("######...."), row("#####.....")},
    // 3
    {row("..########"), row("..########"), row("..########"), row("..########"), row("..########"),
     row("..#######."), kStraight, kStraight, kStraight, kStraight},
    // 4
    {row("..########"), row("..########"), row("..########"), row("..########"), row(".#########"),
     row("#########."), row("########.."), row("########.."), row("########.."), row("########..")},
    // 5
    {kStraight, kStraight, row("..########"), row("..########"), row("..########"), row("..########"),
     row("..########"), row("..########"), kStraight, kStraight},
    // 6
    {kStraight, kStraight, kFull, kFull, kFull, kFull, kFull, kFull, row("..#####..."), row("..#####...")},
    // 7
    {row("..########"), row("..########"), row("..########"), row("..########"), row(".#########"),
     row("#########."), row("########.."), row("#######..."), row("######...."), row("#####.....")},
    // 8
    {row("####..####"), kFull, kFull, kFull, row(".#########"), row(".########."), row("########.."),
     row("#######..."), row("######...."), row("#####.....")},
    // 9
    {row("####..####"), kFull, kFull, kFull, row(".########."), row(".########."), kFull, kFull, kFull,
     row("####..####")},
    // 10
    {kEmpty, kEmpty, row("..########"), row("..########"), row("..########"), row("..########"),
     row("..########"), row("..########"), kStraight, kStraight},
    // 11
    {row("#####....."), row("######...."), row("######...."), row("######...."), row(".#####...."),
     row(".#####...."), row("######...."), row("######...."), row("######...."), row("#####.....")},
    // 12: the corner patch of a junction
    {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, row("#........."), row("##........"), row("###......."),
     row("####......")},
    // 13
    {row("...####..."), row("...####..."), kFull, kFull, kFull, kFull, kFull, kFull, kEmpty, kEmpty},
    // 14
    {row("...####..."), row("...####..."), kFull, kFull, kFull, kFull, kFull, kFull, row("...####..."),
     row("...####...")},
}};

// With i to the right and j upwards, orientation 0 shows the drawing upright, its row 0 at j = 9,
// and each further step turns it a quarter clockwise. Cell (2, 9) reads row 0, column 2 unturned,
// but row 7, column 0 at orientation 1.
constexpr StencilCell orient(int32_t orientation, bool mirrored, int32_t i, int32_t j) {
    const int32_t last = kCellsPerTileSide - 1;
    // Just the low two bits count, so 4 acts as 0 and -1 as 3.
    const int32_t o = orientation & 3;
    const int32_t rows[4] = {last - j, last - i, j, i};
    // The column formula two turns on counts from the opposite end, so this swaps column c for 9 -
    // c and leaves the row alone. The drawing is thus mirrored first and turned afterwards.
    const int32_t oc = mirrored ? (o + 2) & 3 : o;
    const int32_t columns[4] = {i, last - j, last - i, j};
    return {rows[o], columns[oc]};
}

// Stencil 1 unturned has a gap in row 0 at columns 3-6, which is i = 3-6 at j = 9, so entries 3 to
// 6 come out as 0x1FF and the others as 0x3FF.
constexpr CellMask layMask(const Rows& rows, int32_t orientation, bool mirrored) {
    CellMask mask{};
    for (int32_t i = 0; i < kCellsPerTileSide; ++i) {
        for (int32_t j = 0; j < kCellsPerTileSide; ++j) {
            const StencilCell at = orient(orientation, mirrored, i, j);
            if ((rows[static_cast<size_t>(at.row)] >> at.column & 1u) != 0) {
                mask[static_cast<size_t>(i)] =
                    static_cast<uint16_t>(mask[static_cast<size_t>(i)] | (1u << j));
            }
        }
    }
    return mask;
}

// Every stencil at every quarter turn, plain and mirrored: index 8 x number + 2 x orientation + mirrored.
template <size_t N>
constexpr std::array<CellMask, N * 8> layAll(const std::array<Rows, N>& tables) {
    std::array<CellMask, N * 8> all{};
    for (size_t n = 0; n < N; ++n) {
        for (int32_t o = 0; o < 4; ++o) {
            for (int32_t m = 0; m < 2; ++m) {
                all[n * 8 + static_cast<size_t>(2 * o + m)] = layMask(tables[n], o, m != 0);
            }
        }
    }
    return all;
}

// These are constants with static storage, so the lookups can return references that stay valid
// for the whole run.
constexpr auto kLaidStencils = layAll(kTerrainStencils);
constexpr auto kLaidPatterns = layAll(kRoadPatterns);
constexpr CellMask kNothing{};

// Pattern 12 at orientation 5, mirrored, gives 96 + 2 + 1 = 99. Callers must check the number's
// range first, as only the orientation is wrapped here.
size_t layIndex(int32_t number, int32_t orientation, bool mirrored) {
    return static_cast<size_t>(number) * 8 + static_cast<size_t>(2 * (orientation & 3) + (mirrored ? 1 : 0));
}

// The bounds are tested before the read, so a cell off the tile counts as uncovered instead of
// indexing past the mask.
bool maskCovers(const CellMask& mask, int32_t i, int32_t j) {
    return i >= 0 && i < kCellsPerTileSide && j >= 0 && j < kCellsPerTileSide &&
           (mask[static_cast<size_t>(i)] >> j & 1u) != 0;
}

}  // namespace

// Cells are not range-checked: i = 10 at orientation 0, unmirrored, gives column 10, outside the
// drawing.
StencilCell orientStencilCell(int32_t orientation, bool mirrored, int32_t i, int32_t j) {
    return orient(orientation, mirrored, i, j);
}

const CellMask& terrainStencilMask(int32_t stencil, int32_t orientation, bool mirrored) {
    if (stencil < 0 || stencil >= kTerrainStencilCount) {
        return kNothing;
    }
    return kLaidStencils[layIndex(stencil, orientation, mirrored)];
}

const CellMask& roadPatternMask(int32_t pattern, int32_t orientation, bool mirrored) {
    if (pattern < 0 || pattern >= kRoadPatternCount) {
        return kNothing;
    }
    return kLaidPatterns[layIndex(pattern, orientation, mirrored)];
}

// Asks for one cell at a time; code that visits a whole tile can fetch the mask once and test its
// bits.
bool terrainStencilCovers(int32_t stencil, int32_t orientation, bool mirrored, int32_t i, int32_t j) {
    return maskCovers(terrainStencilMask(stencil, orientation, mirrored), i, j);
}

bool roadPatternCovers(int32_t pattern, int32_t orientation, bool mirrored, int32_t i, int32_t j) {
    return maskCovers(roadPatternMask(pattern, orientation, mirrored), i, j);
}
