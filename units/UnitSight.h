#pragma once
#include <cstdint>

// The unit core's one road to the map's sight trace and visibility cache.

class Battlefield;

/// A cached line between two units of the battle's list (by index): true with `seen` and `fraction`
/// filled when a valid entry exists.
bool cachedUnitLine(const Battlefield& map, int32_t unitA, int32_t unitB, bool& seen, float& fraction);
/// Stores the answer for the pair.
void cacheUnitLine(Battlefield& map, int32_t unitA, int32_t unitB, bool seen, float fraction);
/// Traces a line of fire between two ground-level points; false when it cannot be traced.
bool traceUnitLine(const Battlefield& map, float x0, float y0, float z0, float x1, float y1, float z1,
                   float& visibility);
