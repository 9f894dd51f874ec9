// Buildings, bridges and rubble drawn through the engine's renderer, as its draw trace records them: which
// faces, at which heights, with which picture and texture coordinates, by kind, draw state, viewpoint and
// the player's options; the renderer's back-face test, clipping and picking at work on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/RendererFixture.h"
#include "map/FakeBattle.h"
#include "map/MapFixtures.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "map/NumberedPictures.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"

namespace {

using maptest::FakeBattle;
using maptest::FixedViewScale;
using platform::RasterDevice;

using maptest::Handle;
using maptest::NumberedPictures;

/// The renderer's drawing, which records each texture bind with the renderer's state at that moment.
class BindRecordingDrawing : public Drawing3D {
public:
    // One texture bind with the state in force when it was made. Later changes to the renderer do
    // not alter it, so a test can check culling, clipping and alpha per picture after the drawing
    // is over.
    struct Bind {
        int32_t number;
        size_t traceSize;  ///< draws traced before it
        bool cull, clip;
        uint32_t alpha;  ///< 0-255
    };
    BindRecordingDrawing(Renderer3D& renderer, const std::vector<RasterDevice::TracedDraw>& trace)
        : r_(renderer), trace_(trace) {}

    // The bind is recorded before it is passed on, and the trace size at that moment is the index
    // of the first draw that can use it. The cast requires each texture to be a Handle from
    // NumberedPictures, and the pointer is read, so it must not be null. Alpha is the top byte of
    // the current colour.
    void setTextureHandle(const Streamable* texture) override {
        binds.push_back({static_cast<const Handle*>(texture)->number, trace_.size(), r_.cullBackFaces,
                         r_.clipToView, r_.currentColour() >> 24});
        r_.setTextureHandle(texture);
    }
    std::vector<Bind> binds;

    // From here on each call goes straight to the real renderer, so matrices, culling, clipping
    // and picking behave as they do without the recorder.
    void pushMatrix() override { r_.pushMatrix(); }
    void popMatrix() override { r_.popMatrix(); }
    void translate(float x, float y, float z) override { r_.translate(x, y, z); }
    void rotateX(float degrees) override { r_.rotateX(degrees); }
    void rotateY(float degrees) override { r_.rotateY(degrees); }
    void rotateZ(float degrees) override { r_.rotateZ(degrees); }
    void scale(float x, float y, float z) override { r_.scale(x, y, z); }
    void setColour(float red, float green, float blue) override { r_.setColour(red, green, blue); }
    void setAlpha(float a) override { r_.setAlpha(a); }
    void drawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                  float x3, float y3, float z3) override {
        r_.drawQuad(x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3);
    }
    void drawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                              float u1, float v1, float x2, float y2, float z2, float u2, float v2) override {
        r_.drawTexturedTriangle(x0, y0, z0, u0, v0, x1, y1, z1, u1, v1, x2, y2, z2, u2, v2);
    }
    void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                          float u1, float v1, float x2, float y2, float z2, float u2, float v2, float x3,
                          float y3, float z3, float u3, float v3) override {
        r_.drawTexturedQuad(x0, y0, z0, u0, v0, x1, y1, z1, u1, v1, x2, y2, z2, u2, v2, x3, y3, z3, u3, v3);
    }
    void drawTexturedFan(bool clip, int32_t triangles, const float* points, const float* uvs) override {
        r_.drawTexturedFan(clip, triangles, points, uvs);
    }
    void drawTexturedStrip(bool clip, int32_t triangles, const float* points, const float* uvs) override {
        r_.drawTexturedStrip(clip, triangles, points, uvs);
    }
    void drawFan(bool clip, int32_t triangles, const float* points) override { r_.drawFan(clip, triangles, points); }
    // The state queries are answered by the renderer itself, so a structure that reads a setting
    // and later puts it back works on the real value.
    bool backFaceCulling() const override { return r_.backFaceCulling(); }
    void setBackFaceCulling(bool on) override { r_.setBackFaceCulling(on); }
    bool clippingToView() const override { return r_.clippingToView(); }
    void setClippingToView(bool on) override { r_.setClippingToView(on); }
    bool picking() const override { return r_.picking(); }
    void clearPickedPolygon() override { r_.clearPickedPolygon(); }
    bool pickedPolygonWasDrawn() const override { return r_.pickedPolygonWasDrawn(); }
    int32_t frustumTest(float cx, float cy, float cz, float hx, float hy, float hz) override {
        return r_.frustumTest(cx, cy, cz, hx, hy, hz);
    }
    bool projectToScreen(float& x, float& y, float z, bool clamp) const override {
        return r_.projectToScreen(x, y, z, clamp);
    }
    void toEyeSpace(float& x, float& y, float& z) const override { r_.toEyeSpace(x, y, z); }

private:
    // Both are references, so the renderer and the trace must outlive this object. The fixture
    // below declares its RendererFixture before the recorder for that reason.
    Renderer3D& r_;
    const std::vector<RasterDevice::TracedDraw>& trace_;
};

// A corner in world x and y, with z measured from the structure's base; drawnOver adds kBase
// before projecting.
struct Point3 {
    float x, y, z;
};

constexpr float kBase = 0.95f;  // a tile height of 1.0 less the structure's drop of 0.05
// The corners run P0 (low x, low y), P1 (low x, high y), P2 (high x, high y), P3 (high x, low y),
// and kDeck follows the same order. Edge k joins corner k to corner (k + 1) % 4. The sides are
// 34.8 - 25.2 = 9.6 m long, from which the expected insets and midpoints follow.
constexpr std::array<GroundPoint, 4> kSquare = {{{25.2f, 25.2f}, {25.2f, 34.8f}, {34.8f, 34.8f}, {34.8f, 25.2f}}};
constexpr std::array<GroundPoint, 4> kDeck = {{{20, 25.5f}, {20, 34.5f}, {40, 34.5f}, {40, 25.5f}}};

class StructureDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(map.allocateGrids(8, 8));
        map.scene.visibleBlocks.allocate(1, 2, 2);
        setBlock(kBlockPartlyInView);
        map.cameras[0].viewpointLevel = 3;
        map.scene.pictures.rubbleTexture = pictures.texture(672);  // loaded with the battle's textures
        // With culling off, both the outer and the inner face of a wall reach the trace; the tests
        // of culling switch it on themselves.
        fixture.renderer->cullBackFaces = false;
        // The camera looks from the low-x, low-y side and from above, so edges P0P1 and P3P0 face
        // it.
        fixture.renderer->lookAt(5.0f, -15.0f, 40.0f, 30.0f, 30.0f, 3.0f, 0.0f, 0.0f, 1.0f);
    }

    // Sets the visibility code of block (0, 0), which governs whether the structures placed here
    // are drawn and whether they are clipped.
    void setBlock(uint8_t code) { *map.scene.visibleBlocks.cell(0, 0) = code; }

    // Every call reuses the one structure member, so the returned reference and any earlier one
    // name the same object. The height passed is the tile's 1.0, and init starts the draw state
    // afresh, so a state set for one case does not reach the next.
    Structure& make(int32_t kind, const std::array<GroundPoint, 4>& corners = kSquare) {
        structure.init(kind, kBase + 0.05f, 0, corners);
        structure.chooseVariant(true);
        return structure;
    }

    /// Draws the structure with the trace and the binds emptied first.
    void draw() {
        // The trace and the binds must be emptied together: each bind stores an index into the
        // trace, and a leftover from an earlier drawing would assign pictures to the wrong draws.
        fixture.trace.clear();
        drawing.binds.clear();
        structure.draw(drawing, map);
    }

    /// Draws inside a frame, so that translucent faces reach the trace at its end.
    void drawInFrame() {
        fixture.trace.clear();
        drawing.binds.clear();
        // Translucent faces are held back until endFrame, after all the binds have been made. For
        // them pictureOf reports the last picture bound, so tests with transparent walls match
        // them by position and pass -1 as the picture.
        ASSERT_TRUE(fixture.renderer->beginFrame());
        structure.draw(drawing, map);
        fixture.renderer->endFrame();
    }

    /// The picture bound for traced draw i (0 for an untextured one).
    int32_t pictureOf(size_t i) const {
        if (fixture.trace[i].layout != platform::kTexturedLayout) {
            return 0;
        }
        // The binds are in order of time, so the last one whose traceSize is not above i wins.
        // With binds at sizes 0 and 2, draws 0 and 1 get the first picture and draw 2 the second.
        // The result stays -1 if nothing was bound before a textured draw.
        int32_t number = -1;
        for (const BindRecordingDrawing::Bind& b : drawing.binds) {
            number = b.traceSize <= i ? b.number : number;
        }
        return number;
    }

    // For buildings, slots 0 and 2 are the walls P0P1 and P2P3, slot 1 both remaining walls, slot
    // 3 the roof and slot 4 the church's tower. Bridges use slot 0 for standing sides, 1 for
    // fallen ones and 2 for the deck.
    int32_t picture(int32_t slot) const { return structure.pictureNumber(slot, false); }

    /// Whether traced draw d has exactly the screen points of the world corners (raised by the base).
    bool drawnOver(const RasterDevice::TracedDraw& d, const std::vector<Point3>& corners) const {
        // A clipped face can gain or lose vertices, and then it does not match the corners it was
        // built from.
        if (d.count != static_cast<int>(corners.size())) {
            return false;
        }
        // Each corner may be claimed by one vertex only, so a degenerate polygon that repeats a
        // point is not taken for the full face. The order of the vertices is ignored, and so the
        // two faces of one wall both match.
        std::vector<bool> used(corners.size(), false);
        for (int i = 0; i < d.count; ++i) {
            bool found = false;
            for (size_t k = 0; k < corners.size() && !found; ++k) {
                float x = corners[k].x;
                float y = corners[k].y;
                // The corners go through the renderer's present matrix, so the camera must still
                // be the one the trace was drawn with. The result overwrites x and y in screen
                // units, and 0.02 allows for rounding.
                fixture.renderer->projectToScreen(x, y, corners[k].z + kBase, false);
                if (!used[k] && std::fabs(x - RendererFixture::at(d, i, 0)) < 0.02f &&
                    std::fabs(y - RendererFixture::at(d, i, 1)) < 0.02f) {
                    used[k] = found = true;
                }
            }
            if (!found) {
                return false;
            }
        }
        return true;
    }

    /// How many traced draws cover the world corners, with the picture given (0 untextured, -1 any).
    int32_t facesOver(const std::vector<Point3>& corners, int32_t number = -1) const {
        int32_t n = 0;
        for (size_t i = 0; i < fixture.trace.size(); ++i) {
            // The position is tested first and the picture after it. Since drawnOver ignores
            // winding, a wall with outer and inner faces counts as 2 when any picture is accepted.
            n += drawnOver(fixture.trace[i], corners) && (number < 0 || pictureOf(i) == number) ? 1 : 0;
        }
        return n;
    }

    /// The wall from corner a to corner b between two heights.
    static std::vector<Point3> wall(const std::array<GroundPoint, 4>& c, size_t a, size_t b, float z0, float z1) {
        return {{c[a].x, c[a].y, z0}, {c[b].x, c[b].y, z0}, {c[b].x, c[b].y, z1}, {c[a].x, c[a].y, z1}};
    }
    // A level face over the whole footprint at height z above the base, used for floors and decks.
    static std::vector<Point3> flat(const std::array<GroundPoint, 4>& c, float z) {
        return {{c[0].x, c[0].y, z}, {c[1].x, c[1].y, z}, {c[2].x, c[2].y, z}, {c[3].x, c[3].y, z}};
    }

    /// Texture coordinates (u, v) of the vertices of a traced draw, as the drawing gave them.
    static std::vector<std::pair<float, float>> uvs(const RasterDevice::TracedDraw& d) {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < d.count; ++i) {
            out.emplace_back(RendererFixture::at(d, i, 4), -RendererFixture::at(d, i, 5));
        }
        // Sorting by u and then v frees the comparison from the order of drawing. It also makes
        // back() the vertex with the greatest u and, among those, the greatest v, which the tests
        // read as the top of the picture used.
        std::sort(out.begin(), out.end());
        return out;
    }

    int32_t bindsOf(int32_t number) const {
        return static_cast<int32_t>(std::count_if(drawing.binds.begin(), drawing.binds.end(),
                                                  [&](const BindRecordingDrawing::Bind& b) { return b.number == number; }));
    }

    FakeBattle battle;
    RendererFixture fixture;
    NumberedPictures pictures;
    BindRecordingDrawing drawing{*fixture.renderer, fixture.trace};
    FixedViewScale viewScale;
    Battlefield map;
    Structure structure;
};

TEST_F(StructureDrawTest, AKnownSquadOpensALightBuildingAndItsRoofShowsOnlyFromLowViewpoints) {
    Structure& s = make(terrain::kLightBuilding);
    // Draw state 0 opens the building: its walls are cut low, their inner faces appear and the
    // floor is drawn.
    s.drawState = 0;
    const auto& c = kSquare;
    for (int32_t level : {3, 1}) {
        SCOPED_TRACE("viewpoint level " + std::to_string(level));
        map.cameras[0].viewpointLevel = level;
        draw();
        // Walls cut to 0.9 m with a quarter of their pictures, the sides by their pictures.
        for (size_t k = 0; k < 4; ++k) {
            // Edge 0 takes picture 0 and edge 2 picture 2, while edges 1 and 3 share picture 1.
            const int32_t slot = k == 0 ? 0 : k == 2 ? 2 : 1;
            EXPECT_EQ(facesOver(wall(c, k, (k + 1) % 4, 0.0f, 0.9f), picture(slot)), 1) << k;
            EXPECT_EQ(facesOver(wall(c, k, (k + 1) % 4, 0.0f, 0.9f), 0), 1) << "inner face " << k;
        }
        EXPECT_EQ(facesOver(flat(c, 0.1f), 0), 1);  // the floor
        // Four outer faces, four inner faces and the floor.
        const size_t walls = 9;
        if (level == 3) {
            EXPECT_EQ(fixture.trace.size(), walls);
            EXPECT_EQ(bindsOf(picture(3)), 0);
            continue;
        }
        ASSERT_EQ(fixture.trace.size(), walls + 2);  // two roof planes, no gables
        // The ridge runs between the midpoints of edges P0P1 and P2P3, at y = (25.2 + 34.8) / 2 =
        // 30, and each roof plane rises to it from an eave at 3.6 m.
        const GroundPoint m01 = {25.2f, 30.0f};
        const GroundPoint m23 = {34.8f, 30.0f};
        EXPECT_EQ(facesOver({{c[3].x, c[3].y, 3.6f}, {c[0].x, c[0].y, 3.6f}, {m01.x, m01.y, 6.0f}, {m23.x, m23.y, 6.0f}},
                            picture(3)),
                  1);
        EXPECT_EQ(facesOver({{c[1].x, c[1].y, 3.6f}, {c[2].x, c[2].y, 3.6f}, {m23.x, m23.y, 6.0f}, {m01.x, m01.y, 6.0f}},
                            picture(3)),
                  1);
    }
    // The trace still holds the drawing from level 1, whose first four draws are the outer walls.
    // A wall cut to 0.9 m of 3.6 m keeps 0.9 / 3.6 = 0.25 of its picture, so the picture is cut
    // and not squeezed.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(uvs(fixture.trace[i]).back().second, 0.25f);  // cut walls take a quarter of the picture
    }
}

TEST_F(StructureDrawTest, AStandingBuildingShowsFullWallsGablesAndRoof) {
    make(terrain::kHeavyBuilding);
    const auto& c = kSquare;
    draw();
    ASSERT_EQ(fixture.trace.size(), 8u);  // four walls, two gables, two roof planes
    EXPECT_EQ(facesOver(wall(c, 0, 1, 0.0f, 3.6f), picture(0)), 1);
    EXPECT_EQ(facesOver(wall(c, 1, 2, 0.0f, 3.6f), picture(1)), 1);
    EXPECT_EQ(facesOver(wall(c, 2, 3, 0.0f, 3.6f), picture(2)), 1);
    EXPECT_EQ(facesOver(wall(c, 3, 0, 0.0f, 3.6f), picture(1)), 1);
    EXPECT_EQ(facesOver({{c[0].x, c[0].y, 3.6f}, {c[1].x, c[1].y, 3.6f}, {25.2f, 30.0f, 6.0f}}, picture(0)), 1);
    EXPECT_EQ(facesOver({{c[2].x, c[2].y, 3.6f}, {c[3].x, c[3].y, 3.6f}, {34.8f, 30.0f, 6.0f}}, picture(2)), 1);
    // The gable sides' pictures end their walls at 0.65, where the gable begins.
    using UV = std::vector<std::pair<float, float>>;
    // These checks rely on the order of drawing: walls at 0 to 3, gables at 4 and 5, roof planes
    // at 6 and 7. The gable carries on from v = 0.65, where its wall stopped, up to 1 at the apex,
    // and the roof repeats its picture twice each way.
    EXPECT_EQ(uvs(fixture.trace[0]), (UV{{0, 0}, {0, 0.65f}, {1, 0}, {1, 0.65f}}));
    EXPECT_EQ(uvs(fixture.trace[1]), (UV{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(uvs(fixture.trace[4]), (UV{{0, 0.65f}, {0.5f, 1}, {1, 0.65f}}));
    EXPECT_EQ(uvs(fixture.trace[6]), (UV{{0, 0}, {0, 2}, {2, 0}, {2, 2}}));
}

TEST_F(StructureDrawTest, ATallHeavyBuildingOnTheSelectedUnitsWay) {
    Structure& s = make(terrain::kTallHeavyFloor);
    // Draw state 2 treats the building in one of two ways. Without the transparency option the
    // walls are cut at 6 m and stay opaque; with it they keep their full 9.6 m and are drawn at
    // alpha 114.
    s.drawState = 2;
    const auto& c = kSquare;
    struct Case {
        bool transparency;
        int32_t level;
        float wallTop;
        bool roof;
        uint32_t wallAlpha, roofAlpha;
    };
    // Opaque walls go with a roof at level 1 but not at level 2. Transparent ones keep the roof at
    // level 3 and lose it at level 4, and at level 1 the roof is solid while the walls stay
    // translucent. A roofAlpha of 0 marks a case without a roof, where no bind is compared with
    // it.
    const Case cases[] = {
        {false, 2, 6.0f, false, 255, 0},     {false, 1, 6.0f, true, 255, 255},
        {true, 3, 9.6f, true, 114, 114},     {true, 4, 9.6f, false, 114, 0},
        {true, 1, 9.6f, true, 114, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("transparency " + std::to_string(k.transparency) + " level " + std::to_string(k.level));
        battle.transparency = k.transparency;
        map.cameras[0].viewpointLevel = k.level;
        drawInFrame();
        for (size_t e = 0; e < 4; ++e) {
            // Translucent and opaque cases share this check, so it goes by position alone and
            // expects the outer and the inner face together.
            EXPECT_EQ(facesOver(wall(c, e, (e + 1) % 4, 0.0f, k.wallTop), -1), 2) << "outer and inner " << e;
        }
        EXPECT_EQ(facesOver(flat(c, 0.1f), 0), 1);
        EXPECT_EQ(facesOver(flat(c, 6.0f), 0), 1);
        const int32_t roofFaces = k.roof ? 5 : 0;  // four planes and the flat top
        // Eight wall faces and two floors, at 0.1 m and 6 m, make 10; the five roof faces bring it
        // to 15.
        EXPECT_EQ(fixture.trace.size(), 10u + static_cast<size_t>(roofFaces));
        // One bind of the roof picture serves all five roof faces.
        EXPECT_EQ(bindsOf(picture(3)), k.roof ? 1 : 0);
        for (const BindRecordingDrawing::Bind& b : drawing.binds) {
            EXPECT_EQ(b.alpha, b.number == picture(3) ? k.roofAlpha : k.wallAlpha) << b.number;
        }
        if (k.roof) {
            // The flat top's corners lie a quarter of the way toward the opposite corners, at 12 m.
            EXPECT_EQ(facesOver({{27.6f, 27.6f, 12.0f}, {27.6f, 32.4f, 12.0f}, {32.4f, 32.4f, 12.0f}, {32.4f, 27.6f, 12.0f}},
                                picture(3)),
                      1);
        }
    }
}

TEST_F(StructureDrawTest, TallWallsAreCutWithTheirPictures) {
    struct Case {
        int32_t kind;
        uint8_t drawState;
        float wallTop, frontV, sideV;
    };
    // The share of a picture is the cut height over the height the picture spans. For the light
    // kind the front spans 8.64 m and the side, which includes the gable, 12 m: a cut at 5.4 m
    // gives 5.4 / 8.64 = 0.625 and 5.4 / 12 = 0.45. Both pictures of the heavy kind span 9.6 m, so
    // 1.2 m gives 0.125 on each.
    const Case cases[] = {
        {terrain::kTallLightFloor, 1, 8.64f, 1.0f, 0.72f},
        {terrain::kTallLightFloor, 2, 5.4f, 0.625f, 0.45f},
        {terrain::kTallLightFloor, 0, 1.08f, 0.125f, 0.09f},
        {terrain::kTallHeavyFloor, 0, 1.2f, 0.125f, 0.125f},
    };
    map.cameras[0].viewpointLevel = 3;
    for (const Case& k : cases) {
        SCOPED_TRACE("kind " + std::to_string(k.kind) + " state " + std::to_string(k.drawState));
        Structure& s = make(k.kind);
        s.drawState = k.drawState;
        draw();
        ASSERT_GE(fixture.trace.size(), 4u);
        EXPECT_EQ(facesOver(wall(kSquare, 0, 1, 0.0f, k.wallTop), picture(0)), 1);
        // Draw 0 is the front wall P0P1 and draw 1 the side wall P1P2, so the order of drawing
        // matters here. The quotients are not exact in floating point, hence the tolerance.
        EXPECT_NEAR(uvs(fixture.trace[0]).back().second, k.frontV, 1e-5f);
        EXPECT_NEAR(uvs(fixture.trace[1]).back().second, k.sideV, 1e-5f);
    }
    // Uncut, kind 33 has gables over its side walls up to 12 m, in the top of their picture.
    make(terrain::kTallLightFloor);
    draw();
    // The gable stands over edge P3P0, with its apex above that edge's midpoint at x = (34.8 +
    // 25.2) / 2 = 30. This building's ridge therefore runs the other way from the low buildings'
    // ridge.
    EXPECT_EQ(facesOver({{kSquare[3].x, kSquare[3].y, 8.64f}, {kSquare[0].x, kSquare[0].y, 8.64f}, {30.0f, 25.2f, 12.0f}},
                        picture(1)),
              1);
    EXPECT_EQ(fixture.trace.size(), 8u);  // four walls, two gables, two roof planes
}

TEST_F(StructureDrawTest, HideRoofsShowsEveryBuildingsFloorAndNoRoof) {
    battle.hideRoofs = true;
    // Level 0 is the lowest viewpoint used here, and even an opened building shows its roof from
    // low viewpoints, so a missing roof is the option's doing. The draw state is left as make sets
    // it: the floor must appear without the building being opened.
    map.cameras[0].viewpointLevel = 0;
    for (int32_t kind : std::initializer_list<int32_t>{terrain::kLightBuilding, terrain::kHeavyBuilding, terrain::kTallLightFloor,
                         terrain::kTallHeavyFloor, Structure::kChurch}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        make(kind);
        draw();
        EXPECT_EQ(facesOver(flat(kSquare, 0.1f), 0), 1);
        EXPECT_EQ(bindsOf(picture(3)), 0);
        // Slot 4 is the church's tower, which goes away together with the roof.
        EXPECT_EQ(bindsOf(picture(4)), 0);
    }
}

TEST_F(StructureDrawTest, TheChurchStandsWithinItsHeightsAndOpensLikeTheTallBuildings) {
    Structure& s = make(Structure::kChurch);
    draw();
    EXPECT_EQ(facesOver(wall(kSquare, 0, 1, 0.0f, 7.2f), picture(0)), 1);
    EXPECT_EQ(bindsOf(picture(4)), 1);  // the tower
    for (const auto& d : fixture.trace) {
        for (int i = 0; i < d.count; ++i) {
            EXPECT_GT(RendererFixture::at(d, i, 3), 0.0f);
        }
    }
    // The count is taken before the church is opened, to be compared at the end: opening adds
    // inner faces and floors, but losing the tower and roof must outweigh them.
    const size_t standing = fixture.trace.size();
    s.drawState = 0;
    map.cameras[0].viewpointLevel = 3;
    drawInFrame();
    EXPECT_EQ(facesOver(wall(kSquare, 0, 1, 0.0f, 0.9f), -1), 2);  // its outer and inner faces
    // The upper floor at 6 m, as in the tall heavy building.
    EXPECT_EQ(facesOver(flat(kSquare, 6.0f), 0), 1);
    EXPECT_EQ(bindsOf(picture(4)), 0);
    EXPECT_LT(fixture.trace.size(), standing);
}

TEST_F(StructureDrawTest, ACollapsedBuildingIsOnlyItsRubbleMound) {
    Structure& s = make(terrain::kHeavyBuilding);
    s.collapsed = 1;
    for (uint8_t block : {kBlockPartlyInView, kBlockWhollyInView}) {
        setBlock(block);
        draw();
        ASSERT_EQ(drawing.binds.size(), 1u);
        EXPECT_EQ(drawing.binds[0].number, 672);
        // The mound's eight triangles around the footprint, then its flat top 0.24 m up.
        int32_t triangles = 0;
        // The last draw is the flat top and is left out. Writing i + 1 < size rather than i < size
        // - 1 keeps the unsigned arithmetic from wrapping when the trace is empty.
        for (size_t i = 0; i + 1 < fixture.trace.size(); ++i) {
            triangles += fixture.trace[i].count - 2;
        }
        EXPECT_EQ(triangles, 8);
        // Wholly in view the strip goes unclipped in one draw; partly in view triangle by triangle.
        EXPECT_EQ(fixture.trace.size() - 1, block == kBlockWhollyInView ? 1u : 8u);
        // The top is inset on every side by a fifth of the footprint: 9.6 * 0.2 = 1.92, giving
        // 25.2 + 1.92 = 27.12 and 34.8 - 1.92 = 32.88.
        EXPECT_EQ(facesOver({{27.12f, 27.12f, 0.24f}, {27.12f, 32.88f, 0.24f}, {32.88f, 32.88f, 0.24f},
                             {32.88f, 27.12f, 0.24f}},
                            672),
                  1);
    }
}

TEST_F(StructureDrawTest, BridgeDeckAndSides) {
    map.heightUnit = 0.5f;
    using UV = std::vector<std::pair<float, float>>;
    struct Case {
        int32_t kind;
        float deck;
        UV first, second;
    };
    // The stone bridges show the whole picture on either side. The wooden span splits it, with the
    // left half (u from 0 to 0.5) on the P0P3 side and the right half on the P1P2 side.
    const Case cases[] = {
        {Structure::kStoneBridge, 3.0f, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {Structure::kTallStoneBridge, 6.0f, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {Structure::kWoodSpan, 3.0f, {{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}}, {{0.5f, 0}, {0.5f, 1}, {1, 0}, {1, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        make(k.kind, kDeck);
        // Standing, the sides keep the back-face test: each shows from its own side only.
        for (bool south : {true, false}) {
            // The matrix is reset first so that the new camera replaces the previous one instead
            // of being combined with it.
            fixture.renderer->loadIdentity();
            fixture.renderer->lookAt(5.0f, south ? -15.0f : 75.0f, 40.0f, 30.0f, 30.0f, 3.0f, 0.0f, 0.0f, 1.0f);
            draw();
            // The deck and the one side that faces the camera; the far side is culled. From y =
            // -15 that is the side at y = 25.5, from y = 75 the one at y = 34.5.
            ASSERT_EQ(fixture.trace.size(), 2u);
            EXPECT_EQ(facesOver(flat(kDeck, k.deck), picture(2)), 1);
            EXPECT_EQ(uvs(fixture.trace[0]), (UV{{0.23f, 0.23f}, {0.23f, 0.77f}, {0.77f, 0.23f}, {0.77f, 0.77f}}));
            EXPECT_EQ(facesOver(south ? wall(kDeck, 0, 3, 0.0f, k.deck) : wall(kDeck, 2, 1, 0.0f, k.deck), picture(0)),
                      1);
            EXPECT_EQ(uvs(fixture.trace[1]), south ? k.first : k.second);
            // After the first pass the renderer enters draw with culling on, so a false value here
            // shows that the deck switches it off, and the next line that it is switched on again
            // before the sides.
            EXPECT_FALSE(drawing.binds[0].cull);  // the deck is seen from both faces
            EXPECT_TRUE(drawing.binds[1].cull);
            EXPECT_TRUE(fixture.renderer->cullBackFaces);
        }
    }
    fixture.renderer->loadIdentity();
    fixture.renderer->lookAt(5.0f, -15.0f, 40.0f, 30.0f, 30.0f, 3.0f, 0.0f, 0.0f, 1.0f);
    // A fallen bridge: its sides with the second picture, seen from both faces, and no deck.
    Structure& s = make(Structure::kStoneBridge, kDeck);
    s.collapse(map, false, false, 0);
    draw();
    // Both sides are traced from one camera because culling is off for them. They share a single
    // bind, and a deck would have added a third draw.
    ASSERT_EQ(fixture.trace.size(), 2u);
    EXPECT_EQ(facesOver(wall(kDeck, 0, 3, 0.0f, 3.0f), picture(1)), 1);
    EXPECT_EQ(drawing.binds.size(), 1u);
    EXPECT_FALSE(drawing.binds[0].cull);
    EXPECT_TRUE(fixture.renderer->cullBackFaces);
}

TEST_F(StructureDrawTest, BlocksAndApparentSizeDecideWhetherAndHowItIsDrawn) {
    make(terrain::kHeavyBuilding);
    struct Case {
        uint8_t block;
        float scale;
        int32_t level;
        bool drawn, clip;
    };
    // A block out of view suppresses the building however large it appears. In a visible block the
    // limit at level 3 is an apparent scale of 0.015, itself still drawn, and at level 4 even
    // 0.001 passes. Clipping is off just for a block wholly in view. The clip value of an undrawn
    // case is not compared, since nothing is bound.
    const Case cases[] = {
        {kBlockOutOfView, 1000.0f, 0, false, true}, {kBlockPartlyInView, 0.0149f, 3, false, true},
        {kBlockPartlyInView, 0.015f, 3, true, true}, {kBlockPartlyInView, 0.001f, 4, true, true},
        {kBlockWhollyInView, 1.0f, 2, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("block " + std::to_string(k.block) + " scale " + std::to_string(k.scale) + " level " +
                     std::to_string(k.level));
        setBlock(k.block);
        viewScale.scale = k.scale;
        map.cameras[0].viewpointLevel = k.level;
        draw();
        EXPECT_EQ(!fixture.trace.empty(), k.drawn);
        for (const BindRecordingDrawing::Bind& b : drawing.binds) {
            EXPECT_EQ(b.clip, k.clip);
        }
        EXPECT_TRUE(fixture.renderer->clipToView);  // switched on again at the end
    }
    // A bridge is clipped also in a block wholly in view.
    make(Structure::kStoneBridge, kDeck);
    setBlock(kBlockWhollyInView);
    // The scale of 1 and level 2 remain from the last case, where a building in the same kind of
    // block was drawn unclipped, so the difference comes from the kind of structure.
    draw();
    ASSERT_FALSE(drawing.binds.empty());
    EXPECT_TRUE(drawing.binds[0].clip);
}

TEST_F(StructureDrawTest, WithTheBackFaceTestOnOnlyTheWallsFacingTheCameraAreDrawn) {
    // Culling is switched on before the first draw, and the camera is SetUp's, at a height of 40
    // looking down from the low-x, low-y side.
    fixture.renderer->cullBackFaces = true;
    make(terrain::kHeavyBuilding);
    map.cameras[0].viewpointLevel = 3;
    draw();
    // From the low-x, low-y side: the walls P0P1 (x low) and P3P0 (y low), both gables' faces toward it
    // only where they face it, and the roof plane over P3P0.
    EXPECT_EQ(facesOver(wall(kSquare, 0, 1, 0.0f, 3.6f), picture(0)), 1);
    EXPECT_EQ(facesOver(wall(kSquare, 3, 0, 0.0f, 3.6f), picture(1)), 1);
    EXPECT_EQ(facesOver(wall(kSquare, 1, 2, 0.0f, 3.6f), -1), 0);
    EXPECT_EQ(facesOver(wall(kSquare, 2, 3, 0.0f, 3.6f), -1), 0);
    EXPECT_EQ(facesOver({{kSquare[3].x, kSquare[3].y, 3.6f}, {kSquare[0].x, kSquare[0].y, 3.6f}, {25.2f, 30.0f, 6.0f},
                         {34.8f, 30.0f, 6.0f}},
                        picture(3)),
              1);
    EXPECT_EQ(fixture.trace.size(), 5u);  // and the gable over P0P1 and, seen from above, the far roof plane

    // Opened, the far walls' inner faces show, and the floor from above.
    structure.drawState = 0;
    draw();
    EXPECT_EQ(facesOver(wall(kSquare, 1, 2, 0.0f, 0.9f), 0), 1);
    EXPECT_EQ(facesOver(wall(kSquare, 2, 3, 0.0f, 0.9f), 0), 1);
    // The inner face of a near wall points away from the camera and is culled, while those of the
    // far walls are seen across the cut.
    EXPECT_EQ(facesOver(wall(kSquare, 0, 1, 0.0f, 0.9f), 0), 0);
    EXPECT_EQ(facesOver(flat(kSquare, 0.1f), 0), 1);

    // Rubble from above, both its sloped sides toward the camera and its top.
    structure.collapsed = 1;
    // The draw state is still 0 from the step before; once collapsed is set, the mound is drawn in
    // place of the opened building.
    draw();
    EXPECT_EQ(facesOver({{27.12f, 27.12f, 0.24f}, {27.12f, 32.88f, 0.24f}, {32.88f, 32.88f, 0.24f},
                         {32.88f, 27.12f, 0.24f}},
                        672),
              1);
    // The top and at least one sloped face.
    EXPECT_FALSE(fixture.trace.size() < 2u);
}

TEST_F(StructureDrawTest, APickIsNotedForStandingStructuresOnly) {
    using F = RendererFixture;
    Renderer3D& r = *fixture.renderer;
    // The structure is drawn twice from the same camera: first between beginPick and endPick,
    // where the polygon under the point is found, and again before leavePickMode, so that the
    // drawing can recognise that polygon. Both passes must use the same camera and structure state
    // to agree.
    auto pickAtCentre = [&]() {
        // Cleared on each call, so the result of an earlier pick cannot be returned for a
        // structure that notes nothing.
        map.battleScreen.pickedStructure = nullptr;
        r.setProjection(0, 0, F::kWidth, F::kHeight, F::kFov, F::kNear, F::kFar);
        r.pushMatrix();
        // The pick point is the middle of the screen. The camera aims at (30, 30, 3), the centre
        // of the footprint at a height inside the walls, so a standing building lies under it.
        r.beginPick(F::kWidth / 2, F::kHeight / 2, F::kWidth, F::kHeight, F::kFov, F::kNear, F::kFar);
        r.lookAt(5.0f, -15.0f, 40.0f, 30.0f, 30.0f, 3.0f, 0.0f, 0.0f, 1.0f);
        structure.draw(drawing, map);
        r.markPickObject();
        r.endPick();
        r.lookAt(5.0f, -15.0f, 40.0f, 30.0f, 30.0f, 3.0f, 0.0f, 0.0f, 1.0f);
        structure.draw(drawing, map);
        r.leavePickMode();
        r.popMatrix();
        return map.battleScreen.pickedStructure;
    };
    Structure& s = make(terrain::kHeavyBuilding);
    EXPECT_EQ(pickAtCentre(), &s);
    // The mound is still drawn under the same point, but a collapsed structure does not enter
    // itself as picked.
    s.collapsed = 1;
    EXPECT_EQ(pickAtCentre(), nullptr);
}

}  // namespace
