#pragma once
// The real battle for the battle's tests: the fixture unit tables loaded and a flat map of 20 m tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// A game shell the test sets, installed for its lifetime; it keeps the scenario name, the cue sounds, the
/// sounds it is asked to load and the animation flag the battle gives it.
class FakeShell : public BattleShell {
public:
    /// One request to load sounds, and how many playbacks the battle had started when it came.
    struct Preload {
        std::vector<std::pair<int32_t, int32_t>> sounds;  ///< number, looping
        uint32_t playbacksStarted = 0;
    };

    FakeShell() { setBattleShell(this); }
    ~FakeShell() override { setBattleShell(nullptr); }
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    int32_t sidePlayed() const override { return side; }
    int32_t gameType() const override { return game; }
    int32_t turnMode() const override { return kOneMachineTurns; }
    int32_t orderMode() const override { return mode; }
    void setOrderMode(int32_t newMode) override { mode = newMode; }
    int32_t soundOption() const override { return sound; }
    int32_t fogOfWarOption() const override { return fog; }
    void setFogOfWarOption(int32_t option) override { fog = option; }
    int32_t pathsAndTargetsOption() const override { return 0; }
    bool operationLoaded() const override { return operation; }
    void setScenarioName(std::string_view name) override { scenario = name; }
    std::string_view scenarioName() const override { return scenario; }
    void showCursor(bool show) override { cursorShown = show; }
    void redraw() override { ++redraws; }
    int32_t positionalVoiceCount() const override { return voices; }
    void playSound(int32_t number, int32_t priority) override { sounds.emplace_back(number, priority); }
    void preloadSounds(std::span<const int16_t> numbers, std::span<const uint8_t> looping) override {
        Preload& preload = preloads.emplace_back();
        EXPECT_EQ(numbers.size(), looping.size());
        for (size_t i = 0; i < std::min(numbers.size(), looping.size()); ++i) {
            preload.sounds.emplace_back(numbers[i], looping[i]);
        }
        if (const Battle* battle = Battle::instance()) {
            preload.playbacksStarted = battle->playbackNumber;
        }
    }
    void setAnimating(bool on) override { animating = on; }

    int32_t side = 0;
    int32_t game = kOnePlayerGame;
    int32_t mode = kOrderNone;
    int32_t sound = 2;  ///< the sound option: 2 every sound
    int32_t fog = 2;
    bool operation = false;
    std::string scenario;
    bool cursorShown = true;
    int32_t redraws = 0;
    int32_t voices = kMostPositionalVoices;
    std::vector<std::pair<int32_t, int32_t>> sounds;  ///< number, priority
    std::vector<Preload> preloads;
    bool animating = true;
};

}  // namespace battletest
