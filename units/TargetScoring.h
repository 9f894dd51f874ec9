#pragma once
#include <cstdint>

// The fuzzy network of target scoring: the rule matrices that combine its sets and the terms of its value and
// effect inputs, shared with the computer player's assessment.

class FuzzySet;

namespace targetscoring {

/// Rule matrices: rows by the key of the set that infers, columns by the other set's key.
inline constexpr int8_t kValueDanger[3][5] = {{0, 1, 2, 3, 4}, {1, 2, 3, 4, 4}, {2, 3, 4, 4, 4}};
inline constexpr int8_t kValueDangerSmoke[3][5] = {{0, 0, 0, 3, 3}, {0, 0, 1, 4, 4}, {0, 0, 1, 4, 4}};
inline constexpr int8_t kAmmunitionWorth[5][5] = {
    {0, 0, 0, 1, 2}, {0, 0, 2, 3, 4}, {0, 1, 3, 4, 5}, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 5}};
inline constexpr int8_t kOrderedValue[3][6] = {{2, 2, 2, 3, 4, 5}, {3, 3, 3, 3, 4, 5}, {4, 4, 4, 4, 4, 5}};
inline constexpr int8_t kFireAlready[3][6] = {{0, 1, 2, 3, 4, 5}, {0, 0, 1, 2, 3, 4}, {0, 0, 1, 1, 2, 3}};
inline constexpr int8_t kBearing[3][6] = {{0, 1, 2, 3, 4, 5}, {0, 0, 1, 2, 3, 4}, {0, 0, 0, 2, 3, 4}};
inline constexpr int8_t kEffectAmmunition[4][5] = {
    {0, 0, 0, 0, 0}, {0, 0, 1, 2, 3}, {0, 2, 3, 3, 4}, {3, 4, 4, 4, 4}};
inline constexpr int8_t kDelay[3][5] = {{0, 1, 2, 3, 4}, {0, 1, 1, 2, 4}, {0, 0, 1, 1, 2}};
inline constexpr int8_t kGunAngle[3][5] = {{0, 1, 2, 3, 4}, {0, 0, 1, 2, 3}, {0, 0, 0, 1, 2}};
inline constexpr int8_t kShotWorth[5][6] = {
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}, {0, 2, 3, 5, 6, 7}, {0, 3, 5, 6, 7, 8}};
inline constexpr int8_t kRange[9][3] = {{1, 0, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}, {6, 5, 4},
                                        {7, 6, 5}, {8, 7, 6}, {8, 8, 7}, {8, 8, 8}};
/// Danger from an effect (rows, after the closeness rule up to 4) and a value (columns).
inline constexpr int8_t kDanger[5][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {2, 2, 3}, {2, 2, 2}};
/// A near target's effect counts two keys more (column 0 near, 1 far).
inline constexpr int8_t kNearEffect[4][2] = {{2, 0}, {3, 1}, {4, 2}, {4, 3}};

/// The score's value per key of the final set.
inline constexpr float kScoreValues[9] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};

/// Adds the terms of a point value: low up to 3, medium at 50, high from 120.
void fuzzifyValue(FuzzySet& set, float points);
/// Adds the terms of an expected fire effect: none, slight (0.05), fair (0.25), heavy from 1.95.
void fuzzifyEffect(FuzzySet& set, float effect);

}  // namespace targetscoring
