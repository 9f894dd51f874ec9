#pragma once
// The playback's test world: a battle on a flat map, a manual clock, a battle screen that records what the
// playback asks of it, and a unit that records the snapshots it is shown; and the playback played to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "BattleFixtures.h"
#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "map/Battlefield.h"
#include "platform/Clock.h"
#include "units/BattleEvent.h"
#include "units/UnitTestUnits.h"

namespace battletest {

/// A battle screen that records the playback's calls, installed for its lifetime.
class RecordingScreen : public BattleScreenHost {
public:
    RecordingScreen() { setBattleScreenHost(this); }
    ~RecordingScreen() override { setBattleScreenHost(nullptr); }
    RecordingScreen(const RecordingScreen&) = delete;
    RecordingScreen& operator=(const RecordingScreen&) = delete;

    void showPlayPanel(bool shown) override { playPanelShown = shown; }
    void enableContinueButton(bool enabled) override { continueEnabled = enabled; }
    void showBattleClock(int32_t seconds) override { clock = seconds; }
    void refreshUnitPanel() override { ++unitPanelRefreshes; }
    bool isShiftDown() const override { return shiftDown; }
    void quit() override { ++quits; }
    void setLightLevel(const std::array<float, 3>& light) override { lights.push_back(light); }
    bool takeTextureShortage(int32_t& levelBefore) override {
        levelBefore = reductionLevel;
        if (shortagesLeft == 0) {
            return false;
        }
        --shortagesLeft;
        ++reductionLevel;
        return true;
    }
    void startAmbientSound(int32_t number, int32_t priority) override { ambient.emplace_back(number, priority); }
    void stopAmbientSound() override { ++ambientStops; }

    bool playPanelShown = false;
    bool continueEnabled = false;
    int32_t clock = -1;
    int32_t unitPanelRefreshes = 0;
    bool shiftDown = false;
    int32_t quits = 0;
    std::vector<std::array<float, 3>> lights;
    int32_t shortagesLeft = 0;  ///< texture shortages still to report
    int32_t reductionLevel = 0;
    std::vector<std::pair<int32_t, int32_t>> ambient;  ///< number, priority
    int32_t ambientStops = 0;
};

/// The manual clock installed for its lifetime.
struct InstalledClock {
    InstalledClock() { platform::setClockSource(&clock); }
    ~InstalledClock() { platform::setClockSource(nullptr); }
    InstalledClock(const InstalledClock&) = delete;
    InstalledClock& operator=(const InstalledClock&) = delete;
    platform::ManualClock clock;
};

/// Steps the playback a frame at a time, the clock moving on by the frame lengths in milliseconds in turn,
/// until it pauses, which it must do within 20,000 frames (a minute at 60 frames a second is 3,600). The
/// check, when given, runs before every step; a fatal failure in it stops the playing.
inline void playUntilPaused(Battle& battle, platform::ManualClock& clock,
                            std::initializer_list<uint32_t> frameMs = {17},
                            const std::function<void()>& beforeEachStep = nullptr) {
    constexpr int32_t kMostFrames = 20000;
    for (int32_t frame = 0; frame < kMostFrames && battle.playbackState == Battle::kReplayPlay; ++frame) {
        if (beforeEachStep) {
            beforeEachStep();
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
        clock.advance(frameMs.begin()[static_cast<size_t>(frame) % frameMs.size()]);
        battle.stepPlayback();
    }
    ASSERT_EQ(battle.playbackState, Battle::kReplayPause) << "the playback finished";
}

/// A unit that records the ticks of the snapshots it is shown and the dispatch window they came in.
class ReplayUnit : public unittest::BareUnit {
public:
    struct Shown {
        int32_t time;
        int32_t previous;
        int32_t current;
    };
    void playSnapshot(const BattleEvent& event) override {
        const Battle& battle = *Battle::instance();
        shown.push_back({event.time, battle.previousTick, battle.currentTick});
    }
    void interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed) override {
        interpolations.push_back({cappedTick, currentTick, elapsed});
    }
    /// How many times the snapshot of the tick was shown.
    int32_t timesShown(int32_t tick) const {
        int32_t n = 0;
        for (const Shown& s : shown) {
            n += s.time == tick ? 1 : 0;
        }
        return n;
    }
    std::vector<Shown> shown;
    std::vector<std::array<int32_t, 3>> interpolations;
};

/// A shot seen by the enemy from the muzzle (5, 5, 1.5) to (35, 45, 0.5), its effect lasting the ticks and
/// leaving a cloud of the size (0: none).
inline BattleEvent shotEvent(int32_t time, int32_t ticks, int16_t effectKind, float size) {
    BattleEvent event;
    event.kind = kEventShot;
    event.time = static_cast<int16_t>(time);
    event.x = 5.0f;
    event.y = 5.0f;
    event.z = 1.5f;
    ShotRecord& shot = event.shot();
    shot.duration = ticks;
    shot.visualKind = effectKind;
    shot.blastRadius = size;
    shot.muzzleScale = 1.0f;
    shot.shooterSeen = 1;
    shot.pointX = 35.0f;
    shot.pointY = 45.0f;
    shot.pointZ = 0.5f;
    return event;
}

/// A battle ready to play a log the test writes, in time order, with one recording unit.
class PlaybackWorld {
public:
    PlaybackWorld() {
        unit = new ReplayUnit;
        battle.units.append(unit);
        Battlefield& map = *battle.battlefield;
        for (PointerList** sounds : {&map.oneShotSounds, &map.loopingSounds}) {
            *sounds = new PointerList;
            (*sounds)->init();
        }
    }

    BattleEvent& append(int32_t kind, int32_t time) {
        BattleEvent& event = battle.events.emplace_back();
        event.kind = static_cast<int8_t>(kind);
        event.time = static_cast<int16_t>(time);
        return event;
    }
    void snapshotAt(int32_t time) { append(kEventUnitSnapshot, time).snapshot().unit = unit; }
    BattleEvent& soundAt(int32_t time, uint16_t number, bool looping, Unit* maker = nullptr) {
        BattleEvent& event = append(kEventSound, time);
        SoundRecord& sound = event.sound();
        sound.soundNumber = number;
        sound.category = 5;
        sound.looping = looping ? 1 : 0;
        sound.unit = maker;
        sound.heard = {1, 1};
        return event;
    }
    /// A shot whose effect lasts the ticks and leaves a cloud of the size (0: none).
    BattleEvent& shotAt(int32_t time, int32_t ticks, int16_t effectKind = 5, float size = 0.0f) {
        return battle.events.emplace_back(shotEvent(time, ticks, effectKind, size));
    }
    /// The sound numbers waiting in the heard sounds.
    std::vector<int32_t> heardNumbers() const {
        std::vector<int32_t> numbers;
        for (const BattleEvent* event : battle.heardSounds) {
            numbers.push_back(event->sound().soundNumber);
        }
        return numbers;
    }
    /// One frame: the clock moves on, then the playback steps.
    void frame(uint32_t ms) {
        clock.clock.advance(ms);
        battle.stepPlayback();
    }

    FakeShell shell;
    RecordingScreen screen;
    InstalledClock clock;
    BattleOnFlatMap world;
    Battle& battle = world.battle;
    ReplayUnit* unit = nullptr;  ///< in the battle's list
};

}  // namespace battletest
