// The computer side's deployment as a whole: headings, hiding, exits, the scenario's own places, floors,
// the progress it accounts, every unit back on the map whatever the scenario's zones, and a stored digest
// (VELMORA_UPDATE_GOLDEN=1 writes it anew when a change is meant to move the units: review it).
#include "PlanFixtures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ai/ComputerSetup.h"
#include "app/toolkit/Random.h"
#include "battle/BattleLog.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/Nationality.h"
#include "units/InfantryUnit.h"

using namespace aitest;

namespace {

// The macro must expand to a string literal, because the path is joined to it at compile time.
constexpr const char* kGoldenFile = VELMORA_TEST_DATA "/ai/deployment.txt";
// Sides double as indices: groups() reads entry 1 of computerGroups for the Allies, and edgeOwner
// stores these same values.
constexpr int32_t kAxis = 0;
constexpr int32_t kAllies = 1;
constexpr int32_t kArcher = 61;  ///< a vehicle whose gun faces the rear

/// What a deployment changes of a unit, kept to put the scenario back between runs.
struct UnitStart {
    // A borrowed pointer, usable while the battle's unit list still holds the unit.
    Unit* unit;
    float x, y, heading;
    int32_t zone;
};

/// A 600 m map with a flag in the middle: the Allies' zones 1 (south band) and 2 (a patch in the west), the
/// Axis' zone 4 (north band); the Allies own the South edge, the Axis the North.
struct DeployBattle {
    // The units that add() makes are American, so the attacker chosen here decides whether the
    // deployed Allies attack or defend. The 30 by 30 tiles over 600 m make a tile 20 m wide, and
    // paintZone takes tile numbers while paintBox takes metres.
    explicit DeployBattle(int32_t attacker = kAllies) : on(30, 30) {
        Battle& b = battle();
        b.attacker = attacker;
        b.turnCount = 10;
        b.setupPhase = 1;
        // Indexed by edge: 1 is the North and 3 the South. Rows count up from the south, so the
        // Allies' zone 1 lies along their own edge.
        b.edgeOwner = {kNoEdgeOwner, kAxis, kNoEdgeOwner, kAllies};
        b.flags.clear(true);
        b.flags.append(new VictoryFlag(300.0f, 300.0f, kLargeFlag));
        clearZones(map());
        paintZone(map(), 0, 0, 29, 7, 1);
        paintZone(map(), 0, 12, 2, 14, 2);
        paintZone(map(), 0, 22, 29, 29, 4);
        maptest::paintBox(map(), 400.0f, 40.0f, 480.0f, 120.0f, terrain::kWoods);
    }
    Battle& battle() { return on.battle(); }
    Battlefield& map() { return *on.battle().battlefield; }
    Unit* add(int32_t category, int32_t type, float x, float y, int32_t zone = 1) {
        Unit* u = on.add(category, type, kAmerican, x, y);
        u->setupZone = zone;
        return u;
    }
    /// A platoon of three squads and its headquarters, lettered 1, a tank, a gun, a mortar, an observer, a
    /// jeep, a rear-facing gun, wire and a reference point.
    void addForce() {
        // The headquarters comes first because each squad below stores a pointer to it.
        hq = add(kCategoryInfantry, kPlatoonHq, 100.0f, 100.0f);
        for (int32_t i = 0; i < 3; ++i) {
            Unit* s = add(kCategoryInfantry, kRifleSquad, 150.0f + 60.0f * static_cast<float>(i), 60.0f);
            static_cast<InfantryUnit*>(s)->ownHeadquarters = hq;
            // The platoon's number goes in the high byte and the squad's in the low one: 257, 258
            // and 259 for the three squads of platoon 1.
            s->designation = static_cast<int16_t>(256 + i + 1);
            squads.push_back(s);
        }
        add(kCategoryVehicle, kSherman, 300.0f, 40.0f);
        add(kCategoryInfantry, kAtGun, 250.0f, 120.0f);
        add(kCategoryInfantry, kMortar, 350.0f, 120.0f);
        add(kCategoryInfantry, kObserver, 450.0f, 140.0f);
        add(kCategoryVehicle, kJeep, 500.0f, 40.0f);
        add(kCategoryVehicle, kArcher, 550.0f, 40.0f);
        // Fortifications go straight into the battle's list without passing through add(), so
        // their zone and active flag are set by hand here.
        for (const int32_t kind : {kFortWire, kTargetReferencePoint}) {
            auto* f = new Fortification;
            f->init(kind, nationalityOfCountry(kAmerican), 20.0f, 20.0f, 0.0f);
            f->setupZone = 1;
            f->active = 1;
            battle().units.append(f);
        }
        // Taken last, so that the record holds the whole force: ten infantry units and vehicles,
        // then two fortifications.
        remember();
    }
    // Starts over on each call, so a test that adds units after addForce() can call it again to
    // include them.
    void remember() {
        starts.clear();
        for (int32_t i = 0; i < battle().units.count(); ++i) {
            Unit* u = battle().units.get<Unit>(i);
            starts.push_back({u, u->x, u->y, u->heading, u->setupZone});
        }
    }
    /// The scenario as it was before the last deployment, with no groups.
    void reset() {
        // Puts back what UnitStart recorded and zeroes hiding and floor. Other fields, such as
        // exitAllowed, stay as the last run left them, so a test that loops over reset() must not
        // rely on those.
        for (const UnitStart& s : starts) {
            s.unit->setPosition(s.x, s.y);
            s.unit->heading = s.heading;
            s.unit->setupZone = s.zone;
            s.unit->hiding = 0;
            s.unit->verticalLevel = 0.0f;
        }
        // Drops the groups of both sides, so groups() may not be called again until the next
        // deploy().
        battle().computerGroups = {};
    }
    // Runs the deployment directly instead of through planComputerTurn. One context serves both
    // calls, and the objectives are built before the units are placed. Without a progress object
    // the context carries null.
    void deploy(int32_t side = kAllies, PlanProgress* progress = nullptr) {
        PlanContext c{battle(), side, sideAttacks(battle(), side), progress};
        buildObjectiveGroups(c);
        deployComputerSide(c);
    }
    const UnitStart& start(const Unit* u) const {
        return *std::find_if(starts.begin(), starts.end(), [u](const UnitStart& s) { return s.unit == u; });
    }
    // Valid after deploy() has run for the Allies; before that, or after reset(), there is no list
    // to dereference.
    ForceGroups& groups() { return *battle().computerGroups[kAllies]; }

    PlannedBattle on;
    Unit* hq = nullptr;
    std::vector<Unit*> squads;
    std::vector<UnitStart> starts;
};

/// FNV-1a over the deployment's result: each unit's position, heading, floor, hiding and zone, then each
/// group's state and units.
uint64_t deploymentDigest(DeployBattle& s) {
    uint64_t h = 1469598103934665603ull;
    // Works on raw bytes, so a change in the last bit of a float already changes the digest. Each
    // byte is folded in before the multiplication, which makes the order of the fields and units
    // count too.
    const auto mix = [&h](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            h = (h ^ bytes[i]) * 1099511628211ull;
        }
    };
    for (int32_t i = 0; i < s.battle().units.count(); ++i) {
        const Unit* u = s.battle().units.get<Unit>(i);
        mix(&u->x, sizeof u->x);
        mix(&u->y, sizeof u->y);
        mix(&u->heading, sizeof u->heading);
        mix(&u->verticalLevel, sizeof u->verticalLevel);
        mix(&u->hiding, sizeof u->hiding);
        mix(&u->setupZone, sizeof u->setupZone);
    }
    for (const ForceGroup& g : s.groups()) {
        mix(&g.state, sizeof g.state);
        for (const Unit* u : g.units) {
            // The place in the battle's list stands in for the unit, since a pointer would differ
            // from run to run and spoil the stored digest.
            const int32_t index = s.battle().units.indexOf(const_cast<Unit*>(u));
            mix(&index, sizeof index);
        }
    }
    return h;
}

// A file that can't be opened gives an empty string, so the digest test then fails on its
// comparison instead of throwing.
std::string readText(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Deployment, UnitsFaceAwayFromTheirHomeEdgeARearGunTowardIt) {
    const struct {
        int32_t edge;
        float heading;
    } cases[] = {{0, 0.0f}, {1, 270.0f}, {2, 180.0f}, {3, 90.0f}, {kNoEdgeOwner + 5, 270.0f}};
    // The last row, a number built from the no-owner mark, gets the same 270 as edge 1.
    for (const auto& k : cases) {
        EXPECT_EQ(headingFromEdge(k.edge), k.heading) << "edge " << k.edge;
    }
    // The Axis attack, so the Allies deploy here as defenders, with their home on edge 3 and a
    // heading of 90. The rear-facing gun turns half a circle from that, to 270.
    DeployBattle s(kAxis);
    s.battle().edgeOwner = {kNoEdgeOwner, kAxis, kNoEdgeOwner, kAllies};
    Unit* tank = s.add(kCategoryVehicle, kSherman, 300.0f, 40.0f);
    Unit* archer = s.add(kCategoryVehicle, kArcher, 350.0f, 40.0f);
    // Zone 7 marks a unit that keeps its place. Its heading of 33 is one that no edge gives, so
    // finding it unchanged shows that the deployment left it alone.
    Unit* fixed = s.add(kCategoryVehicle, kSherman, 400.0f, 40.0f, 7);
    fixed->heading = 33.0f;
    seedRandom(2);
    s.deploy();
    EXPECT_EQ(tank->heading, 90.0f) << "north, away from the South edge";
    EXPECT_EQ(archer->heading, 270.0f) << "its gun to the north";
    EXPECT_EQ(fixed->heading, 33.0f) << "a unit that keeps its place keeps its heading";
}

TEST(Deployment, TheDefenceGroupsByTheNumberOfObjectives) {
    EXPECT_EQ(defenceGroupCount(0), 1);
    EXPECT_EQ(defenceGroupCount(1), 1);
    bool seen[4] = {};
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        seedRandom(seed);
        // Six objectives give two groups under each of the 60 seeds, while nine may give two or
        // three.
        EXPECT_EQ(defenceGroupCount(6), 2);
        const int32_t nine = defenceGroupCount(9);
        // Has to be an ASSERT: the value indexes seen[], which has four entries.
        ASSERT_TRUE(nine == 2 || nine == 3);
        seen[nine] = true;
    }
    // Both results must turn up within the 60 seeds, or the count for nine would not depend on the
    // draw.
    EXPECT_TRUE(seen[2] && seen[3]);
    // Seeding twice with 7 lets the test see the number the function is about to draw. Of the
    // draws 0 to 3, a 3 splits the defence of two objectives into two groups; the others leave it
    // as one.
    seedRandom(7);
    const int32_t draw = randomBelow(4);
    seedRandom(7);
    EXPECT_EQ(defenceGroupCount(2), draw == 3 ? 2 : 1) << "one draw of randomBelow (4)";
}

TEST(Deployment, AnAttackerHidesItsInfantryUnderFogAndNoSideKeepsExitsWithoutAnExitRule) {
    for (const int32_t fog : {0, 2}) {
        for (const int32_t attacker : {kAllies, kAxis}) {
            DeployBattle s(attacker);
            s.on.shell.fog = fog;
            s.addForce();
            for (const UnitStart& u : s.starts) {
                // Set beforehand, so that a 0 afterwards must come from the deployment.
                u.unit->exitAllowed = 1;
            }
            s.battle().exitAllowed = {1, 0};
            seedRandom(9);
            s.deploy();
            for (const UnitStart& u : s.starts) {
                // The gun, mortar and observer are of the infantry category as well. With fog 2
                // and the Allies attacking, seven units hide: the headquarters, three squads and
                // those three. The three vehicles and two fortifications stay visible.
                const bool hides = fog > 0 && attacker == kAllies && u.unit->category == kCategoryInfantry;
                EXPECT_EQ(u.unit->hiding != 0, hides) << "fog " << fog << " attacker " << attacker;
                EXPECT_EQ(u.unit->exitAllowed, 0);
            }
        }
    }
}

TEST(Deployment, StickingToTheScenarioAnAttackerKeepsEveryPlaceAndOnlyBuildsGroups) {
    {
    DeployBattle s(kAllies);
    s.on.shell.setupOption = 0;
    s.addForce();
    seedRandom(12);
    s.deploy();
    size_t grouped = 0;
    for (const ForceGroup& g : s.groups()) {
        grouped += g.units.size();
    }
    // The ten units that aren't fortifications must have found a group although none of them
    // moves.
    EXPECT_GE(grouped, 10u);
    for (const UnitStart& u : s.starts) {
        // Compares two truths: a unit is marked 7 exactly when it is no fortification. The wire
        // and the reference point keep zone 1, yet their positions must hold as well.
        EXPECT_EQ(u.unit->setupZone == 7, u.unit->category != kCategoryFortification) << "fortifications stay out";
        EXPECT_EQ(u.unit->x, u.x);
        EXPECT_EQ(u.unit->y, u.y);
    }
    }
    // Bought forces are the player's to place: the attacker then places them freely after all.
    DeployBattle bought(kAllies);
    bought.on.shell.setupOption = 0;
    // The setup option is still 0, so the points alone make the difference: the squad keeps zone 1
    // instead of being marked 7.
    bought.battle().purchasePoints[0] = 500;
    bought.addForce();
    seedRandom(12);
    bought.deploy();
    EXPECT_EQ(bought.squads.front()->setupZone, 1);
}

TEST(Deployment, InfantryInBuildingsTakesTheUpperFloorAboutHalfTheTime) {
    DeployBattle s(kAxis);
    s.on.shell.setupOption = 0;  // the defender keeps the scenario's places
    maptest::paintBox(s.map(), 0.0f, 0.0f, 598.0f, 78.0f, terrain::kTallLightFloor);
    for (int32_t i = 0; i < 400; ++i) {
        // Four rows of a hundred, x from 5 to 500 and y from 10 to 55, which keeps the whole crowd
        // inside the building painted above.
        s.add(kCategoryInfantry, kRifleSquad, 5.0f + static_cast<float>(i % 100) * 5.0f,
              10.0f + static_cast<float>(i / 100) * 15.0f);
    }
    Unit* tank = s.add(kCategoryVehicle, kSherman, 300.0f, 40.0f);
    // Starts upstairs, so that the 0 expected below shows the deployment bringing it down.
    tank->verticalLevel = 1.0f;
    seedRandom(31);
    s.deploy();
    int32_t upper = 0;
    for (int32_t i = 0; i < s.battle().units.count(); ++i) {
        const Unit* u = s.battle().units.get<Unit>(i);
        upper += u->category == kCategoryInfantry && u->verticalLevel == 1.0f ? 1 : 0;
    }
    // 400 draws of one half: 200 with a standard deviation of 10.
    EXPECT_GE(upper, 160);
    // The bounds lie four standard deviations either side of 200, and the fixed seed makes the
    // count the same on each run.
    EXPECT_LE(upper, 240);
    EXPECT_EQ(tank->verticalLevel, 0.0f) << "only infantry goes upstairs";
}

TEST(Deployment, TheProgressCountsUnitsFourStepsAndFortificationsAndEndsFull) {
    for (const int32_t attacker : {kAllies, kAxis}) {
        DeployBattle s(attacker);
        s.addForce();
        seedRandom(14);
        PlanProgress progress(s.battle());
        s.deploy(kAllies, &progress);
        // Ten units, four steps and two fortifications make 16, a step of 0.0625. The bar is
        // clamped at full, so a final 1.0 would not reveal too many advances; the step size pins
        // the count itself.
        EXPECT_FLOAT_EQ(progress.stepSize(), 1.0f / (10.0f + 4.0f + 2.0f)) << "attacker " << attacker;
        EXPECT_FLOAT_EQ(progress.progress(), 1.0f);
    }
}

TEST(Deployment, EveryUnitEndsInItsZoneOrBackWhereTheScenarioHadIt) {
    for (const int32_t attacker : {kAllies, kAxis}) {
        for (const int32_t option : {1, 0}) {
            DeployBattle s(attacker);
            s.on.shell.setupOption = option;
            s.addForce();
            // A unit of a zone the map has no tile of, and a platoon whose headquarters' zone lies far from it.
            Unit* tileless = s.add(kCategoryInfantry, kRifleSquad, 250.0f, 250.0f, 3);
            // Stands inside the western patch, which spans x 0 to 60 and y 240 to 300, while its
            // squads stand beyond x 500 in zone 1.
            Unit* farHq = s.add(kCategoryInfantry, kPlatoonHq, 30.0f, 260.0f, 2);
            for (int32_t i = 0; i < 2; ++i) {
                Unit* sq = s.add(kCategoryInfantry, kRifleSquad, 500.0f + 40.0f * static_cast<float>(i), 100.0f);
                static_cast<InfantryUnit*>(sq)->ownHeadquarters = farHq;
                sq->designation = static_cast<int16_t>(2 * 256 + i + 1);
            }
            // addForce() took its record before these four units existed; without a second one
            // reset() would not restore them and the checks would pass them by.
            s.remember();
            for (uint32_t seed = 1; seed <= 50; ++seed) {
                // Each seed starts from the scenario's places, not from where the previous seed
                // left the units.
                s.reset();
                seedRandom(seed);
                s.deploy();
                for (const UnitStart& u : s.starts) {
                    Unit& unit = *u.unit;
                    ASSERT_TRUE(s.map().containsPoint(unit.x, unit.y)) << "seed " << seed;
                    if (&unit == tileless || unit.setupZone == 7) {
                        ASSERT_EQ(unit.x, u.x) << "seed " << seed;
                        ASSERT_EQ(unit.y, u.y);
                    } else if (unit.category == kCategoryFortification && unit.typeIndex == kTargetReferencePoint) {
                        // A reference point may end in a different zone from its own as long as
                        // the zone belongs to the Allies, so this check is looser than the next.
                        ASSERT_TRUE(isOwnSetupZone(s.map().zoneUnder(unit.x, unit.y), kAllies)) << "seed " << seed;
                    } else {
                        ASSERT_EQ(s.map().zoneUnder(unit.x, unit.y), unit.setupZone)
                            << "seed " << seed << " attacker " << attacker << " option " << option;
                    }
                }
                if (attacker == kAxis && option == 1) {
                    // The defender's headquarters is placed near its platoon only: out of its zone every try fails.
                    ASSERT_EQ(farHq->x, 30.0f);
                    ASSERT_EQ(farHq->y, 260.0f);
                }
            }
        }
    }
}

TEST(Deployment, ASeededDeploymentRepeatsAndMatchesTheStoredDigest) {
    // Builds a fresh battle each time and seeds just before deploying, so numbers drawn while the
    // force is set up can't shift the result.
    const auto deployed = [](int32_t attacker) {
        DeployBattle s(attacker);
        s.addForce();
        seedRandom(1944);
        s.deploy();
        return deploymentDigest(s);
    };
    std::string digests;
    for (const int32_t attacker : {kAllies, kAxis}) {
        const uint64_t first = deployed(attacker);
        EXPECT_EQ(deployed(attacker), first) << "the same seed, the same deployment";
        // This switch outlives the battle, so it is turned on again below for whatever runs next.
        // EXPECT rather than ASSERT lets that line run even after a mismatch.
        setRatingBounds(false);
        EXPECT_EQ(deployed(attacker), first) << "every rating made, the same deployment";
        setRatingBounds(true);
        digests += std::string(attacker == kAllies ? "attacking " : "defending ") + battletest::digestText(first) + "\n";
    }
    // The variable's presence counts, not its value. The temporary stream closes at the end of its
    // statement, so the comparison below already reads the new text and passes.
    if (std::getenv("VELMORA_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(kGoldenFile) << digests;
    }
    EXPECT_EQ(digests, readText(kGoldenFile));
}
