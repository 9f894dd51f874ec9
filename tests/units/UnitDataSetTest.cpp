// The game's own data set: every row the code reads by index holds the kind of thing the code assumes.

#include <gtest/gtest.h>

#include <string>

#include "units/UnitTables.h"

namespace {

class UnitDataSet : public ::testing::Test {
protected:
    // The tables are loaded once for the whole suite and freed after its last test. The tests
    // share them and must therefore only read. A failed load reports the loader's own message.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(loadUnitTables(error)) << error;
    }
    static void TearDownTestSuite() { freeUnitTables(); }
};

// Both ends count as in service, so a type with lastDate 4412 is still available at 4412 and gone
// at 4501.
bool inService(const VehicleType& v, int date) {
    return v.firstDate <= date && date <= v.lastDate;
}

// Ties a fixed table row to the label kind it must carry. Two rows can share a label if they cover
// different dates: label 13 uses row 30 up to 4412 and row 38 from 4501.
struct LabelRow {
    int row;
    int label;
    int from;  // the dates the row stands for
    int to;
};

// The row an enemy sees for each apparent label kind.
const LabelRow kLabelRows[] = {
    {0, 17, 4406, 4505},   {10, 11, 4406, 4505},  {21, 15, 4406, 4505},  {23, 14, 4406, 4505},
    {24, 18, 4406, 4505},  {29, 19, 4406, 4505},  {30, 13, 4406, 4412},  {34, 16, 4412, 4505},
    {35, 12, 4502, 4505},  {38, 13, 4501, 4505},  {43, 21, 4406, 4505},  {45, 20, 4406, 4505},
    {46, 22, 4406, 4505},  {63, 23, 4406, 4505},  {73, 24, 4406, 4505},  {74, 25, 4406, 4505},
    {77, 31, 4408, 4505},  {81, 26, 4406, 4505},  {84, 27, 4503, 4505},  {87, 28, 4406, 4505},
    {90, 29, 4406, 4412},  {92, 29, 4501, 4505},  {93, 30, 4406, 4505},  {95, 32, 4406, 4505},
    {97, 33, 4406, 4505},  {102, 34, 4406, 4505}, {109, 35, 4406, 4505}, {114, 37, 4406, 4505},
    {115, 36, 4406, 4505}, {116, 38, 4406, 4505}, {134, 5, 4406, 4505},  {140, 8, 4406, 4505},
    {145, 0, 4406, 4505},  {155, 3, 4406, 4505},  {165, 2, 4406, 4505},  {170, 1, 4406, 4505},
    {179, 4, 4406, 4505},  {184, 7, 4406, 4505},  {192, 6, 4406, 4505},  {201, 10, 4406, 4505},
    {203, 9, 4406, 4505},  {207, 39, 4406, 4505},
};

TEST_F(UnitDataSet, LabelKindRowsAreVehiclesOfThatKindInService) {
    // Testing the two end dates is enough, because a type's service is one unbroken span: if it
    // contains both, it contains the dates between them. Moving or inserting a vehicle row in the
    // data shifts the indices and shows up here.
    for (const LabelRow& c : kLabelRows) {
        const VehicleType* v = vehicleType(c.row);
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->longName[0], 0) << "row " << c.row;
        EXPECT_EQ(v->labelKind, c.label) << "row " << c.row;
        EXPECT_TRUE(inService(*v, c.from) && inService(*v, c.to)) << "row " << c.row << " " << v->longName;
    }
    EXPECT_EQ(vehicleType(46)->mobility, kMobilityAssaultBoat);
}

TEST_F(UnitDataSet, GenericRowsAndTestRowAreNeverOffered) {
    EXPECT_EQ(vehicleType(222)->mobility, kMobilityPillbox);
    EXPECT_NE(vehicleType(223)->flags & kVehicleSoftSkinned, 0);
    EXPECT_NE(vehicleType(224)->armored, 0);
    EXPECT_NE(vehicleType(225)->hasTurretArmor, 0);
    const char* labels[] = {"Pillbox?", "Truck?", "Light armor?", "Tank?"};
    // Rows 222 to 225 carry the vague labels, matched through r - 222, and row 226 is checked
    // without one. None of the five may list a country or have a purchase weight.
    for (int r = 222; r <= 226; ++r) {
        const VehicleType& v = *vehicleType(r);
        if (r < 226) {
            EXPECT_STREQ(v.shortName, labels[r - 222]);
        }
        EXPECT_EQ(v.countryCount, 0) << r;
        EXPECT_EQ(v.purchaseWeights[0] + v.purchaseWeights[1], 0) << r;
    }
    const VehicleType& test = *vehicleType(226);
    EXPECT_EQ(test.hasHardnessTable, 0);
    EXPECT_EQ(test.armorQuality, 0);
    EXPECT_GE(test.crewCount, 1);
}

// Rows without a hardness table take their hardness from the nation band of their index.
TEST_F(UnitDataSet, VehicleRowsAreOrderedByNation) {
    // Returns the band number that the row ranges below are compared with. Country 8 gives 2,
    // countries 1 and 17 give 0, and country 12 gives 1.
    auto nation = [](int country) {
        if (country >= 6 && country <= 11) {
            return 2;  // German
        }
        return (country <= 2 || country >= 17) ? 0 : 1;  // American and French, or Commonwealth
    };
    for (int r = 0; r < 222; ++r) {
        const VehicleType& v = *vehicleType(r);
        // Rows 0 to 61 are band 0, 62 to 131 band 1 and 132 to 221 band 2. A new vehicle has to be
        // placed inside its nation's range, or its hardness would be taken from another nation.
        // Rows without countries pass through the inner loop unchecked.
        int band = r <= 61 ? 0 : r <= 131 ? 1 : 2;
        for (int i = 0; i < v.countryCount; ++i) {
            EXPECT_EQ(nation(v.countries[i]), band) << "row " << r << " " << v.longName;
        }
        // Unnamed rows and kinds of mobility beyond tracked are left out, since speed and engine
        // power are demanded just of named vehicles that drive. Ground pressure is required for
        // tracked ones alone.
        if (v.longName[0] != 0 && v.mobility <= kMobilityTracked) {
            EXPECT_GT(v.topSpeed, 0) << "row " << r;
            EXPECT_GT(v.enginePower, 0) << "row " << r;
            EXPECT_TRUE(v.mobility != kMobilityTracked || v.groundPressure > 0.0f) << "row " << r;
        }
    }
}

TEST_F(UnitDataSet, FixedWeaponRowsHoldTheirKinds) {
    EXPECT_EQ(weaponType(kNoWeapon)->weaponClass, kWeaponNone);
    EXPECT_EQ(weaponType(49)->weaponClass, kWeaponRocketLauncher);
    for (int r : {52, 53, 54}) {
        EXPECT_EQ(weaponType(r)->weaponClass, kWeaponRocketLauncher) << r;
        EXPECT_EQ(weaponType(r)->antiArmorRound, 5) << r;
    }
    // These three rows share a class and a round, so their order is fixed by range: each must
    // reach strictly further than the one before.
    EXPECT_LT(weaponType(52)->maximumRange, weaponType(53)->maximumRange);
    EXPECT_LT(weaponType(53)->maximumRange, weaponType(54)->maximumRange);
    for (int r : {58, 59, 60}) {
        EXPECT_EQ(weaponType(r)->weaponClass, kWeaponFlamethrower) << r;
    }
    EXPECT_EQ(weaponType(92)->weaponClass, kWeaponSniperRifle);
    for (int r : {94, 95}) {
        // These two rows must supply calibre, shell weight and muzzle velocity for the
        // armour-piercing round, as a zero would leave nothing to calculate with. Row 95 must also
        // have the larger calibre.
        const WeaponType& w = *weaponType(r);
        EXPECT_GT(w.calibre, 0.0f);
        EXPECT_GT(w.shellWeight[kAmmoAp], 0.0f);
        EXPECT_GT(w.muzzleVelocity[kAmmoAp], 0.0f);
    }
    EXPECT_GT(weaponType(95)->calibre, weaponType(94)->calibre);
    for (int r : {97, 99}) {
        EXPECT_GE(weaponType(r)->hollowChargePenetration, 9999.0f) << r;
    }
    for (int r : {0, 93, 96, 98, 100, 101, 102}) {
        EXPECT_NE(weaponType(r)->weaponClass, kWeaponNone) << r;
    }
}

TEST_F(UnitDataSet, SmallArmsCodesAndVehicleFlameGuns) {
    for (int code = 0; code < kSmallArmsTypeRows; ++code) {
        EXPECT_NE(smallArmsType(code)->name[0], 0) << code;
        EXPECT_GT(smallArmsType(code)->maximumRange, 0) << code;
    }
    // Every flamethrower vehicle fires through one of the flame codes.
    for (int r = 0; r < vehicleTypeCount(); ++r) {
        const VehicleType& v = *vehicleType(r);
        if (v.flamethrower != 0) {
            // A vehicle marked as a flamethrower must have a bow weapon code from 28 to 31. Code
            // 27 or 32 would fail, even if the row itself is filled in.
            bool flame = v.bowMg >= 28 && v.bowMg <= 31;
            EXPECT_TRUE(flame) << "row " << r << " " << v.longName;
        }
    }
}

TEST_F(UnitDataSet, CrewTemplateAndInfantryBands) {
    // Row 242 is a template for one man without a squad or main weapon, and it lies just behind
    // the rows searched below.
    const InfantryType& crew = *infantryType(242);
    EXPECT_EQ(crew.men, 1);
    EXPECT_EQ(crew.squad, 0);
    EXPECT_EQ(crew.mainWeapon, kNoWeapon);
    for (int r = 0; r < 242; ++r) {
        const InfantryType& u = *infantryType(r);
        // Empty rows and rows without a country are skipped, as reading countries[0] would mean
        // nothing there. For the rest, the first country decides: 6 to 11 must sit in rows 112 to
        // 203 and others outside them.
        if (u.longName[0] == 0 || u.countryCount == 0) {
            continue;
        }
        bool german = u.countries[0] >= 6 && u.countries[0] <= 11;
        EXPECT_EQ(german, r >= 112 && r <= 203) << "row " << r << " " << u.longName;
    }
}

}  // namespace
