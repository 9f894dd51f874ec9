// Loading the ground's textures: the shade set by snow and texture size, only the shades in use, and a
// second load over filled fields.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "map/Battlefield.h"
#include "scene/SceneFixture.h"
#include "scene/SceneTextures.h"
#include "scene/TerrainPass.h"

namespace {

/// A texture handle that knows its picture number and counts the handles alive.
class NumberedTexture : public Streamable {
public:
    NumberedTexture(int32_t picture, int32_t& alive) : number(picture), alive_(alive) { ++alive_; }
    ~NumberedTexture() override { --alive_; }
    NumberedTexture(const NumberedTexture&) = delete;
    NumberedTexture& operator=(const NumberedTexture&) = delete;
    int32_t number;

private:
    int32_t& alive_;
};

class NumberedPictures : public MapPictureSource {
public:
    MapTexture* texture(int32_t number) override {
        asked.push_back(number);
        return new NumberedTexture(number, alive);
    }
    MapTexture* sharperTexture(int32_t number) override { return texture(number); }
    std::vector<int32_t> asked;
    int32_t alive = 0;
};

std::vector<int32_t> loadedShades(const Battlefield& map) {
    std::vector<int32_t> out;
    for (const MapTexture* t : map.scene.pictures.shadeTextures) {
        out.push_back(t == nullptr ? 0 : static_cast<const NumberedTexture*>(t)->number);
    }
    return out;
}

void setHeights(Battlefield& map, float low, float high) {
    float* heights = map.tileHeights.cellsAs<float>();
    for (int32_t at = 0; at < map.tileHeights.cellCount(); ++at) {
        heights[at] = at == 0 ? high : low;
    }
}

TEST(SceneTexturesTest, LoadsTheShadesInUseFromTheSetOfTheGround) {
    struct Case {
        bool snow;
        bool large;
        int32_t base;
    };
    for (const Case& c : {Case{false, false, 1500}, Case{false, true, 1550}, Case{true, false, 800},
                          Case{true, true, 1470}}) {
        SCOPED_TRACE(c.base);
        Battlefield map;
        map.allocateGrids(8, 8);
        setHeights(map, 0.0f, 0.0f);
        NumberedPictures pictures;
        loadShadeTextures(map, pictures, c.snow, c.large);
        // A flat map uses one shade, so one picture is loaded.
        const int32_t shade = map.scene.shadeOfBand[0];
        ASSERT_EQ(pictures.asked, std::vector<int32_t>{c.base + shade});
        std::vector<int32_t> expected(20, 0);
        expected[static_cast<size_t>(shade)] = c.base + shade;
        EXPECT_EQ(loadedShades(map), expected);
        map.releasePictures();
        EXPECT_EQ(pictures.alive, 0);
    }
}

TEST(SceneTexturesTest, ALoadOverFilledFieldsLetsTheOldHandlesGo) {
    Battlefield map;
    map.allocateGrids(8, 8);
    setHeights(map, 0.0f, 30.0f * map.heightUnit);
    NumberedPictures pictures;
    loadShadeTextures(map, pictures, false, false);
    const int32_t first = pictures.alive;
    EXPECT_GT(first, 1);
    // The second open without a release: the same shades, no handle held twice or lost.
    setHeights(map, 0.0f, 0.0f);
    loadShadeTextures(map, pictures, true, false);
    EXPECT_EQ(pictures.alive, 1);
    std::set<int32_t> numbers;
    for (int32_t n : loadedShades(map)) {
        if (n != 0) {
            numbers.insert(n);
        }
    }
    EXPECT_EQ(numbers, (std::set<int32_t>{800 + map.scene.shadeOfBand[0]}));
    map.releasePictures();
    EXPECT_EQ(pictures.alive, 0);
}

TEST(SceneTexturesTest, TheMapsLoadCallsTheScenesLoader) {
    scenetest::SceneFixture fixture;
    NumberedPictures pictures;
    MapPictureSource* before = mapServices().pictures;
    mapServices().pictures = &pictures;
    fixture.battle().groundCondition = 7;
    fixture.map().loadTextures(false);
    mapServices().pictures = before;
    const int32_t shade = fixture.map().scene.shadeOfBand[0];
    EXPECT_EQ(loadedShades(fixture.map())[static_cast<size_t>(shade)], 800 + shade);
    fixture.map().releasePictures();
    EXPECT_EQ(pictures.alive, 0);
}

}  // namespace
