// The nations' marks: their recipe lines, the manifest, and pictures that tell the nations apart, each card
// in the same mark as its flag cloth.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/texgen/NationPictures.h"
#include "tools/texgen/PaintTools.h"

namespace {

// A file that cannot be opened reads as empty, which the tests then meet as missing recipes.
std::string readProjectFile(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

/// Where a picture's pixels are nearer its sign colour than its field colour, over a 16 x 16 grid of the
/// middle square inside the frame (so cards and cloths of one mark compare alike).
std::string signMask(const texgen::Canvas& c, const texgen::NationRecipe& r) {
    // Sum of the differences in red, green and blue, 0 to 765.
    auto distance = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int s : {16, 8, 0}) {
            d += std::abs(static_cast<int>(texgen::channel(a, s)) - static_cast<int>(texgen::channel(b, s)));
        }
        return d;
    };
    // A cloth may be wider than it is high, so the middle square is compared; in a 128x64 picture
    // it starts at column 32.
    const int side = std::min(c.width, c.height);
    const int left = (c.width - side) / 2, bottom = (c.height - side) / 2;
    std::string mask;
    for (int gy = 0; gy < 16; ++gy) {
        for (int gx = 0; gx < 16; ++gx) {
            // Samples the cell centres over the inner eight tenths of the square: (2 gx + 1) / 32
            // of 0.8 side, after a tenth left for the frame. Multiplying before dividing keeps the
            // integer precision. With side 64 the columns run from 6 + 1 = 7 to 6 + 49 = 55.
            const uint32_t p = c.at(left + side / 10 + (gx * 2 + 1) * side * 8 / 320,
                                    bottom + side / 10 + (gy * 2 + 1) * side * 8 / 320);
            // A tie counts as field, so a recipe with equal colours gives a mask without a sign.
            mask += distance(p, r.signColour) < distance(p, r.field) ? '#' : '.';
        }
    }
    return mask;
}

TEST(NationPicturesTest, BadLinesAndManifestMismatchesAreNamed) {
    struct Case {
        std::string text, error;
    };
    const Case bad[] = {
        {"nation 400 60x64 767a6c square ffffff\n", "t:1: size must be WIDTHxHEIGHT, each a power of two from 8 to 1024"},
        {"nation 400 64x64 767a6 square ffffff\n", "t:1: colours are six hex digits RRGGBB"},
        {"nation 400 64x64 767a6c star ffffff\n", "t:1: unknown sign \"star\""},
        {"nation 400 64x64 767a6c square\n", "t:1: expected nation NUMBER WIDTHxHEIGHT FIELD SIGN SIGNCOLOUR"},
        {"nation 400 8x8 000000 none 000000\nnation 400 8x8 000000 none 000000\n", "t:2: picture 400 is made twice"},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(texgen::parseNationRecipes(c.text, "t").error, c.error) << c.text;
    }
    const auto manifest = texgen::parseManifest("texgen 400-401 - nation 64x32 marks\ntexgen 300 - wall w\n", "m");
    ASSERT_TRUE(manifest.ok) << manifest.error;
    // 32x64 against 64x32 shows that the sides are not interchangeable. The manifest's wall 300
    // has no nation recipe, yet the first case passes, because the check leaves other kinds out.
    const Case mismatches[] = {
        {"nation 400 64x32 000000 disc ffffff\nnation 401 64x32 000000 disc ffffff\n", ""},
        {"nation 400 64x32 000000 disc ffffff\n", "picture 401 (manifest line 1) has no recipe"},
        {"nation 400 64x32 000000 disc ffffff\nnation 401 32x64 000000 disc ffffff\n",
         "picture 401 (recipe line 2) must be 64x32"},
        {"nation 400 64x32 000000 disc ffffff\nnation 401 64x32 000000 disc ffffff\nnation 402 64x32 000000 disc "
         "ffffff\n",
         "picture 402 (recipe line 3) is not in the manifest as a nation"},
    };
    for (const Case& c : mismatches) {
        EXPECT_EQ(
            texgen::checkNationsAgainstManifest(texgen::parseNationRecipes(c.text, "t").items, manifest.items),
            c.error)
            << c.text;
    }
    // The size is required by the manifest parser itself, before any recipe is compared.
    EXPECT_EQ(texgen::parseManifest("texgen 400 - nation 64 m\n", "m").error,
              "m:1: nation needs its WIDTHxHEIGHT, each a power of two from 8 to 1024");
}

TEST(NationPicturesTest, TheProjectsMarksTellTheNationsApartAndMatchTheirFlags) {
    const auto recipes = texgen::parseNationRecipes(readProjectFile("data/pictures/nations.txt"), "nations.txt");
    const auto manifest = texgen::parseManifest(readProjectFile("data/pictures/manifest.txt"), "manifest.txt");
    ASSERT_TRUE(recipes.ok) << recipes.error;
    ASSERT_TRUE(manifest.ok) << manifest.error;
    EXPECT_EQ(texgen::checkNationsAgainstManifest(recipes.items, manifest.items), "");
    // Points into recipes.items, which is const and outlives the map.
    std::map<int32_t, const texgen::NationRecipe*> byNumber;
    for (const texgen::NationRecipe& r : recipes.items) {
        byNumber[r.number] = &r;
    }
    std::set<std::string> marks;
    for (int32_t nation = 0; nation < 6; ++nation) {
        // Asserted first because operator[] on an absent number would add a null pointer, which
        // the lines below would dereference.
        ASSERT_EQ(byNumber.count(400 + nation), 1u) << nation;
        ASSERT_EQ(byNumber.count(440 + nation), 1u) << nation;
        const texgen::NationRecipe& card = *byNumber[400 + nation];
        const texgen::NationRecipe& cloth = *byNumber[440 + nation];
        const std::string mask = signMask(texgen::paintNation(card), card);
        EXPECT_EQ(mask, signMask(texgen::paintNation(cloth), cloth)) << "nation " << nation;
        EXPECT_EQ(card.field, cloth.field) << nation;
        EXPECT_NE(mask.find('#'), std::string::npos) << "nation " << nation << " shows a sign";
        // insert() reports false for a mask that is already there. The mask records the sign's
        // shape without its colours, so two nations with one shape in different colours would
        // fail.
        EXPECT_TRUE(marks.insert(mask).second) << "nation " << nation << " shares its sign";
    }
    // Six cards and six cloths make twelve; two more marks lie outside those numbers.
    EXPECT_EQ(byNumber.size(), 14u);
    // No picture carries the colour the textures take as transparent.
    for (const auto& [number, recipe] : byNumber) {
        // The range-for keeps the temporary canvas alive while its pixels are read. ASSERT stops
        // at the first bad pixel, which spares a message for each of the others.
        for (uint32_t p : texgen::paintNation(*recipe).pixels) {
            ASSERT_NE(p, 0xFF00FFu) << number;
        }
    }
}

TEST(NationPicturesTest, AMarkIsFramedAndTheSameRecipeGivesTheSamePixels) {
    const auto parsed = texgen::parseNationRecipes("nation 440 128x64 35508a disc f2eee0\n", "t");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const texgen::Canvas c = texgen::paintNation(parsed.items[0]);
    ASSERT_EQ(c.width, 128);
    ASSERT_EQ(c.height, 64);
    // The frame is darker than the field beside it, the sign's middle lighter.
    auto brightness = [](uint32_t p) { return texgen::channel(p, 16) + texgen::channel(p, 8) + texgen::channel(p, 0); };
    EXPECT_LT(brightness(c.at(0, 32)), brightness(c.at(20, 32)));
    // The channels add up to 271 for the field 35508a and 704 for the sign f2eee0, so a margin of
    // 200 leaves room for shading.
    EXPECT_GT(brightness(c.at(64, 32)), brightness(c.at(20, 32)) + 200);
    // The disc is round on the wide cloth: as far across as up.
    EXPECT_GT(brightness(c.at(64 + 12, 32)), brightness(c.at(20, 32)) + 200);
    // Column 76 is inside the disc and column 84 outside, so it reaches between 12 and 20 columns
    // from the centre. Stretched to the cloth's 2:1 shape it would reach at least 24 and cover
    // column 84.
    EXPECT_LT(brightness(c.at(64 + 20, 32)), brightness(c.at(20, 32)) + 60);
    EXPECT_EQ(c.pixels, texgen::paintNation(parsed.items[0]).pixels);
}

}  // namespace
