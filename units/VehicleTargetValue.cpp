// A vehicle as a target: what it is worth, whether its wreck still counts, and what happens as it is put out
// of action.

#include <algorithm>

#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kAttackCannon = 2;
constexpr int32_t kAttackMachineGuns = 3;
constexpr int32_t kFullyIdentified = 4;
/// The activity a vehicle out of action shows.
constexpr int32_t kOutOfActionActivity = 2;
constexpr int32_t kCheerVoice = 8;
constexpr int32_t kCheerChance = 75;

/// The share of the value left against an air weapon that the top armour (the thinner plate, mm) resists.
float topArmourFactor(int32_t attackKind, int32_t armour) {
    if (attackKind == kAttackCannon) {
        if (armour > 15) {
            return 0.1f;
        }
        return armour > 9 ? static_cast<float>(15 - armour) * 0.15f + 0.1f : 1.0f;
    }
    if (attackKind == kAttackMachineGuns) {
        if (armour > 6) {
            return 0.1f;
        }
        return armour > 4 ? static_cast<float>(6 - armour) * 0.45f + 0.1f : 1.0f;
    }
    return 1.0f;
}

}  // namespace

float Vehicle::targetValue(Unit* viewer) {
    (void)viewer;
    return targetValueFor(-1);
}

float Vehicle::targetValueFor(int32_t attackKind) {
    float value = Unit::targetValue(nullptr);
    if (const VehicleType* row = type(); row != nullptr) {
        value *= topArmourFactor(attackKind, std::min(row->topArmorTurret, row->topArmorHull));
    }
    if (active == 0) {
        value *= burning != 0 ? 0.0f : 0.4f;
    }
    return isPillbox() ? value : value * 2.0f;
}

void Vehicle::putOutOfAction() {
    if (burning != 0) {
        if (Battlefield* map = unitServices().battlefield(); map != nullptr) {
            map->forgetLinesOfSightNear(x, y, visibility);
        }
    }
    if (active == 0) {
        return;
    }
    setActivity(kOutOfActionActivity);
    turretRate = 0.0f;
    if (speed == 0.0f) {
        turnRate = 0.0f;
    }
    accumulateMovementRisk();
    if (isBoat() && terrainUnder(nullptr) == terrain::kWater) {
        for (Unit* passenger : passengers) {
            if (passenger != nullptr) {
                passenger->putOutOfAction();
            }
        }
    }
    if (Unit* shooter = unitServices().blastFirer(); shooter != nullptr) {
        shooter->kills.addVehicleKill(spottedLevel >= kFullyIdentified ? typeIndex : kUnidentifiedVehicle);
        bool crewSeesIt = shooter->category == kCategoryInfantry;
        if (shooter->category == kCategoryVehicle) {
            auto& vehicle = static_cast<Vehicle&>(*shooter);
            crewSeesIt = vehicle.buttonedUp == 0 || vehicle.openTopLevel(0) != 0;
        }
        if (isSpotted() && crewSeesIt) {
            shooter->shout(kCheerVoice, kCheerChance, 0.5f, 1.5f);
        }
    }
    Unit::putOutOfAction();
}

bool Vehicle::isAbandoned() {
    // `abandoned` is the flag a destroyed unit carries: a wreck without it was left by its crew.
    return active == 0 && abandoned == 0;
}

bool Vehicle::isInPlay() {
    return Unit::isInPlay() || (isArmored(0) && burning == 0 && knockedOut == 0 && !isPillbox());
}

bool Vehicle::remainsWhenOut() {
    return !isBoat();
}

bool Vehicle::mayReturnFire() {
    return buttonedUp == 0 && (isArmored(0) || hasGun(true));
}

int32_t Vehicle::casualtyCount() {
    return casualties - startCasualties;
}
