#pragma once
#include <cstdint>

struct Projectile;

/// How strongly a landed shell's blast reaches the units around it, by the rules of its fire kind.
struct BlastRecord {
    /// What a unit's exposure does to the blast.
    enum Mode : int32_t {
        kNoExposure = 0,     ///< the exposure only moves the distance, when set to
        kExposureSoft = 1,   ///< an exposure below 1 counts as its power 0.4
        kExposureWhole = 2,  ///< the exposure scales the effect as it is
    };

    const Projectile* shell = nullptr;  ///< the shell landing (not owned)
    float strength = 0.0f;
    float extra = 0.0f;  ///< small arms: the close-assault value
    float radius = 0.0f;
    int32_t mode = kNoExposure;
    bool hurtsOwnSide = true;
    bool exposureSwitch = true;  ///< passed on to the unit's exposure
    bool sparesShooter = false;
    bool distanceByExposure = true;  ///< a unit's cover stretches its distance from the blast
    bool fallOff = true;
    bool exposureAtImpact = true;  ///< exposure to the impact point; clear: to the firer's point
};
