/*
 * Scales a 16-bit picture into the window's pixels through a colour table and two lists of sample
 * positions. rebuildTable fills the table, place works out the viewport and the lists, and both
 * must have run before convert writes anything. convert maps a changed picture rectangle to window
 * pixels and has its rows written at the window's pixel size. The pointer mappings rest on the
 * same viewport, so a click lands on the pixel shown there.
 */
#include "platform/ScreenConverter.h"

#include <algorithm>
#include <cstring>

#include "platform/PixelPacking.h"

namespace platform {

namespace {

// The picture pixel shown at the middle of each of `shown` window pixels spanning `size` picture pixels,
// as a texture sampled to the nearest pixel shows it.
std::vector<int> nearestSamples(int size, int shown) {
    // The midpoint (i + 0.5) * size / shown is kept in whole numbers by doubling both sides: size
    // 2 and shown 3 give 0, 1, 1. The results never fall and stay below size, which the binary
    // search in firstShowing and the unchecked row reads depend on.
    std::vector<int> samples(static_cast<size_t>(std::max(0, shown)));
    for (int i = 0; i < shown; ++i) {
        samples[static_cast<size_t>(i)] =
            static_cast<int>((2 * static_cast<int64_t>(i) + 1) * size / (2 * static_cast<int64_t>(shown)));
    }
    return samples;
}

// The first of the window pixels (offset from the viewport's edge) that shows picture pixel `at` or one
// after it.
int firstShowing(const std::vector<int>& samples, int at) {
    return static_cast<int>(std::lower_bound(samples.begin(), samples.end(), at) - samples.begin());
}

template <typename Pixel>
Pixel* windowRow(const WindowPixels& to, int y) {
    return reinterpret_cast<Pixel*>(static_cast<uint8_t*>(to.pixels) + static_cast<ptrdiff_t>(y) * to.pitch);
}

template <typename Pixel>
void convertRow(const uint16_t* __restrict in, Pixel* __restrict out, int count,
                const uint32_t* __restrict table) {
    for (int x = 0; x < count; ++x) {
        out[x] = static_cast<Pixel>(table[in[x]]);
    }
}

template <typename Pixel>
void convertScaledRow(const uint16_t* __restrict in, const int* __restrict columns, Pixel* __restrict out,
                      int count, const uint32_t* __restrict table) {
    for (int x = 0; x < count; ++x) {
        out[x] = static_cast<Pixel>(table[in[columns[x]]]);
    }
}

}  // namespace

void ScreenConverter::rebuildTable(const PixelFormat& format, const uint16_t ramp[256],
                                   const ColourMap& map) {
    table_.resize(65536);
    for (uint32_t p = 0; p < 65536; ++p) {
        uint32_t c = unpackPixel(format, static_cast<uint16_t>(p));
        table_[p] =
            map(static_cast<uint8_t>(ramp[c >> 16 & 0xFF] >> 8),
                static_cast<uint8_t>(ramp[c >> 8 & 0xFF] >> 8), static_cast<uint8_t>(ramp[c & 0xFF] >> 8));
    }
    // Black skips the ramp, so the borders stay black even when the ramp lifts its lowest entry.
    black_ = map(0, 0, 0);
}

bool ScreenConverter::place(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
    Rect fit;
    if (pictureWidth > 0 && pictureHeight > 0 && windowWidth > 0 && windowHeight > 0) {
        int64_t pw = pictureWidth;
        int64_t ph = pictureHeight;
        int w = windowWidth;
        int h = windowHeight;
        // Cross-multiplying compares the shapes without fractions. A 640x480 picture in a
        // 1920x1080 window gives 691200 against 921600, so the full height is used, w becomes
        // 691200 / 480 = 1440 and left becomes 240.
        if (pw * windowHeight > ph * windowWidth) {
            h = static_cast<int>(ph * windowWidth / pw);
        } else {
            w = static_cast<int>(pw * windowHeight / ph);
        }
        fit.left = (windowWidth - w) / 2;
        fit.top = (windowHeight - h) / 2;
        fit.right = fit.left + w;
        fit.bottom = fit.top + h;
    }
    if (fit == viewport_ && pictureWidth == pictureWidth_ && pictureHeight == pictureHeight_) {
        return false;
    }
    viewport_ = fit;
    pictureWidth_ = pictureWidth;
    pictureHeight_ = pictureHeight;
    columns_ = nearestSamples(pictureWidth, fit.width());
    rows_ = nearestSamples(pictureHeight, fit.height());
    return true;
}

Rect ScreenConverter::convert(const Surface& picture, const Rect& changed, const WindowPixels& to) const {
    // The sample lists fit only the sizes given to place: another picture size would read the
    // wrong pixels, and a smaller window would be written past its edge.
    if (table_.empty() || viewport_.empty() || picture.width != pictureWidth_ ||
        picture.height != pictureHeight_ || viewport_.right > to.width || viewport_.bottom > to.height) {
        return {};
    }
    Rect r = changed.intersected({0, 0, picture.width, picture.height});
    if (r.empty()) {
        return {};
    }
    // Both edges go through the same search, so neighbouring changes meet without gap or overlap.
    // With 4 columns shown on 2, the samples are 1 and 3, and a change to column 2 alone gives
    // equal left and right edges: an empty target, as that column is not shown.
    Rect target{viewport_.left + firstShowing(columns_, r.left), viewport_.top + firstShowing(rows_, r.top),
                viewport_.left + firstShowing(columns_, r.right),
                viewport_.top + firstShowing(rows_, r.bottom)};
    if (target.empty()) {
        return {};
    }
    if (to.bytesPerPixel == 4) {
        convertRows<uint32_t>(picture, target, to);
    } else if (to.bytesPerPixel == 2) {
        convertRows<uint16_t>(picture, target, to);
    } else {
        return {};
    }
    return target;
}

template <typename Pixel>
void ScreenConverter::convertRows(const Surface& picture, const Rect& target, const WindowPixels& to) const {
    const uint32_t* table = table_.data();
    const int* columns = columns_.data() + (target.left - viewport_.left);
    const int width = target.width();
    // At equal widths each sample equals its own index, so a row can be read straight through from
    // columns[0].
    const bool unscaled = viewport_.width() == pictureWidth_;
    int shownRow = -1;
    for (int y = target.top; y < target.bottom; ++y) {
        Pixel* out = windowRow<Pixel>(to, y) + target.left;
        int sourceRow = rows_[static_cast<size_t>(y - viewport_.top)];
        // The row above can be copied because this same call has just written it; starting
        // shownRow at -1 makes the first row convert in full.
        if (sourceRow == shownRow) {
            // A picture row shown on several window rows is converted once.
            std::memcpy(out, windowRow<Pixel>(to, y - 1) + target.left,
                        static_cast<size_t>(width) * sizeof(Pixel));
            continue;
        }
        shownRow = sourceRow;
        const uint16_t* in = picture.row(sourceRow);
        if (unscaled) {
            convertRow(in + columns[0], out, width, table);
        } else {
            convertScaledRow(in, columns, out, width, table);
        }
    }
}

void ScreenConverter::clearBorders(const WindowPixels& to) const {
    const Rect window{0, 0, to.width, to.height};
    // With no viewport, the zero rectangle makes the second border the whole window.
    const Rect& v = viewport_.empty() ? Rect{0, 0, 0, 0} : viewport_;
    const Rect borders[] = {{0, 0, to.width, v.top},
                            {0, v.bottom, to.width, to.height},
                            {0, v.top, v.left, v.bottom},
                            {v.right, v.top, to.width, v.bottom}};
    for (const Rect& b : borders) {
        Rect r = b.intersected(window);
        if (r.empty()) {
            continue;
        }
        if (to.bytesPerPixel == 4) {
            fillRect<uint32_t>(r, to);
        } else if (to.bytesPerPixel == 2) {
            fillRect<uint16_t>(r, to);
        }
    }
}

template <typename Pixel>
void ScreenConverter::fillRect(const Rect& r, const WindowPixels& to) const {
    for (int y = r.top; y < r.bottom; ++y) {
        Pixel* out = windowRow<Pixel>(to, y);
        std::fill(out + r.left, out + r.right, static_cast<Pixel>(black_));
    }
}

void ScreenConverter::windowToPicture(int wx, int wy, int& x, int& y) const {
    if (viewport_.empty()) {
        x = std::clamp(wx, 0, std::max(0, pictureWidth_ - 1));
        y = std::clamp(wy, 0, std::max(0, pictureHeight_ - 1));
        return;
    }
    // Positions on the borders are pulled to the nearest viewport edge, which keeps the index
    // inside the list.
    x = columns_[static_cast<size_t>(std::clamp(wx - viewport_.left, 0, viewport_.width() - 1))];
    y = rows_[static_cast<size_t>(std::clamp(wy - viewport_.top, 0, viewport_.height() - 1))];
}

void ScreenConverter::pictureToWindow(int x, int y, int& wx, int& wy) const {
    if (viewport_.empty()) {
        wx = x;
        wy = y;
        return;
    }
    // The midpoint formula with the sizes swapped: for a picture 320 wide shown 640 wide, x = 1
    // gives 3 * 640 / 640 = 3, which maps back to 1.
    wx = viewport_.left +
         static_cast<int>((2 * static_cast<int64_t>(x) + 1) * viewport_.width() / (2 * pictureWidth_));
    wy = viewport_.top +
         static_cast<int>((2 * static_cast<int64_t>(y) + 1) * viewport_.height() / (2 * pictureHeight_));
}

}  // namespace platform
