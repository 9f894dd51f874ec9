// What an infantry snapshot carries and gives back: its values round trip, hostile values from a turn file
// are held to what the type allows, one figure falls per snapshot after losses, and the figures' start
// frames and durations come from the pose set that the animation steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "FakeUnitBattle.h"
#include "MinuteLog.h"
#include "app/toolkit/Random.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/PoseTables.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;  // 12 men
constexpr int32_t kAmerican = 0;

class InfantrySnapshot : public ::testing::Test {
protected:
    InfantrySnapshot() { seedRandom(11); }

    InfantryUnit* squad(float px = 100.0f, float py = 100.0f) {
        InfantryUnit* unit = battle.make<InfantryUnit>(kRifleSquad, kAmerican, px, py);
        unit->resolve = 1;
        return unit;
    }

    FixtureTables tables;
    FakeUnitBattle battle;
};

struct InfantryValues {
    int32_t movementMode;
    int32_t fatigue;
    int8_t antitankGrenades;
    int8_t specialGrenades;
    uint8_t surrendered;
    uint8_t captured;
    uint8_t broken;
    std::array<int8_t, 4> weaponCounts;
};

void give(InfantryUnit& unit, const InfantryValues& v) {
    unit.movementMode = v.movementMode;
    unit.fatigue = v.fatigue;
    unit.antitankGrenades = v.antitankGrenades;
    unit.specialGrenades = v.specialGrenades;
    unit.surrendered = v.surrendered;
    unit.captured = v.captured;
    unit.hasBroken = v.broken;
    unit.weaponCounts = v.weaponCounts;
}

void expectValues(const InfantryUnit& unit, const InfantryValues& v) {
    EXPECT_EQ(unit.movementMode, v.movementMode);
    EXPECT_EQ(unit.fatigue, v.fatigue);
    EXPECT_EQ(unit.antitankGrenades, v.antitankGrenades);
    EXPECT_EQ(unit.specialGrenades, v.specialGrenades);
    EXPECT_EQ(unit.surrendered, v.surrendered);
    EXPECT_EQ(unit.captured, v.captured);
    EXPECT_EQ(unit.hasBroken, v.broken);
    EXPECT_EQ(unit.weaponCounts, v.weaponCounts);
}

// Two sets of values that differ in every field, each played onto a unit that held the other: nothing is
// left over and no value leaks into a neighbour.
TEST_F(InfantrySnapshot, ValuesRoundTrip) {
    const InfantryValues first{kModeSneaking, 3, 2, 1, 1, 0, 1, {5, 3, 1, 0}};
    const InfantryValues second{kModeCrawling, 0, 0, 2, 0, 1, 0, {0, 0, 9, 12}};
    InfantryUnit* recorded = squad();
    InfantryUnit* replayed = squad(200.0f, 100.0f);
    give(*recorded, first);
    give(*replayed, second);
    const BattleEvent& a = *recorded->recordSnapshot();
    replayed->playSnapshot(a);
    expectValues(*replayed, first);
    EXPECT_FLOAT_EQ(replayed->x, recorded->x) << "the unit's own values follow";
    give(*recorded, second);
    const BattleEvent& b = *recorded->recordSnapshot();
    replayed->playSnapshot(b);
    expectValues(*replayed, second);
}

TEST_F(InfantrySnapshot, HostileValuesAreHeldToWhatTheTypeAllows) {
    InfantryUnit* recorded = squad();
    BattleEvent event = *recorded->recordSnapshot();
    SnapshotRecord& s = event.snapshot();
    s.movementMode = 15;
    s.fatigue = 7;
    s.antitankGrenades = 7;
    s.specialGrenades = 3;
    s.surrendered = 200;
    s.weaponCounts = {-5, 100, 12, 13};
    InfantryUnit* replayed = squad(200.0f, 100.0f);
    replayed->playSnapshot(event);
    expectValues(*replayed, {7, 4, 3, 2, 1, 0, 0, {0, 12, 12, 12}});
}

// Whatever the number of men lost, one figure falls, once; only where the viewer knows the unit fully.
TEST_F(InfantrySnapshot, OneFallingFigurePerSnapshot) {
    InfantryUnit* recorded = squad();
    battle.viewer = recorded->sideNumber();
    for (int32_t lost : {1, 5, 11}) {
        recorded->casualties = lost;
        recorded->lossesPending = 1;
        const BattleEvent& hit = *recorded->recordSnapshot();
        const int32_t shown = recorded->figuresShown();
        EXPECT_GE(hit.snapshot().figureHit, 1) << lost;
        EXPECT_LE(hit.snapshot().figureHit, std::max(shown, 1)) << lost;
        EXPECT_EQ(recorded->lossesPending, 0);
        EXPECT_EQ(recorded->recordSnapshot()->snapshot().figureHit, 0) << "the next snapshot shows none";

        InfantryUnit* replayed = squad(200.0f, 100.0f);
        replayed->casualties = lost;
        replayed->poseState.fill(0.0f);
        replayed->playSnapshot(hit);
        const int32_t figure = hit.snapshot().figureHit - 1;
        for (int32_t b = 0; b < kUnitFigures; ++b) {
            auto value = [&](int32_t j) {
                return replayed->poseState[static_cast<size_t>(b + kUnitFigures * j)];
            };
            const bool falls = b == figure;
            EXPECT_FLOAT_EQ(value(19), falls ? 40.0f : 0.0f) << lost << " lost, figure " << b;
            EXPECT_FLOAT_EQ(value(2), falls ? -30.0f : 0.0f);
            EXPECT_FLOAT_EQ(value(4), falls ? -30.0f : 0.0f);
            EXPECT_FLOAT_EQ(value(3), 0.0f);
        }
    }
    InfantryUnit* unseen = squad(300.0f, 100.0f);
    battle.viewer = 1 - unseen->sideNumber();
    unseen->spottedLevel = 2;
    unseen->poseState.fill(0.0f);
    unseen->showFigureHit(0);
    EXPECT_EQ(unseen->poseState, decltype(unseen->poseState){}) << "an enemy not fully known";
}

TEST(InfantryFigureFrames, DurationsSpreadFromAFifthToTheWhole) {
    seedRandom(5);
    struct Case {
        int32_t frame;
        int32_t least;
        int32_t most;
    };
    for (const Case c : {Case{130, 28, 131}, Case{9999, 2001, 9999}, Case{1, 2, 2}, Case{0, 2, 2}}) {
        int32_t low = INT32_MAX;
        int32_t high = INT32_MIN;
        for (int32_t i = 0; i < 20000; ++i) {
            const int32_t d = InfantryUnit::randomFrameDuration(c.frame);
            low = std::min(low, d);
            high = std::max(high, d);
        }
        EXPECT_GE(low, c.least) << c.frame;
        EXPECT_LE(high, c.most) << c.frame;
        // The draws reach the ends (within a small margin for the long frame).
        EXPECT_LE(low, c.least + c.frame / 1000) << c.frame;
        EXPECT_GE(high, c.most - c.frame / 1000) << c.frame;
    }
}

// The start frame lies in the set that the animation steps: surrendered, captured and out-of-action men
// take their own pose kinds, armed men their small arm's.
TEST_F(InfantrySnapshot, StartFrameFromTheSteppedPoseSet) {
    const PoseTables& poses = poseTables();
    InfantryUnit* unit = squad();
    struct Case {
        uint8_t active;
        uint8_t surrendered;
        uint8_t captured;
        int32_t activity;
    };
    for (const Case c :
         {Case{1, 0, 0, 1}, Case{1, 1, 0, 2}, Case{1, 0, 1, 5}, Case{0, 0, 0, 2}, Case{0, 1, 0, 9}}) {
        unit->active = c.active;
        unit->surrendered = c.surrendered;
        unit->captured = c.captured;
        for (int32_t b = 0; b < kUnitFigures; ++b) {
            unit->figureState[static_cast<size_t>(b)].state = c.activity;
            const int32_t kind = unit->poseKind(b);
            const int32_t count = poses.frameCounts[kind * kPoseActivities + c.activity];
            for (int32_t i = 0; i < 50; ++i) {
                int32_t frame = -1;
                int32_t duration = -1;
                int32_t frames = -1;
                unit->figureAnimation(b, &frame, &duration, &frames);
                EXPECT_EQ(frames, count) << "kind " << kind;
                EXPECT_GE(frame, 0);
                ASSERT_LT(frame, count) << "kind " << kind << " activity " << c.activity;
                const int32_t d = poses.durations[kind * kPoseActivities + c.activity][frame];
                EXPECT_GE(duration, d / 5 + 2);
                EXPECT_LE(duration, std::max(d + 1, d / 5 + 2));
            }
        }
    }
    EXPECT_EQ(unit->poseKind(0), kPoseOutOfAction) << "the last case: a surrendered man out of action";
}

}  // namespace

// --- A minute replayed from its snapshots ----------------------------------------------------------------

namespace {

constexpr int32_t kGerman = 6;
constexpr int32_t kEngineerSquad = 4;

/// Squads at close quarters with grenades and charges: men fall, grenades go, modes change.
void closeQuarters(FakeUnitBattle& battle) {
    std::vector<InfantryUnit*> sides[2];
    for (int32_t i = 0; i < 3; ++i) {
        const float y = 100.0f + 25.0f * static_cast<float>(i);
        sides[0].push_back(
            battle.make<InfantryUnit>(i == 2 ? kEngineerSquad : kRifleSquad, kAmerican, 100.0f, y));
        sides[1].push_back(battle.make<InfantryUnit>(kRifleSquad, kGerman, 130.0f, y));
    }
    for (int32_t side = 0; side < 2; ++side) {
        for (size_t i = 0; i < 3; ++i) {
            InfantryUnit* squad = sides[side][i];
            squad->heading = side == 0 ? 0.0f : 180.0f;
            squad->target = sides[1 - side][i];
            squad->spottedLevel = 2;
            squad->rounds = {40, 0, 0, 0, 0};
            squad->specialGrenades = 2;
            squad->resolve = 1;
        }
    }
    sides[0][0]->waypointCount = 1;
    sides[0][0]->waypoints[0].x = 125.0f;
    sides[0][0]->waypoints[0].y = 100.0f;
    sides[0][0]->waypoints[0].moveKind = kMoveRun;
}

}  // namespace

// Each unit's snapshots, played in time order onto a fresh unit of its type, end where the computation
// ended: the infantry's values as well as the unit's.
TEST(InfantrySnapshotReplay, AMinuteReplayedEndsWhereItWasComputed) {
    FixtureTables tables;
    FakeUnitBattle battle(10, 10);
    // A seed under which charges go and men fall within the minute (the squads' re-targeting delays draw
    // from the same stream).
    seedRandom(2);
    closeQuarters(battle);
    unittest::runActionPhase(battle, 2400);
    std::vector<const BattleEvent*> log;
    for (const BattleEvent& e : battle.events) {
        log.push_back(&e);
    }
    std::stable_sort(log.begin(), log.end(),
                     [](const BattleEvent* a, const BattleEvent* b) { return a->time < b->time; });
    int32_t lost = 0;
    int32_t charges = 0;
    for (Unit* unit : battle.units) {
        auto& computed = static_cast<InfantryUnit&>(*unit);
        lost += computed.casualties;
        charges += 2 - computed.specialGrenades;
        InfantryUnit replayed;
        replayed.init(computed.typeIndex, computed.country, 2, 0.0f, 0.0f, 0.0f);
        for (const BattleEvent* e : log) {
            if (e->kind == kEventUnitSnapshot && e->snapshot().unit == unit) {
                replayed.playSnapshot(*e);
            }
        }
        SCOPED_TRACE(testing::Message() << "unit " << unit->typeIndex << " at y " << unit->y);
        expectValues(replayed, {computed.movementMode, computed.fatigue, computed.antitankGrenades,
                                computed.specialGrenades, computed.surrendered, computed.captured,
                                computed.hasBroken, computed.weaponCounts});
        EXPECT_EQ(replayed.casualties, computed.casualties);
        EXPECT_EQ(replayed.active, computed.active);
        EXPECT_FLOAT_EQ(replayed.x, computed.x);
        EXPECT_FLOAT_EQ(replayed.y, computed.y);
    }
    EXPECT_GT(lost, 0) << "the fight took men";
    EXPECT_GT(charges, 0) << "charges were thrown";
}
