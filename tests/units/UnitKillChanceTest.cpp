// A unit's value as a target, the ammunition it chooses, and what its crew does when it is knocked out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/StringTable.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/FireEstimates.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kMortarTeam;
using unittest::kObserver;
using unittest::kSherman;
using unittest::ValuedSquad;
using unittest::ValuedVehicle;

/// Of a value drawn with the same seed, the share the terrain lets through.
float terrainShare(FakeUnitBattle& battle, Unit& unit, int32_t kind, int32_t scenery) {
    // The paint covers the whole patch on which the test units stand (50, 50), so the unit lies on
    // the given kind wherever it samples the ground.
    battle.paint(0.0f, 0.0f, 119.0f, 119.0f, kind);
    battle.scenery = scenery;
    // Both calls of targetValue start from seed 11 and so draw the same random factor, which
    // cancels in the quotient. Without the second seeding the result would be a ratio of two
    // unrelated draws.
    seedRandom(11);
    const float onKind = unit.targetValue(nullptr);
    // The scenery stays as set, so only the terrain kind differs between the two values. The
    // battle is left on open ground with this scenery, and each call sets both anew.
    battle.paint(0.0f, 0.0f, 119.0f, 119.0f, terrain::kOpenGround);
    seedRandom(11);
    const float open = unit.targetValue(nullptr);
    return onKind / open;
}

TEST(UnitTargetValue, TerrainHidesPartOfTheValue) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedSquad* squad = battle.add(new ValuedSquad(kMortarTeam, 40.0f), 50.0f, 50.0f);
    // An inactive squad is worth 0, which would turn the quotient in terrainShare into 0 / 0.
    squad->active = 1;
    struct Case {
        int32_t kind;
        float plain;        // any scenery but 3
        float alternative;  // scenery 3
    };
    // Scenery 3 changes two groups only: kinds 2, 6, 13 and 21 rise from 0.25 to 0.7, and kinds 3,
    // 7, 14 and 22 from 0.1 to 0.4. The other rows carry the same share twice, so a change that
    // lets the scenery reach them shows up here.
    const Case cases[] = {
        {0, 1.0f, 1.0f},   {12, 0.8f, 0.8f},  {16, 0.8f, 0.8f}, {18, 0.8f, 0.8f}, {19, 0.8f, 0.8f},
        {28, 0.8f, 0.8f},  {30, 0.8f, 0.8f},  {17, 0.7f, 0.7f}, {2, 0.25f, 0.7f}, {6, 0.25f, 0.7f},
        {13, 0.25f, 0.7f}, {21, 0.25f, 0.7f}, {3, 0.1f, 0.4f},  {7, 0.1f, 0.4f},  {14, 0.1f, 0.4f},
        {22, 0.1f, 0.4f},  {15, 0.1f, 0.1f},  {23, 0.1f, 0.1f}, {31, 0.1f, 0.1f}, {35, 0.1f, 0.1f},
        {8, 1.0f, 1.0f},   {25, 1.0f, 1.0f},  {29, 1.0f, 1.0f}, {36, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(terrainShare(battle, *squad, c.kind, 0), c.plain, 1e-6f) << c.kind;
        EXPECT_NEAR(terrainShare(battle, *squad, c.kind, 3), c.alternative, 1e-6f) << c.kind;
    }
}

TEST(UnitTargetValue, ARandomShareOfThePointsOfAnActiveUnit) {
    FixtureTables tables;
    FakeUnitBattle battle;
    ValuedSquad* squad = battle.add(new ValuedSquad(kMortarTeam, 40.0f), 50.0f, 50.0f);
    squad->active = 1;
    seedRandom(3);
    // The expected value repeats the draw by hand: the same seed, one randomUnit, times the 40
    // points. It holds only while targetValue takes its factor from the first draw after seeding.
    const float expected = 40.0f * randomUnit();
    seedRandom(3);
    EXPECT_FLOAT_EQ(squad->targetValue(nullptr), expected);

    // No seed is needed here, because an inactive squad is worth exactly 0 whatever is drawn.
    squad->active = 0;
    EXPECT_EQ(squad->targetValue(nullptr), 0.0f);
    // A knocked-out vehicle still draws fire.
    ValuedVehicle* wreck = battle.add(new ValuedVehicle(kSherman, 100.0f), 50.0f, 50.0f);
    wreck->active = 0;
    EXPECT_GT(wreck->targetValue(nullptr), 0.0f);

    // An artillery spotter counts at most 15.
    ValuedSquad* observer = battle.add(new ValuedSquad(kObserver, 90.0f), 50.0f, 50.0f);
    observer->active = 1;
    seedRandom(3);
    // expected is 40 times the draw, so dividing by 40 and multiplying by 15 gives 15 times the
    // same draw. The observer's 90 points are cut to 15 before the random share is taken, not
    // after.
    EXPECT_FLOAT_EQ(observer->targetValue(nullptr), expected * 15.0f / 40.0f);
}

TEST(UnitAmmunition, ChoiceByTargetAndRoundsLeft) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Vehicle* tank = battle.add(new Vehicle, 0.0f, 0.0f);
    tank->init(kSherman, 0, 2, 0.0f, 0.0f, 0.0f);
    Vehicle* pillbox = battle.add(new Vehicle, 0.0f, 0.0f);
    pillbox->init(222, 0, 2, 0.0f, 0.0f, 0.0f);
    InfantryUnit* squad = battle.add(new InfantryUnit, 0.0f, 0.0f);
    squad->init(0, 0, 2, 0.0f, 0.0f, 0.0f);
    // The first four cases mean something only if the tank counts as armoured, so the test stops
    // here if the fixture's row says otherwise.
    ASSERT_TRUE(tank->isArmored(0));

    struct Case {
        const char* what;
        Unit* target;
        std::array<uint8_t, 5> rounds;  // HE, AP, tungsten, hollow charge, smoke
        uint8_t areaFire;
        int32_t kind;
    };
    // Against armour the order is tungsten, AP, hollow charge, HE; against other targets it is HE,
    // hollow charge, AP. Area fire rules out the last resort of AP, and smoke alone never counts
    // as a main gun round. Each row empties the rounds preferred before the one it expects.
    const Case cases[] = {
        {"tungsten first against armour", tank, {5, 5, 2, 5, 0}, 0, kAmmoTungsten},
        {"then AP", tank, {5, 5, 0, 5, 0}, 0, kAmmoAp},
        {"then hollow charge", tank, {5, 0, 0, 5, 0}, 0, kAmmoHollowCharge},
        {"HE when nothing pierces", tank, {5, 0, 0, 0, 0}, 0, kAmmoHe},
        {"a pillbox is not fought as armour", pillbox, {5, 5, 2, 5, 0}, 0, kAmmoHe},
        {"HE against infantry", squad, {5, 5, 2, 5, 3}, 0, kAmmoHe},
        {"hollow charge when HE is out", squad, {0, 5, 0, 5, 0}, 0, kAmmoHollowCharge},
        {"only AP left", squad, {0, 5, 0, 0, 0}, 0, kAmmoAp},
        {"only AP left at an area", squad, {0, 5, 0, 0, 0}, 1, kNoMainGunRound},
        {"nothing but smoke", squad, {0, 0, 0, 0, 4}, 0, kNoMainGunRound},
        {"no target", nullptr, {0, 5, 0, 0, 0}, 0, kAmmoAp},
    };
    for (const Case& c : cases) {
        // A new shooter for each case keeps the rounds and the area fire flag of one row from
        // reaching the next.
        unittest::BareUnit shooter;
        shooter.rounds = c.rounds;
        shooter.areaFire = c.areaFire;
        EXPECT_EQ(shooter.chooseAmmunition(c.target), c.kind) << c.what;
    }
}

TEST(UnitKillChance, RatingWordsByThreshold) {
    struct Case {
        float chance;
        const char* word;
    };
    // A threshold belongs to the better word: 70 is still Excellent and 69.99 is Good. Anything
    // below 1 reads None, so 0.9 is not rounded up to Rare.
    const Case cases[] = {{100.0f, "Excellent"}, {70.0f, "Excellent"}, {69.99f, "Good"}, {45.0f, "Good"},
                          {44.9f, "OK"},         {20.0f, "OK"},        {19.0f, "Low"},   {10.0f, "Low"},
                          {9.0f, "Rare"},        {1.0f, "Rare"},       {0.9f, "None"},   {0.0f, "None"}};
    for (const Case& c : cases) {
        EXPECT_EQ(stringTableText(killRatingText(c.chance)), c.word) << c.chance;
    }
    // This entry is the prefix that killRating puts before the word, with its trailing space.
    EXPECT_EQ(stringTableText(1340), "Kill: ");
}

TEST(UnitKillChance, ArmourBandsAroundThePenetration) {
    struct Case {
        const char* what;
        float armour;
        float share;
    };
    // One part hit with certainty by a penetration of 100 mm.
    const Case cases[] = {
        {"well inside", 50.0f, 1.0f},
        {"at 95 %", 95.0f, 1.0f},
        {"just thicker than 95 %", 96.0f, 0.75f},
        {"level", 100.0f, 0.75f},
        {"5 % thicker", 105.0f, 0.25f},
        {"thicker still", 105.1f, 0.0f},
    };
    for (const Case& c : cases) {
        const float chance = 1.0f;
        // Each limit belongs to the more favourable band: 95 gives 1, 100 gives 0.75, 105 gives
        // 0.25 and 105.1 nothing. The hit factor is 0 here and yet the share reaches 1, so the
        // factor has no effect unless the pillbox flag is set. The arrays are single floats passed
        // by address, hence the count of 1.
        EXPECT_FLOAT_EQ(killShare(100.0f, 0.0f, false, &c.armour, &chance, 1), c.share) << c.what;
    }
    // Parts that cannot be hit do not count; the shares add.
    const float armour[3] = {40.0f, 200.0f, 98.0f};
    const float chance[3] = {0.5f, 0.0f, 0.2f};
    // 40 mm lies below 95 and counts its whole 0.5; 200 mm has no chance of being hit; 98 mm lies
    // between 95 and 100 and counts 0.75 of 0.2, or 0.15. The sum is 0.65.
    EXPECT_FLOAT_EQ(killShare(100.0f, 0.0f, false, armour, chance, 3), 0.5f + 0.75f * 0.2f);
    // A pillbox's embrasure (no armour) counts only by the hit factor while the walls hold.
    const float box[2] = {0.0f, 300.0f};
    const float boxChance[2] = {0.4f, 0.6f};
    // The 300 mm wall stops 100 mm, so only the embrasure is left: 0.4 times 0.25 gives 0.1.
    EXPECT_FLOAT_EQ(killShare(100.0f, 0.25f, true, box, boxChance, 2), 0.4f * 0.25f);
    // 95 % of 400 is 380, so the 300 mm wall is pierced outright. The hit factor then no longer
    // applies to the embrasure, and 0.4 and 0.6 add up to 1.
    EXPECT_FLOAT_EQ(killShare(400.0f, 0.25f, true, box, boxChance, 2), 1.0f);
}

TEST(UnitKillChance, KillRatingAppendsItsWord) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    Vehicle* tank = battle.add(new Vehicle, 100.0f, 100.0f);
    tank->init(kSherman, 0, 2, 100.0f, 100.0f, 0.0f);
    Vehicle* panther = battle.add(new Vehicle, 400.0f, 100.0f);
    panther->init(170, 6, 2, 400.0f, 100.0f, 180.0f);
    PString63 text;
    const float chance = tank->killRating(&text, kAmmoAp, *panther);
    EXPECT_GE(chance, 0.0f);
    EXPECT_LE(chance, 100.49f);
    // The expected text is built from the returned figure, so the test ties the word to the number
    // without fixing how the duel comes out.
    EXPECT_EQ(std::string(text.view()),
              std::string("Kill: ") + std::string(stringTableText(killRatingText(chance))));
    // Without a text nothing is written, and the figure is the same.
    EXPECT_FLOAT_EQ(tank->killRating(nullptr, kAmmoAp, *panther), chance);
}

/// A vehicle of the fixture placed for a bail-out.
Vehicle* crewedVehicle(FakeUnitBattle& battle, int32_t type, int32_t country, float speed) {
    Vehicle* v = battle.add(new Vehicle, 200.0f, 200.0f);
    v->init(type, country, 3, 200.0f, 200.0f, 90.0f);
    // Set after init, so that whatever init does to the speed cannot undo it.
    v->speed = speed;
    return v;
}

TEST(UnitBailOut, TheCrewRowByNationalityAndSurvivors) {
    FixtureTables tables;
    struct Case {
        const char* what;
        int32_t type, country, casualties;
        int32_t crewRow, crewDead;
    };
    // The row does not change with the losses: the American tank gives 44 with none dead and with
    // four. The vehicle's casualties pass to the crew unchanged, so 3 dead of 5 leave a crew unit
    // that also counts 3 dead.
    const Case cases[] = {
        {"German tank, 2 of 5 alive", 170, 6, 3, 208, 3},
        {"American tank, all alive", kSherman, 0, 0, 44, 0},
        {"American tank, 1 alive", kSherman, 0, 4, 44, 4},
        {"German half-track", 190, 6, 1, 205, 1},
        {"a 6-man crew", 192, 6, 0, 209, 0},
    };
    for (const Case& c : cases) {
        // A new battle for each case, since the lists of pending and made units are expected to
        // hold this one crew alone.
        FakeUnitBattle battle(20, 20);
        Vehicle* v = crewedVehicle(battle, c.type, c.country, 0.0f);
        v->casualties = c.casualties;
        Unit* crew = v->bailOut();
        ASSERT_NE(crew, nullptr) << c.what;
        EXPECT_EQ(crew->typeIndex, c.crewRow) << c.what;
        EXPECT_EQ(crew->casualties, c.crewDead) << c.what;
        EXPECT_EQ(crew->country, v->country) << c.what;
        EXPECT_EQ(static_cast<InfantryUnit*>(crew)->originUnit, v) << c.what;
        EXPECT_EQ(static_cast<InfantryUnit*>(crew)->hasBroken, 1) << c.what;
        EXPECT_FLOAT_EQ(crew->suppression, 90.0f) << c.what;
        EXPECT_EQ(crew->active, 0) << "joins the battle later: " << c.what;
        EXPECT_EQ(v->active, 0) << c.what;
        ASSERT_EQ(battle.pendingUnits.size(), 1u) << c.what;
        EXPECT_EQ(battle.pendingUnits[0], crew) << c.what;
        // Comparing the whole list also shows that the bail-out made no second unit.
        EXPECT_EQ(battle.madeUnits, (std::vector<const Unit*>{crew})) << "made by the battle: " << c.what;
    }
}

TEST(UnitBailOut, NoCrewFromAnEmptyUnitOrABoat) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    Vehicle* empty = crewedVehicle(battle, kSherman, 0, 0.0f);
    // Five is the Sherman's whole crew; with four dead, one man still gets out in the test above.
    empty->casualties = 5;
    Vehicle* boat = crewedVehicle(battle, 194, 6, 0.0f);
    for (Vehicle* v : {empty, boat}) {
        EXPECT_EQ(v->bailOut(), nullptr);
        // The vehicle is out of action even when nobody leaves it, so callers cannot read a null
        // crew as a bail-out that did not happen.
        EXPECT_EQ(v->active, 0);
    }
    EXPECT_TRUE(battle.pendingUnits.empty());
}

TEST(UnitBailOut, AMovingVehiclesCrewComesOutLater) {
    FixtureTables tables;
    struct Case {
        float speed;
        int32_t earliest;  // ticks after the hit
    };
    // The wait grows by about 2667 ticks per unit of speed: 0.3 gives about 800. At 60 that would
    // be some 160000 ticks, beyond 16 bits, so this row sets no minimum of its own and is held by
    // the limits checked below.
    const Case cases[] = {{0.0f, 160}, {0.3f, 801}, {1.0f, 2667}, {60.0f, 0}};
    for (const Case& c : cases) {
        FakeUnitBattle battle(20, 20);
        // A start time other than 0 tells a wait counted from the hit apart from an absolute tick.
        battle.time = 500;
        Vehicle* v = crewedVehicle(battle, kSherman, 0, c.speed);
        Unit* crew = v->bailOut();
        ASSERT_NE(crew, nullptr);
        // The first snapshot comes before the phase, the second when the crew is out.
        std::vector<const BattleEvent*> snapshots;
        const BattleEvent* hatches = nullptr;
        for (const BattleEvent& e : battle.events) {
            // The kind is tested first because snapshot() is meaningful only for a snapshot event;
            // the && keeps it from being called on others.
            if (e.kind == kEventUnitSnapshot && e.snapshot().unit == crew) {
                snapshots.push_back(&e);
            }
            if (e.kind == kEventSound && (e.sound().soundNumber == 701 || e.sound().soundNumber == 702)) {
                hatches = &e;
            }
        }
        ASSERT_EQ(snapshots.size(), 2u) << c.speed;
        EXPECT_EQ(snapshots[0]->time, -2);
        // This is an absolute tick, so the battle's time has to be taken off to get the wait.
        const int32_t released = crew->scheduledActionTick;
        EXPECT_EQ(snapshots[1]->time, released - 1);
        // The 160 ticks of a standing vehicle are the floor for every speed, including the row
        // whose own minimum is 0.
        EXPECT_GE(released - battle.time, std::max(c.earliest, 160)) << c.speed;
        EXPECT_LE(released, 32767) << "the snapshot's time stays within 16 bits";
        ASSERT_NE(hatches, nullptr) << "a closed tank opens its hatches";
        EXPECT_EQ(hatches->time, released);
    }
}

}  // namespace
