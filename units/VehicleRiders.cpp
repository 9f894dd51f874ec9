// A vehicle's riders, the crew figures in its hatches and open compartments, and its shadow on the ground.
#include <algorithm>
#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "map/Battlefield.h"
#include "units/FigureDrawing.h"
#include "units/ModelDrawState.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kKnownHatches = 3;    // a viewer who knows the vehicle less sees its hatches closed
constexpr int32_t kLastHatchKind = 3;   // kinds 0-3 stand in hatches
constexpr float kClosedSink = -0.013f;  // kinds 4, 5 and 9 sink this far under closed hatches
constexpr float kDegreesToRadians = 0.0174532925f;

constexpr int32_t kNight = 2;
constexpr float kShadowOpacity = 0.18f;
constexpr float kLiftWeight = 0.25f;
constexpr float kFlatTolerance = 0.01f;
constexpr float kFlatRaise = 0.02f;
constexpr float kUnevenRaise = 0.045f;
constexpr float kCentreRaise = 3.5f;
constexpr float kMapMargin = 0.01f;

// Kinds 4 and 5 both turn with the turret and sink under closed hatches; 0, 1 and 8 only turn, and
// 9 only sinks.
bool ridesTurret(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 4 || kind == 5 || kind == 8;
}

bool sinksUnderClosedHatches(int32_t kind) {
    return kind == 4 || kind == 5 || kind == 9;
}

/// A map point of a local one of the vehicle: turned by h (radians) and moved to the vehicle.
struct GroundPoint {
    float x, y, z;
};

// With h at 90 degrees, the local point (1, 0) lands one metre along +y from the vehicle. The
// height stays 0 until drawShadow samples the ground.
GroundPoint onMap(float vx, float vy, float h, float x, float y) {
    return {vx + x * std::cos(h) - y * std::sin(h), vy + x * std::sin(h) + y * std::cos(h), 0.0f};
}

}  // namespace

// One cycle runs from 0 to 10000: hold left, cross 70 degrees in 1000 steps, hold right, cross
// back. At 4500 the angle is 500 * 0.07 - 35 = 0, and at 10000 it is -35 again, so the wrap in
// advanceAnimation causes no jump.
float Vehicle::crewLookAngle(int32_t timer) {
    constexpr float kTurnRate = 0.07f;  // degrees a timer step while the figure turns across
    constexpr float kSide = 35.0f;
    if (timer < 4000) {
        return -kSide;
    }
    if (timer < 5000) {
        return static_cast<float>(timer - 4000) * kTurnRate - kSide;
    }
    if (timer < 9000) {
        return kSide;
    }
    return kSide - static_cast<float>(timer - 9000) * kTurnRate;
}

// The layout comes from the row passed in, which need not be the vehicle's own type, while
// country, turret angle, variants and phases are this vehicle's. Without a layout nothing is
// drawn.
void Vehicle::drawCrewFigures(int32_t level, int32_t typeRow, bool clip, float scale) {
    const VehicleType* type = vehicleType(typeRow);
    const RiderLayout* layout = type != nullptr ? riderLayout(type->modelId) : nullptr;
    Drawing3D* drawing = Drawing3D::current();
    FigureDrawing* figures = FigureDrawing::current();
    if (layout == nullptr || drawing == nullptr || figures == nullptr) {
        return;
    }
    const bool closed = level < kKnownHatches || buttonedUp != 0;
    // At most two figures are drawn, even if the layout lists more.
    const int32_t count = std::min<int32_t>(layout->figureCount, 2);
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t kind = layout->figureKinds[i];
        const FigurePlace& place = layout->figurePlaces[i];
        if (closed && kind <= kLastHatchKind) {
            continue;
        }
        bool pushed = false;
        // A nonzero pivot is enough to turn the figure with turretAngle, even on a type without a
        // rotating turret.
        if ((hasRotatingTurret() || place.turretPivotY != 0.0f) && ridesTurret(kind)) {
            drawing->pushMatrix();
            pushed = true;
            // Shifting the pivot to the origin, turning and shifting back leaves a figure at the
            // pivot in place and swings others around it.
            drawing->translate(0.0f, place.turretPivotY, 0.0f);
            drawing->rotateZ(turretAngle);
            drawing->translate(0.0f, -place.turretPivotY, 0.0f);
        }
        if (closed && sinksUnderClosedHatches(kind)) {
            // The matrix is pushed only if the turret step has not done so, so the single pop
            // below balances either path.
            if (!pushed) {
                drawing->pushMatrix();
                pushed = true;
            }
            drawing->translate(0.0f, 0.0f, kClosedSink);
        }
        figures->drawCrewFigure(kind, country, figureVariants[static_cast<size_t>(i)], place.x, place.y,
                                place.z, place.heading, crewLookAngle(crewPhases[static_cast<size_t>(i)]),
                                clip, scale);
        if (pushed) {
            drawing->popMatrix();
        }
    }
}

// The footprint is shrunk by the tilt, laid on the map and raised off the ground, then drawn as
// one quad on level ground or as a fan that follows uneven ground.
void Vehicle::drawShadow(float scale, bool clip) {
    Drawing3D* drawing = Drawing3D::current();
    const Battlefield* map = unitServices().battlefield();
    if (drawing == nullptr || map == nullptr || modelFootprint[0] == kNoFootprint ||
        unitServices().lightCondition() == kNight || verticalLevel < 0.0f || dugIn != 0) {
        return;
    }
    float x0 = modelFootprint[0] * scale, y0 = modelFootprint[1] * scale;
    float x1 = modelFootprint[2] * scale, y1 = modelFootprint[3] * scale;
    // The footprint's y axis runs along the heading, hence the quarter turn: at heading 90, h is 0
    // and local y is map y.
    const float h = (heading - 90.0f) * kDegreesToRadians;
    const GroundPoint middle = onMap(x, y, h, 0.5f * (x0 + x1), 0.5f * (y0 + y1));
    const float lift = map->surfaceLiftAt(middle.x, middle.y) * kLiftWeight;
    // Roll narrows the width and pitch the length by the cosine, so 60 degrees halves it. The
    // absolute value keeps a vehicle tilted past 90 degrees from mirroring its footprint.
    const float across = std::fabs(std::cos(tiltRoll * kDegreesToRadians));
    const float along = std::fabs(std::cos(tiltPitch * kDegreesToRadians));
    x0 *= across, x1 *= across, y0 *= along, y1 *= along;
    // The corners run around the rim in order; both the quad and the midpoints of the fan rely on
    // neighbours being adjacent here.
    GroundPoint corners[4] = {onMap(x, y, h, x0, y0), onMap(x, y, h, x0, y1), onMap(x, y, h, x1, y1),
                              onMap(x, y, h, x1, y0)};
    for (GroundPoint& c : corners) {
        // Clamping comes before the ground lookups, so a shadow reaching over the edge is sampled
        // inside the map.
        c.x = std::clamp(c.x, 0.0f, map->widthMetres - kMapMargin);
        c.y = std::clamp(c.y, 0.0f, map->heightMetres - kMapMargin);
        c.z = map->groundElevationAt(c.x, c.y) + (map->terrainKindAt(c.x, c.y) != 0 ? lift : 0.0f);
    }
    bool flat = true;
    for (int k = 1; k < 4; ++k) {
        // Each corner is compared with the first alone, so two others may differ by up to 0.02 and
        // still count as flat.
        const float d = corners[0].z - corners[k].z;
        flat = flat && d >= -kFlatTolerance && d <= kFlatTolerance;
    }
    // The raise grows with the viewpoint level: at level 1 it is 3 * 0.02 = 0.06 on flat ground
    // and 0.135 on uneven ground.
    const float raise = static_cast<float>(map->viewpointLevel() + 2) * (flat ? kFlatRaise : kUnevenRaise);
    for (GroundPoint& c : corners) {
        c.z += raise;
    }
    drawing->setColour(0.0f, 0.0f, 0.0f);
    drawing->setAlpha(kShadowOpacity);
    if (flat) {
        drawing->drawQuad(corners[0].x, corners[0].y, corners[0].z, corners[1].x, corners[1].y, corners[1].z,
                          corners[2].x, corners[2].y, corners[2].z, corners[3].x, corners[3].y, corners[3].z);
    } else {
        // The centre, then round the rim: each corner and the midpoint of its side to the next, back to
        // corner 1.
        float fan[3 * 10];
        fan[0] = x, fan[1] = y, fan[2] = centreHeight() + kCentreRaise * raise;
        for (int k = 0; k < 4; ++k) {
            const GroundPoint& a = corners[k];
            const GroundPoint& b = corners[(k + 1) % 4];
            const float mx = 0.5f * (a.x + b.x), my = 0.5f * (a.y + b.y);
            // The first three floats hold the centre and each corner fills six more, so the last
            // pass ends at index 26 and the closing corner starts at 27.
            float* at = fan + 3 + 6 * k;
            at[0] = a.x, at[1] = a.y, at[2] = a.z;
            // This height already includes the raise; the midpoint is sampled afresh and needs it
            // added.
            at[3] = mx, at[4] = my, at[5] = map->groundElevationAt(mx, my) + raise;
        }
        fan[27] = corners[0].x, fan[28] = corners[0].y, fan[29] = corners[0].z;
        // The centre and nine rim points make eight triangles.
        drawing->drawFan(clip, 8, fan);
    }
    // Full opacity is put back so that later drawing does not inherit the shadow's; the colour
    // stays black.
    drawing->setAlpha(1.0f);
}
