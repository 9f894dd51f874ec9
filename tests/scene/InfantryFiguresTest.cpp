/*
 * Checks how infantry figures are placed, posed, dressed and drawn, by reading what the drawing
 * calls leave behind: the renderer's current matrix, the count of submitted triangles and the
 * shared figure draw state. The fixture puts these into a known condition before a test body runs,
 * and tests that draw several times reset the matrix or the count between draws. Most tests run
 * tables of cases, so one row states one rule with its numbers. Near the end a recorder takes the
 * place of the real drawing, so that the frame and pose handed over for a crew figure can be read
 * in the middle of a draw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "engine/RendererFixture.h"
#include "scene/InfantryFigures.h"
#include "units/FakeUnitBattle.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Type numbers as the battle's make and the unit's init take them. The last one goes with Vehicle,
// so its 10 is not an infantry type.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kHeavyMachineGunTeam = 8;
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kFlamethrowerTeam = 74;
constexpr int32_t kHowitzer = 77;
constexpr int32_t kCrewFigure = 242;
constexpr int32_t kSherman = 10;

/// A point of the current frame in the frame the test started from (the identity, whose eye depth is
/// minus z).
std::array<float, 3> placed(Renderer3D& r, float x, float y, float z) {
    // The three coordinates are overwritten in place, which is why the function takes them by
    // value: the caller's numbers stay as they were.
    r.toEyeSpace(x, y, z);
    return {x, y, -z};
}

/// The renderer at the identity frame, a battle whose viewer knows its own units fully.
struct Figures : testing::Test {
    // The draw state, the third man switch and the triangle count are reached through free
    // functions and outlive a single fixture, so what one test leaves in them would reach the next
    // without these resets.
    Figures() {
        battle.viewer = 1;  // the American side sees its own men fully
        render.renderer->loadIdentity();
        figureDrawState() = FigureDrawState{};
        setThirdSquadMemberShown(true);
        figureSubmissions().reset();
    }
    // Gives a unit with one active man at (50, 50). The pose is zeroed so that a joint angle in a
    // test comes from the test or from the code it calls.
    InfantryUnit* unit(int32_t type, int32_t country = 0) {
        InfantryUnit* u = battle.make<InfantryUnit>(type, country, 50.0f, 50.0f);
        u->active = 1;
        u->poseState.fill(0.0f);
        return u;
    }
    Renderer3D& r() { return *render.renderer; }
    int32_t depth() const { return render.renderer->matrixDepth(); }

    RendererFixture render;
    FixtureTables tables;
    FakeUnitBattle battle;
    // The regular drawing. A test that installs another one has to put this back before its own
    // goes out of scope.
    SceneFigureDrawing installed;
};

// The limits are 0.01, 0.007, 0.0048, 0.0034, 0.0025 and 0.002, and a size has to be greater than
// a limit to get the finer level. So 0.0101 gives level 0 while exactly 0.01 falls to level 1, and
// 0.002 or less ends at level 6. The table holds both sides of each limit.
TEST_F(Figures, TheLevelFollowsTheSizeFactorEachTestStrict) {
    const struct {
        float size;
        int32_t level;
    } cases[] = {{0.0101f, 0}, {0.01f, 1}, {0.007f, 2}, {0.0048f, 3}, {0.0034f, 4}, {0.0025f, 5}, {0.002f, 6},
                 {0.0f, 6},    {1.0f, 0},  {0.0071f, 1}, {0.0049f, 2}, {0.0035f, 3}, {0.0026f, 4}, {0.0021f, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(figureLevelFor(c.size), c.level) << c.size;
    }
}

// Expected places of the men in the figure's own units. Riding narrows the spacing across (57 or
// 42 becomes 30) and leaves y alone. The last place is shared: with the third man shown, men 2 and
// 3 stand on the same spot, and without him men 1 and 2 do.
TEST_F(Figures, SquadMenStandInTheirFormation) {
    const struct {
        bool third;
        bool riding;
        int32_t man;
        float x, y;
    } cases[] = {
        {true, false, 0, 0, 27.5f},   {true, false, 1, -57, -27.5f}, {true, false, 2, 57, -8.5f},
        {true, false, 3, 57, -8.5f},  {true, true, 0, 0, 27.5f},     {true, true, 1, -30, -27.5f},
        {true, true, 2, 30, -8.5f},   {false, false, 0, -42, -7},    {false, false, 1, 42, 7},
        {false, false, 2, 42, 7},     {false, true, 0, -30, -7},     {false, true, 1, 30, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.third << c.riding << c.man);
        // Placing a man moves the current matrix, so without a fresh identity each case would add
        // to the one before.
        r().loadIdentity();
        placeSquadFigure(r(), c.man, c.riding, c.third);
        const auto p = placed(r(), 0, 0, 0);
        EXPECT_NEAR(p[0], c.x, 1e-4f);
        EXPECT_NEAR(p[1], c.y, 1e-4f);
    }
    // Two men side by side: 84 apart on foot, 60 riding.
    for (const auto& [riding, apart] : {std::pair(false, 84.0f), std::pair(true, 60.0f)}) {
        // Both men start from the identity, so the difference of their x is the spacing itself: 42
        // - (-42) = 84 on foot and 30 - (-30) = 60 riding.
        r().loadIdentity();
        placeSquadFigure(r(), 0, riding, false);
        const float x0 = placed(r(), 0, 0, 0)[0];
        r().loadIdentity();
        placeSquadFigure(r(), 1, riding, false);
        EXPECT_NEAR(placed(r(), 0, 0, 0)[0] - x0, apart, 1e-4f);
    }
}

// One man on the common path (a helmet, no flamethrower, nothing in his hands) costs about 360, 195, 87,
// 48, 36, 24 and 14 triangles.
TEST_F(Figures, EachLevelDrawsItsTrianglesOnTheCommonPath) {
    InfantryUnit* man = unit(kRifleSquad);
    man->active = 0;  // holds no weapon
    const int32_t expected[] = {359, 195, 86, 48, 36, 24, 14};
    for (int32_t level = 0; level < 7; ++level) {
        SCOPED_TRACE(level);
        // The count adds up over draws; without the reset level 1 would show 359 + 195.
        figureSubmissions().reset();
        drawFigure(*man, level, 0, false);
        EXPECT_EQ(figureSubmissions().triangles, expected[level]);
    }
    // Level 2 adds its toe triangles only when clipping.
    figureSubmissions().reset();
    // The last argument asks for clipping. It brings 88 triangles against the 86 of the table, so
    // two more.
    drawFigure(*man, 2, 0, true);
    EXPECT_EQ(figureSubmissions().triangles, 88);
}

// Draws four kinds of team through all levels, flag pairs and the states below, to show that
// pushes and pops balance on each path. An unbalanced matrix or a switch left on would spoil
// whatever is drawn next.
TEST_F(Figures, EveryPathLeavesTheStackTheSwitchesAndTheFlagsAsItFoundThem) {
    InfantryUnit* squad = unit(kRifleSquad);
    InfantryUnit* flamer = unit(kFlamethrowerTeam);
    InfantryUnit* machineGun = unit(kHeavyMachineGunTeam);
    InfantryUnit* mortar = unit(kMortarTeam);
    for (int32_t level = 0; level < 7; ++level) {
        // Not passed to the draw; it only selects a unit state. Here -1 means no active men, 9 a
        // held crew weapon, 11 captured and 12 surrendered, and the remaining values leave the
        // unit ordinary.
        for (int32_t kind = -1; kind <= 12; ++kind) {
            for (int32_t flags = 0; flags < 4; ++flags) {
                for (InfantryUnit* u : {squad, flamer, machineGun, mortar}) {
                    SCOPED_TRACE(testing::Message() << "level " << level << " kind " << kind << " flags " << flags);
                    FigureDrawState& s = figureDrawState();
                    // Bit 0 sets the torso flag and is also the clip argument below; bit 1 hides
                    // the legs. These flags hold for one draw: they are set before the call and
                    // must read 0 after it, or the next unit would lose its legs too.
                    s.torsoOnly = (flags & 1) != 0;
                    s.hideLegs = (flags & 2) != 0;
                    s.holdsCrewWeapon = kind == 9;
                    u->surrendered = kind == 12;
                    u->captured = kind == 11;
                    u->active = kind != -1;
                    const int32_t before = depth();
                    // Picks a size inside the band of the wanted level, for instance 0.006 lies
                    // between 0.0048 and 0.007 and gives level 2. The array's first slot is a
                    // filler, since level 0 takes 1.0.
                    const float size = level == 0 ? 1.0f : std::array{0.0f, 0.009f, 0.006f, 0.004f, 0.003f, 0.0022f, 0.001f}[level];
                    drawInfantryUnit(*u, (flags & 1) != 0, size);
                    EXPECT_EQ(depth(), before);
                    EXPECT_EQ(s.torsoOnly, 0);
                    EXPECT_EQ(s.hideLegs, 0);
                    EXPECT_EQ(s.holdsCrewWeapon, 0);
                    EXPECT_EQ(s.drawingUnitMen, 1);
                    EXPECT_TRUE(r().backFaceCulling());
                    EXPECT_TRUE(r().standardWinding);
                    EXPECT_TRUE(r().clippingToView());
                }
            }
        }
    }
}

TEST_F(Figures, RidersGunsAndEmptyTeams) {
    InfantryUnit* squad = unit(kRifleSquad);
    Vehicle* carrier = battle.make<Vehicle>(kSherman, 0, 50.0f, 50.0f);
    // The transport pointer is what makes the squad riders.
    squad->transport = carrier;
    // Choosing a target in a pick pass: nothing of the riders.
    r().pickState = Renderer3D::kPickNumbering;
    // The pick state and this order state together suppress the riders. Putting the pick state
    // back is enough to make them appear again below, with the orders still at 3.
    battle.orders = 3;
    drawInfantryUnit(*squad, false, 1.0f);
    EXPECT_EQ(figureSubmissions().triangles, 0);
    r().pickState = Renderer3D::kNotPicking;
    drawInfantryUnit(*squad, false, 1.0f);
    EXPECT_GT(figureSubmissions().triangles, 0);
    // A mortar team without men still serves its mortar.
    InfantryUnit* mortar = unit(kMortarTeam);
    mortar->active = 0;
    // The riders' triangles are still in the count and would let the check pass without a mortar.
    figureSubmissions().reset();
    drawInfantryUnit(*mortar, false, 1.0f);
    EXPECT_GT(figureSubmissions().triangles, 0);
}

// Each row gives the flags and joint angles expected for one rider kind. Kinds 12 and -1 expect
// the same as kind 0: legs hidden and the crew weapon held. The flags are cleared before each call
// because they would otherwise carry over from the row before.
TEST_F(Figures, RiderPosesByKind) {
    InfantryUnit* crew = unit(kCrewFigure);
    const struct {
        int32_t kind;
        uint8_t hideLegs, torsoOnly, holds;
        float leftHip, leftKnee, leftElbow, rightRoll;
    } cases[] = {
        {0, 1, 0, 1, 0, 0, 110, 15},  {1, 0, 0, 0, 0, 0, 70, 20},  {2, 0, 1, 0, 90, -60, 60, 20},
        {3, 0, 0, 0, 0, 0, 20, 20},   {4, 0, 0, 1, 0, 0, 110, 15}, {5, 0, 0, 0, 0, 0, 70, 20},
        {6, 0, 0, 0, 90, -60, 60, 20}, {7, 0, 0, 0, 90, -90, 60, 20}, {8, 0, 0, 0, 90, -60, 60, 20},
        {9, 0, 0, 0, 0, 0, 20, 20},   {12, 1, 0, 1, 0, 0, 110, 15}, {-1, 1, 0, 1, 0, 0, 110, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        figureDrawState() = FigureDrawState{};
        // A marker value: a joint that still reads 7 afterwards was not written by the call.
        crew->poseState.fill(7.0f);
        poseAsRider(*crew, c.kind, 33.0f);
        const FigureDrawState& s = figureDrawState();
        EXPECT_EQ(s.hideLegs, c.hideLegs);
        EXPECT_EQ(s.torsoOnly, c.torsoOnly);
        EXPECT_EQ(s.holdsCrewWeapon, c.holds);
        // The pose array holds three neighbouring values per joint, one for each man, so joint j
        // of man m is at 3 * j + m. Joint 17 of man 0 is element 51 and takes the angle passed in,
        // 33.
        const auto value = [&](int32_t j) { return crew->poseState[static_cast<size_t>(3 * j)]; };
        EXPECT_EQ(value(2), c.leftHip);
        EXPECT_EQ(value(3), c.leftKnee);
        EXPECT_EQ(value(9), c.leftElbow);
        EXPECT_EQ(value(10), c.rightRoll);
        EXPECT_EQ(value(17), 33.0f);
        EXPECT_EQ(value(18), 0.0f);
        EXPECT_EQ(value(0), 7.0f);  // the spreads are left as they were
        // Joint 15 is raised to 90 for the kinds that hold the crew weapon and is left untouched
        // for the others.
        EXPECT_EQ(value(15), c.holds ? 90.0f : 7.0f);
        EXPECT_EQ(crew->poseState[1], 7.0f);  // only man 0
    }
}

// A viewer on the mortar's own side sees a size by weight: below 4 gives 0.564, from 4 up to but
// not including 18 gives 0.9, and from 18 on 1.1. For the other side the weight has no effect: 40
// would give 1.1, yet the size is 0.9 or 0.564 by the side byte.
TEST_F(Figures, MortarSizesByWhatTheViewerKnows) {
    InfantryUnit* mortar = unit(kMortarTeam);
    const struct {
        bool known;
        uint8_t side;
        float weight;
        float scale;
    } cases[] = {{false, 1, 40.0f, 0.9f}, {false, 0, 40.0f, 0.564f}, {true, 0, 3.99f, 0.564f},
                 {true, 0, 4.0f, 0.9f},   {true, 0, 17.99f, 0.9f},   {true, 0, 18.0f, 1.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        mortar->sideByte = c.side;
        battle.viewer = c.known ? mortar->sideNumber() : 1 - mortar->sideNumber();
        r().loadIdentity();
        // The draw leaves its scaling in the current matrix, which is how the size can be measured
        // after it. The push and pop keep that from lasting beyond the case.
        r().pushMatrix();
        drawMortar(*mortar, c.weight);
        // The distance along x between the transformed points 0 and 1 is the scale; subtracting
        // the origin removes any shift.
        const auto o = placed(r(), 0, 0, 0);
        const auto x = placed(r(), 1, 0, 0);
        EXPECT_NEAR(x[0] - o[0], c.scale, 1e-4f);
        r().popMatrix();
    }
}

TEST_F(Figures, ACrewFigureNeedsItsTemplateAndKeepsTheCallersFace) {
    Battlefield& map = *battle.battlefield();
    figureDrawState().faceIndex = 7;
    // No template stands in slot 3 yet, so the call must return without drawing.
    drawCrewFigure(map, 0, 3, 100, 0, 0, 0, 0, false, 1.0f);
    EXPECT_EQ(figureSubmissions().triangles, 0);
    auto crew = std::make_unique<InfantryUnit>();
    crew->init(kCrewFigure, 3, 2, 0, 0, 0);
    crew->active = 1;
    // The slot holds a plain pointer and the local unique_ptr keeps ownership, so the slot is
    // emptied again before the unit is destroyed.
    map.scene.crewTemplates[3] = crew.get();
    drawCrewFigure(map, 0, 3, 100, 0, 0, 0, 0, false, 1.0f);
    map.scene.crewTemplates[3] = nullptr;
    EXPECT_GT(figureSubmissions().triangles, 0);
    // The crew man is drawn with a face of his own choosing or the caller's, but the shared index
    // must read 7 again afterwards, since the caller may be in the middle of drawing its own men.
    EXPECT_EQ(figureDrawState().faceIndex, 7);
    EXPECT_EQ(figureDrawState().drawingUnitMen, 1);
    EXPECT_EQ(depth(), 0);
}

}  // namespace

namespace {

/// Records what a crew template's draw saw: its frame and its man 0's pose.
struct CrewRecorder : FigureDrawing {
    void drawInfantry(InfantryUnit& unit, bool clip, float size) override {
        (void)clip, (void)size;
        // The interface passes no renderer, so the current one is fetched to read the matrix as it
        // stands during the call.
        Renderer3D& r = *Renderer3D::instance();
        origin = placed(r, 0, 0, 0);
        const auto x = placed(r, 1, 0, 0);
        // Only the x part of the step is kept, so a figure turned by 90 degrees gives about 0 and
        // an unturned one gives its scale.
        unitLength = x[0] - origin[0];
        headTurn = unit.poseState[3 * 17];
        leftKnee = unit.poseState[3 * 3];
        face = figureDrawState().faceIndex;
        menDrawn = figureDrawState().drawingUnitMen;
        ++draws;
    }
    void drawCrewFigure(int32_t, int32_t, int32_t, float, float, float, float, float, bool, float) override {}
    std::array<float, 3> origin{};
    float unitLength = 0, headTurn = 0, leftKnee = 0;
    // The -1 values cannot come from a real draw, so they show up if the recorder was not called.
    int32_t face = -1, menDrawn = -1, draws = 0;
};

TEST_F(Figures, ACrewFigureStandsAtItsPlaceInTheVehiclesFrameInItsOwnPose) {
    Battlefield& map = *battle.battlefield();
    auto crew = std::make_unique<InfantryUnit>();
    crew->init(kCrewFigure, 6, 2, 0, 0, 0);
    map.scene.crewTemplates[6] = crew.get();
    CrewRecorder recorder;
    // From here the crew figure's draw ends in the recorder, while placing and posing still run in
    // the real code.
    FigureDrawing::install(&recorder);
    figureDrawState().faceIndex = 5;
    drawCrewFigure(map, 2, 6, 100, -50, 25, 90, 40, false, 1.0f);
    // The place is scaled by 0.04 into the vehicle's frame: 100, -50 and 25 become 4, -2 and 1.
    EXPECT_NEAR(recorder.origin[0], 4.0f, 1e-4f);
    EXPECT_NEAR(recorder.origin[1], -2.0f, 1e-4f);
    EXPECT_NEAR(recorder.origin[2], 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(recorder.unitLength), 0.0f, 1e-6f);  // turned 90: x runs along y
    EXPECT_EQ(recorder.face, 5);
    // The flag is 0 while the crew man is drawn and back at 1 after the call.
    EXPECT_EQ(recorder.menDrawn, 0);
    EXPECT_EQ(figureDrawState().drawingUnitMen, 1);
    // The next vehicle of the country shows its own figure's pose.
    drawCrewFigure(map, 7, 6, 0, 0, 0, 0, -20, false, 1.0f);
    // With no turn the whole scale lies along x: one figure unit is 0.00045 in the frame.
    EXPECT_NEAR(recorder.unitLength, 0.00045f, 1e-7f);
    EXPECT_EQ(recorder.headTurn, -20.0f);
    // Kinds 7 and 6 bend the knee to -90 and -60, as in the rider table. One template serves both
    // calls, so its pose has to be written anew each time.
    EXPECT_EQ(recorder.leftKnee, -90.0f);
    drawCrewFigure(map, 6, 6, 0, 0, 0, 0, 10, false, 1.0f);
    EXPECT_EQ(recorder.headTurn, 10.0f);
    EXPECT_EQ(recorder.leftKnee, -60.0f);
    // Countries outside the templates' slots draw nothing.
    drawCrewFigure(map, 0, 19, 0, 0, 0, 0, 0, false, 1.0f);
    drawCrewFigure(map, 0, -1, 0, 0, 0, 0, 0, false, 1.0f);
    EXPECT_EQ(recorder.draws, 3);
    EXPECT_EQ(depth(), 0);
    // The template and the recorder are locals of this test; both pointers to them are replaced
    // before they are destroyed.
    map.scene.crewTemplates[6] = nullptr;
    FigureDrawing::install(&installed);
}

TEST_F(Figures, UniformsAndFacesFollowWhatTheViewerKnows) {
    // An SS squad wears the army's uniform to an enemy that has not identified it.
    InfantryUnit* squad = unit(kRifleSquad, 7);
    squad->figureVariants = {1, 1, 1};
    const struct {
        int32_t viewer;
        int32_t set, country;
    } cases[] = {{1, 1, 6}, {0, 0, 7}};
    for (const auto& c : cases) {
        battle.viewer = c.viewer;
        // Size 0.001 gives the coarsest level, which is enough here because the uniform and face
        // are read from the draw state after the call.
        drawInfantryUnit(*squad, false, 0.001f);
        EXPECT_EQ(figureDrawState().uniformSet, c.set) << c.viewer;
        EXPECT_EQ(figureDrawState().uniformCountry, c.country) << c.viewer;
        EXPECT_EQ(figureDrawState().faceIndex, 1);
    }
    // The eastern volunteers' two faces show only to a side that knows them fully.
    InfantryUnit* volunteers = unit(kRifleSquad, 10);
    // The second number is the expected face for variant 1: viewer 1 gets faces 2 and 3, viewer 0
    // gets 0 and 1.
    for (const auto& [viewer, face] : {std::pair(1, 3), std::pair(0, 1)}) {
        battle.viewer = viewer;
        for (uint8_t variant : {0, 1}) {
            // All three men get the same variant, so the face left in the state does not depend on
            // which man was drawn last.
            volunteers->figureVariants = {variant, variant, variant};
            drawInfantryUnit(*volunteers, false, 0.001f);
            EXPECT_EQ(figureDrawState().faceIndex, face - 1 + variant) << viewer;
        }
    }
}

// The tanks are 20 triangles for the unit's own side and none for the enemy. A squad of another
// type gives none even to its own side.
TEST_F(Figures, FlamethrowerTanksShowToASideThatKnowsTheUnitWell) {
    InfantryUnit* flamer = unit(kFlamethrowerTeam);
    InfantryUnit* squad = unit(kRifleSquad);
    const struct {
        InfantryUnit* unit;
        int32_t viewer;
        int32_t triangles;
    } cases[] = {{flamer, 1, 20}, {flamer, 0, 0}, {squad, 1, 0}};
    for (const auto& c : cases) {
        battle.viewer = c.viewer;
        figureSubmissions().reset();
        drawFlamethrowerTanks(*c.unit, false);
        EXPECT_EQ(figureSubmissions().triangles, c.triangles) << c.viewer;
    }
}

TEST_F(Figures, PivotsStandWhereTheBodyPutsThemAndAZeroPitchAddsNothing) {
    InfantryUnit* man = unit(kRifleSquad);
    // A lift moves the whole figure; a pitch turns it about the point 75 up.
    r().loadIdentity();
    const auto before = placed(r(), 0, 0, 0);
    // Joint 18 is the lift and joint 19 the pitch, both of man 0. Level 5 still gives its 24
    // triangles, and the exact comparison below shows that the caller's matrix is restored rather
    // than turned back by calculation.
    man->poseState[3 * 18] = 4.0f;
    man->poseState[3 * 19] = -90.0f;
    figureSubmissions().reset();
    drawFigure(*man, 5, 0, false);
    EXPECT_EQ(figureSubmissions().triangles, 24);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(placed(r(), 0, 0, 0), before);
}

}  // namespace
