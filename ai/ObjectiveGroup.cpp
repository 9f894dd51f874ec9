/*
 * Keeps the places the computer player fights for: clusters of victory flags with a centre, a
 * share of the flag value and marks for held and claimed. A group starts from one flag and grows
 * when findMergePartner picks a pair and absorb joins it. reviewHeld has to run before
 * updateEffectiveValue, which reads isHeld and the valueShare set when the objectives were built.
 * The groups hang on the battle in a ComputerMemory, which computerMemory creates on demand and
 * objectivesOf only looks up.
 */
#include "ai/ObjectiveGroup.h"

#include <algorithm>
#include <cmath>

#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "battle/Operation.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"

namespace {

// With a share of 0.3 an objective rates about 0.4 when the enemy holds a flag of it, and about
// 0.2 otherwise.
constexpr float kHeldEnemyFactor = 1.33f;
constexpr float kOpenFactor = 0.67f;
constexpr float kMostPositionWeight = 2.0f;
/// Tiles around the centre searched for the computer's setup zones.
constexpr int32_t kZoneReach = 10;
/// The least summed value a merged centre is weighted by.
constexpr float kLeastWeight = 0.0001f;

bool heldBy(const VictoryFlag& flag, int32_t side) {
    return flag.neutral == 0 && flag.holderSide() == side;
}

}  // namespace

ObjectiveGroup::ObjectiveGroup(VictoryFlag* flag) : centreX(flag->x), centreY(flag->y) {
    flags.push_back(flag);
}

float ObjectiveGroup::distanceTo(float x, float y) const {
    return std::hypot(x - centreX, y - centreY);
}

// The merge search passes its own index plus one as start, so a pair is looked at from one side
// only. On equal distances the pair found earlier stays.
void ObjectiveGroup::findMergePartner(size_t start, const ObjectiveGroups& groups, float& best,
                                      ObjectiveGroup*& first, ObjectiveGroup*& second) {
    for (size_t j = start; j < groups.size(); ++j) {
        ObjectiveGroup& other = *groups[j];
        if (other.isExit != 0) {
            continue;
        }
        const float d = distanceTo(other.centreX, other.centreY);
        // A pair at exactly 125 m passes here but is not strictly nearer than the best the search
        // starts with, so it stays apart.
        if (d > kMergeDistance) {
            continue;
        }
        // The flag count stands for the other group's centre: absorbing flags moves that centre
        // and raises the count, so an old record no longer matches.
        const auto flagCount = static_cast<int32_t>(other.flags.size());
        auto cached = std::find_if(pairCache.begin(), pairCache.end(), [&](const ClusterScanRecord& record) {
            return record.group == other.serial && record.flagCount == flagCount;
        });
        float counted = d;
        if (cached != pairCache.end()) {
            counted = cached->distance;
        } else {
            pairCache.push_back({other.serial, flagCount, d});
        }
        if (counted < best) {
            best = counted;
            first = this;
            second = &other;
        }
    }
}

float ObjectiveGroup::positionWeight(const PlanContext& context) const {
    if (Operation::instance() != nullptr) {
        return 1.0f;
    }
    const Battle& battle = context.battle;
    const Battlefield& map = *battle.battlefield;
    const int32_t own = context.computerSide;
    const int32_t enemy = 1 - own;
    const float hx = map.widthMetres * 0.5f;
    const float hy = map.heightMetres * 0.5f;
    const auto& owner = battle.edgeOwner;
    float w = 1.0f;
    // Edge 0 lies at x = 0 and edge 2 at full width. On a map 2000 m wide a centre 1500 m from the
    // own edge counts 1.5 times. The y axis multiplies in the same way, so 1.5 on both gives 2.25,
    // cut to 2 at the end.
    if (owner[2] == enemy && owner[0] == own) {
        if (centreX > hx) {
            w *= centreX / hx;
        }
    } else if (owner[2] == own && owner[0] == enemy) {
        if (centreX < hx) {
            w *= (map.widthMetres - centreX) / hx;
        }
    }
    if (owner[1] == enemy && owner[3] == own) {
        if (centreY > hy) {
            w *= centreY / hy;
        }
    } else if (owner[1] == own && owner[3] == enemy) {
        if (centreY < hy) {
            w *= (map.heightMetres - centreY) / hy;
        }
    }
    return std::min(w, kMostPositionWeight);
}

void ObjectiveGroup::reviewHeld(int32_t computerSide) {
    isClaimed = 0;
    if (isExit != 0) {
        isHeld = 0;
        return;
    }
    isHeld = std::all_of(flags.begin(), flags.end(), [&](const VictoryFlag* flag) {
                 return heldBy(*flag, computerSide);
             })
                 ? 1
                 : 0;
}

void ObjectiveGroup::updateEffectiveValue(int32_t computerSide) {
    if (isHeld != 0) {
        effectiveValue = 0.0f;
        return;
    }
    const bool enemyHolds = std::any_of(flags.begin(), flags.end(), [&](const VictoryFlag* flag) {
        return flag->neutral == 0 && flag->holderSide() != computerSide;
    });
    effectiveValue = valueShare * (enemyHolds ? kHeldEnemyFactor : kOpenFactor);
}

VictoryFlag* ObjectiveGroup::pickTargetPoint(int32_t computerSide) const {
    // Draws without putting back, from a copy, so the objective's own list stays whole and the
    // flags not held have equal chances.
    std::vector<VictoryFlag*> left = flags;
    while (!left.empty()) {
        const int32_t i = randomBelow(static_cast<int32_t>(left.size()));
        VictoryFlag* flag = left[static_cast<size_t>(i)];
        if (!heldBy(*flag, computerSide)) {
            return flag;
        }
        left.erase(left.begin() + i);
    }
    return nullptr;
}

bool ObjectiveGroup::holdGroupFilled(const PlanContext& context, int32_t index, int32_t m, ForceGroup** hold,
                                     bool* half) const {
    // Half the share of m, rounded up by the 0.99: a share of 0.25 with m = 10 gives 1.25 + 0.99 =
    // 2.24, so 2 units. The half mark is then (2 + 1) / 2 = 1 unit.
    const int32_t need = static_cast<int32_t>(valueShare * static_cast<float>(m) * 0.5f + 0.99f);
    ForceGroup* found = nullptr;
    if (ForceGroups* groups = context.battle.computerGroups[static_cast<size_t>(context.computerSide)].get()) {
        for (ForceGroup& group : *groups) {
            if (group.state == kGroupHold + index) {
                found = &group;
                break;
            }
        }
    }
    if (hold != nullptr) {
        *hold = found;
    }
    // Without a hold group the answer is false even when need is 0.
    if (found == nullptr) {
        if (half != nullptr) {
            *half = false;
        }
        return false;
    }
    const auto count = static_cast<int32_t>(found->units.size());
    if (half != nullptr) {
        *half = count >= (need + 1) / 2;
    }
    return count >= need;
}

void ObjectiveGroup::markOwnZones(const PlanContext& context) {
    const Battlefield& map = *context.battle.battlefield;
    // Metres to tiles of 20 m: a centre at x = 410 m falls in tile 20, and tiles 10 to 30 are
    // searched, cut at the map's edges.
    const auto cx = static_cast<int32_t>(centreX * 0.05f);
    const auto cy = static_cast<int32_t>(centreY * 0.05f);
    std::array<bool, 7> seen{};
    const int32_t x0 = std::max(cx - kZoneReach, 0);
    const int32_t x1 = std::min(cx + kZoneReach, map.tilesX - 1);
    const int32_t y0 = std::max(cy - kZoneReach, 0);
    const int32_t y1 = std::min(cy + kZoneReach, map.tilesY - 1);
    for (int32_t tx = x0; tx <= x1; ++tx) {
        for (int32_t ty = y0; ty <= y1; ++ty) {
            const MapTile* tile = map.tileAt(tx, ty);
            if (tile != nullptr && tile->zone < seen.size()) {
                seen[tile->zone] = true;
            }
        }
    }
    // Zones 1-3 are the Allies' (side 1), 4-6 the Axis's.
    const int32_t firstZone = context.computerSide == 1 ? 1 : 4;
    nearOwnZone = 0;
    for (size_t i = 0; i < zoneKinds.size(); ++i) {
        zoneKinds[i] = seen[static_cast<size_t>(firstZone) + i] ? 1 : 0;
        nearOwnZone |= zoneKinds[i];
    }
}

// The other's flags are copied, not taken out, so the caller must drop that group or its flags
// would count twice.
void ObjectiveGroup::absorb(ObjectiveGroup& other, uint8_t sideByte) {
    flags.insert(flags.end(), other.flags.begin(), other.flags.end());
    pairCache.clear();
    float weight = 0.0f;
    float sumX = 0.0f;
    float sumY = 0.0f;
    // Worth pulls the centre: flags at x = 100 worth 30 and at x = 200 worth 10 give 5000 / 40 =
    // 125.
    for (const VictoryFlag* flag : flags) {
        const float v = flag->pointValue(sideByte, true);
        weight += v;
        sumX += flag->x * v;
        sumY += flag->y * v;
    }
    if (weight < kLeastWeight) {
        // Flags worth nothing to the side: their plain mean, not a centre pulled to the map's corner.
        sumX = 0.0f;
        sumY = 0.0f;
        for (const VictoryFlag* flag : flags) {
            sumX += flag->x;
            sumY += flag->y;
        }
        weight = static_cast<float>(flags.size());
    }
    centreX = sumX / weight;
    centreY = sumY / weight;
}

float ObjectiveGroup::flagValue(uint8_t sideByte) const {
    float sum = 0.0f;
    for (const VictoryFlag* flag : flags) {
        sum += flag->pointValue(sideByte, true);
    }
    return sum;
}

// The cast yields null both for a missing state and for one of another class; either way a new
// ComputerMemory takes its place, with no objectives and serials from 1.
ComputerMemory& computerMemory(Battle& battle) {
    auto* memory = dynamic_cast<ComputerMemory*>(battle.computerPlanState.get());
    if (memory == nullptr) {
        battle.computerPlanState = std::make_unique<ComputerMemory>();
        memory = static_cast<ComputerMemory*>(battle.computerPlanState.get());
    }
    return *memory;
}

// Creates nothing, unlike computerMemory. The list stays owned by the memory.
ObjectiveGroups* objectivesOf(Battle& battle, int32_t side) {
    auto* memory = dynamic_cast<ComputerMemory*>(battle.computerPlanState.get());
    if (memory == nullptr || side < 0 || side > 1) {
        return nullptr;
    }
    return memory->objectives[static_cast<size_t>(side)].get();
}
