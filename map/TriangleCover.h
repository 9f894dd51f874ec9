#pragma once

/// A corner of a triangle laid on the map: metres, z up.
struct MapPoint {
    float x;
    float y;
    float z;
};

/// A segment as the parametric line origin + t (dx, dy), t in [0, 1], running from b to a.
struct Segment {
    double dx;
    double dy;
    double x0;
    double y0;
};

Segment makeSegment(double ax, double ay, double bx, double by);
/// Whether (px, py) lies on the segment, within the small tolerances the map's stamping allows.
bool pointOnSegment(double px, double py, const Segment& s);
/// Whether two segments cross. Parallel lines, or a crossing at an end of either segment, set degenerate
/// and answer false, so that the caller can try another line. The crossing point is written when asked.
bool segmentsCross(const Segment& a, const Segment& b, bool& degenerate, double* crossX = nullptr,
                   double* crossY = nullptr);
/// A triangle laid on the map, ready to answer for many sample points.
class TriangleCover {
public:
    TriangleCover(const MapPoint& p0, const MapPoint& p1, const MapPoint& p2);
    /// Whether a sample point counts as inside: within the corners' ranges, and on an edge or inside by a
    /// ray that crosses exactly one edge.
    bool covers(double x, double y) const;

    double minX;
    double maxX;
    double minY;
    double maxY;

private:
    bool coversByRays(double x, double y) const;

    Segment edges_[3];
};
