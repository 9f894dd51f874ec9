// How enemy units see and hear a unit over a test map: levels by distance, cover, light and firing, who
// may spot, and the levels rising and falling as a unit walks into sight and out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/ComputationObserver.h"
#include "map/TerrainKind.h"
#include "units/UncachedSight.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr float kRow = 100.0f;
constexpr float kObserverX = 20.0f;
constexpr int32_t kTilesLong = 46;

/// Paves the whole map: nothing under a unit hides any of it.
void pave(FakeUnitBattle& battle) {
    battle.paint(0.0f, 0.0f, battle.map.widthMetres - 1.0f, battle.map.heightMetres - 1.0f, terrain::kPavement);
}

InfantryUnit* newSquad(int32_t country) {
    auto* squad = new InfantryUnit();
    squad->init(kRifleSquad, country, 2, 0.0f, 0.0f, 0.0f);
    return squad;
}

class UnitSighting : public ::testing::Test {
protected:
    /// An open, paved map 920 m long and 200 m wide.
    UnitSighting() : battle(kTilesLong, 10) { pave(battle); }
    /// A German observer at the west end and an American squad d metres east of it.
    void place(float d) {
        observer = battle.add(newSquad(kGerman), kObserverX, kRow);
        watched = battle.add(newSquad(kAmerican), kObserverX + d, kRow);
    }
    /// A wall of heavy building across the row, between the observer and the squad.
    void wallAt(float wallX) { battle.paint(wallX, 0.0f, wallX + 4.0f, 199.0f, terrain::kHeavyFloor); }
    int32_t level() { return watched->enemySpottingLevel(0, nullptr); }

    FixtureTables tables;
    FakeUnitBattle battle;
    InfantryUnit* observer = nullptr;
    InfantryUnit* watched = nullptr;
};

TEST_F(UnitSighting, LevelsFallWithDistanceInTheOpen) {
    // A halted Regular rifle squad (size 1.3) in the open is seen out to about 816 m, fully identified to
    // about 156 m and partly to about 312 m; its notice range of about 25 m is too short to matter.
    struct Case {
        float distance;
        int32_t level;
    };
    for (const Case c : {Case{60.0f, 4}, Case{150.0f, 4}, Case{165.0f, 3}, Case{310.0f, 3}, Case{320.0f, 2},
                         Case{810.0f, 2}, Case{830.0f, 0}}) {
        FakeUnitBattle fresh(kTilesLong, 10);
        pave(fresh);
        auto* eye = fresh.add(newSquad(kGerman), kObserverX, kRow);
        auto* squad = fresh.add(newSquad(kAmerican), kObserverX + c.distance, kRow);
        (void)eye;
        EXPECT_EQ(squad->enemySpottingLevel(0, nullptr), c.level) << c.distance << " m";
    }
}

TEST_F(UnitSighting, RangeOfASquadInTheOpenByHowItMoves) {
    place(100.0f);
    struct Case {
        int32_t mode;
        float range;
    };
    // Regular stealth leaves the ranges as they are (1.1414 - 0.1 x sqrt 2 = 1.0000).
    for (const Case c : {Case{0, 628.81f}, Case{5, 876.92f}, Case{3, 876.92f}, Case{4, 765.51f},
                         Case{6, 442.90f}}) {
        watched->movementMode = c.mode;
        EXPECT_NEAR(watched->sightRangeFor(*observer), c.range, 0.5f) << "mode " << c.mode;
    }
    battle.light = 2;
    watched->movementMode = 5;
    EXPECT_NEAR(watched->sightRangeFor(*observer), 876.92f / 3.0f, 0.5f);
}

TEST_F(UnitSighting, CoverHidesTheSquadButNotItsNoiseUpClose) {
    place(20.0f);
    wallAt(28.0f);
    EXPECT_EQ(watched->sightRangeFor(*observer), 0.0f);
    EXPECT_EQ(level(), 1);  // heard within its notice range, position uncertain
    watched->x = kObserverX + 300.0f;
    EXPECT_EQ(level(), 0);
}

TEST_F(UnitSighting, FiringIsHeardFarAndSeenFurther) {
    place(300.0f);
    wallAt(150.0f);
    EXPECT_EQ(level(), 0);
    watched->recentFiring = 40;  // small arms: heard to 600 m
    EXPECT_EQ(level(), 1);
    watched->x = kObserverX + 650.0f;
    EXPECT_EQ(level(), 0);

    // In the open, firing adds 250 m of sight to an Allied unit: 900 m is now within reach.
    FakeUnitBattle open(kTilesLong, 10);
    open.add(newSquad(kGerman), kObserverX, kRow);
    auto* firing = open.add(newSquad(kAmerican), kObserverX + 890.0f, kRow);
    EXPECT_EQ(firing->enemySpottingLevel(0, nullptr), 0);
    firing->recentFiring = 40;
    EXPECT_EQ(firing->enemySpottingLevel(0, nullptr), 2);
}

TEST_F(UnitSighting, VisibilityLimitAndNight) {
    place(200.0f);
    EXPECT_EQ(level(), 3);
    battle.visibility = 150.0f;
    EXPECT_EQ(level(), 0);
    watched->x = kObserverX + 100.0f;
    EXPECT_EQ(level(), 2);  // within the limit, but the view is too short to identify it
    battle.visibility = 6000.0f;
    watched->x = kObserverX + 200.0f;
    battle.light = 2;
    EXPECT_EQ(level(), 2);
}

TEST_F(UnitSighting, OnlyFightingEnemiesSpot) {
    place(100.0f);
    ASSERT_EQ(level(), 4);
    observer->suppression = 200.0f;  // panic
    EXPECT_EQ(level(), 0);
    observer->suppression = 199.0f;  // still spots, though its eyes reach only a fifth as far
    EXPECT_EQ(level(), 2);
    observer->suppression = 0.0f;
    observer->surrendered = 1;
    EXPECT_EQ(level(), 0);
    observer->surrendered = 0;
    observer->active = 0;
    EXPECT_EQ(level(), 0);
    observer->active = 1;

    // A friend does not spot; a squad that surrendered is spotted by its own former side.
    InfantryUnit* friendly = battle.add(newSquad(kAmerican), kObserverX + 50.0f, kRow);
    EXPECT_EQ(friendly->enemySpottingLevel(0, nullptr), 4);  // by the German observer
    observer->active = 0;
    EXPECT_EQ(friendly->enemySpottingLevel(0, nullptr), 0);
    friendly->surrendered = 1;
    EXPECT_EQ(friendly->enemySpottingLevel(0, nullptr), 4);  // by the American squad
}

TEST_F(UnitSighting, OneGivenEnemyOnly) {
    place(100.0f);
    InfantryUnit* far = battle.add(newSquad(kGerman), kObserverX + 770.0f, kRow);
    EXPECT_EQ(watched->bestEnemySpotting(50.0f, 1.0f, far), 0);
    EXPECT_EQ(watched->bestEnemySpotting(50.0f, 1.0f, observer), 4);
    EXPECT_EQ(watched->bestEnemySpotting(50.0f, 1.0f, watched), 0);  // never itself
}

TEST_F(UnitSighting, SpotterShrinksItsRangesByItsOwnState) {
    place(100.0f);
    struct Case {
        float suppression;
        int16_t incomingFire;
        int32_t recentFiring;
        float sight;
        float hearing;
    };
    for (const Case c : {Case{0.0f, 0, 0, 100.0f, 100.0f}, Case{100.0f, 0, 0, 41.091f, 41.091f},
                         Case{300.0f, 0, 0, 18.546f, 18.546f}, Case{0.0f, 5000, 0, 100.0f, 50.0f},
                         Case{0.0f, 20000, 0, 100.0f, 0.0f}, Case{0.0f, 0, 40, 50.0f, 100.0f}}) {
        observer->suppression = c.suppression;
        observer->incomingFire = c.incomingFire;
        observer->recentFiring = c.recentFiring;
        observer->areaFire = 1;  // aims at a point 80 m from the squad
        observer->areaX = watched->x;
        observer->areaY = watched->y + 80.0f;
        float sight = 100.0f;
        float hearing = 100.0f;
        observer->scalePerception(*watched, sight, hearing);
        EXPECT_NEAR(sight, c.sight, 0.01f) << c.suppression << " " << c.incomingFire << " " << c.recentFiring;
        EXPECT_NEAR(hearing, c.hearing, 0.01f);
    }
    // Firing at the squad itself does not narrow the spotter's eyes on it.
    observer->suppression = 0.0f;
    observer->incomingFire = 0;
    observer->areaY = watched->y + 10.0f;
    float sight = 100.0f;
    float hearing = 100.0f;
    observer->scalePerception(*watched, sight, hearing);
    EXPECT_EQ(sight, 100.0f);
}

TEST_F(UnitSighting, NoRangeExceedsTheSquadsSightCeilingAndBeyondItNoLineIsTraced) {
    place(100.0f);
    EXPECT_EQ(watched->sightRangeFor(*observer), watched->sightRangeCeiling()) << "halted in the open by day";
    for (const bool covered : {false, true}) {
        if (covered) {
            battle.paint(watched->x - 10.0f, kRow - 10.0f, watched->x + 10.0f, kRow + 10.0f, terrain::kWoods);
        }
        for (const int32_t light : {0, 1, 2}) {
            for (const int32_t mode : {0, 3, 4, 5, 6}) {
                battle.light = light;
                watched->movementMode = mode;
                EXPECT_LE(watched->sightRangeFor(*observer), watched->sightRangeCeiling())
                    << covered << " " << light << " " << mode;
            }
        }
    }

    // An observer looking away sees the squad out to half its 816 m at most, and hears it not at all so far
    // off; a squad already seen is kept within twice that.
    struct Case {
        float distance;
        int32_t spottedLevel;
        int32_t level;
        bool traced;
    };
    for (const Case c : {Case{300.0f, 0, 2, true}, Case{420.0f, 0, 0, false}, Case{420.0f, 2, 2, true},
                         Case{700.0f, 0, 0, false}, Case{700.0f, 2, 2, true}, Case{880.0f, 2, 0, false}}) {
        FakeUnitBattle fresh(kTilesLong, 10);
        pave(fresh);
        auto* eye = fresh.add(newSquad(kGerman), kObserverX, kRow);
        eye->heading = 180.0f;
        auto* squad = fresh.add(newSquad(kAmerican), kObserverX + c.distance, kRow);
        squad->spottedLevel = c.spottedLevel;
        TraceCount counter;
        setComputationObserver(&counter);
        EXPECT_EQ(squad->enemySpottingLevel(0, nullptr), c.level) << c.distance << " " << c.spottedLevel;
        setComputationObserver(nullptr);
        EXPECT_EQ(counter.traces > 0, c.traced) << c.distance << " " << c.spottedLevel;
    }
}

/// Seeded draws for the trials of a property test.
struct Draws {
    explicit Draws(uint32_t seed) : random(seed) {}
    int32_t pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(random); }
    float between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    std::mt19937 random;
};

/// The paved map with a stretch of woods across part of it, in some light.
void woodsInTheOpen(FakeUnitBattle& battle, Draws& draws) {
    pave(battle);
    const float woodsX = draws.between(0.0f, 800.0f);
    battle.paint(woodsX, 0.0f, woodsX + draws.between(20.0f, 119.0f), draws.between(0.0f, 199.0f),
                 terrain::kWoods);
    battle.light = draws.pick(3);
}

// However the spotters stand, move and fare, and in whatever order the list holds them, the squad is spotted
// at the best level any one of them gives alone.
TEST(UnitSightingAmongMany, TheBestOfTheSpottersIsFoundWhateverTheirOrder) {
    FixtureTables tables;
    Draws draws(1943);
    constexpr int32_t kModes[] = {0, 3, 4, 5, 6};
    int32_t bestAfterTheFirst = 0;
    for (int32_t trial = 0; trial < 200; ++trial) {
        FakeUnitBattle fresh(kTilesLong, 10);
        woodsInTheOpen(fresh, draws);
        fresh.visibility = draws.pick(3) == 0 ? 250.0f : 6000.0f;
        auto* squad = fresh.add(newSquad(kAmerican), 460.0f, kRow);
        squad->movementMode = kModes[draws.pick(5)];
        squad->recentFiring = draws.pick(3) == 0 ? 40 : 0;
        squad->spottedLevel = draws.pick(5);
        std::vector<InfantryUnit*> eyes;
        for (int32_t k = 0; k < 8; ++k) {
            const float eyeX = 460.0f + draws.between(-400.0f, 400.0f);
            auto* eye = fresh.add(newSquad(kGerman), eyeX, draws.between(0.0f, 199.0f));
            eye->heading = draws.between(0.0f, 360.0f);
            eye->movementMode = kModes[draws.pick(5)];
            eye->suppression = draws.pick(3) == 0 ? draws.between(0.0f, 190.0f) : 0.0f;
            eyes.push_back(eye);
        }
        int32_t alone = 0;
        int32_t first = 0;
        for (InfantryUnit* eye : eyes) {
            const int32_t level = squad->enemySpottingLevel(0, eye);
            first = eye == eyes.front() ? level : first;
            alone = std::max(alone, level);
        }
        EXPECT_EQ(squad->enemySpottingLevel(0, nullptr), alone) << "trial " << trial;
        bestAfterTheFirst += alone > first && alone >= 3 ? 1 : 0;
    }
    EXPECT_GT(bestAfterTheFirst, 5) << "the trials put a better spotter behind a worse one often enough";
}

TEST_F(UnitSighting, ASpotterThatCannotBetterTheBestSoFarTracesNoLine) {
    // Facing the halted squad in the open: fully identified within about 156 m, partly out to about 312 m.
    struct Case {
        float first;
        int32_t firstLevel;
        float second;
        int32_t level;
        bool secondTraced;
    };
    for (const Case c : {Case{60.0f, 4, 300.0f, 4, false}, Case{200.0f, 3, 250.0f, 3, false},
                         Case{200.0f, 3, 60.0f, 4, true}, Case{400.0f, 2, 250.0f, 3, true}}) {
        const auto traces = [&c](bool both) {
            FakeUnitBattle fresh(kTilesLong, 10);
            pave(fresh);
            auto* squad = fresh.add(newSquad(kAmerican), kObserverX + 450.0f, kRow);
            fresh.add(newSquad(kGerman), squad->x - c.first, kRow);
            if (both) {
                fresh.add(newSquad(kGerman), squad->x + c.second, kRow)->heading = 180.0f;
            }
            TraceCount counter;
            setComputationObserver(&counter);
            EXPECT_EQ(squad->enemySpottingLevel(0, nullptr), both ? c.level : c.firstLevel)
                << c.first << " " << c.second;
            setComputationObserver(nullptr);
            return counter.traces;
        };
        const int64_t firstAlone = traces(false);
        EXPECT_EQ(traces(true) > firstAlone, c.secondTraced) << c.first << " " << c.second;
    }
}

TEST_F(UnitSighting, AVehicleIsSeenFurtherWhenItMoves) {
    auto* eye = battle.add(newSquad(kGerman), kObserverX, kRow);
    auto* tank = battle.add(new Vehicle(), kObserverX + 300.0f, kRow);
    tank->init(unittest::kSherman, kAmerican, 2, kObserverX + 300.0f, kRow, 0.0f);
    // A clear line: 600 m standing, 1000 m moving (x 0.9998), x 0.6 at night.
    EXPECT_NEAR(tank->sightRangeFor(*eye), 599.88f, 0.5f);
    tank->speed = 0.5f;
    EXPECT_NEAR(tank->sightRangeFor(*eye), 999.8f, 0.5f);
    battle.light = 2;
    EXPECT_NEAR(tank->sightRangeFor(*eye), 599.88f, 0.5f);
    battle.light = 0;
    EXPECT_GE(tank->enemySpottingLevel(0, nullptr), 2);
    battle.paint(150.0f, 0.0f, 154.0f, 199.0f, terrain::kHeavyFloor);
    tank->lastMovedTick = battle.time;  // what the cache holds of the line is old now
    EXPECT_EQ(tank->sightRangeFor(*eye), 0.0f);
}

Vehicle* newSherman(FakeUnitBattle& battle, float x) {
    auto* tank = battle.add(new Vehicle(), x, kRow);
    tank->init(unittest::kSherman, kAmerican, 2, x, kRow, 0.0f);
    return tank;
}

TEST_F(UnitSighting, AtNightATankIsFullyIdentifiedOnlyWithin100Metres) {
    // A gun-armed tank names a standing tank fully out to about 340 m by day and 200 m at night by its sight;
    // beyond 100 m at night it only partly identifies it.
    struct Case {
        float distance;
        int32_t light;
        int32_t level;
    };
    for (const Case c : {Case{90.0f, 2, 4}, Case{150.0f, 2, 3}, Case{150.0f, 0, 4}}) {
        FakeUnitBattle fresh(kTilesLong, 10);
        pave(fresh);
        fresh.light = c.light;
        auto* eye = fresh.add(new Vehicle(), kObserverX, kRow);
        eye->init(unittest::kSherman, kGerman, 2, kObserverX, kRow, 0.0f);
        Vehicle* tank = newSherman(fresh, kObserverX + c.distance);
        EXPECT_EQ(tank->enemySpottingLevel(0, nullptr), c.level) << c.distance << " m, light " << c.light;
    }
}

TEST_F(UnitSighting, NoRangeExceedsTheVehiclesSightCeiling) {
    Vehicle* tank = newSherman(battle, kObserverX + 300.0f);
    auto* eye = battle.add(newSquad(kGerman), kObserverX, kRow);
    for (const bool wooded : {false, true}) {
        if (wooded) {  // keeps about four fifths of the line
            battle.paint(kObserverX + 100.0f, 0.0f, kObserverX + 110.0f, 199.0f, terrain::kScatteredTrees);
        }
        for (const float speed : {0.0f, 0.5f}) {
            for (const int32_t light : {0, 1, 2}) {
                battle.map.freeVisibilityCache();
                tank->speed = speed;
                battle.light = light;
                const float ceiling = tank->sightRangeCeiling();
                EXPECT_LE(tank->sightRangeFor(*eye), ceiling) << wooded << " " << speed << " " << light;
                EXPECT_LE(tank->sightRangeFor(*eye), ceiling) << "read back from the cache";
                EXPECT_GT(tank->sightRangeFor(*eye), 0.5f * ceiling) << "near the open line's range";
            }
        }
    }
}

TEST_F(UnitSighting, AVehiclesSightLeavesNoTraceWhereTheCacheAnswersOrCouldNotKeepIt) {
    Vehicle* tank = newSherman(battle, kObserverX + 300.0f);
    auto* eye = battle.add(newSquad(kGerman), kObserverX, kRow);
    EXPECT_FALSE(tank->sightRangeLeavesNoTrace(*eye)) << "a new answer would be stored for later";
    (void)tank->sightRangeFor(*eye);
    EXPECT_TRUE(tank->sightRangeLeavesNoTrace(*eye)) << "the cache answers";
    tank->lastMovedTick = battle.time;
    EXPECT_TRUE(tank->sightRangeLeavesNoTrace(*eye)) << "moved now: what it would store is already old";
    tank->lastMovedTick = 0;
    battle.map.freeVisibilityCache();
    {
        const UncachedSight probe;
        EXPECT_TRUE(tank->sightRangeLeavesNoTrace(*eye));
    }
    InfantryUnit* squad = battle.add(newSquad(kAmerican), kObserverX + 50.0f, kRow);
    EXPECT_TRUE(squad->sightRangeLeavesNoTrace(*eye)) << "a squad's sight stores nothing";
}

TEST_F(UnitSighting, AVehiclesSpotterThatCannotMatterIsLeftUnaskedOnlyWhereItsAnswerWouldNotBeKept) {
    // A squad 100 m off identifies the tank fully; another 440 m off cannot better that, but its line is
    // still traced while the tank stands, for the answer the cache keeps.
    for (const bool moving : {false, true}) {
        FakeUnitBattle fresh(kTilesLong, 10);
        pave(fresh);
        Vehicle* tank = newSherman(fresh, 460.0f);
        fresh.add(newSquad(kGerman), 360.0f, kRow);
        if (moving) {
            tank->speed = 0.5f;
            tank->lastMovedTick = fresh.time;
        }
        TraceCount first;
        setComputationObserver(&first);
        EXPECT_EQ(tank->enemySpottingLevel(0, nullptr), 4);
        setComputationObserver(nullptr);
        fresh.map.freeVisibilityCache();
        fresh.add(newSquad(kGerman), 900.0f, kRow);
        TraceCount both;
        setComputationObserver(&both);
        EXPECT_EQ(tank->enemySpottingLevel(0, nullptr), 4);
        setComputationObserver(nullptr);
        EXPECT_EQ(both.traces > first.traces, !moving) << moving;
        bool seen = false;
        const Unit* far = fresh.units[2];
        EXPECT_EQ(fresh.map.cachedLineOfSight(far, tank, seen, nullptr, nullptr, nullptr), !moving);
    }
}

// However the spotters stand and the vehicle moves, the best level any one spotter gives alone is the
// vehicle's level, each question asked of a cache made afresh.
TEST(UnitSightingAmongMany, TheBestOfAVehiclesSpottersIsFoundWhateverTheirOrder) {
    FixtureTables tables;
    Draws draws(1942);
    int32_t bestAfterTheFirst = 0;
    for (int32_t trial = 0; trial < 150; ++trial) {
        FakeUnitBattle fresh(kTilesLong, 10);
        woodsInTheOpen(fresh, draws);
        Vehicle* tank = newSherman(fresh, 460.0f);
        tank->recentFiring = draws.pick(3) == 0 ? 40 : 0;
        tank->spottedLevel = draws.pick(5);
        tank->buttonedUp = static_cast<uint8_t>(draws.pick(2));
        if (draws.pick(3) != 0) {
            tank->speed = draws.between(0.1f, 0.6f);
            tank->lastMovedTick = fresh.time;
        }
        std::vector<Unit*> eyes;
        for (int32_t k = 0; k < 8; ++k) {
            const float eyeX = 460.0f + draws.between(-450.0f, 450.0f);
            Unit* eye = k == 3 ? static_cast<Unit*>(newSherman(fresh, eyeX))
                               : static_cast<Unit*>(fresh.add(newSquad(kGerman), eyeX, kRow));
            eye->y = draws.between(0.0f, 199.0f);
            eye->sideByte = 1;
            eye->heading = draws.between(0.0f, 360.0f);
            eye->suppression = draws.pick(3) == 0 ? draws.between(0.0f, 190.0f) : 0.0f;
            eyes.push_back(eye);
        }
        int32_t alone = 0;
        int32_t first = 0;
        for (Unit* eye : eyes) {
            fresh.map.freeVisibilityCache();
            const int32_t level = tank->enemySpottingLevel(0, eye);
            first = eye == eyes.front() ? level : first;
            alone = std::max(alone, level);
        }
        fresh.map.freeVisibilityCache();
        EXPECT_EQ(tank->enemySpottingLevel(0, nullptr), alone) << "trial " << trial;
        bestAfterTheFirst += alone > first && alone >= 3 ? 1 : 0;
    }
    EXPECT_GT(bestAfterTheFirst, 5) << "the trials put a better spotter behind a worse one often enough";
}

/// One spotting update a tick for every unit over a minute, with the units' moves stamped for the
/// visibility cache.
void runTicks(FakeUnitBattle& battle, int32_t ticks, const std::function<void(int32_t)>& move) {
    for (int32_t t = 0; t < ticks; ++t) {
        battle.time = t;
        move(t);
        for (Unit* unit : battle.units) {
            unit->updateSpotting();
        }
    }
}

TEST_F(UnitSighting, ASquadWalkingIntoSightIsSpottedAndLostBehindCover) {
    place(350.0f);  // behind the wall, out of earshot
    wallAt(300.0f);
    seedRandom(7);  // after the set-up, which draws the units' first re-targeting delays
    int32_t levelInTheOpen = 0;
    int32_t levelAtTheStart = -1;
    runTicks(battle, 2400, [&](int32_t t) {
        // For 20 s it walks 200 m into the open toward the observer, then back behind the wall, and stays.
        const float step = t < 800 ? -0.25f : (t < 1600 ? 0.25f : 0.0f);
        watched->x += step;
        watched->lastMovedTick = t;
        if (t == 400) {
            levelAtTheStart = watched->spottedLevel;
        }
        if (t == 799) {
            levelInTheOpen = watched->spottedLevel;
        }
    });
    EXPECT_EQ(levelAtTheStart, 0);
    EXPECT_GE(levelInTheOpen, 3);
    EXPECT_EQ(watched->contactLost, 1);  // behind the wall again: a remembered contact
    EXPECT_GE(watched->spottedLevel, 3);
    EXPECT_GT(watched->lastSeenX, kObserverX + 200.0f);
    EXPECT_LE(watched->lastSeenX, kObserverX + 350.0f);
    EXPECT_EQ(watched->knowledgeLevelFor(0, false), 0);
    EXPECT_EQ(watched->knowledgeLevelFor(0, true), watched->spottedLevel);
}

TEST_F(UnitSighting, WithoutFogEveryoneIsKnownAndNothingIsLost) {
    battle.fog = 0;
    place(750.0f);
    wallAt(400.0f);
    runTicks(battle, 400, [](int32_t) {});
    EXPECT_EQ(watched->spottedLevel, 4);
    EXPECT_EQ(watched->contactLost, 0);
}

TEST_F(UnitSighting, AtTheEndOfTheBattleEveryUnitIsShown) {
    place(750.0f);
    wallAt(400.0f);
    runTicks(battle, 400, [](int32_t) {});
    EXPECT_EQ(watched->knowledgeLevelFor(0, false), 0);
    battle.over = true;
    EXPECT_EQ(watched->knowledgeLevelFor(0, false), 4);
}

TEST_F(UnitSighting, FiringShowsTheFiringActivity) {
    place(100.0f);
    const int32_t redraws = battle.redraws;
    watched->revealByFiring();
    EXPECT_EQ(watched->activity, 3);
    EXPECT_EQ(watched->activityBySide[0], 3);
    EXPECT_EQ(watched->activityBySide[1], 3);
    EXPECT_EQ(battle.redraws, redraws + 1);
    watched->revealByFiring();
    EXPECT_EQ(battle.redraws, redraws + 1);  // no change, no redraw
    watched->speed = 0.3f;
    watched->revealByFiring();
    EXPECT_EQ(watched->activity, 4);
}

TEST_F(UnitSighting, LettingGoOfATarget) {
    place(100.0f);
    InfantryUnit* second = battle.add(newSquad(kGerman), kObserverX, kRow + 30.0f);
    observer->target = watched;
    observer->hiding = 1;
    observer->activity = 6;
    observer->areaFire = 1;
    observer->targetStage = 3;
    second->target = watched;
    second->previousTarget = watched;
    watched->releaseAsTarget(false, false, false);
    EXPECT_EQ(observer->target, nullptr);
    EXPECT_EQ(observer->areaFire, 0);
    EXPECT_EQ(observer->targetStage, 0);
    EXPECT_EQ(observer->hiding, 1);  // only a new choice stops it hiding
    EXPECT_EQ(second->previousTarget, nullptr);
    EXPECT_EQ(observer->snapshotDue, 1);

    observer->target = watched;
    observer->retargetCounter = 0;
    watched->exitMap();  // leaving the map makes those that fired at it choose again
    EXPECT_EQ(observer->target, nullptr);
    EXPECT_EQ(observer->hiding, 0);
    EXPECT_EQ(observer->activity, 0);
    EXPECT_EQ(observer->retargetCounter, 160);  // nothing chosen: it waits
}

}  // namespace

namespace {

TEST_F(UnitSighting, ALastSeenPointIsJudgedByItsOwnLineNotTheCachedOne) {
    place(300.0f);
    wallAt(200.0f);
    watched->lastSeenX = kObserverX + 100.0f;  // in the open, before the wall
    watched->lastSeenY = kRow;
    EXPECT_EQ(watched->enemySpottingLevel(0, nullptr), 0);  // hidden where it is; the line is cached
    EXPECT_GE(watched->enemySpottingLevel(1, nullptr), 2);  // its last-seen point lies in the open
    EXPECT_EQ(watched->x, kObserverX + 300.0f);
    EXPECT_EQ(battle.map.lineOfSightCaching, 1);

    FakeUnitBattle tanks(kTilesLong, 10);
    auto* eye = tanks.add(newSquad(kGerman), kObserverX, kRow);
    auto* tank = tanks.add(new Vehicle(), kObserverX + 300.0f, kRow);
    tank->init(unittest::kSherman, kAmerican, 2, kObserverX + 300.0f, kRow, 0.0f);
    tanks.paint(200.0f, 0.0f, 204.0f, 199.0f, terrain::kHeavyFloor);
    tank->lastSeenX = kObserverX + 100.0f;
    tank->lastSeenY = kRow;
    EXPECT_EQ(tank->enemySpottingLevel(0, eye), 0);
    EXPECT_GE(tank->enemySpottingLevel(1, eye), 2);
}

}  // namespace
