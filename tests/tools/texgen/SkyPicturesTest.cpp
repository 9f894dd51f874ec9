// The sky pictures: a gradient from the horizon up whose edges meet without a seam, clouds as much as the
// recipe asks for, the same sky at the small size; their recipe lines and the manifest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/texgen/PaintTools.h"
#include "tools/texgen/SkyPictures.h"

namespace {

std::string readProjectFile(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

/// The largest difference of one channel between two colours.
int distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) {
        most = std::max(most, std::abs(static_cast<int>(texgen::channel(a, shift)) -
                                       static_cast<int>(texgen::channel(b, shift))));
    }
    return most;
}

/// The share of pixels that differ from their row's clear-sky colour by more than a few steps.
double cloudShare(const texgen::Canvas& c, const texgen::Canvas& clear) {
    long clouded = 0;
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        clouded += distance(c.pixels[i], clear.pixels[i]) > 6 ? 1 : 0;
    }
    return static_cast<double>(clouded) / static_cast<double>(c.pixels.size());
}

texgen::SkyRecipe skyOf(float cover, int width = 256, int height = 64) {
    texgen::SkyRecipe r;
    r.number = 1400;
    r.width = width;
    r.height = height;
    r.zenith = 0x2050C0;
    r.horizon = 0xC0D8F0;
    r.cloud = 0xFFFFFF;
    r.cover = cover;
    r.seed = 7;
    return r;
}

TEST(SkyPicturesTest, AGradientUpFromTheHorizonWithCloudsAsTheCoverAsksAndNoSeamAcross) {
    const texgen::Canvas clear = texgen::paintSky(skyOf(0.0f));
    // Without clouds each row is one colour, the horizon's at the bottom and the zenith's at the top.
    for (int y = 0; y < clear.height; ++y) {
        for (int x = 1; x < clear.width; ++x) {
            ASSERT_EQ(clear.at(x, y), clear.at(0, y)) << x << "," << y;
        }
    }
    EXPECT_LE(distance(clear.at(0, 0), 0xC0D8F0), 24);
    EXPECT_LE(distance(clear.at(0, clear.height - 1), 0x2050C0), 4);

    double previous = 0.0;
    for (float cover : {0.2f, 0.5f, 0.9f}) {
        const texgen::Canvas c = texgen::paintSky(skyOf(cover));
        const double share = cloudShare(c, clear);
        EXPECT_GT(share, previous + 0.05) << "more cover, more cloud: " << cover;
        previous = share;
        // The last column runs on into the first as any two neighbouring columns do.
        int seam = 0, inside = 0;
        for (int y = 0; y < c.height; ++y) {
            seam = std::max(seam, distance(c.at(c.width - 1, y), c.at(0, y)));
            inside = std::max(inside, distance(c.at(c.width / 2, y), c.at(c.width / 2 + 1, y)));
        }
        EXPECT_LE(seam, std::max(inside, 8)) << cover;
        EXPECT_EQ(texgen::paintSky(skyOf(cover)).pixels, c.pixels);
    }
    texgen::SkyRecipe other = skyOf(0.5f);
    other.seed = 8;
    EXPECT_NE(texgen::paintSky(other).pixels, texgen::paintSky(skyOf(0.5f)).pixels);

    // The small picture shows the same sky: each of its pixels near the large one's at the same place.
    const texgen::Canvas large = texgen::paintSky(skyOf(0.5f, 512, 128));
    const texgen::Canvas small = texgen::paintSky(skyOf(0.5f, 256, 64));
    long far = 0;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            far += distance(small.at(x, y), large.at(2 * x, 2 * y)) > 24 ? 1 : 0;
        }
    }
    EXPECT_LT(far, static_cast<long>(small.pixels.size()) / 50);
}

TEST(SkyPicturesTest, TheProjectsSkiesMatchTheManifestAndDifferByWeatherAndTime) {
    const auto recipes = texgen::parseSkyRecipes(readProjectFile("data/pictures/scene.txt"), "scene.txt");
    const auto manifest =
        texgen::parseManifest(readProjectFile("data/pictures/manifest.txt"), "manifest.txt");
    ASSERT_TRUE(recipes.ok) << recipes.error;
    ASSERT_TRUE(manifest.ok) << manifest.error;
    EXPECT_EQ(texgen::checkSkiesAgainstManifest(recipes.items, manifest.items), "");
    ASSERT_EQ(recipes.items.size(), 30u);
    std::map<int32_t, texgen::SkyRecipe> byNumber;
    for (const texgen::SkyRecipe& r : recipes.items) {
        byNumber[r.number] = r;
    }
    for (int32_t base : {1400, 1405, 1410}) {
        // Clear day, overcast day, dawn or dusk, night, overcast night: the night darkest, overcast the most
        // clouded; the small picture the same sky as the large one.
        const auto brightness = [](uint32_t c) {
            return texgen::channel(c, 16) + texgen::channel(c, 8) + texgen::channel(c, 0);
        };
        EXPECT_LT(brightness(byNumber[base + 3].zenith), brightness(byNumber[base].zenith) / 3) << base;
        EXPECT_GT(byNumber[base + 1].cover, byNumber[base].cover) << base;
        EXPECT_GT(byNumber[base + 4].cover, byNumber[base + 3].cover) << base;
        for (int32_t k = 0; k < 5; ++k) {
            const texgen::SkyRecipe& large = byNumber[base + k];
            const texgen::SkyRecipe& small = byNumber[base + k + 30];
            EXPECT_EQ(small.width * 2, large.width);
            EXPECT_EQ(small.seed, large.seed) << small.number;
            EXPECT_EQ(small.zenith, large.zenith) << small.number;
            EXPECT_EQ(small.cover, large.cover) << small.number;
        }
    }
}

TEST(SkyPicturesTest, RefusesABadLineAndAMismatchWithTheManifest) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case bad[] = {
        {"sky 1400 1024x256 ffffff ffffff\n",
         "t:1: expected sky NUMBER WIDTHxHEIGHT ZENITH HORIZON CLOUD [cover=SHARE] [seed=N]"},
        {"sky 1400 1000x256 ffffff ffffff ffffff\n",
         "t:1: size must be WIDTHxHEIGHT, each a power of two from 8 to 1024"},
        {"sky 1400 1024x256 ffffff fffff ffffff\n", "t:1: colours are six hex digits RRGGBB"},
        {"sky 1400 1024x256 ffffff ffffff ffffff cover=1.5\n", "t:1: cover must be 0-1"},
        {"sky 1400 1024x256 ffffff ffffff ffffff rain=1\n", "t:1: unknown feature \"rain\""},
        {"sky 1400 8x8 ffffff ffffff ffffff\nsky 1400 8x8 ffffff ffffff ffffff\n",
         "t:2: picture 1400 is made twice"},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(texgen::parseSkyRecipes(c.text, "t").error, c.error) << c.text;
    }
    const auto manifest = texgen::parseManifest("texgen 1400-1401 - sky 64x16 skies\n", "m");
    ASSERT_TRUE(manifest.ok) << manifest.error;
    const Case mismatches[] = {
        {"sky 1400 64x16 ffffff ffffff ffffff\nsky 1401 64x16 ffffff ffffff ffffff\n", ""},
        {"sky 1400 64x16 ffffff ffffff ffffff\n", "picture 1401 (manifest line 1) has no recipe"},
        {"sky 1400 64x32 ffffff ffffff ffffff\nsky 1401 64x16 ffffff ffffff ffffff\n",
         "picture 1400 (recipe line 1) must be 64x16"},
        {"sky 1400 64x16 ffffff ffffff ffffff\nsky 1401 64x16 ffffff ffffff ffffff\nsky 1402 64x16 ffffff "
         "ffffff ffffff\n",
         "picture 1402 (recipe line 3) is not in the manifest as a sky"},
    };
    for (const Case& c : mismatches) {
        EXPECT_EQ(
            texgen::checkSkiesAgainstManifest(texgen::parseSkyRecipes(c.text, "t").items, manifest.items),
            c.error)
            << c.text;
    }
}

}  // namespace
