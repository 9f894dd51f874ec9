/*
 * Carries out the side-wide steps of a computer player's plan: it sorts loose units into force
 * groups, gives the groups objectives, spreads crowded infantry and aims the artillery spotters.
 * The grouping steps share the side's group list and objective list, tied together by a group's
 * state, which is a base such as kGroupAttack plus the objective's index. They do nothing while
 * the side has no group list. Spreading and area fire work straight on the battle's units, and
 * area fire samples the map once before the spotters choose from the same points.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/ComputerMoves.h"
#include "ai/ComputerOrders.h"
#include "ai/ComputerSetup.h"
#include "ai/ComputerPlanner.h"
#include "ai/KeySort.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kBrokenState = 5;
constexpr float kFarAway = 9e20f;
/// Removed from the list at the end of the pass that emptied it.
constexpr int32_t kGroupGone = -1;
constexpr float kSampleReach = 200.0f;
constexpr float kNoAimPoint = 99999.0f;

ForceGroups* groupsOf(PlanContext& context) {
    return context.battle.computerGroups[static_cast<size_t>(context.computerSide)].get();
}

bool contains(const ForceGroup& group, const Unit* unit) {
    return std::find(group.units.begin(), group.units.end(), unit) != group.units.end();
}

// The pointer leads into the list, so adding or erasing groups can leave it dangling; look the
// group up again afterwards.
ForceGroup* firstWithState(ForceGroups& groups, int32_t state) {
    for (ForceGroup& group : groups) {
        if (group.state == state) {
            return &group;
        }
    }
    return nullptr;
}

ForceGroup* firstHolding(ForceGroups& groups, const Unit* unit) {
    for (ForceGroup& group : groups) {
        if (contains(group, unit)) {
            return &group;
        }
    }
    return nullptr;
}

void removeUnit(ForceGroup& group, const Unit* unit) {
    const auto at = std::find(group.units.begin(), group.units.end(), unit);
    if (at != group.units.end()) {
        group.units.erase(at);
    }
}

bool outOfAmmunition(const Unit& unit) {
    return std::all_of(unit.rounds.begin(), unit.rounds.end(), [](uint8_t n) { return n == 0; });
}

/// Units that cannot move, or infantry with nothing left to fire, leave their groups for the spent group;
/// units out of play or surrendered leave for none.
void gatherSpentUnits(ForceGroups& groups, ForceGroup& spent) {
    for (ForceGroup& group : groups) {
        // The receiver must be skipped when it is in the list itself, or units would be appended
        // to the very vector being walked.
        if (&group == &spent || group.state == kGroupSpent || group.state == kGroupCatchAll) {
            continue;
        }
        std::vector<Unit*> kept;
        for (Unit* u : group.units) {
            if (u->active == 0 || u->hasSurrendered()) {
                continue;
            }
            const bool spentNow = !u->canMove() || (u->category == kCategoryInfantry && u->exitAllowed == 0 &&
                                                    outOfAmmunition(*u) && !u->isUnarmed());
            if (spentNow) {
                spent.units.push_back(u);
                u->clearOrders();
            } else {
                kept.push_back(u);
            }
        }
        group.units = std::move(kept);
    }
}

/// Reserve groups go to the objectives worth most while the measure of the turn and the reserves allows.
void commitReserveGroups(PlanContext& context, ForceGroups& groups) {
    std::vector<ForceGroup*> reserves;
    for (ForceGroup& group : groups) {
        // A group emptied this turn stays out: its centre means nothing, and it goes next turn.
        if (group.state == kGroupReserve && !group.units.empty()) {
            group.updateCentre();
            reserves.push_back(&group);
        }
    }
    ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    if (reserves.empty() || objectives == nullptr) {
        return;
    }
    std::vector<ObjectiveGroup*> order;
    std::vector<float> values;
    for (const std::unique_ptr<ObjectiveGroup>& o : *objectives) {
        o->updateEffectiveValue(context.computerSide);
        order.push_back(o.get());
        values.push_back(o->effectiveValue);
    }
    sortByKey(order, values, true);
    const Battle& battle = context.battle;
    const auto n = static_cast<float>(std::min<size_t>(objectives->size(), 3));
    const float turnShare = static_cast<float>(battle.turn) / static_cast<float>(std::max(battle.turnCount, 1));
    for (ObjectiveGroup* o : order) {
        if (reserves.empty()) {
            break;
        }
        // Example: 3 objectives, turn 10 of 30, 4 reserves and a value of 0.2 give (0.333 + 0.333)
        // * 4 * 0.2 * 4 = 2.1, so a group goes. With 3 reserves left and a next value of 0.1 the
        // measure is 0.8 and the rest stay back.
        const float measure = (1.0f / n + turnShare) * static_cast<float>(reserves.size()) * o->effectiveValue * 4.0f;
        // Values fall along the order while the other factors stay the same, so once one objective
        // fails no later one can pass. Held objectives rate 0 and stop here.
        if (measure <= 1.0f) {
            break;
        }
        // Rebuilt for the objective at hand, and because the keys must match the reserves left,
        // one fewer after a commitment.
        std::vector<float> distances;
        for (const ForceGroup* g : reserves) {
            distances.push_back(o->distanceTo(g->centreX, g->centreY));
        }
        sortByKey(reserves, distances, false, true);
        ForceGroup& g = *reserves.front();
        const auto index = static_cast<int32_t>(
            std::find_if(objectives->begin(), objectives->end(),
                         [o](const std::unique_ptr<ObjectiveGroup>& p) { return p.get() == o; }) -
            objectives->begin());
        g.state = kGroupAttack + index;
        // The attackers take in the hold group of the same objective. It is only marked here,
        // because reserves holds pointers into groups that erasing would upset.
        if (ForceGroup* hold = firstWithState(groups, kGroupHold + index)) {
            g.units.insert(g.units.end(), hold->units.begin(), hold->units.end());
            hold->units.clear();
            hold->state = kGroupGone;
        }
        reserves.erase(reserves.begin());
    }
    std::erase_if(groups, [](const ForceGroup& group) { return group.state == kGroupGone; });
}

// Measures from the group's reference unit to the objective its attack state names. A group still
// free or without such a unit, or a state that names no attack objective, gives kFarAway and sorts
// last.
float objectiveDistanceOf(PlanContext& context, const ForceGroup& group) {
    ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    const Unit* r = referenceUnit(group);
    const int32_t index = group.state - kGroupAttack;
    if (group.state == kGroupFree || r == nullptr || objectives == nullptr || index < 0 ||
        static_cast<size_t>(index) >= objectives->size()) {
        return kFarAway;
    }
    return (*objectives)[static_cast<size_t>(index)]->distanceTo(r->x, r->y);
}

/// A defender's free groups take objectives one by one, the group nearest its tentative choice first.
void handOutObjectives(PlanContext& context, ForceGroups& groups) {
    for (const ForceGroup& group : groups) {
        claimObjective(context, group);
    }
    std::vector<ForceGroup*> free;
    for (ForceGroup& group : groups) {
        if (group.state == kGroupFree) {
            free.push_back(&group);
        }
    }
    // A final choice can change what the rest would pick, so the tentative choices are repeated
    // for those left: four free groups take 4 + 3 + 2 + 1 = 10 of them. A group leaves this list
    // even if it stays free, which ends the loop.
    while (!free.empty()) {
        std::vector<float> distances;
        for (ForceGroup* g : free) {
            chooseObjective(context, *g, true);
            distances.push_back(objectiveDistanceOf(context, *g));
        }
        sortByKey(free, distances, false);
        ForceGroup* first = free.front();
        free.erase(free.begin());
        chooseObjective(context, *first, false);
    }
}

// Fills x and y in both cases, with the unit's own place when it has no route end, so callers may
// use them without looking at the result.
bool hasDestination(Unit& unit, float& x, float& y) {
    if (unit.hasMoveOrders() && unit.lastWaypoint(x, y, nullptr)) {
        return true;
    }
    x = unit.x;
    y = unit.y;
    return false;
}

bool canSpread(Unit& unit) {
    return unit.active != 0 && unit.suppressionState() < kBrokenState && !unit.hasSurrendered() && unit.canMove();
}

/// The spreading order: able units first, then those with orders, the farthest from their end first.
int compareForSpreading(Unit* a, Unit* b) {
    const bool ableA = canSpread(*a);
    if (ableA != canSpread(*b)) {
        return ableA ? -1 : 1;
    }
    float ax = 0.0f;
    float ay = 0.0f;
    float bx = 0.0f;
    float by = 0.0f;
    const bool ordersA = hasDestination(*a, ax, ay);
    const bool ordersB = hasDestination(*b, bx, by);
    if (ordersA != ordersB) {
        return ordersA ? -1 : 1;
    }
    if (!ordersA) {
        return 0;
    }
    const float da = a->distanceToPoint(ax, ay);
    const float db = b->distanceToPoint(bx, by);
    return da > db ? -1 : (da < db ? 1 : 0);
}

// Full crowding up to 8 m, then falling in a line to none at 25 m: 16.5 m apart gives 8.5 / 17 =
// 0.5.
float crowdBetween(float ax, float ay, float bx, float by) {
    const float d = std::hypot(ax - bx, ay - by);
    if (d <= 8.0f) {
        return 1.0f;
    }
    return d < 25.0f ? (25.0f - d) / 17.0f : 0.0f;
}

// A sample point of the map. The value is worked out once and shared by the spotters, while the
// score is written anew for the spotter being handled.
struct PlanScratch {
    float x = 0.0f;
    float y = 0.0f;
    int16_t value = 0;
    int16_t score = 0;
    uint8_t fromDepth = 0;
};

// Walks the points from the highest score down and fires at the first that reaches the spotter's
// threshold, or clears the target once the scores fall below it. If the points run out before
// either happens, because good ones lack a line of fire, the present target stays.
void chooseAreaFire(Unit& u, std::vector<PlanScratch>& points, int32_t k) {
    const int32_t t = areaFireThreshold(k, u.rounds[0], u.casualties > 0);
    float ax = kNoAimPoint;
    float ay = kNoAimPoint;
    if (u.areaFire != 0) {
        u.aimPoint(ax, ay, nullptr);
    }
    std::vector<float> scores;
    for (PlanScratch& p : points) {
        auto score = static_cast<int32_t>(static_cast<float>(p.value) * (0.9f + randomScaled(0.2f)));
        const float dx = std::abs(p.x - ax);
        const float dy = std::abs(p.y - ay);
        if (dx < 100.0f && dy < 100.0f) {
            // Bonus for staying with the present aim: a score of 50 becomes 90 at the aim itself
            // and 70 within 100 m. Without area fire the aim is kNoAimPoint, too far off to earn
            // it.
            if (dx < 5.0f && dy < 5.0f) {
                score = static_cast<int32_t>(static_cast<float>(score) * 1.8f);
            } else if (std::hypot(p.x - ax, p.y - ay) <= 100.0f) {
                score = static_cast<int32_t>(static_cast<float>(score) * 1.4f);
            }
        }
        p.score = static_cast<int16_t>(std::clamp(score, -32768, 32767));
        scores.push_back(static_cast<float>(p.score));
    }
    std::vector<PlanScratch*> order;
    for (PlanScratch& p : points) {
        order.push_back(&p);
    }
    sortByKey(order, scores, true);
    for (const PlanScratch* p : order) {
        // Without a line of fire a point counts a fifth: with t = 20 a score of 90 drops to 18 and
        // is passed over, and a following 60 with a line of fire is taken.
        const int32_t v = u.hasLineOfFireToPoint(p->x, p->y) ? p->score : static_cast<int32_t>(0.2f * p->score);
        if (v >= t) {
            // Fire already falling within 20 m of the chosen point on both axes goes on without a
            // new order.
            const bool kept = u.areaFire != 0 && std::abs(u.areaX - p->x) <= 20.0f && std::abs(u.areaY - p->y) <= 20.0f;
            if (!kept) {
                u.setTarget(nullptr, p->x, p->y, p->fromDepth != 0, true);
            }
            return;
        }
        // The order is highest first, so once a raw score misses t no later point can reach it.
        if (p->score < t) {
            u.clearTarget(true);
            return;
        }
    }
}

/// The value a known unit adds at a sample point: a for firing at it, b as a target beyond the point.
void sampleTerms(Unit& u, int32_t side, int32_t edge, float dx, float dy, float& a, float& b) {
    if (u.sideByte == sideByteOf(side)) {
        a = -50.0f;
        b = 0.0f;
        return;
    }
    if (u.category == kCategoryInfantry) {
        const int32_t full = u.fullStrength();
        a = u.hasGun(false) ? u.pointValue(0, 0)
                            : 8.0f * static_cast<float>(u.strength()) / static_cast<float>(std::max(full, 1));
        a *= u.coverAt(u.x, u.y, 1, true) * 3.03030303f;
    } else {
        a = u.canMove() ? 20.0f : 1.0f;
    }
    if (!u.isSpotted()) {
        a *= 0.5f;
    }
    b = 0.0f;
    // Home edge 0 lies at x = 0, so a unit with a larger x than the point, which makes dx
    // negative, is beyond it; the other edges follow suit. An edge outside 0-3 leaves b at 0.
    const bool beyond = (edge == 0 && dx < 0.0f) || (edge == 1 && dy > 0.0f) || (edge == 2 && dx > 0.0f) ||
                        (edge == 3 && dy < 0.0f);
    if (!beyond) {
        return;
    }
    b = u.pointValue(0, 0);
    // The factors multiply: 100 points with hasGun(true) but not hasGun(false) make 60, a speed
    // class up to 1 makes that 120, and having no target cuts it to about 40.
    if (!u.hasGun(true)) {
        b *= 0.33f;
    } else if (!u.hasGun(false)) {
        b *= 0.6f;
    }
    if (u.speedClass() <= 1) {
        b *= 2.0f;
        if (u.category == kCategoryVehicle && static_cast<Vehicle&>(u).isPillbox()) {
            b *= 2.0f;
        }
    }
    if (u.speed != 0.0f || (u.verticalLevel > 0.0f && u.verticalLevel < 1.0f)) {
        b *= 0.33f;
    }
    if (u.target == nullptr) {
        b *= 0.33f;
    }
}

// Own units can pass too, so that their penalty reaches the sum. The category is tested before the
// casts because static_cast checks nothing at run time.
bool counts(Unit& u) {
    if (u.active == 0 || u.spottedLevel < 2 || u.hasSurrendered()) {
        return false;
    }
    if (u.category == kCategoryInfantry) {
        return static_cast<InfantryUnit&>(u).originUnit == nullptr;
    }
    return u.category == kCategoryVehicle && !static_cast<Vehicle&>(u).isPillbox();
}

}  // namespace

void gatherUngroupedUnits(PlanContext& context) {
    ForceGroups* groups = groupsOf(context);
    if (groups == nullptr) {
        return;
    }
    ForceGroup made;
    made.state = kGroupCatchAll;
    ForceGroup* existing = firstWithState(*groups, kGroupCatchAll);
    ForceGroup& g = existing != nullptr ? *existing : made;
    Battle& battle = context.battle;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* u = battle.units.get<Unit>(i);
        const bool ours = u->sideNumber() == context.computerSide;
        if (u->active == 0 || !(ours || u->hasSurrendered()) || u->category == kCategoryFortification ||
            u->category == kCategoryAircraft || u->isRiding(0) || contains(g, u)) {
            continue;
        }
        ForceGroup* h = firstHolding(*groups, u);
        // A captured unit is pulled out of the group it has; other units move only when no group
        // holds them.
        if (h == nullptr || u->isCaptured()) {
            g.units.push_back(u);
            if (h != nullptr) {
                removeUnit(*h, u);
            }
        }
    }
    if (existing == nullptr && !made.units.empty()) {
        groups->push_back(std::move(made));
    }
    // Looked up again because made may have been moved into the list. Captured units of the other
    // side leave only now, after the loop has taken them out of their former groups; those merely
    // surrendered stay.
    if (ForceGroup* catchAll = firstWithState(*groups, kGroupCatchAll)) {
        std::erase_if(catchAll->units,
                      [&](Unit* u) { return u->sideNumber() != context.computerSide && u->isCaptured(); });
    }
}

void assignObjectives(PlanContext& context) {
    ForceGroups* groups = groupsOf(context);
    if (groups == nullptr) {
        return;
    }
    std::erase_if(*groups, [](const ForceGroup& group) { return group.units.empty(); });
    ForceGroup made;
    made.state = kGroupSpent;
    ForceGroup* existing = firstWithState(*groups, kGroupSpent);
    gatherSpentUnits(*groups, existing != nullptr ? *existing : made);
    if (existing == nullptr && !made.units.empty()) {
        groups->push_back(std::move(made));
    }
    if (ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide)) {
        // Has to run before groups are reviewed and objectives handed out: it wipes the earlier
        // claims and sets isHeld, on which the effective values depend.
        for (const std::unique_ptr<ObjectiveGroup>& o : *objectives) {
            o->reviewHeld(context.computerSide);
        }
    }
    // New groups wait in their own list, since adding to groups could invalidate the reference
    // passed in. They join at the end and so take no part in this turn's reserves or hand-out.
    std::vector<ForceGroup> newGroups;
    for (size_t i = 0; i < groups->size(); ++i) {
        reviewObjective(context, (*groups)[i], newGroups);
    }
    if (context.computerIsAttacker) {
        commitReserveGroups(context, *groups);
    } else {
        handOutObjectives(context, *groups);
    }
    for (ForceGroup& group : newGroups) {
        groups->push_back(std::move(group));
    }
}

// Falls with the square of the turns left: 3 spotters on turn 10 of 30 give 50 * 0.444, cut to 22.
// From 7 spotters on, the starting figure stays at 30.
int32_t areaFireBase(int32_t spotters, int32_t turn, int32_t turnCount) {
    const float left = static_cast<float>(turnCount - turn) / static_cast<float>(std::max(turnCount, 1));
    return static_cast<int32_t>(static_cast<float>(std::max(65 - 5 * spotters, 30)) * (left * left));
}

// Few rounds raise the bar and many lower it, down to half of k: with k = 22, 4 rounds give 34 and
// 30 rounds give 11. Casualties cap it at 5, and it stays at least 1.
int32_t areaFireThreshold(int32_t k, int32_t rounds, bool casualties) {
    int32_t t = std::max((10 - rounds) * 2 + k, k / 2);
    if (casualties) {
        t = std::min(t, 5);
    }
    return std::max(t, 1);
}

// Class 2 gives 2.5 * 0.4473 * 60, about 67 m; classes outside 2-4 use 1.5, about 40 m.
float settleDistance(int32_t speedClass) {
    float s = 1.5f;
    switch (speedClass) {
        case 2: s = 2.5f; break;
        case 3: s = 5.5f; break;
        case 4: s = 8.0f; break;
        default: break;
    }
    return s * 0.4473f * 60.0f;
}

void spreadDestinations(PlanContext& context) {
    Battle& battle = context.battle;
    std::vector<Unit*> list;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* u = battle.units.get<Unit>(i);
        if (u->active == 0 || u->category != kCategoryInfantry || u->sideNumber() != context.computerSide) {
            continue;
        }
        float x = 0.0f;
        float y = 0.0f;
        // A unit without orders counts as arrived. One still farther from its end than the settle
        // distance is left alone and is not counted as a neighbour either.
        if (!hasDestination(*u, x, y) || u->distanceToPoint(x, y) <= settleDistance(u->speedClass())) {
            list.push_back(u);
        }
    }
    sortWith(list, compareForSpreading);
    for (Unit* u : list) {
        float ux = 0.0f;
        float uy = 0.0f;
        const bool orders = hasDestination(*u, ux, uy);
        float crowd = 0.0f;
        for (Unit* v : list) {
            if (v != u) {
                float vx = 0.0f;
                float vy = 0.0f;
                // Asked afresh for the pair, because units handled earlier in this loop may have
                // had their orders cleared and now count where they stand.
                hasDestination(*v, vx, vy);
                crowd += crowdBetween(ux, uy, vx, vy);
            }
        }
        // The higher coverAt is, the less crowding is borne: 0 allows about 5.3 and 0.33 about
        // 1.5, so two neighbours within 8 m are already too many there.
        const float limit = 5.2668f * std::exp(-3.7999f * u->coverAt(ux, uy, 0, true));
        if (crowd < limit) {
            continue;
        }
        if (orders) {
            u->clearOrders();
        } else {
            repositionUnit(*u, true, true);
        }
    }
}

int32_t sampleTargetValue(PlanContext& context, float x, float y, int32_t side, int32_t* depthOut) {
    Battle& battle = context.battle;
    const int32_t edge = battle.homeEdge(side);
    // Offsets along the front are stretched 2.5 times below, so the reach of 200 m shrinks to 80 m
    // sideways.
    const bool frontAlongY = edge == 0 || edge == 2;
    int32_t value = 0;
    int32_t depth = 0;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* u = battle.units.get<Unit>(i);
        if (!counts(*u)) {
            continue;
        }
        float px = 0.0f;
        float py = 0.0f;
        u->apparentPosition(px, py, nullptr);
        float dx = x - px;
        float dy = y - py;
        (frontAlongY ? dy : dx) *= 2.5f;
        const float d = std::hypot(dx, dy);
        if (d >= kSampleReach) {
            continue;
        }
        // The weight is 1 up to 10 m and falls in a line to 0 at 200 m; the fifth power makes the
        // fall steep, so 105 m gives 0.5 and then 0.031.
        float w = d <= 10.0f ? 1.0f : 1.05263f - d * 0.00526315789f;
        w = w * w * w * w * w;
        float a = 0.0f;
        float b = 0.0f;
        sampleTerms(*u, side, edge, dx, dy, a, b);
        const float aw = a * w;
        // The sum is cut to a whole number after each counted unit: starting from 0, a
        // contribution of 0.7 gives 1 but 0.5 gives 0, so many faint ones do not add up.
        value = static_cast<int32_t>(static_cast<float>(value) + aw + (aw > 0.0f ? 0.4f : -0.4f));
        depth = static_cast<int32_t>(static_cast<float>(depth) + w * b + 0.4f);
    }
    if (depthOut != nullptr) {
        *depthOut = static_cast<int32_t>(0.8f * static_cast<float>(depth));
    }
    return value;
}

void planAreaFire(PlanContext& context) {
    Battle& battle = context.battle;
    if (battle.battlefield == nullptr) {
        return;
    }
    std::vector<Unit*> spotters;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* u = battle.units.get<Unit>(i);
        if (u->active != 0 && u->isArtillerySpotter() && u->sideNumber() == context.computerSide &&
            u->suppressionState() < kBrokenState && !u->hasSurrendered() && !u->isRiding(0) && u->rounds[0] > 0) {
            spotters.push_back(u);
        }
    }
    if (spotters.empty()) {
        return;
    }
    const auto columns = static_cast<int32_t>(battle.battlefield->widthMetres / kTileMetres);
    const auto rows = static_cast<int32_t>(battle.battlefield->heightMetres / kTileMetres);
    std::vector<PlanScratch> points;
    // One point per block of two by two tiles, at its middle: 5 columns give 3 points, at 1, 3 and
    // 5 tiles.
    for (int32_t c = (columns + 1) / 2 - 1; c >= 0; --c) {
        for (int32_t r = (rows + 1) / 2 - 1; r >= 0; --r) {
            PlanScratch p;
            p.x = static_cast<float>(2 * c + 1) * kTileMetres;
            p.y = static_cast<float>(2 * r + 1) * kTileMetres;
            int32_t depth = 0;
            const int32_t value = sampleTargetValue(context, p.x, p.y, context.computerSide, &depth);
            p.fromDepth = depth > value ? 1 : 0;
            p.value = static_cast<int16_t>(std::clamp(std::max(value, depth), -32768, 32767));
            points.push_back(p);
        }
    }
    const auto n = static_cast<int32_t>(spotters.size());
    // The base is common to the spotters; their thresholds differ by rounds left and casualties.
    const int32_t k = areaFireBase(n, battle.turn, battle.turnCount);
    for (int32_t i = n - 1; i >= 0; --i) {
        chooseAreaFire(*spotters[static_cast<size_t>(i)], points, k);
    }
}

// The leading :: matters in these wrappers: without it the call would find the member itself and
// recurse without end.
void ComputerPlanSteps::deployComputerSide(PlanContext& context) {
    ::deployComputerSide(context);
}

void ComputerPlanSteps::gatherUngroupedUnits(PlanContext& context) {
    ::gatherUngroupedUnits(context);
}

void ComputerPlanSteps::assignObjectives(PlanContext& context) {
    ::assignObjectives(context);
}

void ComputerPlanSteps::planGroupOrders(PlanContext& context, ForceGroup& group) {
    planOrders(context, group);
}

void ComputerPlanSteps::spreadDestinations(PlanContext& context) {
    ::spreadDestinations(context);
}

void ComputerPlanSteps::planAreaFire(PlanContext& context) {
    ::planAreaFire(context);
}
