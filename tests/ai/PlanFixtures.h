#pragma once
// The computer player's tests: a one-player battle over a flat map with the planner installed, a game
// shell that notes what the viewer sees at each redraw, and plan steps that note what they were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "ai/ComputerPlanner.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "ai/ProgressPane.h"
#include "battle/BattleFixtures.h"
#include "battle/ForceGroup.h"
#include "battle/TurnDoubles.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "units/UnitServices.h"

namespace aitest {

using battletest::kAmerican;
using battletest::kGerman;
using battletest::kRifleSquad;
using battletest::kSherman;

/// Fixture rows beside the battle's own: infantry, then vehicles.
constexpr int32_t kPlatoonHq = 1;
constexpr int32_t kAtGun = 5;
constexpr int32_t kSniperTeam = 6;  ///< its fixture row serves a mortar
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kMortar = 17;
constexpr int32_t kObserver = 28;
constexpr int32_t kFastCrew = 40;
constexpr int32_t kPanther = 6;
constexpr int32_t kJeep = 43;
constexpr int32_t kPillbox = 142;

/// A one-player game of the Axis at one machine: each redraw notes the side whose view it draws.
class PlanShell : public battletest::TurnShell {
public:
    PlanShell() : TurnShell(kOnePlayerGame, kOneMachineTurns, 0) {}
    void redraw() override { viewsAtRedraw.push_back(unitServices().viewingSide()); }
    int32_t fogOfWarOption() const override { return fog; }
    int32_t computerSetupOption() const override { return setupOption; }
    std::vector<int32_t> viewsAtRedraw;
    int32_t fog = 2;
    int32_t setupOption = 1;  ///< "Free to Place Units"
};

/// Plan steps that note each call with the viewing side and the progress then, and run the test's work.
class NotingSteps : public PlanSteps {
public:
    struct Call {
        std::string step;
        int32_t viewingSide;
        float progress;
    };
    void deployComputerSide(PlanContext& c) override { note("deploy", c); }
    void gatherUngroupedUnits(PlanContext& c) override { note("gather", c); }
    void assignObjectives(PlanContext& c) override { note("assign", c); }
    void planGroupOrders(PlanContext& c, ForceGroup&) override { note("orders", c); }
    void spreadDestinations(PlanContext& c) override { note("spread", c); }
    void planAreaFire(PlanContext& c) override { note("areaFire", c); }

    std::vector<Call> calls;
    std::function<void(const std::string&, PlanContext&)> work;

private:
    void note(const std::string& step, PlanContext& c) {
        calls.push_back({step, unitServices().viewingSide(), c.progress->progress()});
        if (work) {
            work(step, c);
        }
    }
};

/// A battle of the fixture tables over a flat map, the Allies attacking, with the planner installed.
class PlannedBattle {
public:
    explicit PlannedBattle(int32_t widthTiles = 20, int32_t heightTiles = 20, PlanSteps* steps = nullptr)
        : on(widthTiles, heightTiles), planner(steps) {
        setComputerPlayer(&planner);
        on.battle.setupPhase = 0;
    }
    ~PlannedBattle() { setComputerPlayer(nullptr); }
    PlannedBattle(const PlannedBattle&) = delete;
    PlannedBattle& operator=(const PlannedBattle&) = delete;

    Unit* add(int32_t category, int32_t type, int32_t country, float x, float y) {
        Unit* unit = on.add(category, type, country, x, y);
        unit->active = 1;
        return unit;
    }
    Battle& battle() { return on.battle; }
    /// A plan context for the side outside a plan.
    PlanContext context(int32_t side) { return PlanContext{on.battle, side, sideAttacks(on.battle, side), nullptr}; }

    PlanShell shell;
    battletest::BattleOnFlatMap on;
    ComputerPlanner planner;
};

/// Gives the tiles from (x0, y0) to (x1, y1), both included, the setup zone.
inline void paintZone(Battlefield& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t zone) {
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t y = y0; y <= y1; ++y) {
            if (MapTile* tile = map.tileAt(x, y)) {
                tile->zone = zone;
            }
        }
    }
}

/// Takes every tile out of the setup zones that a new map lays on its sides.
inline void clearZones(Battlefield& map) {
    paintZone(map, 0, 0, map.tilesX - 1, map.tilesY - 1, 0);
}

/// A battle on a 600 m map whose Allies (side 1) have objectives on the flags given and an empty group list,
/// on turn 1 of 10.
struct ObjectiveBattle {
    explicit ObjectiveBattle(std::initializer_list<std::array<float, 2>> flagsAt, int32_t attacker = 1)
        : on(30, 30) {
        on.battle().attacker = attacker;
        on.battle().turnCount = 10;
        on.battle().turn = 1;
        on.battle().flags.clear(true);
        for (const auto& f : flagsAt) {
            on.battle().flags.append(new VictoryFlag(f[0], f[1], kLargeFlag));
        }
        on.battle().computerGroups[1] = std::make_unique<ForceGroups>();
        PlanContext c = context();
        buildObjectiveGroups(c);
    }
    PlanContext context() { return on.context(1); }
    ObjectiveGroups& objectives() { return *objectivesOf(on.battle(), 1); }
    ForceGroups& groups() { return *on.battle().computerGroups[1]; }
    ForceGroup& addGroup(int32_t state, std::vector<Unit*> units) {
        ForceGroup g;
        g.state = state;
        g.units = std::move(units);
        groups().push_back(std::move(g));
        return groups().back();
    }
    /// The first group that holds the unit; null when none does.
    const ForceGroup* groupWith(const Unit* unit) {
        for (const ForceGroup& g : groups()) {
            if (std::find(g.units.begin(), g.units.end(), unit) != g.units.end()) {
                return &g;
            }
        }
        return nullptr;
    }

    PlannedBattle on;
};

}  // namespace aitest
