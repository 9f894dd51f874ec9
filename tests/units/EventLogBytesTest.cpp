// The event log compared across two battles whose units live at other addresses: every record's units are
// named by their saved numbers, so equal minutes give equal bytes and a record naming another unit differs.
#include <gtest/gtest.h>

#include <functional>

#include "EventLogBytes.h"
#include "FakeUnitBattle.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::eventBytes;
using unittest::eventLogBytes;
using unittest::eventLogDifferences;
using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kSherman = 10;

struct Sides {
    explicit Sides(FakeUnitBattle& battle)
        : tank(battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f)),
          squad(battle.make<InfantryUnit>(kRifleSquad, 1, 300.0f, 100.0f)) {}
    Unit* tank;
    Unit* squad;
};

/// Two battles alive at once, each with a tank and a squad of its own at other addresses.
class EventLogBytes : public ::testing::Test {
protected:
    FixtureTables tables;
    FakeUnitBattle first;
    const Sides one{first};
    FakeUnitBattle second;
    const Sides two{second};
};

/// Fills an event naming two units, the first where the kind names one.
using Filler = std::function<void(BattleEvent&, Unit*, Unit*)>;

struct KindCase {
    const char* name;
    Filler fill;
};

const KindCase kKinds[] = {
    {"snapshot",
     [](BattleEvent& e, Unit* a, Unit* b) {
         e.kind = kEventUnitSnapshot;
         e.snapshot().unit = a;
         e.snapshot().target = b;
         e.snapshot().links = {b, a};
         e.snapshot().thirdLink = b;
     }},
    {"shot",
     [](BattleEvent& e, Unit* a, Unit* b) {
         e.kind = kEventShot;
         e.shot().shooter = a;
         e.shot().targetUnit = b;
         e.shot().duration = 3;
     }},
    {"sound",
     [](BattleEvent& e, Unit* a, Unit*) {
         e.kind = kEventSound;
         e.sound().unit = a;
         e.sound().soundNumber = 12;
     }},
    {"hit report",
     [](BattleEvent& e, Unit* a, Unit*) {
         e.kind = kEventHitReport;
         e.hitReport().reportVehicle = a;
         e.hitReport().penetrated = 1;
     }},
};

TEST_F(EventLogBytes, EveryKindNamesItsUnitsBySavedNumber) {
    ASSERT_NE(one.tank, two.tank);
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        BattleEvent a;
        kind.fill(a, one.tank, one.squad);
        BattleEvent b;
        kind.fill(b, two.tank, two.squad);
        EXPECT_EQ(eventBytes(first, a), eventBytes(second, b));
        // The same record naming the other unit first is another event.
        BattleEvent swapped;
        kind.fill(swapped, two.squad, two.tank);
        EXPECT_NE(eventBytes(first, a), eventBytes(second, swapped));
    }
}

TEST_F(EventLogBytes, DifferencesCountChangedAndMissingEvents) {
    for (const KindCase& kind : kKinds) {
        kind.fill(first.events.emplace_back(), one.tank, one.squad);
        kind.fill(second.events.emplace_back(), two.tank, two.squad);
    }
    EXPECT_EQ(eventLogDifferences(eventLogBytes(first), eventLogBytes(second)), 0u);
    second.events[1].shot().duration = 4;
    second.events.emplace_back();
    EXPECT_EQ(eventLogDifferences(eventLogBytes(first), eventLogBytes(second)), 2u);
    EXPECT_EQ(eventLogDifferences(eventLogBytes(second), eventLogBytes(first)), 2u);
}

}  // namespace
