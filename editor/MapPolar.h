#pragma once
// A point drawn around the map's centre, as the town, the buildings, the fields and the woods draw theirs.
#include <cmath>
#include <cstdint>

#include "app/toolkit/Random.h"

namespace mapgen {

/// Degrees to radians, as the generator has always turned them.
inline constexpr double kRadiansPerDegree = 0.017453292519444445;

/// A direction drawn at random: its cosine and sine, each rounded to single precision.
struct DrawnBearing {
    float cosine;
    float sine;
};

inline DrawnBearing drawBearing() {
    const auto angle = static_cast<float>(randomScaled(360.0f) * kRadiansPerDegree);
    return {static_cast<float>(std::cos(static_cast<double>(angle))),
            static_cast<float>(std::sin(static_cast<double>(angle)))};
}

/// trunc(centre + distance x cosine or sine), the product and the sum in double precision.
inline int32_t offsetFromCentre(int32_t centre, float distance, float factor) {
    return static_cast<int32_t>(std::trunc(centre + static_cast<double>(distance) * static_cast<double>(factor)));
}

}  // namespace mapgen
