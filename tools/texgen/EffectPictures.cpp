/*
 * Turns recipe lines into effect textures in three stages. The parser matches a line's first word
 * against a table of forms, reads the fixed words that form asks for, then lets KEY=VALUE features
 * override the defaults it has just set. A second check expands each recipe into its picture
 * numbers and compares them with the manifest. Painting computes each pixel on its own from the
 * recipe, its seed and the frame, with no state kept between calls. Row 0 of a canvas is the foot
 * of the picture.
 */
#include "tools/texgen/EffectPictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

constexpr int32_t kMaxRays = 16;
// Together with the ray share this makes 0.92, so a full-length ray still ends inside the
// picture's half side.
constexpr float kCoreShare = 0.42f;  // of the picture's half side: the round body of the burst
constexpr float kRayShare = 0.5f;    // the longest ray reaches this much farther
// Exponent on the cosine of the angle to a ray; a higher one gives thinner spikes. At 24 a ray
// falls to half its strength about 14 degrees off its axis.
constexpr float kRaySharpness = 24.0f;

// Sets the length of a recipe's rows, the highest ROW key and the row height in paintLines, so the
// three stay in step.
constexpr int32_t kLineRows = 32;
constexpr int32_t kMostFrames = 32;

// Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
// The lower limit of 8 also keeps the painters' division by half the size less 1 well above zero.
std::string readSize(const std::string& word, int& size) {
    int64_t n = 0;
    if (!tools::readWholeNumber(word, 8, 1024, n) || (n & (n - 1)) != 0) {
        return "size must be a power of two from 8 to 1024";
    }
    size = static_cast<int>(n);
    return "";
}

/// The KEY=VALUE features after the fixed words: seed for all, rays for a flash, a row's style for lines,
/// the word triangle for a piece.
std::string readFeatures(const std::vector<std::string>& w, size_t first, EffectRecipe& r) {
    for (size_t i = first; i < w.size(); ++i) {
        // The one feature without a value, so it is taken before the split at '='. On a line of
        // another kind it falls through and is refused there.
        if (r.kind == EffectKind::piece && w[i] == "triangle") {
            r.triangle = true;
            continue;
        }
        std::string key, value;
        if (!split(w[i], '=', key, value)) {
            return "expected KEY=VALUE, not \"" + w[i] + "\"";
        }
        int64_t n = 0;
        // A key that does not fit the recipe's kind is not matched here and ends as an unknown
        // feature. A key given twice keeps its last value.
        if (key == "rays" && r.kind == EffectKind::flash) {
            if (!tools::readWholeNumber(value, 1, kMaxRays, n)) {
                return "rays must be 1-" + std::to_string(kMaxRays);
            }
            r.rays = static_cast<int32_t>(n);
        } else if (key == "seed") {
            if (!tools::readWholeNumber(value, 0, 0x7FFFFFFF, n)) {
                return "bad seed \"" + value + "\"";
            }
            r.seed = static_cast<uint32_t>(n);
        } else if (r.kind == EffectKind::lines && tools::readWholeNumber(key, 0, kLineRows - 1, n)) {
            // Key 5 with value FF0000/dotted sets rows[5] to red with dash 2. The index is in
            // range because readEffectRecipe sizes the rows before it reads features.
            std::string colour, dash;
            LineRow row;
            if (!split(value, '/', colour, dash) || !readColour(colour, row.colour) ||
                (dash != "solid" && dash != "dashed" && dash != "dotted")) {
                return "a row is ROW=RRGGBB/solid, dashed or dotted, not \"" + w[i] + "\"";
            }
            // The numbers are those paintLines tests: 0 solid, 1 dashed, anything else dotted.
            row.dash = dash == "solid" ? 0 : dash == "dashed" ? 1 : 2;
            r.rows[static_cast<size_t>(n)] = row;
        } else {
            return "unknown feature \"" + key + "\"";
        }
    }
    return "";
}

/// One recipe line of any kind; the fixed words first, then the features.
std::string readEffectRecipe(const std::vector<std::string>& w, EffectRecipe& r) {
    // One row of the grammar: which fixed words follow the kind, and the usage text shown when too
    // few are given.
    struct Form {
        const char* word;
        EffectKind kind;
        bool frames;   // a COUNT after the number
        int colours;   // one or two
        const char* usage;
    };
    static const Form forms[] = {
        {"flash", EffectKind::flash, false, 2, "flash NUMBER SIZE CORE EDGE [rays=N] [seed=N]"},
        {"flames", EffectKind::flames, true, 2, "flames FIRST COUNT SIZE FOOT TIP [seed=N]"},
        {"smoke", EffectKind::smoke, false, 1, "smoke NUMBER SIZE COLOUR [seed=N]"},
        {"puffs", EffectKind::puffs, true, 2, "puffs FIRST COUNT SIZE FIERY GREY [seed=N]"},
        {"piece", EffectKind::piece, false, 1, "piece NUMBER SIZE COLOUR [triangle] [seed=N]"},
        {"lines", EffectKind::lines, false, 1, "lines NUMBER SIZE COLOUR [ROW=RRGGBB/DASH ...]"},
    };
    const Form* form = nullptr;
    for (const Form& f : forms) {
        if (!w.empty() && w[0] == f.word) {
            form = &f;
        }
    }
    if (form == nullptr) {
        return "expected flash, flames, smoke, puffs, piece or lines";
    }
    // Kind, number and size make 3, plus the COUNT and the colours: 5 words for flash, 6 for
    // flames, 4 for smoke. Checking this first makes the indexing below valid, and the features
    // start at this index.
    const size_t fixed = 3 + (form->frames ? 1 : 0) + static_cast<size_t>(form->colours);
    if (w.size() < fixed) {
        return std::string("expected ") + form->usage;
    }
    r.kind = form->kind;
    if (!tools::readPictureNumber(w[1], r.number)) {
        return "bad picture number \"" + w[1] + "\"";
    }
    // Index of the SIZE word, which a COUNT pushes from 2 to 3; the colours follow it.
    size_t next = 2;
    if (form->frames) {
        int64_t n = 0;
        // The last frame's number must also fit: from 32760 a count of 8 ends at 32767 and passes,
        // while 9 is refused.
        if (!tools::readWholeNumber(w[2], 1, kMostFrames, n) || r.number + n - 1 > 32767) {
            return "count must be 1-" + std::to_string(kMostFrames) + " within the picture numbers";
        }
        r.count = static_cast<int32_t>(n);
        next = 3;
    }
    if (std::string error = readSize(w[next], r.size); !error.empty()) {
        return error;
    }
    if (!readColour(w[next + 1], r.core) || (form->colours == 2 && !readColour(w[next + 2], r.edge))) {
        return "colours are six hex digits RRGGBB";
    }
    // Must come after the core colour is read and before the features, which overwrite single rows
    // of these dashed defaults.
    if (r.kind == EffectKind::lines) {
        r.rows.assign(kLineRows, LineRow{r.core, 1});
    }
    // Starting from the picture number gives recipes without a seed= different noise; a seed=
    // feature then replaces it.
    r.seed = static_cast<uint32_t>(r.number);
    return readFeatures(w, fixed, r);
}

}  // namespace

// The set of numbers lives outside the lambda, so it spans the lines of the text and catches a
// clash between two recipes.
Parsed<EffectRecipe> parseEffectRecipes(const std::string& text, const std::string& name) {
    std::set<int32_t> made;
    return tools::parseRecipeLines<EffectRecipe>(
        text, name, [&made](const std::vector<std::string>& w, int line, std::vector<EffectRecipe>& out) {
            EffectRecipe r;
            r.line = line;
            std::string error = readEffectRecipe(w, r);
            if (!error.empty()) {
                return error;
            }
            // Each frame claims its own number: flames from 10 with a count of 4 take 10 to 13, so
            // a later smoke 12 is an error.
            for (int32_t k = 0; k < r.count; ++k) {
                if (!made.insert(r.number + k).second) {
                    return "picture " + std::to_string(r.number + k) + " is made twice";
                }
            }
            out.push_back(r);
            return std::string();
        });
}

// Expands each recipe to one entry per frame, keyed by picture number and carrying the recipe's
// line for the error text. A number made twice would keep only the later entry, but
// parseEffectRecipes has already refused that.
std::string checkEffectsAgainstManifest(const std::vector<EffectRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest) {
    std::map<int32_t, MadeSquare> made;
    for (const EffectRecipe& r : recipes) {
        for (int32_t k = 0; k < r.count; ++k) {
            made[r.number + k] = {r.size, r.line};
        }
    }
    return checkSquaresAgainstManifest(made, Shape::effect, "an effect", manifest);
}

// Works in polar form: the rays' angles and lengths are fixed first, then each pixel finds how far
// the burst reaches in its direction and is coloured by its share of that distance.
Canvas paintFlash(const FlashRecipe& recipe) {
    Canvas canvas(recipe.size, recipe.size);
    std::vector<float> angle(static_cast<size_t>(recipe.rays)), reach(angle.size());
    for (int32_t k = 0; k < recipe.rays; ++k) {
        // The jitter of up to half, times 0.6, moves a ray by at most 0.3 of a step, so neighbours
        // cannot swap or meet. With 7 rays a step is about 51 degrees and the shift at most about
        // 15.
        const float jitter = unit(hash(recipe.seed, k, 0)) - 0.5f;
        angle[static_cast<size_t>(k)] = 2.0f * std::numbers::pi_v<float> * (static_cast<float>(k) + 0.6f * jitter) /
                                        static_cast<float>(recipe.rays);
        // Lengths run from 0.35 to 1, so no ray vanishes.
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
                // Without the clamp at 0 the even power would turn negative cosines positive and
                // raise a second spike opposite each ray. Taking the strongest ray, not the sum,
                // keeps the spike within 1 where rays overlap.
                const float c = std::max(0.0f, std::cos(theta - angle[k]));
                spike = std::max(spike, reach[k] * std::pow(c, kRaySharpness));
            }
            const float rim = kCoreShare + kRayShare * spike;
            if (r >= rim) {
                canvas.at(x, y) = kTransparent;
                continue;
            }
            // Squaring holds the core colour longer: halfway to the rim only a quarter of the edge
            // colour is mixed in.
            const float t = r / rim;
            canvas.at(x, y) = mix(recipe.core, recipe.edge, t * t);
        }
    }
    return canvas;
}

namespace {

/// Position of a pixel's centre from the picture's middle, -1 to 1 across (x) and 0 at the foot to 1 at
/// the top (v).
struct Place {
    float across, up, fromMiddle;
};

// Dividing by half less 1 puts the outermost pixel centres just beyond 1: at size 64, column 63
// gives 31.5 / 31, about 1.016. The height up is divided by the full size and stays between 0 and
// 1.
Place placeOf(int x, int y, int size) {
    const float half = 0.5f * static_cast<float>(size);
    const float dx = (static_cast<float>(x) + 0.5f - half) / (half - 1.0f);
    const float dy = (static_cast<float>(y) + 0.5f - half) / (half - 1.0f);
    return {dx, (static_cast<float>(y) + 0.5f) / static_cast<float>(size), std::sqrt(dx * dx + dy * dy)};
}

/// Two octaves of the repeating noise.
float mottle(uint32_t seed, int x, int y, int size) {
    // Cells of 8 and 4 pixels at size 64; the lower limits keep the cells from reaching 0 at size
    // 8. The weights add up to 1, and the second seed keeps the octaves from sharing a pattern.
    const int coarse = std::max(2, size / 8), fine = std::max(1, size / 16);
    return 0.65f * valueNoise(seed, x, y, coarse, size, size) + 0.35f * valueNoise(seed + 1u, x, y, fine, size, size);
}

/// Tongues of flame rising through a sheet whose noise rolls up by one picture height over the frames, so
/// that the last frame leads back into the first.
Canvas paintFlames(const EffectRecipe& r, int32_t frame) {
    Canvas c(r.size, r.size);
    // With size 64 and 8 frames each frame rolls 8 rows. Frame 7 stands at 56, and the next step
    // of 8 would complete the height, which is frame 0 again.
    const int roll = r.size * frame / std::max(1, r.count);
    for (int y = 0; y < r.size; ++y) {
        for (int x = 0; x < r.size; ++x) {
            const Place p = placeOf(x, y, r.size);
            // The added heights keep the left side of % positive, since C++ would otherwise give a
            // negative row. With y 3 and roll 8 at size 64, 1019 % 64 reads row 59.
            const float n = mottle(r.seed, x, (y - roll + 16 * r.size) % r.size, r.size);
            // Full at the middle of the foot, falling to nothing at the sides and the top. The
            // clamp keeps a negative base out of the fractional power.
            const float body = (1.0f - p.across * p.across) * std::pow(std::max(0.0f, 1.0f - p.up), 0.7f);
            const float flame = body * (0.45f + 0.9f * n) - 0.12f;
            // The foot row is left out of the rim, so the flames may touch the lower border.
            const bool rim = x == 0 || x == r.size - 1 || y == r.size - 1;
            if (flame < 0.2f || rim) {
                c.at(x, y) = kTransparent;
                continue;
            }
            // Strong flame low down takes the core colour, weak flame high up the edge colour. A
            // flame of 0.43 at half height gives about 0.76, mostly edge.
            c.at(x, y) = mix(r.core, r.edge, std::clamp(1.25f - 1.6f * flame + 0.4f * p.up, 0.0f, 1.0f));
        }
    }
    return c;
}

/// A round cloud with a ragged rim; `thin` (0-1) opens holes in it as it ages.
Canvas paintCloud(uint32_t seed, int size, uint32_t colour, float reach, float thin) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Place p = placeOf(x, y, size);
            const float n = mottle(seed, x, y, size);
            // The noise moves the rim by up to 0.15 either way, so a reach of 0.9 cuts between
            // 0.75 and 1.05. A thin of 0 opens no holes.
            if (p.fromMiddle + 0.3f * (n - 0.5f) >= reach || n < thin) {
                c.at(x, y) = kTransparent;
                continue;
            }
            c.at(x, y) = shade(colour, 0.8f + 0.35f * n);
        }
    }
    return c;
}

/// A lump filling most of its square, or a splinter filling the triangle (0, 0), (0.5, 1), (1, 0) of its
/// texture, mottled.
Canvas paintPiece(const EffectRecipe& r) {
    Canvas c(r.size, r.size);
    for (int y = 0; y < r.size; ++y) {
        for (int x = 0; x < r.size; ++x) {
            const Place p = placeOf(x, y, r.size);
            const float n = mottle(r.seed, x, y, r.size);
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(r.size);
            // The splinter keeps a margin of 0.05 inside its triangle: at half height it reaches
            // 0.225 either side of the middle. The lump measures distance as a square does, and
            // noise shifts its limit of 0.85 by up to 0.175.
            const bool inside = r.triangle ? std::fabs(u - 0.5f) * 2.0f < 1.0f - p.up - 0.05f
                                           : std::max(std::fabs(p.across), std::fabs(2.0f * p.up - 1.0f)) + 0.35f * (n - 0.5f) < 0.85f;
            c.at(x, y) = inside ? shade(r.core, 0.65f + 0.6f * n) : kTransparent;
        }
    }
    return c;
}

/// 32 rows of styles stacked from the foot, each row stretched once along a stretch of line: its colour
/// lighter along the ridge in the middle of the ribbon, cut by its dash.
Canvas paintLines(const EffectRecipe& r) {
    Canvas c(r.size, r.size);
    // A size of 256 gives rows 8 pixels high. Below 32 a row is one pixel, and only as many styles
    // as the size has rows are drawn.
    const int rowHeight = std::max(1, r.size / kLineRows);
    for (int y = 0; y < r.size; ++y) {
        const LineRow& row = r.rows[static_cast<size_t>(std::min(y / rowHeight, kLineRows - 1))];
        const float along = (static_cast<float>(y % rowHeight) + 0.5f) / static_cast<float>(rowHeight);
        // With 8 pixels to a row, dashed shows the lower 5, and dotted shows pixels 0, 1, 4 and 5.
        const bool shown = row.dash == 0 || (row.dash == 1 ? along < 0.6f : std::fmod(along * 2.0f, 1.0f) < 0.5f);
        for (int x = 0; x < r.size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(r.size);
            c.at(x, y) = shown ? shade(row.colour, 0.7f + 0.35f * u) : kTransparent;
        }
    }
    return c;
}

}  // namespace

Canvas paintEffect(const EffectRecipe& recipe, int32_t frame) {
    // Runs from 0 at the first frame to 1 at the last; a single picture has age 0, which avoids
    // dividing by zero.
    const auto age = recipe.count > 1 ? static_cast<float>(frame) / static_cast<float>(recipe.count - 1) : 0.0f;
    switch (recipe.kind) {
        case EffectKind::flash:
            return paintFlash(recipe);
        case EffectKind::flames:
            return paintFlames(recipe, frame);
        case EffectKind::smoke:
            return paintCloud(recipe.seed, recipe.size, recipe.core, 0.9f, 0.0f);
        case EffectKind::puffs:
            // Each frame has its own noise, so the puff changes shape as it ages. At age 0.5 it is
            // about two thirds edge colour, reaches 0.8 and loses noise below 0.225.
            return paintCloud(recipe.seed + static_cast<uint32_t>(frame), recipe.size,
                              mix(recipe.core, recipe.edge, std::pow(age, 0.6f)), 0.7f + 0.2f * age, 0.45f * age);
        case EffectKind::piece:
            return paintPiece(recipe);
        case EffectKind::lines:
            return paintLines(recipe);
    }
    return paintFlash(recipe);
}

}  // namespace texgen
