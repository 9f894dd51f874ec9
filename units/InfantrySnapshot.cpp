// What an infantry unit adds to the snapshots of the computed minute and takes back from them in the
// replay: its movement mode, fatigue, grenades, surrender and break flags, weapon counts and the one figure
// that falls when men were lost; and the random start frame and duration of a figure's animation.

#include <algorithm>
#include <cstddef>

#include "app/toolkit/Random.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/PoseTables.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"

namespace {

// The widths the snapshot keeps each value in.
constexpr uint8_t kMovementModeBits = 0x0F;
constexpr uint8_t kFatigueBits = 0x07;
constexpr uint8_t kAntitankGrenadeBits = 0x07;
constexpr uint8_t kSpecialGrenadeBits = 0x03;
constexpr uint8_t kFigureHitBits = 0x03;

// What a replayed snapshot may give the unit, whatever the file held.
constexpr int32_t kMostMovementMode = 7;
constexpr int32_t kMostFatigueLevel = 4;
constexpr int32_t kMostAntitankGrenades = 3;
constexpr int32_t kMostSpecialGrenades = 2;

constexpr int32_t kFullyKnown = 4;
constexpr int32_t kStandingActivity = 2;

// Pose values of a falling man: the drop and the bend of the body.
constexpr int32_t kDropValue = 19;
constexpr int32_t kBendValueA = 2;
constexpr int32_t kBendValueB = 4;
constexpr float kDrop = 40.0f;
constexpr float kBend = 30.0f;

uint8_t flag(uint8_t value) {
    return value != 0 ? 1 : 0;
}

}  // namespace

BattleEvent* InfantryUnit::recordSnapshot() {
    BattleEvent* event = Unit::recordSnapshot();
    if (event == nullptr) {
        return nullptr;
    }
    SnapshotRecord& s = event->snapshot();
    uint8_t figureHit = 0;
    if (lossesPending != 0) {
        const int32_t shown = std::max(figuresShown(), 1);
        figureHit = static_cast<uint8_t>((1 + randomBelow(shown)) & kFigureHitBits);
        lossesPending = 0;
    }
    s.figureHit = figureHit;
    s.movementMode = static_cast<uint8_t>(movementMode & kMovementModeBits);
    s.fatigue = static_cast<uint8_t>(fatigue & kFatigueBits);
    s.antitankGrenades = static_cast<uint8_t>(antitankGrenades & kAntitankGrenadeBits);
    s.specialGrenades = static_cast<uint8_t>(specialGrenades & kSpecialGrenadeBits);
    s.surrendered = flag(surrendered);
    s.captured = flag(captured);
    s.broken = flag(hasBroken);
    s.weaponCounts = weaponCounts;
    return event;
}

void InfantryUnit::playSnapshot(const BattleEvent& event) {
    if (!isPlayableSnapshot(event)) {
        return;
    }
    const SnapshotRecord& s = event.snapshot();
    if (s.figureHit > 0) {
        showFigureHit(std::min<int32_t>(s.figureHit, kUnitFigures) - 1);
    }
    fatigue = std::min<int32_t>(s.fatigue, kMostFatigueLevel);
    movementMode = std::min<int32_t>(s.movementMode, kMostMovementMode);
    antitankGrenades = static_cast<int8_t>(std::min<int32_t>(s.antitankGrenades, kMostAntitankGrenades));
    specialGrenades = static_cast<int8_t>(std::min<int32_t>(s.specialGrenades, kMostSpecialGrenades));
    surrendered = flag(s.surrendered);
    captured = flag(s.captured);
    hasBroken = flag(s.broken);
    const int32_t men = menOfType();
    for (size_t i = 0; i < weaponCounts.size(); ++i) {
        weaponCounts[i] = static_cast<int8_t>(std::clamp<int32_t>(s.weaponCounts[i], 0, men));
    }
    Unit::playSnapshot(event);
}

void InfantryUnit::showFigureHit(int32_t figure) {
    if (figure < 0 || figure >= kUnitFigures || knowledgeLevel(false) != kFullyKnown) {
        return;
    }
    auto value = [&](int32_t j) -> float& {
        return poseState[static_cast<size_t>(figure + kUnitFigures * j)];
    };
    value(kDropValue) += kDrop;
    value(kBendValueA) -= kBend;
    value(kBendValueB) -= kBend;
}

int32_t InfantryUnit::randomFrameDuration(int32_t frameMs) {
    return randomBelow(4 * frameMs / 5) + frameMs / 5 + 2;
}

void InfantryUnit::figureAnimation(int32_t figure, int32_t* variant, int32_t* duration, int32_t* third) {
    const PoseTables& tables = poseTables();
    const int32_t b = std::clamp(figure, 0, kUnitFigures - 1);
    int32_t shown = figureState[static_cast<size_t>(b)].state;
    if (shown < 0 || shown >= kPoseActivities) {
        shown = kStandingActivity;
    }
    const auto set = static_cast<size_t>(poseKind(b) * kPoseActivities + shown);
    const int32_t count = std::clamp(tables.frameCounts[set], 1, kMaxKeyFrames);
    const int32_t frame = randomBelow(count);
    const int32_t length = randomFrameDuration(tables.durations[set][static_cast<size_t>(frame)]);
    if (variant != nullptr) {
        *variant = frame;
    }
    if (duration != nullptr) {
        *duration = length;
    }
    if (third != nullptr) {
        *third = count;
    }
}
