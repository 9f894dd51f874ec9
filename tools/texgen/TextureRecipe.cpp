/*
 * Turns the text of picture recipes and of a picture manifest into records, then checks that the
 * two agree. Both parsers hand tools::parseRecipeLines a callback that takes one line's words,
 * fills a record, and returns an error text, or an empty string when the line is good. A record
 * joins the output only after its whole line has been read, so a half-filled one is dropped with
 * its error. The manifest checks work on the finished lists: they go from manifest to pictures,
 * then back from pictures to manifest, and stop at the first mismatch.
 */
#include "tools/texgen/TextureRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "tools/common/RecipeLines.h"

namespace texgen {

/// A finite decimal number in [low, high].
bool readFloat(const std::string& s, float low, float high, float& out) {
    // Without this test an empty string would read as 0: strtod converts nothing and leaves `end`
    // at the start, which here is also the end. "door=@0.5" would then quietly put a door at u 0.
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // `end` short of the last character means trailing text, as in "0.5x". NaN needs the isfinite
    // test because both range comparisons are false for it. The range is checked on the double,
    // before narrowing, and `out` keeps its old value on failure.
    if (end != s.c_str() + s.size() || !std::isfinite(value) || value < low || value > high) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

/// "A@B" or "A-B" split at the first separator.
bool split(const std::string& s, char separator, std::string& a, std::string& b) {
    const size_t at = s.find(separator);
    if (at == std::string::npos) {
        return false;
    }
    // `a` is written before `b` is cut from `s`, so `a` must not be the same string as `s`. Either
    // half may come out empty: "-0.1-0.5" split at '-' gives "" and "0.1-0.5", so the readers that
    // take the halves have to refuse what doesn't fit.
    a = s.substr(0, at);
    b = s.substr(at + 1);
    return true;
}

bool readColour(const std::string& s, uint32_t& out) {
    // Checking length and digits first means strtoul below never meets a sign, a blank, an "0x"
    // prefix or a value too large. The cast to unsigned char is needed because isxdigit is
    // undefined for negative char values.
    if (s.size() != 6 || !std::all_of(s.begin(), s.end(),
                                      [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        return false;
    }
    out = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
    return true;
}

bool readPictureSize(const std::string& s, int& width, int& height) {
    std::string a, b;
    int64_t w = 0, h = 0;
    // A power of two has a single bit set, so clearing its lowest one leaves zero: 64 & 63 is 0,
    // but 96 & 95 is 64 and is refused. Zero would pass that test too; the lower bound of 8 keeps
    // it out.
    if (!split(s, 'x', a, b) || !tools::readWholeNumber(a, 8, 1024, w) || !tools::readWholeNumber(b, 8, 1024, h) ||
        (w & (w - 1)) != 0 || (h & (h - 1)) != 0) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

namespace {

// The error text for a recipe's size spells this limit out as 1024, so the two must change
// together.
constexpr int kLargestSide = 1024;

bool readPattern(const std::string& s, Pattern& out) {
    static const std::map<std::string, Pattern> kNames = {
        {"brick", Pattern::brick}, {"stone", Pattern::stone}, {"plaster", Pattern::plaster},
        {"plank", Pattern::plank}, {"tile", Pattern::tile},   {"trestle", Pattern::trestle}};
    const auto found = kNames.find(s);
    if (found == kNames.end()) {
        return false;
    }
    out = found->second;
    return true;
}

/// One key=value feature of a recipe line; an empty answer when it read, else what is wrong.
std::string readFeature(const std::string& word, Recipe& r) {
    // `r` may already be partly changed when an error is returned, for instance a door's centre
    // when its top is bad; the caller must then discard the recipe. Repeating a key overwrites the
    // earlier value, except for "windows", which adds another row.
    std::string key, value, a, b;
    if (!split(word, '=', key, value)) {
        return "expected key=value, found \"" + word + "\"";
    }
    if (key == "gable") {
        // The lower bound stays above 0 because a gable of 0 means there is none.
        return readFloat(value, 0.05f, 0.95f, r.gable) ? "" : "gable share must be 0.05-0.95";
    }
    if (key == "windows") {
        WindowRow row;
        std::string range;
        int64_t count = 0;
        if (!split(value, '@', a, range) || !tools::readWholeNumber(a, 1, 16, count) || !split(range, '-', a, b) ||
            !readFloat(a, 0.0f, 1.0f, row.low) || !readFloat(b, 0.0f, 1.0f, row.high) ||
            row.low >= row.high) {
            return "windows must be COUNT@LOW-HIGH with 1-16 windows and 0 <= LOW < HIGH <= 1";
        }
        row.count = static_cast<int>(count);
        r.windows.push_back(row);
        return "";
    }
    if (key == "door") {
        // A centre is never negative here, which keeps a given door distinct from the default of
        // -1, meaning no door.
        return split(value, '@', a, b) && readFloat(a, 0.0f, 1.0f, r.doorCentre) &&
                       readFloat(b, 0.05f, 1.0f, r.doorTop)
                   ? ""
                   : "door must be CENTRE@TOP with CENTRE 0-1 and TOP 0.05-1";
    }
    if (key == "arches") {
        int64_t count = 0;
        if (!split(value, '@', a, b) || !tools::readWholeNumber(a, 1, 8, count) || !readFloat(b, 0.1f, 1.0f, r.archTop)) {
            return "arches must be COUNT@TOP with 1-8 arches and TOP 0.1-1";
        }
        r.arches = static_cast<int>(count);
        return "";
    }
    if (key == "broken") {
        if (value != "yes" && value != "no") {
            return "broken must be yes or no";
        }
        r.broken = value == "yes";
        return "";
    }
    if (key == "seed") {
        int64_t seed = 0;
        if (!tools::readWholeNumber(value, 0, 999999999, seed)) {
            return "seed must be a whole number";
        }
        r.seed = static_cast<uint32_t>(seed);
        return "";
    }
    return "unknown feature \"" + key + "\"";
}

/// One recipe line: NUMBER[/SNOW] WIDTHxHEIGHT PATTERN RRGGBB [features].
std::string readRecipe(const std::vector<std::string>& w, Recipe& r) {
    if (w.size() < 4) {
        return "expected NUMBER[/SNOW] WIDTHxHEIGHT PATTERN RRGGBB [features]";
    }
    std::string a, b;
    // "12/112" makes picture 12 with snow picture 112. With no slash, split fails and snowNumber
    // keeps its 0, meaning no snow version.
    if (split(w[0], '/', a, b)) {
        if (!tools::readPictureNumber(a, r.number) || !tools::readPictureNumber(b, r.snowNumber)) {
            return "bad picture numbers \"" + w[0] + "\"";
        }
    } else if (!tools::readPictureNumber(w[0], r.number)) {
        return "bad picture number \"" + w[0] + "\"";
    }
    int64_t width = 0, height = 0;
    // Unlike readPictureSize, this doesn't ask for powers of two, so 96x100 is accepted.
    if (!split(w[1], 'x', a, b) || !tools::readWholeNumber(a, 8, kLargestSide, width) ||
        !tools::readWholeNumber(b, 8, kLargestSide, height)) {
        return "size must be WIDTHxHEIGHT, each 8-1024";
    }
    r.width = static_cast<int>(width);
    r.height = static_cast<int>(height);
    if (!readPattern(w[2], r.pattern)) {
        return "unknown pattern \"" + w[2] + "\"";
    }
    if (!readColour(w[3], r.colour)) {
        return "colour must be six hex digits RRGGBB";
    }
    // The default seed comes from the picture number, so pictures without a seed of their own
    // still differ in it. It must be set before the features are read, or it would overwrite a
    // "seed=" given there.
    r.seed = static_cast<uint32_t>(r.number);
    for (size_t k = 4; k < w.size(); ++k) {
        const std::string error = readFeature(w[k], r);
        if (!error.empty()) {
            return error;
        }
    }
    return "";
}

/// One manifest line: MAKER NUMBERS, then for texgen SNOW SHAPE [SHARE] WHAT...; SNOW is "-", "+OFFSET" or
/// "=NUMBER". Another maker's numbers are kept only to find a number listed twice.
std::string readManifestLine(std::vector<std::string> w, int line, std::vector<ManifestEntry>& out) {
    if (w.size() < 2 || (w[0] != "texgen" && w[0] != "uigen")) {
        return "expected MAKER (texgen or uigen) NUMBERS ...";
    }
    const bool ours = w[0] == "texgen";
    // Dropping the maker shifts the rest: from here w[0] is the number list, w[1] the snow, w[2]
    // the shape and w[3] the shape's share, side or size. `w` is a copy, so the caller's words are
    // untouched.
    w.erase(w.begin());
    std::vector<int32_t> numbers;
    if (!tools::readNumberList(w[0], numbers)) {
        return "bad number list \"" + w[0] + "\"";
    }
    if (!ours) {
        for (int32_t n : numbers) {
            ManifestEntry foreign;
            foreign.number = n;
            foreign.line = line;
            foreign.foreign = true;
            out.push_back(foreign);
        }
        return "";
    }
    if (w.size() < 3) {
        return "expected texgen NUMBERS SNOW SHAPE [SHARE] WHAT";
    }
    int32_t snowOffset = 0, snowNumber = 0;
    if (w[1] != "-") {
        const bool offset = w[1][0] == '+';
        // The conditional picks which variable is written, so at most one of the two becomes
        // non-zero; for "-" both stay 0.
        if ((!offset && w[1][0] != '=') || !tools::readPictureNumber(w[1].substr(1), offset ? snowOffset : snowNumber)) {
            return "snow must be -, +OFFSET or =NUMBER";
        }
    }
    ManifestEntry entry;
    entry.line = line;
    // Seven words share Shape::figure, and the word itself is kept in figurePart to tell them
    // apart. "side" is a shape of its own, not the figure part "sides".
    static const std::map<std::string, Shape> kShapes = {
        {"wall", Shape::wall},     {"gable", Shape::gable},     {"roof", Shape::roof},
        {"side", Shape::side},     {"headgear", Shape::figure}, {"torso", Shape::figure},
        {"arm", Shape::figure},    {"legs", Shape::figure},     {"sides", Shape::figure},
        {"face", Shape::figure},   {"smallarm", Shape::figure}, {"shade", Shape::shade},
        {"ground", Shape::ground}, {"nation", Shape::nation},   {"effect", Shape::effect},
        {"sky", Shape::sky}};
    const auto shape = kShapes.find(w[2]);
    if (shape == kShapes.end()) {
        return "unknown shape \"" + w[2] + "\"";
    }
    entry.shape = shape->second;
    if (entry.shape == Shape::figure) {
        entry.figurePart = w[2];
    }
    if (entry.shape == Shape::gable && (w.size() < 4 || !readFloat(w[3], 0.05f, 0.95f, entry.gable))) {
        return "gable needs its share 0.05-0.95";
    }
    int64_t side = 0;
    if (entry.shape == Shape::shade || entry.shape == Shape::ground || entry.shape == Shape::effect) {
        if (w.size() < 4 || !tools::readWholeNumber(w[3], 8, 1024, side) || (side & (side - 1)) != 0) {
            return w[2] + " needs its side, a power of two from 8 to 1024";
        }
        entry.size = static_cast<int>(side);
    }
    if ((entry.shape == Shape::nation || entry.shape == Shape::sky) &&
        (w.size() < 4 || !readPictureSize(w[3], entry.width, entry.height))) {
        return w[2] + " needs its WIDTHxHEIGHT, each a power of two from 8 to 1024";
    }
    // One entry is reused and copied out for each number. For numbers 5 and 6, "+100" gives snow
    // pictures 105 and 106, while "=900" gives both of them 900.
    for (int32_t n : numbers) {
        entry.number = n;
        entry.snowNumber = snowOffset != 0 ? n + snowOffset : snowNumber;
        out.push_back(entry);
    }
    return "";
}

}  // namespace

Parsed<Recipe> parseRecipes(const std::string& text, const std::string& name) {
    // Shared by all lines of the text and holding snow numbers as well as plain ones, so "3/5"
    // clashes with another line's 5, and "5/5" clashes with itself.
    std::set<int32_t> made;
    return tools::parseRecipeLines<Recipe>(text, name,
                              [&made](const std::vector<std::string>& w, int line, std::vector<Recipe>& out) {
                                  Recipe r;
                                  r.line = line;
                                  std::string error = readRecipe(w, r);
                                  if (!error.empty()) {
                                      return error;
                                  }
                                  for (int32_t n : {r.number, r.snowNumber}) {
                                      if (n != 0 && !made.insert(n).second) {
                                          return "picture " + std::to_string(n) + " is made twice";
                                      }
                                  }
                                  out.push_back(r);
                                  // Spelled as std::string because the lambda's return type is
                                  // deduced and every return must agree; a bare "" would not
                                  // compile.
                                  return std::string();
                              });
}

Parsed<ManifestEntry> parseManifest(const std::string& text, const std::string& name) {
    return tools::parseRecipeLines<ManifestEntry>(
        text, name, [](const std::vector<std::string>& w, int line, std::vector<ManifestEntry>& out) {
            return readManifestLine(w, line, out);
        });
}

std::string checkAgainstManifest(const std::vector<Recipe>& recipes,
                                 const std::vector<ManifestEntry>& manifest) {
    // Holds pointers into `recipes`, which must stay unchanged while the map is in use.
    std::map<int32_t, const Recipe*> byNumber;
    std::set<int32_t> snowPictures;
    for (const Recipe& r : recipes) {
        byNumber[r.number] = &r;
        if (r.snowNumber != 0) {
            snowPictures.insert(r.snowNumber);
        }
    }
    std::set<int32_t> asked;
    for (const ManifestEntry& e : manifest) {
        const std::string picture = "picture " + std::to_string(e.number);
        // This stands before the skip below so that a number listed by both makers is also caught.
        if (!asked.insert(e.number).second) {
            return picture + " is listed twice in the manifest";
        }
        if (e.foreign || e.shape == Shape::figure || e.shape == Shape::shade || e.shape == Shape::ground ||
            e.shape == Shape::nation || e.shape == Shape::effect ||
            e.shape == Shape::sky) {  // their own recipes
            continue;
        }
        const auto found = byNumber.find(e.number);
        if (found == byNumber.end()) {
            return picture + " (manifest line " + std::to_string(e.line) + ") has no recipe";
        }
        const Recipe& r = *found->second;
        const std::string where = picture + " (recipe line " + std::to_string(r.line) + ")";
        if (e.snowNumber != 0) {
            // The insert's result is ignored on purpose, since several entries may name the same
            // snow picture through "=NUMBER".
            asked.insert(e.snowNumber);
        }
        // The snow numbers must match, unless the recipe has none and another recipe makes the one
        // asked for. If entries 10 and 11 both ask for 900, the recipes "10/900" and "11" satisfy
        // them.
        if (r.snowNumber != e.snowNumber &&
            !(e.snowNumber != 0 && snowPictures.count(e.snowNumber) != 0 && r.snowNumber == 0)) {
            return where + " must have snow version " + std::to_string(e.snowNumber);
        }
        const bool hasGable = r.gable > 0.0f;
        // The two shares come from separate texts, so they are compared with a small tolerance:
        // 0.6 and 0.60005 match, 0.6 and 0.61 don't.
        if (e.shape == Shape::gable && (!hasGable || std::fabs(r.gable - e.gable) > 1e-4f)) {
            return where + " must have a gable above " + std::to_string(e.gable).substr(0, 4) +
                   " of its height";
        }
        if (e.shape != Shape::gable && hasGable) {
            return where + " must not have a gable";
        }
        if (e.shape == Shape::roof && r.pattern != Pattern::tile) {
            return where + " is a roof and must be drawn with tiles";
        }
    }
    // The way back: a recipe's picture or snow picture that no manifest entry named is an error
    // too.
    for (const Recipe& r : recipes) {
        for (int32_t n : {r.number, r.snowNumber}) {
            if (n != 0 && asked.count(n) == 0) {
                return "picture " + std::to_string(n) + " (recipe line " + std::to_string(r.line) +
                       ") is not in the manifest";
            }
        }
    }
    return "";
}

std::string checkPicturesAgainstManifest(const std::map<int32_t, MadePicture>& made, Shape shape,
                                         const char* what, const std::vector<ManifestEntry>& manifest) {
    std::set<int32_t> asked;
    for (const ManifestEntry& e : manifest) {
        if (e.shape != shape || e.foreign) {
            continue;
        }
        asked.insert(e.number);
        const std::string picture = "picture " + std::to_string(e.number);
        const auto found = made.find(e.number);
        if (found == made.end()) {
            return picture + " (manifest line " + std::to_string(e.line) + ") has no recipe";
        }
        // A size above 0 marks an entry given by one side; otherwise its width and height hold
        // what was asked.
        const bool square = e.size > 0;
        const int width = square ? e.size : e.width, height = square ? e.size : e.height;
        if (found->second.width != width || found->second.height != height) {
            return picture + " (recipe line " + std::to_string(found->second.line) + ") must be " +
                   (square ? std::to_string(width) + " pixels square"
                           : std::to_string(width) + "x" + std::to_string(height));
        }
    }
    // What is left over here was made without an entry of this shape, even if the manifest lists
    // the number under another shape.
    for (const auto& [number, picture] : made) {
        if (asked.count(number) == 0) {
            return "picture " + std::to_string(number) + " (recipe line " + std::to_string(picture.line) +
                   ") is not in the manifest as " + what;
        }
    }
    return "";
}

std::string checkSquaresAgainstManifest(const std::map<int32_t, MadeSquare>& made, Shape shape,
                                        const char* what, const std::vector<ManifestEntry>& manifest) {
    std::map<int32_t, MadePicture> pictures;
    for (const auto& [number, square] : made) {
        // The side serves as both width and height, so a wrong square is reported by the same code
        // as any other picture.
        pictures[number] = {square.size, square.size, square.line};
    }
    return checkPicturesAgainstManifest(pictures, shape, what, manifest);
}

}  // namespace texgen
