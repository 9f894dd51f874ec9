#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/BoundingBox.h"
#include "app/toolkit/Streamable.h"

class Unit;
struct BattleEvent;

// The short-lived visual effects of the playback: shells, tracers, charges, rockets and flame jets in
// flight, and the particle clouds their bursts and falling buildings leave. Every position follows from the
// tick shown alone, so playback can pause, step or start again; they are never saved.

/// Effect kinds from this one on start at their shooter's current position and leave no particle cloud.
inline constexpr int32_t kFirstEffectKindWithoutOrigin = 13;
/// The flame thrower's jet.
inline constexpr int16_t kFlameJetKind = 11;

/// A visual effect shown from its start tick for its duration.
class Effect : public Streamable {
public:
    /// Draws the effect as it stands at the tick shown.
    virtual void drawAndUpdate(int32_t tick) = 0;
    /// Whether its end may leave a particle cloud.
    virtual bool spawnsDebris() const { return false; }
    /// Whether it has run out at the tick.
    bool hasRunOut(int32_t tick) const { return tick >= startTick + duration; }

    int32_t startTick = 0;
    int32_t duration = 0;  ///< ticks, 40 a second
};

/// A shot's effect, made from a shot event: projectiles from the source toward the target point.
class TimedEffect : public Effect {
public:
    /// The effect of the shot event: its time, duration, source, target point, kind and flags; seen when
    /// the event was shown or its shooter is seen by the enemy now, and it lasts at all.
    explicit TimedEffect(const BattleEvent& shot);

    void drawAndUpdate(int32_t tick) override;
    bool spawnsDebris() const override { return true; }
    /// Whether its end leaves a particle cloud: a kind that starts at a muzzle, and a burst.
    bool leavesCloudAtEnd() const { return kind < kFirstEffectKindWithoutOrigin && makesCloud != 0; }

    /// Where the shot left; kinds without an origin take their shooter's position instead while there is
    /// one, this when a received log names none.
    std::array<float, 3> source{};
    Unit* shooter = nullptr;  ///< not owned
    std::array<float, 3> target{};
    float direction = 0.0f;  ///< degrees, from the source to the target point
    uint8_t targetHit = 0;   ///< the flight ends 1.5 m higher and its cloud is a hit's
    uint8_t sourceKept = 0;  ///< the kind starts at a muzzle: `source` holds for it
    uint8_t seen = 0;        ///< both sides may see it
    int16_t kind = 0;
    uint8_t makesCloud = 0;
    uint8_t airBurst = 0;
    float blastRadius = 0.0f;  ///< metres, the cloud's radius
    float sourceLift = 0.0f;   ///< metres over the source height where the flight path starts
    uint8_t started = 0;       ///< a flame jet has been drawn and lengthened
    int32_t reachTicks = 0;    ///< a flame jet's ticks to reach the target: its duration as made
};

/// A fireball, up to 250 thrown pieces and up to ten smoke puffs where a burst ended or a building fell.
class ParticleCloud : public Effect {
public:
    static constexpr int32_t kMostParticles = 250;
    static constexpr int32_t kMostPuffs = 10;

    ParticleCloud();

    void drawAndUpdate(int32_t tick) override;
    /// Throws the pieces and places the puffs from the duration, radius, cloud kind and dust flag, which
    /// the maker sets first; draws from the drawing's random sequence.
    void spawnParticles();

    std::array<float, 3> point{};  ///< metres, the burst's centre
    uint8_t raised = 0;            ///< the whole cloud is drawn 1.5 m over the point
    BoundingBox box;               ///< about the cloud's own origin, for the fireball's view test
    float radius = 0.0f;           ///< metres, the blast radius
    int32_t cloudKind = 0;         ///< 0 a ground burst, 1 a hit (and dust), 2 an air burst
    uint8_t isDust = 0;            ///< a falling building's dust
    int32_t particleCount = 0;
    std::array<std::array<float, 3>, kMostParticles> velocity{};  ///< metres per second
    std::array<std::array<float, 2>, kMostParticles> spinAngle{};  ///< degrees
    std::array<std::array<float, 2>, kMostParticles> spinRate{};   ///< degrees per second
    std::array<float, kMostParticles> halfSize{};                  ///< metres
    std::array<uint8_t, kMostParticles> pieceKind{};               ///< 0 clod, 1 stone, 2 splinter, 3 scrap
    int32_t puffCount = 0;
    std::array<float, kMostPuffs> puffStart{};  ///< share of the puffs' time before it shows
    std::array<std::array<float, 3>, kMostPuffs> puffOffset{};  ///< metres
    std::array<float, kMostPuffs> puffGrowth{};                 ///< metres
    std::array<float, kMostPuffs> puffLife{};                   ///< 1-2: how fast it lives
};

/// The ticks a burst's cloud of the blast radius lasts.
int32_t burstCloudTicks(float radius);
