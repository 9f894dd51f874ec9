// A whole headless 3-D frame: BMP textures with magenta holes, scaled for light and detail, linear fog,
// translucent panes sorted back to front, 3-D text labels and a 2-D panel, compared with a checked-in
// reference image. Set VELMORA_UPDATE_REFERENCES=1 to write the reference again (then look at it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "platform/BmpReader.h"
#include "platform/Draw2D.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "support/TestBmp.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int32_t kWall = 500;
constexpr int32_t kGrass = 501;
constexpr int32_t kPanel = 502;
const char* const kReference = "/frame/reference.bmp";

/// A program folder with the build's fonts and the frame's pictures, a cache and a renderer over it.
struct FrameWorld {
    // One folder per test: ctest runs the tests of this file side by side.
    fs::path folder = fs::path(VELMORA_BINARY_DIR) / "reference-frame-test" /
                      testing::UnitTest::GetInstance()->current_test_info()->name();
    PictureCache cache;
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    std::unique_ptr<Renderer3D> renderer;

    FrameWorld() {
        fs::remove_all(folder);
        fs::create_directories(folder / "BMP");
        for (const char* font : {"30000.bmp", "30001.bmp", "30002.bmp"}) {
            fs::copy_file(fs::path(VELMORA_BINARY_DIR) / "program" / "BMP" / font, folder / "BMP" / font);
        }
        for (const auto& file : fs::directory_iterator(fs::path(VELMORA_TEST_DATA) / "frame" / "BMP")) {
            fs::copy_file(file.path(), folder / "BMP" / file.path().filename());
        }
        cache.init();
        cache.setFolder(folder.string());
        device.setTargets(&colour, &depth);
        renderer = std::make_unique<Renderer3D>(device);
        EXPECT_TRUE(renderer->init());
        Renderer3D::setInstance(renderer.get());
    }
    ~FrameWorld() {
        Renderer3D::setInstance(nullptr);
        fs::remove_all(folder);
    }

    uint32_t rgb(int x, int y) const {
        return platform::unpackPixel(colour.format, colour.at(x, y)) & 0xFFFFFF;
    }
};

/// The pictures the frame draws with, loaded as the battle would: the wall under a dimmed light, the
/// grass one detail step down.
struct FramePictures {
    Picture wall, grass, panel;
    explicit FramePictures(Renderer3D& r) {
        r.setLightLevel(0.8f);
        EXPECT_TRUE(wall.load(Picture::kTexture, kWall, 0));
        r.setLightLevel(1.0f);
        r.setTextureReduction(1);
        EXPECT_TRUE(grass.load(Picture::kTexture, kGrass, 0));
        r.setTextureReduction(0);
        EXPECT_TRUE(panel.load(Picture::kPanelPicture, kPanel, 0));
    }
};

/// An upright rectangle from (x0, y0) to (x1, y1) on the ground, z0 to z1 high, facing minus y.
void quad(Renderer3D& r, float x0, float y0, float x1, float y1, float z0, float z1) {
    r.drawQuad(x0, y0, z1, x1, y1, z1, x1, y1, z0, x0, y0, z0);
}

void texturedQuad(Renderer3D& r, float x0, float y0, float x1, float y1, float z0, float z1, float us,
                  float vs) {
    r.drawTexturedQuad(x0, y0, z1, 0, 0, x1, y1, z1, us, 0, x1, y1, z0, us, vs, x0, y0, z0, 0, vs);
}

void drawFrame(FrameWorld& w, FramePictures& p) {
    Renderer3D& r = *w.renderer;
    ASSERT_TRUE(r.beginFrame());
    w.device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget,
                   platform::packPixel(w.colour.format, 158, 163, 168), 1.0f);
    r.setProjection(0, 0, kWidth, kHeight, 60.0f, 1.0f, 400.0f);
    r.lookAt(0.0f, -40.0f, 9.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1.0f);
    r.setFogColour(0.62f, 0.64f, 0.66f);
    r.setFogRange(30.0f, 170.0f);
    r.setFogEnabled(true);

    r.setTexture(&p.grass);
    r.drawTexturedQuad(-200, 250, 0, 0, 30, 200, 250, 0, 40, 30, 200, -45, 0, 40, 0, -200, -45, 0, 0, 0);
    r.setTexture(&p.wall);
    texturedQuad(r, -14, 0, 14, 0, 0, 14, 2, 1);
    texturedQuad(r, -90, 90, -25, 90, 0, 18, 4, 1);  // far away: mostly fog

    // Translucent panes handed in nearest first: the frame end must draw them farthest first.
    r.setAlpha(0.5f);
    r.setColour(0.1f, 0.2f, 1.0f);
    quad(r, -13, -22, -7, -22, 1, 6);
    r.setColour(1.0f, 0.1f, 0.1f);
    quad(r, -17, -14, -10, -14, 2, 8);
    r.setAlpha(0.6f);
    r.setTexture(&p.wall);  // a textured pane keeps its translucency
    texturedQuad(r, 7, -14, 14, -14, 1, 8, 1, 1);
    r.setAlpha(1.0f);

    r.drawText("Sherman", 160, 80, 0, 0, 255, 255, 255);
    r.drawText("Pak 40 (2)", 316, 120, 1, 1, 255, 230, 120);
    r.drawText("HQ 1-2", 4, 60, 2, 2, 20, 20, 20);
    r.drawText("Grenadiers", 200, kHeight - 1, 2, 0, 255, 255, 0);  // cut at the last row

    // The 2-D panel: drawn during the frame as views draw, over the scene.
    r.fillRect({4, kHeight - 40, 110, kHeight - 8}, platform::packPixel(w.colour.format, 30, 34, 40));
    r.frameRect({4, kHeight - 40, 111, kHeight - 7}, platform::packPixel(w.colour.format, 230, 220, 160));
    Rect source;
    p.panel.getRect(source);
    platform::copyRect(w.colour, 9, kHeight - 36, *p.panel.surface(),
                       {source.left, source.top, source.right, source.bottom},
                       platform::surfaceBounds(w.colour));
    EXPECT_FALSE(r.endFrame());
}

void writeBmp(const fs::path& path, const FrameWorld& w) {
    writeTestBmp(path, kWidth, kHeight, [&w](int x, int y) { return w.rgb(x, y); });
}

int red(uint32_t c) {
    return static_cast<int>(c >> 16 & 0xFF);
}
int green(uint32_t c) {
    return static_cast<int>(c >> 8 & 0xFF);
}
int blue(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}

TEST(ReferenceFrame, MatchesTheReferenceImage) {
    FrameWorld w;
    FramePictures p(*w.renderer);
    drawFrame(w, p);
    writeBmp(fs::path(VELMORA_BINARY_DIR) / "reference-frame-actual.bmp", w);
    const std::string reference = std::string(VELMORA_TEST_DATA) + kReference;
    if (std::getenv("VELMORA_UPDATE_REFERENCES") != nullptr) {
        writeBmp(reference, w);
    }
    platform::Bitmap want;
    ASSERT_EQ(platform::readBmpFile(reference, want), platform::BmpStatus::ok);
    ASSERT_EQ(want.width, kWidth);
    ASSERT_EQ(want.height, kHeight);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            differing += want.at(x, y) != w.rgb(x, y) ? 1 : 0;
        }
    }
    // The rasterizer may move a few edge pixels as it is tuned; anything more is a change to look at.
    EXPECT_LE(differing, kWidth * kHeight / 200)
        << "see " << VELMORA_BINARY_DIR << "/reference-frame-actual.bmp";
}

TEST(ReferenceFrame, WhatTheFrameMustShow) {
    FrameWorld w;
    FramePictures p(*w.renderer);
    // Detail: the grass lost half its width; light: the wall's texels were dimmed when loaded.
    EXPECT_EQ(p.grass.width(), 32);
    EXPECT_EQ(p.grass.height(), 64);
    drawFrame(w, p);

    auto find = [&w](auto match) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (match(w.rgb(x, y))) {
                    return true;
                }
            }
        }
        return false;
    };
    // The white label shows, moved just off white.
    EXPECT_TRUE(find([](uint32_t c) {
        return c ==
               (platform::unpackPixel(platform::PixelFormat::rgb565(),
                                      platform::packPixel(platform::PixelFormat::rgb565(), 255, 255, 244)) &
                0xFFFFFF);
    }));
    // No magenta survives anywhere: holes show what lies behind.
    EXPECT_FALSE(find([](uint32_t c) { return c == 0xFF00FF; }));
    // Where the blue and red panes overlap, blue (nearer, drawn last) dominates.
    int overlapX = 0, overlapY = 0;
    w.renderer->setProjection(0, 0, kWidth, kHeight, 60.0f, 1.0f, 400.0f);
    w.renderer->lookAt(0.0f, -40.0f, 9.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1.0f);
    float x = -10.0f, y = -22.0f;
    ASSERT_TRUE(w.renderer->projectToScreen(x, y, 5.5f, false));
    overlapX = static_cast<int>(x), overlapY = static_cast<int>(y);
    const uint32_t overlap = w.rgb(overlapX, overlapY);
    EXPECT_GT(blue(overlap), red(overlap)) << std::hex << overlap;
    EXPECT_GT(red(overlap), green(overlap)) << std::hex << overlap;  // the red pane shows through
}

TEST(ReferenceFrame, PicturesAreSharedAndReleased) {
    FrameWorld w;
    {
        FramePictures first(*w.renderer);
        Picture again;
        ASSERT_TRUE(again.load(Picture::kTexture, kWall, 0));
        EXPECT_EQ(again.texture(), first.wall.texture());
        // Fonts (3) and the frame's pictures (3) are one entry each.
        EXPECT_EQ(w.cache.count(), 6);
    }
    EXPECT_EQ(w.cache.count(), 3);  // only the renderer's fonts remain
    w.renderer.reset();
    EXPECT_EQ(w.cache.count(), 0);
}

}  // namespace
