#pragma once
#include <cstdint>

/// The move kind of the Rotate To waypoint, and the embark leg drawn to a vehicle to board.
inline constexpr int32_t kRotateToKind = 9;
inline constexpr int32_t kEmbarkLegKind = 8;

/// The line style (a row of the line texture) of a move kind, while plotting (preview) or as a drawn path;
/// a vehicle's kinds 1, 2 and 3 draw as 4, 3 and 5. A kind outside -1..9 draws as a plain move.
int32_t lineStyleOfMoveKind(int32_t kind, bool preview, bool vehicle);
/// The label of a waypoint's move kind: kind 3 is "Fast" on a vehicle.
const char* moveKindLabel(int32_t kind, bool vehicle);
/// The waypoint markers' scale at a viewpoint level 0-7 (a level outside takes the nearest).
float markerScale(int32_t level);
