// The rounds a unit carries: the split into kinds when it is made, the refit between battles by supply
// level, and the round each shot spends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>

#include "FakeUnitBattle.h"
#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kSherman = 10;       // 90 rounds: AP share 40, smoke share 10
constexpr int32_t kLatePanther = 170;  // 81 rounds of a gun with tungsten
constexpr int32_t kBazookaTeam = 20;   // 8 rounds, all hollow charge
constexpr int32_t kMortarTeam = 17;    // 40 rounds, smoke share 10
constexpr int32_t kObserver = 28;      // a spotter
constexpr int32_t kRifleSquad = 0;     // no main weapon
constexpr int32_t kUs = 0;
constexpr int32_t kGerman = 6;

struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
template <class U>
using Owned = std::unique_ptr<U, UnitDeleter>;

template <class U>
Owned<U> made(int32_t type, int32_t country) {
    Owned<U> unit(new U);
    unit->init(type, country, 2, 10.0f, 10.0f, 0.0f);
    return unit;
}

int32_t sum(const std::array<uint8_t, 5>& rounds) {
    return std::accumulate(rounds.begin(), rounds.end(), 0);
}

TEST(AmmoLoadout, TheSplitByShares) {
    FixtureTables tables;
    FakeUnitBattle battle;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        seedRandom(seed);
        // AP 40 +- 10 % and smoke 10 +- 5 % of 90; HE the rest.
        auto tank = made<Vehicle>(kSherman, kUs);
        const auto& r = tank->rounds;
        ASSERT_GE(r[kAmmoAp], 27);
        ASSERT_LE(r[kAmmoAp], 45);
        ASSERT_GE(r[kAmmoSmoke], 5);
        ASSERT_LE(r[kAmmoSmoke], 14);
        ASSERT_EQ(r[kAmmoHollowCharge], 0);
        ASSERT_EQ(sum(r), 90);
        // Tungsten comes out of the AP rounds, never more than there were.
        auto panther = made<Vehicle>(kLatePanther, kGerman);
        ASSERT_EQ(sum(panther->rounds), 81);
        ASSERT_LE(panther->rounds[kAmmoTungsten], 8);
        // A share of 100 is not varied: every round is the weapon's second kind, here hollow charge.
        auto bazooka = made<InfantryUnit>(kBazookaTeam, kUs);
        ASSERT_EQ(bazooka->rounds, (std::array<uint8_t, 5>{0, 0, 0, 8, 0}));
        // A mortar has HE and smoke only.
        auto mortar = made<InfantryUnit>(kMortarTeam, kUs);
        ASSERT_EQ(mortar->rounds[kAmmoAp], 0);
        ASSERT_EQ(mortar->rounds[kAmmoHe] + mortar->rounds[kAmmoSmoke], 40);
    }
    // No main weapon: nothing at all; a spotter holds its fire orders as HE.
    EXPECT_EQ(sum(made<InfantryUnit>(kRifleSquad, kUs)->rounds), 0);
    auto observer = made<InfantryUnit>(kObserver, kUs);
    EXPECT_EQ(observer->rounds[kAmmoHe], infantryType(kObserver)->mainWeaponRounds);
    EXPECT_EQ(sum(observer->rounds) - observer->rounds[kAmmoHe], 0);
}

TEST(AmmoLoadout, RefitBySupplyLevel) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t level;
        int32_t present;  // HE rounds left of 90
        int32_t most;     // the largest total the refit may reach: min(cap, present + top-up)
    };
    const Case cases[] = {
        {0, 10, 90}, {1, 10, 77}, {3, 10, 46}, {5, 10, 21}, {5, 29, 29}, {5, 40, 40}, {9, 10, 90},
    };
    for (const Case& c : cases) {
        seedRandom(11);
        battle.supply[1] = c.level;
        auto tank = made<Vehicle>(kSherman, kUs);
        tank->rounds = {static_cast<uint8_t>(c.present), 0, 0, 0, 0};
        tank->refitBetweenBattles();
        const auto& r = tank->rounds;
        EXPECT_GE(r[kAmmoHe], c.present) << c.level;
        EXPECT_LE(sum(r), std::max(c.most, c.present)) << c.level << " " << c.present;
        if (c.present >= c.most) {
            EXPECT_EQ(sum(r), c.present) << "nothing changes at " << c.level;
        } else {
            EXPECT_GT(r[kAmmoAp], 0) << "AP raised from the fresh loadout at " << c.level;
            EXPECT_GE(sum(r), c.most - 5) << c.level;  // every kind scaled down, truncated
        }
    }
}

TEST(AmmoLoadout, ARoundSpentAndTheSpotterOutOfFireOrders) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* enemy = battle.add(new InfantryUnit, 100.0f, 100.0f);
    auto observer = made<InfantryUnit>(kObserver, kUs);
    observer->rounds = {2, 0, 0, 0, 0};
    observer->target = enemy;
    observer->areaFire = 1;
    observer->expendRound(kNoMainGunRound);
    EXPECT_EQ(observer->rounds[kAmmoHe], 2);
    observer->expendRound(kAmmoHe);
    EXPECT_EQ(observer->rounds[kAmmoHe], 1);
    EXPECT_EQ(observer->target, enemy);
    observer->expendRound(kAmmoHe);
    EXPECT_EQ(observer->rounds[kAmmoHe], 0);
    EXPECT_EQ(observer->target, nullptr);
    EXPECT_EQ(observer->areaFire, 0);
    // With none left a round is not spent again, and another unit's last round keeps its target.
    observer->expendRound(kAmmoHe);
    EXPECT_EQ(observer->rounds[kAmmoHe], 0);
    auto tank = made<Vehicle>(kSherman, kUs);
    tank->rounds = {0, 1, 0, 0, 0};
    tank->target = enemy;
    tank->expendRound(kAmmoAp);
    EXPECT_EQ(tank->rounds[kAmmoAp], 0);
    EXPECT_EQ(tank->target, enemy);
}

/// Fixture vehicles whose guns show one rule of the split each.
constexpr int32_t kApOnlyGun = 155;        // 40 rounds, AP share 100
constexpr int32_t kHollowChargeGun = 156;  // 200 rounds, anti-armour round 5 (hollow charge), share 50
constexpr int32_t kTungstenGun = 157;      // 40 rounds, AP share 5, tungsten class 4

TEST(AmmoLoadout, TheRulesOfTheSplitOverManyDraws) {
    FixtureTables tables;
    FakeUnitBattle battle;
    int32_t mostTungsten = 0;
    bool tungstenCutToTheAp = false;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        seedRandom(seed);
        // A share of 100 is never varied: 40 AP and no HE.
        ASSERT_EQ(made<Vehicle>(kApOnlyGun, kUs)->rounds, (std::array<uint8_t, 5>{0, 40, 0, 0, 0}));
        // 50 % of 200 would be 100 hollow-charge rounds; the second kind is held to 50-60.
        const auto hollow = made<Vehicle>(kHollowChargeGun, kUs)->rounds;
        ASSERT_GE(hollow[kAmmoHollowCharge], 50) << seed;
        ASSERT_LE(hollow[kAmmoHollowCharge], 60) << seed;
        ASSERT_EQ(hollow[kAmmoAp], 0);
        ASSERT_EQ(sum(hollow), 200);
        // AP 1-15 % of 40 is 0-6 rounds; class 4 draws 0-8 tungsten, taken out of the AP and never more.
        const auto tungsten = made<Vehicle>(kTungstenGun, kGerman)->rounds;
        ASSERT_LE(tungsten[kAmmoAp] + tungsten[kAmmoTungsten], 6) << seed;
        ASSERT_EQ(sum(tungsten), 40) << seed;
        mostTungsten = std::max<int32_t>(mostTungsten, tungsten[kAmmoTungsten]);
        tungstenCutToTheAp = tungstenCutToTheAp || (tungsten[kAmmoAp] == 0 && tungsten[kAmmoTungsten] > 0);
    }
    EXPECT_GE(mostTungsten, 4);
    EXPECT_TRUE(tungstenCutToTheAp);
}

}  // namespace
