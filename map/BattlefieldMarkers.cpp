// The battle's markers as the map's queries see them.

#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapUnit.h"

namespace {

constexpr int32_t kTargetReferencePointKind = 2;
constexpr float kReferencePointReach = 20.0f;

bool isTargetReferencePoint(const MapUnit* unit) {
    return unit != nullptr && unit->mapCategory() == kFortificationCategory &&
           unit->mapFortificationKind() == kTargetReferencePointKind;
}

}  // namespace

const std::vector<int32_t>& Battlefield::targetReferencePoints() const {
    const MapBattleServices& battle = mapBattleServices();
    const int32_t tick = battle.battleTime();
    const int32_t count = battle.unitCount();
    // Markers are bought and placed between action phases, and a tick only adds units to the end of the
    // list: one walk serves the rest of its tick. Between phases the list is walked for every question.
    if (tick >= 0 && &battle == referencePointBattle_ && tick == referencePointTick_ &&
        count == referencePointUnitCount_ &&
        std::all_of(referencePoints_.begin(), referencePoints_.end(),
                    [&](int32_t index) { return isTargetReferencePoint(battle.unitAt(index)); })) {
        return referencePoints_;
    }
    referencePoints_.clear();
    for (int32_t i = 0; i < count; ++i) {
        if (isTargetReferencePoint(battle.unitAt(i))) {
            referencePoints_.push_back(i);
        }
    }
    referencePointBattle_ = &battle;
    referencePointTick_ = tick;
    referencePointUnitCount_ = count;
    return referencePoints_;
}

bool Battlefield::targetReferencePointNear(float x, float y, int32_t side) const {
    (void)side;
    const std::vector<int32_t>& markers = targetReferencePoints();
    if (markers.empty()) {
        return false;
    }
    const MapBattleServices& battle = mapBattleServices();
    const float ground = groundElevationAt(x, y);
    for (const int32_t index : markers) {
        const MapUnit* unit = battle.unitAt(index);
        // A marker stands on the ground: its centre is the ground under it.
        const float dx = unit->mapX() - x;
        const float dy = unit->mapY() - y;
        const float dz = groundElevationAt(unit->mapX(), unit->mapY()) - ground;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= kReferencePointReach) {
            return true;
        }
    }
    return false;
}
