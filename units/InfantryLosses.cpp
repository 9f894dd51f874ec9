// Men an infantry unit loses to hits, with the weapons and grenades they carried; its losses in a hit vehicle
// and its withdrawal after a bail-out.

#include "units/InfantryUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"

namespace {

/// The voice call of a man hit.
constexpr int32_t kVoiceHit = 3;
/// Small-arms rows from this one up are heavy weapons, lost last while men are left to carry them.
constexpr int32_t kFirstHeavySmallArm = 9;
/// From this spotted level the enemy sees the men fall and counts them.
constexpr int32_t kIdentifiedLevel = 4;
constexpr int32_t kPanicState = 5;
/// A crew weapon team that loses men needs longer to get its weapon ready again.
constexpr float kReadinessPerManLost = 5.0f;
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
    const int32_t left = present - lost;
    if (lost > 0 && left > 0) {
        const int32_t steadiness = lossSteadiness();
        const int32_t heavy =
            row->weaponsFollowLosses != 0 ? loseWeaponCarriers(*row, present, left, steadiness) : 0;
        loseGrenades(present, left, heavy, steadiness);
    }
    // Hits on men already gone take nobody: that is no loss to report.
    lost = std::min(lost, present);
    if (lost == 0) {
        return false;
    }
    Unit* firer = unitServices().blastFirer();
    if (firer != nullptr && spottedLevel >= kIdentifiedLevel) {
        firer->kills.infantryCasualties =
            static_cast<int16_t>(std::min<int32_t>(firer->kills.infantryCasualties + lost, INT16_MAX));
    }
    casualties += lost;
    if (casualties >= row->men) {
        casualties = row->men;
        putOutOfAction();
    } else {
        bool movesWithMen = false;
        bool antitank = false;
        if (crewWeaponInfo(&movesWithMen, &antitank)) {
            if (readiness >= 0.0f) {
                readiness += kReadinessPerManLost * static_cast<float>(lost);
            }
            // One man left cannot carry the weapon on.
            if (movesWithMen && strength() == 1 && !antitank && row->men > 2) {
                stop();
                waypointCount = 0;
                immobilized = 1;
            }
        }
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

int32_t InfantryUnit::lossSteadiness() {
    int32_t steadiness = 2;
    if (speed != 0.0f || (verticalLevel > 0.0f && verticalLevel < 1.0f)) {
        --steadiness;
    }
    if (!(active != 0 && suppressionState() < kPanicState && surrendered == 0)) {
        --steadiness;
    }
    return steadiness;
}

int32_t InfantryUnit::drawCarrierSlot(const InfantryType& row, int32_t present) {
    int32_t r = randomBelow(present);
    for (int32_t i = std::clamp<int32_t>(row.slotCount, 0, 4) - 1; i >= 0; --i) {
        r -= weaponCounts[static_cast<size_t>(i)];
        if (r < 0) {
            return i;
        }
    }
    return -1;
}

int32_t InfantryUnit::loseWeaponCarriers(const InfantryType& row, int32_t present, int32_t left,
                                         int32_t steadiness) {
    const int32_t slots = std::clamp<int32_t>(row.slotCount, 0, 4);
    auto isHeavy = [&](int32_t slot) { return row.slotWeapons[slot] >= kFirstHeavySmallArm; };
    int32_t heavy = 0;
    for (int32_t i = 0; i < slots; ++i) {
        heavy += isHeavy(i) ? weaponCounts[static_cast<size_t>(i)] : 0;
    }
    // While the heavy weapons outnumber half the men left, the men lost are their carriers.
    // A draw reaches only the carriers counted within `present` from the last slot down.
    auto heavyReachable = [&](int32_t men) {
        int32_t before = 0;
        for (int32_t i = slots - 1; i >= 0 && before < men; --i) {
            if (isHeavy(i) && weaponCounts[static_cast<size_t>(i)] > 0) {
                return true;
            }
            before += weaponCounts[static_cast<size_t>(i)];
        }
        return false;
    };
    while (left < 2 * heavy && present > 0 && heavyReachable(present)) {
        const int32_t slot = drawCarrierSlot(row, present);
        if (slot >= 0 && isHeavy(slot)) {
            --weaponCounts[static_cast<size_t>(slot)];
            --heavy;
            --present;
        }
    }
    // The rest fall among the others; a heavy weapon is passed on while the unit is steady enough.
    while (present > left) {
        int32_t redraws = steadiness;
        int32_t slot = drawCarrierSlot(row, present);
        while (slot >= 0 && isHeavy(slot) && redraws > 0) {
            --redraws;
            slot = drawCarrierSlot(row, present);
        }
        if (slot >= 0) {
            --weaponCounts[static_cast<size_t>(slot)];
            heavy -= isHeavy(slot) ? 1 : 0;
        }
        --present;
    }
    return heavy;
}

void InfantryUnit::loseGrenades(int32_t present, int32_t left, int32_t heavy, int32_t steadiness) {
    if (specialGrenades <= 0 && antitankGrenades <= 0) {
        return;
    }
    float q = 1.0f - static_cast<float>(left) / static_cast<float>(present);
    q *= steadiness == 1 ? 0.75f : steadiness == 2 ? 0.5f : 1.0f;
    const auto loseEach = [q](int8_t& count, int32_t most) {
        const int32_t carried = count;
        for (int32_t i = 0; i < carried; ++i) {
            if (randomUnit() < q) {
                --count;
            }
        }
        count = static_cast<int8_t>(std::clamp<int32_t>(count, 0, std::max(most, 0)));
    };
    loseEach(specialGrenades, left - heavy);
    loseEach(antitankGrenades, left - specialGrenades - heavy);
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
    reactToFire(false, false, 0.0f, 0.0f);
    const int32_t command = spottedLevel >= kSeenLevel ? kFastMoveCommand : kSneakCommand;
    for (int32_t i = 0; i < kSafetyTries && waypointCount == 0; ++i) {
        heading = randomScaled(360.0f);
        const float leg = kSafetyLegBase + randomScaled(kSafetyLegSpread);
        const float radians = heading * kDegreesToRadians;
        addWaypoint(x + leg * std::cos(radians), y + leg * std::sin(radians), command, nullptr, true, false,
                    false, false);
    }
}
