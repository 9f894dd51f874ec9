/*
 * Sets up the computer-controlled side before a battle: it gives the units their places and sorts
 * them into the force groups that the battle keeps for that side. deployComputerSide is the entry;
 * it marks units as fixed or free, puts the static group at index 0 and the candidates at index 1,
 * and lifts the free units off the map. deployAttacker or deployDefender then places the
 * candidates and replaces the group at index 1, so both depend on these two positions.
 * Fortifications, units nobody placed, vertical levels and passengers follow, in that order,
 * because each needs the results before it.
 */
#include <algorithm>
#include <unordered_map>

#include "ai/ComputerMoves.h"
#include "ai/ComputerSetup.h"
#include "ai/KeySort.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "ai/ProgressPane.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ForceGroup.h"
#include "battle/Operation.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

// Once a unit has this zone it is not turned, lifted off the map or given a new vertical level by
// the later steps.
constexpr int32_t kFixedZone = 7;
constexpr int32_t kStickToScenario = 0;
/// Steps beside the units and fortifications: the sight grid, the groups, the command links and the end.
constexpr int32_t kFixedSteps = 4;

// The category test has to come before the cast, since only infantry has a transport field here;
// other kinds give null.
Unit* transportOf(Unit& unit) {
    return unit.category == kCategoryInfantry ? static_cast<InfantryUnit&>(unit).transport : nullptr;
}

/// Calls the removal on each unit front to back and drops those it answers true for, keeping the order.
template <class Removal>
void removeWhere(std::vector<Unit*>& units, Removal removal) {
    // The removal may place a unit or move it to another group, so it runs exactly once for each
    // unit, and the survivors go to a second vector instead of being erased during the walk.
    std::vector<Unit*> kept;
    kept.reserve(units.size());
    for (Unit* u : units) {
        if (!removal(*u)) {
            kept.push_back(u);
        }
    }
    units = std::move(kept);
}

// The pointers pass through a temporary list and are written back by index, so the vector keeps
// its size. The list must not own the units, which outlive it.
void shuffleUnits(std::vector<Unit*>& units) {
    PointerList list;
    list.init();
    list.disownItems();
    for (Unit* u : units) {
        list.append(u);
    }
    list.shuffle();
    for (int32_t i = 0; i < list.count(); ++i) {
        units[static_cast<size_t>(i)] = list.get<Unit>(i);
    }
}

/// Whether the scenario's own placement binds the attacker: stick to the scenario, nothing bought, and not
/// a later battle of an operation.
bool keepsScenarioPlaces(const Battle& battle) {
    if (battleShell().computerSetupOption() != kStickToScenario || battle.purchasePoints[0] != 0) {
        return false;
    }
    const Operation* operation = Operation::instance();
    // With an operation loaded only its first battle counts as the scenario's own: currentBattle 2
    // gives false. A missing Operation instance counts as no operation.
    return !battleShell().operationLoaded() || operation == nullptr || operation->currentBattle == 1;
}

/// Turns the unit to face away from its side's edge; a rear-facing gun faces its own edge.
void faceEnemy(Battle& battle, Unit& unit, int32_t side) {
    int32_t edge = battle.homeEdge(side);
    if (unit.category == kCategoryVehicle && edge >= 0 && edge <= 3) {
        const VehicleType* row = static_cast<Vehicle&>(unit).type();
        if (row != nullptr && row->traverseLeft < 0) {
            // Two edges further on is the opposite one: edge 0 becomes 2 and the heading 180
            // instead of 0, edge 3 becomes 1 and the heading 270 instead of 90. Edge numbers
            // outside 0 to 3 never get here.
            edge = (edge + 2) % 4;
        }
    }
    unit.heading = headingFromEdge(edge);
}

/// The attacker's groups: hold groups near the objectives, merged assault groups, platoons kept together.
void deployAttacker(PlanContext& context, ForceGroups& groups, std::vector<Unit*>& fixed,
                    std::vector<Unit*>& squads, const SightGrid& grid, int32_t ableCount) {
    const int32_t side = context.computerSide;
    // Sorted before the fill below, which receives this same vector and so meets the units in
    // order of role and objective.
    sortWith(groups[1].units, [&](Unit* a, Unit* b) { return compareByRoleAndObjective(context, *a, *b); });
    ObjectiveGroups* objectives = objectivesOf(context.battle, side);
    std::vector<int32_t> order;
    if (objectives != nullptr) {
        std::vector<ObjectiveGroup*> shuffled;
        for (auto& o : *objectives) {
            o->markOwnZones(context);
            shuffled.push_back(o.get());
        }
        PointerList list;
        list.init();
        list.disownItems();
        for (ObjectiveGroup* o : shuffled) {
            // The list is only a carrier: the pointers are cast in and cast back to the same type,
            // and must not be used as Streamable in between.
            list.append(reinterpret_cast<Streamable*>(o));
        }
        list.shuffle();
        for (int32_t i = 0; i < list.count(); ++i) {
            shuffled[static_cast<size_t>(i)] = reinterpret_cast<ObjectiveGroup*>(list.get<Streamable>(i));
        }
        // The key has two values and the lowest comes first, so objectives with nearOwnZone at 0
        // go ahead of those near the own zone.
        std::vector<float> keys;
        for (const ObjectiveGroup* o : shuffled) {
            keys.push_back(o->nearOwnZone != 0 ? 1.0f : 0.0f);
        }
        sortByKey(shuffled, keys, false);
        // Turns the sorted pointers back into positions in the objectives list, which is what the
        // fill takes: if the third objective came first, order begins with 2.
        for (const ObjectiveGroup* o : shuffled) {
            for (size_t k = 0; k < objectives->size(); ++k) {
                if ((*objectives)[k].get() == o) {
                    order.push_back(static_cast<int32_t>(k));
                }
            }
        }
    }
    // The fill appends at most one hold group an objective: with room kept for them the candidates stay in
    // their group, where the crowding sees them, while the list grows.
    groups.reserve(groups.size() + order.size());
    fillObjectiveGroups(context, ableCount, order, groups[1].units, grid);
    for (Unit* u : groups[1].units) {
        placeUnit(context, *u, grid);
    }
    // Placed candidates and leftover fixed units are treated alike from here: each becomes a group
    // of one, ready for merging. The centres are read only now, because a lifted unit has no real
    // position until it is placed.
    std::vector<Unit*> units = std::move(groups[1].units);
    units.insert(units.end(), fixed.begin(), fixed.end());
    std::vector<ForceGroup> singles;
    for (Unit* u : units) {
        ForceGroup g;
        g.state = kGroupFree;
        g.units.push_back(u);
        g.centreX = u->x;
        g.centreY = u->y;
        singles.push_back(std::move(g));
    }
    // Erasing moves every later group down by one, so no reference to the candidates' group may be
    // kept past this line.
    groups.erase(groups.begin() + 1);
    mergeNearestGroups(context, singles);
    for (ForceGroup& g : singles) {
        groups.push_back(std::move(g));
    }
    // After this, index 0 no longer has to be the static group.
    if (groups.front().units.empty()) {
        groups.erase(groups.begin());
    }
    joinSquadsToHeadquarters(context, squads);
    gatherPlatoons(context);
    for (size_t g = 0; g < groups.size(); ++g) {
        // The walk uses a copy, since placed headquarters are erased from the group's own vector
        // inside the loop.
        const std::vector<Unit*> walked = groups[g].units;
        for (Unit* u : walked) {
            if (placePlatoonHeadquarters(context, *u, grid)) {
                auto& own = groups[g].units;
                own.erase(std::find(own.begin(), own.end(), u));
            }
        }
    }
    advanceProgress(context);
}

/// The defender's groups: the forces dealt kind by kind between two flanks and perhaps a centre.
void deployDefender(PlanContext& context, ForceGroups& groups, const SightGrid& grid, bool freePlacing) {
    // Units of one kind come up in random order when they are dealt out below.
    shuffleUnits(groups[1].units);
    const ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    const int32_t count = defenceGroupCount(objectives != nullptr ? static_cast<int32_t>(objectives->size()) : 0);
    for (int32_t i = 0; i < count; ++i) {
        groups.emplace_back();
    }
    // The defence groups are all made: the candidates' group keeps its place while they are dealt.
    std::vector<Unit*>& candidates = groups[1].units;
    // The order of the passes matters: each candidate is placed first, then the platoons are
    // gathered, and only then are headquarters handled, when the other units have had their turn.
    if (freePlacing) {
        for (Unit* u : candidates) {
            placeUnit(context, *u, grid);
        }
        gatherPlatoons(context);
        for (Unit* u : candidates) {
            placePlatoonHeadquarters(context, *u, grid);
        }
    }
    advanceProgress(context);
    std::vector<ForceGroup*> defence;
    for (int32_t i = 0; i < count; ++i) {
        // The new groups are the last ones in the vector: with four groups and a count of two,
        // these are indices 3 and 2. The pointers hold only while the vector does not grow.
        defence.push_back(&groups[groups.size() - 1 - static_cast<size_t>(i)]);
    }
    for (int32_t kind = 0; kind <= 12; ++kind) {
        distributeUnitsOfKind(context, candidates, defence, kind);
    }
    // This has to come last, because candidates and the defence pointers refer into the vector
    // that the erase shifts.
    groups.erase(groups.begin() + 1);
}

}  // namespace

// Draws the number of defence groups, with more groups likelier as objectives rise: two objectives
// give a second group one time in 4, four one time in 2, five two times in 3. Seven or more give
// two groups, or three one time in 4; a negative count gives one. A repeated call may answer
// differently, so keep the result.
int32_t defenceGroupCount(int32_t objectives) {
    switch (objectives) {
        case 0:
        case 1:
            return 1;
        case 2:
            return randomBelow(4) == 3 ? 2 : 1;
        case 3:
            return randomBelow(3) == 2 ? 2 : 1;
        case 4:
            return randomBelow(2) == 1 ? 2 : 1;
        case 5:
            return randomBelow(3) == 1 ? 1 : 2;
        case 6:
            return 2;
        default:
            return objectives < 0 ? 1 : (randomBelow(4) == 3 ? 3 : 2);
    }
}

// Gives the heading in degrees that points away from the edge. Opposite edges differ by 180, which
// faceEnemy relies on; edge 1 and numbers out of range share 270.
float headingFromEdge(int32_t homeEdge) {
    switch (homeEdge) {
        case 0:
            return 0.0f;
        case 2:
            return 180.0f;
        case 3:
            return 90.0f;
        default:
            return 270.0f;
    }
}

void deployComputerSide(PlanContext& context) {
    Battle& battle = context.battle;
    const int32_t side = context.computerSide;
    const bool freePlacing = battleShell().computerSetupOption() != kStickToScenario;
    auto& list = battle.computerGroups[static_cast<size_t>(side)];
    // Groups from an earlier setup are destroyed here, so no pointer to them may survive this
    // call.
    list = std::make_unique<ForceGroups>();
    ForceGroups& groups = *list;
    std::vector<Unit*> candidates;
    std::vector<Unit*> fortifications;
    const bool mayExit = battle.exitAllowed[static_cast<size_t>(side)] != 0;
    const bool hideInfantry = context.computerIsAttacker && battleShell().fogOfWarOption() > 0;
    for (int32_t i = battle.units.count() - 1; i >= 0; --i) {
        Unit& u = *battle.units.get<Unit>(i);
        if (u.sideNumber() != side || !u.isInPlay()) {
            continue;
        }
        if (!mayExit) {
            u.exitAllowed = 0;
        }
        // Zone 0 and a bar on redeploying both end up as the fixed zone, so later steps test a
        // single value.
        if (u.setupZone == 0 || !u.mayRedeploy()) {
            u.setupZone = kFixedZone;
        }
        const bool riding = u.isRiding(0);
        // A passenger whose carrier is already marked fixed becomes fixed as well and keeps its
        // heading and level.
        if (riding && transportOf(u) != nullptr && transportOf(u)->setupZone == kFixedZone) {
            u.setupZone = kFixedZone;
        }
        if (u.category == kCategoryFortification) {
            if (u.setupZone != kFixedZone) {
                fortifications.push_back(&u);
            }
        } else if (u.category != kCategoryAircraft && !riding) {
            // Passengers and aircraft stay out: passengers join their carrier's group at the end
            // of this function, while aircraft get no group of their own here.
            candidates.push_back(&u);
        }
        if (hideInfantry && u.category == kCategoryInfantry) {
            u.hiding = 1;
        }
        if (u.setupZone != kFixedZone) {
            faceEnemy(battle, u, side);
        }
    }
    if (context.progress != nullptr) {
        // With 20 candidates and 3 fortifications the count is 27. It has to be set before the
        // first step is reported.
        context.progress->setStepCount(static_cast<int32_t>(candidates.size() + fortifications.size()) + kFixedSteps);
    }
    ForceGroup still;
    still.state = kGroupStatic;
    groups.push_back(std::move(still));
    ForceGroup all;
    all.units = candidates;
    groups.push_back(std::move(all));
    SightGrid grid;
    buildSightGrid(context, grid);
    advanceProgress(context);

    std::vector<Unit*> fixed;
    std::vector<Unit*> squads;
    int32_t ableCount = 0;
    if (context.computerIsAttacker) {
        // Counted before the fixed units leave the group, so the figure covers them too.
        for (Unit* u : groups[1].units) {
            ableCount += aiRole(*u, true) != 0 ? 1 : 0;
        }
        const bool keepAll = keepsScenarioPlaces(battle);
        auto& units = groups[1].units;
        // Walking backwards keeps the positions still to be visited unchanged when an entry is
        // erased.
        for (auto i = static_cast<int32_t>(units.size()) - 1; i >= 0; --i) {
            Unit* u = units[static_cast<size_t>(i)];
            if (u->setupZone == kFixedZone || keepAll) {
                u->setupZone = kFixedZone;
                fixed.push_back(u);
                units.erase(units.begin() + i);
            }
        }
        for (Unit* u : units) {
            int32_t level = 0;
            if (u->category == kCategoryInfantry &&
                (isSquad(*u) || (static_cast<InfantryUnit*>(u)->isHeadquarters(&level) && level == 1))) {
                squads.push_back(u);
            }
        }
        // Fixed units look for a group in two rounds: static ones go to the first group, the
        // others try an objective's group in sorted order. Those that neither round takes stay in
        // the list and are merged into assault groups later.
        removeWhere(fixed, [&](Unit& u) { return takeStaticUnit(context, u, groups[0]); });
        sortWith(fixed, [&](Unit* a, Unit* b) { return compareByRoleAndObjective(context, *a, *b); });
        removeWhere(fixed, [&](Unit& u) { return joinNearestObjectiveGroup(context, u, ableCount); });
    }
    // A lifted unit that no placement puts down goes back where the scenario had it.
    std::unordered_map<Unit*, std::pair<float, float>> places;
    if (freePlacing) {
        for (Unit* u : groups[1].units) {
            if (u->setupZone != kFixedZone) {
                // The old place has to be saved before x is overwritten; y stays as it was.
                places[u] = {u->x, u->y};
                u->x = kLiftedX;
            }
        }
    }
    // Done for attacker and defender alike, and before either deals with its candidates, so the
    // units taken here are no longer in the group.
    removeWhere(groups[1].units, [&](Unit& u) { return placeStaticOrMortar(context, u, grid, groups[0]); });
    if (context.computerIsAttacker) {
        deployAttacker(context, groups, fixed, squads, grid, ableCount);
    } else {
        deployDefender(context, groups, grid, freePlacing);
    }
    battle.updateCommandLinks();
    advanceProgress(context);
    if (!fortifications.empty() && freePlacing) {
        addSeconds(context.setupTimes != nullptr ? &context.setupTimes->fortifications : nullptr,
                   [&] { placeFortifications(context, fortifications); });
    }
    const Battlefield& map = *battle.battlefield;
    for (const auto& [unit, place] : places) {
        // This works only as long as the lifted x lies outside the map.
        if (!map.containsPoint(unit->x, unit->y)) {
            unit->setPosition(place.first, place.second);
        }
    }
    // Runs when positions are final, since the level depends on the terrain underneath. Infantry
    // on one of the two tall floors goes up half of the time; other free units, and infantry on
    // bridges, are set to 0.
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit& u = *battle.units.get<Unit>(i);
        if (u.sideNumber() != side || u.setupZone == kFixedZone) {
            continue;
        }
        int32_t raw = 0;
        const int32_t kind = u.terrainUnder(&raw);
        float floor = 0.0f;
        const bool onBridge = raw >= terrain::kFirstBridge && raw <= terrain::kLastWreckedBridge;
        if (!onBridge && u.category == kCategoryInfantry &&
            (kind == terrain::kTallLightFloor || kind == terrain::kTallHeavyFloor)) {
            floor = randomBelow(2) == 0 ? 1.0f : 0.0f;
        }
        u.verticalLevel = floor;
    }
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit& u = *battle.units.get<Unit>(i);
        Unit* carrier = transportOf(u);
        if (u.sideNumber() != side || carrier == nullptr || !u.isRiding(0)) {
            continue;
        }
        // Needs the finished groups, after all merging and erasing. The passenger joins the first
        // group that has its carrier, and stays without one if the carrier has none.
        for (ForceGroup& g : groups) {
            if (std::find(g.units.begin(), g.units.end(), carrier) != g.units.end()) {
                g.units.push_back(&u);
                break;
            }
        }
    }
    advanceProgress(context);
}
