// A vehicle's armour against one shot: the facing it meets, the plate's thickness after quality, slope,
// impact angle and skirts, the plate's hardness; and whether the vehicle is hull down.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/ArmorModel.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

// Degrees in one radian: dividing by it turns degrees into radians, and multiplying turns the
// result of acos back into degrees.
constexpr double kDegrees = 180.0 / std::numbers::pi;

double radians(double degrees) {
    return degrees / kDegrees;
}

/// The base hardness and its spread of a plate of the row's thickness, by the vehicle's row and the date.
struct HardnessBand {
    int32_t base;
    int32_t spread;
};

// The first matching group wins, so the test row with a side byte of 0 uses the first group's
// table whatever its number. Only the first group looks at quality, and only rows beyond the
// second group look at the date. The first group's thickness limits are exclusive and the others'
// inclusive, so 30 falls in the third band here but in a thinner plate's band below.
HardnessBand hardnessBand(int32_t row, int32_t sideByte, int32_t thickness, int32_t quality, int32_t date) {
    constexpr int32_t kLastFirstGroupRow = 61;
    constexpr int32_t kLastSecondGroupRow = 131;
    constexpr int32_t kLastEarlyDate = 4501;
    if (row <= kLastFirstGroupRow || (row == kArmourTestRow && sideByte == 0)) {
        // Plates of 128 and over keep this value, whose zero spread leaves nothing to draw.
        HardnessBand band{220, 0};
        if (thickness < 20) {
            band = {320, 71};
        } else if (thickness < 30) {
            band = {310, 41};
        } else if (thickness < 43) {
            band = {280, 41};
        } else if (thickness < 57) {
            band = {260, 31};
        } else if (thickness < 70) {
            band = {240, 36};
        } else if (thickness < 128) {
            band = {240, 21};
        }
        // Any non-zero quality lowers the base by a tenth, cut to a whole number, and leaves the
        // spread alone: a plate of 50 goes from 260 to 234 with its spread still 31.
        if (quality != 0) {
            band.base = static_cast<int32_t>(band.base * 0.9);
        }
        return band;
    }
    if (row <= kLastSecondGroupRow) {
        return thickness <= 30    ? HardnessBand{342, 47}
               : thickness <= 80  ? HardnessBand{262, 60}
               : thickness <= 120 ? HardnessBand{255, 48}
                                  : HardnessBand{241, 45};
    }
    if (date <= kLastEarlyDate) {
        return thickness <= 15   ? HardnessBand{441, 60}
               : thickness <= 30 ? HardnessBand{309, 45}
               : thickness <= 50 ? HardnessBand{279, 45}
               : thickness <= 80 ? HardnessBand{250, 45}
                                 : HardnessBand{221, 45};
    }
    return thickness <= 45    ? HardnessBand{235, 45}
           : thickness <= 120 ? HardnessBand{221, 45}
                              : HardnessBand{191, 45};
}

/// The share of hits a side skirt takes before the plate, and the gap it stands off the plate (metres).
struct SkirtCover {
    double chance = 0.0;
    double gap = 0.0;
};

// With fixed set no random number is drawn and the gap is a middle value, such as 1.25 between the
// turret's two gaps of 0 and 2.5. A chance of 0 means the part has no cover from that side.
SkirtCover skirtCover(int32_t kind, int32_t part, int32_t facing, bool fixed) {
    SkirtCover cover;
    // Turret cover does not depend on the facing, so front and rear hits can meet it too, unlike
    // the hull's, which guards the sides alone.
    if (part == kPartTurret) {
        if (kind == 1 || kind == 2) {
            cover.chance = 0.9;
            cover.gap = fixed ? 1.25 : (randomBelow(2) == 0 ? 0.0 : 2.5);
        }
        return cover;
    }
    if (facing != kFacingSide || (part != kPartUpperHull && part != kPartLowerHull)) {
        return cover;
    }
    if (part == kPartUpperHull) {
        cover.chance = kind == 1 ? 1.0 : kind == 4 ? 0.3 : kind == 6 ? 0.9 : 0.0;
    } else {
        cover.chance = (kind == 1 || kind == 4 || kind == 6) ? 0.67
                       : kind == 3                           ? 0.85
                       : kind == 5                           ? 0.33
                       : kind == 7                           ? 0.4
                                                             : 0.0;
    }
    // The gap is worked out only where there is cover, so a bare part takes no random draw.
    if (cover.chance > 0.0) {
        cover.gap = fixed ? 2.0 : 1.5 + randomScaled(1.0f);
    }
    return cover;
}

/// The plate behind a struck skirt: a hollow charge spends its jet over the gap, other shells burst on it.
double behindSkirt(double t, int32_t ammoKind, double horizontalAngle, double gap, double slopeFactor) {
    if (ammoKind == kAmmoHollowCharge) {
        // Each degree off the square line lengthens the jet's path over the gap by one per cent.
        // The share left falls without jumps, 0.68 at 1 and 0.38 at 2, and stops at 0.08 so the
        // division stays bounded. A gap of 2 met squarely turns 80 of armour into 80 / 0.38 + 5,
        // about 215.5.
        const double q = (1.0 + 0.01 * horizontalAngle) * gap;
        const double left = q < 1.0   ? 1.0 - 0.32 * q
                            : q < 2.0 ? 0.98 - 0.3 * q
                            : q < 4.0 ? 0.68 - 0.15 * q
                                      : 0.08;
        return t / left + 5.0;
    }
    if (ammoKind == kAmmoHe) {
        return t * 2.0;
    }
    // The addition for other shells grows with the slope factor, as the plate itself already has.
    return t + 3.0 * slopeFactor;
}

}  // namespace

// Chooses one of three curves. Plain is the straight path through the plate, 1 / cos, giving 2 at
// 60 degrees. Without a calibre, or with a plate over 2.5 times the calibre, a polynomial in the
// angle alone is used. Otherwise the ratio of thickness to calibre shapes the result from 30
// degrees up.
float armorSlopeMultiplier(float calibre, float angle, float thicknessRatio, bool plain) {
    const double a = angle;
    double factor = 1.0;
    if (plain) {
        factor = 1.0 / std::cos(radians(a));
    } else if (calibre <= 0.0f || thicknessRatio > 2.5f) {
        factor = 1.00033024 - 0.00286826761 * a + 0.00195039487 * a * a - 0.00016748968 * std::pow(a, 3) +
                 6.57019485e-6 * std::pow(a, 4) - 1.07523485e-7 * std::pow(a, 5) +
                 6.70290105e-10 * std::pow(a, 6);
    } else {
        const double r = thicknessRatio;
        // The multipliers at 45 and 60 degrees, between which the steps below interpolate. Both
        // quadratics peak at a ratio near 2.66, so the limit of 2.5 keeps them on their rising
        // side. With a ratio of 1 they are about 1.79 and 2.74, and 50 degrees, a third of the way
        // along, gives about 2.11.
        const double x45 = 1.3657 + 0.52762 * r - 0.099048 * r * r;
        const double x60 = 0.87 * (1.9521 + 1.4781 * r - 0.2781 * r * r);
        if (a <= 30.0) {
            factor = 0.99857 + 0.0048333 * a - 8.5714e-5 * a * a + 6.6667e-6 * a * a * a;
        } else if (a <= 45.0) {
            const double u = (a - 30.0) / 15.0;
            factor = u * x45 + (1.0 - u) * 1.25;
        } else if (a <= 60.0) {
            const double u = (a - 45.0) / 15.0;
            factor = (1.0 - u) * x45 + u * x60;
        } else if (a <= 65.0) {
            // Past 60 degrees the curve climbs in straight lines from x60: 0.55 over the first
            // five degrees, then 0.95 for each further five.
            factor = x60 + 0.55 * (a - 60.0) / 5.0;
        } else {
            factor = x60 + 0.55 + 0.95 * (a - 65.0) / 5.0;
        }
    }
    // The fitted curves can dip just under 1, as at 0 degrees where the cubic gives 0.99857, and
    // slope must not thin a plate.
    return static_cast<float>(std::max(1.0, factor));
}

// True for a near miss: against armour of 100, a penetration of 95 spalls, while 100 does not
// because it is no longer short of the armour.
bool armorSpalls(float penetration, float armour) {
    return 0.9f * armour <= penetration && penetration < armour;
}

// Lowers the armour in place and never raises it: 200 becomes 80 against high explosive but stays
// 200 against a hollow charge. Other weapon or ammunition kinds leave it as it was.
void pillboxArmorCap(int32_t fireKind, int32_t ammoKind, float& armour) {
    if (fireKind != kWeaponGun && fireKind != kWeaponSalvoGun && fireKind != kWeaponWideSpread) {
        return;
    }
    if (ammoKind == kAmmoHe) {
        armour = std::min(armour, 80.0f);
    } else if (ammoKind == kAmmoHollowCharge) {
        armour = std::min(armour, 300.0f);
    }
}

// A turret hit is measured from the turret's own direction only when the turret can rotate;
// otherwise the hull's bearing decides.
int32_t Vehicle::hitFacing(float px, float py, bool turret, float* sideShare) {
    return facingAtBearing(bearingOfPoint(px, py, turret && hasRotatingTurret(), true), sideShare);
}

// Expects a bearing folded to 0-180 degrees. Given sideShare, it makes no draw: it returns the
// front or rear with the side's weight, for the caller to blend, or the side itself with a weight
// of 1. Without it, the weight becomes the chance of returning the side.
int32_t Vehicle::facingAtBearing(float b, float* sideShare) {
    if (b <= 20.0f || b >= 160.0f) {
        if (sideShare != nullptr) {
            *sideShare = 0.0f;
        }
        return b <= 20.0f ? kFacingFront : kFacingRear;
    }
    if (b >= 70.0f && b <= 110.0f) {
        if (sideShare != nullptr) {
            *sideShare = 1.0f;
        }
        return kFacingSide;
    }
    const bool rear = b > 90.0f;
    const double off = rear ? 180.0 - b : b;
    // The rear is mirrored onto the front, so 130 degrees is treated as 50. The share rises from 0
    // at 20 degrees through 0.5 at 35, where the two formulas meet, to 1 at 70; 30 degrees gives a
    // third.
    const float share = static_cast<float>(off <= 35.0 ? (off - 20.0) / 30.0 : off / 70.0);
    const int32_t end = rear ? kFacingRear : kFacingFront;
    if (sideShare != nullptr) {
        *sideShare = share;
        return end;
    }
    return randomUnit() < share ? kFacingSide : end;
}

namespace {

/// The impact elevation of a shot from the point, whose bearing off the hull (0-360 degrees) is b.
float elevationOff(Vehicle& v, float px, float py, float pz, double b) {
    const float dx = px - v.x;
    const float dy = py - v.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The heading function is reused in the vertical plane, with ground distance and height
    // difference as its legs; results over 180 are then folded to negative angles.
    float e = headingTo(d, pz - v.centreHeight());
    if (e > 180.0f) {
        e -= 360.0f;
    }
    const double along = v.tiltAlong();
    const double across = v.tiltAcross();
    double tilt = 0.0;
    // The hull's tilt is blended linearly by quadrant: minus along at 0 degrees, across at 90,
    // along at 180 and minus across at 270, so neighbouring branches agree at their borders. At 30
    // degrees it is a third of across less two thirds of along.
    if (b <= 90.0) {
        const double f = b / 90.0;
        tilt = f * across + (f - 1.0) * along;
    } else if (b <= 180.0) {
        const double f = (180.0 - b) / 90.0;
        tilt = f * across + (1.0 - f) * along;
    } else if (b >= 270.0) {
        const double f = (360.0 - b) / 90.0;
        tilt = (f - 1.0) * along - f * across;
    } else {
        const double f = (b - 180.0) / 90.0;
        tilt = (1.0 - f) * along - f * across;
    }
    return static_cast<float>(e + tilt);
}

// Folds left and right together, 300 becoming 60, which gives the 0-180 range the facing rules
// need.
float absoluteBearing(float angle) {
    return angle > 180.0f ? 360.0f - angle : angle;
}

// --- The steps of a plate's effective armour -------------------------------------------------------

/// The factor the plate's slope against the shot multiplies its thickness by; the shot's horizontal angle
/// off the plate to `horizontal`. In point mode the slope is taken against the shot's elevation (the lower
/// hull's faces down); a rounded front may turn a shallow slope to 45 degrees at random.
double slopeAgainstShot(Vehicle& v, const VehicleType& row, const ArmorPlate& plate, float px, float py, float pz,
                        bool pointMode, int32_t part, int32_t facing, float calibre, float ratio, int32_t ammoKind,
                        bool fixed, const ShotAngles* pointAngles, double& horizontal) {
    double s = plate.slope;
    const double b = pointAngles == nullptr ? v.bearingOfPoint(px, py, part == kPartTurret, true)
                     : part == kPartTurret  ? pointAngles->turretBearing
                                            : pointAngles->hullBearing;
    // Measures from the struck face's own square line: a bearing of 120 is 30 off the side but 60
    // off the rear.
    horizontal = facing == kFacingFront ? b : facing == kFacingSide ? std::fabs(90.0 - b) : 180.0 - b;
    if (pointMode) {
        double e = pointAngles != nullptr ? pointAngles->elevation : v.impactElevation(px, py, pz);
        if (part == kPartLowerHull) {
            e = -e;
        }
        // A slope of 40 against an elevation of 10 leaves 30 on the upper faces, but 50 on the
        // lower hull, where the elevation's sign was turned.
        s = std::fabs(s - e);
    }
    // The draw comes last in the condition, so it is made only for a shallow rounded front. The 45
    // degrees then applies to a rotating turret, or to the upper hull where there is none.
    if (!fixed && row.roundedFront != 0 && facing == kFacingFront && s < 45.0 && randomUnit() < 0.25f) {
        const bool turreted = v.hasRotatingTurret();
        if ((part == kPartTurret && turreted) || (part == kPartUpperHull && !turreted)) {
            s = 45.0;
        }
    }
    // Combines the two angles into the true angle off the plate's normal: 30 across and 40 of
    // slope make about 48.4 degrees, not 70.
    const double c = std::max(0.0, std::acos(std::cos(radians(horizontal)) * std::cos(radians(s))) * kDegrees);
    return armorSlopeMultiplier(calibre, static_cast<float>(c), ratio,
                                ammoKind == kAmmoHollowCharge || v.isPillbox());
}

/// Skirts over the plate (three in four of their cover counted) take the shot first when struck: at
/// random, or, fixed, whenever the cover is more than 0.45.
double pastSkirts(const VehicleType& row, int32_t part, int32_t facing, bool fixed, double t, int32_t ammoKind,
                  double horizontal, double slopeFactor) {
    SkirtCover cover = skirtCover(row.skirts, part, facing, fixed);
    cover.chance *= 0.75;
    // After the three-quarter scaling, a cover of 0.67 becomes about 0.50 and counts as struck
    // when fixed, while 0.4 becomes 0.3 and does not.
    const bool struck = cover.chance > 0.0 && (fixed ? cover.chance > 0.45 : randomUnit() < cover.chance);
    return struck ? behindSkirt(t, ammoKind, horizontal, cover.gap, slopeFactor) : t;
}

/// The hardness of a plate its row has no table for: a pillbox's, else the band of the row, side,
/// thickness, quality and date, its middle when fixed or a draw within it.
int32_t plainHardness(bool pillbox, int32_t rowIndex, int32_t sideByte, int32_t plateThickness,
                      const VehicleType& row, bool fixed) {
    if (pillbox) {
        return 220;
    }
    const HardnessBand band =
        hardnessBand(rowIndex, sideByte, plateThickness, row.armorQuality, unitServices().date());
    // The middle is a whole-number half, so a base of 320 with a spread of 71 gives 355. A zero
    // spread skips the draw.
    return band.base + (fixed ? band.spread / 2 : band.spread > 0 ? randomBelow(band.spread) : 0);
}

}  // namespace

// Asks for the unfolded bearing, because the tilt blend must tell left from right.
float Vehicle::impactElevation(float px, float py, float pz) {
    return elevationOff(*this, px, py, pz, bearingOfPoint(px, py, false, false));
}

ShotAngles Vehicle::shotAngles(float px, float py, float pz) {
    // As bearingOfPoint works each out, the heading toward the point found once for both.
    const float toward = headingTo(px - x, py - y);
    const float offHull = wrapDegrees(toward - heading);
    // Units outside the vehicle category have no separate turret heading here, so both bearings
    // come out equal.
    const float turretFacing = category == kCategoryVehicle ? turretHeading() : heading;
    ShotAngles angles;
    angles.hullBearing = absoluteBearing(offHull);
    angles.turretBearing = absoluteBearing(wrapDegrees(toward - turretFacing));
    // Takes the bearing before folding; the folded one would give a shot from the left the tilt of
    // one from the right.
    angles.elevation = elevationOff(*this, px, py, pz, offHull);
    return angles;
}

// Applies quality, then slope, then skirts, then the pillbox cap, each working on the last one's
// result. With fixed set, the rounded front, skirts and hardness use set values instead of random
// draws. The output pointers may be null.
float Vehicle::effectiveArmor(float px, float py, float pz, bool pointMode, int32_t part, int32_t facing,
                              bool angles, float calibre, int32_t fireKind, int32_t ammoKind, int32_t view,
                              uint8_t* faceHardened, int32_t* hardness, float* thicknessRatio, bool fixed,
                              const ShotAngles* pointAngles) {
    const int32_t rowIndex = rowOverride != nullptr ? typeIndex : typeAsSeen(view);
    const VehicleType* row = rowOverride != nullptr ? rowOverride : vehicleType(rowIndex);
    if (faceHardened != nullptr) {
        *faceHardened = 0;
    }
    // Without a row the armour and ratio are 0 and the face-hardened flag is cleared, but hardness
    // is left untouched.
    if (row == nullptr) {
        if (thicknessRatio != nullptr) {
            *thicknessRatio = 0.0f;
        }
        return 0.0f;
    }
    facing = std::clamp<int32_t>(facing, kFacingFront, kFacingRear);
    const bool pillbox = isPillbox();
    bool hardnessFound = false;
    int32_t plateThickness = 0;
    double t = 0.0;
    // Tops take the row's thickness as it stands: no quality, slope or skirt step applies, and the
    // ratio is 0.
    if (part == kPartTurretTop || part == kPartHullTop) {
        plateThickness = part == kPartTurretTop ? row->topArmorTurret : row->topArmorHull;
        t = plateThickness;
        if (thicknessRatio != nullptr) {
            *thicknessRatio = 0.0f;
        }
    } else {
        // Keeps the index into the plate and hardness tables within the turret and hull parts; the
        // facing was clamped above.
        part = std::clamp<int32_t>(part, kPartTurret, kPartLowerHull);
        const ArmorPlate& plate = row->armor[armorIndex(facing, part)];
        plateThickness = plate.thickness;
        t = plate.thickness;
        constexpr double kQuality[] = {1.0, 0.95, 0.9, 0.85};
        const bool turretFront = part == kPartTurret && facing == kFacingFront;
        // The turret front keeps its full thickness whatever the quality; elsewhere a plate of 100
        // at quality 2 counts as 90. The range test also guards the table index.
        if (!turretFront && row->armorQuality >= 1 && row->armorQuality <= 3) {
            t *= kQuality[row->armorQuality];
        }
        // Taken after quality but before slope, since the slope curves need the plate's own ratio
        // to the calibre.
        const float ratio = calibre > 0.0f ? static_cast<float>(t / calibre) : 0.0f;
        if (thicknessRatio != nullptr) {
            *thicknessRatio = ratio;
        }
        if (row->hasHardnessTable != 0) {
            // The sign carries the face-hardened flag and the size the hardness: -400 reports 400
            // and sets the flag.
            const int16_t value = row->armorHardness[armorIndex(facing, part)];
            hardnessFound = true;
            if (hardness != nullptr) {
                *hardness = std::abs(static_cast<int32_t>(value));
            }
            if (faceHardened != nullptr) {
                *faceHardened = value < 0 ? 1 : 0;
            }
        }
        double slopeFactor = 1.0;
        double horizontal = 0.0;
        if (angles) {
            slopeFactor = slopeAgainstShot(*this, *row, plate, px, py, pz, pointMode, part, facing, calibre, ratio,
                                           ammoKind, fixed, pointAngles, horizontal);
            t *= slopeFactor;
        }
        // Runs even when angles is off, with a slope factor of 1 and a horizontal angle of 0.
        if (row->skirts != 0) {
            t = pastSkirts(*row, part, facing, fixed, t, ammoKind, horizontal, slopeFactor);
        }
    }
    // Also serves tops of rows that have a table. It passes the row's thickness, not the reduced
    // or sloped one, because the bands are keyed to the plate as listed.
    if (hardness != nullptr && !hardnessFound) {
        *hardness = plainHardness(pillbox, rowIndex, sideByte, plateThickness, *row, fixed);
    }
    float armour = static_cast<float>(t);
    const bool top = part == kPartTurretTop || part == kPartHullTop;
    if (!top && pillbox) {
        // The calibre is the firing weapon's, which the pillbox cap asks about.
        if (calibre >= 100.0f) {
            pillboxArmorCap(fireKind, ammoKind, armour);
        }
    }
    return armour;
}

// Being dug in answers at once, even without a map. Otherwise the point needs a line to the
// vehicle, and then either an open value of exactly 0 or a wall as the first barrier along it.
bool Vehicle::isHullDownFromPoint(float px, float py) {
    if (dugIn != 0) {
        return true;
    }
    const Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return false;
    }
    const float z0 = map->groundElevationAt(px, py);
    const float z1 = map->groundElevationAt(x, y);
    float open = 0.0f;
    float distance = 0.0f;
    if (!map->traceLineOfSight(true, true, false, px, py, z0, x, y, z1, open, distance, nullptr, nullptr,
                               nullptr)) {
        return false;
    }
    if (open == 0.0f) {
        return true;
    }
    return map->firstBarrierAlong(px, py, z0, x, y, z1) == terrain::kWall;
}

// Asks whether this unit is hull down as seen from the other, so the other is the observer in both
// the cache and the trace.
bool Unit::isHullDownTo(Unit& other) {
    Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return false;
    }
    bool seen = false;
    float visibility = 0.0f;
    bool known = false;
    bool hullDown = false;
    const bool cached = map->cachedLineOfSight(&other, this, seen, &visibility, &known, &hullDown);
    // The cache may hold sight without hull-down knowledge; then the stored sight is reused and
    // only the hull-down part is worked out below.
    if (cached && known) {
        return seen && hullDown;
    }
    if (!cached) {
        seen = other.traceLineToUnit(*this, visibility);
    }
    // An unseen pair returns before the store at the end, so this call adds nothing to the cache
    // for it.
    if (!seen) {
        return false;
    }
    const bool mine =
        category == kCategoryVehicle && static_cast<Vehicle*>(this)->isHullDownFromPoint(other.x, other.y);
    // The opposite direction is worked out too, though not returned, so that both answers are
    // stored with the pair. Units that are not vehicles count as not hull down.
    const bool theirs =
        other.category == kCategoryVehicle && static_cast<Vehicle&>(other).isHullDownFromPoint(x, y);
    // A fraction read from the cache is kept as it is stored: read back and stored again it could lose a
    // step of the cell's scale.
    map->cacheLineOfSight(&other, this, seen, cached ? -1.0f : visibility, true, theirs, mine);
    return mine;
}
