// The map edges as the battle's exits and home edges count them.

#include "battle/Battle.h"
#include "battle/MapEdges.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

/// The side number of a side byte (1 Axis, 0 Allies).
size_t sideOfByte(int32_t sideByte) {
    // Side bytes and side numbers run opposite ways: byte 1 gives index 0 and byte 0 gives index
    // 1.
    return sideByte != 0 ? 0 : 1;
}

}  // namespace

bool Battle::isAtExitEdge(float x, float y, int32_t sideByte) const {
    const size_t side = sideOfByte(sideByte);
    // A side that may not exit has no exit edge, whatever exitEdge holds for it.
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
    // The edge code serves as the index into edgeOwner, whose entries are side numbers, so the
    // side byte is converted before comparing.
    return edgeOwner[static_cast<size_t>(edge)] == static_cast<int32_t>(sideOfByte(sideByte));
}

int32_t Battle::homeEdge(int32_t side) const {
    return homeEdgeOf(edgeOwner, side);
}

void Battle::addForceGroup(const PointerList& arrived) {
    if (arrived.empty()) {
        return;
    }
    // The first unit's side stands for the whole list, so all arrivals must belong to one side.
    const int32_t side = arrived.get<Unit>(0)->sideNumber();
    ForceGroups* groups = computerGroups[static_cast<size_t>(side)].get();
    if (groups == nullptr) {
        return;
    }
    ForceGroup group;
    for (int32_t i = 0; i < arrived.count(); ++i) {
        group.units.push_back(arrived.get<Unit>(i));
    }
    // With attacker 1 the defender is 0: arrivals of side 1 become a reserve and those of side 0
    // are free. With attacker 2 there is no defender and both sides' arrivals are free.
    const int32_t defender = attacker == kNoAttacker ? kNoAttacker : 1 - attacker;
    group.state = side != defender && defender != kNoAttacker ? kGroupReserve : kGroupFree;
    groups->push_back(std::move(group));
}
