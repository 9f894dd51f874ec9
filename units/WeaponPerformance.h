#pragma once

// What a weapon row of the unit tables yields: small-arms firepower by range, the time between shots,
// blast strength and radius, a shell's flight with air drag, armour penetration with the shatter rule, the
// thickness a gun just defeats, the data sheet's blast figure and the weapon's point value, with a few small
// formulas that several parts share. Weapons are named by their row index; a row outside the loaded table
// answers 0 everywhere.

#include <cstdint>

/// The range that small-arms firepower never reaches, metres.
inline constexpr float kSmallArmsReachLimit = 1800.0f;
/// What a charge placed against the armour penetrates: weapon rows 97 and 99 defeat any plate.
inline constexpr float kAnyArmour = 9999.0f;
inline constexpr int32_t kGrenadeAtArmourRow = 97;
inline constexpr int32_t kChargeAtArmourRow = 99;
/// The rows whose bullets stand for small arms against armour.
inline constexpr int32_t kRifleBulletRow = 94;
inline constexpr int32_t kHeavyBulletRow = 95;
/// The vehicle row that the thickness search fires at.
inline constexpr int32_t kArmourTestRow = 226;
/// The thickest plate the thickness search tries, mm.
inline constexpr float kThickestTestPlate = 2000.0f;

/// Firepower of a small arm at range r (metres) for a squad standing (0), moving (1) or running (2).
float smallArmsFirepowerAt(int32_t smallArms, float range, int32_t moving);

/// Seconds between shots of the weapon of the class, from x (the first shell weight of the row) and the
/// crew's experience.
float shotInterval(int32_t weapon, int32_t weaponClass, float x, int32_t experience);

/// Blast strength of a shell of the ammunition kind.
float blastStrength(int32_t weapon, int32_t ammoKind);
/// Blast radius of a shell of the ammunition kind, metres.
float blastRadius(int32_t weapon, int32_t ammoKind);

/// The tungsten availability class 0-4 of a side (side byte) and nationality on the battle's date.
int32_t ammoAvailabilityByDate(int32_t availabilityClass, int32_t sideByte, int32_t nationality);

/// Seconds a shell of the kind flies to the range (metres), in steps of 0.01 s under air drag, at most 999;
/// the striking velocity (m/s) goes to `strikingVelocity` when given. A kind without a shell (no weight or
/// no muzzle velocity) answers 0 s and velocity 0.
float shellFlight(int32_t weapon, int32_t ammoKind, float range, float* strikingVelocity);
/// Steps the flights of the weapon's shells of every kind out to the range (metres) ahead of the questions,
/// so that the minute's questions up to that range take nothing from the heap; every answer stays as it is.
void prepareShellFlights(int32_t weapon, float range);
/// Lets go of every flight stepped so far (they are kept for the whole process); the next questions step
/// them again, with the same answers.
void forgetShellFlights();

/// Millimetres of armour that a shot of the kind defeats at the range, against a plate of the given
/// hardness and thickness over calibre (`faceHardened` for face-hardened plate). `randomise` draws the
/// spread of real shots; `shattered` tells whether an armour-piercing shell broke up on the plate.
float armorPenetration(bool randomise, float range, int32_t weapon, int32_t ammoKind, bool faceHardened,
                       int32_t hardness, float thicknessRatio, bool* shattered);

/// The penetration of a squad's heaviest small arm (0 rifles, 1 machine guns, 2 heavy machine guns),
/// randomised, at least 0.1 mm.
float smallArmsPenetration(int32_t heaviestSmallArm, float range, bool faceHardened, int32_t hardness,
                           float thicknessRatio);

/// The thickest frontal plate at the slope (degrees) that the weapon and kind just defeat at the range, in
/// mm, searched up to `kThickestTestPlate`. `axisTarget` fires at an Axis test vehicle, else at an Allied
/// one; `calibre` is the shell's calibre that the plate's slope effect uses.
float armorPenetrationAt(bool axisTarget, float range, float slope, float calibre, int32_t ammoKind,
                         int32_t weapon);

/// The data sheet's blast figure of the weapon; `flag` keeps an artillery spotter's weapon on the ordinary
/// reach.
int32_t blastRating(int32_t weapon, bool flag);

/// The points that the weapon adds to a unit's cost, from the unit's firing rate, its rounds, the weapon's
/// ammunition variant and the unit's side (side byte) and nationality.
float weaponPointValue(int32_t weapon, float rate, int32_t rounds, int32_t variant, int32_t sideByte,
                       int32_t nationality);

/// Light of battle n of an operation whose days run in cycles: 0 day, 1 dawn or dusk, 2 night.
int32_t daylightOfBattle(int32_t battle, int32_t cycle, int32_t offset);

/// Metres within which a leader of the command bonus and experience commands.
float commandRadius(int32_t commandBonus, int32_t experience);

/// How much harder fire from an angle (degrees off the target's heading) strikes, 1 to 3 (5 at night).
float flankFireFactor(float angle);

/// The chance that fire into a pillbox's embrasure kills.
float pillboxKillChance(float x, float y);

/// 1 at the muzzle, falling to 0 at 200 m.
float shortRangeFactor(float distance);

/// How far a shell of the ammunition kind keeps its accuracy in flight: tungsten 1.0, hollow charge 1.2,
/// any other kind 1.4.
float ammoDispersionFactor(int32_t ammoKind);

/// The close-assault value of small arms at the distance: 35 within 10 m, falling to 0 at 225 m (125 m at
/// night).
int32_t closeAssaultValue(float distance);
