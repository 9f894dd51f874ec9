/*
 * Gives the units of a computer-controlled force group their orders, and chooses, claims and
 * reviews the objective a group goes for. planOrders works by elimination: units able to take
 * orders become scan records, each step orders some of them and removes their records, and those
 * left at the end are told to hold. A group's state carries both its task and its objective, as a
 * base such as kGroupAttack or kGroupHold plus the objective's index, and all the objective
 * functions read or write it. The claimed flag on an objective is shared between groups, so the
 * order in which groups choose affects the result.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "ai/Assessment.h"
#include "ai/ComputerMoves.h"
#include "ai/ComputerOrders.h"
#include "ai/KeySort.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/Vehicle.h"

namespace {

// From this suppression state up a unit takes no orders, is no use as an escort and is no threat
// to an advance.
constexpr int32_t kBrokenState = 5;
constexpr float kEarlyTurns = 0.333f;
constexpr float kDampedAdvance = 0.2f;
constexpr float kRepositionShare = 0.5f;
constexpr float kAdvanceShare = 0.75f;
constexpr float kEnemySquadReach = 100.0f;
constexpr float kPushShare = 0.6f;
constexpr int32_t kPushStrength = 5;
constexpr float kNearObjective = 200.0f;
constexpr float kCalmSuppression = 50.0f;

using ScanList = std::vector<UnitScanRecord>;

// Both ends count, so this relies on related terrain kinds having consecutive numbers.
bool onKinds(Unit& unit, int32_t first, int32_t last) {
    const int32_t kind = unit.terrainUnder(nullptr);
    return kind >= first && kind <= last;
}

bool onBridgeCells(Unit& unit) {
    return onKinds(unit, terrain::kFirstBridge, terrain::kLastWreckedBridge);
}

bool onRoad(Unit& unit) {
    return onKinds(unit, terrain::kDirtRoad, terrain::kPavedRoad);
}

// Callers get the index by subtracting a base from a group's state, so it is checked here; null
// means no such objective.
ObjectiveGroup* objectiveAt(PlanContext& context, int32_t index) {
    ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    if (objectives == nullptr || index < 0 || static_cast<size_t>(index) >= objectives->size()) {
        return nullptr;
    }
    return (*objectives)[static_cast<size_t>(index)].get();
}

bool takesOrders(PlanContext& context, Unit& unit) {
    if (unit.active == 0 || unit.category == kCategoryFortification || unit.category == kCategoryAircraft ||
        unit.sideNumber() != context.computerSide) {
        return false;
    }
    // Passengers get no record of their own; holdRest deals with them through their vehicle.
    if (unit.category == kCategoryInfantry && unit.isRiding(0)) {
        return false;
    }
    return unit.suppressionState() < kBrokenState && !unit.hasSurrendered();
}

/// Reorders the records by a key of each, highest or lowest first.
template <class Key>
void sortRecords(ScanList& records, Key key, bool highestFirst) {
    // The pointers refer into the records, which therefore must stay untouched until the sorted
    // copies have been made.
    std::vector<UnitScanRecord*> order;
    std::vector<float> keys;
    for (UnitScanRecord& r : records) {
        order.push_back(&r);
        keys.push_back(key(r));
    }
    sortByKey(order, keys, highestFirst);
    ScanList sorted;
    for (UnitScanRecord* r : order) {
        sorted.push_back(*r);
    }
    records = std::move(sorted);
}

/// Removes the records the test picks, the test seeing each record at its position before any removal.
template <class Test>
void removeRecordsIf(ScanList& records, Test test) {
    // Positions refer to the list as it was at the start, so a test against a limit is not shifted
    // by earlier removals. The test may give orders; it runs once for each record, front to back,
    // and must not change the list itself.
    ScanList kept;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!test(static_cast<int32_t>(i), records[i])) {
            kept.push_back(records[i]);
        }
    }
    records = std::move(kept);
}

/// What the steps of one group's orders share.
struct GroupOrderContext {
    PlanContext& plan;
    ForceGroup& group;
    ObjectiveGroup* objective = nullptr;
    // The units still without an order; the steps shrink this list.
    ScanList records;
    std::vector<Unit*> advanced;  ///< not owned
    // True only for an attacking group whose objective exists.
    bool wantAdvance = false;
    bool craterRule = false;
    // The number of records before any step removed one, against which later steps measure
    // progress.
    int32_t initialCount = 0;
};

void scanUnits(GroupOrderContext& g) {
    for (Unit* unit : g.group.units) {
        if (!takesOrders(g.plan, *unit)) {
            continue;
        }
        // Pause and delay start from zero, so nothing carries over from earlier orders.
        unit->pauseSteps = 0;
        unit->commandDelay = 0.0f;
        g.records.push_back(UnitScanRecord{unit});
    }
    g.initialCount = static_cast<int32_t>(g.records.size());
}

void assessRecords(GroupOrderContext& g) {
    const Battle& battle = g.plan.battle;
    for (UnitScanRecord& r : g.records) {
        r.objectiveDistance = g.objective != nullptr
                                  ? r.unit->distanceToPoint(g.objective->centreX, g.objective->centreY)
                                  : 0.0f;
        r.advanceUrge = 0.0f;
        // Without a wish to advance, null goes in and the urge keeps the 0 set above, which the
        // scoring reads later.
        assessUnit(g.plan, *r.unit, r.objectiveDistance, &r.repositionUrge,
                   g.wantAdvance ? &r.advanceUrge : nullptr);
        const float share =
            static_cast<float>(battle.turn) / static_cast<float>(std::max(battle.turnCount, 1));
        if (g.craterRule && onKinds(*r.unit, terrain::kCraterOpen, terrain::kCraterWoods) &&
            share < kEarlyTurns) {
            // Early in the battle units in craters are slow to leave: at turn 2 of 12 the share is
            // 0.167 and the urge is halved. The factor nears 1 as the share nears a third, so the
            // rule fades out without a jump.
            r.repositionUrge *= 3.0f * share;
        }
    }
}

/// The nearest units of an attacking group keep little of their advance urge: they are there already.
void dampNearestAdvances(GroupOrderContext& g) {
    sortRecords(
        g.records, [](const UnitScanRecord& r) { return r.objectiveDistance; }, false);
    const auto n = static_cast<float>(g.records.size());
    for (size_t i = 0; i < g.records.size(); ++i) {
        Unit& unit = *g.records[i].unit;
        // Position and kind of unit decide together: with 8 records a share of 0.25 damps a unit
        // only at positions 0 and 1, a share of 0.5 at positions 0 to 3. This needs the sort by
        // distance just above.
        if (static_cast<float>(i) < n * advanceShare(unit) && !keepsFullAdvance(unit)) {
            g.records[i].advanceUrge *= kDampedAdvance;
        }
    }
}

void repositionRecords(GroupOrderContext& g, bool marksHiding) {
    for (UnitScanRecord& r : g.records) {
        r.orderScore = orderScore(*r.unit, r.repositionUrge, r.advanceUrge, marksHiding);
    }
    sortRecords(
        g.records, [](const UnitScanRecord& r) { return r.orderScore; }, true);
    // Only the first half by score is considered. A unit that cannot be repositioned keeps its
    // record, so the later steps still see it.
    const int32_t limit = recordLimit(g.records.size(), kRepositionShare);
    removeRecordsIf(g.records, [&](int32_t i, const UnitScanRecord& r) {
        if (i >= limit) {
            return false;
        }
        if (!urgedToReposition(r.repositionUrge, r.advanceUrge) || !repositionUnit(*r.unit, true, false)) {
            return false;
        }
        advanceProgress(g.plan);
        return true;
    });
}

/// Whether the candidate is a fighting enemy squad (or armed team) within 100 m of the advancing unit.
bool enemySquadNear(Unit& c, Unit& u) {
    if (c.active == 0 || c.category != kCategoryInfantry || c.sideByte == u.sideByte ||
        c.suppressionState() >= kBrokenState || c.hasSurrendered()) {
        return false;
    }
    const int32_t full = c.fullStrength();
    // The first test also prevents a division by zero. A unit at exactly half strength still
    // counts, 5 of 10 for example.
    if (full <= 0 || static_cast<float>(c.strength()) / static_cast<float>(full) < 0.5f) {
        return false;
    }
    int32_t weaponClass = 0;
    c.mainWeapon(false, nullptr, &weaponClass, nullptr);
    if (!isSquad(c) && weaponClass == 0) {
        return false;
    }
    const float dx = u.x - c.x;
    const float dy = u.y - c.y;
    // The tests on each axis spare far units the hypot, but cannot replace it: 80 m on both axes
    // passes them at a real distance of about 113 m.
    return std::abs(dx) <= kEnemySquadReach && std::abs(dy) <= kEnemySquadReach &&
           std::hypot(dx, dy) <= kEnemySquadReach;
}

bool anyEnemySquadNear(Battle& battle, Unit& unit) {
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        if (enemySquadNear(*battle.units.get<Unit>(i), unit)) {
            return true;
        }
    }
    return false;
}

// Needs an objective, which planOrders checks before it calls this.
void advanceRecords(GroupOrderContext& g) {
    sortRecords(
        g.records, [](const UnitScanRecord& r) { return r.advanceUrge; }, true);
    const int32_t limit = recordLimit(g.records.size(), kAdvanceShare);
    removeRecordsIf(g.records, [&](int32_t i, const UnitScanRecord& r) {
        Unit& unit = *r.unit;
        // The chance to advance grows with the urge: none up to 1.625, 0.7 at 2.5, and practically
        // certain from 2.875.
        const float t = r.advanceUrge * 0.8f - 1.3f;
        const bool drawn = i < limit && randomUnit() < t;
        // A vehicle on a bridge tries to advance even without a lucky draw or a place within the
        // limit.
        if (!drawn && !alwaysAdvances(unit)) {
            return false;
        }
        bool close = false;
        if (!advanceOnObjective(g.plan, unit, *g.objective, &close)) {
            return false;
        }
        // The advance has already given its orders by now, so they are taken back. The record
        // stays, and the unit can still be picked as an escort, pushed on or told to hold.
        if (close && anyEnemySquadNear(g.plan.battle, unit)) {
            unit.clearOrders();
            return false;
        }
        g.advanced.push_back(&unit);
        advanceProgress(g.plan);
        return true;
    });
}

void escortAdvances(GroupOrderContext& g) {
    for (Unit* unit : g.advanced) {
        // The order of these tests matters, because takeEscort gives orders and removes a record
        // when it succeeds. Only infantry that needed an escort, found none and has a target gets
        // past this point.
        if (unit->category != kCategoryInfantry || !needsEscort(g.plan.battle, *unit) ||
            takeEscort(g.plan, *g.objective, *unit, g.records) || unit->target == nullptr) {
            continue;
        }
        // A lone unit with a target stays with its group when enough of them stand near.
        if (g.initialCount >= randomBelow(4) + 4) {
            int32_t near = 0;
            for (Unit* other : g.group.units) {
                near += other != unit && unit->distanceTo(*other) <= kEscortRadius ? 1 : 0;
            }
            if (near >= 2) {
                // The record is already gone, so holdRest will not see this unit; clearing its
                // orders is what keeps it in place.
                unit->clearOrders();
            }
        }
    }
}

// When too few units received orders, the strong squads left over are sent forward without a draw.
// With 10 records at the start, 9 still waiting triggers this and 4 does not; the random part
// blurs the limit around 0.6.
void pushOn(GroupOrderContext& g) {
    const float threshold = kPushShare + randomScaled(0.1f);
    if (g.initialCount <= 0 ||
        static_cast<float>(g.records.size()) / static_cast<float>(g.initialCount) <= threshold) {
        return;
    }
    removeRecordsIf(g.records, [&](int32_t, const UnitScanRecord& r) {
        return isSquad(*r.unit) && r.unit->strength() >= kPushStrength &&
               advanceOnObjective(g.plan, *r.unit, *g.objective, nullptr);
    });
}

/// The units without a new order stand: orders cleared, passengers off, armour turned to its target.
void holdRest(GroupOrderContext& g) {
    for (UnitScanRecord& r : g.records) {
        Unit& unit = *r.unit;
        unit.clearOrders();
        if (unit.category == kCategoryVehicle) {
            auto& vehicle = static_cast<Vehicle&>(unit);
            repositionPassengers(vehicle);
            if (unit.isArmored(0) && unit.hasGun(false) && vehicle.hasMachineGunReady(false) &&
                unit.target != nullptr) {
                // The turn has to be added after the orders are cleared, or it would be lost with
                // them.
                unit.addWaypoint(unit.target->x, unit.target->y, kCommandRotateTo, nullptr, true, false,
                                 false, true);
            }
        }
        advanceProgress(g.plan);
    }
    g.records.clear();
}

void withdrawAll(GroupOrderContext& g, bool forced) {
    for (UnitScanRecord& r : g.records) {
        considerWithdrawal(*r.unit, forced);
        advanceProgress(g.plan);
    }
    // Emptied so that holdRest, which planOrders runs afterwards, does not clear the withdrawal
    // orders.
    g.records.clear();
}

/// Runs the step, adding its time to the figure when the plan is timed.
template <class Step>
void timed(PlanContext& context, double PlanTimes::*figure, Step step) {
    addSeconds(context.times != nullptr ? &(context.times->*figure) : nullptr, step);
}

}  // namespace

// Half of the advance urge counts against repositioning: urges of 3 and 2 score 2, so units keen
// to advance come later in the order.
float orderScore(const Unit& unit, float repositionUrge, float advanceUrge, bool marksHiding) {
    return marksHiding && unit.hiding != 0 ? assessment::kNever : repositionUrge - 0.5f * advanceUrge;
}

// An urge above 3 is enough alone. Between about 2 and 3 the unit must also have little wish to
// advance: 2.7 passes with an advance urge of 1 but not with 3.5. The random parts blur both
// limits, so repeated calls may differ.
bool urgedToReposition(float repositionUrge, float advanceUrge) {
    return repositionUrge > 3.0f ||
           (repositionUrge >= 2.0f + randomScaled(0.2f) && advanceUrge < 2.3f + randomScaled(0.4f));
}

// Rounds down: 5 records at a share of 0.5 give 2, and a single record gives 0 at both shares used
// here.
int32_t recordLimit(size_t records, float share) {
    return static_cast<int32_t>(static_cast<float>(records) * share);
}

// Vehicles on a road or bridge are spared the damping however near the objective they are.
bool keepsFullAdvance(Unit& unit) {
    return unit.category == kCategoryVehicle && (onRoad(unit) || onBridgeCells(unit));
}

bool alwaysAdvances(Unit& unit) {
    return unit.category == kCategoryVehicle && onBridgeCells(unit);
}

bool takeEscort(PlanContext& context, ObjectiveGroup& objective, Unit& unit,
                std::vector<UnitScanRecord>& records) {
    for (size_t k = 0; k < records.size(); ++k) {
        UnitScanRecord& r = records[k];
        if (!isSquad(*r.unit) || unit.distanceTo(*r.unit) > kEscortRadius) {
            continue;
        }
        // The chance is three quarters of the squad's advance urge, so an urge of 1 gives 75
        // percent. Squads are tried in record order until one draw and one advance succeed.
        if (0.75f * r.advanceUrge > randomUnit() &&
            advanceOnObjective(context, *r.unit, objective, nullptr)) {
            advanceProgress(context);
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(k));
            // Returning at once is necessary, since the erase shifts the records and leaves the
            // reference stale.
            return true;
        }
    }
    return false;
}

// The unit itself is not left out of the search, so a squad that already has move orders finds
// itself and needs no escort.
bool needsEscort(Battle& battle, Unit& unit) {
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* s = battle.units.get<Unit>(i);
        if (s->active != 0 && isSquad(*s) && s->sideByte == unit.sideByte && s->hasMoveOrders() &&
            s->suppressionState() < kBrokenState && !s->hasSurrendered() &&
            unit.distanceTo(*s) <= kEscortRadius) {
            return false;
        }
    }
    return true;
}

// The part of the distance-sorted records within which a unit of this kind is damped, so a larger
// value holds more of them back: 0.65 for unarmoured vehicles against 0.25 for armour with an open
// top level other than 1 or 2. Headquarters are tested before weapons and get 0.45 either way.
float advanceShare(Unit& unit) {
    if (unit.category == kCategoryInfantry) {
        if (static_cast<InfantryUnit&>(unit).isHeadquarters(nullptr)) {
            return 0.45f;
        }
        return unit.hasMainWeapon(0) ? 0.5f : 0.25f;
    }
    if (!unit.isArmored(0)) {
        return 0.65f;
    }
    switch (static_cast<Vehicle&>(unit).openTopLevel(0)) {
        case 2:
            return 0.5f;
        case 1:
            return 0.4f;
        default:
            return 0.25f;
    }
}

void planOrders(PlanContext& context, ForceGroup& group) {
    GroupOrderContext g{context, group, nullptr, {}, {}, false, false, 0};
    scanUnits(g);
    const int32_t state = group.state;
    // Attack states have to be tested before hold states, because they would pass the lower limit
    // of those as well.
    if (state >= kGroupAttack) {
        g.objective = objectiveAt(context, state - kGroupAttack);
        g.wantAdvance = g.objective != nullptr;
        timed(context, &PlanTimes::assessment, [&] {
            assessRecords(g);
            if (g.objective != nullptr) {
                dampNearestAdvances(g);
            }
        });
        // Repositioning comes before the advance, so a unit that has just received a new position
        // is no longer in the draw.
        timed(context, &PlanTimes::repositioning, [&] { repositionRecords(g, false); });
        if (g.objective != nullptr) {
            timed(context, &PlanTimes::advances, [&] { advanceRecords(g); });
            timed(context, &PlanTimes::escortsAndPush, [&] {
                escortAdvances(g);
                pushOn(g);
            });
        }
    } else if (state >= kGroupHold || state == kGroupReserve) {
        g.objective = state >= kGroupHold ? objectiveAt(context, state - kGroupHold) : nullptr;
        g.craterRule = true;
        timed(context, &PlanTimes::assessment, [&] { assessRecords(g); });
        timed(context, &PlanTimes::repositioning, [&] { repositionRecords(g, true); });
    } else if (state == kGroupSpent || state == kGroupCatchAll) {
        withdrawAll(g, state == kGroupCatchAll);
    }
    // Runs for every state: a group that fits none of the branches simply has all its records told
    // to hold.
    holdRest(g);
}

// The unit whose position stands for the whole group: the first active one that cannot move,
// otherwise the last in the list, active or not. Null only for an empty group.
Unit* referenceUnit(const ForceGroup& group) {
    for (Unit* unit : group.units) {
        if (unit->active != 0 && !unit->canMove()) {
            return unit;
        }
    }
    return group.units.empty() ? nullptr : group.units.back();
}

void chooseObjective(PlanContext& context, ForceGroup& group, bool tentative) {
    Unit* r = referenceUnit(group);
    ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    if (r == nullptr || objectives == nullptr) {
        return;
    }
    float best = 9.9e20f;
    int32_t choice = -1;
    for (int32_t k = static_cast<int32_t>(objectives->size()) - 1; k >= 0; --k) {
        const ObjectiveGroup& o = *(*objectives)[static_cast<size_t>(k)];
        // Objectives without value and those already held are no goal for an attack.
        if (o.valueShare <= 0.0f || o.isHeld != 0) {
            continue;
        }
        float d = o.distanceTo(r->x, r->y);
        // Distance is weighted, and the lowest result wins: 400 to a claimed objective counts as
        // 1000, and a value share of 0.5 makes that 1500, apart from the random factor. Others'
        // claims thus discourage a group without forbidding the choice.
        if (o.isClaimed != 0) {
            d *= 2.5f;
        }
        d *= 1.0f + randomScaled(0.25f);
        d *= 2.0f - o.valueShare;
        if (d < best) {
            best = d;
            choice = k;
        }
    }
    // With no suitable objective the group keeps its state.
    if (choice < 0) {
        return;
    }
    group.state = kGroupAttack + choice;
    ObjectiveGroup& chosen = *(*objectives)[static_cast<size_t>(choice)];
    // A tentative choice sets only the state, and claimObjective can make the claim later. Exits
    // are never claimed, so several groups may head for one without the penalty.
    if (!tentative && chosen.isExit == 0) {
        chosen.isClaimed = 1;
    }
}

void claimObjective(PlanContext& context, const ForceGroup& group) {
    if (group.state < kGroupAttack) {
        return;
    }
    ObjectiveGroup* o = objectiveAt(context, group.state - kGroupAttack);
    if (o != nullptr && o->isExit == 0) {
        o->isClaimed = 1;
    }
}

// Rates how well a unit suits staying behind at a held objective, the highest staying first.
// Infantry starts 10000 up and so ranks before vehicles, and casualties add 18 each. Distance
// counts against it: 200 from the centre at a rate of 0.5 costs 100.
float keepScore(Unit& unit, float centreX, float centreY, float rate) {
    float score = 0.0f;
    if (unit.category == kCategoryInfantry) {
        score = 10000.0f;
        if (!unit.hasMainWeapon(0)) {
            // Fewer rounds mean a higher score: 100 rounds add 4700, none adds the full 5000.
            score += 5000.0f - 3.0f * static_cast<float>(unit.rounds[0]);
        }
        score += 18.0f * static_cast<float>(unit.casualties);
    } else {
        score = unit.hasMainWeapon(0) ? 0.0f : 50.0f;
    }
    score -= rate * std::hypot(unit.x - centreX, unit.y - centreY);
    if (unit.category == kCategoryVehicle && onBridgeCells(unit)) {
        // Large enough to outweigh everything else, so vehicles on bridges are the last to be
        // kept.
        score -= 100000.0f;
    }
    if (unit.exitAllowed != 0) {
        score -= 50000.0f;
    }
    return score;
}

// Decides what an attacking group does once its objective is held: give way to a group already
// holding it, hold it as a whole, or split off a garrison and release the rest. Until the group
// has settled there, its state stays as it is.
void reviewObjective(PlanContext& context, ForceGroup& group, std::vector<ForceGroup>& newGroups) {
    if (group.state < kGroupAttack) {
        return;
    }
    const int32_t index = group.state - kGroupAttack;
    ObjectiveGroup* o = objectiveAt(context, index);
    ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    if (o == nullptr || o->isHeld == 0) {
        return;
    }
    const bool attacking = context.computerIsAttacker;
    // A defender that holds all its objectives has nowhere else to go, so the group stays as it
    // is.
    if (!attacking && std::all_of(objectives->begin(), objectives->end(),
                                  [](const std::unique_ptr<ObjectiveGroup>& g) { return g->isHeld != 0; })) {
        return;
    }
    const ForceGroups& groups = *context.battle.computerGroups[static_cast<size_t>(context.computerSide)];
    for (const ForceGroup& other : groups) {
        // Subtracting 10000 leads from attacking an objective to holding the same one, so a match
        // means that another group already holds it.
        if (&other != &group && other.state == group.state - 10000) {
            group.state = attacking ? kGroupReserve : kGroupFree;
            return;
        }
    }
    int32_t count = 0;
    int32_t near = 0;
    int32_t calm = 0;
    for (Unit* unit : group.units) {
        if (unit->active == 0 || !unit->canMove()) {
            continue;
        }
        ++count;
        near += o->distanceTo(unit->x, unit->y) < kNearObjective ? 1 : 0;
        calm += unit->suppression < kCalmSuppression ? 1 : 0;
    }
    int32_t own = 0;
    Battle& battle = context.battle;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        own += unit->sideNumber() == context.computerSide && unit->active != 0 && !unit->hasSurrendered() ? 1
                                                                                                          : 0;
    }
    // The 0.99 rounds up: 30 own units and a value share of 0.5 give 4.5 and so 5, while 40 units
    // give exactly 6. Units of the whole side count, not only this group's.
    const auto need = static_cast<int32_t>(static_cast<float>(own) * o->valueShare * 0.3f + 0.99f);
    // A group too small to spare anyone holds the objective as a whole.
    if (count < need) {
        group.state -= 10000;
        return;
    }
    // A group with no movable unit is not settled anywhere; the tallies would divide by nothing.
    const auto n = static_cast<float>(count);
    // Two thirds of the movable units must be near and half of them calm: with six units, 4 near
    // and 3 calm are enough.
    if (count == 0 || static_cast<float>(near) / n < 0.666f || static_cast<float>(calm) / n < 0.5f) {
        return;
    }
    // At most half of the movable units stay: a need of 6 in a group of 8 keeps 4.
    const auto keep = static_cast<int32_t>(std::min(static_cast<float>(need), n * 0.5f));
    const float rate = attacking ? 0.5f : 0.1f;
    std::vector<float> keys;
    for (Unit* unit : group.units) {
        keys.push_back(keepScore(*unit, o->centreX, o->centreY, rate));
    }
    sortByKey(group.units, keys, true);
    ForceGroup stay;
    std::vector<Unit*> rest;
    for (size_t i = 0; i < group.units.size(); ++i) {
        // The limit goes by position, not by number kept: a unit allowed to exit goes on even when
        // it ranks high, and no other takes its place.
        Unit* unit = group.units[i];
        (static_cast<int32_t>(i) < keep && unit->exitAllowed == 0 ? stay.units : rest).push_back(unit);
    }
    group.units = std::move(rest);
    // With nobody staying, the group still has all its units, only in a new order, and its state
    // is unchanged.
    if (stay.units.empty()) {
        return;
    }
    // The attacker's garrison turns to holding and the rest go to the reserve. The defender's
    // garrison keeps the group's state, and the rest become free.
    if (attacking) {
        stay.state = group.state - 10000;
        group.state = kGroupReserve;
    } else {
        stay.state = group.state;
        group.state = kGroupFree;
    }
    // The garrison is handed back separately, because the group may lie in the side's own vector
    // and growing that would invalidate the reference to it.
    newGroups.push_back(std::move(stay));
}
