/*
 * Checks how a shot meets a vehicle: the face it strikes, its elevation against the tilted hull,
 * the thickness and hardness of the plate, and whether the hull is hidden; a last test covers the
 * sound of closing hatches. The fixture puts a vehicle at 500, 500 facing +x, so a shooter's
 * bearing is also its angle off the nose. Most expectations go through effectiveArmor, whose last
 * argument asks for a fixed evaluation without chance; with false, skirts and hardness are drawn
 * at random. The numbers rest on the fixture tables, which must exist before a vehicle is set up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "app/toolkit/Random.h"
#include "units/ArmorModel.h"
#include "units/FakeUnitBattle.h"
#include "units/UnitTestUnits.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Fixture vehicle rows.
constexpr int32_t kSherman = unittest::kSherman;  // early row, no hardness table
constexpr int32_t kTurretless = 100;              // middle rows, skirts of kind 4, rounded front
constexpr int32_t kHeavyTank =
    140;  // late row: quality 2, hardness table, face-hardened turret front, skirts 1
constexpr int32_t kPillbox = 142;
constexpr int32_t kAxisCountry = 9;
constexpr int32_t kAlliedCountry = 2;

// One test loops from kFront to kRear and uses the number to work out a bearing, so the three must
// stay consecutive and start at 0.
constexpr int32_t kFront = 0;
constexpr int32_t kSide = 1;
constexpr int32_t kRear = 2;

class VehicleArmorTest : public ::testing::Test {
protected:
    /// A vehicle of the row at (500, 500) facing +x.
    Vehicle* vehicle(int32_t row, int32_t country = kAxisCountry) {
        // The vehicle is filled from its row first and then placed. Several vehicles in one test
        // stand on the same spot, which does no harm because each is asked on its own.
        auto* v = new Vehicle();
        v->init(row, country, 2, 0.0f, 0.0f, 0.0f);
        return battle.add(v, 500.0f, 500.0f);
    }
    /// A point at the distance and bearing (degrees counter-clockwise from +x) from (500, 500).
    static std::pair<float, float> from(float distance, float bearing) {
        const double r = bearing * std::numbers::pi / 180.0;
        return {static_cast<float>(500.0 + distance * std::cos(r)),
                static_cast<float>(500.0 + distance * std::sin(r))};
    }
    /// The armour met by a fixed shot from the point at ground level.
    static float armourFrom(Vehicle& v, std::pair<float, float> p, int32_t part, int32_t facing, int32_t ammo,
                            float calibre = 75.0f) {
        // The shot comes from the vehicle's own centre height and is therefore level, so only the
        // bearing sets the angle. The null pointers decline the hardness and thickness ratio
        // outputs.
        return v.effectiveArmor(p.first, p.second, v.centreHeight(), true, part, facing, true, calibre,
                                kWeaponGun, ammo, 0, nullptr, nullptr, nullptr, true);
    }

    // Built before the battle and destroyed after it, because members follow the order of
    // declaration.
    FixtureTables tables;
    FakeUnitBattle battle{50, 50};
};

// With the out value, hitFacing makes no draw: it names the nose or tail and gives the share of
// shots that would strike the side instead. The rows fit (angle - 20) / 30 up to 35 degrees and
// angle / 70 beyond: 30 gives 1/3, 35 gives 1/2, 45 gives 45/70. Past 70 degrees the side itself
// is named. Toward the rear the angle counts from the tail, so 135 is 45 off it.
TEST_F(VehicleArmorTest, HitFacingBySideShare) {
    Vehicle* v = vehicle(kHeavyTank);
    struct Case {
        float bearing;
        int32_t facing;
        float share;
    };
    const Case cases[] = {
        {0.0f, kFront, 0.0f},  {20.0f, kFront, 0.0f},          {30.0f, kFront, 1.0f / 3.0f},
        {35.0f, kFront, 0.5f}, {45.0f, kFront, 45.0f / 70.0f}, {71.0f, kSide, 1.0f},
        {-90.0f, kSide, 1.0f}, {135.0f, kRear, 45.0f / 70.0f}, {160.0f, kRear, 0.0f},
        {200.0f, kRear, 0.0f},
    };
    for (const Case& c : cases) {
        // A share cannot be negative, so -1 would reveal a call that does not write it.
        float share = -1.0f;
        const auto [px, py] = from(100.0f, c.bearing);
        EXPECT_EQ(v->hitFacing(px, py, false, &share), c.facing) << c.bearing;
        EXPECT_NEAR(share, c.share, 1e-3) << c.bearing;
    }
    // Without the out value an oblique shot is drawn: about 45 / 70 of shots from 45 degrees strike the side.
    seedRandom(11);
    const auto [px, py] = from(100.0f, 45.0f);
    int32_t sides = 0;
    constexpr int32_t kShots = 2000;
    for (int32_t i = 0; i < kShots; ++i) {
        const int32_t facing = v->hitFacing(px, py, false, nullptr);
        EXPECT_TRUE(facing == kFront || facing == kSide);
        sides += facing == kSide ? 1 : 0;
    }
    // The chance spread of 2000 draws is about 0.011, so 0.04 leaves ample room without hiding a
    // wrong share.
    EXPECT_NEAR(static_cast<double>(sides) / kShots, 45.0 / 70.0, 0.04);
    // The turret's own facing counts when asked for and the vehicle has one.
    v->turretAngle = 90.0f;
    // From 90 degrees the hull shows its side, but the turret is turned to face the shooter, so
    // asking for the turret gives its front.
    EXPECT_EQ(v->hitFacing(from(100.0f, 90.0f).first, from(100.0f, 90.0f).second, true, nullptr), kFront);
}

// Elevation is positive for a shot from above. The tilt is then added by bearing: minus the pitch
// from ahead, plus the roll from 90 degrees, and the opposite signs from behind and from 270.
TEST_F(VehicleArmorTest, ImpactElevationWithTheTilt) {
    Vehicle* v = vehicle(kHeavyTank);
    const float rise = 100.0f * std::tan(10.0f * std::numbers::pi_v<float> / 180.0f);
    const float level = v->centreHeight();
    const auto ahead = from(100.0f, 0.0f);
    EXPECT_NEAR(v->impactElevation(ahead.first, ahead.second, level + rise), 10.0f, 1e-3);
    EXPECT_NEAR(v->impactElevation(ahead.first, ahead.second, level - rise), -10.0f, 1e-3);
    v->tiltPitch = 4.0f;  // nose up: a shot from ahead meets the plate 4 degrees flatter
    v->tiltRoll = 3.0f;
    struct Case {
        float bearing;
        float tilt;
    };
    // Between the axes the tilt is blended in proportion to the angle: at 45 degrees half of 3 and
    // half of -4 give 1.5 - 2 = -0.5. A blend by sine and cosine would give about -0.71.
    const Case cases[] = {
        {0.0f, -4.0f}, {90.0f, 3.0f}, {180.0f, 4.0f}, {270.0f, -3.0f}, {45.0f, 1.5f - 2.0f}};
    for (const Case& c : cases) {
        const auto p = from(100.0f, c.bearing);
        EXPECT_NEAR(v->impactElevation(p.first, p.second, level), c.tilt, 1e-3) << c.bearing;
    }
}

TEST_F(VehicleArmorTest, EffectiveArmourByPartFacingAndAngle) {
    Vehicle* tank = vehicle(kHeavyTank);
    struct Case {
        const char* what;
        // 0 is the turret, 1 the upper hull, 3 the turret top and 4 the hull top; the skirt test
        // uses 2 for the lower hull.
        int32_t part;
        // Passed in by the caller and not worked out from the bearing, so a front plate can be
        // asked for at 45 degrees.
        int32_t facing;
        float bearing;
        bool angles;
        float mm;
    };
    // Quality scales a plate of 80 mm to 72 and one of 100 mm to 90, while the turret front keeps
    // its full 100. The last two rows multiply the 90 mm by the slope factor: about 1.137 at 20
    // degrees and 1.916 at 45. The top plates are returned unsloped even with angles on.
    const Case cases[] = {
        // The turret's skirt (kind 1) takes a fixed AP hit: 3 mm more.
        {"turret front ignores quality", 0, kFront, 0.0f, false, 100.0f + 3.0f},
        {"turret side at 90 %", 0, kSide, 90.0f, false, 72.0f + 3.0f},
        {"upper hull front at 90 %", 1, kFront, 0.0f, false, 90.0f},
        {"rear", 1, kRear, 180.0f, false, 72.0f},
        {"turret top", 3, kFront, 0.0f, true, 25.0f},
        {"hull top", 4, kSide, 90.0f, true, 28.0f},
        {"20 degrees off the nose", 1, kFront, 20.0f, true, 102.3585f},
        {"45 degrees off the nose", 1, kFront, 45.0f, true, 172.4342f},
    };
    for (const Case& c : cases) {
        const auto p = from(200.0f, c.bearing);
        const float mm =
            tank->effectiveArmor(p.first, p.second, tank->centreHeight(), true, c.part, c.facing, c.angles,
                                 75.0f, kWeaponGun, kAmmoAp, 0, nullptr, nullptr, nullptr, true);
        EXPECT_NEAR(mm, c.mm, 0.01) << c.what;
    }
}

// A row with a hardness table gives its value directly. For the others a fixed evaluation takes
// the bottom of a band plus half its width, which is why those expectations are written as sums.
// The late row's top plate shows that the date can choose the band.
TEST_F(VehicleArmorTest, HardnessByTableRowAndDate) {
    struct Case {
        const char* what;
        int32_t row;
        int32_t country;
        int32_t part;
        int32_t date;
        int32_t hardness;
        uint8_t faceHardened;
    };
    const Case cases[] = {
        {"table, face-hardened", kHeavyTank, kAxisCountry, 0, 4408, 420, 1},
        {"table", kHeavyTank, kAxisCountry, 1, 4408, 260, 0},
        {"late row's top plate, 1944", kHeavyTank, kAxisCountry, 3, 4408, 309 + 22, 0},
        {"late row's top plate, 1945", kHeavyTank, kAxisCountry, 3, 4502, 235 + 22, 0},
        {"early row, 51 mm", kSherman, kAlliedCountry, 1, 4408, 260 + 15, 0},
        {"middle row, 60 mm", kTurretless, kAxisCountry, 1, 4408, 262 + 30, 0},
        {"pillbox", kPillbox, kAxisCountry, 1, 4408, 220, 0},
        {"test plate for the Allies", kArmourTestRow, kAlliedCountry, 1, 4408, 240 + 10, 0},
        {"test plate for the Axis", kArmourTestRow, kAxisCountry, 1, 4408, 221 + 22, 0},
    };
    for (const Case& c : cases) {
        // The battle is shared by the rows, so the date has to be set anew before each evaluation.
        battle.dateYymm = c.date;
        Vehicle* v = vehicle(c.row, c.country);
        uint8_t hard = 9;
        int32_t hardness = -1;
        v->effectiveArmor(600.0f, 500.0f, 0.0f, true, c.part, kFront, false, 75.0f, kWeaponGun, kAmmoAp, 0,
                          &hard, &hardness, nullptr, true);
        EXPECT_EQ(hardness, c.hardness) << c.what;
        EXPECT_EQ(hard, c.faceHardened) << c.what;
    }
    // A random evaluation spreads the hardness over the band.
    Vehicle* sherman = vehicle(kSherman, kAlliedCountry);
    // The draws run over the 31 whole numbers from 260 to 290, and the fixed answer of 275 lies in
    // their middle. In 200 draws, more than 10 different values are as good as certain.
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 200; ++i) {
        int32_t hardness = 0;
        sherman->effectiveArmor(600.0f, 500.0f, 0.0f, true, 1, kFront, false, 75.0f, kWeaponGun, kAmmoAp, 0,
                                nullptr, &hardness, nullptr, false);
        EXPECT_GE(hardness, 260);
        EXPECT_LT(hardness, 291);
        seen.insert(hardness);
    }
    EXPECT_GT(seen.size(), 10u);
}

TEST_F(VehicleArmorTest, ThicknessRatioOutputs) {
    Vehicle* tank = vehicle(kHeavyTank);
    float ratio = -1.0f;
    tank->effectiveArmor(600.0f, 500.0f, 0.0f, true, 1, kFront, false, 45.0f, kWeaponGun, kAmmoAp, 0, nullptr,
                         nullptr, &ratio, true);
    EXPECT_NEAR(ratio, 2.0f, 1e-5);  // 90 mm after quality over 45 mm
    // Without a calibre there is nothing to divide by, so the ratio is reported as 0. The variable
    // still holds 2 from the call before, so the zero must have been written.
    tank->effectiveArmor(600.0f, 500.0f, 0.0f, true, 1, kFront, false, 0.0f, kWeaponGun, kAmmoAp, 0, nullptr,
                         nullptr, &ratio, true);
    EXPECT_EQ(ratio, 0.0f);  // no calibre
    tank->effectiveArmor(600.0f, 500.0f, 0.0f, true, 3, kFront, false, 45.0f, kWeaponGun, kAmmoAp, 0, nullptr,
                         nullptr, &ratio, true);
    EXPECT_EQ(ratio, 0.0f);  // top plates
}

TEST_F(VehicleArmorTest, HollowChargeOnASkirtFarFromThePlate) {
    Vehicle* tank = vehicle(kHeavyTank);
    // The turret side from 60 degrees off its normal: 72 mm / cos 60 = 144 mm. The skirt stands 0 or 2.5 m
    // off it; at 2.5 m the jet meets (1 + 0.6) x 2.5 = 4 m of gap and the plate counts 12.5 times thicker.
    const auto p = from(200.0f, 30.0f);
    std::set<int32_t> results;
    seedRandom(5);
    for (int32_t i = 0; i < 200; ++i) {
        const float mm =
            tank->effectiveArmor(p.first, p.second, tank->centreHeight(), true, 0, kSide, true, 88.0f,
                                 kWeaponGun, kAmmoHollowCharge, 0, nullptr, nullptr, nullptr, false);
        results.insert(static_cast<int32_t>(std::lround(mm)));
    }
    // Three outcomes are possible: 144 when the shot misses the skirt, 144 + 5 = 149 when the
    // skirt lies against the plate, and 144 x 12.5 + 5 = 1805 across the wide gap. The fixed seed
    // makes the 200 draws repeatable.
    EXPECT_EQ(results, (std::set<int32_t>{144, 149, 1805}));
}

// After seeding, two evaluations run and the next random number is noted; after the same seed
// again, the very first number must equal it. That can be relied on only if the evaluations took
// nothing from the generator, so a fixed estimate does not disturb the course of a battle.
TEST_F(VehicleArmorTest, FixedEvaluationsDrawNothing) {
    for (int32_t row : {kHeavyTank, kTurretless, kSherman}) {
        Vehicle* v = vehicle(row);
        for (int32_t part = 0; part <= 4; ++part) {
            for (int32_t facing = kFront; facing <= kRear; ++facing) {
                for (int32_t ammo : {kAmmoHe, kAmmoAp, kAmmoHollowCharge}) {
                    seedRandom(21);
                    int32_t h1 = 0;
                    int32_t h2 = 0;
                    // Gives bearings of 25, 85 and 145 degrees, off the axes, where a draw between
                    // two faces would be most likely.
                    const auto p = from(300.0f, 25.0f + 60.0f * facing);
                    const float a1 =
                        v->effectiveArmor(p.first, p.second, 3.0f, true, part, facing, true, 75.0f,
                                          kWeaponGun, ammo, 0, nullptr, &h1, nullptr, true);
                    const float a2 =
                        v->effectiveArmor(p.first, p.second, 3.0f, true, part, facing, true, 75.0f,
                                          kWeaponGun, ammo, 0, nullptr, &h2, nullptr, true);
                    EXPECT_EQ(a1, a2);
                    EXPECT_EQ(h1, h2);
                    const int32_t next = randomStep();
                    seedRandom(21);
                    EXPECT_EQ(randomStep(), next)
                        << "row " << row << " part " << part << " facing " << facing;
                }
            }
        }
    }
}

// A fixed evaluation cannot draw whether the skirt is hit, so it counts the skirt when it covers
// more than 0.45 of the plate and ignores it otherwise.
TEST_F(VehicleArmorTest, SkirtsInAFixedEvaluation) {
    Vehicle* tank = vehicle(kHeavyTank);
    const auto side = from(200.0f, 90.0f);
    // Lower hull side: kind 1 covers 0.67 x 0.75 > 0.45 of it; an AP shell bursts 3 mm thicker through it.
    EXPECT_NEAR(armourFrom(*tank, side, 2, kSide, kAmmoAp), 54.0f + 3.0f, 1e-3);
    // The HE shell bursting on the skirt finds the plate twice as thick: 2 x 54 = 108.
    EXPECT_NEAR(armourFrom(*tank, side, 2, kSide, kAmmoHe), 108.0f, 1e-3);
    // Upper hull side: 1.0 x 0.75 of it; a hollow charge over the fixed 2 m gap from the side (h 0).
    EXPECT_NEAR(armourFrom(*tank, side, 1, kSide, kAmmoHollowCharge), 72.0f / (0.98 - 0.6) + 5.0f, 1e-2);
    // Skirts of kind 4 cover 0.3 x 0.75 of the upper hull side: too little for a fixed evaluation.
    Vehicle* turretless = vehicle(kTurretless);
    // The cover is only 0.225, so the expected value is the bare 30 mm plate times its slope
    // factor at 30 degrees, with a thickness ratio of 30 / 75 = 0.4.
    EXPECT_NEAR(armourFrom(*turretless, side, 1, kSide, kAmmoAp, 75.0f),
                30.0f * armorSlopeMultiplier(75.0f, 30.0f, 0.4f, false), 1e-3);
}

// The wall counts 300 mm, but a 105 mm HE shell from a gun or a wide-spread weapon meets only 80.
// AP of the same calibre, HE of 75 mm and even a 155 mm mortar shell still meet the full 300.
TEST_F(VehicleArmorTest, PillboxCapForLargeGuns) {
    Vehicle* box = vehicle(kPillbox);
    auto armour = [&](float calibre, int32_t fireKind, int32_t ammo) {
        return box->effectiveArmor(600.0f, 500.0f, 0.0f, true, 1, kFront, false, calibre, fireKind, ammo, 0,
                                   nullptr, nullptr, nullptr, true);
    };
    EXPECT_EQ(armour(105.0f, kWeaponGun, kAmmoHe), 80.0f);
    EXPECT_EQ(armour(105.0f, kWeaponWideSpread, kAmmoHe), 80.0f);
    EXPECT_EQ(armour(100.0f, kWeaponSalvoGun, kAmmoHollowCharge), 300.0f);
    EXPECT_EQ(armour(105.0f, kWeaponGun, kAmmoAp), 300.0f);
    EXPECT_EQ(armour(75.0f, kWeaponGun, kAmmoHe), 300.0f);
    EXPECT_EQ(armour(155.0f, kWeaponMortar, kAmmoHe), 300.0f);
    // Starts above 300, because the pillbox's own 300 mm could not show that hollow charges have a
    // cap at that thickness.
    float he = 500.0f;
    pillboxArmorCap(kWeaponGun, kAmmoHollowCharge, he);
    EXPECT_EQ(he, 300.0f);
}

// Flaking needs a penetration from 90 % of the plate up to just below all of it: 90 and 99 against
// 100 mm flake it, 89 is too weak, and 100 already equals the plate.
TEST(ArmourSpalling, OnlyAShotWithinATenthOfThePlateFlakesIt) {
    struct Case {
        float penetration;  // against 100 mm
        bool spalls;
    };
    for (const Case c : {Case{89.0f, false}, Case{90.0f, true}, Case{99.0f, true}, Case{100.0f, false}}) {
        EXPECT_EQ(armorSpalls(c.penetration, 100.0f), c.spalls) << c.penetration;
    }
}

// The factor for ordinary shells exceeds the longer path through the plate: at 30 degrees it is
// 1.246 where 1 / cos 30 is 1.155. The plain flag asks for the path length alone, so 60 degrees
// gives 1 / cos 60 = 2.
TEST_F(VehicleArmorTest, SlopeMultiplier) {
    struct Case {
        float calibre;
        float angle;
        float ratio;
        bool plain;
        float factor;
    };
    const Case cases[] = {
        {75.0f, 0.0f, 1.0f, false, 1.0f},  // never below 1
        {75.0f, 30.0f, 1.0f, false, 1.246427f}, {75.0f, 50.0f, 1.0f, false, 2.110290f},
        {0.0f, 50.0f, 0.0f, false, 2.732606f},   // no calibre: the plain-plate polynomial
        {75.0f, 50.0f, 3.0f, false, 2.732606f},  // a plate much thicker than the shell: the same
        {75.0f, 60.0f, 1.0f, true, 2.0f},        // a hollow charge meets the path length
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(armorSlopeMultiplier(c.calibre, c.angle, c.ratio, c.plain), c.factor, 1e-4) << c.angle;
    }
}

TEST_F(VehicleArmorTest, HullDown) {
    Vehicle* dug = vehicle(kHeavyTank);
    // A dug-in vehicle is hull down from all four sides, whatever the ground between.
    dug->dugIn = 1;
    for (float bearing : {0.0f, 90.0f, 180.0f, 270.0f}) {
        const auto p = from(300.0f, bearing);
        EXPECT_TRUE(dug->isHullDownFromPoint(p.first, p.second)) << bearing;
    }
    dug->dugIn = 0;
    const auto p = from(300.0f, 0.0f);
    EXPECT_FALSE(dug->isHullDownFromPoint(p.first, p.second));  // open flat ground
    // A wall just in front of the viewer hides the hull.
    battle.paint(p.first - 8.0f, p.second - 4.0f, p.first - 6.0f, p.second + 4.0f, terrain::kWall);
    // Confirms that the line from the viewer meets the wall, so the answer below can be put down
    // to it.
    EXPECT_EQ(battle.map.firstBarrierAlong(p.first, p.second, 0.0f, 500.0f, 500.0f, 0.0f), terrain::kWall);
    EXPECT_TRUE(dug->isHullDownFromPoint(p.first, p.second));
}

/// The fake battle while a minute is being computed.
class ComputingBattle : public FakeUnitBattle {
public:
    // Reports that the action phase is being computed, the state in which the test expects the
    // hatch sound as an event.
    bool computingActionPhase() const override { return true; }
};

// Both vehicles change their buttoned-up state, but only the one with a turret roof makes a sound
// of category 7. The count is still 1 after the open-topped one has been toggled, which shows that
// it added none.
TEST(VehicleHatches, ClosingTheHatchesIsHeardInTheComputedMinute) {
    FixtureTables tables;
    ComputingBattle battle;
    auto* closedTop = battle.add(new Vehicle(), 200.0f, 200.0f);
    closedTop->init(kHeavyTank, kAxisCountry, 2, 0.0f, 0.0f, 0.0f);
    auto* openTop = battle.add(new Vehicle(), 300.0f, 200.0f);
    openTop->init(kTurretless, kAxisCountry, 2, 0.0f, 0.0f, 0.0f);  // no turret roof
    const int32_t redraws = battle.redraws;
    closedTop->toggleButtonedUp();
    EXPECT_EQ(closedTop->buttonedUp, 1);
    EXPECT_GT(battle.redraws, redraws);
    const auto sounds = battle.eventsOfKind(kEventSound);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->sound().category, 7);
    openTop->toggleButtonedUp();
    EXPECT_EQ(openTop->buttonedUp, 1);
    EXPECT_EQ(battle.eventsOfKind(kEventSound).size(), 1u);
    closedTop->toggleButtonedUp();
    EXPECT_EQ(closedTop->buttonedUp, 0);
}

}  // namespace
