// An infantry unit between the battles of an operation: the links that lapse, a crew that stays with or
// leaves its vehicle or gun; and the snapshot links and hostile spotter points of its record.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "app/toolkit/PointerList.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::readInto;
using unittest::recordOf;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kPlatoonHq = 1;
constexpr int32_t kAtGun = 5;
constexpr int32_t kCrew = 41;
constexpr int32_t kObserver = 28;
constexpr int32_t kSherman = 10;

/// The battle's units as the operation's list (not owning them).
struct Operation {
    PointerList units;
    explicit Operation(FakeUnitBattle& battle) {
        units.disownItems();
        battle.operation = &units;
    }
};

TEST(InfantryBetweenBattles, CommandLapsesAndLinksToUnitsGoneAreDropped) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, 0, 30.0f, 30.0f);
    auto* half = battle.make<InfantryUnit>(kRifleSquad, 0, 30.0f, 30.0f);
    auto* hq = battle.make<InfantryUnit>(kPlatoonHq, 0, 30.0f, 30.0f);
    struct Case {
        const char* what;
        void (*gone)(Unit&);
        bool dropped;
    };
    const Case cases[] = {
        {"in play", [](Unit&) {}, false},
        {"inactive", [](Unit& u) { u.active = 0; }, true},
        {"off the map", [](Unit& u) { u.outOfPlay = 1; }, true},
        {"surrendered", [](Unit& u) { static_cast<InfantryUnit&>(u).surrendered = 1; }, true},
    };
    for (const Case& c : cases) {
        for (Unit* u : {static_cast<Unit*>(half), static_cast<Unit*>(hq)}) {
            u->active = 1;
            u->outOfPlay = 0;
            static_cast<InfantryUnit*>(u)->surrendered = 0;
        }
        squad->splitPartner = half;
        half->splitPartner = squad;
        squad->ownHeadquarters = hq;
        squad->commander = hq;
        c.gone(*half);
        c.gone(*hq);
        EXPECT_FALSE(squad->resetForNextBattle()) << c.what;
        EXPECT_EQ(squad->commander, nullptr) << c.what;
        EXPECT_EQ(squad->splitPartner == nullptr, c.dropped) << c.what;
        EXPECT_EQ(half->splitPartner == nullptr, c.dropped) << "both halves let go: " << c.what;
        EXPECT_EQ(squad->ownHeadquarters == nullptr, c.dropped) << c.what;
    }
}

TEST(InfantryBetweenBattles, AVehicleCrewStaysUnlessItSurrenderedAndMarksALostCrew) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 30.0f, 30.0f);
    auto* crew = battle.make<InfantryUnit>(kCrew, 0, 30.0f, 30.0f);
    crew->originUnit = tank;
    EXPECT_TRUE(crew->resetForNextBattle());
    EXPECT_EQ(tank->knockedOut, 0);
    // Surrendered and out of action: the vehicle has lost its crew.
    crew->surrendered = 1;
    crew->active = 0;
    EXPECT_TRUE(crew->resetForNextBattle());
    EXPECT_EQ(tank->knockedOut, 1);
    EXPECT_EQ(crew->originUnit, tank);
    // Surrendered but standing, its vehicle gone from the map: the link goes.
    crew->active = 1;
    EXPECT_FALSE(crew->resetForNextBattle());
    EXPECT_EQ(crew->originUnit, tank);
    tank->outOfPlay = 1;
    EXPECT_FALSE(crew->resetForNextBattle());
    EXPECT_EQ(crew->originUnit, nullptr);
}

TEST(InfantryBetweenBattles, AGunCrewMansItsGunAgainOrTheGunIsWrittenOff) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Operation operation(battle);
    auto* gun = battle.make<InfantryUnit>(kAtGun, 0, 30.0f, 30.0f);
    auto* crew = battle.make<InfantryUnit>(kCrew, 0, 35.0f, 30.0f);
    operation.units.append(gun);
    operation.units.append(crew);
    // The gun's tile lies in zone 2: not the Allies' own zone 4, so its crew mans it again.
    battle.map.fillZone(2, 0, battle.map.tilesX, 0, battle.map.tilesY);
    auto reset = [&] {
        gun->active = 0;
        gun->abandoned.restore(0);
        gun->casualties = 5;
        gun->startCasualties = 3;
        crew->originUnit = gun;
    };
    reset();
    EXPECT_TRUE(crew->resetForNextBattle());
    EXPECT_EQ(gun->active, 1);
    EXPECT_EQ(gun->casualties, 5 - crew->strength());
    EXPECT_EQ(gun->startCasualties, 0);
    EXPECT_EQ(gun->abandoned, 0);

    // In its side's own zone the gun is written off; an active crew in the list still stays.
    battle.map.fillZone(4, 0, battle.map.tilesX, 0, battle.map.tilesY);
    reset();
    EXPECT_TRUE(crew->resetForNextBattle());
    EXPECT_EQ(gun->active, 0);
    EXPECT_EQ(gun->abandoned, 1);
    // A gun already written off leaves the crew as it is.
    gun->outOfPlay = 1;
    EXPECT_FALSE(crew->resetForNextBattle());
    EXPECT_EQ(crew->originUnit, gun);

    // A crew that is not in the operation's list and has surrendered lets go of a gun off the map.
    reset();
    gun->outOfPlay = 1;
    operation.units.remove(crew, false);
    crew->surrendered = 1;
    EXPECT_FALSE(crew->resetForNextBattle());
    EXPECT_EQ(crew->originUnit, nullptr);
    EXPECT_EQ(gun->abandoned, 1);
    battle.operation = nullptr;
}

TEST(InfantrySnapshotLinks, CarryTransportBoardingTargetAndCommanderOfTheirKindsOnly) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 30.0f, 30.0f);
    auto* hq = battle.make<InfantryUnit>(kPlatoonHq, 0, 30.0f, 30.0f);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, 0, 30.0f, 30.0f);
    squad->transport = tank;
    squad->boardingTarget = tank;
    squad->commander = hq;
    BattleEvent* event = squad->recordSnapshot();
    ASSERT_NE(event, nullptr);
    auto* copy = battle.make<InfantryUnit>(kRifleSquad, 0, 30.0f, 30.0f);
    copy->loadSnapshotLinks(*event);
    EXPECT_EQ(copy->transport, tank);
    EXPECT_EQ(copy->boardingTarget, tank);
    EXPECT_EQ(copy->commander, hq);
    // Links of the wrong kinds, as another player's turn file may carry them, are left empty.
    event->snapshot().links = {hq, hq};
    event->snapshot().thirdLink = tank;
    copy->loadSnapshotLinks(*event);
    EXPECT_EQ(copy->transport, nullptr);
    EXPECT_EQ(copy->boardingTarget, nullptr);
    EXPECT_EQ(copy->commander, nullptr);
}

TEST(InfantryRecordSpotter, AnAimPointThatIsNoNumberIsRefused) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* observer = battle.make<InfantryUnit>(kObserver, 0, 30.0f, 30.0f);
    observer->spotterAimX = 120.0f;
    observer->spotterAimY = 80.0f;
    const std::vector<uint8_t> bytes = recordOf(*observer);
    auto* copy = battle.make<InfantryUnit>(kObserver, 0, 30.0f, 30.0f);
    ASSERT_TRUE(readInto(*copy, bytes));
    EXPECT_EQ(copy->spotterAimX, 120.0f);
    // The two floats follow the flag bytes and the one weapon count, big-endian.
    constexpr size_t kAimAt = 3;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (size_t at : {kAimAt, kAimAt + 4}) {
            std::vector<uint8_t> hostile = bytes;
            uint32_t word = 0;
            std::memcpy(&word, &bad, sizeof word);
            for (size_t k = 0; k < 4; ++k) {
                hostile[at + k] = static_cast<uint8_t>(word >> (24 - 8 * k));
            }
            EXPECT_FALSE(readInto(*copy, hostile)) << at;
        }
    }
}

}  // namespace
