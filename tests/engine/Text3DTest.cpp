/*
 * Draws short texts into a small in-memory screen and checks which pixels changed and to what
 * colour. Text goes through Renderer3D: drawText only queues it, and endFrame puts it on the
 * screen, so both belong inside one beginFrame/endFrame pair. Alignment 0 centres the text on x, 1
 * ends it there and 2 starts it there, while y is the baseline. The tests look at the bounding box
 * of everything that differs from the background, whose right edge is -1 when nothing was drawn.
 */
#include "engine/Text3D.h"

#include <gtest/gtest.h>

#include <tuple>

#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "platform/Rect.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 40;

/// A renderer over a small screen, with the fonts the build drew.
struct TextScreen {
    // Order matters: members are destroyed in reverse, so the renderer goes before the device it
    // refers to, and the device before the surfaces it points at.
    PictureCache cache;
    platform::Surface screen{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    std::unique_ptr<Renderer3D> renderer;
    uint16_t background = platform::packPixel(platform::PixelFormat::rgb565(), 0, 0, 128);

    explicit TextScreen(const std::string& folder = std::string(VELMORA_BINARY_DIR) + "/program") {
        cache.init();
        cache.setFolder(folder);
        device.setTargets(&screen, &depth);
        renderer = std::make_unique<Renderer3D>(device);
        // Expected to succeed even when the folder holds no fonts; text is then simply not drawn.
        EXPECT_TRUE(renderer->init());
        std::fill(screen.pixels.begin(), screen.pixels.end(), background);
    }
    /// Draws one text inside a frame.
    void text(const char* s, int x, int y, int alignment, int font, uint8_t r, uint8_t g, uint8_t b) {
        renderer->beginFrame();
        renderer->drawText(s, x, y, alignment, font, r, g, b);
        renderer->endFrame();
    }
    /// The bounding box of the pixels that are not the background: left, top, right, bottom inclusive.
    platform::Rect inked(uint16_t* colour = nullptr) const {
        // Starts inside out, so the first inked pixel sets all four sides: one pixel at (3, 7)
        // gives 3, 7, 3, 7. With several colours on screen, the one reported is that of the last
        // inked pixel in row order.
        platform::Rect box{kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (screen.at(x, y) != background) {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                           std::max(box.bottom, y)};
                    if (colour) {
                        *colour = screen.at(x, y);
                    }
                }
            }
        }
        return box;
    }
};

TEST(Text3D, WidthsFollowTheFonts) {
    EXPECT_EQ(Text3D::textWidth("A", 0), 8);
    EXPECT_EQ(Text3D::textWidth("A\t", 0), 8);  // control codes take no room in the proportional fonts
    // Font 2 does give the tab room, so both characters count here.
    EXPECT_EQ(Text3D::textWidth("A\t", 2), 14);
    EXPECT_EQ(Text3D::textWidth("A", 1), 7);
    // A null text and a font number without a font both measure 0.
    EXPECT_EQ(Text3D::textWidth(nullptr, 0), 0);
    EXPECT_EQ(Text3D::textWidth("A", 3), 0);
}

TEST(Text3D, TextIsQueuedAndDrawnAtTheFrameEnd) {
    TextScreen s;
    s.renderer->beginFrame();
    s.renderer->drawText("HI", 10, 20, 2, 0, 255, 0, 0);
    EXPECT_EQ(s.inked().right, -1);  // nothing yet
    s.renderer->endFrame();
    uint16_t colour = 0;
    const platform::Rect box = s.inked(&colour);
    EXPECT_EQ(colour, platform::packPixel(s.screen.format, 255, 0, 0));
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 10 + Text3D::textWidth("HI", 0) - 1);
    // The row y itself stays free: with y at 20, a letter without a descender ends on row 19.
    EXPECT_EQ(box.bottom, 19);  // on the baseline
    // The queue was emptied: another frame draws nothing new.
    std::fill(s.screen.pixels.begin(), s.screen.pixels.end(), s.background);
    // The screen was repainted by hand, so ink found now could only come from text still in the
    // queue.
    s.renderer->beginFrame();
    s.renderer->endFrame();
    EXPECT_EQ(s.inked().right, -1);
}

TEST(Text3D, PlacementAndCuttingAtTheScreenEdges) {
    struct Case {
        const char* what;
        const char* text;
        int x, y, alignment, font;
        bool drawn;
        int left, top, right, bottom;  // expected ink bounds (-2: not checked); glyph spacing allows 2 px
    };
    const int w0 = Text3D::textWidth("MMMM", 0);
    // Vertically a text is dropped whole unless y lies between the ascent and the last row: font 0
    // rises 8 rows, so y = 8 puts its top at row 0 and y = 7 would need row -1. Only descenders
    // are cut, at the bottom. Horizontally a left-aligned start below 0 drops the text, while a
    // right-aligned one reaching past the left edge is clipped.
    const Case cases[] = {
        {"top at row 0 when y is the ascent", "H", 5, 8, 2, 0, true, -2, 0, -2, 7},
        {"one row higher is not drawn", "H", 5, 7, 2, 0, false, 0, 0, 0, 0},
        {"baseline past the bottom is not drawn", "H", 5, kHeight, 2, 0, false, 0, 0, 0, 0},
        {"x left of the screen is not drawn", "H", -1, 20, 2, 0, false, 0, 0, 0, 0},
        {"baseline on the last row: cut there", "Hg", 5, kHeight - 1, 2, 0, true, -2, -2, -2, kHeight - 1},
        {"right-aligned near the left edge loses its left part", "MMMM", 4, 20, 1, 0, true, 0, -2, -2, -2},
        {"centred", "MMMM", 80, 20, 0, 0, true, 80 - w0 / 2, -2, -2, -2},
        {"past the right edge is cut", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 150, 20, 2, 0, true, -2, -2,
         kWidth - 1, -2},
        {"wider than the screen", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 0, 20, 2, 1, true, 0, -2, kWidth - 1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, so no ink is left from the one before.
        TextScreen s;
        s.text(c.text, c.x, c.y, c.alignment, c.font, 255, 255, 0);
        const platform::Rect box = s.inked();
        ASSERT_EQ(box.right >= 0, c.drawn);
        if (!c.drawn) {
            continue;
        }
        // Sideways a glyph's blank columns may shift the ink by up to 2 pixels; rows have to match
        // exactly.
        for (auto [got, want, slack] : {std::tuple{box.left, c.left, 2},
                                        {box.top, c.top, 0},
                                        {box.right, c.right, 2},
                                        {box.bottom, c.bottom, 0}}) {
            if (want != -2) {
                EXPECT_NEAR(got, want, slack);
            }
        }
    }
}

TEST(Text3D, ColoursThatPackToTheKeyStillShow) {
    // White, and a colour the old all-above-250 test missed, move off the key; a near-white that packs to
    // something else is left alone.
    for (auto [r, g, b, shown] : {std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>{255, 255, 255, 244},
                                  {250, 252, 249, 244},
                                  {251, 251, 251, 251}}) {
        // With 5, 6 and 5 bits kept, 250, 252, 249 becomes 31, 63, 31, the same as white, and 251
        // in green gives only 62. Blue 244 packs to 30, which is enough to leave the key while red
        // and green stay as asked.
        SCOPED_TRACE(testing::Message() << int(r) << "," << int(g) << "," << int(b));
        TextScreen s;
        s.text("H", 5, 20, 2, 0, r, g, b);
        uint16_t colour = 0;
        // Without ink, colour would keep its initial 0 and the comparison below would mean
        // nothing.
        ASSERT_GE(s.inked(&colour).right, 0);
        EXPECT_EQ(colour, platform::packPixel(s.screen.format, r, g, shown));
    }
}

TEST(Text3D, NothingWithoutFontsOrWhilePicking) {
    TextScreen missing(std::string(VELMORA_BINARY_DIR) + "/no-such-folder");
    missing.text("H", 5, 20, 2, 0, 255, 0, 0);
    EXPECT_EQ(missing.inked().right, -1);

    TextScreen picking;
    picking.renderer->beginFrame();
    picking.renderer->pickState = Renderer3D::kPickNumbering;
    picking.renderer->drawText("H", 5, 20, 2, 0, 255, 0, 0);
    // Picking ends before endFrame, so an empty screen shows that drawText itself ignored the text
    // and did not queue it for later.
    picking.renderer->pickState = Renderer3D::kNotPicking;
    picking.renderer->endFrame();
    EXPECT_EQ(picking.inked().right, -1);
}

}  // namespace
