#include <algorithm>
#include <limits>

#include "battle/Battle.h"
#include "map/MapBattleServices.h"

namespace {

/// The earliest time an event takes: the snapshots a unit records before tick 0 keep tick -1.
constexpr int32_t kEarliestEventTime = -1;

}  // namespace

BattleEvent& Battle::scheduleEvent(int32_t delay) {
    BattleEvent& event = events.emplace_back();
    const int64_t time = static_cast<int64_t>(battleTime) + delay;
    event.time = static_cast<int16_t>(
        std::clamp<int64_t>(time, kEarliestEventTime, std::numeric_limits<int16_t>::max()));
    return event;
}

BattleEvent battleEventOf(const MapEvent& mapEvent) {
    BattleEvent event;
    event.kind = static_cast<int8_t>(mapEvent.kind);
    event.time = static_cast<int16_t>(
        std::clamp<int32_t>(mapEvent.time, kEarliestEventTime, std::numeric_limits<int16_t>::max()));
    event.x = mapEvent.x;
    event.y = mapEvent.y;
    switch (mapEvent.kind) {
        case kMapSoundEvent: {
            SoundRecord& sound = event.sound();
            event.z = mapEvent.z;
            sound.soundNumber = static_cast<uint16_t>(mapEvent.soundNumber);
            sound.category = mapEvent.soundCategory;
            sound.level = mapEvent.value;
            for (size_t side = 0; side < 2; ++side) {
                sound.points[side] = {mapEvent.x, mapEvent.y, mapEvent.z};
                sound.heard[side] = 1;
            }
            break;
        }
        case kGroundMarkEvent:
            event.groundMark() = {mapEvent.value, mapEvent.heading, mapEvent.lift, mapEvent.large};
            break;
        case kStructureDamageEvent:
            event.structureDamage().damage = mapEvent.value;
            break;
        default:
            break;
    }
    return event;
}
