#pragma once
// The real battle for the battle's tests: the fixture unit tables loaded and a flat map of 20 m tiles.
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "units/FakeUnitBattle.h"
#include "units/UnitFactory.h"
#include "units/Unit.h"

namespace battletest {

/// Fixture rows.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kSherman = 10;
/// Countries: 0 American, 6 German.
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;

using unittest::FixtureTables;

/// A battle over a flat map of the size in tiles, with the fixture tables.
class BattleOnFlatMap {
public:
    explicit BattleOnFlatMap(int32_t widthTiles = 6, int32_t heightTiles = 6) {
        battle.battlefield = new Battlefield;
        maptest::flatBuiltMap(*battle.battlefield, widthTiles, heightTiles);
    }

    /// A new unit of the category, type row and country at a point in the unit list; hands it back.
    Unit* add(int32_t category, int32_t type, int32_t country, float x, float y) {
        Unit* unit = createUnit(category, type, country, 2);
        unit->x = x;
        unit->y = y;
        battle.units.append(unit);
        return unit;
    }

    FixtureTables tables;
    Battle battle;
};

/// A game shell the test sets, installed for its lifetime.
class FakeShell : public BattleShell {
public:
    FakeShell() { setBattleShell(this); }
    ~FakeShell() override { setBattleShell(nullptr); }
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    int32_t sidePlayed() const override { return side; }
    int32_t gameType() const override { return game; }
    int32_t turnMode() const override { return kOneMachineTurns; }
    int32_t orderMode() const override { return mode; }
    void setOrderMode(int32_t newMode) override { mode = newMode; }
    int32_t soundOption() const override { return 2; }
    int32_t fogOfWarOption() const override { return fog; }
    void setFogOfWarOption(int32_t option) override { fog = option; }
    int32_t pathsAndTargetsOption() const override { return 0; }
    bool operationLoaded() const override { return operation; }
    void setScenarioName(std::string_view name) override { (void)name; }
    void showCursor(bool show) override { cursorShown = show; }
    void redraw() override { ++redraws; }

    int32_t side = 0;
    int32_t game = kOnePlayerGame;
    int32_t mode = kOrderNone;
    int32_t fog = 2;
    bool operation = false;
    bool cursorShown = true;
    int32_t redraws = 0;
};

}  // namespace battletest
