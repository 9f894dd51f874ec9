#pragma once
// The units' fake battle of the tests over the bench battle map, for the benchmarks that run units through
// minutes: cleared for a new deployment from a seed, begun as the battle begins a minute, and with the
// records the battle keeps for itself (its event log, its shells, the incoming fire it is told of) left out
// of the count of allocations. Programs that use it link units, units_fixture and bench_common.

#include <cstdint>

#include "app/toolkit/Random.h"
#include "bench/battlemap/BattleMap.h"
#include "bench/common/AllocationCount.h"
#include "tests/units/FakeUnitBattle.h"
#include "units/BattleEvent.h"
#include "units/Projectile.h"
#include "units/Unit.h"

namespace bench {

/// Base is the fake battle to build on: the indexed one for many units, or the plain one.
template <class Base = unittest::IndexedUnitBattle>
class UnitBattle : public Base {
public:
    /// The bench battle map, square, of `tiles` a side.
    explicit UnitBattle(int32_t tiles) : Base(tiles, tiles) { buildBattleMap(this->map, tiles); }

    /// Destroys the units and empties the log, the shells and the visibility cache, then seeds the random
    /// numbers: the battle as a run starts to place its units.
    void clearUnits(uint32_t seed) {
        for (Unit* unit : this->units) {
            unit->destroy();
        }
        this->units.clear();
        this->events.clear();
        this->projectiles.clear();
        this->incomingFireCalls.clear();
        this->map.freeVisibilityCache();
        seedRandom(seed);
    }

    /// The nearest unit of another side on the ground plan; null when there is none.
    Unit* nearestEnemy(const Unit& unit) const {
        Unit* best = nullptr;
        float bestSquared = 0.0f;
        for (Unit* other : this->units) {
            const float dx = other->x - unit.x;
            const float dy = other->y - unit.y;
            const float squared = dx * dx + dy * dy;
            if (other->sideByte != unit.sideByte && (best == nullptr || squared < bestSquared)) {
                bestSquared = squared;
                best = other;
            }
        }
        return best;
    }

    BattleEvent* scheduleEvent(int32_t delay) override {
        UncountedAllocations log;
        return Base::scheduleEvent(delay);
    }
    Projectile* launchProjectile(Unit* at, int32_t delay, int32_t sideByte, bool refreshMarker) override {
        UncountedAllocations shells;
        return Base::launchProjectile(at, delay, sideByte, refreshMarker);
    }
    void raiseIncomingFire(float loudness, float px, float py) override {
        UncountedAllocations calls;
        Base::raiseIncomingFire(loudness, px, py);
    }
};

}  // namespace bench
