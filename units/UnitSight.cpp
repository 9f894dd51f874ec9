#include "units/UnitSight.h"

#include "map/Battlefield.h"

// Until the map traces sight, every line is open and nothing is cached.

bool cachedUnitLine(const Battlefield& map, int32_t unitA, int32_t unitB, bool& seen, float& fraction) {
    (void)map, (void)unitA, (void)unitB, (void)seen, (void)fraction;
    return false;
}

void cacheUnitLine(Battlefield& map, int32_t unitA, int32_t unitB, bool seen, float fraction) {
    (void)map, (void)unitA, (void)unitB, (void)seen, (void)fraction;
}

bool traceUnitLine(const Battlefield& map, float x0, float y0, float z0, float x1, float y1, float z1,
                   float& visibility) {
    (void)map, (void)x0, (void)y0, (void)z0, (void)x1, (void)y1, (void)z1;
    visibility = 1.0f;
    return true;
}
