// The computer's moves: cover along a leg, the move kinds, the close flag, the path's spread and the
// command delay; the deployment roles and the withdrawals.
#include "PlanFixtures.h"

#include <cmath>

#include "ai/ComputerMoves.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/RoutePath.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

using namespace aitest;

namespace {

/// Woods over the whole map but for open boxes (x0, y0, x1, y1).
void woodsWithOpenings(Battlefield& map, std::initializer_list<std::array<float, 4>> openings) {
    // The woods go down first because the openings are painted over them. Each call covers the
    // whole map again, so a case leaves no opening behind for the next. A box whose corners
    // coincide opens a single cell.
    maptest::paintBox(map, 0.0f, 0.0f, map.widthMetres, map.heightMetres, terrain::kWoods);
    for (const auto& o : openings) {
        maptest::paintBox(map, o[0], o[1], o[2], o[3], terrain::kOpenGround);
    }
}

}  // namespace

TEST(ComputerMoves, ALegIsTestedForCoverEvery20MetresAndAtBothEnds) {
    PlannedBattle on;
    Battlefield& map = *on.battle().battlefield;
    // The legs start at x 100. A leg is cut into equal steps of at most 20 m: 45 m makes three
    // steps of 15 m, tested at 100, 115, 130 and 145, so openings at 111 and 125 go unseen. The 10
    // m leg is tested at its two ends only, and an opening at 105 is missed.
    const struct {
        float gap;  ///< x of an open cell on the line y = 101
        float length;
        bool cover;
    } cases[] = {
        {105.0f, 10.0f, true},  {110.0f, 10.0f, false}, {100.0f, 10.0f, false}, {111.0f, 45.0f, true},
        {115.0f, 45.0f, false}, {130.0f, 45.0f, false}, {145.0f, 45.0f, false}, {125.0f, 45.0f, true},
    };
    for (const auto& c : cases) {
        woodsWithOpenings(map, {{c.gap, 101.0f, c.gap, 101.0f}});
        EXPECT_EQ(legHasCover(map, 100.0f, 101.0f, 100.0f + c.length, 101.0f), c.cover)
            << c.length << " m, open at " << c.gap;
    }
    woodsWithOpenings(map, {{120.0f, 101.0f, 120.0f, 101.0f}});
    EXPECT_TRUE(legHasCover(map, 100.0f, 101.0f, 100.0f, 101.0f)) << "one point: only it is tested";
    EXPECT_FALSE(legHasCover(map, 120.0f, 101.0f, 120.0f, 101.0f));
}

TEST(ComputerMoves, TheRouteLengthWalksItsLegs) {
    RoutePath route;
    EXPECT_EQ(routeLength(0.0f, 0.0f, route), 0.0f);
    route.count = 2;
    route.x[0] = 30.0f;
    route.y[0] = 40.0f;
    route.x[1] = 30.0f;
    route.y[1] = 100.0f;
    // The first leg, 30 by 40 m, is 50 m long and the second 60 m. A route without points has
    // length 0.
    EXPECT_FLOAT_EQ(routeLength(0.0f, 0.0f, route), 110.0f);
}

TEST(ComputerMoves, TheMoveKindGoesByTheUnitsKindAndDanger) {
    const struct {
        const char* what;
        int32_t category;
        int32_t type;
        bool tactical;
        int32_t kind;
    } cases[] = {
        {"rifles", kCategoryInfantry, kRifleSquad, false, kMoveFast},
        {"a fast crew", kCategoryInfantry, kFastCrew, true, kMoveRun},
        {"a tank", kCategoryVehicle, kSherman, false, kMoveHunt},
        {"a tank choosing", kCategoryVehicle, kSherman, true, kMoveHunt},
        {"a jeep choosing", kCategoryVehicle, kJeep, true, kMoveFast},
    };
    for (const auto& c : cases) {
        // A fresh battle for each case, so that no earlier unit can affect the move.
        PlannedBattle on;
        Unit* unit = on.add(c.category, c.type, kAmerican, 100.0f, 100.0f);
        orderComputerMove(*unit, 300.0f, 300.0f, c.tactical, false, nullptr);
        ASSERT_GT(unit->waypointCount, 0) << c.what;
        EXPECT_EQ(unit->waypoints[0].moveKind, c.kind) << c.what;
        EXPECT_EQ(unit->withdrawing, 0);
    }
    // A fast unit runs its legs in the open.
    PlannedBattle on;
    Unit* crew = on.add(kCategoryInfantry, kFastCrew, kAmerican, 100.0f, 100.0f);
    // The speed class is checked first, since the Run expected below depends on the crew being
    // fast. The tactical argument is false here and true in the table above; both must end in Run.
    ASSERT_EQ(crew->speedClass(), 4);
    orderComputerMove(*crew, 300.0f, 100.0f, false, false, nullptr);
    ASSERT_GT(crew->waypointCount, 0);
    EXPECT_EQ(crew->waypoints[static_cast<size_t>(crew->waypointCount - 1)].moveKind, kMoveRun);
}

TEST(ComputerMoves, AGunRushesAnArmouredGunItCannotHurtOnlyWhereItCanFromTheRoutesEnd) {
    // A Sherman facing a Panther's front at 900 m; behind the Panther its chance is good.
    PlannedBattle on(60, 20);
    Unit* sherman = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 200.0f);
    Unit* panther = on.add(kCategoryVehicle, kPanther, kGerman, 1000.0f, 200.0f);
    // Heading 0 is east and 180 west, so the two vehicles face each other and the Sherman sees the
    // front armour.
    panther->heading = 180.0f;
    sherman->heading = 0.0f;
    sherman->target = panther;
    const float front = sherman->killRating(nullptr, sherman->chooseAmmunition(panther), *panther);
    // Checks the set-up rather than the move: with a good chance from the front there would be no
    // reason to rush, and the test would prove nothing.
    ASSERT_LT(front, 15.0f);
    const float heading = panther->heading;
    orderComputerMove(*sherman, 1150.0f, 200.0f, true, false, nullptr);
    EXPECT_EQ(panther->heading, heading) << "the target is put back as it was";
    ASSERT_GT(sherman->waypointCount, 0);
    const float x = sherman->x;
    // Puts the Sherman at the route's end just long enough to rate its shot from there. Its x must
    // be restored, because the second order below starts from where it stands.
    sherman->x = 1150.0f;
    const float behind = sherman->killRating(nullptr, sherman->chooseAmmunition(panther), *panther);
    sherman->x = x;
    ASSERT_GE(behind, 30.0f) << "behind the Panther the Sherman's chance is good";
    EXPECT_EQ(sherman->waypoints[0].moveKind, kMoveFast);
    // Armour with a target ends its move turned toward it.
    EXPECT_EQ(sherman->waypoints[static_cast<size_t>(sherman->waypointCount - 1)].moveKind, kMoveRotateTo);
    // Toward a point where its chance stays poor it hunts.
    orderComputerMove(*sherman, 100.0f, 350.0f, true, false, nullptr);
    ASSERT_GT(sherman->waypointCount, 0);
    EXPECT_EQ(sherman->waypoints[0].moveKind, kMoveHunt);
}

TEST(ComputerMoves, ATeamLeavingCoverWithinTheFirst60MetresIsFlagged) {
    const struct {
        const char* what;
        int32_t type;
        float openAt;  ///< an open strip 20 m wide across the route from this x
        bool flagged;
    } cases[] = {
        {"open 50 m along the first leg", kSniperTeam, 150.0f, true},
        {"open on a leg that begins 60 m or more along", kSniperTeam, 250.0f, false},
        {"a squad is never flagged", kRifleSquad, 150.0f, false},
    };
    for (const auto& c : cases) {
        PlannedBattle on;
        Battlefield& map = *on.battle().battlefield;
        // The team starts at x 100 and heads east, so a strip at 150 is met after 50 m and one at
        // 250 only after 150 m.
        woodsWithOpenings(map, {{c.openAt, 0.0f, c.openAt + 20.0f, map.heightMetres}});
        Unit* unit = on.add(kCategoryInfantry, c.type, kAmerican, 100.0f, 100.0f);
        // Starts as the opposite of the expected value, so the call has to write the flag in both
        // directions: clearing it counts as much as setting it.
        bool close = !c.flagged;
        orderComputerMove(*unit, 300.0f, 100.0f, false, false, &close);
        ASSERT_GT(unit->waypointCount, 0) << c.what;
        EXPECT_EQ(close, c.flagged) << c.what;
    }
    // No route: nothing changes and the flag stays clear.
    PlannedBattle on;
    // With no memory allowed for the route search no path is found. The flag starts true to show
    // that it is cleared even then.
    on.battle().battlefield->routeMemoryBudget = 0;
    Unit* unit = on.add(kCategoryInfantry, kSniperTeam, kAmerican, 100.0f, 100.0f);
    bool close = true;
    orderComputerMove(*unit, 300.0f, 100.0f, false, false, &close);
    EXPECT_FALSE(close);
    EXPECT_EQ(unit->waypointCount, 0);
}

TEST(ComputerMoves, AMovingUnitKeepsItsCommandDelayOffWithin50DegreesOfItsHeading) {
    // The angle is taken across north of zero as well: 320 is 40 degrees off the route and keeps
    // the delay away, while 300 is 60 degrees off and does not. The last case has a good heading
    // but stands still, and so is delayed.
    const struct {
        float heading;  ///< of the unit; the route leads east (0 degrees)
        bool moving;
        bool delayed;
    } cases[] = {{40.0f, true, false}, {320.0f, true, false}, {60.0f, true, true}, {300.0f, true, true},
                 {40.0f, false, true}};
    for (const auto& c : cases) {
        PlannedBattle on;
        Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
        squad->heading = c.heading;
        squad->speed = c.moving ? 0.5f : 0.0f;
        // A delay is present beforehand, so a result of zero shows that the order took it off.
        // Only its being above zero is checked, not its length.
        squad->commandDelay = 7.0f;
        orderComputerMove(*squad, 300.0f, 100.0f, false, false, nullptr);
        ASSERT_GT(squad->waypointCount, 0);
        EXPECT_EQ(squad->commandDelay > 0.0f, c.delayed) << c.heading << (c.moving ? " moving" : " still");
    }
}

TEST(ComputerMoves, TheSpreadScattersTheFirst200MetresAndStopsAtTheMapsEdge) {
    PlannedBattle on(40, 40);
    // Woods with open strips across the way: the route bends at their edges.
    woodsWithOpenings(*on.battle().battlefield,
                      {{150.0f, 0.0f, 170.0f, 800.0f}, {230.0f, 0.0f, 250.0f, 800.0f}, {330.0f, 0.0f, 350.0f, 800.0f}});
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    // Both orders start from the same seed, so that the spread is the one thing that differs
    // between them.
    seedRandom(21);
    orderComputerMove(*squad, 700.0f, 300.0f, false, false, nullptr);
    const int32_t count = squad->waypointCount;
    ASSERT_GT(count, 1);
    // A copy is needed because the second order writes over the squad's waypoints.
    std::vector<Waypoint> plain(squad->waypoints.begin(), squad->waypoints.begin() + count);
    seedRandom(21);
    orderComputerMove(*squad, 700.0f, 300.0f, false, true, nullptr);
    ASSERT_EQ(squad->waypointCount, count);
    float walked = 0.0f;
    float px = squad->x;
    float py = squad->y;
    bool moved = false;
    for (int32_t i = 0; i < count; ++i) {
        const Waypoint& was = plain[static_cast<size_t>(i)];
        const Waypoint& now = squad->waypoints[static_cast<size_t>(i)];
        // The distance is added up along the plain route, not the scattered one, so the 200 m
        // limit does not depend on the numbers drawn.
        walked += std::hypot(was.x - px, was.y - py);
        px = was.x;
        py = was.y;
        moved = moved || now.x != was.x || now.y != was.y;
        EXPECT_LE(std::fabs(now.x - was.x), 20.0f);
        EXPECT_LE(std::fabs(now.y - was.y), 20.0f);
        // The last waypoint stays put even on a short route, so the unit still arrives where it
        // was sent.
        if (i == count - 1 || walked > 200.0f) {
            EXPECT_EQ(now.x, was.x) << "waypoint " << i << " stays";
            EXPECT_EQ(now.y, was.y);
        }
    }
    // Without this check a spread that moved nothing would pass every comparison above.
    EXPECT_TRUE(moved) << "the first waypoints are scattered";
    // A slow unit is not spread.
    Unit* slow = on.add(kCategoryInfantry, 8, kAmerican, 100.0f, 140.0f);
    ASSERT_LT(slow->speedClass(), 3);
    seedRandom(2);
    // Notes the first number after the seed. If the order had drawn even one, the next number
    // after reseeding would be a later one of the sequence.
    const int32_t before = randomStep();
    seedRandom(2);
    orderComputerMove(*slow, 300.0f, 300.0f, false, true, nullptr);
    EXPECT_EQ(randomStep(), before) << "no number drawn";
}

TEST(ComputerMoves, TheDeploymentRoleOfEachKind) {
    const struct {
        const char* what;
        int32_t category;
        int32_t type;
        bool attacker;
        int32_t role;
    } cases[] = {
        {"a machine-gun team assaults", kCategoryInfantry, kMachineGunTeam, false, 2},
        {"rifles without assault weapons", kCategoryInfantry, kRifleSquad, false, 3},
        {"a headquarters without assault weapons", kCategoryInfantry, kPlatoonHq, false, 3},
        {"an antitank gun stays", kCategoryInfantry, kAtGun, false, 0},
        {"a defending mortar", kCategoryInfantry, kMortar, false, 1},
        {"an attacking mortar stays", kCategoryInfantry, kMortar, true, 0},
        {"a spotter", kCategoryInfantry, kObserver, false, 4},
        {"an armed tank", kCategoryVehicle, kSherman, false, 4},
        {"a pillbox stays", kCategoryVehicle, kPillbox, false, 0},
    };
    // The mortar is the one kind tested on both sides: role 1 for a defender, 0 for an attacker.
    for (const auto& c : cases) {
        PlannedBattle on;
        Unit* unit = on.add(c.category, c.type, kAmerican, 100.0f, 100.0f);
        EXPECT_EQ(aiRole(*unit, c.attacker), c.role) << c.what;
    }
    PlannedBattle on;
    Unit* stuck = on.add(kCategoryVehicle, kSherman, kAmerican, 100.0f, 100.0f);
    // The same tank has role 4 in the table above, so being immobilized alone brings it down to 0.
    stuck->immobilized = 1;
    EXPECT_EQ(aiRole(*stuck, false), 0) << "a tank that cannot move";
}

TEST(ComputerMoves, WhoWithdraws) {
    const struct {
        const char* what;
        bool forced;
        bool woods;
        int32_t waypoints;  ///< 1 means one Rotate To
        float suppression;
        bool withdraws;
    } cases[] = {
        {"in the open", false, false, 0, 0.0f, true},
        {"concealed and not forced", false, true, 0, 0.0f, false},
        {"concealed but forced", true, true, 0, 0.0f, true},
        {"one Rotate To is no order", false, false, 1, 0.0f, true},
        {"with a path", false, false, 2, 0.0f, false},
        {"broken", true, false, 0, 250.0f, false},
    };
    for (const auto& c : cases) {
        PlannedBattle on;
        // The index is the edge and the value the side that owns it: index 0 is the West and index
        // 2 the East.
        on.battle().edgeOwner = {1, kNoEdgeOwner, 0, kNoEdgeOwner};  // the Allies' edge is the West
        // Woods to the West, where the squad's own edge lies, give it somewhere to withdraw to.
        maptest::paintBox(*on.battle().battlefield, 60.0f, 0.0f, 140.0f, 400.0f, terrain::kWoods);
        if (c.woods) {
            maptest::paintBox(*on.battle().battlefield, 180.0f, 80.0f, 220.0f, 120.0f, terrain::kWoods);
        }
        Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f, 100.0f);
        squad->suppression = c.suppression;
        squad->waypointCount = c.waypoints;
        for (int32_t i = 0; i < c.waypoints; ++i) {
            // The given waypoints lie east of the squad, at x 250 and 260, while a withdrawal
            // leads west. That lets the check below tell an old order from a new one. A single
            // waypoint is made a Rotate To, two are made a real path.
            squad->waypoints[static_cast<size_t>(i)] = Waypoint{250.0f + 10.0f * i, 100.0f, 0.0f,
                                                                c.waypoints == 1 ? kMoveRotateTo : kMoveFast};
        }
        considerWithdrawal(*squad, c.forced);
        // Two signs are needed: a longer path shows a withdrawal from no orders, but one that
        // replaces the Rotate To with a single point leaves the count at 1 and shows only by lying
        // west of x 200.
        const bool withdrew = squad->waypointCount > c.waypoints ||
                              (squad->waypointCount > 0 && squad->waypoints[0].x < 200.0f);
        EXPECT_EQ(withdrew, c.withdraws) << c.what;
    }
    // A surrendered squad withdraws as one of the other side: toward the East, the Axis' edge.
    PlannedBattle on;
    on.battle().edgeOwner = {1, kNoEdgeOwner, 0, kNoEdgeOwner};
    // The woods now lie to the East, so the prisoner finds cover on the way to the edge of the
    // side it withdraws with.
    maptest::paintBox(*on.battle().battlefield, 260.0f, 0.0f, 340.0f, 400.0f, terrain::kWoods);
    auto* prisoner = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f, 100.0f));
    prisoner->surrendered = 1;
    // Kept for comparison: the withdrawal treats the squad as one of the other side, and that
    // change must not outlast the call.
    const uint8_t sideByte = prisoner->sideByte;
    considerWithdrawal(*prisoner, true);
    EXPECT_EQ(prisoner->sideByte, sideByte) << "its side is put back";
    ASSERT_GT(prisoner->waypointCount, 0);
    EXPECT_GT(prisoner->waypoints[static_cast<size_t>(prisoner->waypointCount - 1)].x, 200.0f);
}
