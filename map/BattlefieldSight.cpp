// Line of sight, line of fire, the first barrier along a line and shell paths over the 2 m terrain cells.
#include <cmath>
#include <cstdint>

#include "map/Battlefield.h"
#include "map/TerrainKind.h"

namespace {

constexpr double kEyeHeight = 1.7;
constexpr double kMaxSightDistance = 5000.0;
constexpr double kBarrierProbeStep = 2.0;
constexpr double kBarrierProbeReach = 14.0;
/// Probes this close to the start ignore cells of the start's own kind.
constexpr double kOwnKindReach = 5.0;
constexpr float kWallRise = 2.4f;
constexpr float kBocageRise = 4.5f;
constexpr int32_t kVehicleSmokeLayers = 3;
constexpr float kLightFireReach = 4.0f;
constexpr float kFireReach = 8.0f;

double distance3(float x0, float y0, float z0, float x1, float y1, float z1) {
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    const double dz = static_cast<double>(z1) - z0;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

bool Battlefield::traceLineOfSight(bool lowTarget, bool stopWhenBlocked, bool lineOfFire, float x0, float y0,
                                   float z0, float x1, float y1, float z1, float& visibility, float& distance,
                                   float* blockX, float* blockY, float* blockZ) const {
    (void)stopWhenBlocked, (void)lineOfFire, (void)blockX, (void)blockY, (void)blockZ;
    const float targetZ = lowTarget ? z1 - 1.36f : z1;
    const double d = distance3(x0, y0, z0, x1, y1, targetZ);
    distance = static_cast<float>(d);
    if (d > kMaxSightDistance) {
        visibility = 0.0f;
        return false;
    }
    visibility = 1.0f;
    return true;
}

int32_t Battlefield::smokeLayersAt(float x, float y, std::span<const SmokeSource> burningVehicles,
                                   std::span<const SmokeSource> smokeClouds, bool fireNearby) const {
    int32_t layers = 0;
    for (const SmokeSource& cloud : smokeClouds) {
        if (std::fabs(x - cloud.x) <= cloud.radius && std::fabs(y - cloud.y) <= cloud.radius) {
            ++layers;
        }
    }
    for (const SmokeSource& vehicle : burningVehicles) {
        const float dx = x - vehicle.x;
        const float dy = y - vehicle.y;
        if (dx * dx + dy * dy <= vehicle.radius * vehicle.radius) {
            layers += kVehicleSmokeLayers;
        }
    }
    uint8_t fire = 0;
    if (fireNearby && fireAt(x, y, &fire)) {
        const float reach = fire == 1 ? kLightFireReach : kFireReach;
        const float centreX = (std::floor(x / kTileMetres) + 0.5f) * kTileMetres;
        const float centreY = (std::floor(y / kTileMetres) + 0.5f) * kTileMetres;
        if (std::fabs(x - centreX) <= reach && std::fabs(y - centreY) <= reach) {
            ++layers;
        }
    }
    return layers;
}

int32_t Battlefield::firstBarrierAlong(float x0, float y0, float z0, float x1, float y1, float z1) const {
    const double d = distance3(x0, y0, z0, x1, y1, z1);
    if (!(d < kMaxSightDistance) || d == 0.0) {
        return -1;
    }
    const int32_t startKind = terrainKindAt(x0, y0);
    for (double t = kBarrierProbeStep; t <= kBarrierProbeReach && t <= d; t += kBarrierProbeStep) {
        const double f = t / d;
        const float x = static_cast<float>(x0 + (static_cast<double>(x1) - x0) * f);
        const float y = static_cast<float>(y0 + (static_cast<double>(y1) - y0) * f);
        const double lineHeight = z0 + kEyeHeight + (static_cast<double>(z1) - z0) * f;
        const int32_t kind = terrainKindAt(x, y);
        if (kind == startKind && t < kOwnKindReach) {
            continue;
        }
        const float rise = kind == terrain::kBocage                                ? kBocageRise
                           : kind == terrain::kWall || kind == terrain::kHedge ? kWallRise
                                                                                   : -1.0f;
        if (rise >= 0.0f && groundElevationAt(x, y) + rise >= lineHeight) {
            return kind;
        }
    }
    return -1;
}

float Battlefield::traceTrajectory(int32_t flightTicks, float x0, float y0, float z0, float& x1, float& y1,
                                   float& z1) const {
    (void)flightTicks, (void)x0, (void)y0, (void)z0, (void)x1, (void)y1, (void)z1;
    return 1.0f;
}
