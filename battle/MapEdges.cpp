#include "battle/MapEdges.h"

#include <cstddef>

int32_t edgeCodeOf(float x, float y, float mapHeight) {
    if (x <= 0.0f) {
        return kEdgeLowX;
    }
    if (y <= 0.0f) {
        return kEdgeLowY;
    }
    return y >= mapHeight ? kEdgeHighY : kEdgeHighX;
}

int32_t homeEdgeOf(const std::array<int32_t, 4>& owners, int32_t side) {
    const int32_t enemy = 1 - side;
    const auto owns = [&](int32_t edge, int32_t who) { return owners[static_cast<size_t>(edge)] == who; };
    // Opposite pairs in the order they are tried: the edge, then the one facing it.
    constexpr std::array<std::array<int32_t, 2>, 4> kFacingPairs{
        {{kEdgeHighX, kEdgeLowX}, {kEdgeLowX, kEdgeHighX}, {kEdgeHighY, kEdgeLowY}, {kEdgeLowY, kEdgeHighY}}};
    for (const auto& [edge, opposite] : kFacingPairs) {
        if (owns(edge, side) && owns(opposite, enemy)) {
            return edge;
        }
    }
    // Owned without a facing enemy edge; South also when the side owns none.
    for (const auto& pair : kFacingPairs) {
        if (owns(pair[0], side)) {
            return pair[0];
        }
    }
    return kEdgeLowY;
}
