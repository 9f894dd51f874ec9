/*
 * Checks how views reach the screen: colour packing, fills and lines, text, pictures, and which
 * views are painted again after an invalidation. Tests that need their own drawing give a view a
 * paint callback, which runs when the application redraws that view during pump(). Results are
 * read from the front buffer after a pump, or from the back buffer when the test draws directly.
 * The picture tests also follow handles from creation to destruction.
 */
#include <functional>
#include <map>

#include "AppFixture.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "platform/Surface.h"

namespace {

// A view that paints what the test asks after its fill.
class PaintView : public View {
public:
    std::function<void(View&)> paint;
    // The base class fills the view first, so the callback's drawing stays on top. Without a
    // callback only the base drawing happens.
    void draw() override {
        View::draw();
        if (paint) {
            paint(*this);
        }
    }
};

using ViewDrawing = AppTest;

// The front buffer's rectangle as rows of letters, one letter per known pixel value ('?' for others).
std::vector<std::string> screenRows(const platform::Surface& s, const Rect& r,
                                    const std::map<uint16_t, char>& names) {
    std::vector<std::string> rows;
    for (int y = r.top; y < r.bottom; ++y) {
        std::string row;
        for (int x = r.left; x < r.right; ++x) {
            auto it = names.find(s.at(x, y));
            row += it != names.end() ? it->second : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

Rect inkBounds(const platform::Surface& s, const Rect& r, uint16_t ink) {
    // Starts inside out, so the first ink pixel replaces all four sides. Without ink, left stays
    // greater than right, which callers can test. Right and bottom are exclusive.
    Rect b{r.right, r.bottom, r.left - 1, r.top - 1};
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (s.at(x, y) == ink) {
                b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
                     std::max(b.bottom, y + 1)};
            }
        }
    }
    return b;
}

}  // namespace

TEST_F(ViewDrawing, PacksColoursForTheDisplayFormat) {
    EXPECT_EQ(app->packColour(255, 255, 255), 0xFFFF);
    EXPECT_EQ(app->packColour(255, 0, 255), 0xF81F);
    // 8, 4 and 8 are the smallest values that survive 5, 6 and 5 bits: each sets the lowest bit of
    // its field, 0x0800 + 0x0020 + 0x0001.
    EXPECT_EQ(app->packColour(8, 4, 8), 0x0821);
    EXPECT_EQ(app->unpackColour(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(app->unpackColour(0x0000), 0xFF000000u);
    // Packing keeps 15, 27 and 6 of the three channels; spread over 0 to 255 again they become
    // 123, 109 and 49, which is 7B 6D 31.
    EXPECT_EQ(app->unpackColour(app->packColour(125, 110, 50)), 0xFF7B6D31u);  // the pen colour of a line
    window->setMode(640, 480, platform::PixelFormat::rgb555());
    // The application reads the format again after the mode change, so that packing follows the
    // new masks. With five bits of green, red moves down to bit 10 and magenta becomes 0x7C1F.
    app->readPixelFormat();
    EXPECT_EQ(app->packColour(255, 0, 255), 0x7C1F);
    int32_t key[2];
    app->colourKey(key);
    EXPECT_EQ(key[0], 0x7C1F);
    EXPECT_EQ(Application::whitePixel(), 0x7FFF);
}

TEST_F(ViewDrawing, FillsFramesAndLinesAreBitExactOnBothFormats) {
    for (platform::PixelFormat format : {platform::PixelFormat::rgb565(), platform::PixelFormat::rgb555()}) {
        SCOPED_TRACE(format.greenMask);
        window->setMode(640, 480, format);
        app->readPixelFormat();
        // Drops the view of the previous format, so that one view alone makes the picture compared
        // below.
        app->rootView()->removeAllChildren();
        // Pixel values depend on the format and are fetched anew on each pass: white is 0xFFFF in
        // one and 0x7FFF in the other.
        uint16_t red = app->packColour(255, 0, 0);
        uint16_t white = Application::whitePixel();
        auto* v = place<PaintView>(nullptr, 2, 2, 6, 5);
        v->setFillColour(red);
        v->paint = [white](View& self) {
            self.frameRect(self.localBounds(), white);  // held inside the view
            self.drawLine(1, 1, 4, 1, white, 1);        // the end point is left out
        };
        pump();
        std::map<uint16_t, char> names{{0, '.'}, {red, 'r'}, {white, 'w'}};
        // The view covers columns 2 to 7 and rows 2 to 6. The line from x 1 to x 4 paints view
        // columns 1, 2 and 3, which leaves one red pixel before the right border.
        EXPECT_EQ(screenRows(window->frontBuffer(), {0, 0, 10, 8}, names),
                  (std::vector<std::string>{"..........", "..........", "..wwwwww..", "..wwwwrw..",
                                            "..wrrrrw..", "..wrrrrw..", "..wwwwww..", ".........."}));
    }
}

TEST_F(ViewDrawing, ScreenRectanglesIncludeTheirRightAndBottomEdges) {
    app->fillRect({0, 0, 639, 479}, 0x1234);
    // fillRect() on the application paints the back buffer at once, so no pump is needed before
    // reading it.
    const platform::Surface& back = window->backBuffer();
    EXPECT_EQ(back.at(639, 479), 0x1234);
    EXPECT_EQ(back.at(0, 0), 0x1234);
    app->fillRect({10, 10, 12, 11}, 0x4321);
    // Columns 10 to 12 and rows 10 to 11 are filled; inkBounds() gives exclusive ends, hence 13
    // and 12.
    EXPECT_EQ(inkBounds(back, {0, 0, 640, 480}, 0x4321), (Rect{10, 10, 13, 12}));
}

TEST_F(ViewDrawing, ARedrawBelowAModalBoxNeverPaintsOverIt) {
    auto* screen = place(nullptr, 0, 0, 0, 0);
    screen->setFillColour(app->packColour(255, 0, 0));
    // The panel spans 80 to 180 and the box 100 to 150, so (120, 120) belongs to both and (90, 90)
    // to the panel alone.
    auto* panel = place(screen, 80, 80, 100, 100);
    panel->setFillColour(app->packColour(0, 0, 255));
    auto* box = place(nullptr, 100, 100, 50, 50);
    box->setFillColour(Application::whitePixel());
    box->makeModal();
    pump();
    ASSERT_EQ(window->frontBuffer().at(120, 120), Application::whitePixel());
    // The box itself is not invalidated: it has to keep its pixels although the view beneath it is
    // painted again.
    panel->invalidate();
    pump();
    EXPECT_EQ(window->frontBuffer().at(120, 120), Application::whitePixel());
    EXPECT_EQ(window->frontBuffer().at(90, 90), app->packColour(0, 0, 255));
    screen->invalidate();
    pump();
    EXPECT_EQ(window->frontBuffer().at(120, 120), Application::whitePixel());
    EXPECT_EQ(window->frontBuffer().at(5, 5), app->packColour(255, 0, 0));
}

TEST_F(ViewDrawing, AViewThatCoversItsFrameIsRedrawnOverNothingBeneathAndUnderWhatStandsAbove) {
    // Counts draws per view; looking up a view that was not drawn gives 0.
    std::map<const View*, int> draws;
    const auto counted = [&](View* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* view = new PaintView;
        view->place(parent, x, y, w, h);
        // The callback keeps a reference to the map, so these views may be redrawn only while the
        // map exists.
        view->paint = [&draws](View& v) { ++draws[&v]; };
        return view;
    };
    PaintView* screen = counted(nullptr, 0, 0, 0, 0);
    screen->setFillColour(app->packColour(255, 0, 0));
    PaintView* below = counted(screen, 70, 70, 40, 40);
    PaintView* cover = counted(screen, 80, 80, 100, 100);
    cover->setFillColour(app->packColour(0, 0, 255));
    // A promise that the view paints every pixel of its frame. A redraw may then start at this
    // view and leave out what lies beneath, here the screen and the overlapping view below.
    cover->setCoversFrame(true);
    PaintView* inside = counted(cover, 90, 90, 10, 10);
    PaintView* aside = counted(screen, 300, 300, 20, 20);
    PaintView* above = counted(nullptr, 150, 150, 50, 50);
    above->setFillColour(Application::whitePixel());
    pump();
    // Forgets the first complete drawing, so that only the redraw under test is counted.
    draws.clear();
    cover->invalidate();
    pump();
    EXPECT_EQ(draws[screen], 0);
    EXPECT_EQ(draws[below], 0);
    EXPECT_EQ(draws[cover], 1);
    EXPECT_EQ(draws[inside], 1);
    EXPECT_EQ(draws[above], 1);  // overlapping the cover, it is painted again over it
    EXPECT_EQ(draws[aside], 0);
    // (160, 160) lies in both the cover and the view above, so it shows which was painted last.
    EXPECT_EQ(window->frontBuffer().at(160, 160), Application::whitePixel());
    EXPECT_EQ(window->frontBuffer().at(120, 120), app->packColour(0, 0, 255));
    // Without the promise the whole tree paints the area, from the bottom.
    cover->setCoversFrame(false);
    draws.clear();
    cover->invalidate();
    pump();
    EXPECT_EQ(draws[screen], 1);
    EXPECT_EQ(draws[below], 1);
    EXPECT_EQ(draws[cover], 1);
    EXPECT_EQ(draws[above], 1);
    EXPECT_EQ(window->frontBuffer().at(160, 160), Application::whitePixel());
}

TEST_F(ViewDrawing, AnAreaOfAViewIsPaintedAloneAndGoesWithTheView) {
    auto* screen = place(nullptr, 0, 0, 0, 0);
    screen->setFillColour(app->packColour(255, 0, 0));
    auto* panel = place(screen, 100, 100, 100, 100);
    panel->setFillColour(app->packColour(0, 0, 255));
    pump();
    // Changing the colour requests no redraw by itself. From here on, white marks exactly the
    // pixels that were painted again.
    panel->setFillColour(Application::whitePixel());
    // The panel spans 100 to 200 both ways, so the area shrinks to x 150 to 200 and y 100 to 150.
    // Of the pixels checked below only (160, 120) is in it; (160, 90) is in the requested area but
    // outside the panel.
    panel->invalidateArea({150, 80, 250, 150});  // reaches out of the panel: only its own part is painted
    pump();
    EXPECT_EQ(window->frontBuffer().at(160, 120), Application::whitePixel());
    EXPECT_EQ(window->frontBuffer().at(120, 120), app->packColour(0, 0, 255));
    EXPECT_EQ(window->frontBuffer().at(160, 160), app->packColour(0, 0, 255));
    EXPECT_EQ(window->frontBuffer().at(160, 90), app->packColour(255, 0, 0));
    // A whole invalidation paints the rest; an area of a view destroyed before the redraw is dropped.
    panel->invalidateArea({100, 100, 120, 120});
    panel->invalidate();
    pump();
    EXPECT_EQ(window->frontBuffer().at(120, 120), Application::whitePixel());
    panel->invalidateArea({100, 100, 120, 120});
    panel->destroy();
    // The pending area has to go with its view, or the next pump would work on a destroyed one.
    EXPECT_EQ(app->dirtyAreaCount(), 0u);
    pump();
}

TEST_F(ViewDrawing, TextStandsOnTheBaselineInsideTheView) {
    uint16_t white = Application::whitePixel();
    struct Case {
        int x, y, alignment;
        Rect within;  // where the ink must lie, in view coordinates
        int bottom;   // the row below the last ink row
    } cases[] = {
        {10, 12, -1, {10, 0, 60, 12}, 12},   {-10, 12, -1, {0, 0, 50, 12}, 12},  // x held at the view's left
        {10, 50, -1, {10, 0, 60, 15}, 14},    // y held at the view's last row
        {199, 12, 1, {150, 0, 200, 12}, 12},  // right-aligned ends at x
        {100, 12, 0, {70, 0, 130, 12}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Removes the previous case's view, whose text would otherwise be measured too.
        app->rootView()->removeAllChildren();
        auto* v = place<PaintView>(nullptr, 100, 100, 200, 15);
        // "HEH" has no descenders, so its lowest ink row lies directly above the baseline: y 12
        // puts the last ink in row 11.
        v->paint = [&c](View& self) { self.drawText("HEH", c.x, c.y, c.alignment, 0, 255, 255, 255); };
        pump();
        Rect ink = inkBounds(window->frontBuffer(), v->frame(), white);
        // Stops here if nothing was drawn, since the bounds are then inside out and mean nothing.
        ASSERT_LT(ink.left, ink.right);
        EXPECT_EQ(ink.bottom - 100, c.bottom);
        EXPECT_GE(ink.left - 100, c.within.left);
        EXPECT_LE(ink.right - 100, c.within.right);
        // The view stands at (100, 100), so taking away 100 turns screen positions into view
        // positions.
        EXPECT_GE(ink.top - 100, c.within.top);
    }
    EXPECT_EQ(app->textWidth(nullptr, 0), 0);
    EXPECT_GT(app->textWidth("HEH", 0), app->textWidth("HEH", 1));
}

TEST_F(ViewDrawing, APictureHalfOutsideItsViewCopiesTheVisibleHalf) {
    auto pixels = std::make_unique<platform::Surface>(4, 2);
    for (int i = 0; i < 8; ++i) {
        // Pixels are stored row by row: 0x100 to 0x103 in the upper row, 0x104 to 0x107 in the
        // lower.
        pixels->pixels[static_cast<size_t>(i)] = static_cast<uint16_t>(0x100 + i);
    }
    app->pictureCache()->add(Picture::kScreenPicture, 7, std::move(pixels))->referenceCount =
        0;  // the handle below takes the count
    Picture* picture = app->newPicture(Picture::kScreenPicture, 7);
    ASSERT_TRUE(picture->isLoaded());
    EXPECT_EQ(app->registeredPictureCount(), 1);
    auto* v = place<PaintView>(nullptr, 100, 100, 10, 10);
    v->setFillColour(0);
    // At y -1 the upper row falls above the view, and at x 8 only two of the four columns fit in
    // its width of 10. That leaves 0x104 and 0x105 in the view's top row.
    v->paint = [picture](View& self) { self.drawPicture(picture, 8, -1); };
    pump();
    const platform::Surface& front = window->frontBuffer();
    EXPECT_EQ(front.at(108, 100), 0x104);
    EXPECT_EQ(front.at(109, 100), 0x105);
    EXPECT_EQ(front.at(110, 100), 0);  // outside the view
    EXPECT_EQ(front.at(108, 101), 0);  // the source had one row left after the clip
    // The view's callback still holds this pointer, so the picture is destroyed only after the
    // last pump.
    picture->destroy();
    EXPECT_EQ(app->registeredPictureCount(), 0);
}

TEST_F(ViewDrawing, AMissingPictureHasNoSizeAndDrawsNothing) {
    // For an absent picture tryNewPicture() returns null and registers nothing, while newPicture()
    // below returns a handle that can be asked for its size and drawn without effect.
    EXPECT_EQ(app->tryNewPicture(Picture::kScreenPicture, 31999), nullptr);
    EXPECT_EQ(app->registeredPictureCount(), 0);
    EXPECT_EQ(app->texture(0), nullptr);
    Picture* missing = app->newPicture(Picture::kPanelPicture, 31999);
    ASSERT_NE(missing, nullptr);
    // Starts with ones, so the zeros afterwards must have been written by getRect().
    Rect r{1, 1, 1, 1};
    missing->getRect(r);
    EXPECT_EQ(r, (Rect{0, 0, 0, 0}));
    auto* v = place<PaintView>(nullptr, 0, 0, 10, 10);
    v->setFillColour(0x0F0F);
    v->paint = [missing](View& self) { self.drawPicture(missing, 0, 0); };
    pump();
    EXPECT_EQ(window->frontBuffer().at(0, 0), 0x0F0F);
    missing->destroy();
}

TEST_F(ViewDrawing, HandlesLeftAtExitAreDestroyedOnce) {
    app->pictureCache()
        ->add(Picture::kScreenPicture, 8, std::make_unique<platform::Surface>(2, 2))
        ->referenceCount = 0;
    app->newPicture(Picture::kScreenPicture, 8);
    // Two handles to the same cached picture are registered separately, and neither is destroyed
    // by the test: that is left to the application's own destruction.
    app->newPicture(Picture::kScreenPicture, 8);
    EXPECT_EQ(app->registeredPictureCount(), 2);
    app->destroy();  // the sanitizers see a double destruction
    app = nullptr;
}
