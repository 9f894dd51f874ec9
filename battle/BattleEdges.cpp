// The map edges as the battle's exits and home edges count them.

#include "battle/Battle.h"
#include "battle/MapEdges.h"
#include "map/Battlefield.h"

namespace {

/// The side number of a side byte (1 Axis, 0 Allies).
size_t sideOfByte(int32_t sideByte) {
    return sideByte != 0 ? 0 : 1;
}

}  // namespace

bool Battle::isAtExitEdge(float x, float y, int32_t sideByte) const {
    const size_t side = sideOfByte(sideByte);
    if (exitAllowed[side] == 0 || battlefield == nullptr) {
        return false;
    }
    return edgeCodeOf(x, y, battlefield->heightMetres) == exitEdge[side];
}

bool Battle::isAtOwnEdge(float x, float y, int32_t sideByte) const {
    if (battlefield == nullptr) {
        return false;
    }
    const int32_t edge = edgeCodeOf(x, y, battlefield->heightMetres);
    return edgeOwner[static_cast<size_t>(edge)] == static_cast<int32_t>(sideOfByte(sideByte));
}

int32_t Battle::homeEdge(int32_t side) const {
    return homeEdgeOf(edgeOwner, side);
}
