// The repositioning: the rating of a tile and of the present spot, the command factor, the spots' order,
// the search's rings and decision, and a vehicle's passengers.
#include "PlanFixtures.h"

#include <array>
#include <cmath>

#include "ai/ComputerOrders.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

using namespace aitest;

namespace {

/// The three spots a rating of the tile draws after the seed: S1 within 3 m of the centre, S2 and S3 within 9.
std::array<std::array<float, 2>, 3> spotsAfterSeed(uint32_t seed, int32_t i, int32_t j) {
    // The draws must come in the same number and order as in ratePosition, x before y for each
    // spot. If the rating draws differently, the spots worked out here no longer match its own.
    seedRandom(seed);
    // Tiles are 20 m wide, so tile 8 has its centre at 170 m.
    const float cx = (static_cast<float>(i) + 0.5f) * 20.0f;
    const float cy = (static_cast<float>(j) + 0.5f) * 20.0f;
    std::array<std::array<float, 2>, 3> spots{};
    const float spread[] = {6.0f, 18.0f, 18.0f};
    for (size_t k = 0; k < 3; ++k) {
        // Taking off half the spread centres the draw: a spread of 6 gives up to 3 m either way,
        // and 18 gives up to 9 m.
        spots[k][0] = cx + randomScaled(spread[k]) - spread[k] * 0.5f;
        spots[k][1] = cy + randomScaled(spread[k]) - spread[k] * 0.5f;
    }
    return spots;
}

}  // namespace

TEST(Repositioning, TheCommandFactorFallsWithTheSquadsDistanceToItsCommander) {
    PlannedBattle on;
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    Unit* hq = on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 100.0f);
    // The point lies 100 m from the headquarters, yet the factor is 1 because the squad has not
    // been given a commander. The same distance gives 0.8366 once it has.
    EXPECT_FLOAT_EQ(commandFactor(*squad, 200.0f, 100.0f), 1.0f) << "no commander: no factor";
    static_cast<InfantryUnit*>(squad)->commander = hq;
    // Distance is measured from the commander to the point being rated, not to where the squad
    // stands. The limit of 50 m is included, and the factor drops by a step just past it: 50.01 m
    // already gives 0.9753.
    const struct {
        float distance;
        float factor;
    } cases[] = {{100.0f, 0.8366f}, {50.0f, 1.0f}, {20.0f, 1.0f}, {50.01f, 0.9753f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(commandFactor(*squad, 100.0f + c.distance, 100.0f), c.factor, 0.0001f) << c.distance << " m";
    }
    Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
    // A vehicle keeps a factor of 1 however far away the point is.
    EXPECT_EQ(commandFactor(*tank, 900.0f, 900.0f), 1.0f);
}

TEST(Repositioning, AHeadquartersCountsItsOwnMenInReach) {
    PlannedBattle on;
    Unit* hq = on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 100.0f);
    // Without men of its own the headquarters counts itself (and any others) plainly.
    EXPECT_FLOAT_EQ(commandFactor(*hq, 100.0f, 100.0f), 1.1f) << "itself alone in reach";
    Unit* other = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 110.0f, 100.0f);
    EXPECT_FLOAT_EQ(commandFactor(*hq, 100.0f, 100.0f), 1.6f) << "two in reach";
    EXPECT_FLOAT_EQ(commandFactor(*hq, 1000.0f, 1000.0f), 0.6f) << "none in reach from far away";
    // With a squad it commands, the share of the weights in reach rules.
    static_cast<InfantryUnit*>(other)->commander = hq;
    EXPECT_NEAR(commandFactor(*hq, 100.0f, 100.0f), 2.333f, 1e-4f);
    EXPECT_NEAR(commandFactor(*hq, 1000.0f, 1000.0f), 0.333f, 1e-4f);
}

TEST(Repositioning, OffMapTilesAreUnusableAndTheUnitStaysWhereItStood) {
    PlannedBattle on;
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 5.0f, 5.0f);
    // A known enemy gives the rating a candidate to work on, so the refusals below come from the
    // tiles and not from an empty list.
    on.add(kCategoryInfantry, kRifleSquad, kGerman, 150.0f, 150.0f)->spottedLevel = 3;
    const std::vector<Unit*> candidates = repositionCandidates(*squad);
    // The map has tiles 0 to 19 each way, so 20 is the first one past the far edge.
    for (const auto& tile : {std::array<int32_t, 2>{-1, 0}, {0, -1}, {-1, -1}, {20, 0}, {0, 20}}) {
        Unit* target = nullptr;
        EXPECT_EQ(ratePosition(*squad, tile[0], tile[1], candidates, nullptr, nullptr, &target), -1.0f);
        EXPECT_EQ(target, nullptr);
    }
    // Over tiles on and off the map, usable or not, the unit ends where it began.
    seedRandom(7);
    // The position is compared exactly after each rating, so one that tries the unit at another
    // place must put back the very same values, on the paths that give up early as well.
    for (int32_t i = -2; i <= 3; ++i) {
        for (int32_t j = -2; j <= 3; ++j) {
            ratePosition(*squad, i, j, candidates, nullptr, nullptr, nullptr);
            ASSERT_EQ(squad->x, 5.0f);
            ASSERT_EQ(squad->y, 5.0f);
        }
    }
}

TEST(Repositioning, TheSpotsAreTriedThirdFirstAndTiesGoToTheEarlier) {
    PlannedBattle on;
    Battlefield& map = *on.battle().battlefield;
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    const std::vector<Unit*> none;
    // On open ground every spot is as exposed: S3 wins the tie.
    auto spots = spotsAfterSeed(11, 8, 8);
    // The spots were worked out by using up draws, so the seed is set again to make the rating
    // draw the same ones.
    seedRandom(11);
    float x = 0.0f;
    float y = 0.0f;
    ratePosition(*squad, 8, 8, none, &x, &y, nullptr);
    EXPECT_EQ(x, spots[2][0]);
    EXPECT_EQ(y, spots[2][1]);
    // Woods at S1 alone: the lower exposure wins over the earlier spot.
    maptest::paintBox(map, spots[0][0] - 4.0f, spots[0][1] - 4.0f, spots[0][0] + 4.0f, spots[0][1] + 4.0f,
                      terrain::kWoods);
    seedRandom(11);
    const float covered = ratePosition(*squad, 8, 8, none, &x, &y, nullptr);
    EXPECT_EQ(x, spots[0][0]);
    EXPECT_EQ(y, spots[0][1]);
    // Exposure is held at 0.05 or more, so the best rating from exposure alone is 2 x 0.95 = 1.9.
    // The plain formula below holds up to an exposure of 0.8, which the next check makes sure of.
    const float e = std::max(squad->coverAt(spots[0][0], spots[0][1], 0, true), 0.05f);
    ASSERT_LE(e, 0.8f) << "the woods cover the spot";
    EXPECT_FLOAT_EQ(covered, 2.0f * (1.0f - e)) << "no enemy, no commander: exposure alone";
}

TEST(Repositioning, ASpotterIsRatedByItsLineOfFireToItsAreaFirePoint) {
    PlannedBattle on;
    Battlefield& map = *on.battle().battlefield;
    Unit* spotter = on.add(kCategoryInfantry, kObserver, kAmerican, 100.0f, 100.0f);
    ASSERT_TRUE(spotter->isArtillerySpotter());
    // With area fire set, the spotter is rated on its view of the point 200 m to the east, and no
    // enemy is needed.
    spotter->areaFire = 1;
    spotter->areaX = 300.0f;
    spotter->areaY = 100.0f;
    const std::vector<Unit*> none;
    const float eOpen = std::max(spotter->coverAt(100.0f, 100.0f, 0, true), 0.05f);
    ASSERT_GT(eOpen, 0.8f);
    // kPresentSpot rates the spot where the unit stands, so the exposure can be read at that exact
    // place. Above 0.8 the rating shrinks twice, by the factor of 2 in place of 4 and by 0.4: an
    // exposure of 0.9 gives 0.2 x 2 x 0.4 = 0.16.
    EXPECT_FLOAT_EQ(ratePosition(*spotter, kPresentSpot, kPresentSpot, none, nullptr, nullptr, nullptr),
                    2.0f * (1.0f - eOpen) * 2.0f * 0.4f)
        << "exposed";
    maptest::paintBox(map, 90.0f, 90.0f, 110.0f, 110.0f, terrain::kScatteredTrees);
    const float eCovered = std::max(spotter->coverAt(100.0f, 100.0f, 0, true), 0.05f);
    ASSERT_LE(eCovered, 0.8f);
    // The trees must not block the fire of the spotter standing in them, because the factor of 4
    // below needs a clear line to the point.
    ASSERT_TRUE(spotter->hasLineOfFireToPoint(300.0f, 100.0f));
    EXPECT_FLOAT_EQ(ratePosition(*spotter, kPresentSpot, kPresentSpot, none, nullptr, nullptr, nullptr),
                    2.0f * (1.0f - eCovered) * 4.0f)
        << "covered";
}

TEST(Repositioning, TheRingFactorsFallFromTheThirdRingOn) {
    // The first three rings count in full. Then the steps grow, from 0.06 to 0.08 and at last 0.12
    // for each ring.
    const float expected[] = {1.0f, 1.0f, 1.0f, 0.94f, 0.88f, 0.8f, 0.68f, 0.56f, 0.44f};
    for (size_t ring = 0; ring < std::size(expected); ++ring) {
        EXPECT_EQ(kRingFactors[ring], expected[ring]) << "ring " << ring;
    }
}

TEST(Repositioning, AVehicleThatCannotFireNeverMoves) {
    PlannedBattle on;
    auto* tank = static_cast<Vehicle*>(on.add(kCategoryVehicle, kSherman, kAmerican, 200.0f, 200.0f));
    on.add(kCategoryInfantry, kRifleSquad, kGerman, 300.0f, 200.0f)->spottedLevel = 3;
    // Without its gun the tank rates both the tile and its present spot at -1, known enemy or not,
    // so the search finds nothing better and gives no order.
    tank->gunDestroyed.set();
    const std::vector<Unit*> candidates = repositionCandidates(*tank);
    EXPECT_EQ(ratePosition(*tank, 10, 10, candidates, nullptr, nullptr, nullptr), -1.0f);
    EXPECT_EQ(ratePosition(*tank, kPresentSpot, kPresentSpot, candidates, nullptr, nullptr, nullptr), -1.0f);
    seedRandom(3);
    EXPECT_FALSE(repositionUnit(*tank, true, true));
    EXPECT_EQ(tank->waypointCount, 0);
    EXPECT_EQ(tank->x, 200.0f);
}

TEST(Repositioning, ASquadInTheOpenMovesToTheNearbyWoods) {
    PlannedBattle on;
    Battlefield& map = *on.battle().battlefield;
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f, 200.0f);
    // Woods two tiles east: the only cover near.
    maptest::paintBox(map, 240.0f, 180.0f, 280.0f, 220.0f, terrain::kWoods);
    seedRandom(5);
    EXPECT_TRUE(repositionUnit(*squad, false, false));
    ASSERT_GT(squad->waypointCount, 0);
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(squad->lastWaypoint(x, y, nullptr));
    // The exact end depends on the drawn spots, so any place across the width of the woods will
    // do.
    EXPECT_GE(x, 240.0f);
    EXPECT_LE(x, 280.0f);
    EXPECT_EQ(squad->x, 200.0f) << "ordered, not moved";
}

TEST(Repositioning, AVehiclesPassengersRepositionAndItWaitsAPauseStep) {
    PlannedBattle on;
    auto* carrier = static_cast<Vehicle*>(on.add(kCategoryVehicle, kJeep, kAmerican, 200.0f, 200.0f));
    auto* team = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kSniperTeam, kAmerican, 200.0f, 200.0f));
    // The first call runs before anyone is aboard and must leave the pause alone, so the single
    // step seen later comes from the second call.
    repositionPassengers(*carrier);
    EXPECT_EQ(carrier->pauseSteps, 0) << "nothing without passengers";
    ASSERT_TRUE(carrier->canCarry(*team, true, true));
    carrier->addPassenger(*team);
    maptest::paintBox(*on.battle().battlefield, 240.0f, 180.0f, 280.0f, 220.0f, terrain::kWoods);
    seedRandom(9);
    repositionPassengers(*carrier);
    EXPECT_EQ(carrier->pauseSteps, 1);
    EXPECT_GT(team->waypointCount, 0) << "the team must move off";
}

TEST(Repositioning, AUnitBestOnItsOwnTileTakesTheTargetFoundThereButDoesNotMove) {
    PlannedBattle on;
    Battlefield& map = *on.battle().battlefield;
    // The trees cover just the tile the squad stands on, so each move would lead into the open.
    maptest::paintBox(map, 200.0f, 200.0f, 220.0f, 220.0f, terrain::kScatteredTrees);
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 210.0f, 210.0f);
    Unit* enemy = on.add(kCategoryInfantry, kRifleSquad, kGerman, 210.0f, 330.0f);
    enemy->spottedLevel = 3;
    // The enemy is the one candidate, so the target found at the end cannot be another unit.
    ASSERT_EQ(repositionCandidates(*squad), std::vector<Unit*>{enemy});
    ASSERT_EQ(squad->target, nullptr);
    seedRandom(21);
    // False means that no move was ordered, not that nothing changed: the target is still set.
    EXPECT_FALSE(repositionUnit(*squad, true, false));
    EXPECT_EQ(squad->waypointCount, 0);
    EXPECT_EQ(squad->target, enemy);
}
