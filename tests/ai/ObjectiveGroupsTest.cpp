// Objective groups: the flags taken and merged, the computer's own central, exit and front-line flags,
// the value shares, and the operations each turn's review and the deployment use.
#include "PlanFixtures.h"

#include <cmath>

#include "ai/ObjectiveGroup.h"
#include "app/toolkit/Random.h"
#include "battle/ForceGroup.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"

using namespace aitest;

namespace {

/// Replaces the battle's flags by these (x, y, kind).
void setFlags(Battle& battle, std::initializer_list<std::array<float, 3>> flags) {
    // The old flags go first, so that the flag at index i is the i-th entry given; the tests
    // address flags by these indices.
    battle.flags.clear(true);
    for (const auto& f : flags) {
        // The kind travels as a float beside the coordinates, which holds such small whole numbers
        // exactly, and is cast back here.
        battle.flags.append(new VictoryFlag(f[0], f[1], static_cast<int32_t>(f[2])));
    }
}

// The groups are stored in the battle and looked up again there. The reference therefore lasts no
// longer than the battle's objectives: finishLoading drops them, and a test must not use an older
// reference afterwards.
ObjectiveGroups& build(PlannedBattle& on, int32_t side) {
    PlanContext context = on.context(side);
    buildObjectiveGroups(context);
    return *objectivesOf(on.battle(), side);
}

// Counts over the battle's flags and not over the groups, so it also finds a second flag that no
// objective took.
int32_t flagsOfKind(Battle& battle, int32_t kind) {
    int32_t n = 0;
    for (int32_t i = 0; i < battle.flags.count(); ++i) {
        n += battle.flags.get<VictoryFlag>(i)->kind == kind ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(ObjectiveGroups, NearFlagsMergeTowardTheMoreValuableAndFlagsAt125MetresStayApart) {
    {
        PlannedBattle on;
        // The flags are 124 m apart and weigh 300 and 100, so the centre is (30000 + 22400) / 400
        // = 131: it moves 31 m from the large flag and not the 62 m of a plain mean.
        setFlags(on.battle(), {{100.0f, 200.0f, kLargeFlag}, {224.0f, 200.0f, kSmallFlag}});
        const ObjectiveGroups& groups = build(on, 1);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0]->flags.size(), 2u);
        EXPECT_FLOAT_EQ(groups[0]->centreX, (100.0f * 300.0f + 224.0f * 100.0f) / 400.0f);
        EXPECT_FLOAT_EQ(groups[0]->centreY, 200.0f);
    }
    {
        PlannedBattle on;
        // One metre more and nothing merges: the limit of 125 m is itself outside the range.
        setFlags(on.battle(), {{100.0f, 200.0f, kLargeFlag}, {225.0f, 200.0f, kSmallFlag}});
        EXPECT_EQ(build(on, 1).size(), 2u);
    }
    {
        // Three equal flags 100 m apart: the first pair wins the tie; the third is 150 m from its centre.
        PlannedBattle on;
        setFlags(on.battle(), {{100.0f, 50.0f, kSmallFlag}, {200.0f, 50.0f, kSmallFlag}, {300.0f, 50.0f, kSmallFlag}});
        const ObjectiveGroups& groups = build(on, 1);
        // Merging measures from the new centre each time. The second and third flags are 100 m
        // apart, but once the first pair is merged at x = 150 the third is out of reach.
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0]->flags.size(), 2u);
        EXPECT_FLOAT_EQ(groups[0]->centreX, 150.0f);
        EXPECT_FLOAT_EQ(groups[1]->distanceTo(groups[0]->centreX, groups[0]->centreY), 150.0f);
    }
    {
        // An exit point never merges, not even with a flag 10 m off.
        PlannedBattle on;
        setFlags(on.battle(), {{100.0f, 50.0f, kExitFlag}, {110.0f, 50.0f, kSmallFlag}});
        const ObjectiveGroups& groups = build(on, 1);
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0]->isExit, 1);
        EXPECT_EQ(flagsOfKind(on.battle(), kExitFlag), 1) << "an exit point present is not made again";
    }
}

TEST(ObjectiveGroups, InTheOneActiveFlagModeWorthlessFlagsAreTakenOneInFour) {
    // The Allies attack. As defender (Axis) the computer asks its share: every flag is worth the flag
    // points' part and all are taken. As attacker only the active flag is worth anything; each other flag is
    // taken when its draw of four gives 0.
    for (const int32_t side : {0, 1}) {
        PlannedBattle on;
        on.battle().objectiveChosenAutomatically = 1;
        // With no edge owned by a side the position weight stays 1, which the equal shares of the
        // defender below depend on.
        on.battle().edgeOwner = {kNoEdgeOwner, kNoEdgeOwner, kNoEdgeOwner, kNoEdgeOwner};
        // The nearest flags are 150 m apart, so none merge and the groups show directly which
        // flags were taken.
        setFlags(on.battle(), {{50.0f, 50.0f, 0}, {50.0f, 350.0f, 0}, {350.0f, 50.0f, 0}, {350.0f, 350.0f, 0},
                               {200.0f, 200.0f, 0}, {50.0f, 200.0f, 0}});
        for (int32_t i = 0; i < on.battle().flags.count(); ++i) {
            on.battle().flags.get<VictoryFlag>(i)->oneActiveMode = 1;
        }
        on.battle().flags.get<VictoryFlag>(2)->active = 1;
        seedRandom(11);
        std::vector<bool> expected;
        for (int32_t i = 0; i < on.battle().flags.count(); ++i) {
            // The short circuit matters: the defender draws nothing, and the attacker draws for
            // the five worthless flags but not for flag 2. A draw made for it as well would shift
            // the expectation for the flags after it.
            expected.push_back(side == 0 || i == 2 || randomBelow(4) == 0);
        }
        // Seeded again because the expectation has used up the draws that the build must now make
        // in the same order.
        seedRandom(11);
        const ObjectiveGroups& groups = build(on, side);
        std::vector<bool> taken(expected.size(), false);
        for (const auto& group : groups) {
            for (const VictoryFlag* flag : group->flags) {
                for (int32_t i = 0; i < on.battle().flags.count(); ++i) {
                    // Flags are matched by identity, so the order of the groups does not matter.
                    taken[static_cast<size_t>(i)] = taken[static_cast<size_t>(i)] || on.battle().flags.get<VictoryFlag>(i) == flag;
                }
            }
        }
        EXPECT_EQ(taken, expected) << "side " << side;
        if (side == 0) {
            EXPECT_FLOAT_EQ(groups[0]->valueShare, 1.0f / 6.0f) << "equal shares, no position weight";
        }
    }
}

TEST(ObjectiveGroups, AMapWithoutFlagsGetsItsCentralFlagOnceAndARebuildAfterLoadingAddsNone) {
    PlannedBattle on;
    on.battle().flags.clear(true);
    const ObjectiveGroups& groups = build(on, 1);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(on.battle().flags.count(), 1);
    const auto* central = on.battle().flags.get<VictoryFlag>(0);
    EXPECT_EQ(central->kind, kCentralFlag);
    EXPECT_FLOAT_EQ(central->x, 200.0f);
    EXPECT_FLOAT_EQ(central->y, 200.0f);
    EXPECT_FLOAT_EQ(central->pointValue(0, true), 0.01f);
    // Loading forgets the objectives; the next build finds the flag and makes no second one.
    on.battle().finishLoading({});
    // The null shows that the next build really starts afresh. The reference groups is no longer
    // valid from here on, while central still points at a flag in the battle's list.
    EXPECT_EQ(objectivesOf(on.battle(), 1), nullptr);
    EXPECT_EQ(build(on, 1).size(), 1u);
    EXPECT_EQ(on.battle().flags.count(), 1);
}

// Two things come together for an exit point: the side is allowed to leave by an edge, and a unit
// of it has its own exit mark.
TEST(ObjectiveGroups, TheExitPointIsTheLastCandidateWithARouteOrTheEdgesMiddle) {
    // The Allies (side 1) must leave by the south edge (y = 0); their unit stands in the map's middle.
    for (const bool routes : {true, false}) {
        PlannedBattle on;
        on.battle().flags.clear(true);
        on.battle().exitAllowed[1] = 1;
        on.battle().exitEdge[1] = 3;
        Unit* unit = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f, 200.0f);
        unit->exitAllowed = 1;
        if (!routes) {
            // With no memory for the search, every candidate fails for lack of a route, which
            // forces the fallback.
            on.battle().battlefield->routeMemoryBudget = 0;  // no search gets anywhere
        }
        const ObjectiveGroups& groups = build(on, 1);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0]->isExit, 1);
        const VictoryFlag* exit = groups[0]->flags[0];
        EXPECT_EQ(exit->kind, kExitFlag);
        EXPECT_FLOAT_EQ(exit->y, 0.0f);
        // The map is 400 m wide. With routes the far end of the edge wins, because a later
        // candidate replaces an earlier one; without them the point falls at half the width.
        EXPECT_FLOAT_EQ(exit->x, routes ? 400.0f : 200.0f) << (routes ? "candidate 4" : "the middle");
        on.battle().finishLoading({});
        build(on, 1);
        EXPECT_EQ(flagsOfKind(on.battle(), kExitFlag), 1) << "no second exit point after loading";
    }
}

// The valid codes run from 0 to 3. For others no exit point is made, and no central flag takes its
// place either, so a side can end up with no objective at all.
TEST(ObjectiveGroups, NoExitPointForAnEdgeCodeOutsideTheMapsFour) {
    for (const int32_t edge : {-1, 4, 99}) {
        PlannedBattle on;
        on.battle().flags.clear(true);
        on.battle().exitAllowed[1] = 1;
        on.battle().exitEdge[1] = edge;
        on.add(kCategoryInfantry, kRifleSquad, kAmerican, 200.0f, 200.0f)->exitAllowed = 1;
        EXPECT_TRUE(build(on, 1).empty()) << edge;
        EXPECT_EQ(on.battle().flags.count(), 0) << edge;
    }
}

// Neither flag is active and the flag points are 0, so the total by which the shares are divided
// is 0 too. The shares must come out as 0 and the centres as finite numbers.
TEST(ObjectiveGroups, FlagsWorthNothingToTheSideGiveEveryShareZero) {
    PlannedBattle on;
    on.battle().flagPoints = 0;
    setFlags(on.battle(), {{50.0f, 50.0f, 0}, {350.0f, 350.0f, 0}});
    for (int32_t i = 0; i < 2; ++i) {
        on.battle().flags.get<VictoryFlag>(i)->oneActiveMode = 1;
    }
    seedRandom(3);
    // How many groups there are depends on the draws, so the checks run over whatever was taken.
    for (const auto& group : build(on, 0)) {
        EXPECT_EQ(group->valueShare, 0.0f);
        EXPECT_TRUE(std::isfinite(group->centreX));
    }
}

// The two flags are 40 m apart and merge, but a mean weighted by value would divide by 0. The
// plain mean gives (300 + 340) / 2 = 320 and leaves y at 300.
TEST(ObjectiveGroups, WorthlessFlagsMergeAtTheirPlainMeanNotAtTheCorner) {
    PlannedBattle on;
    on.battle().flagPoints = 0;
    setFlags(on.battle(), {{300.0f, 300.0f, 0}, {340.0f, 300.0f, 0}});
    for (int32_t i = 0; i < 2; ++i) {
        on.battle().flags.get<VictoryFlag>(i)->oneActiveMode = 1;
    }
    // Seeds whose two draws both give 0 take both flags.
    uint32_t seed = 1;
    for (;; ++seed) {
        seedRandom(seed);
        // The second number is drawn only if the first is 0, so a seed that passes has made
        // exactly the two draws, in the build's order.
        if (randomBelow(4) == 0 && randomBelow(4) == 0) {
            break;
        }
    }
    // The check above has moved the generator on, so the seed found is set again before the build
    // uses it.
    seedRandom(seed);
    const ObjectiveGroups& groups = build(on, 1);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_FLOAT_EQ(groups[0]->centreX, 320.0f);
    EXPECT_FLOAT_EQ(groups[0]->centreY, 300.0f);
}

TEST(ObjectiveGroups, AnOperationsDefenderPlacesTwoOrThreeFlagsBehindTheFront) {
    for (const int32_t noMansLand : {240, 0}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            // Nothing hands this object to the battle: its existence alone puts the code under
            // test into an operation. It must be alive when build runs, and it ends with each pass
            // of the loop.
            battletest::OperationDouble operation;
            operation.attackerEdge = 2;  // the attacker comes from the East
            operation.frontLine = 12;    // x = 240 m
            operation.noMansLand = noMansLand;
            PlannedBattle on;
            on.battle().setupPhase = 1;
            on.battle().flags.clear(true);
            seedRandom(seed);
            const ObjectiveGroups& groups = build(on, 0);  // the Axis defends
            const int32_t n = on.battle().flags.count();
            ASSERT_TRUE(n == 2 || n == 3) << seed;
            // As many groups as flags means that these flags do not merge, however close the draws
            // put them.
            EXPECT_EQ(static_cast<int32_t>(groups.size()), n) << "each flag its own objective";
            const float d = static_cast<float>(noMansLand);
            for (int32_t i = 0; i < n; ++i) {
                const VictoryFlag& flag = *on.battle().flags.get<VictoryFlag>(i);
                EXPECT_EQ(flag.kind, kCentralFlag);
                const bool last = i == n - 1;
                // The last flag lies deeper than the others. With d = 240 the others fall between
                // x = 10 and 240 - 180 = 60, while the last would be at -360 or beyond and is held
                // at 10. With d = 0 all of them stand on the front line at 240.
                const float low = std::max(10.0f, 240.0f - d * (last ? 3.5f : 1.75f));
                const float high = 240.0f - d * (last ? 2.5f : 0.75f);
                EXPECT_GE(flag.x, low - 1e-3f) << seed << " flag " << i;
                EXPECT_LE(flag.x, std::max(high, 10.0f) + 1e-3f) << seed << " flag " << i;
                EXPECT_GE(flag.y, 10.0f);
                EXPECT_LE(flag.y, 390.0f);
            }
            // A rebuild after its setup phase adds no front-line flags.
            on.battle().finishLoading({});
            on.battle().setupPhase = 0;
            build(on, 0);
            EXPECT_EQ(on.battle().flags.count(), n);
        }
    }
}

TEST(ObjectiveGroups, AnOperationsAttackerPlacesThreeFlagsAndABadDirectionNone) {
    battletest::OperationDouble operation;
    operation.attackerEdge = 1;  // from the North: the flags lie south of the front
    operation.frontLine = 15;
    operation.noMansLand = 80;
    {
        PlannedBattle on;
        on.battle().setupPhase = 1;
        on.battle().flags.clear(true);
        on.battle().attacker = 1;
        build(on, 1);
        ASSERT_EQ(on.battle().flags.count(), 3);
        // The flags stand at one, three and five sixths of the 400 m width, about 133 m apart and
        // so beyond the merging distance. In depth they lie 60 m behind the front at 300 m, three
        // quarters of the 80 m of no man's land.
        const float sixths[] = {1.0f, 3.0f, 5.0f};
        for (int32_t i = 0; i < 3; ++i) {
            const VictoryFlag& flag = *on.battle().flags.get<VictoryFlag>(i);
            EXPECT_FLOAT_EQ(flag.y, 300.0f - 60.0f);
            EXPECT_FLOAT_EQ(flag.x, 400.0f * sixths[i] / 6.0f);
        }
    }
    for (const int32_t direction : {-1, 4}) {
        // The same double is changed between the passes, so the direction must be set before build
        // reads it. A direction outside 0 to 3 gives no front-line flags and no central flag as a
        // substitute.
        operation.attackerEdge = direction;
        PlannedBattle on;
        on.battle().setupPhase = 1;
        on.battle().flags.clear(true);
        EXPECT_TRUE(build(on, 1).empty()) << direction;
    }
}

// --- The operations on objectives -------------------------------------------------------------------

TEST(ObjectiveGroupOperations, TheEnemysHalfWeighsUpToTwice) {
    PlannedBattle on;  // 400 x 400 m
    // For the Axis the weight grows from 1 at the middle to 2 at the Allies' edge: x = 300 is half
    // the way and gives 1.5. In the last case y = 350 adds nothing, as neither the North nor the
    // South edge has an owner.
    on.battle().edgeOwner = {0, kNoEdgeOwner, 1, kNoEdgeOwner};  // the Axis owns the West, the Allies the East
    VictoryFlag flag(0.0f, 0.0f, kSmallFlag);
    const PlanContext context = on.context(0);
    const struct {
        float x;
        float y;
        float weight;
    } cases[] = {{300.0f, 100.0f, 1.5f}, {400.0f, 100.0f, 2.0f}, {100.0f, 100.0f, 1.0f}, {200.0f, 350.0f, 1.0f}};
    for (const auto& c : cases) {
        ObjectiveGroup group(&flag);
        // The centre is set by hand and the weight goes by it; the flag itself stays at 0, 0.
        group.centreX = c.x;
        group.centreY = c.y;
        EXPECT_FLOAT_EQ(group.positionWeight(context), c.weight) << c.x;
    }
    // Both axes counting in the enemy's corner: 1.8 x 1.8, held to 2.
    on.battle().edgeOwner = {0, 1, 1, 0};
    ObjectiveGroup corner(&flag);
    corner.centreX = 360.0f;
    corner.centreY = 360.0f;
    EXPECT_FLOAT_EQ(corner.positionWeight(context), 2.0f);
    // The same call on the same group drops from 2 to 1 as soon as this object exists.
    battletest::OperationDouble operation;
    EXPECT_FLOAT_EQ(corner.positionWeight(context), 1.0f) << "in an operation";
}

// An own flag alone makes the objective held and worth 0. If an enemy flag is left the share rises
// to 0.3 x 1.33 = 0.399, and with a neutral one it falls to 0.3 x 0.67 = 0.201. An exit is never
// counted as held, even when its flag is the side's own.
TEST(ObjectiveGroupOperations, TheReviewAndTheEffectiveValue) {
    VictoryFlag held(0.0f, 0.0f, kSmallFlag);
    held.neutral = 0;
    held.holderNationality = 1;  // the Allies
    VictoryFlag enemy(10.0f, 0.0f, kSmallFlag);
    enemy.neutral = 0;
    enemy.holderNationality = 0;  // the Axis
    VictoryFlag open(20.0f, 0.0f, kSmallFlag);
    const struct {
        std::vector<VictoryFlag*> flags;
        uint8_t isExit;
        uint8_t held;
        float value;  ///< of a share of 0.3
        bool target;  ///< a target flag is left
    } cases[] = {
        {{&held}, 0, 1, 0.0f, false},
        {{&held, &enemy}, 0, 0, 0.3f * 1.33f, true},
        {{&held, &open}, 0, 0, 0.3f * 0.67f, true},
        {{&held}, 1, 0, 0.3f * 0.67f, false},
    };
    for (const auto& c : cases) {
        ObjectiveGroup group(c.flags[0]);
        group.flags = c.flags;
        group.isExit = c.isExit;
        // Set beforehand to show that the review clears the claims of the turn before.
        group.isClaimed = 1;
        group.valueShare = 0.3f;
        group.reviewHeld(1);
        group.updateEffectiveValue(1);
        EXPECT_EQ(group.isClaimed, 0);
        EXPECT_EQ(group.isHeld, c.held);
        EXPECT_FLOAT_EQ(group.effectiveValue, c.value);
        // Null means that no flag is left to take. The exit case shows that an objective can still
        // have a value without having a target.
        EXPECT_EQ(group.pickTargetPoint(1) != nullptr, c.target);
    }
}

TEST(ObjectiveGroupOperations, AHoldGroupNeedsItsShareOfTheAbleUnits) {
    PlannedBattle on;
    VictoryFlag flag(0.0f, 0.0f, kSmallFlag);
    ObjectiveGroup objective(&flag);
    objective.valueShare = 0.5f;
    const PlanContext context = on.context(1);
    ForceGroup* hold = nullptr;
    // Starts as true, so that the false below proves it was written. The side has no group list at
    // all here, which must be handled like a missing hold group.
    bool half = true;
    EXPECT_FALSE(objective.holdGroupFilled(context, 2, 10, &hold, &half));
    EXPECT_EQ(hold, nullptr);
    EXPECT_FALSE(half);
    Unit* a = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 10.0f, 10.0f);
    // The first group holds objective 1 and must be passed over; the second holds objective 2, the
    // one asked for. Listing the same unit twice is enough, since the number of entries is what
    // counts.
    on.battle().computerGroups[1] = std::make_unique<ForceGroups>(2);
    (*on.battle().computerGroups[1])[0].state = kGroupHold + 1;
    (*on.battle().computerGroups[1])[1].state = kGroupHold + 2;
    (*on.battle().computerGroups[1])[1].units = {a, a};
    // need = trunc(0.5 x 10 x 0.5 + 0.99) = 3: half filled from 2.
    EXPECT_FALSE(objective.holdGroupFilled(context, 2, 10, &hold, &half));
    EXPECT_EQ(hold, &(*on.battle().computerGroups[1])[1]);
    EXPECT_TRUE(half);
    // The pointer leads into the side's own list, so this adds to the real group and brings it to
    // the need of 3. It holds only as long as that list does not grow.
    hold->units.push_back(a);
    // Both out parameters may be null when just the answer is wanted.
    EXPECT_TRUE(objective.holdGroupFilled(context, 2, 10, nullptr, nullptr));
}

TEST(ObjectiveGroupOperations, OwnZonesNearTheCentreAreFoundAndTheSearchIsClippedAtTheEdge) {
    PlannedBattle on(30, 30);
    Battlefield& map = *on.battle().battlefield;
    // The upper bounds are exclusive, so 0 to tilesX covers the whole width. Everything is set to
    // zone 0 first, and the single tiles marked next are the only zones on the map.
    map.fillZone(0, 0, map.tilesX, 0, map.tilesY);
    map.fillZone(2, 0, 1, 0, 1);     // the Allies' zone 2 in the corner tile
    map.fillZone(3, 11, 12, 0, 1);   // zone 3 eleven tiles off: too far
    // The reach is a square of ten tiles each way, so a tile ten off on both axes still counts
    // although its straight distance is about 14.
    map.fillZone(5, 10, 11, 10, 11); // the Axis' zone 5 at the reach's corner
    VictoryFlag flag(5.0f, 5.0f, kSmallFlag);
    ObjectiveGroup group(&flag);
    group.markOwnZones(on.context(1));
    // The entries stand for a side's first, second and third zone. Zone 2 sets the middle one, and
    // the last stays 0 because zone 3 is out of reach.
    EXPECT_EQ(group.zoneKinds, (std::array<uint8_t, 3>{0, 1, 0}));
    EXPECT_EQ(group.nearOwnZone, 1);
    group.markOwnZones(on.context(0));
    EXPECT_EQ(group.zoneKinds, (std::array<uint8_t, 3>{0, 1, 0})) << "zone 5 is the Axis' second";
    // This point is so near the far corner that the square would run past the grid on both axes.
    // The search has to stop at the last tile, and no own zone lies in what remains.
    VictoryFlag far(590.0f, 590.0f, kSmallFlag);
    ObjectiveGroup edge(&far);
    edge.markOwnZones(on.context(1));
    EXPECT_EQ(edge.nearOwnZone, 0);
}
