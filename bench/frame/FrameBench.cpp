// Frames per second of the renderer's reference scene, about 20,000 textured, z-tested triangles of mixed
// sizes at 1024 x 768 handed in as 3-D polygons, with linear fog and 20% of them translucent (queued,
// sorted back to front and blended at the frame end), against the same frame opaque and without fog.
// The translucent queue holds about 4,900 textured triangles a frame and drops what does not fit, so the
// scene's share of translucent ones stays inside it; each run checks that its frame drew as many polygons
// as the same frame drawn opaque.
// Each triangle stands for a model: it is handed in as a one-triangle fan with the clip flag that the
// models take from their bounding-box test, clear when all its corners lie inside the view volume (the
// fast path) and set when it reaches past an edge (clipped). Translucent ones take the careful path
// whatever the flag, as the pipeline requires, so that they are queued one by one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/common/BenchmarkRun.h"
#include "bench/common/SceneShapes.h"
#include "engine/Picture.h"
#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTriangles = 20000;
constexpr int kTextureSide = 256;
constexpr float kFov = 60.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 400.0f;
constexpr float kTranslucentShare = 0.2f;

struct Triangle {
    float points[9];
    float uvs[6];
    bool translucent;
    bool inView;  ///< wholly inside the view volume
};

/// Mostly small triangles (model parts), some medium (structures) and a few large (terrain), placed so
/// that each lands at the screen size it is drawn at, at a depth between 2 and 200 m.
std::vector<Triangle> makeScene(Renderer3D& r) {
    const Renderer3D::Projection p = r.projection();
    std::vector<Triangle> scene;
    bench::SceneRandom rng;
    for (int i = 0; i < kTriangles; ++i) {
        const auto [size, cx, cy] = bench::nextSceneSpot(rng, kWidth, kHeight);
        Triangle t{};
        for (int k = 0; k < 3; ++k) {
            const float sx = cx + (rng.next() - 0.5f) * size, sy = cy + (rng.next() - 0.5f) * size;
            const float depth = 2.0f + rng.next() * 198.0f;
            t.points[3 * k] = (sx - p.centreX) / p.halfWidth * depth / p.xScale;
            t.points[3 * k + 1] = -(sy - p.centreY) / p.halfHeight * depth / p.yScale;
            t.points[3 * k + 2] = -depth;
            t.uvs[2 * k] = rng.next() * 4.0f;
            t.uvs[2 * k + 1] = rng.next() * 4.0f;
        }
        t.translucent = rng.next() < kTranslucentShare;
        t.inView = true;
        for (int k = 0; k < 3; ++k) {
            const float* p3 = t.points + 3 * k;
            t.inView = t.inView && r.frustumTest(p3[0], p3[1], p3[2], 0.0f, 0.0f, 0.0f) == 1;
        }
        scene.push_back(t);
    }
    return scene;
}

/// The texture: a pattern with one transparent texel in sixteen.
platform::Surface makeTexels() {
    platform::Surface t(kTextureSide, kTextureSide, platform::PixelFormat::rgb555());
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const auto c =
                static_cast<uint16_t>(((x >> 3) & 0x1F) << 10 | ((y >> 3) & 0x1F) << 5 | ((x ^ y) & 0x1F));
            const bool hole = ((x >> 2) & 3) == 0 && ((y >> 2) & 3) == 0;
            t.at(x, y) = hole ? c : static_cast<uint16_t>(c | 0x8000);
        }
    }
    return t;
}

void frame(benchmark::State& state, bool fog, bool translucency) {
    platform::Surface colour(kWidth, kHeight), depth(kWidth, kHeight);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    renderer.setProjection(0, 0, kWidth, kHeight, kFov, kNear, kFar);
    renderer.cullBackFaces = false;  // the triangles face either way
    const std::vector<Triangle> scene = makeScene(renderer);
    const platform::Surface texels = makeTexels();
    Picture handle;  // stands for the texture; its texels are bound directly
    renderer.setFogColour(0.6f, 0.62f, 0.65f);
    renderer.setFogRange(20.0f, 220.0f);
    renderer.setFogEnabled(fog);
    // Draws one frame; answers the polygons the device was given for it.
    const auto drawFrame = [&](bool withTranslucency) {
        const uint64_t before = device.drawCalls();
        renderer.beginFrame();
        device.clear(0, 0, kWidth, kHeight, platform::RasterDevice::kClearTarget, 0, 1.0f);
        renderer.loadIdentity();
        renderer.bindTexture(&handle, &texels);
        for (const Triangle& t : scene) {
            renderer.setAlpha(withTranslucency && t.translucent ? 0.5f : 1.0f);
            renderer.drawTexturedFan(!t.inView, 1, t.points, t.uvs);
        }
        renderer.endFrame();
        return device.drawCalls() - before;
    };
    for (auto _ : state) {
        drawFrame(translucency);
    }
    // Each triangle reaches the device as one polygon whether drawn at once or from the queue, so a frame
    // that drew fewer than its opaque twin lost translucent ones (its goal line says by how much).
    const uint64_t drawn = drawFrame(translucency);
    const uint64_t opaque = drawFrame(false);
    state.counters["drawn%"] = 100.0 * static_cast<double>(drawn) / static_cast<double>(opaque);
    state.counters["translucent"] = static_cast<double>(
        std::count_if(scene.begin(), scene.end(), [](const Triangle& t) { return t.translucent; }));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["inView%"] = 100.0 *
                                static_cast<double>(std::count_if(
                                    scene.begin(), scene.end(), [](const Triangle& t) { return t.inView; })) /
                                static_cast<double>(scene.size());
}

void FogAndTwentyPercentTranslucent(benchmark::State& state) {
    frame(state, true, true);
}
void FogOnly(benchmark::State& state) {
    frame(state, true, false);
}
void TranslucencyOnly(benchmark::State& state) {
    frame(state, false, true);
}
void OpaqueWithoutFog(benchmark::State& state) {
    frame(state, false, false);
}

BENCHMARK(FogAndTwentyPercentTranslucent)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(FogOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(TranslucencyOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(OpaqueWithoutFog)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        return std::vector<bench::Goal>{
            {"goal: reference_frame = %.3f fps, target >= 60",
             bench::ratio(1.0, m.secondsPerIteration("FogAndTwentyPercentTranslucent"))},
            {"goal: reference_frame_polygons_drawn_to_opaque = %.3f %, target >= 100",
             m.counter("FogAndTwentyPercentTranslucent", "drawn%")},
        };
    });
}
