// A unit's own choice of target: the strict threshold, the ammunition kind that wins ties, what a Pinned
// squad will still engage, ambush markers, smoke in front of a target, no high explosive near a friend, and
// the re-targeting clock. Scores come from a table the test sets, so that the search is tested on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FakeUnitBattle.h"
#include "TargetTestKinds.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "units/Fortification.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kPanther = 6;

using Tank = unittest::ArmedTank;
using Squad = unittest::ArmedSquad;
using unittest::ScoreTable;

class TargetSelection : public ::testing::Test {
protected:
    template <class U>
    U* spotted(U* unit) {
        unit->spottedLevel = 2;
        return unit;
    }
    Tank* tank(int32_t country, float px, float py) {
        return spotted(battle.make<Tank>(unittest::kSherman, country, px, py));
    }
    Squad* squad(int32_t type, int32_t country, float px, float py) {
        return spotted(battle.make<Squad>(type, country, px, py));
    }

    FixtureTables tables;
    FakeUnitBattle battle{10, 10};
    ScoreTable table;
};

TEST_F(TargetSelection, ScoreMustBeStrictlyAboveTheThreshold) {
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    Squad* enemy = squad(kRifleSquad, kGerman, 120.0f, 50.0f);
    shooter->rounds = {10, 0, 0, 0, 0};
    const float threshold = 0.3f;  // a unit with a main weapon choosing on its own
    for (const auto& [score, taken] : {std::pair{threshold, false}, std::pair{0.31f, true}}) {
        shooter->clearTarget(true);
        table.set(enemy, 0, score);
        shooter->selectTarget(true);
        EXPECT_EQ(shooter->target == enemy, taken) << score;
    }
    // Barely spotted by the enemy, the same unit wants more than 0.35.
    shooter->clearTarget(true);
    shooter->spottedLevel = 1;
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, nullptr);
}

TEST_F(TargetSelection, TiesGoToTheKindTriedFirst) {
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    Tank* panther = tank(kGerman, 150.0f, 50.0f);
    shooter->rounds = {10, 10, 3, 0, 0};
    table.set(panther, 1, 0.6f);
    table.set(panther, 2, 0.6f);
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, panther);
    EXPECT_EQ(shooter->ammoInUse, 1);
    table.set(panther, 2, 0.61f);
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->ammoInUse, 2);
    // High explosive is not tried against a tank while armour-piercing rounds are left.
    table.set(panther, 0, 0.9f);
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->ammoInUse, 2);
}

TEST_F(TargetSelection, PinnedSquadEngagesOnlyWhatIsClose) {
    Squad* pinned = squad(unittest::kMortarTeam, kAmerican, 100.0f, 100.0f);
    pinned->rounds = {20, 0, 0, 0, 0};
    pinned->setSuppression(150.0f, true);
    ASSERT_EQ(pinned->suppressionState(), 4);
    struct Case {
        const char* what;
        bool vehicle;
        float distance;
        bool targetsIt;
        bool engaged;
    };
    const Case cases[] = {
        {"a vehicle close by", true, 10.0f, true, false},
        {"infantry at 15 m", false, 15.0f, false, true},
        {"infantry at 25 m", false, 25.0f, false, false},
        {"infantry at 60 m firing at it", false, 60.0f, true, true},
        {"infantry at 110 m firing at it", false, 110.0f, true, false},
    };
    for (const Case& c : cases) {
        Unit* enemy = c.vehicle ? static_cast<Unit*>(tank(kGerman, 100.0f + c.distance, 100.0f))
                                : squad(kRifleSquad, kGerman, 100.0f + c.distance, 100.0f);
        enemy->target = c.targetsIt ? pinned : nullptr;
        table.set(enemy, 0, 0.9f);
        pinned->clearTarget(true);
        pinned->selectTarget(true);
        EXPECT_EQ(pinned->target == enemy, c.engaged) << c.what;
        enemy->active = 0;  // out of the way of the next case
    }
}

TEST_F(TargetSelection, AmbushWaitsOnItsMarkerUntilSpotted) {
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    shooter->rounds = {10, 10, 0, 0, 0};
    auto* marker = battle.add(new Fortification, 120.0f, 50.0f);
    marker->init(kAmbushMarker, 1, 120.0f, 50.0f, 0.0f);
    Squad* enemy = squad(kRifleSquad, kGerman, 100.0f, 60.0f);
    table.set(enemy, 0, 0.9f);
    shooter->target = marker;
    shooter->spottedLevel = 0;
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, marker);
    shooter->spottedLevel = 3;
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, enemy);
}

TEST_F(TargetSelection, SmokeIsLaidInFrontOfAStationaryTargetsGun) {
    struct Case {
        const char* what;
        float targetX;
        float expectedX;
    };
    // The Panther faces west: 8 m in front of it, else 4 m, else on it.
    // Nothing west of x = 48 can be seen from the shooters: the tile there is a pit.
    const Case cases[] = {
        {"8 m in front", 70.0f, 62.0f},
        {"4 m in front", 53.0f, 49.0f},
        {"on the target", 50.0f, 50.0f},
    };
    for (const Case& c : cases) {
        FakeUnitBattle own{10, 10};
        unittest::digPit(own.map, 1, 2);
        ScoreTable scores;
        auto* shooter = spotted(own.make<Tank>(unittest::kSherman, kAmerican, c.targetX + 100.0f, 50.0f));
        shooter->rounds = {10, 10, 0, 0, 5};
        auto* panther = spotted(own.make<Tank>(kPanther, kGerman, c.targetX, 50.0f));
        panther->heading = 180.0f;
        panther->turretAngle = 0.0f;
        scores.set(panther, 1, 0.05f);
        scores.set(panther, 4, 0.5f);
        shooter->selectTarget(true);
        EXPECT_EQ(shooter->target, nullptr) << c.what;
        EXPECT_EQ(shooter->areaFire, 1) << c.what;
        EXPECT_EQ(shooter->areaFireOrdered, 1) << c.what;
        EXPECT_EQ(shooter->ammoInUse, 4) << c.what;
        EXPECT_EQ(shooter->mainGunEngaged, 1) << c.what;
        EXPECT_NEAR(shooter->areaX, c.expectedX, 1e-3f) << c.what;
        EXPECT_NEAR(shooter->areaY, 50.0f, 1e-3f) << c.what;
    }
}

TEST_F(TargetSelection, NoSmokeOnceATargetScoresWellOrMoves) {
    Tank* shooter = tank(kAmerican, 150.0f, 50.0f);
    shooter->rounds = {10, 10, 0, 0, 5};
    Tank* panther = tank(kGerman, 60.0f, 50.0f);
    table.set(panther, 4, 0.5f);
    panther->speed = 0.2f;
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->areaFire, 0);
    EXPECT_EQ(shooter->target, nullptr);  // the smoke was never tried and no kind scored
}

TEST_F(TargetSelection, NoHighExplosiveOntoAFriendNearTheTarget) {
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    shooter->rounds = {10, 0, 0, 0, 0};
    Squad* enemy = squad(kRifleSquad, kGerman, 150.0f, 50.0f);
    table.set(enemy, 0, 0.9f);
    Squad* friendly = squad(kRifleSquad, kAmerican, 162.0f, 58.0f);  // 14.4 m away
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, nullptr);
    friendly->x = 170.0f;  // 20 m on one axis, 21.5 m away
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, enemy);
    // An armoured friend is safe enough.
    shooter->clearTarget(true);
    friendly->active = 0;
    Tank* friendlyTank = tank(kAmerican, 155.0f, 50.0f);
    (void)friendlyTank;
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, enemy);
}

TEST_F(TargetSelection, ATargetThatSlipsAwayIsFiredAtWhereItWasLastSeen) {
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    shooter->rounds = {10, 0, 0, 0, 0};
    Squad* enemy = squad(kRifleSquad, kGerman, 150.0f, 50.0f);
    shooter->target = enemy;
    enemy->contactLost = 1;
    enemy->lastSeenX = 140.0f;
    enemy->lastSeenY = 45.0f;
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, nullptr);
    EXPECT_EQ(shooter->areaFire, 1);
    EXPECT_FLOAT_EQ(shooter->areaX, 140.0f);
    EXPECT_FLOAT_EQ(shooter->areaY, 45.0f);
}

TEST_F(TargetSelection, OrderedTargetIsStronglyFavoured) {
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    shooter->rounds = {10, 0, 0, 0, 0};
    Squad* ordered = squad(kRifleSquad, kGerman, 150.0f, 50.0f);
    Squad* other = squad(kRifleSquad, kGerman, 150.0f, 80.0f);
    shooter->target = ordered;
    shooter->orderedTarget = ordered;
    table.set(ordered, 0, 0.05f);  // x 2, then the floor of 0.4
    table.set(other, 0, 0.45f);    // must clear 0.5 against an ordered target
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, ordered);
    table.set(other, 0, 0.55f);
    shooter->selectTarget(true);
    EXPECT_EQ(shooter->target, other);
}

TEST_F(TargetSelection, ATargetFiredAtLongerIsKeptAgainstABetterOne) {
    // The current target counts 1.15 and 0.1 more for each ranging shot: after three it beats one 1.3
    // times as good, before the first it does not.
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    shooter->rounds = {10, 0, 0, 0, 0};
    Squad* current = squad(kRifleSquad, kGerman, 150.0f, 50.0f);
    Squad* better = squad(kRifleSquad, kGerman, 150.0f, 80.0f);
    table.set(current, 0, 0.5f);
    table.set(better, 0, 0.65f);
    for (const auto& [shots, kept] : {std::pair{int16_t{3}, true}, std::pair{int16_t{0}, false}}) {
        shooter->target = current;
        shooter->targetStage = shots;
        shooter->selectTarget(true);
        EXPECT_EQ(shooter->target, kept ? current : better) << shots << " shots";
    }
}

TEST_F(TargetSelection, RetargetClockCountsANearEnemyOnceASecond) {
    Tank* shooter = tank(kAmerican, 50.0f, 50.0f);
    shooter->buttonedUp = 0;
    Squad* enemy = squad(kRifleSquad, kGerman, 100.0f, 50.0f);
    // Unbuttoned with no target: due after (3 + 2) x 40 = 200 ticks; an enemy 50 m away adds 80.
    struct Case {
        int16_t counter;
        float enemyX;
        bool due;
    };
    const Case cases[] = {
        {120, 100.0f, true}, {121, 100.0f, false}, {120, 160.0f, false}, {199, 160.0f, false}, {200, 160.0f, true},
    };
    for (const Case& c : cases) {
        shooter->retargetCounter = c.counter;
        enemy->x = c.enemyX;
        EXPECT_EQ(shooter->isRetargetDue(), c.due) << c.counter << " " << c.enemyX;
    }
    shooter->shotTimer = 0.5f;
    shooter->retargetCounter = 400;
    EXPECT_FALSE(shooter->isRetargetDue());
}

TEST_F(TargetSelection, FortificationsTakeTheirDelayFromTheirOwnWeapon) {
    // A marker has no weapon: 10 s far, else 3 s with a target or 6 s without; never an infantry row's.
    auto* marker = battle.add(new Fortification, 50.0f, 50.0f);
    marker->init(kAmbushMarker, 0, 50.0f, 50.0f, 0.0f);
    marker->retargetCounter = 8 * 40 - 1;
    EXPECT_FALSE(marker->isRetargetDue());
    marker->retargetCounter = 8 * 40;
    EXPECT_TRUE(marker->isRetargetDue());
}

TEST_F(TargetSelection, RetargetDelayGivesExperiencedUnitsAHeadStart) {
    seedRandom(7);
    Squad* green = squad(kRifleSquad, kAmerican, 50.0f, 50.0f);
    Squad* veteran = squad(kRifleSquad, kAmerican, 60.0f, 50.0f);
    green->experience = 0;
    veteran->experience = 4;
    int32_t most = 0;
    for (int32_t i = 0; i < 200; ++i) {
        green->rollRetargetDelay();
        EXPECT_EQ(green->retargetCounter, 0);
        veteran->rollRetargetDelay();
        ASSERT_GE(veteran->retargetCounter, 0);
        ASSERT_LE(veteran->retargetCounter, 240);
        most = std::max<int32_t>(most, veteran->retargetCounter);
    }
    EXPECT_GT(most, 200);
}

/// Half a minute of a small battle with the fuzzy scores: a tank in ambush on a marker, a tank with smoke, a
/// mortar, squads that cycle their targets, everyone choosing on its own clock. The log of every change of
/// target, area point and ammunition kind, tick by tick.
std::string scriptedMinute(uint32_t seed) {
    FixtureTables tables;
    FakeUnitBattle battle{10, 10};
    seedRandom(seed);
    std::vector<Unit*> fighters;
    const auto spot = [&fighters](Unit* unit) {
        unit->spottedLevel = 2;
        fighters.push_back(unit);
    };
    spot(battle.make<Tank>(unittest::kSherman, kAmerican, 30.0f, 40.0f));
    spot(battle.make<Tank>(unittest::kSherman, kAmerican, 30.0f, 120.0f));
    spot(battle.make<Squad>(unittest::kMortarTeam, kAmerican, 20.0f, 80.0f));
    spot(battle.make<Squad>(kRifleSquad, kAmerican, 60.0f, 90.0f));
    spot(battle.make<Tank>(kPanther, kGerman, 170.0f, 60.0f));
    spot(battle.make<Squad>(kRifleSquad, kGerman, 150.0f, 100.0f));
    spot(battle.make<Squad>(unittest::kMortarTeam, kGerman, 180.0f, 140.0f));
    fighters[0]->spottedLevel = 0;  // unseen, it waits on its marker
    fighters[0]->ambushMode = 1;
    fighters[0]->setTarget(nullptr, 120.0f, 40.0f, false, false);
    fighters[3]->engageableTargets();
    std::ostringstream log;
    const auto indexOf = [&battle](const Unit* unit) {
        const auto found = std::find(battle.units.begin(), battle.units.end(), unit);
        return found == battle.units.end() ? -1 : static_cast<int>(found - battle.units.begin());
    };
    std::vector<std::string> last(fighters.size());
    for (int32_t tick = 0; tick < 1200; ++tick) {
        battle.time = tick;
        for (size_t i = 0; i < fighters.size(); ++i) {
            Unit* unit = fighters[i];
            ++unit->retargetCounter;
            if (tick == 600) {
                unit->spottedLevel = 3;  // the ambush is found out
            }
            if (tick % 400 == 200 && unit->category == kCategoryInfantry) {
                unit->engageableTargets();
            }
            // The Panther drives west, so that distances and the clocks change.
            if (i == 4) {
                unit->x -= 0.02f;
            }
            unit->selectTarget(false);
            std::ostringstream state;
            state << indexOf(unit->target) << " " << int{unit->areaFire} << " " << unit->areaX << " " << unit->areaY
                  << " " << unit->ammoInUse;
            if (state.str() != last[i]) {
                last[i] = state.str();
                log << tick << " u" << i << " " << last[i] << "\n";
            }
        }
    }
    return log.str();
}

TEST(TargetSelectionMinute, TheSameSeedGivesTheSameTargets) {
    const std::string first = scriptedMinute(44);
    EXPECT_EQ(first, scriptedMinute(44));
    // Something happened: more than the opening choices; the ambush tank waited on its marker until found.
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 10) << first;
    EXPECT_NE(first.find("0 u0 7 0"), std::string::npos) << first;
    EXPECT_NE(first.find("600 u0 "), std::string::npos) << first;
    EXPECT_NE(first, scriptedMinute(45)) << "the seed draws the re-targeting clocks";
}

}  // namespace
