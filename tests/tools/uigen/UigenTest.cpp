// The menu pictures' recipes and their check against the picture manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "tools/uigen/UiRecipe.h"

namespace {

// Reads a project file by its path under the source root. A file that cannot be opened gives an
// empty string and no error here, so callers have to check what they get out of the text.
std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relative);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Each bad line is put third, after a comment line and one good recipe. The expected "ui.txt:3:"
// therefore shows that comment lines count towards line numbers, and the empty item list shows
// that one bad line drops the good recipe before it as well.
TEST(UigenTest, ABadRecipeLineIsRefusedNamingItsLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    for (const Case& c : {
             Case{"1600 160x20", "expected NUMBER WIDTHxHEIGHT STYLE [TEXT]"},
             Case{"16x0 160x20 label Move", "bad picture number \"16x0\""},
             Case{"0 160x20 label Move", "bad picture number \"0\""},
             Case{"1600 160 label Move", "bad size \"160\" (WIDTHxHEIGHT, 1-1024 each)"},
             Case{"1600 160x0 label Move", "bad size \"160x0\" (WIDTHxHEIGHT, 1-1024 each)"},
             Case{"1600 2000x20 label Move", "bad size \"2000x20\" (WIDTHxHEIGHT, 1-1024 each)"},
             Case{"1600 160x20 button Move", "unknown style \"button\""},
             Case{"1700 160x20 label Ambush", "picture 1700 is made twice"},
             Case{"11200 300x100 strip3 PLAY", "a strip of 3 frames needs a height they divide"},
             Case{"11103 90x35 strip2 CANCEL", "a strip of 2 frames needs a height they divide"},
             Case{"2008 182x90 buttons CAMERA 7,6,40,40", "bad button face \"7,6,40,40\" (X,Y,WIDTH,HEIGHT,LABEL inside the picture)"},
             Case{"2008 182x90 buttons CAMERA 7,6,40,40,", "bad button face \"7,6,40,40,\" (X,Y,WIDTH,HEIGHT,LABEL inside the picture)"},
             Case{"2008 182x90 buttons CAMERA 7,x,40,40,UP", "bad button face \"7,x,40,40,UP\" (X,Y,WIDTH,HEIGHT,LABEL inside the picture)"},
             Case{"2008 182x90 buttons CAMERA 143,6,40,40,UP", "bad button face \"143,6,40,40,UP\" (X,Y,WIDTH,HEIGHT,LABEL inside the picture)"},
             Case{"2008 182x90 buttons CAMERA 7,51,40,40,v", "bad button face \"7,51,40,40,v\" (X,Y,WIDTH,HEIGHT,LABEL inside the picture)"},
             Case{"2008 182x90 buttons CAMERA -1,6,40,40,<<", "bad button face \"-1,6,40,40,<<\" (X,Y,WIDTH,HEIGHT,LABEL inside the picture)"},
         }) {
        SCOPED_TRACE(c.line);
        const auto parsed =
            uigen::parseRecipes("# two lines\n1700 160x20 label Pause\n" + std::string(c.line), "ui.txt");
        EXPECT_FALSE(parsed.ok);
        EXPECT_TRUE(parsed.items.empty());
        EXPECT_EQ(parsed.error, "ui.txt:3: " + std::string(c.error));
    }
    // The two spaces inside the text come out as one and the trailing comment is cut off. A label
    // with no text is allowed and gives an empty string.
    const auto label =
        uigen::parseRecipes("1607 160x20 label Move  Slowly # comment\n1634 160x20 label\n", "u");
    ASSERT_TRUE(label.ok) << label.error;
    ASSERT_EQ(label.items.size(), 2u);
    EXPECT_EQ(label.items[0].text, "Move Slowly");
    EXPECT_EQ(label.items[1].text, "");
    EXPECT_EQ(label.items[1].line, 2);

    // A panel of buttons: its title, then its faces to the picture's very edge.
    const auto panel = uigen::parseRecipes("2014 93x90 buttons ORDERS 7,7,80,76,GO 0,0,93,90,ALL\n", "u");
    ASSERT_TRUE(panel.ok) << panel.error;
    EXPECT_EQ(panel.items[0].text, "ORDERS");
    ASSERT_EQ(panel.items[0].faces.size(), 2u);
    // The first face ends at 7 + 80 = 87 of 93 and 7 + 76 = 83 of 90. The second covers exactly
    // 93x90, so a face may touch the right and bottom edges but not pass them.
    const uigen::ButtonFace& go = panel.items[0].faces[0];
    EXPECT_EQ(std::make_tuple(go.x, go.y, go.width, go.height, go.label), std::make_tuple(7, 7, 80, 76, std::string("GO")));
    EXPECT_EQ(panel.items[0].faces[1].label, "ALL");
}

// Builds a small manifest and recipes that agree with it, then spoils the recipes one way at a
// time. An empty string from the check means that both sides agree; otherwise it holds the problem
// found.
TEST(UigenTest, RecipesMustMakeTheManifestsUigenPicturesAtTheirSizes) {
    const std::string manifestText =
        "texgen 300-301 +560 wall walls\nuigen 1600-1601 160x20 labels\nuigen 1681 20x20 marker\n";
    const auto manifest = uigen::parseManifest(manifestText, "m");
    ASSERT_TRUE(manifest.ok) << manifest.error;
    // Covers the whole uigen range 1600-1601 and picture 1681. The texgen line needs no recipe,
    // and the word after the size is not held against the style: marker-lit passes for "marker".
    const std::string good = "1600 160x20 label Ambush\n1601 160x20 label Pause\n1681 20x20 marker-lit\n";
    EXPECT_EQ(uigen::checkAgainstManifest(uigen::parseRecipes(good, "r").items, manifest.items), "");
    // The first occurrence of from in the good recipes is replaced by to. An empty to deletes the
    // recipe.
    struct Case {
        std::string from, to, error;
    };
    // Renumbering 1681 to 1682 leaves one picture without a recipe and one recipe without a
    // picture, and the picture without a recipe is the one reported. Picture 300 is in the
    // manifest, but under texgen, so a uigen recipe for it is refused.
    for (const Case& c : {
             Case{"1601 160x20", "1601 160x21", "picture 1601 (recipe line 2) must be 160x20"},
             Case{"1681 20x20 marker-lit\n", "", "picture 1681 (manifest line 3) has no recipe"},
             Case{"1681 20x20", "1682 20x20", "picture 1681 (manifest line 3) has no recipe"},
             Case{"1681 20x20 marker-lit\n", "1681 20x20 marker-lit\n300 20x20 marker\n",
                  "picture 300 (recipe line 4) is not a uigen picture of the manifest"},
         }) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        // from has to occur in the good text: replace throws when find returns npos.
        text.replace(text.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(uigen::checkAgainstManifest(uigen::parseRecipes(text, "r").items, manifest.items), c.error);
    }
    // A number two makers list fails, whichever of them reads the manifest.
    const auto clash = uigen::parseManifest(manifestText + "texgen 1681 - side bridge\n", "m");
    ASSERT_TRUE(clash.ok) << clash.error;
    EXPECT_EQ(uigen::checkAgainstManifest(uigen::parseRecipes(good, "r").items, clash.items),
              "picture 1681 is listed twice in the manifest (line 4)");
    EXPECT_EQ(uigen::parseManifest("1600 160x20 labels\n", "m").error,
              "m:1: expected MAKER (texgen or uigen) NUMBERS ...");
    EXPECT_EQ(uigen::parseManifest("uigen 1600 labels\n", "m").error,
              "m:1: a uigen line needs its WIDTHxHEIGHT");
    EXPECT_EQ(uigen::parseManifest("uigen 1601-1600 160x20 labels\n", "m").error,
              "m:1: bad number list \"1601-1600\"");
}

TEST(UigenTest, TheProjectsRecipesMakeEveryMenuPicture) {
    const auto recipes = uigen::parseRecipes(readSource("data/pictures/ui.txt"), "ui.txt");
    const auto manifest = uigen::parseManifest(readSource("data/pictures/manifest.txt"), "manifest.txt");
    // Both parses must succeed first, because the check below works on their items.
    ASSERT_TRUE(recipes.ok) << recipes.error;
    ASSERT_TRUE(manifest.ok) << manifest.error;
    EXPECT_EQ(uigen::checkAgainstManifest(recipes.items, manifest.items), "");
    // 35 labels 1600-1634 (the last blank), five backgrounds and two markers.
    int labels = 0, backgrounds = 0, markers = 0;
    for (const uigen::Recipe& r : recipes.items) {
        const bool label = r.number >= 1600 && r.number <= 1634;
        // Adds 1 only when the number, style and size all fit, so a label of the wrong size shows
        // up as a count below 35.
        labels += label && r.style == uigen::Style::label && r.width == 160 && r.height == 20;
        backgrounds += r.style == uigen::Style::panel && r.width == 160 && r.height == 460;
        markers += (r.style == uigen::Style::marker || r.style == uigen::Style::litMarker) && r.width == 20;
        if (label) {
            // Both sides are booleans: the text must be empty for 1634 and filled for the other
            // labels.
            EXPECT_EQ(r.text.empty(), r.number == 1634) << r.number;
        }
    }
    // 1634 - 1600 + 1 = 35. The parser refuses a number made twice, so reaching 35 means that no
    // label number is absent.
    EXPECT_EQ(labels, 35);
    EXPECT_EQ(backgrounds, 5);
    EXPECT_EQ(markers, 2);
}

}  // namespace

TEST(UigenTest, TheMainScreensButtonsAndHelpLineFitEachBackdrop) {
    const auto recipes = uigen::parseRecipes(readSource("data/pictures/ui.txt"), "ui.txt");
    ASSERT_TRUE(recipes.ok) << recipes.error;
    // Returns a pointer into recipes.items, or null when no recipe has the number. The pointers
    // hold only while that list stays unchanged.
    auto find = [&](int32_t number) -> const uigen::Recipe* {
        for (const uigen::Recipe& r : recipes.items) {
            if (r.number == number) {
                return &r;
            }
        }
        return nullptr;
    };
    // The screen's layout: two columns of buttons around the middle, their tops 150 and 80 above the
    // bottom on the smallest screen and 170 and 100 on the others, the help line along the bottom.
    for (int32_t sizeClass = 0; sizeClass < 3; ++sizeClass) {
        SCOPED_TRACE(sizeClass);
        // Each size class has its own backdrop (11000 to 11002) and help line (11210 to 11212),
        // while the same four buttons are measured against all three.
        const uigen::Recipe* backdrop = find(11000 + sizeClass);
        const uigen::Recipe* help = find(11210 + sizeClass);
        ASSERT_NE(backdrop, nullptr);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(backdrop->style, uigen::Style::backdrop);
        EXPECT_EQ(help->style, uigen::Style::band);
        EXPECT_EQ(help->width, backdrop->width);
        EXPECT_EQ(help->height, 26);
        const bool small = sizeClass == 0;
        for (const int32_t number : {11200, 11201, 11203, 11204}) {
            const uigen::Recipe* button = find(number);
            ASSERT_NE(button, nullptr) << number;
            EXPECT_EQ(button->style, uigen::Style::strip3) << number;
            // A strip3 picture stacks three frames, so only a third of its height is on the screen
            // at once.
            const int frameHeight = button->height / 3;
            const int left = backdrop->width / 2 - (small ? 310 : 340);
            const int right = backdrop->width / 2 + (small ? 10 : 40) + button->width;
            const int lowerBottom = backdrop->height - (small ? 80 : 100) + frameHeight;
            EXPECT_GE(left, 0) << number;
            EXPECT_LE(right, backdrop->width) << number;
            // The middle cancels out, which limits a button's width to 310 + 10 = 320 on the
            // smallest screen and 340 + 40 = 380 on the others. The row check below likewise
            // limits a frame to 70 high on every screen.
            EXPECT_LE(backdrop->width / 2 - (small ? 310 : 340) + button->width,
                      backdrop->width / 2 + (small ? 10 : 40))
                << number << ": the columns overlap";
            EXPECT_LE(backdrop->height - (small ? 150 : 170) + frameHeight,
                      backdrop->height - (small ? 80 : 100))
                << number << ": the rows overlap";
            // With a help line of 26 a frame may be at most 80 - 26 = 54 high on the smallest
            // screen, tighter than the row limit of 70, and 100 - 26 = 74 on the others.
            EXPECT_LE(lowerBottom, backdrop->height - help->height) << number << ": under the help line";
        }
    }
}
