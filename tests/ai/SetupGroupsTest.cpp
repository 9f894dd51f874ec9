// The deployment's groups: the defender's flanks kind by kind, the attacker's hold and merged groups, the
// objectives by distance, and platoons kept together with their headquarters.
#include "PlanFixtures.h"

#include <cmath>

#include "ai/ComputerSetup.h"
#include "ai/ObjectiveGroup.h"
#include "app/toolkit/Random.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"

using namespace aitest;

namespace {

constexpr int32_t kAxis = 0;
constexpr int32_t kAllies = 1;
constexpr int32_t kCompanyHq = 2;

/// A 1000 m square map for the Allies (side 1), who hold the West edge: their front runs along y.
struct GroupsBattle {
    // The 50 by 50 tiles are 20 m each, and edgeOwner runs West, North, East, South. Flags and
    // zones are cleared so that only what a test adds or paints counts. The empty ForceGroups must
    // be created here because groups() dereferences the pointer without a check.
    explicit GroupsBattle(int32_t attacker = kAllies) : on(50, 50) {
        battle().edgeOwner = {kAllies, kNoEdgeOwner, kAxis, kNoEdgeOwner};
        battle().attacker = attacker;
        battle().flags.clear(true);
        battle().computerGroups[kAllies] = std::make_unique<ForceGroups>();
        clearZones(map());
    }
    Battle& battle() { return on.battle(); }
    Battlefield& map() { return *on.battle().battlefield; }
    PlanContext context() { return on.context(kAllies); }
    ForceGroups& groups() { return *battle().computerGroups[kAllies]; }
    Unit* squad(float x, float y) { return on.add(kCategoryInfantry, kRifleSquad, kAmerican, x, y); }
    /// The side's objectives: one on a flag at each point, and nothing of the computer's own.
    void objectivesAt(const std::vector<std::array<float, 2>>& points) {
        // An objective's index is its point's place in the list, which the tests rely on when they
        // expect group numbers. The battle's flag list and the objective group share one flag
        // pointer. A second call would replace the objectives but leave the earlier flags in the
        // battle.
        auto objectives = std::make_unique<ObjectiveGroups>();
        for (const auto& p : points) {
            auto* flag = new VictoryFlag(p[0], p[1], kLargeFlag);
            battle().flags.append(flag);
            objectives->push_back(std::make_unique<ObjectiveGroup>(flag));
        }
        computerMemory(battle()).objectives[kAllies] = std::move(objectives);
    }
    // Compares pointers and gives the index of the first group that lists the unit, or -1 when
    // none does. The index stays meaningful only while the groups keep their order.
    int32_t groupOf(const Unit* u) {
        for (size_t g = 0; g < groups().size(); ++g) {
            const auto& units = groups()[g].units;
            if (std::find(units.begin(), units.end(), u) != units.end()) {
                return static_cast<int32_t>(g);
            }
        }
        return -1;
    }
    PlannedBattle on;
};

// Sets the ownHeadquarters link alone; the commander and the group membership stay as they were.
// The cast is unchecked, so the first argument must really be an InfantryUnit.
void setHeadquarters(Unit* squad, Unit* headquarters) {
    static_cast<InfantryUnit*>(squad)->ownHeadquarters = headquarters;
}

}  // namespace

// The limits 333 and 667 are the thirds of the 1000 m front. By order of y the two lowest units go
// to group 1 and the two highest to group 0, while positions 2 and 3, counted from 0, depend on
// their own y. With three groups the low flank of 100 to 320 gives up 320 and the high flank gives
// up 900, both to group 2.
TEST(SetupGroups, TheDefendersFlanksSplitAlongTheFront) {
    const struct {
        std::array<float, 6> ys;
        int32_t groupCount;
        std::array<int32_t, 6> group;  ///< by the units' order of y
    } cases[] = {
        {{100, 200, 300, 320, 900, 950}, 2, {1, 1, 1, 1, 0, 0}},  // positions 2 and 3 low
        {{100, 200, 600, 700, 900, 950}, 2, {1, 1, 1, 0, 0, 0}},  // 2 below 667, 3 not below 333
        {{100, 200, 700, 800, 900, 950}, 2, {1, 1, 0, 0, 0, 0}},  // 2 not below 667
        {{100, 200, 300, 320, 900, 950}, 1, {0, 0, 0, 0, 0, 0}},  // one group takes both flanks
        {{100, 200, 300, 320, 900, 950}, 3, {1, 1, 1, 2, 2, 0}},  // a third of each flank to the centre
    };
    for (const auto& k : cases) {
        GroupsBattle s(kAxis);
        std::vector<Unit*> candidates;
        // Made out of order: the flanks go by y, not by the list.
        for (const size_t i : {3u, 0u, 5u, 1u, 4u, 2u}) {
            // In the first case the units enter as y 320, 100, 950, 200, 900, 300. All of them
            // share x 500, so only y can part them.
            candidates.push_back(s.squad(500.0f, k.ys[i]));
        }
        Unit* other = s.on.add(kCategoryVehicle, kSherman, kAmerican, 10.0f, 10.0f);
        candidates.push_back(other);
        for (int32_t g = 0; g < k.groupCount; ++g) {
            s.groups().emplace_back();
        }
        // The pointers are collected only after the last group has been added, because growing the
        // container could move its elements and leave earlier pointers dangling.
        std::vector<ForceGroup*> groups;
        for (ForceGroup& g : s.groups()) {
            groups.push_back(&g);
        }
        PlanContext c = s.context();
        // Kind 6 is a squad without a headquarters, which fits all six squads and not the tank.
        // Units handed out are erased from the candidates, so a later call for another kind cannot
        // give them out twice.
        distributeUnitsOfKind(c, candidates, groups, 6);
        ASSERT_EQ(candidates, std::vector<Unit*>{other}) << "only the kind leaves the candidates";
        for (size_t i = 0; i < 6; ++i) {
            const Unit* u = nullptr;
            // Units are found again by exact y, which works because the distribution does not move
            // them and the six values differ. If none matched, u would stay null, groupOf would
            // return -1 and the expectation would fail.
            for (int32_t j = 0; j < s.battle().units.count(); ++j) {
                Unit* v = s.battle().units.get<Unit>(j);
                u = v->category == kCategoryInfantry && v->y == k.ys[i] ? v : u;
            }
            EXPECT_EQ(s.groupOf(u), k.group[i]) << k.groupCount << " groups, y " << k.ys[i];
        }
    }
}

TEST(SetupGroups, SquadsFollowTheirHeadquartersGroupOrJoinNone) {
    GroupsBattle s(kAxis);
    Unit* hq = s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 100.0f);
    Unit* lost = s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 100.0f);
    // Both squads stand far from both headquarters, so a group chosen by distance could not
    // explain the result; only the ownHeadquarters link can.
    Unit* follows = s.squad(900.0f, 900.0f);
    Unit* alone = s.squad(900.0f, 900.0f);
    setHeadquarters(follows, hq);
    setHeadquarters(alone, lost);
    // The headquarters goes into group 1 while group 0 stays empty, so a squad that merely fell
    // into the first group would be noticed. The resize comes before the pointers to the groups
    // are taken.
    s.groups().resize(2);
    s.groups()[1].units.push_back(hq);
    std::vector<ForceGroup*> groups{&s.groups()[0], &s.groups()[1]};
    std::vector<Unit*> candidates{follows, alone, lost};
    PlanContext c = s.context();
    // Kind 1 is a squad that has a headquarters. The squad named alone leaves the candidates too,
    // although no group receives it; lost is itself a headquarters, is not of this kind and stays.
    distributeUnitsOfKind(c, candidates, groups, 1);
    EXPECT_EQ(candidates, std::vector<Unit*>{lost});
    EXPECT_EQ(s.groupOf(follows), 1);
    EXPECT_EQ(s.groupOf(alone), -1) << "its headquarters is in no group";
}

TEST(SetupGroups, EachUnitFallsToTheFirstKindThatTakesIt) {
    GroupsBattle s(kAxis);
    Unit* hq = s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 100.0f);
    Unit* squad = s.squad(100.0f, 100.0f);
    // This link decides two rows of the table: it makes hq a headquarters with a squad, kind 0,
    // and squad one of kind 1. The same platoon headquarters type without a squad falls to kind 5.
    setHeadquarters(squad, hq);
    const struct {
        Unit* unit;
        int32_t kind;
        const char* what;
    } cases[] = {
        {hq, 0, "a platoon headquarters with its squad"},
        {squad, 1, "a squad of a headquarters"},
        {s.on.add(kCategoryVehicle, kSherman, kAmerican, 0, 0), 2, "armour with a gun"},
        {s.on.add(kCategoryVehicle, kJeep, kAmerican, 0, 0), 4, "a vehicle"},
        {s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 0, 0), 5, "a headquarters without squads"},
        {s.on.add(kCategoryInfantry, kCompanyHq, kAmerican, 0, 0), 5, "a company headquarters"},
        {s.squad(0, 0), 6, "a squad of no headquarters"},
        {s.on.add(kCategoryInfantry, kMortar, kAmerican, 0, 0), 9, "a mortar (weapon class 4)"},
        {s.on.add(kCategoryInfantry, kObserver, kAmerican, 0, 0), 10, "an observer (weapon class 5)"},
    };
    PlanContext c = s.context();
    for (const auto& k : cases) {
        int32_t first = 0;
        // Kinds are tried upwards from 0, so a result of 4 for the jeep also proves that kinds 0
        // to 3 refused it. The loop has no upper bound, so every row must hold a unit that some
        // kind takes.
        while (!isOfDistributionKind(c, *k.unit, first)) {
            ++first;
        }
        EXPECT_EQ(first, k.kind) << k.what;
    }
}

TEST(SetupGroups, MergedGroupsAttackTheOneObjectiveOrWaitInReserve) {
    const struct {
        std::vector<std::array<float, 2>> flags;
        size_t groups;
        int32_t state;
    } cases[] = {
        {{}, 1, kGroupReserve},
        {{{500.0f, 500.0f}}, 1, kGroupAttack},
        {{{100.0f, 500.0f}, {500.0f, 500.0f}, {900.0f, 500.0f}}, 2, kGroupReserve},
    };
    for (const auto& k : cases) {
        GroupsBattle s;
        s.objectivesAt(k.flags);
        PlanContext c = s.context();
        std::vector<ForceGroup> groups;
        for (const float x : {100.0f, 130.0f, 600.0f, 900.0f}) {
            ForceGroup g;
            g.units.push_back(s.squad(x, 300.0f));
            // The centre is set by hand to the position of the group's only squad, so that the
            // distances between centres are known: 30, 470 and 300 m between neighbours.
            g.centreX = x;
            g.centreY = 300.0f;
            groups.push_back(std::move(g));
        }
        mergeNearestGroups(c, groups);
        ASSERT_EQ(groups.size(), k.groups) << k.flags.size() << " objectives";
        // The units are counted over all remaining groups, since merging must carry every squad
        // along: four groups of one squad each still have to add up to four.
        size_t units = 0;
        for (const ForceGroup& g : groups) {
            EXPECT_EQ(g.state, k.state);
            units += g.units.size();
        }
        EXPECT_EQ(units, 4u);
        if (k.groups == 2) {
            // The nearest pair first, 100 and 130; then 600 and 900 (300 m apart) before 115 and 600.
            EXPECT_EQ(groups[0].units.size(), 2u);
            // Both merges join groups of one squad each, so 115 and 750 are the plain midpoints
            // and would be the same if the centres were weighted by the number of units.
            EXPECT_NEAR(groups[0].centreX, 115.0f, 0.01f);
            EXPECT_NEAR(groups[1].centreX, 750.0f, 0.01f);
        }
    }
}

TEST(SetupGroups, ObjectivesByDistanceAndTheHoldGroupsFilledToTheirNeed) {
    GroupsBattle s;
    s.objectivesAt({{500.0f, 150.0f}, {500.0f, 800.0f}});
    PlanContext c = s.context();
    // From y 900 the objectives at 150 and 800 are 750 m and 100 m away, so index 1 comes first;
    // from y 100 they are 50 m and 700 m away and the order turns round.
    EXPECT_EQ(objectiveGroupsByDistance(c, 500.0f, 900.0f), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(objectiveGroupsByDistance(c, 500.0f, 100.0f), (std::vector<int32_t>{0, 1}));
    float d = 0.0f;
    EXPECT_EQ(nearestObjectiveGroup(c, 500.0f, 100.0f, &d), 0);
    EXPECT_NEAR(d, 50.0f, 0.01f);

    // Able count 10, share 0.5: a need of 3 (10 x 0.5 x 0.5 + 0.99), half of it 2.
    paintZone(s.map(), 0, 0, 49, 9, 1);
    (*objectivesOf(s.battle(), kAllies))[0]->valueShare = 0.5f;
    (*objectivesOf(s.battle(), kAllies))[1]->valueShare = 0.5f;
    // Five squads are offered for a need of three, so two must remain. All start at kLiftedX,
    // which lets a unit that was never placed be told from a placed one.
    std::vector<Unit*> units;
    for (int32_t i = 0; i < 5; ++i) {
        units.push_back(s.squad(kLiftedX, 100.0f));
        units.back()->setupZone = 1;
    }
    SightGrid grid;
    grid.allocate(s.map());
    seedRandom(4);
    // Zone 1 covers y 0 to 200, so the objective at y 150 lies inside it and the one at y 800 is
    // 600 m beyond its border. Squads that are placed leave the units list; the rest stay in it
    // for other uses.
    fillObjectiveGroups(c, 10, {0, 1}, units, grid);
    EXPECT_EQ(units.size(), 2u) << "the far objective has no zone tile in reach";
    ForceGroup* hold = nullptr;
    (*objectivesOf(s.battle(), kAllies))[0]->holdGroupFilled(c, 0, 10, &hold, nullptr);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->state, kGroupHold);
    ASSERT_EQ(hold->units.size(), 3u);
    for (const Unit* u : hold->units) {
        // The reach of a rifle squad is 100 m. The 15 m on top allow for the point inside the
        // tile, which can lie 9 m from the tile's centre on each axis, or 12.7 m diagonally.
        EXPECT_LT(std::hypot(u->x - 500.0f, u->y - 150.0f), 100.0f + 15.0f);
    }
    EXPECT_EQ(units[0]->x, kLiftedX) << "an unplaced unit stays lifted";
}

TEST(SetupGroups, ASquadAndAHeadquartersGroupExchangePlacesAndGroups) {
    GroupsBattle s;
    Unit* hq = s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 100.0f, 100.0f);
    Unit* otherHq = s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 900.0f, 900.0f);
    Unit* partner = s.squad(110.0f, 100.0f);
    Unit* squad = s.squad(600.0f, 600.0f);
    setHeadquarters(squad, hq);
    setHeadquarters(partner, otherHq);
    // All four units get the same setup zone, so a difference of zones cannot stand in the way of
    // the exchange.
    for (Unit* u : {hq, otherHq, partner, squad}) {
        u->setupZone = 1;
    }
    s.groups().resize(2);
    s.groups()[0].units = {squad};
    s.groups()[1].units = {hq, partner};
    PlanContext c = s.context();
    // The squad at 600, 600 in group 0 belongs to the headquarters in group 1, where partner, a
    // squad of another headquarters, holds a place. The two trade both position and group, so each
    // group keeps its size.
    joinSquadsToHeadquarters(c, {squad, partner, hq});
    EXPECT_EQ(squad->x, 110.0f);
    EXPECT_EQ(partner->x, 600.0f);
    EXPECT_EQ(s.groupOf(squad), 1) << "with its headquarters";
    EXPECT_EQ(s.groupOf(partner), 0);
    EXPECT_EQ(static_cast<InfantryUnit*>(squad)->commander, hq);

    // A squad in no group is left alone.
    Unit* stray = s.squad(700.0f, 700.0f);
    // The stray has the same zone and a headquarters that is in a group, so its own lack of a
    // group is the only thing that sets it apart from the squad moved above.
    stray->setupZone = 1;
    setHeadquarters(stray, hq);
    joinSquadsToHeadquarters(c, {stray});
    EXPECT_EQ(stray->x, 700.0f);
}

TEST(SetupGroups, PlatoonsGatherByLetterAroundTheirFirstSquad) {
    GroupsBattle s;
    paintZone(s.map(), 0, 0, 49, 49, 1);
    const auto named = [&](float x, int32_t letter, int32_t number) {
        Unit* u = s.squad(x, 100.0f);
        // The platoon letter is the high byte and the number within the platoon the low byte: a1
        // is 257, a2 is 258, b1 is 513 and b2 is 514. Letters must stay below 128 to fit the
        // signed 16 bits.
        u->designation = static_cast<int16_t>(letter * 256 + number);
        u->setupZone = 1;
        return u;
    };
    Unit* a1 = named(100.0f, 1, 1);
    Unit* b1 = named(130.0f, 2, 1);
    Unit* a2 = named(500.0f, 1, 2);
    Unit* b2 = named(530.0f, 2, 2);
    PlanContext c = s.context();
    // No new positions are made: a2 and b1 trade 500 and 130, so the same four places are occupied
    // afterwards, and the first squad of platoon 1 does not move.
    gatherPlatoons(c);
    EXPECT_EQ(a1->x, 100.0f);
    EXPECT_EQ(a2->x, 130.0f) << "the second of platoon 1 beside its first";
    EXPECT_EQ(b1->x, 500.0f);
    EXPECT_EQ(b2->x, 530.0f);
}

TEST(SetupGroups, APlatoonHeadquartersGoesNearItsCentralSquadOrBackWhereItWas) {
    GroupsBattle s;
    paintZone(s.map(), 0, 0, 49, 9, 1);
    // The woods cover the whole painted zone, so cover can be had wherever the headquarters tries
    // to stand. The box ends 2 m short of 1000 and 200 and so stays within tiles 0 to 49 and 0 to
    // 9.
    maptest::paintBox(s.map(), 0.0f, 0.0f, 998.0f, 198.0f, terrain::kWoods);
    Unit* hq = s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, 900.0f, 100.0f);
    hq->setupZone = 1;
    std::vector<Unit*> platoon{s.squad(300.0f, 100.0f), s.squad(340.0f, 100.0f), s.squad(380.0f, 100.0f)};
    for (Unit* u : platoon) {
        setHeadquarters(u, hq);
    }
    SightGrid grid;
    grid.allocate(s.map());
    PlanContext c = s.context();
    seedRandom(6);
    // The result is false in all three calls here, whether the headquarters was placed or went
    // back, so the position has to show what happened. It starts at x 900, far from the squads
    // around 340, and so must have moved.
    EXPECT_FALSE(placePlatoonHeadquarters(c, *hq, grid));
    EXPECT_LT(std::hypot(hq->x - 340.0f, hq->y - 100.0f), 30.0f + 43.0f) << "around the middle squad";
    EXPECT_TRUE(s.map().coverAt(hq->x, hq->y, true));

    // A platoon out of the headquarters' zone: every try fails and it goes back.
    for (Unit* u : platoon) {
        u->y = 700.0f;
    }
    // Lifting the headquarters first makes its return recognisable: had it stayed near the squads
    // from the call above, a failed placement could not be told from a successful one.
    hq->setPosition(kLiftedX, 100.0f);
    EXPECT_FALSE(placePlatoonHeadquarters(c, *hq, grid));
    EXPECT_EQ(hq->x, kLiftedX);

    // Without squads of its own it is placed in its zone like any unit.
    Unit* single = s.on.add(kCategoryInfantry, kPlatoonHq, kAmerican, kLiftedX, 100.0f);
    single->setupZone = 1;
    EXPECT_FALSE(placePlatoonHeadquarters(c, *single, grid));
    // A y below 200 lies in the painted zone, and an x below 1000 is on the map.
    EXPECT_LT(single->y, 200.0f);
    EXPECT_LT(single->x, 1000.0f);
}
