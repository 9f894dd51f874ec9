#pragma once
#include <cstdint>

class PString;
struct HitReport;

/// What the label of an armour hit needs to know of the vehicle besides its report.
struct HitLabelVehicle {
    bool details = true;         ///< the viewer may see the damage (not an enemy under full fog of war)
    bool pillbox = false;        ///< a pillbox names its firing slit and rear door
    bool rotatingTurret = true;  ///< the turret part is a turret, else the superstructure
    bool wheeled = false;        ///< its running gear is wheels, else tracks
    bool mainWeapon = true;      ///< its gun is a main weapon, else machine guns
    bool active = true;          ///< still in action
};

/// The two lines of the label over a vehicle that has just taken an armour hit: what was struck and how,
/// then what it did. A pillbox's report loses its immobilised flag, which means nothing for a pillbox.
void buildHitLabel(HitReport& report, const HitLabelVehicle& vehicle, PString& line1, PString& line2);
