// Men an infantry unit loses to hits on the vehicle it rides, and its withdrawal after a bail-out.

#include "units/InfantryUnit.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "units/UnitTypes.h"

namespace {

/// The voice call of a man hit.
constexpr int32_t kVoiceHit = 3;
/// The highest experience that still lessens the stress of losses.
constexpr int32_t kSteadiestExperience = 5;
constexpr int32_t kSafetyTries = 11;
/// A withdrawal leg runs 10-20 m ahead of a random heading.
constexpr float kSafetyLegBase = 10.0f;
constexpr float kSafetyLegSpread = 10.0f;
/// Move commands of the withdrawal: a fast move when the enemy has seen the unit, else sneaking.
constexpr int32_t kFastMoveCommand = 20;
constexpr int32_t kSneakCommand = 24;
constexpr int32_t kSeenLevel = 2;
/// Units of speed class 2 and above get away on foot.
constexpr int32_t kSlowestWalker = 2;

}  // namespace

bool InfantryUnit::applyCasualties(int32_t hits, float chance, bool silent) {
    const InfantryType* row = type();
    if (row == nullptr) {
        return false;
    }
    const int32_t present = std::max(row->men - casualties, 0);
    int32_t lost = 0;
    for (int32_t i = 0; i < hits; ++i) {
        if (randomUnit() < chance) {
            ++lost;
        }
    }
    lost = std::min(lost, present);
    if (lost == 0) {
        return false;
    }
    casualties += lost;
    if (casualties >= row->men) {
        casualties = row->men;
        putOutOfAction();
    }
    if (!silent) {
        lossesPending = 1;
        for (int32_t i = 0; i < lost; ++i) {
            shout(kVoiceHit, 100, 0.0f, 0.0f);
        }
    }
    snapshotDue = 1;
    return true;
}

void InfantryUnit::takePassengerHits(float chance) {
    const InfantryType* row = type();
    if (row == nullptr || strength() <= 0) {
        return;
    }
    if (applyCasualties(row->men - casualties, chance, true)) {
        const int32_t steadiness = std::min(effectiveExperience(), kSteadiestExperience);
        setSuppression(suppression + (10.0f + randomScaled(10.0f)) * static_cast<float>(6 - steadiness),
                       false);
    }
}

void InfantryUnit::seekSafety() {
    if (speedClass() < kSlowestWalker) {
        return;
    }
    const int32_t command = spottedLevel >= kSeenLevel ? kFastMoveCommand : kSneakCommand;
    for (int32_t i = 0; i < kSafetyTries && waypointCount == 0; ++i) {
        heading = randomScaled(360.0f);
        const float leg = kSafetyLegBase + randomScaled(kSafetyLegSpread);
        const float radians = heading * kDegreesToRadians;
        addWaypoint(x + leg * std::cos(radians), y + leg * std::sin(radians), command, nullptr, true, false,
                    false, false);
    }
}
