// The scene's frame on the largest battle map (250 x 250 tiles) with 300 buildings, 40 km of walls and
// hedges, 400 craters and 200 units, at 1024 x 768 on the headless device, level 2, the camera over the
// map's middle; the terrain pass is not built yet, so the frame is drawn without its ground. The units are
// bench kinds that draw about a man's triangles (three men a squad) or a vehicle model's by their size.
// Also the unit pass's own time (its units drawing nothing), the blocks in view after an invalidation and a
// pick pair. Unpinned it measures the whole machine; with --pinned (run under taskset on one CPU) one core.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "battle/Battle.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/common/Goals.h"
#include "engine/Renderer3D.h"
#include "map/GroundMark.h"
#include "map/LinearObstacle.h"
#include "map/MapObjectList.h"
#include "map/Structure.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "scene/SceneFrame.h"
#include "scene/UnitPass.h"
#include "units/Unit.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 7;
constexpr int kFramesPerRound = 10;
constexpr int32_t kBuildings = 300;
constexpr int32_t kSegments = 2000;  ///< 20 m each: 40 km
constexpr int32_t kCraters = 400;
constexpr int32_t kUnits = 200;

bool unitsDraw = true;

/// Triangles of one figure by its screen size, as the soldier figures' levels of detail give them.
int32_t figureTriangles(float size) {
    return size > 0.5f ? 360 : size > 0.25f ? 195 : size > 0.12f ? 87 : size > 0.06f ? 48 : 24;
}

/// A unit of the viewing side that draws a budget of triangles as fans of a small box: a squad's three men,
/// or a vehicle model's (it stays in the infantry category, the vehicles' own steps being theirs).
class BenchUnit : public Unit {
public:
    BenchUnit(float px, float py, bool vehicle) : vehicle_(vehicle) {
        x = px;
        y = py;
        active = 1;
        sideByte = 1;
    }
    void takeHit(float, float, Projectile*) override {}
    void contactLabel(PString&, int32_t) override {}
    void drawScale(float& scale, float, float, float) override {
        Renderer3D::instance()->scale(scale, scale, scale);
    }
    void draw(bool clip, float size) override {
        if (!unitsDraw) {
            return;
        }
        const int32_t triangles = vehicle_ ? 4 * figureTriangles(size) / 3 : 3 * figureTriangles(size);
        Renderer3D& r = *Renderer3D::instance();
        r.setColour(0.4f, 0.45f, 0.3f);
        static const float fan[] = {0, 0, 2, 1, -1, 0, 1, 1, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0};
        for (int32_t done = 0; done < triangles; done += 4) {
            r.drawFan(clip, 4, fan);
        }
    }

private:
    bool vehicle_;
};

void furnish(Battle& battle, Battlefield& map) {
    const float extent = map.widthMetres;
    for (int32_t k = 0; k < kBuildings; ++k) {
        const int32_t tx = static_cast<int32_t>(bench::tileHash(k, 1) % 250),
                      ty = static_cast<int32_t>(bench::tileHash(k, 2) % 250);
        const float cx = (static_cast<float>(tx) + 0.5f) * 20.0f,
                    cy = (static_cast<float>(ty) + 0.5f) * 20.0f;
        auto* s = new Structure;
        s->init(31 + k % 3, map.groundElevationAt(cx, cy), 0,
                {{{cx - 6, cy - 5}, {cx - 6, cy + 5}, {cx + 6, cy + 5}, {cx + 6, cy - 5}}});
        s->stampFootprint(map);
        map.live.structures->append(s);
    }
    map.forgetStructureIndex();
    for (int32_t k = 0; k < kSegments; ++k) {
        auto* wall = new LinearObstacle;
        wall->init(28 + k % 3, false, false, {{{0, 9.5f}, {20, 9.5f}, {20, 10.5f}, {0, 10.5f}}});
        wall->moveToTile(static_cast<int32_t>(bench::tileHash(k, 3) % 250),
                         static_cast<int32_t>(bench::tileHash(k, 4) % 250));
        wall->updateHeights(map);
        map.obstacles->append(wall);
    }
    for (int32_t k = 0; k < kCraters; ++k) {
        auto* crater = new GroundMark;
        crater->x = static_cast<float>(bench::tileHash(k, 5) % 4990) + 5.0f;
        crater->y = static_cast<float>(bench::tileHash(k, 6) % 4990) + 5.0f;
        crater->halfSize = 3.0f;
        map.live.craters->append(crater);
    }
    // The units stand round the middle, where the camera looks.
    for (int32_t k = 0; k < kUnits; ++k) {
        const float px = extent * 0.5f - 300.0f + static_cast<float>(bench::tileHash(k, 7) % 700);
        const float py = extent * 0.5f - 300.0f + static_cast<float>(bench::tileHash(k, 8) % 600);
        battle.units.append(new BenchUnit(px, py, k % 4 == 0));
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double secondsPer(int count, F&& work) {
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            work();
        }
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         count);
    }
    return median(rounds);
}

}  // namespace

int main(int argc, char** argv) {
    const bool pinned = argc > 1 && std::strcmp(argv[1], "--pinned") == 0;
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    Renderer3D::setInstance(&renderer);
    Battle battle;
    battle.battlefield = new Battlefield;
    Battlefield& map = *battle.battlefield;
    bench::buildBattleMap(map);
    furnish(battle, map);
    map.cameras[0] = {map.widthMetres * 0.5f, map.heightMetres * 0.5f, 0.6f, 2};
    map.previousViewpointLevel = 2;
    BattleScene scene;
    FrameInput input;
    input.screenWidth = kWidth;
    input.frameMs = 16;
    input.framesPerSecond = 60.0f;
    const SceneOptions options;

    auto frame = [&] {
        renderer.beginFrame();
        renderer.loadIdentity();
        scene.drawFrame(map, input, options);
        renderer.endFrame();
    };
    frame();
    const double frameSeconds = secondsPer(kFramesPerRound, frame);

    unitsDraw = false;
    const double passSeconds = secondsPer(kFramesPerRound * 10, [&] {
        renderer.loadIdentity();
        updateCamera(map, renderer, &battle, options, input);
        drawUnits(map, renderer, &battle, options, input);
    });
    unitsDraw = true;

    const double blockSeconds = secondsPer(kFramesPerRound * 10, [&] {
        invalidateViewTiles(map);
        updateBlocksInView(map, renderer);
    });

    const double pickSeconds = secondsPer(kFramesPerRound, [&] {
        scene.invalidateViewTiles(map);
        renderer.beginPick(kWidth / 2, kHeight / 2, kWidth, kHeight, scene.camera().fieldOfView,
                           scene.camera().nearPlane, scene.camera().farPlane);
        renderer.loadIdentity();
        scene.drawFrame(map, input, options);
        renderer.endPick();
        renderer.loadIdentity();
        scene.drawFrame(map, input, options);
        renderer.leavePickMode();
        scene.invalidateViewTiles(map);
    });

    std::printf("frame %.3f ms, unit pass without draws %.4f ms, blocks %.4f ms, pick pair %.3f ms (%s)\n",
                frameSeconds * 1e3, passSeconds * 1e3, blockSeconds * 1e3, pickSeconds * 1e3,
                pinned ? "one core" : "whole machine");
    const std::optional<double> fps = 1.0 / frameSeconds;
    bench::printGoals({
        {"goal: scene_frame_without_ground_one_core = %.1f fps, target >= 120", pinned ? fps : std::nullopt},
        {"goal: scene_frame_without_ground_machine = %.1f fps, target >= 120", pinned ? std::nullopt : fps},
        {"goal: unit_pass_200_own_time = %.3f ms, target <= 0.5", passSeconds * 1e3},
        {"goal: blocks_in_view_largest_map = %.3f ms, target <= 0.25", blockSeconds * 1e3},
        {"goal: pick_pair_largest_map = %.3f ms, target <= 2", pickSeconds * 1e3},
    });
    Renderer3D::setInstance(nullptr);
    return 0;
}
