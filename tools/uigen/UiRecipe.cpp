/*
 * Turns recipe text and manifest text into records and checks the two against each other before a
 * picture is drawn. Each text goes through the shared line parser with its own line reader, which
 * appends records and returns an empty string, or returns a message and appends nothing. The
 * manifest check needs both parsed lists, and relies on the recipe reader having refused repeated
 * picture numbers.
 */
#include "tools/uigen/UiRecipe.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "tools/common/RecipeLines.h"

namespace uigen {

namespace {

// At this limit width times height is 1,048,576, which fits the int product the canvas allocates
// from.
constexpr int kLargestSide = 1024;
/// "WIDTHxHEIGHT", each side 1-1024.
bool readSize(const std::string& s, int& width, int& height) {
    const size_t at = s.find('x');
    int64_t w = 0, h = 0;
    if (at == std::string::npos || !tools::readWholeNumber(s.substr(0, at), 1, kLargestSide, w) ||
        !tools::readWholeNumber(s.substr(at + 1), 1, kLargestSide, h)) {
        return false;
    }
    // Written only once both sides have passed, so a refused size leaves the caller's values as
    // they were.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::string readRecipeLine(const std::vector<std::string>& w, int line, std::vector<Recipe>& out) {
    static const std::map<std::string, Style> kStyles = {
        {"label", Style::label},   {"panel", Style::panel},       {"marker-lit", Style::litMarker},
        {"marker", Style::marker}, {"backdrop", Style::backdrop}, {"strip3", Style::strip3},
        {"strip2", Style::strip2}, {"band", Style::band},         {"box", Style::box},
        {"face", Style::face},     {"flags", Style::flags},       {"briefing", Style::briefing},
        {"summary", Style::summary}, {"emblem", Style::emblem},   {"option", Style::option},
        {"option-on", Style::optionOn}, {"buttons", Style::buttons}};
    if (w.size() < 3) {
        return "expected NUMBER WIDTHxHEIGHT STYLE [TEXT]";
    }
    Recipe r;
    r.line = line;
    if (!tools::readPictureNumber(w[0], r.number)) {
        return "bad picture number \"" + w[0] + "\"";
    }
    if (!readSize(w[1], r.width, r.height)) {
        return "bad size \"" + w[1] + "\" (WIDTHxHEIGHT, 1-1024 each)";
    }
    const auto style = kStyles.find(w[2]);
    if (style == kStyles.end()) {
        return "unknown style \"" + w[2] + "\"";
    }
    r.style = style->second;
    // A buttons panel: its title, then a face X,Y,WIDTH,HEIGHT,LABEL for each button on it.
    const size_t textWords = r.style == Style::buttons ? std::min<size_t>(w.size(), 4) : w.size();
    // A buttons panel's title is one word, since later words are faces; other styles join all
    // their remaining words with single spaces.
    for (size_t i = 3; i < textWords; ++i) {
        r.text += (i > 3 ? " " : "") + w[i];
    }
    for (size_t i = textWords; i < w.size(); ++i) {
        ButtonFace face;
        int end = 0;
        // %n stores the characters read so far but does not count as a field, so end stays 0
        // unless the fourth comma matched. "10,20,60,18,OK" gives end 12 and the label "OK".
        const bool read = std::sscanf(w[i].c_str(), "%d,%d,%d,%d,%n", &face.x, &face.y, &face.width, &face.height,
                                      &end) == 4 && end > 0;
        face.label = read ? w[i].substr(static_cast<size_t>(end)) : "";
        // A face may touch the picture's edge: in a picture 100 wide, x 40 with width 60 passes
        // and x 41 does not.
        if (!read || face.label.empty() || face.x < 0 || face.y < 0 || face.width < 1 || face.height < 1 ||
            face.x + face.width > r.width || face.y + face.height > r.height) {
            return "bad button face \"" + w[i] + "\" (X,Y,WIDTH,HEIGHT,LABEL inside the picture)";
        }
        r.faces.push_back(face);
    }
    // A strip's frames are of one height, stacked from the top.
    const int frames = r.style == Style::strip3 ? 3 : r.style == Style::strip2 ? 2 : 1;
    // The painter divides the height by the frame count in whole numbers, so 62 rows in three
    // frames would leave two rows outside every frame.
    if (r.height % frames != 0) {
        return "a strip of " + std::to_string(frames) + " frames needs a height they divide";
    }
    // The first three words are number, size and style, so a width of 60 needs six words in all. A
    // row without cells fails too, as the width is at least 1.
    if (r.style == Style::flags && static_cast<size_t>(r.width) != 20 * (w.size() - 3)) {
        return "a flag row needs one word for each 20-pixel cell";
    }
    if (r.style == Style::emblem && r.text.empty()) {
        return "an emblem needs its nation's code";
    }
    // The manifest check keys recipes by number, where a repeat would silently replace the earlier
    // one.
    if (std::any_of(out.begin(), out.end(), [&](const Recipe& o) { return o.number == r.number; })) {
        return "picture " + w[0] + " is made twice";
    }
    out.push_back(r);
    return "";
}

// Texgen lines are kept as well, without reading a size, so that a number claimed by both makers
// is noticed later.
std::string readManifestLine(const std::vector<std::string>& w, int line, std::vector<ManifestEntry>& out) {
    if (w.size() < 2 || (w[0] != "uigen" && w[0] != "texgen")) {
        return "expected MAKER (texgen or uigen) NUMBERS ...";
    }
    std::vector<int32_t> numbers;
    if (!tools::readNumberList(w[1], numbers)) {
        return "bad number list \"" + w[1] + "\"";
    }
    ManifestEntry entry;
    entry.line = line;
    entry.ours = w[0] == "uigen";
    if (entry.ours && (w.size() < 3 || !readSize(w[2], entry.width, entry.height))) {
        return "a uigen line needs its WIDTHxHEIGHT";
    }
    for (int32_t n : numbers) {
        entry.number = n;
        out.push_back(entry);
    }
    return "";
}

}  // namespace

Parsed<Recipe> parseRecipes(const std::string& text, const std::string& name) {
    return tools::parseRecipeLines<Recipe>(text, name, readRecipeLine);
}

Parsed<ManifestEntry> parseManifest(const std::string& text, const std::string& name) {
    return tools::parseRecipeLines<ManifestEntry>(text, name, readManifestLine);
}

// Returns the first mismatch found, or an empty string when both lists agree. The map points into
// the recipes, which stay unchanged during the call.
std::string checkAgainstManifest(const std::vector<Recipe>& recipes,
                                 const std::vector<ManifestEntry>& manifest) {
    std::map<int32_t, const Recipe*> byNumber;
    for (const Recipe& r : recipes) {
        byNumber[r.number] = &r;
    }
    std::set<int32_t> listed;
    std::set<int32_t> asked;
    for (const ManifestEntry& e : manifest) {
        const std::string picture = "picture " + std::to_string(e.number);
        // This comes before other makers' entries are skipped, so it covers their numbers too.
        if (!listed.insert(e.number).second) {
            return picture + " is listed twice in the manifest (line " + std::to_string(e.line) + ")";
        }
        if (!e.ours) {
            continue;
        }
        asked.insert(e.number);
        const auto found = byNumber.find(e.number);
        if (found == byNumber.end()) {
            return picture + " (manifest line " + std::to_string(e.line) + ") has no recipe";
        }
        const Recipe& r = *found->second;
        if (r.width != e.width || r.height != e.height) {
            return picture + " (recipe line " + std::to_string(r.line) + ") must be " +
                   std::to_string(e.width) + "x" + std::to_string(e.height);
        }
    }
    // The loop above finds pictures without a recipe; this one finds recipes nobody asked for,
    // including those whose number stands on a texgen line.
    for (const Recipe& r : recipes) {
        if (asked.count(r.number) == 0) {
            return "picture " + std::to_string(r.number) + " (recipe line " + std::to_string(r.line) +
                   ") is not a uigen picture of the manifest";
        }
    }
    return "";
}

}  // namespace uigen
