// The label over a vehicle that has just taken an armour hit: the two lines for each kind of report, and
// when the viewer sees it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeUnitBattle.h"
#include "app/toolkit/PString.h"
#include "units/HitLabel.h"
#include "units/HitReport.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Checks the hit label at two levels. The table test hands hand-made reports and vehicle
// descriptions straight to buildHitLabel and compares both lines of text. The second test goes
// through a real Vehicle: takeHitReport stores a report with its tick, and armorHitLabel decides
// from the shown tick, the viewing side, the spotting level and the fog setting whether there is a
// label and how much it tells. Building a label can also change the report it reads, so both tests
// look at the immobilised flag afterwards.
constexpr int32_t kSherman = 10;
constexpr int32_t kPillbox = 222;
constexpr int32_t kUs = 0;

/// A report's outcome flags, in the order of the struct.
enum Flag : uint8_t {
    // Separate bits, so that a table row can join several outcomes with |; reportOf splits them
    // into fields of 0 or 1.
    kImmobilized = 1,
    kGunDamaged = 2,
    kPenetrated = 4,
    kBrokeUp = 8,
    kRicochet = 16,
    kWeakPoint = 32,
    kSpalling = 64,
};

// Fields not set here keep the defaults of HitReport. The & binds tighter than ?:, so each line
// tests its own bit.
HitReport reportOf(int32_t part, int32_t facing, int32_t menLost, uint8_t flags) {
    HitReport report;
    report.reportPart = part;
    report.reportFacing = facing;
    report.menLost = menLost;
    report.immobilizedNow = flags & kImmobilized ? 1 : 0;
    report.gunDamaged = flags & kGunDamaged ? 1 : 0;
    report.penetrated = flags & kPenetrated ? 1 : 0;
    report.shellBrokeUp = flags & kBrokeUp ? 1 : 0;
    report.ricochet = flags & kRicochet ? 1 : 0;
    report.weakPoint = flags & kWeakPoint ? 1 : 0;
    report.spalling = flags & kSpalling ? 1 : 0;
    return report;
}

// Kinds of vehicle as the label sees them.
HitLabelVehicle tank() {
    // The defaults stand for a tracked tank with turret and gun whose details the viewer may see;
    // the other helpers each change a single field of them.
    return {};
}
HitLabelVehicle enemyUnderFog() {
    HitLabelVehicle v;
    // The viewer is not told the finer results, such as losses or gun damage.
    v.details = false;
    return v;
}
// Takes the vehicle by value and returns it changed, so it can wrap another kind, as in
// knockedOut(enemyUnderFog()).
HitLabelVehicle knockedOut(HitLabelVehicle v) {
    v.active = false;
    return v;
}
HitLabelVehicle withoutTurret() {
    HitLabelVehicle v;
    // The turret part is then called the superstructure.
    v.rotatingTurret = false;
    return v;
}
HitLabelVehicle withoutGun() {
    HitLabelVehicle v;
    // Gun hits and gun damage are then worded as MG.
    v.mainWeapon = false;
    return v;
}
HitLabelVehicle wheeled() {
    HitLabelVehicle v;
    v.wheeled = true;
    return v;
}
HitLabelVehicle pillbox() {
    HitLabelVehicle v;
    v.pillbox = true;
    return v;
}

TEST(HitLabel, LinesOfEachKindOfReport) {
    struct Case {
        const char* what;
        HitReport report;
        HitLabelVehicle vehicle;
        // Facing and part, then "hit" or "penetration". Top parts are named without a facing, and
        // a facing outside the known ones, such as 5 or -1, leaves its word out instead of reading
        // past a list of names.
        const char* line1;
        // Results are joined with commas, as in "Immobilized, gun damaged, 1 casualty". Under fog,
        // a knockout, an immobilised track and a broken shell still show, while losses, gun damage
        // and flaking leave the line empty. Flaking adds "crew hit" when men were lost or the
        // vehicle is knocked out.
        const char* line2;
    };
    const Case cases[] = {
        {"tracks immobilised", reportOf(kPartRunningGear, 0, 0, kImmobilized), tank(), "Track hit",
         "Immobilized"},
        {"tracks immobilised, enemy under fog", reportOf(kPartRunningGear, 1, 0, kImmobilized),
         enemyUnderFog(), "Track hit", "Immobilized"},
        {"wheels, nothing serious", reportOf(kPartRunningGear, 0, 0, 0), wheeled(), "Wheel hit",
         "No serious damage"},
        {"wheels, enemy under fog", reportOf(kPartRunningGear, 0, 0, 0), enemyUnderFog(), "Track hit", ""},
        {"gun damaged", reportOf(kPartGun, 0, 0, kGunDamaged), tank(), "Gun hit", "Damaged"},
        {"machine gun of a vehicle without a gun", reportOf(kPartGun, 0, 0, 0), withoutGun(), "MG hit",
         "No serious damage"},
        {"front turret penetrated and knocked out", reportOf(kPartTurret, 0, 2, kPenetrated),
         knockedOut(tank()), "Front turret penetration", "Knocked out"},
        {"enemy under fog penetrated and knocked out", reportOf(kPartUpperHull, 1, 2, kPenetrated),
         knockedOut(enemyUnderFog()), "Side upper hull penetration", "Knocked out"},
        {"enemy under fog penetrated, still fighting",
         reportOf(kPartLowerHull, 2, 2, kPenetrated | kGunDamaged), enemyUnderFog(),
         "Rear lower hull penetration", ""},
        {"superstructure at a weak point", reportOf(kPartTurret, 2, 0, kPenetrated | kWeakPoint),
         withoutTurret(), "Rear superstructure penetration at weak point", "No serious damage"},
        {"two men lost", reportOf(kPartUpperHull, 0, 2, kPenetrated), tank(), "Front upper hull penetration",
         "2 casualties"},
        {"one man lost", reportOf(kPartUpperHull, 0, 1, kPenetrated), tank(), "Front upper hull penetration",
         "1 casualty"},
        {"immobilised and gun damaged with a loss",
         reportOf(kPartLowerHull, 1, 1, kImmobilized | kGunDamaged), tank(), "Side lower hull hit",
         "Immobilized, gun damaged, 1 casualty"},
        {"immobilised and machine guns damaged", reportOf(kPartLowerHull, 1, 0, kImmobilized | kGunDamaged),
         withoutGun(), "Side lower hull hit", "Immobilized, MG damaged"},
        {"immobilised only", reportOf(kPartLowerHull, 0, 0, kImmobilized), tank(), "Front lower hull hit",
         "Immobilized"},
        {"machine guns damaged only", reportOf(kPartTurret, 0, 0, kGunDamaged), withoutGun(),
         "Front turret hit", "MG damaged"},
        {"turret top penetrated", reportOf(kPartTurretTop, 1, 0, kPenetrated), tank(), "top penetration",
         "No serious damage"},
        {"hull top bounced", reportOf(kPartHullTop, 2, 0, kRicochet), tank(), "top hit", "Ricochet"},
        {"shell broke up, enemy under fog", reportOf(kPartTurret, 0, 0, kBrokeUp | kRicochet),
         enemyUnderFog(), "Front turret hit", "Shell broke up"},
        {"nothing at all", reportOf(kPartTurret, 0, 0, 0), enemyUnderFog(), "Front turret hit",
         "No serious damage"},
        {"a ricochet that flaked and hit the crew", reportOf(kPartTurret, 0, 1, kRicochet | kSpalling),
         tank(), "Front turret hit", "Ricochet, internal armor flaking - crew hit"},
        {"flaking alone", reportOf(kPartUpperHull, 1, 0, kSpalling), tank(), "Side upper hull hit",
         "internal armor flaking"},
        {"flaking on a knocked-out vehicle", reportOf(kPartUpperHull, 1, 0, kSpalling), knockedOut(tank()),
         "Side upper hull hit", "internal armor flaking - crew hit"},
        {"flaking hidden by fog, a man lost", reportOf(kPartUpperHull, 1, 1, kSpalling), enemyUnderFog(),
         "Side upper hull hit", ""},
        {"a facing from a damaged file", reportOf(kPartUpperHull, 5, 0, 0), tank(), "upper hull hit",
         "No serious damage"},
        {"a negative facing", reportOf(kPartTurret, -1, 0, 0), tank(), "turret hit", "No serious damage"},
        {"pillbox firing slit from the front", reportOf(kPartUpperHull, 0, 0, 0), pillbox(),
         "Firing slit hit", "No serious damage"},
        {"pillbox firing slit from the side", reportOf(kPartUpperHull, 1, 0, kPenetrated), pillbox(),
         "Firing slit penetration", "No serious damage"},
        {"pillbox rear door", reportOf(kPartUpperHull, 2, 0, 0), pillbox(), "Rear door hit",
         "No serious damage"},
        {"pillbox elsewhere, immobilised flag dropped", reportOf(kPartLowerHull, 0, 0, kImmobilized),
         pillbox(), " hit", "No serious damage"},
        {"pillbox elsewhere penetrated", reportOf(kPartTurret, 0, 0, kPenetrated), pillbox(), " penetration",
         "No serious damage"},
    };
    for (const Case& c : cases) {
        // A copy, because buildHitLabel may write to the report; the row keeps the original flag
        // for the comparison below.
        HitReport report = c.report;
        PString255 line1;
        PString255 line2;
        // Old text in the line shows that the rows expecting an empty second line really get it
        // cleared.
        line2.assign("left over");
        buildHitLabel(report, c.vehicle, line1, line2);
        EXPECT_EQ(line1.view(), c.line1) << c.what;
        EXPECT_EQ(line2.view(), c.line2) << c.what;
        // Only a pillbox's label clears its immobilised flag.
        if (c.vehicle.pillbox && c.report.reportPart < kPartRunningGear) {
            EXPECT_EQ(report.immobilizedNow, 0) << c.what;
        } else {
            // Compared with the row, not with 0, so a flag that was set must also survive.
            EXPECT_EQ(report.immobilizedNow, c.report.immobilizedNow) << c.what;
        }
    }
}

TEST(HitLabel, ShownForFourSecondsToAViewerWhoKnowsTheVehicle) {
    // Declared before the vehicles, so the tables and the battle are destroyed after them and
    // still exist while the deleter runs.
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.playerSide = 1;  // the Allies view their own vehicle
    battle.viewer = 1;
    struct UnitDeleter {
        // Units are released through their own destroy(), not by a plain delete.
        void operator()(Unit* unit) const { unit->destroy(); }
    };
    std::unique_ptr<Vehicle, UnitDeleter> vehicle(new Vehicle);
    vehicle->init(kSherman, kUs, 2, 50.0f, 50.0f, 0.0f);
    PString255 line1;
    PString255 line2;
    EXPECT_FALSE(vehicle->armorHitLabel(line1, line2)) << "never hit";
    vehicle->takeHitReport(reportOf(kPartUpperHull, 0, 1, kPenetrated), 1000);
    struct Case {
        int32_t tick;
        bool shown;
    };
    // Both ends of the window are included: a hit at tick 1000 shows up to 1160, which is 160
    // ticks, or 40 to a second. A tick before the hit shows nothing.
    for (const Case& c : {Case{999, false}, Case{1000, true}, Case{1160, true}, Case{1161, false}}) {
        battle.shownTick = c.tick;
        EXPECT_EQ(vehicle->armorHitLabel(line1, line2), c.shown) << c.tick;
    }
    // The Allied vehicle seen by the Allied player: the details show; by the Axis player under full fog
    // of war they do not.
    battle.shownTick = 1100;
    ASSERT_TRUE(vehicle->armorHitLabel(line1, line2));
    EXPECT_EQ(line1.view(), "Front upper hull penetration");
    EXPECT_EQ(line2.view(), "1 casualty");
    battle.playerSide = 0;
    battle.viewer = 0;
    // The other side needs to have spotted the vehicle: level 4 is enough for a label, level 1
    // further down is not.
    vehicle->spottedLevel = 4;
    ASSERT_TRUE(vehicle->armorHitLabel(line1, line2));
    EXPECT_EQ(line2.view(), "");
    // With this fog setting the casualty shows again, though side and spotting level are
    // unchanged; only the text depended on the fog.
    battle.fog = 1;
    ASSERT_TRUE(vehicle->armorHitLabel(line1, line2));
    EXPECT_EQ(line2.view(), "1 casualty");
    // A vehicle the viewer knows only by sound shows no label.
    vehicle->spottedLevel = 1;
    EXPECT_FALSE(vehicle->armorHitLabel(line1, line2));

    // A pillbox's label clears the flag in its report for good.
    std::unique_ptr<Vehicle, UnitDeleter> box(new Vehicle);
    box->init(kPillbox, kUs, 2, 80.0f, 50.0f, 0.0f);
    // The shown tick is still 1100, so this hit at 1000 falls inside the window.
    box->takeHitReport(reportOf(kPartUpperHull, 2, 0, kImmobilized), 1000);
    // Back to the Allied view, so the pillbox is the viewer's own and needs no spotting level set.
    battle.playerSide = 1;
    battle.viewer = 1;
    ASSERT_TRUE(box->armorHitLabel(line1, line2));
    EXPECT_EQ(line1.view(), "Rear door hit");
    // Read from the vehicle's stored report: asking for the label changes the vehicle's state, not
    // just the two strings.
    EXPECT_EQ(box->hitReport.immobilizedNow, 0);
}

}  // namespace
