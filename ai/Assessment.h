#pragma once
#include <cstdint>

#include "units/FuzzySet.h"

class Unit;
struct PlanContext;

/// The six fuzzy inputs of one unit's situation and whether it duels a gun.
struct UnitSituation {
    FuzzySet suppression;  ///< keys 0-4
    FuzzySet distance;     ///< keys 0-3, to the objective
    FuzzySet reach;        ///< keys 0-3, that distance less the reach of the unit's weapons
    FuzzySet threat;       ///< keys 0-3, from the fire of the enemies that target the unit
    FuzzySet exposure;     ///< keys 0 exposed to 3 well covered
    FuzzySet ownFire;      ///< keys 0 none to 3 high, on its target
    bool duelsGun = false;  ///< armour whose settled target has a gun
};

/// The rule matrices of the assessment: rows by the key of the set that infers, columns by the other's.
namespace assessment {
inline constexpr int8_t kThreatCover[4][4] = {{3, 3, 3, 3}, {5, 4, 3, 3}, {6, 5, 3, 3}, {6, 5, 4, 3}};
inline constexpr int8_t kSuppressionCover[5][4] = {
    {3, 3, 3, 3}, {3, 3, 3, 2}, {3, 3, 2, 1}, {3, 2, 1, 0}, {3, 2, 1, 0}};
inline constexpr int8_t kDistanceFire[4][4] = {{3, 2, 1, 0}, {3, 2, 1, 0}, {2, 2, 1, 0}, {2, 2, 1, 0}};
inline constexpr int8_t kCombine[7][7] = {{0, 0, 0, 0, 1, 2, 3}, {0, 1, 1, 1, 2, 3, 4}, {0, 1, 2, 2, 3, 4, 5},
                                          {0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 4, 5, 6}, {2, 3, 4, 5, 5, 5, 6},
                                          {3, 4, 5, 6, 6, 6, 6}};
inline constexpr int8_t kSuppressionThreat[5][4] = {
    {3, 2, 2, 1}, {2, 2, 1, 1}, {2, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}};
inline constexpr int8_t kCoverFire[4][4] = {{3, 2, 1, 0}, {3, 2, 0, 0}, {2, 1, 0, 0}, {2, 1, 0, 0}};
inline constexpr int8_t kReach[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}};
/// Scores that mean never and always.
inline constexpr float kNever = -9999.0f;
inline constexpr float kAlways = 9999.0f;
}  // namespace assessment

/// Rates the unit at the distance (metres) from its objective: its urge to reposition and, when advanceOut
/// is given, to advance. A unit with no target may take the one a stationary copy of it would choose; that
/// and a vehicle's gun mark are all the assessment changes.
void assessUnit(PlanContext& context, Unit& unit, float distance, float* repositionOut, float* advanceOut);
/// The situation's sets, and the target settled on taken where the unit would fight it.
void fuzzifySituation(PlanContext& context, Unit& unit, UnitSituation& situation, float distance);
/// The urges from the situation, with their corrections by kind, posture and turn.
float repositionUrge(PlanContext& context, Unit& unit, const UnitSituation& situation);
float advanceUrge(PlanContext& context, Unit& unit, const UnitSituation& situation, float distance);
