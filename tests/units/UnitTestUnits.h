#pragma once
// Units for the tests: the root class with its pure operations filled in, and kinds with a set value.
#include <cstdint>

#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/Vehicle.h"

namespace unittest {

/// Fixture rows.
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kObserver = 28;
constexpr int32_t kSherman = 10;
constexpr int32_t kJeep = 43;

/// The root class as it is, with only its pure operations filled in.
class BareUnit : public Unit {
public:
    void takeHit(float, float, Projectile*) override {}
    void contactLabel(PString&, int32_t) override {}
    void draw(int32_t) override {}
};

/// An American infantry unit of a fixture row with a set point value.
class ValuedSquad : public InfantryUnit {
public:
    ValuedSquad(int32_t type, float points) : value(points) { init(type, 0, 2, 0.0f, 0.0f, 0.0f); }
    float pointValue(int32_t, int32_t) override { return value; }
    float value;
};

/// An American vehicle of a fixture row with a set point value.
class ValuedVehicle : public Vehicle {
public:
    ValuedVehicle(int32_t type, float points) : value(points) { init(type, 0, 2, 0.0f, 0.0f, 0.0f); }
    float pointValue(int32_t, int32_t) override { return value; }
    float value;
};

/// Sinks one tile 30 m below the flat ground around it, so that nothing at its bottom sees out.
inline void digPit(Battlefield& map, int32_t tileX, int32_t tileY) {
    maptest::setTileHeight(map, tileX, tileY, -30.0f);
    maptest::buildCells(map);
}

}  // namespace unittest
