/*
 * Turns a country code into its nationality and insignia icon, and a nationality back into a
 * country, by constant tables. The country row holds the nationality and three icons; two shorter
 * arrays lead back from the nationality. Codes outside the tables get fixed fallbacks, so callers
 * need no range check. The shorter insigniaPictureOf takes the date from the unit services and
 * hands over to the dated one.
 */
#include "units/Nationality.h"

#include <array>
#include <cstddef>

#include "units/UnitServices.h"

namespace {

struct CountryRow {
    int8_t nationality;
    int8_t headquartersIcon;
    int8_t spotterIcon;
    int8_t ordinaryIcon;
};

constexpr std::array<CountryRow, kCountries> kCountryRows{{
    {1, 9, 11, 8},   {1, 9, 23, 8},   {1, 10, 10, 10}, {2, 12, 24, 13}, {2, 14, 14, 14},
    {2, 15, 15, 15}, {0, 3, 5, 1},    {0, 20, 4, 4},   {0, 0, 6, 6},    {0, 2, 2, 2},
    {0, 7, 7, 7},    {0, 19, 5, 1},   {3, 12, 24, 21}, {3, 25, 25, 25}, {4, 12, 24, 26},
    {4, 14, 14, 14}, {4, 15, 15, 15}, {5, 17, 11, 18}, {5, 22, 22, 22},
}};

// Both arrays must agree with the rows above: nationality 3 owns rows 12 and 13, so its first
// country is 12 and its standard one 13.
constexpr std::array<int8_t, kNationalities> kFirstCountry{6, 0, 3, 12, 14, 17};
constexpr std::array<int8_t, kNationalities> kStandardCountry{9, 2, 5, 13, 16, 18};

constexpr int32_t kOtherNationality = 1;
constexpr int32_t kOtherFirstCountry = 3;
constexpr int32_t kOtherStandardCountry = 9;
/// Countries whose ordinary icon changes after the last month of 1944.
constexpr int32_t kLateIconDate = 4412;
constexpr int32_t kLateOrdinaryIcon = 16;

bool isCountry(int32_t country) {
    return country >= 0 && country < kCountries;
}
bool isNationality(int32_t nationality) {
    return nationality >= 0 && nationality < kNationalities;
}

}  // namespace

int32_t nationalityOfCountry(int32_t country) {
    return isCountry(country) ? kCountryRows[static_cast<std::size_t>(country)].nationality
                              : kOtherNationality;
}

int32_t firstCountryOfNationality(int32_t nationality) {
    return isNationality(nationality) ? kFirstCountry[static_cast<std::size_t>(nationality)]
                                      : kOtherFirstCountry;
}

int32_t standardCountryOfNationality(int32_t nationality) {
    return isNationality(nationality) ? kStandardCountry[static_cast<std::size_t>(nationality)]
                                      : kOtherStandardCountry;
}

int32_t insigniaPictureOf(int32_t country, bool headquarters, bool artillerySpotter, int32_t date) {
    if (!isCountry(country)) {
        // 0 is also a real icon, the headquarters icon of country 8, so it does not tell a caller
        // that the code was bad.
        return 0;
    }
    const CountryRow& row = kCountryRows[static_cast<std::size_t>(country)];
    if (headquarters) {
        return row.headquartersIcon;
    }
    if (artillerySpotter) {
        return row.spotterIcon;
    }
    // The row's icon 1 marks the countries that change, not their codes. Date 4412 still gives 1,
    // and 4501 gives 16.
    const bool lateIcon = row.ordinaryIcon == 1 && date > kLateIconDate;
    return lateIcon ? kLateOrdinaryIcon : row.ordinaryIcon;
}

int32_t insigniaPictureOf(int32_t country, bool headquarters, bool artillerySpotter) {
    return insigniaPictureOf(country, headquarters, artillerySpotter, unitServices().date());
}
