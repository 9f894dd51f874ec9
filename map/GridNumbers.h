#pragma once
// Whole numbers of the map's grids, shared by the files of the map's build and its queries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/toolkit/Grid2D.h"

namespace mapgrid {

/// Truncates toward zero into the int32 range (NaN gives 0).
inline int32_t truncatedInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    const double limit = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), -limit, limit));
}

/// The rows of a grid (its cells over its columns); 0 for a grid without columns.
inline int32_t gridRows(const Grid2D& grid) {
    return grid.columns() > 0 ? grid.cellCount() / grid.columns() : 0;
}

}  // namespace mapgrid
