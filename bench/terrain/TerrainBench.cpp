// The battle's ground on the largest map (250 x 250 tiles), built from tile codes through the map's own
// build: rolling hills, woods on about 30% of the ground, scattered trees, wheat fields, marsh and ponds,
// paved roads along x and dirt roads along y that cross and join. Both terrain passes alone at 1024 x 768 on
// the headless device, the eye over the middle: viewpoint level 2 with an unlimited horizon, level 3 (the
// heaviest), and level 2 under horizon 4 (far blocks as coarse fans); then loading the ground's textures,
// large and under snow, from the generated pictures. Unpinned it measures the whole machine; with
// --pinned (run under taskset on one CPU) one core.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/Goals.h"
#include "bench/common/MedianTiming.h"
#include "bench/terrain/MesaReplay.h"
#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/SceneTextures.h"
#include "scene/TerrainPass.h"

namespace {

// Both surfaces, the clear and the Mesa replay take their size from these two, which lets the
// pictures be compared pixel by pixel.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 7;
constexpr int kFramesPerRound = 10;
constexpr int kLoadRounds = 5;
constexpr int32_t kTiles = kMaxMapTiles;

/// The map record's straight road codes and a paved crossing.
constexpr int32_t kDirtAlongY = 45;
constexpr int32_t kPavedAlongX = 97;
constexpr int32_t kPavedCrossing = 137;

// Unsigned arithmetic wraps without undefined behaviour, and the result depends on nothing but x
// and y, so the map comes out the same on every run.
uint32_t tileHash(int32_t x, int32_t y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

/// Smooth noise in [0, 1) over a lattice of the given spacing in tiles.
double patchNoise(int32_t x, int32_t y, int32_t spacing, uint32_t seed) {
    // The casts below truncate toward zero, which matches rounding down only for coordinates of
    // zero or more, as the map's loops supply. With spacing 9, x = 12 gives fx = 1.33, x0 = 1 and
    // tx = 0.33.
    const double fx = static_cast<double>(x) / spacing, fy = static_cast<double>(y) / spacing;
    const auto x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
    const double tx = fx - x0, ty = fy - y0;
    const auto value = [&](int32_t a, int32_t b) {
        // The seed shifts the first hash input. The seeds used here (1, 2, 3 and 5) differ by less
        // than 31, so two of them never share an input for the same b, and their patterns stay
        // separate.
        return (tileHash(a * 31 + static_cast<int32_t>(seed), b) % 1000) / 1000.0;
    };
    // Blends along x on the two lattice rows, then along y between them. At tx = 0.33 the left
    // corner weighs 0.67 and the right one 0.33, so neighbouring cells meet without a jump.
    const double low = value(x0, y0) * (1.0 - tx) + value(x0 + 1, y0) * tx;
    const double high = value(x0, y0 + 1) * (1.0 - tx) + value(x0 + 1, y0 + 1) * tx;
    return low * (1.0 - ty) + high * ty;
}

int32_t groundCodeOf(int32_t x, int32_t y) {
    // The first test that passes decides the tile, so woods win over water, marsh and wheat.
    // Because the noise is smooth, the band from 0.53 to 0.58 tends to put scattered trees along
    // the edges of woods: 0.60 is woods, 0.55 scattered trees, and 0.50 goes on to the later
    // tests.
    const double trees = patchNoise(x, y, 9, 1);
    if (trees > 0.58) {
        return terrain::kWoods;
    }
    if (trees > 0.53) {
        return terrain::kScatteredTrees;
    }
    if (patchNoise(x, y, 7, 2) > 0.82) {
        return terrain::kWater;
    }
    if (patchNoise(x, y, 8, 5) > 0.84) {
        return terrain::kMarsh;
    }
    if (patchNoise(x, y, 11, 3) > 0.68) {
        return terrain::kWheatField;
    }
    return terrain::kOpenGround;
}

// Fills heights, ground and overlay codes for the whole grid first, since the build at the end
// works from them.
void buildMap(Battlefield& map) {
    map.allocateGrids(kTiles, kTiles);
    for (int32_t x = 0; x < kTiles; ++x) {
        for (int32_t y = 0; y < kTiles; ++y) {
            // The sum stays between 4 and 32, and rounding to steps of 2.5 keeps heights within 5
            // and 32.5. At tile (0, 0) both waves are zero, so 18 becomes 7.2 steps, rounded to 7,
            // which is 17.5.
            const double hill =
                18.0 + 10.0 * std::sin(x * 0.09) * std::cos(y * 0.07) + 4.0 * std::sin(x * 0.23 + y * 0.19);
            map.tileHeights.cellsAs<float>()[x * kTiles + y] =
                static_cast<float>(std::round(hill / 2.5) * 2.5);
            MapTile& tile = *map.tileAt(x, y);
            // Paved rows lie at y = 11, 34, 57 and so on, dirt columns at x = 5, 22, 39 and so on;
            // the first crossing is tile (5, 11).
            const bool alongX = y % 23 == 11, alongY = x % 17 == 5;
            // Road tiles take open ground whatever the noise says, so no road runs through woods
            // or water.
            tile.groundCode =
                static_cast<uint8_t>(alongX || alongY ? terrain::kOpenGround : groundCodeOf(x, y));
            tile.overlayCode = static_cast<uint8_t>(alongX && alongY ? kPavedCrossing
                                                    : alongX         ? kPavedAlongX
                                                    : alongY         ? kDirtAlongY
                                                                     : 0);
        }
    }
    map.buildFromTileCodes(true);
}

/// Textures from the program folder's generated pictures.
class FolderPictures : public MapPictureSource {
public:
    // On success the caller receives ownership of the picture. On failure the unique_ptr frees it
    // and the caller gets null.
    MapTexture* texture(int32_t number) override {
        auto picture = std::make_unique<Picture>();
        picture->keepUnregistered();
        return picture->load(PictureKind::kTexture, number, 0) ? picture.release() : nullptr;
    }
    MapTexture* sharperTexture(int32_t number) override { return texture(number); }
};

}  // namespace

int main(int argc, char** argv) {
    const bool pinned = argc > 1 && std::strcmp(argv[1], "--pinned") == 0;
    // Mesa reads these when it starts its driver: llvmpipe on one thread.
    setenv("LP_NUM_THREADS", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    Renderer3D::setInstance(&renderer);
    PictureCache cache;
    cache.init();
    cache.setFolder(VELMORA_PROGRAM_DIR);
    Battlefield map;
    buildMap(map);
    FolderPictures pictures;

    TextureChoice summer;
    summer.season = 1;
    loadGroundTextures(map, pictures, summer);
    int32_t loaded = 0;
    // Slots without a texture are null and are left out of the printed count.
    for (const MapTexture* t : map.scene.pictures.terrainTextures) {
        loaded += t != nullptr ? 1 : 0;
    }

    FrameInput input;
    input.screenWidth = kWidth;
    input.frameMs = 16;
    input.framesPerSecond = 60.0f;
    // Runs once before a measurement, so moving the camera and finding the blocks in view stay out
    // of the frame times. The camera is updated before the blocks, which depend on where it looks.
    const auto viewAt = [&](int32_t level, int32_t horizon) {
        map.cameras[0] = {map.widthMetres * 0.5f, map.heightMetres * 0.5f, 0.6f, level};
        // Matching the previous level to the new one keeps the camera update from seeing a change
        // of level.
        map.previousViewpointLevel = level;
        SceneOptions options;
        options.bytes[SceneOptions::kHorizon] = static_cast<uint8_t>(horizon);
        renderer.loadIdentity();
        updateCamera(map, renderer, nullptr, options, input);
        invalidateViewTiles(map);
        updateBlocksInView(map, renderer);
        return terrainViewOf(map, kWidth, options.horizon(), options.treeDisplay());
    };
    const GroundLook look{false, 1};
    const auto ground = [&](const TerrainView& view) {
        renderer.beginFrame();
        drawShadedTerrain(map, renderer, view);
        drawTerrainDetail(map, renderer, view, look);
        renderer.endFrame();
    };
    const auto groundFrames = [&](int32_t level, int32_t horizon) {
        const TerrainView view = viewAt(level, horizon);
        return benchcommon::medianSecondsPer(kRounds, kFramesPerRound, [&] { ground(view); });
    };
    const double level2 = groundFrames(2, 0);
    const double level3 = groundFrames(3, 0);
    const double horizon4 = groundFrames(2, 4);

    // The level-2 frame's device stream, drawn again by our device and by llvmpipe, each on one thread.
    std::vector<platform::RasterDevice::TracedDraw> stream;
    // Worked out before the trace is switched on, so the stream holds just the calls of the two
    // terrain passes.
    const TerrainView level2View = viewAt(2, 0);
    device.setTrace(&stream);
    ground(level2View);
    device.setTrace(nullptr);
    const auto replayOurs = [&] {
        // Depth left from the previous repetition would otherwise affect the next one. Mesa's draw
        // clears too, so both sides are timed on the same work.
        device.clear(0, 0, kWidth, kHeight,
                     platform::RasterDevice::kClearTarget | platform::RasterDevice::kClearDepth, 0, 1.0f);
        device.replay(stream);
    };
    const double ourStream = benchcommon::medianSecondsPer(kRounds, kFramesPerRound, replayOurs);
    bench::MesaReplay mesa(kWidth, kHeight);
    mesa.prepare(stream);
    const double mesaStream = mesa.ready() ? benchcommon::medianSecondsPer(kRounds, kFramesPerRound, [&] { mesa.draw(); }) : 0.0;
    double alike = 0.0;
    if (mesa.ready()) {
        // Leaves our replay in the colour surface, to be compared with the picture from Mesa's
        // last timed draw.
        replayOurs();
        const std::vector<uint16_t> theirs = mesa.picture();
        alike = bench::percentWithinOneStep(colour.pixels, theirs);
    }

    TextureChoice snow;
    snow.groundCondition = 7;
    snow.season = 3;
    snow.largeTextures = true;
    const double load = benchcommon::medianSecondsPer(kLoadRounds, 1, [&] {
        // Releasing first makes every round load from nothing, and its cost counts in the load
        // time. The first round drops the summer textures the recorded stream refers to, so the
        // replays have to come before this.
        map.releasePictures();
        loadGroundTextures(map, pictures, snow);
    });

    std::printf(
        "%d terrain slots in use; ground frame %.3f ms at level 2, %.3f ms at level 3, %.3f ms under horizon "
        "4;"
        " textures (large, snow) %.1f ms (%s)\n",
        loaded, level2 * 1e3, level3 * 1e3, horizon4 * 1e3, load * 1e3,
        pinned ? "one core" : "whole machine");
    if (mesa.ready()) {
        std::printf(
            "the level-2 frame's stream of %zu draw calls replayed: ours %.3f ms, llvmpipe (1 thread) %.3f "
            "ms; "
            "%.2f%% of pixels within one step a channel of llvmpipe's\n",
            stream.size(), ourStream * 1e3, mesaStream * 1e3, alike);
    }
    // Turns seconds per frame into frames per second, 0.0125 s giving 80. Unpinned runs yield no
    // value, as their times don't describe one core.
    const auto perCore = [&](double seconds) {
        return pinned ? std::optional<double>(1.0 / seconds) : std::nullopt;
    };
    // The llvmpipe ratio is its time over ours, so 12 ms against 5 ms gives 2.4 x. It has no value
    // when Mesa could not start.
    bench::printGoals({
        {"goal: terrain_frame_level2_one_core = %.1f fps, target >= 60", perCore(level2)},
        {"goal: terrain_frame_level3_one_core = %.1f fps, target >= 45", perCore(level3)},
        {"goal: terrain_frame_level2_horizon4_one_core = %.1f fps, target >= 90", perCore(horizon4)},
        {"goal: terrain_stream_to_llvmpipe_one_thread = %.2f x, target >= 2",
         mesa.ready() ? std::optional<double>(mesaStream / ourStream) : std::nullopt},
        {"goal: load_textures_largest_map = %.1f ms, target <= 500", load * 1e3},
    });
    map.releasePictures();
    // The instance points at a local of main, so it is cleared before that renderer is destroyed.
    Renderer3D::setInstance(nullptr);
    return 0;
}
