// Countries, nationalities and the insignia icons.
#include <gtest/gtest.h>

#include "FakeUnitBattle.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/Vehicle.h"

namespace {

// Each row lists the icon expected for a headquarters, a spotter and an ordinary unit. Dates are
// year and month as one number, so 4408 is August 1944.
TEST(Nationality, EveryCountryHasItsNationalityAndIcons) {
    struct Row {
        int32_t country;
        int32_t nationality;
        int32_t headquarters;
        int32_t spotter;
        int32_t ordinary;  // in a battle of 4408
    };
    const Row rows[] = {
        {0, 1, 9, 11, 8},
        {1, 1, 9, 23, 8},
        {2, 1, 10, 10, 10},
        {3, 2, 12, 24, 13},
        {4, 2, 14, 14, 14},
        {5, 2, 15, 15, 15},
        {6, 0, 3, 5, 1},
        {7, 0, 20, 4, 4},
        {8, 0, 0, 6, 6},
        {9, 0, 2, 2, 2},
        {10, 0, 7, 7, 7},
        {11, 0, 19, 5, 1},
        {12, 3, 12, 24, 21},
        {13, 3, 25, 25, 25},
        {14, 4, 12, 24, 26},
        {15, 4, 14, 14, 14},
        {16, 4, 15, 15, 15},
        {17, 5, 17, 11, 18},
        {18, 5, 22, 22, 22},
        // Codes outside 0-18: nationality 1 and icon 0 whatever the flags.
        {19, 1, 0, 0, 0},
        {-1, 1, 0, 0, 0},
        {127, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.country);
        EXPECT_EQ(nationalityOfCountry(r.country), r.nationality);
        EXPECT_EQ(insigniaPictureOf(r.country, true, false, 4408), r.headquarters);
        // With both flags set the headquarters icon has to win. Country 0 tells them apart, 9
        // against 11; in a row such as country 2, where both are 10, the order cannot show.
        EXPECT_EQ(insigniaPictureOf(r.country, true, true, 4408), r.headquarters);  // headquarters first
        EXPECT_EQ(insigniaPictureOf(r.country, false, true, 4408), r.spotter);
        EXPECT_EQ(insigniaPictureOf(r.country, false, false, 4408), r.ordinary);
    }
}

TEST(Nationality, TwoCountriesChangeTheirOrdinaryIconAfterDecember1944) {
    struct Case {
        int32_t country;
        int32_t date;
        int32_t icon;
    };
    // The change falls between 4412 and 4501. Because the year leads, a later month is always the
    // larger number, and 4505 shows that the new icon stays.
    const Case cases[] = {
        {6, 4412, 1},
        {6, 4501, 16},
        {11, 4412, 1},
        {11, 4501, 16},
        {11, 4505, 16},
        // Other countries and the other columns keep theirs.
        {7, 4501, 4},
        {0, 4501, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(insigniaPictureOf(c.country, false, false, c.date), c.icon) << c.country << " " << c.date;
    }
    EXPECT_EQ(insigniaPictureOf(6, false, true, 4501), 5);
    EXPECT_EQ(insigniaPictureOf(11, true, false, 4501), 19);
}

TEST(Nationality, TheIconTakesTheBattlesDate) {
    unittest::FixtureTables tables;
    unittest::FakeUnitBattle battle;
    InfantryUnit observer;
    observer.init(28, 11, 2, 0.0f, 0.0f, 0.0f);  // a forward observer
    InfantryUnit mortar;
    mortar.init(17, 11, 2, 0.0f, 0.0f, 0.0f);
    Vehicle panther;
    panther.init(170, 6, 2, 0.0f, 0.0f, 0.0f);
    // The date is set after the units are made and changed again below, so an icon number fixed at
    // init would fail the second round.
    battle.dateYymm = 4412;
    EXPECT_EQ(mortar.iconIndex(4), 1);
    EXPECT_EQ(observer.iconIndex(4), 5);
    EXPECT_EQ(panther.iconIndex(5), 1);
    battle.dateYymm = 4501;
    EXPECT_EQ(mortar.iconIndex(4), 16);
    // Same country and date as the mortar, but the spotter column has no later icon, so it stays
    // at 5.
    EXPECT_EQ(observer.iconIndex(4), 5);
    EXPECT_EQ(panther.iconIndex(4), 16);
    // The smaller styles show the nationality: a German vehicle's icon, and infantry's own icon of it.
    EXPECT_EQ(panther.iconIndex(3), 2);
    // The same observer shows 5 in style 4: the small style ignores its spotter role.
    EXPECT_EQ(observer.iconIndex(0), 1);
}

TEST(Nationality, BothCountryMapsGiveBackTheirNationality) {
    // Both arrays are indexed by nationality and hold six entries, so kNationalities must not grow
    // past six without new values here.
    const int32_t first[] = {6, 0, 3, 12, 14, 17};
    const int32_t standard[] = {9, 2, 5, 13, 16, 18};
    for (int32_t n = 0; n < kNationalities; ++n) {
        EXPECT_EQ(firstCountryOfNationality(n), first[n]);
        EXPECT_EQ(standardCountryOfNationality(n), standard[n]);
        EXPECT_EQ(nationalityOfCountry(firstCountryOfNationality(n)), n);
        EXPECT_EQ(nationalityOfCountry(standardCountryOfNationality(n)), n);
        // The first country is the lowest of its nationality.
        for (int32_t c = 0; c < firstCountryOfNationality(n); ++c) {
            // For nationality 1 the loop body never runs, since its first country is 0.
            EXPECT_NE(nationalityOfCountry(c), n) << n << " " << c;
        }
    }
    // The two fallbacks differ in nationality as well: country 3 belongs to 2, country 9 to 0.
    for (int32_t other : {-1, 6, 99}) {
        EXPECT_EQ(firstCountryOfNationality(other), 3);
        EXPECT_EQ(standardCountryOfNationality(other), 9);
    }
}

}  // namespace
