#pragma once
#include <cstdint>

// The target search's source of scores and the score of one candidate for outside callers (the next-target
// command, the computer player).

class Unit;

/// Where the target search takes its fuzzy scores: `Unit::scoreTarget` unless a measurement installs
/// another (a table of scores recorded before, to time the search on its own).
class TargetScoreSource {
public:
    virtual ~TargetScoreSource() = default;
    virtual float score(Unit& shooter, Unit& target, int32_t kind) = 0;
};

/// Installs the source (not owned); null goes back to `Unit::scoreTarget`.
void setTargetScoreSource(TargetScoreSource* source);

/// The score that `Unit::considerTarget` gives the candidate for an outside caller (no threshold, no
/// persistence bonus); -1 when the candidate is not scored at all (out of reach, a filter, or 0).
float considerTargetScore(Unit& shooter, Unit& candidate);

/// Whether the unit's main weapon can fire at aircraft.
bool mainWeaponFiresAtAircraft(Unit& unit);
