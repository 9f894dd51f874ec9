// The fire-effect estimate: range bands, snipers, guns against dug-in teams, a shaken shooter, and the armour
// parts a vehicle lists for a shot.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>
#include <string_view>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "units/FireEstimates.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kSherman;

// Type numbers count within each unit class: 0 is the rifle squad when given to InfantryUnit, but
// the light tank when given to Vehicle.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kHeadquarters = 1;
constexpr int32_t kSniperTeam = 132;
constexpr int32_t kAntitankGun = 131;  // 37 mm, cannot move
constexpr int32_t kSuperHeavy = 192;
constexpr int32_t kLightGunTank = 0;  // 37 mm
constexpr int32_t kPillbox = 222;

template <class U>
U* placed(FakeUnitBattle& battle, int32_t type, int32_t country, float px, float py, float heading) {
    // The battle's list owns the unit from here on, so tests keep the bare pointer and never
    // delete it. Unlike FakeUnitBattle::make, the heading can be chosen.
    U* unit = battle.add(new U, px, py);
    unit->init(type, country, 2, px, py, heading);
    return unit;
}

/// A unit whose fire the test can see through: it shoots at once and never reloads.
template <class U>
class QuickShooter : public U {
public:
    // Both times are fixed whatever the arguments, so the effects expected below do not hang on
    // the unit's own reload and aiming times.
    float reloadTime(bool, bool) override { return 5.0f; }
    float aimTime(bool, bool) override { return 1.0f; }
    // Setting fixedSpeedClass to 0 stands for a team that cannot move; the default of 3 leaves the
    // unit mobile.
    int32_t speedClass() override { return fixedSpeedClass; }
    bool hasGun(bool) override { return gun; }
    int32_t fixedSpeedClass = 3;
    bool gun = false;
};

// The limit itself is already out of reach: from x 100 to x 900 is exactly 800 m and gives 0,
// while one metre less gives the full 0.44.
TEST(FireEffect, ATargetAtTheMaximumRangeIsOutOfReach) {
    FixtureTables tables;
    FakeUnitBattle battle(200, 20);
    auto* sniper = placed<QuickShooter<InfantryUnit>>(battle, kSniperTeam, 0, 100.0f, 100.0f, 0.0f);
    // The sniper rifle reaches 800 m.
    auto* far = placed<InfantryUnit>(battle, kRifleSquad, 6, 900.0f, 100.0f, 180.0f);
    EXPECT_EQ(sniper->estimateFireEffect(*far, kAmmoHe, false, false, false, 0, 0), 0.0f);
    far->x = 899.0f;
    EXPECT_FLOAT_EQ(sniper->estimateFireEffect(*far, kAmmoHe, false, false, false, 0, 0), 0.44f);
}

// An ordinary squad is worth nothing at 80 m and 0.44 at 120 m, so the change lies somewhere
// between; a headquarters is worth 0.44 even at 80 m.
TEST(FireEffect, ASniperPicksOffOnlyLeadersOrFromAfar) {
    FixtureTables tables;
    FakeUnitBattle battle(40, 20);
    auto* sniper = placed<QuickShooter<InfantryUnit>>(battle, kSniperTeam, 0, 100.0f, 100.0f, 0.0f);
    struct Case {
        int32_t type;
        float distance;
        float effect;
    };
    const Case cases[] = {
        {kRifleSquad, 80.0f, 0.0f}, {kRifleSquad, 120.0f, 0.44f}, {kHeadquarters, 80.0f, 0.44f}};
    // Targets of earlier passes stay in the battle, but the estimate is asked about the one handed
    // to it.
    for (const Case& c : cases) {
        auto* target = placed<InfantryUnit>(battle, c.type, 6, 100.0f + c.distance, 100.0f, 180.0f);
        EXPECT_FLOAT_EQ(sniper->estimateFireEffect(*target, kAmmoHe, false, true, false, 0, 0), c.effect)
            << c.type << " at " << c.distance;
    }
}

TEST(FireEffect, ATankMakesShortWorkOfAGunTeamThatCannotMove) {
    FixtureTables tables;
    FakeUnitBattle battle(40, 20);
    auto* tank = placed<QuickShooter<Vehicle>>(battle, kSherman, 0, 100.0f, 100.0f, 0.0f);
    auto* gun = placed<QuickShooter<InfantryUnit>>(battle, kAntitankGun, 6, 160.0f, 100.0f, 180.0f);
    // The tests that expect 2.0 set both properties on the target: speed class 0 and a gun.
    gun->fixedSpeedClass = 0;
    gun->gun = true;
    EXPECT_FLOAT_EQ(tank->estimateFireEffect(*gun, kAmmoHe, false, true, false, 0, 0), 2.0f);
    // Farther off the floor falls with the range.
    gun->x = 250.0f;
    // At 150 m the least accepted is (350 - 300) * 0.004 = 0.2. This is a lower bound only, so a
    // higher estimate passes too.
    EXPECT_GE(tank->estimateFireEffect(*gun, kAmmoHe, false, true, false, 0, 0), (350.0f - 300.0f) * 0.004f);
}

TEST(FireEffect, AShakenShooterFiresLess) {
    FixtureTables tables;
    FakeUnitBattle battle(40, 20);
    auto* tank = placed<QuickShooter<Vehicle>>(battle, kSherman, 0, 100.0f, 100.0f, 0.0f);
    auto* gun = placed<QuickShooter<InfantryUnit>>(battle, kAntitankGun, 6, 160.0f, 100.0f, 180.0f);
    gun->fixedSpeedClass = 0;
    gun->gun = true;
    struct Case {
        float stress;
        float most;
    };
    // A gun team that cannot move is worth the full 2.0 to a calm tank.
    const Case cases[] = {{0.0f, 2.0f}, {120.0f, 2.0f * 0.8f}, {250.0f, 2.0f * 0.35f}, {400.0f, 0.3f}};
    // The two calls differ only in the last flag. With it set, the shooter's suppression cuts the
    // estimate: 120 gives 1.6, 250 gives 0.7 and 400 gives 0.3. Without it the same tank still
    // gets 2.0, however shaken it is.
    for (const Case& c : cases) {
        tank->suppression = c.stress;
        EXPECT_FLOAT_EQ(tank->estimateFireEffect(*gun, kAmmoHe, false, true, true, 0, 0), c.most) << c.stress;
        EXPECT_FLOAT_EQ(tank->estimateFireEffect(*gun, kAmmoHe, false, true, false, 0, 0), 2.0f) << c.stress;
    }
}

TEST(FireEffect, MachineGunsAndMarkersEstimateNothingHere) {
    FixtureTables tables;
    FakeUnitBattle battle(40, 20);
    auto* tank = placed<QuickShooter<Vehicle>>(battle, kSherman, 0, 100.0f, 100.0f, 0.0f);
    auto* squad = placed<InfantryUnit>(battle, kRifleSquad, 6, 200.0f, 100.0f, 180.0f);
    // The squad stands 100 m off in the open, so the zero comes from asking without a main gun
    // round.
    EXPECT_EQ(tank->estimateFireEffect(*squad, kNoMainGunRound, false, true, false, 0, 0), 0.0f);
}

// Parts are stored by plate, then by row: 0-2 are the front, 3-5 the side and 6-8 the rear, each
// as turret, upper hull, lower hull. Index 4 is thus the upper side. Entries past count keep their
// zeros, which lets whole arrays be compared.
struct Listing {
    std::array<float, kMaxHitChanceParts> armour{};
    std::array<float, kMaxHitChanceParts> chance{};
    int32_t count = 0;
};

Listing listed(Vehicle& target, Unit& shooter, bool reach) {
    Listing l;
    target.estimateHitChances(0, shooter, reach ? 1.0f : 0.0f, 0.5f, l.armour.data(), l.chance.data(),
                              &l.count);
    return l;
}

// Heading 0 looks along growing x, so a shooter 300 m away at the same y is dead ahead. The three
// row shares add up to 1 in each case; digging in removes the lower hull and shares its part out,
// lifting the turret from 0.33333 to 0.73684.
TEST(FireEffect, AVehicleListsItsPartsByRowShares) {
    FixtureTables tables;
    FakeUnitBattle battle(40, 20);
    auto* shooter = placed<QuickShooter<Vehicle>>(battle, kSherman, 0, 400.0f, 100.0f, 180.0f);
    // Shot at from dead ahead: the facing parts take the whole row.
    auto* tank = placed<Vehicle>(battle, kSuperHeavy, 6, 100.0f, 100.0f, 0.0f);
    struct Case {
        const char* what;
        uint8_t dugIn;
        bool reach;
        int32_t count;
        std::array<float, 3> rows;  // turret, upper, lower
    };
    const Case cases[] = {
        {"in the open", 0, false, 6, {0.33333f, 0.5f, 0.16666f}},
        {"in the open, closing in", 0, true, 9, {0.33333f, 0.5f, 0.16666f}},
        {"dug in", 1, false, 6, {0.73684f, 0.26316f, 0.0f}},
        {"dug in, closing in", 1, true, 9, {0.73684f, 0.26316f, 0.0f}},
    };
    for (const Case& c : cases) {
        tank->dugIn = c.dugIn;
        const Listing l = listed(*tank, *shooter, c.reach);
        ASSERT_EQ(l.count, c.count) << c.what;
        for (size_t row = 0; row < 3; ++row) {
            // Front and side are added because a row's share is split between them by the angle of
            // the shot. The tolerance covers the expected values being rounded to five digits.
            EXPECT_NEAR(l.chance[row] + l.chance[row + 3], c.rows[row], 1e-5f) << c.what << " row " << row;
            // A row that cannot be hit must also list no armour.
            EXPECT_EQ(l.armour[row] > 0.0f, c.rows[row] > 0.0f) << c.what << " row " << row;
        }
        EXPECT_FLOAT_EQ(l.chance[3], 0.0f) << "no side part from dead ahead: " << c.what;
        if (c.reach) {
            for (size_t row = 0; row < 3; ++row) {
                // The rear repeats the front's chances instead of taking a part of them, so from
                // dead ahead the nine chances add up to about 2, not 1.
                EXPECT_FLOAT_EQ(l.chance[row + 6], l.chance[row]) << c.what;
            }
            EXPECT_LT(l.armour[6], l.armour[0]) << "the rear plates are thinner: " << c.what;
        }
        if (c.dugIn != 0) {
            EXPECT_EQ(l.chance[2] + l.chance[5], 0.0f) << "the lower hull is under ground: " << c.what;
        }
    }
    // A vehicle without turret armour: no turret row.
    auto* carriage = placed<Vehicle>(battle, 190, 6, 100.0f, 300.0f, 0.0f);
    // This shooter stands well off the carriage's heading, so only the sum of front and side is
    // checked for each row.
    const Listing open = listed(*carriage, *shooter, false);
    EXPECT_EQ(open.chance[0] + open.chance[3], 0.0f);
    EXPECT_NEAR(open.chance[1] + open.chance[4], 0.74444f, 1e-5f);
    // A pillbox shares its hits between the embrasure wall and the rest by the hit factor.
    auto* box = placed<Vehicle>(battle, kPillbox, 6, 300.0f, 300.0f, 0.0f);
    const Listing boxed = listed(*box, *shooter, false);
    EXPECT_NEAR(std::accumulate(boxed.chance.begin(), boxed.chance.begin() + boxed.count, 0.0f), 1.0f, 1e-5f);
    EXPECT_EQ(boxed.chance[0] + boxed.chance[3], 0.0f);
}

// A vehicle may keep its last listing and hand it out again. Each step changes one thing, asks the
// tank, and compares the answer with that of an identical tank that has nothing kept.
TEST(FireEffect, AKeptListingAnswersAsAFreshOneOnceAnythingItReadsChanges) {
    FixtureTables tables;
    FakeUnitBattle battle(40, 20);
    Vehicle* shooter = placed<QuickShooter<Vehicle>>(battle, kSherman, 0, 400.0f, 160.0f, 180.0f);
    auto* tank = placed<Vehicle>(battle, kSherman, 6, 100.0f, 100.0f, 0.0f);
    // The same tank as it stands now, never asked before.
    const auto fresh = [&] {
        auto* twin = placed<Vehicle>(battle, kSherman, 6, tank->x, tank->y, tank->heading);
        twin->turretAngle = tank->turretAngle;
        twin->tiltPitch = tank->tiltPitch;
        twin->tiltRoll = tank->tiltRoll;
        twin->dugIn = tank->dugIn;
        twin->spottedLevel = tank->spottedLevel;
        twin->partlyIdentifiedType = tank->partlyIdentifiedType;
        twin->genericType = tank->genericType;
        return twin;
    };
    // The comparison is exact, with no tolerance, since a kept answer has to equal a computed one.
    const auto same = [](const Listing& a, const Listing& b) {
        return a.count == b.count && a.armour == b.armour && a.chance == b.chance;
    };
    // The shooter is captured by reference, so once a change replaces it, later listings use the
    // new one.
    const auto listing = [&](Vehicle& v, int32_t view) {
        Listing l;
        v.estimateHitChances(view, *shooter, 1.0f, 0.5f, l.armour.data(), l.chance.data(), &l.count);
        return l;
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
        int32_t view;
    };
    // The changes add up and are not undone: when the turret turns, the tank has already moved and
    // turned. Their order therefore matters to what each step is compared with.
    const Change changes[] = {
        {"as it was", [] {}, 0},
        {"the tank drives on", [&] { tank->x += 40.0f; }, 0},
        {"the tank turns", [&] { tank->heading = 60.0f; }, 0},
        {"the turret turns", [&] { tank->turretAngle = 70.0f; }, 0},
        {"the hull tilts", [&] { tank->tiltPitch = 12.0f; }, 0},
        {"the tank digs in", [&] { tank->dugIn = 1; }, 0},
        {"the shooter moves", [&] { shooter->y = 40.0f; }, 0},
        {"a 37 mm gun shoots from there",
         [&] {
             // The new shooter takes the old one's place and heading, so the difference comes from
             // the vehicle and its gun, not from the angle.
             shooter =
                 placed<QuickShooter<Vehicle>>(battle, kLightGunTank, 0, shooter->x, shooter->y, 180.0f);
         },
         0},
        {"the shooter loads hollow charge", [&] { shooter->ammoInUse = kAmmoHollowCharge; }, 0},
        {"the enemy knows the tank only as seen", [&] { tank->spottedLevel = 1; }, 1},
    };
    // This first call gives the tank a listing to keep before anything changes.
    Listing before = listing(*tank, 0);
    for (const Change& c : changes) {
        c.apply();
        // The tank is asked before its twin, while what it may have kept still dates from the
        // previous step.
        const Listing now = listing(*tank, c.view);
        EXPECT_TRUE(same(now, listing(*fresh(), c.view))) << c.what;
        EXPECT_TRUE(same(now, listing(*tank, c.view))) << "asked again: " << c.what;
        if (std::string_view(c.what) != "as it was") {
            // Without this check a change that had no effect on the listing would pass even if a
            // stale one were returned. The first row changes nothing and is left out.
            EXPECT_FALSE(same(now, before)) << "the change shows in the listing: " << c.what;
        }
        before = now;
    }
}

}  // namespace
