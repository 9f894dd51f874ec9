#pragma once

// The unit core's one road to the map's sight trace and visibility cache.

class Battlefield;
class Unit;

/// The cached line between two units of the battle's list: true with `seen` and `fraction` filled when a
/// valid entry exists.
bool cachedUnitLine(const Battlefield& map, const Unit& a, const Unit& b, bool& seen, float& fraction);
/// Stores the answer for the pair.
void cacheUnitLine(Battlefield& map, const Unit& a, const Unit& b, bool seen, float fraction);
/// Traces a line of fire between two ground-level points; false when it cannot be traced.
bool traceUnitLine(const Battlefield& map, float x0, float y0, float z0, float x1, float y1, float z1,
                   float& visibility);
