#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/common/RecipeLines.h"

namespace texgen {

/// The surface a picture is drawn with.
enum class Pattern { brick, stone, plaster, plank, tile, trestle };

/// A band of windows across a wall: `count` windows spread evenly, from v `low` to v `high`.
struct WindowRow {
    int count = 0;
    float low = 0.0f;
    float high = 0.0f;
};

/// One picture to make, as one line of a recipe file gives it. Texture v runs from 0 at the wall's foot
/// (the picture's bottom row) to 1 at its top.
struct Recipe {
    int32_t number = 0;
    int32_t snowNumber = 0;  ///< 0: no snow version
    int width = 0;
    int height = 0;
    Pattern pattern = Pattern::plaster;
    uint32_t colour = 0;  ///< 0xRRGGBB
    float gable = 0.0f;   ///< 0 none; else the share of the height below the gable triangle
    std::vector<WindowRow> windows;
    float doorCentre = -1.0f;  ///< u of the door's middle; below 0 no door
    float doorTop = 0.0f;
    int arches = 0;
    float archTop = 0.0f;
    bool broken = false;  ///< the top edge is torn away (a collapsed bridge side)
    uint32_t seed = 0;
    int line = 0;  ///< where it stood in its file
};

/// What a manifest line asks of a set of picture numbers; a figure picture names its part.
enum class Shape { wall, gable, roof, side, figure, shade, ground, nation, effect, sky };

/// One picture the game asks for: its shape, gable share and snow counterpart (0 none).
struct ManifestEntry {
    int32_t number = 0;
    Shape shape = Shape::wall;
    float gable = 0.0f;
    int32_t snowNumber = 0;
    int line = 0;
    bool foreign = false;  ///< another maker's picture: only its number counts
    int size = 0;  ///< a shade, ground or effect picture's side in pixels
    int width = 0;  ///< a nation or sky picture's size in pixels
    int height = 0;
    std::string figurePart;  ///< a figure picture's part: headgear, torso, arm, legs, sides, face, smallarm
};

template <class T>
using Parsed = tools::Parsed<T>;

/// A finite decimal number in [low, high].
bool readFloat(const std::string& s, float low, float high, float& out);

/// "A@B" or "A-B" split at the first separator.
bool split(const std::string& s, char separator, std::string& a, std::string& b);

/// Six hex digits RRGGBB.
bool readColour(const std::string& s, uint32_t& out);

/// "WIDTHxHEIGHT", each a power of two from 8 to 1024.
bool readPictureSize(const std::string& s, int& width, int& height);

/// Reads a recipe file's text; `name` goes into error messages.
Parsed<Recipe> parseRecipes(const std::string& text, const std::string& name);

/// Recipe lines that each make one picture, read into an R by `read` (an error, or "" when the line is good);
/// a number made twice is refused.
template <class R, class Read>
Parsed<R> parseNumberedRecipes(const std::string& text, const std::string& name, Read read) {
    std::set<int32_t> made;
    return tools::parseRecipeLines<R>(text, name,
                                      [&](const std::vector<std::string>& w, int line, std::vector<R>& out) {
                                          R r;
                                          r.line = line;
                                          std::string error = read(w, r);
                                          if (!error.empty()) {
                                              return error;
                                          }
                                          if (!made.insert(r.number).second) {
                                              return "picture " + std::to_string(r.number) + " is made twice";
                                          }
                                          out.push_back(r);
                                          return std::string();
                                      });
}

/// Reads a picture manifest's text.
Parsed<ManifestEntry> parseManifest(const std::string& text, const std::string& name);

/// Whether the recipes make exactly the manifest's pictures with the shapes it asks; the first mismatch
/// as an error naming the picture.
/// A square picture a recipe makes: its side and the recipe's line.
struct MadeSquare {
    int size = 0;
    int line = 0;
};

/// Whether the recipes make exactly the manifest's pictures of one shape (`what` names it: "a shade"), each
/// at the side the manifest gives; the first mismatch as an error naming the picture.
std::string checkSquaresAgainstManifest(const std::map<int32_t, MadeSquare>& made, Shape shape, const char* what,
                                        const std::vector<ManifestEntry>& manifest);

/// A picture of any size that a recipe makes: its width, height and the recipe's line.
struct MadePicture {
    int width = 0;
    int height = 0;
    int line = 0;
};

/// As `checkSquaresAgainstManifest`, for pictures whose manifest lines give WIDTHxHEIGHT.
std::string checkPicturesAgainstManifest(const std::map<int32_t, MadePicture>& made, Shape shape,
                                         const char* what, const std::vector<ManifestEntry>& manifest);

std::string checkAgainstManifest(const std::vector<Recipe>& recipes,
                                 const std::vector<ManifestEntry>& manifest);

}  // namespace texgen
