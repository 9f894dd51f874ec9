// A vehicle's part of the replay: its snapshot fields and passengers, the crew figures' phases by the frame
// clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeUnitBattle.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kSherman = 10;

TEST(VehicleSnapshot, RecordsAndPlaysBackTheVehicleFieldsAndPassengers) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    auto* riders = battle.make<InfantryUnit>(kRifleSquad, 0, 100.0f, 100.0f);
    // The second seat stays empty, so the snapshot is taken with a null passenger in the list.
    tank->passengers = {riders, nullptr};
    tank->burning.set();
    tank->gunDestroyed.set();
    tank->turretAngle = -135.5f;
    tank->turretRate = 0.75f;
    tank->bogged = 1;
    tank->buttonedUp = 1;
    // The snapshot carries only whether a shock is running, not how much is left: 12 is recorded
    // as 1.
    tank->driverShock = 12.0f;
    tank->machineGunAmmo = {7, 8, 9};
    const BattleEvent* event = tank->recordSnapshot();
    ASSERT_NE(event, nullptr);
    const SnapshotRecord& s = event->snapshot();
    EXPECT_EQ(s.burning, 1);
    EXPECT_EQ(s.turretAngle, -135.5f);
    EXPECT_EQ(s.turretRate, 0.75f);
    EXPECT_EQ(s.crewShockShown, 1);
    EXPECT_EQ(s.machineGunRounds, (std::array<uint8_t, 3>{7, 8, 9}));
    // The link is the passenger's own pointer, so playback seats the same unit in the copy and
    // does not make another.
    EXPECT_EQ(s.links[0], riders);

    // Played back into another vehicle of the same type.
    auto* copy = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    copy->playSnapshot(*event);
    EXPECT_EQ(copy->burning, 1);
    EXPECT_EQ(copy->gunDestroyed, 1);
    EXPECT_EQ(copy->turretAngle, -135.5f);
    EXPECT_EQ(copy->turretRate, 0.75f);
    EXPECT_EQ(copy->bogged, 1);
    EXPECT_EQ(copy->buttonedUp, 1);
    EXPECT_EQ(copy->crewShockShown, 1);
    EXPECT_EQ(copy->machineGunAmmo, tank->machineGunAmmo);
    EXPECT_EQ(copy->passengers[0], riders);
    EXPECT_EQ(copy->x, tank->x);

    // No crew shock running: the replay copy is clear.
    tank->driverShock = 0.0f;
    // The flag is worked out afresh for each snapshot, so it drops to 0 as soon as the shock does.
    EXPECT_EQ(tank->recordSnapshot()->snapshot().crewShockShown, 0);
}

TEST(VehicleSnapshot, AnEventWithAnAngleThatIsNoNumberIsLeftOut) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    // Kept non-const because the last part of the test writes an angle into this event.
    BattleEvent* event = tank->recordSnapshot();
    ASSERT_NE(event, nullptr);
    auto* copy = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    // Both values differ from those in the event, so any part of it that was applied would show.
    copy->turretAngle = 10.0f;
    copy->x = 5.0f;
    // Infinity has to be refused as well as NaN, and in the turret's rate as well as its angle.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (int32_t field = 0; field < 2; ++field) {
            // A fresh copy for each pass, so just one field is bad at a time.
            BattleEvent hostile = *event;
            (field == 0 ? hostile.snapshot().turretAngle : hostile.snapshot().turretRate) = bad;
            copy->playSnapshot(hostile);
            EXPECT_EQ(copy->turretAngle, 10.0f);
            EXPECT_EQ(copy->x, 5.0f) << "the unit part is left out too";
        }
    }
    // A unit part that is no number leaves the vehicle's own fields alone as well.
    BattleEvent hostile = *event;
    // The other way round: the turret angle and the fire flag are good, yet neither is taken. An
    // event is applied whole or not at all.
    hostile.x = std::numeric_limits<float>::quiet_NaN();
    hostile.snapshot().turretAngle = 45.0f;
    hostile.snapshot().burning = 1;
    copy->playSnapshot(hostile);
    EXPECT_EQ(copy->turretAngle, 10.0f);
    EXPECT_EQ(copy->burning, 0);
    // A finite angle past a full turn comes back folded.
    event->snapshot().turretAngle = 540.0f;
    // 540 - 360 = 180, so the fold keeps a half turn as 180 and does not make it -180.
    copy->playSnapshot(*event);
    EXPECT_FLOAT_EQ(copy->turretAngle, 180.0f);
}

TEST(VehicleSnapshot, AVehicleOutOfActionIsForgottenBySoundsOfTheBattle) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    tank->active = 0;
    const BattleEvent* event = tank->recordSnapshot();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->snapshot().state, kSnapshotInactive);
    // The tank plays its own snapshot, so it is the unit whose sounds are dropped.
    tank->playSnapshot(*event);
    EXPECT_EQ(battle.soundsForgotten, (std::vector<const Unit*>{tank}));
    tank->active = 1;
    tank->playSnapshot(*tank->recordSnapshot());
    // Still one entry: playing the snapshot of an active vehicle asks for no sounds to be
    // forgotten.
    EXPECT_EQ(battle.soundsForgotten.size(), 1u);
}

TEST(VehicleAnimation, CrewPhasesStepByTheFrameIntervalAndWrapAtTenThousand) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    tank->crewPhaseRates = {0.5f, 1.0f, 1.8f};
    tank->crewPhases = {0, 9990, 100};
    battle.frameStep = 20;
    tank->advanceAnimation();
    // Each phase gains the interval times its own rate: 0 + 20 * 0.5 = 10, 9990 + 20 = 10010 which
    // wraps to 10, and 100 + 20 * 1.8 = 136.
    EXPECT_EQ(tank->crewPhases, (std::array<int32_t, 3>{10, 10, 136}));
    // With no time passed the phases must stand still.
    battle.frameStep = 0;
    tank->advanceAnimation();
    EXPECT_EQ(tank->crewPhases, (std::array<int32_t, 3>{10, 10, 136}));
    // A long frame wraps more than once.
    battle.frameStep = 25000;
    tank->advanceAnimation();
    // 25010 is more than two cycles, so taking 10000 off once would leave 15010; the remainder
    // gives 5010.
    EXPECT_EQ(tank->crewPhases[1], (10 + 25000) % 10000);
    // 25000 * 1.8 + 136 = 45136, which wraps to 5136.
    EXPECT_EQ(tank->crewPhases[2], static_cast<int32_t>(25000 * 1.8f + 136.0f) % 10000);
}

}  // namespace
