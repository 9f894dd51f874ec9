// Smoke screens: laid by smoke shells and vehicles' smoke devices, counted down by the minute, carried out
// again from the log by the playback.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/ComputationObserver.h"
#include "map/SmokeCloud.h"
#include "map/TerrainKind.h"
#include "units/Projectile.h"

namespace {

constexpr int32_t kTicksPerSecond = 40;
/// The last tick of the minute: smoke made late shows sooner, so that it is seen within the minute.
constexpr int32_t kLastTick = 2400;
constexpr int32_t kMostDelayHalvings = 3;
/// A puff of smoke asked for without a radius.
constexpr float kPuffRadius = 7.0f;
constexpr int32_t kPuffDelaySeconds = 10;
constexpr int32_t kPuffSeconds = 60;
/// A screen: its delay, and the radius its lasting is worked out for at most.
constexpr int32_t kScreenDelaySeconds = 30;
constexpr float kLongestLastingRadius = 14.0f;
/// The minute counts smoke down once a second.
constexpr int32_t kCountdownTicks = 40;

/// Ground that holds no smoke: marsh, water, fords.
bool holdsSmoke(int32_t kind) {
    return kind != terrain::kMarsh && kind != terrain::kWater && kind != terrain::kFord;
}

/// The first cloud of the list at exactly the point (the event was made from the cloud's own numbers) that
/// the test takes.
template <typename Test>
int32_t cloudIndexAt(const PointerList& clouds, float x, float y, Test takes) {
    return clouds.findIndex([&](int32_t, Streamable* item) {
        const auto& cloud = *static_cast<const SmokeCloud*>(item);
        return cloud.x == x && cloud.y == y && takes(cloud);
    });
}

int32_t cloudIndexAt(const PointerList& clouds, float x, float y) {
    return cloudIndexAt(clouds, x, y, [](const SmokeCloud&) { return true; });
}

/// The map's smoke list; null without a map or before the map is made.
PointerList* smokeListOf(Battlefield* map) {
    return map != nullptr ? map->live.smokeClouds.get() : nullptr;
}

}  // namespace

void Battle::addSmokeCloud(float x, float y, float radius) {
    const Battlefield* map = battlefield;
    if (map == nullptr || !(x >= 0.0f && y >= 0.0f && x < map->widthMetres && y < map->heightMetres) ||
        !holdsSmoke(map->terrainKindAt(x, y))) {
        return;
    }
    int32_t delaySeconds = kScreenDelaySeconds;
    int32_t baseSeconds = kPuffSeconds;
    if (radius <= 0.0f) {
        radius = kPuffRadius;
        delaySeconds = kPuffDelaySeconds;
    } else {
        const double r = std::min(radius, kLongestLastingRadius);
        baseSeconds = static_cast<int32_t>(std::trunc(r * (7.25 + 1.49 * r - 0.0848 * r * r)));
    }
    const auto seconds = static_cast<int32_t>(std::trunc((randomScaled(0.6f) + 0.7f) * baseSeconds));
    int32_t wait = delaySeconds * kTicksPerSecond;
    for (int32_t i = 0; i < kMostDelayHalvings && battleTime + wait > kLastTick; ++i) {
        wait /= 2;
    }
    BattleEvent& starts = scheduleEvent(wait);
    starts.kind = kEventSmokeStarts;
    starts.x = x;
    starts.y = y;
    starts.smokeStart() = {starts.time, seconds * kTicksPerSecond + wait, radius};
    addSmokeCloudFromEvent(starts);
    // Sight through the spot is tested again once the smoke shows.
    Projectile* marker = launchProjectile(nullptr, wait + 1, 0, true);
    marker->aimX = x;
    marker->aimY = y;
    marker->refreshRadius = radius;
}

void Battle::addSmokeCloudFromEvent(const BattleEvent& event) {
    PointerList* smoke = smokeListOf(battlefield);
    if (smoke == nullptr) {
        return;
    }
    const SmokeStartRecord& start = event.smokeStart();
    const ObservedProduct making;
    auto* cloud = new SmokeCloud(event.x, event.y, start.startTick, start.radius);
    cloud->remainingTicks = start.remainingTicks;
    smoke->append(cloud);
}

void Battle::clearSmokeCloudAt(const BattleEvent& event) {
    PointerList* smoke = smokeListOf(battlefield);
    if (smoke == nullptr) {
        return;
    }
    if (const int32_t i = cloudIndexAt(*smoke, event.x, event.y); i >= 0) {
        smoke->removeAt(i, true);
    }
}

void Battle::setSmokeRemainingAt(const BattleEvent& event) {
    PointerList* smoke = smokeListOf(battlefield);
    if (smoke == nullptr) {
        return;
    }
    // The minute records one event for each cloud it leaves, and smoke laid again and again from one spot
    // stands at one point: each event there takes the next cloud, so that every cloud keeps its own time.
    int32_t i = cloudIndexAt(*smoke, event.x, event.y,
                             [&](const SmokeCloud& cloud) { return cloud.remainingSetInPlayback != playbackNumber; });
    if (i < 0) {
        i = cloudIndexAt(*smoke, event.x, event.y);
    }
    if (i >= 0) {
        auto* cloud = smoke->get<SmokeCloud>(i);
        cloud->remainingTicks = event.smokeRemaining().remainingTicks;
        cloud->startTick = 0;
        cloud->remainingSetInPlayback = playbackNumber;
    }
}

void Battle::countDownSmoke() {
    PointerList* smoke = smokeListOf(battlefield);
    if (smoke == nullptr) {
        return;
    }
    for (int32_t i = 0; i < smoke->count();) {
        auto* cloud = smoke->get<SmokeCloud>(i);
        cloud->remainingTicks -= kCountdownTicks;
        if (cloud->remainingTicks >= 0) {
            ++i;
            continue;
        }
        BattleEvent& clears = scheduleEvent(0);
        clears.kind = kEventSmokeClears;
        clears.x = cloud->x;
        clears.y = cloud->y;
        battlefield->forgetLinesOfSightNear(cloud->x, cloud->y, cloud->radius);
        smoke->removeAt(i, true);
    }
}

void Battle::recordSmokeRemaining() {
    const PointerList* smoke = smokeListOf(battlefield);
    if (smoke == nullptr) {
        return;
    }
    for (int32_t i = 0; i < smoke->count(); ++i) {
        const auto* cloud = smoke->get<SmokeCloud>(i);
        BattleEvent& remaining = scheduleEvent(0);
        remaining.kind = kEventSmokeRemaining;
        remaining.x = cloud->x;
        remaining.y = cloud->y;
        remaining.smokeRemaining().remainingTicks = cloud->remainingTicks;
    }
}
