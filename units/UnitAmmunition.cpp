// Which ammunition a unit fires at a target.

#include "units/Unit.h"

#include "units/UnitTypes.h"
#include "units/Vehicle.h"

// Picks by the rounds left, without spending any. Smoke is never returned, and tungsten only
// against armour; a pillbox counts as soft, so it gets HE first.
int32_t Unit::chooseAmmunition(Unit* against) {
    const auto has = [this](int32_t kind) { return rounds[static_cast<size_t>(kind)] > 0; };
    const bool armour =
        against != nullptr && against->isArmored(0) &&
        !(against->category == kCategoryVehicle && static_cast<Vehicle*>(against)->isPillbox());
    if (armour) {
        for (const int32_t kind : {kAmmoTungsten, kAmmoAp, kAmmoHollowCharge}) {
            if (has(kind)) {
                return kind;
            }
        }
    }
    if (has(kAmmoHe)) {
        return kAmmoHe;
    }
    if (has(kAmmoHollowCharge)) {
        return kAmmoHollowCharge;
    }
    // Plain AP is the last resort and is withheld during area fire, leaving kNoMainGunRound.
    return has(kAmmoAp) && areaFire == 0 ? kAmmoAp : kNoMainGunRound;
}
