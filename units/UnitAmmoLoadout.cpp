// The rounds a unit carries: the split of its main weapon's rounds into the five kinds when it is made,
// the top-up between the battles of an operation, and the round spent by each shot.

#include <algorithm>
#include <array>

#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

/// The ammunition type code of a weapon whose second round is hollow charge instead of AP.
constexpr int32_t kHollowChargeSecond = 5;
/// A weapon with `kWeaponNoHeBefore4409` carries no HE before this date (YYMM).
constexpr int32_t kHeArrivalDate = 4409;
/// HE rounds at or below which a unit without a main weapon calls out, and its voice.
constexpr int32_t kLowHeRounds = 10;
constexpr int32_t kLowAmmoVoice = 6;
constexpr int32_t kLowAmmoChanceBase = 20;
constexpr float kLowAmmoLatest = 1.5f;

/// The main weapon's total rounds and row of a unit's type (104 and 0 for kinds without a row).
struct MainWeaponLoad {
    int32_t total = 0;
    int32_t weapon = kNoWeapon;
};

MainWeaponLoad mainWeaponLoadOf(const Unit& unit) {
    if (unit.category == kCategoryVehicle) {
        if (const VehicleType* row = vehicleType(unit.typeIndex)) {
            return {row->mainGunRounds, row->mainWeapon};
        }
    } else if (unit.category == kCategoryInfantry) {
        if (const InfantryType* row = infantryType(unit.typeIndex)) {
            return {row->mainWeaponRounds, row->mainWeapon};
        }
    }
    return {};
}

int32_t sharePlusMinus(int32_t share, int32_t spread) {
    if (share < 1 || share >= 100) {
        return share;
    }
    return std::clamp(share + randomBelow(2 * spread + 1) - spread, 1, 99);
}

int32_t roundsOfShare(int32_t share, int32_t total) {
    return static_cast<int32_t>(share * 0.01 * total + 0.5);
}

/// Tungsten rounds drawn for an availability class.
int32_t tungstenDraw(int32_t availability) {
    switch (availability) {
        case 1:
            return randomBelow(8) - 5;
        case 2:
            return randomBelow(6) - 2;
        case 3:
            return randomBelow(8) - 1;
        case 4:
            return randomBelow(9);
        default:
            return 0;
    }
}

uint8_t roundsByte(int32_t count) {
    return static_cast<uint8_t>(std::clamp(count, 0, kMostRoundsOfAKind));
}

/// The cap and the top-up of a side's supply level, as rounds of the total.
void supplyLimits(int32_t level, int32_t total, int32_t& cap, int32_t& topUp) {
    struct Limits {
        double cap;
        double topUp;
    };
    static constexpr Limits kByLevel[] = {{1.0, 1.0},  {1.0, 0.75}, {1.0, 0.55},
                                          {0.75, 0.4}, {0.5, 0.25}, {0.33, 0.125}};
    const Limits limits = level >= 0 && level < 6 ? kByLevel[level] : Limits{1.0, 1.0};
    cap = static_cast<int32_t>(total * limits.cap);
    topUp = static_cast<int32_t>(total * limits.topUp);
}

}  // namespace

void Unit::generateAmmoLoadout(uint8_t* roundsOut, uint8_t* extraBlock, int32_t variant) {
    (void)extraBlock;
    const MainWeaponLoad load = mainWeaponLoadOf(*this);
    const int32_t total = load.total;
    const WeaponType* weapon = load.weapon != kNoWeapon ? weaponType(load.weapon) : nullptr;
    std::fill(roundsOut, roundsOut + kAmmoKinds, uint8_t{0});
    if (weapon == nullptr || isArtillerySpotter()) {
        roundsOut[kAmmoHe] = roundsByte(total);  // for a spotter, the fire orders it may call
        return;
    }
    const WeaponVariant& entry = weapon->variants[std::clamp(variant, 0, 2)];
    const bool hollowCharge = weapon->antiArmorRound == kHollowChargeSecond;
    int32_t apShare = sharePlusMinus(entry.apShare, 10);
    if (hollowCharge && apShare < 100 && total > 0) {
        const int32_t most = 50 + randomBelow(11);
        if (roundsOfShare(apShare, total) > most) {
            apShare = 100 * most / total;
        }
    }
    const int32_t second = roundsOfShare(apShare, total);
    int32_t ap = hollowCharge ? 0 : second;
    const int32_t hollow = hollowCharge ? second : 0;
    const int32_t smokeShare = sharePlusMinus(entry.smokeShare, 5);
    const int32_t smoke = roundsOfShare(smokeShare, total);
    const int32_t availability = ammoAvailabilityByDate(entry.tungstenClass, sideByte, nationality());
    const int32_t tungsten = std::clamp(tungstenDraw(availability), 0, ap);
    ap -= tungsten;
    int32_t he = std::max(0, total - (tungsten + ap + hollow + smoke));
    if ((weapon->flags & kWeaponNoHeBefore4409) != 0 && unitServices().date() < kHeArrivalDate) {
        ap += he;
        he = 0;
    }
    roundsOut[kAmmoHe] = roundsByte(he);
    roundsOut[kAmmoAp] = roundsByte(ap);
    roundsOut[kAmmoTungsten] = roundsByte(tungsten);
    roundsOut[kAmmoHollowCharge] = roundsByte(hollow);
    roundsOut[kAmmoSmoke] = roundsByte(smoke);
}

void Unit::refitBetweenBattles() {
    const int32_t total = mainWeaponLoadOf(*this).total;
    if (total <= 0) {
        return;
    }
    int32_t present = 0;
    for (uint8_t count : rounds) {
        present += count;
    }
    int32_t cap = total;
    int32_t topUp = total;
    supplyLimits(unitServices().supplyLevel(sideNumber()), total, cap, topUp);
    if (isArtillerySpotter()) {
        topUp = total;
    }
    const int32_t wanted = std::min(cap, present + topUp);
    if (present >= wanted) {
        return;
    }
    std::array<uint8_t, kAmmoKinds> fresh{};
    generateAmmoLoadout(fresh.data(), nullptr, weaponVariant());
    for (size_t kind = 0; kind < fresh.size(); ++kind) {
        const auto scaled = static_cast<uint8_t>(fresh[kind] * wanted / total);
        rounds[kind] = std::max(rounds[kind], scaled);
    }
}

void Unit::expendRound(int32_t kind) {
    if (kind < 0 || kind >= kAmmoKinds) {
        return;
    }
    uint8_t& count = rounds[static_cast<size_t>(kind)];
    if (count > 0) {
        --count;
        if (count == 0 && isArtillerySpotter()) {
            target = nullptr;
            targetFlag = 0;
            areaFire = 0;
        }
    }
    const int32_t he = rounds[kAmmoHe];
    if (he <= kLowHeRounds && !hasMainWeapon(0) && !isArtillerySpotter()) {
        shout(kLowAmmoVoice, kLowAmmoChanceBase - he, 0.0f, kLowAmmoLatest);
    }
}
