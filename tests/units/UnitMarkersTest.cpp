// The base under a unit and the sign where a lost enemy was last seen, read from a recording drawing: their
// colours by setup zone and nationality, when they are drawn at all, their size and height; and the armour
// hit label handed to the map's floating text.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "QuietDrawing.h"
#include "map/RecordingSceneDrawing.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Country numbers as init takes them; both belong to the Allies, which the test of the sound
// contact relies on.
constexpr int32_t kAmerican = 0;
constexpr int32_t kBritish = 3;
constexpr int32_t kRifleSquad = 0;

/// Records what is drawn: the colour and the points of each fan, the quads and the back-face culling.
class DrawTrace final : public unittest::QuietDrawing {
public:
    DrawTrace() { onScreen = true; }

    struct Fan {
        std::array<float, 3> colour;
        std::vector<float> points;
    };
    void setTextureHandle(const Streamable* texture) override { bound.push_back(texture); }
    void drawTexturedQuad(float x0, float, float z0, float, float, float, float, float, float, float, float x2,
                          float, float z2, float, float, float, float, float, float, float) override {
        // Two opposite corners are enough to give the sign's width and height.
        quads.push_back({x0, z0, x2, z2});
        // The culling state is noted at the moment of drawing, because it may be switched back
        // before the test can look.
        quadCulled.push_back(cull);
    }
    // The colour is only remembered here; the next fan takes whatever was set last.
    void setColour(float r, float g, float b) override { colour = {r, g, b}; }
    void drawFan(bool, int32_t triangles, const float* points) override {
        // A fan of n triangles has n + 2 corners of three floats each, so two triangles make 12
        // floats. They are copied because the pointer need not outlive the call. Index 1 is the y
        // of the first corner, 2 its height and 4 the y of the second corner.
        fans.push_back({colour, std::vector<float>(points, points + 3 * (triangles + 2))});
    }
    bool picking() const override { return pickPass; }

    std::array<float, 3> colour{};
    std::vector<Fan> fans;
    std::vector<std::array<float, 4>> quads;  ///< x and z of the first and third corner
    std::vector<bool> quadCulled;
    std::vector<const Streamable*> bound;
    bool pickPass = false;
};

class UnitMarkers : public ::testing::Test {
protected:
    InfantryUnit* squad(int32_t country, float px, float py) {
        return battle.make<InfantryUnit>(kRifleSquad, country, px, py);
    }
    /// The half-size of the one fan drawn, from its first corner.
    float halfSizeOfLastFan() const { return trace.fans.back().points[4] - trace.fans.back().points[1]; }

    // Members are built in this order and destroyed in reverse, so the tables exist before the
    // battle and outlive it.
    FixtureTables tables;
    FakeUnitBattle battle{10, 10};
    DrawTrace trace;
};

TEST_F(UnitMarkers, ColoursBySetupZoneOrNationality) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    // With bases off nothing would be drawn outside the pick pass.
    battle.bases = true;
    struct Case {
        const char* what;
        bool setup;
        bool editor;
        int32_t zone;
        std::array<float, 3> colour;
    };
    const std::array<float, 3> american{0.31f, 0.8f, 0.14f};
    // During the setup the zone decides the colour, except in the editor, where zone 3 gives way
    // to the nation while zone 7 keeps its orange. Zone 12 falls back to the same grey as zone 0.
    const Case cases[] = {
        {"zone 7 in the editor is orange", true, true, 7, {1.0f, 0.45f, 0.0f}},
        {"zone 3 in the editor shows the nation", true, true, 3, american},
        {"zone 3 is blue", true, false, 3, {0.0f, 0.0f, 1.0f}},
        {"zone 0 is grey", true, false, 0, {0.47f, 0.47f, 0.47f}},
        {"a zone out of range is grey", true, false, 12, {0.47f, 0.47f, 0.47f}},
        {"after the setup the nation", false, false, 3, american},
    };
    for (const Case& c : cases) {
        battle.setupPhase = c.setup;
        battle.editor = c.editor;
        unit->setupZone = c.zone;
        unit->drawBaseMarker(4, 0, unit->x, unit->y);
        ASSERT_FALSE(trace.fans.empty()) << c.what;
        EXPECT_EQ(trace.fans.back().colour, c.colour) << c.what;
    }
}

TEST_F(UnitMarkers, ShowBasesOffDrawsOnlyInThePickPass) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    unit->spottedLevel = 2;  // an enemy of the viewing side (the Axis), seen
    unit->drawBaseMarker(2, 0, unit->x, unit->y);
    EXPECT_TRUE(trace.fans.empty());
    trace.pickPass = true;
    unit->drawBaseMarker(2, 0, unit->x, unit->y);
    // The fans add up over the whole test, so a count that stays at 1 from here on means that the
    // later calls drew nothing.
    EXPECT_EQ(trace.fans.size(), 1u);
    unit->spottedLevel = 1;  // known only by sound
    unit->drawBaseMarker(1, 0, unit->x, unit->y);
    EXPECT_EQ(trace.fans.size(), 1u);
    // Bases on, full knowledge and the pick pass would each allow a base, but an inactive unit
    // still gets none.
    unit->active = 0;
    battle.bases = true;
    unit->drawBaseMarker(4, 0, unit->x, unit->y);
    EXPECT_EQ(trace.fans.size(), 1u);
}

TEST_F(UnitMarkers, ASoundContactShowsItsSidesFirstNation) {
    battle.bases = true;
    // The order matters: this squad must be made before the American one to be the first unit of
    // its side.
    squad(kBritish, 150.0f, 150.0f);  // the first unit of the Allies is British
    InfantryUnit* rifles = squad(kAmerican, 50.0f, 50.0f);
    battle.map.cameras[0].viewpointLevel = 3;
    rifles->drawBaseMarker(1, 0, 50.0f, 50.0f);
    EXPECT_EQ(trace.fans.back().colour, (std::array<float, 3>{0.52f, 0.25f, 0.17f}));
    // At viewpoint level 3 the full half-size is 3.1; a sound contact is drawn at 0.65 of it,
    // about 2.0.
    EXPECT_NEAR(halfSizeOfLastFan(), 3.1f * 0.65f, 1e-4f);
    // Known fully, a squad keeps the full size.
    rifles->drawBaseMarker(4, 0, 50.0f, 50.0f);
    EXPECT_NEAR(halfSizeOfLastFan(), 3.1f, 1e-4f);
}

TEST_F(UnitMarkers, SizeByViewpointLevel) {
    battle.bases = true;
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    // The sizes do not rise steadily: level 4 is smaller than level 3.
    const float expected[] = {1.5f, 1.75f, 2.5f, 3.1f, 2.75f, 3.3f, 5.0f, 8.0f};
    for (int32_t level = 0; level < 8; ++level) {
        battle.map.cameras[0].viewpointLevel = level;
        unit->drawBaseMarker(4, 0, 50.0f, 50.0f);
        EXPECT_NEAR(halfSizeOfLastFan(), expected[level], 1e-4f) << level;
    }
    // An unset level reads as the start level 2, never past the table.
    battle.map.cameras[0].viewpointLevel = 99;
    unit->drawBaseMarker(4, 0, 50.0f, 50.0f);
    EXPECT_NEAR(halfSizeOfLastFan(), 2.5f, 1e-4f);
}

TEST_F(UnitMarkers, AnUpperFloorRaisesTheBaseSixMetres) {
    battle.bases = true;
    // The patch from 40 to 60 surrounds the squad at (50, 50), so both heights are taken on the
    // same kind of ground.
    battle.paint(40.0f, 40.0f, 60.0f, 60.0f, 31);
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    unit->drawBaseMarker(2, 0, 50.0f, 50.0f);
    const float ground = trace.fans.back().points[2];
    // One level up is worth six metres; the position and the terrain stay the same, so the
    // difference comes from the floor alone.
    unit->verticalLevel = 1.0f;
    unit->drawBaseMarker(2, 0, 50.0f, 50.0f);
    EXPECT_NEAR(trace.fans.back().points[2] - ground, 6.0f, 1e-4f);
    // Known only by sound, it is drawn at the ground floor.
    unit->drawBaseMarker(1, 0, 50.0f, 50.0f);
    // The squad is still on its upper floor here, but a sound contact does not show it.
    EXPECT_NEAR(trace.fans.back().points[2], ground, 1e-4f);
}

TEST_F(UnitMarkers, TheLastSeenSignShowsBothFaces) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    Vehicle* tank = battle.make<Vehicle>(unittest::kSherman, kAmerican, 60.0f, 50.0f);
    battle.map.cameras[0].viewpointLevel = 2;
    unit->drawLastSeenMarker();
    battle.map.cameras[0].viewpointLevel = 5;
    tank->drawLastSeenMarker();
    ASSERT_EQ(trace.quads.size(), 2u);
    // The sign is centred on its origin in x and stands on it in z: 0.7 to either side and 1.4
    // high.
    EXPECT_EQ(trace.quads[0], (std::array<float, 4>{-0.7f, 0.0f, 0.7f, 1.4f}));
    EXPECT_NEAR(trace.quads[1][2], 1.15f * 0.85f, 1e-5f);
    EXPECT_FALSE(trace.quadCulled[0]);
    // Culling is off while the sign is drawn and must be on afterwards, or later drawing would
    // show back faces too.
    EXPECT_TRUE(trace.cull);
    EXPECT_EQ(trace.bound.size(), 2u);
}

TEST_F(UnitMarkers, TheHitLabelGoesToTheMapsFloatingText) {
    maptest::RecordingSceneDrawing scene;
    // The viewer is the tank's own side, and the viewpoint is then read from camera 1, not camera
    // 0 as in the other tests.
    battle.viewer = 1;
    battle.playerSide = 1;
    Vehicle* tank = battle.make<Vehicle>(unittest::kSherman, kAmerican, 60.0f, 50.0f);
    tank->hitReport.reportPart = 1;
    tank->hitReport.reportFacing = 0;
    tank->hitReport.ricochet = 1;
    tank->hitReportTime = 100;
    struct Case {
        int32_t tick;
        int32_t viewpoint;
        bool drawn;
        float lift;
    };
    // The label lasts from the tick of the report to 160 ticks later, both included: 100 and 260
    // show it, 99 and 261 do not.
    const Case cases[] = {{99, 2, false, 0.0f}, {100, 2, true, 0.0f}, {260, 5, true, 5.0f}, {261, 5, false, 0.0f}};
    for (const Case& c : cases) {
        battle.shownTick = c.tick;
        battle.map.cameras[1].viewpointLevel = c.viewpoint;
        // Cleared for each case, so the count below tells of this tick only.
        scene.texts.clear();
        tank->drawArmorHitLabel();
        ASSERT_EQ(scene.texts.size(), c.drawn ? 1u : 0u) << c.tick;
        if (c.drawn) {
            // Part 1 and facing 0 give the first line, and the ricochet flag gives the second.
            EXPECT_EQ(scene.texts[0].first, "Front upper hull hit");
            EXPECT_EQ(scene.texts[0].second, "Ricochet");
            EXPECT_EQ(scene.texts[0].firstColour, 3);
            // The lift is added to x and not to the height: viewpoint level 5 moves the label from
            // 60 to 65, while it stays 2 above the tank's centre.
            EXPECT_FLOAT_EQ(scene.texts[0].x, 60.0f + c.lift);
            EXPECT_FLOAT_EQ(scene.texts[0].height, tank->centreHeight() + 2.0f);
        }
    }
}

}  // namespace
