#include "map/MapGeometry.h"

#include <cmath>
#include <numbers>

float headingTo(float dx, float dy) {
    if (dx == 0.0f) {
        return dy < 0.0f ? 270.0f : 90.0f;
    }
    double degrees = std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * 180.0 / std::numbers::pi;
    if (dx < 0.0f) {
        degrees += 180.0;
    } else if (degrees < 0.0) {
        degrees += 360.0;
    }
    return static_cast<float>(degrees);
}
