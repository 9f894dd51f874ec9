#pragma once
#include <cstdint>
#include <vector>

#include "tools/texgen/TextureRecipe.h"

namespace texgen {

/// The colour the game's textures take as transparent.
inline constexpr uint32_t kTransparent = 0xFF00FF;

/// A picture being drawn: 0xRRGGBB pixels, row y at texture v (y + 0.5) / height, so row 0 is the wall's
/// foot (the picture's bottom row).
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> ledge;  ///< set where snow settles: sills, eaves, torn edges

    Canvas(int w, int h);
    uint32_t& at(int x, int y) { return pixels[index(x, y)]; }
    uint32_t at(int x, int y) const { return pixels[index(x, y)]; }
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    }
};

/// Draws a recipe's picture; the same recipe always gives the same pixels.
Canvas paint(const Recipe& recipe);

/// The snow version of a painted picture: snow on its ledges and upper edges, the rest in colder light.
Canvas snowed(const Canvas& painted, const Recipe& recipe);

/// A 24-bit BMP that shows the canvas upright: its bottom row is the canvas's row 0.
std::vector<uint8_t> encodeBmp(const Canvas& canvas);

}  // namespace texgen
