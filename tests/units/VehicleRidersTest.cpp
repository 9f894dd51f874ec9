// A vehicle's riders and its shadow over a recording drawing: the look angle by timer, which hatch figures
// show, sink and turn with the turret, and the shadow's form, raise, clamp and shortening by the ground,
// the light and the footprint its model reported.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FakeUnitBattle.h"
#include "QuietDrawing.h"
#include "map/MapFixtures.h"
#include "units/FigureDrawing.h"
#include "units/ModelDrawState.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;

constexpr int32_t kShermanRow = 10;  // a rotating turret; its model's layout is rewritten by each case
constexpr int32_t kJeepRow = 43;     // no turret

/// The drawing's frame changes, pushes and pops, colour, opacity and flat polygons, in order.
class Trace : public unittest::QuietDrawing {
public:
    // The floats sit in the order the call took them, so a test finds a value by its index. Pushes
    // and pops leave the list empty.
    struct Step {
        char kind;  // '(' push, ')' pop, 't' translate, 'z' turn, 'a' alpha, 'c' colour, 'q' quad, 'f' fan
        std::vector<float> v;
    };
    void pushMatrix() override { steps.push_back({'(', {}}); }
    void popMatrix() override { steps.push_back({')', {}}); }
    void translate(float x, float y, float z) override { steps.push_back({'t', {x, y, z}}); }
    void rotateZ(float d) override { steps.push_back({'z', {d}}); }
    void setAlpha(float a) override { steps.push_back({'a', {a}}); }
    void setColour(float r, float g, float b) override { steps.push_back({'c', {r, g, b}}); }
    // Twelve floats are kept, three to a corner, so corner k begins at index 3 * k.
    void drawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                  float x3, float y3, float z3) override {
        steps.push_back({'q', {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3}});
    }
    // A fan of n triangles has n + 2 points: 8 triangles give 10 points, or 30 floats. The points
    // are copied because the pointer is only lent for the call.
    void drawFan(bool, int32_t triangles, const float* p) override {
        steps.push_back({'f', std::vector<float>(p, p + 3 * (triangles + 2))});
    }
    // One letter per step lets a test compare a whole sequence, order included, with a single
    // string. The arguments are left to separate checks.
    std::string kinds() const {
        std::string s;
        for (const Step& step : steps) {
            s += step.kind;
        }
        return s;
    }
    const Step* first(char kind) const {
        for (const Step& step : steps) {
            if (step.kind == kind) {
                return &step;
            }
        }
        return nullptr;
    }
    std::vector<Step> steps;
};

/// The crew figures asked for, each with the trace's length when it came.
class RecordingFigures : public FigureDrawing {
public:
    // Steps with an index below atStep came before the figure, so step atStep - 1 is the last
    // frame change made for it.
    struct Crew {
        int32_t kind, country, face;
        float x, y, z, heading, look;
        bool clip;
        float size;
        size_t atStep;
    };
    // Only a reference to the trace is kept, so the trace has to be declared first and outlive
    // this object.
    explicit RecordingFigures(const Trace& t) : trace(t) { install(this); }
    // This leaves no figure drawing installed and does not bring back an earlier one, so two of
    // these must not be nested.
    ~RecordingFigures() override { install(nullptr); }
    // A copy's destructor would uninstall the drawing while the original was still recording.
    RecordingFigures(const RecordingFigures&) = delete;
    RecordingFigures& operator=(const RecordingFigures&) = delete;

    void drawInfantry(InfantryUnit&, bool, float) override {}
    void drawCrewFigure(int32_t kind, int32_t country, int32_t face, float x, float y, float z, float heading,
                        float look, bool clip, float size) override {
        crews.push_back({kind, country, face, x, y, z, heading, look, clip, size, trace.steps.size()});
    }
    const Trace& trace;
    std::vector<Crew> crews;
};

/// Rewrites a model's rider layout for one case and puts the table's row back after it.
class LayoutCase {
public:
    // The table hands out a const row, so the cast is what lets the case write to it. The whole
    // row is saved before the body changes anything. There is no null check, so the model must
    // have a layout.
    LayoutCase(int32_t modelId, int32_t kind, float pivotY)
        : row(const_cast<RiderLayout*>(riderLayout(modelId))), kept(*row) {
        row->figureCount = 1;
        row->figureKinds[0] = kind;
        // The heading is the fourth value, 90, and the pivot is the last. The test below expects
        // -3 back as the figure's y and 90 as its heading.
        row->figurePlaces[0] = {5.0f, -3.0f, 60.0f, 90.0f, pivotY};
    }
    // Running from the destructor, this also restores the row when a case ends early by a continue
    // or a failed assertion.
    ~LayoutCase() { *row = kept; }
    LayoutCase(const LayoutCase&) = delete;
    LayoutCase& operator=(const LayoutCase&) = delete;

private:
    // Must stay declared before kept: members are initialised in this order, and kept is copied
    // through this pointer.
    RiderLayout* row;
    RiderLayout kept;
};

TEST(VehicleRiders, TheLookAngleSweepsAcrossInATenthOfTheCycle) {
    // The sweep takes 1000 of the 10000 timer units and covers 70 degrees, or 0.07 a unit. At 4500
    // it is 500 units in: -35 + 500 * 0.07 = 0. From 9000 it swings back, so 9999 gives 35 - 999 *
    // 0.07 = -34.93, just short of the start.
    const std::pair<int32_t, float> cases[] = {{0, -35.0f},   {3999, -35.0f}, {4000, -35.0f},
                                               {4500, 0.0f},  {5000, 35.0f},  {8999, 35.0f},
                                               {9000, 35.0f}, {9500, 0.0f},   {9999, -34.93f}};
    for (const auto& [timer, angle] : cases) {
        EXPECT_NEAR(Vehicle::crewLookAngle(timer), angle, 1e-3f) << timer;
    }
}

TEST(VehicleRiders, HatchFiguresShowSinkAndTurnByKindHatchesAndKnowledge) {
    const unittest::FixtureTables tables;
    FakeUnitBattle battle;
    // The last three fields are the expected result. Level 2 acts like closed hatches even when
    // buttoned is false: kind 2 is hidden, and kind 5 is shown but sinks.
    const struct {
        int32_t row;
        int32_t kind;
        bool buttoned;
        int32_t level;
        float pivotY;
        bool shown, sinks, turns;
    } cases[] = {
        // Hatch figures (0-3) only while the hatches are open and known to be.
        {kShermanRow, 0, false, 3, 0.0f, true, false, true},
        {kShermanRow, 0, true, 3, 0.0f, false, false, false},
        {kShermanRow, 2, false, 2, 0.0f, false, false, false},
        {kShermanRow, 3, false, 4, 0.0f, true, false, false},
        {kShermanRow, 1, false, 3, 0.0f, true, false, true},
        // Riders (4-9) always; 4, 5 and 9 sink under closed hatches, 4, 5 and 8 turn with the turret.
        {kShermanRow, 4, true, 3, 0.0f, true, true, true},
        {kShermanRow, 5, false, 2, 0.0f, true, true, true},
        {kShermanRow, 6, true, 3, 0.0f, true, false, false},
        {kShermanRow, 7, true, 3, 0.0f, true, false, false},
        {kShermanRow, 8, true, 3, 0.0f, true, false, true},
        {kShermanRow, 9, true, 3, 0.0f, true, true, false},
        {kShermanRow, 9, false, 3, 0.0f, true, false, false},
        // Without a rotating turret only a figure whose pivot lies off the centre turns.
        {kJeepRow, 4, false, 3, 0.0f, true, false, false},
        {kJeepRow, 4, false, 3, 12.0f, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " kind " << c.kind << " buttoned " << c.buttoned
                                        << " level " << c.level);
        auto* v = battle.make<Vehicle>(c.row, 0, 100.0f, 100.0f);
        // Lives for one pass of the loop, so the next case saves and rewrites a restored row.
        const LayoutCase layout(v->type()->modelId, c.kind, c.pivotY);
        v->buttonedUp = c.buttoned ? 1 : 0;
        v->turretAngle = 25.0f;
        // 4500 is the middle of the sweep, which is why the look angle is expected to be 0 below.
        v->crewPhases[0] = 4500;
        v->figureVariants[0] = 7;
        Trace trace;
        RecordingFigures figures(trace);
        v->drawCrewFigures(c.level, c.row, true, 0.5f);
        // An assertion and not an expectation, because crews[0] is read further down.
        ASSERT_EQ(figures.crews.size(), c.shown ? 1u : 0u);
        // A hidden figure must not leave even a push and pop behind.
        if (!c.shown) {
            EXPECT_EQ(trace.kinds(), "");
            continue;
        }
        const RecordingFigures::Crew& crew = figures.crews[0];
        EXPECT_EQ(crew.kind, c.kind);
        EXPECT_EQ(crew.country, v->country);
        EXPECT_EQ(crew.face, 7);
        EXPECT_EQ(crew.y, -3.0f);
        EXPECT_EQ(crew.heading, 90.0f);
        EXPECT_NEAR(crew.look, 0.0f, 1e-4f);
        EXPECT_TRUE(crew.clip);
        EXPECT_EQ(crew.size, 0.5f);
        std::string before;
        for (size_t k = 0; k < crew.atStep; ++k) {
            before += trace.steps[k].kind;
        }
        // Builds the expected steps ahead of the figure. Kind 4 under closed hatches on the
        // turreted row both turns and sinks, giving "(tztt" before it and "(tztt)" in all. A
        // figure that does neither is drawn with no push, so both strings are empty.
        const std::string want =
            std::string(c.turns || c.sinks ? "(" : "") + (c.turns ? "tzt" : "") + (c.sinks ? "t" : "");
        EXPECT_EQ(before, want);
        EXPECT_EQ(trace.kinds(), want + (c.turns || c.sinks ? ")" : ""));
        // Step 0 is the push. The next three turn the frame about the pivot: move to it, turn by
        // the turret angle, move back. With a pivot of 0 the way back is -0, which compares equal
        // to 0.
        if (c.turns) {
            EXPECT_EQ(trace.steps[1].v, (std::vector<float>{0.0f, c.pivotY, 0.0f}));
            EXPECT_EQ(trace.steps[2].v, (std::vector<float>{25.0f}));
            EXPECT_EQ(trace.steps[3].v, (std::vector<float>{0.0f, -c.pivotY, 0.0f}));
        }
        // The sink comes last before the figure, so it is step 4 after a turn and step 1 without
        // one, as for kind 9.
        if (c.sinks) {
            EXPECT_EQ(trace.steps[crew.atStep - 1].v, (std::vector<float>{0.0f, 0.0f, -0.013f}));
        }
    }
}

TEST(VehicleRiders, FiguresAreDrawnFromTheLastAndNothingWithoutALayoutOrADrawing) {
    const unittest::FixtureTables tables;
    FakeUnitBattle battle;
    auto* v = battle.make<Vehicle>(kShermanRow, 0, 100.0f, 100.0f);  // its layout: kinds 0 and 1
    v->figureVariants = {3, 5, 0};
    Trace trace;
    {
        RecordingFigures figures(trace);
        // The variants belong to the figure's place in the layout and not to the drawing order:
        // figure 1 comes first, with face 5, then figure 0 with face 3.
        v->drawCrewFigures(4, kShermanRow, false, 1.0f);
        ASSERT_EQ(figures.crews.size(), 2u);
        EXPECT_EQ(figures.crews[0].kind, 1);
        EXPECT_EQ(figures.crews[0].face, 5);
        EXPECT_EQ(figures.crews[1].kind, 0);
        EXPECT_EQ(figures.crews[1].face, 3);
        // Emptied so that the check after the next call sees only what that call drew.
        figures.crews.clear();
        v->drawCrewFigures(4, -1, false, 1.0f);
        EXPECT_TRUE(figures.crews.empty());
    }
    trace.steps.clear();
    v->drawCrewFigures(4, kShermanRow, false, 1.0f);  // no figure drawing installed
    EXPECT_EQ(trace.kinds(), "");
}

// The defaults describe a level vehicle by day on flat ground, well inside the map, whose shadow
// is a quad.
struct ShadowCase {
    const char* what;
    float footprintMinX = -0.05f;
    int32_t light = 0;
    float level = 0.0f;
    uint8_t dugIn = 0;
    bool slope = false;
    float x = 100.0f, y = 100.0f;
    float pitch = 0.0f;
    char form = 'q';  // 'q' quad, 'f' fan, '-' none
};

TEST(VehicleShadow, ByFootprintLightLevelGroundAndTilt) {
    constexpr float kScale = 30.0f;
    // Each row departs from "flat" in one respect. Light 1 still gives a shadow, light 2 none.
    const ShadowCase cases[] = {
        {"no footprint", kNoFootprint, 0, 0.0f, 0, false, 100.0f, 100.0f, 0.0f, '-'},
        {"night", -0.05f, 2, 0.0f, 0, false, 100.0f, 100.0f, 0.0f, '-'},
        {"under a deck", -0.05f, 0, -1.0f, 0, false, 100.0f, 100.0f, 0.0f, '-'},
        {"dug in", -0.05f, 0, 0.0f, 1, false, 100.0f, 100.0f, 0.0f, '-'},
        {"dusk", -0.05f, 1, 0.0f, 0, false, 100.0f, 100.0f, 0.0f, 'q'},
        {"flat", -0.05f, 0, 0.0f, 0, false, 100.0f, 100.0f, 0.0f, 'q'},
        {"slope", -0.05f, 0, 0.0f, 0, true, 100.0f, 100.0f, 0.0f, 'f'},
        {"pitched", -0.05f, 0, 0.0f, 0, false, 100.0f, 100.0f, 35.0f, 'q'},
        {"map corner", -0.05f, 0, 0.0f, 0, false, 0.5f, 0.5f, 0.0f, 'q'},
    };
    const unittest::FixtureTables tables;
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new battle for each case keeps the slope's tile heights out of the cases after it.
        FakeUnitBattle battle;
        if (c.slope) {
            for (int32_t tx = 0; tx < battle.map.tilesX; ++tx) {
                for (int32_t ty = 0; ty < battle.map.tilesY; ++ty) {
                    maptest::setTileHeight(battle.map, tx, ty, 2.0f * static_cast<float>(ty));
                }
            }
            maptest::buildCells(battle.map);
        }
        battle.light = c.light;
        auto* v = battle.make<Vehicle>(kShermanRow, 0, c.x, c.y);
        v->heading = 90.0f;  // the model's y along the map's y
        // In the order least x, least y, greatest x, greatest y. At scale 30 this is 0.1 * 30 = 3
        // m wide and 0.2 * 30 = 6 m long.
        v->modelFootprint = {c.footprintMinX, -0.1f, 0.05f, 0.1f};
        v->verticalLevel = c.level;
        v->dugIn = c.dugIn;
        v->tiltPitch = c.pitch;
        Trace trace;
        v->drawShadow(kScale, true);
        if (c.form == '-') {
            EXPECT_EQ(trace.kinds(), "");
            continue;
        }
        // Colour, opacity, shape, opacity: the shape is therefore step 2, and the last step puts
        // the opacity back to 1 for whatever is drawn next.
        EXPECT_EQ(trace.kinds(), std::string("ca") + c.form + "a");
        EXPECT_EQ(trace.steps[0].v, (std::vector<float>{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(trace.steps[1].v, (std::vector<float>{0.18f}));
        EXPECT_EQ(trace.steps[3].v, (std::vector<float>{1.0f}));
        const Battlefield& map = battle.map;
        // The raise over the ground grows with the viewpoint level. At level 1 there are 3 steps:
        // 0.06 for the quad, 0.135 for the fan.
        const float steps = static_cast<float>(map.viewpointLevel() + 2);
        const std::vector<float>& p = trace.steps[2].v;
        if (c.form == 'f') {
            // Ten points: the centre, eight around the rim (corners and midpoints in turn), and
            // the first rim point again.
            ASSERT_EQ(p.size(), 30u);
            const float raise = steps * 0.045f;
            EXPECT_NEAR(p[2], v->centreHeight() + 3.5f * raise, 1e-4f);
            // Corner 1 over kind-0-free ground: its height, its lift and the raise; the rim closes on it.
            EXPECT_EQ(p[27], p[3]);
            EXPECT_EQ(p[29], p[5]);
            EXPECT_NEAR(p[8], map.groundElevationAt(p[6], p[7]) + raise, 1e-4f);  // a midpoint: no lift
            continue;
        }
        ASSERT_EQ(p.size(), 12u);
        const float raise = steps * 0.02f;
        // Each corner takes the ground height at its own spot. The terrain kind is also tested
        // there, but the lift is read at the vehicle's position and a quarter of it is added.
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(
                p[3 * k + 2],
                map.groundElevationAt(p[3 * k], p[3 * k + 1]) + raise +
                    (map.terrainKindAt(p[3 * k], p[3 * k + 1]) != 0 ? 0.25f * map.surfaceLiftAt(c.x, c.y)
                                                                    : 0.0f),
                1e-4f);
            EXPECT_GE(p[3 * k], 0.0f);
            EXPECT_GE(p[3 * k + 1], 0.0f);
            EXPECT_LE(p[3 * k], map.widthMetres - 0.01f);
        }
        // Heading 90: the footprint's x runs along the map's x, its y along the map's y.
        const float length = p[4] - p[1];
        // At 0.5, 0.5 the unclamped corner would lie at -1, -2.5. Clamping cuts the quad, so the
        // full length and width are checked only in the other cases.
        if (c.x < 1.0f) {
            EXPECT_EQ(p[0], 0.0f);  // corner 1 clamped to the map
            EXPECT_EQ(p[1], 0.0f);
        } else {
            // Pitch shortens the length alone: 6 * cos 35 degrees is about 4.91 m, while the width
            // stays 3 m.
            EXPECT_NEAR(length, 0.2f * kScale * std::cos(c.pitch * 0.0174532925f), 1e-3f);
            EXPECT_NEAR(p[6] - p[0], 0.1f * kScale, 1e-3f);
        }
    }
}

}  // namespace
