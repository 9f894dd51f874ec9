// The battle's markers as the map's queries see them.

#include <cmath>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapUnit.h"

namespace {

constexpr int32_t kTargetReferencePointKind = 2;
constexpr float kReferencePointReach = 20.0f;

}  // namespace

bool Battlefield::targetReferencePointNear(float x, float y, int32_t side) const {
    (void)side;
    const MapBattleServices& battle = mapBattleServices();
    const float ground = groundElevationAt(x, y);
    for (int32_t i = 0; i < battle.unitCount(); ++i) {
        const MapUnit* unit = battle.unitAt(i);
        if (unit == nullptr || unit->mapCategory() != kFortificationCategory ||
            unit->mapFortificationKind() != kTargetReferencePointKind) {
            continue;
        }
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
