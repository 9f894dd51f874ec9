// The deployment's position rating: what each unit wants to see, cover, crowding, the edges and the ground,
// and where the placement in a zone and near an objective puts a unit.
#include "PlanFixtures.h"

#include <cmath>

#include "ai/ComputerSetup.h"
#include "app/toolkit/Random.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"

using namespace aitest;

namespace {

constexpr int32_t kAxis = 0;
constexpr int32_t kAllies = 1;

/// A 600 m flat map, the Allies (side 1) owning the South edge and the Axis the North.
struct PlacementBattle {
    // The 30 by 30 tiles make 600 m. One empty group is created at once because grouped() adds to
    // front(), which needs at least one element.
    explicit PlacementBattle(int32_t attacker = kAllies) : on(30, 30) {
        battle().edgeOwner = {kNoEdgeOwner, kAxis, kNoEdgeOwner, kAllies};
        battle().attacker = attacker;
        battle().computerGroups[kAllies] = std::make_unique<ForceGroups>();
        battle().computerGroups[kAllies]->emplace_back();
        clearZones(map());
    }
    Battle& battle() { return on.battle(); }
    Battlefield& map() { return *on.battle().battlefield; }
    PlanContext context() { return on.context(kAllies); }
    /// A unit of the Allies that counts in the crowding (in the side's first group).
    Unit* grouped(int32_t category, int32_t type, float x, float y) {
        Unit* u = on.add(category, type, kAmerican, x, y);
        battle().computerGroups[kAllies]->front().units.push_back(u);
        return u;
    }
    // The gun, spotter and assault flags are taken from the unit itself, as a caller of
    // rateSetupPosition has to supply them. Rating moves the unit to x, y, so its earlier position
    // is lost.
    float rate(Unit& u, const SightGrid& grid, float x, float y) {
        PlanContext c = context();
        return rateSetupPosition(c, u, grid, x, y, u.hasGun(false), u.isArtillerySpotter(), u.canAssault(false));
    }
    PlannedBattle on;
};

}  // namespace

TEST(SetupPlacement, EachKindOfUnitWantsItsKindOfSight) {
    const struct {
        int32_t category, type;
        int32_t attacking, defending;
        const char* what;
    } cases[] = {
        {kCategoryInfantry, kRifleSquad, kSeeNear, kSeeNothing, "a rifle squad"},
        {kCategoryInfantry, kObserver, kSeeFar, kSeeFar, "a forward observer"},
        {kCategoryInfantry, kAtGun, kSeeNearOnly, kSeeFar, "an antitank gun"},
        {kCategoryInfantry, kMortar, kSeeFar, kSeeFar, "a mortar team that cannot move"},
        {kCategoryVehicle, kSherman, kStayHidden, kStayHidden, "a tank"},
        {kCategoryVehicle, kPillbox, kSeeFar, kSeeFar, "a pillbox cannot move"},
    };
    // The units always belong to the Allies, so changing the attacker switches the same table
    // between its attacking and defending columns.
    for (const int32_t attacker : {kAxis, kAllies}) {
        PlacementBattle s(attacker);
        PlanContext c = s.context();
        for (const auto& k : cases) {
            Unit* u = s.on.add(k.category, k.type, kAmerican, 100.0f, 100.0f);
            EXPECT_EQ(sightPreference(c, *u, u->hasGun(false), u->isArtillerySpotter(), u->canAssault(false)),
                      attacker == kAllies ? k.attacking : k.defending)
                << k.what << (attacker == kAllies ? " attacking" : " defending");
        }
    }
    PlacementBattle attack(kAllies);
    // An attacking gun that cannot fire closer than 600 m wants to see far.
    Unit* gun = attack.on.add(kCategoryInfantry, kAtGun, kAmerican, 100.0f, 100.0f);
    const InfantryType* row = static_cast<InfantryUnit*>(gun)->type();
    ASSERT_NE(row->mainWeapon, kNoWeapon);
    // The value is written into the shared weapon table, so this has to follow the loop above,
    // which expects kSeeNearOnly for the same attacking gun. At 601 m the minimum range is just
    // past the 600 m limit.
    const_cast<WeaponType*>(weaponType(row->mainWeapon))->minimumRange = 601.0f;
    PlanContext c = attack.context();
    EXPECT_EQ(sightPreference(c, *gun, true, false, false), kSeeFar);

    const int16_t cell = 60 * 256 + 30;  // far 60 %, near 30 %
    // Far sight counts 0.667 and near sight 0.333 for kSeeFar: 40.02 + 9.99 = 50.01. kStayHidden
    // is 100 less that sum, 49.99. kSeeNearOnly takes a third of the far sight from the near: 30 -
    // 19.98 = 10.02.
    const struct {
        int32_t preference;
        float value;
    } values[] = {{kSeeNear, 30.0f}, {kSeeFar, 50.01f}, {kSeeNearOnly, 10.02f}, {kSeeNothing, 0.0f},
                  {kStayHidden, 49.99f}};
    for (const auto& v : values) {
        EXPECT_NEAR(sightValue(v.preference, cell), v.value, 0.01f) << "preference " << v.preference;
    }
    // Here 20 - 0.333 x 100 would be about -13, which is raised to 0.
    EXPECT_EQ(sightValue(kSeeNearOnly, static_cast<int16_t>(100 * 256 + 20)), 0.0f) << "never below 0";
}

// Exposure runs from 0, full cover, to 1, open ground. From open to full cover the factor grows
// about elevenfold for infantry, 0.808 to 9.189, but only about 2.4 times for vehicles, because
// their exposure counts as at least 0.25; this is why 0.1 and 0 give the same value.
TEST(SetupPlacement, CoverTellsVehiclesApartMuchLessThanInfantry) {
    EXPECT_NEAR(setupCoverFactor(1.0f, true), 0.808f, 0.001f) << "a vehicle in the open";
    EXPECT_NEAR(setupCoverFactor(0.0f, true), 1.96f, 0.005f) << "in full cover, as if 0.25 exposed";
    EXPECT_NEAR(setupCoverFactor(0.1f, true), setupCoverFactor(0.0f, true), 1e-6f);
    EXPECT_NEAR(setupCoverFactor(0.0f, false), 9.189f, 0.001f) << "infantry in full cover";
    EXPECT_NEAR(setupCoverFactor(1.0f, false), 0.808f, 0.001f);
}

TEST(SetupPlacement, CrowdingByTheSidesGroupedUnitsWithin30Metres) {
    PlacementBattle s;
    Unit* placed = s.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 500.0f, 500.0f);
    s.grouped(kCategoryInfantry, kRifleSquad, 300.0f, 300.0f);
    PlanContext c = s.context();
    const struct {
        float x, y;
        float crowding;
    } cases[] = {{315.0f, 300.0f, 3375.0f}, {300.0f, 330.0f, 0.0f}, {331.0f, 300.0f, 0.0f},
                 {322.0f, 322.0f, 0.0f},    {300.0f, 290.0f, 8000.0f}};
    // Each unit adds the cube of 30 less its distance: 15 m gives 15 x 15 x 15 = 3375 and 10 m
    // gives 8000. At exactly 30 m nothing is left, and 22 m on both axes is 31.1 m, so the
    // distance is measured in a straight line.
    for (const auto& k : cases) {
        EXPECT_NEAR(crowdingNear(c, *placed, k.x, k.y), k.crowding, 0.01f) << k.x << ", " << k.y;
    }
    // At distance 0 the unit would otherwise add 30 cubed, 27000, which is enough to bring its own
    // rating to nothing.
    EXPECT_EQ(crowdingNear(c, *s.battle().computerGroups[kAllies]->front().units.front(), 300.0f, 300.0f), 0.0f)
        << "a unit does not crowd itself";

    SightGrid grid;
    grid.allocate(s.map());
    // This reference point is 115 m from the grouped unit and has the same y as the crowded point,
    // so crowding is the only difference in the ratio that follows.
    const float alone = s.rate(*placed, grid, 415.0f, 300.0f);
    EXPECT_GT(alone, 0.0f);
    // The rating is scaled by 1 - crowding / 16000, here 1 - 3375 / 16000 = 0.789.
    EXPECT_NEAR(s.rate(*placed, grid, 315.0f, 300.0f) / alone, 0.789f, 0.001f);
    s.grouped(kCategoryInfantry, kRifleSquad, 310.0f, 300.0f);
    s.grouped(kCategoryInfantry, kRifleSquad, 318.0f, 300.0f);
    // The three units are 15, 5 and 3 m away and add 3375 + 15625 + 19683 = 38683. Past 16000 the
    // factor is held at 0 and does not turn negative.
    EXPECT_EQ(s.rate(*placed, grid, 315.0f, 300.0f), 0.0f) << "crowding past 16000 leaves nothing";
}

TEST(SetupPlacement, MarshAndFordsRateATenthAndBadSpotsRateNever) {
    PlacementBattle s;
    Unit* u = s.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 500.0f, 500.0f);
    maptest::paintBox(s.map(), 100.0f, 100.0f, 140.0f, 140.0f, terrain::kMarsh);
    maptest::paintBox(s.map(), 200.0f, 100.0f, 240.0f, 140.0f, terrain::kFord);
    SightGrid grid;
    grid.allocate(s.map());
    // An attacking squad wants near sight, of which the empty grid gives none: k (exposure) x 10, a tenth of
    // it on wet ground.
    const auto expected = [&](float x, float y) { return setupCoverFactor(u->coverAt(x, y, 0, true), false) * 10.0f; };
    EXPECT_NEAR(s.rate(*u, grid, 320.0f, 120.0f), expected(320.0f, 120.0f), 1e-4f);
    EXPECT_NEAR(s.rate(*u, grid, 120.0f, 120.0f), 0.1f * expected(120.0f, 120.0f), 1e-4f);
    EXPECT_NEAR(s.rate(*u, grid, 220.0f, 120.0f), 0.1f * expected(220.0f, 120.0f), 1e-4f);
    EXPECT_EQ(u->x, 220.0f) << "the unit is left on the point rated";
    // The value -999 ranks below the 0 of a fully crowded point, so a spot off the map loses to
    // any spot on it. The next check shows that y 600 is already outside a 600 m map.
    EXPECT_EQ(s.rate(*u, grid, -5.0f, 120.0f), -999.0f);
    EXPECT_EQ(s.rate(*u, grid, 120.0f, 600.0f), -999.0f);
}

TEST(SetupPlacement, EdgeFactorsKeepHeavyWeaponsTowardTheOwnEdge) {
    PlacementBattle s;
    // Only the North edge belongs to the Allies and the South to nobody, so y alone matters; West
    // and East are both the enemy's and cancel out.
    s.battle().edgeOwner = {kAxis, kAllies, kAxis, kNoEdgeOwner};
    PlanContext c = s.context();
    EXPECT_NEAR(edgeFactor(c, 300.0f, 0.0f, kAllies, true), 0.5f, 1e-5f) << "(0 + 1) / 2 at the far edge";
    EXPECT_NEAR(edgeFactor(c, 300.0f, 600.0f, kAllies, true), 1.0f, 1e-5f) << "at the own North edge";
    // Halfway up the map the share is 0.5, and 0.5 to the power 0.7 is 0.616, so the factor is
    // about 0.808. The power makes it rise faster near the far edge than near the own one.
    EXPECT_NEAR(edgeFactor(c, 300.0f, 300.0f, kAllies, true), (std::pow(0.5f, 0.7f) + 1.0f) / 2.0f, 1e-5f);
    // A visibility of 250 m pulls the factor halfway to 1 when the last argument is true, from 0.5
    // to 0.75; with false it stays at 0.5.
    s.battle().visibilityDistance = 250.0f;
    EXPECT_NEAR(edgeFactor(c, 300.0f, 0.0f, kAllies, true), 0.75f, 1e-5f) << "halfway to 1";
    EXPECT_NEAR(edgeFactor(c, 300.0f, 0.0f, kAllies, false), 0.5f, 1e-5f);
    // Both edges of an axis owned, or neither: that axis leaves the factor alone.
    s.battle().edgeOwner = {kAxis, kAllies, kAllies, kAllies};
    // North and South are now both the Allies' own, so y 0 does no harm. East is theirs and West
    // is not: 150 of 600 m is a share of 0.25, and 0.25 to the power 0.7 is about 0.379.
    EXPECT_NEAR(edgeFactor(c, 150.0f, 0.0f, kAllies, false), std::pow(0.25f, 0.7f), 1e-5f);
}

TEST(SetupPlacement, TheAttackerTakesEitherPointOfATileTheDefenderOnlyTheWiderOne) {
    for (const int32_t attacker : {kAllies, kAxis}) {
        PlacementBattle s(attacker);
        // With a single tile in the zone, centred on 210, 70, the choice of tile is fixed and only
        // the point inside it can vary.
        paintZone(s.map(), 10, 3, 10, 3, 1);
        Unit* u = s.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 500.0f, 500.0f);
        u->setupZone = 1;
        SightGrid grid;
        grid.allocate(s.map());
        PlanContext c = s.context();
        int32_t nearWins = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            seedRandom(seed);
            // These draws must keep the order in which the placement makes its own: the narrow
            // point B first, within 3 m of the centre on each axis, then the wide point A, within
            // 9 m. Seeding again before the call makes it draw the same numbers.
            const float b1 = randomScaled(6.0f);
            const float b2 = randomScaled(6.0f);
            const float a1 = randomScaled(18.0f);
            const float a2 = randomScaled(18.0f);
            seedRandom(seed);
            placeUnitInZone(c, *u, grid, false);
            // The positions are compared exactly, so the sums are written as centre, plus draw,
            // minus half the width; another order of terms could round differently.
            const bool atA = u->x == 210.0f + a1 - 9.0f && u->y == 70.0f + a2 - 9.0f;
            const bool atB = u->x == 210.0f + b1 - 3.0f && u->y == 70.0f + b2 - 3.0f;
            ASSERT_TRUE(atA || atB) << "seed " << seed << " at " << u->x << ", " << u->y << " A " << a1 << ", "
                                    << a2 << " B " << b1 << ", " << b2;
            // After the assertion above a unit that is not on A must be on B, so this counts the
            // wins of the near point.
            nearWins += atA ? 0 : 1;
            if (attacker == kAxis) {
                ASSERT_TRUE(atA) << "seed " << seed;
            }
        }
        if (attacker == kAllies) {
            EXPECT_GT(nearWins, 0) << "the near point wins sometimes";
        }
    }
}

TEST(SetupPlacement, AUnitWhoseZoneHasNoTileStaysAndOneNearAnObjectiveKeepsToItsReach) {
    PlacementBattle s;
    paintZone(s.map(), 0, 0, 29, 9, 1);
    Unit* u = s.on.add(kCategoryInfantry, kRifleSquad, kAmerican, 500.0f, 500.0f);
    u->setupZone = 2;
    SightGrid grid;
    grid.allocate(s.map());
    PlanContext c = s.context();
    // Only zone 1 is painted, so a unit of zone 2 finds no tile and must keep both coordinates.
    placeUnitInZone(c, *u, grid, false);
    EXPECT_EQ(u->x, 500.0f);
    EXPECT_EQ(u->y, 500.0f);

    u->setupZone = 1;
    EXPECT_EQ(setupReach(*u), 100.0f);
    EXPECT_EQ(setupReach(*s.on.add(kCategoryVehicle, kSherman, kAmerican, 0.0f, 0.0f)), 200.0f);
    // The flag is declared before the group that points at it, so it outlives the group. It stands
    // 50 m beyond the zone's border at y 200, which leaves a squad with 100 m of reach only the
    // strip above y 150.
    VictoryFlag flag(300.0f, 250.0f, kLargeFlag);
    ObjectiveGroup within(&flag);
    seedRandom(8);
    ASSERT_TRUE(placeNearObjective(c, *u, within, grid));
    EXPECT_LT(std::hypot(u->x - 300.0f, u->y - 250.0f), 100.0f + 15.0f);
    EXPECT_LT(u->y, 200.0f) << "in its zone";
    // This flag is 250 m from the zone, more than the squad's reach of 100 m, so the call fails
    // and must leave the unit where the previous placement put it.
    VictoryFlag far(300.0f, 450.0f, kLargeFlag);
    ObjectiveGroup beyond(&far);
    const float x = u->x;
    EXPECT_FALSE(placeNearObjective(c, *u, beyond, grid)) << "no tile of the zone in reach";
    EXPECT_EQ(u->x, x);
}

TEST(SetupPlacement, ATankKeepsFivePercentWithoutAFiringSpotNearby) {
    // The attacker searches three tiles around and the defender two, so both roles run through the
    // same steps and part only at the last one.
    for (const int32_t attacker : {kAllies, kAxis}) {
        PlacementBattle s(attacker);
        Unit* tank = s.on.add(kCategoryVehicle, kSherman, kAmerican, 500.0f, 500.0f);
        SightGrid grid;
        grid.allocate(s.map());
        // Water all round the tile (10, 10): no neighbour within 3 tiles where the tank may stand.
        maptest::paintBox(s.map(), 130.0f, 130.0f, 278.0f, 278.0f, terrain::kWater);
        PlanContext c = s.context();
        // The water covers tiles 6 to 13 on both axes, and three tiles around 10 are 7 to 13. With
        // no place to stand in that range, 0.05 of the rating remains.
        EXPECT_FLOAT_EQ(tankSpotFactor(c, *tank, grid, 10, 10), 0.05f) << "attacker " << attacker;
        // Dry ground two tiles off with full sight, far and near: the whole rating is kept.
        grid.set(10, 12, static_cast<int16_t>(100 * 256 + 100));
        // Sight alone does not count while the tile is water, so tile 10, 12 is dried as well.
        // Full sight gives 0.01 x (66.7 + 33.3) = 1.
        maptest::paintBox(s.map(), 200.0f, 240.0f, 218.0f, 258.0f, terrain::kOpenGround);
        EXPECT_NEAR(tankSpotFactor(c, *tank, grid, 10, 10), 1.0f, 1e-5f);
        // Three tiles off only the attacker looks that far.
        grid.set(10, 12, 0);
        // Tile 10, 12 is put back to water and its sight to 0; otherwise it would remain a firing
        // spot two tiles off and hide the difference between the roles.
        maptest::paintBox(s.map(), 200.0f, 240.0f, 218.0f, 258.0f, terrain::kWater);
        grid.set(13, 10, static_cast<int16_t>(50 * 256 + 20));
        maptest::paintBox(s.map(), 260.0f, 200.0f, 278.0f, 218.0f, terrain::kOpenGround);
        // Tile 13, 10 sees 50 far and 20 near, so the attacker gets 0.01 x (33.35 + 6.66) =
        // 0.4001, while the defender finds nothing within two tiles and falls back to 0.05.
        EXPECT_NEAR(tankSpotFactor(c, *tank, grid, 10, 10), attacker == kAllies ? 0.01f * (0.667f * 50 + 0.333f * 20)
                                                                                 : 0.05f,
                    1e-5f);
    }
}
