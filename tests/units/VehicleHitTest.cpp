// What hits do to vehicles: knock-out chances, damage to the running gear by mobility, open tops, the hit
// report the playback hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "units/BattleEvent.h"
#include "units/HitReport.h"
#include "units/Projectile.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kJeep;
using unittest::kSherman;

/// Fixture rows of the hit tests.
constexpr int32_t kHalfTrack = 190;   // open top, burns easily, a penetration empties the third pool
constexpr int32_t kOpenTurret = 191;  // shot trap, diesel, turret without a roof
constexpr int32_t kSuperHeavy = 192;  // 188 t, flexible gun forward
constexpr int32_t kTruck = 193;       // soft-skinned
constexpr int32_t kAssaultBoat = 194;
constexpr int32_t kGenericPillbox = 222;
constexpr int32_t kGenericTruck = 223;      // wheeled
constexpr int32_t kShortGun = 20;           // 75 mm: HE 6.6 kg, AP 6.8 kg
constexpr int32_t kLongGun = 30;            // 75 mm long: AP 6.8 kg
constexpr int32_t kLightCannon = 93;        // 20 mm, no tungsten
constexpr int32_t kBigHollowCharge = 81;    // 3.25 kg, the larger knock-out factor
constexpr int32_t kSmallHollowCharge = 96;  // 1.2 kg

// Puts a vehicle of the given row at (100, 100) with heading 0. shellFrom() aims at the same
// point, so in the tests that use both, the shell's origin alone decides which side is struck.
// With this heading the front looks towards larger x. Callers use the pointer as long as the
// battle lives and never delete it.
Vehicle* vehicleOf(FakeUnitBattle& battle, int32_t type) {
    auto* v = battle.add(new Vehicle, 100.0f, 100.0f);
    v->init(type, 0, 2, 100.0f, 100.0f, 0.0f);
    return v;
}

// The chance comes out as a product: a vehicle factor F1 that falls with weight, times a shell
// factor F2, times factors for the round and the target. AP against 30 t gives 5.077 x 0.104548 =
// 0.53079. HE doubles that to 1.0616, which the cap cuts to 0.95. The pillbox row multiplies four
// terms: 4.325 x 0.0806 x 0.75 x 0.6 = 0.15687.
TEST(VehicleHits, KnockOutChanceByWeightShellAndRound) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        const char* what;
        int32_t vehicle, weapon, ammo;
        float chance;
    };
    const Case cases[] = {
        // 30 t: F1 = 5.077; 6.8 kg: F2 = 0.104548.
        {"AP against a medium tank", kSherman, kShortGun, kAmmoAp, 0.530790f},
        {"HE is twice AP, held at the cap", kSherman, kShortGun, kAmmoHe, 0.95f},
        // 188 t counts as 80 t: F1 = 3.992 (uncapped it would reach the cap).
        {"a super-heavy tank counts as 80 t", kSuperHeavy, kLongGun, kAmmoAp, 0.417356f},
        // No tungsten shell: the weight term of a 0 kg shell, 0.0806, x 0.75.
        {"tungsten of a gun without it", kSuperHeavy, kLightCannon, kAmmoTungsten, 0.241316f},
        {"hollow charge with the larger factor", kSherman, kBigHollowCharge, kAmmoHollowCharge, 0.562314f},
        {"hollow charge without it", kSherman, kSmallHollowCharge, kAmmoHollowCharge, 0.345123f},
        // 50 t: F1 = 4.325, x 0.6 for a pillbox.
        {"a pillbox resists", kGenericPillbox, kLightCannon, kAmmoTungsten, 0.156868f},
        {"a weapon row outside the table", kSherman, 150, kAmmoAp, 0.1f},
    };
    for (const Case& c : cases) {
        Vehicle* v = vehicleOf(battle, c.vehicle);
        const float k = v->knockOutChance(c.weapon, c.ammo);
        // The expected values are rounded to six places, so a small tolerance is enough; a changed
        // factor would miss by far more.
        EXPECT_NEAR(k, c.chance, 2e-5f) << c.what;
        // Both limits are inclusive and both are reached: the weapon row outside the table lands
        // on 0.1, the HE case on 0.95.
        EXPECT_GE(k, 0.1f) << c.what;
        EXPECT_LE(k, 0.95f) << c.what;
    }
}

// Each case starts from a chance of 0.1, so the expected value shows the factor directly: 3 for
// the wheeled truck, 2 for the jeep, 1.5 for the half-track, 1 for the tank and the pillbox, 0 for
// the boat. Ignoring tracks brings the tank to 0 but leaves the half-track at 1.5.
TEST(VehicleHits, RunningGearDamageByMobility) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t vehicle;
        bool ignoreTracks;
        float scaled;
    };
    const Case cases[] = {
        {kGenericTruck, false, 0.3f}, {kJeep, false, 0.2f},           {kHalfTrack, false, 0.15f},
        {kSherman, false, 0.1f},      {kSherman, true, 0.0f},         {kHalfTrack, true, 0.15f},
        {kAssaultBoat, false, 0.0f},  {kGenericPillbox, false, 0.1f},
    };
    for (const Case& c : cases) {
        // scaleByRunningGear() changes its argument in place, so the chance has to start afresh in
        // every case or the factors would pile up.
        float chance = 0.1f;
        vehicleOf(battle, c.vehicle)->scaleByRunningGear(chance, c.ignoreTracks);
        EXPECT_FLOAT_EQ(chance, c.scaled) << c.vehicle << " " << c.ignoreTracks;
    }
}

// The level is 0 for a closed vehicle, 1 for a turret without a roof and 2 for the open
// half-track. The argument is the side that looks, because the answer follows the row that side is
// shown and not the true one.
TEST(VehicleHits, OpenTopByTheRoofPlatesOfTheRowShown) {
    FixtureTables tables;
    FakeUnitBattle battle;
    EXPECT_EQ(vehicleOf(battle, kSherman)->openTopLevel(0), 0);
    EXPECT_EQ(vehicleOf(battle, kOpenTurret)->openTopLevel(0), 1);
    EXPECT_EQ(vehicleOf(battle, kHalfTrack)->openTopLevel(0), 2);
    // The enemy that has only spotted a tank sees the generic row, which has no roof plates.
    Vehicle* seen = vehicleOf(battle, kSherman);
    // Side 0 owns the tank and side 1 looks at it with a spotting level of 2, which is what makes
    // typeAsSeen(1) differ from the true row.
    seen->sideByte = 0;
    seen->spottedLevel = 2;
    // The expected level is taken from a second vehicle built from the row side 1 sees and asked
    // by its own side. The test therefore holds whatever generic row the tables name.
    EXPECT_EQ(seen->openTopLevel(1), vehicleOf(battle, seen->typeAsSeen(1))->openTopLevel(0));
}

// Covers both ways in: a report with an explicit time, and a battle event that carries report and
// time together. Either one replaces the stored report and its time as a whole.
TEST(VehicleHits, TheHitReportOfThePlaybackIsKeptWithItsTime) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Vehicle* v = vehicleOf(battle, kSherman);
    // -1 stands for no report yet, so a real report at time 0 stays distinguishable.
    EXPECT_EQ(v->hitReportTime, -1);
    HitReport report{};
    report.reportVehicle = v;
    report.reportPart = kPartUpperHull;
    report.reportFacing = kFacingSide;
    report.menLost = 2;
    report.penetrated = 1;
    report.spalling = 1;
    v->takeHitReport(report, 734);
    EXPECT_EQ(v->hitReportTime, 734);
    EXPECT_EQ(v->hitReport.reportVehicle, v);
    EXPECT_EQ(v->hitReport.reportPart, kPartUpperHull);
    EXPECT_EQ(v->hitReport.reportFacing, kFacingSide);
    EXPECT_EQ(v->hitReport.menLost, 2);
    EXPECT_EQ(v->hitReport.penetrated, 1);
    EXPECT_EQ(v->hitReport.spalling, 1);
    // clearFlags() drops the outcome flags but keeps counts such as menLost. The cleared report is
    // then sent as the event, so the zero in penetrated further down proves that the second report
    // replaced the first.
    report.clearFlags();
    EXPECT_EQ(report.penetrated + report.spalling, 0);
    EXPECT_EQ(report.menLost, 2);
    // The playback's event of kind 11 carries the same, dated by its 16-bit time.
    BattleEvent event;
    event.kind = kEventHitReport;
    // A negative time has to survive the widening from 16 bits: without its sign, -1 would come
    // back as 65535. The stored time is 734 at this point, so -1 afterwards can only come from the
    // event.
    event.time = -1;
    event.hitReport() = report;
    v->takeHitReport(event);
    EXPECT_EQ(v->hitReportTime, -1);
    EXPECT_EQ(v->hitReport.penetrated, 0);
    EXPECT_EQ(v->hitReport.menLost, 2);
}

/// A vehicle whose hull turns 2 degrees a tick at most.
class TurningVehicle : public Vehicle {
public:
    // The bounds in the swerve test below are multiples of this value; change both together.
    float maxTurnRate() override { return 2.0f; }
};

// Checks two things: a standing vehicle keeps its turn rate and leaves the random sequence
// untouched, and a moving one gets a random swerve whose limit depends on its speed.
TEST(VehicleHits, OnlyAMovingVehicleSwerves) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* v = battle.add(new TurningVehicle, 100.0f, 100.0f);
    v->init(kSherman, 0, 2, 100.0f, 100.0f, 0.0f);
    seedRandom(7);
    // Remembers the first number after the seed. Seeding again and drawing after the call must
    // give the same number, which fails if the call consumed even one draw.
    const int32_t firstDraw = randomStep();
    seedRandom(7);
    v->speed = 0.0f;
    v->turnRate = 0.5f;
    v->accumulateMovementRisk();
    EXPECT_EQ(v->turnRate, 0.5f);
    EXPECT_EQ(randomStep(), firstDraw) << "a standing vehicle draws nothing";

    struct Case {
        float speed;
        float bound;  // the largest swerve
    };
    // The bounds match the greatest turn rate times 8 x |speed|, held at 1. At 0.05 that is 2 x
    // 0.4 = 0.8; at 1.0 and at -0.5 the factor is held and the full 2 degrees remain. Driving
    // backwards counts like driving forwards.
    const Case cases[] = {{1.0f, 2.0f}, {-0.5f, 2.0f}, {0.05f, 2.0f * 8.0f * 0.05f}};
    for (const Case& c : cases) {
        float largest = 0.0f;
        for (int32_t i = 0; i < 200; ++i) {
            v->speed = c.speed;
            // Reset every round so that each reading is a single swerve and not a sum of many.
            v->turnRate = 0.0f;
            v->accumulateMovementRisk();
            EXPECT_LE(std::fabs(v->turnRate), c.bound + 1e-6f) << c.speed;
            largest = std::max(largest, std::fabs(v->turnRate));
        }
        // The upper bound alone would also pass for a vehicle that never swerves; this asks that
        // the draws come close to the limit.
        EXPECT_GT(largest, 0.8f * c.bound) << c.speed;
    }
}

constexpr int32_t kPanther = 170;
constexpr int32_t kRearGun = 61;
constexpr int32_t kFlamethrower = 86;
constexpr int32_t kPlacedCharge = 97;
constexpr int32_t kDemolitionCharge = 99;

/// A shell of the weapon and kind fired from the point.
Projectile shellFrom(float ox, float oy, int32_t fireKind, int32_t weapon, int32_t ammo) {
    Projectile p;
    p.fireKind = fireKind;
    p.weaponIndex = weapon;
    p.ammoKind = ammo;
    p.originX = ox;
    p.originY = oy;
    p.originZ = 1.5f;
    p.aimX = 100.0f;
    p.aimY = 100.0f;
    p.hitChance = 0.5f;
    return p;
}

// The part is drawn from a table and drawn again when it falls on something that cannot be struck,
// so the remaining shares grow in proportion. For a turreted tank hit head-on, half of the 8 % for
// the running gear is rejected, 0.96 of the draws stand, and code 1 comes at 0.45 / 0.96 = 0.469.
// Code 5 is the running gear and code 6 the gun; codes 3 and 4 do not come up in these cases.
TEST(VehicleHits, HitPartsComeAtTheFrequenciesOfTheirTableAndRedraws) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        const char* what;
        int32_t vehicle;
        // gunExposed false makes the gun a part to be drawn again. The 2 % it held is then spread
        // over the others, hence the divisor 0.98.
        bool he, hullDown, gunExposed;
        // 0 is a shot along the vehicle's axis and 1 a shot square to its side. It sets how often
        // a draw of the running gear stands: half the time at 0, always at 1.
        float sideShare;
        std::array<double, 7> share;  // codes 0-6
    };
    // Not covered, with a turret: 30/45/15/8/2, the running gear standing half the time at s = 0.
    const double t = 0.96;
    const Case cases[] = {
        {"turret, open",
         kSherman,
         false,
         false,
         true,
         0.0f,
         {0.30 / t, 0.45 / t, 0.15 / t, 0, 0, 0.04 / t, 0.02 / t}},
        {"turret, open, from the side",
         kSherman,
         false,
         false,
         true,
         1.0f,
         {0.30, 0.45, 0.15, 0, 0, 0.08, 0.02}},
        {"turret, gun hidden",
         kSherman,
         false,
         false,
         false,
         1.0f,
         {0.30 / 0.98, 0.45 / 0.98, 0.15 / 0.98, 0, 0, 0.08 / 0.98, 0}},
        {"no turret, open", kHalfTrack, false, false, true, 1.0f, {0, 0.67, 0.23, 0, 0, 0.08, 0.02}},
        {"turret, hull down", kSherman, false, true, true, 0.0f, {0.70, 0.25, 0, 0, 0, 0, 0.05}},
        {"no turret, hull down", kHalfTrack, false, true, true, 0.0f, {0, 0.94, 0, 0, 0, 0, 0.06}},
        // High explosive: a tenth strike the running gear or (a fifth of those) the gun outright.
        {"high explosive",
         kSherman,
         true,
         false,
         true,
         1.0f,
         {0.9 * 0.30, 0.9 * 0.45, 0.9 * 0.15, 0, 0, 0.08 + 0.9 * 0.08, 0.02 + 0.9 * 0.02}},
        {"high explosive, hull down",
         kSherman,
         true,
         true,
         true,
         0.0f,
         {0.9 * 0.70, 0.9 * 0.25, 0, 0, 0, 0, 0.1 + 0.9 * 0.05}},
    };
    // With 20000 draws the standard deviation of a share is at most about 0.0035, so the tolerance
    // of 0.012 leaves more than three deviations. Fewer draws would need a wider tolerance.
    constexpr int32_t kDraws = 20000;
    for (const Case& c : cases) {
        Vehicle* v = vehicleOf(battle, c.vehicle);
        // Seeded anew for every case, so adding or reordering cases does not change the draws of
        // the others.
        seedRandom(21);
        std::array<int32_t, 7> seen{};
        for (int32_t i = 0; i < kDraws; ++i) {
            const int32_t code = v->rollHitPart(c.he, c.hullDown, c.sideShare, c.gunExposed, 0.5f);
            // The code indexes the array two lines on, so a value out of range has to end the test
            // here and not merely be recorded.
            ASSERT_GE(code, 0);
            ASSERT_LE(code, 6);
            ++seen[static_cast<size_t>(code)];
        }
        for (size_t code = 0; code < 7; ++code) {
            EXPECT_NEAR(seen[code] / static_cast<double>(kDraws), c.share[code], 0.012)
                << c.what << " code " << code;
        }
    }
}

TEST(VehicleHits, APillboxIsStruckOnItsWallsOrThroughItsSlit) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Vehicle* box = vehicleOf(battle, kGenericPillbox);
    seedRandom(4);
    std::array<int32_t, 7> seen{};
    for (int32_t i = 0; i < 5000; ++i) {
        ++seen[static_cast<size_t>(box->rollHitPart(true, false, 0.0f, true, 1.0f))];
    }
    // A pillbox has neither turret nor running gear. High explosive is passed on purpose: on a
    // tank it strikes the running gear outright in some draws, and that path must not yield code 5
    // here.
    EXPECT_EQ(seen[0] + seen[3] + seen[4] + seen[5], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[6], 0);
}

// resolveHitLocation() reports through its two reference arguments. For hull and turret it sets
// armourHit and a facing; for running gear and gun it clears armourHit and leaves the facing as it
// was. A caller must therefore test armourHit before it uses the facing.
TEST(VehicleHits, RunningGearAndGunHitsMeetNoArmour) {
    FixtureTables tables;
    FakeUnitBattle battle(20, 20);
    Vehicle* tank = vehicleOf(battle, kSherman);
    seedRandom(8);
    int32_t blasts = 0;
    for (int32_t i = 0; i < 400; ++i) {
        // The origin wanders from head-on to 240 units aside at a distance of 300, roughly 39
        // degrees, so the facing is resolved for several bearings.
        Projectile p =
            shellFrom(400.0f, 100.0f + static_cast<float>(i % 7) * 40.0f, kWeaponGun, kShortGun, kAmmoHe);
        // Both start with the value opposite to the one a running gear hit should leave or write:
        // -1 shows that the facing was not touched, true that armourHit was really cleared.
        int32_t facing = -1;
        bool armourHit = true;
        const int32_t code = tank->resolveHitLocation(p, facing, armourHit);
        if (code >= kPartRunningGear) {
            ++blasts;
            EXPECT_FALSE(armourHit);
            EXPECT_EQ(facing, -1) << "no facing is written";
        } else {
            EXPECT_TRUE(armourHit);
            EXPECT_GE(facing, kFacingFront);
            EXPECT_LE(facing, kFacingRear);
        }
    }
    // Makes sure the first branch was taken at all; otherwise its expectations would pass without
    // having run.
    EXPECT_GT(blasts, 0);
    // A shot from the gun's blind side never strikes the gun: from behind a turret, and for a gun that
    // faces rearward from behind the vehicle as well.
    Vehicle* archer = vehicleOf(battle, kRearGun);
    // The second half means something only if this gun really points backwards, so the test stops
    // here should the row change.
    ASSERT_EQ(archer->turretAngle, 180.0f);
    for (Vehicle* v : {tank, archer}) {
        // The table gives the gun about 2 %, so 400 shots would show some eight gun hits if the
        // blind side were not honoured.
        for (int32_t i = 0; i < 400; ++i) {
            Projectile p = shellFrom(-300.0f, 100.0f, kWeaponGun, kShortGun, kAmmoAp);
            int32_t facing = -1;
            bool armourHit = false;
            EXPECT_NE(v->resolveHitLocation(p, facing, armourHit), kPartGun) << v->typeIndex;
        }
    }
}

// damageSystem() acts on the vehicle and on the battle's hit report together. The first loss of a
// system raises its flag in the report; a repeat must leave the report alone, or the player would
// be told of the same loss twice.
TEST(VehicleHits, ALostSystemIsNotLostAgain) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Vehicle* tank = vehicleOf(battle, kSherman);
    // Non-zero starting values, so that the zeros checked below are the work of damageSystem():
    // losing the running gear drops the route, losing the gun stops the turret.
    tank->turretRate = 3.0f;
    tank->waypointCount = 4;
    tank->damageSystem(kPartRunningGear);
    EXPECT_EQ(tank->immobilized, 1);
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(battle.hitReport.immobilizedNow, 1);
    tank->damageSystem(kPartGun);
    EXPECT_EQ(tank->gunDestroyed, 1);
    EXPECT_EQ(tank->turretRate, 0.0f);
    EXPECT_EQ(battle.hitReport.gunDamaged, 1);
    // Lowers the flags of the first losses, so any flag seen afterwards was raised by the repeated
    // calls.
    battle.hitReport.clearFlags();
    tank->damageSystem(kPartRunningGear);
    tank->damageSystem(kPartGun);
    EXPECT_EQ(battle.hitReport.immobilizedNow + battle.hitReport.gunDamaged, 0);
}

// The limit counts earlier casualties as well as new ones. With a share of 1 and the single-man
// flag, one man is added: the tank goes from 1 to 2 and is left, the pillbox holds at 2 and is
// left at 3. The boat's crew stays at 2 because there is nowhere to go.
TEST(VehicleHits, CrewLossesAndBailOut) {
    FixtureTables tables;
    struct Case {
        const char* what;
        int32_t vehicle;
        int32_t casualties;  // before the hit
        float share;
        bool oneMan;
        bool bails;
    };
    const Case cases[] = {
        {"two lost: the crew leaves", kSherman, 1, 1.0f, true, true},
        {"a pillbox holds at two", kGenericPillbox, 1, 1.0f, true, false},
        {"a pillbox leaves at three", kGenericPillbox, 2, 1.0f, true, true},
        {"one man lost: a single-man hit never tests nerves", kSherman, 0, 1.0f, true, false},
        {"a boat's crew stays while it floats", kAssaultBoat, 1, 1.0f, true, false},
    };
    for (const Case& c : cases) {
        // A new battle for each case keeps pendingUnits free of crews that bailed out in an
        // earlier one.
        FakeUnitBattle battle;
        Vehicle* v = vehicleOf(battle, c.vehicle);
        v->casualties = c.casualties;
        v->buttonedUp = 1;
        seedRandom(2);
        v->hitCrew(false, false, false, c.share, true, c.oneMan, 1.0f);
        // Bailing out shows either as a crew waiting to join the battle or as a vehicle gone
        // inactive, so one of the two is enough.
        EXPECT_EQ(!battle.pendingUnits.empty() || v->active == 0, c.bails) << c.what;
        EXPECT_EQ(v->snapshotDue, 1) << c.what;
    }
    // A hit of no share takes no man and makes no bail-out roll: it draws only the five loss draws.
    FakeUnitBattle battle;
    Vehicle* v = vehicleOf(battle, kSherman);
    v->buttonedUp = 1;
    seedRandom(6);
    // Runs the generator past five draws to learn the sixth number, which must then be the first
    // one after hitCrew(). An added or dropped draw in hitCrew() shifts every later random result
    // and fails here.
    for (int32_t i = 0; i < 5; ++i) {
        randomUnit();
    }
    const int32_t next = randomStep();
    seedRandom(6);
    v->hitCrew(false, false, false, 0.0f, false, false, 1.0f);
    EXPECT_EQ(v->casualties, 0);
    EXPECT_EQ(randomStep(), next);
    EXPECT_EQ(v->active, 1);
}

TEST(VehicleHits, ABoatNeverBurnsAndAKnockOutBurnsTheRest) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Vehicle* boat = vehicleOf(battle, kAssaultBoat);
    // All the leading flags are set, the harshest call possible, and the boat still goes down
    // without fire and without survivors. The tank below gets the first flag as false and burns
    // all the same.
    boat->hitCrew(true, true, true, 0.0f, false, false, 1.0f);
    EXPECT_EQ(boat->burning, 0);
    EXPECT_EQ(boat->active, 0);
    EXPECT_TRUE(battle.pendingUnits.empty()) << "a boat makes no crew";

    Vehicle* tank = vehicleOf(battle, kSherman);
    tank->hitCrew(false, true, true, 0.0f, false, false, 1.0f);
    EXPECT_EQ(tank->burning, 1);
    EXPECT_EQ(tank->abandoned, 1);
    EXPECT_EQ(tank->active, 0);
    // The explosion is drawn as a shot of the wreck at itself.
    bool exploded = false;
    // Shooter and target are both the wreck, which tells the explosion from an ordinary shot. Its
    // blast radius is random within 50 up to but not including 70, so only the range can be
    // checked.
    for (const BattleEvent* e : battle.eventsOfKind(kEventShot)) {
        exploded = exploded || (e->shot().shooter == tank && e->shot().targetUnit == tank &&
                                e->shot().blastRadius >= 50.0f && e->shot().blastRadius < 70.0f);
    }
    EXPECT_TRUE(exploded);
}

// Fires the long gun at the hull side over many ranges and checks which flags may stand together.
// A penetration excludes spalling and ricochet; an AP shell that fails either breaks up or glances
// off, never both.
TEST(VehicleHits, ArmourHitOutcomesAndTheirFlags) {
    FixtureTables tables;
    FakeUnitBattle battle(200, 20);
    std::array<int32_t, 4> seen{};  // penetrated, spalling, ricochet, broke up
    seedRandom(77);
    for (int32_t i = 0; i < 600; ++i) {
        // A new tank for every shot, so no damage or casualties carry over into the next outcome.
        Vehicle* tank = vehicleOf(battle, kSherman);
        tank->buttonedUp = 1;
        // Ranges run from 100 to 3000 in steps of 100, each used 20 times, so that both
        // penetrations and failures occur.
        const float range = 100.0f + static_cast<float>(i % 30) * 100.0f;
        Projectile p = shellFrom(100.0f, 100.0f + range, kWeaponGun, kLongGun, kAmmoAp);
        // The battle holds a single report for all shots; flags left from the previous one would
        // be counted again.
        battle.hitReport.clearFlags();
        const int32_t before = tank->casualties;
        tank->resolveArmorHit(p, kPartUpperHull, kFacingSide);
        const HitReport& r = battle.hitReport;
        seen[0] += r.penetrated;
        seen[1] += r.spalling;
        seen[2] += r.ricochet;
        seen[3] += r.shellBrokeUp;
        if (r.penetrated != 0) {
            EXPECT_EQ(r.spalling + r.ricochet, 0);
        } else {
            EXPECT_EQ(r.ricochet, r.shellBrokeUp != 0 ? 0 : 1) << "AP that does not get through glances off";
            EXPECT_LE(tank->casualties - before, 1) << "spalling takes at most one man";
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(VehicleHits, ChargesAndFlags) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // A penetration of a half-track empties its third machine-gun pool.
    Vehicle* halfTrack = vehicleOf(battle, kHalfTrack);
    halfTrack->machineGunAmmo = {5, 5, 5};
    Projectile p = shellFrom(300.0f, 100.0f, kWeaponGun, kShortGun, kAmmoAp);
    halfTrack->applyPenetration(p, kPartUpperHull);
    EXPECT_EQ(halfTrack->machineGunAmmo[2], 0);
    EXPECT_EQ(halfTrack->machineGunAmmo[0], 5);

    // A placed charge that does not knock out takes no crew.
    seedRandom(12);
    int32_t knockedOut = 0;
    for (int32_t i = 0; i < 300; ++i) {
        Vehicle* tank = vehicleOf(battle, kSherman);
        tank->buttonedUp = 1;
        // The charge lies one unit from the vehicle's centre and is of the wide-spread kind, which
        // sends it down the path for placed charges instead of that for gun shells.
        Projectile charge = shellFrom(101.0f, 100.0f, kWeaponWideSpread, kPlacedCharge, kAmmoHollowCharge);
        tank->applyPenetration(charge, kPartUpperHull);
        if (tank->abandoned != 0) {
            ++knockedOut;
        } else {
            EXPECT_EQ(tank->casualties, 0);
        }
    }
    // The second product is zero, so 0.05 is expected: with the tolerance, 3 to 27 knock-outs in
    // 300 charges pass.
    EXPECT_NEAR(knockedOut / 300.0, 0.05 + 0.95 * 0.7 * 0.0, 0.04);

    // A pillbox knocked out by a penetration never burns.
    for (int32_t i = 0; i < 100; ++i) {
        Vehicle* box = vehicleOf(battle, kGenericPillbox);
        Projectile charge =
            shellFrom(101.0f, 100.0f, kWeaponWideSpread, kDemolitionCharge, kAmmoHollowCharge);
        box->applyPenetration(charge, kPartUpperHull);
        EXPECT_EQ(box->burning, 0);
    }
}

// Two rolls in a row: knocked out with k, then on fire with k cubed + 0.1, with 0.3 added for a
// vehicle that burns easily and the whole times 0.9 for a diesel. For the Sherman that is 0.5308 x
// (0.1496 + 0.1 + 0.3) = 0.2917. For the small hollow charge the held k of 0.4 enters both rolls:
// 0.4 x (0.064 + 0.4) = 0.1856.
TEST(VehicleHits, APenetrationSetsAFireByTheKnockOutChanceAndTheVehiclesFlags) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The same row as kOpenTurret; what counts here is its diesel engine.
    constexpr int32_t kM10 = 191;
    // Knocked out with the chance k, then on fire with k^3 + 0.1, 0.3 more when the vehicle burns easily,
    // 0.9 of it for a diesel.
    struct Case {
        const char* what;
        int32_t vehicle, weapon, ammo;
        double burnt;
    };
    const Case cases[] = {
        {"no flag: k = 0.4174", kSuperHeavy, kLongGun, kAmmoAp, 0.0721},
        {"burns easily: k = 0.5308", kSherman, kShortGun, kAmmoAp, 0.2917},  // 0.1325 without the flag
        {"diesel: k = 0.95", kM10, kShortGun, kAmmoHe, 0.8186},              // 0.9095 without it
        // The small hollow charge knocks out at most 0.4 of the time, 0.4704 against a jeep uncapped.
        {"small hollow charge at a jeep", kJeep, kSmallHollowCharge, kAmmoHollowCharge, 0.1856},  // 0.2372
    };
    constexpr int32_t kShots = 3000;
    for (const Case& c : cases) {
        Vehicle* v = vehicleOf(battle, c.vehicle);
        seedRandom(33);
        int32_t burnt = 0;
        for (int32_t i = 0; i < kShots; ++i) {
            // One vehicle takes all the shots of a case, so everything a knock-out changes is put
            // back first. A fire left burning would be counted again for each following shot.
            v->active = 1;
            v->casualties = 0;
            v->abandoned.restore(0);
            v->immobilized = 0;
            v->burning.restore(0);
            v->knockedOut.restore(0);
            v->gunDestroyed.restore(0);
            v->buttonedUp = 1;
            Projectile p = shellFrom(300.0f, 100.0f, kWeaponGun, c.weapon, c.ammo);
            v->applyPenetration(p, kPartUpperHull);
            burnt += v->burning;
        }
        EXPECT_NEAR(burnt / static_cast<double>(kShots), c.burnt, 0.02) << c.what;
    }
}

// The rate is points / 300, halved: 120 / 300 / 2 = 0.2 men a hit. The flexible gun halves it once
// more to 0.1, but only against rifles and only from the front. The other three cases each remove
// one condition and return to 0.2.
TEST(VehicleHits, AFlexibleGunForwardHalvesTheLossesOfAnOpenCrewToRiflesFromTheFront) {
    FixtureTables tables;
    FakeUnitBattle battle(40, 40);
    // 120 points of rifle fire that does not get through: each hit takes a man with 120 / 300 / 2.
    struct Case {
        const char* what;
        int32_t vehicle;
        float ox, oy;
        uint8_t heavyMg;
        double lost;
    };
    const Case cases[] = {
        {"from the front", kSuperHeavy, 400.0f, 100.0f, 0, 0.1},
        {"from the side", kSuperHeavy, 100.0f, 400.0f, 0, 0.2},
        {"heavy machine guns from the front", kSuperHeavy, 400.0f, 100.0f, 1, 0.2},
        {"without the gun, from the front", kSherman, 400.0f, 100.0f, 0, 0.2},
    };
    constexpr int32_t kShots = 2000;
    for (const Case& c : cases) {
        Vehicle* v = vehicleOf(battle, c.vehicle);
        seedRandom(19);
        int32_t lost = 0;
        for (int32_t i = 0; i < kShots; ++i) {
            v->casualties = 0;
            // The crew has to be open at every shot, since the losses measured are those of men
            // exposed to small arms.
            v->buttonedUp = 0;
            Projectile p = shellFrom(c.ox, c.oy, kWeaponNone, kNoWeapon, kAmmoHe);
            p.target = v;
            p.heaviestSmallArm = c.heavyMg != 0 ? 2 : 1;
            p.heavyMg = c.heavyMg;
            v->takeHit(120.0f, 0.0f, &p);
            lost += v->casualties;
        }
        // The vehicle is used for all 2000 shots, so it must outlast them; a loss on the way would
        // spoil the average.
        EXPECT_EQ(v->active, 1) << c.what;
        EXPECT_NEAR(lost / static_cast<double>(kShots), c.lost, 0.03) << c.what;
    }
}

TEST(VehicleHits, FlameAndSmallArmsOnAPillbox) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(31);
    int32_t burnt = 0;
    // Enough shots to tell the expected 0.5 x 0.5 = 0.25 from the soft-skin rule, whose 0.35 x 0.8
    // = 0.28 lies outside the tolerance of 0.02.
    constexpr int32_t kShots = 2000;
    for (int32_t i = 0; i < kShots; ++i) {
        Vehicle* box = vehicleOf(battle, kGenericPillbox);
        Projectile flame = shellFrom(110.0f, 100.0f, kWeaponFlamethrower, kFlamethrower, kAmmoHe);
        flame.target = box;
        box->takeHit(50.0f, 0.0f, &flame);
        burnt += box->burning;
        EXPECT_EQ(box->gunDestroyed, 0) << "blasts never damage a pillbox";
    }
    // Half the flames meet twice the armour and get through; half of those knock it out, and it burns.
    // Its 300 mm walls make it armoured, so the soft-skin rule (0.35 x 0.8) does not apply.
    EXPECT_NEAR(burnt / static_cast<double>(kShots), 0.25, 0.02);
}

// For soft-skinned vehicles the chance of a kill grows with the points of the hit: 20 points give
// 0.007 x 20 / 2 = 0.07 for the truck. It is all or nothing there, so a truck that survives must
// have its whole crew.
TEST(VehicleHits, SoftSkinnedVehicles) {
    FixtureTables tables;
    FakeUnitBattle battle;
    seedRandom(40);
    constexpr int32_t kShots = 1000;
    int32_t trucksKilled = 0;
    for (int32_t i = 0; i < kShots; ++i) {
        Vehicle* truck = vehicleOf(battle, kTruck);
        Projectile p = shellFrom(300.0f, 100.0f, kWeaponGun, kShortGun, kAmmoHe);
        truck->takeHit(20.0f, 0.0f, &p);
        if (truck->active == 0) {
            ++trucksKilled;
        } else {
            EXPECT_EQ(truck->casualties, 0) << "a soft-skinned vehicle not killed loses no crew";
        }
    }
    // 0.007 x 20, halved.
    EXPECT_NEAR(trucksKilled / static_cast<double>(kShots), 0.07, 0.02);
    int32_t boatsKilled = 0;
    // The direct chance for the boat is 0.007 x 100 x 0.2 x 0.25 = 0.035, about 35 in 1000. Crew
    // losses add to it, so the test asks only that some boats are lost and that none burns.
    for (int32_t i = 0; i < kShots; ++i) {
        Vehicle* boat = vehicleOf(battle, kAssaultBoat);
        Projectile p = shellFrom(300.0f, 100.0f, kWeaponNone, kNoWeapon, kAmmoHe);
        boat->takeHit(100.0f, 0.0f, &p);
        boatsKilled += boat->active == 0 ? 1 : 0;
        EXPECT_EQ(boat->burning, 0);
    }
    // 0.007 x 100 x 0.2 x 0.25 for a boat under small arms, and crew losses of a third a man.
    EXPECT_GT(boatsKilled, 0);
}

/// Everything a hit may change, as text.
std::string stateOf(const FakeUnitBattle& battle, const std::vector<Vehicle*>& vehicles) {
    // Only values go into the text, no addresses, so two runs in separate battles can be compared
    // as strings. Flags are cast to int because a byte-sized field would be written as a
    // character.
    std::ostringstream out;
    for (const Vehicle* v : vehicles) {
        out << v->casualties << ' ' << int(v->active) << int(v->abandoned) << int(v->burning)
            << int(v->knockedOut) << int(v->gunDestroyed) << int(v->immobilized) << int(v->buttonedUp) << ' '
            << v->gunCrewStun << ' ' << v->driverShock << ' ' << v->turnRate << '\n';
    }
    for (const BattleEvent& e : battle.events) {
        out << int(e.kind) << ' ' << e.time << ' ' << e.x << ' ' << e.y << '\n';
    }
    // Crews that bailed out are part of the result too: their heading and action tick would reveal
    // a random draw made in a different order.
    for (const Unit* crew : battle.pendingUnits) {
        out << crew->typeIndex << ' ' << crew->casualties << ' ' << crew->heading << ' '
            << crew->scheduledActionTick << '\n';
    }
    return out.str();
}

// Plays 60 fixed shots at four vehicles in a new battle and returns the hit reports followed by
// the final state. It makes no FixtureTables of its own, so the caller must hold one.
std::string scriptedHits() {
    FakeUnitBattle battle(40, 40);
    std::vector<Vehicle*> vehicles = {vehicleOf(battle, kSherman), vehicleOf(battle, kPanther),
                                      vehicleOf(battle, kHalfTrack), vehicleOf(battle, kTruck)};
    // Seeding after the vehicles are set up keeps the shots independent of any draws made while
    // adding them.
    seedRandom(2024);
    std::ostringstream reports;
    for (int32_t i = 0; i < 60; ++i) {
        // The vehicles take turns, and the gun alternates by the same counter: the first and third
        // are always shot at by the long gun, the second and fourth by the short one. Damage adds
        // up, so later shots also meet vehicles already knocked out. The very first shot starts at
        // the vehicle's own position, a distance of zero.
        Vehicle* v = vehicles[static_cast<size_t>(i) % vehicles.size()];
        Projectile p =
            shellFrom(100.0f + static_cast<float>(i * 37 % 900), 100.0f + static_cast<float>(i * 53 % 400),
                      kWeaponGun, i % 2 == 0 ? kLongGun : kShortGun, i % 3 == 0 ? kAmmoHe : kAmmoAp);
        p.target = v;
        battle.hitReport = HitReport{};
        battle.hitReport.reportVehicle = v;
        int32_t facing = 0;
        bool armourHit = false;
        const int32_t part = v->resolveHitLocation(p, facing, armourHit);
        // Without an armour hit no facing has been written, so the armour is resolved only when
        // the flag is set. takeHit() follows in either case.
        if (armourHit) {
            v->resolveArmorHit(p, part, facing);
        }
        v->takeHit(30.0f, 0.0f, &p);
        const HitReport& r = battle.hitReport;
        reports << part << ' ' << facing << ' ' << int(r.immobilizedNow) << int(r.gunDamaged)
                << int(r.penetrated) << int(r.shellBrokeUp) << int(r.ricochet) << int(r.weakPoint)
                << int(r.spalling) << '\n';
    }
    return reports.str() + stateOf(battle, vehicles);
}

TEST(VehicleHits, AScriptedSeriesOfHitsRepeatsExactly) {
    FixtureTables tables;
    const std::string first = scriptedHits();
    // The second call builds everything anew from the same seed, so a difference points to state
    // kept outside the battle, to uninitialised data or to a result that depends on addresses.
    EXPECT_EQ(scriptedHits(), first);
    EXPECT_NE(first.find("\n1 "), std::string::npos) << "some shots were fired";
}

}  // namespace
