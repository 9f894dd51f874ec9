/*
 * Forwards reads and writes of the visibility cache and the tracing of sight lines to the
 * battlefield, fixing the options and optional outputs its callers have no use for.
 */
#include "units/UnitSight.h"

#include "map/Battlefield.h"
#include "units/Unit.h"

bool cachedUnitLine(const Battlefield& map, const Unit& a, const Unit& b, bool& seen, float& fraction) {
    return map.cachedLineOfSight(&a, &b, seen, &fraction, nullptr, nullptr);
}

void cacheUnitLine(Battlefield& map, const Unit& a, const Unit& b, bool seen, float fraction) {
    map.cacheLineOfSight(&a, &b, seen, fraction, false, false, false);
}

bool traceUnitLine(const Battlefield& map, float x0, float y0, float z0, float x1, float y1, float z1,
                   float& visibility) {
    // The trace also reports a distance, which is dropped here; callers get only the visibility.
    float distance = 0.0f;
    return map.traceLineOfSight(false, true, false, x0, y0, z0, x1, y1, z1, visibility, distance, nullptr,
                                nullptr, nullptr);
}
