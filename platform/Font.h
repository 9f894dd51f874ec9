#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Rect.h"
#include "platform/Surface.h"

namespace platform {

/// One face at one size for 2-D text. Characters are bytes of the Western code page (1252); text is drawn
/// without smoothing in one pixel value, so that drawn text is the same bits on every pixel format.
class Font {
public:
    /// Opens the face that a layout names ("MS Sans Serif", "Arial", "Courier New", or any other, which
    /// falls back to the first) at a height in pixels (negative: the character height without leading)
    /// and a weight (600 and more draws bold); null when no font file can be read.
    static std::unique_ptr<Font> open(const std::string& face, int height, int weight);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Width in pixels of the text as drawText sets it.
    int textWidth(const char* text, size_t length) const;
    /// Pixels from the baseline up to the top of the tallest character.
    int ascent() const;
    /// Pixels from the baseline down to the bottom of the lowest character.
    int descent() const;
    /// Draws the text with its left end at x and its baseline on row `baseline`, inside the clip only.
    void drawText(Surface& target, int x, int baseline, const char* text, size_t length, uint16_t pixel,
                  const Rect& clip) const;

private:
    struct Face;
    explicit Font(std::unique_ptr<Face> face);
    std::unique_ptr<Face> face_;
};

/// The Unicode character of a code page 1252 byte; 0 for the bytes that stand for no character.
uint32_t unicodeOfWesternByte(uint8_t byte);

}  // namespace platform
