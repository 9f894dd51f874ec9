#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/VictoryFlag.h"
#include "units/Unit.h"
#include "units/UnitServices.h"

namespace {

/// Points of the flag kinds outside the one-active-flag mode; the computer's own flags are worth a trifle.
constexpr float kSmallFlagPoints = 100.0f;
constexpr float kLargeFlagPoints = 300.0f;
constexpr float kOtherFlagPoints = 0.01f;
/// Claims above this on both sides leave a flag contested; a side holds it with this many times the other's.
constexpr float kContestedClaim = 30.0f;
constexpr float kHoldingRatio = 4.0f;

/// The summed claims on the point by side number; sideFlags let each side's badly spotted units count.
std::array<float, 2> claimsAt(Battle& battle, float x, float y, bool viewerOnly, const uint8_t sideFlags[2]) {
    std::array<float, 2> sums{};
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        if (viewerOnly && unit->knowledgeLevel(false) == 0) {
            continue;
        }
        const float claim = unit->flagClaimAt(x, y, sideFlags);
        if (claim != 0.0f) {
            sums[static_cast<size_t>(unit->sideNumber())] += claim;
        }
    }
    return sums;
}

}  // namespace

float VictoryFlag::pointValue(uint8_t sideByte, bool defendersShare) const {
    if (oneActiveMode == 0) {
        if (kind == kLargeFlag) {
            return kLargeFlagPoints;
        }
        return kind == kSmallFlag ? kSmallFlagPoints : kOtherFlagPoints;
    }
    const Battle* battle = Battle::instance();
    if (battle == nullptr) {
        return 0.0f;
    }
    // The Allies count as the attacker in a meeting engagement.
    const uint8_t attackerSideByte = battle->attacker == 0 ? 1 : 0;
    const auto points = static_cast<float>(battle->flagPoints);
    if (sideByte != attackerSideByte && defendersShare) {
        return points / static_cast<float>(battle->flags.count());
    }
    return active != 0 ? points : 0.0f;
}

void VictoryFlag::updateHolder(Battle& battle, bool viewerOnly) {
    for (int32_t side = 0; side < 2; ++side) {
        if (battle.surrenderStatus[static_cast<size_t>(1 - side)] == Battle::kSurrendered) {
            neutral = 0;
            holderNationality = unitServices().nationalityOfSide(side == 0 ? 1 : 0);
            return;
        }
    }
    uint8_t sideFlags[2] = {0, 0};
    std::array<float, 2> sums = claimsAt(battle, x, y, viewerOnly, sideFlags);
    if (sums[0] == 0.0f || sums[1] == 0.0f) {
        // A side that meets no claim counts its hidden units too.
        sideFlags[0] = sums[1] == 0.0f ? 1 : 0;
        sideFlags[1] = sums[0] == 0.0f ? 1 : 0;
        sums = claimsAt(battle, x, y, viewerOnly, sideFlags);
    }
    neutral = 1;
    if (sums[0] > kContestedClaim && sums[1] > kContestedClaim) {
        return;
    }
    for (int32_t side = 0; side < 2; ++side) {
        if (sums[static_cast<size_t>(side)] > kHoldingRatio * sums[static_cast<size_t>(1 - side)]) {
            neutral = 0;
            holderNationality = unitServices().nationalityOfSide(side == 0 ? 1 : 0);
            return;
        }
    }
}

int32_t VictoryFlag::holderSide() const {
    return holderNationality == 0 ? 0 : 1;
}

void Battle::pickActiveFlag() {
    if (flags.count() == 0 || !flags.get<VictoryFlag>(0)->oneActiveMode) {
        return;
    }
    for (int32_t i = 0; i < flags.count(); ++i) {
        flags.get<VictoryFlag>(i)->active = 0;
    }
    flags.get<VictoryFlag>(randomBelow(flags.count()))->active = 1;
}

void Battle::updateFlagHolders(bool viewerOnly) {
    for (int32_t i = 0; i < flags.count(); ++i) {
        flags.get<VictoryFlag>(i)->updateHolder(*this, viewerOnly);
    }
}
