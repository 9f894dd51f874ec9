// An infantry unit's links between the battles of an operation, and the links its snapshots carry.

#include <algorithm>

#include "app/toolkit/PointerList.h"
#include "map/Battlefield.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

/// Zones of the map that count as each side's own: a gun standing in one is still held.
constexpr int32_t kAxisOwnZone = 1;
constexpr int32_t kAlliedOwnZone = 4;

/// A link that no longer holds from one battle to the next.
bool isGone(Unit& unit) {
    return unit.active == 0 || unit.outOfPlay != 0 || unit.hasSurrendered();
}

Unit* ofKind(Unit* unit, int32_t category) {
    return unit != nullptr && unit->category == category ? unit : nullptr;
}

}  // namespace

bool InfantryUnit::resetForNextBattle() {
    const bool settled = Unit::resetForNextBattle();
    commander = nullptr;
    if (splitPartner != nullptr && isGone(*splitPartner)) {
        if (splitPartner->splitPartner == this) {
            splitPartner->splitPartner = nullptr;
        }
        splitPartner = nullptr;
    }
    if (ownHeadquarters != nullptr && isGone(*ownHeadquarters)) {
        ownHeadquarters = nullptr;
    }
    if (originUnit == nullptr) {
        return settled;
    }
    if (originUnit->category == kCategoryVehicle) {
        return settleWithVehicle(settled);
    }
    if (originUnit->abandoned == 0) {
        return settleWithGun(settled);
    }
    return settled;
}

bool InfantryUnit::settleWithVehicle(bool settled) {
    auto& vehicle = static_cast<Vehicle&>(*originUnit);
    if (surrendered == 0) {
        return true;
    }
    if (active == 0) {
        vehicle.knockedOut.set();
        return true;
    }
    if (vehicle.outOfPlay != 0) {
        originUnit = nullptr;
    }
    return settled;
}

bool InfantryUnit::settleWithGun(bool settled) {
    Unit& gun = *originUnit;
    const UnitServices& services = unitServices();
    const PointerList* operation = services.operationUnits();
    const bool crewListed = operation != nullptr && operation->contains(this);
    const bool bothListed = crewListed && operation->contains(&gun);
    Battlefield* map = services.operationMap() != nullptr ? services.operationMap() : services.battlefield();
    const int32_t ownZone = sideByte == 1 ? kAxisOwnZone : kAlliedOwnZone;
    const bool gunHeld = map != nullptr && map->zoneUnder(gun.x, gun.y) == ownZone;
    if (!gunHeld && bothListed && active != 0) {
        // The crew mans its gun again.
        gun.active = 1;
        gun.casualties = std::max(0, gun.casualties - strength());
        gun.startCasualties = 0;
        return true;
    }
    gun.abandoned.set();
    if (active == 0 || (surrendered == 0 && crewListed) || outOfPlay != 0) {
        return true;
    }
    if (gun.outOfPlay != 0) {
        originUnit = nullptr;
    }
    return settled;
}

void InfantryUnit::storeSnapshotLinks(BattleEvent& event) {
    SnapshotRecord& s = event.snapshot();
    s.links = {transport, boardingTarget};
    s.thirdLink = commander;
}

void InfantryUnit::loadSnapshotLinks(const BattleEvent& event) {
    // Links of another player's turn file keep only units of their kinds.
    const SnapshotRecord& s = event.snapshot();
    transport = ofKind(s.links[0], kCategoryVehicle);
    boardingTarget = ofKind(s.links[1], kCategoryVehicle);
    commander = ofKind(s.thirdLink, kCategoryInfantry);
}
