/*
 * Makes blank battle events and converts or checks the values they carry. A new event starts as
 * zero bytes, its time comes from a clamped sum, and its payload is read through the accessor of
 * its kind. The sound and snapshot functions do not test `kind`, so the caller must pass the
 * matching event.
 */
#include "units/BattleEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "map/SoundEffect.h"
#include "units/Unit.h"

static_assert(std::is_trivially_copyable_v<BattleEvent>, "events are copied and sorted as plain values");

namespace {

/// A figure's animation states are 0 to 9.
constexpr uint8_t kFigureStateCount = 10;
/// An animation runs through at most 18 frames; a figure starts at one of them.
constexpr uint8_t kFigureFrameCount = 18;

}  // namespace

BattleEvent::BattleEvent() {
    // Padding too, so that two logs of the same minute are the same bytes.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

int16_t eventTimeAfter(int32_t battleTime, int32_t delay) {
    // Widened before adding, so the sum cannot overflow; 40000 becomes 32767 and -5 becomes 0.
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

bool isPlayableSnapshot(const BattleEvent& event) {
    const SnapshotRecord& s = event.snapshot();
    const float values[] = {event.x,       event.y,     event.z,     s.heading,       s.speed, s.turnRate,
                            s.suppression, s.lastSeenX, s.lastSeenY, s.verticalLevel, s.areaX, s.areaY};
    // Animation bytes are unsigned, so only their upper ends need testing: state 9 and frame 17
    // pass, 10 and 18 fail.
    return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }) &&
           std::all_of(s.figureStates.begin(), s.figureStates.end(),
                       [](uint8_t state) { return state < kFigureStateCount; }) &&
           std::all_of(s.figureVariants.begin(), s.figureVariants.end(),
                       [](uint8_t frame) { return frame < kFigureFrameCount; });
}
