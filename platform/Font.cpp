/*
 * Measures and draws code page 1252 text with SDL_ttf. Both paths first turn the bytes into UTF-8;
 * drawText then looks the text up among the renderings kept in its Face, renders it on a miss, and
 * sets the inked pixels that fall inside the clip. The pixel value is applied only while copying,
 * so one rendering serves every colour. Each opened font holds one TTF_Init, given back when its
 * Face is destroyed.
 */
#include "platform/Font.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CodePage1252.h"

namespace platform {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation/";

// Bytes without a character are dropped, zero among them, so the result is not cut short when
// passed on as a C string.
std::string toUtf8(const char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = unicodeOfWesternByte(static_cast<uint8_t>(text[i]));
        if (c != 0) {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::string fontFile(const std::string& face, int weight) {
    bool bold = weight >= 600;
    std::string family = face == "Courier New" ? "LiberationMono" : "LiberationSans";
    return std::string(kFontFolder) + family + (bold ? "-Bold.ttf" : "-Regular.ttf");
}

}  // namespace

/// A text as the face renders it: one byte a pixel, not 0 where there is ink.
struct Ink {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint8_t> pixels;
};

/// Texts kept rendered: screens draw the same labels, rows and help lines frame after frame.
constexpr size_t kKeptTexts = 1024;

struct Font::Face {
    TTF_Font* font = nullptr;
    std::unordered_map<std::string, Ink> rendered;  // by the text in UTF-8; emptied when full
    ~Face() {
        // TTF_Init counts its calls, so each Face undoes exactly one, and only after its font is
        // closed.
        if (font != nullptr) {
            TTF_CloseFont(font);
            TTF_Quit();
        }
    }
};

uint32_t unicodeOfWesternByte(uint8_t byte) {
    if (byte < 0x20 || byte == 0x7F) {
        return 0;
    }
    return unicodeOf1252(byte);
}

std::unique_ptr<Font> Font::open(const std::string& face, int height, int weight) {
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "velmora: no font renderer: %s\n", TTF_GetError());
        return nullptr;
    }
    std::string file = fontFile(face, weight);
    // The sign is dropped: -13 and 13 both open at size 13, and 0 falls back to 12.
    int size = height < 0 ? -height : height;
    TTF_Font* font = TTF_OpenFont(file.c_str(), size > 0 ? size : 12);
    if (font == nullptr) {
        std::fprintf(stderr, "velmora: cannot open the font %s: %s\n", file.c_str(), TTF_GetError());
        // No Face owns the TTF_Init yet, so this path must undo it itself.
        TTF_Quit();
        return nullptr;
    }
    // The layouts were measured with unkerned, unsmoothed text.
    TTF_SetFontKerning(font, 0);
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    auto owned = std::make_unique<Face>();
    owned->font = font;
    return std::unique_ptr<Font>(new Font(std::move(owned)));
}

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {}

Font::~Font() = default;

int Font::textWidth(const char* text, size_t length) const {
    std::string utf8 = toUtf8(text, length);
    int width = 0;
    if (utf8.empty() || TTF_SizeUTF8(face_->font, utf8.c_str(), &width, nullptr) != 0) {
        return 0;
    }
    return width;
}

int Font::ascent() const {
    return TTF_FontAscent(face_->font);
}

int Font::descent() const {
    // SDL_ttf gives the descent as a negative offset from the baseline, so -3 becomes 3.
    return -TTF_FontDescent(face_->font);
}

void Font::drawText(Surface& target, int x, int baseline, const char* text, size_t length, uint16_t pixel,
                    const Rect& clip) const {
    // Cutting the clip to the surface here lets the loops below test against limit alone.
    Rect limit = clip.intersected({0, 0, target.width, target.height});
    int top = baseline - ascent();
    // A text that cannot reach the clip is not rendered at all (twice the face's height is ample).
    if (x >= limit.right || top >= limit.bottom || top + 2 * TTF_FontHeight(face_->font) <= limit.top) {
        return;
    }
    std::string utf8 = toUtf8(text, length);
    if (utf8.empty()) {
        return;
    }
    // face_ points to a non-const Face, so this const method can still add to the kept renderings.
    auto kept = face_->rendered.find(utf8);
    if (kept == face_->rendered.end()) {
        SDL_Surface* glyphs =
            TTF_RenderUTF8_Solid(face_->font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        if (glyphs == nullptr) {
            return;
        }
        Ink ink{glyphs->w, glyphs->h, glyphs->pitch, {}};
        const auto* first = static_cast<const uint8_t*>(glyphs->pixels);
        // Whole rows are copied, padding included, because the surface is freed next; rows must
        // therefore be stepped by pitch, not width.
        ink.pixels.assign(first, first + static_cast<ptrdiff_t>(glyphs->h) * glyphs->pitch);
        SDL_FreeSurface(glyphs);
        // Clearing comes before the insertion, so the entry about to be drawn survives: with 1024
        // texts kept, the next new one leaves just itself.
        if (face_->rendered.size() >= kKeptTexts) {
            face_->rendered.clear();
        }
        kept = face_->rendered.emplace(std::move(utf8), std::move(ink)).first;
    }
    const Ink& ink = kept->second;
    for (int row = 0; row < ink.height; ++row) {
        int y = top + row;
        if (y < limit.top || y >= limit.bottom) {
            continue;
        }
        const uint8_t* line = ink.pixels.data() + static_cast<ptrdiff_t>(row) * ink.pitch;
        uint16_t* out = target.row(y);
        for (int col = 0; col < ink.width; ++col) {
            // With x = -3 and limit.left = 0, columns 0 to 2 are skipped and column 3 lands on
            // pixel 0.
            if (line[col] != 0 && x + col >= limit.left && x + col < limit.right) {
                out[x + col] = pixel;
            }
        }
    }
}

}  // namespace platform
