#pragma once
#include <cstdint>

// The lookups between a unit's country (0-18) and its nationality (0-5: 0 the Axis, 1-5 Allied).

inline constexpr int32_t kCountries = 19;
inline constexpr int32_t kNationalities = 6;
inline constexpr int32_t kAxisNationality = 0;

/// The nationality of a country; 1 for a code outside 0-18.
int32_t nationalityOfCountry(int32_t country);
/// The first country of a nationality, for units made for a nationality or a side; 3 for a code
/// outside 0-5.
int32_t firstCountryOfNationality(int32_t nationality);
/// The standard country of a nationality where a side needs one; 9 for a code outside 0-5.
int32_t standardCountryOfNationality(int32_t nationality);
/// The insignia icon 0-26 of a country; the headquarters flag is tested before the spotter flag. Countries
/// 6 and 11 change their ordinary icon after `date` 4412 (YYMM).
int32_t insigniaPictureOf(int32_t country, bool headquarters, bool artillerySpotter, int32_t date);
/// As insigniaPictureOf on the date of the battle (or the operation).
int32_t insigniaPictureOf(int32_t country, bool headquarters, bool artillerySpotter);
