// The ground pictures: the shades' ramp and seamless tiling, the tiles painted inside the map's own masks,
// their recipe lines and the manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "map/TerrainStencils.h"
#include "tools/texgen/PaintTools.h"
#include "tools/texgen/TerrainPictures.h"

namespace {

// Reads the file relative to VELMORA_SOURCE_DIR, so the result does not depend on the working
// directory. A file that cannot be opened gives an empty string and no error here; the caller's
// assertions have to notice.
std::string readProjectFile(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Averages the plain sum of the three channels over the pixels, so the result runs from 0 for
// black to 765 for white. The channels are not weighted as the eye sees them, which is enough to
// order shades of one ramp. The canvas must have pixels, since their number is the divisor.
float brightness(const texgen::Canvas& canvas) {
    double sum = 0;
    for (uint32_t p : canvas.pixels) {
        sum += texgen::channel(p, 16) + texgen::channel(p, 8) + texgen::channel(p, 0);
    }
    return static_cast<float>(sum / static_cast<double>(canvas.pixels.size()));
}

/// The largest step between neighbouring pixels inside the picture, and across its wrapped edges.
std::pair<int, int> steps(const texgen::Canvas& c) {
    // Only the green channel is compared. The casts to int let the difference go below zero before
    // abs takes its size.
    auto diff = [](uint32_t a, uint32_t b) {
        return std::abs(static_cast<int>(texgen::channel(a, 8)) - static_cast<int>(texgen::channel(b, 8)));
    };
    int inside = 0, across = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x + 1 < c.width; ++x) {
            // Swapping the coordinates in at(y, x) lets the same loop measure the vertical steps
            // too. That works only for a square canvas; on any other shape the swapped pair would
            // leave the picture or miss part of it.
            inside = std::max({inside, diff(c.at(x, y), c.at(x + 1, y)), diff(c.at(y, x), c.at(y, x + 1))});
        }
        // These are the steps a viewer meets where two copies lie side by side: at 128 pixels,
        // column 127 against column 0 in row y, and row 127 against row 0 in column y.
        across = std::max(
            {across, diff(c.at(c.width - 1, y), c.at(0, y)), diff(c.at(y, c.height - 1), c.at(y, 0))});
    }
    return {inside, across};
}

// Paints each shade of one set and holds it against the one before, so the ramp must rise at every
// step and not just from end to end.
TEST(TerrainPicturesTest, ShadesRunDarkToLightAndTileSeamlessly) {
    const auto parsed = texgen::parseTerrainRecipes("shades 1500-1519 128 3e5a26 b4b070 grain=0.12\n", "t");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const texgen::TerrainRecipe& r = parsed.items.at(0);
    EXPECT_EQ(r.count, 20);
    // Starting below zero lets shade 0 pass the strict comparison even if it were wholly black,
    // with a brightness of 0.
    float previous = -1.0f;
    for (int32_t s = 0; s < r.count; ++s) {
        const texgen::Canvas c = texgen::paintShade(r, s);
        ASSERT_EQ(c.width, 128);
        EXPECT_GT(brightness(c), previous) << "shade " << s;
        previous = brightness(c);
        const auto [inside, across] = steps(c);
        // The wrapped edge may exceed the largest inner step by one level at most. The check for
        // grain below belongs with it: a flat picture has 0 for both and would pass this one
        // without showing anything about tiling.
        EXPECT_LE(across, inside + 1) << "the wrapped edge is no seam, shade " << s;
        EXPECT_GT(inside, 0) << "the ground is grained";
    }
    EXPECT_EQ(texgen::paintShade(r, 7).pixels, texgen::paintShade(r, 7).pixels);
}

// Messages are compared whole, so they are part of what is fixed here: the name handed to the
// parser, the line number and the wording. The second half checks well-formed recipes against a
// manifest.
TEST(TerrainPicturesTest, BadLinesAndManifestMismatchesAreNamed) {
    struct Case {
        std::string text, error;
    };
    const Case bad[] = {
        {"shades 1500-1519 100 000000 ffffff\n", "t:1: size must be a power of two from 8 to 1024"},
        {"shades 1500,1502 128 000000 ffffff\n", "t:1: a shade set is one range of numbers"},
        {"shades 1500 128 00000 ffffff\n", "t:1: colours are six hex digits RRGGBB"},
        {"shades 1500 128 000000 ffffff grain=0.9\n", "t:1: grain must be 0-0.5"},
        {"shades 1500-1501 8 000000 ffffff\nshades 1501 8 000000 ffffff\n",
         "t:2: picture 1501 is made twice"},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(texgen::parseTerrainRecipes(c.text, "t").error, c.error) << c.text;
    }
    // The wall picture 300 shares the manifest with the shades, yet the first case below expects
    // no error. The terrain check therefore must not ask for a recipe for a texgen entry of
    // another kind.
    const auto manifest =
        texgen::parseManifest("texgen 1500-1502 - shade 128 shades\ntexgen 300 - wall w\n", "m");
    ASSERT_TRUE(manifest.ok) << manifest.error;
    const Case mismatches[] = {
        {"shades 1500-1502 128 000000 ffffff\n", ""},
        {"shades 1500-1501 128 000000 ffffff\n", "picture 1502 (manifest line 1) has no recipe"},
        {"shades 1500-1502 64 000000 ffffff\n", "picture 1500 (recipe line 1) must be 128 pixels square"},
        {"shades 1500-1503 128 000000 ffffff\n",
         "picture 1503 (recipe line 1) is not in the manifest as a shade"},
    };
    // Only the first mismatch is reported: with side 64 all three pictures are wrong, but the
    // message names 1500 alone. An empty string means that recipes and manifest agree.
    for (const Case& c : mismatches) {
        EXPECT_EQ(texgen::checkTerrainAgainstManifest(texgen::parseTerrainRecipes(c.text, "t").items,
                                                      manifest.items),
                  c.error)
            << c.text;
    }
    EXPECT_EQ(texgen::parseManifest("texgen 1500 - shade 100 s\n", "m").error,
              "m:1: shade needs its side, a power of two from 8 to 1024");
}

TEST(TerrainPicturesTest, TheProjectsRecipesMakeEveryShade) {
    const auto recipes =
        texgen::parseTerrainRecipes(readProjectFile("data/pictures/terrain.txt"), "terrain.txt");
    const auto manifest =
        texgen::parseManifest(readProjectFile("data/pictures/manifest.txt"), "manifest.txt");
    ASSERT_TRUE(recipes.ok) << recipes.error;
    ASSERT_TRUE(manifest.ok) << manifest.error;
    EXPECT_EQ(texgen::checkTerrainAgainstManifest(recipes.items, manifest.items), "");
    std::set<int32_t> made;
    for (const texgen::TerrainRecipe& r : recipes.items) {
        // Takes a recipe's pictures as one unbroken run from first, for shades and tiles alike.
        for (int32_t n = r.first; n < r.first + r.count; ++n) {
            made.insert(n);
        }
    }
    for (int32_t base : {1500, 800, 1550, 1470}) {
        for (int32_t s = 0; s < 20; ++s) {
            EXPECT_EQ(made.count(base + s), 1u) << base + s;
        }
    }
    // Every terrain slot 0-102 and the slots' snow pictures.
    for (int32_t n = 600; n <= 702; ++n) {
        EXPECT_EQ(made.count(n), 1u) << n;
    }
    for (const auto& [first, last] : std::vector<std::pair<int32_t, int32_t>>{
             {820, 825}, {830, 844}, {848, 849}, {850, 855}, {959, 971}, {979, 984}}) {
        for (int32_t n = first; n <= last; ++n) {
            EXPECT_EQ(made.count(n), 1u) << n;
        }
    }
    // The size closes the other direction, so a picture outside the lists above fails too. The
    // shades are 4 sets of 20, which is 80; the slots 600-702 are 103 and the snow ranges 6 + 15 +
    // 2 + 6 + 13 + 6 = 48, together 151.
    EXPECT_EQ(made.size(), 80u + 151u);
}

// Compares painted tiles with the masks the map code itself supplies, for both mask kinds. Covered
// cells are tested at their centres only, uncovered cells at every pixel, so a tile may be worn
// along its outline but may never spill over it.
TEST(TerrainPicturesTest, ATileIsOpaqueExactlyInsideItsMasksCells) {
    const auto parsed = texgen::parseTerrainRecipes(
        "tiles 628-633 128 stencils=0-5 clumps 34442e 5f6e3a grain=0.1 edge=4\n"
        "tiles 600-614 128 patterns=0-14 gravel 6a5338 9c8258 edge=2\n",
        "t");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    for (const texgen::TerrainRecipe& r : parsed.items) {
        for (int32_t k = 0; k < r.count; ++k) {
            SCOPED_TRACE(r.numbers[static_cast<size_t>(k)]);
            const texgen::Canvas c = texgen::paintTile(r, k);
            // Index k pairs a picture with its shape: in the first recipe k = 2 is picture 630
            // with stencil 2.
            const int32_t shape = r.shapes[static_cast<size_t>(k)];
            const CellMask& mask = r.mask == texgen::TileMask::stencil ? terrainStencilMask(shape, 0, false)
                                                                       : roadPatternMask(shape, 0, false);
            int opaque = 0;
            for (int32_t i = 0; i < 10; ++i) {
                for (int32_t j = 0; j < 10; ++j) {
                    // Cell (i, j) at u along i and v along j: canvas row 0 is v = 0, stencil row 9 of the
                    // map.
                    const bool covered = (mask[static_cast<size_t>(i)] >> j & 1u) != 0;
                    // The centre of a cell that is 12.8 pixels wide: cell 0 gives 128 / 20 = 6 and
                    // cell 9 gives 19 * 128 / 20 = 121. Being about 6 pixels from the cell's
                    // borders, it must stay opaque even with edge=4, the largest edge the parser
                    // takes.
                    const int x = (2 * i + 1) * 128 / 20, y = (2 * j + 1) * 128 / 20;
                    EXPECT_EQ(c.at(x, y) != texgen::kTransparent, covered) << "cell " << i << ", " << j;
                    opaque += covered ? 1 : 0;
                }
            }
            // An empty mask with a wholly transparent tile would satisfy the comparisons above, so
            // at least one covered cell is required.
            EXPECT_GT(opaque, 0);
            // Nothing shows outside the covered cells at all.
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    // Maps a pixel back to its cell by integer division: x = 12 gives 120 / 128 =
                    // 0 and x = 13 gives 130 / 128 = 1. The word index is the cell along x and the
                    // bit index the cell along y, as in the loop above.
                    if ((mask[static_cast<size_t>(x * 10 / c.width)] >> (y * 10 / c.height) & 1u) == 0) {
                        ASSERT_EQ(c.at(x, y), texgen::kTransparent) << x << ", " << y;
                    }
                }
            }
        }
    }
    // The same recipe always paints the same pixels.
    EXPECT_EQ(texgen::paintTile(parsed.items[0], 3).pixels, texgen::paintTile(parsed.items[0], 3).pixels);
}

// Tile lines carry a mask, a style and an edge that shade lines lack, and the two share one number
// space: edge is refused on a shades line, and a shade may not reuse a tile's number.
TEST(TerrainPicturesTest, BadTileLinesAndTheirManifestMismatchesAreNamed) {
    struct Case {
        std::string text, error;
    };
    const Case bad[] = {
        {"tiles 600-601 128 stencils=0 mottle 000000 ffffff\n", "t:1: one stencil for each picture"},
        {"tiles 600 128 stencils=6 mottle 000000 ffffff\n", "t:1: stencils run 0-5"},
        {"tiles 600 128 patterns=15 mottle 000000 ffffff\n", "t:1: patterns run 0-14"},
        {"tiles 600 128 masks=0 mottle 000000 ffffff\n", "t:1: the mask is stencils=LIST or patterns=LIST"},
        {"tiles 600 128 stencils=0 plaid 000000 ffffff\n", "t:1: unknown style \"plaid\""},
        {"tiles 600 128 stencils=0 mottle 000000 ffffff edge=9\n", "t:1: edge must be 0-4 pixels"},
        {"shades 600 128 000000 ffffff edge=2\n", "t:1: unknown feature \"edge\""},
        {"tiles 600 128 stencils=0 mottle 000000 ffffff\nshades 600 8 000000 ffffff\n",
         "t:2: picture 600 is made twice"},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(texgen::parseTerrainRecipes(c.text, "t").error, c.error) << c.text;
    }
    const auto manifest = texgen::parseManifest("texgen 600-601 - ground 128 tiles\n", "m");
    ASSERT_TRUE(manifest.ok) << manifest.error;
    const Case mismatches[] = {
        {"tiles 600-601 128 stencils=0-1 mottle 000000 ffffff\n", ""},
        {"tiles 600 128 stencils=0 mottle 000000 ffffff\n",
         "picture 601 (manifest line 1) has no recipe"},
        {"shades 600-601 128 000000 ffffff\n", "picture 600 (recipe line 1) is not in the manifest as a shade"},
        {"tiles 600-601 64 stencils=0-1 mottle 000000 ffffff\n",
         "picture 600 (recipe line 1) must be 128 pixels square"},
        {"tiles 600-602 128 stencils=0-2 mottle 000000 ffffff\n",
         "picture 602 (recipe line 1) is not in the manifest as a ground picture"},
    };
    // The kind has to match as well as the number. Pictures 600-601 are in the manifest as ground,
    // so a shades recipe for them is refused although the numbers and the side agree.
    for (const Case& c : mismatches) {
        EXPECT_EQ(texgen::checkTerrainAgainstManifest(texgen::parseTerrainRecipes(c.text, "t").items,
                                                      manifest.items),
                  c.error)
            << c.text;
    }
}

}  // namespace
