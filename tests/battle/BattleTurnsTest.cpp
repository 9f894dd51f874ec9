// Whole turns played headless: a one-player game against a computer double, and a hotseat game in which
// each player gives his orders in his own half and both watch the same minute; the command dispatcher, the
// opening of the battle screen with pending purchases, and the end-of-turn clean-ups that destroy units.
#include <gtest/gtest.h>

#include <algorithm>

#include "BattleEndState.h"
#include "BattleFixtures.h"
#include "PlaybackFixtures.h"
#include "TurnDoubles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/SoundEffect.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using battletest::BattleOnFlatMap;
using battletest::kAmerican;
using battletest::kCommandContinue;
using battletest::kCommandGo;
using battletest::kGerman;
using battletest::kRifleSquad;
using battletest::kSherman;
using battletest::PlanningDouble;
using battletest::TurnShell;

constexpr int32_t kGermanSquad = 120;

/// A small battle: two American and two German units facing each other across open ground.
struct SmallBattle {
    // The defaults give one machine with side 1, the American side, to play. The Germans stand 110
    // units from the Americans along y (40 against 150), so a move toward the other line changes y
    // alone. The strengths are updated last, once all four units are in the list and active.
    explicit SmallBattle(int32_t game, int32_t turns = kOneMachineTurns, int32_t side = 1)
        : on(10, 10), shell(game, turns, side) {
        americans[0] = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 60.0f, 40.0f);
        americans[1] = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 40.0f);
        germans[0] = on.add(kCategoryInfantry, kGermanSquad, kGerman, 60.0f, 150.0f);
        germans[1] = on.add(kCategoryInfantry, kGermanSquad, kGerman, 110.0f, 150.0f);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            battle.units.get<Unit>(i)->active = 1;
        }
        // Ten turns leave room for the tests that play one or two minutes. A test that needs the
        // battle's end moves turn up to turnCount or past it instead of playing there.
        battle.turnCount = 10;
        battle.updateSideStrengths();
    }

    /// Orders a unit to walk toward a point.
    static void orderMove(Unit& unit, float x, float y) {
        unit.addWaypoint(x, y, unit.defaultMoveCommand(), nullptr, true, false, false, false);
    }

    // Members are initialised in the order they are declared, so on has to stand before battle,
    // which is a reference into it. The two arrays start out null and are filled in the
    // constructor's body.
    BattleOnFlatMap on;
    TurnShell shell;
    PlanningDouble computer;
    Battle& battle = on.battle;
    std::array<Unit*, 2> americans{};
    std::array<Unit*, 2> germans{};
};

TEST(BattleTurns, AOnePlayerGameDeploysComputesShowsAndStartsTheNextOrdersPhase) {
    seedRandom(1944);  // whether the Germans halt at once under fire must not hang on the tests run before
    SmallBattle game(kOnePlayerGame);
    game.shell.byte = 1;  // one machine, one player: the orders are complete at the first Go
    // The callback runs inside handleCommand and captures game by reference, so it sees the battle
    // as it is when the computer plans. The check of setupPhase limits the move to calls made once
    // the setup phase is over.
    game.computer.orders = [&](Battle& battle, int32_t side) {
        EXPECT_EQ(side, 0);
        EXPECT_TRUE(battle.events.empty()) << "the computer plans before the minute is computed";
        if (battle.setupPhase == 0) {
            SmallBattle::orderMove(*game.germans[0], 60.0f, 110.0f);
        }
    };

    game.battle.handleCommand(kCommandGo);  // the end of the setup phase
    EXPECT_EQ(game.shell.sounds, (std::vector<std::pair<int32_t, int32_t>>{{128, 25}}));
    EXPECT_EQ(game.shell.autosaves, 1);
    // Each entry pairs the planned side with whether the call was for deployment: {0, true} here,
    // {0, false} after the next Go. Comparing the whole vector also proves that the computer
    // planned just once.
    EXPECT_EQ(game.computer.plans, (std::vector<std::pair<int32_t, bool>>{{0, true}}))
        << "the Germans deploy";
    EXPECT_EQ(game.battle.setupPhase, 0);
    EXPECT_TRUE(game.battle.events.empty());
    EXPECT_TRUE(game.shell.cursorShown);
    EXPECT_EQ(game.shell.handOvers, 0);

    // The order is given between the two Gos, so it belongs to the first orders phase: the rifle
    // squad is to walk from y = 40 to y = 80.
    SmallBattle::orderMove(*game.americans[0], 60.0f, 80.0f);
    game.battle.handleCommand(kCommandGo);  // the end of the first orders phase
    EXPECT_EQ(game.shell.autosaves, 2);
    ASSERT_EQ(game.computer.plans.size(), 2U);
    EXPECT_EQ(game.computer.plans[1], std::make_pair(0, false));
    EXPECT_EQ(game.shell.mode, kOrderPlayback) << "the computed minute is shown";
    EXPECT_FALSE(game.battle.events.empty());
    EXPECT_EQ(game.battle.playbackState, Battle::kReplayPlay);
    // The minute is already computed, yet the squad must stand at exactly its old place. Its walk
    // exists in the event log until playback or Continue applies it.
    EXPECT_EQ(game.americans[0]->y, 40.0f) << "shown from its start";
    // The Germans set out on the computer's orders: under fire they may soon halt or fall back.
    bool setOut = false;
    // One snapshot of the first German squad with a speed above zero and y below 150 is enough. A
    // squad that walks to 140 and then halts or turns back still counts, while one that stays at
    // 150 does not. The kind is tested first so that snapshot() is read on snapshot events alone.
    for (const BattleEvent& event : game.battle.events) {
        if (event.kind == kEventUnitSnapshot && event.snapshot().unit == game.germans[0]) {
            setOut = setOut || (event.snapshot().speed > 0.0f && event.y < 150.0f);
        }
    }
    EXPECT_TRUE(setOut) << "and the Germans set out on the computer's";
    EXPECT_TRUE(game.shell.cursorShown);
    EXPECT_EQ(game.battle.turn, 1);

    // Continue comes straight after Go, with no playback step in between, so the walk has to come
    // from applying the events still in the log. The check below asks for just over one of the 40
    // units ordered.
    game.battle.handleCommand(kCommandContinue);
    EXPECT_EQ(game.battle.turn, 2);
    EXPECT_GT(game.americans[0]->y, 41.0f) << "the next orders phase starts where the Americans walked";
    EXPECT_EQ(game.shell.mode, kOrderNone);
    EXPECT_TRUE(game.battle.events.empty());
    EXPECT_TRUE(game.battle.heardSounds.empty());
    EXPECT_TRUE(game.battle.effects.empty());
    EXPECT_FALSE(game.battle.isOver());
    EXPECT_EQ(game.shell.handOvers, 0);

    // The second turn runs the same road.
    game.battle.handleCommand(kCommandGo);
    // One deployment and two orders phases make three plans.
    EXPECT_EQ(game.computer.plans.size(), 3U);
    EXPECT_EQ(game.shell.mode, kOrderPlayback);
    EXPECT_FALSE(game.battle.events.empty());
}

TEST(BattleTurns, TheLastContinueOfAOnePlayerGameShowsTheResult) {
    SmallBattle game(kOnePlayerGame);
    game.shell.byte = 1;
    game.battle.setupPhase = 0;
    // The battle starts on its last turn, 10 of 10. Go still computes and shows that minute, and
    // it is the Continue after it that ends the battle.
    game.battle.turn = game.battle.turnCount;
    game.battle.handleCommand(kCommandGo);
    EXPECT_EQ(game.shell.mode, kOrderPlayback);
    game.battle.handleCommand(kCommandContinue);
    EXPECT_TRUE(game.battle.isOver());
    EXPECT_EQ(game.battle.results.count, 1);
    EXPECT_EQ(game.battle.sendResultToOpponent, 0);
    // With the results view up, Go shows it again instead of computing another minute.
    const size_t plans = game.computer.plans.size();
    game.battle.handleCommand(kCommandGo);
    EXPECT_EQ(game.computer.plans.size(), plans);
    EXPECT_TRUE(game.battle.events.empty());
}

TEST(BattleTurns, ContinueBeforeThePlaybacksEndAppliesTheEventsLeft) {
    SmallBattle game(kOnePlayerGame);
    Battle& battle = game.battle;
    battle.setupPhase = 0;
    // No minute is computed here. The log holds this one hand-made fire, due at tick 2000, so a
    // playback standing at tick 300 has not reached it and Continue must apply it.
    BattleEvent& fire = battle.scheduleEvent(0);
    fire.kind = kEventTileFire;
    fire.time = 2000;
    fire.x = 130.0f;
    fire.y = 90.0f;
    battle.currentTick = 300;  // the playback shows tick 300
    battle.previousTick = 299;
    // The lambda reads the grid afresh on each call, so the same test serves before and after
    // Continue. The event's point 130, 90 lies in cell 6, 4, which agrees with cells 20 units
    // wide: 130 / 20 = 6.5 and 90 / 20 = 4.5.
    const auto burning = [&] { return *battle.battlefield->live.fireGrid.cell(6, 4) != 0; };
    ASSERT_FALSE(burning());
    battle.handleCommand(kCommandContinue);
    EXPECT_TRUE(burning()) << "the next orders phase starts from the minute's end";
    EXPECT_FALSE(battle.catchingUp);
    EXPECT_EQ(battle.playbackState, Battle::kReplayPause) << "no playback runs on into the orders phase";
    EXPECT_EQ(battle.turn, 2);
}

/// The hotseat game's orders of its first minute: the Americans walk north, the Germans south.
void orderHotseatMinute(SmallBattle& game, bool americans) {
    // Each call orders one side's first squad. The reference game and the played game both take
    // their orders from here, so the two minutes cannot drift apart. If both squads arrive, they
    // stand 30 units from each other, at y = 80 and y = 110.
    if (americans) {
        SmallBattle::orderMove(*game.americans[0], 60.0f, 80.0f);
    } else {
        SmallBattle::orderMove(*game.germans[0], 60.0f, 110.0f);
    }
}

/// Where the hotseat game's first minute ends as it is computed: the same set-up, orders and seed in a
/// game of its own, the minute computed at once.
std::string computedHotseatMinute(uint32_t seed) {
    // The seed is set before the game is built, so that random numbers drawn from the construction
    // onward are the same here and in the test, which seeds again before it builds its own game.
    seedRandom(seed);
    SmallBattle game(kTwoPlayerGame, kOneMachineTurns, 0);
    game.shell.byte = 1;
    // The first two Gos end the Germans' and then the Americans' setup. The third, after the
    // Americans' orders, passes the turn to the Germans.
    game.battle.handleCommand(kCommandGo);
    game.battle.handleCommand(kCommandGo);
    orderHotseatMinute(game, true);
    game.battle.handleCommand(kCommandGo);
    orderHotseatMinute(game, false);
    // The minute is computed directly instead of by a fourth Go. Go would put the battle back at
    // the minute's start to be shown, and the state returned here has to be the one at its end.
    game.battle.computeActionPhase(true);
    return battletest::endStateOf(game.battle);
}

TEST(BattleTurns, InAHotseatGameEachPlayerOrdersInHisHalfAndBothWatchTheSameMinute) {
    battletest::InstalledClock clock;
    constexpr uint32_t kSeed = 21;
    // The reference has to be worked out before seedRandom below, since playing it uses up random
    // numbers and would shift the sequence for the game under test.
    const std::string computed = computedHotseatMinute(kSeed);
    seedRandom(kSeed);
    SmallBattle game(kTwoPlayerGame, kOneMachineTurns, 0);
    TurnShell& shell = game.shell;
    shell.byte = 1;  // the Germans set up first

    game.battle.handleCommand(kCommandGo);
    EXPECT_EQ(shell.handOvers, 1);
    EXPECT_EQ(shell.played, 1) << "the Americans set up next";
    EXPECT_EQ(game.battle.setupPhase, 1);
    game.battle.handleCommand(kCommandGo);
    EXPECT_EQ(game.battle.setupPhase, 0);
    EXPECT_EQ(shell.handOvers, 1) << "the setup's end hands over only in e-mail games";
    EXPECT_TRUE(game.computer.plans.empty()) << "no computer in a two-player game";

    orderHotseatMinute(game, true);
    game.battle.handleCommand(kCommandGo);  // the Americans' orders are in
    EXPECT_EQ(shell.handOvers, 2);
    EXPECT_EQ(shell.played, 0);
    EXPECT_TRUE(game.battle.events.empty()) << "nothing computed before both have given orders";
    orderHotseatMinute(game, false);
    game.battle.handleCommand(kCommandGo);  // the Germans' too: the minute is computed and shown
    EXPECT_EQ(shell.handOvers, 2);
    EXPECT_EQ(shell.mode, kOrderPlayback);
    EXPECT_EQ(shell.autosaves, 2);
    ASSERT_FALSE(game.battle.events.empty());
    // The events are copied by value, because the battle goes on working with its own log while
    // the first player watches. The copy is what the second player's minute is compared with.
    const std::vector<BattleEvent> minute(game.battle.events.begin(), game.battle.events.end());
    EXPECT_EQ(game.battle.playbackState, Battle::kReplayPlay);
    EXPECT_EQ(game.battle.currentTick, 0) << "from its start";
    // The state must differ from the computed end before anything is played. Otherwise the
    // comparison in watch would hold without the playback having done anything.
    EXPECT_NE(battletest::endStateOf(game.battle), computed);
    // Each player's viewing goes through this one check: the playback runs on the test clock until
    // it pauses, and the battle must then match the minute computed at once in the reference game.
    const auto watch = [&] {
        battletest::playUntilPaused(game.battle, clock.clock);
        EXPECT_EQ(battletest::endStateOf(game.battle), computed);
    };
    watch();

    game.battle.handleCommand(kCommandContinue);  // the Germans have watched it
    EXPECT_EQ(shell.handOvers, 3);
    EXPECT_EQ(shell.played, 1);
    EXPECT_EQ(game.battle.turn, 1) << "the Americans watch the same minute";
    // The sizes must be equal before std::equal runs. It takes its length from the first range
    // alone and would read past the end of a shorter log.
    ASSERT_EQ(game.battle.events.size(), minute.size());
    EXPECT_TRUE(std::equal(minute.begin(), minute.end(), game.battle.events.begin(),
                           [](const BattleEvent& a, const BattleEvent& b) {
                               return a.kind == b.kind && a.time == b.time && a.x == b.x && a.y == b.y;
                           }));
    // From its start, paused until the Americans play it.
    EXPECT_EQ(game.battle.currentTick, 0);
    EXPECT_EQ(game.battle.playbackState, Battle::kReplayPause);
    EXPECT_NE(battletest::endStateOf(game.battle), computed);
    // The play state's id also serves as the command that starts the playback. For the first
    // player Go had started it; the second has to give the command himself.
    game.battle.handleCommand(Battle::kReplayPlay);
    watch();

    game.battle.handleCommand(kCommandContinue);  // and now both have
    EXPECT_EQ(shell.handOvers, 3);
    EXPECT_EQ(game.battle.turn, 2);
    EXPECT_EQ(shell.mode, kOrderNone);
    EXPECT_TRUE(game.battle.events.empty());
    // The Americans, who watched last, give their orders first in the next turn.
    game.battle.handleCommand(kCommandGo);
    // The hand-overs so far came after the Germans' setup, after the Americans' orders and after
    // the first viewing. This fourth one follows the Americans' orders of turn 2 and gives the
    // Germans, side 0, their half.
    EXPECT_EQ(shell.handOvers, 4);
    EXPECT_EQ(shell.played, 0);
}

TEST(BattleTurns, TheEmailSeedIsTakenAgainAsEachOrdersPhaseStarts) {
    SmallBattle game(kTwoPlayerGame, kEmailTurns, 0);
    game.shell.seed = 4242;
    game.battle.startTurn();
    const int32_t first = randomStep();
    // Another seed is set in between, so the second startTurn can give the same first number only
    // by seeding again. The last check seeds 4242 directly and shows two things: the seed is the
    // shell's, and startTurn leaves the sequence at its first number.
    seedRandom(1);
    game.battle.startTurn();
    EXPECT_EQ(randomStep(), first);
    seedRandom(4242);
    EXPECT_EQ(randomStep(), first);
}

TEST(BattleTurns, TheSoundsHeardBeforeTheSetupsEndGoWithTheLogTheyPointInto) {
    SmallBattle game(kOnePlayerGame);
    game.shell.byte = 1;
    Battle& battle = game.battle;
    battle.battlefield->setTileFire(130.0f, 90.0f, false);
    battle.openBattleScreen(false, false);
    // heardSounds holds pointers to events in the log. The list must be filled first, or the check
    // after Go would prove nothing; if it outlived the cleared log, its pointers would refer to
    // events that are gone.
    ASSERT_FALSE(battle.heardSounds.empty()) << "the fire crackles as the screen opens";
    battle.handleCommand(kCommandGo);
    EXPECT_EQ(battle.setupPhase, 0);
    EXPECT_TRUE(battle.events.empty());
    EXPECT_TRUE(battle.heardSounds.empty());
}

TEST(BattleTurns, AContinueBeforeTheEndLeavesNoPlaybackRunningIntoTheOrdersPhase) {
    battletest::InstalledClock clock;
    SmallBattle game(kOnePlayerGame);
    game.shell.byte = 1;
    Battle& battle = game.battle;
    battle.setupPhase = 0;
    battle.handleCommand(kCommandGo);
    // One step a little way into the minute leaves the playback running, as the assertion
    // confirms, so Continue really does interrupt it.
    clock.clock.advance(1000);
    battle.stepPlayback();
    ASSERT_EQ(battle.playbackState, Battle::kReplayPlay);
    battle.handleCommand(kCommandContinue);
    EXPECT_NE(battle.playbackState, Battle::kReplayPlay);
    // The battle view steps the playback on every pass while it plays; the minute's end must not be cued
    // (nor the orders kept) in the middle of the next orders phase.
    clock.clock.advance(120000);
    battle.stepPlayback();
    // The shell has collected sounds since the test began. An empty list therefore also shows that
    // Go cues nothing when the setup phase is already over.
    EXPECT_TRUE(game.shell.sounds.empty());
}

TEST(BattleCommands, OnlyTheBattlesIdsAct) {
    for (const int32_t command : {0, 19, 52, 53, -1}) {
        // Each command gets a fresh game, so an effect of one cannot be hidden or undone by the
        // next. The values checked, setup phase 1 and turn 1, are those of a game in which nothing
        // has happened yet.
        SmallBattle game(kOnePlayerGame);
        game.shell.byte = 1;
        game.battle.handleCommand(command);
        EXPECT_EQ(game.battle.setupPhase, 1) << command;
        EXPECT_TRUE(game.shell.sounds.empty()) << command;
        EXPECT_EQ(game.battle.turn, 1) << command;
    }
}

TEST(BattleScreenOpening, APendingPurchaseOpensInsteadOfTheBattleScreen) {
    struct Case {
        const char* what;
        int32_t game;
        int32_t side;
        std::array<uint8_t, 2> pending;
        std::vector<int32_t> purchases;  // as openBattleScreen is called until the screen opens
    };
    // With one player both sides' pending purchases open, side 0 first; with two, just that of the
    // side being played. In the first row the calls open purchase 0, then purchase 1, then the
    // battle screen. In the fifth, {1, 1} with side 1 gives purchase 1 and then the screen.
    const Case cases[] = {
        {"one player, both pending: side 0 first", kOnePlayerGame, 1, {1, 1}, {0, 1}},
        {"one player, the computer's pending", kOnePlayerGame, 0, {0, 1}, {1}},
        {"one player, the human's pending", kOnePlayerGame, 0, {1, 0}, {0}},
        {"two players, the other's pending", kTwoPlayerGame, 0, {0, 1}, {}},
        {"two players, this side's pending", kTwoPlayerGame, 1, {1, 1}, {1}},
        {"none pending", kOnePlayerGame, 0, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SmallBattle game(c.game, kOneMachineTurns, c.side);
        game.battle.purchasePending = c.pending;
        // Three calls are the most a case needs, two purchases and the screen itself. The limit
        // also ends the loop if a purchase should stay pending.
        for (size_t i = 0; i < 3 && !game.battle.battleScreenOpen; ++i) {
            game.battle.openBattleScreen(true, false);
        }
        EXPECT_EQ(game.shell.purchases, c.purchases) << c.what;
        EXPECT_TRUE(game.battle.battleScreenOpen) << c.what;
        for (const int32_t side : c.purchases) {
            EXPECT_EQ(game.battle.purchasePending[static_cast<size_t>(side)], 0) << c.what;
        }
    }
}

TEST(BattleScreenOpening, AFreshScreenAddsTheFireSoundsOnlyToAnEmptyLog) {
    // The tile burns in both runs and the expected count is one in both, but for different
    // reasons: with an empty log the opening adds the sound, and with a logged one the sound
    // already there must remain the only one.
    for (const bool logged : {false, true}) {
        SmallBattle game(kOnePlayerGame);
        Battle& battle = game.battle;
        battle.battlefield->setTileFire(130.0f, 90.0f, false);
        if (logged) {
            BattleEvent& sound = battle.scheduleEvent(0);
            sound.kind = kEventSound;
            sound.time = -5;
        }
        battle.openBattleScreen(false, false);
        const auto sounds = std::count_if(battle.events.begin(), battle.events.end(),
                                          [](const BattleEvent& e) { return e.kind == kEventSound; });
        EXPECT_EQ(sounds, 1) << (logged ? "a loaded minute brings its own" : "the fire crackles");
        EXPECT_EQ(battle.currentTick, -1);
        EXPECT_EQ(battle.battleTime, 0);
    }
}

Unit* addFortification(Battle& battle, int32_t kind) {
    // The new fortification goes into the battle's unit list and the tests do not delete it. After
    // a clean-up has taken it out of the list, they use the returned pointer for comparison alone.
    // Each one stands at the same point, so place cannot tell two markers apart.
    auto* made = new Fortification;
    made->init(kind, 0, 80.0f, 120.0f, 0.0f);
    battle.units.append(made);
    return made;
}

/// A rifle squad split in two, both halves at rest next to each other.
struct SplitSquad {
    explicit SplitSquad(SmallBattle& game) {
        first = static_cast<InfantryUnit*>(game.americans[0]);
        second = first->splitSquad();
        // GoogleTest's fatal assertions cannot be used in a constructor, so this is an EXPECT.
        EXPECT_NE(second, nullptr);
        // Five units apart and at rest, the halves meet the conditions for rejoining. A test that
        // wants them to stay split has to change something.
        second->x = first->x + 5.0f;
        second->y = first->y;
        second->active = 1;
    }
    InfantryUnit* first = nullptr;
    InfantryUnit* second = nullptr;
};

TEST(BattleTurnCleanUps, SquadHalvesTogetherAndAtRestRejoinAtTheEndOfATurn) {
    struct Case {
        const char* what;
        float apart;
        int32_t waypointKind;  // of the second half's one waypoint; 0 none
        float suppression;
        bool rejoins;
    };
    // Each row varies one condition. The distance limit lies between 14, which rejoins, and 15,
    // which does not; suppression of 150 still rejoins and 200 does not. The two waypoint rows use
    // the same point 20 units ahead, so it is the waypoint's kind that decides and not how far
    // away it is.
    const Case cases[] = {
        {"close and at rest", 14.0f, 0, 0.0f, true},
        {"too far", 15.0f, 0, 0.0f, false},
        {"a Rotate To waypoint counts as at rest", 5.0f, kMoveRotateTo, 0.0f, true},
        {"moving on", 5.0f, kMoveRun, 0.0f, false},
        {"pinned still rejoins", 5.0f, 0, 150.0f, true},
        {"in panic", 5.0f, 0, 200.0f, false},
    };
    for (const Case& c : cases) {
        SmallBattle game(kOnePlayerGame);
        game.battle.setupPhase = 0;
        SplitSquad squad(game);
        squad.second->x = squad.first->x + c.apart;
        if (c.waypointKind != 0) {
            squad.second->waypointCount = 1;
            squad.second->waypoints[0] = {squad.second->x, squad.second->y + 20.0f, 0.0f, c.waypointKind};
        }
        squad.second->suppression = c.suppression;
        // The count is taken after the split and so includes the second half. Rejoining removes
        // that half, lowering the count by one, and clears the partner of the first, which stays
        // in the list.
        const int32_t count = game.battle.units.count();
        game.battle.rejoinSplitSquads();
        EXPECT_EQ(game.battle.units.count(), c.rejoins ? count - 1 : count) << c.what;
        EXPECT_EQ(game.battle.units.contains(squad.first), true) << c.what;
        EXPECT_EQ(squad.first->splitPartner == nullptr, c.rejoins) << c.what;
    }
}

TEST(BattleTurnCleanUps, AmbushMarkersNoUnitTargetsGoAndEveryOneOnceTheBattleIsOver) {
    for (const bool over : {false, true}) {
        SmallBattle game(kOnePlayerGame);
        Battle& battle = game.battle;
        battle.setupPhase = 0;
        const std::array<Unit*, 2> markers{addFortification(battle, kAmbushMarker),
                                           addFortification(battle, kAmbushMarker)};
        Unit* roadblock = addFortification(battle, kFortRoadblock);
        // The two markers differ in this alone: the second is a unit's target. It survives while
        // the battle runs, but once the turn passes turnCount (11 of 10) it goes as well, and the
        // target must then be cleared with it.
        game.americans[0]->target = markers[1];
        if (over) {
            battle.turn = battle.turnCount + 1;
        }
        battle.removeAmbushMarkers();
        EXPECT_FALSE(battle.units.contains(markers[0])) << over;
        EXPECT_EQ(battle.units.contains(markers[1]), !over) << over;
        EXPECT_EQ(game.americans[0]->target, over ? nullptr : markers[1]) << over;
        EXPECT_TRUE(battle.units.contains(roadblock)) << "other fortifications stay";
    }
}

TEST(BattleTurnCleanUps, AUnitTheTurnsEndDestroysLeavesNothingPointingAtIt) {
    SmallBattle game(kOnePlayerGame);
    Battle& battle = game.battle;
    Battlefield& map = *battle.battlefield;
    battle.setupPhase = 0;
    SplitSquad squad(game);
    Unit* marker = addFortification(battle, kAmbushMarker);
    // The loop goes over the addresses of the map's two pointers, so that the new lists are stored
    // in the map itself and not in copies of the pointers.
    for (PointerList** sounds : {&map.oneShotSounds, &map.loopingSounds}) {
        *sounds = new PointerList;
        (*sounds)->init();
    }
    // The partner and the marker are selected, followed, heard and heard moving in turn.
    struct Trace {
        Unit* unit;
        LoopingUnitSound* loop = nullptr;
    };
    std::array<Trace, 2> traces{{{squad.second}, {marker}}};
    // Each of the two units gets a logged sound and a looping sound of its own, so removing one
    // can be seen to clear its traces from both places.
    for (Trace& trace : traces) {
        BattleEvent& heard = battle.scheduleEvent(0);
        heard.kind = kEventSound;
        heard.sound().unit = trace.unit;
        heard.sound().heard = {1, 1};
        trace.loop = new LoopingUnitSound(300, 3);
        trace.loop->setUpAtUnit(trace.unit);
        map.loopingSounds->append(trace.loop);
    }
    BattleEvent& other = battle.scheduleEvent(0);
    other.kind = kEventSound;
    other.sound().unit = game.germans[0];
    // The pointers are collected once all three events are scheduled, so they do not depend on
    // what a growing log does with events already in it. The German squad's sound is the control
    // that must outlast both removals.
    for (const BattleEvent& event : battle.events) {
        battle.heardSounds.push_back(&event);
    }
    for (Trace& trace : traces) {
        battle.selectUnit(trace.unit);
        map.battleScreen.lockedUnit = trace.unit;
        // Each unit goes by its own clean-up: the second half because it stands at rest beside the
        // first, the marker because no unit targets it. Selection and locked unit are set again in
        // each round, as the round before has cleared them.
        if (trace.unit == squad.second) {
            battle.rejoinSplitSquads();
        } else {
            battle.removeAmbushMarkers();
        }
        EXPECT_FALSE(battle.units.contains(trace.unit));
        EXPECT_EQ(battle.selectedUnit, nullptr);
        EXPECT_EQ(map.battleScreen.lockedUnit, nullptr);
        // The loop object itself must outlive its unit, losing just the link to it. That is why it
        // can still be read here and why both loops are counted at the end.
        EXPECT_EQ(trace.loop->unit, nullptr) << "its sound stays where it was last heard";
        EXPECT_TRUE(std::none_of(battle.heardSounds.begin(), battle.heardSounds.end(),
                                 [&](const BattleEvent* e) { return e->sound().unit == trace.unit; }));
    }
    EXPECT_EQ(battle.heardSounds, std::vector<const BattleEvent*>{&other}) << "the others' sounds stay";
    // A selection of a unit that stays is kept.
    battle.selectUnit(game.americans[1]);
    // Continue runs the whole end of the turn, so this checks the opposite case: a unit that
    // survives keeps its selection, while the heard sounds go, the German squad's included.
    battle.handleCommand(kCommandContinue);
    EXPECT_EQ(battle.selectedUnit, game.americans[1]);
    EXPECT_TRUE(battle.heardSounds.empty());
    EXPECT_EQ(map.loopingSounds->count(), 2) << "the loops sound on into the orders phase";
}

}  // namespace
