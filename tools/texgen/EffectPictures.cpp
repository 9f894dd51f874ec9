#include "tools/texgen/EffectPictures.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

constexpr int32_t kMaxRays = 16;
constexpr float kCoreShare = 0.42f;  // of the picture's half side: the round body of the burst
constexpr float kRayShare = 0.5f;    // the longest ray reaches this much farther
constexpr float kRaySharpness = 24.0f;

/// "flash NUMBER SIZE CORE EDGE [rays=N] [seed=N]"
std::string readFlashRecipe(const std::vector<std::string>& w, FlashRecipe& r) {
    if (w.size() < 5 || w[0] != "flash") {
        return "expected flash NUMBER SIZE CORE EDGE [rays=N] [seed=N]";
    }
    if (!tools::readPictureNumber(w[1], r.number)) {
        return "bad picture number \"" + w[1] + "\"";
    }
    int64_t size = 0;
    if (!tools::readWholeNumber(w[2], 8, 1024, size) || (size & (size - 1)) != 0) {
        return "size must be a power of two from 8 to 1024";
    }
    r.size = static_cast<int>(size);
    if (!readColour(w[3], r.core) || !readColour(w[4], r.edge)) {
        return "colours are six hex digits RRGGBB";
    }
    r.seed = static_cast<uint32_t>(r.number);
    for (size_t i = 5; i < w.size(); ++i) {
        std::string key, value;
        if (!split(w[i], '=', key, value)) {
            return "expected KEY=VALUE, not \"" + w[i] + "\"";
        }
        int64_t n = 0;
        if (key == "rays") {
            if (!tools::readWholeNumber(value, 1, kMaxRays, n)) {
                return "rays must be 1-" + std::to_string(kMaxRays);
            }
            r.rays = static_cast<int32_t>(n);
        } else if (key == "seed") {
            if (!tools::readWholeNumber(value, 0, 0x7FFFFFFF, n)) {
                return "bad seed \"" + value + "\"";
            }
            r.seed = static_cast<uint32_t>(n);
        } else {
            return "unknown feature \"" + key + "\"";
        }
    }
    return "";
}

}  // namespace

Parsed<FlashRecipe> parseEffectRecipes(const std::string& text, const std::string& name) {
    return parseNumberedRecipes<FlashRecipe>(text, name, readFlashRecipe);
}

std::string checkEffectsAgainstManifest(const std::vector<FlashRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest) {
    std::map<int32_t, MadeSquare> made;
    for (const FlashRecipe& r : recipes) {
        made[r.number] = {r.size, r.line};
    }
    return checkSquaresAgainstManifest(made, Shape::effect, "an effect", manifest);
}

Canvas paintFlash(const FlashRecipe& recipe) {
    Canvas canvas(recipe.size, recipe.size);
    std::vector<float> angle(static_cast<size_t>(recipe.rays)), reach(angle.size());
    for (int32_t k = 0; k < recipe.rays; ++k) {
        const float jitter = unit(hash(recipe.seed, k, 0)) - 0.5f;
        angle[static_cast<size_t>(k)] = 2.0f * std::numbers::pi_v<float> * (static_cast<float>(k) + 0.6f * jitter) /
                                        static_cast<float>(recipe.rays);
        reach[static_cast<size_t>(k)] = 0.35f + 0.65f * unit(hash(recipe.seed, k, 1));
    }
    const float half = 0.5f * static_cast<float>(recipe.size);
    const float room = half - 1.0f;  // the outermost ring of pixels stays transparent
    for (int y = 0; y < recipe.size; ++y) {
        for (int x = 0; x < recipe.size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / room;
            const float dy = (static_cast<float>(y) + 0.5f - half) / room;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float theta = std::atan2(dy, dx);
            float spike = 0.0f;
            for (size_t k = 0; k < angle.size(); ++k) {
                const float c = std::max(0.0f, std::cos(theta - angle[k]));
                spike = std::max(spike, reach[k] * std::pow(c, kRaySharpness));
            }
            const float rim = kCoreShare + kRayShare * spike;
            if (r >= rim) {
                canvas.at(x, y) = kTransparent;
                continue;
            }
            const float t = r / rim;
            canvas.at(x, y) = mix(recipe.core, recipe.edge, t * t);
        }
    }
    return canvas;
}

}  // namespace texgen
