/*
 * Reads recipes for the pictures of soldiers' parts and small arms, and paints them. The recipes
 * come from one text and the layout, which says at what heights belts, cuffs, eyes and the like
 * lie, from another; the painters look those bands up by name. A manifest check compares numbers
 * and parts in both directions. Each picture's noise is seeded by its number or a constant, so the
 * same recipe and layout give the same pixels. Heights run from 0 at the foot to 1 at the top.
 */
#include "tools/texgen/FigurePictures.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

// The size error in readFigureRecipe spells this limit out as text, so change both together.
constexpr int kLargestFigureSide = 256;
constexpr uint32_t kEyeWhite = 0xE8E4DA;
constexpr uint32_t kEyeDark = 0x2A2420;
constexpr uint32_t kLips = 0x9A5A4A;
constexpr uint32_t kBrass = 0xB09A50;

// The part words shared by recipe lines, layout lines and the manifest's figure parts; a new part
// must be added here before any of them can name it.
const std::map<std::string, FigurePart>& partNames() {
    static const std::map<std::string, FigurePart> kNames = {
        {"headgear", FigurePart::headgear}, {"torso", FigurePart::torso}, {"arm", FigurePart::arm},
        {"legs", FigurePart::legs},         {"sides", FigurePart::sides}, {"face", FigurePart::face},
        {"smallarm", FigurePart::smallarm}};
    return kNames;
}

/// The bands each part's painting reads from the layout.
const std::vector<std::string>& bandsUsed() {
    // Each entry is a part, one space and a band, exactly the key parseFigureLayout builds and
    // bandOf looks up. A band a painter reads but this list lacks would go unreported when missing
    // and simply not be painted.
    static const std::vector<std::string> kBands = {
        "torso belt-back", "torso collar",  "torso belt-front", "torso pockets", "arm cuff",   "arm hand",     "arm patch",
        "legs boots",      "legs gaiters",  "legs knees",       "sides belt",    "headgear rim", "face hair",
        "face brows",      "face eyes",     "face nose",        "face mouth",    "face chin"};
    return kBands;
}

/// "LOW-HIGH", both 0-1, LOW below HIGH.
bool readRange(const std::string& s, float& low, float& high) {
    // The strict order of the two ends matters later: paintSmallArm divides by the width of such a
    // range.
    std::string a, b;
    return split(s, '-', a, b) && readFloat(a, 0.0f, 1.0f, low) && readFloat(b, 0.0f, 1.0f, high) && low < high;
}

/// A small arm's shape: box=NAME@U0-U1/V0-V1 or wedge=NAME@U0-U1/V0-V1>V2-V3, NAME one of the line's
/// colours.
std::string readShape(const std::string& kind, const std::string& value,
                      const std::map<std::string, uint32_t>& colours, ArmShape& shape) {
    std::string name, where, along, across, start, end;
    if (!split(value, '@', name, where) || !split(where, '/', along, across)) {
        return kind + " must be NAME@U0-U1/V0-V1" + (kind == "wedge" ? ">V2-V3" : "");
    }
    const auto colour = colours.find(name);
    if (colour == colours.end()) {
        return kind + " names the colour \"" + name + "\", which the line does not give before it";
    }
    // The colour's value is copied, so giving the same name another colour later on the line
    // leaves this shape as it is.
    shape.colour = colour->second;
    if (!readRange(along, shape.u0, shape.u1)) {
        return kind + " needs U0-U1 within 0-1";
    }
    // A box is a wedge with the same span at both ends, so the painter needs only one case.
    if (kind == "box") {
        start = across;
        end = across;
    } else if (!split(across, '>', start, end)) {
        return "wedge needs its spans V0-V1>V2-V3";
    }
    if (!readRange(start, shape.low0, shape.high0) || !readRange(end, shape.low1, shape.high1)) {
        return kind + " needs spans LOW-HIGH within 0-1";
    }
    return "";
}

// Tries shapes, then the pattern, then yes/no flags, and takes whatever is left as a colour. The
// recipe may be half filled when an error comes back; the callers then drop the whole line.
std::string readFigureFeature(const std::string& word, std::map<std::string, uint32_t>& colours, FigureRecipe& r) {
    std::string key, value;
    if (!split(word, '=', key, value)) {
        return "expected key=value, found \"" + word + "\"";
    }
    if (key == "box" || key == "wedge") {
        if (r.part != FigurePart::smallarm) {
            return key + " belongs to a smallarm line";
        }
        ArmShape shape;
        const std::string error = readShape(key, value, colours, shape);
        r.shapes.push_back(shape);
        return error;
    }
    if (key == "pattern") {
        static const std::map<std::string, ClothPattern> kPatterns = {
            {"plain", ClothPattern::plain}, {"spots", ClothPattern::spots}, {"splinter", ClothPattern::splinter}};
        const auto found = kPatterns.find(value);
        if (found == kPatterns.end()) {
            return "pattern must be plain, spots or splinter";
        }
        r.pattern = found->second;
        return "";
    }
    // Maps words to fields of this very recipe, so unlike the pattern table it cannot be static.
    // The colour map below is built per call for the same reason.
    const std::map<std::string, bool*> flags = {
        {"net", &r.net}, {"buttons", &r.buttons}, {"pockets", &r.pockets}, {"stubble", &r.stubble}};
    if (const auto flag = flags.find(key); flag != flags.end()) {
        if (value != "yes" && value != "no") {
            return key + " must be yes or no";
        }
        *flag->second = value == "yes";
        return "";
    }
    uint32_t colour = 0;
    if (!readColour(value, colour)) {
        return key + " must be a colour RRGGBB";
    }
    // Both hair and dark write the same field: paintFace reads it as hair, clothAt as the second
    // colour of the cloth.
    const std::map<std::string, uint32_t*> named = {
        {"cloth", &r.cloth}, {"dark", &r.dark},     {"trim", &r.trim},       {"belt", &r.belt},
        {"boots", &r.boots}, {"gaiters", &r.gaiters}, {"skin", &r.skin}, {"hair", &r.dark},
        {"patch", &r.patch}};
    if (const auto field = named.find(key); field != named.end()) {
        *field->second = colour;
    } else if (r.part != FigurePart::smallarm) {
        return "unknown feature \"" + key + "\"";
    }
    // The map also records which colours were given at all, which readFigureRecipe uses to check
    // for cloth or skin.
    colours[key] = colour;  // a small arm's colours are named by the shapes after them
    return "";
}

/// NUMBER PART WIDTHxHEIGHT [features].
std::string readFigureRecipe(const std::vector<std::string>& w, FigureRecipe& r) {
    if (w.size() < 3) {
        return "expected NUMBER PART WIDTHxHEIGHT [features]";
    }
    if (!tools::readPictureNumber(w[0], r.number)) {
        return "bad picture number \"" + w[0] + "\"";
    }
    const auto part = partNames().find(w[1]);
    if (part == partNames().end()) {
        return "unknown part \"" + w[1] + "\"";
    }
    r.part = part->second;
    std::string a, b;
    int64_t width = 0, height = 0;
    // Would also accept 0, but the range check on each side starts at 8 and runs first.
    const auto power = [](int64_t n) { return (n & (n - 1)) == 0; };
    if (!split(w[2], 'x', a, b) || !tools::readWholeNumber(a, 8, kLargestFigureSide, width) ||
        !tools::readWholeNumber(b, 8, kLargestFigureSide, height) || !power(width) || !power(height)) {
        return "size must be WIDTHxHEIGHT, each a power of two 8-256";
    }
    r.width = static_cast<int>(width);
    r.height = static_cast<int>(height);
    // Lives for one line, so a small arm cannot use a colour named on another line.
    std::map<std::string, uint32_t> colours;
    for (size_t k = 3; k < w.size(); ++k) {
        const std::string error = readFigureFeature(w[k], colours, r);
        if (!error.empty()) {
            return error;
        }
    }
    // Asks whether the word was given, not whether the colour is nonzero, so a black cloth or skin
    // counts.
    const bool hasColour = r.part == FigurePart::smallarm ? !r.shapes.empty() : colours.count(
        r.part == FigurePart::face ? "skin" : "cloth") != 0;
    if (!hasColour) {
        return r.part == FigurePart::smallarm ? "a smallarm needs its shapes"
                                              : r.part == FigurePart::face ? "a face needs its skin" : "needs its cloth";
    }
    // Must follow the check above and the last feature. From here on paintFace finds the skin in
    // cloth, and any cloth the line gave sits in skin.
    if (r.part == FigurePart::face) {
        std::swap(r.cloth, r.skin);  // a face's base is its skin
    }
    return "";
}

// --- Painting -----------------------------------------------------------------------------------------

struct Band {
    // Half open, so a height on the border of two touching bands belongs to the upper one. The
    // default band from 0 to 0 holds nothing.
    float low = 0, high = 0;
    bool holds(float v) const { return v >= low && v < high; }
};

// A missing band comes back empty instead of failing, so its detail is not painted;
// parseFigureLayout is what reports the gap.
Band bandOf(const FigureLayout& layout, const std::string& name) {
    const auto found = layout.find(name);
    return found == layout.end() ? Band{} : Band{found->second.first, found->second.second};
}

/// The cloth at a pixel: its weave, soft folds and the camouflage.
uint32_t clothAt(const FigureRecipe& r, int x, int y) {
    // Seeding by picture number keeps a picture stable from run to run while others get different
    // folds. The XORed constants give the weave, the spots and the splinter cells patterns of
    // their own.
    const auto seed = static_cast<uint32_t>(r.number);
    const float fold = valueNoise(seed, x, y, 8, r.width, r.height);
    const float weave = 0.96f + 0.08f * unit(hash(seed ^ 0x77u, x, y));
    // Folds change the brightness between 0.86 and 1.12, the weave by 4 percent either way.
    uint32_t c = shade(r.cloth, (0.86f + 0.26f * fold) * weave);
    // A dark of 0 counts as not given and falls back to the cloth at 70 percent.
    const uint32_t second = r.dark != 0 ? r.dark : shade(r.cloth, 0.7f);
    if (r.pattern == ClothPattern::spots) {
        const float spot = valueNoise(seed ^ 0x51u, x, y, 4, r.width, r.height);
        // High noise becomes the second colour, low noise a brownish mix, and the range between
        // keeps the folded cloth. Spots carry the weave but not the folds.
        if (spot > 0.62f) {
            c = shade(second, weave);
        } else if (spot < 0.22f) {
            c = shade(mix(r.cloth, 0x3A2A1A, 0.5f), weave);
        }
    } else if (r.pattern == ClothPattern::splinter) {
        // Angular patches: each cell split along a diagonal, one half in the second colour.
        constexpr int kCell = 8;
        // Pixel (13, 6) lies in cell (1, 0) at (5, 6) within it. The hash depends on the cell
        // alone, so its 64 pixels share the same choices.
        const int cx = x / kCell, cy = y / kCell;
        const uint32_t h = hash(seed ^ 0x5A1Du, cx, cy);
        const int lx = x % kCell, ly = y % kCell;
        // The lowest bit of the hash chooses which diagonal splits the cell; higher bits decide,
        // apart from that, whether the half is coloured and whether streaks show.
        const bool upper = (h & 1u) != 0 ? lx > ly : lx + ly < kCell;
        // About one cell in three gets its patch; the others keep the plain cloth.
        if (upper && (h >> 1) % 3 == 0) {
            c = shade(second, weave);
        }
        // The slanted lines are counted over the whole picture, so they run on from one cell to
        // the next, while each cell switches them on or off.
        if ((x + 2 * y) % 7 == 0 && (h >> 3) % 2 == 0) {
            c = shade(c, 0.8f);  // the rain streaks of the pattern
        }
    }
    return c;
}

// Measured at the pixel's centre, so it never reaches 0 or 1: at a height of 64 the rows run from
// 0.5/64 to 63.5/64. A band ending at 1 therefore includes the top row.
float vOf(const Canvas& c, int y) {
    return (static_cast<float>(y) + 0.5f) / static_cast<float>(c.height);
}
float uOf(const Canvas& c, int x) {
    return (static_cast<float>(x) + 0.5f) / static_cast<float>(c.width);
}

// Starts each pixel as cloth and lets the part's details replace or shade it, later ones over
// earlier ones. A detail whose colour is 0 is left out or takes a fallback colour. The bands are
// looked up once, ahead of the pixel loops, since each look-up compares strings.
void paintUniformPart(const FigureRecipe& r, const FigureLayout& layout, Canvas& canvas) {
    const Band beltBack = bandOf(layout, "torso belt-back"), beltFront = bandOf(layout, "torso belt-front");
    const Band collar = bandOf(layout, "torso collar"), pockets = bandOf(layout, "torso pockets");
    const Band cuff = bandOf(layout, "arm cuff"), hand = bandOf(layout, "arm hand");
    const Band patch = bandOf(layout, "arm patch");
    const Band boots = bandOf(layout, "legs boots"), gaiters = bandOf(layout, "legs gaiters");
    const Band knees = bandOf(layout, "legs knees"), sidesBelt = bandOf(layout, "sides belt");
    const Band rim = bandOf(layout, "headgear rim");
    for (int y = 0; y < canvas.height; ++y) {
        const float v = vOf(canvas, y);
        for (int x = 0; x < canvas.width; ++x) {
            const float u = uOf(canvas, x);
            uint32_t c = clothAt(r, x, y);
            switch (r.part) {
                case FigurePart::torso: {
                    if (r.trim != 0 && collar.holds(v) && std::fabs(u - 0.5f) < 0.3f) {
                        c = shade(r.trim, 0.95f + 0.1f * unit(hash(7, x, y)));
                    }
                    // Folding u about the middle draws two pockets with one test, centred at 0.28
                    // and 0.72 and each 0.2 wide.
                    if (r.pockets && pockets.holds(v) && std::fabs(std::fabs(u - 0.5f) - 0.22f) < 0.1f) {
                        // The sides and a strip along the top are darkened to outline the pocket,
                        // and the rest is slightly brightened.
                        const bool edge = std::fabs(std::fabs(u - 0.5f) - 0.22f) > 0.085f || v > pockets.high - 0.02f;
                        c = shade(c, edge ? 0.72f : 1.06f);
                    }
                    // Buttons run between the front belt and the collar. Height is cut into
                    // fortieths and every third one is a button: 0.61 gives 24 and is painted,
                    // 0.64 gives 25 and is not.
                    if (r.buttons && v < collar.low && v > beltFront.high && std::fabs(u - 0.5f) < 0.025f &&
                        static_cast<int>(v * 40.0f) % 3 == 0) {
                        c = shade(r.cloth, 0.55f);
                    }
                    // Comes last so that the belt covers pockets and buttons. Only the front band
                    // gets a buckle, in the middle 0.12 of the width.
                    if (r.belt != 0 && (beltBack.holds(v) || beltFront.holds(v))) {
                        const bool buckle = beltFront.holds(v) && std::fabs(u - 0.5f) < 0.06f;
                        c = buckle ? kBrass : shade(r.belt, 0.92f + 0.1f * unit(hash(9, x, y)));
                    }
                    break;
                }
                case FigurePart::arm:
                    // The first match wins, so a hand covers a cuff where their bands overlap.
                    // Without a skin colour the hand's band falls through to the cuff and patch
                    // tests.
                    if (r.skin != 0 && hand.holds(v)) {
                        c = shade(r.skin, 0.9f + 0.15f * valueNoise(3, x, y, 4, canvas.width, canvas.height));
                    } else if (cuff.holds(v)) {
                        c = shade(r.trim != 0 ? r.trim : c, 0.8f);
                    } else if (r.patch != 0 && patch.holds(v) && std::fabs(u - 0.3f) < 0.14f) {
                        c = shade(r.patch, 0.95f + 0.1f * unit(hash(11, x, y)));
                    }
                    break;
                case FigurePart::legs:
                    if (r.boots != 0 && boots.holds(v)) {
                        // Makes upright highlights 8 pixels apart: the brightness is 0.8 at column
                        // 0 of each group and peaks at 0.95 at column 4.
                        const float shine = static_cast<float>(x % 8) / 8.0f;
                        c = shade(r.boots, 0.8f + 0.3f * shine * (1.0f - shine) * 4.0f * 0.5f);
                    } else if (r.gaiters != 0 && gaiters.holds(v)) {
                        // Each third row is darker, which gives the gaiters the look of wound
                        // cloth.
                        c = shade(r.gaiters, (y % 3 == 0 ? 0.85f : 1.0f) * (0.95f + 0.1f * unit(hash(5, x, y))));
                    } else if (knees.holds(v)) {
                        c = shade(c, 0.9f);
                    }
                    break;
                case FigurePart::sides:
                    if (r.belt != 0 && sidesBelt.holds(v)) {
                        c = shade(r.belt, 0.9f);
                    }
                    break;
                case FigurePart::headgear:
                    if (rim.holds(v)) {
                        c = shade(r.trim != 0 ? r.trim : r.cloth, 0.7f);
                    }
                    // Two sets of diagonals 6 pixels apart cross to form the mesh, over the rim as
                    // well. As a multiple of 6, the 600 does not move them, and it keeps the sum
                    // positive for sides up to 256.
                    if (r.net && ((x + y) % 6 == 0 || (x - y + 600) % 6 == 0)) {
                        c = shade(r.dark != 0 ? r.dark : 0x3A3A2A, 0.9f);
                    }
                    break;
                // Faces and small arms do not come here, because paintFigure sends them to their
                // own painters.
                default:
                    break;
            }
            canvas.at(x, y) = c;
        }
    }
}

// Expects the recipe as readFigureRecipe leaves it, with the skin in cloth and the hair in dark.
// The tests form one chain whose first match wins, so hair covers brows and the stubble never
// covers the mouth.
void paintFace(const FigureRecipe& r, const FigureLayout& layout, Canvas& canvas) {
    const Band hair = bandOf(layout, "face hair"), brows = bandOf(layout, "face brows");
    const Band eyes = bandOf(layout, "face eyes"), nose = bandOf(layout, "face nose");
    const Band mouth = bandOf(layout, "face mouth"), chin = bandOf(layout, "face chin");
    const auto seed = static_cast<uint32_t>(r.number);
    for (int y = 0; y < canvas.height; ++y) {
        const float v = vOf(canvas, y);
        for (int x = 0; x < canvas.width; ++x) {
            const float u = uOf(canvas, x);
            // The face's front is the middle of the picture; its sides turn away into shadow.
            const float turn = std::fabs(u - 0.5f) * 2.0f;
            // Brightness falls with the square of the turn, from about 1.04 in the middle to 0.74
            // at the sides, so the front stays evenly lit.
            uint32_t c = shade(r.cloth, (1.04f - 0.3f * turn * turn) * (0.97f + 0.06f * unit(hash(seed, x, y))));
            // Folding about the middle gives both eyes, and the brows above them, from one
            // distance; they are centred at u 0.39 and 0.61.
            const float eyeDistance = std::fabs(std::fabs(u - 0.5f) - 0.11f);
            // Besides its own band, hair covers the outer fifth of the picture on either side from
            // the brows' lower edge upwards.
            if (hair.holds(v) || (turn > 0.6f && v > brows.low)) {
                c = shade(r.dark, 0.85f + 0.3f * valueNoise(seed, x, y, 2, canvas.width, canvas.height));
            } else if (brows.holds(v) && eyeDistance < 0.06f) {
                c = shade(r.dark, 0.8f);
            } else if (eyes.holds(v) && eyeDistance < 0.05f) {
                c = eyeDistance < 0.022f ? kEyeDark : kEyeWhite;
            } else if (nose.holds(v) && std::fabs(u - 0.53f) < 0.025f) {
                c = shade(c, 0.8f);
            } else if (mouth.holds(v) && std::fabs(u - 0.5f) < 0.08f) {
                c = mix(c, kLips, 0.6f);
            } else if (r.stubble && chin.high > v && v > chin.low - 0.1f && turn < 0.7f && (x + 3 * y) % 3 == 0) {
                c = shade(c, 0.82f);
            }
            canvas.at(x, y) = c;
        }
    }
}

// Clears the canvas, then paints the shapes in the order the line gives them, so a later shape
// covers an earlier one. Pixels no shape reaches stay transparent.
void paintSmallArm(const FigureRecipe& r, Canvas& canvas) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), kTransparent);
    for (const ArmShape& s : r.shapes) {
        for (int y = 0; y < canvas.height; ++y) {
            const float v = vOf(canvas, y);
            for (int x = 0; x < canvas.width; ++x) {
                const float u = uOf(canvas, x);
                if (u < s.u0 || u >= s.u1) {
                    continue;
                }
                // The share of the way along the shape, by which its lower and upper edges slide
                // from the first span to the second. Halfway along a wedge 0.2-0.6>0.4-0.5 the
                // span is 0.3 to 0.55.
                const float t = (u - s.u0) / (s.u1 - s.u0);
                const float low = s.low0 + (s.low1 - s.low0) * t, high = s.high0 + (s.high1 - s.high0) * t;
                if (v < low || v >= high) {
                    continue;
                }
                // Lit from above: the upper edge bright, the lower dark, a grain along the length.
                const float across = (v - low) / std::max(high - low, 1e-3f);
                // Scaling y and the repeat height by 4 squeezes the noise upright only, so its
                // cells are 4 pixels long but one high and read as grain along the length.
                const float grain = 0.94f + 0.12f * valueNoise(static_cast<uint32_t>(r.number), x, y * 4, 4,
                                                                canvas.width, canvas.height * 4);
                canvas.at(x, y) = shade(s.colour, (0.78f + 0.36f * across) * grain);
            }
        }
    }
}

}  // namespace

// A number is claimed only once its line has been read without error, and only such lines reach
// the result.
Parsed<FigureRecipe> parseFigureRecipes(const std::string& text, const std::string& name) {
    std::set<int32_t> made;
    return tools::parseRecipeLines<FigureRecipe>(
        text, name, [&made](const std::vector<std::string>& w, int line, std::vector<FigureRecipe>& out) {
            FigureRecipe r;
            r.line = line;
            std::string error = readFigureRecipe(w, r);
            if (error.empty() && !made.insert(r.number).second) {
                error = "picture " + std::to_string(r.number) + " is made twice";
            }
            if (error.empty()) {
                out.push_back(r);
            }
            return error;
        });
}

// Reads the bands, then makes sure the painters have each one they need. A parsing error leaves
// the caller's layout as it was, but a missing band is found only after the layout has been
// replaced.
std::string parseFigureLayout(const std::string& text, const std::string& name, FigureLayout& layout) {
    struct Line {
        std::string band;
        float low, high;
    };
    const auto parsed = tools::parseRecipeLines<Line>(
        text, name, [](const std::vector<std::string>& w, int, std::vector<Line>& out) -> std::string {
            Line l{};
            if (w.size() != 3 || partNames().count(w[0]) == 0) {
                return "expected PART BAND LOW-HIGH";
            }
            if (!readRange(w[2], l.low, l.high)) {
                return "the band " + w[1] + " needs LOW-HIGH within 0-1";
            }
            l.band = w[0] + " " + w[1];
            // The list so far holds the earlier lines, so searching it finds a band given twice,
            // which the map below would silently overwrite.
            for (const Line& earlier : out) {
                if (earlier.band == l.band) {
                    return "the band " + l.band + " is given twice";
                }
            }
            out.push_back(l);
            return "";
        });
    if (!parsed.ok) {
        return parsed.error;
    }
    layout.clear();
    for (const Line& l : parsed.items) {
        layout[l.band] = {l.low, l.high};
    }
    // Extra bands are accepted; only those in bandsUsed are required.
    for (const std::string& band : bandsUsed()) {
        if (layout.count(band) == 0) {
            return name + ": the band \"" + band + "\" is missing";
        }
    }
    return "";
}

// Checks both ways and returns the first mismatch: each figure entry of the manifest must have a
// recipe of the same part, then each recipe must have such an entry. An empty string means they
// agree.
std::string checkFiguresAgainstManifest(const std::vector<FigureRecipe>& recipes,
                                        const std::vector<ManifestEntry>& manifest) {
    // Points into the caller's recipes, which stay unchanged for the length of the call.
    std::map<int32_t, const FigureRecipe*> byNumber;
    for (const FigureRecipe& r : recipes) {
        byNumber[r.number] = &r;
    }
    std::set<int32_t> asked;
    for (const ManifestEntry& e : manifest) {
        const std::string picture = "picture " + std::to_string(e.number);
        // Comes before the filter below, so a number listed twice is an error even when an entry
        // is foreign or of another shape.
        if (!asked.insert(e.number).second) {
            return picture + " is listed twice in the manifest";
        }
        if (e.foreign || e.shape != Shape::figure) {
            continue;
        }
        const auto found = byNumber.find(e.number);
        if (found == byNumber.end()) {
            return picture + " (manifest line " + std::to_string(e.line) + ") has no recipe";
        }
        // The manifest's part must be one of the words in partNames, since at throws for any
        // other.
        if (partNames().at(e.figurePart) != found->second->part) {
            return picture + " (recipe line " + std::to_string(found->second->line) + ") must be a " + e.figurePart;
        }
        if (e.snowNumber != 0) {
            return picture + " (manifest line " + std::to_string(e.line) + ") is a figure picture: no snow version";
        }
    }
    // The first pass cannot see a recipe the manifest does not ask for, or asks for only as
    // foreign or another shape; this one finds it.
    for (const FigureRecipe& r : recipes) {
        const auto listed = std::find_if(manifest.begin(), manifest.end(), [&](const ManifestEntry& e) {
            return e.number == r.number && !e.foreign && e.shape == Shape::figure;
        });
        if (listed == manifest.end()) {
            return "picture " + std::to_string(r.number) + " (recipe line " + std::to_string(r.line) +
                   ") is not a figure picture of the manifest";
        }
    }
    return "";
}

// Expects a recipe that has passed parseFigureRecipes and a layout from parseFigureLayout. Small
// arms need no layout, as their shapes carry their own positions.
Canvas paintFigure(const FigureRecipe& recipe, const FigureLayout& layout) {
    Canvas canvas(recipe.width, recipe.height);
    if (recipe.part == FigurePart::face) {
        paintFace(recipe, layout, canvas);
    } else if (recipe.part == FigurePart::smallarm) {
        paintSmallArm(recipe, canvas);
    } else {
        paintUniformPart(recipe, layout, canvas);
    }
    return canvas;
}

}  // namespace texgen
