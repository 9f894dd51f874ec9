#pragma once
// The fixed tables of the random map generator: the eight grid steps, the road pieces by the directions a
// road runs on, the pavement of town blocks and the wall and hedge pieces with their turnings.
#include <array>
#include <cstdint>

namespace mapgen {

/// One step on the generator's grids: x grows eastwards, y northwards.
struct GridStep {
    int32_t dx;
    int32_t dy;
};

/// Directions 0-7: north, north-east, east, south-east, south, south-west, west, north-west.
inline constexpr std::array<GridStep, 8> kNeighbourSteps = {
    {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};

/// The directions bit set of each road piece 1-50 (bit k for direction k); entry 0 is unused.
inline constexpr std::array<uint8_t, 51> kRoadPieceLinks = {
    0,
    0x11, 0x44, 0x22, 0x88, 0x21, 0x84, 0x12, 0x48, 0x09, 0x24,  // 1-10
    0x90, 0x42, 0x13, 0x91, 0x19, 0x31, 0xC4, 0x46, 0x64, 0x4C,  // 11-20
    0x33, 0x99, 0xCC, 0x66, 0x15, 0x51, 0x45, 0x54, 0x55, 0x89,  // 21-30
    0x8C, 0xC8, 0x98, 0x23, 0x26, 0x62, 0x32, 0xA2, 0x2A, 0x8A,  // 31-40
    0xA8, 0xAA, 0x14, 0x05, 0x41, 0x50, 0xA0, 0x28, 0x0A, 0x82,  // 41-50
};

/// The road piece (1-50) of each set of directions a road runs on, 0 where no piece has that set.
inline constexpr std::array<uint8_t, 256> kRoadShapeByMask = [] {
    std::array<uint8_t, 256> table{};
    for (uint8_t piece = 1; piece < kRoadPieceLinks.size(); ++piece) {
        table[kRoadPieceLinks[piece]] = piece;
    }
    return table;
}();

/// Road codes: piece + 44 on a dirt road, piece + 95 on a paved one.
inline constexpr int32_t kDirtRoadCodeBase = 44;
inline constexpr int32_t kPavedRoadCodeBase = 95;

/// The pavement tile of a town block by the sides it joins (1 north, 2 east, 4 south, 8 west).
inline constexpr std::array<uint8_t, 16> kPavementByMask = {58, 58, 58, 52, 58, 47, 49, 53,
                                                            58, 51, 48, 56, 50, 55, 54, 57};

/// A wall or hedge piece: w x h tiles (w west to east, h south to north) and its wall codes, row 0 the
/// northern row, cell 0 the western one; 0 lays nothing.
struct WallPiece {
    int32_t width;
    int32_t height;
    uint8_t rows[4][4];
};

inline constexpr std::array<WallPiece, 17> kWallPieces = {{
    {4, 1, {{101, 101, 101, 101}}},
    {3, 1, {{101, 101, 101}}},
    {2, 1, {{101, 101}}},
    {1, 1, {{101}}},
    {2, 2, {{122, 101}, {100, 0}}},
    {4, 2, {{0, 109, 107, 0}, {102, 0, 0, 103}}},
    {2, 1, {{101, 107}}},
    {3, 3, {{122, 101, 125}, {100, 0, 0}, {123, 101, 124}}},
    {1, 1, {{103}}},
    {2, 2, {{103, 0}, {0, 103}}},
    {3, 3, {{103, 0, 0}, {0, 103, 0}, {0, 0, 103}}},
    {4, 4, {{103, 0, 0, 0}, {0, 103, 0, 0}, {0, 0, 103, 0}, {0, 0, 0, 103}}},
    {3, 3, {{103, 0, 102}, {0, 119, 0}, {0, 0, 103}}},
    {3, 2, {{0, 100, 0}, {101, 114, 101}}},
    {3, 2, {{0, 127, 0}, {102, 0, 103}}},
    {3, 2, {{122, 101, 125}, {100, 0, 100}}},
    {3, 2, {{103, 0, 0}, {0, 110, 0}}},
}};

inline constexpr int32_t kFirstWallCode = 100;
inline constexpr int32_t kWallCodes = 30;
/// A hedge piece is the wall piece's code plus this.
inline constexpr int32_t kHedgeCodeOffset = 31;

/// Each wall code 100-129 after one quarter turn clockwise.
inline constexpr std::array<uint8_t, kWallCodes> kWallQuarterTurn = {
    101, 100, 103, 102, 105, 106, 107, 104, 109, 110, 111, 108, 115, 114, 112, 113,
    116, 119, 120, 118, 117, 121, 125, 122, 123, 124, 129, 126, 127, 128};

/// The wall code laid in an orientation of 0-3 quarter turns.
constexpr int32_t turnedWallCode(int32_t code, int32_t orientation) {
    for (int32_t turn = 0; turn < orientation; ++turn) {
        code = kWallQuarterTurn[static_cast<size_t>(code - kFirstWallCode)];
    }
    return code;
}

}  // namespace mapgen
