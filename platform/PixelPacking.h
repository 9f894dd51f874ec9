#pragma once
#include <cstdint>

#include "platform/Surface.h"

namespace platform {

/// Where one colour channel sits in a 16-bit pixel: the position of its lowest bit and how many bits an
/// 8-bit value loses on the way in.
struct ChannelLayout {
    int shift = 0;
    int loss = 8;
};

/// The layout of the channel that a mask selects (an empty mask has no bits at all).
ChannelLayout channelLayout(uint16_t mask);

/// The 16-bit pixel of an 8-bit red, green and blue in the format.
uint16_t packPixel(const PixelFormat& format, int red, int green, int blue);

/// The pixel widened back to 0xFFRRGGBB, each channel scaled so that all its bits set give 255.
uint32_t unpackPixel(const PixelFormat& format, uint16_t pixel);

/// The 256 entries of a gamma ramp: entry i = 65535 x (i / 255) ^ (1 / gamma), truncated.
void buildGammaRamp(double gamma, uint16_t ramp[256]);

}  // namespace platform
