#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// How the picture generators read their recipe and manifest files: words up to a '#', whole numbers, number
// lists, and the first bad line reported as "NAME:LINE: what is wrong".

namespace tools {

/// The line's words before any '#'.
inline std::vector<std::string> recipeWords(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    std::string word;
    while (in >> word) {
        out.push_back(word);
    }
    return out;
}

/// A whole decimal integer in [low, high], at most nine digits.
inline bool readWholeNumber(const std::string& s, int64_t low, int64_t high, int64_t& out) {
    if (s.empty() || s.size() > 9 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    out = std::strtoll(s.c_str(), nullptr, 10);
    return out >= low && out <= high;
}

/// A picture number, 1-32767.
inline bool readPictureNumber(const std::string& s, int32_t& out) {
    int64_t n = 0;
    if (!readWholeNumber(s, 1, 32767, n)) {
        return false;
    }
    out = static_cast<int32_t>(n);
    return true;
}

/// NUMBERS: comma-separated picture numbers and ranges N-M of at most 1001 numbers.
inline bool readNumberList(const std::string& s, std::vector<int32_t>& out) {
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t dash = item.find('-');
        int32_t first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!readPictureNumber(item, first)) {
                return false;
            }
            last = first;
        } else if (!readPictureNumber(item.substr(0, dash), first) ||
                   !readPictureNumber(item.substr(dash + 1), last) || last < first || last - first > 1000) {
            return false;
        }
        for (int32_t n = first; n <= last; ++n) {
            out.push_back(n);
        }
    }
    return !out.empty();
}

/// Parsed lines, or the first error as "NAME:LINE: what is wrong" with `ok` false.
template <class T>
struct Parsed {
    bool ok = true;
    std::string error;
    std::vector<T> items;
};

/// Hands every line with words to read(words, line number, items), which answers an error or "".
template <class T, class Read>
Parsed<T> parseRecipeLines(const std::string& text, const std::string& name, const Read& read) {
    Parsed<T> result;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> w = recipeWords(line);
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

/// The whole file as text; false when it cannot be read.
inline bool readTextFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

/// A generator's command line <recipes> <manifest> <BMP folder> <listing>: reads both files, parses them
/// with the tool's readers and checks the recipes against the manifest. The first failure goes to standard
/// error and the answer is false.
template <class Recipes, class ParseRecipes, class ParseManifest, class Check>
bool readCheckedRecipes(const char* tool, const std::string& recipePath, const std::string& manifestPath,
                        const ParseRecipes& parseRecipes, const ParseManifest& parseManifest, const Check& check,
                        Recipes& recipes) {
    std::string recipeText, manifestText;
    if (!readTextFile(recipePath, recipeText) || !readTextFile(manifestPath, manifestText)) {
        std::fprintf(stderr, "%s: cannot read %s or %s\n", tool, recipePath.c_str(), manifestPath.c_str());
        return false;
    }
    auto parsed = parseRecipes(recipeText, recipePath);
    const auto manifest = parseManifest(manifestText, manifestPath);
    for (const std::string* error : {static_cast<const std::string*>(&parsed.error), &manifest.error}) {
        if (!error->empty()) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return false;
        }
    }
    const std::string mismatch = check(parsed.items, manifest.items);
    if (!mismatch.empty()) {
        std::fprintf(stderr, "%s: %s\n", recipePath.c_str(), mismatch.c_str());
        return false;
    }
    recipes = std::move(parsed.items);
    return true;
}

}  // namespace tools
