/*
 * Distributes the computer side's units over force groups for setup and then trades places between
 * units so that squads end up near their headquarters and platoon mates. The groups sit in one
 * list per side inside the battle, and a group belongs to an objective when its state is
 * kGroupHold plus that objective's index. Helpers pass groups around as indices, because making a
 * hold group can reallocate the list. Choosing a spot on the map is mostly left to placeUnitInZone
 * and placeNearObjective. The regrouping steps read the positions and memberships left by earlier
 * steps, so units need to be placed and grouped before they run.
 */
#include <algorithm>
#include <cmath>

#include "ai/ComputerMoves.h"
#include "ai/ComputerSetup.h"
#include "ai/KeySort.h"
#include "ai/ObjectiveGroup.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "units/InfantryUnit.h"

namespace {

// A unit with this setup zone keeps its spot: placeStaticOrMortar, placeUnit,
// placePlatoonHeadquarters, joinSquadsToHeadquarters and gatherPlatoons all test for it before
// moving anything.
constexpr int32_t kFixedZone = 7;
// Start value for the minimum searches, larger than any map distance. nearestObjectiveGroup also
// reports it as the distance when the side has no objectives.
constexpr float kFar = 9e20f;
// The try counter starts at 1, so at most 999 spots are tested. Tries 1 to 249 ask coverAt with
// its last argument true, 250 to 499 with false, and from 500 on cover is not asked for.
constexpr int32_t kHeadquartersTries = 1000;
constexpr int32_t kStrictCoverTries = 250;
constexpr int32_t kAnyCoverTries = 500;

// Makes the list on first use, so callers get a usable reference. That reference survives a
// growing list, but references to single groups do not, which is why callers index again after a
// group may have been added.
ForceGroups& sideGroups(PlanContext& context) {
    auto& lists = context.battle.computerGroups[static_cast<size_t>(context.computerSide)];
    if (lists == nullptr) {
        lists = std::make_unique<ForceGroups>();
    }
    return *lists;
}

/// The index of the first group of the side holding the unit; -1 when none does.
int32_t groupHolding(PlanContext& context, const Unit* unit) {
    const ForceGroups& groups = sideGroups(context);
    for (size_t g = 0; g < groups.size(); ++g) {
        const auto& units = groups[g].units;
        if (std::find(units.begin(), units.end(), unit) != units.end()) {
            return static_cast<int32_t>(g);
        }
    }
    return -1;
}

// Removes the first match only and does nothing when the unit is absent, so callers need not check
// first. The order of the remaining units is kept.
void eraseUnit(std::vector<Unit*>& units, const Unit* unit) {
    const auto at = std::find(units.begin(), units.end(), unit);
    if (at != units.end()) {
        units.erase(at);
    }
}

bool contains(const std::vector<Unit*>& units, const Unit* unit) {
    return std::find(units.begin(), units.end(), unit) != units.end();
}

// The category tag is what justifies the static_cast. A null unit or any other category gives
// null, so the helpers below can be called on any unit pointer.
InfantryUnit* asInfantry(Unit* unit) {
    return unit != nullptr && unit->category == kCategoryInfantry ? static_cast<InfantryUnit*>(unit) : nullptr;
}

// isHeadquarters reports its level through the pointer, and only level 1 is accepted here. Kind 5
// of isOfDistributionKind passes null instead and so takes a headquarters of any level.
bool isPlatoonHeadquarters(Unit& unit) {
    int32_t level = 0;
    const InfantryUnit* infantry = asInfantry(&unit);
    return infantry != nullptr && infantry->isHeadquarters(&level) && level == 1;
}

Unit* ownHeadquartersOf(Unit* unit) {
    const InfantryUnit* infantry = asInfantry(unit);
    return infantry != nullptr ? infantry->ownHeadquarters : nullptr;
}

// The commander is the current link, refreshed by updateCommandLinks and findCommander, while
// ownHeadquarters is the one the unit belongs to. A squad counts as settled when the two are the
// same.
Unit* commanderOf(Unit* unit) {
    const InfantryUnit* infantry = asInfantry(unit);
    return infantry != nullptr ? infantry->commander : nullptr;
}

/// The hold group of objective k, made (empty, not owning) when missing; its index in the side's list.
int32_t holdGroupIndex(PlanContext& context, int32_t k) {
    ForceGroups& groups = sideGroups(context);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].state == kGroupHold + k) {
            return static_cast<int32_t>(g);
        }
    }
    // The new group goes to the end, so indices already handed out stay valid, but references to
    // groups in the list may dangle after the push_back.
    ForceGroup hold;
    hold.state = kGroupHold + k;
    groups.push_back(std::move(hold));
    return static_cast<int32_t>(groups.size()) - 1;
}

/// Moves the unit from one group to the end of another.
void moveBetweenGroups(PlanContext& context, Unit* unit, int32_t from, int32_t to) {
    ForceGroups& groups = sideGroups(context);
    // Callers pass two different valid indices. groupHolding can return -1, which would index far
    // out of range here, so it has to be ruled out first.
    groups[static_cast<size_t>(to)].units.push_back(unit);
    eraseUnit(groups[static_cast<size_t>(from)].units, unit);
}

/// The coordinate of the front's axis: y when the side holds the West or East edge, else x.
bool frontAlongY(PlanContext& context) {
    const auto& owner = context.battle.edgeOwner;
    return owner[0] == context.computerSide || owner[2] == context.computerSide;
}

int32_t weaponClassOf(Unit& unit) {
    int32_t weaponClass = 0;
    float smallArms = 0.0f;
    unit.mainWeapon(false, nullptr, &weaponClass, &smallArms);
    return weaponClass;
}

}  // namespace

// The kinds overlap: an armoured unit with a main weapon fits 2 as well as 3. As
// distributeUnitsOfKind takes what it hands out from the candidates, the order in which kinds are
// requested decides where such a unit goes. Any kind outside 0 to 11 accepts every unit, which
// suits a final sweep of the leftovers.
bool isOfDistributionKind(PlanContext& context, Unit& unit, int32_t kind) {
    switch (kind) {
        case 0: {
            if (!isPlatoonHeadquarters(unit)) {
                return false;
            }
            // A platoon headquarters qualifies only if some unit in the battle names it as its
            // own; one without subordinates is left for a later kind.
            const PointerList& units = context.battle.units;
            for (int32_t i = 0; i < units.count(); ++i) {
                if (ownHeadquartersOf(units.get<Unit>(i)) == &unit) {
                    return true;
                }
            }
            return false;
        }
        case 1:
            return isSquad(unit) && ownHeadquartersOf(&unit) != nullptr;
        case 2:
            return unit.isArmored(0) && unit.hasMainWeapon(0);
        case 3:
            return unit.isArmored(0);
        case 4:
            return unit.category == kCategoryVehicle;
        case 5: {
            const InfantryUnit* infantry = asInfantry(&unit);
            return infantry != nullptr && infantry->isHeadquarters(nullptr);
        }
        case 6:
            return weaponClassOf(unit) == 0;
        case 7:
            return weaponClassOf(unit) == 1;
        case 8: {
            const int32_t c = weaponClassOf(unit);
            return c == 2 || c == 3;
        }
        case 9:
        case 10:
        case 11:
            // Kinds 9, 10 and 11 stand for weapon classes 4, 5 and 6.
            return weaponClassOf(unit) == kind - 5;
        default:
            return true;
    }
}

void distributeUnitsOfKind(PlanContext& context, std::vector<Unit*>& candidates,
                           const std::vector<ForceGroup*>& groups, int32_t kind) {
    std::vector<Unit*> ofKind;
    for (Unit* u : candidates) {
        if (isOfDistributionKind(context, *u, kind)) {
            ofKind.push_back(u);
        }
    }
    // With nothing to hand out or nowhere to put it, the candidates stay untouched.
    if (ofKind.empty() || groups.empty()) {
        return;
    }
    // Squads follow their headquarters instead of being spread along the front. Headquarters must
    // therefore be in their groups already, so kind 0 has to be distributed before kind 1. A squad
    // leaves the candidates whether or not one of these groups holds its headquarters.
    if (kind == 1) {
        for (auto it = ofKind.rbegin(); it != ofKind.rend(); ++it) {
            Unit* squad = *it;
            eraseUnit(candidates, squad);
            const Unit* headquarters = ownHeadquartersOf(squad);
            for (ForceGroup* g : groups) {
                if (contains(g->units, headquarters)) {
                    g->units.push_back(squad);
                    break;
                }
            }
        }
        return;
    }
    // The remaining kinds are sorted along the front and cut into a low and a high flank. Group 0
    // receives the high flank and group 1 the low one; a third and fourth group are fed from the
    // middle, where the flanks meet. Groups past the fourth get nothing here.
    const bool alongY = frontAlongY(context);
    const Battlefield& map = *context.battle.battlefield;
    const float extent = alongY ? map.heightMetres : map.widthMetres;
    const auto coordinate = [alongY](const Unit* u) { return alongY ? u->y : u->x; };
    const auto byCoordinate = [&](std::vector<Unit*>& list) {
        std::vector<float> keys;
        keys.reserve(list.size());
        for (const Unit* u : list) {
            keys.push_back(coordinate(u));
        }
        sortByKey(list, keys, false);
    };
    byCoordinate(ofKind);
    const auto n = static_cast<int32_t>(ofKind.size());
    // The lowest third goes to the low flank and everything from two thirds up to the high one;
    // between them the position on the map decides. With n = 7 the cuts are 2, 3 and 4: units 0
    // and 1 are low, unit 2 is low if below 0.667 of the extent, unit 3 only if below 0.333, and
    // units 4 to 6 are high. A single unit has all cuts at 0 and goes high.
    const int32_t a = n / 3;
    const int32_t b = n / 2;
    const int32_t d = 2 * n / 3;
    std::vector<Unit*> low;
    std::vector<Unit*> high;
    // Running backwards leaves both flanks in descending order, so they are sorted again before
    // anything is taken from their ends.
    for (int32_t i = n - 1; i >= 0; --i) {
        Unit* u = ofKind[static_cast<size_t>(i)];
        const float c = coordinate(u);
        bool toLow = false;
        if (i < a) {
            toLow = true;
        } else if (i < b) {
            toLow = c < 0.667f * extent;
        } else if (i < d) {
            toLow = c < 0.333f * extent;
        }
        (toLow ? low : high).push_back(u);
        eraseUnit(candidates, u);
    }
    const auto c = static_cast<int32_t>(groups.size());
    if (c >= 3) {
        byCoordinate(high);
        byCoordinate(low);
        // Takes the k units of lowest coordinate, which for the high flank are those nearest the
        // middle. They are appended from the highest of them down, and k is capped at the size of
        // the flank.
        const auto fromFront = [](std::vector<Unit*>& flank, int32_t k, ForceGroup& to) {
            k = std::min(k, static_cast<int32_t>(flank.size()));
            for (int32_t i = k - 1; i >= 0; --i) {
                to.units.push_back(flank[static_cast<size_t>(i)]);
            }
            flank.erase(flank.begin(), flank.begin() + k);
        };
        // The mirror of fromFront: it takes the units of highest coordinate, the inner end of the
        // low flank, and stops early when the flank runs out.
        const auto fromBack = [](std::vector<Unit*>& flank, int32_t k, ForceGroup& to) {
            for (int32_t i = 0; i < k && !flank.empty(); ++i) {
                to.units.push_back(flank.back());
                flank.pop_back();
            }
        };
        if (c == 3) {
            // The third group takes about a third of each flank. With 5 high and 4 low units the
            // shares are 6 / 3 = 2 and 5 / 3 = 1; a flank of one unit gives 2 / 3 = 0 and keeps
            // it.
            const auto highShare = (static_cast<int32_t>(high.size()) + 1) / 3;
            const auto lowShare = (static_cast<int32_t>(low.size()) + 1) / 3;
            fromFront(high, highShare, *groups[2]);
            fromBack(low, lowShare, *groups[2]);
        } else {
            // With four or more groups each flank is halved, and the odd unit goes to group 2 on
            // the high side but stays with group 1 on the low side. Flanks of 5 and 5 give up 3
            // and 2.
            const auto highShare = (static_cast<int32_t>(high.size()) + 1) / 2;
            const auto lowShare = static_cast<int32_t>(low.size()) / 2;
            fromFront(high, highShare, *groups[2]);
            fromBack(low, lowShare, *groups[3]);
        }
    }
    ForceGroup& first = *groups[0];
    first.units.insert(first.units.end(), high.begin(), high.end());
    // What is left of the flanks goes to the outer groups; a lone group takes both.
    ForceGroup& lowGroup = c >= 2 ? *groups[1] : first;
    lowGroup.units.insert(lowGroup.units.end(), low.begin(), low.end());
}

// On equal distances the lower index wins, because only a strictly smaller distance replaces the
// best. Without objectives the result is -1 and the distance kFar. The distance pointer may be
// null.
int32_t nearestObjectiveGroup(PlanContext& context, float x, float y, float* distance) {
    const ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    float best = kFar;
    int32_t found = -1;
    if (objectives != nullptr) {
        for (size_t k = 0; k < objectives->size(); ++k) {
            const float d = (*objectives)[k]->distanceTo(x, y);
            if (d < best) {
                best = d;
                found = static_cast<int32_t>(k);
            }
        }
    }
    if (distance != nullptr) {
        *distance = best;
    }
    return found;
}

std::vector<int32_t> objectiveGroupsByDistance(PlanContext& context, float x, float y) {
    const ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    std::vector<int32_t> order;
    if (objectives == nullptr) {
        return order;
    }
    std::vector<ObjectiveGroup*> sorted;
    std::vector<float> keys;
    for (const auto& o : *objectives) {
        sorted.push_back(o.get());
        keys.push_back(o->distanceTo(x, y));
    }
    sortByKey(sorted, keys, false);
    // Sorting rearranges pointers, so each one is looked up again by address to recover its index
    // in the objectives list, the number that hold group states are built from.
    for (const ObjectiveGroup* o : sorted) {
        for (size_t k = 0; k < objectives->size(); ++k) {
            if ((*objectives)[k].get() == o) {
                order.push_back(static_cast<int32_t>(k));
            }
        }
    }
    return order;
}

// Works in two passes: first every listed objective is brought to half strength in turn, then each
// is filled up. Scarce units are thus spread before the first objective can absorb them. Units
// placed are removed from the list, and those left in it at the end found no place.
void fillObjectiveGroups(PlanContext& context, int32_t ableCount, const std::vector<int32_t>& objectives,
                         std::vector<Unit*>& units, const SightGrid& grid) {
    const ObjectiveGroups* all = objectivesOf(context.battle, context.computerSide);
    if (all == nullptr) {
        return;
    }
    for (const bool whole : {false, true}) {
        for (const int32_t k : objectives) {
            if (units.empty()) {
                return;
            }
            const ObjectiveGroup& o = *(*all)[static_cast<size_t>(k)];
            // Asked again before each unit, because every successful placement adds a member to
            // the hold group.
            const auto filled = [&] {
                bool half = false;
                const bool full = o.holdGroupFilled(context, k, ableCount, nullptr, &half);
                return whole ? full : half;
            };
            // The scan starts over for each objective and pass, so a unit that found no spot near
            // one objective is still tried at the next. After a success the index stays put, since
            // the erase has moved the next unit into it.
            size_t i = 0;
            while (!filled() && i < units.size()) {
                Unit* u = units[i];
                if (placeNearObjective(context, *u, o, grid)) {
                    const int32_t hold = holdGroupIndex(context, k);
                    sideGroups(context)[static_cast<size_t>(hold)].units.push_back(u);
                    units.erase(units.begin() + static_cast<std::ptrdiff_t>(i));
                    advanceProgress(context);
                } else {
                    ++i;
                }
            }
        }
    }
}

// Joins the two groups with the closest centres until one fewer than the number of objectives
// remains, but at least one: 4 objectives leave 3 groups, while 0, 1 or 2 leave a single one.
// Fewer groups than that are not split. The centres must be current on entry, as only a merged
// group has its centre recomputed.
void mergeNearestGroups(PlanContext& context, std::vector<ForceGroup>& groups) {
    const ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    const int32_t count = objectives != nullptr ? static_cast<int32_t>(objectives->size()) : 0;
    const auto target = static_cast<size_t>(std::max(count - 1, 1));
    while (groups.size() > target) {
        float best = kFar;
        size_t first = 0;
        size_t second = 1;
        for (size_t i = 0; i < groups.size(); ++i) {
            for (size_t j = i + 1; j < groups.size(); ++j) {
                const float d = std::hypot(groups[i].centreX - groups[j].centreX, groups[i].centreY - groups[j].centreY);
                if (d < best) {
                    best = d;
                    first = i;
                    second = j;
                }
            }
        }
        ForceGroup& into = groups[first];
        into.units.insert(into.units.end(), groups[second].units.begin(), groups[second].units.end());
        into.updateCentre();
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(second));
    }
    for (ForceGroup& g : groups) {
        // Only with exactly one objective do the groups attack at once; with several, or with
        // none, they start in reserve.
        g.state = count == 1 ? kGroupAttack : kGroupReserve;
    }
}

// Takes units of role 0 into the group without moving them, unlike placeStaticOrMortar, which
// looks for a spot first. Role and group membership are the only things it deals with; it does not
// check whether another group already holds the unit.
bool takeStaticUnit(PlanContext& context, Unit& unit, ForceGroup& staticGroup) {
    if (aiRole(unit, context.computerIsAttacker) != 0) {
        return false;
    }
    staticGroup.units.push_back(&unit);
    advanceProgress(context);
    return true;
}

// A three-way comparison for sorting: the lower role comes first, then the unit closer to its own
// nearest objective, which need not be the same objective for both. It reads current positions, so
// an order made with it is out of date once units move. Without objectives both distances are kFar
// and equal roles tie.
int32_t compareByRoleAndObjective(PlanContext& context, Unit& a, Unit& b) {
    const int32_t ra = aiRole(a, context.computerIsAttacker);
    const int32_t rb = aiRole(b, context.computerIsAttacker);
    if (ra != rb) {
        return ra < rb ? -1 : 1;
    }
    float da = 0.0f;
    float db = 0.0f;
    nearestObjectiveGroup(context, a.x, a.y, &da);
    nearestObjectiveGroup(context, b.x, b.y, &db);
    return da < db ? -1 : (da > db ? 1 : 0);
}

// Leaves the unit where it stands and only assigns it, so it should already have its position.
// Nothing is removed from another group: a unit that is in one would be listed twice.
bool joinNearestObjectiveGroup(PlanContext& context, Unit& unit, int32_t ableCount) {
    const float reach = setupReach(unit);
    const ObjectiveGroups* objectives = objectivesOf(context.battle, context.computerSide);
    if (objectives == nullptr) {
        return false;
    }
    for (const int32_t k : objectiveGroupsByDistance(context, unit.x, unit.y)) {
        const ObjectiveGroup& o = *(*objectives)[static_cast<size_t>(k)];
        // The objectives come nearest first, so once one is out of reach the rest are too and the
        // search can end.
        if (o.distanceTo(unit.x, unit.y) > reach) {
            return false;
        }
        if (!o.holdGroupFilled(context, k, ableCount, nullptr, nullptr)) {
            const int32_t hold = holdGroupIndex(context, k);
            sideGroups(context)[static_cast<size_t>(hold)].units.push_back(&unit);
            advanceProgress(context);
            return true;
        }
    }
    return false;
}

// True means only that the unit joined the static group. A unit of role 1 is placed as well but
// yields false, leaving its grouping to the caller. The final argument of placeUnitInZone drops
// the pull toward the map centre that attackers otherwise get.
bool placeStaticOrMortar(PlanContext& context, Unit& unit, const SightGrid& grid, ForceGroup& staticGroup) {
    const int32_t role = aiRole(unit, context.computerIsAttacker);
    if (role != 0 && role != 1) {
        return false;
    }
    if (unit.setupZone != kFixedZone) {
        placeUnitInZone(context, unit, grid, true);
    }
    advanceProgress(context);
    if (role != 0) {
        return false;
    }
    staticGroup.units.push_back(&unit);
    return true;
}

void placeUnit(PlanContext& context, Unit& unit, const SightGrid& grid) {
    // Role 1 is left out because placeStaticOrMortar finds the spot for those units.
    if (unit.setupZone == kFixedZone || aiRole(unit, context.computerIsAttacker) == 1) {
        return;
    }
    // A defending platoon headquarters waits for placePlatoonHeadquarters, which puts it beside
    // its squads and so needs them in place first.
    if (!context.computerIsAttacker && isPlatoonHeadquarters(unit)) {
        return;
    }
    placeUnitInZone(context, unit, grid, false);
    advanceProgress(context);
}

// Exchanges one pair of units per round and then starts over, because each exchange changes
// positions and with them the command links. The list is taken by value and shrinks as units are
// settled. The loop ends because every exchange removes at least the squad concerned from the
// list.
void joinSquadsToHeadquarters(PlanContext& context, std::vector<Unit*> units) {
    for (;;) {
        context.battle.updateCommandLinks();
        // Units that currently command a listed squad are collected so that they can be dropped
        // below; trading one away would break a link that already exists.
        std::vector<Unit*> commanders;
        for (Unit* u : units) {
            if (isSquad(*u) && commanderOf(u) != nullptr) {
                commanders.push_back(commanderOf(u));
            }
        }
        // What remains are units that may still trade places. Fixed units, riders and anything but
        // infantry go, as do squads already under their own headquarters and other infantry that
        // commands someone.
        std::erase_if(units, [&](Unit* u) {
            if (u->setupZone == kFixedZone || u->category != kCategoryInfantry || u->isRiding(0)) {
                return true;
            }
            if (isSquad(*u)) {
                return commanderOf(u) != nullptr && commanderOf(u) == ownHeadquartersOf(u);
            }
            return contains(commanders, u);
        });
        bool swapped = false;
        for (Unit* u : units) {
            Unit* h = ownHeadquartersOf(u);
            if (!isSquad(*u) || h == nullptr || h->isRiding(0)) {
                continue;
            }
            const int32_t gU = groupHolding(context, u);
            const int32_t gH = groupHolding(context, h);
            // A unit in no group has no group to exchange.
            if (gU < 0 || gH < 0 || gU == gH) {
                continue;
            }
            // A partner must still be free to move and must share the setup zone of the unit it
            // trades with, so that neither ends up outside its zone.
            const auto partnerIn = [&](int32_t g, const Unit* not_, int32_t zone) -> Unit* {
                for (Unit* x : sideGroups(context)[static_cast<size_t>(g)].units) {
                    if (x != not_ && contains(units, x) && x->setupZone == zone) {
                        return x;
                    }
                }
                return nullptr;
            };
            // The squad is to go to its headquarters' group first. If no partner is found there,
            // the headquarters comes to the squad's group instead, provided it is still free to
            // move. With the squad in group 1 and the headquarters in group 3, the first attempt
            // sends the partner from 3 to 1 and the squad from 1 to 3.
            Unit* x = partnerIn(gH, h, u->setupZone);
            Unit* mover = u;
            int32_t moverGroup = gU;
            int32_t partnerGroup = gH;
            if (x == nullptr && contains(units, h)) {
                x = partnerIn(gU, u, h->setupZone);
                mover = h;
                moverGroup = gH;
                partnerGroup = gU;
            }
            if (x == nullptr) {
                continue;
            }
            std::swap(mover->x, x->x);
            std::swap(mover->y, x->y);
            moveBetweenGroups(context, x, partnerGroup, moverGroup);
            moveBetweenGroups(context, mover, moverGroup, partnerGroup);
            // Squad and headquarters are now in one group and leave the list, so later rounds
            // cannot part them. The partner stays available unless its new spot puts it under its
            // own headquarters, which is why its commander is looked up again first.
            eraseUnit(units, u);
            eraseUnit(units, h);
            x->findCommander();
            if (x->category == kCategoryInfantry && commanderOf(x) == ownHeadquartersOf(x)) {
                eraseUnit(units, x);
            }
            swapped = true;
            // Leaving the loop here is required: the erasures above have invalidated the iterators
            // it runs on.
            break;
        }
        if (!swapped) {
            context.battle.updateCommandLinks();
            return;
        }
    }
}

// Draws the squads of a platoon, those sharing a designation letter, toward their leader by
// trading places with nearer squads of other platoons. Only spots already occupied are reused, so
// the overall layout of the side does not change.
void gatherPlatoons(PlanContext& context) {
    const Battlefield& map = *context.battle.battlefield;
    std::vector<Unit*> leaders;
    std::vector<Unit*> squads;
    const PointerList& all = context.battle.units;
    for (int32_t i = 0; i < all.count(); ++i) {
        Unit* u = all.get<Unit>(i);
        if (u->sideNumber() != context.computerSide || !isSquad(*u) || u->setupZone == kFixedZone || !u->isInPlay()) {
            continue;
        }
        squads.push_back(u);
        if (u->designationNumber() == 1) {
            leaders.push_back(u);
        }
    }
    // Fixes the order in which platoons are served. As every leader has number 1, the letter
    // decides.
    sortWith(leaders, [](const Unit* a, const Unit* b) {
        if (a->designationLetter() != b->designationLetter()) {
            return a->designationLetter() < b->designationLetter() ? -1 : 1;
        }
        return a->designationNumber() < b->designationNumber() ? -1
                                                               : (a->designationNumber() > b->designationNumber() ? 1 : 0);
    });
    const auto inSetupZone = [&map](const Unit* u) {
        const MapTile* tile = map.tileAt(static_cast<int32_t>(u->x * 0.05f), static_cast<int32_t>(u->y * 0.05f));
        // The sign test is needed because the cast truncates toward zero: x = -5 gives -0.25 and
        // would pass for tile 0. Tiles are 20 m wide, so x = 130 falls in tile 6.
        return u->x >= 0.0f && u->y >= 0.0f && tile != nullptr && tile->zone != 0;
    };
    // A riding squad is moved by moving its transport, so spots are checked and exchanged for the
    // carrier.
    const auto carrierOf = [](Unit* u) -> Unit* {
        InfantryUnit* infantry = asInfantry(u);
        return infantry != nullptr && infantry->isRiding(0) && infantry->transport != nullptr ? infantry->transport : u;
    };
    for (Unit* leader : leaders) {
        const int32_t letter = leader->designationLetter();
        std::vector<float> keys;
        for (Unit* s : squads) {
            keys.push_back(leader->distanceTo(*s));
        }
        sortByKey(squads, keys, false);
        // Squads are in order of distance from the leader. Each stranger at i is offered to the
        // platoon members behind it, and the first workable trade brings such a member closer.
        for (size_t i = 0; i + 1 < squads.size(); ++i) {
            Unit* a = squads[i];
            if (a->designationLetter() == letter) {
                continue;
            }
            bool anyOfPlatoon = false;
            for (size_t j = i + 1; j < squads.size(); ++j) {
                Unit* b = squads[j];
                if (b->designationLetter() != letter) {
                    continue;
                }
                anyOfPlatoon = true;
                // Both must share a setup zone. When that zone is 0 it says nothing about the
                // place, so both must also stand on tiles with a non-zero zone.
                if (a->setupZone != b->setupZone || (a->setupZone == 0 && !(inSetupZone(a) && inSetupZone(b)))) {
                    continue;
                }
                Unit* pa = carrierOf(a);
                Unit* pb = carrierOf(b);
                // Both directions are tested before either unit moves, so a refused trade leaves
                // no half-done change.
                if (!pa->isValidSpot(pb->x, pb->y, true) || !pb->isValidSpot(pa->x, pa->y, true)) {
                    continue;
                }
                // The list entries trade too, so the list stays in order of distance without
                // sorting it again.
                std::swap(squads[i], squads[j]);
                const float ax = pa->x;
                const float ay = pa->y;
                pa->setPosition(pb->x, pb->y);
                pb->setPosition(ax, ay);
                // For an attacker the group goes with the spot: each carrier joins the group of
                // the one it replaced, and the groups keep their shape on the map.
                if (context.computerIsAttacker) {
                    const int32_t ga = groupHolding(context, pa);
                    const int32_t gb = groupHolding(context, pb);
                    if (ga >= 0 && gb >= 0 && ga != gb) {
                        moveBetweenGroups(context, pa, ga, gb);
                        moveBetweenGroups(context, pb, gb, ga);
                    }
                }
                break;
            }
            // No member of this platoon is left farther out, so nothing more can be gained for
            // this leader.
            if (!anyOfPlatoon) {
                break;
            }
        }
    }
}

// Puts a platoon headquarters close to the middle of its squads, which must have been placed
// before. It returns true only when an attacking headquarters was appended to its central squad's
// group; at that point its former group still lists it too.
bool placePlatoonHeadquarters(PlanContext& context, Unit& unit, const SightGrid& grid) {
    if (!isPlatoonHeadquarters(unit) || unit.setupZone == kFixedZone) {
        return false;
    }
    std::vector<Unit*> platoon;
    const PointerList& all = context.battle.units;
    for (int32_t i = 0; i < all.count(); ++i) {
        Unit* u = all.get<Unit>(i);
        if (ownHeadquartersOf(u) == &unit) {
            platoon.push_back(u);
        }
    }
    if (platoon.empty()) {
        placeUnitInZone(context, unit, grid, false);
        advanceProgress(context);
        return false;
    }
    // The central squad has the smallest sum of distances to the others. For squads at 0, 40 and
    // 100 m on a line the sums are 140, 100 and 160, so the middle one is taken.
    Unit* central = nullptr;
    float least = kFar;
    for (Unit* s : platoon) {
        float sum = 0.0f;
        for (Unit* o : platoon) {
            if (o != s) {
                sum += s->distanceTo(*o);
            }
        }
        if (sum < least) {
            least = sum;
            central = s;
        }
    }
    if (central == nullptr) {
        central = platoon.front();
    }
    const float h = central->heading * 0.0174532925f;
    // The aim point lies 5 to 30 m from the central squad in the direction it faces; the heading
    // is converted from degrees to radians.
    const float r = randomScaled(25.0f) + 5.0f;
    const float aimX = central->x + r * std::cos(h);
    const float aimY = central->y + r * std::sin(h);
    const float wasX = unit.x;
    const float wasY = unit.y;
    const Battlefield& map = *context.battle.battlefield;
    bool placed = false;
    // Spots are drawn from a 60 m square around the aim point and written straight into the unit
    // before the tests. That is why the old position is kept: if all tries fail, setPosition puts
    // the unit back.
    for (int32_t t = 1; t < kHeadquartersTries; ++t) {
        const float x = aimX + randomScaled(60.0f) - 30.0f;
        const float y = aimY + randomScaled(60.0f) - 30.0f;
        unit.x = x;
        unit.y = y;
        const bool covered = t >= kAnyCoverTries || map.coverAt(x, y, t < kStrictCoverTries);
        if (covered && unit.isValidSpot(x, y, true) && map.containsPoint(x, y) && unit.isValidPosition(x, y) &&
            !unit.isBlockedAt(x, y, 0, false)) {
            placed = true;
            break;
        }
    }
    if (placed) {
        unit.setPosition(unit.x, unit.y);
    } else {
        unit.setPosition(wasX, wasY);
    }
    if (context.computerIsAttacker) {
        const int32_t gC = groupHolding(context, central);
        const int32_t gHq = groupHolding(context, &unit);
        if (gC >= 0 && gHq >= 0 && gC != gHq) {
            sideGroups(context)[static_cast<size_t>(gC)].units.push_back(&unit);
            return true;
        }
    }
    advanceProgress(context);
    return false;
}
