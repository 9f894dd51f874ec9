// Movement cost grids and route planning.
#include "map/Battlefield.h"
#include "map/MapUnit.h"
#include "map/RoutePath.h"

void Battlefield::buildCostGrid(int32_t side, int32_t movementClass) {
    (void)side, (void)movementClass;
}

void Battlefield::markMinefield(const MapUnit& minefield, int32_t movementClass) {
    (void)minefield, (void)movementClass;
}

int32_t Battlefield::findRoute(MapUnit& unit, float x0, float y0, float x1, float y1, RoutePath& path) {
    (void)unit, (void)x0, (void)y0, (void)x1, (void)y1, (void)path;
    return kNoRoute;
}
