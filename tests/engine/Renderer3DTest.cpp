/*
 * Exercises Renderer3D from its matrix stack and colour state through the polygon path to
 * visibility and screen projection. Drawing tests set up a fixture, draw, and then read the draws
 * traced at the device, so they judge primitive type, vertex count and screen coordinates, not
 * pixels. The trace accumulates, so a test that draws in stages clears it in between. On the
 * untouched identity frame the eye looks along -z, and a point at depth d lands at screen x = 32 +
 * 32 * x / d. Translucent polygons reach the trace at endFrame.
 */
#include "engine/Renderer3D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RendererFixture.h"
#include "app/toolkit/BoundingBox.h"
#include "engine/Picture.h"

using platform::Primitive;

namespace {

// Matrices act on row vectors: rows 0 to 2 show where the frame's own x, y and z axes point, and
// row 3 is its origin. The fourth column is not compared.
void expectRow(const Matrix& m, int row, float x, float y, float z) {
    EXPECT_NEAR(m.m[row][0], x, 1e-6f) << "row " << row;
    EXPECT_NEAR(m.m[row][1], y, 1e-6f) << "row " << row;
    EXPECT_NEAR(m.m[row][2], z, 1e-6f) << "row " << row;
}

}  // namespace

TEST(Renderer3DStack, PushCopiesAndPopRestoresInBalance) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    Matrix* bottom = r.currentFrame;
    r.translate(1, 2, 3);
    r.pushMatrix();
    EXPECT_EQ(r.currentFrame, bottom + 1);
    expectRow(*r.currentFrame, 3, 1, 2, 3);
    r.rotateZ(30);
    r.pushMatrix();
    r.scale(2, 2, 2);
    r.popMatrix();
    r.popMatrix();
    EXPECT_EQ(r.currentFrame, bottom);
    expectRow(*r.currentFrame, 0, 1, 0, 0);
    expectRow(*r.currentFrame, 3, 1, 2, 3);

    // Unpaired calls stay on the stack instead of running off either end.
    for (int i = 0; i < 150; ++i) {
        r.pushMatrix();
    }
    // A push on a full stack leaves the pointer on the last frame, and a pop at the bottom leaves
    // it there, so both loops end at a known frame despite their surplus calls.
    EXPECT_EQ(r.currentFrame, bottom + Renderer3D::kStackDepth - 1);
    for (int i = 0; i < 150; ++i) {
        r.popMatrix();
    }
    EXPECT_EQ(r.currentFrame, bottom);
}

TEST(Renderer3DStack, TransformsActInTheFramesOwnAxes) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    struct Case {
        const char* name;
        void (*apply)(Renderer3D&);
        float rows[4][3];
    };
    // A new transform applies before the ones already in the frame. After rotateZ(90) the frame's
    // x axis is (0, 1, 0), so translate(1, 0, 0) moves the origin to (0, 1, 0); in world axes it
    // would have gone to (1, 0, 0).
    const Case cases[] = {
        {"translate",
         [](Renderer3D& q) { q.translate(1, 2, 3); },
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}},
        {"translateXZ",
         [](Renderer3D& q) { q.translateXZ(4, 5); },
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 0, 5}}},
        {"scale", [](Renderer3D& q) { q.scale(2, 3, 4); }, {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}}},
        {"scaleX scaleZ",
         [](Renderer3D& q) { q.scaleX(2), q.scaleZ(5); },
         {{2, 0, 0}, {0, 1, 0}, {0, 0, 5}, {0, 0, 0}}},
        {"rotateX", [](Renderer3D& q) { q.rotateX(90); }, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}}},
        {"rotateY", [](Renderer3D& q) { q.rotateY(90); }, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
        {"rotateZ", [](Renderer3D& q) { q.rotateZ(90); }, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}}},
        {"rotate then translate",
         [](Renderer3D& q) { q.rotateZ(90), q.translate(1, 0, 0); },
         {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {"rotateZX", [](Renderer3D& q) { q.rotateZX(90, 90); }, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}},
        {"mirror",
         [](Renderer3D& q) { q.mirror(true, false, true); },
         {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Transforms accumulate on the current frame, so without this reset a case would start
        // from the previous one's result.
        r.loadIdentity();
        c.apply(r);
        for (int row = 0; row < 4; ++row) {
            expectRow(*r.currentFrame, row, c.rows[row][0], c.rows[row][1], c.rows[row][2]);
        }
    }
    // The two-axis forms are their two rotations in order.
    r.loadIdentity();
    r.rotateX(20), r.rotateY(35);
    Matrix twoCalls = *r.currentFrame;
    r.loadIdentity();
    r.rotateXY(20, 35);
    for (int row = 0; row < 4; ++row) {
        expectRow(*r.currentFrame, row, twoCalls.m[row][0], twoCalls.m[row][1], twoCalls.m[row][2]);
    }
}

TEST(Renderer3DStack, LookAtPutsTheTargetStraightAheadAndKeepsTheInverse) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    // The target lies 3 along x and 4 along y from the eye, a distance of 5. toEyeSpace works in
    // place and gives the distance ahead as positive z, hence the expected (0, 0, 5).
    r.lookAt(10, 20, 5, 13, 24, 5, 0, 0, 1);
    float x = 13, y = 24, z = 5;
    r.toEyeSpace(x, y, z);
    EXPECT_NEAR(x, 0, 1e-5f);
    EXPECT_NEAR(y, 0, 1e-5f);
    EXPECT_NEAR(z, 5, 1e-5f);
    // A point above the target is above the view centre; one to the right of the view is at positive x.
    float ux = 13, uy = 24, uz = 6;
    r.toEyeSpace(ux, uy, uz);
    EXPECT_GT(uy, 0.9f);
    // The stored inverse undoes the frame.
    const Matrix& inv = r.storedCameraInverse();
    const Matrix& m = *r.currentFrame;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += m.m[i][k] * inv.m[k][j];
            }
            EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5f);
        }
    }
}

TEST(Renderer3DState, ProjectionLimitsAndPickingFreezeTheState) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    // A near distance of 0 is raised to 1e-7. The offset is minus the near distance times the
    // scale, so the substitute shows up there.
    r.setProjection(0, 0, 64, 48, 90, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(r.projection().depthOffset, -1e-7f * r.projection().depthScale);
    r.setProjection(0, 0, 64, 48, 90, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(r.projection().depthScale, 2.0f);
    // The tangent of half of 180 degrees has no finite value, so the angle is held at 179.9: the
    // half angle is 89.95 and xScale about 0.00087.
    r.setProjection(0, 0, 64, 48, 180, 1.0f, 10.0f);
    EXPECT_NEAR(static_cast<double>(r.projection().xScale), 1.0 / std::tan(89.95 * 3.14159265358979 / 180.0),
                1e-5);
    r.setProjection(10, 20, 64, 48, 90, 1.0f, 10.0f);
    EXPECT_FLOAT_EQ(r.projection().centreX, 42.0f);
    EXPECT_FLOAT_EQ(r.projection().centreY, 44.0f);
    EXPECT_NEAR(r.projection().yScale, 64.0f / 48.0f, 1e-5f);

    // Components are clamped to 0..1 and truncated to bytes in the order alpha, red, green, blue:
    // 2 gives FF, -1 gives 00, and 0.5 * 255 = 127.5 gives 7F.
    r.setColour(2, -1, 0.5f);
    EXPECT_EQ(r.currentColour(), 0xFFFF007Fu);
    r.setAlpha(0.5f);
    EXPECT_EQ(r.currentColour(), 0x7FFF007Fu);

    // During a pick the three setters below have no effect: the half width stays 32 instead of
    // becoming 3.5, and the colour keeps its alpha of 7F.
    r.pickState = Renderer3D::kPickNumbering;
    Renderer3D::Projection before = r.projection();
    r.setProjection(0, 0, 7, 7, 10, 1, 2);
    r.setColour(0, 0, 0);
    r.setAlpha(1);
    EXPECT_EQ(r.currentColour(), 0x7FFF007Fu);
    EXPECT_EQ(r.projection().halfWidth, before.halfWidth);
    r.pickState = Renderer3D::kNotPicking;

    // Either argument may be null: the first call reads the level without changing it, the second
    // changes it without returning the old one.
    float light[3] = {0.5f, 0.6f, 0.7f}, old[3] = {};
    r.swapLightLevel(nullptr, old);
    EXPECT_EQ(old[0], 1.0f);
    r.swapLightLevel(light, nullptr);
    r.setColour(1, 1, 1);
    // The light level multiplies the colour: 0.5, 0.6 and 0.7 times 255, truncated, give 127, 153
    // and 178. Alpha is masked off because it still holds 7F.
    EXPECT_EQ(r.currentColour() & 0xFFFFFF, 127u << 16 | 153u << 8 | 178u);
}

TEST(Renderer3DState, AHardwareDeviceStartsMagnifyingLinearlyDitheringAndBlending) {
    for (bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "hardware" : "software");
        platform::RasterDevice device;
        Renderer3D renderer(device);
        ASSERT_TRUE(renderer.init(hardware));
        const platform::RenderStates& s = device.states();
        EXPECT_EQ(device.stage().magFilter,
                  hardware ? platform::TextureFilter::Linear : platform::TextureFilter::Point);
        EXPECT_EQ(device.stage().minFilter, platform::TextureFilter::Point);
        EXPECT_EQ(s.dither, hardware);
        EXPECT_EQ(s.alphaBlend, hardware);
        // The same on both: depth, culling, shading, the blend factors and the alpha test.
        EXPECT_TRUE(s.zEnable);
        EXPECT_EQ(s.zFunc, platform::CompareFunc::LessEqual);
        EXPECT_EQ(s.cull, platform::CullMode::None);
        EXPECT_EQ(s.shade, platform::ShadeMode::Flat);
        EXPECT_EQ(s.srcBlend, platform::BlendFactor::SrcAlpha);
        EXPECT_EQ(s.destBlend, platform::BlendFactor::InvSrcAlpha);
        // A reference of 0 with Greater rejects pixels whose alpha is 0 and passes those above it.
        EXPECT_TRUE(s.alphaTest);
        EXPECT_EQ(s.alphaRef, 0);
        EXPECT_EQ(s.alphaFunc, platform::CompareFunc::Greater);
    }
}

TEST(Renderer3DPipeline, TriangleCutByTheNearPlane) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    r.cullBackFaces = false;
    // The eye looks along -z: depth is -z. Near plane at depth 1.
    r.drawTriangle(-1, -1, -5, 1, -1, -5, 0, 1, 0.5f);  // one corner behind the eye
    // The corner depths are 5, 5 and -0.5, so the near plane cuts the two edges meeting at the
    // third corner. Two kept corners and two cut points make a fan of four.
    ASSERT_EQ(f.trace.size(), 1u);
    EXPECT_EQ(f.trace[0].type, Primitive::TriangleFan);
    ASSERT_EQ(f.trace[0].count, 4);
    int atNear = 0;
    for (int i = 0; i < 4; ++i) {
        atNear += RendererFixture::z(f.trace[0], i) == 0.0f ? 1 : 0;
    }
    EXPECT_EQ(atNear, 2);

    f.trace.clear();
    r.drawTriangle(-0.3f, -0.3f, -5, 0.3f, -0.3f, 0.5f, 0, 0.3f, 0.5f);  // two corners behind
    ASSERT_EQ(f.trace.size(), 1u);
    EXPECT_EQ(f.trace[0].type, Primitive::TriangleList);
    EXPECT_EQ(f.trace[0].count, 3);

    f.trace.clear();
    r.drawTriangle(-1, -1, 5, 1, -1, 5, 0, 1, 0.5f);  // wholly behind
    EXPECT_TRUE(f.trace.empty());
}

TEST(Renderer3DPipeline, BackgroundPolygonsPassTheFarPlaneAtFixedDepth) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    r.cullBackFaces = false;
    // With depth writes off the far plane no longer rejects a polygon, and its vertices take a
    // fixed z just inside the far end of the range.
    r.setDepthWriteOff(true);
    r.drawTriangle(-500, -500, -500, 500, -500, -500, 0, 500, -500);  // past the far plane at 100
    ASSERT_EQ(f.trace.size(), 1u);
    // The vertex count is left open: at depth 500 the view reaches 375 up and down, so the corners
    // at y = 500 and -500 are cut off.
    for (int i = 0; i < f.trace[0].count; ++i) {
        EXPECT_FLOAT_EQ(RendererFixture::z(f.trace[0], i), 0.99999f);
    }
    EXPECT_FALSE(f.device.states().zWrite);
    r.setDepthWriteOff(false);
    f.trace.clear();
    r.drawTriangle(-500, -500, -500, 500, -500, -500, 0, 500, -500);
    EXPECT_TRUE(f.trace.empty());
}

TEST(Renderer3DPipeline, WindingAndCullingFlags) {
    struct Case {
        // With culling on, a triangle is drawn when standard and counterClockwise differ, because
        // clearing standardWinding reverses which side is the front. With culling off, both
        // windings are drawn.
        bool cull, standard, counterClockwise, drawn;
    };
    // Seen from the eye (y up), a clockwise triangle faces it; the other winding is culled.
    const Case cases[] = {{true, true, true, false},  {true, true, false, true},
                          {true, false, true, true},  {true, false, false, false},
                          {false, true, false, true}, {false, false, true, true}};
    for (const Case& c : cases) {
        RendererFixture f;
        f.renderer->cullBackFaces = c.cull;
        f.renderer->standardWinding = c.standard;
        if (c.counterClockwise) {
            f.renderer->drawTriangle(-1, -1, -5, 1, -1, -5, 0, 1, -5);
        } else {
            f.renderer->drawTriangle(-1, -1, -5, 0, 1, -5, 1, -1, -5);
        }
        EXPECT_EQ(f.trace.size(), c.drawn ? 1u : 0u) << c.cull << c.standard << c.counterClockwise;
    }
}

TEST(Renderer3DPipeline, FastPathSendsChunksOfTwentyTriangles) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    std::vector<float> points, uvs;
    for (int i = 0; i < 27; ++i) {
        points.insert(points.end(),
                      {static_cast<float>(i % 5) * 0.1f, static_cast<float>(i / 5) * 0.1f, -5.0f});
        uvs.insert(uvs.end(), {0.0f, 0.25f});
    }
    r.drawTexturedFan(false, 25, points.data(), uvs.data());
    ASSERT_EQ(f.trace.size(), 2u);
    EXPECT_EQ(f.trace[0].type, Primitive::TriangleFan);
    // Twenty triangles take 22 vertices, and the remaining five take 7.
    EXPECT_EQ(f.trace[0].count, 22);
    EXPECT_EQ(f.trace[1].count, 7);
    // A fan cannot resume without its centre, so the second chunk repeats vertex 0 and then the
    // last rim vertex sent, number 21.
    for (int field = 0; field < 6; ++field) {
        EXPECT_EQ(RendererFixture::at(f.trace[1], 0, field), RendererFixture::at(f.trace[0], 0, field));
        EXPECT_EQ(RendererFixture::at(f.trace[1], 1, field), RendererFixture::at(f.trace[0], 21, field));
    }
    EXPECT_EQ(RendererFixture::at(f.trace[0], 0, 5), -0.25f) << "v runs the other way on the device";

    f.trace.clear();
    r.drawStrip(false, 25, points.data());
    ASSERT_EQ(f.trace.size(), 2u);
    EXPECT_EQ(f.trace[0].type, Primitive::TriangleStrip);
    EXPECT_EQ(f.trace[0].count, 22);
    EXPECT_EQ(f.trace[1].count, 7);
    // A strip resumes from its last two vertices, 20 and 21. An even number of triangles has gone
    // out, so the alternating winding stays in step.
    EXPECT_EQ(RendererFixture::at(f.trace[1], 0, 0), RendererFixture::at(f.trace[0], 20, 0));
    EXPECT_EQ(RendererFixture::at(f.trace[1], 1, 1), RendererFixture::at(f.trace[0], 21, 1));

    // With the clip flag every triangle goes through the careful path on its own.
    f.trace.clear();
    // The first five points share one y, so the fan's first triangles have no area. Culling is off
    // so that they are counted too.
    r.cullBackFaces = false;
    r.drawFan(true, 25, points.data());
    EXPECT_EQ(f.trace.size(), 25u);
}

TEST(Renderer3DPipeline, TranslucentPolygonsWaitForTheFrameEndAndDrawFarthestFirst) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    r.cullBackFaces = false;
    ASSERT_TRUE(r.beginFrame());
    f.device.states().alphaBlend = false;  // off, so that putting it back shows
    r.setAlpha(0.5f);
    // A fan leaning away from the eye: later triangles are farther.
    std::vector<float> points{0, 0, -3};
    // The 26 rim points, each a unit farther than the last, make 25 triangles queued nearest
    // first, the reverse of the order expected at endFrame.
    for (int i = 0; i <= 25; ++i) {
        points.insert(points.end(), {static_cast<float>(i % 2) - 0.5f, 0.2f, -3.0f - static_cast<float>(i)});
    }
    r.drawFan(false, 25, points.data());
    EXPECT_TRUE(f.trace.empty()) << "translucent polygons are queued";
    r.setAlpha(1.0f);
    r.drawTriangle(-1, -1, -5, 1, -1, -5, 0, 1, -5);
    EXPECT_EQ(f.trace.size(), 1u) << "an opaque polygon is drawn at once";
    f.trace.clear();
    r.endFrame();
    ASSERT_EQ(f.trace.size(), 25u);
    // Screen z grows with depth, so the sum over three vertices ranks a triangle's distance and
    // must not rise between draws. The huge start value lets the first one pass.
    float previous = 1e9f;
    for (const auto& d : f.trace) {
        EXPECT_EQ(d.type, Primitive::TriangleList);
        float sum = RendererFixture::z(d, 0) + RendererFixture::z(d, 1) + RendererFixture::z(d, 2);
        EXPECT_LE(sum, previous);
        previous = sum;
    }
    EXPECT_FALSE(f.device.states().alphaBlend) << "the blend state is put back";
}

TEST(Renderer3DPipeline, TranslucentQueueHoldsWhatItsByteLimitHeldWithTwelveByteRecordHeads) {
    // 409,020 bytes of 12-byte heads and three vertices: 72 bytes a flat triangle, 84 a textured one.
    struct Case {
        bool textured;
        size_t fits;
    };
    // Integer division keeps whole records: 5680 flat triangles fill 408,960 bytes and 4869
    // textured ones 408,996. Without its head, a record has 20 bytes a vertex flat and 24
    // textured.
    const Case cases[] = {{false, 409020 / 72}, {true, 409020 / 84}};
    Picture handle;
    platform::Surface texels(8, 8, platform::PixelFormat::rgb555());
    const float points[9] = {-1, -1, -5, 1, -1, -5, 0, 1, -5};
    const float uvs[6] = {0, 0, 1, 0, 0, 1};
    for (const Case& c : cases) {
        RendererFixture f;
        Renderer3D& r = *f.renderer;
        r.cullBackFaces = false;
        for (int frame = 0; frame < 2; ++frame) {  // the next frame starts with an empty queue
            ASSERT_TRUE(r.beginFrame());
            if (c.textured) {
                r.bindTexture(&handle, &texels);
            }
            r.setAlpha(0.5f);
            // The ten triangles beyond the limit must be dropped, leaving exactly c.fits draws at
            // the end of the frame.
            for (size_t i = 0; i < c.fits + 10; ++i) {
                if (c.textured) {
                    r.drawTexturedTriangleFromArrays(points, uvs);
                } else {
                    r.drawTriangleFromArray(points);
                }
            }
            f.trace.clear();
            r.endFrame();
            EXPECT_EQ(f.trace.size(), c.fits) << (c.textured ? "textured" : "flat") << " frame " << frame;
        }
    }
}

TEST(Renderer3DPipeline, ClippingByEveryPlaneStaysWithinTheWorkingPolygon) {
    // Large polygons through the whole view volume, cut by up to six planes: never more than ten vertices,
    // and every vertex on the screen and between the depth limits.
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    r.cullBackFaces = false;
    r.setProjection(0, 0, 64, 48, 90, 1.0f, 10.0f);
    // The fixed seed and wrapping unsigned arithmetic give the same polygons on each run.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f * 2.0f - 1.0f;
    };
    int mostVertices = 0;
    for (int i = 0; i < 4000; ++i) {
        float p[12];
        for (int k = 0; k < 4; ++k) {
            p[3 * k] = next() * 30.0f;
            p[3 * k + 1] = next() * 30.0f;
            // Depth runs from -7 to 17, past both limits of 1 and 10, so near and far cuts occur
            // along with those at the sides.
            p[3 * k + 2] = -5.0f + next() * 12.0f;
        }
        if (i % 2) {
            r.drawQuad(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
        } else {
            r.drawTriangleFromArray(p);
        }
    }
    for (const auto& d : f.trace) {
        ASSERT_LE(d.count, Renderer3D::kMaxPolygonVertices);
        mostVertices = std::max(mostVertices, d.count);
        for (int v = 0; v < d.count; ++v) {
            EXPECT_GE(RendererFixture::at(d, v, 0), -0.01f);
            EXPECT_LE(RendererFixture::at(d, v, 0), 64.01f);
            EXPECT_GE(RendererFixture::at(d, v, 1), -0.01f);
            EXPECT_LE(RendererFixture::at(d, v, 1), 48.01f);
            EXPECT_GE(RendererFixture::z(d, v), -1e-5f);
            EXPECT_LE(RendererFixture::z(d, v), 1.0f + 1e-5f);
        }
    }
    // A plane adds at most one vertex to a convex polygon, so a convex quad needs at least five
    // such cuts to reach nine.
    EXPECT_GE(mostVertices, 9) << "the scene should reach past the old eight-vertex limit";
}

TEST(Renderer3DBounds, BoundingBoxAnswersAllThreeCases) {
    RendererFixture f;
    BoundingBox box;
    // Half sizes are the full size divided by 1.9, not 2, which leaves a small margin: 1.9 gives
    // 1.0 instead of 0.95. The centre is the plain midpoint.
    box.set(0, 0, 0, 1.9f, 3.8f, 1.9f);
    EXPECT_FLOAT_EQ(box.centreZ, 0.95f);
    EXPECT_FLOAT_EQ(box.halfX, 1.0f);
    EXPECT_FLOAT_EQ(box.halfY, 2.0f);
    EXPECT_FLOAT_EQ(box.halfZ, 1.0f);

    struct Case {
        const char* name;
        float cx, cy, cz, half;
        // 1 is wholly inside the view, 0 is cut by its boundary, and -1 is wholly outside.
        int32_t answer;
    };
    const Case cases[] = {{"inside", 0, 0, -20, 1, 1},
                          {"across the left edge", -20, 0, -20, 2, 0},
                          {"behind the eye", 0, 0, 20, 1, -1},
                          {"around the eye", 0, 0, 0, 3, 0},
                          {"past the far plane", 0, 0, -300, 5, -1},
                          {"beside the view", 80, 0, -20, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.renderer->frustumTest(c.cx, c.cy, c.cz, c.half, c.half, c.half), c.answer);
        BoundingBox b;
        b.centreX = c.cx, b.centreY = c.cy, b.centreZ = c.cz, b.halfX = b.halfY = b.halfZ = c.half;
        bool needsClip = false;
        // isVisible asks the renderer registered with setInstance. Answers 0 and 1 count as
        // visible, while 0 and -1 set needsClip, so the flag is also set for a box out of view.
        EXPECT_EQ(b.isVisible(&needsClip), c.answer >= 0);
        EXPECT_EQ(needsClip, c.answer <= 0);
    }
    // With no renderer registered a box is reported as not visible. This comes last because the
    // checks above need the instance.
    Renderer3D::setInstance(nullptr);
    EXPECT_FALSE(box.isVisible(nullptr));
}

TEST(Renderer3DBounds, ProjectToScreen) {
    RendererFixture f;
    Renderer3D& r = *f.renderer;
    // x and y go in as a position and come back as screen coordinates, so they are set again
    // before the later calls.
    float x = 0, y = 0;
    EXPECT_TRUE(r.projectToScreen(x, y, -10, false));
    EXPECT_FLOAT_EQ(x, 32.0f);
    EXPECT_FLOAT_EQ(y, 24.0f);
    x = 5, y = 0;
    EXPECT_FALSE(r.projectToScreen(x, y, 10, true)) << "behind the eye";
    // The answer is false, yet with the last argument true x still comes back within the screen's
    // width.
    EXPECT_GE(x, 0.0f);
    EXPECT_LE(x, 64.0f);
    x = 50, y = 0;
    EXPECT_FALSE(r.projectToScreen(x, y, -10, true)) << "off the side";
    // Unclamped, x would be 32 + 32 * 50 / 10 = 192, so it is held at the right edge.
    EXPECT_FLOAT_EQ(x, 64.0f);
}
