// The muzzle flash pictures: a burst on the transparent colour that never touches the rim, hot at its
// centre, each of the three its own; their recipe lines and the manifest.
#include <gtest/gtest.h>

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
    ASSERT_EQ(recipes.items.size(), 3u);
    std::vector<std::vector<uint32_t>> drawn;
    for (const texgen::FlashRecipe& r : recipes.items) {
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
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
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
    };
    for (const Case& c : mismatches) {
        EXPECT_EQ(texgen::checkEffectsAgainstManifest(texgen::parseEffectRecipes(c.text, "t").items,
                                                      manifest.items),
                  c.error)
            << c.text;
    }
}

}  // namespace
