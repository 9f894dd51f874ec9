#include "tools/texgen/TerrainPictures.h"

#include <map>
#include <set>

#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

/// "shades FIRST-LAST SIZE LOW HIGH [grain=G] [seed=N]"
std::string readShadeRecipe(const std::vector<std::string>& w, ShadeRecipe& r) {
    if (w.size() < 5 || w[0] != "shades") {
        return "expected shades FIRST-LAST SIZE LOW HIGH [grain=G] [seed=N]";
    }
    std::vector<int32_t> numbers;
    if (!tools::readNumberList(w[1], numbers) || numbers.empty()) {
        return "bad number range \"" + w[1] + "\"";
    }
    for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] != numbers[0] + static_cast<int32_t>(i)) {
            return "a shade set is one range of numbers";
        }
    }
    r.first = numbers[0];
    r.count = static_cast<int32_t>(numbers.size());
    int64_t size = 0;
    if (!tools::readWholeNumber(w[2], 8, 1024, size) || (size & (size - 1)) != 0) {
        return "size must be a power of two from 8 to 1024";
    }
    r.size = static_cast<int>(size);
    if (!readColour(w[3], r.low) || !readColour(w[4], r.high)) {
        return "colours are six hex digits RRGGBB";
    }
    r.seed = static_cast<uint32_t>(r.first);
    for (size_t i = 5; i < w.size(); ++i) {
        std::string key, value;
        if (!split(w[i], '=', key, value)) {
            return "expected KEY=VALUE, not \"" + w[i] + "\"";
        }
        int64_t seed = 0;
        if (key == "grain") {
            if (!readFloat(value, 0.0f, 0.5f, r.grain)) {
                return "grain must be 0-0.5";
            }
        } else if (key == "seed") {
            if (!tools::readWholeNumber(value, 0, 0x7FFFFFFF, seed)) {
                return "bad seed \"" + value + "\"";
            }
            r.seed = static_cast<uint32_t>(seed);
        } else {
            return "unknown feature \"" + key + "\"";
        }
    }
    return "";
}

}  // namespace

Parsed<ShadeRecipe> parseTerrainRecipes(const std::string& text, const std::string& name) {
    std::set<int32_t> made;
    return tools::parseRecipeLines<ShadeRecipe>(
        text, name, [&made](const std::vector<std::string>& w, int line, std::vector<ShadeRecipe>& out) {
            ShadeRecipe r;
            r.line = line;
            std::string error = readShadeRecipe(w, r);
            if (!error.empty()) {
                return error;
            }
            for (int32_t n = r.first; n < r.first + r.count; ++n) {
                if (!made.insert(n).second) {
                    return "picture " + std::to_string(n) + " is made twice";
                }
            }
            out.push_back(r);
            return std::string();
        });
}

std::string checkTerrainAgainstManifest(const std::vector<ShadeRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest) {
    std::map<int32_t, MadeSquare> made;
    for (const ShadeRecipe& r : recipes) {
        for (int32_t n = r.first; n < r.first + r.count; ++n) {
            made[n] = {r.size, r.line};
        }
    }
    return checkSquaresAgainstManifest(made, Shape::shade, "a shade", manifest);
}

Canvas paintShade(const ShadeRecipe& recipe, int32_t step) {
    Canvas canvas(recipe.size, recipe.size);
    const float t = recipe.count > 1 ? static_cast<float>(step) / static_cast<float>(recipe.count - 1) : 0.0f;
    const uint32_t base = mix(recipe.low, recipe.high, t);
    // The grain's cells scale with the picture, so both detail sets show the same ground at 80 m.
    const int coarse = recipe.size / 8;
    const int fine = std::max(1, recipe.size / 32);
    for (int y = 0; y < recipe.size; ++y) {
        for (int x = 0; x < recipe.size; ++x) {
            const float broad = valueNoise(recipe.seed, x, y, coarse, recipe.size, recipe.size);
            const float speck = valueNoise(recipe.seed + 1, x, y, fine, recipe.size, recipe.size);
            const float f = 1.0f + recipe.grain * (0.6f * broad + 0.4f * speck - 0.5f) * 2.0f;
            canvas.at(x, y) = shade(base, f);
        }
    }
    return canvas;
}

}  // namespace texgen
