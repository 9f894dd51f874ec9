#include "engine/TextureConversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Surface.h"

namespace texture {
namespace {

constexpr int kRedShift = 10;
constexpr int kGreenShift = 5;

int redOf(uint16_t t) {
    return (t & kRedField) >> kRedShift;
}
int greenOf(uint16_t t) {
    return (t & kGreenField) >> kGreenShift;
}
int blueOf(uint16_t t) {
    return t & kBlueField;
}
uint16_t texel(int red, int green, int blue) {
    return static_cast<uint16_t>(red << kRedShift | green << kGreenShift | blue);
}

/// Sums of the opaque texels among a block of the source, in their fields' own positions.
struct BlockSum {
    int opaque = 0;
    int red = 0, green = 0, blue = 0;

    void add(uint16_t t) {
        if (t & kAlphaBit) {
            ++opaque;
            red += t & kRedField;
            green += t & kGreenField;
            blue += t & kBlueField;
        }
    }
    /// The rounded mean colour of the opaque texels, 0 when there are none.
    uint16_t mean() const {
        if (opaque == 0) {
            return 0;
        }
        const double k = opaque;
        return static_cast<uint16_t>((static_cast<int>(red / k + 511.5) & kRedField) |
                                     (static_cast<int>(green / k + 15.5) & kGreenField) |
                                     (static_cast<int>(blue / k + 0.49) & kBlueField));
    }
};

/// One halving of one or both axes.
void halve(platform::Surface& texels, bool halveWidth, bool halveHeight) {
    platform::Surface out(halveWidth ? texels.width / 2 : texels.width,
                          halveHeight ? texels.height / 2 : texels.height, texels.format);
    const bool both = halveWidth && halveHeight;
    const int blockSize = both ? 4 : 2;
    // The coverage balance runs over the whole texture, so that a half-covered area keeps half its texels.
    int balance = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int sx = halveWidth ? 2 * x : x, sy = halveHeight ? 2 * y : y;
            BlockSum sum;
            sum.add(texels.at(sx, sy));
            sum.add(halveWidth ? texels.at(sx + 1, sy) : texels.at(sx, sy + 1));
            if (both) {
                sum.add(texels.at(sx, sy + 1));
                sum.add(texels.at(sx + 1, sy + 1));
            }
            const uint16_t colour = sum.mean();
            if (balance - sum.opaque < 0) {
                out.at(x, y) = colour | kAlphaBit;
                balance += blockSize - sum.opaque;
            } else {
                out.at(x, y) = both ? colour : 0;
                balance -= sum.opaque;
            }
        }
    }
    texels = std::move(out);
}

}  // namespace

namespace {

/// What each 15-bit colour becomes under one light: magenta 0, the others scaled and opaque. Made again
/// only when the light changes, so that a battle's textures cost one lookup a texel.
struct LightTable {
    float light[3] = {-1.0f, -1.0f, -1.0f};
    std::vector<uint16_t> texels;

    const uint16_t* forLight(const float level[3]) {
        if (!texels.empty() && std::equal(level, level + 3, light)) {
            return texels.data();
        }
        std::copy(level, level + 3, light);
        // Each channel's 32 levels scaled once, in their fields.
        constexpr int kLevels = 32;
        uint16_t red[kLevels], green[kLevels], blue[kLevels];
        for (int step = 0; step < kLevels; ++step) {
            const auto scaled = [step, level](int channel) {
                return static_cast<int>(static_cast<float>(step) * level[channel]);
            };
            red[step] = texel(scaled(0), 0, 0);
            green[step] = texel(0, scaled(1), 0);
            blue[step] = texel(0, 0, scaled(2));
        }
        texels.resize(size_t{1} << 15);
        for (int c = 0; c < (1 << 15); ++c) {
            const auto colour = static_cast<uint16_t>(c);
            texels[static_cast<size_t>(c)] =
                colour == kMagenta ? 0
                                   : static_cast<uint16_t>(red[redOf(colour)] | green[greenOf(colour)] |
                                                           blue[blueOf(colour)] | kAlphaBit);
        }
        return texels.data();
    }
};

}  // namespace

bool scaleTexels(platform::Surface& texels, const float light[3]) {
    static LightTable table;  // textures load one after another on the main thread
    const uint16_t* const scaled = table.forLight(light);
    bool transparent = false;
    for (int y = 0; y < texels.height; ++y) {
        uint16_t* row = texels.row(y);
        for (int x = 0; x < texels.width; ++x) {
            const uint16_t c = row[x] & static_cast<uint16_t>(~kAlphaBit);
            transparent |= c == kMagenta;
            row[x] = scaled[c];
        }
    }
    return transparent;
}

namespace {

/// Gives the transparent texel at (x, y) the mean of its non-transparent neighbours, if it has any.
void bleedTexel(platform::Surface& texels, int x, int y) {
    const int w = texels.width, h = texels.height;
    const uint16_t neighbours[4] = {
        texels.at(x == 0 ? w - 1 : x - 1, y), texels.at(x == w - 1 ? 0 : x + 1, y),
        texels.at(x, y == 0 ? h - 1 : y - 1), texels.at(x, y == h - 1 ? 0 : y + 1)};
    int count = 0, red = 0, green = 0, blue = 0;
    for (uint16_t n : neighbours) {
        if (n != 0) {
            ++count;
            red += redOf(n);
            green += greenOf(n);
            blue += blueOf(n);
        }
    }
    if (count != 0) {
        texels.at(x, y) = texel(red / count, green / count, blue / count);
    }
}

}  // namespace

void bleedTransparentTexels(platform::Surface& texels) {
    // Holes are few: runs of texels are tested for one at a time, and only a run with one is walked.
    constexpr int kRun = 32;
    for (int y = 0; y < texels.height; ++y) {
        const uint16_t* row = texels.row(y);
        for (int x0 = 0; x0 < texels.width; x0 += kRun) {
            const int x1 = std::min(texels.width, x0 + kRun);
            // The smallest texel of the run: a loop of fixed length, which the compiler does many at a time.
            uint16_t least = 0xFFFF;
            if (x1 - x0 == kRun) {
                for (int k = 0; k < kRun; ++k) {
                    least = std::min(least, row[x0 + k]);
                }
            } else {
                least = *std::min_element(row + x0, row + x1);
            }
            for (int x = x0; least == 0 && x < x1; ++x) {
                if (row[x] == 0) {
                    bleedTexel(texels, x, y);
                }
            }
        }
    }
}

int reductionSteps(int width, int height, int maxTextureSize, int detailLevel, int detailOption,
                   bool transparent) {
    int steps = detailLevel;
    bool fitted = false;
    for (int side = std::max(width, height); side > maxTextureSize; side /= 2) {
        steps += 2;
        fitted = true;
    }
    if (!fitted) {
        // Sharper textures (and those with holes, whose edges suffer most) skip some of the reduction.
        if (detailOption >= 2) {
            steps -= 3;
        } else if (detailOption == 1 || transparent) {
            steps -= 1;
        }
    }
    return steps;
}

void reduceTexture(int steps, platform::Surface& texels) {
    if (steps <= 0) {
        return;
    }
    if (steps >= 3) {
        reduceTexture(steps - 2, texels);
        steps = 2;
    }
    const bool halveWidth = texels.width > kSmallestReducedSide;
    const bool halveHeight = texels.height > kSmallestReducedSide && (steps == 2 || !halveWidth);
    if (halveWidth || halveHeight) {
        halve(texels, halveWidth, halveHeight);
    }
}

}  // namespace texture
