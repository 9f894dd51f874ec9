// The weapon table's reports: each row's report is its own sound, clear of the voice blocks, and the row
// that close-defence and smoke discharges play (39) is the discharger, not a gun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "units/UnitTables.h"

namespace {

constexpr int kDischargerRow = 39;
constexpr int kFlak36Row = 105;

class WeaponReports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(loadUnitTables(error)) << error;
    }
    static void TearDownTestSuite() { freeUnitTables(); }
};

TEST_F(WeaponReports, EachWeaponRowReportsAsTwoThousandTwoHundredPlusItsRow) {
    ASSERT_GT(weaponTypeCount(), kFlak36Row);
    for (int r = 0; r < weaponTypeCount(); ++r) {
        const WeaponType* w = weaponType(r);
        ASSERT_NE(w, nullptr) << r;
        // The two bullet rows only measure penetration and "none" fires nothing: they stay silent.
        bool silent = r == 94 || r == 95 || r == kNoWeapon;
        EXPECT_EQ(w->reportSound, silent ? 0 : 2200 + r) << "row " << r;
    }
}

TEST_F(WeaponReports, RowThirtyNineIsTheDischargerAndTheGunMovedPastNone) {
    const WeaponType* pop = weaponType(kDischargerRow);
    EXPECT_EQ(pop->weaponClass, kWeaponWideSpread);
    EXPECT_EQ(pop->gunModel, kNoGunModel);
    EXPECT_EQ(pop->aaBarrels, 0);
    const WeaponType* flak = weaponType(kFlak36Row);
    EXPECT_EQ(flak->weaponClass, kWeaponGun);
    EXPECT_FLOAT_EQ(flak->calibre, 88.0f);
    EXPECT_EQ(flak->aaBarrels, 1);
    EXPECT_EQ(weaponType(kNoWeapon)->weaponClass, kWeaponNone);

    // Whoever carried the gun carries it at its new row, and nobody carries the discharger as a weapon.
    bool flakCrewFound = false;
    for (int r = 0; r < infantryTypeCount(); ++r) {
        const InfantryType* t = infantryType(r);
        EXPECT_NE(t->mainWeapon, kDischargerRow) << "infantry row " << r << " " << t->longName;
        if (std::strcmp(t->longName, "8.8cm Flak 36") == 0) {
            EXPECT_EQ(t->mainWeapon, kFlak36Row);
            flakCrewFound = true;
        }
    }
    EXPECT_TRUE(flakCrewFound);
    for (int r = 0; r < vehicleTypeCount(); ++r) {
        EXPECT_NE(vehicleType(r)->mainWeapon, kDischargerRow) << "vehicle row " << r << " " << vehicleType(r)->longName;
    }
}

}  // namespace
