// How strong a shell's explosion is where it lands.

#include <algorithm>
#include <cmath>

#include "units/BattleEvent.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "units/UnitTables.h"
#include "units/WeaponPerformance.h"

// The weapon kind alone picks the formula; only the explosive kinds read `ignoreAmmoKind`, and
// only small arms put a value in `extra`.
float Projectile::impactStrength(bool ignoreAmmoKind, float* extra) const {
    // Zeroed before the switch, so every other branch leaves a defined 0 in `extra`.
    if (extra != nullptr) {
        *extra = 0.0f;
    }
    switch (fireKind) {
        case kWeaponNone:
            if (extra != nullptr) {
                *extra = closeAssault;
            }
            return firepower;
        case kWeaponRocketLauncher:
        case kWeaponGun:
        case kWeaponSalvoGun:
        case kWeaponMortar:
        case kWeaponSpotterArtillery:
        case kWeaponWideSpread:
            return blastStrength(weaponIndex, ignoreAmmoKind ? kAmmoHe : ammoKind);
        case kWeaponFlamethrower: {
            const WeaponType* weapon = weaponType(weaponIndex);
            return weapon != nullptr ? weapon->calibre * 200.0f : 0.0f;
        }
        case kWeaponSniperRifle: {
            const Unit* shooter = shotEvent != nullptr ? shotEvent->shot().shooter : nullptr;
            // Without an event or a shooter the experience is 0, yet the last factor stays 0.1, so
            // the shot keeps some strength: 48 at the muzzle.
            const double e = shooter != nullptr ? shooter->effectiveExperience() : 0.0;
            // Distance is measured in all three axes, muzzle to landing point. At 450 m the range
            // factor is 0.5, and experience 3 makes the last factor 1.0, so the strength is 0.5 *
            // 480 = 240.
            const double d = std::sqrt(static_cast<double>(aimX - originX) * (aimX - originX) +
                                       static_cast<double>(aimY - originY) * (aimY - originY) +
                                       static_cast<double>(aimZ - originZ) * (aimZ - originZ));
            // Past 900 m the linear fall would turn negative: a shot that far does nothing.
            const double strength = (1.0 - d / 600.0 * 0.6666666) * 600.0 * 0.8 * (0.3 * e + 0.1);
            return static_cast<float>(std::max(strength, 0.0));
        }
        default:
            return 0.0f;
    }
}
