#include "units/BattleEvent.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "map/SoundEffect.h"
#include "units/Unit.h"

static_assert(std::is_trivially_copyable_v<BattleEvent>, "events are copied and sorted as plain values");

BattleEvent::BattleEvent() {
    // Padding too, so that two logs of the same minute are the same bytes.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

int16_t eventTimeAfter(int32_t battleTime, int32_t delay) {
    const int64_t time = static_cast<int64_t>(battleTime) + delay;
    return static_cast<int16_t>(std::clamp<int64_t>(time, 0, std::numeric_limits<int16_t>::max()));
}

HeardSound heardSoundOf(const BattleEvent& event) {
    const SoundRecord& sound = event.sound();
    HeardSound heard;
    heard.soundNumber = static_cast<int16_t>(sound.soundNumber);
    heard.category = sound.category;
    heard.looping = sound.looping;
    heard.unit = sound.unit;
    heard.points = sound.points;
    heard.baseLevel = sound.level;
    return heard;
}
