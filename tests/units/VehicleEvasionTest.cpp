// A vehicle's reaction to threats: who counts as a threat and how much, the search for a spot out of a
// threat's reach ahead and behind (over a reach the test decides), smoke, runs, and the look's own rules.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <functional>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/EscapeCandidate.h"
#include "units/VehicleEvasion.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kSherman;

// Nations and type rows are separate scales, so 0 and 6 each appear twice: init takes the row as
// its first argument and the nation as its second.
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kObserverTeam = unittest::kObserver;
constexpr int32_t kInfantryGun = 71;
constexpr int32_t kBazookaTeam = 20;
constexpr int32_t kPanther = 6;
constexpr int32_t kHalfTrack = 190;
constexpr int32_t kOpenTopped = 120;
constexpr int32_t kDischargerTank = 200;
constexpr int32_t kSmokeMortarTank = 201;
constexpr int32_t kCloseDefenceTank = 152;
constexpr float kX = 300.0f;
constexpr float kY = 300.0f;

/// The fake battle that records the smoke laid and the evasion flag, and computes a minute.
class EvasionBattle : public FakeUnitBattle {
public:
    // Uniform pavement makes the whole map alike to the searches, so an obstacle is there only
    // because a test painted it or parked a vehicle.
    EvasionBattle() : FakeUnitBattle(30, 30) {
        paint(0.0f, 0.0f, map.widthMetres - 1.0f, map.heightMetres - 1.0f, terrain::kPavement);
    }
    bool computingActionPhase() const override { return true; }
    bool evasionProbe() const override { return probe; }
    // Keeps the history as well as the present state, so that a test can tell one raise and one
    // lowering from a flag that was never touched or was set repeatedly.
    void setEvasionProbe(bool raised) override {
        probe = raised;
        probeSettings.push_back(raised);
    }
    void addSmokeCloud(float px, float py, float size) override { smoke.push_back({px, py, size}); }

    bool probe = false;
    std::vector<bool> probeSettings;
    std::vector<std::array<float, 3>> smoke;
};

/// A threat whose reach the test decides, and which notes whether the map's cache stood aside when asked.
template <class Kind>
class Oracle : public Kind {
public:
    // The answer comes from the test's own function, and the counters show how often and under
    // what conditions it was asked. The cast is unchecked, so an Oracle may be asked only while
    // the unit services in force are an EvasionBattle.
    bool isInRange(float px, float py, int32_t view) override {
        ++asked;
        askedDuringProbe += static_cast<const EvasionBattle&>(unitServices()).probe ? 1 : 0;
        lastView = view;
        return reaches(px, py);
    }
    // Reaches everywhere unless a test replaces it, so by default an escape search finds nothing.
    std::function<bool(float, float)> reaches = [](float, float) { return true; };
    int32_t asked = 0;
    int32_t askedDuringProbe = 0;
    int32_t lastView = -1;
};
using OracleThreat = Oracle<Vehicle>;
using OracleSquad = Oracle<InfantryUnit>;

class VehicleEvasion : public ::testing::Test {
protected:
    // The vehicle faces along +x (heading 0) with the threat 400 m ahead and 300 m to the side.
    // The add call places the threat first, and init then takes over the x and y it was given.
    VehicleEvasion() {
        v = battle.make<Vehicle>(kSherman, kAmerican, kX, kY);
        threat = battle.add(new OracleThreat(), kX + 400.0f, kY + 300.0f);
        threat->init(kPanther, kGerman, 2, threat->x, threat->y, 0.0f);
    }
    /// The threat reaches every point but those beyond the two lines across the vehicle's path: ahead past
    /// x = kX + ahead, behind before x = kX - behind (0: never).
    void reachEndsAt(float ahead, float behind) {
        threat->reaches = [=](float px, float) {
            return !((ahead > 0.0f && px > kX + ahead) || (behind > 0.0f && px < kX - behind));
        };
    }
    std::vector<int32_t> moveKinds() const {
        std::vector<int32_t> kinds;
        for (int32_t i = 0; i < v->waypointCount; ++i) {
            kinds.push_back(v->waypoints[static_cast<size_t>(i)].moveKind);
        }
        return kinds;
    }

    FixtureTables tables;
    EvasionBattle battle;
    Vehicle* v = nullptr;
    OracleThreat* threat = nullptr;
};

// A depth is finished before the next one begins, so the first find has the fewest legs. The
// straight leg is tried before the bending ones, which is why the find lies exactly on the line at
// 4 times 15 m.
TEST_F(VehicleEvasion, TheForwardSearchFindsTheNearestSpotOutOfReach) {
    reachEndsAt(50.0f, 0.0f);
    EscapeCandidate root(kX, kY, 0.0f);
    EscapeSearch search{*v, *threat};
    EscapeCandidate* find = searchEscape(root, search);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(search.depth, 4);  // 60 m straight on
    EXPECT_NEAR(find->x, kX + 60.0f, 1e-3f);
    EXPECT_NEAR(find->y, kY, 1e-3f);
    // Depth 1 asks once, depth 2 three times, depth 3 nine; depth 4 stops at its first child.
    EXPECT_EQ(search.reachTests, 1 + 3 + 9 + 1);
    EXPECT_EQ(threat->lastView, 1);

    // Out of reach nowhere: 7 depths of candidates, 1093 of them, then nothing.
    reachEndsAt(0.0f, 0.0f);
    EscapeCandidate other(kX, kY, 0.0f);
    EscapeSearch none{*v, *threat};
    EXPECT_EQ(searchEscape(other, none), nullptr);
    // A failed search leaves the depth at 0. Its tests add up to 1 + 3 + 9 + 27 + 81 + 243 + 729 =
    // 1093, since each candidate grows three children.
    EXPECT_EQ(none.depth, 0);
    EXPECT_EQ(none.reachTests, 1093);
    EXPECT_EQ(none.reachTests, EscapeCandidate::kMostInATree) << "the stock of freed children is a full tree";
}

TEST_F(VehicleEvasion, ImpassableCandidatesAreDroppedAndNeverGrow) {
    // A building across the straight path 20 m ahead: only the bending legs go on, and the find lies off
    // the straight line.
    battle.paint(kX + 48.0f, kY - 6.0f, kX + 72.0f, kY + 6.0f, terrain::kHeavyFloor);
    // Four legs cover 60 m at most and the reach ends only past 60 m, so five are needed. The
    // straight line's fifth point, at 75 m, would lie beyond the building, but it never comes to
    // be because its parent at 60 m was dropped.
    reachEndsAt(60.0f, 0.0f);
    EscapeCandidate root(kX, kY, 0.0f);
    EscapeSearch search{*v, *threat};
    EscapeCandidate* find = searchEscape(root, search);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(search.depth, 5);  // 60 m straight on is blocked
    EXPECT_GT(std::fabs(find->y - kY), 6.0f);
    EXPECT_GT(find->x, kX + 60.0f);
    // Following the parents back to the root checks the whole route and not just its end. The
    // forbidden box is 2 m wider than the building on each side.
    for (const EscapeCandidate* c = find; c != nullptr; c = c->parent) {
        EXPECT_FALSE(c->x >= kX + 46.0f && c->x <= kX + 74.0f && std::fabs(c->y - kY) <= 8.0f)
            << c->x << " " << c->y;
    }
    // A vehicle parked on the straight path is driven round the same way.
    EvasionBattle parked;
    Vehicle* tank = parked.make<Vehicle>(kSherman, kAmerican, kX, kY);
    // Standing 30 m ahead, it covers the second point of the straight line. The reach ends past 35
    // m, so a third leg is enough to get out, provided the route bends round the blocker.
    Vehicle* blocker = parked.make<Vehicle>(kPanther, kAmerican, kX + 30.0f, kY);
    auto* enemy = parked.add(new OracleThreat(), kX + 400.0f, kY + 300.0f);
    enemy->init(kPanther, kGerman, 2, enemy->x, enemy->y, 0.0f);
    enemy->reaches = [](float px, float) { return px <= kX + 35.0f; };
    EscapeCandidate around(kX, kY, 0.0f);
    EscapeSearch past{*tank, *enemy};
    EscapeCandidate* beside = searchEscape(around, past);
    ASSERT_NE(beside, nullptr);
    EXPECT_GT(std::fabs(beside->y - blocker->y), 3.0f);
    EXPECT_EQ(past.depth, 3);
    // The escape's own searches look out for it too.
    ASSERT_TRUE(tank->escapeFrom(*enemy, false, false, headingTo(enemy->x - kX, enemy->y - kY)));
    ASSERT_EQ(tank->waypointCount, 3);
    EXPECT_GT(std::fabs(tank->waypoints[2].y - blocker->y), 3.0f);

    // Off the map's edge nothing is passable.
    EscapeCandidate edge(2.0f, kY, std::numbers::pi_v<float>);
    EscapeCandidate* beyond = EscapeCandidate::make(edge, std::numbers::pi_v<float>);
    EXPECT_FALSE(beyond->isPassable(*v));
    beyond->destroy();
}

TEST_F(VehicleEvasion, TheEscapeTakesTheForwardOrBackwardFindByTheChoiceRule) {
    struct Case {
        const char* what;
        float ahead;
        float behind;
        float threatX;
        float threatY;
        bool facingHelps;
        int32_t moveKind;
        int32_t count;
    };
    // Limits of 20, 35 and 50 m mean finds of 2, 3 and 4 legs. When both ways offer one, ahead
    // wins even if it is one leg longer, 3 against 2, but not at 4 against 2. A threat in front,
    // or a facing that helps, makes the vehicle back off even over 4 legs when 2 would do ahead.
    const Case cases[] = {
        {"only ahead", 50.0f, 0.0f, kX, kY + 300.0f, false, kMoveFast, 4},
        {"only behind", 0.0f, 20.0f, kX, kY + 300.0f, false, kMoveReverse, 2},
        {"both, threat to the side", 20.0f, 50.0f, kX, kY + 300.0f, false, kMoveFast, 2},
        {"both, threat ahead", 20.0f, 50.0f, kX + 300.0f, kY + 100.0f, false, kMoveReverse, 4},
        {"both, ahead two deeper", 50.0f, 20.0f, kX, kY + 300.0f, false, kMoveReverse, 2},
        {"both, ahead one deeper", 35.0f, 20.0f, kX, kY + 300.0f, false, kMoveFast, 3},
        {"both, facing helps", 20.0f, 50.0f, kX, kY + 300.0f, true, kMoveReverse, 4},
    };
    for (const Case& c : cases) {
        EvasionBattle fresh;
        Vehicle* tank = fresh.make<Vehicle>(kSherman, kAmerican, kX, kY);
        auto* enemy = fresh.add(new OracleThreat(), c.threatX, c.threatY);
        enemy->init(kPanther, kGerman, 2, c.threatX, c.threatY, 0.0f);
        enemy->reaches = [&](float px, float) {
            return !((c.ahead > 0.0f && px > kX + c.ahead) || (c.behind > 0.0f && px < kX - c.behind));
        };
        tank->commandDelay = 4.0f;
        // A small forward speed shows whether the escape keeps the momentum: driving on ahead
        // leaves it as it is, while reversing has to start from a standstill.
        tank->speed = 0.2f;
        // This flag is static and stays raised after a case, so without the reset the check for 1
        // below would prove nothing from the second case on.
        Unit::snapshotFlag = 0;
        const float toThreat = headingTo(c.threatX - kX, c.threatY - kY);
        EXPECT_TRUE(tank->escapeFrom(*enemy, false, c.facingHelps, toThreat)) << c.what;
        ASSERT_EQ(tank->waypointCount, c.count) << c.what;
        for (int32_t i = 0; i < c.count; ++i) {
            const Waypoint& point = tank->waypoints[static_cast<size_t>(i)];
            EXPECT_EQ(point.moveKind, c.moveKind) << c.what << " " << i;
            // Only the last point of a route carries link state 1.
            EXPECT_EQ(point.linkState, i == c.count - 1 ? 1 : 0) << c.what << " " << i;
            // In driving order, one leg after the other.
            const float sign = c.moveKind == kMoveFast ? 1.0f : -1.0f;
            // Point i of a straight route lies 15 times i + 1 metres out, so the second is at 30 m
            // and has to be past 16 m. The slack leaves room for bending legs.
            EXPECT_GT(sign * (point.x - kX), 15.0f * static_cast<float>(i) + 1.0f) << c.what << " " << i;
        }
        EXPECT_EQ(tank->speed, c.moveKind == kMoveFast ? 0.2f : 0.0f) << c.what;
        EXPECT_EQ(tank->commandDelay, 0.0f);
        EXPECT_EQ(tank->heading, 0.0f);
        EXPECT_EQ(Unit::snapshotFlag, 1);
        // The flag is raised once and lowered once for the whole escape, and the next check shows
        // that no reach test fell outside that span.
        EXPECT_EQ(fresh.probeSettings, (std::vector<bool>{true, false})) << c.what;
        EXPECT_EQ(enemy->askedDuringProbe, enemy->asked) << c.what;
    }
}

// With the reach ending 50 m behind and never ahead, both cases find four legs to the rear.
// Backing toward the threat at 80 m brings it to 65, 50, 35 and 20 m, and the legs are planned
// anew. The threat 400 m to the side stays about as far away, and the route remains all reverse.
TEST_F(VehicleEvasion, AReverseRouteTowardTheThreatGetsItsLegsFromThePathRule) {
    // Behind the vehicle, 80 m off: the route backs straight at it, each point 15 m nearer.
    for (const auto& [threatX, threatY, replanned] :
         {std::tuple{kX - 80.0f, kY, true}, std::tuple{kX - 30.0f, kY + 400.0f, false}}) {
        EvasionBattle fresh;
        Vehicle* tank = fresh.make<Vehicle>(kSherman, kAmerican, kX, kY);
        auto* enemy = fresh.add(new OracleThreat(), threatX, threatY);
        enemy->init(kPanther, kGerman, 2, threatX, threatY, 0.0f);
        enemy->reaches = [](float px, float) { return px >= kX - 50.0f; };
        tank->escapeFrom(*enemy, false, false, headingTo(threatX - kX, threatY - kY));
        ASSERT_EQ(tank->waypointCount, 4);
        const bool allReverse = std::all_of(tank->waypoints.begin(), tank->waypoints.begin() + 4,
                                            [](const Waypoint& w) { return w.moveKind == kMoveReverse; });
        EXPECT_EQ(allReverse, !replanned) << threatX;
        if (replanned) {
            EXPECT_EQ(tank->waypoints[0].moveKind, kMoveFast);  // driven head-on at the threat
        }
    }
}

// The threat reaches everywhere, so no search finds a spot and only the plain run is left. It
// leads straight away from the threat along the vehicle's own axis and is ordered only if the
// caller says that the vehicle is too weak to hurt the threat.
TEST_F(VehicleEvasion, WithoutAFindItRunsFromAThreatItCannotHurt) {
    struct Case {
        const char* what;
        float threatX;
        float threatY;
        bool weak;
        float wallFrom;  // 0: none; else everything farther than this behind and ahead is blocked
        int32_t moveKind;  // 0: the escape fails
        float least;
        float most;
    };
    const Case cases[] = {
        {"threat in front: back", kX + 300.0f, kY, true, 0.0f, kMoveReverse, 80.0f, 120.0f},
        {"threat behind: ahead", kX - 300.0f, kY + 20.0f, true, 0.0f, kMoveFast, 80.0f, 120.0f},
        {"shortened by quarters", kX + 300.0f, kY, true, 50.0f, kMoveReverse, 37.5f, 50.0f},
        {"nowhere to go", kX + 300.0f, kY, true, 4.0f, 0, 0.0f, 0.0f},
        {"not weak", kX + 300.0f, kY, false, 0.0f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        for (int32_t seed = 0; seed < 6; ++seed) {
            // The length of the run is drawn at random, so the bounds are tried with several
            // seeds.
            seedRandom(seed);
            EvasionBattle fresh;
            if (c.wallFrom > 0.0f) {
                fresh.paint(0.0f, 0.0f, kX - c.wallFrom - 2.0f, fresh.map.heightMetres - 1.0f, terrain::kHeavyFloor);
                fresh.paint(kX + c.wallFrom + 2.0f, 0.0f, fresh.map.widthMetres - 1.0f, fresh.map.heightMetres - 1.0f,
                            terrain::kHeavyFloor);
            }
            Vehicle* tank = fresh.make<Vehicle>(kSherman, kAmerican, kX, kY);
            auto* enemy = fresh.add(new OracleThreat(), c.threatX, c.threatY);
            enemy->init(kPanther, kGerman, 2, c.threatX, c.threatY, 0.0f);
            tank->speed = c.moveKind == kMoveReverse ? 0.1f : -0.1f;  // the run turns the travel about
            tank->threatCountdown = 0;
            const bool ordered = tank->escapeFrom(*enemy, c.weak, false, headingTo(c.threatX - kX, c.threatY - kY));
            EXPECT_EQ(ordered, c.moveKind != 0) << c.what;
            if (c.moveKind == 0) {
                EXPECT_EQ(tank->waypointCount, 0) << c.what;
                // A failed escape sets a waiting time before the next reaction, from a later range
                // when the vehicle is weak. A run that was ordered leaves the countdown at 0, as
                // checked at the end.
                EXPECT_GE(tank->threatCountdown, c.weak ? 360 : 240) << c.what;
                EXPECT_LT(tank->threatCountdown, c.weak ? 600 : 480) << c.what;
                continue;
            }
            ASSERT_EQ(tank->waypointCount, 1) << c.what;
            const Waypoint& point = tank->waypoints[0];
            EXPECT_EQ(point.moveKind, c.moveKind) << c.what;
            EXPECT_EQ(point.linkState, 1);
            EXPECT_NEAR(point.y, kY, 1e-3f);
            const float run = std::fabs(point.x - kX);
            EXPECT_GE(run, c.least) << c.what;
            EXPECT_LT(run, c.most) << c.what;
            EXPECT_EQ(c.moveKind == kMoveFast ? point.x > kX : point.x < kX, true) << c.what;
            EXPECT_EQ(tank->speed, 0.0f) << c.what;
            EXPECT_EQ(tank->threatCountdown, 0);
        }
    }
}

// The vehicle counts as weak here too, yet the move it was ordered takes precedence over a run.
// Only the leg being driven is hurried; the second keeps its kind, and the route keeps both
// points.
TEST_F(VehicleEvasion, WithoutAFindAnOrderedMoveIsDrivenFast) {
    v->waypointCount = 2;
    v->waypoints[0].x = kX + 30.0f;
    v->waypoints[0].moveKind = 1;
    v->waypoints[1].x = kX + 60.0f;
    v->waypoints[1].moveKind = 1;
    EXPECT_TRUE(v->escapeFrom(*threat, true, false, 0.0f));
    EXPECT_EQ(v->waypoints[0].moveKind, kMoveFast);
    EXPECT_EQ(v->waypoints[1].moveKind, 1);
    EXPECT_EQ(v->waypoints[1].linkState, 1);
}

TEST_F(VehicleEvasion, SmokeByDevice) {
    // The hatches are shut already, so that only the discharge is heard.
    struct Case {
        int32_t type;
        int32_t least;  // smoke laid in 100 escapes
        int32_t most;
        float dx;  // where, from the vehicle; the threat lies due north, the turret looks west
        float dy;
    };
    // The bands are 12 either side of 40 and 70 in 100. The discharger lays its smoke on the
    // vehicle itself, the mortar 25 m out where the turret points, and the close defence weapon 10
    // m toward the threat.
    for (const Case c : {Case{kSherman, 0, 0, 0.0f, 0.0f}, Case{kDischargerTank, 28, 52, 0.0f, 0.0f},
                         Case{kSmokeMortarTank, 58, 82, -25.0f, 0.0f}, Case{kCloseDefenceTank, 58, 82, 0.0f, 10.0f}}) {
        EvasionBattle fresh;
        Vehicle* tank = fresh.make<Vehicle>(c.type, kAmerican, kX, kY);
        tank->turretAngle = 180.0f;
        tank->buttonedUp = 1;
        auto* enemy = fresh.add(new OracleThreat(), kX, kY + 300.0f);
        enemy->init(kPanther, kGerman, 2, kX, kY + 300.0f, 0.0f);
        enemy->reaches = [](float px, float) { return px < kX + 20.0f; };
        seedRandom(4);
        // Nothing moves between the calls, so the hundred escapes start from the same place and
        // the clouds can all be compared with one spot.
        for (int32_t i = 0; i < 100; ++i) {
            tank->escapeFrom(*enemy, false, false, 90.0f);
        }
        const auto laid = static_cast<int32_t>(fresh.smoke.size());
        EXPECT_GE(laid, c.least) << c.type;
        EXPECT_LE(laid, c.most) << c.type;
        for (const auto& cloud : fresh.smoke) {
            EXPECT_NEAR(cloud[0], kX + c.dx, 1e-3f) << c.type;
            EXPECT_NEAR(cloud[1], kY + c.dy, 1e-3f) << c.type;
            EXPECT_EQ(cloud[2], 0.0f);
        }
        EXPECT_EQ(fresh.eventsOfKind(kEventSound).empty(), laid == 0) << c.type;  // the discharge is heard
        // Never on the floor of a building.
        fresh.smoke.clear();
        // Only the spot where the smoke would land is built over. Even at a chance of 40 in 100,
        // twenty tries without a cloud would come about by luck less than once in ten thousand
        // times.
        fresh.paint(kX + c.dx - 1.0f, kY + c.dy - 1.0f, kX + c.dx + 1.0f, kY + c.dy + 1.0f, terrain::kHeavyFloor);
        for (int32_t i = 0; i < 20; ++i) {
            tank->escapeFrom(*enemy, false, false, 90.0f);
        }
        EXPECT_TRUE(fresh.smoke.empty()) << c.type;
    }
}

TEST_F(VehicleEvasion, AnEscapeClosesOpenHatchesForGood) {
    reachEndsAt(50.0f, 0.0f);
    ASSERT_EQ(v->buttonedUp, 0);
    // The count before the escape is subtracted by comparison, so sounds already queued by the
    // setup do not pass for the hatches.
    const size_t before = battle.eventsOfKind(kEventSound).size();
    v->escapeFrom(*threat, false, false, 0.0f);
    EXPECT_EQ(v->buttonedUp, 1);
    EXPECT_GT(battle.eventsOfKind(kEventSound).size(), before);  // the hatches are heard
    v->escapeFrom(*threat, false, false, 0.0f);
    EXPECT_EQ(v->buttonedUp, 1);
}

// The threat reaches up to 70 m ahead. A point counts only if it is both out of reach and no more
// than 100 m away, so 90 m will do while 110 and 120 m will not. Turning on the spot goes nowhere,
// whatever its point says.
TEST_F(VehicleEvasion, TheRouteLeavesReachByItsNextPointWithin100Metres) {
    threat->reaches = [](float px, float) { return px < kX + 70.0f; };
    struct Case {
        const char* what;
        std::vector<std::pair<float, int32_t>> points;  // x ahead of the vehicle, move kind
        bool leaves;
    };
    const Case cases[] = {
        {"no route", {}, false},
        {"first point out of reach", {{80.0f, 1}}, true},
        {"first point in reach", {{40.0f, 1}}, false},
        {"second point within 100 m out of reach", {{40.0f, 1}, {90.0f, 1}}, true},
        {"second point beyond 100 m", {{40.0f, 1}, {120.0f, 1}}, false},
        {"first point beyond 100 m", {{110.0f, 1}}, false},
        {"a turn on the spot", {{80.0f, kMoveRotateTo}}, false},
    };
    for (const Case& c : cases) {
        v->waypointCount = static_cast<int32_t>(c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            // The waypoint slots are reused from case to case, so they are cleared before the few
            // fields that matter are filled in.
            v->waypoints[i] = Waypoint{};
            v->waypoints[i].x = kX + c.points[i].first;
            v->waypoints[i].y = kY;
            v->waypoints[i].moveKind = c.points[i].second;
        }
        EXPECT_EQ(v->routeLeavesReach(*threat), c.leaves) << c.what;
    }
}

/// A threat's score comes from the unit core's own fire estimates: the cases compare scores with one another
/// rather than state them.
class ThreatScore : public VehicleEvasion {
protected:
    // The best position for the threat: 300 m off, facing the vehicle, fully identified and aiming
    // at it. The cases below take away one advantage at a time and compare.
    ThreatScore() {
        threat->setPosition(kX + 300.0f, kY);
        threat->heading = 180.0f;  // facing the vehicle
        threat->spottedLevel = 4;
        threat->target = v;
    }
    float score(Unit& u) {
        bool asSpotter = false;
        return scoreThreat(u, *v, asSpotter);
    }
};

TEST_F(ThreatScore, AnEnemyScoresOnlyWhenItIsSeenFreeAndHasALineOfFire) {
    const float plain = score(*threat);
    // The bare score has to be clearly above zero first, or the zeros expected below would say
    // nothing about their conditions.
    ASSERT_GT(plain, 0.05f);
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> undo;
    };
    // Each case breaks a single condition and then mends it for the next one. The building cannot
    // be taken away again, so it has to stay last.
    const Case cases[] = {
        {"seen but not identified", [&] { threat->spottedLevel = 2; }, [&] { threat->spottedLevel = 4; }},
        {"lost from sight", [&] { threat->contactLost = 1; }, [&] { threat->contactLost = 0; }},
        {"out of action", [&] { threat->active = 0; }, [&] { threat->active = 1; }},
        {"a friend", [&] { threat->sideByte = v->sideByte; }, [&] { threat->sideByte = 1; }},
        {"panicked", [&] { threat->suppression = 210.0f; }, [&] { threat->suppression = 0.0f; }},
        {"behind a building", [&] { battle.paint(kX + 140.0f, 0.0f, kX + 150.0f, 599.0f, terrain::kHeavyFloor); },
         [] {}},
    };
    for (const Case& c : cases) {
        c.set();
        threat->lastMovedTick = ++battle.time;  // what the cache holds of the line is old now
        EXPECT_EQ(score(*threat), 0.0f) << c.what;
        c.undo();
    }
    EXPECT_EQ(score(*v), 0.0f);
}

TEST_F(ThreatScore, AWeaponFacingAwayThreatensLess) {
    const float facing = score(*threat);
    ASSERT_GT(facing, 0.0f);
    struct Case {
        float away;
        float factor;
    };
    // The factor falls in steps as the weapon points farther away and is the same to either side,
    // as 160 and -160 show. At 160 the heading becomes 340 before wrapping, and the score is 0.3
    // of the full one.
    for (const Case c : {Case{50.0f, 1.0f}, Case{70.0f, 0.8f}, Case{100.0f, 0.6f}, Case{130.0f, 0.4f},
                         Case{160.0f, 0.3f}, Case{-160.0f, 0.3f}}) {
        threat->heading = wrapDegrees(180.0f + c.away);
        EXPECT_NEAR(score(*threat), facing * c.factor, facing * 1e-4f) << c.away;
    }
    threat->heading = 180.0f;
    // Facing the vehicle again, so that the 0.6 is due to the missing target alone.
    threat->target = nullptr;
    EXPECT_NEAR(score(*threat), facing * 0.6f, facing * 1e-4f);  // another target
}

TEST_F(ThreatScore, InfantryNoticesAButtonedUpVehicleOnlyByChance) {
    struct Case {
        int32_t type;
        bool targetsIt;
        int32_t percent;
    };
    for (const Case c : {Case{kRifleSquad, true, 33}, Case{kInfantryGun, true, 70},
                         Case{kInfantryGun, false, 50}}) {
        EvasionBattle fresh;
        Vehicle* jeep = fresh.make<Vehicle>(unittest::kJeep, kAmerican, kX, kY);
        auto* squad = fresh.make<InfantryUnit>(c.type, kGerman, kX + 200.0f, kY);
        squad->heading = 180.0f;
        squad->spottedLevel = 4;
        squad->target = c.targetsIt ? jeep : nullptr;
        bool asSpotter = false;
        // The open vehicle is scored first to show that the squad is a threat at all. From then on
        // a zero can only mean that it was not noticed.
        ASSERT_GT(scoreThreat(*squad, *jeep, asSpotter), 0.0f);  // open: always noticed
        jeep->buttonedUp = 1;
        int32_t noticed = 0;
        seedRandom(8);
        for (int32_t i = 0; i < 400; ++i) {
            noticed += scoreThreat(*squad, *jeep, asSpotter) > 0.0f ? 1 : 0;
        }
        // Of 400 looks a quarter of the count is the percentage. For 33 percent that is about 132
        // noticed, and the tolerance of 7 points admits 104 to 160.
        EXPECT_NEAR(noticed / 4.0f, static_cast<float>(c.percent), 7.0f) << c.type << " " << c.targetsIt;
    }
}

TEST_F(ThreatScore, AMachineGunNearAHalfTrackIsAThreatOfOne) {
    // The score is exactly 1 or nothing rather than an estimate: 200 m is near enough for the
    // machine guns, 420 m is not.
    for (const auto& [distance, expected] : {std::pair{200.0f, 1.0f}, std::pair{420.0f, 0.0f}}) {
        EvasionBattle fresh;
        Vehicle* carrier = fresh.make<Vehicle>(kHalfTrack, kAmerican, kX, kY);
        Vehicle* gunner = fresh.make<Vehicle>(kSherman, kGerman, kX + distance, kY);
        gunner->heading = 180.0f;
        gunner->spottedLevel = 4;
        gunner->rounds.fill(0);  // its gun is empty: only the machine guns are left
        ASSERT_TRUE(gunner->hasMachineGunReady(false));
        bool asSpotter = false;
        EXPECT_EQ(scoreThreat(*gunner, *carrier, asSpotter), expected) << distance;
    }
}

/// An American open-topped vehicle spotted by a German artillery observer 200 m off, whose barrage falls
/// 30 m from it now.
class SpotterThreat : public VehicleEvasion {
protected:
    SpotterThreat() {
        target = battle.make<Vehicle>(kOpenTopped, kAmerican, kX, kY + 100.0f);
        target->spottedLevel = 2;
        spotter = battle.make<InfantryUnit>(kObserverTeam, kGerman, kX + 200.0f, kY + 100.0f);
        spotter->areaFire = 1;
        // The barrage lies 30 m off and its next shot is due at once. Both matter, as the cases
        // below show that 60 m or a wait of 4 is enough to keep the vehicle where it is.
        spotter->areaX = target->x + 30.0f;
        spotter->areaY = target->y;
        spotter->timeToNextShot = 0.0f;
        threat->active = 0;  // the tank of the fixture plays no part
    }
    /// Looks at 40 seeds; the number of looks after which the vehicle drove off.
    int32_t drives() {
        int32_t count = 0;
        for (int32_t seed = 0; seed < 40; ++seed) {
            seedRandom(seed);
            // The route of the last seed has to go, or it would be counted again as a new drive.
            target->waypointCount = 0;
            target->evadeThreats();
            count += target->waypointCount > 0 ? 1 : 0;
        }
        return count;
    }

    Vehicle* target = nullptr;
    InfantryUnit* spotter = nullptr;
};

TEST_F(SpotterThreat, ABarrageNearAnOpenVehicleSendsIt20MetresOff) {
    ASSERT_TRUE(spotter->isArtillerySpotter());
    bool asSpotter = false;
    // The fixed score comes with asSpotter set, which tells the caller that the danger is the
    // barrage and not the spotter's own weapons.
    EXPECT_EQ(scoreThreat(*spotter, *target, asSpotter), 0.25f);
    EXPECT_TRUE(asSpotter);
    int32_t count = 0;
    for (int32_t seed = 0; seed < 40; ++seed) {
        seedRandom(seed);
        target->waypointCount = 0;
        target->evadeThreats();
        if (target->waypointCount == 0) {
            continue;
        }
        ++count;
        ASSERT_EQ(target->waypointCount, 1);
        const Waypoint& point = target->waypoints[0];
        EXPECT_EQ(point.moveKind, kMoveFast);
        // The drive is always 20 m long and at most 30 degrees off by the vehicle's own bearing,
        // so it is a short dash and not a search for cover.
        EXPECT_NEAR(target->distanceToPoint(point.x, point.y), 20.0f, 1e-3f);
        EXPECT_LE(target->bearingOfPoint(point.x, point.y, false, true), 30.0f + 1e-3f);
    }
    // A look reacts three times in four.
    EXPECT_GE(count, 22);
    EXPECT_LE(count, 38);
}

TEST_F(SpotterThreat, NoDriveOffWithoutEveryCondition) {
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"spotted below level 2", [&] { target->spottedLevel = 1; }},
        {"barrage 60 m off", [&] { spotter->areaX = target->x + 60.0f; }},
        {"barrage still to come", [&] { spotter->timeToNextShot = 4.0f; }},
        {"no area fire", [&] { spotter->areaFire = 0; }},
    };
    for (const Case& c : cases) {
        // Kept before the case changes anything. Afterwards all four values are put back,
        // whichever of them the case touched.
        const float keptX = spotter->areaX;
        c.set();
        EXPECT_EQ(drives(), 0) << c.what;
        target->spottedLevel = 2;
        spotter->areaX = keptX;
        spotter->timeToNextShot = 0.0f;
        spotter->areaFire = 1;
    }
    // A roofed vehicle fears no barrage.
    Vehicle* roofed = battle.make<Vehicle>(kSherman, kAmerican, kX - 30.0f, kY + 100.0f);
    // The barrage now falls right on the roofed vehicle, since areaY already matches its y. If it
    // stays even so, the distance cannot be the reason.
    spotter->areaX = roofed->x;
    roofed->spottedLevel = 2;
    seedRandom(1);
    for (int32_t i = 0; i < 20; ++i) {
        roofed->evadeThreats();
    }
    EXPECT_EQ(roofed->waypointCount, 0);
}

TEST_F(SpotterThreat, ButtonedUpItLooksHalfAsOften) {
    const int32_t open = drives();
    target->buttonedUp = 1;
    const int32_t closed = drives();
    EXPECT_EQ(target->buttonedUp, 1);
    EXPECT_GT(open, 0);
    // With 30 drives while open, about 15 are expected with the hatches shut, and the tolerance of
    // a quarter admits 7.5 to 22.5.
    EXPECT_NEAR(static_cast<float>(closed), open / 2.0f, open / 4.0f);
}

TEST_F(VehicleEvasion, AStandingVehicleOnABurningTileFleesAtEveryLook) {
    battle.map.setTileFire(kX, kY, false);
    ASSERT_TRUE(battle.map.fireAt(kX, kY, nullptr));
    v->spottedLevel = 0;  // no threat reaction: the fire alone
    v->evadeThreats();
    ASSERT_EQ(v->waypointCount, 1);
    EXPECT_GT(v->distanceToPoint(v->waypoints[0].x, v->waypoints[0].y), 1.0f);
    // Moving, it is already on its way.
    v->waypointCount = 0;
    // The route is cleared again, so a new one could only come from this look. The tile still
    // burns, and the speed alone holds the vehicle back.
    v->speed = 0.3f;
    v->evadeThreats();
    EXPECT_EQ(v->waypointCount, 0);
}

/// The fixture's Sherman with an empty gun against a bazooka team 100 m east that targets it: outmatched.
class Outmatched : public VehicleEvasion {
protected:
    Outmatched() {
        threat->active = 0;  // the fixture's tank plays no part
        bazooka = battle.make<OracleSquad>(kBazookaTeam, kGerman, kX + 100.0f, kY);
        bazooka->heading = 180.0f;
        bazooka->spottedLevel = 4;
        bazooka->target = v;
        // The reach ends 50 m ahead of the vehicle, so the way out is four legs of 15 m, the count
        // that the first test expects.
        bazooka->reaches = [](float px, float) { return px <= kX + 50.0f; };
        v->spottedLevel = 4;
        v->rounds.fill(0);
    }
    /// Looks at 60 seeds, each from the orders given; how many of them fled. Buttoned up for the look, the
    /// vehicle notices the bazooka only a third of the time.
    int32_t escapes(const std::function<void()>& orders) {
        int32_t fled = 0;
        for (int32_t seed = 0; seed < 60; ++seed) {
            seedRandom(seed);
            orders();
            // The hatches serve as the sign of an escape: a look that does not flee leaves them
            // open again, while an escape shuts them for good. They must be open at the start or
            // the last seed's escape would be counted once more.
            v->buttonedUp = 0;
            v->evadeThreats();
            fled += v->buttonedUp != 0 ? 1 : 0;
        }
        return fled;
    }

    OracleSquad* bazooka = nullptr;
};

TEST_F(Outmatched, ItFleesWithItsHatchesShutButNeverFromItsOrderedTarget) {
    bool asSpotter = false;
    ASSERT_GE(scoreThreat(*bazooka, *v, asSpotter), 0.6f);
    const auto noOrders = [&] { v->waypointCount = 0; };
    EXPECT_GT(escapes(noOrders), 0);
    // An escape leaves a route out of reach, and the hatches closed although the look restores them.
    seedRandom(0);
    v->buttonedUp = 0;
    // Not every look notices the bazooka, so it looks again until the first escape and stops
    // there, keeping that route for the checks below.
    for (int32_t i = 0; i < 60 && v->buttonedUp == 0; ++i) {
        v->waypointCount = 0;
        v->evadeThreats();
    }
    ASSERT_EQ(v->waypointCount, 4);
    EXPECT_EQ(v->waypoints[3].moveKind, kMoveFast);
    EXPECT_EQ(v->buttonedUp, 1);

    // Its ordered target: it turns to face it instead.
    v->orderedTarget = bazooka;
    int32_t turns = 0;
    for (int32_t seed = 0; seed < 60; ++seed) {
        seedRandom(seed);
        v->waypointCount = 0;
        v->buttonedUp = 0;
        v->evadeThreats();
        EXPECT_EQ(v->buttonedUp, 0);
        if (v->waypointCount > 0) {
            ++turns;
            ASSERT_EQ(v->waypointCount, 1);
            EXPECT_EQ(v->waypoints[0].moveKind, kMoveRotateTo);
            EXPECT_NEAR(v->waypoints[0].x, bazooka->x, 1e-3f);
        }
    }
    // At least one look must have led to a turn; otherwise the checks inside the loop could pass
    // without ever having run.
    EXPECT_GT(turns, 0);
}

TEST_F(Outmatched, FastOrReverseOrdersAreNeverChanged) {
    // Kind 1 is the control: under the same threat that order does give way to an escape, so the
    // zero for the fast and reverse kinds is due to the kind of move alone.
    for (const int32_t kind : std::array<int32_t, 3>{kMoveFast, kMoveReverse, 1}) {
        const auto orders = [&] {
            v->waypointCount = 1;
            v->waypoints[0] = Waypoint{};
            v->waypoints[0].x = kX + 30.0f;
            v->waypoints[0].y = kY;
            v->waypoints[0].moveKind = kind;
        };
        const int32_t fled = escapes(orders);
        if (kind == 1) {
            EXPECT_GT(fled, 0);
        } else {
            EXPECT_EQ(fled, 0) << kind;
            // The order is still the one given before the last look, with neither its length nor
            // its kind changed.
            EXPECT_EQ(v->waypointCount, 1);
            EXPECT_EQ(v->waypoints[0].moveKind, kind);
        }
    }
}

}  // namespace
