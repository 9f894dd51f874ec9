// Infantry speed over the ground, fatigue, and the figures' animation through the pose tables by an
// injected frame clock.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "map/MapFixtures.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/PoseTables.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Fixture rows by speed class.
constexpr int32_t kRifleSquad = 0;       // 3
constexpr int32_t kMachineGunTeam = 8;   // 2
constexpr int32_t kCrew = 42;            // 4
constexpr int32_t kInfantryGun = 71;     // 1, transport class 6
constexpr int32_t kWeaponsSquad = 75;    // 3, the men tire fast running
constexpr int32_t kMachineGunPost = 76;  // 0
constexpr int32_t kHowitzer = 77;        // 1, transport class 9
constexpr int32_t kUs = 0;

constexpr float kMph = 0.4473f * 0.025f;

/// A new unit of the row at (50, 50) heading east, on the battle's map painted all over with one kind.
InfantryUnit* onGround(FakeUnitBattle& battle, int32_t kind, int32_t type = kRifleSquad) {
    battle.paint(0.0f, 0.0f, 119.0f, 119.0f, kind);
    return battle.make<InfantryUnit>(type, kUs, 50.0f, 50.0f);
}

TEST(InfantryMotion, SpeedByTerrainKind) {
    using namespace terrain;
    const struct {
        int32_t kind;
        float squad;  // factor for a squad (speed class 3, 3.5 mph)
        float gun;    // for a gun moved by hand (speed class 1, 0.63 mph)
    } cases[] = {
        {kOpenGround, 1.0f, 1.0f},     {kDirtRoad, 1.111f, 1.111f},   {kPavement, 1.111f, 1.111f},
        {kRailroad, 0.8f, 0.8f},       {kScatteredTrees, 0.8f, 0.8f}, {kCraterOpen, 0.7f, 0.7f},
        {kWheatField, 0.7f, 0.7f},     {kWoods, 0.6f, 0.6f},          {kBrush, 0.6f, 0.6f},
        {kRough, 0.4f, 0.4f},          {kIce, 0.4f, 0.4f},            {kSlope, 0.3f, 0.3f},
        {kTreesOnSlope, 0.24f, 0.24f}, {kPinesOnSlope, 0.18f, 0.18f}, {kRoadblock, 0.286f, 0.0f},
        {kRubble, 0.286f, 0.0f},       {kMarsh, 0.2f, 0.0f},          {kFord, 0.2f, 0.0f},
        {kWall, 0.2f, 0.0f},           {kHedge, 0.2f, 0.0f},          {kBarbedWire, 0.035f, 0.0f},
        {kBarbedWirePines, 0.035f, 0.0f}, {kBocage, 0.02f, 0.0f},     {kLightBuilding, 0.5f, 0.0f},
        {kTallHeavyFloor, 0.5f, 0.0f}, {kCliff, 0.0f, 0.0f},          {kWater, 0.0f, 0.0f},
        {kHeavyFloor, 0.0f, 0.0f},     {50, 1.0f, 1.0f},
    };
    FixtureTables tables;
    FakeUnitBattle battle;
    for (const auto& c : cases) {
        InfantryUnit* squad = onGround(battle, c.kind);
        EXPECT_NEAR(squad->speedOverTerrain(50.0f, 50.0f), 3.5f * kMph * c.squad, 1e-7) << c.kind;
        InfantryUnit* gun = onGround(battle, c.kind, kInfantryGun);
        EXPECT_NEAR(gun->speedOverTerrain(50.0f, 50.0f), 0.63f * kMph * c.gun, 1e-7) << c.kind;
    }
}

TEST(InfantryMotion, SpeedBySpeedClassAndMode) {
    const struct {
        int32_t type;
        int32_t mode;
        float mph;
    } cases[] = {
        {kMachineGunPost, 0, 0.001f},  // speed class 0 still creeps
        {kMachineGunTeam, 4, 2.1f},    {kMachineGunTeam, 5, 2.1f}, {kMachineGunTeam, 7, 0.42f},
        {kMachineGunTeam, 3, 2.1f},    {kRifleSquad, 4, 2.1f},     {kRifleSquad, 5, 3.5f},
        {kRifleSquad, 7, 0.84f},       {kRifleSquad, 0, 3.5f},     {kCrew, 4, 2.1f},
        {kCrew, 5, 8.0f},              {kCrew, 7, 1.26f},          {kCrew, 3, 3.5f},
        {kInfantryGun, 3, 0.63f},      {kInfantryGun, 7, 0.63f * 0.2f},
        {kHowitzer, 3, 0.001f},  // cannot embark, so it cannot move during the battle
    };
    FixtureTables tables;
    FakeUnitBattle battle;
    for (const auto& c : cases) {
        InfantryUnit* unit = onGround(battle, terrain::kOpenGround, c.type);
        unit->movementMode = c.mode;
        EXPECT_NEAR(unit->speedOverTerrain(50.0f, 50.0f), c.mph * kMph, 1e-8) << c.type << " " << c.mode;
    }
    InfantryUnit* surrendered = onGround(battle, terrain::kOpenGround, kInfantryGun);
    surrendered->surrendered = 1;
    surrendered->movementMode = 5;
    EXPECT_EQ(surrendered->speedClass(), 4);
    EXPECT_NEAR(surrendered->speedOverTerrain(50.0f, 50.0f), 8.0f * kMph, 1e-8);
    EXPECT_FALSE(onGround(battle, terrain::kOpenGround, kHowitzer)->movesVerySlowly());
    EXPECT_TRUE(onGround(battle, terrain::kOpenGround, kInfantryGun)->movesVerySlowly());
    InfantryUnit* stuck = onGround(battle, terrain::kOpenGround);
    stuck->immobilized = 1;
    EXPECT_EQ(stuck->speedClass(), 0);
    EXPECT_FALSE(stuck->canMove());
    battle.setupPhase = true;
    EXPECT_TRUE(stuck->canMove()) << "anything may be placed in the setup phase";
}

TEST(InfantryMotion, SpeedUnderGroundConditions) {
    const struct {
        int32_t kind;
        int32_t condition;
        float factor;
    } cases[] = {
        {terrain::kOpenGround, 8, 0.25f}, {terrain::kOpenGround, 7, 0.5f}, {terrain::kOpenGround, 5, 0.5f},
        {terrain::kOpenGround, 6, 1.0f},  {terrain::kWoods, 8, 0.6f * 0.25f}, {terrain::kDirtRoad, 8, 1.111f},
        {terrain::kIce, 5, 0.4f * 0.5f},  {terrain::kRubble, 8, 0.286f},
    };
    FixtureTables tables;
    FakeUnitBattle battle;
    for (const auto& c : cases) {
        InfantryUnit* crew = onGround(battle, c.kind, kCrew);
        battle.ground = c.condition;
        crew->movementMode = 5;
        EXPECT_NEAR(crew->speedOverTerrain(50.0f, 50.0f), 8.0f * kMph * c.factor, 1e-7)
            << c.kind << " under " << c.condition;
    }
}

TEST(InfantryMotion, LookAheadFireAndMinefields) {
    FixtureTables tables;
    FakeUnitBattle battle;
    InfantryUnit& squad = *onGround(battle, terrain::kOpenGround);
    battle.paint(50.0f, 0.0f, 119.0f, 119.0f, terrain::kWoods);
    const float pace = 3.5f * kMph;
    // The ground a step ahead counts, or with the look-ahead off the ground it stands on.
    EXPECT_NEAR(squad.speedOverTerrain(49.99f, 50.0f), pace * 0.6f, 1e-7);
    squad.lookAhead = 0;
    EXPECT_NEAR(squad.speedOverTerrain(49.99f, 50.0f), pace, 1e-7);
    squad.lookAhead = 1;

    // A burning tile ahead stops the unit unless it already stands in the fire.
    battle.map.setTileFire(70.0f, 50.0f, false);
    EXPECT_EQ(squad.speedOverTerrain(59.99f, 50.0f), 0.0f);
    EXPECT_NEAR(squad.speedOverTerrain(60.01f, 50.0f), pace * 0.6f, 1e-7);

    // Minefield avoidance, asked for by the movement step: the path's leading points in the field go.
    battle.minefields.push_back({20.0f, 40.0f, 30.0f, 60.0f, false});
    squad.waypoints[0].x = 25.0f;
    squad.waypoints[1].x = 26.0f;
    squad.waypoints[2].x = 45.0f;
    squad.waypoints[3].x = 27.0f;
    for (int32_t i = 0; i < 4; ++i) {
        squad.waypoints[static_cast<size_t>(i)].y = 50.0f;
    }
    squad.waypointCount = 4;
    EXPECT_NEAR(squad.speedOverTerrain(18.0f, 50.0f), pace, 1e-7) << "not asked to avoid the field";
    squad.avoidsMinefields = 1;
    EXPECT_NEAR(squad.speedOverTerrain(10.0f, 50.0f), pace, 1e-7) << "the field lies beyond 1.5 s";
    EXPECT_EQ(squad.waypointCount, 4);
    EXPECT_EQ(squad.speedOverTerrain(18.0f, 50.0f), 0.0f);
    ASSERT_EQ(squad.waypointCount, 2);
    EXPECT_EQ(squad.waypoints[0].x, 45.0f);
    EXPECT_EQ(squad.waypoints[1].x, 27.0f);
    battle.minefields.back().antitank = true;
    EXPECT_NEAR(squad.speedOverTerrain(18.0f, 50.0f), pace, 1e-7) << "infantry minds antipersonnel fields";

    int32_t height = 5;
    squad.verticalLevel = 1.0f;
    squad.speedOverTerrain(10.0f, 50.0f, &height);
    EXPECT_EQ(height, 1) << "no water crossing: the height stays";
}

TEST(InfantryMotion, FatigueByModeExperienceAndGround) {
    const struct {
        int32_t type;
        int32_t mode;
        int32_t experience;
        float speed;
        int32_t condition;
        int32_t kind;
        float start;
        float expected;
    } cases[] = {
        {kRifleSquad, 5, 5, 0.0f, 2, 0, 1.0f, 1.0f + 7 * 0.0007f + 0.0138333f},
        {kRifleSquad, 5, 0, 0.0f, 2, 0, 1.0f, 1.0f + 12 * 0.0007f + 0.0138333f},
        {kWeaponsSquad, 5, 5, 0.0f, 2, 0, 1.0f, 1.0f + (7 * 0.0007f + 0.0138333f) * 4.0f},
        {kRifleSquad, 7, 2, 0.0f, 2, 0, 1.0f, 1.0f + 10 * 0.0003f + 0.0045f},
        {kRifleSquad, 6, 2, 0.0f, 2, 0, 1.0f, 1.0f - 10 * 0.00085f},
        {kRifleSquad, 0, 5, 0.0f, 2, 0, 1.0f, 1.0f - 13 * 0.00085f},
        {kRifleSquad, 3, 2, 0.04f, 2, 0, 1.0f, 1.0f},
        {kRifleSquad, 6, 2, 0.0f, 2, 0, 0.001f, 0.0f},  // held at 0
        // Moving through deep snow or mud over soft ground.
        {kRifleSquad, 5, 5, 0.04f, 8, 0, 1.0f, 1.0f + (7 * 0.0007f + 0.0138333f) * 3.0f},
        {kRifleSquad, 5, 5, 0.04f, 7, 0, 1.0f, 1.0f + (7 * 0.0007f + 0.0138333f) * 2.0f},
        {kRifleSquad, 5, 5, 0.04f, 5, 14, 1.0f, 1.0f + (7 * 0.0007f + 0.0138333f) * 2.0f},
        {kRifleSquad, 5, 5, 0.04f, 8, 8, 1.0f, 1.0f + 7 * 0.0007f + 0.0138333f},  // a road
        {kRifleSquad, 5, 5, 0.0f, 8, 0, 1.0f, 1.0f + 7 * 0.0007f + 0.0138333f},   // standing
    };
    FixtureTables tables;
    FakeUnitBattle battle;
    for (const auto& c : cases) {
        InfantryUnit& unit = *onGround(battle, c.kind, c.type);
        battle.ground = c.condition;
        unit.movementMode = c.mode;
        unit.experience = c.experience;
        unit.speed = c.speed;
        unit.fatigueValue = c.start;
        unit.updateFatigue();
        EXPECT_NEAR(unit.fatigueValue, c.expected, 1e-6) << c.type << " mode " << c.mode;
    }
}

TEST(InfantryMotion, FatigueLevels) {
    FixtureTables tables;
    FakeUnitBattle battle;
    InfantryUnit& unit = *onGround(battle, terrain::kOpenGround);
    unit.movementMode = 3;  // neither tires nor rests
    const struct {
        float value;
        int32_t level;
    } cases[] = {{0.0f, 0}, {9.999f, 0}, {10.0f, 1}, {59.9f, 1}, {60.0f, 2}, {100.0f, 3}, {199.9f, 3}, {200.0f, 4}};
    for (const auto& c : cases) {
        unit.fatigueValue = c.value;
        const int32_t redraws = battle.redraws;
        const int32_t before = unit.fatigue;
        unit.updateFatigue();
        EXPECT_EQ(unit.fatigue, c.level) << c.value;
        EXPECT_EQ(battle.redraws - redraws, before != c.level ? 1 : 0) << c.value;
    }
}

TEST(InfantryMotion, PoseTablesHoldTheirForm) {
    const PoseTables& t = poseTables();
    const auto durations = [&](int32_t set) {
        return std::vector<int32_t>(t.durations[set], t.durations[set] + t.frameCounts[set]);
    };
    EXPECT_EQ(durations(0), (std::vector<int32_t>{130, 130, 180, 130, 130, 130, 180, 130}));
    EXPECT_EQ(durations(5), (std::vector<int32_t>{2000, 1000, 2000, 1000}));
    EXPECT_EQ(durations(6), (std::vector<int32_t>{3000, 1000, 3000, 1000}));
    EXPECT_EQ(durations(9), (std::vector<int32_t>{400, 400, 9999}));
    const std::array<float, 10> first{0, 0, 30, 0, -35, 0, 15, 9, -4, 84};
    for (size_t j = 0; j < first.size(); ++j) {
        EXPECT_EQ(t.keyFrames[0][0][j], first[j]) << j;
    }
    // Out-of-action men have two frames in every activity; a set that moves has several, every frame
    // timed, and the walk and the crawl lift their legs from frame to frame.
    for (int32_t set = 0; set < kPoseSets; ++set) {
        const int32_t kind = set / kPoseActivities;
        if (kind == kPoseOutOfAction) {
            EXPECT_EQ(t.frameCounts[set], 2) << set;
        } else {
            EXPECT_GE(t.frameCounts[set], 2) << set;
        }
        for (int32_t frame = 0; frame < t.frameCounts[set]; ++frame) {
            EXPECT_GT(t.durations[set][frame], 0) << set;
        }
    }
    for (int32_t kind = 0; kind < kPoseSurrendered; ++kind) {
        for (int32_t activity : {0, 1, 7}) {
            const int32_t set = kind * kPoseActivities + activity;
            const float leftHip = t.keyFrames[set][0][2], leftKnee = t.keyFrames[set][0][3];
            const float leftSpread = t.keyFrames[set][0][0];
            bool moves = false;
            for (int32_t frame = 1; frame < t.frameCounts[set]; ++frame) {
                moves = moves || t.keyFrames[set][frame][2] != leftHip || t.keyFrames[set][frame][3] != leftKnee ||
                        t.keyFrames[set][frame][0] != leftSpread;
            }
            EXPECT_TRUE(moves) << "kind " << kind << " activity " << activity;
        }
    }
}

/// A squad whose figures start at frame 0 of their set, the next frame due 1 ms later, as the stepping
/// tests take it; the random start frames are tested with the snapshots.
class FirstFrameSquad : public InfantryUnit {
public:
    void figureAnimation(int32_t figure, int32_t* variant, int32_t* duration, int32_t* third) override {
        (void)figure;
        *variant = 0;
        *duration = 1;
        *third = 2;
    }
};

/// A unit whose figures all start from rest with the tempo 1.
struct Figures {
    explicit Figures(int32_t type) {
        battle.viewer = 1;  // its own side sees every figure
        unit = battle.make<FirstFrameSquad>(type, kUs, 50.0f, 50.0f);
        unit->active = 1;
        unit->animationTempo = {1.0f, 1.0f, 1.0f};
        unit->figureState.fill(FigureState{0, 0, 0});
        unit->poseState.fill(777.0f);
    }
    float value(int32_t figure, int32_t j) const { return unit->poseState[static_cast<size_t>(figure + 3 * j)]; }
    void frameAt(int32_t now, int32_t interval) {
        battle.frameNow = now;
        battle.frameStep = interval;
        unit->advanceAnimation();
    }
    FixtureTables tables;
    FakeUnitBattle battle;
    InfantryUnit* unit = nullptr;
};

TEST(InfantryMotion, NewOrdersSetTheModeAndTheOrdersPhasePoses) {
    constexpr int32_t kNoOrder = -99;
    constexpr int32_t kUnsetMode = 1;
    const struct {
        const char* what;
        int32_t type;
        int32_t moveKind;  ///< of the one waypoint; kNoOrder for none
        uint8_t hiding;
        bool riding;
        int32_t mode;      ///< afterwards
        int32_t activity;  ///< every figure's afterwards
        int32_t waypoints;
    } cases[] = {
        {"no orders: standing", kRifleSquad, kNoOrder, 0, false, kModeHalted, 2, 0},
        {"a move order: set to move", kRifleSquad, kMoveFast, 0, false, kModeMoving, 6, 1},
        {"a run order: set to move", kRifleSquad, kMoveRun, 0, false, kModeRunning, 6, 1},
        {"a crawl order: lying low", kRifleSquad, kMoveCrawl, 0, false, kModeCrawling, 5, 1},
        {"hiding in place: lying low", kRifleSquad, kNoOrder, 1, false, kModeHiding, 5, 0},
        {"a rider stands and keeps its orders and mode", kRifleSquad, kMoveFast, 0, true, kUnsetMode, 2, 1},
        {"a gun that cannot move drops its orders", kHowitzer, kMoveFast, 0, false, kModeHalted, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTables tables;
        FakeUnitBattle battle;
        battle.frameNow = 5000;
        auto* unit = battle.make<InfantryUnit>(c.type, kUs, 50.0f, 50.0f);
        unit->active = 1;
        unit->movementMode = kUnsetMode;
        unit->hiding = c.hiding;
        if (c.moveKind != kNoOrder) {
            unit->waypointCount = 1;
            unit->waypoints[0] = {80.0f, 50.0f, 0.0f, c.moveKind};
        }
        if (c.riding) {
            unit->transport = battle.make<Vehicle>(unittest::kSherman, kUs, 50.0f, 50.0f);
        }
        // The first figure already shows the pose and is left as it is; the others start their sets anew.
        unit->figureState[0] = {c.activity, 77, 1};
        for (size_t b = 1; b < unit->figureState.size(); ++b) {
            unit->figureState[b] = {9, 77, 1};
        }
        unit->refreshOrderState();
        EXPECT_EQ(unit->movementMode, c.mode);
        EXPECT_EQ(unit->waypointCount, c.waypoints);
        EXPECT_EQ(unit->figureState[0].startTime, 77);
        EXPECT_EQ(unit->figureState[0].previous, 1);
        const PoseTables& poses = poseTables();
        for (size_t b = 0; b < unit->figureState.size(); ++b) {
            const FigureState& figure = unit->figureState[b];
            EXPECT_EQ(figure.state, c.activity) << "figure " << b;
            if (b == 0) {
                continue;
            }
            const auto set = static_cast<size_t>(unit->poseKind(static_cast<int32_t>(b)) * 10 + c.activity);
            EXPECT_GE(figure.previous, 0) << "figure " << b;
            EXPECT_LT(figure.previous, poses.frameCounts[set]) << "figure " << b;
            // The delay is drawn from the starting frame's own length.
            const int32_t length = poses.durations[set][static_cast<size_t>(figure.previous)];
            EXPECT_GT(figure.startTime, 5000) << "figure " << b;
            EXPECT_LE(figure.startTime, 5000 + length + 2) << "figure " << b;
        }
    }
}

TEST(InfantryMotion, FiguresStartInterpolateAndStepByTheClock) {
    Figures f(kRifleSquad);  // figures 0 and 2 carry rifles (pose kind 0), figure 1 an automatic (kind 2)
    const auto& frames = poseTables().keyFrames[0];
    FigureState& figure = f.unit->figureState[0];
    // First use: the start frame at once, the next one due after the delay.
    f.frameAt(1000, 16);
    EXPECT_EQ(f.value(0, 2), frames[0][2]);
    EXPECT_EQ(figure.startTime, 1001);
    EXPECT_EQ(figure.previous, 1);
    EXPECT_EQ(f.value(1, 2), poseTables().keyFrames[20][0][2]);
    // Past the key frame: from the frame left toward the next, by the time since it was left.
    f.frameAt(1065, 65);
    EXPECT_EQ(figure.startTime, 1001 + 130);
    EXPECT_EQ(figure.previous, 2);
    const float f1 = frames[1][2];
    const float f2 = frames[2][2];
    EXPECT_FLOAT_EQ(f.value(0, 2), f1 + (f2 - f1) * 64.0f / 130.0f);
    // Before the key frame: the share of the frame interval in what is left of the way.
    const float v = f.value(0, 2);
    f.frameAt(1100, 35);
    EXPECT_FLOAT_EQ(f.value(0, 2), v + (f2 - v) * 35.0f / (1131.0f - 1100.0f + 35.0f));
    // Each figure steps through its own set.
    const auto& automatic = poseTables().keyFrames[20];
    const float a1 = automatic[1][2];
    const float a2 = automatic[2][2];
    const float a = a1 + (a2 - a1) * 64.0f / 130.0f;
    EXPECT_FLOAT_EQ(f.value(1, 2), a + (a2 - a) * 35.0f / (1131.0f - 1100.0f + 35.0f));
}

TEST(InfantryMotion, FramesLastAtLeastFiveMillisecondsAndWrap) {
    Figures f(kRifleSquad);
    FigureState& figure = f.unit->figureState[0];
    f.unit->animationTempo[0] = 0.01f;  // 130 ms x 0.01 is 1.3 ms: counted as 5
    figure = FigureState{0, 1000, 1};
    f.frameAt(1012, 12);
    EXPECT_EQ(figure.startTime, 1015);
    EXPECT_EQ(figure.previous, 4);
    // The last frame of the set leads back to the first.
    f.unit->animationTempo[0] = 1.0f;
    figure = FigureState{5, 1000, 3};
    f.frameAt(1000, 16);
    EXPECT_EQ(figure.previous, 0);
    EXPECT_EQ(figure.startTime, 2000);
    EXPECT_FLOAT_EQ(f.value(0, 3), poseTables().keyFrames[5][3][3]);
    // A clock far ahead ends on a frame of the set without stepping through every round.
    f.frameAt(2000000000, 16);
    EXPECT_GT(figure.startTime, 2000000000 - 1);
    EXPECT_GE(figure.previous, 0);
    EXPECT_LT(figure.previous, 4);
}

TEST(InfantryMotion, HostileFigureStatesAreClamped) {
    Figures f(kRifleSquad);
    // The next key frames are due after this frame, so the clamped frames are not stepped on.
    f.unit->figureState[0] = FigureState{42, 2000, 99};
    f.unit->figureState[1] = FigureState{-3, 2000, -7};
    f.unit->figureState[2] = FigureState{2, 2000, 17};  // set 2 has four frames
    f.frameAt(1500, 16);
    for (const FigureState& figure : f.unit->figureState) {
        EXPECT_GE(figure.state, 0);
        EXPECT_LT(figure.state, kPoseActivities);
        EXPECT_EQ(figure.previous, 0);
    }
    EXPECT_EQ(f.unit->figureState[0].state, 2);
    EXPECT_EQ(f.unit->figureState[1].state, 2);
}

TEST(InfantryMotion, OnlyTheFiguresShownMoveAndPoseKindsFollowTheUnitsState) {
    Figures team(kMachineGunTeam);  // a team shows one figure
    team.frameAt(1000, 16);
    for (int32_t j = 0; j < kPoseValues; ++j) {
        EXPECT_EQ(team.value(1, j), 777.0f);
        EXPECT_EQ(team.value(2, j), 777.0f);
    }
    EXPECT_EQ(team.unit->poseKind(0), 3);
    team.unit->surrendered = 1;
    EXPECT_EQ(team.unit->poseKind(0), kPoseSurrendered);
    team.unit->surrendered = 0;
    team.unit->captured = 1;
    EXPECT_EQ(team.unit->poseKind(0), kPoseCaptured);
    team.unit->active = 0;
    EXPECT_EQ(team.unit->poseKind(0), kPoseOutOfAction);
    team.unit->figureState[0] = FigureState{2, 0, 0};
    team.frameAt(3000, 16);
    EXPECT_EQ(team.value(0, 9), poseTables().keyFrames[kPoseOutOfAction * kPoseActivities + 2][0][9]);
}

TEST(InfantryMotion, FiguresAndTheirWeaponsByKnowledgeLevel) {
    FixtureTables tables;
    FakeUnitBattle battle;
    constexpr int32_t kMortarTeam = 17;
    const struct {
        int32_t type;
        int32_t casualties;
        int32_t level;
        int32_t figures;
    } counts[] = {
        {kRifleSquad, 3, 3, 3},  // 9 of 12 men: more than 0.74
        {kRifleSquad, 3, 2, 1},  // seen as infantry only
        {kRifleSquad, 4, 3, 2},  // 8 of 12
        {kRifleSquad, 8, 4, 2},  // 4 men
        {kRifleSquad, 9, 4, 1},
        {kMachineGunTeam, 0, 4, 1},
    };
    for (const auto& c : counts) {
        auto* unit = battle.make<InfantryUnit>(c.type, kUs, 0.0f, 0.0f);
        unit->active = 1;
        unit->casualties = c.casualties;
        EXPECT_EQ(unit->figuresShown(c.level), c.figures) << c.type << " " << c.casualties << " " << c.level;
    }
    // Out of action a gun shows its men until its crew has come onto the field.
    auto* gun = battle.make<InfantryUnit>(kInfantryGun, kUs, 0.0f, 0.0f);
    gun->active = 0;
    EXPECT_EQ(gun->figuresShown(4), 1);
    battle.make<InfantryUnit>(kCrew, kUs, 3.0f, 0.0f)->originUnit = gun;
    EXPECT_EQ(gun->figuresShown(4), 0);

    const struct {
        int32_t type;
        int32_t figure;
        std::array<int32_t, 5> byLevel;  // levels 0-4
    } kinds[] = {
        {kInfantryGun, 0, {7, 0, 7, 7, 7}},
        {kMortarTeam, 0, {8, 0, 0, 7, 8}},  // a mortar shows as a served gun until fully known
        {kMachineGunTeam, 0, {3, 0, 0, 3, 3}},
        {kMachineGunTeam, 1, {4, 0, 0, 4, 4}},
        {kRifleSquad, 1, {2, 0, 0, 0, 2}},
    };
    for (const auto& c : kinds) {
        auto* unit = battle.make<InfantryUnit>(c.type, kUs, 0.0f, 0.0f);
        for (int32_t level = 0; level <= 4; ++level) {
            EXPECT_EQ(unit->weaponKindShown(c.figure, level), c.byLevel[static_cast<size_t>(level)])
                << c.type << " figure " << c.figure << " at " << level;
        }
    }
}

TEST(InfantryMotion, OccupiedBuildingsWhereTheUnitIsSeenAndOnTheSelectedPath) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.paint(0.0f, 0.0f, 19.0f, 19.0f, terrain::kLightBuilding);
    battle.paint(40.0f, 0.0f, 59.0f, 19.0f, terrain::kRubble);
    Structure& house = maptest::addStructure(battle.map, 31, 0, 0, false);
    Structure& ruin = maptest::addStructure(battle.map, 31, 2, 0, false);
    auto states = [&] { return std::array<int32_t, 2>{house.drawState, ruin.drawState}; };
    auto standAgain = [&] { house.drawState = ruin.drawState = kStandingEmpty; };
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 10.0f, 10.0f);
    squad->active = 1;
    squad->verticalLevel = 1.0f;
    battle.viewer = 0;
    squad->spottedLevel = 1;
    squad->markOccupiedBuildings();
    EXPECT_EQ(states(), (std::array<int32_t, 2>{kStandingEmpty, kStandingEmpty})) << "a sound contact marks nothing";
    squad->spottedLevel = 2;
    squad->markOccupiedBuildings();
    EXPECT_EQ(states(), (std::array<int32_t, 2>{kOccupiedAbove, kStandingEmpty}));
    standAgain();
    squad->x = 50.0f;
    squad->verticalLevel = 0.0f;
    squad->markOccupiedBuildings();
    EXPECT_EQ(states(), (std::array<int32_t, 2>{kStandingEmpty, kOccupiedBelow})) << "rubble counts";

    // The selected unit's waypoints in buildings mark them too, rubble not.
    standAgain();
    battle.viewer = 1;
    squad->x = 80.0f;
    squad->waypoints[0] = Waypoint{5.0f, 5.0f, 0.0f, 3, 0, 1, 0};
    squad->waypoints[1] = Waypoint{45.0f, 5.0f, 0.0f, 3, 0, 0, 0};
    squad->waypointCount = 2;
    battle.selected = squad;
    squad->markOccupiedBuildings();
    const int32_t house2 = squad->canTakeOrders() ? kOccupiedAbove : kStandingEmpty;
    EXPECT_EQ(states(), (std::array<int32_t, 2>{house2, kStandingEmpty}));
    standAgain();
    battle.orders = 5;
    squad->markOccupiedBuildings();
    EXPECT_EQ(states(), (std::array<int32_t, 2>{kStandingEmpty, kStandingEmpty}));
}

}  // namespace
