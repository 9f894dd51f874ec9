/*
 * Reads the lines that describe nation marks, compares their sizes with the manifest and paints
 * each mark pixel by pixel. A line passes through readNationRecipe, which answers with an error
 * text or with an empty string for success, and its size limits are what paintNation relies on
 * without testing again. Painting picks the frame, sign or field colour for a pixel, in that
 * order, then varies its brightness with noise seeded by the picture number. Only a constant table
 * of sign names is kept between calls.
 */
#include "tools/texgen/NationPictures.h"

#include <cmath>
#include <map>
#include <set>

#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

constexpr float kFrameShare = 0.06f;  ///< of the shorter side
constexpr float kFrameShade = 0.6f;
constexpr float kGrain = 0.05f;

const std::map<std::string, Sign>& signNames() {
    static const std::map<std::string, Sign> kSigns = {
        {"none", Sign::none},       {"square", Sign::square},   {"triangle", Sign::triangle},
        {"diamond", Sign::diamond}, {"bars", Sign::bars},       {"chevron", Sign::chevron},
        {"disc", Sign::disc},       {"hatch", Sign::hatch}};
    return kSigns;
}

/// "nation NUMBER WIDTHxHEIGHT FIELD SIGN SIGNCOLOUR"
std::string readNationRecipe(const std::vector<std::string>& w, NationRecipe& r) {
    if (w.size() != 6 || w[0] != "nation") {
        return "expected nation NUMBER WIDTHxHEIGHT FIELD SIGN SIGNCOLOUR";
    }
    if (!tools::readPictureNumber(w[1], r.number)) {
        return "bad picture number \"" + w[1] + "\"";
    }
    if (!readPictureSize(w[2], r.width, r.height)) {
        return "size must be WIDTHxHEIGHT, each a power of two from 8 to 1024";
    }
    if (!readColour(w[3], r.field) || !readColour(w[5], r.signColour)) {
        return "colours are six hex digits RRGGBB";
    }
    const auto sign = signNames().find(w[4]);
    if (sign == signNames().end()) {
        return "unknown sign \"" + w[4] + "\"";
    }
    r.sign = sign->second;
    return "";
}

/// Whether the point (centred, in units of half the shorter side; y up) lies on the sign.
bool onSign(Sign sign, float x, float y, int px, int py, int shorter) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    switch (sign) {
        case Sign::none:
            return false;
        case Sign::square:
            return ax < 0.45f && ay < 0.45f;
        case Sign::triangle:
            // The half width shrinks as y rises: about 0.55 at the foot (y -0.42) and zero at the
            // tip (y 0.5).
            return y > -0.42f && y < 0.5f && ax < 0.6f * (0.5f - y);
        case Sign::diamond:
            return ax + ay < 0.58f;
        case Sign::bars:
            // Two bands 0.22 tall, centred on y 0.22 and -0.22, which leaves a gap from -0.11 to
            // 0.11.
            return ax < 0.6f && (std::fabs(y - 0.22f) < 0.11f || std::fabs(y + 0.22f) < 0.11f);
        case Sign::chevron:
            // The centre line climbs from y -0.25 in the middle to about 0.25 at the sides, so the
            // point is at the bottom.
            return ax < 0.55f && std::fabs(y - (ax * 0.9f - 0.25f)) < 0.15f;
        case Sign::disc:
            return x * x + y * y < 0.45f * 0.45f;
        case Sign::hatch:
            // Counted in whole pixels, unlike the other signs: a shorter side of 64 gives steps of
            // 8 along x + y, and max prevents a division by zero for sides below 8.
            return ((px + py) / std::max(1, shorter / 8)) % 2 == 0;
    }
    return false;
}

}  // namespace

Parsed<NationRecipe> parseNationRecipes(const std::string& text, const std::string& name) {
    return parseNumberedRecipes<NationRecipe>(text, name, readNationRecipe);
}

std::string checkNationsAgainstManifest(const std::vector<NationRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest) {
    std::map<int32_t, MadePicture> made;
    for (const NationRecipe& r : recipes) {
        made[r.number] = {r.width, r.height, r.line};
    }
    return checkPicturesAgainstManifest(made, Shape::nation, "a nation", manifest);
}

Canvas paintNation(const NationRecipe& recipe) {
    Canvas canvas(recipe.width, recipe.height);
    const int shorter = std::min(recipe.width, recipe.height);
    // A shorter side of 64 gives 3.84, cut to 3 pixels; a side of 8 gives 0.48, which max lifts to
    // 1.
    const int frame = std::max(1, static_cast<int>(static_cast<float>(shorter) * kFrameShare));
    const float half = static_cast<float>(shorter) * 0.5f;
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            const bool onFrame =
                x < frame || y < frame || x >= recipe.width - frame || y >= recipe.height - frame;
            // Both axes are divided by the same half, so signs keep their proportions: in a 64x32
            // picture cx runs to about 1.97 either way but cy only to 0.97.
            const float cx = (static_cast<float>(x) + 0.5f - static_cast<float>(recipe.width) * 0.5f) / half;
            const float cy = (static_cast<float>(y) + 0.5f - static_cast<float>(recipe.height) * 0.5f) / half;
            uint32_t colour = recipe.field;
            if (onFrame) {
                colour = shade(recipe.field, kFrameShade);
            } else if (onSign(recipe.sign, cx, cy, x, y, shorter)) {
                colour = recipe.signColour;
            }
            // A faint weave, so the cloth does not read as a flat fill up close.
            const float weave = valueNoise(static_cast<uint32_t>(recipe.number), x, y, 2, recipe.width, recipe.height);
            // The weave lies in [0, 1), so the factor stays between 0.95 and 1.05.
            canvas.at(x, y) = shade(colour, 1.0f + kGrain * (weave - 0.5f) * 2.0f);
        }
    }
    return canvas;
}

}  // namespace texgen
