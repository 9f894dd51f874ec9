/*
 * Checks text lines, picture views and text fields by their sizes, their stored text and the
 * pixels they leave on the screen. A test changes a view or queues input, lets the application
 * pump, then reads the front buffer. Pixel positions follow from the field's cell layout, so a
 * change of margins or cell size moves them.
 */
#include "ControlFixture.h"
#include "app/PictureView.h"
#include "app/TextField.h"
#include "app/TextView.h"

namespace {

using TextViews = ControlTest;

// The rightmost column (view coordinates) holding the pixel, -1 when none.
int lastColumnOf(const platform::Surface& s, const View& v, uint16_t pixel) {
    // Columns count from the frame's left edge, and the frame's right and bottom are exclusive: a
    // view 100 wide gives 0 to 99.
    int last = -1;
    for (int y = v.frame().top; y < v.frame().bottom; ++y) {
        for (int x = v.frame().left; x < v.frame().right; ++x) {
            if (s.at(x, y) == pixel) {
                last = std::max(last, x - v.frame().left);
            }
        }
    }
    return last;
}

}  // namespace

TEST_F(TextViews, ARightAlignedLineEndsAtTheLastColumnAndItsShadowOneFurther) {
    auto* line = new TextView;
    line->init(nullptr, 100, 100, 100, "HEH");
    EXPECT_EQ(line->height(), 15);
    line->setFillColour(0);
    line->setAlignment(1);
    line->setColour(255, 255, 255);
    pump();
    uint16_t white = Application::whitePixel();
    // Glyph edges may leave a column of side bearing, never more.
    int plain = lastColumnOf(window->frontBuffer(), *line, white);
    EXPECT_GE(plain, 97);
    EXPECT_LE(plain, 99);
    line->shadow = true;
    line->shadowColour = {255, 0, 0};
    // The shadow is set through plain fields, so the test itself asks for the redraw.
    line->invalidate();
    pump();
    EXPECT_EQ(lastColumnOf(window->frontBuffer(), *line, app->packColour(255, 0, 0)), plain);
    // The shadow takes the column where the text ended before, and the text moves one to the left
    // to make room for it.
    EXPECT_EQ(lastColumnOf(window->frontBuffer(), *line, white), plain - 1);

    line->setText(nullptr);
    EXPECT_TRUE(line->text().empty());
    std::string longText(300, 'x');
    line->setText(longText.c_str());
    // A text of 300 characters is cut to 255, and a null text counts as empty.
    EXPECT_EQ(line->text().length(), 255);
}

TEST_F(TextViews, APictureViewTakesItsPicturesSizeAndDrawsNoFill) {
    addStrip(PictureKind::kPanel, 42, 6, 4, 1);
    auto* parent = place(nullptr, 0, 0, 100, 100);
    parent->setFillColour(0x0042);
    auto* picture = new PictureView;
    picture->initSecondKind(parent, 10, 10, 42);
    EXPECT_EQ(picture->frame(), (Rect{10, 10, 16, 14}));
    pump();
    EXPECT_EQ(screen(12, 12), framePixel(0));
    // The picture spans columns 10 to 15, so x 16 is the first pixel of the parent beside it.
    EXPECT_EQ(screen(16, 12), 0x0042);
    EXPECT_EQ(app->registeredPictureCount(), 1);
    picture->destroy();
    // The view's handle is released along with the view.
    EXPECT_EQ(app->registeredPictureCount(), 0);
}

TEST_F(TextViews, ATextFieldTakesPrintableCharactersUpToItsCapacity) {
    auto* field = new TextField;
    field->init(nullptr, 10, 10, 10, 1);
    // Each column takes 8 pixels and the borders 8 more: 10 * 8 + 8 = 88. Each line takes 12 and
    // the borders 6: 12 + 6 = 18.
    EXPECT_EQ(field->width(), 88);
    EXPECT_EQ(field->height(), 18);
    pump();
    field->key(8);  // nothing to remove: nothing to redraw
    EXPECT_EQ(app->dirtyViewCount(), 0);
    struct Case {
        uint8_t key;
        const char* after;
    } cases[] = {
        {'A', "A"}, {200, "A"}, {13, "A"}, {31, "A"}, {'~', "A~"}, {127, "A"}, {' ', "A "}, {8, "A"},
    };
    // The keys act on one field in turn, so their order matters: 127 removes the '~' and 8 the
    // space, while 200, 13 and 31 change nothing.
    for (const Case& c : cases) {
        field->key(c.key);
        EXPECT_EQ(field->text(), c.after) << int(c.key);
    }
    field->append("BCDEFGHIJKLM");
    // The field already holds "A", so only nine of the twelve characters fit.
    EXPECT_EQ(field->text(), "ABCDEFGHIJ");
    field->key('Z');
    EXPECT_EQ(field->text(), "ABCDEFGHIJ");
    PString15 cut;
    field->getText(cut);
    EXPECT_EQ(cut.view(), "ABCDEFGHIJ");

    auto* zero = new TextField;
    zero->init(nullptr, 10, 50, 0, 0);
    // Zero columns and zero lines are raised to one each: 8 + 8 = 16 wide, 18 high.
    EXPECT_EQ(zero->width(), 16);
    EXPECT_EQ(zero->height(), 18);
    auto* wide = new TextField;
    wide->init(nullptr, 0, 100, 300, 1);
    wide->append(std::string(300, 'x').c_str());
    EXPECT_EQ(wide->text().size(), 255u);  // at most 255 columns
}

TEST_F(TextViews, TheFocusedFieldShowsADoubleBorderAndACaretUnderTheNextCell) {
    auto* first = new TextField;
    first->init(nullptr, 100, 100, 3, 2);  // 32 x 30
    auto* second = new TextField;
    second->init(nullptr, 100, 200, 3, 1);
    uint16_t black = Application::blackPixel();
    uint16_t white = Application::whitePixel();
    click(110, 110);
    ASSERT_EQ(app->focusedTextField(), first);
    // x 101 is the second pixel column of the field, black only while the border is double.
    EXPECT_EQ(screen(101, 115), black);
    EXPECT_EQ(screen(101, 215), white);

    for (char c : std::string("ABCD")) {
        window->queueCharacter(static_cast<uint8_t>(c));
    }
    pumpAll();
    EXPECT_EQ(first->text(), "ABCD");
    // The fifth character goes to column 1 of line 1: the caret is under it.
    for (int x = 112; x < 120; ++x) {
        // Cells start 4 pixels inside the field, so column 1 spans 100 + 4 + 8 = 112 to 119. The
        // caret is two pixels high.
        EXPECT_EQ(screen(x, 124), black) << x;
        EXPECT_EQ(screen(x, 125), black) << x;
    }
    EXPECT_NE(screen(111, 124), black);
    EXPECT_NE(screen(120, 124), black);
    EXPECT_NE(screen(112, 126), black);

    // A tab character moves the focus to the next field and is not entered as text.
    window->queueCharacter(9);
    pumpAll();
    EXPECT_EQ(app->focusedTextField(), second);
    EXPECT_EQ(screen(101, 115), white);
    EXPECT_EQ(screen(112, 124), white);  // no caret without the focus
    for (char c : std::string("XYZ")) {
        window->queueCharacter(static_cast<uint8_t>(c));
    }
    // Three columns by one line hold three characters, so 'Q' is refused. A fourth cell would
    // start at x 100 + 4 + 24 = 128, where the caret must not appear.
    window->queueCharacter('Q');
    pumpAll();
    EXPECT_EQ(second->text(), "XYZ");
    // Full: no caret after the last cell.
    EXPECT_EQ(screen(128, 212), white);
    EXPECT_EQ(screen(129, 213), white);
}
