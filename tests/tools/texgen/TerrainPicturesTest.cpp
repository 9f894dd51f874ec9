// The elevation shade pictures: their ramp, their seamless tiling, their recipe lines and the manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/texgen/PaintTools.h"
#include "tools/texgen/TerrainPictures.h"

namespace {

std::string readProjectFile(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

float brightness(const texgen::Canvas& canvas) {
    double sum = 0;
    for (uint32_t p : canvas.pixels) {
        sum += texgen::channel(p, 16) + texgen::channel(p, 8) + texgen::channel(p, 0);
    }
    return static_cast<float>(sum / static_cast<double>(canvas.pixels.size()));
}

/// The largest step between neighbouring pixels inside the picture, and across its wrapped edges.
std::pair<int, int> steps(const texgen::Canvas& c) {
    auto diff = [](uint32_t a, uint32_t b) {
        return std::abs(static_cast<int>(texgen::channel(a, 8)) - static_cast<int>(texgen::channel(b, 8)));
    };
    int inside = 0, across = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x + 1 < c.width; ++x) {
            inside = std::max({inside, diff(c.at(x, y), c.at(x + 1, y)), diff(c.at(y, x), c.at(y, x + 1))});
        }
        across = std::max(
            {across, diff(c.at(c.width - 1, y), c.at(0, y)), diff(c.at(y, c.height - 1), c.at(y, 0))});
    }
    return {inside, across};
}

TEST(TerrainPicturesTest, ShadesRunDarkToLightAndTileSeamlessly) {
    const auto parsed = texgen::parseTerrainRecipes("shades 1500-1519 128 3e5a26 b4b070 grain=0.12\n", "t");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const texgen::ShadeRecipe& r = parsed.items.at(0);
    EXPECT_EQ(r.count, 20);
    float previous = -1.0f;
    for (int32_t s = 0; s < r.count; ++s) {
        const texgen::Canvas c = texgen::paintShade(r, s);
        ASSERT_EQ(c.width, 128);
        EXPECT_GT(brightness(c), previous) << "shade " << s;
        previous = brightness(c);
        const auto [inside, across] = steps(c);
        EXPECT_LE(across, inside + 1) << "the wrapped edge is no seam, shade " << s;
        EXPECT_GT(inside, 0) << "the ground is grained";
    }
    EXPECT_EQ(texgen::paintShade(r, 7).pixels, texgen::paintShade(r, 7).pixels);
}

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
    for (const texgen::ShadeRecipe& r : recipes.items) {
        for (int32_t n = r.first; n < r.first + r.count; ++n) {
            made.insert(n);
        }
    }
    for (int32_t base : {1500, 800, 1550, 1470}) {
        for (int32_t s = 0; s < 20; ++s) {
            EXPECT_EQ(made.count(base + s), 1u) << base + s;
        }
    }
    EXPECT_EQ(made.size(), 80u);
}

}  // namespace
