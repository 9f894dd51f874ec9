// The battle's markers as the map's queries see them.

#include <cmath>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"

namespace {

constexpr int32_t kFortificationCategory = 2;
constexpr int32_t kTargetReferencePointKind = 2;
constexpr float kReferencePointReach = 20.0f;

}  // namespace

bool Battlefield::targetReferencePointNear(float x, float y, int32_t side) const {
    (void)side;
    const MapBattleServices& battle = mapBattleServices();
    const float ground = groundElevationAt(x, y);
    for (int32_t i = 0; i < battle.unitCount(); ++i) {
        const MapUnitView unit = battle.unitView(i);
        if (unit.category != kFortificationCategory || unit.fortificationKind != kTargetReferencePointKind) {
            continue;
        }
        const float dx = unit.x - x;
        const float dy = unit.y - y;
        const float dz = unit.centreHeight - ground;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= kReferencePointReach) {
            return true;
        }
    }
    return false;
}
