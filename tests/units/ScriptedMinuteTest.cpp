// A scripted minute of a small battle: squads and vehicles of both sides move along legs, fire, take
// bursts and see each other by a scripted rule, tick by tick through the whole action phase. The event log
// it leaves is compared with a stored copy line by line, and the snapshots played back give the state the
// computation ended with.
//
// The script stands in for the kinds' fighting and the spotting, so that the log follows the tick and the
// events alone. When a change to them is meant to change the log, write the stored copy anew by running
// the test with VELMORA_UPDATE_GOLDEN=1 and review its difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MinuteLog.h"
#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "support/FileContents.h"
#include "units/BattleEvent.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kTicks = 2400;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kGunWeapon = 20;
constexpr int32_t kAmericanCountry = 0;
constexpr int32_t kGermanCountry = 6;
constexpr const char* kGoldenFile = VELMORA_TEST_DATA "/units/scripted-minute.txt";

/// The battle whose units the script walks.
FakeUnitBattle* scriptBattle = nullptr;

/// The nearest active enemy and its distance; null when there is none.
Unit* nearestEnemy(const Unit& unit, float& distance) {
    Unit* best = nullptr;
    distance = 1e9f;
    for (Unit* other : scriptBattle->units) {
        if (other->active == 0 || other->sideNumber() == unit.sideNumber()) {
            continue;
        }
        const float d = std::hypot(other->x - unit.x, other->y - unit.y);
        if (d < distance) {
            distance = d;
            best = other;
        }
    }
    return best;
}

/// A unit kind whose fighting and spotting follow the script.
template <class Kind>
class Scripted : public Kind {
public:
    Scripted(int32_t type, int32_t countryCode, float px, float py) {
        this->init(type, countryCode, 2, px, py, countryCode == kGermanCountry ? 180.0f : 0.0f);
    }

    void combatUpdate() override {
        walk();
        fire();
        if (randomBelow(900) == 0) {
            this->addSoundEvent(8);
        }
    }
    /// Seen ever better the closer the nearest enemy comes; a sighting that fades is remembered where it
    /// was.
    void updateSpotting() override {
        float d = 0.0f;
        nearestEnemy(*this, d);
        const int32_t level = d < 60.0f ? 4 : d < 110.0f ? 3 : d < 160.0f ? 2 : d < 220.0f ? 1 : 0;
        if (level == this->spottedLevel) {
            return;
        }
        if (level == 1 && this->spottedLevel == 0) {
            this->contactOffsetX = static_cast<int8_t>(randomBelow(81) - 40);
            this->contactOffsetY = static_cast<int8_t>(randomBelow(81) - 40);
        }
        if (level == 0 && this->spottedLevel >= 2) {
            this->contactLost = 1;
            this->lastSeenX = this->x;
            this->lastSeenY = this->y;
        } else if (level >= 2) {
            this->contactLost = 0;
        }
        this->spottedLevel = level;
        Unit::snapshotFlag = 1;
    }
    void updateFatigue() override {}
    void evadeThreats() override {}

private:
    void walk() {
        if (this->speed == 0.0f) {
            if (this->immobilized == 0 && randomBelow(240) == 0) {
                legX = 40.0f + randomScaled(320.0f);
                legY = 40.0f + randomScaled(320.0f);
                this->heading = headingTo(legX - this->x, legY - this->y);
                this->speed = 0.05f + randomScaled(0.15f);
                this->turnRate = 0.0f;
                Unit::snapshotFlag = 1;
            }
            return;
        }
        const float radians = this->heading * 3.14159265f / 180.0f;
        this->x += this->speed * std::cos(radians);
        this->y += this->speed * std::sin(radians);
        if (std::hypot(legX - this->x, legY - this->y) <= this->speed) {
            this->speed = 0.0f;
            Unit::snapshotFlag = 1;
        }
    }
    void fire() {
        float d = 0.0f;
        Unit* enemy = nearestEnemy(*this, d);
        if (enemy == nullptr || randomBelow(150) != 0) {
            return;
        }
        this->target = enemy;
        this->gunElevationGoal = randomScaled(6.0f);
        this->figureState[0].state = this->figureState[0].state == 3 ? 2 : 3;
        Unit::snapshotFlag = 1;
        this->addGunfireSound(this->category == kCategoryVehicle ? kWeaponGun : kWeaponNone,
                              this->category == kCategoryVehicle ? kGunWeapon : 0, d);
        if (randomBelow(3) == 0) {
            const float bx = enemy->x + randomScaled(20.0f) - 10.0f;
            const float by = enemy->y + randomScaled(20.0f) - 10.0f;
            this->addExplosionSound(randomBelow(60), kGunWeapon, kAmmoHe, bx, by);
            enemy->setSuppression(enemy->suppression + 30.0f + randomScaled(150.0f), false);
            enemy->snapshotDue = 1;
            enemy->shout(4, 60, 0.0f, 1.5f);
        }
    }

    float legX = 0.0f;
    float legY = 0.0f;
};

using ScriptedSquad = Scripted<InfantryUnit>;
using ScriptedVehicle = Scripted<Vehicle>;

/// Six units a side on a 400 m map with a rise in the middle.
void deploy(FakeUnitBattle& battle) {
    for (int32_t i = 7; i <= 12; ++i) {
        maptest::setTileHeight(battle.map, i, 9, 4.0f);
        maptest::setTileHeight(battle.map, i, 10, 6.0f);
    }
    maptest::buildCells(battle.map);
    battle.fog = 2;
    for (int32_t i = 0; i < 4; ++i) {
        const float y = 80.0f + 70.0f * static_cast<float>(i);
        battle.add(new ScriptedSquad(kRifleSquad, kAmericanCountry, 60.0f, y), 60.0f, y);
        battle.add(new ScriptedSquad(kRifleSquad, kGermanCountry, 340.0f, y), 340.0f, y);
    }
    for (int32_t i = 0; i < 2; ++i) {
        const float y = 120.0f + 160.0f * static_cast<float>(i);
        battle.add(new ScriptedVehicle(unittest::kSherman, kAmericanCountry, 30.0f, y), 30.0f, y);
        battle.add(new ScriptedVehicle(unittest::kSherman, kGermanCountry, 370.0f, y), 370.0f, y);
    }
}

/// The whole action phase, with the script's battle set for it.
void runMinute(FakeUnitBattle& battle) {
    scriptBattle = &battle;
    unittest::runActionPhase(battle, kTicks);
    scriptBattle = nullptr;
}

std::string scriptedMinuteLog(uint32_t seed) {
    FakeUnitBattle battle(20, 20);
    seedRandom(seed);  // making the units draws too (their ammunition)
    deploy(battle);
    runMinute(battle);
    return unittest::logText(battle);
}

TEST(ScriptedMinute, TheSameSeedGivesTheStoredLog) {
    FixtureTables tables;
    const std::string log = scriptedMinuteLog(1944);
    EXPECT_EQ(scriptedMinuteLog(1944), log);
    EXPECT_NE(scriptedMinuteLog(1945), log);
    unittest::expectStoredLog(kGoldenFile, log);
}

TEST(ScriptedMinute, ItsEventsShowEnoughOfTheMinute) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    deploy(battle);
    seedRandom(1944);
    runMinute(battle);
    const auto snapshots = battle.eventsOfKind(kEventUnitSnapshot);
    const auto sounds = battle.eventsOfKind(kEventSound);
    EXPECT_GT(snapshots.size(), 200u);
    EXPECT_GT(sounds.size(), 100u);
    int32_t phaseStarts = 0;
    int32_t unheard = 0;
    for (const BattleEvent* e : snapshots) {
        phaseStarts += e->time == -1 ? 1 : 0;
        EXPECT_LE(e->time, kTicks + 1);
    }
    for (const BattleEvent* e : sounds) {
        unheard += e->sound().heard[0] == 0 || e->sound().heard[1] == 0 ? 1 : 0;
    }
    EXPECT_EQ(phaseStarts, static_cast<int32_t>(battle.units.size()));
    EXPECT_GT(unheard, 0);  // some voices went unheard by a side that did not know the unit
}

TEST(ScriptedMinute, PlayingTheSnapshotsBackEndsWhereTheComputationEnded) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    deploy(battle);
    seedRandom(77);
    runMinute(battle);
    for (size_t i = 0; i < battle.units.size(); ++i) {
        Unit& unit = *battle.units[i];
        std::unique_ptr<Unit> replay;
        if (unit.category == kCategoryVehicle) {
            replay = std::make_unique<ScriptedVehicle>(unittest::kSherman, unit.country, 0.0f, 0.0f);
        } else {
            replay = std::make_unique<ScriptedSquad>(kRifleSquad, unit.country, 0.0f, 0.0f);
        }
        int32_t played = 0;
        for (const BattleEvent& e : battle.events) {
            if (e.kind == kEventUnitSnapshot && e.snapshot().unit == &unit) {
                replay->playSnapshot(e);
                ++played;
            }
        }
        EXPECT_GE(played, 2) << i;
        EXPECT_FLOAT_EQ(replay->x, unit.x) << i;
        EXPECT_FLOAT_EQ(replay->y, unit.y) << i;
        EXPECT_FLOAT_EQ(replay->heading, unit.heading) << i;
        EXPECT_FLOAT_EQ(replay->speed, unit.speed) << i;
        EXPECT_FLOAT_EQ(replay->suppression, unit.suppression) << i;
        EXPECT_NEAR(replay->gunElevation, unit.gunElevation, 0.005f) << i;
        EXPECT_EQ(replay->spottedLevel, unit.spottedLevel) << i;
        EXPECT_EQ(replay->contactLost, unit.contactLost) << i;
        EXPECT_EQ(replay->target, unit.target) << i;
        EXPECT_EQ(replay->active, unit.active) << i;
        EXPECT_EQ(replay->figureState[0].state, unit.figureState[0].state) << i;
    }
}

}  // namespace
