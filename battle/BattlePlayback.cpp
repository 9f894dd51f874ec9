// The computed minute shown in real time: the playback clock, one step of it, running it forward, the
// replay commands and the sounds the viewing side hears.
#include <algorithm>
#include <vector>

#include "app/toolkit/Utilities.h"
#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/SoundEffect.h"
#include "units/Unit.h"

namespace {

/// The window of the events before tick 0: fire sounds reach 40 ticks back, the units' first snapshots
/// keep tick -1.
constexpr int32_t kPrePhaseStart = -1000;
constexpr int32_t kPrePhaseEnd = -1;
constexpr int32_t kTicksPerSecond = 40;
constexpr int32_t kMillisecondsPerSecond = 1000;
constexpr double kMillisecondsPerTick = 25.0;
/// The playback may finish this many ticks after the end of the log.
constexpr int32_t kEndMargin = 10;
/// Back and forward step by a sixth of the minute, by a thirtieth with Shift.
constexpr int32_t kLongReplayStep = kLastPhaseTick / 6;
constexpr int32_t kShortReplayStep = kLastPhaseTick / 30;
/// A back step that would land at or before this tick restarts instead.
constexpr int32_t kLowestBackTarget = 1;
/// The cue of a finished playback.
constexpr int32_t kPlaybackEndSound = 128;
constexpr int32_t kPlaybackEndPriority = 25;
/// Sounds loaded before a minute is shown; the later ones load when first played.
constexpr size_t kMostPreloadedSounds = 200;

/// The millisecond count at which tick 0 falls when the tick is shown now.
uint32_t startTimeShowing(int32_t tick) {
    return tickNow() - static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(tick) * kMillisecondsPerTick));
}

}  // namespace

void Battle::dispatchPrePhaseEvents() {
    previousTick = kPrePhaseStart;
    currentTick = kPrePhaseEnd;
    playbackCursor = 0;
    dispatchDueEvents();
}

void Battle::startPlayback() {
    // Effects a minute closed before its end left (carried out at once by continue) go with it.
    clearEffects();
    forEachUnit([](Unit& unit) { unit.resetTickCounter(); });
    playbackEnded = false;
    playbackEndTick = lastEventTime(false) + kEndMargin;
    ++playbackNumber;
    dispatchPrePhaseEvents();
    previousTick = kPrePhaseEnd;
    currentTick = 0;
    playbackStartTime = tickNow();
    if (battlefield != nullptr) {
        std::vector<MapEvent> collapses;
        for (const BattleEvent& event : events) {
            if (event.kind == kEventStructureCollapse) {
                collapses.push_back(mapEventOf(event));
            }
        }
        battlefield->restoreReplaySnapshot(collapses);
    }
}

void Battle::dispatchDueEvents() {
    // The log is sorted, so the events due are those from the cursor up to the current tick; the
    // dispatch test itself leaves out any lying at or before the previous tick.
    const size_t count = events.size();
    size_t cursor = std::min(playbackCursor, count);
    while (cursor < count && events[cursor].time <= currentTick) {
        dispatchEvent(events[cursor]);
        ++cursor;
    }
    playbackCursor = cursor;
}

void Battle::stepPlayback() {
    if (playbackState == kReplayPause) {
        return;
    }
    BattleScreenHost& host = battleScreenHost();
    stepEffects();
    dispatchDueEvents();
    const int32_t shown = std::min(currentTick, kLastPhaseTick);
    const int32_t elapsed = currentTick - previousTick;
    const int32_t tick = currentTick;
    forEachUnit([&](Unit& unit) { unit.interpolateReplay(shown, tick, elapsed); });
    previousTick = currentTick;
    // A catching-up step ends on the tick it was sent to: the clock, which stood still through a pause,
    // would read past it and finish the playback early.
    if (!catchingUp) {
        const uint32_t sinceStart = tickNow() - playbackStartTime;
        currentTick =
            static_cast<int32_t>(static_cast<int64_t>(sinceStart) * kTicksPerSecond / kMillisecondsPerSecond);
    }

    if (effects.empty() && currentTick >= playbackEnd()) {
        playbackEnded = true;
        battleShell().playSound(kPlaybackEndSound, kPlaybackEndPriority);
        forEachUnit([](Unit& unit) { unit.saveTurnOrders(); });
        host.enableContinueButton(true);
        playbackState = kReplayPause;
        battleShell().setAnimating(false);
        host.showPlayPanel(true);
    }
    if (!catchingUp) {
        host.showBattleClock(currentTick / kTicksPerSecond);
    }
    if (selectedUnit == nullptr) {
        return;
    }
    checkSelection();
    if (selectedUnit != nullptr) {
        host.refreshUnitPanel();
    }
}

void Battle::catchUpTo(int32_t tick) {
    currentTick = tick;
    catchingUp = true;
    playbackState = kReplayPlay;
    stepPlayback();
    catchingUp = false;
}

void Battle::runPlaybackTo(int32_t target) {
    const int32_t remembered = playbackState;
    catchUpTo(target);
    if (playbackState != kReplayPause) {
        playbackState = remembered;
    }
    previousTick = target;
    currentTick = target + 1;
    playbackStartTime = startTimeShowing(target + 1);
    battleScreenHost().showBattleClock(currentTick / kTicksPerSecond);
}

void Battle::showMinute(bool computed) {
    preloadMinuteSounds();
    startPlayback();
    if (computed) {
        stepPlayback();
    } else {
        handleCommand(kReplayPause);
    }
}

void Battle::preloadMinuteSounds() const {
    const auto side = static_cast<size_t>(playedSide());
    std::vector<int16_t> numbers;
    std::vector<uint8_t> looping;
    for (const BattleEvent& event : events) {
        if (numbers.size() == kMostPreloadedSounds) {
            break;
        }
        if (event.kind == kEventSound && event.sound().heard[side] != 0) {
            numbers.push_back(static_cast<int16_t>(event.sound().soundNumber));
            looping.push_back(event.sound().looping != 0 ? 1 : 0);
        }
    }
    if (!numbers.empty()) {
        battleShell().preloadSounds(numbers, looping);
    }
}

void Battle::handleReplayCommand(int32_t command) {
    BattleScreenHost& host = battleScreenHost();
    const int32_t step = host.isShiftDown() ? kShortReplayStep : kLongReplayStep;
    if (command == kReplayPause) {
        battleShell().setAnimating(false);
    } else if (command == kReplayPlay) {
        battleShell().setAnimating(true);
    }
    int32_t backTarget = currentTick - step;
    if (command == kReplayBack && backTarget <= kLowestBackTarget) {
        command = kReplayRestart;
    }
    switch (command) {
        case kReplayForward: {
            const int32_t end = playbackEnd();
            const bool reachesEnd = currentTick + step >= end;
            const int32_t target = reachesEnd ? end : currentTick + step;
            if (target > previousTick) {
                runPlaybackTo(target);
                if (reachesEnd && !playbackEnded) {
                    // The playback finishes only with no effects left; one the first step finished is
                    // not finished (and cued) twice.
                    clearEffects();
                    runPlaybackTo(target);
                }
            }
            break;
        }
        case kReplayBack:
            if (battlefield != nullptr) {
                battlefield->clearSounds(false);
            }
            startPlayback();
            clearEffects();
            runPlaybackTo(backTarget);
            break;
        case kReplayRestart:
            restartPlayback();
            break;
        case kReplayPause:
            if (playbackState != kReplayPause) {
                host.showPlayPanel(true);
                playbackState = kReplayPause;
                host.showBattleClock(currentTick / kTicksPerSecond);
            }
            break;
        case kReplayPlay:
            if (playbackState != kReplayPlay) {
                host.showPlayPanel(false);
                playbackStartTime = startTimeShowing(currentTick);
                playbackState = kReplayPlay;
                host.showBattleClock(currentTick / kTicksPerSecond);
            }
            break;
        default:
            break;
    }
    if (selectedUnit != nullptr && selectedUnit->knowledgeLevel(true) == 0) {
        selectUnit(nullptr);
    }
}

void Battle::restartPlayback() {
    BattleScreenHost& host = battleScreenHost();
    // Where the renderer draws the pointer, the scene is left out while the replay starts again and then
    // drawn into both buffers of the flip chain.
    const bool repaint = host.rendererDrawsPointer();
    if (repaint) {
        battleShell().showCursor(false);
        if (battlefield != nullptr) {
            battlefield->scene.sceneState = kSceneHidden;
        }
    }
    if (battlefield != nullptr) {
        battlefield->clearSounds(false);
    }
    startPlayback();
    clearEffects();
    host.refreshUnitPanel();
    if (repaint) {
        if (battlefield != nullptr) {
            battlefield->scene.sceneState = kSceneFull;
        }
        battleShell().redraw();
        battleShell().redraw();
        battleShell().showCursor(true);
    }
    host.showBattleClock(currentTick / kTicksPerSecond);
}

void Battle::replayHeardSounds() {
    // Walking back, a unit's loop is kept only when no later loop of the same unit was kept before it.
    std::vector<const Unit*> looped;
    std::vector<const BattleEvent*> playing;
    for (auto it = heardSounds.rbegin(); it != heardSounds.rend(); ++it) {
        const SoundRecord& sound = (*it)->sound();
        if (sound.looping != 0 && sound.unit != nullptr) {
            if (std::find(looped.begin(), looped.end(), sound.unit) != looped.end()) {
                continue;
            }
            looped.push_back(sound.unit);
        }
        playing.push_back(*it);
    }
    heardSounds.clear();
    if (battlefield == nullptr) {
        return;
    }
    for (auto it = playing.rbegin(); it != playing.rend(); ++it) {
        battlefield->playBattlefieldSound(heardSoundOf(**it));
    }
}

void Battle::forgetSoundsOf(const Unit* unit) {
    std::erase_if(heardSounds, [unit](const BattleEvent* event) {
        return event->sound().looping != 0 && event->sound().unit == unit;
    });
}
