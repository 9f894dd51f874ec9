// The fighter-bomber: its aim spoiled by damage, its arrival, pass, choice of attack and target, attack
// run and bursts, hits, altitude and record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "app/toolkit/Random.h"
#include "units/Aircraft.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Aircraft nationalities and ground unit countries are numbered separately. Nationality 0 makes a
// German aircraft, while a ground unit of country 0 stands on the side of a British one. The tests
// therefore give a German aircraft targets of country 0 and the others targets of kGermany.
constexpr int32_t kGerman = 0;
constexpr int32_t kAmerican = 1;
constexpr int32_t kBritish = 2;
constexpr int32_t kCanadian = 3;
constexpr int32_t kPolish = 4;
constexpr int32_t kFrench = 5;
constexpr int32_t kGermany = 6;  // a country of the Axis
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kSherman = 10;
constexpr int32_t kBofors = 41;  // a fixture weapon row with anti-aircraft barrels

/// An infantry unit whose worth to an air attack is set.
class AirTarget : public InfantryUnit {
public:
    float targetValueFor(int32_t kind) override {
        askedKinds.push_back(kind);
        return value;
    }
    float value = 50.0f;
    std::vector<int32_t> askedKinds;
};

/// A vehicle whose worth to an air attack is set.
class AirTargetVehicle : public Vehicle {
public:
    float targetValueFor(int32_t) override { return value; }
    float value = 50.0f;
};

/// An infantry unit whose main weapon is an anti-aircraft gun.
class FlakCrew : public InfantryUnit {
public:
    // A caller may pass null for a result it does not want, so each pointer is tested before it is
    // written. The battle test relies on this crew being alerted by the aircraft while a plain
    // squad is not.
    void mainWeapon(bool, int32_t* index, int32_t* fireKind, float* smallArms) override {
        if (index != nullptr) {
            *index = kBofors;
        }
        if (fireKind != nullptr) {
            *fireKind = kWeaponGun;
        }
        if (smallArms != nullptr) {
            *smallArms = 0.0f;
        }
    }
};

// The unit joins the battle before init runs. The type is fixed to the rifle squad for whatever
// class U is, so the test that needs a vehicle builds it by hand.
template <class U>
U* unitAt(FakeUnitBattle& battle, int32_t country, float px, float py) {
    auto* unit = battle.add(new U, px, py);
    unit->init(kRifleSquad, country, 2, px, py, 0.0f);
    return unit;
}

// init draws the number of passes at random. A test that depends on that number sets passesAllowed
// itself afterwards, and one that depends on any other draw seeds the generator first.
Aircraft* planeOf(FakeUnitBattle& battle, int32_t nationality, int32_t experience = 2) {
    auto* plane = battle.add(new Aircraft, 0.0f, 0.0f);
    plane->init(nationality, experience);
    return plane;
}

/// The aircraft's ticks of one action phase from its start to `last`, with the battle clock beside them;
/// `each` runs after each tick.
void runPhase(FakeUnitBattle& battle, Aircraft& plane, int32_t last = 2400,
              const std::function<void(int32_t)>& each = nullptr) {
    // The phase start runs with the clock one before the first tick, so nothing done there shares
    // a time with tick 0.
    battle.time = -1;
    plane.beginActionPhase();
    // The bound is inclusive: last = 0 still runs one tick, and the default of 2400 runs 2401,
    // which is the size the per-tick vectors in the battle test must have.
    for (int32_t t = 0; t <= last; ++t) {
        // The clock moves before the tick, so that whatever the tick asks or records sees the
        // current time and not the previous one.
        battle.time = t;
        plane.tick();
        if (each) {
            each(t);
        }
    }
}

/// Events of a kind recorded since `from` (an index into the log).
std::vector<const BattleEvent*> eventsSince(const FakeUnitBattle& battle, size_t from, int32_t kind) {
    // The pointers lead into the battle's own log and copy nothing, so use them before another
    // phase adds events to it.
    std::vector<const BattleEvent*> found;
    for (size_t i = from; i < battle.events.size(); ++i) {
        if (battle.events[i].kind == kind) {
            found.push_back(&battle.events[i]);
        }
    }
    return found;
}

// Keeps only the shots whose shooter is this very object, compared by address, so that fire from
// other units in the battle does not disturb the counts.
std::vector<const BattleEvent*> shotsBy(const FakeUnitBattle& battle, size_t from, const Unit& shooter) {
    std::vector<const BattleEvent*> shots;
    for (const BattleEvent* event : eventsSince(battle, from, kEventShot)) {
        if (event->shot().shooter == &shooter) {
            shots.push_back(event);
        }
    }
    return shots;
}

float distance(float x0, float y0, float x1, float y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

// The expected factor is 1 + damage taken x (14 - 2 x level) / 1200, with the level held at 5 at
// most. For level 2 and 120 points that is 1 + 120 x 10 / 1200 = 2.0, for level 0 it is 2.4, and
// for level 5 and above it is 1.4.
TEST(AircraftAim, DamageSpoilsTheAimLessForBetterPilotsAndNeverSteadiesIt) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.mode = kGameAgainstComputer;
    battle.playerSide = 1;  // the Allies play; the German aircraft is the computer's
    struct Case {
        int32_t experience;
        int32_t bonus;
        float expected;  // with 120 points of damage this turn
    };
    const Case cases[] = {
        {0, 0, 1.0f + 120.0f * 14.0f / 1200.0f},
        {2, 0, 1.0f + 120.0f * 10.0f / 1200.0f},
        {5, 0, 1.0f + 120.0f * 4.0f / 1200.0f},
        // Level 8 with the computer's bonus counts as 5: no aim better than undamaged.
        {5, 3, 1.0f + 120.0f * 4.0f / 1200.0f},
        {4, 3, 1.0f + 120.0f * 4.0f / 1200.0f},
    };
    for (const Case& c : cases) {
        battle.experienceBonus = c.bonus;
        Aircraft plane;
        plane.init(0, c.experience);
        plane.damage = 150;
        plane.damageAtPhaseStart = 30;  // 120 taken in this phase
        EXPECT_NEAR(plane.aimPenaltyFromDamage(), c.expected, 1e-5f) << c.experience << " + " << c.bonus;
        EXPECT_GE(plane.aimPenaltyFromDamage(), 1.0f);
        // With both figures equal nothing was taken in this phase, so the factor is exactly 1
        // although the aircraft still carries 150 points. Damage from earlier phases does not
        // spoil the aim.
        plane.damageAtPhaseStart = plane.damage;
        EXPECT_EQ(plane.aimPenaltyFromDamage(), 1.0f);
    }
}

TEST(AircraftMaking, PassesByNationalityLoadsAndWaitingPlace) {
    FixtureTables tables;
    FakeUnitBattle battle;
    for (int32_t nationality : {kGerman, kAmerican, kBritish, kCanadian, kPolish, kFrench}) {
        std::set<int32_t> passes;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            seedRandom(seed);
            Aircraft plane;
            plane.init(nationality, 2);
            passes.insert(plane.passesAllowed);
            ASSERT_EQ(plane.ordnance, 2);
            ASSERT_EQ(plane.state, kAircraftWaiting);
            // The count starts at -1, and the battle test finds it at 0 after the first attack
            // run. It is therefore one behind the number of attack runs flown.
            ASSERT_EQ(plane.passesMade, -1);
            ASSERT_EQ(plane.attackKind, kAttackNotChosen);
            // This is the place before any phase has begun. The start of an action phase moves the
            // aircraft on to -7000, as the arrival tests check.
            ASSERT_FLOAT_EQ(plane.x, -500.0f);
            ASSERT_EQ(plane.nationality(), nationality);
        }
        // Americans draw 3 to 7 passes and the others 2 to 6. Comparing whole sets fails on a
        // value outside the range and also on one that never turns up, so the 200 seeds must
        // between them produce all five.
        const int32_t low = nationality == kAmerican ? 3 : 2;
        EXPECT_EQ(passes, (std::set<int32_t>{low, low + 1, low + 2, low + 3, low + 4})) << nationality;
    }
}

TEST(AircraftArrival, ShortBattlesBringItInTheFirstTurnLongOnesSeldom) {
    FixtureTables tables;
    struct Case {
        int32_t turns;
        int32_t turn;
        float lowShare, highShare;  // of arrivals in the first phase over the seeds
    };
    // The windows lie around 3 / turns: 3 / 6 = 0.5 for six turns and 3 / 40 = 0.075 for forty.
    // Ninety turns give the same window as forty, and up to three turns the arrival is certain
    // except for the cancellation in turn 1.
    const Case cases[] = {
        {1, 2, 1.0f, 1.0f},   {3, 2, 1.0f, 1.0f},   {0, 2, 1.0f, 1.0f},    // no turn count: as one
        {3, 1, 0.84f, 0.96f},                                              // cancelled in one battle in ten
        {6, 2, 0.42f, 0.58f}, {40, 2, 0.05f, 0.1f}, {90, 2, 0.05f, 0.1f},  // counted up to 40
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        battle.turns = c.turns;
        battle.turn = c.turn;
        Aircraft* plane = planeOf(battle, kAmerican);
        int32_t arrivals = 0;
        int32_t ready = 0;
        constexpr int32_t kSeeds = 600;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            seedRandom(seed);
            // One aircraft serves all the seeds, so it is put back to waiting each time. Otherwise
            // the next phase would start from the state the last one left and draw no arrival.
            plane->state = kAircraftWaiting;
            runPhase(battle, *plane, 0);
            // Arriving and ready both count as an arrival. They differ in what follows in this
            // phase: an arriving aircraft is only heard, a ready one makes its attack run.
            arrivals += plane->state == kAircraftArriving || plane->state == kAircraftReady ? 1 : 0;
            ready += plane->state == kAircraftReady ? 1 : 0;
        }
        const float share = static_cast<float>(arrivals) / kSeeds;
        EXPECT_GE(share, c.lowShare) << c.turns << " turns, turn " << c.turn;
        EXPECT_LE(share, c.highShare) << c.turns << " turns, turn " << c.turn;
        // In this case every seed brings the aircraft in, so dividing by the number of seeds gives
        // the share among arrivals. In a case with fewer arrivals the same division would come out
        // too low.
        if (c.turns == 3 && c.turn == 2) {
            // One arrival in four attacks at once; the others are heard flying over first.
            EXPECT_NEAR(static_cast<float>(ready) / kSeeds, 0.25f, 0.05f);
        }
    }
}

TEST(AircraftArrival, NightDuskAndAnyWeatherButClearCallItOffInTheFirstTurn) {
    FixtureTables tables;
    struct Case {
        int32_t light, weather, turn;
        bool gone;
    };
    const Case cases[] = {
        {2, 0, 1, true},  {1, 0, 1, true}, {0, 1, 1, true},
        {0, 5, 1, true},  {0, 2, 1, true}, {2, 0, 2, false},  // decided in the first turn only
        {0, 0, 1, false},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        // A short battle and a fixed seed take chance out of the test, so that light and weather
        // alone decide whether the aircraft is gone.
        battle.turns = 3;
        battle.turn = c.turn;
        battle.light = c.light;
        battle.weatherKind = c.weather;
        Aircraft* plane = planeOf(battle, kBritish);
        seedRandom(11);  // a draw that does not cancel it by chance
        runPhase(battle, *plane, 0);
        EXPECT_EQ(plane->state == kAircraftGone, c.gone) << c.light << " " << c.weather << " " << c.turn;
        // Every phase starts with the aircraft hidden, far off the map.
        EXPECT_FLOAT_EQ(plane->x, -7000.0f);
        EXPECT_EQ(plane->spottedLevel, 0);
    }
}

TEST(AircraftArrival, GroundedFrom250DamageOrWhenItsPassesAreFlown) {
    FixtureTables tables;
    struct Case {
        int32_t before;
        int32_t damage;
        int8_t passesMade;
        int32_t after;
    };
    // With three passes allowed, passesMade of 3 grounds the aircraft and 2 does not; for damage
    // the limit lies between 249 and 250. Neither check applies to one that has only flown over,
    // so the arriving case becomes ready despite 900 damage and 9 passes. Gone is final, even
    // without damage.
    const Case cases[] = {
        {kAircraftLeft, 249, 0, kAircraftReady},     {kAircraftLeft, 250, 0, kAircraftGone},
        {kAircraftBrokenOff, 600, 0, kAircraftGone}, {kAircraftLeft, 0, 3, kAircraftGone},
        {kAircraftLeft, 0, 2, kAircraftReady},       {kAircraftAttacking, 0, -1, kAircraftReady},
        {kAircraftArriving, 900, 9, kAircraftReady}, {kAircraftGone, 0, -1, kAircraftGone},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        battle.turn = 2;
        Aircraft* plane = planeOf(battle, kGerman);
        plane->passesAllowed = 3;
        plane->state = c.before;
        plane->damage = c.damage;
        plane->passesMade = c.passesMade;
        // Two ticks cover the phase start but end well before tick 40, the earliest a pass may
        // begin. A ready aircraft is therefore still ready when its state is checked.
        runPhase(battle, *plane, 1);
        EXPECT_EQ(plane->state, c.after) << c.before << " " << c.damage << " " << int32_t{c.passesMade};
        // The phase start takes the present damage as the base from which the aim penalty measures
        // what is taken later in the phase.
        EXPECT_EQ(plane->damageAtPhaseStart, c.damage);
        const bool passes = c.after == kAircraftReady;
        // The latest start leaves room for the whole run: the aircraft leaves no earlier than 880
        // ticks after it, and 1320 + 880 = 2200 is still inside a phase of 2400 ticks.
        EXPECT_EQ(plane->passStartTick >= 40 && plane->passStartTick <= 1320, passes);
        EXPECT_EQ(plane->passStartTick == kNoPass, !passes);
    }
}

TEST(AircraftAttackChoice, ByNationalityAndTheLoadsLeft) {
    FixtureTables tables;
    struct Case {
        int32_t nationality;
        int8_t ordnance;
        int32_t kind;       // the only kind, or bombs with the rockets' share below
        float rocketShare;  // of the loaded choices
    };
    const Case cases[] = {
        {kGerman, 2, kAttackBombs, 0.0f},    {kGerman, 0, kAttackCannon, 0.0f},
        {kAmerican, 2, kAttackBombs, 0.45f}, {kAmerican, 0, kAttackMachineGuns, 0.0f},
        {kFrench, 1, kAttackBombs, 0.45f},   {kFrench, 0, kAttackMachineGuns, 0.0f},
        {kBritish, 2, kAttackBombs, 0.6f},   {kBritish, 0, kAttackCannon, 0.0f},
        {kCanadian, 2, kAttackBombs, 0.6f},  {kPolish, 0, kAttackCannon, 0.0f},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        Aircraft* plane = planeOf(battle, c.nationality);
        AirTarget* squad = unitAt<AirTarget>(battle, c.nationality == kGerman ? 0 : kGermany, 100.0f, 100.0f);
        // A value this far above the threshold means that a target is found with every seed, so
        // only the choice of attack varies.
        squad->value = 1000.0f;
        int32_t rockets = 0;
        constexpr int32_t kSeeds = 400;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            seedRandom(seed);
            // chooseAttack changes both the kind and the load. Without this reset a rocket choice
            // would carry over into the next seed and the share would no longer measure fresh
            // draws.
            plane->attackKind = kAttackNotChosen;
            plane->ordnance = c.ordnance;
            float tx = 0.0f;
            float ty = 0.0f;
            ASSERT_TRUE(plane->chooseAttack(tx, ty));
            if (plane->attackKind == kAttackRockets) {
                ++rockets;
                // A rocket run spends one load and leaves the other for a second run, while bombs
                // use up whatever is carried.
                ASSERT_EQ(plane->ordnance, c.ordnance - 1);
            } else {
                ASSERT_EQ(plane->attackKind, c.kind) << c.nationality;
                // Bombs go in one run; nothing is left to spend for the guns.
                ASSERT_EQ(plane->ordnance, 0) << c.nationality;
            }
        }
        // For a share of 0.45 over 400 draws the standard deviation is about 0.025, so a tolerance
        // of 0.06 leaves room for chance and still tells 0.45 from 0.6. The seeds are fixed, so a
        // result repeats exactly.
        EXPECT_NEAR(static_cast<float>(rockets) / kSeeds, c.rocketShare, 0.06f) << c.nationality;
    }
}

TEST(AircraftAttackChoice, BombsGoInOneRunRocketsInTwoThenItStrafes) {
    FixtureTables tables;
    struct Case {
        int32_t nationality;
        int32_t first;  // as an earlier choice left it
        std::vector<int32_t> runs;
    };
    // Rockets set beforehand are kept as long as there is a load, which avoids the random choice
    // between them and bombs. The load goes from 2 to 1 to 0 over two runs, and the third run
    // falls to the guns. The German aircraft needs no preset, since while loaded it takes bombs
    // every time, and one bomb run empties it.
    const Case cases[] = {
        {kAmerican, kAttackRockets, {kAttackRockets, kAttackRockets, kAttackMachineGuns, kAttackMachineGuns}},
        {kBritish, kAttackRockets, {kAttackRockets, kAttackRockets, kAttackCannon}},
        {kGerman, kAttackNotChosen, {kAttackBombs, kAttackCannon, kAttackCannon}},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        Aircraft* plane = planeOf(battle, c.nationality);
        unitAt<AirTarget>(battle, c.nationality == kGerman ? 0 : kGermany, 100.0f, 100.0f)->value = 1000.0f;
        plane->attackKind = c.first;
        for (size_t run = 0; run < c.runs.size(); ++run) {
            float tx = 0.0f;
            float ty = 0.0f;
            ASSERT_TRUE(plane->chooseAttack(tx, ty));
            EXPECT_EQ(plane->attackKind, c.runs[run]) << c.first << " run " << run;
        }
    }
    // A choice that finds no target spends no load.
    FakeUnitBattle empty;
    Aircraft* alone = planeOf(empty, kAmerican);
    // Rockets are set on purpose. A choice of bombs lowers the load even when no target is found,
    // as the threshold test checks, so it would not show that nothing was spent.
    alone->attackKind = kAttackRockets;
    float tx = 0.0f;
    float ty = 0.0f;
    EXPECT_FALSE(alone->chooseAttack(tx, ty));
    EXPECT_EQ(alone->ordnance, 2);
    EXPECT_EQ(alone->target, nullptr);
}

TEST(AircraftTargetChoice, OwnUnitsOnlyInOneChoiceInSevenOwnVehiclesAtAQuarter) {
    FixtureTables tables;
    struct Case {
        const char* what;
        float own;  // the value of the aircraft's own side's unit
        bool ownVehicle;
        float enemy;
        float ownShare;  // of the choices the own unit wins
    };
    // An own vehicle counts at a quarter of its value: 100 / 4 = 25 loses to the enemy's 30, and
    // 200 / 4 = 50 beats it. Even a winning own unit is chosen only in the roughly one draw in
    // seven that lets own units in, hence 0.15 and not 1.
    const Case cases[] = {
        {"own squad above the enemy: friendly fire", 100.0f, false, 30.0f, 0.15f},
        {"own vehicle at a quarter: below the enemy", 100.0f, true, 30.0f, 0.0f},
        {"own vehicle at a quarter: still above", 200.0f, true, 30.0f, 0.15f},
        {"own squad below the enemy", 20.0f, false, 30.0f, 0.0f},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle;
        Aircraft* plane = planeOf(battle, kBritish);
        Unit* own = nullptr;
        if (c.ownVehicle) {
            auto* vehicle = battle.add(new AirTargetVehicle, 50.0f, 50.0f);
            vehicle->init(kSherman, 0, 2, 50.0f, 50.0f, 0.0f);
            vehicle->value = c.own;
            own = vehicle;
        } else {
            auto* squad = unitAt<AirTarget>(battle, 0, 50.0f, 50.0f);
            squad->value = c.own;
            own = squad;
        }
        // Guards the setup: if country 0 were not on the British aircraft's side, the unit would
        // count as an enemy and the shares below would mean nothing.
        ASSERT_EQ(own->sideByte, plane->sideByte);
        AirTarget* enemy = unitAt<AirTarget>(battle, kGermany, 150.0f, 150.0f);
        enemy->value = c.enemy;
        int32_t ownChosen = 0;
        constexpr int32_t kSeeds = 1000;
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            seedRandom(seed);
            // A current target counts at 1.5 times its value, so one left from the previous seed
            // would favour itself. Clearing it makes each seed an independent choice.
            plane->target = nullptr;
            plane->ordnance = 2;
            float tx = 0.0f;
            float ty = 0.0f;
            // The enemy's value is above the threshold in each case, so a choice succeeds whether
            // or not own units are let in.
            ASSERT_TRUE(plane->chooseAttack(tx, ty)) << c.what;
            ownChosen += plane->target == own ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<float>(ownChosen) / kSeeds, c.ownShare, 0.03f) << c.what;
    }
}

TEST(AircraftTargetChoice, ThresholdDamageTheCurrentTargetAndTheLead) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Aircraft* plane = planeOf(battle, kGerman);
    AirTarget* first = unitAt<AirTarget>(battle, 0, 100.0f, 100.0f);
    AirTarget* second = unitAt<AirTarget>(battle, 0, 150.0f, 80.0f);
    struct Case {
        const char* what;
        float firstValue, secondValue;
        int32_t damage;
        bool firstIsTarget, firstActive;
        const Unit* chosen;
    };
    // The current target at 30 counts as 30 x 1.5 = 45 and keeps its place against 40; once
    // inactive it counts as 30 and loses. With 500 points of damage a value of 6.3 is no longer
    // enough, while 27 still is.
    const Case cases[] = {
        {"the higher value", 30.0f, 40.0f, 0, false, true, second},
        {"the first of equal values", 40.0f, 40.0f, 0, false, true, first},
        {"the current target at 1.5 times", 30.0f, 40.0f, 0, true, true, first},
        {"an inactive current target at its value", 30.0f, 40.0f, 0, true, false, second},
        {"nothing above the threshold", 0.1f, 0.05f, 0, false, true, nullptr},
        {"a damaged aircraft is choosier", 6.3f, 1.0f, 500, false, true, nullptr},
        {"but takes what is worth it", 27.0f, 10.0f, 500, false, true, first},
    };
    for (const Case& c : cases) {
        // Each seed must give the same answer. Both units are enemies of the German aircraft, so
        // the draw that lets in its own side has nothing to add.
        for (uint32_t seed = 1; seed <= 50; ++seed) {
            seedRandom(seed);
            first->value = c.firstValue;
            second->value = c.secondValue;
            // The same two units and aircraft serve all the cases, so everything a case depends on
            // is written again before each choice.
            first->active = c.firstActive ? 1 : 0;
            plane->damage = c.damage;
            plane->target = c.firstIsTarget ? first : nullptr;
            plane->attackKind = kAttackNotChosen;
            plane->ordnance = 2;
            float tx = 0.0f;
            float ty = 0.0f;
            EXPECT_EQ(plane->chooseAttack(tx, ty), c.chosen != nullptr) << c.what;
            EXPECT_EQ(plane->target, c.chosen) << c.what;
            // Choosing bombs leaves one of the two loads even if no target is found, and a target
            // found spends that one as well. A failed choice therefore ends at 1 and a successful
            // one at 0.
            EXPECT_EQ(plane->ordnance, c.chosen != nullptr ? 0 : 1) << c.what;  // bombs: one load
        }
    }
    // A target moving at 0.5 m a tick is led by 265 x 0.5 m.
    first->active = 1;
    first->value = 100.0f;
    // At 0 the second unit is below the threshold, which leaves the first as the only possible
    // target.
    second->value = 0.0f;
    // Heading 90 points along y, so the whole lead goes into that coordinate: y becomes 100 +
    // 132.5 = 232.5 and x stays at 100.
    first->heading = 90.0f;
    first->speed = 0.5f;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed);
        float tx = 0.0f;
        float ty = 0.0f;
        ASSERT_TRUE(plane->chooseAttack(tx, ty));
        EXPECT_NEAR(tx, 100.0f, 1e-3f);
        EXPECT_NEAR(ty, 100.0f + 132.5f, 1e-3f);
        // The run starts 1863 m back from that point and flies straight at it at 2.8 m a tick.
        ASSERT_TRUE(plane->beginAttackRun());
        EXPECT_NEAR(distance(plane->x, plane->y, tx, ty), 1863.0f, 0.01f);
        EXPECT_FLOAT_EQ(plane->speed, 2.8f);
        // Headings are in degrees; the factor is pi / 180.
        const float h = plane->heading * 0.017453292519444445f;
        // Going 1863 m along the heading must end at the aim point. The tolerance is wider than
        // for the distance because a rounding error in the angle is multiplied by 1863.
        EXPECT_NEAR(plane->x + 1863.0f * std::cos(h), tx, 0.05f);
        EXPECT_NEAR(plane->y + 1863.0f * std::sin(h), ty, 0.05f);
    }
}

TEST(AircraftAltitude, DivesFrom200To30OverTheRunsFirst265TicksThenClimbsBackAtOnce) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Aircraft* plane = planeOf(battle, kAmerican);
    plane->x = 100.0f;
    plane->y = 100.0f;
    plane->passStartTick = 300;
    struct Case {
        int32_t state;
        int32_t tick;
        float height;
    };
    // The dive loses 170 m evenly over 265 ticks, so after 53 ticks it has lost 170 x 53 / 265 =
    // 34 m and is at 166 m. With a start at 300 the bottom comes at 565, and the bursts at 300 +
    // 505 = 805 and 300 + 585 = 885 are fired from full height.
    const Case cases[] = {
        {kAircraftAttacking, 300, 200.0f}, {kAircraftAttacking, 353, 200.0f - 170.0f * 53.0f / 265.0f},
        {kAircraftAttacking, 565, 30.0f},  {kAircraftAttacking, 566, 200.0f},
        {kAircraftAttacking, 805, 200.0f},  // the first burst
        {kAircraftAttacking, 885, 200.0f},  // the second
        {kAircraftAttacking, 200, 200.0f},  // before the run
        {kAircraftBrokenOff, 400, 200.0f}, {kAircraftReady, 400, 200.0f},
    };
    for (const Case& c : cases) {
        plane->state = c.state;
        // No tick is run here. The height follows directly from the state, the tick count and the
        // start of the pass, so setting these is enough to test any moment of the run.
        plane->tickCount = c.tick;
        // The qualified call takes the base class's height at the same place, so the cases hold
        // only the altitude that the aircraft adds to it.
        EXPECT_NEAR(plane->centreHeight(), plane->Unit::centreHeight() + c.height, 1e-3f)
            << c.state << " at " << c.tick;
    }
}

TEST(AircraftHits, AHitCountsUpTo300TimesItsStrengthBreaksOffFrom400AndShootsDownFrom1200) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Aircraft* plane = planeOf(battle, kGerman);
    std::set<int32_t> factors;
    int32_t largest = 0;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        seedRandom(seed);
        // Starting from zero, a hit of strength 1 leaves exactly the factor that was drawn, so the
        // damage itself can be collected as the sample.
        plane->damage = 0;
        plane->takeHit(1.0f, 0.0f, nullptr);
        largest = std::max(largest, plane->damage);
        factors.insert(plane->damage);
        // The largest factor is 300, which is below the 400 needed to break off, so a first hit of
        // this strength must leave the state alone.
        ASSERT_EQ(plane->state, kAircraftWaiting) << "no hit of strength 1 breaks off";
    }
    EXPECT_EQ(largest, 300);
    for (int32_t factor : {1, 4, 10, 60, 300}) {
        EXPECT_EQ(factors.count(factor), 1u) << factor;
    }
    // Apart from the five fixed factors, only the band from 18 to 32 may occur; anything else in
    // the set means that the draw has changed.
    EXPECT_TRUE(std::all_of(factors.begin(), factors.end(), [](int32_t f) {
        return f == 1 || f == 4 || f == 10 || f == 60 || f == 300 || (f >= 18 && f <= 32);
    }));

    // From 400 it breaks off its run on a new heading within 45 degrees.
    seedRandom(3);
    plane->state = kAircraftAttacking;
    // A turn of up to 45 degrees from 100 stays between 55 and 145, so it cannot cross 0 or 360
    // and a plain difference is enough to check it.
    plane->heading = 100.0f;
    // The smallest factor is 1, so any draw brings 399 to at least 400. The largest gives 699, far
    // below the 1200 that would shoot it down.
    plane->damage = 399;
    plane->takeHit(1.0f, 0.0f, nullptr);
    EXPECT_GE(plane->damage, 400);
    EXPECT_EQ(plane->state, kAircraftBrokenOff);
    EXPECT_LE(std::fabs(plane->heading - 100.0f), 45.0f);
    EXPECT_EQ(plane->snapshotDue, 1) << "its next snapshot shows the change";
    EXPECT_EQ(plane->active, 1);
}

TEST(AircraftHits, ShotDownItExplodesHighUpGoesAndCreditsTheShooterOnce) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Aircraft* plane = planeOf(battle, kAmerican);
    FlakCrew* flak = unitAt<FlakCrew>(battle, kGermany, 60.0f, 60.0f);
    plane->x = 80.0f;
    plane->y = 90.0f;
    plane->state = kAircraftAttacking;
    // One point short of the limit, so even the smallest factor of 1 reaches 1200 and the result
    // does not depend on the seed.
    plane->damage = 1199;
    // The kill goes to the unit the battle names as the firer; the hit itself is passed no unit
    // here.
    battle.firer = flak;
    seedRandom(5);
    plane->takeHit(1.0f, 0.0f, nullptr);
    EXPECT_EQ(plane->state, kAircraftGone);
    EXPECT_EQ(plane->active, 0);
    EXPECT_FLOAT_EQ(plane->x, -7000.0f);
    EXPECT_EQ(flak->kills.aircraftShotDown, 1);
    const auto sounds = battle.eventsOfKind(kEventSound);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->time, battle.time) << "at once";
    // By now the aircraft itself is at -7000, so these points show that the explosion was placed
    // where it was hit, before it was hidden. Heights count negative upwards: -200 is 200 m up.
    for (const auto& point : sounds[0]->sound().points) {
        EXPECT_FLOAT_EQ(point[0], 80.0f);
        EXPECT_FLOAT_EQ(point[1], 90.0f);
        EXPECT_FLOAT_EQ(point[2], -200.0f);
    }
    // A shell still in flight that lands on the wreck neither harms it nor credits anyone again.
    plane->takeHit(1.0f, 0.0f, nullptr);
    EXPECT_EQ(flak->kills.aircraftShotDown, 1);
    EXPECT_EQ(battle.eventsOfKind(kEventSound).size(), 1u);
    // Without a shooter named nobody is credited.
    Aircraft* other = planeOf(battle, kAmerican);
    // Already over the limit, so whatever factor is drawn shoots it down.
    other->damage = 1500;
    battle.firer = nullptr;
    other->takeHit(1.0f, 0.0f, nullptr);
    EXPECT_EQ(other->state, kAircraftGone);
    EXPECT_EQ(flak->kills.aircraftShotDown, 1);
}

TEST(AircraftBattle, ASeededRunOverSeveralPhases) {
    FixtureTables tables;
    FakeUnitBattle battle{10, 10};  // 200 m across
    battle.turns = 3;
    Aircraft* plane = planeOf(battle, kAmerican);
    plane->passesAllowed = 3;
    AirTarget* squad = unitAt<AirTarget>(battle, kGermany, 100.0f, 120.0f);
    squad->value = 1000.0f;
    FlakCrew* flak = unitAt<FlakCrew>(battle, kGermany, 60.0f, 60.0f);
    const float cx = 100.0f;  // the map's centre
    const float cy = 100.0f;

    // Turn 1: it arrives and is only heard flying over.
    battle.turn = 1;
    // The test seeds only here, and all its phases draw from the one sequence. A change in the
    // number or order of draws in the aircraft's code shifts everything after it, and checks that
    // depend on a draw, such as the fly-by in turn 1, may then need another seed.
    seedRandom(1);
    size_t from = battle.events.size();
    runPhase(battle, *plane);
    {
        SCOPED_TRACE("the fly-by");
        // The checks that follow hold only for a fly-by. An aircraft that had drawn an immediate
        // attack would be ready or already gone through its run.
        ASSERT_EQ(plane->state, kAircraftArriving);
        const int32_t s = plane->passStartTick;
        EXPECT_TRUE(s >= 40 && s <= 1320 && s % 40 == 0) << s;
        const auto sounds = eventsSince(battle, from, kEventSound);
        ASSERT_EQ(sounds.size(), 1u);
        const SoundRecord& sound = sounds[0]->sound();
        EXPECT_EQ(sounds[0]->time, s + 400);
        EXPECT_EQ(sound.soundNumber, 800);
        EXPECT_EQ(sound.category, 24);
        EXPECT_EQ(sound.unit, nullptr);
        for (size_t side = 0; side < 2; ++side) {
            EXPECT_EQ(sound.points[side], (std::array<float, 3>{cx, cy, -100.0f}));
            EXPECT_EQ(sound.heard[side], 1);
        }
        EXPECT_TRUE(shotsBy(battle, from, *plane).empty());
        EXPECT_FLOAT_EQ(plane->x, -7000.0f);
    }

    // Turn 2: the attack run, alerting the flak, with one burst.
    battle.turn = 2;
    // Both counters start at zero so that any rise must come from the alert. runPhase ticks only
    // the aircraft, so the units do not count them down again before the check.
    flak->retargetCounter = 0;
    squad->retargetCounter = 0;
    from = battle.events.size();
    std::vector<float> targetDistance(2401, 0.0f);
    std::vector<int32_t> stateAt(2401, 0);
    // The callback runs after the tick, so entry t holds the state and distance as tick t left
    // them.
    runPhase(battle, *plane, 2400, [&](int32_t t) {
        targetDistance[static_cast<size_t>(t)] = distance(plane->x, plane->y, squad->x, squad->y);
        stateAt[static_cast<size_t>(t)] = plane->state;
    });
    const int32_t s = plane->passStartTick;
    {
        SCOPED_TRACE("the first attack run");
        ASSERT_TRUE(s >= 40 && s <= 1320) << s;
        // The start is at least 40, so s - 1 is a valid index; it is at most 1320, so s + 505
        // below is one too.
        EXPECT_EQ(stateAt[static_cast<size_t>(s - 1)], kAircraftReady);
        EXPECT_EQ(stateAt[static_cast<size_t>(s)], kAircraftAttacking);
        EXPECT_NEAR(targetDistance[static_cast<size_t>(s)], 1863.0f, 0.1f);
        // At 2.8 m a tick the aircraft has flown 505 x 2.8 = 1414 m when the first burst is due,
        // which leaves 1863 - 1414 = 449 m. The squad stands still, so the aim point is its own
        // position.
        EXPECT_NEAR(targetDistance[static_cast<size_t>(s + 505)], 449.0f, 0.5f);
        EXPECT_GE(flak->retargetCounter, 200);
        EXPECT_LT(flak->retargetCounter, 280);
        EXPECT_EQ(squad->retargetCounter, 0) << "rifles do not fire at aircraft";
        const auto sounds = eventsSince(battle, from, kEventSound);
        // Other sounds may be in the log by now, so the run's sound is picked out by the unit it
        // belongs to.
        const auto run = std::find_if(sounds.begin(), sounds.end(),
                                      [&](const BattleEvent* e) { return e->sound().unit == plane; });
        ASSERT_NE(run, sounds.end());
        EXPECT_EQ((*run)->time, s + 400);
        EXPECT_EQ((*run)->sound().soundNumber, plane->attackKind == kAttackRockets ? 804 : 803);
        EXPECT_FLOAT_EQ((*run)->sound().points[0][2], -500.0f);
        EXPECT_FLOAT_EQ((*run)->sound().points[1][2], -500.0f);
        const auto shots = shotsBy(battle, from, *plane);
        // With both loads on board this run uses rockets or bombs, never the guns: four shots for
        // rockets, two for bombs.
        const size_t expected = plane->attackKind == kAttackRockets ? 4 : 2;
        ASSERT_EQ(shots.size(), expected);
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i]->time, s + 505 + static_cast<int32_t>(i)) << "successive ticks";
            EXPECT_EQ(shots[i]->shot().targetUnit, squad);
        }
        EXPECT_EQ(plane->passesMade, 0);
        // Out of the map after s + 880 it leaves: hidden, still, far away, no longer anyone's target.
        const auto left = std::find(stateAt.begin() + s, stateAt.end(), kAircraftLeft) - stateAt.begin();
        EXPECT_GE(left, s + 880);
        EXPECT_EQ(plane->state, kAircraftLeft);
        EXPECT_FLOAT_EQ(plane->x, -7000.0f);
        EXPECT_EQ(plane->speed, 0.0f);
        EXPECT_EQ(plane->target, nullptr);
        EXPECT_EQ(plane->spottedLevel, 0);
    }

    // Turn 3: the next run; drive it until the aircraft strafes, then break it off with a hit at tick 400
    // of the run, so that it fires nothing.
    battle.turn = 3;
    // After bombs the next run already strafes; after rockets one more rocket run comes first. Two
    // phases are thus enough, and the limit of three only keeps a failure from looping on.
    for (int32_t phase = 0; phase < 3 && plane->attackKind != kAttackMachineGuns; ++phase) {
        runPhase(battle, *plane);
        ASSERT_EQ(plane->state, kAircraftLeft);
    }
    ASSERT_EQ(plane->attackKind, kAttackMachineGuns);
    // The three passes set at the beginning would soon be used up and ground the aircraft, so the
    // allowance is raised for the phases that follow.
    plane->passesAllowed = 9;
    from = battle.events.size();
    runPhase(battle, *plane);
    {
        SCOPED_TRACE("a strafing run's two bursts");
        const int32_t t0 = plane->passStartTick;
        const auto shots = shotsBy(battle, from, *plane);
        ASSERT_EQ(shots.size(), 2u);
        EXPECT_EQ(shots[0]->time, t0 + 505);
        // The second burst comes 80 ticks after the first. By then the aircraft has flown 585 x
        // 2.8 = 1638 m, so it fires from 225 m instead of 449 m.
        EXPECT_EQ(shots[1]->time, t0 + 585);
    }
    from = battle.events.size();
    const int8_t passesBefore = plane->passesMade;
    runPhase(battle, *plane, 2400, [&](int32_t t) {
        // Tick 400 of the run is before the first burst at 505, so a run broken off here must
        // leave no shot in the log. Testing the state too keeps the hit inside the run.
        if (plane->state == kAircraftAttacking && t == plane->passStartTick + 400) {
            plane->damage = 399;
            plane->takeHit(1.0f, 0.0f, nullptr);
        }
    });
    {
        SCOPED_TRACE("the break-off");
        EXPECT_GE(plane->damage, 400);
        EXPECT_TRUE(shotsBy(battle, from, *plane).empty());
        EXPECT_EQ(plane->passesMade, passesBefore + 1) << "the pass counts";
        EXPECT_EQ(plane->state, kAircraftLeft);
    }

    // The damage grounds it at the next phase start; set lower, it flies again and is shot down by the flak.
    runPhase(battle, *plane, 5);
    EXPECT_EQ(plane->state, kAircraftGone) << "grounded";
    // Gone is a state the aircraft does not leave by itself, so the test sets it back by hand,
    // together with the damage that would ground it again.
    plane->state = kAircraftLeft;
    plane->damage = 0;
    battle.firer = flak;
    runPhase(battle, *plane, 2400, [&](int32_t t) {
        if (plane->state == kAircraftAttacking && t == plane->passStartTick + 300) {
            plane->damage = 1199;
            plane->takeHit(1.0f, 0.0f, nullptr);
        }
    });
    // The firer is a setting of the whole battle and would otherwise be credited with later hits
    // too.
    battle.firer = nullptr;
    {
        SCOPED_TRACE("the shoot-down");
        EXPECT_EQ(plane->state, kAircraftGone);
        EXPECT_EQ(plane->active, 0);
        EXPECT_EQ(flak->kills.aircraftShotDown, 1);
    }
    // Gone: nothing more in any phase.
    from = battle.events.size();
    runPhase(battle, *plane);
    EXPECT_EQ(plane->state, kAircraftGone);
    EXPECT_TRUE(eventsSince(battle, from, kEventSound).empty());
    EXPECT_TRUE(shotsBy(battle, from, *plane).empty());
}

TEST(AircraftRecord, RoundTripsAndRefusesWhatNoAircraftHolds) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Aircraft plane;
    plane.init(kBritish, 3);
    plane.state = kAircraftBrokenOff;
    plane.passesMade = -1;
    plane.passesAllowed = 5;
    plane.ordnance = 1;
    plane.attackKind = kAttackRockets;
    // Four different bytes, so that the record shows their order: the highest is written first.
    plane.damage = 0x01020304;
    const std::vector<uint8_t> bytes = unittest::recordOf(plane);
    // One byte each for the state, passes made (-1 as 0xFF), passes allowed, loads and attack
    // kind, then four for the damage: nine in all. The rows below use the same layout.
    ASSERT_EQ(bytes, (std::vector<uint8_t>{4, 0xFF, 5, 1, 1, 1, 2, 3, 4}));
    const unittest::ReadUnit copy = unittest::unitFromRecord(unittest::unitRecordOf(plane));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->category, kCategoryAircraft);
    // The cast is valid only because the category was asserted just above.
    const auto& read = static_cast<const Aircraft&>(*copy);
    EXPECT_EQ(read.state, kAircraftBrokenOff);
    EXPECT_EQ(read.passesMade, -1);
    EXPECT_EQ(read.passesAllowed, 5);
    EXPECT_EQ(read.ordnance, 1);
    EXPECT_EQ(read.attackKind, kAttackRockets);
    EXPECT_EQ(read.damage, 0x01020304);
    EXPECT_EQ(unittest::unitRecordOf(read), unittest::unitRecordOf(plane));

    struct Case {
        std::vector<uint8_t> part;
        bool accepted;
    };
    // The first two rows mark the accepted ends: states 0 to 6, loads 0 to 2, kinds 0 to 4 and
    // damage from 0 to the largest positive number. Each later row breaks one limit by a single
    // step or a negative value, and the last lacks a byte. Passes allowed may be as high as 255.
    const Case cases[] = {
        {{0, 0xFF, 2, 2, 4, 0, 0, 0, 0}, true},
        {{6, 9, 255, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}, true},
        {{7, 0, 2, 2, 4, 0, 0, 0, 0}, false},
        {{0xFF, 0, 2, 2, 4, 0, 0, 0, 0}, false},
        {{0, 0, 2, 2, 5, 0, 0, 0, 0}, false},
        {{0, 0, 2, 2, 0xFF, 0, 0, 0, 0}, false},
        {{0, 0, 2, 3, 4, 0, 0, 0, 0}, false},
        {{0, 0, 2, 0xFF, 4, 0, 0, 0, 0}, false},
        {{0, 0, 2, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {{0, 0, 2, 2, 4, 0, 0, 0}, false},  // cut short
    };
    for (const Case& c : cases) {
        Aircraft target;
        target.init(kBritish, 3);
        EXPECT_EQ(unittest::readInto(target, c.part), c.accepted)
            << int32_t{c.part[0]} << " " << int32_t{c.part[3]} << " " << int32_t{c.part[4]};
    }
}

TEST(AircraftSnapshot, CarriesTheStateAndRefusesOneNoAircraftTakes) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Aircraft* plane = planeOf(battle, kGerman);
    plane->state = kAircraftAttacking;
    BattleEvent* event = plane->recordSnapshot();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->snapshot().aircraftState, kAircraftAttacking);
    // The copy is changed further down, so the event in the battle's log stays as it was recorded.
    BattleEvent copy = *event;
    // Moved away from the recorded state, so that only a playback that really sets it can pass the
    // next check.
    plane->state = kAircraftLeft;
    plane->playSnapshot(copy);
    EXPECT_EQ(plane->state, kAircraftAttacking);
    copy.snapshot().aircraftState = 0xF9;  // -7
    plane->playSnapshot(copy);
    // The refused value leaves the state from the previous playback in place; it is not reset to
    // some default.
    EXPECT_EQ(plane->state, kAircraftAttacking);
}

TEST(AircraftKind, LabelPriceFirepowerAndWhatItIsNot) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Aircraft* german = planeOf(battle, kGerman);
    Aircraft* american = planeOf(battle, kAmerican);
    // The expected price goes through the same scaling as the result, so the test fixes only the
    // base prices, 300 and 225, and not the scale.
    EXPECT_FLOAT_EQ(german->pointValue(0, 0), german->scalePointValue(300.0f));
    EXPECT_FLOAT_EQ(american->pointValue(1, 1), american->scalePointValue(225.0f));
    int32_t fireClass = -1;
    EXPECT_FLOAT_EQ(german->firepower(50.0f, &fireClass, false, false), 200.0f);
    EXPECT_EQ(fireClass, 2);
    // A caller with no use for the fire class may pass null. The last flag adds the scaling by
    // experience to the same base of 200.
    EXPECT_FLOAT_EQ(german->firepower(50.0f, nullptr, false, true), german->scaleByExperience(200.0f, true));
    EXPECT_EQ(german->categoryCode(), 6);
    EXPECT_FLOAT_EQ(german->targetValue(nullptr), -1.0f);
    EXPECT_FALSE(german->remainsWhenOut());
    EXPECT_EQ(german->strength(), 1);
    // The aircraft counts as a single man: one casualty takes its strength from 1 to 0.
    german->casualties = 1;
    EXPECT_EQ(german->strength(), 0);
    // Straight flight along the heading.
    american->x = 10.0f;
    american->y = 20.0f;
    american->heading = 90.0f;
    american->speed = 2.8f;
    // One step adds the speed along the heading. At 90 degrees all of it goes into y, 20 + 2.8 =
    // 22.8, and x moves only by rounding, hence a tolerance instead of equality.
    american->movementStep();
    EXPECT_NEAR(american->x, 10.0f, 1e-4f);
    EXPECT_NEAR(american->y, 22.8f, 1e-4f);
}

}  // namespace
