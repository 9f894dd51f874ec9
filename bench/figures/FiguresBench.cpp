// Soldier figures in the 3-D view: the infantry of a 2 x 100-unit battle (squads, teams, headquarters and
// mortars, about 400 men) at 10-600 m ahead of a ground camera at 1024 x 768, drawn as the unit pass places
// them at the "Realistic" and the "Enlarge +2" unit scales. It measures the figures' submission alone (the
// camera turned away, so that every triangle is transformed and refused, none rasterized), the frame, and
// the triangles the levels of detail submit against every man drawn at the finest level.
// Unpinned it measures the whole machine; with --pinned (run under taskset on one CPU) one core.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/Goals.h"
#include "bench/common/MedianTiming.h"
#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "scene/InfantryFigures.h"
#include "scene/SceneCamera.h"
#include "scene/UnitPass.h"
#include "scene/ViewScale.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/UnitTables.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 7;
constexpr int kFramesPerRound = 10;
constexpr int32_t kMapTiles = 40;  // 800 m a side
constexpr int32_t kUnitsPerSide = 100;
constexpr float kCameraX = 400.0f;
constexpr float kCameraY = 20.0f;
constexpr float kGrowthStart = 50.0f;
constexpr float kGrowthPerMetre = 0.02f;
constexpr int32_t kRealistic = 0;
constexpr int32_t kEnlargeTwo = 2;
constexpr int32_t kUs = 0;
constexpr int32_t kGermany = 10;

uint32_t mixBits(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h;
}

float unitInterval(uint32_t a, uint32_t b) {
    return static_cast<float>(mixBits(a, b) >> 8) / static_cast<float>(1u << 24);
}

/// The infantry units, the two sides' in turn, at seeded bearings and distances ahead of the camera.
std::vector<InfantryUnit*> deploy(unittest::FakeUnitBattle& battle) {
    std::vector<InfantryUnit*> placed;
    const int32_t rows = infantryTypeCount();
    for (int32_t k = 0; k < 2 * kUnitsPerSide; ++k) {
        const float distance = 10.0f + 590.0f * unitInterval(static_cast<uint32_t>(k), 1);
        const float bearing = (unitInterval(static_cast<uint32_t>(k), 2) - 0.5f) * 0.7f;
        const float x = kCameraX + distance * std::sin(bearing), y = kCameraY + distance * std::cos(bearing);
        const int32_t row =
            static_cast<int32_t>(mixBits(static_cast<uint32_t>(k), 3) % static_cast<uint32_t>(rows));
        InfantryUnit* unit = battle.make<InfantryUnit>(row, k % 2 == 0 ? kUs : kGermany, x, y);
        unit->heading = 360.0f * unitInterval(static_cast<uint32_t>(k), 4);
        unit->spottedLevel = 4;
        placed.push_back(unit);
    }
    return placed;
}

/// The men of one unit as the unit pass places and draws them; `finest` draws every man at level 0.
void drawUnit(Renderer3D& r, const Battlefield& map, InfantryUnit& unit, const UnitSizeFactors& f,
              bool finest) {
    float fieldOfView = 0.0f;
    const float distance = distanceFromCamera(map, unit.x, unit.y, 0.0f, fieldOfView);
    float s = f.enlarge;
    if (distance > kGrowthStart) {
        s = f.enlarge * std::pow(distance * kGrowthPerMetre, f.infantryExponent);
    }
    r.pushMatrix();
    r.translate(unit.x, unit.y, 0.0f);
    r.rotateZ(unit.heading - 90.0f);
    unit.drawScale(s, distance, f.infantryExponent, f.enlarge);
    const float size = finest ? 1.0f : viewScaleAt(map, kWidth, unit.x, unit.y, 0.0f) * s;
    r.setClippingToView(true);
    unit.draw(true, size);
    r.popMatrix();
}

double secondsPer(int count, auto&& work) {
    return benchcommon::medianSecondsPer(kRounds, count, work);
}

}  // namespace

int main(int argc, char** argv) {
    const bool pinned = argc > 1 && std::strcmp(argv[1], "--pinned") == 0;
    std::string error;
    if (!loadUnitTables(error)) {
        std::fprintf(stderr, "bench_figures: the unit tables: %s\n", error.c_str());
        return 1;
    }
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    Renderer3D::setInstance(&renderer);
    const SceneFigureDrawing figures;

    unittest::FakeUnitBattle battle(kMapTiles, kMapTiles);
    Battlefield& map = battle.map;
    const std::vector<InfantryUnit*> units = deploy(battle);
    constexpr float kAhead = 1.5707964f;
    map.cameras[0] = {kCameraX, kCameraY, kAhead, 1};
    map.previousViewpointLevel = 1;
    FrameInput input;
    input.screenWidth = kWidth;
    input.frameMs = 16;
    input.framesPerSecond = 60.0f;
    const SceneOptions options;

    auto frameAt = [&](int32_t unitScale, bool finest) {
        return [&, unitScale, finest] {
            renderer.beginFrame();
            renderer.loadIdentity();
            updateCamera(map, renderer, nullptr, options, input);
            const UnitSizeFactors f = unitSizeFactors(map, unitScale);
            for (InfantryUnit* unit : units) {
                drawUnit(renderer, map, *unit, f, finest);
            }
            renderer.endFrame();
        };
    };
    auto trianglesOf = [&](auto frame) {
        figureSubmissions().reset();
        frame();
        return figureSubmissions().triangles;
    };
    const int32_t lodTriangles = trianglesOf(frameAt(kRealistic, false));
    const int32_t finestTriangles = trianglesOf(frameAt(kRealistic, true));
    const int32_t enlargedTriangles = trianglesOf(frameAt(kEnlargeTwo, false));

    const double realisticSeconds = secondsPer(kFramesPerRound, frameAt(kRealistic, false));
    const double enlargedSeconds = secondsPer(kFramesPerRound, frameAt(kEnlargeTwo, false));
    // The submission alone: the same men with the camera turned round, so that nothing reaches the screen.
    map.cameras[0].heading = -kAhead;
    const double submitSeconds = secondsPer(kFramesPerRound, frameAt(kEnlargeTwo, false));
    map.cameras[0].heading = kAhead;

    std::printf(
        "%zu units: frame %.3f ms Realistic (%d triangles; %d with every man at the finest level), "
        "%.3f ms Enlarge +2 (%d triangles); submission alone %.3f ms (%s)\n",
        units.size(), realisticSeconds * 1e3, lodTriangles, finestTriangles, enlargedSeconds * 1e3,
        enlargedTriangles, submitSeconds * 1e3, pinned ? "one core" : "whole machine");
    const std::optional<double> fps = 1.0 / std::max(realisticSeconds, enlargedSeconds);
    bench::printGoals({
        {"goal: figures_submit = %.3f ms, target <= 2.5", submitSeconds * 1e3},
        {"goal: figures_frame_one_core = %.1f fps, target >= 120", pinned ? fps : std::nullopt},
        {"goal: figures_frame_machine = %.1f fps, target >= 240", pinned ? std::nullopt : fps},
        {"goal: figures_to_static_mesh = %.2f x, target <= 1.3", std::nullopt},
        {"goal: figures_frame_to_llvmpipe = %.2f x, target >= 1", std::nullopt},
        {"goal: figures_lod_triangles_to_finest = %.1f %, target <= 25",
         100.0 * lodTriangles / std::max(finestTriangles, 1)},
    });
    Renderer3D::setInstance(nullptr);
    return 0;
}
