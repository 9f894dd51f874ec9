#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/RecipeLines.h"

namespace uigen {

/// How a picture is drawn: the battle screen's menus (label, panel, markers) and the front end's pictures
/// (the main screen's backdrop, a button strip of three frames (normal, pressed, under the pointer) or two
/// (normal, pressed), the help line's band, the save name box, a button's pressed face and a row of 20 x 20
/// flag cells, one lettered word each, and the briefing screen's side panel with its page and continue
/// areas); the unit panel's summary ground with its key help button, and an emblem (a nation's ground by
/// its code, the first word, lettered with the rest or with the code).
enum class Style {
    label,
    panel,
    litMarker,
    marker,
    backdrop,
    strip3,
    strip2,
    band,
    option,
    optionOn,
    box,
    face,
    flags,
    briefing,
    summary,
    emblem,
    buttons
};

/// A button's face drawn on a panel: where it lies in the picture and its letters.
struct ButtonFace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string label;
};

/// One picture of data/pictures/ui.txt: NUMBER WIDTHxHEIGHT STYLE [TEXT...].
struct Recipe {
    int32_t number = 0;
    int width = 0;
    int height = 0;
    Style style = Style::label;
    std::string text;  ///< the label's words; empty for a blank label; a buttons panel's title
    std::vector<ButtonFace> faces;  ///< a buttons panel's faces, after its title
    int line = 0;
};

/// One picture the manifest asks uigen for, with its exact size; other makers' lines count their numbers.
struct ManifestEntry {
    int32_t number = 0;
    int width = 0;
    int height = 0;
    bool ours = false;  ///< a uigen line
    int line = 0;
};

template <class T>
using Parsed = tools::Parsed<T>;

/// Reads the recipe file's text; `name` goes into error messages.
Parsed<Recipe> parseRecipes(const std::string& text, const std::string& name);
/// Reads the whole manifest: MAKER NUMBERS then the maker's own columns (uigen: WIDTHxHEIGHT WHAT).
Parsed<ManifestEntry> parseManifest(const std::string& text, const std::string& name);
/// Whether the recipes make exactly the manifest's uigen pictures at their sizes, and no number is listed
/// twice in the manifest; the first mismatch as an error naming the picture.
std::string checkAgainstManifest(const std::vector<Recipe>& recipes,
                                 const std::vector<ManifestEntry>& manifest);

}  // namespace uigen
