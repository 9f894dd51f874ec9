#include "tools/texgen/SkyPictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

// Cloud noise in octaves over the picture's share of its width (the same sky at any size): the coarsest
// lattice has this many cells across, each finer octave twice as many at half the weight.
constexpr int kCloudCellsAcross = 8;
constexpr int kCloudOctaves = 4;
constexpr float kCloudSoftness = 0.12f;  // of the noise's range: how softly a cloud's edge fades
constexpr float kHorizonHaze = 0.35f;    // the lowest share of the picture, where clouds thin into haze

/// "sky NUMBER WIDTHxHEIGHT ZENITH HORIZON CLOUD [cover=SHARE] [seed=N]"
std::string readSkyRecipe(const std::vector<std::string>& w, SkyRecipe& r) {
    if (w.size() < 6 || w[0] != "sky") {
        return "expected sky NUMBER WIDTHxHEIGHT ZENITH HORIZON CLOUD [cover=SHARE] [seed=N]";
    }
    if (!tools::readPictureNumber(w[1], r.number)) {
        return "bad picture number \"" + w[1] + "\"";
    }
    if (!readPictureSize(w[2], r.width, r.height)) {
        return "size must be WIDTHxHEIGHT, each a power of two from 8 to 1024";
    }
    if (!readColour(w[3], r.zenith) || !readColour(w[4], r.horizon) || !readColour(w[5], r.cloud)) {
        return "colours are six hex digits RRGGBB";
    }
    r.seed = static_cast<uint32_t>(r.number);
    for (size_t i = 6; i < w.size(); ++i) {
        std::string key, value;
        if (!split(w[i], '=', key, value)) {
            return "expected KEY=VALUE, not \"" + w[i] + "\"";
        }
        if (key == "cover") {
            if (!readFloat(value, 0.0f, 1.0f, r.cover)) {
                return "cover must be 0-1";
            }
        } else if (key == "seed") {
            int64_t n = 0;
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

/// Smooth noise in [0, 1) at a point given in shares of the picture's width and height, repeating across
/// the width.
float cloudNoise(uint32_t seed, float u, float v, float aspect) {
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    int across = kCloudCellsAcross;
    for (int octave = 0; octave < kCloudOctaves; ++octave) {
        // Cells twice as wide as they are tall: clouds seen from below lie flat.
        const int down = std::max(1, static_cast<int>(2.0f * static_cast<float>(across) / aspect));
        const float fx = u * static_cast<float>(across), fy = v * static_cast<float>(down);
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        const auto corner = [&](int cx, int cy) {
            return unit(hash(seed + static_cast<uint32_t>(octave), ((cx % across) + across) % across, cy));
        };
        const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
        const float low = corner(x0, y0) * (1.0f - sx) + corner(x0 + 1, y0) * sx;
        const float high = corner(x0, y0 + 1) * (1.0f - sx) + corner(x0 + 1, y0 + 1) * sx;
        sum += weight * (low * (1.0f - sy) + high * sy);
        total += weight;
        weight *= 0.5f;
        across *= 2;
    }
    return sum / total;
}

}  // namespace

Parsed<SkyRecipe> parseSkyRecipes(const std::string& text, const std::string& name) {
    return parseNumberedRecipes<SkyRecipe>(text, name, readSkyRecipe);
}

std::string checkSkiesAgainstManifest(const std::vector<SkyRecipe>& recipes,
                                      const std::vector<ManifestEntry>& manifest) {
    std::map<int32_t, MadePicture> made;
    for (const SkyRecipe& r : recipes) {
        made[r.number] = {r.width, r.height, r.line};
    }
    return checkPicturesAgainstManifest(made, Shape::sky, "a sky", manifest);
}

Canvas paintSky(const SkyRecipe& recipe) {
    Canvas canvas(recipe.width, recipe.height);
    const float aspect = static_cast<float>(recipe.width) / static_cast<float>(recipe.height);
    // The noise level above which a point is cloud: about `cover` of the noise's values lie above it.
    const float threshold = 0.72f - 0.44f * recipe.cover;
    for (int y = 0; y < recipe.height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(recipe.height);
        // Lighter toward the horizon: most of the change in the lower half.
        const uint32_t sky = mix(recipe.horizon, recipe.zenith, std::sqrt(v));
        // Nearer the horizon the clouds lie flatter still (the noise runs up faster there) and thin into its
        // haze.
        const float height = v * (1.5f - 0.5f * v);
        const float low = std::clamp(v / kHorizonHaze, 0.0f, 1.0f);
        const float haze = low * low * (3.0f - 2.0f * low);
        for (int x = 0; x < recipe.width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(recipe.width);
            const float n = cloudNoise(recipe.seed, u, height, aspect);
            const float density =
                recipe.cover <= 0.0f ? 0.0f : std::clamp((n - threshold) / kCloudSoftness, 0.0f, 1.0f) * haze;
            // A cloud's thick middle is a little darker than its lit edges.
            const uint32_t cloud = shade(recipe.cloud, 1.0f - 0.18f * density * density);
            canvas.at(x, y) = mix(sky, cloud, density);
        }
    }
    return canvas;
}

}  // namespace texgen
