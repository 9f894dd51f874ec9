// The frame's own passes as a player sees them from viewpoint levels 0, 2, 4 and 7: a heavy and a light
// building and a fallen one, a wall, a hedge and a bocage bank, craters and scorch marks, a remembered
// enemy's card and fortifications (a roadblock, wire, a mine field), everything under a numbered checker
// texture of its own, drawn by the scene's frame into pictures kept as references (set
// VELMORA_UPDATE_REFERENCES=1 to write them again, then look at them).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "app/toolkit/Random.h"
#include "battle/BattleFixtures.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/ReferencePicture.h"
#include "engine/Renderer3D.h"
#include "map/GroundMark.h"
#include "map/LinearObstacle.h"
#include "map/MapObjectList.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "scene/SceneFrame.h"
#include "units/Fortification.h"
#include "units/Nationality.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;

/// Hands out, for every picture number, a 16 x 16 checker in a colour made from the number, through a cache
/// of its own: a picture shows which number each surface was given.
class CheckerPictures : public MapPictureSource {
public:
    CheckerPictures() {
        cache_.init();
        mapServices().pictures = this;
    }
    ~CheckerPictures() override { mapServices().pictures = nullptr; }
    CheckerPictures(const CheckerPictures&) = delete;
    CheckerPictures& operator=(const CheckerPictures&) = delete;

    MapTexture* texture(int32_t number) override { return picture(number); }
    MapTexture* sharperTexture(int32_t number) override { return picture(number); }

private:
    MapTexture* picture(int32_t number) {
        if (made_.insert(number).second) {
            cache_.add(PictureKind::kTexture, number, checker(number));
        }
        auto* p = new Picture;
        p->keepUnregistered();
        p->load(PictureKind::kTexture, number, 0);
        return p;
    }
    static std::unique_ptr<platform::Surface> checker(int32_t number) {
        constexpr int kSide = 16;
        const auto n = static_cast<uint32_t>(number) * 2654435761u;
        const int r = 8 + static_cast<int>(n >> 27), g = 8 + static_cast<int>((n >> 22) & 23),
                  b = 8 + static_cast<int>((n >> 17) & 23);
        auto t = std::make_unique<platform::Surface>(kSide, kSide, platform::PixelFormat::rgb555());
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int shift = ((x / 4) + (y / 4)) % 2;
                t->at(x, y) = static_cast<uint16_t>(0x8000 | (std::min(r, 31) >> shift) << 10 |
                                                    (std::min(g, 31) >> shift) << 5 | (std::min(b, 31) >> shift));
            }
        }
        return t;
    }

    PictureCache cache_;
    std::set<int32_t> made_;
};

void addBuilding(Battlefield& map, int32_t kind, float cx, float cy, bool fallen) {
    auto* s = new Structure;
    s->init(kind, map.groundElevationAt(cx, cy), 0, {{{cx - 6, cy - 5}, {cx - 6, cy + 5}, {cx + 6, cy + 5}, {cx + 6, cy - 5}}});
    s->stampFootprint(map);
    s->chooseVariant(false);
    s->collapsed = fallen ? 1 : 0;
    map.live.structures->append(s);
}

void addObstacle(Battlefield& map, int32_t kind, int32_t tileX, int32_t tileY) {
    auto* segment = new LinearObstacle;
    segment->init(kind, false, false, {{{0, 9.5f}, {20, 9.5f}, {20, 10.5f}, {0, 10.5f}}});
    segment->moveToTile(tileX, tileY);
    segment->updateHeights(map);
    map.obstacles->append(segment);
}

void addMark(MapObjectList* marks, float x, float y, float halfSize, bool flat) {
    auto* mark = new GroundMark;
    mark->x = x;
    mark->y = y;
    mark->halfSize = halfSize;
    mark->flat = flat ? 1 : 0;
    marks->append(mark);
}

/// The passes' things round (120, 200) on a flat 20 x 20 tile battle.
void furnish(battletest::BattleOnFlatMap& world) {
    Battlefield& map = *world.battle.battlefield;
    addBuilding(map, 31, 130.0f, 170.0f, false);
    addBuilding(map, 33, 150.0f, 230.0f, false);
    addBuilding(map, 31, 170.0f, 190.0f, true);
    map.forgetStructureIndex();
    addObstacle(map, terrain::kWall, 5, 11);
    addObstacle(map, terrain::kHedge, 6, 11);
    addObstacle(map, terrain::kBocage, 7, 9);
    addMark(map.live.craters.get(), 112.0f, 200.0f, 3.0f, false);
    addMark(map.live.craters.get(), 140.0f, 205.0f, 2.0f, false);
    addMark(map.live.scorchMarks.get(), 125.0f, 188.0f, 2.5f, true);
    Unit* enemy = world.add(kCategoryInfantry, battletest::kRifleSquad, battletest::kAmerican, 300.0f, 300.0f);
    enemy->active = 1;
    enemy->spottedLevel = 3;
    enemy->contactLost = 1;
    enemy->lastSeenX = 135.0f;
    enemy->lastSeenY = 215.0f;
    for (const auto& [kind, x, y] :
         {std::tuple{kFortRoadblock, 118.0f, 222.0f}, std::tuple{kFortWire, 105.0f, 180.0f},
          std::tuple{kAntipersonnelMines, 150.0f, 200.0f}}) {
        auto* fort = new Fortification;
        fort->init(kind, kAxisNationality, x, y, 30.0f);
        fort->active = 1;
        world.battle.units.append(fort);
    }
}

/// The frame from the camera of side 0 at the level, on the point and heading that frame the things.
platform::Surface drawFrom(int32_t level, float x, float y, float heading) {
    // The figures' animation and the building variants, picked in the frame, draw from the drawing sequence.
    seedRandom(1944);
    seedDrawingRandom(6);
    CheckerPictures pictures;
    battletest::FakeShell shell;
    battletest::BattleOnFlatMap world(20, 20);
    furnish(world);
    Battlefield& map = *world.battle.battlefield;
    map.cameras[0] = {x, y, heading, level};
    map.previousViewpointLevel = level;
    world.battle.loadBattleTextures(false);
    platform::Surface colour(kWidth, kHeight);
    platform::Surface depth(kWidth, kHeight);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    Renderer3D::setInstance(&renderer);
    {
        BattleScene scene;
        FrameInput input;
        input.screenWidth = 640;
        device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget,
                     platform::packPixel(colour.format, 72, 84, 96), 1.0f);
        renderer.beginFrame();
        renderer.loadIdentity();
        scene.drawFrame(map, input, SceneOptions());
        renderer.endFrame();
    }
    Renderer3D::setInstance(nullptr);
    return colour;
}

TEST(ScenePassPictures, StructuresObstaclesMarksCardsAndFortificationsMatchTheirReferences) {
    struct View {
        const char* name;
        int32_t level;
        float x, y, heading;
    };
    for (const View& v : {View{"level-0", 0, 135.0f, 60.0f, 1.5707964f}, View{"level-2", 2, 40.0f, 200.0f, 0.0f},
                          View{"level-4", 4, 135.0f, 200.0f, 0.0f}, View{"level-7", 7, 135.0f, 200.0f, 0.0f}}) {
        enginetest::compareWithReference(drawFrom(v.level, v.x, v.y, v.heading),
                                         std::string("scene/passes/") + v.name, std::string("passes-") + v.name);
    }
}

}  // namespace
