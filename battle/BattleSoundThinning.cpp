// The sounds of a computed minute: thinned where a half-second asks for more voices than the sound
// manager has, and the crackle of the fires.

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "app/toolkit/Grid2D.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/SoundEffect.h"

namespace {

/// The timeline: 160 half-second bins of 20 ticks (80 s), 26 sound categories.
constexpr int32_t kBins = 160;
constexpr int32_t kCategories = 26;
/// A bin whose sounds all fit the voices has no limit.
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::min();
/// The fires' crackle is stamped as at the minute's first tick, so that each fire crackles from the start of
/// the minute shown (the clock may still stand where the last minute's log ended).
constexpr int32_t kFirstTick = 0;

int32_t binOf(int16_t time) {
    return static_cast<int32_t>(time * 2 * 0.025);  // toward zero, as the bins were always counted
}

/// How many bins a one-shot sound of the category holds its voice.
int32_t oneShotBins(int32_t category) {
    switch (category) {
        case 4:
            return 1;
        case 6:
        case 9:
        case 14:
        case 17:
        case 18:
        case 19:
            return 2;
        case 7:
        case 22:
            return 3;
        case 8:
        case 13:
        case 16:
        case 21:
            return 4;
        case 10:
        case 11:
            return 5;
        case 23:
            return 6;
        case 15:
            return 10;
        case 24:
            return 25;
        default:
            return 0;
    }
}

using BinCounts = std::array<std::array<int32_t, kCategories>, kBins>;

void countSound(BinCounts& counts, int32_t bin, int32_t length, int32_t category) {
    if (length == 0 || bin >= kBins || category < 0 || category >= kCategories) {
        return;
    }
    const auto c = static_cast<size_t>(category);
    for (int32_t b = std::max(bin, 0); b < std::min(bin + length, kBins); ++b) {
        ++counts[static_cast<size_t>(b)][c];
    }
    if (bin > 0) {
        ++counts[static_cast<size_t>(bin - 1)][c];
    }
}

}  // namespace

void Battle::thinSoundEvents() {
    // The log's storage moves as events go: no shell in flight may point at its shot then.
    assert(projectiles.empty());
    BinCounts counts{};
    // Walked from the end, so that each unit's next looping sound is known when its earlier one is met.
    std::unordered_map<const Unit*, int32_t> nextLoopBin;
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (event->kind != kEventSound) {
            continue;
        }
        const SoundRecord& sound = event->sound();
        const int32_t bin = binOf(event->time);
        int32_t length = 0;
        if (sound.looping == 0) {
            length = oneShotBins(sound.category);
        } else if (sound.unit == nullptr) {
            length = kBins - 1 - bin;
        } else {
            const auto next = nextLoopBin.find(sound.unit);
            length = next != nextLoopBin.end() ? next->second - bin - 1 : 0;
            nextLoopBin[sound.unit] = bin;
        }
        if (sound.heard[0] != 0 && sound.heard[1] != 0) {
            countSound(counts, bin, length, sound.category);
        }
    }
    std::array<int32_t, kBins> limits{};
    for (size_t b = 0; b < limits.size(); ++b) {
        limits[b] = kNoLimit;
        int32_t voices = 0;
        for (int32_t c = kCategories - 1; c >= 1; --c) {
            voices += std::min(counts[b][static_cast<size_t>(c)], soundVoiceLimit(soundPriority(c)));
            if (voices >= positionalVoices) {
                limits[b] = c;
                break;
            }
        }
    }
    std::erase_if(events, [&](const BattleEvent& event) {
        if (event.kind != kEventSound || event.sound().looping != 0) {
            return false;
        }
        const int32_t bin = binOf(event.time);
        return bin >= 0 && bin < kBins && event.sound().category < limits[static_cast<size_t>(bin)];
    });
}

void Battle::scheduleFireSounds(bool run) {
    // A minute shown again from a loaded log records nothing, and a log that is not empty brings its own
    // crackle: added to it, the sounds would come unsorted and twice.
    if (!run || !events.empty() || battlefield == nullptr) {
        return;
    }
    const Grid2D& fires = battlefield->live.fireGrid;
    int32_t rows = 0;
    int32_t columns = 0;
    fires.dimensions(rows, columns);
    const int32_t clock = battleTime;
    battleTime = kFirstTick;
    for (int32_t i = rows - 1; i >= 0; --i) {
        for (int32_t j = columns - 1; j >= 0; --j) {
            if (*fires.cell(i, j) != 0) {
                battlefield->scheduleFireSound(i, j);
            }
        }
    }
    battleTime = clock;
}
