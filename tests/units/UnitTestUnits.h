#pragma once
// Units for the tests: the root class with its pure operations filled in, and kinds with a set value.
#include <cstdint>
#include <utility>

#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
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
    void draw(bool, float) override {}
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

/// Sinks one tile below the flat ground around it and rings it, one cell inside its edge, with solid cells,
/// so that nothing at its bottom sees out, not even its own rim (height codes reach only 2.5 m below the
/// datum, too shallow a pit on their own).
inline void digPit(Battlefield& map, int32_t tileX, int32_t tileY) {
    maptest::setTileHeight(map, tileX, tileY, -30.0f);
    maptest::buildCells(map);
    const int32_t low = 1;
    const int32_t high = kCellsPerTile - 2;
    for (int32_t k = low; k <= high; ++k) {
        const int32_t i0 = tileX * kCellsPerTile;
        const int32_t j0 = tileY * kCellsPerTile;
        for (const auto& [i, j] : {std::pair{i0 + k, j0 + low}, std::pair{i0 + k, j0 + high},
                                  std::pair{i0 + low, j0 + k}, std::pair{i0 + high, j0 + k}}) {
            map.cell(i, j) = withKind(map.cell(i, j), terrain::kHeavyFloor);
        }
    }
}

}  // namespace unittest
