#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/ComputerPlayer.h"

class Battle;
class VictoryFlag;
struct ForceGroup;
struct PlanContext;
class ObjectiveGroup;

/// The computer's flag kinds beside the scenario's small and large flags: never drawn, saved with the battle.
inline constexpr int32_t kCentralFlag = 2;  ///< a map's central flag, or a front-line flag of an operation
inline constexpr int32_t kExitFlag = 3;     ///< the exit point of a side that must leave the map
/// Flags closer than this merge into one objective.
inline constexpr float kMergeDistance = 125.0f;

/// The objectives of one side, in the order their index k of force group states counts.
using ObjectiveGroups = std::vector<std::unique_ptr<ObjectiveGroup>>;

/// A cached centre distance to another objective, valid while that one keeps its number of flags.
struct ClusterScanRecord {
    int32_t group = 0;  ///< the other objective's serial number
    int32_t flagCount = 0;
    float distance = 0.0f;
};

/// A place the computer's side means to take or hold: nearby victory flags (not owned) with a centre and a
/// share of the total flag value.
class ObjectiveGroup {
public:
    /// A group of the one flag, centred on it.
    explicit ObjectiveGroup(VictoryFlag* flag);

    /// Ground distance from the centre to the point.
    float distanceTo(float x, float y) const;
    /// One row of the merge search: every group of the list from `start` on that is no exit group and whose
    /// centre lies within 125 m, by the distance cached for its present flag count (or taken and cached
    /// now), replaces the best pair when strictly nearer than `best`.
    void findMergePartner(size_t start, const ObjectiveGroups& groups, float& best, ObjectiveGroup*& first,
                          ObjectiveGroup*& second);
    /// 1 to 2: objectives on the enemy's half of the map, between edges each side owns, count up to twice;
    /// 1 in an operation.
    float positionWeight(const PlanContext& context) const;
    /// The turn's review: no longer claimed; held when every flag is held by the computer's side uncontested
    /// (never an exit objective).
    void reviewHeld(int32_t computerSide);
    /// Nothing for a held objective; 1.33 of the share with a flag the enemy holds, else 0.67.
    void updateEffectiveValue(int32_t computerSide);
    /// A flag drawn at random among those the computer's side does not hold uncontested; null when it holds
    /// them all.
    VictoryFlag* pickTargetPoint(int32_t computerSide) const;
    /// Whether the hold group of this objective (index k in the list) has the units its share of m able units
    /// needs; `hold` gets that group (null without one), `half` whether it has half of them.
    bool holdGroupFilled(const PlanContext& context, int32_t index, int32_t m, ForceGroup** hold,
                         bool* half) const;
    /// Which of the computer side's setup zones lie within 10 tiles of the centre.
    void markOwnZones(const PlanContext& context);
    /// Takes the other's flags: the centre becomes their mean weighted by their value to the side, and the
    /// distance cache is emptied.
    void absorb(ObjectiveGroup& other, uint8_t sideByte);
    /// The summed value of the flags to the side (side byte), with the share asked.
    float flagValue(uint8_t sideByte) const;

    std::vector<VictoryFlag*> flags;  ///< not owned: the battle's flags
    float centreX = 0.0f;
    float centreY = 0.0f;
    uint8_t isHeld = 0;
    uint8_t isClaimed = 0;
    uint8_t isExit = 0;
    std::vector<ClusterScanRecord> pairCache;
    float valueShare = 0.0f;
    float effectiveValue = 0.0f;
    uint8_t nearOwnZone = 0;
    std::array<uint8_t, 3> zoneKinds{};
    int32_t serial = 0;  ///< unique among the groups of a battle, for the distance cache
};

/// What the computer player keeps of a battle between plans: each side's objectives (null until built).
class ComputerMemory : public ComputerPlanState {
public:
    std::array<std::unique_ptr<ObjectiveGroups>, 2> objectives;
    int32_t nextSerial = 1;
};

/// The computer player's memory of the battle, made when missing.
ComputerMemory& computerMemory(Battle& battle);
/// The side's objectives; null before they were built.
ObjectiveGroups* objectivesOf(Battle& battle, int32_t side);

/// The side byte of a side number: 1 the Axis, 0 the Allies.
inline uint8_t sideByteOf(int32_t side) {
    return side == 0 ? 1 : 0;
}

/// Builds the side's objectives once per battle: the flags grouped (an operation's each alone), with the
/// computer's central, exit and front-line flags added where the battle gives nothing to aim at, and each
/// group's share of the flag value.
void buildObjectiveGroups(PlanContext& context);
/// Frees every group of the side whose state names an objective that does not exist, or is no state at all.
void freeGroupsOfLostObjectives(PlanContext& context);
