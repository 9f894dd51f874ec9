/*
 * Converts colours between 8-bit channels and 16-bit pixels, and fills gamma tables. Packing and
 * unpacking both derive shift and loss from the format's masks on every call, so no state is kept
 * between calls.
 */
#include "platform/PixelPacking.h"

#include <bit>
#include <cmath>

namespace platform {

namespace {

int widen(uint16_t pixel, uint16_t mask, const ChannelLayout& layout) {
    int bits = (pixel & mask) >> layout.shift;
    // The channel's largest value: 31 for a loss of 3, so 16 widens to 16 * 255 / 31 = 131. An
    // empty mask gives 0, which must not reach the division.
    int top = (1 << (8 - layout.loss)) - 1;
    return top <= 0 ? 0 : bits * 255 / top;
}

}  // namespace

ChannelLayout channelLayout(uint16_t mask) {
    if (mask == 0) {
        return {0, 8};
    }
    // Counting bits presumes they are adjacent: 0x07E0 gives shift 5, loss 2.
    return {std::countr_zero(mask), 8 - std::popcount(mask)};
}

uint16_t packPixel(const PixelFormat& format, int red, int green, int blue) {
    ChannelLayout r = channelLayout(format.redMask);
    ChannelLayout g = channelLayout(format.greenMask);
    ChannelLayout b = channelLayout(format.blueMask);
    // Values outside 0 to 255 wrap instead of clamping: 256 packs as 0.
    return static_cast<uint16_t>(((red & 0xFF) >> r.loss) << r.shift | ((green & 0xFF) >> g.loss) << g.shift |
                                 ((blue & 0xFF) >> b.loss) << b.shift);
}

uint32_t unpackPixel(const PixelFormat& format, uint16_t pixel) {
    uint32_t red = static_cast<uint32_t>(widen(pixel, format.redMask, channelLayout(format.redMask)));
    uint32_t green = static_cast<uint32_t>(widen(pixel, format.greenMask, channelLayout(format.greenMask)));
    uint32_t blue = static_cast<uint32_t>(widen(pixel, format.blueMask, channelLayout(format.blueMask)));
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

void buildGammaRamp(double gamma, uint16_t ramp[256]) {
    double exponent = gamma > 0.0 ? 1.0 / gamma : 1.0;
    for (int i = 0; i < 256; ++i) {
        // Dividing last keeps gamma 1.0 exact: entry i is then 257 x i.
        ramp[i] = static_cast<uint16_t>(65535.0 * std::pow(i, exponent) / std::pow(255.0, exponent));
    }
}

}  // namespace platform
