// Fortifications and markers drawn through the engine's renderer, as its draw trace records them: the
// ridge's ten triangles with their texture coordinates, the marker's decal square and the sign boards by
// viewpoint level.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/RendererFixture.h"
#include "map/Battlefield.h"
#include "map/SceneState.h"
#include "units/FakeUnitBattle.h"
#include "units/Fortification.h"

namespace {

using platform::RasterDevice;
using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using UV = std::vector<std::pair<float, float>>;

constexpr float kX = 30.0f;
constexpr float kY = 30.0f;

/// A camera above the map looking down on the fortification, the frame moved to it as the scene does.
class FortificationDraw : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.renderer->cullBackFaces = false;
        fixture.renderer->lookAt(kX, kY - 50.0f, 60.0f, kX, kY, 0.0f, 0.0f, 0.0f, 1.0f);
        fixture.renderer->translate(kX, kY, 0.0f);
        battle.map.cameras[0].viewpointLevel = 2;
    }
    Fortification* place(int32_t kind) {
        auto* fort = battle.add(new Fortification, kX, kY);
        fort->init(kind, 0, kX, kY, 0.0f);
        return fort;
    }
    /// Texture coordinates of every vertex of a traced draw as the drawing gave them (the pipeline hands the
    /// device v negated).
    static UV uvs(const RasterDevice::TracedDraw& d) {
        UV out;
        for (int i = 0; i < d.count; ++i) {
            out.emplace_back(RendererFixture::at(d, i, 4), -RendererFixture::at(d, i, 5));
        }
        return out;
    }

    FixtureTables tables;
    FakeUnitBattle battle;
    RendererFixture fixture;
};

TEST_F(FortificationDraw, TheRidgeIsTenTexturedTrianglesWithTheirCoordinates) {
    Fortification* wire = place(kFortWire);
    wire->draw(true, 1.0f);
    ASSERT_EQ(fixture.trace.size(), 10u);
    const std::vector<UV> expected{
        {{0, 0}, {0, 1}, {1, 1}},       {{0, 0}, {1, 1}, {1, 0}}, {{0, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 1}, {1, 0}},       {{0, 0}, {0, 1}, {1, 1}}, {{0, 0}, {1, 1}, {1, 0}},
        {{0, 0}, {0, 1}, {1, 1}},       {{0, 0}, {1, 1}, {1, 0}}, {{0, 0}, {0.5f, 0.5f}, {0, 1}},
        {{0, 0}, {0.5f, 0.5f}, {0, 1}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fixture.trace[i].count, 3) << "triangle " << i + 1;
        EXPECT_EQ(fixture.trace[i].layout, platform::kTexturedLayout) << "triangle " << i + 1;
        EXPECT_EQ(uvs(fixture.trace[i]), expected[i]) << "triangle " << i + 1;
    }
    EXPECT_TRUE(fixture.renderer->cullBackFaces) << "back-face culling is switched on after the wire";
}

TEST_F(FortificationDraw, TheMarkersDecalIsOneSquareOfTheWholePicture) {
    Fortification* marker = place(kTargetReferencePoint);
    marker->draw(true, 1.0f);
    ASSERT_EQ(fixture.trace.size(), 1u);
    EXPECT_EQ(fixture.trace[0].count, 4);
    EXPECT_EQ(uvs(fixture.trace[0]), (UV{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST_F(FortificationDraw, BoardsHaveAPostAndCapOnlyFromNearViewpoints) {
    Fortification* marker = place(kReinforcementMarker);
    marker->markerNumber = -1;
    battle.map.scene.eyeX = kX;
    battle.map.scene.eyeY = kY - 50.0f;
    for (const auto& [level, draws] :
         {std::pair{0, 3u}, std::pair{3, 3u}, std::pair{4, 1u}, std::pair{6, 1u}}) {
        battle.map.cameras[0].viewpointLevel = level;
        fixture.trace.clear();
        marker->draw(true, 1.0f);
        EXPECT_EQ(fixture.trace.size(), draws) << "level " << level;
        ASSERT_FALSE(fixture.trace.empty());
        EXPECT_EQ(uvs(fixture.trace[0]), (UV{{1, 0}, {0, 0}, {0, 1}, {1, 1}})) << "level " << level;
    }
}

}  // namespace
