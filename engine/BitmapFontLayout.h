#pragma once
#include <array>
#include <cstdint>

// The layout of the three bitmap fonts of 3-D text: which codes have glyphs, how wide each glyph is, where
// it sits in its font picture. The font generator draws the pictures to this layout and the renderer reads
// them with it, so both take it from here.
namespace engine::bitmapfont {

inline constexpr int kFontCount = 3;
/// Picture number of font 0; fonts 1 and 2 follow it.
inline constexpr int kFirstPicture = 30000;
/// Codes below this are never drawn.
inline constexpr int kFirstCode = 32;
inline constexpr int kCodeCount = 256 - kFirstCode;
inline constexpr int kGlyphsPerRow = 32;

/// The vertical layout of a font; `fixedWidth` is 0 for the proportional fonts.
struct FontMetrics {
    int ascent;     // pixels above the baseline
    int rowHeight;  // height of one row of glyph cells
    int fixedWidth;
};

inline constexpr std::array<FontMetrics, kFontCount> kMetrics = {{{8, 15, 0}, {8, 12, 0}, {10, 14, 7}}};

/// Glyph widths of the proportional fonts 0 and 1 by code from 32; 0 means the code has no glyph.
inline constexpr std::array<std::array<uint8_t, kCodeCount>, 2> kWidths = {{
    {
        6,  4, 7, 11, 8, 13, 10, 4,  6, 6, 8, 8, 4, 7,  4, 7,  // 32-47
        8,  5, 8, 8,  8, 8,  8,  8,  8, 8, 4, 4, 6, 7,  6, 7,  // 48-63
        12, 8, 9, 7,  9, 7,  6,  9,  9, 4, 6, 8, 6, 12, 9, 9,  // 64-79
        8,  9, 8, 7,  6, 9,  8,  12, 8, 8, 8, 5, 7, 5,  8, 6,  // 80-95
        6,  8, 8, 7,  8, 8,  6,  8,  8, 4, 5, 7, 4, 12, 8, 8,  // 96-111
        8,  8, 6, 7,  6, 8,  7,  11, 7, 8, 7, 6, 4, 6,  9, 0,  // 112-127
        0,  0, 0, 0,  0, 0,  0,  0,  0, 0, 0, 0, 0, 0,  0, 0,  // 128-143
        0,  0, 0, 0,  0, 7,  0,  0,  0, 0, 0, 0, 0, 0,  0, 6,  // 144-159
        0,  4, 0, 0,  0, 0,  0,  0,  0, 0, 0, 0, 0, 0,  0, 0,  // 160-175
        5,  0, 0, 0,  0, 0,  0,  0,  0, 0, 0, 0, 0, 0,  0, 7,  // 176-191
        6,  6, 6, 6,  6, 6,  0,  7,  6, 6, 6, 6, 4, 4,  4, 4,  // 192-207
        0,  9, 9, 9,  9, 9,  9,  0,  8, 8, 8, 8, 8, 0,  0, 7,  // 208-223
        8,  8, 8, 8,  8, 8,  0,  7,  8, 8, 8, 8, 4, 4,  6, 6,  // 224-239
        0,  8, 8, 8,  8, 8,  8,  0,  8, 8, 8, 8, 8, 0,  0, 8,  // 240-255
    },
    {
        3, 3, 5, 7, 6, 9, 8, 3, 4, 4, 7, 6, 4, 5, 3, 6,  // 32-47
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 5, 6, 5, 6,  // 48-63
        8, 7, 6, 6, 6, 5, 5, 6, 6, 3, 6, 6, 5, 8, 6, 6,  // 64-79
        6, 6, 6, 6, 6, 6, 6, 8, 6, 6, 5, 4, 6, 4, 4, 6,  // 80-95
        3, 5, 5, 5, 5, 5, 4, 5, 5, 3, 4, 5, 3, 8, 5, 5,  // 96-111
        5, 5, 5, 5, 4, 5, 6, 8, 6, 6, 5, 4, 2, 4, 6, 0,  // 112-127
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 128-143
        0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6,  // 144-159
        0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 160-175
        5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5,  // 176-191
        7, 7, 7, 7, 7, 7, 0, 6, 5, 5, 5, 5, 3, 3, 4, 4,  // 192-207
        0, 6, 6, 6, 6, 6, 6, 0, 7, 6, 6, 6, 6, 0, 0, 6,  // 208-223
        5, 5, 5, 5, 5, 5, 0, 5, 5, 5, 5, 5, 4, 3, 4, 4,  // 224-239
        0, 5, 5, 5, 5, 5, 5, 0, 6, 5, 5, 5, 5, 0, 0, 6,  // 240-255
    },
}};

/// Whether a code has a glyph of its own (the same codes in every font).
constexpr bool hasGlyph(int code) {
    return code >= kFirstCode && code <= 255 && kWidths[0][code - kFirstCode] != 0;
}

/// The pixel width a code takes in a font (fixed-width fonts count every code).
constexpr int advance(int font, int code) {
    if (kMetrics[font].fixedWidth != 0) {
        return kMetrics[font].fixedWidth;
    }
    return code >= kFirstCode && code <= 255 ? kWidths[font][code - kFirstCode] : 0;
}

namespace detail {
constexpr std::array<uint8_t, kCodeCount> buildGlyphIndex() {
    std::array<uint8_t, kCodeCount> index{};
    int next = 0;
    for (int code = kFirstCode; code <= 255; ++code) {
        if (hasGlyph(code)) {
            index[code - kFirstCode] = static_cast<uint8_t>(next++);
        }
    }
    return index;
}
}  // namespace detail

/// Glyph slot of each code; a code without a glyph shares slot 0 with the space.
inline constexpr std::array<uint8_t, kCodeCount> kGlyphIndex = detail::buildGlyphIndex();

constexpr int glyphCount() {
    int n = 0;
    for (int code = kFirstCode; code <= 255; ++code) {
        n += hasGlyph(code) ? 1 : 0;
    }
    return n;
}
inline constexpr int kGlyphCount = glyphCount();
inline constexpr int kGlyphRows = (kGlyphCount + kGlyphsPerRow - 1) / kGlyphsPerRow;

constexpr int glyphIndex(int code) {
    return code >= kFirstCode && code <= 255 ? kGlyphIndex[code - kFirstCode] : 0;
}
constexpr int glyphRow(int code) {
    return glyphIndex(code) / kGlyphsPerRow;
}
constexpr int glyphColumn(int code) {
    return glyphIndex(code) % kGlyphsPerRow;
}

namespace detail {
/// Running sums of the cell widths along each row of the proportional fonts.
constexpr std::array<std::array<uint16_t, kCodeCount>, 2> buildGlyphX() {
    std::array<std::array<uint16_t, kCodeCount>, 2> x{};
    for (int font = 0; font < 2; ++font) {
        int pen = 0;
        for (int code = kFirstCode; code <= 255; ++code) {
            if (!hasGlyph(code)) {
                continue;
            }
            if (glyphColumn(code) == 0) {
                pen = 0;
            }
            x[font][code - kFirstCode] = static_cast<uint16_t>(pen);
            pen += advance(font, code);
        }
    }
    return x;
}
inline constexpr auto kGlyphX = buildGlyphX();
}  // namespace detail

/// Left edge of a code's glyph cell in its font picture.
constexpr int glyphX(int font, int code) {
    if (kMetrics[font].fixedWidth != 0) {
        return glyphColumn(code) * kMetrics[font].fixedWidth;
    }
    return hasGlyph(code) ? detail::kGlyphX[font][code - kFirstCode] : 0;
}

/// Size of a font's picture: its widest row of cells by all its rows.
constexpr int pictureWidth(int font) {
    int widest = 0;
    for (int code = kFirstCode; code <= 255; ++code) {
        if (hasGlyph(code) && glyphX(font, code) + advance(font, code) > widest) {
            widest = glyphX(font, code) + advance(font, code);
        }
    }
    return widest;
}
constexpr int pictureHeight(int font) {
    return kGlyphRows * kMetrics[font].rowHeight;
}

static_assert(kGlyphCount == 154);

}  // namespace engine::bitmapfont
