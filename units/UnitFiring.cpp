// One shot of a unit: its flight and muzzle delay, the shot event, the shell launched into the battle and
// the sounds it makes; and the per-tick laying of the gun.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

// Takes a shot from the laying of the gun to a shell on its way. On each call aimAndFire lets
// aimWeapon run the countdown and set the elevation, and once the countdown is at zero and the
// target still holds, fireAtTarget works out flight and delay, schedules the replay event and
// launches the shell. Direct fire at an armoured target is rolled as hit or miss in fireAtArmor;
// all else goes through fireShot, which scatters the shell and finds where it stops. Event and
// shell describe the same shot, so whatever moves its end must also go through rescaleFlightTime.
constexpr double kTicksPerSecond = 40.0;
// Applied when a flight is first worked out and again after each rescaling, so a point-blank shot
// still flies for 2 ticks, 0.05 seconds.
constexpr int32_t kLeastFlightTicks = 2;
// Degrees in a radian: multiply to get degrees, divide to get radians for the sine and cosine.
constexpr double kDegrees = 180.0 / std::numbers::pi;
/// The fire activity one shot adds to its side's count.
constexpr int32_t kShotActivity = 3000;
/// Ticks during which a unit that fired is easier to spot.
constexpr int32_t kRecentFiringTicks = 800;
/// The ranging level of a unit that has hit its target.
constexpr int16_t kFullyRanged = 4;

// The differences are taken in double, so nearby points far from the origin lose no more precision
// than their floats already have.
float distance2(float x0, float y0, float x1, float y1) {
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

/// The distance in space over the ground distance as a shot's range takes it, already rounded to a float.
float slantRange(float x0, float y0, float z0, float x1, float y1, float z1) {
    return static_cast<float>(vectorLength(distance2(x0, y0, x1, y1), 0.0, static_cast<double>(z1) - z0));
}

/// The replay's picture of a shot by its fire kind and weapon.
int16_t visualKindOf(Unit& shooter, int32_t fireKind, const WeaponType* w, int32_t weapon, float distance) {
    // A weapon without a table row counts as having no flags, which leads to the plain pictures
    // below.
    const uint16_t flags = w != nullptr ? w->flags : 0;
    switch (fireKind) {
        case kWeaponNone: {
            int32_t heaviest = 0;
            float f = shooter.firepower(distance, &heaviest, false, true);
            // A burst with no heavier small arm looks half as strong: a firepower of 90 becomes
            // 45, size 4, picture 17. The small-arms pictures run from 15 to 19, and a value
            // exactly on a threshold takes the smaller size.
            if (heaviest == 0) {
                f *= 0.5f;
            }
            const int16_t size = f > 105.0f ? 6 : f > 70.0f ? 5 : f > 40.0f ? 4 : f > 20.0f ? 3 : 2;
            return static_cast<int16_t>(13 + size);
        }
        case kWeaponRocketLauncher:
            return (flags & kWeaponRocketLook) != 0 ? 2 : 1;
        case kWeaponSalvoGun:
            return 5;
        case kWeaponMortar:
            return 6;
        case kWeaponSpotterArtillery:
            return 7;
        case kWeaponFlamethrower:
            return 11;
        case kWeaponSniperRifle:
            return 14;
        case kWeaponWideSpread:
            // These two rows have a picture of their own for both sides, so they are tested before
            // the side is.
            if (weapon == 98 || weapon == kChargeAtArmourRow) {
                return 10;
            }
            return shooter.sideByte == 1 ? 9 : 8;
        default:
            return (flags & kWeaponSlow) != 0 ? 1 : 0;
    }
}

/// Fills the fields that every shell of a shot carries.
void fillShell(Projectile& shell, Unit& shooter, BattleEvent* event, int32_t fireKind, int32_t weapon,
               int32_t ammoKind, float aimX, float aimY, float aimZ) {
    // The aim written here is the unscattered one. Scatter, drift and landing then move it in
    // place, so this must run before them.
    shell.shotEvent = event;
    shell.fireKind = fireKind;
    shell.weaponIndex = weapon;
    shell.ammoKind = ammoKind;
    shell.fromAircraft = isAircraft(&shooter) ? 1 : 0;
    shell.originX = shooter.x;
    shell.originY = shooter.y;
    shell.originZ = shooter.centreHeight();
    shell.aimX = aimX;
    shell.aimY = aimY;
    shell.aimZ = aimZ;
}

/// The shot event becomes a shot at a point, where its shell stops.
void showAsPointShot(BattleEvent* event, float px, float py, float pz) {
    // A shot goes ahead even when no event could be scheduled, so null is accepted here.
    if (event == nullptr) {
        return;
    }
    ShotRecord& shot = event->shot();
    shot.hitsTarget = 0;
    // The target is dropped as the point is filled in, in line with recordShot, which sets a point
    // only for a shot without a target.
    shot.targetUnit = nullptr;
    shot.pointX = px;
    shot.pointY = py;
    shot.pointZ = pz;
}

/// A random sign: negated when the draw gives 0.
double randomSign(double value) {
    return randomBelow(2) == 0 ? -value : value;
}

/// The spread factor of a spotter's salvo by the weapon's fire direction class and the battle's state.
double salvoSpread(Unit& spotter, const WeaponType& w, const Battlefield* map) {
    const bool rockets = w.artilleryKind == 3;
    // Classes other than 0 and 2 share the last pair. The additions below come on top: class 2,
    // not rockets, firing blind for a human player during a ranging round, gives 1.0 + 1.0 + 1.5 =
    // 3.5.
    double s = w.spottingClass == 0   ? (rockets ? 5.0 : 1.25)
               : w.spottingClass == 2 ? (rockets ? 4.0 : 1.0)
                                      : (rockets ? 4.0 : 1.08);
    const bool registered =
        map != nullptr && map->targetReferencePointNear(spotter.areaX, spotter.areaY, spotter.sideByte);
    // A target reference point near the area spares the spotter the penalty for not seeing it, and
    // the line of fire is then not traced at all.
    if (!registered && !spotter.hasLineOfFireToPoint(spotter.areaX, spotter.areaY)) {
        const UnitServices& battle = unitServices();
        const bool computerSide =
            battle.gameMode() == kGameAgainstComputer && spotter.sideNumber() != battle.sidePlayed();
        s += computerSide ? 0.6 : 1.0;
    }
    // The two additions exclude each other, and the ranging round takes precedence.
    if (unitServices().rangingRoundFlag()) {
        s += 1.5;
    } else if (spotter.targetFlag != 0) {
        s += 0.75;
    }
    return s;
}

/// The sound of shells coming in, heard by both sides where they will land, just before they do.
void scheduleIncomingShellSound(const WeaponType& w, int32_t impactTicks, float px, float py, float pz) {
    // Playing times in seconds, in the order of the sound numbers from 620 on. The same index
    // picks both the length and the sound, so the two must stay in step.
    constexpr std::array<double, 8> kLengths{2.93, 3.576, 3.187, 1.431, 1.788, 3.193, 1.091, 0.761};
    constexpr uint16_t kFirstIncomingSound = 620;
    const int32_t c = static_cast<int32_t>(w.calibre);
    int32_t k = 0;
    if (w.artilleryKind != 3) {
        // Calibre 105 draws from entries 3 to 5 and calibre 150 from 1 to 5. The highest draw is 6
        // + 1 = 7, the last entry; entry 0 is kept for artillery kind 3.
        k = c < 84    ? 6 + randomBelow(2)
            : c < 125 ? 3 + randomBelow(3)
            : c < 180 ? 1 + randomBelow(5)
                      : 1 + randomBelow(2);
    }
    // Starting earlier by its own length makes the sound end at the impact: for entry 0 and an
    // impact in 400 ticks, 400 - 40 * 2.93 gives a start in 282 ticks.
    const int32_t delay =
        static_cast<int32_t>(impactTicks - kTicksPerSecond * kLengths[static_cast<size_t>(k)]);
    BattleEvent* event = unitServices().scheduleEvent(delay);
    if (event == nullptr) {
        return;
    }
    constexpr float kAbove = 10.0f;
    event->kind = kEventSound;
    event->x = px;
    event->y = py;
    event->z = pz + kAbove;
    SoundRecord& sound = event->sound();
    sound.soundNumber = static_cast<uint16_t>(kFirstIncomingSound + k);
    sound.category = w.artilleryKind == 3 ? 23 : 22;
    sound.looping = 0;
    sound.unit = nullptr;
    sound.points = {{{px, py, pz + kAbove}, {px, py, pz + kAbove}}};
    sound.heard = {1, 1};
    sound.level = 0.0f;
}

/// A spotter's salvo lands scattered about the area point, wider across its line than along it.
void spotterSalvo(Unit& spotter, Projectile& shell, const WeaponType& w, int32_t weapon, int32_t ammoKind,
                  int32_t impactTicks) {
    const Battlefield* map = unitServices().battlefield();
    const double s = salvoSpread(spotter, w, map);
    // These cases use the large scale on both axes, which makes the pattern as long as it is wide.
    const bool wide = w.artilleryKind == 3 || spotter.targetFlag != 0 || ammoKind == kAmmoSmoke;
    // Draws in (0, 1], so that the logarithm stays finite.
    const double u1 = 1.0 - randomUnit();
    const double u2 = 1.0 - randomUnit();
    // The powered logarithm gives many short and a few very long offsets. With s = 1, a draw of
    // 0.5 gives 0.762 * 26.24, about 20 m, on the wide axis, and 0.762 * 9.184, about 7 m, on the
    // narrow one.
    const double a = randomSign(26.24 * s * std::pow(-std::log(u1), 0.742));
    const double b = randomSign((wide ? 26.24 : 9.184) * s * std::pow(-std::log(u2), 0.742));
    const int32_t edge = unitServices().homeEdge(spotter.sideNumber());
    // The home edge stands for the direction of fire: for edges 0 and 2 the wide offset goes along
    // x, for the others along y.
    const bool alongX = edge == 0 || edge == 2;
    shell.offsetX = static_cast<float>(alongX ? a : b);
    shell.offsetY = static_cast<float>(alongX ? b : a);
    shell.aimX += shell.offsetX;
    shell.aimY += shell.offsetY;
    // The ground height is read again because the point has moved; without a map the old height
    // stays.
    shell.aimZ = map != nullptr ? map->surfaceElevationAt(shell.aimX, shell.aimY) : shell.aimZ;
    // Three in four shells of this artillery kind burst in the air, each drawn separately.
    if (w.artilleryKind == 1 && randomUnit() < 0.75f) {
        shell.airburst = 1;
    }
    // Both sounds need the scattered point, so they are placed after the aim has been moved.
    scheduleIncomingShellSound(w, impactTicks, shell.aimX, shell.aimY, shell.aimZ);
    spotter.addExplosionSound(impactTicks, weapon, ammoKind, shell.aimX, shell.aimY);
}

/// The muzzle delay and flight time of a shot, seconds.
struct ShotTiming {
    double delay;
    double flight;
};

ShotTiming shotTiming(int32_t weapon, int32_t fireKind, int32_t ammoKind, double distance) {
    switch (fireKind) {
        case kWeaponRocketLauncher:
        case kWeaponGun:
        case kWeaponSalvoGun:
        case kWeaponWideSpread: {
            const WeaponType* w = weaponType(weapon);
            const bool slow = w != nullptr && (w->flags & kWeaponSlow) != 0;
            // At 40 ticks a second these are 8 and 22 ticks between the shot order and the muzzle.
            const double delay = fireKind == kWeaponRocketLauncher || slow ? 0.2 : 0.55;
            return {delay, shellFlight(weapon, ammoKind, static_cast<float>(distance), nullptr)};
        }
        case kWeaponMortar:
            // A mortar round takes 8 seconds, 320 ticks, whatever the distance.
            return {0.0, 8.0};
        case kWeaponSpotterArtillery:
            // The delay is drawn anew at each call, so two calls for the same salvo give different
            // delays, and a draw is used up even when the caller does not ask for the delay.
            return {randomUnit() * 12.0, 2.0};
        case kWeaponFlamethrower:
            // At 50 m the jet takes 0.0216 * 50 + 0.25 = 1.33 seconds, which is cut to 53 ticks.
            return {0.75, 0.0216 * distance + 0.25};
        // At 370 m/s a target 185 m away is reached in half a second, 20 ticks. Fire kinds not
        // named above also end up here.
        default:
            // Small arms and snipers: a bullet's flight.
            return {1.0, distance / 370.0};
    }
}

}  // namespace

int32_t Unit::fireParameters(int32_t weapon, int32_t fireKind, int32_t ammoKind, int32_t* delayTicks,
                             float aimX, float aimY, float aimZ, float& distance) {
    // The distance is measured in space from the unit's centre height, the same origin that
    // fillShell gives the shell. It is handed back because sound, picture and elevation need it as
    // well.
    const double dx = static_cast<double>(aimX) - x;
    const double dy = static_cast<double>(aimY) - y;
    const double dz = static_cast<double>(aimZ) - centreHeight();
    distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    const ShotTiming timing = shotTiming(weapon, fireKind, ammoKind, distance);
    // Callers that only estimate or lay the gun pass null, as they need the flight alone.
    if (delayTicks != nullptr) {
        *delayTicks = static_cast<int32_t>(kTicksPerSecond * timing.delay);
    }
    return std::max(kLeastFlightTicks, static_cast<int32_t>(kTicksPerSecond * timing.flight));
}

void rescaleFlightTime(double factor, BattleEvent* event, Projectile* shell, int32_t& flightTicks,
                       int32_t& impactTicks) {
    if (event != nullptr) {
        ShotRecord& shot = event->shot();
        // The duration is scaled by itself and not copied from the flight, since for salvo guns
        // and small arms it is a multiple of the flight.
        shot.duration = static_cast<int32_t>(shot.duration * factor + 0.5);
    }
    const int32_t flight = std::max(kLeastFlightTicks, static_cast<int32_t>(flightTicks * factor + 0.5));
    // Impact is shifted by the change in flight, which leaves the muzzle delay between them
    // intact. With flight 41, impact 63 and factor 0.5, flight becomes 21 and impact 43, and the
    // delay is still 22.
    const int32_t change = flight - flightTicks;
    flightTicks = flight;
    impactTicks += change;
    if (shell != nullptr) {
        shell->impactTick += change;
    }
}

void Unit::fireAtTarget(int32_t ammoKind) {
    // Firing ends hiding, for a spotter too, though a spotter is otherwise neither marked as
    // having fired nor revealed, because the shells come from elsewhere.
    hiding = 0;
    const bool spotter = isArtillerySpotter();
    if (!spotter) {
        recentFiring = kRecentFiringTicks;
    }
    float aimX = x;
    float aimY = y;
    float aimZ = centreHeight();
    aimPoint(aimX, aimY, &aimZ);
    int32_t weapon = kNoWeapon;
    int32_t fireKind = kWeaponNone;
    float smallArms = 0.0f;
    mainWeapon(false, &weapon, &fireKind, &smallArms);
    if (secondaryWeaponsOnly == 0 && !spotter) {
        revealByFiring();
    }
    int32_t delay = 0;
    float distance = 0.0f;
    // This comes before the event is recorded, as the event stores the delay and a duration made
    // from the flight.
    const int32_t flight = fireParameters(weapon, fireKind, ammoKind, &delay, aimX, aimY, aimZ, distance);
    BattleEvent* event = recordShot(fireKind, weapon, flight, delay, distance);
    const bool direct =
        fireKind == kWeaponRocketLauncher || fireKind == kWeaponGun || fireKind == kWeaponSalvoGun;
    // fireAtArmor uses the target without testing it for null, so this condition is what makes the
    // call valid. Mortars, flamethrowers and small arms take the other branch even against armour.
    if (target != nullptr && target->isArmored(0) && direct) {
        fireAtArmor(event, fireKind, weapon, ammoKind, flight, flight + delay);
    } else {
        fireShot(event, fireKind, weapon, smallArms, ammoKind, flight, flight + delay, aimX, aimY, aimZ);
    }
    spreadShotNoise(weapon, fireKind);
    if (fireKind == kWeaponRocketLauncher && category == kCategoryInfantry) {
        static_cast<InfantryUnit*>(this)->afterFiringInBuilding();
    }
    addGunfireSound(fireKind, weapon, distance);
    if (secondaryWeaponsOnly == 0 && !unitServices().rangingRoundFlag()) {
        // A hit in fireAtArmor has already set the full level, and this step is then skipped.
        // Otherwise the level goes up by one first, and rangingLevel has the last word on it.
        if (targetStage < kFullyRanged) {
            ++targetStage;
            targetStage = static_cast<int16_t>(rangingLevel(target, fireKind));
        }
        if (!spotter) {
            shotTimer = fireKind == kWeaponFlamethrower  ? 4.5f
                        : fireKind == kWeaponSniperRifle ? 1.25f
                                                         : 2.5f;
            resetAimTime();
        }
        readiness = reloadTime(true, false);
    }
    // One shot in a hundred, and only for infantry whose small-arms value is not 0. This must
    // follow the reload above, because the jam replaces the readiness just set there.
    if (category == kCategoryInfantry && fireKind == kWeaponNone && smallArms != 0.0f &&
        randomBelow(100) == 0) {
        // The machine gun jams: silent for 20 to 120 seconds.
        clearTarget(false);
        readiness = 20.0f + randomScaled(100.0f);
        timeToNextShot = kWillNotFire;
        unitServices().requestRedraw();
    }
    if (category == kCategoryVehicle && (fireKind == kWeaponGun || fireKind == kWeaponSalvoGun) &&
        secondaryWeaponsOnly == 0) {
        uint8_t closed = 0;
        // The crew closes up when its own shell lands near: within 50 m for high explosive, 25 m
        // for other rounds.
        const float close = ammoKind == kAmmoHe ? 50.0f : 25.0f;
        // toggleButtonedUp switches between the states, so it may be called only while the crew is
        // open; a closed one would be opened.
        if (crewLayoutFlag(&closed) != 0 && closed == 0 && distanceToPoint(aimX, aimY) < close) {
            static_cast<Vehicle*>(this)->toggleButtonedUp();
        }
    }
}

BattleEvent* Unit::scheduleShotEvent(int32_t delayTicks, Unit* shotAt) {
    BattleEvent* event = unitServices().scheduleEvent(delayTicks);
    // Null goes back to the caller, and the shot carries on without a replay record.
    if (event == nullptr) {
        return nullptr;
    }
    event->kind = kEventShot;
    event->x = x;
    event->y = y;
    event->z = centreHeight();
    ShotRecord& shot = event->shot();
    shot.shooter = this;
    shot.targetUnit = shotAt;
    return event;
}

BattleEvent* Unit::recordShot(int32_t fireKind, int32_t weapon, int32_t flightTicks, int32_t delayTicks,
                              float distance) {
    BattleEvent* event = scheduleShotEvent(delayTicks, target);
    if (event == nullptr) {
        return nullptr;
    }
    ShotRecord& shot = event->shot();
    // Without a target the record needs a point to fly to; with one, the target pointer set by
    // scheduleShotEvent is enough.
    if (target == nullptr) {
        aimPoint(shot.pointX, shot.pointY, &shot.pointZ);
    }
    shot.noBurst = fireKind == kWeaponFlamethrower ? 1 : 0;
    shot.shooterSeen = isSeenByEnemy() ? 1 : 0;
    shot.muzzleScale = category == kCategoryVehicle ? 2.25f : 1.0f;
    shot.blastRadius = 0.0f;
    // Provisional: fireAtArmor or markShotEvent settles it once the kind of shot is known.
    shot.hitsTarget = 0;
    shot.cloudKind2 = 0;
    // A burst lasts longer than one flight: small arms with a flight of 20 ticks are shown for 44,
    // a salvo gun for 40.
    shot.duration = fireKind == kWeaponSalvoGun ? 2 * flightTicks
                    : fireKind == kWeaponNone   ? static_cast<int32_t>(2.2 * flightTicks)
                                                : flightTicks;
    shot.visualKind = visualKindOf(*this, fireKind, weaponType(weapon), weapon, distance);
    return event;
}

bool Unit::rollHitOnArmor(int32_t ammoKind, int32_t flightTicks, float& chance) {
    // An armoured target that is not a vehicle has no chance worked out and gets 0. The chance is
    // handed back as well because a miss scatters according to it.
    chance = target != nullptr && target->category == kCategoryVehicle
                 ? hitChance(ammoKind, flightTicks, static_cast<Vehicle&>(*target), false)
                 : 0.0f;
    // The draw lies from 0 up to but not including 1, so a chance of 0 cannot hit and a chance of
    // 1 cannot miss.
    return randomUnit() < chance;
}

void Unit::fireAtArmor(BattleEvent* event, int32_t fireKind, int32_t weapon, int32_t ammoKind,
                       int32_t flightTicks, int32_t impactTicks) {
    UnitServices& battle = unitServices();
    battle.addFireActivity(sideNumber(), kShotActivity);
    Projectile* shell = battle.launchProjectile(target, impactTicks, sideByte, false);
    if (shell != nullptr) {
        // The shell first aims at the target's centre; a hit keeps this, a miss overwrites it
        // further down.
        fillShell(*shell, *this, event, fireKind, weapon, ammoKind, target->x, target->y,
                  target->centreHeight());
    }
    if (event != nullptr) {
        event->shot().blastRadius = blastRadius(weapon, ammoKind);
    }
    // An aircraft's shot counts as a hit, rolled with no chance: its strike is settled where it lands.
    float p = 0.0f;
    const bool hit = isAircraft(this) || rollHitOnArmor(ammoKind, flightTicks, p);
    if (hit) {
        targetStage = kFullyRanged;
        if (event != nullptr) {
            event->shot().hitsTarget = 1;
        }
        if (shell != nullptr) {
            // The shell carries the struck unit and the chance, so a hit is decided here at
            // firing, not at impact.
            shell->hitUnit = target;
            shell->hitChance = p;
        }
        return;
    }
    if (event != nullptr) {
        event->shot().hitsTarget = 0;
        event->shot().targetUnit = nullptr;
    }
    const double d = std::max(1.0f, distance2(x, y, target->x, target->y));
    // The sideways error in degrees: with p = 0.5 at most 1.5 * 0.5 = 0.75 to either side, halved
    // in half of the cases, and five times as much for rocket launchers. A poorer chance gives a
    // wider miss.
    double r = (2.0 - p) * (randomUnit() - 0.5);
    if (randomBelow(2) == 0) {
        r *= 0.5;
    }
    if (fireKind == kWeaponRocketLauncher) {
        r *= 5.0;
    }
    const double direction = (headingTo(target->x - x, target->y - y) + r) / kDegrees;
    // Ranging shrinks the error in length: the term falls from 1 at level 0 to 0 at level 4.
    const double s = 1.0 - 0.25 * targetStage;
    const double q = 0.2 * (1.0 - p) + s;
    // The share of the distance the shot covers. With p = 0.5 and level 2, q is 0.1 + 0.5 = 0.6,
    // so a miss at 500 m falls up to 69 m short or goes up to 90 m over.
    const double f = randomBelow(2) == 0 ? 1.0 - randomScaled(0.23f) * q : 1.0 + randomScaled(0.3f) * q;
    const Battlefield* map = battle.battlefield();
    const float originZ = centreHeight();
    const float groundAtTarget = map != nullptr ? map->groundElevationAt(target->x, target->y) : originZ;
    float px = static_cast<float>(x + f * d * std::cos(direction));
    float py = static_cast<float>(y + f * d * std::sin(direction));
    // The end lies on the line from the muzzle to the ground at the target, cut short or extended
    // by the same share. Without a map the line is level.
    float pz = static_cast<float>(originZ + f * (groundAtTarget - originZ));
    double fraction = 1.0;
    if (map != nullptr) {
        // The trace may stop the shot earlier; px, py and pz are afterwards taken as the point
        // where it ends.
        fraction = map->traceTrajectory(flightTicks, x, y, originZ, px, py, pz);
        if (px > 0.0f && px < map->widthMetres && py > 0.0f && py < map->heightMetres) {
            // The power makes the first part of a path quicker than its share: half the path takes
            // about 0.47 of the time. Negative shares are raised to 0, since their power would not
            // be a number.
            fraction = std::pow(std::max(0.0, fraction), 1.1);
        }
    }
    showAsPointShot(event, px, py, pz);
    if (shell != nullptr) {
        shell->aimX = px;
        shell->aimY = py;
        shell->aimZ = pz;
    }
    // Must come before the sound, which is timed by the shortened impact.
    rescaleFlightTime(fraction, event, shell, flightTicks, impactTicks);
    addExplosionSound(impactTicks, weapon, ammoKind, px, py);
}

namespace {

/// The shot's replay event: whether it shows as striking its target, and a shell's blast.
void markShotEvent(const Unit& shooter, BattleEvent* event, bool bullets, int32_t weapon, int32_t ammoKind) {
    if (event == nullptr) {
        return;
    }
    const Unit* target = shooter.target;
    const bool atVehicle = target != nullptr && target->category == kCategoryVehicle;
    // Bullets and flame count as striking even without a vehicle as target. For shells this is
    // provisional, as landShell may turn the event into a point shot.
    event->shot().hitsTarget = atVehicle || bullets ? 1 : 0;
    if (!bullets) {
        event->shot().blastRadius = blastRadius(weapon, ammoKind);
    }
}

/// Small arms: the burst's firepower and close-assault value at its range, and what fired it.
void loadSmallArmsBurst(Unit& shooter, Projectile& shell, float smallArms, float aimX, float aimY, float aimZ) {
    // Measured from the origin stored in the shell, so fillShell must have run.
    const float d = slantRange(shell.originX, shell.originY, shell.originZ, aimX, aimY, aimZ);
    int32_t heaviest = 0;
    shell.firepower = shooter.firepower(d, &heaviest, false, true);
    shell.heaviestSmallArm = heaviest;
    shell.closeAssault = static_cast<float>(closeAssaultValue(d));
    shell.heavyMg = smallArms == 2.0f ? 1 : 0;
    shell.areaShot = shooter.areaFire != 0 || isAircraft(&shooter) ? 1 : 0;
}

/// Area fire and smoke drift up to 16 m (a fifth of the range at most) to a point of the same ground that
/// the muzzle sees.
void driftOverTheArea(Projectile& shell, const Battlefield& map, int32_t ammoKind, float aimX, float aimY,
                      float aimZ) {
    // The larger of two even draws favours the outer part, which spreads the points evenly over
    // the area of the circle. At a range of 40 m the cap is 8 m.
    const float reach = std::min(16.0f * std::max(randomUnit(), randomUnit()),
                                 0.2f * slantRange(shell.originX, shell.originY, shell.originZ, aimX, aimY, aimZ));
    const double bearing = randomScaled(360.0f) / kDegrees;
    const float sx = static_cast<float>(reach * std::cos(bearing));
    const float sy = static_cast<float>(reach * std::sin(bearing));
    const float nx = shell.aimX + sx;
    const float ny = shell.aimY + sy;
    // The new point is compared with the original aim, not the scattered one, so area fire on a
    // wood stays in that kind of ground. Smoke may drift onto other terrain.
    const bool sameGround = ammoKind == kAmmoSmoke || map.terrainKindAt(nx, ny) == map.terrainKindAt(aimX, aimY);
    float visibility = 0.0f;
    float along = 0.0f;
    // There is one attempt only: if the ground differs or the muzzle cannot see the point, the
    // shell stays where the scatter put it.
    if (sameGround &&
        map.traceLineOfSight(false, true, false, shell.originX, shell.originY, shell.originZ, nx, ny,
                             map.groundElevationAt(nx, ny), visibility, along, nullptr, nullptr, nullptr) &&
        visibility > 0.0f) {
        shell.offsetX += sx;
        shell.offsetY += sy;
        shell.aimX = nx;
        shell.aimY = ny;
    }
}

}  // namespace

void Unit::fireShot(BattleEvent* event, int32_t fireKind, int32_t weapon, float smallArms, int32_t ammoKind,
                    int32_t flightTicks, int32_t impactTicks, float aimX, float aimY, float aimZ) {
    UnitServices& battle = unitServices();
    battle.addFireActivity(sideNumber(), kShotActivity);
    const bool bullets =
        fireKind == kWeaponNone || fireKind == kWeaponFlamethrower || fireKind == kWeaponSniperRifle;
    markShotEvent(*this, event, bullets, weapon, ammoKind);
    Projectile* shell = battle.launchProjectile(target, impactTicks, sideByte, false);
    // The event stays marked and scheduled even if no shell could be launched.
    if (shell == nullptr) {
        return;
    }
    fillShell(*shell, *this, event, fireKind, weapon, ammoKind, aimX, aimY, aimZ);
    if (fireKind == kWeaponNone) {
        loadSmallArmsBurst(*this, *shell, smallArms, aimX, aimY, aimZ);
        return;
    }
    // A sniper's shell is left at the exact aim point, with no scatter and no path traced.
    if (fireKind == kWeaponSniperRifle) {
        return;
    }
    const WeaponType* w = weaponType(weapon);
    if (fireKind == kWeaponSpotterArtillery) {
        if (w != nullptr) {
            spotterSalvo(*this, *shell, *w, weapon, ammoKind, impactTicks);
        }
        return;
    }
    // Scatter, drift and landing each start from the aim the step before left in the shell, so
    // their order matters. The first and last also adjust this method's own copies of the two
    // times.
    scatterShell(event, *shell, fireKind, weapon, ammoKind, w != nullptr && (w->flags & kWeaponSlow) != 0,
                 flightTicks, impactTicks, aimX, aimY);
    const Battlefield* map = battle.battlefield();
    if ((ammoKind == kAmmoSmoke || areaFire != 0) && map != nullptr) {
        driftOverTheArea(*shell, *map, ammoKind, aimX, aimY, aimZ);
    }
    landShell(event, *shell, fireKind, flightTicks, impactTicks);
    if (fireKind != kWeaponFlamethrower) {
        const int32_t delay = impactTicks - flightTicks;
        // A salvo gun's event lasts two flights, so its explosion is heard at the end of the
        // second: flight 40 and delay 22 give tick 102 instead of 62. The delay is the same before
        // and after rescaling.
        addExplosionSound(fireKind == kWeaponSalvoGun ? 2 * flightTicks + delay : impactTicks, weapon,
                          ammoKind, shell->aimX, shell->aimY);
    }
    // Comes last because it compares the final landing point with the area point.
    endSmokeOnThePoint(*shell, ammoKind);
}

void Unit::scatterShell(BattleEvent* event, Projectile& shell, int32_t fireKind, int32_t weapon, int32_t ammoKind,
                        bool slow, int32_t& flightTicks, int32_t& impactTicks, float aimX, float aimY) {
    float dx = 0.0f;
    float dy = 0.0f;
    // Area fire is scattered about the point alone, even when the unit has a target.
    shotDispersion(false, areaFire != 0 ? nullptr : target, aimX, aimY, flightTicks, fireKind, slow, ammoKind,
                   dx, dy);
    // Halved before it is stored, so that the offset and the moved aim agree.
    if (weapon == kChargeAtArmourRow) {
        dx *= 0.5f;
        dy *= 0.5f;
    }
    shell.offsetX = dx;
    shell.offsetY = dy;
    shell.aimX += dx;
    shell.aimY += dy;
    // Distances that divide are at least a metre.
    const double aimed = std::max(1.0f, distance2(x, y, aimX, aimY));
    const double landed = std::max(1.0f, distance2(x, y, shell.aimX, shell.aimY));
    // A shell that lands farther off flies longer: 550 m instead of 500 m gives a factor of 1.11,
    // so 100 ticks become 111.
    rescaleFlightTime(std::pow(landed / aimed, 1.1), event, &shell, flightTicks, impactTicks);
}

void Unit::landShell(BattleEvent* event, Projectile& shell, int32_t fireKind, int32_t& flightTicks,
                     int32_t& impactTicks) {
    const Battlefield* map = unitServices().battlefield();
    if (fireKind == kWeaponMortar || isAircraft(this)) {
        // A mortar round and a bomb drop onto the surface where they come down; the mortar's target hears
        // it coming.
        if (map != nullptr) {
            shell.aimZ = map->surfaceElevationAt(shell.aimX, shell.aimY);
        }
        if (fireKind == kWeaponMortar && target != nullptr) {
            // The impact in seconds from now. A round that lands in 8 seconds passes the times 6.0
            // and 7.5 to the shout.
            const float t = static_cast<float>(impactTicks / kTicksPerSecond);
            target->shout(10, 25, t - 2.0f, t - 0.5f);
        }
    } else if (!isAircraft(target) && map != nullptr) {
        // Anything else flies its path and stops where that path meets the ground or an obstacle.
        float px = shell.aimX;
        float py = shell.aimY;
        float pz = shell.aimZ;
        const float fraction =
            map->traceTrajectory(flightTicks, shell.originX, shell.originY, shell.originZ, px, py, pz);
        // From here on the event shows a point, which undoes the mark of a struck vehicle made
        // earlier in fireShot.
        showAsPointShot(event, px, py, pz);
        rescaleFlightTime(fraction, event, &shell, flightTicks, impactTicks);
        shell.aimX = px;
        shell.aimY = py;
        shell.aimZ = pz;
        // The aim is now the true end of the path, so the scatter that led to it is cleared.
        shell.offsetX = 0.0f;
        shell.offsetY = 0.0f;
    }
}

void Unit::endSmokeOnThePoint(const Projectile& shell, int32_t ammoKind) {
    // With its last smoke rounds a unit that has laid its smoke on the point stops.
    constexpr int32_t kLastSmokeRounds = 3;
    constexpr float kOnThePoint = 25.0f;  // 5 m, squared
    // The round being fired is still in the count, since aimAndFire takes it off only after
    // fireAtTarget returns.
    if (ammoKind == kAmmoSmoke && rounds[kAmmoSmoke] <= kLastSmokeRounds) {
        const float ex = shell.aimX - areaX;
        const float ey = shell.aimY - areaY;
        if (ex * ex + ey * ey < kOnThePoint) {
            clearTarget(false);
        }
    }
}

void Unit::spreadShotNoise(int32_t weapon, int32_t fireKind) {
    const WeaponType* w = weaponType(weapon);
    const double calibre = w != nullptr ? w->calibre : 0.0;
    double loudness = 0.0;
    switch (fireKind) {
        case kWeaponNone:
            loudness = 15000.0;
            break;
        case kWeaponRocketLauncher:
            loudness = 3000.0;
            break;
        case kWeaponGun:
            // Calibre 75 gives 7500 for a gun and 11250 for a salvo gun, while a mortar of calibre
            // 81 gives 3240. Without a weapon row the calibre is 0 and no noise is raised.
            loudness = std::trunc(100.0 * calibre);
            break;
        case kWeaponSalvoGun:
            loudness = std::trunc(150.0 * calibre);
            break;
        case kWeaponMortar:
            loudness = std::trunc(40.0 * calibre);
            break;
        case kWeaponFlamethrower:
            loudness = 4000.0;
            break;
        case kWeaponSniperRifle:
            loudness = 2000.0;
            break;
        // Spotter artillery and wide-spread weapons fall through with 0 and alert nobody here.
        default:
            break;
    }
    if (loudness > 0.0) {
        unitServices().raiseIncomingFire(static_cast<float>(loudness), x, y);
    }
}

bool Unit::aimAndFire() {
    aimWeapon();
    if (speed != 0.0f) {
        // Stays set until the next shot has been fired, however long the unit has stood still
        // since.
        movedSinceShot = 1;
    }
    int32_t kind = kNoMainGunRound;
    // The countdown is tested first, so the target and position checks run only when a shot is
    // due. The target check also fills in the round to fire.
    if (timeToNextShot != 0.0f || !isTargetStillValid(&kind) || !canFireFromPosition(x, y)) {
        return false;
    }
    // The round is taken off after the shot, so code run by fireAtTarget still sees it among the
    // unit's rounds.
    fireAtTarget(kind);
    movedSinceShot = 0;
    expendRound(kind);
    return true;
}

void Unit::aimWeapon() {
    constexpr float kTick = 0.025f;
    if (hasGun(false)) {
        const bool atAircraft = isAircraft(target);
        const float lead = atAircraft ? 0.5f : 1.5f;
        // Leaving here skips the countdown below, so the shot waits at the lead time, 1.5 seconds
        // or 0.5 against aircraft, until the elevation reaches its goal.
        if (timeToNextShot <= lead && gunElevation != gunElevationGoal) {
            return;  // the gun is still being laid
        }
        float ax = 0.0f;
        float ay = 0.0f;
        float az = 0.0f;
        // The window is one tick wide, so the goal is worked out as the countdown reaches the lead
        // time and not on each tick.
        if (timeToNextShot >= lead && timeToNextShot < lead + kTick && aimPoint(ax, ay, &az)) {
            if (target != nullptr && target->category == kCategoryVehicle) {
                az += 1.5f;
            }
            int32_t weapon = kNoWeapon;
            int32_t fireKind = kWeaponNone;
            mainWeapon(false, &weapon, &fireKind, nullptr);
            // The range is checked before the index is used; a new round is chosen only if the
            // present one is invalid or has run out.
            if (ammoInUse < kAmmoHe || ammoInUse >= kAmmoKinds ||
                rounds[static_cast<size_t>(ammoInUse)] == 0) {
                ammoInUse = chooseAmmunition(target);
            }
            if (ammoInUse >= kAmmoHe && ammoInUse < kAmmoKinds) {
                float d = 0.0f;
                const int32_t n = fireParameters(weapon, fireKind, ammoInUse, nullptr, ax, ay, az, d);
                // The share of the distance covered 2 m in front of the gun; the slope of the path
                // over those 2 m gives the elevation.
                const double s = 2.0 / std::max(1.0f, d);
                // The bracket equals s * (1 - s), the height of a parabola over its chord, and
                // 0.00305 * n * n is about half of gravity times the flight time squared. For 500
                // m and 40 ticks this is 4.88 * 0.003984, about 0.019 m, or 0.56 degrees over 2 m.
                const double drop = 0.00305 * n * n * (0.25 - (0.5 - s) * (0.5 - s));
                const double rise = std::atan(((az - centreHeight() - 2.0) * s + drop) / 2.0) * kDegrees;
                const float elevation =
                    std::clamp(static_cast<float>(rise + groundPitch()), -12.0f, atAircraft ? 50.0f : 20.0f);
                // The goal and the redraw are touched only on a real change.
                if (elevation != gunElevationGoal) {
                    gunElevationGoal = elevation;
                    unitServices().requestRedraw();
                }
            }
        }
    }
    // Ends at exactly 0 and does not go below, which the comparison with 0 in aimAndFire depends
    // on.
    timeToNextShot = timeToNextShot > kTick ? timeToNextShot - kTick : 0.0f;
}
