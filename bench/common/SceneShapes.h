#pragma once

// The reference scene's triangle spots, shared by the frame and rasterizer benchmarks so that both draw
// the same mix of sizes from the same sequence.

#include <cstdint>

namespace bench {

/// The scene's own small generator: the same scene on every run and machine.
struct SceneRandom {
    uint32_t s = 12345;
    float next() {
        s = s * 1103515245u + 12345u;
        return static_cast<float>((s >> 8) & 0xFFFF) / 65535.0f;
    }
};

/// Where a triangle lands on the screen and about how large it is there, in pixels.
struct SceneSpot {
    float size;
    float cx;
    float cy;
};

/// Mostly small triangles (model parts), some medium (structures) and a few large (terrain and sky).
inline SceneSpot nextSceneSpot(SceneRandom& rng, int width, int height) {
    const float pick = rng.next();
    const float size = pick < 0.75f   ? 3.0f + rng.next() * 10.0f
                       : pick < 0.97f ? 15.0f + rng.next() * 40.0f
                                      : 80.0f + rng.next() * 160.0f;
    const float cx = rng.next() * static_cast<float>(width);
    const float cy = rng.next() * static_cast<float>(height);
    return {size, cx, cy};
}

}  // namespace bench
