/*
 * Checks the painting of uniform parts, faces and small arms from text recipes. A recipe line is
 * parsed to a FigureRecipe, and paintFigure() turns it into a Canvas with the help of the layout,
 * which says between which heights v a band such as a belt or a hand lies. The layout parser and
 * the manifest checks return an empty string on success and a message otherwise. The tests use the
 * project's own data files as well as short made-up lines, so an edit to those files can fail them
 * too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/texgen/FigurePictures.h"

namespace {

using texgen::Canvas;
using texgen::FigureRecipe;

std::string sourceText(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// parseFigureLayout() fills its last argument. A failure is recorded here without ending the test,
// which then goes on with whatever was filled in.
texgen::FigureLayout realLayout() {
    texgen::FigureLayout layout;
    EXPECT_EQ(texgen::parseFigureLayout(sourceText("data/figures/layout.txt"), "layout.txt", layout), "");
    return layout;
}

// Takes the first recipe of the text. When the parse fails, the test is marked failed and goes on
// with a default recipe, because at(0) on an empty list would throw.
FigureRecipe figureOf(const std::string& line) {
    const auto parsed = texgen::parseFigureRecipes(line, "figures.txt");
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return parsed.ok ? parsed.items.at(0) : FigureRecipe{};
}

/// The canvas row that holds texture v.
int rowAt(const Canvas& c, float v) {
    // Row 0 is the foot of the picture, where v is 0. In a picture 64 high, v 0.7 gives 44.8, cut
    // to row 44. v has to stay below 1, which would give the row past the last.
    return static_cast<int>(v * static_cast<float>(c.height));
}

TEST(FigurePictures, TheRealRecipesMakeEveryFigurePictureTheManifestAsks) {
    const auto recipes = texgen::parseFigureRecipes(sourceText("data/pictures/figures.txt"), "figures.txt");
    const auto manifest = texgen::parseManifest(sourceText("data/pictures/manifest.txt"), "manifest.txt");
    ASSERT_TRUE(recipes.ok) << recipes.error;
    ASSERT_TRUE(manifest.ok) << manifest.error;
    EXPECT_EQ(texgen::checkFiguresAgainstManifest(recipes.items, manifest.items), "");
    // 55 uniform parts, 12 faces, 15 small arms.
    std::set<int32_t> uniforms, faces, arms;
    for (const FigureRecipe& r : recipes.items) {
        (r.part == texgen::FigurePart::face ? faces : r.part == texgen::FigurePart::smallarm ? arms : uniforms)
            .insert(r.number);
    }
    EXPECT_EQ(uniforms.size(), 55u);
    EXPECT_EQ(faces.size(), 12u);
    EXPECT_EQ(arms.size(), 15u);
    EXPECT_EQ(*faces.begin(), 5100);
    // Twelve distinct numbers from 5100 to 5111 leave no gap, and neither do fifteen from 1900 to
    // 1914.
    EXPECT_EQ(*faces.rbegin(), 5111);
    EXPECT_EQ(*arms.begin(), 1900);
    EXPECT_EQ(*arms.rbegin(), 1914);
    // The structure pictures' own check still passes over the same manifest, leaving the figures alone.
    const auto structures = texgen::parseRecipes(sourceText("data/pictures/structures.txt"), "structures.txt");
    EXPECT_EQ(texgen::checkAgainstManifest(structures.items, manifest.items), "");
}

TEST(FigurePictures, BadLinesAreNamedWithTheirLine) {
    // The errors are fragments of the message. 64x512 gets the power-of-two message although 512
    // is one, so that rule has an upper limit too. A box must name a material given earlier on its
    // line: wood after the box is refused.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"5001 tunic 64x64 cloth=8a7a58", "unknown part"},
        {"5001 torso 48x64 cloth=8a7a58", "power of two"},
        {"5001 torso 64x512 cloth=8a7a58", "power of two"},
        {"5001 torso 64x64", "needs its cloth"},
        {"5100 face 32x32 hair=202020", "needs its skin"},
        {"1900 smallarm 128x32 wood=6a4428", "needs its shapes"},
        {"1900 smallarm 128x32 box=wood@0-1/0-1 wood=6a4428", "does not give before it"},
        {"1900 smallarm 128x32 wood=6a4428 box=wood@0.5-0.2/0-1", "U0-U1"},
        {"1900 smallarm 128x32 wood=6a4428 wedge=wood@0-1/0-1", "V0-V1>V2-V3"},
        {"5001 torso 64x64 cloth=8a7a58 box=cloth@0-1/0-1", "belongs to a smallarm"},
        {"5001 torso 64x64 cloth=8a7a58 pattern=stripes", "plain, spots or splinter"},
        {"5001 torso 64x64 cloth=8a7a58 glow=ffffff", "unknown feature"},
        {"5001 torso 64x64 cloth=8a7a5", "colour RRGGBB"},
        {"5001 torso 64x64 cloth=8a7a58 net=maybe", "yes or no"},
        {"99999 torso 64x64 cloth=8a7a58", "bad picture number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A comment and a blank line come first, so the bad line is the third: skipped lines count
        // in the reported number.
        const auto parsed = texgen::parseFigureRecipes(std::string("# figures\n\n") + c.line + "\n", "figures.txt");
        EXPECT_FALSE(parsed.ok);
        EXPECT_THAT(parsed.error, testing::StartsWith("figures.txt:3: "));
        EXPECT_THAT(parsed.error, testing::HasSubstr(c.error));
        EXPECT_TRUE(parsed.items.empty());
    }
    const auto twice = texgen::parseFigureRecipes("5100 face 32x32 skin=e0ac8a\n5100 face 32x32 skin=e0ac8a\n", "f");
    EXPECT_THAT(twice.error, testing::HasSubstr("made twice"));
}

TEST(FigurePictures, TheManifestCheckNamesTheWrongPicture) {
    const std::string recipes = "5000 headgear 32x32 cloth=4f5236\n5100 face 32x32 skin=e0ac8a\n";
    // A message gives the recipe line when the manifest has no fitting entry for a recipe, and the
    // manifest line when a recipe is absent. 5100-5101 asks for two pictures, and 5101 has none.
    // The gable line is of another kind and is passed over.
    const struct {
        const char* manifest;
        const char* error;  ///< "" passes
    } cases[] = {
        {"texgen 5000 - headgear x\ntexgen 5100 - face x\n", ""},
        {"texgen 5000 - headgear x\ntexgen 5100 - face x\ntexgen 300 +560 gable 0.65 walls\n", ""},
        {"texgen 5000 - headgear x\n", "picture 5100 (recipe line 2) is not a figure picture"},
        {"texgen 5000 - headgear x\ntexgen 5100-5101 - face x\n", "picture 5101 (manifest line 2) has no recipe"},
        {"texgen 5000 - torso x\ntexgen 5100 - face x\n", "picture 5000 (recipe line 1) must be a torso"},
        {"texgen 5000 +10000 headgear x\ntexgen 5100 - face x\n", "no snow version"},
        {"texgen 5000 - headgear x\ntexgen 5100 - face x\nuigen 5100 32x32 x\n", "listed twice"},
    };
    const auto parsed = texgen::parseFigureRecipes(recipes, "figures.txt");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        const auto manifest = texgen::parseManifest(c.manifest, "manifest.txt");
        ASSERT_TRUE(manifest.ok) << manifest.error;
        const std::string error = texgen::checkFiguresAgainstManifest(parsed.items, manifest.items);
        // An empty fragment is contained in any message, so HasSubstr would pass here whatever the
        // check returned.
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_THAT(error, testing::HasSubstr(c.error));
        }
    }
}

TEST(FigurePictures, TheLayoutMustGiveEveryBandOnce) {
    texgen::FigureLayout layout;
    const std::string real = sourceText("data/figures/layout.txt");
    EXPECT_EQ(texgen::parseFigureLayout(real, "layout.txt", layout), "");
    // The keys are part and band with one blank between, however the file spaces its columns;
    // first is the low v and second the high one.
    EXPECT_FLOAT_EQ(layout.at("torso belt-front").first, 0.0f);
    EXPECT_THAT(texgen::parseFigureLayout(real + "torso collar 0.4-0.5\n", "layout.txt", layout),
                testing::HasSubstr("given twice"));
    EXPECT_THAT(texgen::parseFigureLayout(real + "torso waist 0.5-0.4\n", "layout.txt", layout),
                testing::HasSubstr("LOW-HIGH"));
    EXPECT_THAT(texgen::parseFigureLayout(real + "cape hem 0-0.1\n", "layout.txt", layout),
                testing::HasSubstr("PART BAND"));
    std::string withoutBoots;
    std::istringstream lines(real);
    for (std::string line; std::getline(lines, line);) {
        // The prefix has to match the column spacing of layout.txt exactly. If no line were
        // dropped, the text would still parse and the expectation below would fail.
        withoutBoots += line.rfind("legs      boots", 0) == 0 ? "" : line + "\n";
    }
    EXPECT_THAT(texgen::parseFigureLayout(withoutBoots, "layout.txt", layout), testing::HasSubstr("legs boots"));
}

TEST(FigurePictures, UniformBandsArePaintedWhereTheLayoutPutsThem) {
    texgen::FigureLayout layout = realLayout();
    const FigureRecipe torso = figureOf("5001 torso 64x64 cloth=8a7a58 belt=202020");
    const FigureRecipe legs = figureOf("5003 legs 32x64 cloth=5e5540 boots=101010");
    const FigureRecipe arm = figureOf("5002 arm 32x64 cloth=8a7a58 skin=e0a080");
    const auto middle = [&](const char* band) { return (layout.at(band).first + layout.at(band).second) / 2; };
    float clothAt[3] = {0.7f, 0.7f, 0.6f};  // torso, legs, arm: away from the bands
    // Pass 0 uses the real layout, pass 1 the moved bands. The new middles, 0.7 for belt and boots
    // and 0.6 for the hand, are the heights where pass 0 looked for cloth, so bands and cloth
    // change places.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const Canvas t = texgen::paintFigure(torso, layout);
        const Canvas l = texgen::paintFigure(legs, layout);
        const Canvas a = texgen::paintFigure(arm, layout);
        const float belt = middle("torso belt-front"), boot = middle("legs boots"), hand = middle("arm hand");
        // The belt's and boots' dark rows, a hand's skin, and the cloth elsewhere.
        EXPECT_LT(t.at(5, rowAt(t, belt)) >> 16, 0x30u);
        // Shifting by 16 leaves the red channel. The limits lie between the recipe's colours with
        // room for shading: boots 0x10 under 0x20, their cloth 0x5e over 0x40. On the arm the band
        // is the lighter one, skin 0xe0 over 0xC0 and cloth 0x8a under 0xA0.
        EXPECT_LT(l.at(3, rowAt(l, boot)) >> 16, 0x20u);
        EXPECT_GT(a.at(16, rowAt(a, hand)) >> 16, 0xC0u);
        EXPECT_GT(t.at(5, rowAt(t, clothAt[0])) >> 16, 0x60u);
        EXPECT_GT(l.at(3, rowAt(l, clothAt[1])) >> 16, 0x40u);
        EXPECT_LT(a.at(16, rowAt(a, clothAt[2])) >> 16, 0xA0u);
        // Moved bands move the painting: where they were, the cloth shows.
        clothAt[0] = belt;
        clothAt[1] = boot;
        clothAt[2] = hand;
        layout["torso belt-front"] = {0.6f, 0.8f};
        layout["legs boots"] = {0.6f, 0.8f};
        layout["arm hand"] = {0.5f, 0.7f};
    }
}

TEST(FigurePictures, SmallArmsAreTransparentAroundTheirShapes) {
    // On 128x32 the box covers columns 0-63 and rows 0-15. The wedge starts at column 64 and
    // narrows from the full height to v 0.4-0.6: at column 126 its top is near v 0.61, row 19, so
    // row 30 is clear and row 16 is metal.
    const FigureRecipe rifle =
        figureOf("1908 smallarm 128x32 wood=604020 metal=202020 box=wood@0-0.5/0-0.5 wedge=metal@0.5-1/0-1>0.4-0.6");
    const Canvas c = texgen::paintFigure(rifle, realLayout());
    EXPECT_EQ(c.at(10, 28), texgen::kTransparent);  // above the stock
    EXPECT_NE(c.at(10, 4), texgen::kTransparent);
    EXPECT_GT(c.at(10, 4) >> 16, c.at(10, 4) & 0xFF);  // wood is warm
    EXPECT_NE(c.at(66, 30), texgen::kTransparent);    // the wedge's wide end
    EXPECT_EQ(c.at(126, 30), texgen::kTransparent);   // its narrow end
    EXPECT_NE(c.at(126, 16), texgen::kTransparent);
    EXPECT_EQ(texgen::paintFigure(rifle, realLayout()).pixels, c.pixels);
}

}  // namespace
