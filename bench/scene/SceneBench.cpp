// The scene's frame on the largest battle map (250 x 250 tiles) with 300 buildings, 40 km of walls and
// hedges, 400 craters and 200 units, at 1024 x 768 on the headless device, level 2, the camera over the
// map's middle. The frame now draws the shaded ground too (untextured here), so its figure bounds the frame
// without the ground from above. The units are bench kinds whose meshes cover their boxes once with about a
// man's triangles (three men a squad) or a vehicle model's by their size, as a model's mesh does.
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
#include "bench/common/MedianTiming.h"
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

/// A closed box standing on the origin whose four sides and top are each a grid of q x q quads, drawn as
/// one strip a row: about a budget of triangles covering the surface once, as a model's mesh does.
class BenchMesh {
public:
    BenchMesh(float halfX, float halfY, float height, int32_t triangles)
        : q_(std::max(1, static_cast<int32_t>(std::lround(std::sqrt(static_cast<float>(triangles) / 10.0f))))) {
        const float corners[4][2] = {{-halfX, -halfY}, {halfX, -halfY}, {halfX, halfY}, {-halfX, halfY}};
        for (int side = 0; side < 4; ++side) {
            const float* a = corners[side];
            const float* b = corners[(side + 1) % 4];
            addFace([&](float u, float v, float* p) {
                p[0] = a[0] + (b[0] - a[0]) * u;
                p[1] = a[1] + (b[1] - a[1]) * u;
                p[2] = height * v;
            });
        }
        addFace([&](float u, float v, float* p) {
            p[0] = -halfX + 2.0f * halfX * u;
            p[1] = halfY - 2.0f * halfY * v;
            p[2] = height;
        });
    }
    void draw(Renderer3D& r, bool clip) const {
        const size_t stripFloats = static_cast<size_t>(2 * (q_ + 1) * 3);
        for (size_t at = 0; at < points_.size(); at += stripFloats) {
            r.drawStrip(clip, 2 * q_, points_.data() + at);
        }
    }

private:
    /// q strips over a face given as a map of (u, v) in [0, 1]^2 to a point, wound outward.
    template <class At>
    void addFace(At at) {
        const float step = 1.0f / static_cast<float>(q_);
        for (int32_t row = 0; row < q_; ++row) {
            for (int32_t column = 0; column <= q_; ++column) {
                for (const int32_t up : {1, 0}) {
                    float p[3];
                    at(static_cast<float>(column) * step, static_cast<float>(row + up) * step, p);
                    points_.insert(points_.end(), p, p + 3);
                }
            }
        }
    }

    int32_t q_;
    std::vector<float> points_;
};

/// A unit of the viewing side that draws a budget of triangles by its size on the screen: a squad's three
/// men side by side, or a vehicle's hull (it stays in the infantry category, the vehicles' own steps being
/// theirs).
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
        Renderer3D& r = *Renderer3D::instance();
        r.setColour(0.4f, 0.45f, 0.3f);
        const int32_t figure = figureTriangles(size);
        if (vehicle_) {
            meshOf(figure, true).draw(r, clip);
            return;
        }
        for (const float offset : {-1.5f, 0.0f, 1.5f}) {
            r.pushMatrix();
            r.translate(offset, 0.0f, 0.0f);
            meshOf(figure, false).draw(r, clip);
            r.popMatrix();
        }
    }

private:
    /// The mesh of a level of detail, made once: a man 0.5 x 0.3 x 1.8 m, a vehicle 3 x 6 x 2.4 m.
    static const BenchMesh& meshOf(int32_t figureTriangles, bool vehicle) {
        static std::vector<std::pair<int32_t, BenchMesh>> made;
        const int32_t key = vehicle ? -figureTriangles : figureTriangles;
        for (const auto& [k, mesh] : made) {
            if (k == key) {
                return mesh;
            }
        }
        made.emplace_back(key, vehicle ? BenchMesh(1.5f, 3.0f, 2.4f, 4 * figureTriangles / 3)
                                       : BenchMesh(0.25f, 0.15f, 1.8f, figureTriangles));
        return made.back().second;
    }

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

double secondsPer(int count, auto&& work) {
    return benchcommon::medianSecondsPer(kRounds, count, work);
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
