#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "app/toolkit/PString.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Streamable.h"
#include "battle/BattleForces.h"

class Battlefield;
class Unit;

/// The unit list of a battle or an operation; it owns its units.
class ForceList : public OrderedPointerList {};

/// Battle dates as YYMM: the year less 1900, then the month.
inline constexpr int32_t kDefaultBattleDate = 4411;
inline constexpr int32_t kDefaultTurnCount = 30;
/// Attacking sides: 0 Axis, 1 Allies, 2 none (a meeting engagement).
inline constexpr int32_t kNoAttacker = 2;
/// Ground condition "Dry".
inline constexpr int32_t kDefaultGroundCondition = 1;
/// The three briefings: [0] the Axis player's, [1] the Allied player's, [2] the overall one.
inline constexpr int32_t kBriefings = 3;

/// What a battle shares with an operation: date, turns, attacker, ground, the map, the unit list, the
/// per-side reinforcement groups (owned `ReinforcementGroup`s), the briefings and the description.
class BattleBase : public Streamable {
public:
    BattleBase();
    /// Destroys the map, the units, the reinforcement groups with their units and the briefings.
    ~BattleBase() override;
    BattleBase(const BattleBase&) = delete;
    BattleBase& operator=(const BattleBase&) = delete;

    /// Whether the last turn has passed.
    virtual bool isOver() const;
    /// Starts a new orders phase; nothing here, the battle brings on its reinforcements.
    virtual void startTurn();

    // --- The base part of the battle record (BattleRecord.cpp) -------------------------------------------
    /// Reads the base part: the settings, the units, each side's reinforcement groups and fanaticism, and
    /// the map; then every unit resolves its references. A part that cannot be read or holds a value out of
    /// its range marks the stream bad; the caller then discards what was read.
    void read(FileStream& stream) override;
    /// Writes the base part in the order `read` reads it; writing changes nothing.
    void write(FileStream& stream) const override;

    /// Back to an empty battle: editable, no experience bonus or fanaticism, no units, no reinforcement
    /// groups, no briefings; the units and groups held before are destroyed.
    void resetContents();

    /// The unit that a stored 16-bit reference names: 0 none, 1-9999 the unit list's entry id - 1, from
    /// 10000 a unit of a reinforcement group (side id / 10000 - 1, group (id mod 10000) / 500, index
    /// id mod 500). Null below 1 and from 30000, and for a group or unit past its list.
    Unit* unitById(int32_t id) const;
    /// The country (0-18) most of a side's units (side number) belong to, over the unit list and the side's
    /// reinforcement groups, boats left out; a country's close relatives count with it, and ties keep the
    /// earlier country.
    int32_t dominantCountry(int32_t side) const;
    /// Whether any vehicle of the side (side number) in the unit list or its groups is a boat.
    bool sideHasBoats(int32_t side) const;
    /// The units of a side's reinforcement group; null past the side's list.
    const PointerList* groupUnits(int32_t side, int32_t group) const;

    // --- Force changes outside the fighting (BattleForces.cpp) ------------------------------------------
    /// Installs purchased forces of the sides given (null leaves a side as it is): the units on the map
    /// join the unit list and everything is named anew; unless keepGroups, each given side's groups become
    /// its lists 1-5 that hold units (the editor sets their arrival). The units move to the battle, leaving
    /// the caller's lists empty. A purchase that would take the unit list past 9999 units or a group past
    /// 500 is refused whole: false, and nothing changes.
    bool replaceForces(const ForceLists* axis, const ForceLists* allied, bool keepGroups);
    /// The play balance's signed percentage applied to the unit list and the favoured side's groups, then
    /// every unit named anew; nothing for 0.
    virtual void applyForceChange(int32_t change);

protected:
    /// Destroys the map, which the map's services then no longer name.
    void releaseMap();

private:
    /// Every unit of the list and of the groups turns its saved numbers into units; one that names a unit
    /// that is not there or not of its kind marks the stream bad.
    void resolveAllReferences(FileStream& stream);
    /// Calls visit for each unit of the side in the unit list, then for each unit of its groups.
    template <class Visit>
    void forEachUnitOfSide(int32_t side, Visit visit) const;

public:
    int32_t date = kDefaultBattleDate;  ///< YYMM
    int32_t turn = 1;                   ///< from 1
    int32_t turnCount = kDefaultTurnCount;
    int32_t computerExperienceBonus = 0;  ///< 0-3
    uint8_t editable = 1;                 ///< the editor may open the file
    int32_t attacker = 1;                 ///< side number, or `kNoAttacker`
    int32_t groundCondition = kDefaultGroundCondition;  ///< 0-8: Very Dry .. Deep Snow
    Battlefield* battlefield = nullptr;                 ///< owned; null until made
    ForceList units;                                    ///< every unit on the map (owned)
    std::array<int32_t, 2> fanaticism{};                ///< by side number, 0-4
    std::array<OrderedPointerList, 2> reinforcements;   ///< by side number, owned groups still to arrive
    std::array<uint8_t, 2> sideHasUnits{};              ///< by side number: a unit was placed for the side
    std::array<std::unique_ptr<char[]>, kBriefings> briefingText;  ///< null when absent
    std::array<int32_t, kBriefings> briefingLength{};               ///< bytes
    PString127 description;
};
