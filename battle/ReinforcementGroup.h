#pragma once
#include <cstdint>

#include "app/toolkit/PointerList.h"

/// Units waiting off the map for their turn: from `firstArrival` on, each turn they come on with the
/// group's chance at its entry point. A side's groups are the battle's reinforcements of that side.
class ReinforcementGroup : public Streamable {
public:
    /// The first turn of a new group's arrival: in an operation a battle number, else a turn.
    static constexpr int32_t kFirstArrivalInOperation = 4;
    static constexpr int32_t kFirstArrivalInBattle = 10;

    /// A group as `reset` makes it.
    ReinforcementGroup();

    /// Empty of units (destroying them), arriving from turn 10 (battle 4 in an operation) with certainty
    /// at the map's corner; the caller then sets its own arrival values and point.
    void reset(bool inOperation);
    /// Empties the group, destroying its units, then takes over the units of the list, in its order. The
    /// group owns them from now on: the caller's list must no longer destroy them.
    void setUnits(const PointerList& newUnits);
    /// Empties the group, destroying its units.
    void clearUnits();
    /// Whether the group has come on at the start of this turn (an operation counts its battles): from its
    /// first arrival, unless the draw exceeds its chance. Its infantry mounts the group's carriers, the
    /// units join the battle around the entry point and the computer's forces, and the group is left empty
    /// for the caller to remove. An empty group arrives at once; one that would take the battle's list
    /// past 9999 units keeps waiting.
    bool tryArrival();

    /// The group's record: its arrival, entry point and units. The group is emptied first; more units than
    /// saved references can name (500), a unit that cannot be read or a value that is no finite number
    /// marks the stream bad (the units read so far stay in the group, which destroys them).
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;

    int32_t firstArrival = kFirstArrivalInBattle;  ///< negative: never arrives
    float chance = 1.0f;                           ///< of arriving at each opportunity, 0-1
    float x = 0.0f;                                ///< entry point, metres
    float y = 0.0f;
    OrderedPointerList units;  ///< owns its units while they wait
};
