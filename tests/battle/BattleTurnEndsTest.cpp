// The ends of a battle before its last turn: surrender, the computer's cease-fire, the quiet battle from
// turn 15, a skipped night battle of an operation, and a battle found over when its file is opened.
#include <gtest/gtest.h>

#include "BattleFixtures.h"
#include "TurnDoubles.h"
#include "battle/ReinforcementGroup.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

using battletest::BattleOnFlatMap;
using battletest::EditorDouble;
using battletest::kAmerican;
using battletest::kGerman;
using battletest::kRifleSquad;
using battletest::kSherman;
using battletest::OperationDouble;
using battletest::PlanningDouble;
using battletest::TurnShell;

// Both conditions must hold: at most a quarter of the other's strength, and strictly below 0.15.
// With 0.03 on the other side the quarter is 0.0075, so 0.01 fights on and 0.007 gives up.
TEST(BattleSurrender, ASideSurrendersAtAQuarterOfTheOthersStrengthAndBelowFifteenPerCent) {
    struct Case {
        float own;
        float other;
        bool surrenders;
    };
    const Case cases[] = {
        {0.14f, 0.6f, true},                           // 0.14 <= 0.15 and below 0.15
        {0.14f, 0.5f, false},                          // 0.14 > 0.125
        {0.15f, 1.0f, false},                          // a quarter of the other's, but not below 0.15
        {0.149f, 1.0f, true},  {0.01f, 0.03f, false},  // nearly nothing left on either side
        {0.007f, 0.03f, true},
    };
    for (const Case& c : cases) {
        BattleOnFlatMap on;
        // With two human players no side is tested for a computer's cease-fire, so a side that
        // does not surrender keeps status 0.
        const TurnShell shell(kTwoPlayerGame, kOneMachineTurns, 0);
        Battle& battle = on.battle;
        battle.setupPhase = 0;
        // Side 1 is the one tested, so its own strength goes into the second place.
        battle.remainingStrength = {c.other, c.own};
        EXPECT_EQ(battle.checkSurrender(1), c.surrenders) << c.own << " against " << c.other;
        EXPECT_EQ(battle.surrenderStatus[1], c.surrenders ? Battle::kSurrendered : 0);
        EXPECT_EQ(battle.isOver(), c.surrenders);
        EXPECT_EQ(battle.results.count, c.surrenders ? 1 : 0);
    }
}

// At 0.01 against 1.0 the side would surrender by strength alone, so only the waiting group can
// hold it back. The test runs once with the battle's own list and once with the loaded
// operation's.
TEST(BattleSurrender, ASideWithGroupsStillToComeNeitherSurrendersNorPreparesACeaseFire) {
    for (const bool inOperation : {false, true}) {
        BattleOnFlatMap on;
        const TurnShell shell(kOnePlayerGame, kOneMachineTurns, 0);
        OperationDouble* operation = inOperation ? new OperationDouble : nullptr;
        Battle& battle = on.battle;
        battle.setupPhase = 0;
        battle.attacker = 0;  // the computer defends: it would be ready at once
        battle.remainingStrength = {1.0f, 0.01f};
        // The operation's lists count when an operation is loaded, the battle's otherwise.
        (inOperation ? operation->reinforcements[1] : battle.reinforcements[1])
            .append(new ReinforcementGroup);
        // Set beforehand to show that the check leaves the status alone: it neither surrenders nor
        // takes the prepared cease-fire back.
        battle.surrenderStatus[1] = Battle::kCeaseFirePrepared;
        EXPECT_FALSE(battle.checkSurrender(1)) << inOperation;
        EXPECT_EQ(battle.surrenderStatus[1], Battle::kCeaseFirePrepared) << "left as it was";
        EXPECT_FALSE(battle.isOver());
        if (inOperation) {
            // The battle's own list is not the one asked while an operation is loaded.
            operation->reinforcements[1].clear(true);
            // The roles are now reversed: the operation's list is empty and the battle's holds a
            // group. The surrender that follows proves which of the two lists was read.
            battle.reinforcements[1].append(new ReinforcementGroup);
            EXPECT_TRUE(battle.checkSurrender(1));
        }
        delete operation;
    }
}

// The computer is side 1. When the human attacks it is ready at once; as the attacker it needs
// enough turns behind it together with a weak position or a leading score. Turn limits are strict:
// a third of 30 turns is 10, so turn 11 qualifies and turn 10 does not. For the score, 1300 of
// 2300 points (about 0.57) is far enough ahead, 1100 of 2100 (about 0.52) is not. No case meets
// both surrender conditions, so the call returns false throughout.
TEST(BattleSurrender, TheComputersCeaseFireFollowsTheTurnTheStrengthsAndTheScore) {
    struct Case {
        const char* what;
        int32_t attacker;
        int32_t turn;
        float own;    // the computer's (side 1) remaining strength
        float other;  // the human's
        int32_t ownBonus;  // bonus points: each side's score is its bonus over both sides'
        int32_t otherBonus;
        bool ready;
    };
    // Thirty turns: a third is 10, a half 15, three quarters 22 (integer division).
    const Case cases[] = {
        {"the human attacks", 0, 1, 0.9f, 0.9f, 0, 1000, true},
        {"a meeting engagement", 2, 1, 0.9f, 0.9f, 0, 1000, false},
        {"far weaker after a third", 1, 11, 0.2f, 0.8f, 0, 0, true},
        {"far weaker at a third", 1, 10, 0.2f, 0.8f, 0, 0, false},
        {"far weaker but the other worn too", 1, 11, 0.2f, 0.7f, 0, 0, false},
        {"weaker after half", 1, 16, 0.35f, 0.9f, 0, 0, true},
        {"weaker at half", 1, 15, 0.35f, 0.9f, 0, 0, false},
        {"weaker after half, other below half", 1, 16, 0.15f, 0.45f, 0, 0, false},
        {"behind in strength, ahead in score", 1, 16, 0.5f, 0.6f, 1300, 1000, true},
        {"behind in strength, score not far enough ahead", 1, 16, 0.5f, 0.6f, 1100, 1000, false},
        {"ahead in score late", 1, 23, 0.9f, 0.5f, 1300, 1000, true},
        {"ahead in score at three quarters", 1, 22, 0.9f, 0.5f, 1300, 1000, false},
    };
    for (const Case& c : cases) {
        BattleOnFlatMap on;
        const TurnShell shell(kOnePlayerGame, kOneMachineTurns, 0);
        Battle& battle = on.battle;
        battle.setupPhase = 0;
        battle.turnCount = 30;
        battle.turn = c.turn;
        battle.attacker = c.attacker;
        battle.remainingStrength = {c.other, c.own};
        battle.bonusPoints = {c.otherBonus, c.ownBonus};
        // Starts from the opposite of the expected status, so the check must really write it: it
        // prepares the cease-fire when ready and withdraws a prepared one when not.
        battle.surrenderStatus[1] = c.ready ? 0 : Battle::kCeaseFirePrepared;
        // Being ready for a cease-fire is not a surrender, so the answer stays false even in the
        // cases that prepare one.
        EXPECT_FALSE(battle.checkSurrender(1)) << c.what;
        EXPECT_EQ(battle.surrenderStatus[1], c.ready ? Battle::kCeaseFirePrepared : 0) << c.what;
    }
    // The human side is never tested for a cease-fire, nor is a side in a two-player game.
    for (const int32_t game : {kOnePlayerGame, kTwoPlayerGame}) {
        BattleOnFlatMap on;
        const TurnShell shell(game, kOneMachineTurns, 0);
        on.battle.setupPhase = 0;
        // Side 0 defends here, which would make a computer ready at once. As a human's side it
        // must keep status 0.
        on.battle.attacker = 1;
        on.battle.remainingStrength = {0.9f, 0.9f};
        on.battle.checkSurrender(0);
        if (game == kTwoPlayerGame) {
            on.battle.checkSurrender(1);
        }
        EXPECT_EQ(on.battle.surrenderStatus, (std::array<int32_t, 2>{0, 0})) << game;
    }
}

// The human plays side 1 and the computer defends with side 0. Preparing the cease-fire only marks
// the human's side; the computer answers at the next Go (command 9), and with both ready the
// battle ends before the minute is computed.
TEST(BattleSurrender, AHumansCeaseFireEndsTheBattleAtTheNextGoAgainstADefendingComputer) {
    BattleOnFlatMap on;
    TurnShell shell(kOnePlayerGame, kOneMachineTurns, 0);
    shell.byte = 1;
    const PlanningDouble computer;
    Battle& battle = on.battle;
    on.add(kCategoryInfantry, kRifleSquad, kAmerican, 30.0f, 30.0f);
    on.add(kCategoryInfantry, kRifleSquad + 120, kGerman, 90.0f, 90.0f);
    battle.setupPhase = 0;
    battle.attacker = 1;  // the human's Americans attack
    shell.played = 1;
    // Equal and high, so neither side can surrender by strength and the end can come only from the
    // cease-fire.
    battle.remainingStrength = {0.9f, 0.9f};
    battle.setCeaseFire(true);
    EXPECT_EQ(battle.surrenderStatus[1], Battle::kCeaseFirePrepared);
    EXPECT_FALSE(battle.isOver()) << "the computer has not answered yet";
    battle.handleCommand(9);
    EXPECT_TRUE(battle.isOver());
    // Two sides at status 1 do not make a battle over by themselves. It is this step past the last
    // turn that does.
    EXPECT_EQ(battle.turn, battle.turnCount + 1);
    EXPECT_EQ(battle.surrenderStatus, (std::array<int32_t, 2>{1, 1}));
    EXPECT_EQ(battle.results.count, 1);
    EXPECT_TRUE(computer.plans.empty()) << "no orders for a minute that is not computed";
    EXPECT_TRUE(battle.events.empty());
    EXPECT_EQ(shell.mode, kOrderNone);
}

// Infantry stays active and is flagged as surrendered, while a vehicle is taken out of action with
// its crew counted as lost. A unit that already left the map and the enemy's units are untouched.
// The loaded operation's turn is moved past its end as well, here to 5 + 1 = 6.
TEST(BattleSurrender, ASurrenderingSidesUnitsSurrenderAndItsCrewsAreCounted) {
    BattleOnFlatMap on;
    const TurnShell shell(kOnePlayerGame, kOneMachineTurns, 0);
    OperationDouble operation;
    operation.turnCount = 5;
    Battle& battle = on.battle;
    battle.setupPhase = 0;
    auto* squad = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kRifleSquad, kAmerican, 30.0f, 30.0f));
    Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 60.0f, 30.0f);
    Unit* exited = on.add(kCategoryVehicle, kSherman, kAmerican, 90.0f, 30.0f);
    auto* enemy =
        static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kRifleSquad + 120, kGerman, 90.0f, 90.0f));
    for (Unit* unit : {static_cast<Unit*>(squad), tank, exited, static_cast<Unit*>(enemy)}) {
        // Set by hand, so that the tank's 0 below is the work of the surrender and the exited
        // tank's 1 shows it was passed over.
        unit->active = 1;
    }
    exited->outOfPlay = 2;
    // One man is lost beforehand, so the crew counted at the surrender must be the survivors and
    // not the full crew.
    tank->casualties = 1;
    // Read before the surrender, because strength() is 0 afterwards.
    const int32_t crewLeft = tank->strength();
    ASSERT_GT(crewLeft, 0);
    // The argument is the side that surrenders.
    battle.endEarly(1);
    EXPECT_EQ(battle.surrenderStatus[1], Battle::kSurrendered);
    EXPECT_EQ(squad->surrendered, 1);
    EXPECT_TRUE(squad->hasSurrendered());
    EXPECT_EQ(tank->active, 0);
    EXPECT_EQ(tank->strength(), 0) << "the whole crew counts as lost";
    EXPECT_EQ(battle.surrenderedCrews[1], crewLeft);
    EXPECT_EQ(exited->active, 1) << "a unit out of play does not surrender";
    EXPECT_EQ(enemy->surrendered, 0);
    EXPECT_EQ(battle.turn, battle.turnCount + 1);
    EXPECT_EQ(operation.turn, 6) << "the operation's own turn moves past its last";
    EXPECT_EQ(battle.results.count, 1);
}

// The other player is not at this machine, so the battle marks the result for sending and hands
// the turn over once. Ending with kNoSurrender leaves both statuses at 0.
TEST(BattleSurrender, InAnEmailGameTheEndIsSentToTheOpponentInsteadOfShown) {
    BattleOnFlatMap on;
    TurnShell shell(kTwoPlayerGame, kEmailTurns, 0);
    on.battle.setupPhase = 0;
    on.battle.endEarly(Battle::kNoSurrender);
    EXPECT_EQ(on.battle.sendResultToOpponent, 1);
    EXPECT_EQ(shell.handOvers, 1);
    EXPECT_EQ(on.battle.results.count, 0);
    EXPECT_EQ(on.battle.surrenderStatus, (std::array<int32_t, 2>{0, 0}));
}

// On one machine the second side to prepare completes the pair and ends the battle immediately,
// whether the game has one player or two. By e-mail the same pair leaves the battle running.
TEST(BattleCeaseFire, BothSidesPreparedEndTheBattleInOneMachineGamesOnly) {
    struct Case {
        int32_t game;
        int32_t turns;
        bool ends;
    };
    for (const Case c :
         {Case{kOnePlayerGame, kOneMachineTurns, true}, Case{kTwoPlayerGame, kOneMachineTurns, true},
          Case{kTwoPlayerGame, kEmailTurns, false}}) {
        BattleOnFlatMap on;
        const TurnShell shell(c.game, c.turns, 0);
        Battle& battle = on.battle;
        battle.setupPhase = 0;
        // The other side is ready first, so the call below, made for the side played, completes
        // the pair.
        battle.surrenderStatus[1] = Battle::kCeaseFirePrepared;
        battle.setCeaseFire(true);
        EXPECT_EQ(battle.isOver(), c.ends) << c.game << c.turns;
        // Withdrawing puts the played side's status back to 0 even when the battle has already
        // ended.
        battle.setCeaseFire(false);
        EXPECT_EQ(battle.surrenderStatus[0], 0);
    }
}

// Turn 15 is the first that can end a quiet battle. In an operation both sides need 4 quiet turns
// and a cease-fire plays no part. In a single battle only a one-player game qualifies, and the
// side played must have its cease-fire set and 2 quiet turns of its own: {2, 0} ends the battle,
// {1, 9} does not.
TEST(BattleEarlyEnd, AQuietBattleEndsFromTurn15Only) {
    struct Case {
        const char* what;
        bool operation;
        int32_t game;
        int32_t turn;  // after continue raised it
        std::array<int16_t, 2> quiet;
        int32_t ceaseFire;  // of the side played (side 0)
        bool ends;
    };
    const Case cases[] = {
        {"operation, turn 14", true, kOnePlayerGame, 14, {9, 9}, 0, false},
        {"operation, turn 15", true, kOnePlayerGame, 15, {4, 4}, 0, true},
        {"operation, one side active", true, kOnePlayerGame, 15, {4, 3}, 0, false},
        {"operation, cease-fire counts for nothing", true, kOnePlayerGame, 15, {2, 2}, 1, false},
        {"battle, cease-fire and 2 quiet", false, kOnePlayerGame, 15, {2, 0}, 1, true},
        {"battle, cease-fire at turn 14", false, kOnePlayerGame, 14, {9, 9}, 1, false},
        {"battle, cease-fire and 1 quiet", false, kOnePlayerGame, 15, {1, 9}, 1, false},
        {"battle, quiet without cease-fire", false, kOnePlayerGame, 15, {9, 9}, 0, false},
        {"battle, two players", false, kTwoPlayerGame, 15, {9, 9}, 1, false},
    };
    for (const Case& c : cases) {
        BattleOnFlatMap on;
        const TurnShell shell(c.game, kOneMachineTurns, 0);
        // An operation counts as loaded for as long as its double lives, so a null pointer stands
        // for a single battle.
        const std::unique_ptr<OperationDouble> operation(c.operation ? new OperationDouble : nullptr);
        Battle& battle = on.battle;
        battle.setupPhase = 0;
        battle.turnCount = 30;
        battle.turn = c.turn;
        battle.quietTurns = c.quiet;
        battle.surrenderStatus[0] = c.ceaseFire;
        battle.checkEarlyEnd();
        EXPECT_EQ(battle.isOver(), c.ends) << c.what;
        // An early end sets the turn to 30 + 1. Otherwise the check must leave the turn as it was.
        EXPECT_EQ(battle.turn, c.ends ? 31 : c.turn) << c.what;
    }
}

// Continue (command 10) raises the turn before it checks for a quiet battle: from 13 it reaches 14
// and play goes on, from 14 it reaches 15 and the result is shown.
TEST(BattleEarlyEnd, ContinueIntoTurn15OfAQuietOperationBattleShowsTheResult) {
    for (const int32_t turnBefore : {13, 14}) {
        BattleOnFlatMap on;
        TurnShell shell(kOnePlayerGame, kOneMachineTurns, 0);
        shell.byte = 1;
        const OperationDouble operation;
        Battle& battle = on.battle;
        battle.setupPhase = 0;
        battle.turnCount = 30;
        battle.turn = turnBefore;
        battle.quietTurns = {4, 4};
        battle.handleCommand(10);
        EXPECT_EQ(battle.isOver(), turnBefore == 14) << turnBefore;
        EXPECT_EQ(battle.results.count, turnBefore == 14 ? 1 : 0) << turnBefore;
    }
}

/// A night battle of an operation at the end of its setup phase, the Americans (side 1) played here.
struct NightBattle {
    // By default the computer's side refuses to skip the night and the human's has not been asked.
    // Each test changes only the answers it is about.
    NightBattle() {
        shell.byte = 1;
        battle.timeOfDay = 2;
        operation.nightAnswer = {kNightRefuses, kNightNotAsked};  // the computer's Germans attack at night
        on.add(kCategoryInfantry, kRifleSquad, kAmerican, 30.0f, 30.0f);
    }
    // Members are built in this order, so the battle must come before the reference to it at the
    // end.
    BattleOnFlatMap on;
    TurnShell shell{kOnePlayerGame, kOneMachineTurns, 1};
    PlanningDouble computer;
    OperationDouble operation;
    Battle& battle = on.battle;
};

// Both sides must agree for the night to be skipped. The computer's answer is set to yes here, and
// side 1, which has no right to decide, is taken as agreeing without a question.
TEST(BattleNight, ANightBattleNobodyRefusedToSkipEndsAtTheSetupsGo) {
    NightBattle night;
    night.operation.nightAnswer[0] = kNightAgrees;
    night.battle.handleCommand(9);
    EXPECT_TRUE(night.shell.messages.empty()) << "a side the operation does not let decide is not asked";
    EXPECT_EQ(night.operation.nightAnswer[1], kNightAgrees) << "and counts as agreeing";
    EXPECT_TRUE(night.battle.isOver());
    // The setup phase ends even though no minute is fought.
    EXPECT_EQ(night.battle.setupPhase, 0);
    EXPECT_EQ(night.battle.results.count, 1);
    EXPECT_TRUE(night.battle.results.nightSkipped);
    EXPECT_TRUE(night.computer.plans.empty()) << "no deployment for a battle not fought";
    EXPECT_TRUE(night.battle.events.empty());
}

// The first Go stops at the question and the answer's command carries it on, with no second Go. A
// YES alone is not enough: with the computer refusing, the night is fought all the same.
TEST(BattleNight, TheQuestionIsAskedOnceAndItsAnswerDecides) {
    struct Case {
        int32_t answer;  // the question's command: 17 NO, 18 YES
        int32_t computerAnswer;
        bool skipped;
    };
    for (const Case c :
         {Case{17, kNightAgrees, false}, Case{18, kNightAgrees, true}, Case{18, kNightRefuses, false}}) {
        NightBattle night;
        night.operation.nightAnswer[0] = c.computerAnswer;
        // Gives the human's side the right to decide, without which no question would be asked.
        night.operation.mayInitiateNight[1] = 1;
        night.battle.handleCommand(9);
        // Asserted, because the answer sent below makes sense only while this question is pending.
        ASSERT_EQ(night.shell.messages, std::vector<int32_t>{kMessageNightQuestion});
        EXPECT_EQ(night.battle.setupPhase, 1) << "Go waits for the answer";
        // The side already stands as agreeing while the question is open, so NO has to overwrite
        // this and YES leaves it.
        EXPECT_EQ(night.operation.nightAnswer[1], kNightAgrees);
        night.battle.handleCommand(c.answer);
        EXPECT_EQ(night.shell.messages.size(), 1U) << "asked once";
        EXPECT_EQ(night.operation.nightAnswer[1], c.answer == 17 ? kNightRefuses : kNightAgrees);
        EXPECT_EQ(night.battle.isOver(), c.skipped) << c.answer << ' ' << c.computerAnswer;
        EXPECT_EQ(night.battle.results.nightSkipped, c.skipped);
        EXPECT_EQ(night.battle.setupPhase, 0);
        // A battle that is fought goes on to the computer's deployment, planned exactly once. A
        // skipped one never reaches it.
        EXPECT_EQ(night.computer.plans.size(), c.skipped ? 0U : 1U);
    }
}

// Each pass takes away one condition for the question: first a night battle without an operation,
// then an operation's battle by day.
TEST(BattleNight, ADayBattleOrOneOutsideAnOperationAsksNothing) {
    for (const bool operationLoaded : {false, true}) {
        BattleOnFlatMap on;
        TurnShell shell(kOnePlayerGame, kOneMachineTurns, 0);
        shell.byte = 1;
        const std::unique_ptr<OperationDouble> operation(operationLoaded ? new OperationDouble : nullptr);
        if (operation != nullptr) {
            // Both sides may decide here, so it is only the time of day that keeps the question
            // from being asked.
            operation->mayInitiateNight = {1, 1};
        }
        on.battle.timeOfDay = operationLoaded ? 1 : 2;
        on.battle.handleCommand(9);
        EXPECT_TRUE(shell.messages.empty());
        EXPECT_FALSE(on.battle.isOver());
        EXPECT_EQ(on.battle.setupPhase, 0);
    }
}

// A battle is found over when its turns are spent, when both sides are ready for a cease-fire, or
// when a side surrendered. On one machine the result is only shown. By e-mail it is also marked
// for sending, except when this side is the one that surrendered.
TEST(BattleResultIfOver, AnOpenedBattleAlreadyOverShowsItsResultAgain) {
    struct Case {
        const char* what;
        int32_t turns;
        int32_t turn;
        std::array<int32_t, 2> status;
        bool shown;
        uint8_t sent;
        int32_t statusAfter0;
    };
    const Case cases[] = {
        {"a battle going on", kOneMachineTurns, 5, {0, 1}, false, 0, 0},
        {"past its last turn", kOneMachineTurns, 31, {0, 0}, true, 0, 0},
        {"both ready for a cease-fire", kOneMachineTurns, 5, {1, 1}, true, 0, 1},
        {"e-mail, both ready", kEmailTurns, 5, {1, 1}, true, 1, 0},
        {"e-mail, the opponent surrendered", kEmailTurns, 5, {0, 2}, true, 1, 0},
        {"e-mail, this side surrendered", kEmailTurns, 5, {2, 0}, true, 0, 2},
    };
    for (const Case& c : cases) {
        BattleOnFlatMap on;
        const TurnShell shell(kTwoPlayerGame, c.turns, 0);
        Battle& battle = on.battle;
        battle.setupPhase = 0;
        battle.turnCount = 30;
        battle.turn = c.turn;
        battle.surrenderStatus = c.status;
        battle.showResultIfOver();
        EXPECT_EQ(battle.results.count, c.shown ? 1 : 0) << c.what;
        // The result is marked as shown for a reopened battle, which sets it apart from one that
        // has just ended.
        EXPECT_EQ(battle.results.reopened, c.shown) << c.what;
        EXPECT_EQ(battle.sendResultToOpponent, c.sent) << c.what;
        // In the e-mail game with both sides ready, this side's cease-fire is taken back to 0 once
        // the result is shown. On one machine it stays at 1, and a surrender stays at 2.
        EXPECT_EQ(battle.surrenderStatus[0], c.statusAfter0) << c.what;
        // Every shown result leaves the turn at 31: a battle at turn 5 is moved there, and one
        // already at 31 is not pushed on to 32.
        EXPECT_EQ(battle.turn, c.shown ? 31 : c.turn) << c.what;
    }
}

// Creating the double is enough to load the operation and destroying it unloads it. The services
// hand out the operation's own map and unit list, not copies, and null while none is loaded.
TEST(BattleOperation, TheUnitsFindTheLoadedOperationsMapUnitsAndBattle) {
    BattleOnFlatMap on;
    EXPECT_EQ(unitServices().operationMap(), nullptr);
    EXPECT_EQ(unitServices().operationUnits(), nullptr);
    {
        OperationDouble operation;
        operation.battlefield = new Battlefield;
        EXPECT_EQ(unitServices().operationMap(), operation.battlefield);
        EXPECT_EQ(unitServices().operationUnits(), &operation.units);
        EXPECT_FALSE(unitServices().laterOperationBattle()) << "its first battle";
        // Any battle after the first counts as a later one; the first answer above was taken
        // before this change.
        operation.currentBattle = 2;
        EXPECT_TRUE(unitServices().laterOperationBattle());
        EXPECT_TRUE(battleShell().operationLoaded());
    }
    EXPECT_FALSE(battleShell().operationLoaded());
}

// With the editor open, Go (command 9) ends the preview and clears the multiple selection, then
// stops: the setup phase goes on, no sound is played and the computer plans nothing.
TEST(BattleGo, AGoWhileTheEditorIsOpenEndsItsPreviewAndNothingElse) {
    BattleOnFlatMap on;
    TurnShell shell(kOnePlayerGame, kOneMachineTurns, 0);
    shell.byte = 1;
    const PlanningDouble computer;
    // The editor counts as open while this object lives, so it must exist before the command is
    // sent.
    EditorDouble editor;
    // Set so that the 0 checked below shows the command cleared it.
    on.battle.multiSelection = 1;
    on.battle.handleCommand(9);
    EXPECT_EQ(editor.previewsEnded, 1);
    EXPECT_TRUE(unitServices().editorOpen()) << "the units see the editor open";
    EXPECT_EQ(on.battle.setupPhase, 1);
    EXPECT_EQ(on.battle.multiSelection, 0);
    EXPECT_TRUE(shell.sounds.empty());
    EXPECT_TRUE(computer.plans.empty());
}

}  // namespace
