#pragma once
#include <cstdint>
#include <vector>

#include "app/toolkit/BoundingBox.h"
#include "app/toolkit/Streamable.h"

class Unit;
struct BattleEvent;

// The short-lived visual effects of the playback: a shot's flash, tracer and burst, the particle cloud a
// burst leaves and the dust of a falling building. They exist only while a minute is shown and are never
// saved.

/// Effect kinds below this one start at a muzzle and may leave a particle cloud; small-arms fire and the
/// kinds above it do neither.
inline constexpr int32_t kFirstEffectKindWithoutOrigin = 13;

/// A visual effect shown from its start tick for its duration at a point.
class Effect : public Streamable {
public:
    /// Draws the effect as it stands at the tick shown and moves it on.
    virtual void drawAndUpdate(int32_t tick) = 0;
    /// Whether its end may leave a particle cloud.
    virtual bool spawnsDebris() const { return false; }
    /// Whether it has run out at the tick.
    bool hasRunOut(int32_t tick) const { return tick >= startTick + duration; }

    int32_t startTick = 0;
    int32_t duration = 0;  ///< ticks
    float x = 0.0f;        ///< metres
    float y = 0.0f;
    float height = 0.0f;
};

/// A shot's effect, made from a shot event: from the muzzle toward the target point.
class TimedEffect : public Effect {
public:
    /// The effect of the shot event: its time, duration, muzzle, target point, kind and flags; seen when
    /// the event was shown or its shooter is seen by the enemy now, and it lasts at all.
    explicit TimedEffect(const BattleEvent& shot);

    void drawAndUpdate(int32_t tick) override;
    bool spawnsDebris() const override { return true; }
    /// Whether its end leaves a particle cloud: it has an origin's kind and a burst.
    bool leavesCloudAtEnd() const { return effectKind < kFirstEffectKindWithoutOrigin && leavesCloud != 0; }

    Unit* shooter = nullptr;  ///< not owned
    float targetX = 0.0f;
    float targetY = 0.0f;
    float targetHeight = 0.0f;
    float heading = 0.0f;  ///< degrees, from the muzzle to the target point
    uint8_t cloudKind1 = 0;
    uint8_t hasOrigin = 0;
    uint8_t visible = 0;
    int16_t effectKind = 0;
    uint8_t leavesCloud = 0;
    uint8_t cloudKind2 = 0;
    float effectSize = 0.0f;
    float effectScale = 0.0f;
    uint8_t drawingState = 0;  ///< 1 once the muzzle flash has been drawn
    /// Where the shooter fired from (the shot's muzzle, also for small arms): the drawing never asks the
    /// shooter, which a unit destroyed between phases may no longer be.
    float muzzleX = 0.0f;
    float muzzleY = 0.0f;
    float muzzleHeight = 0.0f;
};

/// One piece of a particle cloud.
struct Particle {
    float velocity[3];  ///< metres per tick
    float position[3];  ///< metres from the cloud's point at its start
    uint8_t piece;      ///< 0 a puff, 1 a thrown piece that falls
    float size;         ///< metres
};

/// Dust, smoke and debris rising from a burst or a falling building.
class ParticleCloud : public Effect {
public:
    /// The most particles a cloud has.
    static constexpr int32_t kMostParticles = 250;

    ParticleCloud();

    void drawAndUpdate(int32_t tick) override;
    /// Makes the cloud's particles, more for a larger cloud and more again for smoke.
    void spawnParticles();

    uint8_t passedFlag = 0;  ///< the shot's cloud kind 1 flag for bursts of kinds 0-2 and 5; set for dust
    BoundingBox box;         ///< around the cloud's point, for the view test
    float size = 0.0f;
    int32_t cloudKind = 0;   ///< 0, 1 or 2; dust clouds 1
    uint8_t smoke = 0;       ///< set for dust clouds, which get more particles
    int32_t particleCount = 0;
    std::vector<Particle> particles;
};
