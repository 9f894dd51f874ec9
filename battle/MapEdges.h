#pragma once
#include <array>
#include <cstdint>

// The map edges as the battle counts them for exits and for each side's home: 0 West (x = 0), 1 North
// (y = the map's height), 2 East, 3 South (y = 0). Owners are side numbers, 2 nobody.

enum MapEdge : int32_t {
    kEdgeWest = 0,
    kEdgeNorth = 1,
    kEdgeEast = 2,
    kEdgeSouth = 3,
};

/// The edge a point counts as lying at: West at or left of x = 0, else South at or below y = 0, else North
/// at or past the map's height, else East (also for a point in the middle of the map).
int32_t edgeCodeOf(float x, float y, float mapHeight);

/// The edge that a side (side number) counts as its own, from the owners of the four edges: first an edge
/// it owns whose opposite the enemy owns (East, West, North, South in turn), then any edge it owns in that
/// order, else South.
int32_t homeEdgeOf(const std::array<int32_t, 4>& owners, int32_t side);
