/*
 * Works out the map's lengths, headings, blast fall-off and seasons as plain functions that keep
 * no state. A relative bearing first gets the direction of the target from headingTo, then
 * bearingAgainst folds the heading and takes the shorter way round.
 */
#include "map/MapGeometry.h"

#include <cmath>
#include <numbers>

double vectorLength(double dx, double dy, double dz) {
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double distance3(float x0, float y0, float z0, float x1, float y1, float z1) {
    return vectorLength(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0, static_cast<double>(z1) - z0);
}

// The arc tangent covers only -90 to 90, so the signs of dx and dy pick the quadrant: (-1, 1)
// gives -45 + 180 = 135 and (1, -1) gives 315. A zero vector gives 90.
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

namespace {

/// Folds a heading into [0, 360) the way the bearings have always done it.
double foldHeading(double h) {
    if (h < 0.0) {
        return h + (std::trunc(-h / 360.0) + 1.0) * 360.0;
    }
    if (h >= 360.0) {
        return h - std::trunc(h / 360.0) * 360.0;
    }
    return h;
}

}  // namespace

float wrapDegrees(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    if (angle < 0.0f || angle >= 360.0f) {
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f) {
            angle += 360.0f;
        }
        // A tiny negative angle plus 360 can round to exactly 360 in float, which lies outside the
        // range.
        if (angle >= 360.0f) {
            angle = 0.0f;
        }
    }
    return angle;
}

float relativeBearing(float heading, float x0, float y0, float x1, float y1, bool absolute) {
    return bearingAgainst(heading, headingTo(x1 - x0, y1 - y0), absolute);
}

float bearingAgainst(float heading, float direction, bool absolute) {
    // Positive means the target lies clockwise of the heading: heading 10 against direction 350
    // gives -340, then 20.
    double b = foldHeading(heading) - direction;
    if (b > 180.0) {
        b -= 360.0;
    } else if (b < -180.0) {
        b += 360.0;
    }
    if (absolute) {
        b = std::fabs(b);
        if (b > 180.0) {
            b = 360.0 - b;
        }
    }
    return static_cast<float>(b);
}

void rangeFalloff(float& value, float d, float r) {
    // Also keeps a zero radius from reaching the division when d is not negative. At half the
    // radius a value of 100 falls to about 25.6.
    if (d >= r) {
        value = 0.0f;
        return;
    }
    const double g = static_cast<double>(d) / static_cast<double>(r);
    value = static_cast<float>(value * (2.991 * g * g + 1.0 - 1.34 * g * g * g - 2.649 * g));
}

int32_t seasonOfDate(int32_t date) {
    constexpr int32_t kSeasonOfMonth[12] = {3, 3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
    // 4406 gives month 6 and so season 1.
    const int32_t month = date % 100;
    return month >= 1 && month <= 12 ? kSeasonOfMonth[month - 1] : 0;
}
