// Small scenes drawn through the whole pipeline and compared, pixel for pixel, with reference images that
// this code made and that were checked by eye. Set VELMORA_UPDATE_REFERENCES=1 to write them again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/Renderer3D.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "support/Ppm.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;

std::vector<unsigned char> toRgb(const platform::Surface& s) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            uint32_t c = platform::unpackPixel(s.format, s.at(x, y));
            rgb.insert(rgb.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(c)});
        }
    }
    return rgb;
}

// A 32 x 32 1-5-5-5 texture: checks with a dark border and a transparent hole in the middle.
platform::Surface crateTexture() {
    platform::Surface t(32, 32, platform::PixelFormat::rgb555());
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool border = x < 2 || y < 2 || x > 29 || y > 29;
            bool check = ((x / 8) + (y / 8)) % 2 == 0;
            uint16_t c = border ? 0x2108 : check ? 0x7E60 : 0x4DA9;
            bool hole = x >= 13 && x < 19 && y >= 13 && y < 19;
            t.at(x, y) = hole ? 0 : static_cast<uint16_t>(c | 0x8000);
        }
    }
    return t;
}

class Scene {
public:
    Scene() : colour(kWidth, kHeight), depth(kWidth, kHeight), renderer(device) {
        device.setTargets(&colour, &depth);
        renderer.init();
        renderer.setProjection(0, 0, kWidth, kHeight, 70.0f, 0.5f, 50.0f);
        device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget,
                     platform::packPixel(colour.format, 40, 60, 90), 1.0f);
        renderer.beginFrame();
    }
    void finish() { renderer.endFrame(); }

    platform::Surface colour;
    platform::Surface depth;
    platform::RasterDevice device;
    Renderer3D renderer;
};

// Six faces of a unit cube around the origin, each a textured quad wound to face outward.
void drawCube(Renderer3D& r, const platform::Surface& texture, const void* handle) {
    static const float faces[6][4][3] = {{{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
                                         {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
                                         {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}},
                                         {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
                                         {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}},
                                         {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}};
    static const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    r.bindTexture(static_cast<const Picture*>(handle), &texture);
    for (const auto& face : faces) {
        r.drawTexturedQuadFromArrays(&face[0][0], uv);
    }
}

void compareWithReference(const platform::Surface& image, const std::string& name) {
    const std::string path = std::string(VELMORA_TEST_DATA) + "/raster/" + name + ".ppm";
    std::vector<unsigned char> actual = toRgb(image);
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        support::writePpm(path, image.width, image.height, actual);
    }
    int w = 0, h = 0;
    std::vector<unsigned char> expected;
    ASSERT_TRUE(support::readPpm(path, w, h, expected)) << path;
    if (w != image.width || h != image.height || expected != actual) {
        std::string failed = std::string(VELMORA_BINARY_DIR) + "/" + name + "-actual.ppm";
        support::writePpm(failed, image.width, image.height, actual);
        FAIL() << name << " differs from its reference; this run's image is " << failed;
    }
}

}  // namespace

TEST(Renderer3DImage, TexturedDepthTestedCubes) {
    Scene s;
    Renderer3D& r = s.renderer;
    platform::Surface texture = crateTexture();
    int handle = 0;
    r.lookAt(3.0f, -5.0f, 2.5f, 0.4f, 0, 0, 0, 0, 1);
    r.standardWinding = false;  // the cube's faces are wound counter-clockwise seen from outside
    r.pushMatrix();
    r.rotateZ(25.0f);
    drawCube(r, texture, &handle);
    r.popMatrix();
    // A second cube pushed into the first: the depth test cuts their faces where they meet.
    r.pushMatrix();
    r.translate(1.2f, 0.6f, 0.3f);
    r.rotateXY(30.0f, 20.0f);
    r.scale(0.7f, 0.7f, 0.7f);
    drawCube(r, texture, &handle);
    r.popMatrix();
    s.finish();
    compareWithReference(s.colour, "cubes");
}

TEST(Renderer3DImage, OverlappingTranslucentQuads) {
    Scene s;
    Renderer3D& r = s.renderer;
    r.cullBackFaces = false;
    r.lookAt(0, -6, 0, 0, 0, 0, 0, 0, 1);
    // An opaque bar behind everything, then three half-transparent quads handed in nearest first: the
    // frame end sorts them so that the farthest is blended first.
    r.setColour(0.9f, 0.9f, 0.9f);
    r.drawQuad(-4, 3, -0.4f, 4, 3, -0.4f, 4, 3, 0.4f, -4, 3, 0.4f);
    struct Quad {
        float x, y, z, r, g, b;
    };
    const Quad quads[] = {{0.8f, -1.0f, -0.6f, 0.1f, 0.3f, 1.0f},
                          {0.0f, 0.0f, 0.0f, 0.1f, 1.0f, 0.2f},
                          {-0.8f, 1.0f, 0.6f, 1.0f, 0.2f, 0.1f}};
    for (const Quad& q : quads) {
        r.setColour(q.r, q.g, q.b);
        r.setAlpha(0.5f);
        r.drawQuad(q.x - 1.2f, q.y, q.z - 1.2f, q.x + 1.2f, q.y, q.z - 1.2f, q.x + 1.2f, q.y, q.z + 1.2f,
                   q.x - 1.2f, q.y, q.z + 1.2f);
    }
    r.setAlpha(1.0f);
    s.finish();
    compareWithReference(s.colour, "translucent");
}

TEST(Renderer3DImage, FanClippedByTheScreenEdgesAndTheNearPlane) {
    Scene s;
    Renderer3D& r = s.renderer;
    platform::Surface texture = crateTexture();
    int handle = 0;
    r.cullBackFaces = false;
    // A ground disc from under the eye out to 12 m: the near plane cuts it at the bottom of the screen and
    // the sides cut it left and right.
    r.lookAt(0, 0, 1.2f, 0, 6, 0.2f, 0, 0, 1);
    constexpr int kSegments = 24;
    std::vector<float> points{0, 3, 0};
    std::vector<float> uvs{0.5f, 0.5f};
    for (int i = 0; i <= kSegments; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / kSegments;
        points.insert(points.end(), {9.0f * std::cos(a), 3.0f + 9.0f * std::sin(a), 0.0f});
        uvs.insert(uvs.end(), {0.5f + 2.0f * std::cos(a), 0.5f + 2.0f * std::sin(a)});
    }
    r.bindTexture(reinterpret_cast<const Picture*>(&handle), &texture);
    r.drawTexturedFan(true, kSegments, points.data(), uvs.data());
    // A flat fan standing in the view, crossing its top edge.
    r.setColour(0.9f, 0.6f, 0.2f);
    std::vector<float> post{0, 7, 0.5f};
    for (int i = 0; i <= 6; ++i) {
        float a = static_cast<float>(i) * 3.14159265f / 6.0f;
        post.insert(post.end(), {-2.0f + 1.5f * std::cos(a), 7.0f, 0.5f + 5.0f * std::sin(a)});
    }
    r.drawFan(true, 6, post.data());
    s.finish();
    compareWithReference(s.colour, "clipped-fan");
}
