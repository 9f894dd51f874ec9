#pragma once
#include <cstdint>

// What a vehicle's speed query looks at and what it gives back besides the speed; also the small path
// helpers that the vehicle's motion shares.

class Unit;
class Vehicle;

/// What a speed query looks at besides the ground.
struct VehicleSpeedQuery {
    bool blockingCheck = true;     ///< look for a vehicle in the way
    bool avoidMinefields = false;  ///< stop short of known antitank mine fields
};

/// A speed query's answer.
struct VehicleSpeed {
    float speed = 0.0f;          ///< the limit in metres per tick, 0 or more
    float groundFactor = 1.0f;   ///< the ground-condition factor applied; 1 when none was
    Vehicle* blocker = nullptr;  ///< the vehicle found in the way, or null (not owned)
    float probeX = 0.0f;         ///< the point looked at ahead
    float probeY = 0.0f;
};

/// How the terrain kind eases a hull's turn: 1 in the open, less among trees, hedges and buildings.
float terrainTurnFactor(int32_t kind);

/// Removes the unit's waypoint at the index; the later ones move up.
void dropWaypoint(Unit& unit, int32_t index);
/// The chance a tick that a vehicle driving at the speed (metres per tick) bogs on ground of the factor
/// (below 1 on soft ground); not above 0 on firmer ground from 4/9 up, nor while reversing.
float boggingChance(float groundFactor, float speed);
