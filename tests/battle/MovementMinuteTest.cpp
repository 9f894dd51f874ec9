// A minute of movement on a small hand-built map in the real battle, from a fixed seed: a column of tanks
// meets a wreck on its road, the lead shoves it aside and the tanks behind wait; a squad boards a truck,
// rides it and gets off under fire; a squad under fire takes cover, one routs and a worn-down one
// surrenders. The same seed gives the same event log. Its digest and counts, with the tick of each
// happening, are kept in a stored copy (VELMORA_UPDATE_GOLDEN=1 writes it anew when a change is meant to
// change it: review the difference), and each happening is checked for on its own, so that the stored copy
// cannot lose one unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "BattleFixtures.h"
#include "BattleLog.h"
#include "EnlistUnit.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/MinuteLog.h"
#include "units/UnitCommands.h"
#include "units/UnitTestUnits.h"
#include "units/Vehicle.h"

namespace {

using battletest::kAmerican;
using battletest::kGerman;

constexpr int32_t kMapTiles = 20;  // 400 m
constexpr const char* kGoldenFile = VELMORA_TEST_DATA "/battle/movement-minute.txt";
constexpr uint32_t kSeed = 1945;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kGrenadiers = 120;
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kSherman = 10;
constexpr int32_t kTruck = 193;
constexpr size_t kColumnLength = 3;
/// Where the wreck lies on the column's road, and where the truck sets off.
constexpr float kWreckX = 110.0f;
constexpr float kRoadY = 60.0f;
constexpr float kTruckX = 60.0f;
constexpr float kTruckY = 190.0f;
/// A vehicle that waits for the one ahead adds this to its command delay.
constexpr float kBlockedWait = 4.0f;

/// The units whose parts the minute is about.
struct Cast {
    Vehicle* wreck = nullptr;
    Vehicle* column[kColumnLength] = {};
    Vehicle* truck = nullptr;
    InfantryUnit* riders = nullptr;
    InfantryUnit* sheltering = nullptr;  ///< a wood beside it
    InfantryUnit* holding = nullptr;     ///< a wood far behind it
    InfantryUnit* exposed = nullptr;     ///< in the open near the road, worn down
};

/// What the log does not show, seen after every tick: a tank of the column waiting for the one ahead, the
/// riders carried along, the cover the sheltering squad is ordered into.
struct Seen {
    int32_t waitedAt[kColumnLength] = {-1, -1, -1};
    int32_t ridingTicks = 0;
    int32_t coverOrderedAt = -1;
};

/// Stands last in the unit list, out of play, and looks at the cast after every tick.
class Watcher : public unittest::BareUnit {
public:
    Watcher(const Cast& cast, Seen& seen) : cast_(cast), seen_(seen) {
        category = kCategoryFortification;
        outOfPlay = 2;
    }
    void beginActionPhase() override {
        for (size_t i = 0; i < kColumnLength; ++i) {
            delays_[i] = cast_.column[i]->commandDelay;
        }
    }
    void tick() override {
        const Battle& battle = *Battle::instance();
        const int32_t t = battle.battleTime;
        for (size_t i = 0; i < kColumnLength; ++i) {
            const Vehicle& tank = *cast_.column[i];
            if (seen_.waitedAt[i] < 0 && tank.waypointCount > 0 && tank.speed == 0.0f &&
                tank.commandDelay >= delays_[i] + kBlockedWait - 0.1f) {
                seen_.waitedAt[i] = t;
            }
            delays_[i] = tank.commandDelay;
        }
        const InfantryUnit& riders = *cast_.riders;
        const Vehicle& truck = *cast_.truck;
        if (riders.transport == &truck && truck.speed != 0.0f && riders.x == truck.x && riders.y == truck.y) {
            ++seen_.ridingTicks;
        }
        const InfantryUnit& sheltering = *cast_.sheltering;
        if (seen_.coverOrderedAt < 0 && sheltering.waypointCount > 0 && sheltering.suppression > 0.0f) {
            const Waypoint& w = sheltering.waypoints[0];
            if (battle.battlefield->coverAt(w.x, w.y, false)) {
                seen_.coverOrderedAt = t;
            }
        }
    }
    void endActionPhase(bool) override {}
    void forceScheduledAction() override {}
    void findCommander() override {}

private:
    const Cast& cast_;
    Seen& seen_;
    float delays_[kColumnLength] = {};
};

template <class Kind>
Kind* enlist(Battle& battle, int32_t type, int32_t country, float x, float y) {
    const int32_t category = std::is_same_v<Kind, Vehicle> ? kCategoryVehicle : kCategoryInfantry;
    const float heading = country == kGerman ? 180.0f : 0.0f;
    return static_cast<Kind*>(battletest::enlist(battle, category, type, country, x, y, heading));
}

void order(Unit& unit, float x, float y, Unit* picked = nullptr) {
    unit.addWaypoint(x, y, kCommandMove, picked, true, false, false, false);
}

/// The tanks in the north, on a road the wreck blocks, with three German squads before them; beyond a
/// ridge in the south the truck and its riflemen, hidden by a wood from a machine gun and a squad that
/// watch the truck's way.
Cast deploy(Battle& battle) {
    Battlefield& map = *battle.battlefield;
    battle.setupPhase = 0;
    for (int32_t i = 0; i < kMapTiles; ++i) {
        maptest::setTileHeight(map, i, 7, 8.0f);
    }
    maptest::buildCells(map);
    maptest::paintBox(map, 330.0f, 0.0f, 350.0f, 30.0f, terrain::kWoods);    // beside the sheltering squad
    maptest::paintBox(map, 388.0f, 60.0f, 398.0f, 140.0f, terrain::kWoods);  // far behind the holding squad
    maptest::paintBox(map, 84.0f, 200.0f, 114.0f, 300.0f, terrain::kWoods);  // between the truck and the gun
    Cast cast;
    cast.wreck = enlist<Vehicle>(battle, kTruck, kGerman, kWreckX, kRoadY);
    cast.wreck->active = 0;
    for (size_t i = 0; i < kColumnLength; ++i) {
        Vehicle* tank =
            enlist<Vehicle>(battle, kSherman, kAmerican, 70.0f - 12.0f * static_cast<float>(i), kRoadY);
        order(*tank, 230.0f, kRoadY);
        cast.column[i] = tank;
    }
    // The truck waits one pause for the riflemen walking to it, then drives them forward.
    cast.truck = enlist<Vehicle>(battle, kTruck, kAmerican, kTruckX, kTruckY);
    order(*cast.truck, 170.0f, kTruckY);
    cast.truck->pauseSteps = 1;
    cast.riders = enlist<InfantryUnit>(battle, kRifleSquad, kAmerican, 44.0f, 202.0f);
    order(*cast.riders, 0.0f, 0.0f, cast.truck);
    cast.sheltering = enlist<InfantryUnit>(battle, kGrenadiers, kGerman, 300.0f, 20.0f);
    cast.holding = enlist<InfantryUnit>(battle, kGrenadiers, kGerman, 320.0f, 110.0f);
    cast.exposed = enlist<InfantryUnit>(battle, kGrenadiers, kGerman, 130.0f, 88.0f);
    cast.exposed->casualties = 6;
    cast.exposed->suppression = 90.0f;  // shaken in the minute before
    auto* gun = enlist<InfantryUnit>(battle, kMachineGunTeam, kGerman, 330.0f, 270.0f);
    auto* watch = enlist<InfantryUnit>(battle, kGrenadiers, kGerman, 320.0f, 230.0f);
    // The fixture rows carry no small-arms ammunition; fire spends the first kind.
    for (InfantryUnit* squad : {cast.riders, cast.sheltering, cast.holding, cast.exposed, gun, watch}) {
        squad->rounds = {60, 0, 0, 0, 0};
    }
    return cast;
}

/// The first snapshot of the unit in the minute (the phase start left out) for which the test holds.
const BattleEvent* firstSnapshot(const Battle& battle, const Unit* unit,
                                 const std::function<bool(const BattleEvent&)>& test, int32_t from = 0) {
    for (const BattleEvent& event : battle.events) {
        if (event.kind == kEventUnitSnapshot && event.snapshot().unit == unit && event.time >= from &&
            test(event)) {
            return &event;
        }
    }
    return nullptr;
}

/// The last snapshot of the unit.
const BattleEvent* lastSnapshot(const Battle& battle, const Unit* unit) {
    const BattleEvent* last = nullptr;
    for (const BattleEvent& event : battle.events) {
        if (event.kind == kEventUnitSnapshot && event.snapshot().unit == unit) {
            last = &event;
        }
    }
    return last;
}

/// The vehicle's position at the tick, as its snapshots up to it give it.
bool positionAt(const Battle& battle, const Unit* unit, int32_t tick, float& x, float& y) {
    bool found = false;
    for (const BattleEvent& event : battle.events) {
        if (event.kind == kEventUnitSnapshot && event.snapshot().unit == unit && event.time <= tick) {
            x = event.x;
            y = event.y;
            found = true;
        }
    }
    return found;
}

int32_t timeOf(const BattleEvent* event) {
    return event != nullptr ? event->time : -1;
}

/// The minute as the log and the watcher show it.
struct Minute {
    std::string log;      ///< every event a line
    std::string summary;  ///< counts, clock, strengths and digest
    Seen seen;
    int32_t shovedAt = -1;
    float shovedY = 0.0f;         ///< the wreck's last position across the road
    float shoverDistance = 0.0f;  ///< from the lead tank to the wreck as it was first moved
    int32_t boardedAt = -1;
    int32_t dismountedAt = -1;
    float truckTravel = 0.0f;       ///< metres the truck drove from the boarding to the dismount
    float dismountDistance = 0.0f;  ///< from the truck to where the riders got off
    int32_t inCoverAt = -1;
    int32_t brokeAt = -1;
    float brokeX = 0.0f;
    float lastHoldingX = 0.0f;
    int32_t surrenderedAt = -1;

    /// The ticks of the happenings, a line each, for the stored copy.
    std::string story() const {
        std::string text;
        const auto line = [&](const char* what, int32_t value) {
            text += std::string(what) + " " + std::to_string(value) + "\n";
        };
        line("wreck shoved at", shovedAt);
        for (size_t i = 0; i < kColumnLength; ++i) {
            line(("tank " + std::to_string(i + 1) + " waited at").c_str(), seen.waitedAt[i]);
        }
        line("riders boarded at", boardedAt);
        line("riders rode ticks", seen.ridingTicks);
        line("riders got off at", dismountedAt);
        line("cover ordered at", seen.coverOrderedAt);
        line("in cover at", inCoverAt);
        line("broke at", brokeAt);
        line("surrendered at", surrenderedAt);
        return text;
    }
};

Minute movementMinute(uint32_t seed) {
    battletest::FakeShell shell;
    battletest::BattleOnFlatMap fixture(kMapTiles, kMapTiles);
    Battle& battle = fixture.battle;
    seedRandom(seed);
    Minute minute;
    const Cast cast = deploy(battle);
    battle.units.append(new Watcher(cast, minute.seen));
    battle.computeActionPhase(true);
    for (const BattleEvent& event : battle.events) {
        minute.log += battletest::eventFields(event) + '\n';
    }
    minute.summary = battletest::minuteSummary(battle);

    const Battlefield& map = *battle.battlefield;
    if (const BattleEvent* shoved = firstSnapshot(
            battle, cast.wreck, [](const BattleEvent& e) { return e.x != kWreckX || e.y != kRoadY; })) {
        minute.shovedAt = shoved->time;
        float leadX = 0.0f;
        float leadY = 0.0f;
        positionAt(battle, cast.column[0], shoved->time, leadX, leadY);
        minute.shoverDistance = std::hypot(shoved->x - leadX, shoved->y - leadY);
        minute.shovedY = lastSnapshot(battle, cast.wreck)->y;
    }
    const BattleEvent* boarded = firstSnapshot(
        battle, cast.riders, [&](const BattleEvent& e) { return e.snapshot().links[0] == cast.truck; });
    minute.boardedAt = timeOf(boarded);
    if (boarded != nullptr) {
        const BattleEvent* off = firstSnapshot(
            battle, cast.riders, [](const BattleEvent& e) { return e.snapshot().links[0] == nullptr; },
            boarded->time);
        minute.dismountedAt = timeOf(off);
        float truckX = 0.0f;
        float truckY = 0.0f;
        if (off != nullptr && positionAt(battle, cast.truck, off->time, truckX, truckY)) {
            minute.truckTravel = std::hypot(truckX - boarded->x, truckY - boarded->y);
            minute.dismountDistance = std::hypot(off->x - truckX, off->y - truckY);
        }
    }
    minute.inCoverAt = timeOf(firstSnapshot(
        battle, cast.sheltering, [&](const BattleEvent& e) { return map.coverAt(e.x, e.y, false); }));
    if (const BattleEvent* broke = firstSnapshot(
            battle, cast.holding, [](const BattleEvent& e) { return e.snapshot().broken != 0; })) {
        minute.brokeAt = broke->time;
        minute.brokeX = broke->x;
        minute.lastHoldingX = lastSnapshot(battle, cast.holding)->x;
    }
    minute.surrenderedAt = timeOf(firstSnapshot(
        battle, cast.exposed, [](const BattleEvent& e) { return e.snapshot().surrendered != 0; }));
    return minute;
}

TEST(MovementMinute, TheSameSeedGivesTheSameLogAndTheStoredSummary) {
    const Minute minute = movementMinute(kSeed);
    const Minute again = movementMinute(kSeed);
    EXPECT_EQ(again.log, minute.log);
    EXPECT_EQ(again.story(), minute.story());
    EXPECT_NE(movementMinute(kSeed + 1).log, minute.log);
    unittest::expectStoredLog(kGoldenFile, minute.summary + minute.story());
}

TEST(MovementMinute, EveryScriptedHappeningTakesPlace) {
    const Minute m = movementMinute(kSeed);
    SCOPED_TRACE(m.story());
    // The column: the lead pushes the wreck off the road, never straight ahead; the tanks behind wait.
    ASSERT_GE(m.shovedAt, 0) << "the wreck was never moved";
    EXPECT_LT(m.shoverDistance, 5.0f) << "the lead tank was at the wreck";
    EXPECT_GT(std::fabs(m.shovedY - kRoadY), 1.0f) << "pushed aside";
    EXPECT_GE(m.seen.waitedAt[1], 0) << "the second tank waited";
    EXPECT_GE(m.seen.waitedAt[2], 0) << "the third tank waited";
    // The riders: on board, carried while the truck drives, off beside it where it stopped.
    ASSERT_GE(m.boardedAt, 0) << "the riders never boarded";
    ASSERT_GT(m.dismountedAt, m.boardedAt) << "the riders never got off";
    EXPECT_GT(m.seen.ridingTicks, 200);
    EXPECT_GT(m.truckTravel, 80.0f);
    EXPECT_LE(m.dismountDistance, 5.5f);
    // The sheltering squad under fire is ordered into the wood and reaches it.
    ASSERT_GE(m.seen.coverOrderedAt, 0) << "no cover sought";
    EXPECT_GT(m.inCoverAt, m.seen.coverOrderedAt);
    // The holding squad breaks and makes for its own edge, east.
    ASSERT_GE(m.brokeAt, 0) << "nobody routed";
    EXPECT_GT(m.lastHoldingX, m.brokeX + 20.0f);
    // The worn-down squad in the open gives up.
    EXPECT_GE(m.surrenderedAt, 0) << "nobody surrendered";
}

}  // namespace
