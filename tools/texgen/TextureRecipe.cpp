#include "tools/texgen/TextureRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace texgen {

namespace {

constexpr int kLargestSide = 1024;
constexpr int32_t kLargestNumber = 32767;

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    std::string word;
    while (in >> word) {
        out.push_back(word);
    }
    return out;
}

/// A whole decimal integer in [low, high].
bool readInt(const std::string& s, int64_t low, int64_t high, int64_t& out) {
    if (s.empty() || s.size() > 9 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    out = std::strtoll(s.c_str(), nullptr, 10);
    return out >= low && out <= high;
}

/// A finite decimal number in [low, high].
bool readFloat(const std::string& s, float low, float high, float& out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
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
    a = s.substr(0, at);
    b = s.substr(at + 1);
    return true;
}

bool readNumber(const std::string& s, int32_t& out) {
    int64_t n = 0;
    if (!readInt(s, 1, kLargestNumber, n)) {
        return false;
    }
    out = static_cast<int32_t>(n);
    return true;
}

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

bool readColour(const std::string& s, uint32_t& out) {
    if (s.size() != 6 || !std::all_of(s.begin(), s.end(),
                                      [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        return false;
    }
    out = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
    return true;
}

/// One key=value feature of a recipe line; an empty answer when it read, else what is wrong.
std::string readFeature(const std::string& word, Recipe& r) {
    std::string key, value, a, b;
    if (!split(word, '=', key, value)) {
        return "expected key=value, found \"" + word + "\"";
    }
    if (key == "gable") {
        return readFloat(value, 0.05f, 0.95f, r.gable) ? "" : "gable share must be 0.05-0.95";
    }
    if (key == "windows") {
        WindowRow row;
        std::string range;
        int64_t count = 0;
        if (!split(value, '@', a, range) || !readInt(a, 1, 16, count) || !split(range, '-', a, b) ||
            !readFloat(a, 0.0f, 1.0f, row.low) || !readFloat(b, 0.0f, 1.0f, row.high) ||
            row.low >= row.high) {
            return "windows must be COUNT@LOW-HIGH with 1-16 windows and 0 <= LOW < HIGH <= 1";
        }
        row.count = static_cast<int>(count);
        r.windows.push_back(row);
        return "";
    }
    if (key == "door") {
        return split(value, '@', a, b) && readFloat(a, 0.0f, 1.0f, r.doorCentre) &&
                       readFloat(b, 0.05f, 1.0f, r.doorTop)
                   ? ""
                   : "door must be CENTRE@TOP with CENTRE 0-1 and TOP 0.05-1";
    }
    if (key == "arches") {
        int64_t count = 0;
        if (!split(value, '@', a, b) || !readInt(a, 1, 8, count) || !readFloat(b, 0.1f, 1.0f, r.archTop)) {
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
        if (!readInt(value, 0, 999999999, seed)) {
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
    if (split(w[0], '/', a, b)) {
        if (!readNumber(a, r.number) || !readNumber(b, r.snowNumber)) {
            return "bad picture numbers \"" + w[0] + "\"";
        }
    } else if (!readNumber(w[0], r.number)) {
        return "bad picture number \"" + w[0] + "\"";
    }
    int64_t width = 0, height = 0;
    if (!split(w[1], 'x', a, b) || !readInt(a, 8, kLargestSide, width) ||
        !readInt(b, 8, kLargestSide, height)) {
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
    r.seed = static_cast<uint32_t>(r.number);
    for (size_t k = 4; k < w.size(); ++k) {
        const std::string error = readFeature(w[k], r);
        if (!error.empty()) {
            return error;
        }
    }
    return "";
}

/// NUMBERS: comma-separated numbers and ranges N-M.
bool readNumberList(const std::string& s, std::vector<int32_t>& out) {
    std::istringstream in(s);
    std::string item, a, b;
    while (std::getline(in, item, ',')) {
        int32_t first = 0, last = 0;
        if (split(item, '-', a, b)) {
            if (!readNumber(a, first) || !readNumber(b, last) || last < first || last - first > 1000) {
                return false;
            }
        } else if (!readNumber(item, first)) {
            return false;
        } else {
            last = first;
        }
        for (int32_t n = first; n <= last; ++n) {
            out.push_back(n);
        }
    }
    return !out.empty();
}

/// One manifest line: NUMBERS SNOW SHAPE [SHARE] WHAT...; SNOW is "-", "+OFFSET" or "=NUMBER".
std::string readManifestLine(const std::vector<std::string>& w, int line, std::vector<ManifestEntry>& out) {
    if (w.size() < 3) {
        return "expected NUMBERS SNOW SHAPE [SHARE] WHAT";
    }
    std::vector<int32_t> numbers;
    if (!readNumberList(w[0], numbers)) {
        return "bad number list \"" + w[0] + "\"";
    }
    int32_t snowOffset = 0, snowNumber = 0;
    if (w[1] != "-") {
        const bool offset = w[1][0] == '+';
        if ((!offset && w[1][0] != '=') || !readNumber(w[1].substr(1), offset ? snowOffset : snowNumber)) {
            return "snow must be -, +OFFSET or =NUMBER";
        }
    }
    ManifestEntry entry;
    entry.line = line;
    static const std::map<std::string, Shape> kShapes = {
        {"wall", Shape::wall}, {"gable", Shape::gable}, {"roof", Shape::roof}, {"side", Shape::side}};
    const auto shape = kShapes.find(w[2]);
    if (shape == kShapes.end()) {
        return "unknown shape \"" + w[2] + "\"";
    }
    entry.shape = shape->second;
    if (entry.shape == Shape::gable && (w.size() < 4 || !readFloat(w[3], 0.05f, 0.95f, entry.gable))) {
        return "gable needs its share 0.05-0.95";
    }
    for (int32_t n : numbers) {
        entry.number = n;
        entry.snowNumber = snowOffset != 0 ? n + snowOffset : snowNumber;
        out.push_back(entry);
    }
    return "";
}

template <class T, class Read>
Parsed<T> parseLines(const std::string& text, const std::string& name, const Read& read) {
    Parsed<T> result;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> w = words(line);
        if (w.empty()) {
            continue;
        }
        const std::string error = read(w, number, result.items);
        if (!error.empty()) {
            result.ok = false;
            result.error = name + ":" + std::to_string(number) + ": " + error;
            result.items.clear();
            return result;
        }
    }
    return result;
}

}  // namespace

Parsed<Recipe> parseRecipes(const std::string& text, const std::string& name) {
    std::set<int32_t> made;
    return parseLines<Recipe>(text, name,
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
                                  return std::string();
                              });
}

Parsed<ManifestEntry> parseManifest(const std::string& text, const std::string& name) {
    return parseLines<ManifestEntry>(
        text, name, [](const std::vector<std::string>& w, int line, std::vector<ManifestEntry>& out) {
            return readManifestLine(w, line, out);
        });
}

std::string checkAgainstManifest(const std::vector<Recipe>& recipes,
                                 const std::vector<ManifestEntry>& manifest) {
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
        if (!asked.insert(e.number).second) {
            return picture + " is listed twice in the manifest";
        }
        const auto found = byNumber.find(e.number);
        if (found == byNumber.end()) {
            return picture + " (manifest line " + std::to_string(e.line) + ") has no recipe";
        }
        const Recipe& r = *found->second;
        const std::string where = picture + " (recipe line " + std::to_string(r.line) + ")";
        if (e.snowNumber != 0) {
            asked.insert(e.snowNumber);
        }
        if (r.snowNumber != e.snowNumber &&
            !(e.snowNumber != 0 && snowPictures.count(e.snowNumber) != 0 && r.snowNumber == 0)) {
            return where + " must have snow version " + std::to_string(e.snowNumber);
        }
        const bool hasGable = r.gable > 0.0f;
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

}  // namespace texgen
