// What fortifications and markers draw, read from a recording drawing: the pictures each kind loads, the
// decal square of markers, the sign boards by viewpoint level, and the ridge over obstacles and (in the
// setup phase, faintly) mine fields.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "QuietDrawing.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/MapServices.h"
#include "map/NumberedPictures.h"
#include "map/SceneState.h"
#include "units/Fortification.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kGermans = 0;

using maptest::Handle;
using maptest::NumberedPictures;

// Gives -1 for an empty handle, so an unfilled picture entry can be compared with a plain number.
// The cast is unchecked: every handle that reaches it has to be a maptest::Handle.
int32_t numberOf(const Streamable* handle) {
    return handle != nullptr ? static_cast<const Handle*>(handle)->number : -1;
}

// One corner as it was passed to the drawing call: the position in the frame current at that
// moment, then the picture coordinates.
struct Vertex {
    float x, y, z, u, v;
};

/// Records the frame changes as text, and each polygon with its vertices and the state it was drawn in.
class DrawLog final : public unittest::QuietDrawing {
public:
    DrawLog() { onScreen = true; }

    // Texture, alpha and culling are copied when the polygon arrives, so a state change later in
    // the same draw does not alter what was logged for it.
    struct Polygon {
        std::vector<Vertex> vertices;
        int32_t texture;
        float alpha;
        bool cull;
    };
    void pushMatrix() override { frame.push_back("push"); }
    void popMatrix() override { frame.push_back("pop"); }
    void translate(float x, float y, float z) override { frame.push_back("move " + text(x, y, z)); }
    void rotateZ(float degrees) override { frame.push_back("turnZ " + std::to_string(degrees)); }
    void rotateX(float degrees) override { frame.push_back("turnX " + std::to_string(degrees)); }
    void rotateY(float degrees) override { frame.push_back("turnY " + std::to_string(degrees)); }
    void scale(float x, float y, float z) override { frame.push_back("scale " + text(x, y, z)); }
    void setTextureHandle(const Streamable* texture) override {
        // A null texture leaves the last number in place, so a polygon drawn after it is still
        // logged with the picture bound before.
        if (texture != nullptr) {
            bound = numberOf(texture);
        }
    }
    void setAlpha(float a) override { alpha = a; }
    void drawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                              float u1, float v1, float x2, float y2, float z2, float u2, float v2) override {
        triangles.push_back(
            {{{x0, y0, z0, u0, v0}, {x1, y1, z1, u1, v1}, {x2, y2, z2, u2, v2}}, bound, alpha, cull});
    }
    void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                          float u1, float v1, float x2, float y2, float z2, float u2, float v2, float x3,
                          float y3, float z3, float u3, float v3) override {
        quads.push_back(
            {{{x0, y0, z0, u0, v0}, {x1, y1, z1, u1, v1}, {x2, y2, z2, u2, v2}, {x3, y3, z3, u3, v3}},
             bound,
             alpha,
             cull});
    }

    // Empties the lists only. The bound texture, alpha and culling carry over to the next draw, as
    // they would in a real drawing, so a test that depends on alpha sets it itself.
    void clear() {
        frame.clear();
        triangles.clear();
        quads.clear();
    }
    // std::to_string writes six decimals, so frame entries are compared as rounded text. Expected
    // entries have to be built the same way, down to the sign of a zero.
    static std::string text(float x, float y, float z) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
    }

    std::vector<std::string> frame;
    std::vector<Polygon> triangles;
    std::vector<Polygon> quads;
    int32_t bound = -1;
    float alpha = 1.0f;
};

class FortificationDrawing : public ::testing::Test {
protected:
    // Leaves prepare() to the caller, because a reinforcement marker needs its markerNumber set
    // between init() and prepare() for the right picture to load.
    Fortification* place(int32_t kind, float heading = 0.0f) {
        auto* fort = battle.add(new Fortification, kX, kY);
        fort->init(kind, kGermans, kX, kY, heading);
        return fort;
    }
    /// The ground under a map point plus the map's lift at the centre.
    float groundAt(float px, float py) const {
        // Only the ground varies with the point; the lift is the centre's for every corner.
        // Sampling the lift at each corner would be a different rule from the one the ridge test
        // expects.
        return battle.map.groundElevationAt(px, py) + battle.map.surfaceLiftAt(kX, kY);
    }
    // Sets the one visibility cell that holds the test position. With blocks of 80, 90 / 80
    // truncates to 1 and 70 / 80 to 0, so it is cell (1, 0).
    void blockInView(bool inView) {
        *battle.map.scene.visibleBlocks.cell(static_cast<int32_t>(kX / 80.0f),
                                             static_cast<int32_t>(kY / 80.0f)) =
            inView ? kBlockWhollyInView : kBlockOutOfView;
    }

    static constexpr float kX = 90.0f;
    static constexpr float kY = 70.0f;
    FixtureTables tables;
    FakeUnitBattle battle{10, 10};
    NumberedPictures pictures;
    DrawLog log;
};

TEST_F(FortificationDrawing, EachKindLoadsItsPictureIntoItsEntry) {
    struct Case {
        int32_t kind;
        // Reinforcement markers count downwards from -1. The entry is 3 minus the marker number
        // and the picture 10039 minus it: -1 gives entry 4 and 10040, -5 gives entry 8 and 10044.
        int32_t marker;
        int32_t entry;  // -1: nothing loaded
        int32_t picture;
    };
    const Case cases[] = {
        {kFortWire, 0, 0, 1211},
        {kAntipersonnelMines, 0, 1, 1220},
        {kAntitankMines, 0, 1, 1224},
        {kDaisyChainMines, 0, 1, 1224},
        {kTargetReferencePoint, 0, 2, 1221},
        {kAmbushMarker, 0, 2, 1225},
        {kReinforcementMarker, -1, 4, 10040},
        {kReinforcementMarker, -5, 8, 10044},
        // Group counts come from files: a marker number outside the five groups with boards loads nothing.
        {kReinforcementMarker, -6, -1, 0},
        {kReinforcementMarker, 0, -1, 0},
        {kReinforcementMarker, 3, -1, 0},
        {kFortRoadblock, 0, -1, 0},
        {kFirstMapMarker, 0, -1, 0},
        {kLargeFlagMarker, 0, -1, 0},
        {kSmallFlagMarker, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // A new object for each case starts with no cached pictures, so an entry found filled was
        // filled by this case's prepare().
        Fortification fort;
        fort.init(c.kind, kGermans, kX, kY, 0.0f);
        fort.markerNumber = c.marker;
        pictures.asked.clear();
        fort.prepare();
        // Checks the requests as well as the result: for entry -1 nothing may even be asked for,
        // and otherwise exactly one picture is.
        EXPECT_EQ(pictures.asked, c.entry < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.picture})
            << c.kind << " " << c.marker;
        // Walks the two-level cache as one flat row, the figure being k divided by the pictures
        // per figure and the picture the remainder. Every entry but the expected one has to be
        // empty, so a picture stored in a second place fails too.
        for (int32_t k = 0; k < kUnitFigures * kPicturesPerFigure; ++k) {
            const Streamable* held = fort.cachedPictures[static_cast<size_t>(k / kPicturesPerFigure)]
                                                        [static_cast<size_t>(k % kPicturesPerFigure)];
            EXPECT_EQ(numberOf(held), k == c.entry ? c.picture : -1) << c.kind << " entry " << k;
        }
    }
}

TEST_F(FortificationDrawing, MarkersAreAFlatSquareOfTheirPictureInMapAxes) {
    for (int32_t kind : {kTargetReferencePoint, kAmbushMarker}) {
        Fortification* marker = place(kind, 60.0f);  // the heading does not turn it
        marker->prepare();
        log.clear();
        marker->draw(true, 1.0f);
        ASSERT_EQ(log.quads.size(), 1u) << kind;
        EXPECT_TRUE(log.triangles.empty());
        const float l = marker->halfLength;
        // The square lies above the marker's own centre height by twice the surface lift, and all
        // four corners share that height: the square does not follow the slope under them.
        const float z = marker->centreHeight() + 2.0f * battle.map.surfaceLiftAt(kX, kY);
        const std::vector<std::array<float, 5>> expected{
            {-l, -l, z, 0, 0}, {l, -l, z, 1, 0}, {l, l, z, 1, 1}, {-l, l, z, 0, 1}};
        for (size_t i = 0; i < 4; ++i) {
            const Vertex& v = log.quads[0].vertices[i];
            // Compares position and picture coordinates exactly and in drawing order, so starting
            // the square at another corner fails even though it would look alike apart from its
            // picture.
            EXPECT_EQ((std::array<float, 5>{v.x, v.y, v.z, v.u, v.v}), expected[i])
                << kind << " corner " << i;
        }
        EXPECT_EQ(log.quads[0].texture, kind == kTargetReferencePoint ? 1221 : 1225);
    }
}

TEST_F(FortificationDrawing, FlagMarkersAreDrawnAsTheFlagsTheyPlace) {
    for (int32_t kind : {kLargeFlagMarker, kSmallFlagMarker}) {
        Fortification* marker = place(kind);
        marker->prepare();
        log.clear();
        // The battle keeps its list of drawn flags between draws, so it is emptied here for the
        // count of one to belong to this kind alone.
        battle.flagsDrawn.clear();
        marker->draw(true, 1.0f);
        // The marker puts no polygon of its own into the log; it goes through the battle's flag
        // drawing, with its position and a size flag taken from its kind.
        EXPECT_TRUE(log.quads.empty() && log.triangles.empty()) << kind;
        ASSERT_EQ(battle.flagsDrawn.size(), 1u) << kind;
        EXPECT_EQ(battle.flagsDrawn[0].x, kX);
        EXPECT_EQ(battle.flagsDrawn[0].y, kY);
        EXPECT_EQ(battle.flagsDrawn[0].large, kind == kLargeFlagMarker);
    }
}

TEST_F(FortificationDrawing, TheRidgeIsTenTrianglesRaisedAcrossTheHeadingThroughTheCentre) {
    struct Case {
        int32_t kind;
        // The range of picture coordinates used: wire spans the whole picture, while the roadblock
        // stays between 0.125 and 0.875 and so leaves out an eighth at each edge.
        float lo, hi;
        int32_t texture;
        bool cullOff;
    };
    const Case cases[] = {{kFortWire, 0.0f, 1.0f, 1211, true}, {kFortRoadblock, 0.125f, 0.875f, 672, false}};
    // Triangles by footprint point (8: the centre), each vertex's u and v in lo (0), hi (1) or 0.5 (2).
    struct Corner {
        size_t point;
        int u, v;
    };
    // Points 0 to 3 are the footprint's corners, 4 and 5 the ridge ends, 6 and 7 the middles of
    // the back and front edges. The first eight triangles pair up into four sloping faces, such as
    // 3, 4, 8, 7; the last two close the ends. For the roadblock, triangle 1 has picture
    // coordinates (0.125, 0.125), (0.125, 0.875) and (0.875, 0.875).
    const std::array<std::array<Corner, 3>, 10> table{{
        {{{3, 0, 0}, {4, 0, 1}, {8, 1, 1}}},
        {{{3, 0, 0}, {8, 1, 1}, {7, 1, 0}}},
        {{{7, 0, 0}, {8, 0, 1}, {5, 1, 1}}},
        {{{7, 0, 0}, {5, 1, 1}, {2, 1, 0}}},
        {{{1, 0, 0}, {5, 0, 1}, {8, 1, 1}}},
        {{{1, 0, 0}, {8, 1, 1}, {6, 1, 0}}},
        {{{6, 0, 0}, {8, 0, 1}, {4, 1, 1}}},
        {{{6, 0, 0}, {4, 1, 1}, {0, 1, 0}}},
        {{{0, 0, 0}, {4, 2, 2}, {3, 0, 1}}},
        {{{2, 0, 0}, {5, 2, 2}, {1, 0, 1}}},
    }};
    maptest::setTileHeight(battle.map, 5, 3,
                           3.0f);  // a slope, so that the corners stand at their own heights
    maptest::buildCells(battle.map);
    // A roadblock asks for no picture in prepare(), so its texture has to come from the scene's
    // shared pictures. Without this line there would be no 672 to find.
    battle.map.scene.pictures.rubbleTexture = pictures.texture(672);  // loaded with the battle's textures
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Fortification* fort = place(c.kind, 30.0f);
        fort->prepare();
        std::array<float, kFootprintPoints> px{};
        std::array<float, kFootprintPoints> py{};
        // With false the points are offsets from the centre, which is also how the drawn vertices
        // are given. The map position is added only where the ground is looked up.
        fort->footprintPoints(px, py, false);
        // Guards the height checks below: on level ground a ridge that used the centre's height
        // for every corner would pass them.
        ASSERT_NE(groundAt(kX + px[0], kY + py[0]), groundAt(kX + px[2], kY + py[2])) << "the slope is there";
        log.clear();
        // clear() keeps alpha, so it is set here for the check that an obstacle's ridge is drawn
        // at full strength.
        log.alpha = 1.0f;
        fort->draw(true, 1.0f);
        ASSERT_EQ(log.triangles.size(), 10u);
        for (size_t t = 0; t < table.size(); ++t) {
            for (size_t k = 0; k < 3; ++k) {
                const Corner& corner = table[t][k];
                const Vertex& v = log.triangles[t].vertices[k];
                const bool centre = corner.point == 8;
                const float ox = centre ? 0.0f : px[corner.point];
                const float oy = centre ? 0.0f : py[corner.point];
                // Only the line from point 4 through the centre to point 5 rises, by 1.4 over the
                // ground at each of those points. The corners and the edge middles stay on the
                // ground.
                const bool raised = centre || corner.point == 4 || corner.point == 5;
                const auto coordinate = [&](int code) { return code == 0 ? c.lo : code == 1 ? c.hi : 0.5f; };
                EXPECT_FLOAT_EQ(v.x, ox) << "triangle " << t + 1 << " vertex " << k + 1;
                EXPECT_FLOAT_EQ(v.y, oy) << "triangle " << t + 1 << " vertex " << k + 1;
                EXPECT_NEAR(v.z, groundAt(kX + ox, kY + oy) + (raised ? 1.4f : 0.0f), 1e-4f)
                    << "triangle " << t + 1 << " vertex " << k + 1;
                EXPECT_EQ(v.u, coordinate(corner.u)) << "triangle " << t + 1 << " vertex " << k + 1;
                EXPECT_EQ(v.v, coordinate(corner.v)) << "triangle " << t + 1 << " vertex " << k + 1;
            }
            EXPECT_EQ(log.triangles[t].texture, c.texture);
            // Culling is checked as it was when each triangle was drawn; the check after the loop
            // covers the state the draw leaves behind.
            EXPECT_EQ(log.triangles[t].cull, !c.cullOff);
            EXPECT_EQ(log.triangles[t].alpha, 1.0f);
        }
        EXPECT_TRUE(log.cull) << "culling back on afterwards";
    }
}

TEST_F(FortificationDrawing, MineFieldsShowTheirSignWhenKnownInViewAndTheirRidgeFaintlyInTheSetupOnly) {
    struct Case {
        const char* what;
        bool known, inView, setup;
        size_t boards, triangles;
    };
    const Case cases[] = {
        {"unknown to the viewer", false, true, false, 0, 0},
        {"its block out of view", true, false, false, 0, 0},
        {"in the battle: the sign", true, true, false, 3, 0},
        {"in the setup phase: the sign and the ridge", true, true, true, 3, 10},
    };
    // The cases switch the viewer between 0 and 1, so both cameras get the same near level. At
    // that level a visible sign stands and counts three quads: board, post and cap.
    battle.map.cameras[0].viewpointLevel = 2;
    battle.map.cameras[1].viewpointLevel = 2;
    for (const Case& c : cases) {
        Fortification* field = place(kAntitankMines);
        field->prepare();
        battle.viewer = c.known ? 0 : 1;  // the Axis (side number 0) knows its own field
        battle.setupPhase = c.setup;
        blockInView(c.inView);
        log.clear();
        field->draw(true, 1.0f);
        EXPECT_EQ(log.quads.size(), c.boards) << c.what;
        ASSERT_EQ(log.triangles.size(), c.triangles) << c.what;
        for (const auto& triangle : log.triangles) {
            EXPECT_FLOAT_EQ(triangle.alpha, 0.3f) << c.what;
            EXPECT_EQ(triangle.texture, 1224) << "over the sign's picture";
        }
        // Alpha is not reset between the cases, so a ridge that left its 0.3 behind would show
        // here.
        EXPECT_EQ(log.alpha, 1.0f) << c.what;
        EXPECT_TRUE(log.cull) << c.what;
    }
}

TEST_F(FortificationDrawing, BoardsFaceTheCameraFromNearViewpointsAndLieFlatFromFarOnes) {
    battle.map.scene.eyeX = kX;
    // The eye lies in direction 270 degrees from the marker, and 270 - 90 gives the 180 of the
    // expected turn.
    battle.map.scene.eyeY = kY - 50.0f;  // south of the marker: it turns to 270 - 90
    const float ground = battle.map.groundElevationAt(kX, kY);
    const std::string facing = "turnZ " + std::to_string(180.0f);
    const std::string raise = "move " + DrawLog::text(0.0f, 0.0f, ground);
    struct Case {
        int32_t level;
        std::vector<std::string> frame;
        size_t quads;
    };
    const auto scaled = [](float s) { return "scale " + DrawLog::text(s, s, s); };
    // The board spans heights 0.5 to 2.1, so 1.3 is its middle: moving up, tilting by 90 and
    // moving back turns it about its own centre. As the moves come after the scale, it ends up
    // lying 7 * 1.3 = 9.1 above the ground.
    const std::vector<std::string> flat{"push",
                                        "turnZ " + std::to_string(180.0f),
                                        raise,
                                        scaled(7.0f),
                                        "move " + DrawLog::text(0.0f, 0.0f, 1.3f),
                                        "turnX " + std::to_string(90.0f),
                                        "move " + DrawLog::text(0.0f, 0.0f, -1.3f),
                                        "pop"};
    // The scale grows with the viewpoint level: 2 at level 0, 3 at levels 1 and 2, 5 at level 3,
    // and 7 once the board lies flat from level 4.
    const Case cases[] = {
        {0, {"push", facing, raise, scaled(2.0f), "pop"}, 3},
        {1, {"push", facing, raise, scaled(3.0f), "pop"}, 3},
        {2, {"push", facing, raise, scaled(3.0f), "pop"}, 3},
        {3, {"push", facing, raise, scaled(5.0f), "pop"}, 3},
        {4, flat, 1},
        {7, flat, 1},
    };
    Fortification* marker = place(kReinforcementMarker, 90.0f);
    // Number -2 selects picture 10041 and has to be set before prepare() loads it.
    marker->markerNumber = -2;
    marker->prepare();
    for (const Case& c : cases) {
        battle.map.cameras[0].viewpointLevel = c.level;
        log.clear();
        marker->draw(true, 1.0f);
        // The whole sequence is compared, so a missing pop, which would shift everything drawn
        // afterwards, fails as well as a wrong order of turn, move and scale.
        EXPECT_EQ(log.frame, c.frame) << "level " << c.level;
        ASSERT_EQ(log.quads.size(), c.quads) << "level " << c.level;
        const auto& board = log.quads[0];
        EXPECT_EQ(board.texture, 10041);
        EXPECT_FALSE(board.cull);
        // The whole picture, u 1 at x = -1.3 and v 1 at the top.
        EXPECT_EQ(board.vertices[0].x, -1.3f);
        EXPECT_EQ(board.vertices[0].z, 0.5f);
        EXPECT_EQ(board.vertices[0].u, 1.0f);
        EXPECT_EQ(board.vertices[0].v, 0.0f);
        EXPECT_EQ(board.vertices[2].x, 1.3f);
        EXPECT_EQ(board.vertices[2].z, 2.1f);
        EXPECT_EQ(board.vertices[2].u, 0.0f);
        EXPECT_EQ(board.vertices[2].v, 1.0f);
        // Only a standing sign has a post and a cap. The post fills 0 to 0.5 under the board and
        // the cap 2.1 to 2.2 on top, so the three quads meet without a gap.
        if (c.quads == 3) {
            // The post and the cap from the picture's left strip.
            EXPECT_EQ(log.quads[1].vertices[0].z, 0.0f);
            EXPECT_EQ(log.quads[1].vertices[2].z, 0.5f);
            EXPECT_EQ(log.quads[2].vertices[0].z, 2.1f);
            EXPECT_EQ(log.quads[2].vertices[2].z, 2.2f);
            for (size_t q = 1; q < 3; ++q) {
                EXPECT_EQ(log.quads[q].vertices[0].u, 0.15f);
                EXPECT_EQ(log.quads[q].vertices[0].v, 0.0f);
                EXPECT_EQ(log.quads[q].vertices[2].u, 0.0f);
                EXPECT_EQ(log.quads[q].vertices[2].v, 0.6f);
            }
        }
        EXPECT_TRUE(log.cull);
    }
    // A marker of a group without a board picture shows nothing.
    Fortification* stray = place(kReinforcementMarker, 90.0f);
    // Number -9 is outside -1 to -5, so no picture was loaded. The empty frame shows that the draw
    // stops before it pushes a matrix.
    stray->markerNumber = -9;
    stray->prepare();
    log.clear();
    stray->draw(true, 1.0f);
    EXPECT_TRUE(log.quads.empty());
    EXPECT_TRUE(log.frame.empty());
}

TEST_F(FortificationDrawing, TheMineSignStandsOrLiesByTheViewpointWithItsOwnStrip) {
    battle.map.scene.eyeX = kX + 50.0f;  // east of the field: it turns to 0 - 90
    battle.map.scene.eyeY = kY;
    // Unlike the reinforcement marker, a mine field's sign depends on the visibility of its block,
    // so the block is put in view first.
    blockInView(true);
    Fortification* field = place(kAntipersonnelMines);
    field->prepare();
    const float ground = battle.map.groundElevationAt(kX, kY);
    battle.map.cameras[0].viewpointLevel = 3;
    log.clear();
    field->draw(true, 1.0f);
    // The standing mine sign turns to the eye as the reinforcement marker does, but has no scale
    // step at this level.
    EXPECT_EQ(log.frame, (std::vector<std::string>{"push", "turnZ " + std::to_string(-90.0f),
                                                   "move " + DrawLog::text(0.0f, 0.0f, ground), "pop"}));
    ASSERT_EQ(log.quads.size(), 3u);
    EXPECT_EQ(log.quads[0].texture, 1220);
    for (size_t q = 1; q < 3; ++q) {
        EXPECT_EQ(log.quads[q].vertices[0].v, 0.3f) << "v 0.3 at the lower edge";
        EXPECT_EQ(log.quads[q].vertices[2].v, 1.0f);
    }
    battle.map.cameras[0].viewpointLevel = 5;
    log.clear();
    field->draw(true, 1.0f);
    // Lying flat, the mine sign is not turned to the eye at all. It tilts by -90 where the
    // reinforcement marker tilts by 90, and is moved and doubled in size with its own numbers.
    EXPECT_EQ(log.frame,
              (std::vector<std::string>{"push", "move " + DrawLog::text(0.0f, -2.0f, ground + 4.0f),
                                        "turnX " + std::to_string(-90.0f),
                                        "scale " + DrawLog::text(2.0f, 1.0f, 2.0f), "pop"}));
    EXPECT_EQ(log.quads.size(), 1u);
}

}  // namespace
