// The battle view as a player meets it: clicks, Shift- and Control-clicks, a headquarters' double click,
// the rubber band and the playback's clicks; the transient message, the reinforcements' notice, the
// cameras it opens with and what it lets go of a unit that goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/toolkit/Random.h"
#include "battle/Operation.h"
#include "battle/screen/ScreenFixture.h"

namespace screentest {
namespace {

using BattleViewTest = ScreenTest;

/// What a click was aimed at.
enum class Aim { kFirst, kSecond, kHeadquarters, kGround };

struct ClickCase {
    const char* name;
    int32_t mode;
    bool shift;
    bool control;
    bool twice;  ///< a double click
    Aim aim;
    std::function<void(ScreenTest&, Unit& first, Unit& second)> before;
    Aim selected;  ///< kGround: none
    bool multi;
    std::array<uint8_t, 3> marks;  ///< of the first, the second and the headquarters' squad member
    Aim locked;                    ///< kGround: no lock
    int32_t modeAfter;
};

TEST_F(BattleViewTest, ClicksSelectMarkAndLock) {
    const std::vector<ClickCase> cases = {
        {"a plain click selects", kOrderNone, false, false, false, Aim::kFirst, {}, Aim::kFirst, false, {0, 0, 0},
         Aim::kGround, kOrderNone},
        {"a click on the ground drops the selection", kOrderNone, false, false, false, Aim::kGround,
         [](ScreenTest& t, Unit& a, Unit&) { t.battle().selectUnit(&a); }, Aim::kGround, false, {0, 0, 0},
         Aim::kGround, kOrderNone},
        {"Shift on the lone selection deselects it", kOrderNone, true, false, false, Aim::kFirst,
         [](ScreenTest& t, Unit& a, Unit&) { t.battle().selectUnit(&a); }, Aim::kGround, false, {0, 0, 0},
         Aim::kGround, kOrderNone},
        {"Shift on another unit starts a multi-selection", kOrderNone, true, false, false, Aim::kSecond,
         [](ScreenTest& t, Unit& a, Unit&) { t.battle().selectUnit(&a); }, Aim::kSecond, true, {2, 2, 0},
         Aim::kGround, kOrderNone},
        {"Shift on a marked member unmarks it", kOrderNone, true, false, false, Aim::kSecond,
         [](ScreenTest& t, Unit& a, Unit& b) {
             t.battle().selectUnit(&a);
             t.battle().multiSelection = 1;
             a.groupMark = 2;
             b.groupMark = 2;
         },
         Aim::kFirst, true, {2, 0, 0}, Aim::kGround, kOrderNone},
        {"Control locks on another known unit", kOrderNone, false, true, false, Aim::kSecond, {}, Aim::kGround,
         false, {0, 0, 0}, Aim::kSecond, kOrderNone},
        {"Control on the locked unit jumps to the spot and keeps the lock", kOrderNone, false, true, false,
         Aim::kFirst, [](ScreenTest& t, Unit& a, Unit&) { t.state().lockedUnit = &a; }, Aim::kGround, false,
         {0, 0, 0}, Aim::kFirst, kOrderNone},
        {"a headquarters' double click selects its command group", kOrderNone, false, false, true,
         Aim::kHeadquarters, {}, Aim::kHeadquarters, true, {0, 0, 2}, Aim::kGround, kOrderNone},
        {"the playback selects", kOrderPlayback, false, false, false, Aim::kSecond, {}, Aim::kSecond, false,
         {0, 0, 0}, Aim::kGround, kOrderPlayback},
        {"the playback's ground click deselects without a band", kOrderPlayback, false, false, false, Aim::kGround,
         [](ScreenTest& t, Unit& a, Unit&) { t.battle().selectUnit(&a); }, Aim::kGround, false, {0, 0, 0},
         Aim::kGround, kOrderPlayback},
        {"Shift in the playback selects alone", kOrderPlayback, true, false, false, Aim::kSecond,
         [](ScreenTest& t, Unit& a, Unit&) { t.battle().selectUnit(&a); }, Aim::kSecond, false, {0, 0, 0},
         Aim::kGround, kOrderPlayback},
    };
    Unit* first = squad(60.0f, 60.0f);
    Unit* second = squad(140.0f, 60.0f);
    Unit* hq = add(kCategoryInfantry, kPlatoonHq, kGerman, 100.0f, 140.0f);
    Unit* member = squad(60.0f, 140.0f);
    static_cast<InfantryUnit*>(member)->commander = hq;
    openView();
    auto unitOf = [&](Aim aim) -> Unit* {
        return aim == Aim::kFirst ? first : aim == Aim::kSecond ? second : aim == Aim::kHeadquarters ? hq : nullptr;
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        battle().selectUnit(nullptr);
        state().lockedUnit = nullptr;
        for (Unit* u : {first, second, hq, member}) {
            u->groupMark = 0;
        }
        map().cameras[0] = {kMapMetres / 2, kMapMetres / 2, 1.5707964f, 5};
        shell.mode = c.mode;
        if (c.before) {
            c.before(*this, *first, *second);
        }
        pump();
        const auto [x, y] = c.aim == Aim::kGround ? onScreen(100.0f, 100.0f) : onScreen(*unitOf(c.aim));
        const CameraRecord before = map().cameras[0];
        if (c.twice) {
            click(x, y);
            doubleClick(x, y);
        } else {
            click(x, y, false, c.shift, c.control);
        }
        EXPECT_EQ(battle().selectedUnit, unitOf(c.selected));
        EXPECT_EQ(battle().multiSelection != 0, c.multi);
        EXPECT_EQ(first->groupMark, c.marks[0]);
        EXPECT_EQ(second->groupMark, c.marks[1]);
        EXPECT_EQ(member->groupMark, c.marks[2]);
        EXPECT_EQ(state().lockedUnit, unitOf(c.locked));
        EXPECT_EQ(mode(), c.modeAfter);
        if (c.control && c.locked == Aim::kFirst) {
            // The jump: the viewpoint goes to the ground point under the click, by the locked unit.
            EXPECT_NE(map().cameras[0].x, before.x);
            EXPECT_NEAR(map().cameras[0].x, first->x, 5.0f);
            EXPECT_NEAR(map().cameras[0].y, first->y, 5.0f);
        }
    }
}

TEST_F(BattleViewTest, ARubberBandAroundOneUnitSelectsItAlone) {
    Unit* inside = squad(60.0f, 60.0f);
    Unit* outside = squad(150.0f, 150.0f);
    openView();
    const auto [ux, uy] = onScreen(*inside);
    const auto [ox, oy] = onScreen(*outside);
    // From beside the unit across it, away from the other one.
    const int x0 = ux + (ux < ox ? -30 : 30), y0 = uy + (uy < oy ? -30 : 30);
    const int x1 = ux + (ux < ox ? 20 : -20), y1 = uy + (uy < oy ? 20 : -20);
    using platform::EventKind;
    window->queueMouse(EventKind::LeftDown, x0, y0);
    pumpAll();
    EXPECT_EQ(mode(), kOrderSelectBox);
    EXPECT_NE(battle().multiSelection, 0);  // set as the band starts
    window->queueMouse(EventKind::MouseMove, x1, y1);
    pumpAll();
    pump(2);  // frames drawn over the band mark what it holds
    EXPECT_EQ(view().dragRectangle(), (Rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}));
    EXPECT_EQ(inside->groupMark, 1);
    EXPECT_EQ(outside->groupMark, 0);
    window->queueMouse(EventKind::LeftUp, x1, y1);
    pumpAll();
    EXPECT_EQ(battle().selectedUnit, inside);
    EXPECT_EQ(battle().multiSelection, 0);
    EXPECT_EQ(mode(), kOrderNone);
}

TEST_F(BattleViewTest, TheMessageLastsUpToTheFirstFrameFifteenHundredAndOneMillisecondsOn) {
    openView();
    screen.showViewMessage("Camera Shake ON");
    pump();
    clock.advance(1500);
    pump();
    EXPECT_TRUE(view().messageShown());  // 1500 ms on: still there
    clock.advance(1);
    view().invalidate();
    pump();
    EXPECT_FALSE(view().messageShown());  // drawn once more at 1501 ms, then gone
}

TEST_F(BattleViewTest, UnitsAddedToTheSidePlayedRaiseTheReinforcementsNotice) {
    openView();
    pump();
    EXPECT_EQ(shell.notice, 0);
    battle().addUnit(createUnit(kCategoryInfantry, kRifleSquad, kAmerican, 2), 20.0f, 20.0f);
    pump();
    EXPECT_EQ(shell.notice, 0);  // the other side's
    battle().addUnit(createUnit(kCategoryInfantry, kRifleSquad, kGerman, 2), 30.0f, 30.0f);
    EXPECT_EQ(battle().sideHasUnits[0], 1);
    pump();
    EXPECT_EQ(shell.notice, 325);
    EXPECT_EQ(battle().sideHasUnits[0], 0);
}

TEST_F(BattleViewTest, CamerasOutsideTheEightLevelsGetTheStartingCamera) {
    Unit* axis = squad(50.0f, 100.0f);
    for (int32_t level : {kViewpointUnset, 12, -1}) {
        SCOPED_TRACE(level);
        map().cameras[0] = {5.0f, 5.0f, 0.0f, level};
        map().cameras[1] = {7.0f, 7.0f, 0.0f, level};
        screen.disposeBattleView();
        openView();
        const CameraRecord& c = map().cameras[0];
        EXPECT_EQ(c.viewpointLevel, 2);
        // 25 m behind the unit on the line from it to the map's centre, looking along it.
        EXPECT_NEAR(c.heading, 0.0f, 1e-5f);
        EXPECT_NEAR(c.x, axis->x - 25.0f, 1e-3f);
        EXPECT_NEAR(c.y, axis->y, 1e-3f);
        const CameraRecord& allied = map().cameras[1];  // no Allied unit: outside the first corner
        EXPECT_EQ(allied.viewpointLevel, 2);
        EXPECT_EQ(allied.x, -25.0f);
        EXPECT_EQ(allied.y, -25.0f);
        EXPECT_NEAR(allied.heading, 0.7853982f, 1e-6f);
        // Every operation keeps to the eight levels from here on.
        screen.moveCamera(kCameraForward, 1.0f);
        screen.stepHeightLevel(true);
        EXPECT_EQ(c.viewpointLevel, 3);
    }
    map().cameras[0] = {5.0f, 5.0f, 1.0f, 4};
    screen.disposeBattleView();
    openView();
    EXPECT_EQ(map().cameras[0].x, 5.0f);  // a set camera stays
}

TEST_F(BattleViewTest, ALevelTheOperationsRefuseChangesNothing) {
    openView();
    CameraRecord& c = map().cameras[0];
    for (int32_t level : {kViewpointUnset, 12}) {
        c = {100.0f, 100.0f, 0.5f, level};
        screen.moveCamera(kCameraForward, 3.0f);
        screen.rotateCamera(1.0f);
        screen.stepHeightLevel(false);
        screen.setHeightLevel(level);
        EXPECT_EQ(c.x, 100.0f);
        EXPECT_EQ(c.y, 100.0f);
        EXPECT_EQ(c.heading, 0.5f);
        EXPECT_EQ(c.viewpointLevel, level);
    }
}

TEST_F(BattleViewTest, HeightLevelsStepWithinTheEightAndAnimateAtFiveFramesASecond) {
    openView();
    CameraRecord& c = map().cameras[0];
    c.viewpointLevel = 7;
    screen.stepHeightLevel(true);
    EXPECT_EQ(c.viewpointLevel, 7);
    EXPECT_EQ(shell.zoomResets, 0);  // nothing else happens at the top
    c.viewpointLevel = 0;
    screen.stepHeightLevel(false);
    EXPECT_EQ(c.viewpointLevel, 0);
    EXPECT_EQ(shell.zoomResets, 0);
    c.viewpointLevel = 3;
    map().levelBlend = 0.0f;
    shell.animating = false;
    // The frame rate as measured: frames 1 s apart are 1 a second, 10 ms apart 100.
    auto framesApart = [&](uint32_t ms) {
        for (int i = 0; i < 8; ++i) {
            clock.advance(ms);
            app->measureFrameRate(::tickNow());
        }
    };
    framesApart(1000);
    screen.stepHeightLevel(true);
    EXPECT_EQ(c.viewpointLevel, 4);
    EXPECT_EQ(map().previousViewpointLevel, 3);
    EXPECT_EQ(map().levelBlend, 0.0f);  // below 5 a second: at once
    framesApart(10);
    screen.stepHeightLevel(false);
    EXPECT_EQ(c.viewpointLevel, 3);
    EXPECT_EQ(map().previousViewpointLevel, 4);
    EXPECT_EQ(map().levelBlend, 1.0f);
    EXPECT_TRUE(shell.animating);
    EXPECT_EQ(shell.zoomResets, 2);
    state().lockedUnit = squad(10.0f, 10.0f);
    screen.setHeightLevel(6);
    EXPECT_EQ(c.viewpointLevel, 6);
    EXPECT_NE(state().lockedUnit, nullptr);  // setting the level keeps the lock
    screen.turnCamera(180.0f);
    EXPECT_EQ(state().lockedUnit, nullptr);  // every turn and move releases it
}

TEST_F(BattleViewTest, TheLeftEdgeTurnsTheViewAndShiftMovesItSideways) {
    openView();
    CameraRecord& c = map().cameras[0];
    c = {100.0f, 100.0f, 0.0f, 5};
    window->movePointer(0, 200);
    pump();
    EXPECT_GT(c.heading, 0.0f);  // the left edge turns left (edge -1 x -0.72)
    EXPECT_EQ(c.x, 100.0f);
    const float heading = c.heading;
    window->setKeyState({true, false});
    pump();
    EXPECT_EQ(c.heading, heading);
    EXPECT_GT(c.y, 100.0f);  // left at heading 0 is +y
    window->setKeyState({});
    window->movePointer(300, 200);
}

TEST_F(BattleViewTest, CheckSelectionDropsWhatTheViewerCannotHave) {
    Unit* enemy = squad(100.0f, 100.0f, kAmerican);
    Unit* own = squad(60.0f, 60.0f);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool kept;
    };
    for (const Case& c : std::vector<Case>{
             {"a known unit on the map", [] {}, true},
             {"off the map's far side", [&] { own->x = kMapMetres; }, false},
             {"below 0", [&] { own->y = -0.5f; }, false},
         }) {
        SCOPED_TRACE(c.name);
        own->x = 60.0f;
        own->y = 60.0f;
        battle().selectUnit(own);
        c.change();
        battle().checkSelection();
        EXPECT_EQ(battle().selectedUnit, c.kept ? own : nullptr);
    }
    shell.fog = 2;
    enemy->spottedLevel = 0;
    battle().selectUnit(enemy);
    battle().checkSelection();
    EXPECT_EQ(battle().selectedUnit, nullptr);  // the viewer knows nothing of it
}

TEST_F(BattleViewTest, ADestroyedUnitLeavesNothingOfTheScreenPointingAtIt) {
    Unit* unit = squad(60.0f, 60.0f);
    openView();
    const auto [x, y] = onScreen(*unit);
    click(x, y, true);  // selects it and opens its menu
    ASSERT_NE(screen.openMenu(), nullptr);
    state().hoverUnit = unit;
    state().pickedUnit = unit;
    state().unitUnderPick = unit;
    state().lockedUnit = unit;
    battle().destroyUnit(unit);
    EXPECT_EQ(screen.openMenu(), nullptr);
    EXPECT_EQ(state().hoverUnit, nullptr);
    EXPECT_EQ(state().pickedUnit, nullptr);
    EXPECT_EQ(state().unitUnderPick, nullptr);
    EXPECT_EQ(state().lockedUnit, nullptr);
    EXPECT_EQ(battle().selectedUnit, nullptr);
    type(' ');
    click(x, y);  // no menu left to take the clicks
    pump(2);
}

TEST_F(BattleViewTest, ClosingTheViewWithAMenuOpenClearsEveryPointerIntoIt) {
    Unit* unit = squad(60.0f, 60.0f);
    openView();
    const auto [x, y] = onScreen(*unit);
    click(x, y, true);
    ASSERT_NE(screen.openMenu(), nullptr);
    screen.disposeBattleView();
    EXPECT_EQ(state().battleView, nullptr);
    EXPECT_EQ(state().orderMenu, nullptr);
    EXPECT_EQ(app->topModalView(), nullptr);
    type('M');  // a letter with no view: the menu key does nothing it must not
    screen.chooseMenuCommand(22);
    click(x, y);
}

/// The test scene that also moves every unit's figures on to their next poses, as the scene's unit pass
/// does each frame.
class AnimatingScene : public TestScene {
public:
    void drawScene(Battlefield& map) override {
        TestScene::drawScene(map);
        Battle* battle = Battle::instance();
        for (int32_t i = 0; battle != nullptr && i < battle->units.count(); ++i) {
            battle->units.get<Unit>(i)->advanceAnimation();
        }
    }
};

TEST_F(BattleViewTest, FramesDrawnAtTheClocksPaceLeaveTheGamesSequenceWhereItWas) {
    squad(90.0f, 100.0f);
    squad(110.0f, 100.0f, kAmerican);
    AnimatingScene animating;
    openView();
    seedRandom(4242);
    const int32_t next = randomStep();
    seedDrawingRandom(99);
    const int32_t drawingUntouched = drawingRandomBelow(1 << 30);

    seedRandom(4242);
    seedDrawingRandom(99);
    for (int i = 0; i < 12; ++i) {
        clock.advance(400);  // past the poses' lengths: the figures take new ones
        view().invalidate();
        pump();
    }
    EXPECT_GE(animating.frames, 12);
    EXPECT_NE(drawingRandomBelow(1 << 30), drawingUntouched);  // the poses were drawn, from the drawing's
    EXPECT_EQ(randomStep(), next);
}

}  // namespace
}  // namespace screentest
