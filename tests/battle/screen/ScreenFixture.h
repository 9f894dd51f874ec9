#pragma once
// The battle screen over the application's headless window: the real battle on a flat map of the
// fixture tables, the test scene, and a game that hands the battle its commands and the typed letters
// to the command menus, as the game shell and the battle's keys do.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/AppFixture.h"
#include "app/toolkit/Utilities.h"
#include "battle/Battle.h"
#include "battle/screen/BattleScreen.h"
#include "battle/screen/BattleView.h"
#include "battle/screen/CommandMenu.h"
#include "battle/BattleFixtures.h"
#include "battle/screen/TestScene.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"

namespace screentest {

using battletest::kAmerican;
using battletest::kGerman;
using battletest::kRifleSquad;
using battletest::kSherman;
/// The fixture's platoon headquarters row.
constexpr int32_t kPlatoonHq = 1;

/// The shell the screen sees: the fake shell of the battle's tests with the screen's options.
class ScreenShell : public battletest::FakeShell {
public:
    int32_t zoomFactor() const override { return zoom; }
    bool viewPointRotate() const override { return rotateOption; }
    bool tipsOption() const override { return tips; }
    void resetZoomAndDip() override {
        zoom = 1;
        ++zoomResets;
    }
    void setPendingNotice(int32_t text) override { notice = text; }
    void showMessage(int32_t index) override { messages.push_back(index); }
    void showBriefing(int32_t briefed) override { briefings.push_back(briefed); }
    void switchSide() override {
        ++sideSwitches;
        side = 1 - side;
        Battle::instance()->resetView();
    }
    void showSaveNameBox() override { ++saveBoxes; }

    int32_t zoom = 1;
    bool rotateOption = false;
    bool tips = true;
    int32_t zoomResets = 0;
    int32_t notice = 0;
    std::vector<int32_t> messages;
    std::vector<int32_t> briefings;
    int32_t sideSwitches = 0;
    int32_t saveBoxes = 0;
};

/// The game as the battle screen needs it: commands below 53 to the battle, letters to the menus.
class ScreenGame : public RecordingGame {
public:
    explicit ScreenGame(BattleScreen& screen) : screen_(screen) {}
    void handleCommand(int32_t command) override {
        RecordingGame::handleCommand(command);
        if (Battle* battle = Battle::instance(); battle != nullptr && command < kBattleCommandLimit) {
            battle->handleCommand(command);
        }
    }
    void handleKey(uint8_t key, bool alt, bool keypad) override {
        RecordingGame::handleKey(key, alt, keypad);
        if (Battle* battle = Battle::instance()) {
            battle->handleKey(key, alt, keypad);
        }
    }

private:
    BattleScreen& screen_;
};

/// The application at 640 x 480 in 3-D, a battle on a 200 m map seen from above, its view made.
class ScreenTest : public ::testing::Test {
public:
    static constexpr float kMapMetres = 200.0f;

    void SetUp() override {
        game = new ScreenGame(screen);
        ASSERT_TRUE(startHeadlessApplication(clock, app, window, game));
        app->pumpOnce();
        setBattleScreenHost(&screen);
        world = std::make_unique<battletest::BattleOnFlatMap>(10, 10);
        shell.fog = 0;
        CameraRecord& camera = map().cameras[0];
        camera = {kMapMetres / 2, kMapMetres / 2, 1.5707964f, 5};
        app->set3DMode(true);
    }
    void TearDown() override {
        screen.destroyScreenPanes();
        screen.disposeBattleView();
        world.reset();
        setBattleScreenHost(nullptr);
        app->destroy();
        Application::setInstance(nullptr);
        platform::setClockSource(nullptr);
    }

    Battle& battle() { return world->battle; }
    Battlefield& map() { return *world->battle.battlefield; }
    BattleScreenState& state() { return map().battleScreen; }
    BattleView& view() { return *screen.view(); }
    /// Makes the view, as the battle screen opens.
    void openView() {
        battle().createBattleView();
        ASSERT_NE(screen.view(), nullptr);
        pump();
    }
    Unit* add(int32_t category, int32_t type, int32_t country, float x, float y) {
        Unit* unit = world->add(category, type, country, x, y);
        unit->active = 1;
        return unit;
    }
    Unit* squad(float x, float y, int32_t country = kGerman) {
        return add(kCategoryInfantry, kRifleSquad, country, x, y);
    }
    /// Where a map point shows in the view (the view lies at the screen's top left).
    std::pair<int, int> onScreen(float x, float y) {
        int32_t sx = 0, sy = 0;
        EXPECT_TRUE(screen.projectToView(x, y, map().groundElevationAt(x, y) + 0.8f, sx, sy));
        return {sx, sy};
    }
    std::pair<int, int> onScreen(const Unit& unit) { return onScreen(unit.x, unit.y); }

    void pump(int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            app->pumpOnce();
        }
    }
    void pumpAll() {
        while (window->queuedEvents() > 0) {
            app->pumpOnce();
        }
        app->pumpOnce();
    }
    void press(int x, int y, bool right = false, bool shift = false, bool control = false) {
        using platform::EventKind;
        window->queueMouse(right ? EventKind::RightDown : EventKind::LeftDown, x, y, shift, control);
        pumpAll();
    }
    void release(int x, int y, bool right = false) {
        using platform::EventKind;
        window->queueMouse(right ? EventKind::RightUp : EventKind::LeftUp, x, y);
        pumpAll();
    }
    void click(int x, int y, bool right = false, bool shift = false, bool control = false) {
        press(x, y, right, shift, control);
        release(x, y, right);
    }
    void doubleClick(int x, int y) {
        using platform::EventKind;
        window->queueMouse(EventKind::LeftDoubleClick, x, y);
        window->queueMouse(EventKind::LeftUp, x, y);
        pumpAll();
    }
    void type(uint8_t letter) {
        window->queueCharacter(letter);
        pumpAll();
    }
    /// A key as the window passes it: an arrow code 1-4, an Alt character or a character (of the keypad).
    void typeKey(uint8_t key, bool alt, bool keypad) {
        platform::Event event;
        event.kind = key >= 1 && key <= 4 ? platform::EventKind::ArrowKey
                     : alt                ? platform::EventKind::AltCharacter
                                          : platform::EventKind::Character;
        event.key = key;
        event.keypad = keypad;
        window->queue(event);
        pumpAll();
    }
    int32_t mode() const { return shell.orderMode(); }

    platform::ManualClock clock;
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;
    ScreenGame* game = nullptr;
    BattleScreen screen;
    ScreenShell shell;
    TestScene scene;
    std::unique_ptr<battletest::BattleOnFlatMap> world;
};

}  // namespace screentest
