// Vehicles in the 3-D view: a frame at 1024 x 768 over a flat textured ground under the ground view's fog,
// with 60 vehicles in detail at 30-400 m (10 of them firing, smoke puffs on, every one's tracks running, 3
// knocked out with leaning turrets) and 150 generic ones at 500-1500 m, each placed as the unit pass places
// it and drawn through its own draw and the scene's models. Then one generic draw against one detailed draw
// of the same vehicle at the same size on a 64 x 48 target, and the frame with its 10 shots against the frame
// without them.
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
#include "models/VehicleModels.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/ViewScale.h"
#include "tests/models/SlotTextures.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleModelDrawing.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSmallWidth = 64;
constexpr int kSmallHeight = 48;
constexpr int kRounds = 7;
constexpr int kFramesPerRound = 10;
constexpr int32_t kMapTiles = 80;  // 1600 m a side
constexpr int32_t kDetailed = 60;
constexpr int32_t kFiring = 10;
constexpr int32_t kWrecks = 3;
constexpr int32_t kGeneric = 150;
constexpr float kDetailSize = 2.5f;  // a vehicle at least this large on the screen is drawn in detail
constexpr float kVehicleLift = 0.09f;
constexpr float kCameraX = 800.0f;
constexpr float kCameraY = 20.0f;

/// A battle whose device draws the smoke puffs.
class DrawBattle : public unittest::FakeUnitBattle {
public:
    DrawBattle() : FakeUnitBattle(kMapTiles, kMapTiles) {}
    bool hardware3D() const override { return true; }
};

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

/// The vehicle rows of the tables with a model of their own, in table order.
std::vector<int32_t> modelledRows() {
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < vehicleTypeCount(); ++row) {
        const VehicleType* type = vehicleType(row);
        if (type != nullptr && vehicleModelRoutine(type->modelId) >= 0) {
            rows.push_back(row);
        }
    }
    return rows;
}

struct BenchVehicle {
    Vehicle* vehicle = nullptr;  ///< owned by the battle's list
    bool detailed = false;
};

/// Places the vehicles ahead of the camera, each at a seeded bearing and distance of its band.
std::vector<BenchVehicle> deploy(DrawBattle& battle, const SlotTextures& textures) {
    const std::vector<int32_t> rows = modelledRows();
    std::vector<BenchVehicle> placed;
    for (int32_t k = 0; k < kDetailed + kGeneric; ++k) {
        const bool detailed = k < kDetailed;
        const float near = detailed ? 30.0f : 500.0f, far = detailed ? 400.0f : 1500.0f;
        const float distance = near + (far - near) * unitInterval(static_cast<uint32_t>(k), 1);
        const float bearing = (unitInterval(static_cast<uint32_t>(k), 2) - 0.5f) * 0.7f;  // radians off ahead
        const float x = kCameraX + distance * std::sin(bearing), y = kCameraY + distance * std::cos(bearing);
        Vehicle* v = battle.make<Vehicle>(rows[static_cast<size_t>(k) % rows.size()], 0, x, y);
        v->heading = 360.0f * unitInterval(static_cast<uint32_t>(k), 3);
        v->turretAngle = 60.0f * (unitInterval(static_cast<uint32_t>(k), 4) - 0.5f);
        v->trackOffsets = {0.37f * static_cast<float>(k % 7), -0.21f * static_cast<float>(k % 5)};
        v->cachedPictures.fill(textures.set());
        v->spottedLevel = 4;  // identified: drawn as its own type
        if (detailed && k >= kDetailed - kWrecks) {
            v->active = 0;
            v->abandoned.set();
            v->wreckPitch = -6.0f;
            v->wreckRoll = 7.0f;
        }
        placed.push_back({v, detailed});
    }
    return placed;
}

void setFiring(std::vector<BenchVehicle>& vehicles, float shotTimer) {
    for (int32_t k = 0; k < kFiring; ++k) {
        vehicles[static_cast<size_t>(k) * 5].vehicle->shotTimer = shotTimer;
    }
}

/// The ground: a flat square of 80 m textured blocks round the camera's view.
void drawGround(Renderer3D& r, const Picture* texture) {
    constexpr float kBlock = 80.0f;
    r.setTextureHandle(texture);
    for (float y = 0.0f; y < 1600.0f; y += kBlock) {
        for (float x = 0.0f; x < 1600.0f; x += kBlock) {
            const float points[] = {x, y, 0, x + kBlock, y, 0, x + kBlock, y + kBlock, 0, x, y + kBlock, 0};
            const float pairs[] = {0, 0, 4, 0, 4, 4, 0, 4};
            r.drawTexturedFan(true, 2, points, pairs);
        }
    }
}

/// One vehicle as the unit pass places and draws it, at a screen size held to its band.
void drawVehicle(Renderer3D& r, const Battlefield& map, Vehicle& v, float forcedSize) {
    r.pushMatrix();
    r.translate(v.x, v.y, kVehicleLift);
    r.rotateZ(v.heading - 90.0f);
    float s = 1.0f;
    v.drawScale(s, 0.0f, 0.0f, 1.0f);
    const float size = forcedSize > 0.0f ? forcedSize : viewScaleAt(map, kWidth, v.x, v.y, 0.0f) * s;
    v.draw(true, size);
    r.popMatrix();
}

float bandSize(const BenchVehicle& b, const Battlefield& map) {
    float s = 1.0f;
    b.vehicle->drawScale(s, 0.0f, 0.0f, 1.0f);
    const float size = viewScaleAt(map, kWidth, b.vehicle->x, b.vehicle->y, 0.0f) * s;
    return b.detailed ? std::max(size, kDetailSize) : std::min(size, 0.99f * kDetailSize);
}

double secondsPer(int count, auto&& work) {
    return benchcommon::medianSecondsPer(kRounds, count, work);
}

}  // namespace

int main(int argc, char** argv) {
    const bool pinned = argc > 1 && std::strcmp(argv[1], "--pinned") == 0;
    std::string error;
    if (!loadUnitTables(error)) {
        std::fprintf(stderr, "bench_vehicledraw: the unit tables: %s\n", error.c_str());
        return 1;
    }
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    Renderer3D::setInstance(&renderer);
    VehicleModelDrawing::install(&gameVehicleModels());

    DrawBattle battle;
    Battlefield& map = battle.map;
    const SlotTextures textures;
    std::vector<BenchVehicle> vehicles = deploy(battle, textures);
    map.cameras[0] = {kCameraX, kCameraY, 1.5707964f, 1};
    map.cameras[1] = map.cameras[0];
    map.previousViewpointLevel = 1;
    FrameInput input;
    input.screenWidth = kWidth;
    input.frameMs = 16;
    input.framesPerSecond = 60.0f;
    const SceneOptions options;

    std::vector<float> sizes;
    for (const BenchVehicle& b : vehicles) {
        sizes.push_back(bandSize(b, map));
    }
    auto frame = [&] {
        renderer.beginFrame();
        renderer.loadIdentity();
        updateCamera(map, renderer, nullptr, options, input);
        drawGround(renderer, textures.picture(0));
        for (size_t k = 0; k < vehicles.size(); ++k) {
            drawVehicle(renderer, map, *vehicles[k].vehicle, sizes[k]);
        }
        renderer.endFrame();
    };

    setFiring(vehicles, 1.75f);  // the barrels running home, flashes gone, the puffs swelling
    frame();
    const double firingSeconds = secondsPer(kFramesPerRound, frame);
    setFiring(vehicles, 0.0f);
    const double quietSeconds = secondsPer(kFramesPerRound, frame);

    // One vehicle in detail and as its generic shape at the same size, submitted alone on a 64 x 48 target
    // where the rasterizing is least, so that the submission's share shows.
    Vehicle& one = *vehicles[1].vehicle;
    platform::Surface smallColour{kSmallWidth, kSmallHeight};
    platform::Surface smallDepth{kSmallWidth, kSmallHeight};
    platform::RasterDevice smallDevice;
    smallDevice.setTargets(&smallColour, &smallDepth);
    Renderer3D small(smallDevice);
    small.init();
    Renderer3D::setInstance(&small);
    FrameInput smallInput = input;
    smallInput.screenWidth = kSmallWidth;
    auto single = [&](float size) {
        small.beginFrame();
        small.loadIdentity();
        updateCamera(map, small, nullptr, options, smallInput);
        const double seconds = secondsPer(kFramesPerRound * 200, [&] { drawVehicle(small, map, one, size); });
        small.endFrame();
        return seconds;
    };
    const double detailedSeconds = single(kDetailSize);
    const double genericSeconds = single(0.99f * kDetailSize);
    Renderer3D::setInstance(&renderer);

    std::printf(
        "frame %.3f ms with %d firing, %.3f ms without; one vehicle %.4f ms detailed, %.4f ms generic "
        "(%s)\n",
        firingSeconds * 1e3, kFiring, quietSeconds * 1e3, detailedSeconds * 1e3, genericSeconds * 1e3,
        pinned ? "one core" : "whole machine");
    std::printf(
        "the detailed vehicles draw the stand-ins built from their manifest rows until their meshes come\n");
    const std::optional<double> fps = 1.0 / firingSeconds;
    bench::printGoals({
        {"goal: vehicle_frame_one_core = %.1f fps, target >= 60", pinned ? fps : std::nullopt},
        {"goal: vehicle_frame_machine = %.1f fps, target >= 144", pinned ? std::nullopt : fps},
        {"goal: vehicle_frame_to_llvmpipe = %.2f x, target >= 1", std::nullopt},
        {"goal: generic_to_detailed_submit = %.1f %, target <= 20", 100.0 * genericSeconds / detailedSeconds},
        {"goal: firing_frame_slowdown = %.1f %, target <= 10", 100.0 * (firingSeconds / quietSeconds - 1.0)},
    });
    for (BenchVehicle& b : vehicles) {
        b.vehicle->cachedPictures = {};  // the slot textures own their pictures, not the vehicles
    }
    VehicleModelDrawing::install(nullptr);
    Renderer3D::setInstance(nullptr);
    return 0;
}
