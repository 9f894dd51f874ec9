#pragma once
#include <array>
#include <cstdint>

/// A row and column of a 10 x 10 stencil.
struct StencilCell {
    int32_t row;
    int32_t column;
};

constexpr int32_t kCellsPerTileSide = 10;
constexpr int32_t kTerrainStencilCount = 6;
constexpr int32_t kRoadPatternCount = 15;
/// The road pattern that fills the inside of a corner where two roads meet.
constexpr int32_t kJunctionPatchPattern = 12;

/// Where cell (i, j) of a tile (i along x, j along y) looks in a stencil laid with the given quarter turn
/// and mirror.
StencilCell orientStencilCell(int32_t orientation, bool mirrored, int32_t i, int32_t j);

/// The cells of a tile that a stencil covers once laid: bit j of entry i is cell (i, j).
using CellMask = std::array<uint16_t, kCellsPerTileSide>;

/// The cells a terrain stencil covers at that orientation; unknown stencils cover nothing.
const CellMask& terrainStencilMask(int32_t stencil, int32_t orientation, bool mirrored);
/// The cells a road pattern covers at that orientation; unknown patterns cover nothing.
const CellMask& roadPatternMask(int32_t pattern, int32_t orientation, bool mirrored);

/// Whether a terrain stencil gives the tile's own kind to cell (i, j); unknown stencils cover nothing.
bool terrainStencilCovers(int32_t stencil, int32_t orientation, bool mirrored, int32_t i, int32_t j);
/// Whether a road pattern lays its road on cell (i, j); unknown patterns cover nothing.
bool roadPatternCovers(int32_t pattern, int32_t orientation, bool mirrored, int32_t i, int32_t j);
