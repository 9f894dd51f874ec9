// A squad splits into two linked halves (the unit command) and the halves merge again when they stand
// together: men, weapons, grenades, leaders, position and what the enemy knows are shared out, and merged
// back weighted by the men of each half.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

constexpr float kSplitOffset = 3.0f;
constexpr int32_t kPlacementTries = 299;
constexpr int32_t kTriesBeforeStartingOver = 20;
constexpr int32_t kMostGrenadesAfterRejoin = 3;
constexpr int32_t kResolveUntested = 0;
constexpr int32_t kResolveOrdinary = 1;
constexpr int32_t kResolveSteadfast = 2;

/// Where the new half may stand: a valid spot on the map, on the ground or on an upper floor.
bool acceptsSpot(InfantryUnit& half, const Battlefield& map) {
    return half.isValidSpot(half.x, half.y, true) && map.containsPoint(half.x, half.y) &&
           (half.verticalLevel <= 0.0f || terrain::isTallBuildingKind(half.terrainUnder(nullptr)));
}

int8_t jitteredOffset(int8_t offset) {
    return static_cast<int8_t>(std::trunc(static_cast<float>(offset) + randomScaled(20.0f) - 10.0f));
}

/// The partner's place in other units' references goes to the first half.
void replacePartnerReferences(Unit& unit, InfantryUnit& partner, InfantryUnit& rejoining) {
    for (Unit** reference : {&unit.target, &unit.orderedTarget, &unit.previousTarget}) {
        if (*reference == &partner) {
            *reference = &rejoining;
            unit.snapshotDue = 1;
        }
    }
    if (unit.category == kCategoryVehicle) {
        for (Unit*& place : static_cast<Vehicle&>(unit).passengers) {
            if (place == &partner) {
                place = nullptr;
                unit.snapshotDue = 1;
                break;
            }
        }
    }
}

float weighted(float partner, float own, float w) {
    return partner * (1.0f - w) + own * w;
}

/// The new half steps 3 m off diagonally, then tries spots around until one is free.
void placeSecondHalf(const InfantryUnit& first, InfantryUnit& half, const Battlefield& map) {
    const float x = first.x;
    const float y = first.y;
    half.x += randomBelow(2) == 0 ? kSplitOffset : -kSplitOffset;
    half.y += randomBelow(2) == 0 ? kSplitOffset : -kSplitOffset;
    for (int32_t attempt = 1; attempt <= kPlacementTries && !acceptsSpot(half, map); ++attempt) {
        if (attempt % kTriesBeforeStartingOver == 0) {
            half.x = x;
            half.y = y;
        }
        half.x += randomScaled(2.0f) - 1.0f;
        half.y += randomScaled(2.0f) - 1.0f;
    }
    if (!half.isValidSpot(half.x, half.y, true)) {
        half.x = x;
        half.y = y;
    }
    if (half.verticalLevel > 0.0f && !terrain::isTallBuildingKind(half.terrainUnder(nullptr))) {
        half.verticalLevel = 0.0f;
    }
}

/// Weapons, men and grenades shared out between the halves.
void shareOut(InfantryUnit& first, InfantryUnit& half) {
    auto& weaponCounts = first.weaponCounts;
    bool extraStays = true;  // the extra man of an odd count alternates, the first with this half
    for (size_t i = 0; i < weaponCounts.size(); ++i) {
        const int32_t a = weaponCounts[i];
        int32_t kept = a / 2;
        if (a % 2 != 0) {
            kept += extraStays ? 1 : 0;
            extraStays = !extraStays;
        }
        weaponCounts[i] = static_cast<int8_t>(kept);
        half.weaponCounts[i] = static_cast<int8_t>(a - kept);
    }
    const int32_t men = first.strength();
    const int32_t leaving = men / 2;
    first.casualties += leaving;
    half.casualties += leaving + men % 2;
    for (auto grenades : {&InfantryUnit::antitankGrenades, &InfantryUnit::specialGrenades}) {
        if (first.*grenades > 0) {
            half.*grenades = static_cast<int8_t>(first.*grenades / 2);
            first.*grenades = static_cast<int8_t>(first.*grenades - half.*grenades);
        }
    }
}

}  // namespace

InfantryUnit* InfantryUnit::splitSquad() {
    UnitServices& battle = unitServices();
    const Battlefield* map = battle.battlefield();
    if (map == nullptr) {
        return nullptr;
    }
    auto* half = battle.newInfantryUnit();
    half->copyInfantryFrom(*this);
    // The new half starts a tally of its own; the pictures are its own too.
    half->kills = KillTally{};
    half->prepare();
    if (!battle.insertUnitAfter(this, half)) {
        half->destroy();
        return nullptr;
    }
    half->nameIndex = secondLeaderName;
    splitPartner = half;
    half->splitPartner = this;
    firstHalf = 1;
    half->firstHalf = 0;
    placeSecondHalf(*this, *half, *map);
    half->contactLost = 0;
    half->contactMasked = 0;
    half->contactOffsetX = jitteredOffset(contactOffsetX);
    half->contactOffsetY = jitteredOffset(contactOffsetY);
    half->waypointCount = 0;
    shareOut(*this, *half);
    return half;
}

void InfantryUnit::rejoinSquad() {
    InfantryUnit* partner = splitPartner;
    if (partner == nullptr || partner == this) {
        return;
    }
    UnitServices& battle = unitServices();
    for (int32_t i = 0; i < battle.unitCount(); ++i) {
        if (Unit* unit = battle.unitAt(i)) {
            replacePartnerReferences(*unit, *partner, *this);
        }
    }
    InfantryUnit& q = *partner;
    const int32_t own = strength();
    const int32_t theirs = q.strength();
    // Two halves without a man left weigh the same.
    const float w = own + theirs > 0 ? static_cast<float>(own) / static_cast<float>(own + theirs) : 0.5f;
    const int32_t men = menOfType();
    casualties = std::clamp(casualties + q.casualties - men, 0, men);
    rounds[0] = static_cast<uint8_t>(std::clamp(
        static_cast<int32_t>(weighted(static_cast<float>(q.rounds[0]), static_cast<float>(rounds[0]), w)), 0,
        kMostRoundsOfAKind));
    if (resolve == kResolveOrdinary || q.resolve == kResolveOrdinary) {
        resolve = kResolveOrdinary;
    } else if (resolve == kResolveUntested || q.resolve == kResolveUntested) {
        resolve = kResolveUntested;
    } else {
        resolve = kResolveSteadfast;
    }
    setSuppression(weighted(q.suppression, suppression, w), false);
    spottedLevel = std::max(spottedLevel, q.spottedLevel);
    if (contactLost == 0 && q.contactLost != 0) {
        lastSeenX = q.lastSeenX;
        lastSeenY = q.lastSeenY;
        contactOffsetX = q.contactOffsetX;
        contactOffsetY = q.contactOffsetY;
    }
    contactLost = contactLost != 0 || q.contactLost != 0 ? 1 : 0;
    contactMasked = (contactMasked != 0 || q.contactMasked != 0) && contactLost == 0 ? 1 : 0;
    lastMovedTick = std::min(lastMovedTick, q.lastMovedTick);
    fatigueValue = weighted(q.fatigueValue, fatigueValue, w);
    updateFatigue();
    antitankGrenades =
        static_cast<int8_t>(std::min(antitankGrenades + q.antitankGrenades, kMostGrenadesAfterRejoin));
    specialGrenades =
        static_cast<int8_t>(std::min(specialGrenades + q.specialGrenades, kMostGrenadesAfterRejoin));
    kills.add(q.kills);
    for (size_t i = 0; i < weaponCounts.size(); ++i) {
        weaponCounts[i] = static_cast<int8_t>(std::clamp(weaponCounts[i] + q.weaponCounts[i], 0, men));
    }
    battle.removeFromForceGroups(&q);
    splitPartner = nullptr;
}
