// The orders in the 3-D view, read from a recording drawing and scene: the line styles of the move kinds,
// the waypoint markers with their shapes, colours and scale, the labels, and the target lines.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "QuietDrawing.h"
#include "map/RecordingSceneDrawing.h"
#include "units/OrderDrawing.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 1;
constexpr int32_t kRifleSquad = 0;

/// Records each marker: where it stands, its scale, its boxes' and pyramids' faces and their colours.
class MarkerTrace final : public unittest::QuietDrawing {
public:
    MarkerTrace() { onScreen = true; }
    struct Marker {
        float x = 0, y = 0, z = 0, scale = 0;
        int32_t quads = 0;
        int32_t triangles = 0;
        std::vector<std::array<float, 3>> colours;
    };
    void pushMatrix() override { markers.emplace_back(); }
    void translate(float x, float y, float z) override {
        markers.back().x = x;
        markers.back().y = y;
        markers.back().z = z;
    }
    void scale(float s, float, float) override { markers.back().scale = s; }
    void setColour(float r, float g, float b) override { markers.back().colours.push_back({r, g, b}); }
    void drawQuad(float, float, float, float, float, float, float, float, float, float, float, float) override {
        ++markers.back().quads;
    }
    void drawFan(bool, int32_t triangles, const float*) override { markers.back().triangles += triangles; }
    bool picking() const override { return pickPass; }
    void clearPickedPolygon() override { drawnSinceClear = 0; }
    bool pickedPolygonWasDrawn() const override { return pickedMarker == static_cast<int32_t>(markers.size()) - 1; }

    std::vector<Marker> markers;
    bool pickPass = false;
    int32_t pickedMarker = -1;  ///< the marker, by drawing order, under the pick point
    int32_t drawnSinceClear = 0;
};

class OrderDrawing : public ::testing::Test {
protected:
    void SetUp() override { battle.viewer = 1; }  // the Americans' view
    InfantryUnit* squad(int32_t country, float px, float py) {
        InfantryUnit* unit = battle.make<InfantryUnit>(kRifleSquad, country, px, py);
        unit->active = 1;
        return unit;
    }
    static void setPath(Unit& unit, std::initializer_list<Waypoint> points) {
        unit.waypointCount = 0;
        for (const Waypoint& point : points) {
            unit.waypoints[static_cast<size_t>(unit.waypointCount++)] = point;
        }
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& text : scene.viewTexts) {
            out.push_back(text.text);
        }
        return out;
    }

    FixtureTables tables;
    FakeUnitBattle battle;
    MarkerTrace drawing;
    maptest::RecordingSceneDrawing scene;
};

TEST(OrderLineStyles, EachMoveKindHasItsPreviewAndPathStyleAndVehiclesShiftTheirFirstThree) {
    struct Case {
        int32_t kind;
        int32_t preview, path, vehiclePreview, vehiclePath;
    };
    for (const Case& c : {Case{-1, 0, 7, 0, 7}, Case{0, 14, 14, 14, 14}, Case{1, 1, 8, 2, 9}, Case{2, 2, 9, 3, 28},
                          Case{3, 3, 28, 4, 10}, Case{4, 2, 9, 2, 9}, Case{5, 4, 10, 4, 10}, Case{6, 14, 14, 14, 14},
                          Case{7, 5, 11, 5, 11}, Case{8, 6, 6, 6, 6}, Case{9, 12, 12, 12, 12},
                          Case{10, 14, 14, 14, 14}, Case{-2, 14, 14, 14, 14}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(lineStyleOfMoveKind(c.kind, true, false), c.preview);
        EXPECT_EQ(lineStyleOfMoveKind(c.kind, false, false), c.path);
        EXPECT_EQ(lineStyleOfMoveKind(c.kind, true, true), c.vehiclePreview);
        EXPECT_EQ(lineStyleOfMoveKind(c.kind, false, true), c.vehiclePath);
    }
    EXPECT_STREQ(moveKindLabel(3, true), "Fast");
    EXPECT_STREQ(moveKindLabel(3, false), "Move");
    EXPECT_STREQ(moveKindLabel(-1, false), "Reverse");
    EXPECT_STREQ(moveKindLabel(8, false), "Move");
    const std::array<float, 8> scales = {0.45f, 0.75f, 1.25f, 2.0f, 2.5f, 3.6f, 6.0f, 8.5f};
    for (int32_t level = 0; level < 8; ++level) {
        EXPECT_FLOAT_EQ(markerScale(level), scales[static_cast<size_t>(level)]);
    }
    EXPECT_FLOAT_EQ(markerScale(99), 8.5f);
}

TEST_F(OrderDrawing, APathDrawsALegPerWaypointBackToTheUnitWithMarkersAndLabelsForTheSelectedUnit) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    battle.map.cameras[1].viewpointLevel = 6;
    setPath(*unit, {{60.0f, 50.0f, 0.0f, 2, 2, 0, 0}, {70.0f, 50.0f, 0.0f, 7, 2, 0, 1},
                    {80.0f, 60.0f, 0.0f, 9, 3, 0, 0}});
    unit->drawWaypointPath();
    ASSERT_EQ(scene.lines.size(), 3u);
    EXPECT_TRUE(drawing.markers.empty()) << "markers and labels only for the selected unit";
    EXPECT_TRUE(scene.viewTexts.empty());
    // Last to first; the first leg starts at the unit, ribbons are wide from level 6.
    EXPECT_EQ(scene.lines[0].style, 12);
    EXPECT_EQ(scene.lines[1].style, 11);
    EXPECT_EQ(scene.lines[2].style, 9);
    EXPECT_FLOAT_EQ(scene.lines[2].toX, 50.0f);
    EXPECT_FLOAT_EQ(scene.lines[2].toHeight, unit->centreHeight());
    EXPECT_FLOAT_EQ(scene.lines[1].toX, 60.0f);
    EXPECT_TRUE(scene.lines[0].wide);

    scene.lines.clear();
    battle.selected = unit;
    unit->withdrawing = 1;
    unit->drawWaypointPath();
    ASSERT_EQ(drawing.markers.size(), 3u);
    // The Rotate To: the purple cube; the crawl before it ends the path: the cube; the hunt: a pyramid.
    const auto& rotate = drawing.markers[0];
    EXPECT_EQ(rotate.quads, 5);
    EXPECT_FLOAT_EQ(rotate.colours.front()[2], 0.66f);
    EXPECT_FLOAT_EQ(rotate.colours.front()[0], 0.53f);
    const auto& end = drawing.markers[1];
    EXPECT_EQ(end.quads, 5);
    EXPECT_EQ(end.triangles, 0);
    EXPECT_FLOAT_EQ(end.colours.front()[0], 0.8f);
    EXPECT_FLOAT_EQ(end.colours.front()[2], 0.8f) << "a plotted path's marker is grey";
    const auto& way = drawing.markers[2];
    EXPECT_EQ(way.triangles, 3);
    EXPECT_EQ(way.quads, 0);
    EXPECT_FLOAT_EQ(way.scale, 6.0f);
    EXPECT_FLOAT_EQ(way.x, 60.0f);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Rotate To (withdraw)", "Crawl (withdraw) & Hide",
                                                  "Hunt (withdraw)"}));
}

TEST_F(OrderDrawing, TheUnitsOwnMovesShowRedMarkersGreyOnesBlueGreyOnSnow) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    battle.selected = unit;
    struct Case {
        int32_t routeState;
        int32_t ground;
        std::array<float, 3> firstColour;
        bool cube;
    };
    for (const Case& c : {Case{0, 2, {0.8f, 0.0f, 0.0f}, false}, Case{1, 2, {0.8f, 0.0f, 0.0f}, true},
                          Case{2, 2, {0.8f, 0.8f, 0.8f}, false}, Case{3, 7, {0.8f, 0.8f, 0.4f}, true}}) {
        SCOPED_TRACE(c.routeState);
        battle.ground = c.ground;
        drawing.markers.clear();
        setPath(*unit, {{60.0f, 50.0f, 0.0f, 3, c.routeState, 0, 0}});
        unit->drawWaypointPath();
        ASSERT_EQ(drawing.markers.size(), 1u);
        EXPECT_EQ(drawing.markers[0].colours.front(), c.firstColour);
        EXPECT_EQ(drawing.markers[0].quads, c.cube ? 5 : 0);
    }
}

TEST_F(OrderDrawing, APickedMarkerSelectsItsWaypointUnlessTheUnitWithdraws) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    battle.selected = unit;
    setPath(*unit, {{60.0f, 50.0f, 0.0f, 3, 2, 0, 0}, {70.0f, 50.0f, 0.0f, 3, 3, 0, 0}});
    drawing.pickPass = true;
    drawing.pickedMarker = 1;  // drawn second: the first waypoint
    unit->drawWaypointPath();
    EXPECT_EQ(battle.waypointSelected, 0);
    EXPECT_TRUE(scene.lines.empty()) << "a pick pass draws markers only";
    EXPECT_TRUE(scene.viewTexts.empty());

    battle.waypointSelected = -1;
    drawing.markers.clear();
    unit->withdrawing = 1;
    unit->drawWaypointPath();
    EXPECT_EQ(battle.waypointSelected, -1);
}

TEST_F(OrderDrawing, AnEmbarkLegHasNoMarkerAndItsOwnLabel) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    InfantryUnit* carrier = squad(kAmerican, 70.0f, 50.0f);
    battle.selected = unit;
    unit->boardingTarget = carrier;
    setPath(*unit, {{70.0f, 50.0f, 0.0f, 3, 3, 0, 0}});
    unit->drawWaypointPath();
    EXPECT_TRUE(drawing.markers.empty());
    ASSERT_EQ(scene.lines.size(), 1u);
    EXPECT_EQ(scene.lines[0].style, 6);
    EXPECT_EQ(labels(), std::vector<std::string>{"Embark"});
    unit->boardingTarget = nullptr;
}

TEST_F(OrderDrawing, TargetLinesNameTheTargetAndItsRoundedRange) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    InfantryUnit* enemy = squad(kGerman, 50.0f, 300.4f);
    unit->target = enemy;
    enemy->spottedLevel = 4;
    struct Case {
        float enemyY;
        const char* range;
    };
    for (const Case& c : {Case{300.4f, "250m"}, Case{300.5f, "251m"}}) {
        SCOPED_TRACE(c.range);
        scene.lines.clear();
        scene.viewTexts.clear();
        enemy->y = c.enemyY;
        unit->drawTargetLine(true);
        ASSERT_EQ(scene.lines.size(), 1u);
        EXPECT_EQ(scene.lines[0].style, 16);
        ASSERT_EQ(scene.viewTexts.size(), 2u);
        EXPECT_EQ(scene.viewTexts[1].text, c.range);
    }
    // Without labels the line of another unit: style 25, 24 on snow; an area target is drawn as such.
    scene.lines.clear();
    battle.ground = 6;
    unit->drawTargetLine(false);
    EXPECT_EQ(scene.lines.back().style, 24);
    unit->target = nullptr;
    unit->areaFire = 1;
    unit->areaX = 80.0f;
    unit->areaY = 90.0f;
    scene.viewTexts.clear();
    unit->drawTargetLine(true);
    EXPECT_EQ(scene.lines.back().style, 27);
    EXPECT_FLOAT_EQ(scene.lines.back().toX, 80.0f);
    ASSERT_FALSE(scene.viewTexts.empty());
    EXPECT_EQ(scene.viewTexts[0].text, "Area Target");
    EXPECT_EQ(scene.viewTexts[1].text, "50m");
}

}  // namespace
