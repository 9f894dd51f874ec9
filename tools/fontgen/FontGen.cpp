// fontgen: draws the three bitmap fonts of 3-D text from TrueType faces into BMP pictures.
//
//   fontgen <output folder> <face of font 0> <face of font 1> <face of font 2> [--show]
//
// Each font becomes "<number>.bmp": black glyphs on a white ground, 32 cells to a row, each cell as wide as
// its glyph's advance and as high as the font's row, the baseline `ascent` rows below the cell's top.
// Glyphs are rendered without anti-aliasing: the renderer keys the picture on black, so every pixel must be
// either stroke or ground. --show also prints the pictures as text, for tuning.
#include "engine/BitmapFontLayout.h"
#include "platform/BmpWriter.h"
#include "platform/Files.h"
#include "tools/common/ToolArguments.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace layout = engine::bitmapfont;

/// Pixel size of each font's face, chosen so that capitals fill the ascent and glyphs fit their cells.
constexpr int kPixelSizes[layout::kFontCount] = {11, 10, 12};
/// A glyph too tall for its cell (accented capitals above the ascent) is drawn smaller by up to this many
/// pixel sizes, then cut to the cell.
constexpr int kMostShrink = 3;
/// A glyph too wide for its cell is narrowed in steps of 1/32 of its width (16.16 fixed point), by up to a
/// quarter.
constexpr FT_Fixed kNarrowingStep = 0x10000 / 32;
constexpr int kMostNarrowing = 8;

/// The Western code page's characters above 127 that the fonts carry and that differ from Latin-1.
uint32_t unicodeOf(int code) {
    switch (code) {
        case 149:
            return 0x2022;  // bullet
        case 159:
            return 0x0178;  // Y with diaeresis
        default:
            return static_cast<uint32_t>(code);
    }
}

/// A one-bit canvas: true is stroke (black), false ground (white).
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<bool> ink;

    Canvas(int w, int h) : width(w), height(h), ink(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    void set(int x, int y) {
        ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = true;
    }
    bool at(int x, int y) const {
        return ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

struct Cell {
    int left, top, width, height, ascent;
};

bool inkAt(const FT_Bitmap& bitmap, int row, int column) {
    return (bitmap.buffer[row * bitmap.pitch + column / 8] & (0x80 >> (column % 8))) != 0;
}

/// The columns of a monochrome bitmap that hold ink (a bitmap may carry blank columns at its sides).
struct InkColumns {
    int first = 0;
    int width = 0;
};

InkColumns inkColumns(const FT_Bitmap& bitmap) {
    int first = static_cast<int>(bitmap.width);
    int last = -1;
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
            if (inkAt(bitmap, row, column)) {
                first = std::min(first, column);
                last = std::max(last, column);
            }
        }
    }
    return last < 0 ? InkColumns{} : InkColumns{first, last - first + 1};
}

/// Whether a rendered glyph fits its cell with a column to spare, so that neighbours never touch.
bool fits(const FT_GlyphSlot slot, const Cell& cell) {
    const int top = cell.ascent - slot->bitmap_top;
    return inkColumns(slot->bitmap).width < cell.width && top >= 0 &&
           top + static_cast<int>(slot->bitmap.rows) <= cell.height;
}

/// Renders a glyph at the largest size from `size` down that fits its cell (the smallest when none does).
/// A glyph too wide for its cell is first drawn narrower at its own size, so that capitals keep their
/// height.
bool renderToFit(FT_Face face, FT_UInt index, int size, const Cell& cell) {
    for (const int smallest = size - kMostShrink; size >= smallest; --size) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        for (int narrowing = 0; narrowing <= kMostNarrowing; ++narrowing) {
            FT_Matrix matrix{0x10000 - narrowing * kNarrowingStep, 0, 0, 0x10000};
            FT_Set_Transform(face, &matrix, nullptr);
            if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
                return false;
            }
            if (fits(face->glyph, cell)) {
                return true;
            }
        }
    }
    return true;
}

/// Copies a rendered monochrome glyph into its cell, centred in the cell's width: the table's widths, not
/// the face's own bearings, space the text, so every pair of neighbours has the same kind of gap. The
/// spare column goes to the right; a glyph wider than its cell is cut there.
void placeGlyph(const FT_GlyphSlot slot, const Cell& cell, Canvas& canvas) {
    const FT_Bitmap& bitmap = slot->bitmap;
    const InkColumns ink = inkColumns(bitmap);
    const int left = std::max(0, (cell.width - ink.width) / 2);
    const int top = cell.ascent - slot->bitmap_top;
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        const int y = top + row;
        if (y < 0 || y >= cell.height) {
            continue;
        }
        for (int column = ink.first; column < ink.first + ink.width; ++column) {
            const int x = left + column - ink.first;
            if (x < cell.width && inkAt(bitmap, row, column)) {
                canvas.set(cell.left + x, cell.top + y);
            }
        }
    }
}

bool drawFont(FT_Library library, int font, const char* facePath, Canvas& canvas) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, facePath, 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", facePath);
        return false;
    }
    const layout::FontMetrics& metrics = layout::kMetrics[static_cast<size_t>(font)];
    bool ok = true;
    for (int code = layout::kFirstCode + 1; code <= 255; ++code) {
        if (!layout::hasGlyph(code)) {
            continue;
        }
        const Cell cell{layout::glyphX(font, code), layout::glyphRow(code) * metrics.rowHeight,
                        layout::advance(font, code), metrics.rowHeight, metrics.ascent};
        const FT_UInt index = FT_Get_Char_Index(face, unicodeOf(code));
        if (index == 0 || !renderToFit(face, index, kPixelSizes[font], cell)) {
            std::fprintf(stderr, "fontgen: %s has no glyph for code %d\n", facePath, code);
            ok = false;
            continue;
        }
        placeGlyph(face->glyph, cell, canvas);
    }
    FT_Done_Face(face);
    return ok;
}

/// A bottom-up one-bit BMP: palette entry 0 black (stroke), 1 white (ground).
std::vector<uint8_t> encodeBmp(const Canvas& canvas) {
    const uint32_t stride = platform::bmpRowBytes(canvas.width, 1);
    std::vector<uint8_t> out = platform::bmpHeaders(canvas.width, canvas.height, 1, 2);
    out.insert(out.end(), {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00});
    for (int y = canvas.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < canvas.width; ++x) {
            if (!canvas.at(x, y)) {
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

/// Writes through a temporary file so that a failed run never leaves a half-written picture.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!platform::writeWholeFile(path, bytes)) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

void show(const Canvas& canvas) {
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            std::putchar(canvas.at(x, y) ? '#' : '.');
        }
        std::putchar('\n');
    }
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: fontgen <output folder> <face 0> <face 1> <face 2> [--show]\n"
        "Draws the three bitmap fonts of 3-D text from the TrueType faces into the folder as 30000.bmp to\n"
        "30002.bmp; --show also prints each picture.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage, {{"--show"}})) {
        return *answered;
    }
    if (argc < 2 + layout::kFontCount) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const bool showPictures =
        argc > 2 + layout::kFontCount && std::strcmp(argv[2 + layout::kFontCount], "--show") == 0;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: FreeType did not start\n");
        return 1;
    }
    bool ok = true;
    for (int font = 0; font < layout::kFontCount; ++font) {
        Canvas canvas(layout::pictureWidth(font), layout::pictureHeight(font));
        ok = drawFont(library, font, argv[2 + font], canvas) && ok;
        if (showPictures) {
            show(canvas);
        }
        const std::string path =
            std::string(argv[1]) + "/" + std::to_string(layout::kFirstPicture + font) + ".bmp";
        ok = writeFile(path, encodeBmp(canvas)) && ok;
    }
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
