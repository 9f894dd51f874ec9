// The unit pass over recording unit kinds: what is drawn, with which clip flag and size, the Scale tables and
// their blend, the map's edges, hidden enemies, the animation step outside the key handler, the selection
// frame's colours and the box selection's marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SceneFixture.h"
#include "platform/PixelPacking.h"
#include "scene/UnitPass.h"
#include "scene/ViewScale.h"
#include "battle/BattleShell.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/Vehicle.h"

namespace {

using scenetest::SceneFixture;

struct DrawLog {
    struct Draw {
        bool clip;
        float size;
    };
    std::vector<Draw> draws;
    int32_t baseMarkers = 0;
    int32_t animationSteps = 0;
};

/// An upright quad 6 m wide and 8 m high facing every way, so that its screen rectangle is plain.
void drawPost() {
    Renderer3D& r = *Renderer3D::instance();
    const bool culling = r.backFaceCulling();
    r.setBackFaceCulling(false);
    r.setColour(0.5f, 0.5f, 0.5f);
    r.drawQuad(-3.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 3.0f, 0.0f, 8.0f, -3.0f, 0.0f, 8.0f);
    r.setBackFaceCulling(culling);
}

/// A unit of the kind and fixture row, of the viewing side, that records what the pass asks of it.
template <class Kind, int32_t kRow>
class Recording : public Kind {
public:
    Recording(DrawLog& log, float px, float py) : log_(log) {
        this->init(kRow, battletest::kAmerican, 2, px, py, 0.0f);
        this->active = 1;
        this->sideByte = 1;
    }
    void draw(bool clip, float size) override {
        log_.draws.push_back({clip, size});
        drawPost();
    }
    void drawBaseMarker(int32_t, uint8_t, float, float) override { ++log_.baseMarkers; }
    /// The frame in metres, the pass's scale kept as it is.
    void drawScale(float& scale, float, float, float) override {
        Renderer3D::instance()->scale(scale, scale, scale);
    }
    void advanceAnimation() override { ++log_.animationSteps; }

private:
    DrawLog& log_;
};
using RecordingSquad = Recording<InfantryUnit, battletest::kRifleSquad>;
using RecordingTank = Recording<Vehicle, battletest::kSherman>;

template <class Kind>
Kind* enlist(SceneFixture& f, DrawLog& log, float x, float y) {
    auto* unit = new Kind(log, x, y);
    f.battle().units.append(unit);
    return unit;
}

/// The scale the pass gave the unit: its size over the view scale where it is shown.
float scaleOf(SceneFixture& f, Unit& unit, const DrawLog& log) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    unit.apparentPosition(x, y, &z);
    return log.draws.back().size / viewScaleAt(f.map(), f.input.screenWidth, x, y, z);
}

TEST(UnitPass, TheScaleTablesAndTheirFiftyMetreJoin) {
    {
        SceneFixture f;
        // Enlarge + 4 at level 7: an infantry figure 500 m off is 3.3 x 10^0.75 life size, a vehicle 3.3 x
        // 10^0.33.
        f.map().cameras[0].viewpointLevel = 7;
        const UnitSizeFactors far = unitSizeFactors(f.map(), 4);
        EXPECT_NEAR(far.enlarge * std::pow(10.0f, far.infantryExponent), 18.56f, 0.01f);
        EXPECT_NEAR(far.enlarge * std::pow(10.0f, far.vehicleExponent), 7.05f, 0.01f);
        // Blended halfway from level 2 to level 7.
        f.map().cameras[0].viewpointLevel = 2;
        f.map().previousViewpointLevel = 7;
        f.map().levelBlend = 0.5f;
        const UnitSizeFactors half = unitSizeFactors(f.map(), 4);
        EXPECT_FLOAT_EQ(half.enlarge, 0.5f * 2.25f + 0.5f * 3.3f);
        EXPECT_FLOAT_EQ(half.infantryExponent, 0.5f * 0.55f + 0.5f * 0.75f);
        EXPECT_FLOAT_EQ(half.vehicleExponent, 0.5f * 0.27f + 0.5f * 0.33f);
    }

    struct Case {
        const char* what;
        int32_t scale, level;
        float x;  ///< the unit's x on the camera's line (camera at 100, 100 looking along +x)
        float expected;
    };
    const Case cases[] = {
        {"realistic, far off", 0, 2, 190.0f, 1.0f},
        {"realistic, close", 0, 0, 120.0f, 1.0f},
        {"enlarged 4, level 0, 48 m: the factor alone", 4, 0, 148.0f, 1.2f},
        {"enlarged 2, level 1, 30 m", 2, 1, 130.0f, 1.35f},
    };
    for (const Case& c : cases) {
        SceneFixture g;
        DrawLog log;
        Unit* squad = enlist<RecordingSquad>(g, log, c.x, 100.0f);
        g.map().cameras[0].viewpointLevel = c.level;
        g.map().previousViewpointLevel = c.level;
        g.options.bytes[SceneOptions::kUnitScale] = static_cast<uint8_t>(c.scale);
        g.frame();
        ASSERT_EQ(log.draws.size(), 1u) << c.what;
        EXPECT_NEAR(scaleOf(g, *squad, log), c.expected, 1e-4f) << c.what;
    }
}

TEST(UnitPass, DistantUnitsGrowByTheirKindsExponents) {
    SceneFixture f(40);
    DrawLog squads, tanks;
    Unit* squad = enlist<RecordingSquad>(f, squads, 400.0f, 400.0f);
    Unit* tank = enlist<RecordingTank>(f, tanks, 400.0f, 420.0f);
    f.map().cameras[0] = {300.0f, 410.0f, 0.0f, 3};
    f.map().previousViewpointLevel = 3;
    f.options.bytes[SceneOptions::kUnitScale] = 3;
    f.frame();
    ASSERT_EQ(squads.draws.size(), 1u);
    ASSERT_EQ(tanks.draws.size(), 1u);
    float fov = 0.0f;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    squad->apparentPosition(sx, sy, &sz);
    const float ds = distanceFromCamera(f.map(), sx, sy, sz, fov);
    ASSERT_GT(ds, 50.0f);
    EXPECT_NEAR(scaleOf(f, *squad, squads), 2.15f * std::pow(ds * 0.02f, 0.5f), 1e-3f);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    tank->apparentPosition(x, y, &z);
    const float dt = distanceFromCamera(f.map(), x, y, z, fov);
    EXPECT_NEAR(scaleOf(f, *tank, tanks), 2.15f * std::pow(dt * 0.02f, 0.25f), 1e-3f);
}

TEST(UnitPass, TheMapsLowerEdgeIsOnItAndItsUpperEdgeOff) {
    for (const auto& [x, drawn] :
         {std::pair{0.0f, true}, std::pair{200.0f, false}, std::pair{199.9f, true}}) {
        SceneFixture f;
        DrawLog log;
        enlist<RecordingSquad>(f, log, x, 100.0f);
        f.map().cameras[0].viewpointLevel = 7;  // the whole map in view
        f.frame();
        EXPECT_EQ(log.draws.size(), drawn ? 1u : 0u) << x;
    }
}

TEST(UnitPass, AHiddenEnemyShowsOnlyOnceTheBattleIsOver) {
    SceneFixture f;
    DrawLog log;
    Unit* enemy = enlist<RecordingSquad>(f, log, 150.0f, 100.0f);
    enemy->sideByte = 0;
    enemy->spottedLevel = 4;
    f.frame();
    ASSERT_EQ(log.draws.size(), 1u) << "spotted, not hidden";
    enemy->contactMasked = 1;
    log = {};
    f.frame();
    EXPECT_TRUE(log.draws.empty());
    EXPECT_EQ(log.animationSteps, 0) << "stopped before its orders and animation";
    f.battle().turn = f.battle().turnCount + 1;
    ASSERT_TRUE(f.battle().isOver());
    f.frame();
    EXPECT_EQ(log.draws.size(), 1u);
}

TEST(UnitPass, NoAnimationStepInsideTheKeyHandlerAndNoVehiclesWhenHidden) {
    SceneFixture f;
    DrawLog log;
    enlist<RecordingSquad>(f, log, 150.0f, 100.0f);
    enlist<RecordingTank>(f, log, 150.0f, 120.0f);
    f.input.handlingKey = true;
    log = {};  // making a unit steps its animation once
    f.frame();
    EXPECT_EQ(log.animationSteps, 0);
    EXPECT_EQ(log.draws.size(), 2u);
    EXPECT_EQ(log.baseMarkers, 2);
    f.input.handlingKey = false;
    f.options.bytes[SceneOptions::kShowVehicles] = 0;
    log = {};
    f.frame();
    EXPECT_EQ(log.animationSteps, 2) << "the vehicle steps before it is left out";
    EXPECT_EQ(log.draws.size(), 1u);
}

TEST(UnitPass, TheClipFlagFollowsTheBlocksUnderTheUnit) {
    SceneFixture f(40);
    DrawLog log;
    enlist<RecordingSquad>(f, log, 400.0f, 400.0f);  // in the middle of the view
    f.map().cameras[0] = {400.0f, 400.0f, 0.0f, 7};
    f.map().previousViewpointLevel = 7;
    f.frame();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_FALSE(log.draws[0].clip) << "blocks wholly in view";
    EXPECT_EQ(f.map().areaViewCode(400.0f, 400.0f, 4.0f), kBlockWhollyInView);
}

/// The rectangle framed in the colour, found in the picture; false when none is.
bool framedIn(SceneFixture& f, int32_t red, int32_t green, int32_t blue, platform::Rect& box) {
    const platform::Surface& s = f.render.colour;
    const uint16_t pixel = platform::packPixel(s.format, red, green, blue);
    box = {s.width, s.height, -1, -1};
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            if (s.at(x, y) == pixel) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box.right >= 0;
}

TEST(UnitPass, TheSelectedUnitIsFramedInTheColourOfItsGround) {
    for (const auto& [ground, r, g, b] : {std::tuple{0, 255, 255, 50}, std::tuple{5, 255, 255, 50},
                                          std::tuple{6, 0, 255, 90}, std::tuple{8, 0, 255, 90}}) {
        SceneFixture f;
        DrawLog log;
        f.battle().selectedUnit = enlist<RecordingSquad>(f, log, 150.0f, 100.0f);
        f.battle().groundCondition = ground;
        f.frame();
        platform::Rect box;
        EXPECT_TRUE(framedIn(f, r, g, b, box)) << "ground condition " << ground;
    }
}

TEST(UnitPass, TheDraggedBoxMarksUnitsWithAnEdgeInsideEachOfItsSpans) {
    // The unit's rectangle first, from its selection frame.
    platform::Rect unit;
    {
        SceneFixture f;
        DrawLog log;
        f.battle().selectedUnit = enlist<RecordingSquad>(f, log, 150.0f, 100.0f);
        f.frame();
        ASSERT_TRUE(framedIn(f, 255, 255, 50, unit));
        ASSERT_GT(unit.right - unit.left, 3);
        ASSERT_GT(unit.bottom - unit.top, 3);
    }
    const int32_t midX = (unit.left + unit.right) / 2, midY = (unit.top + unit.bottom) / 2;
    struct Case {
        const char* what;
        platform::Rect band;  ///< drag start, drag end
        uint8_t markBefore;
        bool rider;
        uint8_t markAfter;
    };
    const Case cases[] = {
        {"round the whole unit", {0, 0, 63, 47}, 0, false, 1},
        {"over its left and top edges", {unit.left, unit.top, midX, midY}, 0, false, 1},
        {"dragged backwards over its right and bottom edges", {63, 47, midX, midY}, 0, false, 1},
        {"over the middle of its width only", {midX - 1, 0, midX + 1, 47}, 1, false, 0},
        {"over the middle of its height only", {0, midY - 1, 63, midY + 1}, 1, false, 0},
        {"beside it", {0, 0, unit.left - 2, 47}, 1, false, 0},
        {"a selected unit's mark stays", {0, 0, 63, 47}, 2, false, 2},
        {"a rider is left as it was", {0, 0, 63, 47}, 0, true, 0},
    };
    for (const Case& c : cases) {
        SceneFixture f;
        DrawLog log;
        Unit* squad = enlist<RecordingSquad>(f, log, 150.0f, 100.0f);
        Unit* tank = enlist<RecordingTank>(f, log, 20.0f, 20.0f);
        if (c.rider) {
            static_cast<InfantryUnit*>(squad)->transport = tank;
        }
        squad->groupMark = c.markBefore;
        f.battle().multiSelection = 1;
        f.shell.mode = kOrderSelectBox;
        BattleScreenState& screen = f.map().battleScreen;
        screen.dragStartX = c.band.left;
        screen.dragStartY = c.band.top;
        screen.dragEndX = c.band.right;
        screen.dragEndY = c.band.bottom;
        f.frame();
        EXPECT_EQ(squad->groupMark, c.markAfter) << c.what;
        platform::Rect framed;
        EXPECT_EQ(framedIn(f, 0, 200, 255, framed), c.markAfter != 0 && !c.rider) << c.what;
    }
}

/// An own-side marker of the kind that records its draws, placed where the camera of the fixture's map of
/// 20 tiles looks at level 2 (the centre of the view, where the pick window is).
class RecordingMarker : public Fortification {
public:
    RecordingMarker(DrawLog& log, int32_t kind) : log_(log) {
        init(kind, kAxisNationality, kViewCentreX, 100.0f, 0.0f);
        active = 1;
    }
    void draw(bool clip, float size) override {
        log_.draws.push_back({clip, size});
        drawPost();
    }
    /// Where the fixture's camera (100, 100, heading 0, level 2, 640 pixels) looks: 92.1 m behind the
    /// camera point, 55 m up, tilted down 11.5 degrees.
    static constexpr float kViewCentreX = 278.0f;

private:
    DrawLog& log_;
};

void pickFrames(SceneFixture& f) {
    f.scene.invalidateViewTiles(f.map());
    f.renderer().beginPick(32, 24, RendererFixture::kWidth, RendererFixture::kHeight, 50.0f, 1.0f, 1000.0f);
    f.frame();
    f.renderer().endPick();
    f.frame();
    f.renderer().leavePickMode();
    f.scene.invalidateViewTiles(f.map());
}

TEST(UnitPass, AnAmbushMarkerIsPickedInTheSetupPhaseAndOtherwiseOnlyWhileTargeting) {
    struct Case {
        const char* what;
        int32_t kind, setupPhase, orderMode;
        bool picked;
    };
    const Case cases[] = {
        {"an ambush marker in the setup phase", kAmbushMarker, 1, kOrderNone, true},
        {"an ambush marker in the setup phase while targeting", kAmbushMarker, 1, kOrderTarget, true},
        {"an ambush marker in the orders phase", kAmbushMarker, 0, kOrderNone, false},
        {"an ambush marker in the orders phase while targeting", kAmbushMarker, 0, kOrderTarget, true},
        {"a target reference point while targeting", kTargetReferencePoint, 0, kOrderTarget, false},
        {"a target reference point in the setup phase", kTargetReferencePoint, 1, kOrderNone, true},
    };
    for (const Case& c : cases) {
        SceneFixture f(20);
        DrawLog log;
        f.battle().units.append(new RecordingMarker(log, c.kind));
        f.battle().setupPhase = c.setupPhase;
        f.shell.mode = c.orderMode;
        f.frame();
        ASSERT_EQ(log.draws.size(), 1u) << c.what << ": an own marker is always drawn";
        log = {};
        pickFrames(f);
        EXPECT_EQ(log.draws.size(), c.picked ? 2u : 0u) << c.what;
    }
}

/// The screen box of what the unit pass drew in the last frame (from the renderer's trace).
struct ScreenBox {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    int32_t draws = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

/// Notes where in the renderer's trace the unit pass begins and ends.
class UnitStepWatch : public SceneStepWatch {
public:
    explicit UnitStepWatch(const std::vector<platform::RasterDevice::TracedDraw>& trace) : trace_(trace) {}
    void stepDone(SceneStep step) override {
        if (step == SceneStep::kSky) {
            first = trace_.size();
        } else if (step == SceneStep::kUnits) {
            last = trace_.size();
        }
    }
    ScreenBox box() const {
        ScreenBox b;
        for (size_t i = first; i < last; ++i) {
            const auto& d = trace_[i];
            ++b.draws;
            for (int v = 0; v < d.count; ++v) {
                b.left = std::min(b.left, RendererFixture::at(d, v, 0));
                b.right = std::max(b.right, RendererFixture::at(d, v, 0));
                b.top = std::min(b.top, RendererFixture::at(d, v, 1));
                b.bottom = std::max(b.bottom, RendererFixture::at(d, v, 1));
            }
        }
        return b;
    }
    size_t first = 0, last = 0;

private:
    const std::vector<platform::RasterDevice::TracedDraw>& trace_;
};

class ShadowCountingTank : public RecordingTank {
public:
    using RecordingTank::RecordingTank;
    void drawShadow(float, bool) override { ++shadows; }
    int32_t shadows = 0;
};

TEST(UnitPass, ARememberedContactIsACardFacingTheEyeOrLyingFlatAndNothingElse) {
    // An enemy tank last seen 60 m ahead of the camera point, seen from two headings at level 2, then from
    // straight above at level 7.
    struct View {
        int32_t level;
        float heading;
    };
    std::vector<ScreenBox> boxes;
    for (const View& v : {View{2, 0.0f}, View{2, 1.1f}, View{7, 0.0f}}) {
        SceneFixture f(20);
        UnitStepWatch watch(f.render.trace);
        f.scene.setStepWatch(&watch);
        DrawLog log;
        auto* tank = enlist<ShadowCountingTank>(f, log, 50.0f, 50.0f);
        tank->sideByte = 0;
        tank->spottedLevel = 3;
        tank->contactLost = 1;
        CameraRecord& camera = f.map().cameras[0];
        camera.x = 200.0f;
        camera.y = 200.0f;
        camera.heading = v.heading;
        camera.viewpointLevel = v.level;
        f.map().previousViewpointLevel = v.level;
        // Where the tank was last seen: ahead of the eye, the same distance for both headings.
        const float ahead = v.level < 4 ? 100.0f : 0.0f;
        tank->lastSeenX = 200.0f + ahead * std::cos(v.heading);
        tank->lastSeenY = 200.0f + ahead * std::sin(v.heading);
        log = {};
        f.frame();
        EXPECT_TRUE(log.draws.empty()) << "never its model";
        EXPECT_EQ(log.baseMarkers, 0) << "never its base marker";
        EXPECT_EQ(tank->shadows, 0) << "never its shadow";
        boxes.push_back(watch.box());
        ASSERT_GT(boxes.back().draws, 0) << "the card is drawn, level " << v.level;
    }
    // Turned toward the eye, the card shows the same face from either heading.
    EXPECT_NEAR(boxes[1].width(), boxes[0].width(), 0.02f * boxes[0].width());
    EXPECT_NEAR(boxes[1].height(), boxes[0].height(), 0.02f * boxes[0].height());
    EXPECT_GT(boxes[0].height(), 0.5f * boxes[0].width()) << "standing";
    // From above a flat card is as deep as it is wide; one standing would show as a line.
    EXPECT_NEAR(boxes[2].height(), boxes[2].width(), 0.1f * boxes[2].width());
}

}  // namespace
