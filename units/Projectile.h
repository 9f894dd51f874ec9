#pragma once
#include <cstdint>

#include "units/UnitTypes.h"

class Unit;
struct BattleEvent;

/// A shell, burst or stream in flight: launched by a shot, it lands at its impact tick, when the battle
/// plays out its blast and its hit. The battle owns it in its list of shells until then.
struct Projectile {
    Unit* target = nullptr;            ///< the unit fired at, or null (not owned)
    int32_t impactTick = 0;            ///< battle tick of the landing
    uint8_t sideByte = 0;              ///< the firing side
    uint8_t refreshMarker = 0;         ///< marks the lines of sight near it for a fresh look; waits to join the list
    BattleEvent* shotEvent = nullptr;  ///< the shot's replay event (not owned)
    int32_t fireKind = kWeaponNone;
    int32_t weaponIndex = kNoWeapon;
    int32_t ammoKind = kAmmoHe;
    float firepower = 0.0f;     ///< small arms: the shot's firepower
    float closeAssault = 0.0f;  ///< small arms: the close-assault value of the range
    float originX = 0.0f;       ///< the muzzle, metres
    float originY = 0.0f;
    float originZ = 0.0f;
    float aimX = 0.0f;  ///< where it lands
    float aimY = 0.0f;
    float aimZ = 0.0f;
    float offsetX = 0.0f;  ///< the scatter from the point aimed at
    float offsetY = 0.0f;
    float hitChance = 0.0f;   ///< a hit on armour: the chance it was rolled with
    Unit* hitUnit = nullptr;  ///< the vehicle it strikes (not owned)
    uint8_t airburst = 0;     ///< bursts above the ground
    uint8_t heavyMg = 0;      ///< fired by heavy machine guns
    uint8_t areaShot = 0;     ///< area fire, or from an aircraft
    uint8_t fromAircraft = 0;
    int32_t heaviestSmallArm = 0;  ///< 0 rifles, 1 machine guns, 2 heavy machine guns
    float refreshRadius = 0.0f;    ///< a refresh marker's reach around its aim point, metres
    uint8_t softExposure = 0;      ///< the blast takes the square root of a partial exposure; lets small arms hit guns

    /// The explosive strength at impact: small arms their firepower (the close-assault value to `extra`),
    /// shells the blast of their weapon and ammunition kind (of HE with `ignoreAmmoKind`), flame by its
    /// flame value, a sniper's shot by range and the shooter's experience.
    float impactStrength(bool ignoreAmmoKind, float* extra) const;
};

/// Stretches a shot's flight by the factor (the shell stopped short or flew long): the event's duration,
/// the flight and impact ticks and the shell's impact tick move together; the muzzle delay stays. Either
/// record may be null. The flight keeps at least 2 ticks, so that the shell never lands before its shot.
void rescaleFlightTime(double factor, BattleEvent* event, Projectile* shell, int32_t& flightTicks,
                       int32_t& impactTicks);
