// The battle view as the player sees it, over the minute benchmark's 2 km map and its 2 x 100 units, drawn
// by the battle screen's test scene on the headless raster device at 640 x 480, 1024 x 768 and 1280 x 1024:
// whole frames (the view's scene, its overlays and status line, the present), one of them with the process
// pinned to one core; the view's drawing against the scene drawn alone in the same frame; a click that
// selects a unit (the press, its two pick passes and the ground point); and the command menu of a
// 200-unit selection, every member's commands merged. The battle screen's frames add the bottom bar with
// its unit panel and every unit's orders (20 waypoints and a labelled target line each, as the paths and
// targets option 3 shows them), drawn as plain lines by the test scene's stand-in for the ribbons; the
// orders' frame is set against the same frame without orders, the unit panel's drawing is timed alone, and
// the opening of the screen's panes with their pictures.
// The unit information window with the fullest vehicle sheet of the played side is drawn alone and in
// whole frames of the battle screen.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/Application.h"
#include "app/AppFixture.h"
#include "battle/Battle.h"
#include "battle/BattleFixtures.h"
#include "battle/screen/BattleScreen.h"
#include "battle/screen/BattleView.h"
#include "battle/screen/CommandMenu.h"
#include "battle/screen/PlainLineScene.h"
#include "battle/screen/TestScene.h"
#include "battle/screen/UnitPanel.h"
#include "engine/PictureCache.h"
#include "platform/Files.h"
#include "battle/screen/UnitInfoSheet.h"
#include "battle/screen/UnitInfoWindow.h"
#include "bench/common/BenchmarkRun.h"
#include "bench/minute/MinuteForces.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/HeadlessWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kUnitsASide = 100;
constexpr int32_t kWaypointsEach = 20;

/// The test scene, and with orders on every unit's path and labelled target line after it, as the unit pass
/// draws them under the paths and targets option 3 for the units that take orders.
class OrdersScene : public screentest::TestScene {
public:
    void drawScene(Battlefield& map) override {
        screentest::TestScene::drawScene(map);
        Battle* battle = Battle::instance();
        if (!orders || battle == nullptr) {
            return;
        }
        for (int32_t i = 0; i < battle->units.count(); ++i) {
            Unit* unit = battle->units.get<Unit>(i);
            if (unit->canTakeOrders()) {
                unit->drawWaypointPath();
                unit->drawTargetLine(true);
            }
        }
    }
    bool orders = false;
};

/// Every unit gets a zig-zag path of 20 waypoints ahead of it and the enemy of its place as its target.
void giveOrders(Battle& battle) {
    const int32_t count = battle.units.count();
    for (int32_t i = 0; i < count; ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        unit->waypointCount = kWaypointsEach;
        const float ahead = unit->sideNumber() == 0 ? 1.0f : -1.0f;
        for (int32_t w = 0; w < kWaypointsEach; ++w) {
            Waypoint& point = unit->waypoints[static_cast<size_t>(w)];
            point = {};
            point.x = unit->x + static_cast<float>(w % 2 == 0 ? 6 : -6);
            point.y = unit->y + ahead * 8.0f * static_cast<float>(w + 1);
            point.groundHeight = battle.battlefield->groundElevationAt(point.x, point.y);
            point.moveKind = w == kWaypointsEach - 1 ? 9 : w % 5;
            point.linkState = w == kWaypointsEach - 2 ? 3 : 2;
        }
        Unit* enemy = battle.units.get<Unit>((i + count / 2) % count);
        unit->target = enemy->sideNumber() != unit->sideNumber() ? enemy : nullptr;
    }
}

void clearOrders(Battle& battle) {
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        unit->waypointCount = 0;
        unit->target = nullptr;
    }
}

/// The game of the benchmark: it asks for the raster device at its size, as an accepted earlier run did.
class ViewGame : public AppDelegate {
public:
    ViewGame(uint32_t width, uint32_t height) : width_(width), height_(height) {}
    void getSettings(SettingsBlock& settings) override { settings = acceptedSettings(width_, height_); }

private:
    uint32_t width_;
    uint32_t height_;
};

/// The application at one size in 3-D with the minute's battle on its screen, the camera at level 3 behind
/// the American line looking toward the map's middle.
class ViewRig {
public:
    ViewRig(uint32_t width, uint32_t height) {
        platform::setClockSource(&clock);
        app = new Application;
        Application::setInstance(app);
        auto window = std::make_unique<platform::HeadlessWindow>(1280, 1024);
        ok = app->init(std::move(window), [] { return std::make_unique<platform::HeadlessAudioOutput>(); });
        if (!ok) {
            return;
        }
        app->startGame(new ViewGame(width, height));
        app->pumpOnce();
        setBattleScreenHost(&screen);
        bench::minute::loadTables();
        bench::minute::buildMap(battle);
        bench::minute::deployForces(battle, kUnitsASide);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            battle.units.get<Unit>(i)->active = 1;  // on the map, as the battle's start leaves them
        }
        shell.fog = 0;
        // Behind the American line's first unit, looking over it toward the map's middle.
        battle.battlefield->cameras[0] = battle.startingCamera(0);
        battle.battlefield->cameras[0].viewpointLevel = 3;
        app->set3DMode(true);
        app->pictureCache()->setFolder(platform::gamePath(VELMORA_PROGRAM_FOLDER) + "\\");
        battle.createBattleView();
        app->pumpOnce();
        ok = screen.view() != nullptr && app->screenWidth() == static_cast<int32_t>(width) &&
             app->screenHeight() == static_cast<int32_t>(height);
    }
    ~ViewRig() {
        // The battle's pictures go while the application that made them lives.
        battle.closeBattleScreen(false);
        battle.pageButtonPicture.reset();
        screen.disposeBattleView();
        setBattleScreenHost(nullptr);
        app->destroy();
        Application::setInstance(nullptr);
        platform::setClockSource(nullptr);
    }
    ViewRig(const ViewRig&) = delete;
    ViewRig& operator=(const ViewRig&) = delete;

    /// One whole frame as the main loop draws it.
    void frame() {
        screen.view()->invalidate();
        app->redraw();
    }
    /// The view's drawing between the renderer's frame brackets: scene, overlays and status line.
    void viewDrawing() {
        Renderer3D* r = Renderer3D::instance();
        r->beginFrame();
        app->rootView()->drawTree();
        r->endFrame();
    }
    /// The scene alone in the same brackets, projected as the view projects it.
    void sceneAlone() {
        Renderer3D* r = Renderer3D::instance();
        r->beginFrame();
        screen.drawScene();
        r->endFrame();
    }

    /// The battle screen's bottom bar on or off, with every unit's orders drawn or not.
    void showScreen(bool bar, bool orders) {
        if (bar != screen.bar().exists()) {
            if (bar) {
                battle.layOutBattleScreen();
            } else {
                battle.closeBattleScreen(true);
            }
        }
        scene.orders = orders;
        // The view's own benchmarks keep the units without orders.
        if (bar) {
            giveOrders(battle);
        } else {
            clearOrders(battle);
        }
    }

    platform::ManualClock clock;
    Application* app = nullptr;
    bool ok = false;
    battletest::FakeShell shell;
    BattleScreen screen;
    OrdersScene scene;
    screentest::PlainLineScene lines;
    Battle battle;
};

/// The rig of the size, made once: the tables and the map are the run's.
ViewRig& rig(uint32_t width, uint32_t height) {
    static std::unique_ptr<ViewRig> made;
    if (made == nullptr || made->app->screenWidth() != static_cast<int32_t>(width) ||
        made->app->screenHeight() != static_cast<int32_t>(height)) {
        made.reset();
        made = std::make_unique<ViewRig>(width, height);
    }
    return *made;
}

/// The rig of the size with its view open; null, the run marked failed, when the application cannot open it.
ViewRig* openedRig(benchmark::State& state, uint32_t width, uint32_t height) {
    ViewRig& r = rig(width, height);
    if (!r.ok) {
        state.SkipWithError("the application did not open the battle view at the size");
        return nullptr;
    }
    return &r;
}

/// The first unit of the side the player commands.
Unit* firstOfPlayedSide(Battle& battle) {
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        if (Unit* unit = battle.units.get<Unit>(i); unit->sideNumber() == battle.playedSide()) {
            return unit;
        }
    }
    return nullptr;
}

/// Pins the process to the core it runs on for its lifetime, then lets it run anywhere again.
class OneCore {
public:
    OneCore() {
        pinned_ = sched_getaffinity(0, sizeof(all_), &all_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pinned_ = pinned_ && sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~OneCore() {
        if (pinned_) {
            sched_setaffinity(0, sizeof(all_), &all_);
        }
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    bool pinned() const { return pinned_; }

private:
    cpu_set_t all_{};
    bool pinned_ = false;
};

void frames(benchmark::State& state, uint32_t width, uint32_t height) {
    ViewRig* rigged = openedRig(state, width, height);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    const int64_t drawn = r.scene.frames;
    for (auto _ : state) {
        r.frame();
    }
    if (r.scene.frames - drawn != state.iterations()) {
        state.SkipWithError("a frame did not draw the scene");
    }
}

void BM_Frame640(benchmark::State& state) {
    frames(state, 640, 480);
}
void BM_Frame1024(benchmark::State& state) {
    frames(state, 1024, 768);
}
void BM_Frame1024OneCore(benchmark::State& state) {
    OneCore pin;
    if (!pin.pinned()) {
        state.SkipWithError("the process cannot be pinned to one core");
        return;
    }
    frames(state, 1024, 768);
}
void BM_Frame1280(benchmark::State& state) {
    frames(state, 1280, 1024);
}
/// Whole frames of the battle screen: the bar, its panel showing the selected unit, every unit's orders.
void screenFrames(benchmark::State& state, uint32_t width, uint32_t height) {
    ViewRig* rigged = openedRig(state, width, height);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    r.showScreen(true, true);
    r.battle.selectUnit(firstOfPlayedSide(r.battle));
    const int64_t lines = r.lines.lines;
    frames(state, width, height);
    if (r.lines.lines == lines) {
        state.SkipWithError("no order was drawn");
    }
    state.counters["ribbons"] = static_cast<double>(r.lines.lines - lines) / static_cast<double>(state.iterations());
    r.battle.selectUnit(nullptr);
    r.showScreen(false, false);
}

void BM_ScreenFrame1024OneCore(benchmark::State& state) {
    OneCore pin;
    if (!pin.pinned()) {
        state.SkipWithError("the process cannot be pinned to one core");
        return;
    }
    screenFrames(state, 1024, 768);
}
void BM_ScreenFrame1280(benchmark::State& state) {
    screenFrames(state, 1280, 1024);
}

/// The battle screen's frame with every unit's orders and without, alternated at 1024 x 768; the counters
/// are each one's mean milliseconds.
void BM_OrdersAgainstNone(benchmark::State& state) {
    ViewRig* rigged = openedRig(state, 1024, 768);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    r.showScreen(true, false);
    double with = 0.0, without = 0.0;
    for (auto _ : state) {
        const auto a = Clock::now();
        r.scene.orders = true;
        r.frame();
        const auto b = Clock::now();
        r.scene.orders = false;
        r.frame();
        const auto c = Clock::now();
        with += std::chrono::duration<double, std::milli>(b - a).count();
        without += std::chrono::duration<double, std::milli>(c - b).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["orders_ms"] = with / n;
    state.counters["none_ms"] = without / n;
    r.showScreen(false, false);
}

/// The unit panel's own drawing of a selected squad.
void BM_UnitPanelDraw(benchmark::State& state) {
    ViewRig* rigged = openedRig(state, 1024, 768);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    r.showScreen(true, false);
    r.battle.selectUnit(firstOfPlayedSide(r.battle));
    UnitPanel& panel = *r.screen.bar().unitPanel;
    for (auto _ : state) {
        panel.draw();
    }
    if (panel.summaryShown()) {
        state.SkipWithError("the panel did not show the unit");
    }
    r.battle.selectUnit(nullptr);
    r.showScreen(false, false);
}

/// The screen's panes opening: the bar with its 69 panel pictures and the units' icons, and the battle view
/// with the 42 menu pictures.
void BM_ScreenOpenPanes(benchmark::State& state) {
    ViewRig* rigged = openedRig(state, 1024, 768);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    r.battle.closeBattleScreen(false);
    bool loaded = true;
    for (auto _ : state) {
        r.battle.createBattleView();
        r.battle.layOutBattleScreen();
        state.PauseTiming();
        loaded = loaded && r.screen.bar().unitPanel->picture(1000) != nullptr &&
                 r.screen.menuPicture(BattleScreen::kItemLabels) != nullptr;
        r.battle.closeBattleScreen(false);
        state.ResumeTiming();
    }
    r.battle.createBattleView();
    if (!loaded) {
        state.SkipWithError("the panes' pictures did not load");
    }
}

BENCHMARK(BM_ScreenFrame1024OneCore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScreenFrame1280)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OrdersAgainstNone)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_UnitPanelDraw)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScreenOpenPanes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Frame640)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame1024)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame1024OneCore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame1280)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The view's drawing and the scene alone, alternated frame by frame at 1024 x 768 so that both meet the
/// same machine; the counters are each one's mean milliseconds.
void BM_ViewAgainstScene(benchmark::State& state) {
    ViewRig* rigged = openedRig(state, 1024, 768);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    // A selected unit and the status line: the view's overlays are drawn too.
    r.battle.selectUnit(firstOfPlayedSide(r.battle));
    r.screen.lockViewOn(r.battle.selectedUnit);
    double view = 0.0, scene = 0.0;
    for (auto _ : state) {
        const auto a = Clock::now();
        r.viewDrawing();
        const auto b = Clock::now();
        r.sceneAlone();
        const auto c = Clock::now();
        view += std::chrono::duration<double, std::milli>(b - a).count();
        scene += std::chrono::duration<double, std::milli>(c - b).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["view_ms"] = view / n;
    state.counters["scene_ms"] = scene / n;
    r.screen.lockViewOn(nullptr);
    r.battle.selectUnit(nullptr);
}
BENCHMARK(BM_ViewAgainstScene)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// A press on a unit of the played side that stands in the view: the press picks the unit, then the ground.
void BM_SelectionClick(benchmark::State& state) {
    ViewRig* rigged = openedRig(state, 1024, 768);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    Unit* target = nullptr;
    int32_t x = 0, y = 0;
    BattleView& view = *r.screen.view();
    for (int32_t i = 0; i < r.battle.units.count() && target == nullptr; ++i) {
        Unit* unit = r.battle.units.get<Unit>(i);
        int32_t sx = 0, sy = 0;
        if (unit->sideNumber() == r.battle.playedSide() &&
            r.screen.projectToView(unit->x, unit->y, r.battle.battlefield->groundElevationAt(unit->x, unit->y) + 0.8f,
                                   sx, sy) &&
            sx > 20 && sy > 20 && sx < view.width() - 20 && sy < view.height() - 20) {
            target = unit;
            x = sx;
            y = sy;
        }
    }
    if (target == nullptr) {
        state.SkipWithError("no unit of the played side stands in the view");
        return;
    }
    bool selected = true;
    for (auto _ : state) {
        r.battle.selectUnit(nullptr);
        view.mouseDown(x, y, false, false, false);
        view.mouseUp(x, y, false);
        selected = selected && r.battle.selectedUnit == target;
    }
    if (!selected) {
        state.SkipWithError("the click did not select the unit under it");
    }
    r.battle.selectUnit(nullptr);
}
BENCHMARK(BM_SelectionClick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The menu of a selection of every unit, 200 of them: each member's commands are merged into it.
void BM_CommandMenuOpen200(benchmark::State& state) {
    ViewRig* rigged = openedRig(state, 1024, 768);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    for (int32_t i = 0; i < r.battle.units.count(); ++i) {
        r.battle.units.get<Unit>(i)->groupMark = 2;
    }
    r.battle.selectUnit(firstOfPlayedSide(r.battle));
    r.battle.multiSelection = 1;
    bool opened = true;
    for (auto _ : state) {
        r.screen.toggleUnitCommandMenu(false);
        state.PauseTiming();
        opened = opened && r.screen.openMenu() != nullptr;
        r.screen.closeCommandMenu();
        state.ResumeTiming();
    }
    if (!opened) {
        state.SkipWithError("the menu did not open");
    }
    for (int32_t i = 0; i < r.battle.units.count(); ++i) {
        r.battle.units.get<Unit>(i)->groupMark = 0;
    }
    r.battle.multiSelection = 0;
    r.battle.selectUnit(nullptr);
    state.counters["members"] = r.battle.units.count();
}
BENCHMARK(BM_CommandMenuOpen200)->Unit(benchmark::kMillisecond)->MinTime(1.0);

/// The vehicle of the played side whose data sheet has the most lines, selected, its information window
/// open; false when none is or the window does not open.
bool openFullestVehicleSheet(ViewRig& r) {
    Unit* fullest = nullptr;
    size_t most = 0;
    for (int32_t i = 0; i < r.battle.units.count(); ++i) {
        Unit* unit = r.battle.units.get<Unit>(i);
        if (unit->sideNumber() != r.battle.playedSide() || unit->category != kCategoryVehicle) {
            continue;
        }
        if (const size_t lines = unitInfoLines(*unit, false).size(); lines > most) {
            fullest = unit;
            most = lines;
        }
    }
    if (fullest == nullptr) {
        return false;
    }
    r.battle.selectUnit(fullest);
    if (r.screen.infoWindow() == nullptr) {
        r.screen.toggleUnitInfoWindow();
    }
    return r.screen.infoWindow() != nullptr && r.screen.infoWindow()->unit() == fullest;
}

void closeInfoWindow(ViewRig& r) {
    if (r.screen.infoWindow() != nullptr) {
        r.screen.toggleUnitInfoWindow();
    }
    r.battle.selectUnit(nullptr);
}

/// The window's own drawing between the renderer's frame brackets.
void BM_InfoWindowDraw(benchmark::State& state) {
    ViewRig* rigged = openedRig(state, 1024, 768);
    if (rigged == nullptr) {
        return;
    }
    ViewRig& r = *rigged;
    if (!openFullestVehicleSheet(r)) {
        state.SkipWithError("no vehicle's information window opened");
        return;
    }
    UnitInfoWindow& window = *r.screen.infoWindow();
    state.counters["lines"] = static_cast<double>(unitInfoLines(*window.unit(), false).size());
    Renderer3D* renderer = Renderer3D::instance();
    for (auto _ : state) {
        renderer->beginFrame();
        window.drawTree();
        renderer->endFrame();
    }
    closeInfoWindow(r);
}
BENCHMARK(BM_InfoWindowDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

/// Whole frames of the battle screen (the bar, its panel, every unit's orders) with the window open.
void infoFrames(benchmark::State& state, uint32_t width, uint32_t height) {
    ViewRig* rigged = openedRig(state, width, height);
    if (rigged == nullptr) {
        return;
    }
    rigged->showScreen(true, true);
    if (openFullestVehicleSheet(*rigged)) {
        frames(state, width, height);
    } else {
        state.SkipWithError("no vehicle's information window opened");
    }
    closeInfoWindow(*rigged);
    rigged->showScreen(false, false);
}
void BM_FrameInfo1024OneCore(benchmark::State& state) {
    OneCore pin;
    if (!pin.pinned()) {
        state.SkipWithError("the process cannot be pinned to one core");
        return;
    }
    infoFrames(state, 1024, 768);
}
void BM_FrameInfo1280(benchmark::State& state) {
    infoFrames(state, 1280, 1024);
}
BENCHMARK(BM_FrameInfo1024OneCore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameInfo1280)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        const auto perSecond = [&](const char* name) { return bench::ratio(1.0, m.secondsPerIteration(name)); };
        return std::vector<bench::Goal>{
            {"goal: battle_view_frame_one_core = %.1f fps, target >= 60", perSecond("BM_Frame1024OneCore")},
            {"goal: battle_view_frame_machine = %.1f fps, target >= 60", perSecond("BM_Frame1280")},
            {"goal: battle_view_to_scene_alone = %.3f x, target <= 1.05",
             bench::ratio(m.counter("BM_ViewAgainstScene", "view_ms"), m.counter("BM_ViewAgainstScene", "scene_ms"))},
            {"goal: selection_click = %.3f ms, target < 16.7", bench::scaled(m.secondsPerIteration("BM_SelectionClick"), 1e3)},
            {"goal: command_menu_open_200 = %.3f ms, target < 2",
             bench::scaled(m.secondsPerIteration("BM_CommandMenuOpen200"), 1e3)},
            {"goal: battle_screen_frame_one_core = %.1f fps, target >= 60", perSecond("BM_ScreenFrame1024OneCore")},
            {"goal: battle_screen_frame_machine = %.1f fps, target >= 60", perSecond("BM_ScreenFrame1280")},
            {"goal: all_orders_to_no_orders = %.3f x, target <= 1.15",
             bench::ratio(m.counter("BM_OrdersAgainstNone", "orders_ms"), m.counter("BM_OrdersAgainstNone", "none_ms"))},
            {"goal: unit_panel_draw = %.3f ms, target < 0.5", bench::scaled(m.secondsPerIteration("BM_UnitPanelDraw"), 1e3)},
            {"goal: screen_open_panes = %.3f ms, target < 50",
             bench::scaled(m.secondsPerIteration("BM_ScreenOpenPanes"), 1e3)},
            {"goal: info_window_draw = %.3f ms, target < 1", bench::scaled(m.secondsPerIteration("BM_InfoWindowDraw"), 1e3)},
            {"goal: battle_screen_frame_info_one_core = %.1f fps, target >= 60", perSecond("BM_FrameInfo1024OneCore")},
            {"goal: battle_screen_frame_info_machine = %.1f fps, target >= 60", perSecond("BM_FrameInfo1280")},
        };
    });
}
