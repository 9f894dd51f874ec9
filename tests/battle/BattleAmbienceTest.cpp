/*
 * Checks which ambient sound a battle picks and when it starts it, how texture loading is retried
 * after shortages, and how looping engine sounds are stopped. The choice is a plain call on
 * values; the other tests act on a whole battle and read what the recording screen, a counting
 * unit or the battlefield's loop list gathered. The shell and screen are declared before the
 * battle, so they outlive it when the test ends.
 */
#include <gtest/gtest.h>

#include <array>

#include "PlaybackFixtures.h"
#include "map/SoundEffect.h"

namespace battletest {
namespace {

// The loops in the first test run over 0 to 3 and 0 to 2 instead of these names, so seasons and
// hours must stay consecutive from 0.
constexpr int32_t kSpring = 0, kSummer = 1, kAutumn = 2, kWinter = 3;
constexpr int32_t kDay = 0, kDusk = 1, kNight = 2;
constexpr int32_t kClear = 0, kOvercast = 1, kRain = 2, kFog = 3, kThickFog = 4, kSnow = 5;

TEST(BattleAmbience, TheAmbientSoundFollowsTheFirstRuleTheWeatherSeasonAndLightMeet) {
    struct Case {
        int32_t season, timeOfDay, weather;
        bool snowOnGround;
        int32_t sound;
        bool loud;
    };
    // Several rows meet more than one rule, which fixes the order: rain on a winter night with
    // snow lying gives 5001, not the 5000 of snow or the 5002 of a clear winter night.
    const Case cases[] = {
        {kSummer, kDay, kSnow, false, 5000, true},
        {kWinter, kNight, kRain, true, 5001, true},
        {kWinter, kDay, kFog, true, 5002, false},
        {kSummer, kNight, kThickFog, false, 5002, false},
        {kWinter, kDay, kOvercast, false, 5000, true},
        {kSummer, kDusk, kOvercast, true, 5000, true},
        {kWinter, kNight, kClear, false, 5002, false},
        {kAutumn, kDay, kOvercast, false, 5003, false},
        {kAutumn, kNight, kClear, false, 5006, false},
        {kSpring, kDusk, kOvercast, false, 5004, false},
        {kSummer, kNight, kClear, false, 5005, false},
        {kSpring, kNight, kOvercast, false, 5006, false},
        {kSummer, kDay, kClear, false, 5007, false},
        {kAutumn, kDay, kClear, false, 5007, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "season " << c.season << ", time " << c.timeOfDay << ", weather "
                                        << c.weather << (c.snowOnGround ? ", snow on the ground" : ""));
        // Starts as the opposite of the expected value, so the check fails if the call leaves the
        // flag unwritten.
        bool loud = !c.loud;
        EXPECT_EQ(Battle::ambientSoundFor(c.season, c.timeOfDay, c.weather, c.snowOnGround, loud), c.sound);
        EXPECT_EQ(loud, c.loud);
    }
    // Snow on the ground under a clear sky is still air, whatever the season and the hour.
    for (int32_t season = 0; season < 4; ++season) {
        for (int32_t time = 0; time < 3; ++time) {
            bool loud = true;
            EXPECT_EQ(Battle::ambientSoundFor(season, time, kClear, true, loud), 5002);
            EXPECT_FALSE(loud);
        }
    }
}

TEST(BattleAmbience, TheAmbientSoundStartsWithTheScreenWhenEverySoundPlays) {
    FakeShell shell;
    RecordingScreen screen;
    BattleOnFlatMap world;
    Battle& battle = world.battle;
    battle.battleScreenOpen = true;
    battle.weather = kRain;
    battle.groundCondition = 7;  // snow lying: rain still comes first
    battle.startAmbientSound();
    // The second number follows the loud flag of the first test: 2 for 5001, which is loud, and 1
    // for 5002 below, which is not.
    EXPECT_EQ(screen.ambient, (std::vector<std::pair<int32_t, int32_t>>{{5001, 2}}));
    EXPECT_EQ(screen.ambientStops, 1) << "the one before is disposed of";

    battle.weather = kClear;
    battle.startAmbientSound();
    EXPECT_EQ(screen.ambient.back(), (std::pair<int32_t, int32_t>{5002, 1}));

    shell.sound = 1;
    battle.startAmbientSound();
    EXPECT_EQ(screen.ambient.size(), 2u);
    // Stops are a running total, one for each of the three calls so far, while only two of them
    // started a sound.
    EXPECT_EQ(screen.ambientStops, 3) << "a lower sound option only stops it";

    // The sound option goes back up so that the closed screen alone can explain why nothing
    // starts.
    shell.sound = 2;
    battle.battleScreenOpen = false;
    battle.startAmbientSound();
    EXPECT_EQ(screen.ambient.size(), 2u);
    EXPECT_EQ(screen.ambientStops, 3) << "without the battle screen nothing happens";
}

/// A unit that counts its preparations and releases.
class PreparedUnit : public unittest::BareUnit {
public:
    void prepare() override { ++prepared; }
    void releaseSideObjects() override { ++released; }
    int32_t prepared = 0;
    int32_t released = 0;
};

TEST(BattleAmbience, TexturesAreLoadedCoarserAfterEachShortageUntilNoneAreCoarserLeft) {
    struct Case {
        int32_t shortages;
        bool loaded;
        int32_t loads;
    };
    const Case cases[] = {
        {0, true, 1},
        {1, true, 2},
        {9, true, 10},   // shortages reported at levels 0 to 8 are retried
        {10, false, 10}, // the tenth, at level 9, quits
        {30, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shortages << " shortages");
        FakeShell shell;
        RecordingScreen screen;
        BattleOnFlatMap world;
        Battle& battle = world.battle;
        battle.timeOfDay = kNight;
        auto* unit = new PreparedUnit;
        battle.units.append(unit);
        screen.shortagesLeft = c.shortages;
        EXPECT_EQ(battle.loadBattleTextures(false), c.loaded);
        EXPECT_EQ(unit->prepared, c.loads);
        // No release follows the last load, even on quitting: 9 and 10 shortages both give 10
        // loads and 9 releases.
        EXPECT_EQ(unit->released, c.loads - 1) << "released before each retry";
        EXPECT_EQ(screen.quits, c.loaded ? 0 : 1);
        ASSERT_FALSE(screen.lights.empty());
        EXPECT_EQ(screen.lights.front(), (std::array<float, 3>{0.61f, 0.61f, 0.64f}));
        if (c.loaded) {
            // Two lights however many retries there were: the night light is set once before the
            // loads and full white once after them.
            ASSERT_EQ(screen.lights.size(), 2u);
            EXPECT_EQ(screen.lights.back(), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
        }
    }
}

TEST(BattleAmbience, StoppingTheLoopSoundsSilencesEveryUnitsEngine) {
    PlaybackWorld w;
    auto* other = new ReplayUnit;
    w.battle.units.append(other);
    HeardSound engine;
    engine.soundNumber = 40;
    engine.category = 3;  // an engine's loop
    engine.looping = 1;
    // The casts give both pointers one type, without which the braced list has no type to loop
    // over.
    for (const Unit* unit : {static_cast<const Unit*>(w.unit), static_cast<const Unit*>(other)}) {
        engine.unit = unit;
        w.battle.battlefield->playBattlefieldSound(engine);
    }
    ASSERT_EQ(w.battle.battlefield->loopingSounds->count(), 2);
    w.battle.stopAllLoopSounds();
    EXPECT_EQ(w.battle.battlefield->loopingSounds->count(), 0);
}

}  // namespace
}  // namespace battletest
