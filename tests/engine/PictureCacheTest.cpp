#include "engine/PictureCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/Picture.h"
#include "engine/Renderer3D.h"
#include "platform/Files.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "support/TestBmp.h"

namespace {

namespace fs = std::filesystem;

/// A program folder of small 24-bit pictures, made fresh for each test.
class PictureCacheTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(VELMORA_BINARY_DIR) / "picture-cache-test" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "BMP");
        cache.init();
        cache.setFolder(platform::gamePath(folder.string()) + "\\");  // as the program folder comes
    }
    void TearDown() override { fs::remove_all(folder); }

    /// Writes picture `number`: w x h of one colour, with magenta in its top-left pixel when asked.
    void writePicture(int number, int w, int h, uint32_t rgb, bool magentaCorner = false) {
        writeTestBmp(folder / "BMP" / (std::to_string(number) + ".bmp"), w, h,
                     [&](int x, int y) { return magentaCorner && x == 0 && y == 0 ? 0xFF00FFu : rgb; });
    }

    fs::path folder;
    PictureCache cache;
};

/// A renderer published for the test's length, so that loads see its light, detail and shortage flag.
struct PublishedRenderer {
    platform::RasterDevice device;
    Renderer3D renderer{device};
    PublishedRenderer() { Renderer3D::setInstance(&renderer); }
    ~PublishedRenderer() { Renderer3D::setInstance(nullptr); }
};

TEST_F(PictureCacheTest, HandlesShareOneEntryUntilTheLastGoes) {
    writePicture(7, 4, 3, 0x102030);
    auto first = std::make_unique<Picture>();
    auto second = std::make_unique<Picture>();
    ASSERT_TRUE(first->load(Picture::kScreenPicture, 7, 0));
    ASSERT_TRUE(second->load(Picture::kScreenPicture, 7, 0));
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(first->surface(), second->surface());
    PictureCacheEntry* shared = cache.find(Picture::kScreenPicture, 7);
    EXPECT_EQ(shared->referenceCount, 3);  // the find itself took one more
    cache.release(shared);

    first.reset();
    ASSERT_TRUE(second->isLoaded());
    EXPECT_EQ(second->width(), 4);
    EXPECT_EQ(second->surface()->at(0, 0),
              platform::packPixel(platform::PixelFormat::rgb565(), 0x10, 0x20, 0x30));
    second.reset();
    EXPECT_EQ(cache.count(), 0);

    // The two 2-D kinds are separate namespaces.
    Picture screen, panel;
    ASSERT_TRUE(screen.load(Picture::kScreenPicture, 7, 0));
    ASSERT_TRUE(panel.load(Picture::kPanelPicture, 7, 0));
    EXPECT_EQ(cache.count(), 2);
}

TEST_F(PictureCacheTest, PicturesAreFoundWhateverTheCaseOfTheirNames) {
    fs::remove_all(folder / "BMP");
    fs::create_directories(folder / "bmp");
    writeTestBmp(folder / "bmp" / "12.BMP", 2, 2, [](int, int) { return 0x408020u; });
    Picture picture;
    ASSERT_TRUE(picture.load(Picture::kScreenPicture, 12, 0));
    EXPECT_EQ(picture.surface()->width, 2);
}

TEST_F(PictureCacheTest, AnUnloadedPictureIsEmptyAndSafe) {
    writePicture(8, 2, 2, 0);
    fs::path bad = folder / "BMP" / "9.bmp";
    std::ofstream(bad, std::ios::binary) << "BM not really";
    for (int number : {404, 9}) {
        SCOPED_TRACE(number);
        Picture p;
        EXPECT_FALSE(p.load(Picture::kTexture, number, 0));
        EXPECT_FALSE(p.isLoaded());
        EXPECT_EQ(p.surface(), nullptr);
        EXPECT_EQ(p.texture(), nullptr);
        EXPECT_EQ(p.width(), 0);
        EXPECT_EQ(p.height(), 0);
        Rect r{1, 2, 3, 4};
        p.getRect(r);
        EXPECT_EQ(r, (Rect{0, 0, 0, 0}));
        EXPECT_EQ(p.sourceKey(), -1);
    }
    // A handle that outlives its cache answers as not loaded and destroys safely.
    auto orphan = std::make_unique<Picture>();
    {
        PictureCache other;
        other.init();
        other.setFolder(folder.string());
        ASSERT_TRUE(orphan->load(Picture::kScreenPicture, 8, 0));
    }
    EXPECT_FALSE(orphan->isLoaded());
    orphan.reset();
}

TEST_F(PictureCacheTest, TexturesHoleMagentaScaleForLightAndFitTheDevice) {
    PublishedRenderer r;
    writePicture(20, 512, 256, 0xF8F8F8, true);
    const float dim[3] = {0.5f, 0.5f, 0.5f};
    r.renderer.swapLightLevel(dim, nullptr);
    Picture t;
    ASSERT_TRUE(t.load(Picture::kTexture, 20, 0));
    ASSERT_NE(t.texture(), nullptr);
    // Fitted to the 256-texel device once in each axis; the detail option does not apply.
    EXPECT_EQ(t.width(), 256);
    EXPECT_EQ(t.height(), 128);
    const uint16_t half = 0x8000 | 15 << 10 | 15 << 5 | 15;
    EXPECT_EQ(t.texture()->at(5, 5), half);
    // The corner block held one hole among four: the dithered result is opaque, its colour the others'.
    EXPECT_EQ(t.texture()->at(0, 0), half);
    EXPECT_EQ(cache.find(Picture::kTexture, 20)->lightLevel[0], 0.5f);
    cache.release(cache.find(Picture::kTexture, 20));

    // A 2-D picture of the same file is not a texture and keeps its colours.
    Picture flat;
    ASSERT_TRUE(flat.load(Picture::kScreenPicture, 20, 0));
    EXPECT_EQ(flat.texture(), nullptr);
    EXPECT_EQ(flat.width(), 512);
    EXPECT_EQ(flat.surface()->at(0, 0), 0xF81F);
}

TEST_F(PictureCacheTest, TextureShortageStopsLoadingUntilTaken) {
    PublishedRenderer r;
    writePicture(30, 64, 64, 0x808080);
    writePicture(31, 64, 64, 0x808080);
    writePicture(32, 8, 8, 0x808080);
    cache.setTextureBudget(64 * 64 * 2 + 8 * 8 * 2);
    Picture a, b, c;
    ASSERT_TRUE(a.load(Picture::kTexture, 30, 0));
    EXPECT_FALSE(b.load(Picture::kTexture, 31, 0));  // no room
    EXPECT_TRUE(r.renderer.isTextureShortage());
    EXPECT_FALSE(b.isLoaded());
    EXPECT_FALSE(c.load(Picture::kScreenPicture, 32, 0));  // nothing loads while the flag stands
    int32_t previous = -1;
    EXPECT_TRUE(r.renderer.takeTextureShortage(&previous));
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(r.renderer.textureReduction(), 1);
    EXPECT_TRUE(c.load(Picture::kTexture, 32, 0));
    EXPECT_FALSE(r.renderer.isTextureShortage());
}

TEST_F(PictureCacheTest, RegistrationFollowsEveryLoadedHandle) {
    writePicture(40, 2, 2, 0);
    std::vector<std::pair<Picture*, bool>> calls;
    cache.setRegistrar([&calls](Picture* p, bool on) { calls.emplace_back(p, on); });
    auto a = std::make_unique<Picture>();
    auto b = std::make_unique<Picture>();
    Picture missing;
    a->load(Picture::kScreenPicture, 40, 0);
    b->load(Picture::kScreenPicture, 40, 0);  // found in the cache: registers too
    missing.load(Picture::kScreenPicture, 41, 0);
    Picture* bp = b.get();
    b.reset();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(a.get(), true));
    EXPECT_EQ(calls[1], std::make_pair(bp, true));
    EXPECT_EQ(calls[2], std::make_pair(bp, false));
    cache.setRegistrar(nullptr);
}

TEST_F(PictureCacheTest, KeyedPicturesAndDisplaySwitches) {
    writePicture(50, 3, 1, 0xFF00FF);
    KeyedPicture keyed;
    ASSERT_TRUE(keyed.load(Picture::kPanelPicture, 50, 2));
    EXPECT_EQ(keyed.sourceKey(), 0);
    EXPECT_EQ(keyed.surface()->at(0, 0), 0xF81F);

    cache.releaseSurfaces();
    EXPECT_FALSE(keyed.isLoaded());
    cache.setDisplayFormat(platform::PixelFormat::rgb555());
    cache.recreateSurfaces();
    ASSERT_TRUE(keyed.isLoaded());
    EXPECT_EQ(keyed.surface()->at(0, 0), 0x7C1F);  // made again in the new format
    EXPECT_EQ(keyed.sourceKey(), 0);
}

}  // namespace
