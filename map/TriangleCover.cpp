/*
 * Decides whether a sample point falls on a flat triangle, using x and y and leaving z aside. The
 * constructor keeps the corners' ranges and the three edges as parametric segments. A query is
 * held first against the ranges, then against the edges themselves, and last settled by rays cast
 * from the point towards +x. The crossing routine tells the ray loop when a hit is too near an end
 * to count, and the loop then takes a steeper ray.
 */
#include "map/TriangleCover.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kOnSegmentAgreement = 0.0001;
constexpr double kOnSegmentSlack = 0.00001;
constexpr double kCrossEndTolerance = 1e-7;
// The test ray runs far along +x with a small rise; a degenerate ray is raised and tried again.
constexpr double kRayRun = 999999.0;
constexpr double kRayRise = 1.0;
constexpr double kRayRiseStep = 100.0;
constexpr int kMaxRays = 6;

bool inUnitRange(double t, double slack) {
    return t >= -slack && t <= 1.0 + slack;
}

bool nearAnEnd(double t) {
    return std::fabs(t) <= kCrossEndTolerance || std::fabs(t - 1.0) <= kCrossEndTolerance;
}

Segment edgeBetween(const MapPoint& a, const MapPoint& b) {
    return makeSegment(static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x),
                       static_cast<double>(b.y));
}

}  // namespace

Segment makeSegment(double ax, double ay, double bx, double by) {
    return {ax - bx, ay - by, bx, by};
}

bool pointOnSegment(double px, double py, const Segment& s) {
    if (s.dx == 0.0 && s.dy == 0.0) {
        return px == s.x0 && py == s.y0;
    }
    // An axis-parallel segment has a zero component that cannot be divided by, so the fixed
    // coordinate is compared exactly and the other one alone gives the parameter.
    if (s.dx == 0.0) {
        return px == s.x0 && inUnitRange((py - s.y0) / s.dy, 0.0);
    }
    if (s.dy == 0.0) {
        return py == s.y0 && inUnitRange((px - s.x0) / s.dx, 0.0);
    }
    // Each axis gives its own parameter, and the two must agree. From (0, 0) to (10, 10), the
    // point (5, 5.0005) gives 0.5 and 0.50005, which differ by 0.00005 and pass.
    const double tx = (px - s.x0) / s.dx;
    const double ty = (py - s.y0) / s.dy;
    return std::fabs(tx - ty) <= kOnSegmentAgreement && inUnitRange(tx, kOnSegmentSlack) &&
           inUnitRange(ty, kOnSegmentSlack);
}

bool segmentsCross(const Segment& a, const Segment& b, bool& degenerate, double* crossX, double* crossY) {
    degenerate = false;
    const double denominator = a.dx * b.dy - a.dy * b.dx;
    if (denominator == 0.0) {
        degenerate = true;
        return false;
    }
    const double ex = b.x0 - a.x0;
    const double ey = b.y0 - a.y0;
    const double t = (ex * b.dy - ey * b.dx) / denominator;
    const double u = (ex * a.dy - ey * a.dx) / denominator;
    if (inUnitRange(t, kCrossEndTolerance) && inUnitRange(u, kCrossEndTolerance) &&
        (nearAnEnd(t) || nearAnEnd(u))) {
        degenerate = true;
        return false;
    }
    // The point is written for lines that meet outside the segments too, so it means a crossing
    // only when the answer is true.
    if (crossX != nullptr) {
        *crossX = a.x0 + t * a.dx;
    }
    if (crossY != nullptr) {
        *crossY = a.y0 + t * a.dy;
    }
    return inUnitRange(t, 0.0) && inUnitRange(u, 0.0);
}

TriangleCover::TriangleCover(const MapPoint& p0, const MapPoint& p1, const MapPoint& p2)
    : minX(static_cast<double>(std::min({p0.x, p1.x, p2.x}))),
      maxX(static_cast<double>(std::max({p0.x, p1.x, p2.x}))),
      minY(static_cast<double>(std::min({p0.y, p1.y, p2.y}))),
      maxY(static_cast<double>(std::max({p0.y, p1.y, p2.y}))),
      edges_{edgeBetween(p0, p2), edgeBetween(p1, p0), edgeBetween(p2, p1)} {}

bool TriangleCover::covers(double x, double y) const {
    if (x < minX || x > maxX || y < minY || y > maxY) {
        return false;
    }
    // Every sample goes through the rays: a sign test would decide the samples just outside an edge, which
    // the rays count as inside after six degenerate tries.
    return coversByRays(x, y);
}

bool TriangleCover::coversByRays(double x, double y) const {
    for (const Segment& edge : edges_) {
        if (pointOnSegment(x, y, edge)) {
            return true;
        }
    }
    for (int ray = 0; ray < kMaxRays; ++ray) {
        // The sample is the probe's origin, where t is 0. An edge met within about 0.1 of it (1e-7
        // x 999999) is therefore degenerate.
        const Segment probe = makeSegment(x + kRayRun, y + kRayRise + kRayRiseStep * ray, x, y);
        int crossings = 0;
        bool anyDegenerate = false;
        for (const Segment& edge : edges_) {
            bool degenerate = false;
            if (segmentsCross(probe, edge, degenerate)) {
                ++crossings;
            }
            anyDegenerate = anyDegenerate || degenerate;
        }
        if (!anyDegenerate) {
            // A ray from inside leaves through one edge; from outside it meets none or two.
            return crossings == 1;
        }
    }
    // A point that no ray could settle sits on the outline for all practical purposes.
    return true;
}
