// The muzzle flash pictures: a burst on the transparent colour that never touches the rim, hot at its
// centre, each of the three its own; their recipe lines and the manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/texgen/EffectPictures.h"
#include "tools/texgen/PaintTools.h"

namespace {

std::string readProjectFile(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(EffectPicturesTest, TheProjectsFlashesAreBurstsOnTheTransparentColour) {
    const auto recipes = texgen::parseEffectRecipes(readProjectFile("data/pictures/effects.txt"), "effects.txt");
    const auto manifest = texgen::parseManifest(readProjectFile("data/pictures/manifest.txt"), "manifest.txt");
    ASSERT_TRUE(recipes.ok) << recipes.error;
    ASSERT_TRUE(manifest.ok) << manifest.error;
    EXPECT_EQ(texgen::checkEffectsAgainstManifest(recipes.items, manifest.items), "");
    std::vector<std::vector<uint32_t>> drawn;
    for (const texgen::EffectRecipe& r : recipes.items) {
        if (r.kind != texgen::EffectKind::flash) {
            continue;
        }
        const texgen::Canvas c = texgen::paintFlash(r);
        const int n = c.width;
        // The rim stays transparent, so that no burst is cut at the picture's edge; the centre is hot.
        for (int k = 0; k < n; ++k) {
            for (uint32_t p : {c.at(k, 0), c.at(k, n - 1), c.at(0, k), c.at(n - 1, k)}) {
                EXPECT_EQ(p, texgen::kTransparent) << r.number;
            }
        }
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(texgen::channel(c.at(n / 2, n / 2), shift), texgen::channel(r.core, shift), 2) << r.number;
        }
        const long burst = static_cast<long>(c.pixels.size()) -
                           std::count(c.pixels.begin(), c.pixels.end(), texgen::kTransparent);
        // The round core alone covers a sixth of the picture; the rays reach out beyond it.
        EXPECT_GT(burst, static_cast<long>(c.pixels.size()) / 6) << r.number;
        EXPECT_LT(burst, static_cast<long>(c.pixels.size()) / 2) << r.number;
        EXPECT_EQ(texgen::paintFlash(r).pixels, c.pixels) << r.number;
        drawn.push_back(c.pixels);
    }
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
}

/// The project's recipe of the picture number.
texgen::EffectRecipe projectRecipe(int32_t number) {
    const auto recipes = texgen::parseEffectRecipes(readProjectFile("data/pictures/effects.txt"), "effects.txt");
    for (const texgen::EffectRecipe& r : recipes.items) {
        if (number >= r.number && number < r.number + r.count) {
            return r;
        }
    }
    ADD_FAILURE() << "no recipe makes " << number;
    return {};
}

long keyed(const texgen::Canvas& c) {
    return static_cast<long>(std::count(c.pixels.begin(), c.pixels.end(), texgen::kTransparent));
}

TEST(EffectPicturesTest, TheFlameSheetLoopsAndEveryPictureShowsOnTheKey) {
    const texgen::EffectRecipe flames = projectRecipe(1700);
    ASSERT_EQ(flames.count, 18);
    const texgen::Canvas first = texgen::paintEffect(flames, 0);
    EXPECT_NE(texgen::paintEffect(flames, 1).pixels, first.pixels) << "the frames move";
    EXPECT_EQ(texgen::paintEffect(flames, 18).pixels, first.pixels) << "the nineteenth would be the first again";
    // Flames rise from the foot: more of the bottom half shows than of the top half.
    long bottom = 0, top = 0;
    for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            (y < first.height / 2 ? bottom : top) += first.at(x, y) != texgen::kTransparent ? 1 : 0;
        }
    }
    EXPECT_GT(bottom, 2 * top);

    // Every picture shows something and keys out something, but a solid line style.
    for (const int32_t number : {1700, 1717, 1800, 1801, 1720, 1729, 1212, 1213, 1214, 1215, 2020}) {
        const texgen::EffectRecipe r = projectRecipe(number);
        const texgen::Canvas c = texgen::paintEffect(r, number - r.number);
        EXPECT_GT(keyed(c), 0) << number;
        EXPECT_LT(keyed(c), static_cast<long>(c.pixels.size()) * 9 / 10) << number;
    }
    // The puffs thin out as they age.
    const texgen::EffectRecipe puffs = projectRecipe(1720);
    EXPECT_GT(keyed(texgen::paintEffect(puffs, 9)), keyed(texgen::paintEffect(puffs, 0)));
    // The splinter fills its triangle: the top corners are keyed, the foot's middle is wood.
    const texgen::Canvas splinter = texgen::paintEffect(projectRecipe(1214), 0);
    EXPECT_EQ(splinter.at(1, splinter.height - 2), texgen::kTransparent);
    EXPECT_EQ(splinter.at(splinter.width - 2, splinter.height - 2), texgen::kTransparent);
    EXPECT_NE(splinter.at(splinter.width / 2, 2), texgen::kTransparent);
}

TEST(EffectPicturesTest, TheLineStylesTakeTheirRowsColoursAndDashes) {
    const texgen::EffectRecipe r = projectRecipe(2020);
    const texgen::Canvas c = texgen::paintEffect(r, 0);
    ASSERT_EQ(c.height, 256);
    const auto rowPixels = [&c](int32_t style, int line) { return c.at(c.width - 1, 8 * style + line); };
    // Style 25, a target, is solid red: no pixel of its row keyed, red the strongest.
    for (int line = 0; line < 8; ++line) {
        EXPECT_NE(rowPixels(25, line), texgen::kTransparent);
    }
    EXPECT_GT(texgen::channel(rowPixels(25, 3), 16), 200u);
    EXPECT_LT(texgen::channel(rowPixels(25, 3), 8), 60u);
    // Style 23 is named by no caller: a grey dash, shown first and keyed last.
    EXPECT_NE(rowPixels(23, 0), texgen::kTransparent);
    EXPECT_EQ(rowPixels(23, 7), texgen::kTransparent);
    EXPECT_EQ(texgen::channel(rowPixels(23, 0), 16), texgen::channel(rowPixels(23, 0), 0));
    // The ridge (u 0.96) is lighter than the edges (u 0.04).
    EXPECT_GT(texgen::channel(c.at(c.width * 96 / 100, 8 * 25), 16), texgen::channel(c.at(c.width * 4 / 100, 8 * 25), 16));
}

TEST(EffectPicturesTest, RefusesABadLineAndAMismatchWithTheManifest) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case bad[] = {
        {"flash 1204 64 ffffff\n", "t:1: expected flash NUMBER SIZE CORE EDGE [rays=N] [seed=N]"},
        {"flash 1204 60 ffffff ff0000\n", "t:1: size must be a power of two from 8 to 1024"},
        {"flash 1204 64 fffff ff0000\n", "t:1: colours are six hex digits RRGGBB"},
        {"flash 1204 64 ffffff ff0000 rays=17\n", "t:1: rays must be 1-16"},
        {"flash 1204 64 ffffff ff0000 glow=1\n", "t:1: unknown feature \"glow\""},
        {"flash 1204 64 ffffff ff0000\nflash 1204 64 ffffff ff0000\n", "t:2: picture 1204 is made twice"},
        {"flames 1700 18 64 ffffff\n", "t:1: expected flames FIRST COUNT SIZE FOOT TIP [seed=N]"},
        {"flames 1700 0 64 ffffff ff0000\n", "t:1: count must be 1-32 within the picture numbers"},
        {"flames 32760 18 64 ffffff ff0000\n", "t:1: count must be 1-32 within the picture numbers"},
        {"puffs 1720 10 64 ff9a30 8c8c8c\nsmoke 1725 64 ffffff\n", "t:2: picture 1725 is made twice"},
        {"piece 1214 32 9c7a4e triangle rays=3\n", "t:1: unknown feature \"rays\""},
        {"lines 2020 256 909090 32=ffffff/solid\n", "t:1: unknown feature \"32\""},
        {"lines 2020 256 909090 3=ffffff/wavy\n", "t:1: a row is ROW=RRGGBB/solid, dashed or dotted, not \"3=ffffff/wavy\""},
        {"spark 1 64 ffffff\n", "t:1: expected flash, flames, smoke, puffs, piece or lines"},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(texgen::parseEffectRecipes(c.text, "t").error, c.error) << c.text;
    }
    const auto manifest = texgen::parseManifest("texgen 1204-1205 - effect 64 flashes\n", "m");
    ASSERT_TRUE(manifest.ok) << manifest.error;
    const Case mismatches[] = {
        {"flash 1204 64 ffffff ff0000\nflash 1205 64 ffffff ff0000\n", ""},
        {"flash 1204 64 ffffff ff0000\n", "picture 1205 (manifest line 1) has no recipe"},
        {"flash 1204 32 ffffff ff0000\nflash 1205 64 ffffff ff0000\n",
         "picture 1204 (recipe line 1) must be 64 pixels square"},
        {"flash 1204 64 ffffff ff0000\nflash 1205 64 ffffff ff0000\nflash 1206 64 ffffff ff0000\n",
         "picture 1206 (recipe line 3) is not in the manifest as an effect"},
        {"puffs 1204 3 64 ffffff ff0000\n", "picture 1206 (recipe line 1) is not in the manifest as an effect"},
        {"puffs 1204 2 64 ffffff ff0000\n", ""},
    };
    for (const Case& c : mismatches) {
        EXPECT_EQ(texgen::checkEffectsAgainstManifest(texgen::parseEffectRecipes(c.text, "t").items,
                                                      manifest.items),
                  c.error)
            << c.text;
    }
}

}  // namespace
