// How the playback's effects draw: projectiles of every kind along their paths, the flame jet, and the
// particle clouds' fireballs, pieces and puffs, read off a drawing that notes every polygon in map
// coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "BattleFixtures.h"
#include "WorldDrawing.h"
#include "app/toolkit/Random.h"
#include "battle/Effect.h"
#include "battle/SceneOptions.h"
#include "map/Battlefield.h"
#include "units/BattleEvent.h"
#include "units/UnitTestUnits.h"

namespace battletest {
namespace {

/// A shell whose smoke option the test sets.
class SmokeShell : public FakeShell {
public:
    // Copies the base options and replaces one byte on each call, so a test can change smoke
    // between two draws of the same effect.
    SceneOptions sceneOptions() const override {
        SceneOptions options = FakeShell::sceneOptions();
        options.bytes[SceneOptions::kSmokeGraphics] = smoke;
        return options;
    }
    // Options 0 and 1 draw no puffs, option 2 adds them. At the default of 1, a count of textured
    // quads and triangles finds pieces alone.
    uint8_t smoke = 1;
};

/// A shooter standing where the test puts it, never seen by the enemy.
class Shooter : public unittest::BareUnit {
public:
    float centreHeight() override { return height; }
    bool isSeenByEnemy() override { return false; }
    float height = 1.0f;
};

// Fixture that runs an effect at a chosen tick against a recording drawing. The tests then compare
// the recorded polygons with positions and sizes worked out by hand.
class EffectDraw : public testing::Test {
protected:
    void SetUp() override {
        battle.viewingSideOverride = 0;
        // Level 2 lies below level 3, where projectiles grow by half, and below level 4, where
        // puffs rise. The fixed seed makes checks on random clouds come out the same in each run.
        setLevel(2);
        seedDrawingRandom(5);
    }
    void setLevel(int32_t level) { battle.battlefield->viewingCamera().viewpointLevel = level; }

    /// A shot of the kind from (0, 0, 0) to (100, 0, 0) on the flat map, seen, starting at tick 1000.
    static BattleEvent shot(int16_t kind, int32_t ticks, float toX = 100.0f) {
        BattleEvent event;
        event.kind = kEventShot;
        // A start other than zero shows that effects count from their own beginning: tick 1040 is
        // 40 ticks into the shot.
        event.time = 1000;
        ShotRecord& s = event.shot();
        s.duration = ticks;
        s.visualKind = kind;
        s.pointX = toX;
        // Marks the shot as seen, so that a test of paths or shapes does not fail on visibility.
        s.shooterSeen = 1;
        return event;
    }
    /// The polygons one effect draws at the tick.
    const std::vector<WorldDrawing::Polygon>& drawAt(Effect& effect, int32_t tick) {
        // Clearing first leaves just this tick's polygons. The returned reference, and any pointer
        // taken from it, refers to storage that the next call empties, so read it or copy from it
        // before drawing again.
        drawing.clear();
        effect.drawAndUpdate(tick);
        EXPECT_EQ(drawing.depth(), 0u) << "the frame stack is left as found";
        EXPECT_TRUE(drawing.cull) << "culling is on again";
        return drawing.polygons;
    }
    /// The polygons of the colour.
    std::vector<const WorldDrawing::Polygon*> inColour(float r, float g, float b) const {
        // Compares colours exactly, without tolerance, and returns pointers into the drawing that
        // hold only until the next drawAt.
        std::vector<const WorldDrawing::Polygon*> out;
        for (const auto& p : drawing.polygons) {
            if (p.colour == std::array<float, 3>{r, g, b}) {
                out.push_back(&p);
            }
        }
        return out;
    }
    /// The frame origins of the projectiles drawn (one per shape's first polygon).
    std::vector<WorldDrawing::Point> projectiles(size_t polygonsEach) const {
        // Steps through the polygons by the shape's size, so it needs a drawing made of such
        // shapes alone. With two tracers of 3 polygons it reads entries 0 and 3; smoke among them
        // would shift the stride.
        std::vector<WorldDrawing::Point> out;
        for (size_t i = 0; i < drawing.polygons.size(); i += polygonsEach) {
            out.push_back(drawing.polygons[i].origin);
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the shell is there before the
    // battle and outlasts it, and the battle reference binds to a world already built.
    SmokeShell shell;
    BattleOnFlatMap world;
    Battle& battle = world.battle;
    WorldDrawing drawing;
};

TEST_F(EffectDraw, EveryKindDrawsItsProjectilesInItsColourAndSizeAndLargerFromLevelThree) {
    struct Case {
        int16_t kind;
        int32_t drawn;   // projectiles at 40 of 100 ticks
        size_t each;     // polygons of a shape
        std::array<float, 3> colour;
        float size;      // g, across the flight
        float length;    // along the flight, in g
    };
    const std::array<float, 3> brass{0.91f, 0.78f, 0.33f}, dark{0.15f, 0.19f, 0.17f}, black{0.1f, 0.1f, 0.1f};
    const std::array<float, 3> tracer{1.0f, 0.85f, 0.3f};
    const Case cases[] = {
        {0, 1, 3, brass, 0.2f, 1},           {1, 1, 3, dark, 0.2f * 0.7f, 1},  {2, 1, 3, dark, 0.2f * 0.7f, 1},
        {3, 1, 3, brass, 0.2f, 1},           {4, 1, 3, brass, 0.2f * 0.5f, 1}, {5, 3, 3, brass, 0.2f, 1},
        {6, 1, 3, dark, 0.2f * 0.7f, 1},     {7, 1, 3, dark, 0.2f, 1},         {8, 1, 3, black, 0.075f, 1},
        {9, 1, 4, black, 0.0625f, 1},        {10, 1, 3, {0.6f, 0.5f, 0.3f}, 0.075f, 3},
        {12, 1, 3, dark, 0.2f * 0.5f, 1},    {13, 0, 3, brass, 0, 0},
        {14, 1, 3, tracer, 0.0875f, 18},     {15, 1, 3, tracer, 0.0875f, 18},  {16, 2, 3, tracer, 0.0875f, 18},
        {17, 3, 3, tracer, 0.0875f, 18},     {18, 3, 3, tracer, 0.0875f, 18},  {19, 4, 3, tracer, 0.0875f, 18},
    };
    for (const int32_t level : {2, 3}) {
        setLevel(level);
        // Both dimensions grow together. A tracer of 0.0875 at level 3 is 0.13125 across and 18
        // times that, 2.3625, along its flight.
        const float grow = level >= 3 ? 1.5f : 1.0f;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at level " << level);
            TimedEffect effect(shot(c.kind, 100));
            drawAt(effect, 1040);
            // Picking by colour keeps a rocket's grey smoke out of the count.
            const auto shapes = inColour(c.colour[0], c.colour[1], c.colour[2]);
            // Kind 19 must give 4 x 3 = 12 polygons, while kind 13 must give none, so its zero
            // sizes are not compared. The assert stops here because a wrong count would make the
            // checks below misleading.
            ASSERT_EQ(shapes.size(), static_cast<size_t>(c.drawn) * c.each);
            for (const auto* p : shapes) {
                EXPECT_FLOAT_EQ(p->axisLengths[1], grow * c.size);
                EXPECT_FLOAT_EQ(p->axisLengths[0], grow * c.size * c.length);
                EXPECT_TRUE(p->clip);
            }
        }
    }
}

TEST_F(EffectDraw, ABurstOfFourTracersLeavesSixteenTicksApartAndTheLastArrivesAtItsEnd) {
    // Four tracers leave at 0, 16, 32 and 48 ticks and each flies 40, so the last arrives at 48 +
    // 40 = 88, the duration given here.
    TimedEffect burst(shot(17, 88));
    // Tracer i flies as tracer 0 did 16 i ticks before; each flies 40 ticks. Alone at 1012 and first
    // drawn at 1028 (the last drawn), tracer 0's places.
    std::vector<WorldDrawing::Point> first;
    // At 12 ticks tracer 0 flies alone. At 28 tracer 1 has also left, 12 ticks into its flight;
    // the highest number is drawn first, so back() still picks tracer 0.
    for (const int32_t tick : {1012, 1028}) {
        drawAt(burst, tick);
        first.push_back(projectiles(3).back());
    }
    // At 60 ticks tracer 3 has flown 60 - 48 = 12 and tracer 2 has flown 60 - 32 = 28, the two
    // ages recorded above. Tracer 1 would be at 44, past its 40.
    drawAt(burst, 1060);
    const auto now = projectiles(3);
    ASSERT_EQ(now.size(), 2u) << "tracers 3 and 2 fly at 60; 1 and 0 have arrived";
    EXPECT_EQ(now[0], first[0]) << "tracer 3 where tracer 0 was 48 ticks before";
    EXPECT_EQ(now[1], first[1]) << "tracer 2 where tracer 0 was 32 ticks before";

    // One tick before the end the last tracer has flown 39 of its 40 ticks, so it must still be
    // short of the target.
    drawAt(burst, 1087);
    ASSERT_EQ(projectiles(3).size(), 1u);
    EXPECT_LT(projectiles(3)[0][0], 100.0f);
    drawAt(burst, 1088);
    ASSERT_EQ(projectiles(3).size(), 1u) << "the fourth arrives at the effect's end";
    EXPECT_FLOAT_EQ(projectiles(3)[0][0], 100.0f);
    EXPECT_FLOAT_EQ(projectiles(3)[0][2], 0.0f);
    // The end tick itself still draws; the one after it must not.
    drawAt(burst, 1089);
    EXPECT_TRUE(drawing.polygons.empty());
}

TEST_F(EffectDraw, ProjectilesNearTheMuzzleAreHiddenByKind) {
    struct Case {
        int16_t kind;
        float away;  // metres from the source at half the way
        bool drawn;
    };
    // The paired rows bracket the limit: between 2.64 and 2.65 m for kind 14, between 3.16 and
    // 3.17 m for kind 0. Kinds 3 and 6 are drawn even at 0.5 m.
    const Case cases[] = {
        {14, 2.64f, false}, {14, 2.65f, true}, {17, 2.64f, false}, {0, 3.16f, false},
        {0, 3.17f, true},   {5, 3.16f, false}, {3, 0.5f, true},    {6, 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.away << " m");
        // Half way for one projectile: tick 50 of 100, or of 220 for the bursts' speed of 2.2, 200 for 5's 2.
        const int32_t ticks = c.kind >= 15 ? 220 : c.kind == 5 ? 200 : 100;
        // The target stands at twice the distance under test, which puts the half-way point
        // exactly at that distance.
        TimedEffect effect(shot(c.kind, ticks, 2.0f * c.away));
        drawAt(effect, 1050);
        // Checking the place as well as the presence keeps another projectile of a burst from
        // passing for the first. Only x is compared, since kind 0 also climbs along its arc.
        const bool firstDrawn = !drawing.polygons.empty() && std::fabs(drawing.polygons[0].origin[0] - c.away) < 1e-4f;
        EXPECT_EQ(firstDrawn, c.drawn);
    }
}

TEST_F(EffectDraw, APathEndsAtTheTargetRaisedWhenHitAndArcsOrFallsByKind) {
    TimedEffect straight(shot(3, 40));
    // Set after construction, this replaces the end point the shot's record gave, so the path must
    // be worked out from the target when drawing.
    straight.target = {100.0f, 0.0f, 2.0f};
    EXPECT_TRUE(drawAt(straight, 1000).empty()) << "h = 0";
    drawAt(straight, 1040);
    ASSERT_FALSE(drawing.polygons.empty());
    EXPECT_EQ(drawing.polygons[0].origin, (WorldDrawing::Point{100.0f, 0.0f, 2.0f}));
    // A hit raises the end of the path by 1.5 m, here from 2.0 to 3.5.
    straight.targetHit = 1;
    drawAt(straight, 1040);
    EXPECT_EQ(drawing.polygons[0].origin, (WorldDrawing::Point{100.0f, 0.0f, 3.5f}));

    // An arc rises c T² / 4 at half way; the source is lifted by the muzzle's lift.
    TimedEffect arc(shot(0, 40));
    arc.sourceLift = 2.0f;
    drawAt(arc, 1020);
    EXPECT_FLOAT_EQ(drawing.polygons[0].origin[0], 50.0f);
    // Half way, 1 m of the 2 m lift is left, and the arc adds 0.00305 x 1600 / 4 = 1.22 m, 2.22 m
    // in all.
    EXPECT_FLOAT_EQ(drawing.polygons[0].origin[2], 1.0f + 0.00305f * 1600.0f * 0.25f);

    // A mortar bomb comes straight down on the target from 600 m over the straight line.
    TimedEffect bomb(shot(7, 40));
    bomb.target = {100.0f, 0.0f, 4.0f};
    drawAt(bomb, 1020);
    // Already over the target at half time, the bomb has half of the 600 m left to fall, added to
    // the straight line's height of 4 / 2 = 2 m.
    EXPECT_EQ(drawing.polygons[0].origin, (WorldDrawing::Point{100.0f, 0.0f, 2.0f + 300.0f}));
}

TEST_F(EffectDraw, ARocketFromTheAirTrailsSmokeAndOneFromTheGroundBlastsBehindTheLauncher) {
    const std::array<float, 3> smoke{0.75f, 0.75f, 0.75f};
    TimedEffect high(shot(1, 100));
    // One metre over the 50 m limit, so this rocket counts as fired from the air; the second one
    // below, at exactly 50 m, does not.
    high.source[2] = 51.0f;
    drawAt(high, 1050);
    auto puffs = inColour(smoke[0], smoke[1], smoke[2]);
    // The stretch holds 0.3 / 0.016 = 18.75 steps, so at least 18 puffs are certain, at two
    // polygons each.
    ASSERT_GE(puffs.size(), 2u * 18u) << "puffs from 0.2 to 0.5 of the way, 0.016 apart";
    for (const auto* p : puffs) {
        EXPECT_GT(p->origin[0], 19.9f);
        EXPECT_LT(p->origin[0], 50.0f);
    }
    EXPECT_NEAR(puffs[0]->origin[0], 20.0f, 0.05f);
    // The last opacity set must be full again, or the smoke's own would carry over to later
    // drawing.
    EXPECT_FLOAT_EQ(drawing.alphas.back(), 1.0f);

    TimedEffect low(shot(1, 100));
    low.source[2] = 50.0f;  // not above the ground under it by more than 50 m
    drawAt(low, 1050);
    puffs = inColour(smoke[0], smoke[1], smoke[2]);
    ASSERT_FALSE(puffs.empty());
    // Behind the launcher x is negative, so the smallest value is the farthest puff.
    float farthest = 0.0f;
    for (const auto* p : puffs) {
        EXPECT_LT(p->origin[0], 0.05f) << "behind the launcher";
        farthest = std::min(farthest, p->origin[0]);
    }
    // At half the flight 0.05 x 0.5 x 100 m gives 2.5 m at most; the tolerance takes in anything
    // from 2.3 to 2.5 m.
    EXPECT_NEAR(farthest, -2.4f, 0.1f) << "up to 0.05 h of the shot's length behind";
}

TEST_F(EffectDraw, AFlameJetLengthensOnceAndSetsItsGroundFireAlight) {
    TimedEffect jet(shot(11, 30, 20.0f));
    // A twin that is built but not drawn shows that the first draw does the lengthening, not the
    // constructor.
    TimedEffect undrawn(shot(11, 30, 20.0f));
    drawAt(jet, 1010);
    // The old duration of 30 ticks lives on as the time the jet takes to reach its target, while
    // the effect itself now lasts 120.
    EXPECT_EQ(jet.duration, 120);
    EXPECT_EQ(jet.reachTicks, 30);
    EXPECT_EQ(undrawn.duration, 30) << "an effect never drawn keeps its duration";
    const auto growing = drawing.of("textured strip").size();
    EXPECT_GT(growing, 0u);
    // Ten ticks into a reach of 30, only part of the jet's 20 strips may be there.
    EXPECT_LT(growing, 20u);
    EXPECT_TRUE(drawing.of("textured quad").empty());

    drawAt(jet, 1034);
    EXPECT_TRUE(drawing.of("textured quad").empty()) << "no ground fire until 4 ticks after the reach";
    // The reach of 30 and the delay of 4 end at tick 34, which still shows no fire; 35 is the
    // first tick that does.
    drawAt(jet, 1035);
    EXPECT_EQ(drawing.of("textured strip").size(), 20u) << "whole from the nozzle to the target";
    const auto fire = drawing.of("textured quad");
    ASSERT_EQ(fire.size(), 4u);
    EXPECT_FALSE(fire[0]->culling);
    EXPECT_NEAR(fire[0]->origin[0], 20.0f, 0.4f);
    // By now the jet has been drawn three times, so lengthening on every draw would show here.
    EXPECT_EQ(jet.duration, 120) << "lengthened once";

    // The nozzle stands 1 m toward the target, 1.1 m over the source.
    const auto* first = drawing.of("textured strip")[0];
    EXPECT_NEAR(first->origin[0], 1.0f, 0.05f);
    EXPECT_NEAR(first->corners[0][2], 1.1f + 0.1f, 0.06f) << "the first ring's top, radius 0.1 over the centre";

    // With 15 of the 120 ticks left the jet is shrinking from its near end: its first strip, once
    // 1 m from the source, must now start beyond 5 m.
    drawAt(jet, 1105);
    const auto withdrawing = drawing.of("textured strip").size();
    EXPECT_GT(withdrawing, 0u);
    EXPECT_LT(withdrawing, 20u) << "drawing back from the nozzle";
    EXPECT_GT(drawing.of("textured strip")[0]->corners[0][0], 5.0f);
}

TEST_F(EffectDraw, WhoSeesAShot) {
    struct Case {
        bool shooter;
        uint8_t seen;
        int32_t viewer;
        uint8_t sideByte;
        bool drawn;
    };
    // With a shooter, an unseen shot is drawn only where the side byte differs from the viewer. A
    // shot marked seen, or one without a shooter, is drawn in all its rows.
    const Case cases[] = {
        {true, 1, 0, 0, true},   {true, 1, 1, 1, true},   {true, 0, 0, 1, true}, {true, 0, 1, 0, true},
        {true, 0, 0, 0, false},  {true, 0, 1, 1, false},  {false, 0, 0, 0, true}, {false, 0, 1, 1, true},
    };
    Shooter gunner;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.shooter ? "a shooter" : "no shooter") << ", seen " << int{c.seen}
                                        << ", viewer " << c.viewer << ", side byte " << int{c.sideByte});
        gunner.sideByte = c.sideByte;
        battle.viewingSideOverride = c.viewer;
        TimedEffect effect(shot(3, 40));
        // Shooter and seen flag are set on the effect after construction, overriding what the
        // shot's record gave.
        effect.shooter = c.shooter ? &gunner : nullptr;
        effect.seen = c.seen;
        EXPECT_EQ(!drawAt(effect, 1020).empty(), c.drawn);
    }
}

TEST_F(EffectDraw, ALogsKindsWithoutARowDurationsOfNoneAndMissingShootersDrawNothingOrFromTheMuzzle) {
    for (const int16_t kind : {13, 20, 255}) {
        TimedEffect effect(shot(kind, 40));
        EXPECT_TRUE(drawAt(effect, 1020).empty()) << "kind " << kind;
    }
    for (const int32_t ticks : {0, -5}) {
        // Kind 3 stands for the projectiles and kind 11 for the flame jet, whose duration would
        // otherwise change at its first draw.
        for (const int16_t kind : {3, 11}) {
            TimedEffect effect(shot(kind, ticks));
            effect.seen = 1;
            EXPECT_TRUE(drawAt(effect, 1000).empty()) << "kind " << kind << ", " << ticks << " ticks";
            EXPECT_EQ(effect.duration, ticks) << "no jet is lengthened";
            // An effect that has no duration must not be marked as started either.
            EXPECT_EQ(effect.started, 0);
        }
    }
    // A tracer follows its shooter; a log naming none draws it from where the shot left.
    BattleEvent event = shot(14, 40);
    event.x = 10.0f;
    TimedEffect orphan(event);
    ASSERT_EQ(orphan.shooter, nullptr);
    drawAt(orphan, 1020);
    ASSERT_FALSE(drawing.polygons.empty());
    // Half way from the shot's x of 10 to the target at 100 is (10 + 100) / 2 = 55.
    EXPECT_FLOAT_EQ(drawing.polygons[0].origin[0], 55.0f);
    Shooter gunner;
    gunner.x = 30.0f;
    gunner.height = 0.0f;
    // The same effect gets its shooter between two draws, so the start must be read anew each
    // time: (30 + 100) / 2 = 65.
    orphan.shooter = &gunner;
    drawAt(orphan, 1020);
    EXPECT_FLOAT_EQ(drawing.polygons[0].origin[0], 65.0f) << "from the shooter where it stands";
}

// --- Particle clouds -------------------------------------------------------------------------------

ParticleCloud cloudOf(int32_t ticks, float radius, int32_t kind, bool dust) {
    // Builds a cloud starting at tick 0, so the tick passed to drawAt is its age. The fields must
    // be set before spawnParticles, which works out counts, sizes and speeds from them and draws
    // on the seeded random numbers.
    ParticleCloud cloud;
    cloud.startTick = 0;
    cloud.duration = ticks;
    cloud.radius = radius;
    cloud.cloudKind = kind;
    cloud.isDust = dust ? 1 : 0;
    cloud.spawnParticles();
    return cloud;
}

TEST_F(EffectDraw, ACloudsStrengthGivesItsPiecesAndPuffs) {
    struct Case {
        float radius;   // of a burst; 0 when the ticks are given
        int32_t ticks;
        bool dust;
        int32_t pieces, puffs;
    };
    // Ticks 243 and 244 straddle the step to 250 pieces and 10 puffs. Dust is thinner for its
    // duration: at 280 ticks it has 194 pieces, and it reaches 250 at 313.
    const Case cases[] = {
        {10.0f, 79, false, 23, 1}, {30.0f, 143, false, 81, 3}, {0, 243, false, 242, 9}, {0, 244, false, 250, 10},
        {0, 280, true, 194, 7},    {0, 313, true, 250, 10},    {0, 47, false, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks" << (c.dust ? " of dust" : ""));
        if (c.radius > 0.0f) {
            EXPECT_EQ(burstCloudTicks(c.radius), c.ticks);
        }
        // The radius stays at 20 for every row, since the counts follow from the duration and the
        // dust flag alone.
        const ParticleCloud cloud = cloudOf(c.ticks, 20.0f, 0, c.dust);
        EXPECT_EQ(cloud.particleCount, c.pieces);
        EXPECT_EQ(cloud.puffCount, c.puffs);
    }
}

TEST_F(EffectDraw, ASeededSpawnDrawsItsNumbersInTheirOrder) {
    seedDrawingRandom(41);
    const ParticleCloud cloud = cloudOf(79, 10.0f, 0, false);
    ASSERT_EQ(cloud.particleCount, 23);

    // Seeding again replays the numbers the spawn used. The expected values below must therefore
    // be drawn in the spawn's exact order; one call added, dropped or moved shifts all that
    // follow.
    seedDrawingRandom(41);
    // A draw below 9 picks the kind from this row: four chances in nine for 0, three for 1, and
    // one each for 2 and 3.
    const std::array<uint8_t, 9> row{0, 0, 0, 0, 1, 1, 1, 2, 3};
    const double pi = std::numbers::pi;
    // The spawn fills pieces from the last index down, so 22 and 21 are the first two to take
    // numbers.
    for (int32_t i = 22; i >= 21; --i) {
        const auto k = static_cast<size_t>(i);
        SCOPED_TRACE(testing::Message() << "piece " << i);
        const uint8_t kind = row[static_cast<size_t>(drawingRandomBelow(9))];
        float a = drawingRandomScaled(1.0f);
        // The cut must come before the speed and size are worked out, as both use it: kind 2 ends
        // up smaller and, with less slowing, faster.
        if (kind == 2) {
            a *= 0.4f;
        }
        const float theta = drawingRandomScaled(2.0f * std::numbers::pi_v<float>);
        const float phi = 20.0f + drawingRandomScaled(70.0f);
        // Larger pieces fly slower: the last factor falls from 1 at a = 0 to 0.4 at a = 1.
        const float speed = (0.35f + drawingRandomScaled(0.65f)) * 9.6775f * (1.0f - 0.6f * a);
        EXPECT_EQ(cloud.pieceKind[k], kind);
        // For 79 ticks the half size runs from 0.025 at a = 0 to (0.948 + 0.1) / 4 = 0.262 at a =
        // 1.
        EXPECT_NEAR(cloud.halfSize[k], (0.012 * 79 * a + 0.1) * 0.25, 1e-6);
        EXPECT_NEAR(cloud.velocity[k][0], speed * std::cos(phi * pi / 180) * std::cos(theta), 1e-4);
        EXPECT_NEAR(cloud.velocity[k][1], speed * std::cos(phi * pi / 180) * std::sin(theta), 1e-4);
        EXPECT_NEAR(cloud.velocity[k][2], speed * std::sin(phi * pi / 180), 1e-4) << "a ground burst throws up";
        // These four checks draw random numbers themselves, both angles and then both rates, so
        // they cannot be reordered or left out without upsetting the next piece.
        EXPECT_FLOAT_EQ(cloud.spinAngle[k][0], drawingRandomScaled(360.0f));
        EXPECT_FLOAT_EQ(cloud.spinAngle[k][1], drawingRandomScaled(360.0f));
        EXPECT_FLOAT_EQ(cloud.spinRate[k][0], 70.0f - drawingRandomScaled(140.0f));
        EXPECT_FLOAT_EQ(cloud.spinRate[k][1], 70.0f - drawingRandomScaled(140.0f));
    }
    // The one puff comes after every piece: it starts at the centre, at 0.05, growing 1.5 x 0.075 R.
    EXPECT_EQ(cloud.puffCount, 1);
    EXPECT_FLOAT_EQ(cloud.puffGrowth[0], 1.5f * 0.075f * 10.0f);
    EXPECT_FLOAT_EQ(cloud.puffStart[0], 0.05f);
    EXPECT_GE(cloud.puffLife[0], 1.0f);
    EXPECT_LT(cloud.puffLife[0], 2.0f);
    EXPECT_EQ(cloud.puffOffset[0], (std::array<float, 3>{0, 0, 0}));
}

TEST_F(EffectDraw, APieceFifteenMetresDownIsGone) {
    ParticleCloud cloud = cloudOf(100, 10.0f, 0, false);
    // Cutting the count to two leaves just the pieces whose velocities are set by hand.
    cloud.particleCount = 2;
    // After 2 s gravity has taken 19.6 m: 2 x 2.3 - 19.6 = -15.0 is gone, while 2 x 2.35 - 19.6 =
    // -14.9 is still drawn.
    cloud.velocity[0] = {0.0f, 0.0f, 2.3f};   // at 2 s: -15 m
    cloud.velocity[1] = {1.0f, 0.0f, 2.35f};  // -14.9 m
    drawAt(cloud, 80);
    // The seed decides the surviving piece's kind. Kind 2 is drawn as a triangle and the others as
    // quads, so the lookup has to follow the kind.
    const auto pieces = drawing.of(cloud.pieceKind[1] == 2 ? "textured triangle" : "textured quad");
    ASSERT_GE(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0]->origin[2], -14.9f, 1e-4f);
    EXPECT_FLOAT_EQ(pieces[0]->origin[0], 2.0f);
    const size_t total = drawing.of("textured triangle").size() + drawing.of("textured quad").size();
    EXPECT_EQ(total, 1u);
    EXPECT_FALSE(pieces[0]->culling);
}

TEST_F(EffectDraw, TheSmokeOptionChoosesTheFireballsPhaseAndOpacityAndThePuffs) {
    ParticleCloud cloud = cloudOf(79, 10.0f, 0, false);
    cloud.point = {0.0f, 0.0f, 0.0f};
    const float h = 10.0f / 79.0f;
    for (const uint8_t smoke : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "smoke option " << int{smoke});
        shell.smoke = smoke;
        // Tick 10 keeps f below 1 for every option, so the fireball is still there and the power
        // below has a positive base.
        drawAt(cloud, 10);
        const bool high = smoke == 2;
        // With h = 10 / 79 = 0.1266, f is 0.671, or 0.839 with option 2, whose fireball runs
        // through its phase a quarter faster.
        const float f = 5.3f * h * (high ? 1.25f : 1.0f);
        const auto sphere = drawing.of("fan");
        ASSERT_FALSE(sphere.empty());
        EXPECT_NEAR(sphere[0]->axisLengths[0], 10.0f * f * 57.6f * 0.6f, 1e-3f);
        const float p = std::pow(1.0f - f, 1.5f);
        // For f = 0.671, p is 0.189 and the opacity 0.189 / 1.811 = 0.104. With option 2, p is
        // 0.065 and the opacity 0.0335 x 0.3 = 0.010.
        EXPECT_NEAR(sphere[0]->alpha, p / (2.0f - p) * (high ? 0.3f : 1.0f), 1e-5f);
        EXPECT_EQ(drawing.of("textured quad").size() + drawing.of("textured triangle").size(),
                  static_cast<size_t>(cloud.particleCount) + (high ? 1u : 0u))
            << "one puff with High Quality";
    }
}

TEST_F(EffectDraw, PuffsFaceTheEyeAndRiseFromTheTopViews) {
    shell.smoke = 2;
    ParticleCloud cloud = cloudOf(79, 10.0f, 0, false);
    // Without pieces, the cloud's one puff is the only textured quad that can appear.
    cloud.particleCount = 0;
    cloud.point = {50.0f, 50.0f, 0.0f};
    for (const int32_t level : {3, 4}) {
        setLevel(level);
        drawAt(cloud, 20);
        const auto puffs = drawing.of("textured quad");
        ASSERT_EQ(puffs.size(), 1u);
        // The puff starts at the cloud's centre, so its height is the cloud's own 0, plus 1.5 m
        // from level 4 up.
        EXPECT_FLOAT_EQ(puffs[0]->origin[2], level >= 4 ? 1.5f : 0.0f) << "level " << level;
    }
}

TEST_F(EffectDraw, AnAirBurstThrowsOnlySplintersDownAndDustBurnsFlatAndPale) {
    const ParticleCloud air = cloudOf(143, 30.0f, 2, false);
    int32_t down = 0;
    for (int32_t i = 0; i < air.particleCount; ++i) {
        EXPECT_EQ(air.pieceKind[static_cast<size_t>(i)], 2);
        down += air.velocity[static_cast<size_t>(i)][2] < -10.0f ? 1 : 0;
    }
    // A cloud of 143 ticks has 81 pieces, so more than 20 must start downward faster than 10. The
    // wide margin below one half allows for random spread and slow pieces.
    EXPECT_GT(down, air.particleCount / 4) << "about half start downward";
    // Drawing also updates an effect, so it takes a copy that may change.
    ParticleCloud drawnAir = air;
    drawAt(drawnAir, 10);
    EXPECT_TRUE(drawing.of("textured quad").empty()) << "every piece a triangle";

    ParticleCloud dust = cloudOf(300, 60.0f, 1, true);
    dust.raised = 1;
    // Early, middle and late in the 300 ticks: the dust's sphere must last nearly to the end and
    // keep its shape and paleness.
    for (const int32_t tick : {30, 150, 290}) {
        drawAt(dust, tick);
        const auto sphere = drawing.of("fan");
        ASSERT_FALSE(sphere.empty());
        // However the sphere turns, it stands half as high as it is wide.
        std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        // The extent is taken over the corners of all fans together, as a single fan covers only
        // part of the sphere.
        for (const auto* fan : sphere) {
            for (const auto& c : fan->corners) {
                for (size_t k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
                }
            }
        }
        // The tolerance allows for the sphere's flat facets, whose corners need not reach the full
        // width in a given direction.
        EXPECT_NEAR((high[2] - low[2]) / (high[0] - low[0]), 0.5f, 0.05f) << "flattened";
        EXPECT_FLOAT_EQ(sphere[0]->origin[2], 1.5f) << "raised";
        EXPECT_EQ(sphere[0]->colour[0], 1.0f);
        EXPECT_GE(sphere[0]->colour[1], 0.8f);
        EXPECT_GE(sphere[0]->colour[2], 0.8f);
    }
    // Makes the drawing report things as out of view, which must drop the fireball but leave the
    // pieces.
    drawing.view = -1;
    drawAt(dust, 30);
    EXPECT_TRUE(drawing.of("fan").empty()) << "a fireball out of view is skipped";
    EXPECT_FALSE(drawing.of("textured quad").empty() && drawing.of("textured triangle").empty())
        << "pieces are not tested";
}

}  // namespace
}  // namespace battletest
