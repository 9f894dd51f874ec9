// Which commands a unit is offered in each phase, who may order it, and how its waypoints, delays and
// dragged points follow the orders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "units/UnitCommands.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;

/// A kind that may stand anywhere on the map and moves at the fastest speed class.
template <class Kind>
class Mobile : public Kind {
public:
    Mobile(int32_t type, int32_t countryCode, int32_t experienceLevel) {
        Kind::init(type, countryCode, experienceLevel, 50.0f, 50.0f, 0.0f);
    }
    float speedOverTerrain(float px, float py) override { return px >= 0.0f && py >= 0.0f ? 1.0f : 0.0f; }
    int32_t speedClass() override { return Kind::canMove() ? 4 : 0; }
};
using Squad = Mobile<InfantryUnit>;
using Tank = Mobile<Vehicle>;

class UnitOrders : public ::testing::Test {
protected:
    Squad* squad(int32_t country = kAmerican, int32_t experience = 2) {
        return battle.add(new Squad(kRifleSquad, country, experience), 50.0f, 50.0f);
    }
    Tank* tank(int32_t country = kAmerican, int32_t experience = 2) {
        return battle.add(new Tank(unittest::kSherman, country, experience), 60.0f, 60.0f);
    }
    /// The ids among 20-51 that the unit is offered.
    static std::vector<int32_t> offered(Unit& unit) {
        std::vector<int32_t> ids;
        for (int32_t id = 20; id <= 51; ++id) {
            if (unit.isCommandAvailable(id)) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    FixtureTables tables;
    FakeUnitBattle battle{10, 10};
};

TEST_F(UnitOrders, OrdersPhaseOffersByKind) {
    Squad* infantry = squad();
    Tank* sherman = tank();
    for (Unit* unit : {static_cast<Unit*>(infantry), static_cast<Unit*>(sherman)}) {
        unit->rounds = {10, 10, 0, 0, 0};
    }
    // Infantry walks, sneaks, crawls, runs, withdraws and splits; a vehicle moves fast, reverses, moves and
    // hunts, with its gun it may lie in ambush, and a crew that shows itself at the hatches may close them.
    EXPECT_EQ(offered(*infantry), (std::vector<int32_t>{20, 24, 25, 26, 27, 29, 30, 31, 32, 33, 38, 41}));
    EXPECT_EQ(offered(*sherman), (std::vector<int32_t>{20, 21, 22, 23, 29, 30, 31, 32, 33, 37, 38, 40}));

    // With waypoints and a target the cancel commands join; with smoke rounds the smoke target.
    for (Unit* unit : {static_cast<Unit*>(infantry), static_cast<Unit*>(sherman)}) {
        unit->waypointCount = 1;
        unit->target = unit == infantry ? static_cast<Unit*>(sherman) : infantry;
        unit->rounds[kAmmoSmoke] = 3;
        EXPECT_TRUE(unit->isCommandAvailable(kCommandCancelOrders));
        EXPECT_TRUE(unit->isCommandAvailable(kCommandCancelTarget));
        EXPECT_TRUE(unit->isCommandAvailable(kCommandSmoke));
    }
    sherman->gunDestroyed.set();
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandSmoke));
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandHunt));  // no main weapon to hunt with
    sherman->gunDestroyed.restore(0);

    // A selected waypoint leaves only the commands that work on it.
    battle.waypointSelected = 0;
    EXPECT_EQ(offered(*infantry), (std::vector<int32_t>{20, 24, 25, 26}));
    EXPECT_EQ(offered(*sherman), (std::vector<int32_t>{20, 21, 22, 23}));
}

TEST_F(UnitOrders, InfantryMovesByFatigueAndAVehicleByWhatItIs) {
    Squad* infantry = squad();
    struct Case {
        int32_t fatigue;
        bool sneak;
        bool run;
    };
    for (const Case c : {Case{2, true, true}, Case{3, true, false}, Case{4, false, false}}) {
        infantry->fatigue = c.fatigue;
        EXPECT_EQ(infantry->isCommandAvailable(kCommandSneak), c.sneak) << c.fatigue;
        EXPECT_EQ(infantry->isCommandAvailable(kCommandRun), c.run) << c.fatigue;
        EXPECT_TRUE(infantry->isCommandAvailable(kCommandCrawl));
        EXPECT_EQ(infantry->defaultMoveCommand(), c.run ? kCommandRun : kCommandMove);
    }
    infantry->surrendered = 1;
    EXPECT_FALSE(infantry->isCommandAvailable(kCommandCrawl));
    EXPECT_FALSE(infantry->isCommandAvailable(kCommandWithdraw));
    EXPECT_FALSE(infantry->isCommandAvailable(kCommandLineOfSight));
    EXPECT_TRUE(infantry->isCommandAvailable(kCommandMove));  // it may still be marched off

    Tank* sherman = tank();
    sherman->immobilized = 1;
    for (int32_t id : {20, 21, 22, 23, 29, 31}) {
        EXPECT_FALSE(sherman->isCommandAvailable(id)) << id;
    }
    sherman->immobilized = 0;
    sherman->gunCrewStun = 12.0f;
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandTarget));
}

TEST_F(UnitOrders, SetupPhaseOffers) {
    battle.setupPhase = true;
    Squad* infantry = squad();
    Tank* sherman = tank(kGerman);
    EXPECT_EQ(offered(*infantry), (std::vector<int32_t>{30, 38, 41, 46, 47, 48}));
    infantry->setupZone = 7;
    EXPECT_EQ(offered(*infantry), (std::vector<int32_t>{30, 38, 41, 48}));

    // A later battle of an operation: only what can move is moved.
    battle.laterBattle = true;
    sherman->immobilized = 1;
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandSetupMove));
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandSetupRotate));
    sherman->immobilized = 0;
    EXPECT_TRUE(sherman->isCommandAvailable(kCommandSetupMove));

    // Digging in: an armoured gun of the defender, where the battle allows it.
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandDigIn));
    battle.digIn = true;
    EXPECT_EQ(sherman->isCommandAvailable(kCommandDigIn), sherman->hasGun(false));
    battle.attacker = 0;
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandDigIn));

    // Flags are placed by the attacker; the editor fixes units but never markers.
    battle.attacker = 1;
    battle.flagsToPlace = true;
    EXPECT_TRUE(infantry->isCommandAvailable(kCommandPlaceFlags));
    EXPECT_FALSE(sherman->isCommandAvailable(kCommandPlaceFlags));
    battle.editor = true;
    EXPECT_FALSE(infantry->isCommandAvailable(kCommandPlaceFlags));
    EXPECT_TRUE(infantry->isCommandAvailable(kCommandFixInPlace));
    EXPECT_TRUE(infantry->isCommandAvailable(kCommandSetupMove));  // fixed, but the editor moves it
    EXPECT_FALSE(infantry->isCommandAvailable(kCommandMove));
}

TEST_F(UnitOrders, WhoMayBeOrdered) {
    Squad* own = squad(kGerman);
    Squad* enemy = squad(kAmerican);
    battle.viewer = 0;  // the Axis player
    EXPECT_TRUE(own->canTakeOrders());
    EXPECT_FALSE(enemy->canTakeOrders());
    own->suppression = 200.0f;  // panic
    EXPECT_FALSE(own->canTakeOrders());
    battle.editor = true;
    EXPECT_TRUE(own->canTakeOrders());
    EXPECT_TRUE(enemy->canTakeOrders());
    battle.editor = false;
    own->suppression = 199.0f;
    EXPECT_TRUE(own->canTakeOrders());
    enemy->surrendered = 1;  // now counts for the Axis
    EXPECT_TRUE(enemy->canTakeOrders());
    own->surrendered = 1;
    EXPECT_FALSE(own->canTakeOrders());
    battle.over = true;
    EXPECT_FALSE(enemy->canTakeOrders());
}

TEST_F(UnitOrders, WaypointsReplaceATrailingRotateAndTheLastOfAFullPath) {
    Squad* infantry = squad();
    infantry->addWaypoint(70.0f, 50.0f, kCommandRun, nullptr, true, false, false, false);
    infantry->addWaypoint(70.0f, 90.0f, kCommandRotateTo, nullptr, true, false, false, false);
    ASSERT_EQ(infantry->waypointCount, 2);
    EXPECT_EQ(infantry->waypoints[1].moveKind, kMoveRotateTo);
    EXPECT_TRUE(infantry->endsWithRotate());
    infantry->addWaypoint(90.0f, 50.0f, kCommandCrawl, nullptr, true, false, false, false);
    ASSERT_EQ(infantry->waypointCount, 2);
    EXPECT_EQ(infantry->waypoints[1].moveKind, kMoveCrawl);
    EXPECT_EQ(infantry->waypoints[1].x, 90.0f);
    EXPECT_EQ(infantry->waypoints[0].linkState, 0);
    EXPECT_EQ(infantry->waypoints[1].linkState, 1);

    for (int32_t i = 2; i < 60; ++i) {
        infantry->addWaypoint(10.0f + static_cast<float>(i), 20.0f, kCommandSneak, nullptr, true, false, false,
                              false);
    }
    EXPECT_EQ(infantry->waypointCount, kMaxWaypoints);
    EXPECT_EQ(infantry->waypoints[49].x, 69.0f);  // every point past the 50th overwrote the last
    EXPECT_EQ(infantry->waypoints[48].x, 58.0f);
    float lx = 0.0f;
    float ly = 0.0f;
    ASSERT_TRUE(infantry->lastWaypoint(lx, ly, nullptr));
    EXPECT_EQ(lx, 69.0f);

    // Restarting the path puts the point first; a point where it cannot stand is ignored.
    infantry->addWaypoint(33.0f, 44.0f, kCommandMove, nullptr, true, true, false, false);
    EXPECT_EQ(infantry->waypoints[0].x, 33.0f);
    EXPECT_EQ(infantry->waypoints[0].moveKind, kMoveFast);
    infantry->addWaypoint(-5.0f, 44.0f, kCommandMove, nullptr, true, true, false, false);
    EXPECT_EQ(infantry->waypoints[0].x, 33.0f);
}

TEST_F(UnitOrders, ChainsRotateToAndHide) {
    Squad* infantry = squad();
    // A rotate first: it keeps the unit's hide order and stands above ground on an upper floor.
    infantry->hiding = 1;
    infantry->verticalLevel = 1.0f;
    infantry->addWaypoint(60.0f, 90.0f, kCommandRotateTo, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->waypoints[0].hide, 1);
    EXPECT_EQ(infantry->waypoints[0].elevated, 1);
    EXPECT_EQ(infantry->waypoints[0].linkState, 1);
    infantry->clearOrders();
    EXPECT_EQ(infantry->waypointCount, 0);
    EXPECT_EQ(battle.waypointSelected, -1);

    // A chain: the newest link 3, the earlier ones 2, settled to 1 and 0.
    infantry->addWaypoint(60.0f, 50.0f, kCommandMove, nullptr, true, false, false, true);
    EXPECT_EQ(infantry->hiding, 0);  // a move ends the hide order
    infantry->addWaypoint(70.0f, 50.0f, kCommandMove, nullptr, true, false, false, true);
    infantry->addWaypoint(70.0f, 70.0f, kCommandRotateTo, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->waypoints[0].linkState, 2);
    EXPECT_EQ(infantry->waypoints[1].linkState, 2);
    EXPECT_EQ(infantry->waypoints[2].linkState, 3);
    infantry->dropTrailingRotate();
    EXPECT_EQ(infantry->waypointCount, 2);
    EXPECT_EQ(infantry->waypoints[1].linkState, 3);
    infantry->settleLinks();
    EXPECT_EQ(infantry->waypoints[0].linkState, 0);
    EXPECT_EQ(infantry->waypoints[1].linkState, 1);

    // Hide flips the last waypoint's hide byte, or the unit's own order without a path.
    infantry->addWaypoint(0.0f, 0.0f, kCommandHide, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->waypoints[1].hide, 1);
    EXPECT_FALSE(infantry->canHide());
    EXPECT_TRUE(infantry->isCommandAvailable(kCommandHide));  // offered to take the order back
    infantry->addWaypoint(0.0f, 0.0f, kCommandHide, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->waypoints[1].hide, 0);
    infantry->waypointCount = 0;
    infantry->pauseSteps = 2;
    infantry->addWaypoint(0.0f, 0.0f, kCommandHide, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->hiding, 1);
    EXPECT_EQ(infantry->pauseSteps, 0);
}

TEST_F(UnitOrders, WithdrawOnlyTowardOwnEdgeAndImmobileUnitsOnlyKeepTheirPath) {
    Squad* infantry = squad();  // the Allies own the west edge here
    infantry->withdrawing = 1;
    infantry->addWaypoint(90.0f, 50.0f, kCommandWithdraw, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->waypointCount, 0);
    infantry->fatigue = 5;
    infantry->addWaypoint(10.0f, 52.0f, kCommandWithdraw, nullptr, true, false, false, false);
    ASSERT_EQ(infantry->waypointCount, 1);
    EXPECT_EQ(infantry->waypoints[0].moveKind, kMoveFast);  // the default move of a tired squad

    Tank* sherman = tank();
    sherman->waypointCount = 1;
    sherman->waypoints[0] = {5.0f, 6.0f, 0.0f, 1, 1, 1, 0};
    sherman->immobilized = 1;
    sherman->addWaypoint(90.0f, 90.0f, kCommandMove, nullptr, true, false, false, false);
    EXPECT_EQ(sherman->waypointCount, 1);
    EXPECT_EQ(sherman->turnStartWaypoints[0].x, 5.0f);
    EXPECT_EQ(sherman->turnStartWaypoints[0].elevated, 1);
}

TEST_F(UnitOrders, CommandDelaysGrowWithStressAndShrinkWithExperience) {
    Tank* regular = tank();
    regular->startCommandDelay(false);
    EXPECT_FLOAT_EQ(regular->commandDelay, 13.0f);
    regular->commandDelay = 0.0f;
    regular->suppression = 100.0f;
    regular->startCommandDelay(false);
    EXPECT_FLOAT_EQ(regular->commandDelay, 26.0f);
    regular->commandDelay = 40.0f;
    regular->startCommandDelay(false);
    EXPECT_FLOAT_EQ(regular->commandDelay, 40.0f);  // a longer delay stays

    struct Case {
        int32_t experience;
        bool vehicle;
        float delay;
    };
    for (const Case c : {Case{0, false, 70.0f}, Case{2, false, 33.0f}, Case{5, false, 8.0f},
                         Case{0, true, 33.0f}, Case{5, true, 3.0f}, Case{9, true, 1.0f}}) {
        Unit* unit = c.vehicle ? static_cast<Unit*>(tank(kAmerican, c.experience))
                               : static_cast<Unit*>(squad(kAmerican, c.experience));
        unit->startCommandDelay(false);
        EXPECT_FLOAT_EQ(unit->commandDelay, c.delay) << c.experience << (c.vehicle ? " vehicle" : " squad");
    }

    // A halt stops the unit and settles its chain; a withdrawing unit is not delayed.
    Squad* infantry = squad();
    infantry->speed = 0.4f;
    infantry->waypointCount = 1;
    infantry->waypoints[0].linkState = 3;
    infantry->startCommandDelay(true);
    EXPECT_EQ(infantry->speed, 0.0f);
    EXPECT_EQ(infantry->waypoints[0].linkState, 1);
    Squad* leaving = squad();
    leaving->withdrawing = 1;
    leaving->startCommandDelay(true);
    EXPECT_EQ(leaving->commandDelay, 0.0f);

    // Chaining with the delay flag starts the delay.
    Squad* chained = squad();
    chained->addWaypoint(60.0f, 50.0f, kCommandMove, nullptr, true, false, true, true);
    EXPECT_FLOAT_EQ(chained->commandDelay, 33.0f);
}

TEST_F(UnitOrders, ADraggedWaypointStaysNearWhereThePhaseFoundIt) {
    battle.viewer = 1;
    Squad* veteran = squad(kAmerican, 3);
    veteran->addWaypoint(100.0f, 100.0f, kCommandMove, nullptr, true, false, false, false);
    veteran->addWaypoint(120.0f, 100.0f, kCommandRotateTo, nullptr, true, false, false, false);
    veteran->saveTurnOrders();
    veteran->waypoints[0].linkState = 1;
    veteran->moveWaypoint(0, 1, 140.0f, 130.0f);  // 50 m away: pulled back to 25 m on the same line
    EXPECT_NEAR(veteran->waypoints[0].x, 120.0f, 1e-3f);
    EXPECT_NEAR(veteran->waypoints[0].y, 115.0f, 1e-3f);
    veteran->moveWaypoint(0, 1, 110.0f, 105.0f);
    EXPECT_EQ(veteran->waypoints[0].x, 110.0f);
    veteran->moveWaypoint(1, 1, 180.0f, 180.0f);  // a Rotate To goes where it is dragged
    EXPECT_EQ(veteran->waypoints[1].x, 180.0f);
    veteran->moveWaypoint(0, 1, -3.0f, 105.0f);  // no spot: back where it stood
    EXPECT_EQ(veteran->waypoints[0].x, 100.0f);
    EXPECT_EQ(veteran->waypoints[0].y, 100.0f);
    battle.viewer = 0;  // the enemy's waypoints are not dragged
    veteran->moveWaypoint(0, 0, 110.0f, 105.0f);
    EXPECT_EQ(veteran->waypoints[0].x, 100.0f);
}

TEST_F(UnitOrders, GoKeepsTheTurnsOrders) {
    Squad* infantry = squad();
    Tank* sherman = tank(kGerman);
    infantry->target = sherman;
    infantry->areaX = 7.0f;
    infantry->shotTimer = 1.5f;
    infantry->addWaypoint(66.0f, 77.0f, kCommandMove, nullptr, true, false, false, false);
    sherman->hitReportTime = 300;
    infantry->saveTurnOrders();
    sherman->saveTurnOrders();
    EXPECT_EQ(infantry->previousTarget, sherman);
    EXPECT_EQ(infantry->previousAreaX, 7.0f);
    EXPECT_EQ(infantry->shotTimer, 0.0f);
    EXPECT_EQ(infantry->turnStartWaypoints[0].x, 66.0f);
    EXPECT_EQ(sherman->hitReportTime, -1);
    sherman->active = 0;
    infantry->saveTurnOrders();
    EXPECT_EQ(infantry->target, nullptr);  // a target out of action is dropped
    sherman->active = 0;
    infantry->target = sherman;
    infantry->keepInactiveTarget = 1;
    infantry->saveTurnOrders();
    EXPECT_EQ(infantry->previousTarget, sherman);
}

TEST_F(UnitOrders, DesignationText) {
    Squad* infantry = squad();
    struct Case {
        int32_t letter;
        int32_t number;
        bool split;
        bool firstHalf;
        std::string text;
    };
    InfantryUnit partner;
    for (const Case& c : {Case{'B', 3, false, false, "B-3"}, Case{'B', 3, true, true, "B-3a"},
                          Case{'T', 12, true, false, "T-12b"}, Case{0, 4, false, false, ""}}) {
        infantry->setDesignation(c.letter, c.number);
        infantry->splitPartner = c.split ? &partner : nullptr;
        infantry->firstHalf = c.firstHalf ? 1 : 0;
        EXPECT_EQ(infantry->designationLetter(), c.letter);
        EXPECT_EQ(infantry->designationNumber(), c.number);
        PString63 text;
        infantry->appendDesignation(text);
        EXPECT_EQ(std::string(text.view()), c.text);
    }
    infantry->splitPartner = nullptr;
}

TEST_F(UnitOrders, SelectedWaypointTakesTheMoveKind) {
    Squad* infantry = squad();
    infantry->addWaypoint(60.0f, 50.0f, kCommandMove, nullptr, true, false, false, false);
    infantry->addWaypoint(70.0f, 50.0f, kCommandMove, nullptr, true, false, false, false);
    battle.waypointSelected = 0;
    infantry->setWaypointMoveKind(kCommandSneak);
    EXPECT_EQ(infantry->waypoints[0].moveKind, kMoveFast);  // not the selected unit
    battle.selected = infantry;
    infantry->setWaypointMoveKind(kCommandSneak);
    EXPECT_EQ(infantry->waypoints[0].moveKind, kMoveSneak);
    EXPECT_EQ(infantry->waypoints[1].moveKind, kMoveFast);
}

}  // namespace

namespace {

/// A squad without a gun to move, which may climb to a tall building's upper floor.
class Climber : public Squad {
public:
    Climber() : Squad(kRifleSquad, kAmerican, 2) {}
    bool lacksGun() override { return true; }
};

TEST_F(UnitOrders, TheFloorIsAskedInTallBuildingsOnly) {
    auto* climber = battle.add(new Climber(), 50.0f, 50.0f);
    battle.paint(80.0f, 80.0f, 90.0f, 90.0f, terrain::kTallLightFloor);
    climber->addWaypoint(85.0f, 85.0f, kCommandMove, nullptr, false, false, false, false);
    EXPECT_EQ(battle.floorQuestions.size(), 1u);
    climber->addWaypoint(85.0f, 85.0f, kCommandMove, nullptr, true, false, false, false);
    battle.multiSelected = true;
    climber->addWaypoint(85.0f, 85.0f, kCommandMove, nullptr, false, false, false, false);
    battle.multiSelected = false;
    climber->addWaypoint(30.0f, 30.0f, kCommandMove, nullptr, false, false, false, false);
    constexpr int32_t kAtGun = 5;  // a gun team stays on the ground floor
    Squad* gunTeam = battle.add(new Squad(kAtGun, kAmerican, 2), 50.0f, 50.0f);
    gunTeam->addWaypoint(85.0f, 85.0f, kCommandMove, nullptr, false, false, false, false);
    EXPECT_EQ(battle.floorQuestions.size(), 1u);

    // A dragged point keeps an upper-floor mark only on a tall building's floor.
    battle.viewer = 1;
    climber->clearOrders();
    climber->addWaypoint(60.0f, 60.0f, kCommandMove, nullptr, true, false, false, false);
    climber->saveTurnOrders();
    climber->turnStartWaypoints[0].elevated = 1;
    climber->moveWaypoint(0, 1, 65.0f, 60.0f);
    EXPECT_EQ(climber->waypoints[0].elevated, 0);
    climber->turnStartWaypoints[0] = {82.0f, 82.0f, 1};
    climber->moveWaypoint(0, 1, 85.0f, 85.0f);
    EXPECT_EQ(climber->waypoints[0].elevated, 1);
}

}  // namespace

namespace {

TEST_F(UnitOrders, AFleeingSquadIsOrderedToRunToTheSpotItFinds) {
    Squad* infantry = squad();
    infantry->hiding = 1;
    infantry->flee();
    ASSERT_EQ(infantry->waypointCount, 1);
    EXPECT_EQ(infantry->waypoints[0].moveKind, kMoveRun);
    EXPECT_NEAR(std::hypot(infantry->waypoints[0].x - 50.0f, infantry->waypoints[0].y - 50.0f), 10.0f, 1e-3f);
    EXPECT_EQ(infantry->hiding, 0);
    EXPECT_TRUE(battle.floorQuestions.empty());
}

}  // namespace

namespace {

TEST_F(UnitOrders, ACountPastTheSlotsNeverReachesBeyondThem) {
    Squad* infantry = squad();
    infantry->waypointCount = 70;  // as a damaged record might hold
    infantry->waypoints[49].moveKind = kMoveRotateTo;
    EXPECT_TRUE(infantry->endsWithRotate());
    infantry->addWaypoint(60.0f, 60.0f, kCommandHide, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->waypoints[49].hide, 1);
    infantry->addWaypoint(60.0f, 60.0f, kCommandMove, nullptr, true, false, false, false);
    EXPECT_EQ(infantry->waypointCount, kMaxWaypoints);
    EXPECT_EQ(infantry->waypoints[49].x, 60.0f);
}

}  // namespace
