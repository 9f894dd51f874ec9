#include <cmath>

#include "ai/ComputerMoves.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "battle/Operation.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/RoutePath.h"
#include "units/Unit.h"

namespace {

/// Routes longer than this count as none.
constexpr float kLongestExitRoute = 9e20f;
constexpr int32_t kExitCandidates = 5;
/// The candidate kept when none has a route: the middle of the edge.
constexpr int32_t kMiddleCandidate = 2;
/// Front-line flags stay this far inside the map.
constexpr float kFrontInset = 10.0f;
/// An attacker's front-line flags stand this share of no man's land past the front.
constexpr float kAttackerDepth = 0.75f;
/// A defender's flags stand 0.75-1.75 of no man's land behind the front, the last 2.5-3.5.
constexpr float kDefenderDepth = 0.75f;
constexpr float kLastDefenderDepth = 2.5f;

VictoryFlag* appendFlag(Battle& battle, float x, float y, int32_t kind) {
    auto* flag = new VictoryFlag(x, y, kind);
    battle.flags.append(flag);
    return flag;
}

ObjectiveGroup& appendGroup(ObjectiveGroups& groups, ComputerMemory& memory, VictoryFlag* flag) {
    auto& group = *groups.emplace_back(std::make_unique<ObjectiveGroup>(flag));
    group.serial = memory.nextSerial++;
    group.isExit = flag->kind == kExitFlag ? 1 : 0;
    return group;
}

/// Merges the nearest pair of flag groups closer than 125 m until none is left.
void mergeNearGroups(ObjectiveGroups& groups, uint8_t sideByte) {
    while (groups.size() >= 2) {
        float best = kMergeDistance;
        ObjectiveGroup* first = nullptr;
        ObjectiveGroup* second = nullptr;
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i]->isExit == 0) {
                groups[i]->findMergePartner(i + 1, groups, best, first, second);
            }
        }
        if (first == nullptr) {
            return;
        }
        first->absorb(*second, sideByte);
        std::erase_if(groups, [second](const std::unique_ptr<ObjectiveGroup>& g) { return g.get() == second; });
    }
}

/// The unit of the computer's side that must exit and moves on the heaviest cost grid; null without one.
Unit* exitTestUnit(Battle& battle, int32_t side) {
    Unit* best = nullptr;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        if (unit->isInPlay() && unit->sideNumber() == side && unit->exitAllowed != 0 &&
            (best == nullptr || unit->movementClass() > best->movementClass())) {
            best = unit;
        }
    }
    return best;
}

/// The exit point of the side that must exit, on its exit edge where the test unit finds a route: made as
/// a flag and its objective. Nothing for an edge code outside 0-3.
void addExitPoint(PlanContext& context, ObjectiveGroups& groups, ComputerMemory& memory, int32_t exitSide) {
    Battle& battle = context.battle;
    const int32_t edge = battle.exitEdge[static_cast<size_t>(exitSide)];
    Unit* unit = exitTestUnit(battle, context.computerSide);
    if (unit == nullptr || edge < 0 || edge > 3) {
        return;
    }
    Battlefield& map = *battle.battlefield;
    float points[kExitCandidates][2];
    for (int32_t i = 0; i < kExitCandidates; ++i) {
        const float along = static_cast<float>(i) * 0.25f;
        const bool acrossX = edge == 0 || edge == 2;  // the edge runs along y
        const float fixed = edge == 0 || edge == 3 ? 0.0f : (acrossX ? map.widthMetres : map.heightMetres);
        points[i][0] = acrossX ? fixed : along * map.widthMetres;
        points[i][1] = acrossX ? along * map.heightMetres : fixed;
    }
    map.buildCostGrid(exitSide, unit->movementClass());
    int32_t best = kMiddleCandidate;
    RoutePath route;
    for (int32_t i = 0; i < kExitCandidates; ++i) {
        if (map.findRoute(*unit, unit->x, unit->y, points[i][0], points[i][1], route) == kRouteFound &&
            routeLength(unit->x, unit->y, route) < kLongestExitRoute) {
            best = i;
        }
    }
    map.freeCostGrids();
    appendGroup(groups, memory, appendFlag(battle, points[best][0], points[best][1], kExitFlag));
}

/// Outside an operation: the flags worth something (and each other with a chance of 1 in 4) as merged
/// groups, a central flag on a map without flags, and the exit point.
void groupBattleFlags(PlanContext& context, ObjectiveGroups& groups, ComputerMemory& memory) {
    Battle& battle = context.battle;
    const int32_t side = context.computerSide;
    const int32_t other = 1 - side;
    const uint8_t sideByte = sideByteOf(side);
    int32_t g = battle.flags.count();
    if (g == 0 && battle.exitAllowed[static_cast<size_t>(side)] == 0 &&
        battle.exitAllowed[static_cast<size_t>(other)] == 0) {
        appendFlag(battle, battle.battlefield->widthMetres * 0.5f, battle.battlefield->heightMetres * 0.5f,
                   kCentralFlag);
        g = 1;
    }
    if (battle.objectiveChosenAutomatically == 0 && !context.computerIsAttacker) {
        battle.pickActiveFlag();
    }
    bool exitPresent = false;
    for (int32_t i = 0; i < g; ++i) {
        VictoryFlag* flag = battle.flags.get<VictoryFlag>(i);
        // One draw for every flag, taken or not.
        if (randomBelow(4) == 0 || flag->pointValue(sideByte, true) > 0.0f) {
            exitPresent = appendGroup(groups, memory, flag).isExit != 0 || exitPresent;
        }
    }
    mergeNearGroups(groups, sideByte);
    if (exitPresent) {
        return;
    }
    if (battle.exitAllowed[static_cast<size_t>(side)] != 0) {
        addExitPoint(context, groups, memory, side);
    } else if (battle.exitAllowed[static_cast<size_t>(other)] != 0) {
        addExitPoint(context, groups, memory, other);
    }
}

/// In an operation's setup phase: front-line flags on the defender's side of the front, three for an
/// attacker, two or three deeper and scattered for a defender. Nothing for a direction outside 0-3.
void addFrontLineFlags(PlanContext& context, const Operation& operation) {
    Battle& battle = context.battle;
    const int32_t direction = operation.attackerEdge;
    if (direction < 0 || direction > 3) {
        return;
    }
    const Battlefield& map = *battle.battlefield;
    const float front = static_cast<float>(operation.frontLine) * 20.0f;
    const auto depth = static_cast<float>(operation.noMansLand);
    const bool alongY = direction == 0 || direction == 2;  // the front runs along y
    const float size = alongY ? map.heightMetres : map.widthMetres;
    // West and South attackers come from low coordinates: the defender's side lies above the front.
    const float sign = direction == 0 || direction == 3 ? 1.0f : -1.0f;
    auto place = [&](float offset, float along, bool clamp) {
        float x = alongY ? front + sign * offset : along;
        float y = alongY ? along : front + sign * offset;
        if (clamp) {
            x = std::max(x, kFrontInset);
            x = std::min(x, map.widthMetres - kFrontInset);
            y = std::max(y, kFrontInset);
            y = std::min(y, map.heightMetres - kFrontInset);
        }
        appendFlag(battle, x, y, kCentralFlag);
    };
    if (context.computerIsAttacker) {
        for (const float sixths : {1.0f, 3.0f, 5.0f}) {
            place(depth * kAttackerDepth, size * sixths / 6.0f, false);
        }
        return;
    }
    const int32_t count = randomBelow(3) == 0 ? 2 : 3;
    for (int32_t k = 1; k <= count; ++k) {
        const bool last = k == count;
        const float factor = randomScaled(1.0f) + (last ? kLastDefenderDepth : kDefenderDepth);
        float along = randomScaled(size);
        if (last) {
            along = 0.25f * size + 0.5f * along;
        }
        place(depth * factor, along, true);
    }
}

}  // namespace

void buildObjectiveGroups(PlanContext& context) {
    Battle& battle = context.battle;
    ComputerMemory& memory = computerMemory(battle);
    std::unique_ptr<ObjectiveGroups>& slot = memory.objectives[static_cast<size_t>(context.computerSide)];
    if (slot != nullptr) {
        return;
    }
    slot = std::make_unique<ObjectiveGroups>();
    ObjectiveGroups& groups = *slot;
    if (const Operation* operation = Operation::instance()) {
        if (battle.setupPhase != 0) {
            addFrontLineFlags(context, *operation);
        }
        const int32_t count = battle.flags.count();
        for (int32_t i = 0; i < count; ++i) {
            appendGroup(groups, memory, battle.flags.get<VictoryFlag>(i));
        }
    } else {
        groupBattleFlags(context, groups, memory);
    }
    const uint8_t sideByte = sideByteOf(context.computerSide);
    float total = 0.0f;
    for (int32_t i = 0; i < battle.flags.count(); ++i) {
        total += battle.flags.get<VictoryFlag>(i)->pointValue(sideByte, true);
    }
    for (const std::unique_ptr<ObjectiveGroup>& group : groups) {
        // Flags worth nothing to the side give every objective no share.
        group->valueShare = total > 0.0f ? group->positionWeight(context) * group->flagValue(sideByte) / total : 0.0f;
    }
}

void freeGroupsOfLostObjectives(PlanContext& context) {
    ForceGroups* groups = context.battle.computerGroups[static_cast<size_t>(context.computerSide)].get();
    if (groups == nullptr) {
        return;
    }
    const ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    const auto count = static_cast<int32_t>(objectives != nullptr ? objectives->size() : 0);
    for (ForceGroup& group : *groups) {
        const int32_t s = group.state;
        const bool named = (s >= kGroupHold && s < kGroupHold + count) ||
                           (s >= kGroupAttack && s < kGroupAttack + count);
        if (!named && (s < kGroupFree || s > kGroupReserve)) {
            group.state = kGroupFree;
        }
    }
}
