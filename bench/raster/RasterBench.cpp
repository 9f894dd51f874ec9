// Frames per second of a reference scene, about 20,000 textured, z-tested triangles of mixed sizes at
// 1024 x 768, drawn by our rasterizer and by Mesa's llvmpipe on one thread with the same states; then the
// two pictures of the same triangles over a texture of numbered texels, compared pixel by pixel: where
// each drew, and which texel each sampled there.
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/Goals.h"
#include "bench/common/SceneShapes.h"
#include "platform/RasterDevice.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTriangles = 20000;
constexpr int kTextureSize = 256;
constexpr double kSecondsPerRun = 1.0;
constexpr int kRounds = 3;  ///< ours and llvmpipe in turn; the best of each counts

// Mostly small triangles (model parts), some medium (structures) and a few large (terrain and sky).
std::vector<platform::TexturedVertex> makeScene() {
    std::vector<platform::TexturedVertex> v;
    bench::SceneRandom rng;
    for (int i = 0; i < kTriangles; ++i) {
        const auto [size, cx, cy] = bench::nextSceneSpot(rng, kWidth, kHeight);
        for (int k = 0; k < 3; ++k) {
            float x = cx + (rng.next() - 0.5f) * size, y = cy + (rng.next() - 0.5f) * size;
            x = x < 0 ? 0 : x > kWidth ? kWidth : x;
            y = y < 0 ? 0 : y > kHeight ? kHeight : y;
            float eye = 2.0f + rng.next() * 200.0f;
            float z = 1.0f - 2.0f / eye;  // near plane at 2
            v.push_back({x, y, z, 1.0f / eye, rng.next() * 4.0f, rng.next() * 4.0f});
        }
    }
    return v;
}

// 1-5-5-5 texels: a pattern with about one transparent texel in sixteen.
std::vector<uint16_t> makeTexels() {
    std::vector<uint16_t> t(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            uint16_t c =
                static_cast<uint16_t>(((x >> 3) & 0x1F) << 10 | ((y >> 3) & 0x1F) << 5 | ((x ^ y) & 0x1F));
            bool hole = ((x >> 2) & 3) == 0 && ((y >> 2) & 3) == 0;
            t[static_cast<size_t>(y * kTextureSize + x)] = hole ? c : static_cast<uint16_t>(c | 0x8000);
        }
    }
    return t;
}

struct Speed {
    double wallFps = 0.0;
    double cpuFps = 0.0;  ///< frames per second of process CPU time: fair on a busy machine
};

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Frame>
Speed framesPerSecond(Frame frame) {
    using Clock = std::chrono::steady_clock;
    frame();  // warm up
    int frames = 0;
    auto start = Clock::now();
    double cpuStart = processSeconds();
    double elapsed = 0.0;
    while (elapsed < kSecondsPerRun) {
        frame();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return {frames / elapsed, frames / (processSeconds() - cpuStart)};
}

/// Our rasterizer with the states of the scene: textured, z-tested, alpha test dropping transparent texels.
class OurRaster {
public:
    OurRaster() {
        device.setTargets(&colour, &depth);
        device.states().alphaTest = true;
        device.states().alphaFunc = platform::CompareFunc::Greater;
        device.stage().colourOp = platform::TextureOp::SelectArg1;
        device.stage().alphaOp = platform::TextureOp::SelectArg1;
    }
    OurRaster(const OurRaster&) = delete;
    OurRaster& operator=(const OurRaster&) = delete;

    void setTexture(const std::vector<uint16_t>& texels, int side) {
        texture = platform::Surface(side, side, platform::PixelFormat::rgb555());
        texture.pixels = texels;
        device.setTexture(&texture);
    }
    void draw(const std::vector<platform::TexturedVertex>& scene) {
        device.clear(0, 0, kWidth, kHeight,
                     platform::RasterDevice::kClearTarget | platform::RasterDevice::kClearDepth, 0, 1.0f);
        device.draw(platform::Primitive::TriangleList, scene.data(), static_cast<int>(scene.size()));
    }
    /// 5-6-5 pixels, top row first.
    const std::vector<uint16_t>& picture() const { return colour.pixels; }

private:
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::Surface texture;
    platform::RasterDevice device;
};

/// Mesa's llvmpipe through OSMesa (one thread, 5-6-5 colour, 16-bit depth) with the same states.
class MesaRaster {
public:
    MesaRaster() : buffer(static_cast<size_t>(kWidth) * kHeight) {
        context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (!context ||
            !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
            return;
        }
        open = true;
        std::fprintf(stderr, "GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        glDisable(GL_DITHER);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, kWidth, kHeight);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    ~MesaRaster() {
        if (open) {
            glDeleteTextures(1, &texture);
        }
        if (context) {
            OSMesaDestroyContext(context);
        }
    }
    MesaRaster(const MesaRaster&) = delete;
    MesaRaster& operator=(const MesaRaster&) = delete;

    bool ready() const { return open; }
    void setScene(const std::vector<platform::TexturedVertex>& scene) {
        positions.clear();
        uvs.clear();
        // Screen pixels to clip space, with our pixel centres at integer coordinates; w restores perspective.
        for (const platform::TexturedVertex& v : scene) {
            float w = 1.0f / v.rhw;
            float nx = (v.x + 0.5f) / kWidth * 2.0f - 1.0f, ny = 1.0f - (v.y + 0.5f) / kHeight * 2.0f;
            positions.insert(positions.end(), {nx * w, ny * w, (v.z * 2.0f - 1.0f) * w, w});
            uvs.insert(uvs.end(), {v.u, v.v});
        }
        count = static_cast<GLsizei>(scene.size());
        glVertexPointer(4, GL_FLOAT, 0, positions.data());
        glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
    }
    void setTexture(const std::vector<uint16_t>& texels, int side) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, side, side, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                     texels.data());
    }
    void draw() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glFinish();
    }
    /// 5-6-5 pixels, top row first (OpenGL's rows run bottom up).
    std::vector<uint16_t> picture() const {
        std::vector<uint16_t> rows(buffer.size());
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(kHeight - 1 - y) * kWidth, kWidth,
                        rows.begin() + static_cast<std::ptrdiff_t>(y) * kWidth);
        }
        return rows;
    }

private:
    OSMesaContext context = nullptr;
    bool open = false;
    std::vector<uint16_t> buffer;
    std::vector<float> positions;
    std::vector<float> uvs;
    GLsizei count = 0;
    GLuint texture = 0;
};

// The pictures are compared through a texture whose every texel names its own place: bit 14 set (so that
// no covered pixel is black), column in bits 7-13, row in bits 0-6, no transparent texel. A pixel's colour
// then tells which texel the rasterizer sampled there.
constexpr int kProbeSide = 128;

std::vector<uint16_t> makeProbeTexels() {
    std::vector<uint16_t> t(kProbeSide * kProbeSide);
    for (int y = 0; y < kProbeSide; ++y) {
        for (int x = 0; x < kProbeSide; ++x) {
            t[static_cast<size_t>(y * kProbeSide + x)] = static_cast<uint16_t>(0x8000 | 0x4000 | x << 7 | y);
        }
    }
    return t;
}

// The probe's depths at each triangle's corners: the scene's own (2 to 200 m apart within one small
// triangle, far more than any model's part), the first corner's at all three (no perspective to correct),
// or 15% farther at each further corner (a model's part seen from a few lengths away).
enum class ProbeDepth { Scene, Even, Near };

struct ProbeRun {
    ProbeDepth depth;
    const char* name;
};
constexpr ProbeRun kProbeRuns[] = {
    {ProbeDepth::Scene, "scene's depths"},
    {ProbeDepth::Even, "one depth a triangle"},
    {ProbeDepth::Near, "corners 15% apart"},
};

// Texture coordinates for the probe: two pixels a texel, pixel centres a quarter texel from the texels'
// edges, so that a pixel shows one texel whatever the rounding, not one of the dozens that the scene's own
// coordinates squeeze into it.
std::vector<platform::TexturedVertex> makeProbeScene(std::vector<platform::TexturedVertex> scene,
                                                     ProbeDepth depth) {
    for (size_t i = 0; i < scene.size(); ++i) {
        platform::TexturedVertex& v = scene[i];
        v.u = (v.x + 0.5f) / (2.0f * kProbeSide);
        v.v = (v.y + 0.5f) / (2.0f * kProbeSide);
        const float firstEye = 1.0f / scene[i - i % 3].rhw;
        const float eye = depth == ProbeDepth::Even   ? firstEye
                          : depth == ProbeDepth::Near ? firstEye * (1.0f + 0.15f * static_cast<float>(i % 3))
                                                      : 1.0f / v.rhw;
        v.z = 1.0f - 2.0f / eye;  // as the scene's
        v.rhw = 1.0f / eye;
    }
    return scene;
}

/// The probe texel a 5-6-5 pixel shows (the low bit of its green dropped), or -1 where nothing was drawn.
int probeTexel(uint16_t pixel) {
    if (pixel == 0) {
        return -1;
    }
    const int colour = (pixel >> 11) << 10 | ((pixel >> 6) & 0x1F) << 5 | (pixel & 0x1F);
    return colour & 0x3FFF;
}

/// How far apart two probe texels are, in texels along the farther axis, the texture repeating.
int texelDistance(int a, int b) {
    const auto wrapped = [](int d) {
        d = std::abs(d) % kProbeSide;
        return std::min(d, kProbeSide - d);
    };
    return std::max(wrapped((a >> 7) - (b >> 7)), wrapped((a & 0x7F) - (b & 0x7F)));
}

/// How two pictures of the probe texture agree, as shares of pixels in percent.
struct Agreement {
    double coverage = 0.0;    ///< drawn in both, of the pixels drawn in either
    double sameTexel = 0.0;   ///< of the pixels drawn in both
    double withinOne = 0.0;   ///< at most one texel apart, of the pixels drawn in both
    double withinFour = 0.0;  ///< at most four texels apart
};

Agreement compare(const std::vector<uint16_t>& ours, const std::vector<uint16_t>& theirs) {
    long either = 0, both = 0, same = 0, one = 0, four = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const int a = probeTexel(ours[i]), b = probeTexel(theirs[i]);
        either += a >= 0 || b >= 0;
        if (a < 0 || b < 0) {
            continue;
        }
        ++both;
        const int d = texelDistance(a, b);
        same += d == 0;
        one += d <= 1;
        four += d <= 4;
    }
    const auto percent = [](long part, long whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
    return {percent(both, either), percent(same, both), percent(one, both), percent(four, both)};
}

}  // namespace

int main(int argc, char** argv) {
    // "ours" as the argument times only our rasterizer (for profiling).
    bool oursOnly = argc > 1 && std::string(argv[1]) == "ours";
    // Mesa reads these when it starts its driver: llvmpipe on one thread.
    setenv("LP_NUM_THREADS", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    std::vector<platform::TexturedVertex> scene = makeScene();
    std::vector<uint16_t> texels = makeTexels();
    double area = 0.0;
    for (size_t i = 0; i + 2 < scene.size(); i += 3) {
        const platform::TexturedVertex &a = scene[i], &b = scene[i + 1], &c = scene[i + 2];
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    OurRaster our;
    our.setTexture(texels, kTextureSize);
    std::optional<MesaRaster> mesa;
    if (!oursOnly) {
        mesa.emplace();
        if (mesa->ready()) {
            mesa->setScene(scene);
            mesa->setTexture(texels, kTextureSize);
        } else {
            mesa.reset();
        }
    }
    const auto faster = [](Speed a, Speed b) {
        return Speed{std::max(a.wallFps, b.wallFps), std::max(a.cpuFps, b.cpuFps)};
    };
    Speed ourSpeed;
    Speed mesaSpeed;
    for (int round = 0; round < kRounds; ++round) {
        ourSpeed = faster(ourSpeed, framesPerSecond([&] { our.draw(scene); }));
        if (mesa) {
            mesaSpeed = faster(mesaSpeed, framesPerSecond([&] { mesa->draw(); }));
        }
    }
    std::vector<Agreement> agreements;  // one for each of kProbeRuns
    if (mesa) {
        const std::vector<uint16_t> probe = makeProbeTexels();
        our.setTexture(probe, kProbeSide);
        mesa->setTexture(probe, kProbeSide);
        for (const ProbeRun& run : kProbeRuns) {
            const std::vector<platform::TexturedVertex> probeScene = makeProbeScene(scene, run.depth);
            our.draw(probeScene);
            mesa->setScene(probeScene);
            mesa->draw();
            agreements.push_back(compare(our.picture(), mesa->picture()));
        }
    }
    std::printf("scene: %d textured z-tested triangles at %d x %d, covering the screen %.1f times\n",
                kTriangles, kWidth, kHeight, area / (kWidth * kHeight));
    std::printf("frames per second (by wall clock / by CPU time):\n");
    std::printf("velmora rasterizer: %.1f / %.1f fps\n", ourSpeed.wallFps, ourSpeed.cpuFps);
    std::printf("llvmpipe, 1 thread: %.1f / %.1f fps\n", mesaSpeed.wallFps, mesaSpeed.cpuFps);
    if (mesaSpeed.wallFps > 0.0 && mesaSpeed.cpuFps > 0.0) {
        std::printf("ratio: %.2f / %.2f\n", ourSpeed.wallFps / mesaSpeed.wallFps,
                    ourSpeed.cpuFps / mesaSpeed.cpuFps);
    }
    // Ours divides for perspective at every 16th pixel of a row and steps texture coordinates linearly
    // between, where llvmpipe divides at every pixel; the texels the two sample differ by that much.
    // Ours divides for perspective at every 16th pixel of a row and steps texture coordinates linearly
    // between, where llvmpipe divides at every pixel: the texels the two sample drift apart as far as the
    // depth changes across a triangle.
    if (!agreements.empty()) {
        std::printf(
            "pictures of a texture of numbered texels, ours against llvmpipe's: pixels drawn by both of\n"
            "those drawn by either; of those, the same texel / at most 1 texel apart / at most 4:\n");
        for (size_t i = 0; i < agreements.size(); ++i) {
            const Agreement& a = agreements[i];
            std::printf("  %-21s %.3f%%; %.2f%% / %.3f%% / %.3f%%\n", kProbeRuns[i].name, a.coverage,
                        a.sameTexel, a.withinOne, a.withinFour);
        }
    }
    const auto figure = [&](size_t run, double Agreement::*share) {
        return run < agreements.size() ? std::optional(agreements[run].*share) : std::nullopt;
    };
    const auto measured = [](double fps) { return fps > 0.0 ? std::optional<double>(fps) : std::nullopt; };
    bench::printGoals({
        {"goal: raster_scene = %.3f fps, target >= 60", ourSpeed.wallFps},
        {"goal: raster_scene_to_llvmpipe = %.3f x, target >= 1",
         bench::ratio(ourSpeed.wallFps, measured(mesaSpeed.wallFps))},
        // Ours snaps corners to a 16th of a pixel, llvmpipe to a 256th: a pixel centre that close to an
        // edge may go either way.
        {"goal: coverage_agreement_with_llvmpipe = %.3f %, target >= 99.5", figure(0, &Agreement::coverage)},
        {"goal: texels_as_llvmpipe_without_perspective = %.3f %, target >= 99.9",
         figure(1, &Agreement::sameTexel)},
        {"goal: texels_within_one_of_llvmpipe_corners_15_percent_apart = %.3f %, target >= 99.5",
         figure(2, &Agreement::withinOne)},
    });
    return 0;
}
