#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class FileStream;
class Unit;

/// What a force group is doing (`ForceGroup::state`); a hold or attack state adds the objective's index.
enum ForceGroupState : int32_t {
    kGroupFree = 0,      ///< no objective
    kGroupStatic = 1,    ///< holds where it stands
    kGroupSpent = 2,     ///< cannot move or is out of ammunition: withdraws unless concealed
    kGroupCatchAll = 3,  ///< units in no other group: they withdraw
    kGroupReserve = 4,   ///< an attacker's arrivals and the rest of a group whose objective fell
    kGroupHold = 5,      ///< + k: holds objective k
    kGroupAttack = 10005,  ///< + k: attacks objective k
};

/// One of the computer player's force groups: units of one side that it moves as one body (not owned).
struct ForceGroup {
    int32_t state = kGroupFree;
    float centreX = 0.0f;  ///< metres, the mean of the units' positions when last updated
    float centreY = 0.0f;
    /// The units' stored references as a game file gave them, until the battle resolves them into `units`.
    std::vector<int32_t> storedIds;
    std::vector<Unit*> units;

    /// The centre becomes the mean position of the units; a group without units keeps its centre.
    void updateCentre();
    /// The group record: the state as 16 bits, the unit count as 32, then each unit's reference.
    void write(FileStream& stream) const;
    /// Reads the record into `state` and `storedIds` (resolved later); a count the file cannot hold marks
    /// the stream bad.
    void read(FileStream& stream);
};
/// The force groups of one side.
using ForceGroups = std::vector<ForceGroup>;
/// Both sides' group lists, by side number; null for a side the computer never played.
using ComputerGroupLists = std::array<std::unique_ptr<ForceGroups>, 2>;

/// The computer plan record of a game file, side 0 then side 1: a byte 0 for a side without a list, else a
/// byte 1, the owns-items byte 1, the group count (32 bits) and each group's record.
void writeComputerPlan(FileStream& stream, const ComputerGroupLists& lists);
/// Reads the record into the lists (null for a side written without one); references stay numbers. A
/// count the rest of the file cannot hold marks the stream bad: false, and both lists are left null.
bool readComputerPlan(FileStream& stream, ComputerGroupLists& lists);
