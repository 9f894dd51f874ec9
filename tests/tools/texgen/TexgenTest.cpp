/*
 * Checks the structure pictures from recipe text to pixels and against the manifest. Most tests
 * parse a recipe line, paint it and measure the canvas by counting transparent, dark or white
 * pixels or averaging their brightness, so they bind the shape and tone but not exact colours.
 * Canvas row 0 is the foot of the picture; where the orientation seen by the game matters, the
 * canvas first goes through the BMP encoder and the game's reader, which puts the top row first.
 * The remaining tests compare parser and manifest messages, and the last reads the project's own
 * data files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/BmpReader.h"
#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

namespace {

using texgen::Canvas;
using texgen::Recipe;

// Parses one line and returns its first recipe. A function that returns a value cannot use ASSERT,
// so a refused line records a failure and hands back a default Recipe, with which the calling test
// runs on.
Recipe recipeOf(const std::string& line) {
    const auto parsed = texgen::parseRecipes(line, "test");
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return parsed.ok ? parsed.items.at(0) : Recipe{};
}

/// The picture as the game reads it: the encoded BMP through the game's reader, its top row first.
platform::Bitmap asRead(const Canvas& canvas) {
    platform::Bitmap bitmap;
    // Encoding and decoding turn the rows over: canvas row 0 ends up as the last row of the
    // bitmap. Code that uses the result must count y from the top, while code that uses a Canvas
    // counts it from the foot.
    EXPECT_EQ(platform::decodeBmp(texgen::encodeBmp(canvas), bitmap), platform::BmpStatus::ok);
    return bitmap;
}

// Compares the whole 32-bit value, not an alpha part. Being a plain function, it also serves as
// the predicate of count_if.
bool transparent(uint32_t p) {
    return p == texgen::kTransparent;
}

// The weights add up to 1, so the result runs from 0 to 255 and can be compared with channel
// values. Bits above the three colour bytes are ignored.
float luminance(uint32_t p) {
    return 0.3f * static_cast<float>(p >> 16 & 0xFF) + 0.59f * static_cast<float>(p >> 8 & 0xFF) +
           0.11f * static_cast<float>(p & 0xFF);
}

/// Mean luminance of the opaque pixels in rows [y0, y1).
float meanLuminance(const Canvas& c, int y0, int y1) {
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (!transparent(c.at(x, y))) {
                sum += luminance(c.at(x, y));
                ++count;
            }
        }
    }
    // Rows without an opaque pixel give 0, which avoids a division by zero but reads the same as
    // black.
    return count == 0 ? 0.0f : static_cast<float>(sum / count);
}

// A file that cannot be opened comes back as an empty string, so the failure shows only in the
// checks made on the parsed result.
std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Rebuilds the gable's outline from the recipe's share alone and compares it pixel by pixel with
// the decoded picture. The lines differ in size, proportion and openings, so windows and doors
// must not punch holes in the wall either.
TEST(TexgenTest, GablesStandInThePicturesTopRowsTransparentBesideTheTriangle) {
    for (const char* line :
         {"300 128x128 brick 9a5238 gable=0.65 windows=2@0.18-0.43 door=0.5@0.38 windows=1@0.72-0.82",
          "331 128x256 plaster dccfb4 gable=0.72 windows=2@0.55-0.66 windows=1@0.78-0.88",
          "337 96x64 stone 9c9888 gable=0.5"}) {
        SCOPED_TRACE(line);
        const Recipe r = recipeOf(line);
        const platform::Bitmap b = asRead(texgen::paint(r));
        ASSERT_EQ(b.width, r.width);
        ASSERT_EQ(b.height, r.height);
        const float pixelU = 1.0f / static_cast<float>(b.width);
        int holes = 0;
        for (int y = 0; y < b.height; ++y) {
            // The structures draw texture v 0 at the foot, and v 0 meets the picture's bottom row.
            const float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(b.height);
            // Half the width of the wall at height v, in units of the picture's width. Below the
            // share it is 1, more than any pixel's distance from the middle, so the whole row must
            // be opaque. Above it the width shrinks evenly to the tip: with gable 0.65, v = 0.825
            // is halfway up and gives 0.25, an opaque span from u 0.25 to 0.75.
            const float half = v < r.gable ? 1.0f : 0.5f * (1.0f - (v - r.gable) / (1.0f - r.gable));
            for (int x = 0; x < b.width; ++x) {
                const float off = std::fabs((static_cast<float>(x) + 0.5f) * pixelU - 0.5f);
                // Pixels within one pixel of the slanted edge are judged neither way, which leaves
                // the painter free in how it rounds the outline.
                if (off > half + pixelU) {
                    ASSERT_TRUE(transparent(b.at(x, y))) << x << "," << y;
                    ++holes;
                } else if (off < half - pixelU) {
                    ASSERT_FALSE(transparent(b.at(x, y))) << x << "," << y;
                }
            }
        }
        // Beside the triangle is about half of the area above the share.
        const float expected = 0.5f * (1.0f - r.gable) * static_cast<float>(b.width * b.height);
        // For 128x128 and gable 0.65 about 0.5 * 0.35 * 16384 = 2867 holes are expected. The count
        // leaves out the band along the edge and so falls a little short, which the tenth allowed
        // covers.
        EXPECT_NEAR(static_cast<float>(holes), expected, expected * 0.1f);
    }
}

// Paints each picture once and derives the snow version from that same canvas, so any difference
// between the two comes from the snow and not from another drawing of the wall.
TEST(TexgenTest, SnowVersionsAreLighterOnTopAndKeepTheirShape) {
    for (const char* line : {"312 128x128 plaster d8ccb0 gable=0.65 windows=2@0.18-0.43 door=0.5@0.38",
                             "321 128x256 stone 8c8474 windows=3@0.10-0.25 windows=3@0.73-0.87",
                             "1201 64x64 tile 9a4a32", "391 256x64 stone 8c8676 arches=3@0.75 broken=yes"}) {
        SCOPED_TRACE(line);
        const Recipe r = recipeOf(line);
        const Canvas plain = texgen::paint(r);
        const Canvas snow = texgen::snowed(plain, r);
        const int h = plain.height;
        // Canvas rows count from the foot, so h / 2 to h is the upper half. It must gain more than
        // 15 levels over the plain picture, and in the snow picture it may be at most slightly
        // darker than the lowest quarter.
        EXPECT_GT(meanLuminance(snow, h / 2, h), meanLuminance(plain, h / 2, h) + 15.0f);
        EXPECT_GT(meanLuminance(snow, h / 2, h), meanLuminance(snow, 0, h / 4) - 1.0f);
        for (size_t k = 0; k < plain.pixels.size(); ++k) {
            // Snow may recolour pixels but neither fill a hole nor open one, so the outline beside
            // a gable and above a torn top stays as painted.
            ASSERT_EQ(transparent(plain.pixels[k]), transparent(snow.pixels[k])) << k;
        }
    }
    // Snow lies along a plain wall's top as the picture shows it, not along its foot.
    const Recipe wall = recipeOf("321 128x256 stone 8c8474 windows=3@0.10-0.25");
    const platform::Bitmap read = asRead(texgen::snowed(texgen::paint(wall), wall));
    // The wall's colour 8c8474 has a luminance of about 133, far below 200, so pixels counted as
    // white can be put down to snow.
    auto whiteIn = [&read](int y) {
        int white = 0;
        for (int x = 0; x < read.width; ++x) {
            white += luminance(read.at(x, y)) > 200.0f ? 1 : 0;
        }
        return white;
    };
    // In the decoded picture row 0 is the top: all 128 of its pixels must be white, but fewer than
    // 32 in the bottom row.
    EXPECT_EQ(whiteIn(0), read.width);
    EXPECT_LT(whiteIn(read.height - 1), read.width / 4);
}

// Places each feature by counting dark pixels where the recipe puts it and again above it. The
// plaster d8ccb0 has a luminance of about 205, far from the limit of 90, so its ordinary variation
// is not counted.
TEST(TexgenTest, WindowsDoorsAndTornTopsStandWhereTheRecipeSays) {
    const Canvas bare = texgen::paint(recipeOf("313 128x128 plaster d8ccb0"));
    const Canvas windows = texgen::paint(recipeOf("313 128x128 plaster d8ccb0 windows=1@0.4-0.6"));
    const Canvas door = texgen::paint(recipeOf("313 128x128 plaster d8ccb0 door=0.25@0.5"));
    auto darkIn = [](const Canvas& c, int x0, int x1, int y0, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                dark += luminance(c.at(x, y)) < 90.0f ? 1 : 0;
            }
        }
        return dark;
    };
    // The bare wall is the baseline: with no dark pixel from row 10 up, those found in the other
    // two pictures must come from the window or the door. The lowest ten rows are left out of the
    // comparison.
    EXPECT_EQ(darkIn(bare, 0, 128, 10, 128), 0);
    // The window spans v 0.4-0.6, rows 51 to 77 of 128, and a single one sits around column 64.
    // The box holds 16 * 24 = 384 pixels, of which more than 100 must be dark, leaving room for
    // lighter parts.
    EXPECT_GT(darkIn(windows, 56, 72, 52, 76), 100);  // the glass around v 0.5
    EXPECT_EQ(darkIn(windows, 0, 128, 80, 128), 0);
    // Column 0.25 * 128 = 32 is the door's middle and row 0.5 * 128 = 64 its top. The box of 8 *
    // 50 = 400 pixels lies well inside, and the next check starts at row 68, four rows above the
    // top.
    EXPECT_GT(darkIn(door, 28, 36, 10, 60), 300);  // a door centred at u 0.25 up to v 0.5
    EXPECT_EQ(darkIn(door, 0, 128, 68, 128), 0);

    const Canvas standing = texgen::paint(recipeOf("390 256x64 stone 8c8676 arches=3@0.75"));
    const Canvas torn = texgen::paint(recipeOf("391 256x64 stone 8c8676 arches=3@0.75 broken=yes"));
    auto holes = [](const Canvas& c) { return std::count_if(c.pixels.begin(), c.pixels.end(), transparent); };
    // Arches alone leave no transparent pixel; only broken=yes opens the picture, and then more
    // than a quarter of it, 4096 pixels.
    EXPECT_EQ(holes(standing), 0);
    EXPECT_GT(holes(torn), 256 * 64 / 4);
    EXPECT_FALSE(transparent(torn.at(10, 0)));  // the foot stays
}

// Separates what the seed may change from what it may not: the pixels differ, while the outline
// and the mean brightness stay with the recipe.
TEST(TexgenTest, TheSeedRedrawsTheSurfaceAndTheRecipeKeepsTheShapeAndColour) {
    const Canvas base = texgen::paint(recipeOf("303 128x128 brick 9a5238 gable=0.65 windows=2@0.18-0.43"));
    // Keeps only which pixels are transparent, so two pictures can be compared by outline whatever
    // their colours.
    auto holesOf = [](const Canvas& c) {
        std::vector<bool> holes;
        for (uint32_t p : c.pixels) {
            holes.push_back(transparent(p));
        }
        return holes;
    };
    // The default seed is the picture's number: naming it draws the same picture.
    EXPECT_EQ(
        texgen::paint(recipeOf("303 128x128 brick 9a5238 gable=0.65 windows=2@0.18-0.43 seed=303")).pixels,
        base.pixels);
    // Another seed, or another picture of the same recipe, lays other bricks in the same outline.
    for (const char* line : {"303 128x128 brick 9a5238 gable=0.65 windows=2@0.18-0.43 seed=9",
                             "305 128x128 brick 9a5238 gable=0.65 windows=2@0.18-0.43"}) {
        SCOPED_TRACE(line);
        const Canvas other = texgen::paint(recipeOf(line));
        EXPECT_NE(other.pixels, base.pixels);
        EXPECT_EQ(holesOf(other), holesOf(base));
        // The tolerance of 6 levels allows for bricks laid differently while still catching a seed
        // that shifts the overall tone.
        EXPECT_NEAR(meanLuminance(other, 0, other.height), meanLuminance(base, 0, base.height), 6.0f);
    }
    // The colour is the surface's middle tone: a blue-grey recipe draws bluer walls than the red one.
    const Canvas grey = texgen::paint(recipeOf("303 128x128 brick 606a8a gable=0.65 windows=2@0.18-0.43"));
    // Averages one channel over the opaque pixels, with shift 16 for red and 0 for blue. There is
    // no guard against a canvas without opaque pixels, so it must be given one that has some.
    auto meanChannel = [](const Canvas& c, int shift) {
        double sum = 0;
        int count = 0;
        for (uint32_t p : c.pixels) {
            if (!transparent(p)) {
                sum += static_cast<double>(p >> shift & 0xFF);
                ++count;
            }
        }
        return sum / count;
    };
    // The red recipe 9a5238 has red 154 and blue 56, 98 apart; the grey one 606a8a has blue 138
    // and red 96, 42 apart. Less than half of each distance is demanded, since windows and the
    // surface's variation also enter the mean.
    EXPECT_GT(meanChannel(base, 16), meanChannel(base, 0) + 40.0);
    EXPECT_GT(meanChannel(grey, 0), meanChannel(grey, 16) + 20.0);
    // Drawing other pictures between two drawings of one recipe changes nothing: no state is kept.
    texgen::paint(recipeOf("1202 64x64 tile 5a5e66"));
    EXPECT_EQ(texgen::paint(recipeOf("303 128x128 brick 9a5238 gable=0.65 windows=2@0.18-0.43")).pixels,
              base.pixels);
}

// Each line breaks one rule, and only a telling part of the message is compared, so the rest of
// the wording may change. The value nan is worth keeping: it compares false with every bound, so a
// range check written as two rejections would let it through.
TEST(TexgenTest, DamagedRecipeLinesAreRefusedNamingTheLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"300 128 brick 9a5238", "size must be"},
        {"300 4x128 brick 9a5238", "size must be"},
        {"300 128x2048 brick 9a5238", "size must be"},
        {"300 128x128 marble 9a5238", "unknown pattern \"marble\""},
        {"300 128x128 brick 9a52", "colour must be"},
        {"300 128x128 brick 9a52zz", "colour must be"},
        {"300 128x128 brick", "expected NUMBER"},
        {"3oo 128x128 brick 9a5238", "bad picture number"},
        {"300/ 128x128 brick 9a5238", "bad picture numbers"},
        {"300 128x128 brick 9a5238 gable=1.5", "gable share"},
        {"300 128x128 brick 9a5238 gable=nan", "gable share"},
        {"300 128x128 brick 9a5238 windows=2@0.5-0.4", "windows must be"},
        {"300 128x128 brick 9a5238 windows=0@0.1-0.4", "windows must be"},
        {"300 128x128 brick 9a5238 windows=2", "windows must be"},
        {"300 128x128 brick 9a5238 door=0.5", "door must be"},
        {"300 128x128 brick 9a5238 arches=9@0.5", "arches must be"},
        {"300 128x128 brick 9a5238 broken=maybe", "broken must be"},
        {"300 128x128 brick 9a5238 roof=red", "unknown feature \"roof\""},
        {"300 128x128 brick 9a5238 gable", "expected key=value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed =
            texgen::parseRecipes(std::string("# pictures\n\n") + c.line + "\n", "structures.txt");
        EXPECT_FALSE(parsed.ok);
        EXPECT_TRUE(parsed.items.empty());
        EXPECT_THAT(parsed.error, testing::StartsWith("structures.txt:3: "));
        EXPECT_THAT(parsed.error, testing::HasSubstr(c.error));
    }
    // A snow version counts as a made picture: 300/860 already makes 860, so a recipe of its own
    // for 860 is a duplicate.
    const auto twice = texgen::parseRecipes("300/860 8x8 brick 000000\n860 8x8 brick 000000\n", "s");
    EXPECT_EQ(twice.error, "s:2: picture 860 is made twice");
}

// Starts from recipes that satisfy the manifest and spoils one thing at a time. The uigen entry
// has no recipe and must not be missed.
TEST(TexgenTest, RecipesMustMakeWhatTheManifestAsks) {
    const auto manifest = texgen::parseManifest(
        "texgen 300,302 +560 gable 0.65 walls\ntexgen 301 +560 wall long wall\ntexgen 1201-1202 =1200 roof "
        "roofs\ntexgen 390 - side bridge\nuigen 1600-1601 160x20 labels\n",
        "m");
    ASSERT_TRUE(manifest.ok) << manifest.error;
    // With +560 each picture has its own snow version, 300 giving 860. With =1200 both roofs share
    // one, so only 1201 names it; naming it again at 1202 would make picture 1200 twice. The line
    // order matters, because the messages below quote line numbers.
    const std::string good =
        "300/860 8x8 brick 000000 gable=0.65\n302/862 8x8 brick 000000 gable=0.65\n301/861 8x8 brick 000000\n"
        "1201/1200 8x8 tile 000000\n1202 8x8 tile 000000\n390 8x8 stone 000000\n";
    EXPECT_EQ(texgen::checkAgainstManifest(texgen::parseRecipes(good, "r").items, manifest.items), "");

    struct Case {
        std::string from, to, error;
    };
    const Case cases[] = {
        {"302/862 8x8 brick 000000 gable=0.65", "302/862 8x8 brick 000000 gable=0.7",
         "picture 302 (recipe line 2) must have a gable above 0.65 of its height"},
        {"301/861 8x8 brick 000000", "301/861 8x8 brick 000000 gable=0.65",
         "picture 301 (recipe line 3) must not have a gable"},
        {"301/861", "301/871", "picture 301 (recipe line 3) must have snow version 861"},
        {"1202 8x8 tile", "1202 8x8 brick",
         "picture 1202 (recipe line 5) is a roof and must be drawn with tiles"},
        {"390 8x8 stone 000000\n", "", "picture 390 (manifest line 4) has no recipe"},
        {"390 8x8 stone 000000\n", "390 8x8 stone 000000\n391 8x8 stone 000000\n",
         "picture 391 (recipe line 7) is not in the manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        // Replaces the first occurrence of from, which must be in the good text exactly as
        // written: otherwise find returns npos and replace throws out_of_range.
        text.replace(text.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(texgen::checkAgainstManifest(texgen::parseRecipes(text, "r").items, manifest.items),
                  c.error);
    }
    EXPECT_EQ(texgen::parseManifest("texgen 300 +560 gable walls\n", "m").error,
              "m:1: gable needs its share 0.05-0.95");
    EXPECT_EQ(texgen::parseManifest("texgen 300 560 wall walls\n", "m").error,
              "m:1: snow must be -, +OFFSET or =NUMBER");
    EXPECT_EQ(texgen::parseManifest("300 +560 wall walls\n", "m").error,
              "m:1: expected MAKER (texgen or uigen) NUMBERS ...");
    // Another maker's number is checked only against the texgen numbers: listed by both, it fails.
    const auto clash = texgen::parseManifest("texgen 390 - side bridge\nuigen 390 160x20 label\n", "m");
    // The clash is no parse error: the manifest reads well, and only the check against the recipes
    // refuses it.
    ASSERT_TRUE(clash.ok) << clash.error;
    EXPECT_EQ(texgen::checkAgainstManifest(texgen::parseRecipes("390 8x8 stone 000000\n", "r").items,
                                           clash.items),
              "picture 390 is listed twice in the manifest");
}

TEST(TexgenTest, TheProjectsRecipesMakeEveryStructurePicture) {
    const auto recipes = texgen::parseRecipes(readSource("data/pictures/structures.txt"), "structures.txt");
    const auto manifest = texgen::parseManifest(readSource("data/pictures/manifest.txt"), "manifest.txt");
    ASSERT_TRUE(recipes.ok) << recipes.error;
    ASSERT_TRUE(manifest.ok) << manifest.error;
    EXPECT_EQ(texgen::checkAgainstManifest(recipes.items, manifest.items), "");

    // The pictures the structures ask for: walls 300-335, 337-339 and 346-348 with their snow versions 560
    // on, the church's tower 336/896, the roofs 1200-1202 and the bridge sides 390-393.
    std::set<int32_t> expected;
    // Skips 340-345, which leaves 43 walls and towers, each with its snow version 560 higher. With
    // the seven numbers added below the set holds 93.
    for (int32_t n = 300; n <= 348; ++n) {
        if (n <= 339 || n >= 346) {
            expected.insert(n);
            expected.insert(n + 560);
        }
    }
    for (int32_t n : {1200, 1201, 1202, 390, 391, 392, 393}) {
        expected.insert(n);
    }
    std::set<int32_t> made;
    for (const Recipe& r : recipes.items) {
        made.insert(r.number);
        // A snowNumber of 0 means that the recipe makes no snow version.
        if (r.snowNumber != 0) {
            made.insert(r.snowNumber);
        }
    }
    // Comparing the whole sets catches a picture too many as well as one missing.
    EXPECT_EQ(made, expected);
    // Pictures c and c + 2 of the low buildings and the church (c = 300 + variant) carry a gable above
    // 0.65, picture c + 1 of the tall light buildings one above 0.72.
    auto offsetIn = [](int32_t n, std::initializer_list<int32_t> variants,
                       std::initializer_list<int32_t> offsets) {
        // True when n is 300 plus one of the variants plus one of the offsets: variant 37 with
        // offsets 0 and 2 stands for pictures 337 and 339.
        for (int32_t v : variants) {
            for (int32_t o : offsets) {
                if (n == 300 + v + o) {
                    return true;
                }
            }
        }
        return false;
    };
    for (const Recipe& r : recipes.items) {
        SCOPED_TRACE(r.number);
        const bool gablePicture = offsetIn(r.number, {0, 3, 6, 9, 12, 15, 18, 37, 46}, {0, 2});
        const bool tallSide = offsetIn(r.number, {30, 33}, {1});
        // Pictures in neither group must have no gable at all: the tower 336 matches no variant
        // and so has to give 0, while 331 and 334 are the two tall sides.
        EXPECT_FLOAT_EQ(r.gable, gablePicture ? 0.65f : tallSide ? 0.72f : 0.0f);
    }
}

}  // namespace
