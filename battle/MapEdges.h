#pragma once
#include <array>
#include <cstdint>

#include "map/Battlefield.h"

// The map edges (`MapEdge`) as the battle counts them for exits and for each side's home: West (x = 0),
// North (y = the map's height), East, South (y = 0). Owners are side numbers, 2 nobody.

/// The edge a point counts as lying at: West at or left of x = 0, else South at or below y = 0, else North
/// at or past the map's height, else East (also for a point in the middle of the map).
int32_t edgeCodeOf(float x, float y, float mapHeight);

/// The edge that a side (side number) counts as its own, from the owners of the four edges: first an edge
/// it owns whose opposite the enemy owns (East, West, North, South in turn), then any edge it owns in that
/// order, else South.
int32_t homeEdgeOf(const std::array<int32_t, 4>& owners, int32_t side);
