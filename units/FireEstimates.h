#pragma once
#include <cstdint>

// Shared pieces of the fire estimates: the armour parts a shot may strike and the share of them a
// penetration defeats.

/// The most armour parts that `Unit::estimateHitChances` lists: three rows, facing, side and rear.
inline constexpr int32_t kMaxHitChanceParts = 9;

/// Of the listed parts (armour in mm, hit chance), the share that a penetration defeats: fully up to
/// 0.95 of it, three quarters up to it, a quarter up to 5 % beyond. For a pillbox, a part without armour
/// (the embrasure) counts only by the hit factor when the shot defeats less than its thickest part.
float killShare(float penetration, float hitFactor, bool pillbox, const float* armour, const float* chance,
                int32_t count);
/// The string id of the word that names a kill chance in percent ("Excellent" .. "None").
int32_t killRatingText(float chance);
/// The penetration of the weapon and kind at the range, without a random draw, against a middling plate.
float estimatedPenetration(int32_t weapon, int32_t ammoKind, float range);
