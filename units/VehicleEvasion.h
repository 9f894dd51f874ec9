#pragma once
#include <cstdint>

class Unit;
class Vehicle;

/// How dangerous u is to the vehicle v now: 0 for no threat. `asSpotter` tells whether u scored as an
/// artillery spotter whose barrage falls near v.
float scoreThreat(Unit& u, Vehicle& v, bool& asSpotter);

/// The most dangerous unit of the battle's list to the vehicle, first of equal scores; its score and whether
/// it was found as a spotter.
struct ThreatScan {
    Unit* threat = nullptr;  ///< not owned
    float score = 0.0f;
    bool asSpotter = false;
};
ThreatScan scanThreats(Vehicle& v);
