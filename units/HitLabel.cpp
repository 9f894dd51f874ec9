// The label over a vehicle that has just taken an armour hit, built from its report.

#include "units/HitLabel.h"

#include "app/toolkit/PString.h"
#include "units/HitReport.h"

namespace {

// Texts of the label.
constexpr int32_t kCasualtyText = 420;
constexpr int32_t kCasualtiesText = 430;
constexpr int32_t kCommaText = 1080;
constexpr int32_t kTurretText = 1392;
constexpr int32_t kImmobilizedText = 1450;
constexpr int32_t kGunText = 1453;
constexpr int32_t kMachineGunText = 1454;
constexpr int32_t kWheelText = 1455;
constexpr int32_t kTrackText = 1456;
constexpr int32_t kHitText = 1457;
constexpr int32_t kDamagedText = 1458;
constexpr int32_t kNoSeriousDamageText = 1459;
// A facing number is added to this, so the three texts must stay in the order of HitFacing:
// kFacingRear, 2, gives 1462, the last number before the superstructure text.
constexpr int32_t kFirstFacingText = 1460;  // Front, Side, Rear
constexpr int32_t kSuperstructureText = 1463;
constexpr int32_t kUpperHullText = 1464;
constexpr int32_t kLowerHullText = 1465;
constexpr int32_t kTopText = 1466;
constexpr int32_t kPenetrationText = 1467;
constexpr int32_t kWeakPointText = 1468;
constexpr int32_t kKnockedOutText = 1469;
constexpr int32_t kImmobilizedGunText = 1470;
constexpr int32_t kImmobilizedMachineGunText = 1471;
constexpr int32_t kGunDamagedText = 1472;
constexpr int32_t kMachineGunDamagedText = 1473;
constexpr int32_t kBrokeUpText = 1474;
constexpr int32_t kRicochetText = 1475;
constexpr int32_t kFlakingText = 1476;
constexpr int32_t kCrewHitText = 1477;
constexpr int32_t kRearDoorText = 1478;
constexpr int32_t kFiringSlitText = 1479;

// The separator goes in only after earlier text, so a line never opens with a comma.
void appendWithComma(PString& line, int32_t text) {
    if (!line.empty()) {
        line.appendResource(kCommaText);
    }
    line.appendResource(text);
}

/// The part struck, after its facing word; the top parts have no facing.
void describeStruckPart(const HitReport& report, const HitLabelVehicle& vehicle, PString& line) {
    const int32_t part = report.reportPart;
    // A pillbox has a word for its upper hull alone. Any other part leaves the line empty, and it
    // then opens with the penetration or hit text that buildHitLabel appends.
    if (vehicle.pillbox) {
        if (part == kPartUpperHull) {
            line.appendResource(report.reportFacing == kFacingRear ? kRearDoorText : kFiringSlitText);
        }
        return;
    }
    const bool top = part == kPartTurretTop || part == kPartHullTop;
    // A facing outside the three (from a damaged or hostile turn file) has no word.
    if (!top && report.reportFacing >= kFacingFront && report.reportFacing <= kFacingRear) {
        line.appendResource(kFirstFacingText + report.reportFacing);
        line.appendChar(' ');
    }
    switch (part) {
        case kPartUpperHull:
            line.appendResource(kUpperHullText);
            break;
        case kPartLowerHull:
            line.appendResource(kLowerHullText);
            break;
        case kPartTurretTop:
        case kPartHullTop:
            line.appendResource(kTopText);
            break;
        default:
            // Reached by the turret and by any part number outside the enum. Running gear and gun
            // hits are taken by describeRunningGearOrGun before this function is called.
            line.appendResource(vehicle.rotatingTurret ? kTurretText : kSuperstructureText);
            break;
    }
}

// Fills both lines for these two parts, so such a label never mentions penetration, casualties or
// flaking.
void describeRunningGearOrGun(const HitReport& report, const HitLabelVehicle& vehicle, PString& line1,
                              PString& line2) {
    if (report.reportPart == kPartGun) {
        line1.appendResource(vehicle.mainWeapon ? kGunText : kMachineGunText);
    } else {
        line1.appendResource(vehicle.wheeled ? kWheelText : kTrackText);
    }
    line1.appendResource(kHitText);
    // Immobilisation outranks gun damage and is shown even to a viewer without details. Such a
    // viewer otherwise gets an empty second line.
    if (report.immobilizedNow != 0) {
        line2.appendResource(kImmobilizedText);
    } else if (vehicle.details) {
        line2.appendResource(report.gunDamaged != 0 ? kDamagedText : kNoSeriousDamageText);
    }
}

void describeDamage(const HitReport& report, const HitLabelVehicle& vehicle, PString& line2) {
    // Tested before the details, so every viewer learns of a knock-out, and no other damage is
    // listed beside it.
    if (!vehicle.active) {
        line2.appendResource(kKnockedOutText);
        return;
    }
    if (!vehicle.details) {
        return;
    }
    const bool immobilized = report.immobilizedNow != 0;
    const bool gun = report.gunDamaged != 0;
    // Both losses together have a text of their own, so this case must come before the single
    // ones.
    if (immobilized && gun) {
        line2.appendResource(vehicle.mainWeapon ? kImmobilizedGunText : kImmobilizedMachineGunText);
    } else if (immobilized) {
        line2.appendResource(kImmobilizedText);
    } else if (gun) {
        line2.appendResource(vehicle.mainWeapon ? kGunDamagedText : kMachineGunDamagedText);
    }
    // Follows any equipment damage on the same line: a damaged gun and two men lost give the gun
    // text, a comma, then "2 " and the plural text.
    if (report.menLost > 0) {
        if (!line2.empty()) {
            line2.appendResource(kCommaText);
        }
        line2.appendNumber(report.menLost);
        line2.appendChar(' ');
        line2.appendResource(report.menLost > 1 ? kCasualtiesText : kCasualtyText);
    }
    // Reached, for example, by a penetration that cost neither men, gun nor mobility.
    if (line2.empty()) {
        line2.appendResource(kNoSeriousDamageText);
    }
}

}  // namespace

void buildHitLabel(HitReport& report, const HitLabelVehicle& vehicle, PString& line1, PString& line2) {
    line1.assign("");
    line2.assign("");
    if (report.reportPart == kPartRunningGear || report.reportPart == kPartGun) {
        describeRunningGearOrGun(report, vehicle, line1, line2);
        return;
    }
    // Must come before the harmless test and describeDamage, which both read the flag. The
    // caller's report itself is changed.
    if (vehicle.pillbox) {
        report.immobilizedNow = 0;
    }
    describeStruckPart(report, vehicle, line1);
    if (report.penetrated != 0) {
        line1.appendResource(kPenetrationText);
        if (report.weakPoint != 0) {
            line1.appendResource(kWeakPointText);
        }
    } else {
        line1.appendResource(kHitText);
    }
    // Without details the flaking counts as absent, so nothing below can reveal it.
    const bool flaking = vehicle.details && report.spalling != 0;
    // Men lost to flaking still count as harmless here: they are reported as a crew hit, without a
    // number. One man lost with visible spalling and no other effect takes this path; without
    // spalling the same loss goes to describeDamage.
    const bool harmless = report.penetrated == 0 && report.immobilizedNow == 0 && report.gunDamaged == 0 &&
                          (report.menLost == 0 || flaking);
    if (!harmless) {
        describeDamage(report, vehicle, line2);
        return;
    }
    if (report.shellBrokeUp != 0) {
        line2.appendResource(kBrokeUpText);
    } else if (report.ricochet != 0) {
        line2.appendResource(kRicochetText);
    } else if (!flaking) {
        line2.appendResource(kNoSeriousDamageText);
    }
    // Flaking may stand alone or follow the broken shell or the ricochet, hence the optional
    // comma.
    if (flaking) {
        appendWithComma(line2, kFlakingText);
        // A vehicle that is out reports no men lost, so its state is tested as well.
        if (report.menLost > 0 || !vehicle.active) {
            line2.appendResource(kCrewHitText);
        }
    }
}
