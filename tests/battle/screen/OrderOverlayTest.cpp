// The read-outs of an order being entered, drawn by the battle view over the test scene and read from a
// recording scene drawing: the plot and setup labels and ribbons, and the target line's read-out against
// the ground, friends, infantry, armour and a heard-only enemy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/screen/OrderOverlays.h"
#include "battle/screen/ScreenFixture.h"
#include "map/RecordingSceneDrawing.h"
#include "units/UnitCommands.h"
#include "units/Vehicle.h"

namespace screentest {
namespace {

using Line = maptest::RecordingSceneDrawing::DrapedLine;
using Text = maptest::RecordingSceneDrawing::ViewText;
constexpr int32_t kPlain = maptest::RecordingSceneDrawing::kPlainLine;

class OrderOverlayTest : public ScreenTest {
public:
    void SetUp() override {
        ScreenTest::SetUp();
        openView();
    }
    /// The selected unit begins an order in the mode, with the pointer's ground point and picked unit.
    void enter(Unit& unit, int32_t mode, float gx, float gy, Unit* picked = nullptr) {
        battle().selectUnit(&unit);
        BattleScreenState& s = state();
        s.unitAnchorX = unit.x;
        s.unitAnchorY = unit.y;
        s.unitAnchorHeight = unit.centreHeight();
        s.anchorX = onScreen(unit).first;
        s.anchorY = onScreen(unit).second;
        s.groundX = gx;
        s.groundY = gy;
        s.pickedUnit = picked;
        shell.mode = mode;
    }
    /// One frame of the view; what the overlay drew into the scene.
    void frame() {
        hook.lines.clear();
        hook.viewTexts.clear();
        view().invalidate();
        pump();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Text& t : hook.viewTexts) {
            out.push_back(t.text);
        }
        return out;
    }
    /// The overlay's lines: those that start at the unit as the order began, or the blocked parts.
    const Line& lastLine() const { return hook.lines.back(); }
    std::string terrainAt(Unit& unit, float x, float y) {
        PString63 name;
        unit.describeTerrainAt(name, x, y, false);
        return std::string(name.view());
    }

    maptest::RecordingSceneDrawing hook;
};

TEST_F(OrderOverlayTest, TheSightToolShowsRangeAndTerrainAndTargetingAddsAreaFire) {
    Unit* unit = squad(100.0f, 90.0f);
    const std::string open = terrainAt(*unit, 100.0f, 120.0f);
    enter(*unit, kOrderLineOfSight, 100.0f, 120.0f);
    frame();
    ASSERT_FALSE(hook.lines.empty());
    EXPECT_EQ(lastLine().style, kPlain) << "a point the unit can engage: a plain line of the visibility";
    EXPECT_EQ(lastLine().colour[0], 0.0f);
    EXPECT_GT(lastLine().colour[1], 0.9f) << "the open line's visibility";
    EXPECT_EQ(lastLine().colour[1], lastLine().colour[2]);
    EXPECT_TRUE(lastLine().wide);
    EXPECT_FLOAT_EQ(lastLine().fromX, 100.0f);
    EXPECT_FLOAT_EQ(lastLine().toY, 120.0f);
    EXPECT_EQ(texts(), (std::vector<std::string>{"30m", open})) << "no status word with the sight tool";
    ASSERT_EQ(hook.viewTexts.size(), 2u);
    EXPECT_EQ(hook.viewTexts[0].blue, 220);
    EXPECT_EQ(hook.viewTexts[1].y, hook.viewTexts[0].y + 13);
    // The read-out stands 40 pixels beside the point, away from the unit, and 4 lower.
    int32_t sx = 0, sy = 0;
    ASSERT_TRUE(screen.projectToView(100.0f, 120.0f, map().groundElevationAt(100.0f, 120.0f), sx, sy));
    const int32_t side = state().anchorX < sx ? 40 : -40;
    EXPECT_NEAR(hook.viewTexts[0].x, sx + side, 1);
    EXPECT_NEAR(hook.viewTexts[0].y, sy + 4, 1);

    shell.mode = kOrderTarget;
    frame();
    EXPECT_EQ(texts(), (std::vector<std::string>{"30m", open, "Area Fire"}));
    EXPECT_EQ(hook.viewTexts[0].blue, 255) << "within reach";
    state().smokeFlag = 1;
    frame();
    EXPECT_EQ(texts().back(), "SMOKE");
    state().smokeFlag = 0;
    // The range is rounded to whole metres.
    enter(*unit, kOrderLineOfSight, 100.0f, 160.4f);
    frame();
    ASSERT_FALSE(hook.viewTexts.empty());
    EXPECT_EQ(hook.viewTexts[0].text, "70m");
    enter(*unit, kOrderLineOfSight, 100.0f, 160.6f);
    frame();
    ASSERT_FALSE(hook.viewTexts.empty());
    EXPECT_EQ(hook.viewTexts[0].text, "71m");
}

TEST_F(OrderOverlayTest, TheReadOutNamesThePickedUnitAndWhatTheUnitCanDoToIt) {
    Unit* unit = squad(100.0f, 90.0f);
    Unit* friendUnit = squad(110.0f, 110.0f);
    Unit* enemy = squad(90.0f, 115.0f, kAmerican);
    enemy->spottedLevel = 4;
    PString63 label;
    const auto contact = [&label](Unit& u) {
        label.assign("");
        u.contactLabel(label, 0);
        return std::string(label.view());
    };
    // A friend: its name and nothing more.
    enter(*unit, kOrderTarget, friendUnit->x, friendUnit->y, friendUnit);
    frame();
    const std::string toFriend = std::to_string(static_cast<int32_t>(std::lround(unit->distanceTo(*friendUnit)))) + "m";
    EXPECT_EQ(texts(), (std::vector<std::string>{toFriend, "Friendly " + contact(*friendUnit)}));
    // Seen enemy infantry: exposure at y + 26 and its cover at y + 39.
    enter(*unit, kOrderTarget, enemy->x, enemy->y, enemy);
    frame();
    ASSERT_GE(hook.viewTexts.size(), 4u);
    const int32_t y = hook.viewTexts[0].y;
    EXPECT_EQ(hook.viewTexts[1].text, "Enemy " + contact(*enemy));
    const auto at = [this](int32_t ty) {
        for (const Text& t : hook.viewTexts) {
            if (t.y == ty) {
                return t.text;
            }
        }
        return std::string("(none)");
    };
    EXPECT_EQ(at(y + 26).rfind("Exposure: ", 0), 0u) << at(y + 26);
    EXPECT_EQ(at(y + 26).back(), '%');
    EXPECT_EQ(at(y + 39).rfind("in ", 0), 0u) << at(y + 39);
    // Immobilized and seen fully: the cover moves down to y + 65 and the state takes y + 39.
    enemy->immobilized = 1;
    frame();
    EXPECT_EQ(at(y + 39), "IMMOBILIZED");
    EXPECT_EQ(at(y + 65).rfind("in ", 0), 0u);
    enemy->immobilized = 0;
    // Not seen: the name alone.
    enemy->spottedLevel = 1;
    frame();
    EXPECT_EQ(hook.viewTexts.size(), 2u);
    // Out of action: the word says how.
    enemy->spottedLevel = 4;
    enemy->active = 0;
    enemy->abandoned.set();
    frame();
    EXPECT_EQ(hook.viewTexts[1].text, "Eliminated " + contact(*enemy));
}

TEST_F(OrderOverlayTest, ArmourReadsItsHitAndKillChances) {
    auto* tank = static_cast<Vehicle*>(add(kCategoryVehicle, kSherman, kGerman, 100.0f, 80.0f));
    auto* enemy = static_cast<Vehicle*>(add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 140.0f));
    enemy->spottedLevel = 4;
    tank->rounds = {20, 20, 0, 0, 0};
    enter(*tank, kOrderTarget, enemy->x, enemy->y, enemy);
    frame();
    ASSERT_TRUE(tank->hasAntitankWeapon()) << "(the fixture's tank has a gun)";
    ASSERT_GE(hook.viewTexts.size(), 4u);
    const int32_t y = hook.viewTexts[0].y;
    std::string hit = "(none)", kill = "(none)";
    for (const Text& t : hook.viewTexts) {
        hit = t.y == y + 26 ? t.text : hit;
        kill = t.y == y + 39 ? t.text : kill;
    }
    const int32_t ammo = tank->chooseAmmunition(enemy);
    EXPECT_EQ(hit, "Hit: " + std::to_string(static_cast<int32_t>(std::lround(100.0f * tank->hitChance(ammo, 0, *enemy, false)))) + "%");
    EXPECT_EQ(kill.rfind("Kill: ", 0), 0u) << kill;
}

TEST_F(OrderOverlayTest, AHeardOnlyEnemyIsTargetedAtItsOffsetPointInsideTheMap) {
    Unit* unit = squad(100.0f, 100.0f);
    Unit* heard = squad(190.0f, 150.0f, kAmerican);
    heard->spottedLevel = 1;
    heard->contactOffsetX = 40;
    heard->contactOffsetY = -20;
    shell.fog = 2;
    ASSERT_EQ(heard->knowledgeLevel(true), 1);
    enter(*unit, kOrderLineOfSight, heard->x, heard->y, heard);
    frame();
    ASSERT_FALSE(hook.lines.empty());
    EXPECT_LE(lastLine().toX, map().widthMetres) << "clamped to the map";
    EXPECT_FLOAT_EQ(lastLine().toY, 130.0f);
}

TEST_F(OrderOverlayTest, SetupAndPlotOverlaysLabelTheirPoint) {
    Unit* unit = squad(100.0f, 90.0f);
    battle().setupPhase = 1;
    const std::string ground = terrainAt(*unit, 110.0f, 120.0f);
    struct Case {
        int32_t mode;
        std::string label;
        int32_t style;  ///< -1: judged by the unit
        uint8_t blue;
    };
    for (const Case& c : {Case{kOrderSetupRotate, "Rotate", 17, 255}, Case{kOrderPickFlag, "Click near base of Flag", 6, 255},
                          Case{kOrderSetupMove, ground, -1, 255}}) {
        enter(*unit, c.mode, 110.0f, 120.0f);
        frame();
        ASSERT_FALSE(hook.lines.empty()) << c.mode;
        const int32_t style = c.style >= 0 ? c.style : unit->canSetupAt(110.0f, 120.0f, nullptr) ? 15 : 16;
        EXPECT_EQ(lastLine().style, style) << c.mode;
        EXPECT_FALSE(lastLine().wide);
        EXPECT_EQ(texts(), std::vector<std::string>{c.label}) << c.mode;
        EXPECT_EQ(hook.viewTexts[0].blue, c.blue);
        int32_t sx = 0, sy = 0;
        ASSERT_TRUE(screen.projectToView(110.0f, 120.0f, map().groundElevationAt(110.0f, 120.0f), sx, sy));
        EXPECT_NEAR(hook.viewTexts[0].y, sy - 8, 1) << "8 pixels over the point";
    }
    battle().setupPhase = 0;
    // Plotting: the preview from the unit in the move kind's style and the terrain in light cyan; dragging
    // a waypoint: no preview.
    enter(*unit, kOrderPlotMove, 110.0f, 120.0f);
    state().pendingMoveCommand = kCommandRun;
    frame();
    ASSERT_FALSE(hook.lines.empty());
    EXPECT_EQ(lastLine().style, 4);
    EXPECT_EQ(texts(), std::vector<std::string>{ground});
    EXPECT_EQ(hook.viewTexts[0].red, 130);
    shell.mode = kOrderDragWaypoint;
    frame();
    EXPECT_TRUE(hook.lines.empty());
    EXPECT_EQ(texts(), std::vector<std::string>{ground});
    Unit* carrier = add(kCategoryVehicle, kSherman, kGerman, 120.0f, 120.0f);
    enter(*unit, kOrderPlotMove, 120.0f, 120.0f, carrier);
    frame();
    EXPECT_EQ(texts(), std::vector<std::string>{"Embark"});
}

}  // namespace
}  // namespace screentest
