// Frames per second of a reference scene, about 20,000 textured, z-tested triangles of mixed sizes at
// 1024 x 768, drawn by our rasterizer and by Mesa's llvmpipe on one thread with the same states.
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
constexpr double kSecondsPerRun = 3.0;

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

Speed ours(const std::vector<platform::TexturedVertex>& scene, const std::vector<uint16_t>& texels) {
    platform::Surface colour(kWidth, kHeight), depth(kWidth, kHeight);
    platform::Surface texture(kTextureSize, kTextureSize, platform::PixelFormat::rgb555());
    texture.pixels = texels;
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    device.setTexture(&texture);
    device.states().alphaTest = true;
    device.states().alphaFunc = platform::CompareFunc::Greater;
    device.stage().colourOp = platform::TextureOp::SelectArg1;
    device.stage().alphaOp = platform::TextureOp::SelectArg1;
    return framesPerSecond([&] {
        device.clear(0, 0, kWidth, kHeight,
                     platform::RasterDevice::kClearTarget | platform::RasterDevice::kClearDepth, 0, 1.0f);
        device.draw(platform::Primitive::TriangleList, scene.data(), static_cast<int>(scene.size()));
    });
}

Speed llvmpipe(const std::vector<platform::TexturedVertex>& scene, const std::vector<uint16_t>& texels) {
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    if (!context) {
        return {};
    }
    std::vector<uint16_t> buffer(static_cast<size_t>(kWidth) * kHeight);
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
        OSMesaDestroyContext(context);
        return {};
    }
    std::fprintf(stderr, "GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Screen pixels to clip space, with our pixel centres at integer coordinates; w restores perspective.
    std::vector<float> positions, uvs;
    for (const platform::TexturedVertex& v : scene) {
        float w = 1.0f / v.rhw;
        float nx = (v.x + 0.5f) / kWidth * 2.0f - 1.0f, ny = 1.0f - (v.y + 0.5f) / kHeight * 2.0f;
        positions.insert(positions.end(), {nx * w, ny * w, (v.z * 2.0f - 1.0f) * w, w});
        uvs.insert(uvs.end(), {v.u, v.v});
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, kTextureSize, kTextureSize, 0, GL_BGRA,
                 GL_UNSIGNED_SHORT_1_5_5_5_REV, texels.data());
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
    glVertexPointer(4, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
    Speed fps = framesPerSecond([&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scene.size()));
        glFinish();
    });
    glDeleteTextures(1, &texture);
    OSMesaDestroyContext(context);
    return fps;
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
    Speed our = ours(scene, texels);
    Speed mesa = oursOnly ? Speed{} : llvmpipe(scene, texels);
    std::printf("scene: %d textured z-tested triangles at %d x %d, covering the screen %.1f times\n",
                kTriangles, kWidth, kHeight, area / (kWidth * kHeight));
    std::printf("frames per second (by wall clock / by CPU time):\n");
    std::printf("velmora rasterizer: %.1f / %.1f fps\n", our.wallFps, our.cpuFps);
    std::printf("llvmpipe, 1 thread: %.1f / %.1f fps\n", mesa.wallFps, mesa.cpuFps);
    if (mesa.wallFps > 0.0 && mesa.cpuFps > 0.0) {
        std::printf("ratio: %.2f / %.2f\n", our.wallFps / mesa.wallFps, our.cpuFps / mesa.cpuFps);
    }
    const auto measured = [](double fps) { return fps > 0.0 ? std::optional<double>(fps) : std::nullopt; };
    bench::printGoals({
        {"reference_frame", our.wallFps, "fps", bench::Compare::AtLeast, 60},
        {"reference_frame_to_llvmpipe", bench::ratio(our.wallFps, measured(mesa.wallFps)), "x",
         bench::Compare::AtLeast, 1},
    });
    return 0;
}
