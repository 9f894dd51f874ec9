#pragma once
#include <cstdint>

class Unit;

/// Hit parts of a vehicle.
enum VehicleHitPart : int32_t {
    kPartTurret = 0,  ///< the superstructure on a vehicle without a rotating turret
    kPartUpperHull = 1,
    kPartLowerHull = 2,
    kPartTurretTop = 3,
    kPartHullTop = 4,
    kPartRunningGear = 5,
    kPartGun = 6,
};

/// Facings of a hit.
enum HitFacing : int32_t {
    kFacingFront = 0,
    kFacingSide = 1,
    kFacingRear = 2,
};

/// The record of one armour hit: filled while the battle resolves an impact, sent to the vehicle as a
/// timed event and kept by it as its last hit for the hit label.
struct HitReport {
    Unit* reportVehicle = nullptr;  ///< the vehicle hit (not owned); files hold its unit reference
    int32_t reportPart = 0;         ///< `VehicleHitPart`
    int32_t reportFacing = 0;       ///< `HitFacing`
    int32_t menLost = 0;            ///< the drop in strength across the hit; 0 once the vehicle is out
    uint8_t immobilizedNow = 0;     ///< the running gear was knocked out
    uint8_t gunDamaged = 0;         ///< the gun was knocked out
    uint8_t penetrated = 0;         ///< the shell got through
    uint8_t shellBrokeUp = 0;       ///< the shell shattered on the plate
    uint8_t ricochet = 0;           ///< an AP or tungsten shell neither got through nor broke up
    uint8_t weakPoint = 0;          ///< the shell struck a weak point
    uint8_t spalling = 0;           ///< no penetration, but the armour flaked inside
    uint8_t spare = 0;

    /// Clears the seven outcome flags before an impact.
    void clearFlags() {
        immobilizedNow = gunDamaged = penetrated = shellBrokeUp = ricochet = weakPoint = spalling = 0;
    }
};
