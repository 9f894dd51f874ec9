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
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/OrderDrawing.h"
#include "units/UnitCommands.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 1;
constexpr int32_t kWehrmacht = 6;  ///< a country of the Axis
constexpr int32_t kShermanRow = 10;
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
    // Each push starts a new marker and the later calls fill in the last one. Drawing code must
    // therefore push before it translates, scales or colours, and a nested push would count as
    // another marker.
    void pushMatrix() override { markers.emplace_back(); }
    void translate(float x, float y, float z) override {
        markers.back().x = x;
        markers.back().y = y;
        markers.back().z = z;
    }
    // Only the first factor is kept, so a marker stretched unevenly would go unnoticed.
    void scale(float s, float, float) override { markers.back().scale = s; }
    // Colours are kept in call order; the tests compare the first one, so the order in which faces
    // are coloured matters to them.
    void setColour(float r, float g, float b) override { markers.back().colours.push_back({r, g, b}); }
    void drawQuad(float, float, float, float, float, float, float, float, float, float, float, float) override {
        // Quads and fan triangles are counted apart because they tell the shapes apart: a cube
        // shows up as five quads, a pyramid as three triangles and no quad.
        ++markers.back().quads;
    }
    void drawFan(bool, int32_t triangles, const float*) override { markers.back().triangles += triangles; }
    void beginScreenBounds() override { measuring = true; }
    void endScreenBounds(platform::Rect& out) override {
        // Bounds must be opened before they are closed. The fixed rectangle handed out here is
        // what the frame tests expect back, as left 10 and top 20.
        EXPECT_TRUE(measuring);
        measuring = false;
        out = {10, 20, 30, 40};
    }
    void frameRect(const platform::Rect& rect, uint8_t r, uint8_t g, uint8_t b) override {
        frames.push_back({rect.left, rect.top, r, g, b});
    }
    struct Frame {
        int32_t left, top;
        uint8_t r, g, b;
        bool operator==(const Frame&) const = default;
    };
    std::vector<Frame> frames;
    bool measuring = false;
    bool picking() const override { return pickPass; }
    void clearPickedPolygon() override { drawnSinceClear = 0; }
    // Answers for the marker pushed last, so the caller has to ask right after drawing each one.
    // With pickedMarker at 1 it is true from the second push until the third.
    bool pickedPolygonWasDrawn() const override { return pickedMarker == static_cast<int32_t>(markers.size()) - 1; }

    std::vector<Marker> markers;
    bool pickPass = false;
    int32_t pickedMarker = -1;  ///< the marker, by drawing order, under the pick point
    int32_t drawnSinceClear = 0;
};

class OrderDrawing : public ::testing::Test {
protected:
    void SetUp() override { battle.viewer = 1; }  // the Americans' view
    // The squad is made active because an inactive target gets another label, which one test below
    // brings about on purpose.
    InfantryUnit* squad(int32_t country, float px, float py) {
        InfantryUnit* unit = battle.make<InfantryUnit>(kRifleSquad, country, px, py);
        unit->active = 1;
        return unit;
    }
    // Replaces the path by resetting the count and writing from the front; older points past the
    // new count stay in the array. The list must fit into the unit's waypoint array, as nothing
    // checks it here.
    static void setPath(Unit& unit, std::initializer_list<Waypoint> points) {
        unit.waypointCount = 0;
        for (const Waypoint& point : points) {
            unit.waypoints[static_cast<size_t>(unit.waypointCount++)] = point;
        }
    }
    // Keeps the drawing order, so the labels of a path come out from its last waypoint to its
    // first.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& text : scene.viewTexts) {
            out.push_back(text.text);
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the tables are in place before
    // the battle and outlive it.
    FixtureTables tables;
    FakeUnitBattle battle;
    // The tests never pass these two recorders to a unit; its draw calls reach them while they
    // exist, so each test starts with empty records of its own.
    MarkerTrace drawing;
    maptest::RecordingSceneDrawing scene;
};

TEST(OrderLineStyles, EachMoveKindHasItsPreviewAndPathStyleAndVehiclesShiftTheirFirstThree) {
    struct Case {
        int32_t kind;
        int32_t preview, path, vehiclePreview, vehiclePath;
    };
    // Kinds 1 to 3 are the ones where vehicles differ: a vehicle's preview is one style higher, 1
    // to 2, 2 to 3 and 3 to 4. The numbers 10 and -2 are no move kinds and fall back to style 14.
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
    struct Label {
        int32_t kind;
        bool vehicle;
        const char* text;
    };
    // Kind 3 reads Fast for a vehicle and Move for soldiers. Kinds without a word of their own, 42
    // among them, also read Move.
    for (const Label& l : {Label{3, true, "Fast"}, Label{3, false, "Move"}, Label{-1, false, "Reverse"},
                           Label{2, false, "Hunt"}, Label{4, true, "Sneak"}, Label{5, false, "Run"},
                           Label{7, false, "Crawl"}, Label{9, true, "Rotate To"}, Label{8, false, "Move"},
                           Label{0, true, "Move"}, Label{42, false, "Move"}}) {
        PString63 text;
        text.loadResource(moveKindText(l.kind, l.vehicle));
        EXPECT_EQ(text.view(), l.text) << l.kind << " " << l.vehicle;
    }
    const std::array<float, 8> scales = {0.45f, 0.75f, 1.25f, 2.0f, 2.5f, 3.6f, 6.0f, 8.5f};
    for (int32_t level = 0; level < 8; ++level) {
        EXPECT_FLOAT_EQ(markerScale(level), scales[static_cast<size_t>(level)]);
    }
    // A level past the end of the table takes the last scale instead of reading beyond it.
    EXPECT_FLOAT_EQ(markerScale(99), 8.5f);
}

TEST_F(OrderDrawing, APathDrawsALegPerWaypointBackToTheUnitWithMarkersAndLabelsForTheSelectedUnit) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    // Camera 1 is the one of viewer 1 from SetUp. Level 6 gives both the wide ribbons and, as
    // seventh entry of the scale table, the marker scale 6.0 checked below.
    battle.map.cameras[1].viewpointLevel = 6;
    // A waypoint begins with x, y and height, followed by the move kind and the route state. The 1
    // at the end of the second is what adds the Hide to its label.
    setPath(*unit, {{60.0f, 50.0f, 0.0f, 2, 2, 0, 0}, {70.0f, 50.0f, 0.0f, 7, 2, 0, 1},
                    {80.0f, 60.0f, 0.0f, 9, 3, 0, 0}});
    unit->drawWaypointPath();
    ASSERT_EQ(scene.lines.size(), 3u);
    EXPECT_TRUE(drawing.markers.empty()) << "markers and labels only for the selected unit";
    EXPECT_TRUE(scene.viewTexts.empty());
    // Last to first; the first leg starts at the unit, ribbons are wide from level 6.
    EXPECT_EQ(scene.lines[0].style, 12);
    // Kinds 9, 7 and 2 in the path styles for soldiers: 12, 11 and 9.
    EXPECT_EQ(scene.lines[1].style, 11);
    EXPECT_EQ(scene.lines[2].style, 9);
    EXPECT_FLOAT_EQ(scene.lines[2].toX, 50.0f);
    EXPECT_FLOAT_EQ(scene.lines[2].toHeight, unit->centreHeight());
    // Each line runs from its waypoint back to the one before it, so the second ends at x 60, and
    // only the last drawn reaches the unit.
    EXPECT_FLOAT_EQ(scene.lines[1].toX, 60.0f);
    EXPECT_TRUE(scene.lines[0].wide);

    // The scene adds to its records on every draw; without this the first pass would still be in
    // them.
    scene.lines.clear();
    battle.selected = unit;
    // Withdrawing does not hide the markers or labels; it only puts its word into each label.
    unit->withdrawing = 1;
    unit->drawWaypointPath();
    ASSERT_EQ(drawing.markers.size(), 3u);
    // The Rotate To: the purple cube; the crawl before it ends the path: the cube; the hunt: a pyramid.
    const auto& rotate = drawing.markers[0];
    EXPECT_EQ(rotate.quads, 5);
    EXPECT_FLOAT_EQ(rotate.colours.front()[2], 0.66f);
    EXPECT_FLOAT_EQ(rotate.colours.front()[0], 0.53f);
    // The route state 2 alone would make this a pyramid, as the next test shows. It is a cube
    // because only a Rotate To, which moves nowhere, comes after it.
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
    // States 0 and 1 give red, 2 and 3 grey, and the odd ones a cube. The last case also changes
    // the ground, which lowers only the third colour component, from 0.8 to 0.4.
    for (const Case& c : {Case{0, 2, {0.8f, 0.0f, 0.0f}, false}, Case{1, 2, {0.8f, 0.0f, 0.0f}, true},
                          Case{2, 2, {0.8f, 0.8f, 0.8f}, false}, Case{3, 7, {0.8f, 0.8f, 0.4f}, true}}) {
        SCOPED_TRACE(c.routeState);
        battle.ground = c.ground;
        // Markers pile up over the cases, and the checks below look at index 0.
        drawing.markers.clear();
        setPath(*unit, {{60.0f, 50.0f, 0.0f, 3, c.routeState, 0, 0}});
        unit->drawWaypointPath();
        ASSERT_EQ(drawing.markers.size(), 1u);
        // An exact comparison of floats works here because the values are passed on as constants,
        // without arithmetic.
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
    // pickedMarker counts from the start of this vector. With the two old markers left in, the new
    // ones would be numbers 2 and 3, none would be picked, and the check below would pass without
    // testing the withdrawal.
    drawing.markers.clear();
    unit->withdrawing = 1;
    unit->drawWaypointPath();
    EXPECT_EQ(battle.waypointSelected, -1);
}

TEST_F(OrderDrawing, AnEmbarkLegHasNoMarkerAndItsOwnLabel) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    InfantryUnit* carrier = squad(kAmerican, 70.0f, 50.0f);
    battle.selected = unit;
    // The waypoint lies on the carrier's own position. Its kind 3 would otherwise give a soldier's
    // path style 28 and the label Move.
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
    // The enemy counts as spotted here, so the line can name it; the first text is that name and
    // the second the range.
    enemy->spottedLevel = 4;
    struct Case {
        float enemyY;
        const char* range;
    };
    // Both squads stand at x 50, so the range is the difference in y: 250.4 rounds down to 250,
    // and 250.5 rounds up to 251.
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
    // The area point is used once there is no unit target, so the target is cleared along with
    // setting the area fire.
    unit->target = nullptr;
    unit->areaFire = 1;
    unit->areaX = 80.0f;
    unit->areaY = 90.0f;
    scene.viewTexts.clear();
    unit->drawTargetLine(true);
    // The line from the unlabelled draw is still recorded, hence the last one is read.
    EXPECT_EQ(scene.lines.back().style, 27);
    EXPECT_FLOAT_EQ(scene.lines.back().toX, 80.0f);
    ASSERT_FALSE(scene.viewTexts.empty());
    EXPECT_EQ(scene.viewTexts[0].text, "Area Target");
    // From (50, 50) to (80, 90) is 30 across and 40 up, which makes 50 m.
    EXPECT_EQ(scene.viewTexts[1].text, "50m");
}

TEST_F(OrderDrawing, TheSelectedWaypointsMarkerIsFramedGreenWhileDraggedAndYellowOtherwise) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    battle.selected = unit;
    setPath(*unit, {{60.0f, 50.0f, 0.0f, 3, 2, 0, 0}, {70.0f, 50.0f, 0.0f, 3, 3, 0, 0}});
    struct Case {
        int32_t mode;
        MarkerTrace::Frame frame;
        size_t labels;
    };
    // Mode 4 stands for dragging: the frame turns green, and of the two labels only the one of the
    // other waypoint remains.
    for (const Case& c : {Case{0, {10, 20, 255, 255, 50}, 2}, Case{4, {10, 20, 0, 230, 0}, 1}}) {
        drawing.frames.clear();
        scene.viewTexts.clear();
        battle.orders = c.mode;
        battle.waypointSelected = 1;
        unit->drawWaypointPath();
        // Comparing the whole list also proves that the unselected waypoint's marker gets no
        // frame.
        EXPECT_EQ(drawing.frames, std::vector<MarkerTrace::Frame>{c.frame}) << c.mode;
        EXPECT_EQ(scene.viewTexts.size(), c.labels) << "a dragged waypoint has no label";
    }
    drawing.frames.clear();
    battle.waypointSelected = -1;
    unit->drawWaypointPath();
    EXPECT_TRUE(drawing.frames.empty());
}

TEST_F(OrderDrawing, AnInactiveTargetIsNamedEliminatedWhenDestroyedAndAbandonedWhenLeft) {
    InfantryUnit* unit = squad(kAmerican, 50.0f, 50.0f);
    InfantryUnit* enemy = squad(kGerman, 50.0f, 120.0f);
    enemy->spottedLevel = 4;
    unit->target = enemy;
    // Keeps the line on a target that is no longer active; both labels below depend on it.
    unit->keepInactiveTarget = 1;
    enemy->active = 0;
    // With the field at 1 the label starts with Eliminated and at 0 with Abandoned, the reverse of
    // what the field's name suggests.
    for (auto [flag, word] : {std::pair{1, "Eliminated "}, std::pair{0, "Abandoned "}}) {
        scene.viewTexts.clear();
        enemy->abandoned.restore(static_cast<uint8_t>(flag));
        unit->drawTargetLine(true);
        ASSERT_EQ(scene.viewTexts.size(), 2u);
        // rfind from position 0 can match only at the very start, so this is a prefix test and
        // leaves the name after it open.
        EXPECT_EQ(scene.viewTexts[0].text.rfind(word, 0), 0u) << scene.viewTexts[0].text;
    }
}

TEST_F(OrderDrawing, APlotOntoAnUnspottedObstacleOfTheDefenderShowsTheMoveNotAnInvalidPoint) {
    auto* unit = battle.make<Vehicle>(kShermanRow, kAmerican, 50.0f, 50.0f);
    unit->active = 1;
    battle.attacker = unit->sideNumber();
    auto* roadblock = battle.add(new Fortification, 70.0f, 70.0f);
    roadblock->init(kFortRoadblock, 0, 70.0f, 70.0f, 0.0f);
    roadblock->active = 1;
    // The obstacle unit and the terrain under it are separate: the paint bars the point, while the
    // unit carries the position and spotted level that decide whether it is hidden.
    battle.paint(66.0f, 66.0f, 74.0f, 74.0f, terrain::kRoadblock);
    // The premise of the cases: if the point were valid anyway, the Run style would prove nothing
    // about hidden obstacles.
    ASSERT_FALSE(unit->isValidSpot(70.0f, 70.0f, true)) << "(the fixture's roadblock bars the point)";
    constexpr int32_t kRunPreview = 4;
    struct Case {
        int32_t spotted;
        bool attacker;
        float px, py;
        int32_t style;
    };
    // Only the first case hides the obstacle: it is unspotted and the mover's side attacks. Once
    // it is spotted, or when the mover defends, the preview turns to style 16, the one for an
    // invalid point.
    for (const Case& c : {Case{0, true, 70.0f, 70.0f, kRunPreview}, Case{2, true, 70.0f, 70.0f, 16},
                          Case{0, false, 70.0f, 70.0f, 16}}) {
        roadblock->spottedLevel = c.spotted;
        // Sides are 0 and 1, so 1 minus the unit's own gives the other.
        battle.attacker = c.attacker ? unit->sideNumber() : 1 - unit->sideNumber();
        // The expected obstacle follows from the style, which ties the two together: the plain Run
        // preview appears exactly where an obstacle is being kept from the player.
        EXPECT_EQ(unit->hiddenObstacleAt(c.px, c.py), c.style == kRunPreview ? roadblock : nullptr);
        scene.lines.clear();
        unit->drawPlotPreview(c.px, c.py, 0.0f, kCommandRun);
        ASSERT_EQ(scene.lines.size(), 1u);
        EXPECT_EQ(scene.lines[0].style, c.style) << c.spotted << c.attacker;
        EXPECT_FALSE(scene.lines[0].wide);
        EXPECT_FLOAT_EQ(scene.lines[0].fromX, 50.0f) << "from the unit without a path";
    }
    // Off the obstacle kinds, or beyond 50 m of it, nothing is hidden there.
    battle.attacker = unit->sideNumber();
    roadblock->spottedLevel = 0;
    EXPECT_EQ(unit->hiddenObstacleAt(20.0f, 20.0f), nullptr);
    // The paint stays where it was, so the point is still barred; only the distance, now 70 m,
    // rules the obstacle out.
    roadblock->x = 140.0f;
    EXPECT_EQ(unit->hiddenObstacleAt(70.0f, 70.0f), nullptr);
    // With a path the preview starts at its last waypoint.
    setPath(*unit, {{40.0f, 30.0f, 1.5f, 3, 2, 0, 0}});
    scene.lines.clear();
    // The goal is open ground, so the style is the Run preview on its own merit, and only the
    // starting point is new.
    unit->drawPlotPreview(20.0f, 20.0f, 0.0f, kCommandRun);
    ASSERT_EQ(scene.lines.size(), 1u);
    EXPECT_FLOAT_EQ(scene.lines[0].fromX, 40.0f);
    EXPECT_FLOAT_EQ(scene.lines[0].fromHeight, 1.5f);
    EXPECT_EQ(scene.lines[0].style, kRunPreview);
}

TEST_F(OrderDrawing, OnlyALostContactOfTheEnemyIsOnlyRememberedWhileTheBattleGoesOn) {
    InfantryUnit* enemy = squad(kWehrmacht, 50.0f, 120.0f);
    InfantryUnit* own = squad(kAmerican, 50.0f, 60.0f);
    struct Case {
        Unit* unit;
        uint8_t lost, masked;
        bool over;
        bool remembered;
    };
    // The first case meets the conditions together: an enemy, contact lost, not masked, battle
    // still going on. Each later case breaks just one of them.
    for (const Case& c : {Case{enemy, 1, 0, false, true}, Case{enemy, 0, 0, false, false},
                          Case{enemy, 1, 1, false, false}, Case{enemy, 1, 0, true, false},
                          Case{own, 1, 0, false, false}}) {
        // The units are shared by the cases, so each pass sets both flags and the battle state
        // anew.
        c.unit->contactLost = c.lost;
        c.unit->contactMasked = c.masked;
        battle.over = c.over;
        EXPECT_EQ(c.unit->isOnlyRemembered(), c.remembered) << (c.unit == own) << int(c.lost) << int(c.masked) << c.over;
    }
}

}  // namespace
