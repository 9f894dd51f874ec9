// Route planning over the movement cost grids.
#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "map/MapUnit.h"
#include "map/RoutePath.h"
#include "map/RouteSearch.h"

namespace {

/// The lattice index of a coordinate: the nearest even metre, kept one cell inside the grid.
int32_t latticeIndex(float metres, float extent, int32_t cells) {
    // The negated test also turns a value that is not a number into 0, which the cast below could
    // not take.
    const float clamped = !(metres > 0.0f) ? 0.0f : std::min(metres, extent);
    // Adding a half before the cast rounds to the nearest index: 7 m is 3.5 cells and becomes 4,
    // the line at 8 m.
    const auto index = static_cast<int32_t>(clamped * kCellsPerMetre + 0.5f);
    // Needs at least three cells, or the lower bound would pass the upper; findRoute checks that
    // first.
    return std::clamp(index, 1, cells - 2);
}

}  // namespace

int32_t Battlefield::findRoute(MapUnit& unit, float x0, float y0, float x1, float y1, RoutePath& path) {
    // Only the destination is tested here, before any grid is built.
    if (!unit.isValidSpot(x1, y1, true)) {
        return kNoRoute;
    }
    const int32_t movementClass = unit.movementClass();
    if (movementClass < 0 || movementClass >= kMovementClasses || cellsAcross < 3 || cellsDown < 3) {
        return kNoRoute;
    }
    buildCostGrid(unit.mapSide(), movementClass);
    Grid2D* grid = costGrids[static_cast<size_t>(movementClass)];
    // The search gets a grid only if its shape matches the map's cells.
    if (grid == nullptr || grid->cellCount() != cellsAcross * cellsDown || grid->columns() != cellsDown) {
        return kNoRoute;
    }
    // Made once and kept, so later searches reuse it.
    if (!routeWork) {
        routeWork = std::make_unique<RouteWorkArea>();
    }
    if (!routeWork->prepare(cellsAcross, cellsDown)) {
        return kNoRoute;
    }
    RouteSearch search(*grid, *routeWork, routeMemoryBudget, widthMetres, heightMetres);
    return search.run(latticeIndex(x0, widthMetres, cellsAcross), latticeIndex(y0, heightMetres, cellsDown),
                      latticeIndex(x1, widthMetres, cellsAcross), latticeIndex(y1, heightMetres, cellsDown),
                      path);
}

void Battlefield::reserveRouteWork() {
    // The same smallest size findRoute accepts.
    if (cellsAcross < 3 || cellsDown < 3) {
        return;
    }
    if (!routeWork) {
        routeWork = std::make_unique<RouteWorkArea>();
    }
    routeWork->reserve(cellsAcross, cellsDown, routeMemoryBudget);
}
