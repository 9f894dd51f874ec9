/*
 * Parses two kinds of ground recipe, ramps of plain shades and sets of masked tiles, checks them
 * against the manifest and paints single pictures from them. Both kinds share TerrainRecipe, and
 * its tiles flag decides which reader options, manifest shape and painter apply. The readers
 * establish what the painters depend on: a power-of-two size of at least 8, and for tiles one
 * shape for each picture number. Painting depends only on the recipe, the picture's index and the
 * map's masks, with noise layers kept apart by adding small offsets to the seed.
 */
#include "tools/texgen/TerrainPictures.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include "map/TerrainStencils.h"
#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

/// The KEY=VALUE words from `from` on: grain and seed for every set, edge for tile sets.
std::string readOptions(const std::vector<std::string>& w, size_t from, TerrainRecipe& r) {
    // A key given twice is not an error; the later value replaces the earlier one.
    for (size_t i = from; i < w.size(); ++i) {
        std::string key, value;
        if (!split(w[i], '=', key, value)) {
            return "expected KEY=VALUE, not \"" + w[i] + "\"";
        }
        int64_t number = 0;
        if (key == "grain") {
            if (!readFloat(value, 0.0f, 0.5f, r.grain)) {
                return "grain must be 0-0.5";
            }
        } else if (key == "seed") {
            if (!tools::readWholeNumber(value, 0, 0x7FFFFFFF, number)) {
                return "bad seed \"" + value + "\"";
            }
            r.seed = static_cast<uint32_t>(number);
        } else if (key == "edge" && r.tiles) {
            // Reached only when r.tiles is already set; on a shades line the word edge is reported
            // as an unknown feature.
            if (!tools::readWholeNumber(value, 0, 4, number)) {
                return "edge must be 0-4 pixels";
            }
            r.edge = static_cast<int>(number);
        } else {
            return "unknown feature \"" + key + "\"";
        }
    }
    return "";
}

/// Comma-separated shape numbers and ranges A-B, from 0 up.
bool readShapeList(const std::string& s, std::vector<int32_t>& out) {
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Without a dash both ends are the item itself, a range of one. "3,5-7" gives 3, 5, 6, 7;
        // order and repeats are kept, because the position in the list pairs a shape with its
        // picture.
        std::string a = item, b = item;
        if (item.find('-') != std::string::npos && !split(item, '-', a, b)) {
            return false;
        }
        int64_t first = 0, last = 0;
        if (!tools::readWholeNumber(a, 0, 99, first) || !tools::readWholeNumber(b, 0, 99, last) ||
            last < first) {
            return false;
        }
        for (int64_t n = first; n <= last; ++n) {
            out.push_back(static_cast<int32_t>(n));
        }
    }
    return !out.empty();
}

std::string readSize(const std::string& word, TerrainRecipe& r) {
    int64_t size = 0;
    // A power of two has a single bit set: 64 & 63 is 0 and passes, while 96 & 95 is 64 and is
    // refused.
    if (!tools::readWholeNumber(word, 8, 1024, size) || (size & (size - 1)) != 0) {
        return "size must be a power of two from 8 to 1024";
    }
    r.size = static_cast<int>(size);
    return "";
}

/// "tiles NUMBERS SIZE stencils=LIST|patterns=LIST STYLE LOW HIGH [grain=G] [edge=E] [seed=N]"
std::string readTileRecipe(const std::vector<std::string>& w, TerrainRecipe& r) {
    if (w.size() < 7) {
        return "expected tiles NUMBERS SIZE stencils=LIST|patterns=LIST STYLE LOW HIGH [grain=G] [edge=E] "
               "[seed=N]";
    }
    // Must be set before readOptions is called, which accepts edge only for tiles.
    r.tiles = true;
    if (!tools::readNumberList(w[1], r.numbers) || r.numbers.empty()) {
        return "bad number list \"" + w[1] + "\"";
    }
    r.first = r.numbers.front();
    r.count = static_cast<int32_t>(r.numbers.size());
    if (std::string error = readSize(w[2], r); !error.empty()) {
        return error;
    }
    std::string maskName, list;
    if (!split(w[3], '=', maskName, list) || (maskName != "stencils" && maskName != "patterns")) {
        return "the mask is stencils=LIST or patterns=LIST";
    }
    r.mask = maskName == "stencils" ? TileMask::stencil : TileMask::pattern;
    const int32_t shapeCount = r.mask == TileMask::stencil ? kTerrainStencilCount : kRoadPatternCount;
    // Equal lengths matter because paintTile looks up its shape by the picture's position in the
    // set.
    if (!readShapeList(list, r.shapes) || r.shapes.size() != r.numbers.size()) {
        // Drops the plural s for the message: "stencils" becomes "stencil".
        return "one " + maskName.substr(0, maskName.size() - 1) + " for each picture";
    }
    // readShapeList admits numbers up to 99; the real limit depends on which kind of mask was
    // chosen.
    for (int32_t shape : r.shapes) {
        if (shape < 0 || shape >= shapeCount) {
            return maskName + " run 0-" + std::to_string(shapeCount - 1);
        }
    }
    static const std::map<std::string, GroundStyle> kStyles = {
        {"mottle", GroundStyle::mottle},   {"rows", GroundStyle::rows},     {"ripples", GroundStyle::ripples},
        {"cobbles", GroundStyle::cobbles}, {"gravel", GroundStyle::gravel}, {"clumps", GroundStyle::clumps},
        {"stones", GroundStyle::stones}};
    const auto style = kStyles.find(w[4]);
    if (style == kStyles.end()) {
        return "unknown style \"" + w[4] + "\"";
    }
    r.style = style->second;
    if (!readColour(w[5], r.low) || !readColour(w[6], r.high)) {
        return "colours are six hex digits RRGGBB";
    }
    // The default seed has to be set before the options are read, or it would overwrite a seed
    // given there.
    r.seed = static_cast<uint32_t>(r.first);
    return readOptions(w, 7, r);
}

/// "shades FIRST-LAST SIZE LOW HIGH [grain=G] [seed=N]"
std::string readShadeRecipe(const std::vector<std::string>& w, TerrainRecipe& r) {
    if (w.size() < 5 || w[0] != "shades") {
        return "expected shades FIRST-LAST SIZE LOW HIGH [grain=G] [seed=N]";
    }
    std::vector<int32_t> numbers;
    if (!tools::readNumberList(w[1], numbers) || numbers.empty()) {
        return "bad number range \"" + w[1] + "\"";
    }
    // The numbers must run without gaps, since step s of the ramp is picture first + s. For 7, 8,
    // 10 the check fails at the third, where 9 is expected.
    for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] != numbers[0] + static_cast<int32_t>(i)) {
            return "a shade set is one range of numbers";
        }
    }
    r.first = numbers[0];
    r.count = static_cast<int32_t>(numbers.size());
    r.numbers = numbers;
    if (std::string error = readSize(w[2], r); !error.empty()) {
        return error;
    }
    if (!readColour(w[3], r.low) || !readColour(w[4], r.high)) {
        return "colours are six hex digits RRGGBB";
    }
    r.seed = static_cast<uint32_t>(r.first);
    return readOptions(w, 5, r);
}

}  // namespace

Parsed<TerrainRecipe> parseTerrainRecipes(const std::string& text, const std::string& name) {
    // Lives for the whole text and is shared by reference with every line's call, so a number
    // repeated in one list, across lines or between shades and tiles is caught.
    std::set<int32_t> made;
    return tools::parseRecipeLines<TerrainRecipe>(
        text, name, [&made](const std::vector<std::string>& w, int line, std::vector<TerrainRecipe>& out) {
            TerrainRecipe r;
            r.line = line;
            // Every line that does not start with tiles goes to the shade reader, whose first test
            // then rejects unknown words.
            std::string error = !w.empty() && w[0] == "tiles" ? readTileRecipe(w, r) : readShadeRecipe(w, r);
            if (!error.empty()) {
                return error;
            }
            for (int32_t n : r.numbers) {
                if (!made.insert(n).second) {
                    return "picture " + std::to_string(n) + " is made twice";
                }
            }
            out.push_back(r);
            return std::string();
        });
}

std::string checkTerrainAgainstManifest(const std::vector<TerrainRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest) {
    // Shades and tiles each against their own manifest lines.
    std::map<int32_t, MadeSquare> shades, tiles;
    for (const TerrainRecipe& r : recipes) {
        for (int32_t n : r.numbers) {
            (r.tiles ? tiles : shades)[n] = {r.size, r.line};
        }
    }
    // Shades are reported first; the tiles are compared only when the shades gave no error.
    std::string error = checkSquaresAgainstManifest(shades, Shape::shade, "a shade", manifest);
    return error.empty() ? checkSquaresAgainstManifest(tiles, Shape::ground, "a ground picture", manifest) : error;
}

Canvas paintShade(const TerrainRecipe& recipe, int32_t step) {
    Canvas canvas(recipe.size, recipe.size);
    // With five pictures the steps lie at 0, 0.25, 0.5, 0.75 and 1, so both end colours are
    // reached. A set of one takes the low colour, which also avoids dividing by zero.
    const float t = recipe.count > 1 ? static_cast<float>(step) / static_cast<float>(recipe.count - 1) : 0.0f;
    const uint32_t base = mix(recipe.low, recipe.high, t);
    // The grain's cells scale with the picture, so both detail sets show the same ground at 80 m.
    const int coarse = recipe.size / 8;
    // A size of 64 gives cells of 8 and 2 pixels. Below 32 the division yields zero, which
    // valueNoise would divide by; the coarse cells need no such guard because sizes start at 8.
    const int fine = std::max(1, recipe.size / 32);
    for (int y = 0; y < recipe.size; ++y) {
        for (int x = 0; x < recipe.size; ++x) {
            const float broad = valueNoise(recipe.seed, x, y, coarse, recipe.size, recipe.size);
            const float speck = valueNoise(recipe.seed + 1, x, y, fine, recipe.size, recipe.size);
            // The two weights add up to 1, so the bracket spans -0.5 to 0.5 and a grain of 0.1
            // moves the brightness between 0.9 and 1.1.
            const float f = 1.0f + recipe.grain * (0.6f * broad + 0.4f * speck - 0.5f) * 2.0f;
            canvas.at(x, y) = shade(base, f);
        }
    }
    return canvas;
}

namespace {

constexpr int kCells = kCellsPerTileSide;

// Eases from 0 at edge0 to 1 at edge1 with a flat slope at both ends. The edges must differ, as
// their difference is the divisor.
float smooth(float edge0, float edge1, float t) {
    const float x = std::clamp((t - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

/// The surface of a style at a pixel, before the grain: 0 the low colour, 1 the high one.
float surfaceAt(const TerrainRecipe& r, int x, int y) {
    const int size = r.size;
    // Each noise layer has its own seed offset, so that layers do not repeat one another. Offsets
    // up to 6 are taken between here and paintTile; a new layer needs a fresh one.
    const float broad = valueNoise(r.seed, x, y, std::max(1, size / 8), size, size);
    const float fine = valueNoise(r.seed + 1, x, y, std::max(1, size / 32), size, size);
    const float speck = unit(hash(r.seed + 2, x, y));
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    switch (r.style) {
        case GroundStyle::mottle:
            return 0.65f * broad + 0.35f * fine;
        case GroundStyle::rows: {
            // Eight furrows across the tile, running along v.
            const float furrow =
                0.5f + 0.5f * std::sin(kTurn * 8.0f * static_cast<float>(x) / static_cast<float>(size));
            // A whole number of turns fits the width, so the furrows meet at the left and right
            // sides.
            return 0.7f * furrow + 0.3f * fine;
        }
        case GroundStyle::ripples: {
            // The broad noise shifts the phase by up to one and a half turns, which bends the
            // crests. Four whole waves over the height let the top and bottom meet.
            const float wave =
                std::sin(kTurn * (4.0f * static_cast<float>(y) / static_cast<float>(size) + 1.5f * broad));
            return 0.35f + 0.25f * wave + 0.3f * fine;
        }
        case GroundStyle::cobbles: {
            const int g = std::max(4, size / 16);
            const int row = y / g;
            // Odd rows move by half a cobble. The remainder wraps the cobble cut by the side back
            // to column 0, so both of its halves hash to the same tone.
            const int shifted = (x + (row % 2) * g / 2) % size;
            const int column = shifted / g;
            // The first column and row of each cobble are mortar: at size 128, g is 8 and the face
            // is 7x7 pixels.
            const bool mortar = shifted % g == 0 || y % g == 0;
            return mortar ? 0.0f : 0.45f + 0.55f * unit(hash(r.seed + 3, column, row));
        }
        case GroundStyle::gravel:
            return 0.55f * speck + 0.45f * fine;
        case GroundStyle::clumps:
            // Inverted, so low noise gives the high colour: below 0.45 the result is 1, above 0.62
            // it is 0, with a soft edge between.
            return 1.0f - smooth(0.45f, 0.62f, 0.55f * broad + 0.45f * fine);
        case GroundStyle::stones: {
            const int g = std::max(4, size / 16);
            const int cx = x / g, cy = y / g;
            const uint32_t h = hash(r.seed + 4, cx, cy);
            const float centreX = (static_cast<float>(cx) + 0.25f + 0.5f * unit(h)) * static_cast<float>(g);
            const float centreY =
                (static_cast<float>(cy) + 0.25f + 0.5f * unit(h * 2654435761u)) * static_cast<float>(g);
            const float dx = static_cast<float>(x) + 0.5f - centreX,
                        dy = static_cast<float>(y) + 0.5f - centreY;
            const bool stone = unit(h >> 3) > 0.4f && dx * dx + dy * dy < 0.16f * static_cast<float>(g * g);
            return stone ? 0.75f + 0.25f * fine : 0.3f * broad;
        }
    }
    return 0.5f;
}

/// The pixels from a pixel centre to the nearest cell the mask leaves open (cells past the tile's sides
/// count as covered: the neighbouring tile goes on); a large number when none is near.
float openDistance(const CellMask& mask, int size, int x, int y) {
    const float cell = static_cast<float>(size) / static_cast<float>(kCells);
    // Multiplying before dividing keeps the uneven cells exact: at size 64 and ten cells a side,
    // pixel 6 falls in cell 0, pixel 7 in cell 1 and pixel 63 in cell 9.
    const int ci = x * kCells / size, cj = y * kCells / size;
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    float nearest = 1e9f;
    // Only the cell and its eight neighbours are searched, so distances are complete up to one
    // cell's width. At size 64 that is 6.4 pixels, more than the largest edge of 4.
    for (int i = ci - 1; i <= ci + 1; ++i) {
        for (int j = cj - 1; j <= cj + 1; ++j) {
            // The range tests come first, so the mask is never indexed outside its grid. Bit j of
            // word i tells whether the cell is covered.
            if (i < 0 || j < 0 || i >= kCells || j >= kCells ||
                (mask[static_cast<size_t>(i)] >> j & 1u) != 0) {
                continue;
            }
            // Zero when the pixel lies within the cell's span, else the gap to its nearer side:
            // with cells of 6.4, cell 2 starts at 12.8, which is 2.3 from px 10.5.
            const float dx =
                std::max({0.0f, static_cast<float>(i) * cell - px, px - static_cast<float>(i + 1) * cell});
            const float dy =
                std::max({0.0f, static_cast<float>(j) * cell - py, py - static_cast<float>(j + 1) * cell});
            nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
        }
    }
    return nearest;
}

}  // namespace

Canvas paintTile(const TerrainRecipe& r, int32_t index) {
    Canvas canvas(r.size, r.size);
    // The checked access throws std::out_of_range for an index beyond the set instead of reading
    // past the list.
    const int32_t shape = r.shapes.at(static_cast<size_t>(index));
    // Orientation 0: the mask's cell (i, j) lies at u along i and v along j, so canvas column x and row y
    // (row 0 at v = 0) fall in cell (x * 10 / size, y * 10 / size).
    const CellMask& mask =
        r.mask == TileMask::stencil ? terrainStencilMask(shape, 0, false) : roadPatternMask(shape, 0, false);
    for (int y = 0; y < r.size; ++y) {
        for (int x = 0; x < r.size; ++x) {
            const int ci = x * kCells / r.size, cj = y * kCells / r.size;
            if ((mask[static_cast<size_t>(ci)] >> cj & 1u) == 0) {
                canvas.at(x, y) = kTransparent;
                continue;
            }
            uint32_t colour = mix(r.low, r.high, std::clamp(surfaceAt(r, x, y), 0.0f, 1.0f));
            const float speck = unit(hash(r.seed + 5, x, y));
            colour = shade(colour, 1.0f + r.grain * (speck - 0.5f) * 2.0f);
            // The neighbour search is skipped altogether when no border is asked for.
            if (r.edge > 0) {
                const float d = openDistance(mask, r.size, x, y);
                const float edge = static_cast<float>(r.edge);
                // A ragged border, at most 0.6 of the edge eaten away: a cell's centre always stays.
                const float ragged = 0.6f * edge * valueNoise(r.seed + 6, x, y, 3, r.size, r.size);
                // With an edge of 4 the ragged limit stays below 2.4 pixels, so darkened border is
                // left inside it.
                if (d < ragged) {
                    canvas.at(x, y) = kTransparent;
                    continue;
                }
                if (d < edge) {
                    // Brightness rises from 0.72 at the open side to 1 at the edge's full depth,
                    // joining the plain surface without a step; halfway in it is 0.86.
                    colour = shade(colour, 0.72f + 0.28f * d / edge);
                }
            }
            canvas.at(x, y) = colour;
        }
    }
    return canvas;
}

// For shades the index is the step on the ramp, for tiles the position in the number list.
Canvas paintTerrain(const TerrainRecipe& recipe, int32_t index) {
    return recipe.tiles ? paintTile(recipe, index) : paintShade(recipe, index);
}

}  // namespace texgen
