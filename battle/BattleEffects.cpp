// The playback's visual effects: made from shot events and falling buildings, aged every step, drawn
// every frame.
#include <cmath>
#include <memory>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/Effect.h"
#include "map/Battlefield.h"

namespace {

/// A falling building's dust: radius 20 x 4.5 for a large one, 20 x 3 otherwise, lasting 7-9 s, 1.5 s more
/// when large.
constexpr float kDustSize = 20.0f;
constexpr float kLargeDustScale = 4.5f;
constexpr float kSmallDustScale = 3.0f;
constexpr float kDustSeconds = 7.0f;
constexpr float kDustSecondsSpread = 2.0f;
constexpr float kLargeDustExtraSeconds = 1.5f;
constexpr float kTicksPerSecond = 40.0f;
/// The cloud a burst leaves: on the ground, a hit or in the air; the effect kinds of thrown charges
/// (8-10), whose cloud rises 80 ticks after the effect ends.
constexpr int32_t kGroundCloud = 0;
constexpr int32_t kHitCloud = 1;
constexpr int32_t kAirCloud = 2;
constexpr int16_t kFirstChargeKind = 8;
constexpr int16_t kLastChargeKind = 10;
constexpr int16_t kShellKind = 5;
constexpr int32_t kChargeCloudDelay = 80;

/// The tick from which the cloud a shot effect leaves shows.
int32_t cloudStartAfter(const TimedEffect& effect) {
    const bool charge = effect.kind >= kFirstChargeKind && effect.kind <= kLastChargeKind;
    return effect.startTick + effect.duration + (charge ? kChargeCloudDelay : 0);
}

/// Whether nothing of the shot effect shows from the tick on: it has run out, and so has its cloud.
bool isOverBy(const TimedEffect& effect, int32_t tick) {
    return effect.hasRunOut(tick) &&
           (!effect.leavesCloudAtEnd() || tick >= cloudStartAfter(effect) + burstCloudTicks(effect.blastRadius));
}

/// The particle cloud a shot effect leaves where its burst ended.
ParticleCloud* cloudAfter(const TimedEffect& effect) {
    auto* cloud = new ParticleCloud;
    cloud->point = effect.target;
    cloud->radius = effect.blastRadius;
    cloud->cloudKind = effect.airBurst != 0 ? kAirCloud : effect.targetHit != 0 ? kHitCloud : kGroundCloud;
    cloud->isDust = 0;
    // Shells and rockets that struck burst over the target; thrown charges and debris on the ground.
    const bool raisesCloud = effect.kind <= 2 || effect.kind == kShellKind;
    cloud->raised = raisesCloud ? effect.targetHit : 0;
    cloud->startTick = cloudStartAfter(effect);
    cloud->duration = burstCloudTicks(cloud->radius);
    cloud->spawnParticles();
    return cloud;
}

}  // namespace

void Battle::addShotEffect(const BattleEvent& shot) {
    auto effect = std::make_unique<TimedEffect>(shot);
    // A catching-up step is next drawn, and stepped, at the tick after it: a shot over by then, cloud and
    // all, would be made only to be dropped unseen (after its cloud's particles were made).
    if (catchingUp && isOverBy(*effect, currentTick + 1)) {
        return;
    }
    effects.append(effect.release());
}

void Battle::addDustCloud(float x, float y, bool large, int32_t startTick) {
    auto* cloud = new ParticleCloud;
    cloud->point = {x, y, battlefield != nullptr ? battlefield->groundElevationAt(x, y) : 0.0f};
    cloud->radius = kDustSize * (large ? kLargeDustScale : kSmallDustScale);
    cloud->cloudKind = kHitCloud;
    cloud->isDust = 1;
    cloud->raised = 1;
    cloud->startTick = startTick >= 0 ? startTick : currentTick;
    const float seconds = randomScaled(kDustSecondsSpread) + kDustSeconds + (large ? kLargeDustExtraSeconds : 0.0f);
    cloud->duration = static_cast<int32_t>(seconds * kTicksPerSecond);
    cloud->spawnParticles();
    effects.append(cloud);
}

void Battle::drawActiveEffects() {
    const int32_t tick = currentTick;
    effects.forEach([tick](Streamable* item) { static_cast<Effect*>(item)->drawAndUpdate(tick); });
}

void Battle::stepEffects() {
    const int32_t tick = currentTick;
    effects.forEach([&](Streamable* item) {
        const auto* effect = static_cast<const Effect*>(item);
        if (effect->spawnsDebris() && effect->hasRunOut(tick)) {
            const auto& shot = static_cast<const TimedEffect&>(*effect);
            if (shot.leavesCloudAtEnd()) {
                clouds.append(cloudAfter(shot));
            }
        }
    });
    effects.removeIf([tick](Streamable* item) { return static_cast<const Effect*>(item)->hasRunOut(tick); },
                     true);
    effects.appendAll(clouds);
    clouds.clear(false);
}

void Battle::clearEffects() {
    effects.clear(true);
    clouds.clear(true);
}
