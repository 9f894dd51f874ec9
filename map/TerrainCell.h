#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

/// One 2 m terrain cell: the terrain kind in the top 6 bits, a height code (or a bridge's deck level) in
/// the low 10 bits.
using TerrainCell = uint16_t;

constexpr int32_t kCellKindShift = 10;
constexpr uint16_t kCellCodeMask = 0x3FF;
constexpr int32_t kMaxHeightCode = 1023;
/// Height codes span this many height units, starting 3 units below the map datum.
constexpr double kHeightCodeSpan = 57.0;
constexpr double kHeightCodeFloor = 3.0;

constexpr int32_t cellKind(TerrainCell cell) {
    return cell >> kCellKindShift;
}
constexpr int32_t cellCode(TerrainCell cell) {
    return cell & kCellCodeMask;
}
constexpr TerrainCell makeCell(int32_t kind, int32_t code) {
    return static_cast<TerrainCell>(((kind & 0x3F) << kCellKindShift) | (code & kCellCodeMask));
}
constexpr TerrainCell withKind(TerrainCell cell, int32_t kind) {
    return makeCell(kind, cellCode(cell));
}

/// The code of a height in metres, clamped to 0..1023 so that it never reaches the kind bits.
inline int32_t heightCodeFor(float metres, float heightUnit) {
    const double units = static_cast<double>(metres) / static_cast<double>(heightUnit) + kHeightCodeFloor;
    if (!(units > 0.0)) {
        return 0;
    }
    if (units >= kHeightCodeSpan) {
        return kMaxHeightCode;
    }
    return static_cast<int32_t>(1024.0 * units / kHeightCodeSpan);
}

/// Height units above the map datum of a height code.
constexpr float heightUnitsOfCode(int32_t code) {
    return static_cast<float>(code) * 57.0f / 1023.0f - 3.0f;
}

/// heightUnitsOfCode of every code a cell can hold, worked out once: the ground queries read four cells a
/// call, and a division each was the slowest step.
inline constexpr std::array<float, kMaxHeightCode + 1> kHeightUnitsOfCodes = [] {
    std::array<float, kMaxHeightCode + 1> table{};
    for (int32_t code = 0; code <= kMaxHeightCode; ++code) {
        table[static_cast<size_t>(code)] = heightUnitsOfCode(code);
    }
    return table;
}();

/// Metres above the map datum of a height code.
inline float heightOfCode(int32_t code, float heightUnit) {
    const float units = code >= 0 && code <= kMaxHeightCode ? kHeightUnitsOfCodes[static_cast<size_t>(code)]
                                                            : heightUnitsOfCode(code);
    return units * heightUnit;
}
