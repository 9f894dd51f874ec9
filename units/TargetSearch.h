#pragma once
#include <cstdint>

// The score of one target search candidate for outside callers (the next-target command, the computer
// player). The search takes its fuzzy scores from `Unit::scoreTarget` unless an installed
// `ComputationObserver` answers them (a table of scores recorded before, to time the search on its own).

class Unit;

/// The score that `Unit::considerTarget` gives the candidate for an outside caller (no threshold, no
/// persistence bonus); -1 when the candidate is not scored at all (out of reach, a filter, or 0).
float considerTargetScore(Unit& shooter, Unit& candidate);

/// Whether the unit's main weapon can fire at aircraft.
bool mainWeaponFiresAtAircraft(Unit& unit);
