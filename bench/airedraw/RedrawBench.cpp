// The computer's plan as the player waits for it: the application on a real SDL window at 1024 x 768 (run
// under Xvfb), the battle view of the minute benchmark's battle (2 km map, 100 units a side) drawn by the
// game's scene with the "Computer Player Thinking..." pane over it, and one orders phase planned for the
// Germans on three objectives after a computed minute, attacking and defending. Each redraw the plan asks
// for is the application's whole frame, timed; the share is the redraws' time of the plan's whole wait.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "ai/ComputerPlanner.h"
#include "app/AppFixture.h"
#include "app/Application.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleFixtures.h"
#include "battle/VictoryFlag.h"
#include "battle/screen/BattleScreen.h"
#include "battle/screen/BattleView.h"
#include "bench/common/Goals.h"
#include "bench/minute/MinuteForces.h"
#include "map/Battlefield.h"
#include "platform/AudioOutput.h"
#include "platform/Window.h"
#include "scene/SceneFrame.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kComputer = 1;  // the Germans
constexpr int32_t kUnitsASide = 100;
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The game of the benchmark: it asks for the raster device at the pane's size.
class RedrawGame : public AppDelegate {
public:
    void getSettings(SettingsBlock& settings) override { settings = acceptedSettings(kWidth, kHeight); }
};

/// The game shell's redraw (the application's frame), each one timed.
class TimedShell : public battletest::FakeShell {
public:
    void redraw() override {
        ++redraws;
        const auto start = Clock::now();
        if (Application* app = Application::instance()) {
            app->redraw();
        }
        seconds += secondsSince(start);
    }
    double seconds = 0.0;
};

/// The application on its SDL window with the minute's battle in its view, the camera at level 3 behind the
/// American line; not opened when there is no display.
class RedrawRig {
public:
    RedrawRig() {
        app = new Application;
        Application::setInstance(app);
        opened = app->init(platform::createSdlWindow(),
                           [] { return std::make_unique<platform::HeadlessAudioOutput>(); });
        if (!opened) {
            return;
        }
        app->startGame(new RedrawGame);
        app->pumpOnce();
        setBattleScreenHost(&screen);
        bench::minute::loadTables();
        bench::minute::buildMap(battle);
        bench::minute::deployForces(battle, kUnitsASide);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* unit = battle.units.get<Unit>(i);
            unit->active = 1;        // on the map, as the battle's start leaves them
            unit->spottedLevel = 4;  // seen by the enemy, so that the targets are there to choose
        }
        shell.fog = 0;
        battle.battlefield->cameras[0] = battle.startingCamera(0);
        battle.battlefield->cameras[0].viewpointLevel = 3;
        app->set3DMode(true);
        battle.createBattleView();
        app->pumpOnce();
        shown = screen.view() != nullptr && app->screenWidth() == static_cast<int32_t>(kWidth) &&
                app->screenHeight() == static_cast<int32_t>(kHeight);
    }
    ~RedrawRig() {
        if (opened) {
            screen.disposeBattleView();
            setBattleScreenHost(nullptr);
        }
        app->destroy();
        Application::setInstance(nullptr);
    }
    RedrawRig(const RedrawRig&) = delete;
    RedrawRig& operator=(const RedrawRig&) = delete;

    Application* app = nullptr;
    bool opened = false;
    bool shown = false;
    TimedShell shell;
    BattleScreen screen;
    BattleScene scene;
    Battle battle;
};

struct PlanFigures {
    double total = 0.0;
    double redraws = 0.0;
    int32_t count = 0;
};

/// One orders phase planned for the computer's side; its orders are cleared again for the next.
PlanFigures planOnce(RedrawRig& rig, bool computerAttacks) {
    Battle& battle = rig.battle;
    battle.attacker = computerAttacks ? kComputer : 1 - kComputer;
    battle.computerPlanState.reset();
    battle.computerGroups[kComputer].reset();
    ComputerPlanner planner;
    battle.setupPhase = 1;
    planner.planTurn(battle, kComputer);
    battle.setupPhase = 0;
    rig.shell.seconds = 0.0;
    rig.shell.redraws = 0;
    const auto start = Clock::now();
    planner.planTurn(battle, kComputer);
    PlanFigures figures{secondsSince(start), rig.shell.seconds, rig.shell.redraws};
    std::printf("plan %s: %.3f s, %d redraws in %.3f s (%.2f ms each)\n",
                computerAttacks ? "attacking" : "defending", figures.total, figures.count, figures.redraws,
                figures.count > 0 ? figures.redraws * 1000.0 / figures.count : 0.0);
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        if (Unit* unit = battle.units.get<Unit>(i); unit->sideNumber() == kComputer) {
            unit->clearOrders();
        }
    }
    return figures;
}

}  // namespace

int main() {
    std::optional<double> share;
    {
        RedrawRig rig;
        if (!rig.opened) {
            std::printf("no display (run under xvfb-run)\n");
        } else if (!rig.shown) {
            std::printf("the battle view did not open at %ux%u\n", kWidth, kHeight);
        } else {
            Battle& battle = rig.battle;
            for (int32_t i = 0; i < battle.units.count(); ++i) {
                if (Unit* unit = battle.units.get<Unit>(i); unit->sideNumber() != kComputer) {
                    unit->selectTarget(true);
                }
            }
            battle.flags.clear(true);
            for (const float x : {600.0f, 1000.0f, 1400.0f}) {
                battle.flags.append(new VictoryFlag(x, 1000.0f, kLargeFlag));
            }
            battle.computeActionPhase(true);
            battle.events.clear();
            seedRandom(59);
            int32_t computerUnits = 0;
            for (int32_t i = 0; i < battle.units.count(); ++i) {
                computerUnits += battle.units.get<Unit>(i)->sideNumber() == kComputer ? 1 : 0;
            }
            std::printf("%d computer units, the pane at %ux%u\n", computerUnits, kWidth, kHeight);
            const PlanFigures attacking = planOnce(rig, true);
            const PlanFigures defending = planOnce(rig, false);
            // The view's whole frame without the pane, for the split: what a redraw costs with nothing
            // planned.
            constexpr int32_t kFrames = 50;
            const auto start = Clock::now();
            for (int32_t k = 0; k < kFrames; ++k) {
                rig.screen.view()->invalidate();
                rig.app->redraw();
            }
            std::printf("the battle view's frame alone: %.2f ms (the scene %s)\n",
                        secondsSince(start) * 1000.0 / kFrames,
                        rig.scene.sceneDrawn() ? "drawn" : "not drawn");
            const double total = attacking.total + defending.total;
            if (total > 0.0) {
                share = 100.0 * (attacking.redraws + defending.redraws) / total;
            }
        }
    }
    bench::printGoals({
        {"goal: plan_redraw_share = %.1f %, target <= 10", share},
    });
    return 0;
}
