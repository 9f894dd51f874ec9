// How fast a vehicle may go over the ground ahead and how fast its hull may turn: by terrain and mobility
// class, slope, passengers, orders, fire, mine fields and the vehicles in its way.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeUnitBattle.h"
#include "map/TerrainKind.h"
#include "units/BattleQueries.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kSherman = 10;      // tracked, 24 mph, 30 t, 400 hp, silhouette 1.3
constexpr int32_t kPanther = 170;     // tracked, Axis
constexpr int32_t kJeep = 43;         // mobility class 1
constexpr int32_t kHalfTrack = 190;   // mobility class 2
constexpr int32_t kScoutCar = 123;    // mobility class 0, 55 mph, fast reverse
constexpr int32_t kNoEngine = 125;    // top speed 0, 50 hp
constexpr int32_t kPillbox = 142;
constexpr int32_t kBoat = 194;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kHmgTeam = 8;  // transport class 4: a load of 0.5 t
constexpr int32_t kUsa = 0;
constexpr int32_t kGermany = 6;
constexpr float kPerTick = 0.4473f * 0.025f;  // a table speed unit in metres per tick

/// A battle whose whole map is of one terrain kind.
struct GroundBattle : FakeUnitBattle {
    explicit GroundBattle(int32_t kind) { paint(0.0f, 0.0f, 119.0f, 119.0f, kind); }
};

float topSpeedOf(int32_t row) {
    return static_cast<float>(vehicleType(row)->topSpeed) * kPerTick;
}

TEST(VehicleSpeed, ByTerrainKindAndMobilityClass) {
    FixtureTables tables;
    struct Case {
        int32_t kind, row;
        float factor;
    };
    const float silhouette = vehicleType(kSherman)->silhouette;
    const Case cases[] = {
        {terrain::kOpenGround, kScoutCar, 0.45f},
        {terrain::kOpenGround, kJeep, 0.666f},
        {terrain::kOpenGround, kHalfTrack, 0.9f},
        {terrain::kOpenGround, kSherman, 0.9f},
        {terrain::kWheatField, kJeep, 0.4f},
        {terrain::kDirtRoad, kScoutCar, 0.65f},
        {terrain::kPavement, kScoutCar, 1.0f},
        {terrain::kRailroad, kSherman, 0.6f},
        {terrain::kScatteredTrees, kSherman, 0.3f / silhouette},
        {terrain::kCraterScatteredTrees, kSherman, 0.5f * 0.3f / silhouette},
        {terrain::kBarbedWire, kSherman, 0.4f},
        {terrain::kBarbedWire, kHalfTrack, 0.0f},
        {terrain::kHedge, kScoutCar, 0.0f},
        {terrain::kHedge, kJeep, 0.05f},
        {terrain::kHedge, kHalfTrack, 0.1f},
        {terrain::kHedge, kSherman, 0.2f},
        {terrain::kWall, kSherman, 0.08f},
        {terrain::kWall, kHalfTrack, 0.0f},
        {terrain::kWoods, kSherman, 0.0f},
        {terrain::kWater, kSherman, 0.0f},
        {terrain::kLightBuilding, kSherman, 0.0f},
    };
    for (const Case& c : cases) {
        GroundBattle battle(c.kind);
        auto* v = battle.make<Vehicle>(c.row, kUsa, 60.0f, 60.0f);
        EXPECT_NEAR(v->speedOverTerrain(nullptr), topSpeedOf(c.row) * c.factor, 1e-6f)
            << "kind " << c.kind << " row " << c.row;
    }
}

TEST(VehicleSpeed, BocageOnlyForAlliedTracksFromJuly1944) {
    FixtureTables tables;
    struct Case {
        int32_t row, country, date;
        float factor;
    };
    const Case cases[] = {
        {kSherman, kUsa, 4407, 0.06f},
        {kSherman, kUsa, 4406, 0.0f},
        {kPanther, kGermany, 4408, 0.0f},
        {kHalfTrack, kUsa, 4408, 0.0f},
    };
    for (const Case& c : cases) {
        GroundBattle battle(terrain::kBocage);
        battle.dateYymm = c.date;
        auto* v = battle.make<Vehicle>(c.row, c.country, 60.0f, 60.0f);
        EXPECT_NEAR(v->speedOverTerrain(nullptr), topSpeedOf(c.row) * c.factor, 1e-6f)
            << "row " << c.row << " date " << c.date;
    }
}

TEST(VehicleSpeed, PillboxesCreepOnlyWhileBeingPlaced) {
    FixtureTables tables;
    // Woods count among the kinds a pillbox may be placed on; rough ground does not.
    for (const auto& [kind, setupSpeed] : {std::pair{terrain::kOpenGround, 0.0001f}, {terrain::kWoods, 0.0001f},
                                           {terrain::kRough, 0.0f}}) {
        GroundBattle battle(kind);
        auto* pillbox = battle.make<Vehicle>(kPillbox, kUsa, 60.0f, 60.0f);
        battle.setupPhase = true;
        EXPECT_EQ(pillbox->speedOverTerrain(nullptr), setupSpeed);
        battle.setupPhase = false;
        EXPECT_EQ(pillbox->speedOverTerrain(nullptr), 0.0f);
    }
}

TEST(VehicleSpeed, AssaultBoatsNeedWaterAndACrewToRow) {
    FixtureTables tables;
    struct Case {
        int32_t kind;
        bool passenger;
        float factor;
    };
    const Case cases[] = {
        {terrain::kWater, true, 1.0f},   {terrain::kWater, false, 0.0001f}, {terrain::kFord, true, 0.5f},
        {terrain::kMarsh, true, 0.35f},  {terrain::kRough, true, 0.0f},
    };
    for (const Case& c : cases) {
        GroundBattle battle(c.kind);
        auto* boat = battle.make<Vehicle>(kBoat, kUsa, 60.0f, 60.0f);
        boat->spotChanged = 0;  // judged where it stands
        if (c.passenger) {
            boat->passengers[0] = battle.make<InfantryUnit>(kRifleSquad, kUsa, 60.0f, 60.0f);
        }
        EXPECT_NEAR(boat->speedOverTerrain(nullptr), topSpeedOf(kBoat) * c.factor, 1e-7f) << "kind " << c.kind;
    }
}

TEST(VehicleSpeed, PassengersAndSlopesSlowIt) {
    FixtureTables tables;
    GroundBattle battle(terrain::kPavement);
    auto* car = battle.make<Vehicle>(kScoutCar, kUsa, 60.0f, 60.0f);
    const float full = topSpeedOf(kScoutCar);
    EXPECT_NEAR(car->speedOverTerrain(nullptr), full, 1e-6f);
    car->passengers[1] = battle.make<InfantryUnit>(kHmgTeam, kUsa, 60.0f, 60.0f);
    EXPECT_NEAR(car->speedOverTerrain(nullptr), full * 4.0f / 4.5f, 1e-6f);  // 4 t with a 0.5 t load
    car->passengers[1] = nullptr;
    car->tiltPitch = 0.1f;
    EXPECT_NEAR(car->speedOverTerrain(nullptr), full, 1e-6f);
    car->tiltPitch = 10.0f;
    EXPECT_NEAR(car->speedOverTerrain(nullptr), full * (35.0f - 2.905f * std::pow(10.0f, 0.7f)) / 35.0f, 1e-6f);
    car->tiltPitch = -10.0f;  // downhill
    EXPECT_NEAR(car->speedOverTerrain(nullptr), full, 1e-6f);
}

TEST(VehicleSpeed, OrdersBringTheGroundTheMoveKindAndTheEngine) {
    FixtureTables tables;
    GroundBattle battle(terrain::kPavement);
    battle.ground = 8;  // Deep Snow
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    const float full = topSpeedOf(kSherman);
    // Without orders none of the three applies, even on Deep Snow.
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), full, 1e-6f);
    EXPECT_EQ(tank->groundSpeed({}, nullptr).groundFactor, 1.0f);

    tank->waypointCount = 1;
    tank->waypoints[0] = {100.0f, 60.0f, 0.0f, kMoveFast, 0, 0, 0};
    tank->speed = 1.0f;  // under way: no acceleration limit
    // Pavement has no band of its own, but Deep Snow counts as band 4.
    const float snow = std::exp(-std::pow((13.7f + 30.0f * 0.025f + 1.0f) / 11.0f, 2.0f));
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), full * snow, 1e-6f);
    EXPECT_NEAR(tank->groundSpeed({}, nullptr).groundFactor, snow, 1e-6f);
    battle.ground = 2;
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), full, 1e-6f);

    // The move kind caps it: Move, Reverse, and any other kind.
    tank->waypoints[0].moveKind = 1;
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), 3.5f * kPerTick, 1e-7f);
    tank->waypoints[0].moveKind = kMoveReverse;
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), 24.0f * 0.27f * kPerTick, 1e-7f);
    tank->waypoints[0].moveKind = kMoveSneak;
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), 6.0f * kPerTick, 1e-7f);
    auto* car = battle.make<Vehicle>(kScoutCar, kUsa, 60.0f, 60.0f);
    car->waypointCount = 1;
    car->waypoints[0] = {100.0f, 60.0f, 0.0f, kMoveReverse, 0, 0, 0};
    car->speed = -1.0f;
    EXPECT_NEAR(car->speedOverTerrain(nullptr), 30.0f * kPerTick, 1e-7f);  // a rear driver's seat

    // Standing: the engine's pull, or a pivot on the spot.
    tank->waypoints[0].moveKind = kMoveFast;
    tank->speed = 0.0f;
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), 400.0f / 30.0f * 0.0000375f, 1e-9f);
    tank->turnRate = 1.0f;
    EXPECT_EQ(tank->speedOverTerrain(nullptr), 0.00001f);
    tank->speed = 0.1f;
    EXPECT_NEAR(tank->speedOverTerrain(nullptr), 0.1f, 1e-7f);
}

TEST(VehicleSpeed, StopsShortOfFireButDrivesOnThroughIt) {
    FixtureTables tables;
    GroundBattle battle(terrain::kOpenGround);
    battle.map.setTileFire(30.0f, 10.0f, false);  // the tile from x 20 to 40
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 19.8f, 10.0f);
    EXPECT_EQ(tank->speedOverTerrain(nullptr), 0.0f);
    EXPECT_NEAR(tank->groundSpeed({}, nullptr).probeX, 19.8f + 2.0f * topSpeedOf(kSherman), 1e-4f);
    battle.map.setTileFire(10.0f, 10.0f, false);  // now its own tile burns too
    EXPECT_GT(tank->speedOverTerrain(nullptr), 0.0f);
}

TEST(VehicleSpeed, KeepsOutOfKnownAntitankMinefields) {
    FixtureTables tables;
    GroundBattle battle(terrain::kOpenGround);
    battle.minefields.push_back({70.0f, 50.0f, 90.0f, 70.0f, true});
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    tank->speed = 1.0f;
    tank->waypointCount = 3;
    tank->waypoints[0] = {75.0f, 60.0f, 0.0f, kMoveFast, 0, 0, 0};
    tank->waypoints[1] = {85.0f, 60.0f, 0.0f, kMoveFast, 0, 0, 0};
    tank->waypoints[2] = {100.0f, 60.0f, 0.0f, kMoveFast, 0, 0, 0};
    // Without the switch the mine field is not looked at.
    EXPECT_GT(tank->speedOverTerrain(nullptr), 0.0f);
    VehicleSpeedQuery avoiding;
    avoiding.avoidMinefields = true;
    tank->x = 50.0f;  // the point 1.5 s ahead lies short of the field
    EXPECT_GT(tank->groundSpeed(avoiding, nullptr).speed, 0.0f);
    EXPECT_EQ(tank->waypointCount, 3);
    tank->x = 66.0f;  // the point 1.5 s ahead lies in it
    EXPECT_EQ(tank->groundSpeed(avoiding, nullptr).speed, 0.0f);
    ASSERT_EQ(tank->waypointCount, 1);
    EXPECT_EQ(tank->waypoints[0].x, 100.0f);
    // An antipersonnel field does not stop it.
    battle.minefields = {{70.0f, 50.0f, 90.0f, 70.0f, false}};
    EXPECT_GT(tank->groundSpeed(avoiding, nullptr).speed, 0.0f);
}

TEST(VehicleSpeed, AVehicleInTheWayBlocksShovesOrLetsItCrawl) {
    FixtureTables tables;
    GroundBattle battle(terrain::kOpenGround);
    auto* mover = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    const float free = mover->speedOverTerrain(nullptr);
    auto* friendTank = battle.make<Vehicle>(kSherman, kUsa, 62.0f, 60.0f);  // ahead, same side
    EXPECT_EQ(mover->speedOverTerrain(nullptr), 0.0f);
    EXPECT_EQ(mover->groundSpeed({}, nullptr).blocker, friendTank);
    friendTank->active = 0;  // a wreck of equal weight is shoved aside
    EXPECT_NEAR(mover->speedOverTerrain(nullptr), free * 30.0f / (30.0f + 6.0f * 30.0f), 1e-6f);
    auto* jeep = battle.make<Vehicle>(kJeep, kUsa, 60.0f, 62.0f);  // beside it: not in its way
    EXPECT_NEAR(mover->speedOverTerrain(nullptr), free * 30.0f / 210.0f, 1e-6f);
    jeep->active = 0;
    friendTank->x = 70.0f;
    jeep->x = 62.0f;
    jeep->y = 60.0f;  // a light wreck in the way: the tank shoves it
    EXPECT_NEAR(mover->speedOverTerrain(nullptr), free * 30.0f / (30.0f + 6.0f * vehicleType(kJeep)->weight),
                1e-6f);
    // The jeep driving into the wrecked tank may only crawl on.
    friendTank->x = 62.0f;
    jeep->active = 1;
    jeep->x = 60.0f;
    mover->x = 62.0f;
    mover->active = 0;
    EXPECT_EQ(jeep->speedOverTerrain(nullptr), 0.0013f);
    // Without the blocking check nothing is in the way, whether asked so or set aside by an escape search.
    VehicleSpeedQuery unchecked;
    unchecked.blockingCheck = false;
    const VehicleSpeed unblocked = jeep->groundSpeed(unchecked, nullptr);
    EXPECT_GT(unblocked.speed, 0.0013f);
    EXPECT_EQ(unblocked.blocker, nullptr);
    jeep->blockingCheckAside = true;
    EXPECT_GT(jeep->speedOverTerrain(nullptr), 0.0013f);
    jeep->blockingCheckAside = false;
}

TEST(VehicleSpeed, PassengerLoadsAndGroundPressureTerms) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Load {
        int32_t row, transportClass;
        float load;
    };
    // Crew, mortar team, squad, machine-gun team, gun crews of classes 6 and 9.
    for (const Load& c : {Load{40, 1, 0.0f}, Load{17, 2, 0.0f}, Load{kRifleSquad, 3, 0.0f}, Load{kHmgTeam, 4, 0.5f},
                          Load{131, 6, 1.4f}, Load{60, 9, 5.0f}}) {
        auto* unit = battle.make<InfantryUnit>(c.row, kUsa, 10.0f, 10.0f);
        ASSERT_EQ(unit->type()->transportClass, c.transportClass) << c.row;
        EXPECT_EQ(Vehicle::passengerLoad(*unit), c.load) << c.row;
    }
    EXPECT_EQ(Vehicle::passengerLoad(*battle.make<Vehicle>(kJeep, kUsa, 10.0f, 10.0f)), 0.0f);
    struct Term {
        int32_t row;
        float byClass;
    };
    for (const Term& c : {Term{kScoutCar, 14.0f}, Term{kJeep, 10.5f}, Term{kHalfTrack, 12.5f},
                          Term{kSherman, vehicleType(kSherman)->groundPressure}, Term{kBoat, 0.0f},
                          Term{kPillbox, vehicleType(kPillbox)->groundPressure}}) {
        auto* v = battle.make<Vehicle>(c.row, kUsa, 10.0f, 10.0f);
        EXPECT_FLOAT_EQ(v->groundPressureTerm(), c.byClass + vehicleType(c.row)->weight * 0.025f) << c.row;
    }
}

TEST(VehicleTurnRate, ByPowerSpeedAndTheGroundUnderBothEnds) {
    FixtureTables tables;
    GroundBattle battle(terrain::kOpenGround);
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 60.0f, 60.0f);
    const float s = tank->speedOverTerrain(nullptr);
    const float q = s * 40.0f / (24.0f * 0.4473f) * 0.67f + 0.33f;
    const float standing = 1.83f * q * 400.0f / 30.0f * 0.6f * 0.025f;
    EXPECT_NEAR(tank->maxTurnRate(), standing, 1e-6f);
    tank->speed = 0.2f;
    EXPECT_NEAR(tank->maxTurnRate(), standing / 0.6f, 1e-6f);
    // Asked while the check is set aside (an escape search with no vehicle near), it leaves it aside.
    tank->blockingCheckAside = true;
    EXPECT_NEAR(tank->maxTurnRate(), standing / 0.6f, 1e-6f);
    EXPECT_TRUE(tank->blockingCheckAside);
    tank->blockingCheckAside = false;
    // Woods under the rear end (half-length 1.3 x 3.6 m behind).
    battle.paint(50.0f, 55.0f, 55.0f, 65.0f, terrain::kWoods);
    EXPECT_NEAR(tank->maxTurnRate(), standing / 0.6f * 0.5f, 1e-6f);
    tank->immobilized = 1;
    EXPECT_EQ(tank->maxTurnRate(), 0.0f);

    // A wheeled car turns by the larger base.
    auto* car = battle.make<Vehicle>(kScoutCar, kUsa, 100.0f, 100.0f);
    const float carQ = car->speedOverTerrain(nullptr) * 40.0f / (55.0f * 0.4473f) * 0.67f + 0.33f;
    EXPECT_NEAR(car->maxTurnRate(), 2.92f * carQ * 110.0f / 4.0f * 0.6f * 0.025f, 1e-6f);
}

TEST(VehicleTurnRate, ARowThatCannotDriveDividesByNothing) {
    FixtureTables tables;
    GroundBattle battle(terrain::kScatteredTrees);
    auto* tractor = battle.make<Vehicle>(kNoEngine, kUsa, 60.0f, 60.0f);
    tractor->waypointCount = 1;
    tractor->waypoints[0] = {100.0f, 60.0f, 0.0f, kMoveFast, 0, 0, 0};
    EXPECT_EQ(tractor->speedOverTerrain(nullptr), 0.0f);
    const float rate = tractor->maxTurnRate();
    EXPECT_TRUE(std::isfinite(rate));
    EXPECT_GT(rate, 0.0f);  // it still pivots by its engine
}

TEST(VehicleTurnRate, TheLeastRateIsNeverAboveTheRateAndIsItStandingInBocage) {
    FixtureTables tables;
    struct Case {
        int32_t kind;
        bool atLeast;  ///< standing still on this ground the rate is the least rate itself
    };
    const Case grounds[] = {
        {terrain::kOpenGround, false}, {terrain::kScatteredTrees, false}, {terrain::kWoods, false},
        {terrain::kBocage, true},      {terrain::kLightBuilding, false},  {terrain::kPavement, false},
    };
    for (const Case& ground : grounds) {
        for (const int32_t row : {kSherman, kPanther, kJeep, kHalfTrack, kScoutCar, kNoEngine, kBoat}) {
            for (const float speed : {0.0f, 0.2f}) {
                GroundBattle battle(ground.kind);
                auto* v = battle.make<Vehicle>(row, kUsa, 60.0f, 60.0f);
                v->speed = speed;
                const float least = v->leastTurnRate();
                const float rate = v->maxTurnRate();
                EXPECT_LE(least, rate) << ground.kind << " " << row << " " << speed;
                EXPECT_GT(least, 0.0f) << row;
                if (ground.atLeast && speed == 0.0f && v->speedOverTerrain(nullptr) == 0.0f) {
                    EXPECT_EQ(least, rate) << row;
                }
                v->immobilized = 1;
                EXPECT_EQ(v->leastTurnRate(), 0.0f) << row;
            }
        }
    }
}

TEST(GroundConditionFactor, BandsAdjustmentsAndDeepSnow) {
    FakeUnitBattle battle;
    struct Case {
        int32_t ground;
        float x;
        int32_t adjustment;
        float factor;
    };
    const Case cases[] = {
        {0, -1.9f, 0, 1.0f},
        {0, 18.1f, 0, std::exp(-1.0f)},
        {0, 18.1f, -99, 1.0f},
        {4, 18.1f, -99, 1.0f},
        {8, 10.0f, -99, std::exp(-std::pow(11.0f / 11.0f, 2.0f))},  // band 4
        {8, 10.0f, -1, std::exp(-1.0f)},                            // still band 4, not 3
        {6, 15.0f, 0, std::exp(-1.0f)},                             // Light Snow is band 2
        {4, 4.0f, 3, std::exp(-1.0f)},                              // capped at band 5
        {2, 100.0f, 0, 0.01f},                                      // never below 0.01
    };
    for (const Case& c : cases) {
        battle.ground = c.ground;
        EXPECT_NEAR(groundConditionFactor(c.x, c.adjustment), c.factor, 1e-5f)
            << "ground " << c.ground << " x " << c.x << " a " << c.adjustment;
    }
}

/// A battle that hands out its units one by one only.
struct OneByOneBattle : FakeUnitBattle {
    Unit* const* unitArray() const override { return nullptr; }
};

template <class B>
void checkAnyUnitWithin() {
    FixtureTables tables;
    B battle;
    auto* tank = battle.template make<Vehicle>(kSherman, kUsa, 50.0f, 50.0f);
    EXPECT_TRUE(anyUnitWithin(53.0f, 50.0f, 2, 5.0f, nullptr));
    EXPECT_TRUE(anyUnitWithin(53.0f, 50.0f, tank->sideNumber(), 5.0f, nullptr));
    EXPECT_FALSE(anyUnitWithin(53.0f, 50.0f, 1 - tank->sideNumber(), 5.0f, nullptr));
    EXPECT_FALSE(anyUnitWithin(53.0f, 50.0f, 2, 5.0f, tank));
    EXPECT_FALSE(anyUnitWithin(53.0f, 50.0f, 2, 3.0f, nullptr));  // closer than the radius only
    battle.template make<Vehicle>(kSherman, kUsa, 90.0f, 50.0f);
    EXPECT_TRUE(anyUnitWithin(88.0f, 50.0f, 2, 5.0f, tank));  // the second in the list
    tank->active = 0;
    EXPECT_FALSE(anyUnitWithin(53.0f, 50.0f, 2, 5.0f, nullptr));
}

TEST(AnyUnitWithin, BySideRadiusAndExclusion) {
    checkAnyUnitWithin<FakeUnitBattle>();
    checkAnyUnitWithin<OneByOneBattle>();
}

}  // namespace
