#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Rect.h"
#include "platform/Surface.h"

namespace platform {

/// The pixels of the window as the system lends them for one present. Not owned.
struct WindowPixels {
    void* pixels = nullptr;
    int pitch = 0;  ///< bytes from one row to the next
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;  ///< 2 or 4
};

/// Turns the 16-bit screen buffer into the window's own pixels in one pass: a table maps every 16-bit
/// value straight to the window's pixel with the gamma ramp folded in, and the picture is scaled to the
/// nearest pixel into the largest centred rectangle of its shape that the window holds.
class ScreenConverter {
public:
    /// The window's pixel value of an 8-bit red, green and blue.
    using ColourMap = std::function<uint32_t(uint8_t red, uint8_t green, uint8_t blue)>;

    /// Rebuilds the table for the buffer's format, the ramp and the window's pixel format.
    void rebuildTable(const PixelFormat& format, const uint16_t ramp[256], const ColourMap& map);
    /// Places a picture of the size in a window of the size; true when that changed the placement.
    bool place(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);
    /// Where the picture lies in the window.
    const Rect& viewport() const { return viewport_; }

    /// Converts the changed rectangle of the picture into the window; returns the window pixels written.
    Rect convert(const Surface& picture, const Rect& changed, const WindowPixels& to) const;
    /// Paints the window outside the picture black.
    void clearBorders(const WindowPixels& to) const;

    /// The picture pixel shown at a window pixel, clamped to the picture.
    void windowToPicture(int wx, int wy, int& x, int& y) const;
    /// The window pixel in the middle of where a picture pixel shows.
    void pictureToWindow(int x, int y, int& wx, int& wy) const;

private:
    template <typename Pixel>
    void convertRows(const Surface& picture, const Rect& target, const WindowPixels& to) const;
    template <typename Pixel>
    void fillRect(const Rect& r, const WindowPixels& to) const;

    std::vector<uint32_t> table_;
    uint32_t black_ = 0;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    Rect viewport_;
    std::vector<int> columns_;  // the picture column each viewport column shows
    std::vector<int> rows_;     // the picture row each viewport row shows
};

}  // namespace platform
