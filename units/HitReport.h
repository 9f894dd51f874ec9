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
/// timed event and kept by it as its last hit for the hit label. A plain record (zero it with `{}`), so that
/// an event can carry it.
struct HitReport {
    Unit* reportVehicle;     ///< the vehicle hit (not owned); files hold its unit reference
    int32_t reportPart;      ///< `VehicleHitPart`
    int32_t reportFacing;    ///< `HitFacing`
    int32_t menLost;         ///< the drop in strength across the hit; 0 once the vehicle is out
    uint8_t immobilizedNow;  ///< the running gear was knocked out
    uint8_t gunDamaged;      ///< the gun was knocked out
    uint8_t penetrated;      ///< the shell got through
    uint8_t shellBrokeUp;    ///< the shell shattered on the plate
    uint8_t ricochet;        ///< an AP or tungsten shell neither got through nor broke up
    uint8_t weakPoint;       ///< the shell struck a weak point
    uint8_t spalling;        ///< no penetration, but the armour flaked inside
    uint8_t spare;

    /// Clears the seven outcome flags before an impact.
    void clearFlags() {
        immobilizedNow = gunDamaged = penetrated = shellBrokeUp = ricochet = weakPoint = spalling = 0;
    }
};
