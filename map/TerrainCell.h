#pragma once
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

/// The codes heightCodeFor gives for many heights of one height unit, by multiplications instead of its two
/// divisions: the products stray from the quotients by far less than a millionth of a code, so a product
/// that lies farther than that from a whole code (or from either end of the range) truncates to the same
/// code, and only the rest are divided.
class HeightCoder {
public:
    explicit HeightCoder(float heightUnit)
        : heightUnit_(heightUnit), perHeightUnit_(1.0 / static_cast<double>(heightUnit)) {}

    int32_t code(float metres) const {
        const double scaled =
            (static_cast<double>(metres) * perHeightUnit_ + kHeightCodeFloor) * kCodesPerHeightUnit;
        if (scaled > kSafeMargin && scaled < kCodeRange - kSafeMargin) {
            const auto whole = static_cast<int32_t>(scaled);
            const double fraction = scaled - whole;
            if (fraction > kSafeMargin && fraction < 1.0 - kSafeMargin) {
                return whole;
            }
        }
        return heightCodeFor(metres, heightUnit_);
    }

private:
    static constexpr double kCodeRange = 1024.0;
    static constexpr double kCodesPerHeightUnit = kCodeRange / kHeightCodeSpan;
    static constexpr double kSafeMargin = 1e-6;

    float heightUnit_;
    double perHeightUnit_;
};

/// Metres above the map datum of a height code.
inline float heightOfCode(int32_t code, float heightUnit) {
    return (static_cast<float>(code) * 57.0f / 1023.0f - 3.0f) * heightUnit;
}
