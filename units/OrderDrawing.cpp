// The orders in the 3-D view: waypoint paths with their markers and labels, target lines with their
// names and ranges, and the lines of the units that target the selected one.
#include "units/OrderDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/PString.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"

namespace {

// Kinds start at -1, so a kind's style sits at index kind + 1 in both style tables: kind 9 is the
// eleventh and last entry. A new kind needs an entry in both.
constexpr int32_t kLowestKind = -1;
constexpr int32_t kKindCount = 11;
constexpr std::array<int32_t, kKindCount> kPreviewStyles = {0, 14, 1, 2, 3, 2, 4, 14, 5, 6, 12};
constexpr std::array<int32_t, kKindCount> kPathStyles = {7, 14, 8, 9, 28, 9, 10, 14, 11, 6, 12};
// One scale for each viewpoint level from 0 to 7; markerScale clamps to the array's size, so the
// level range follows the number of entries.
constexpr std::array<float, 8> kMarkerScales = {0.45f, 0.75f, 1.25f, 2.0f, 2.5f, 3.6f, 6.0f, 8.5f};
constexpr int32_t kPlainMoveKind = 0;
/// From this viewpoint level paths are drawn wide and labels stand off their waypoints.
constexpr int32_t kWideLevel = 6;
// From this level a waypoint's label is shifted by kLabelOffset in x and y; the wide lines start
// later, at kWideLevel.
constexpr int32_t kHighLevel = 4;
constexpr float kLabelOffset = 3.0f;
constexpr float kLabelRise = 3.0f;
/// Target line styles: the selected unit's own, others' on snow or ice and elsewhere, area fire.
constexpr int32_t kOwnTargetStyle = 16;
constexpr int32_t kSnowTargetStyle = 24;
constexpr int32_t kTargetStyle = 25;
constexpr int32_t kSmokeAreaStyle = 26;
constexpr int32_t kAreaStyle = 27;
constexpr int32_t kFirstSnowCondition = 6;
constexpr int32_t kLastSnowCondition = 8;
constexpr int32_t kDragWaypointMode = 4;
constexpr int32_t kPlaybackMode = 5;
/// Target labels stand this far above the end point, and no nearer the top of the view.
constexpr int32_t kNameRise = 38;
constexpr int32_t kNameTop = 24;
constexpr int32_t kRangeRise = 26;
constexpr int32_t kRangeTop = 12;
constexpr int32_t kTextFont = 0;
/// The preview of a point the unit cannot take.
constexpr int32_t kInvalidPointStyle = 16;
/// The terrain kinds that roadblocks and wire lay on the map, and how far from the point one is sought.
constexpr int32_t kFirstObstacleKind = 4;
constexpr int32_t kLastObstacleKind = 7;
constexpr float kObstacleReach = 50.0f;

bool onSnow() {
    const int32_t condition = unitServices().groundCondition();
    return condition >= kFirstSnowCondition && condition <= kLastSnowCondition;
}

int32_t viewpointLevel() {
    const UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    const int32_t side = services.viewingSide();
    // The side indexes the cameras below, so a side other than 0 or 1 must leave here. Level 0
    // then gives the smallest markers and narrow paths.
    if (map == nullptr || side < 0 || side > 1) {
        return 0;
    }
    return map->cameras[static_cast<size_t>(side)].viewpointLevel;
}

void drawText(int32_t x, int32_t y, const PString& text, uint8_t red, uint8_t green, uint8_t blue) {
    if (SceneDrawingHook* hook = mapServices().sceneDrawing) {
        hook->drawViewText(x, y, text, kTextFont, red, green, blue);
    }
}

/// A box standing on the frame's origin, its four sides and top in the four shades (the top takes the
/// third), each shade giving a colour.
template <typename Colour>
void drawBox(Drawing3D& d, float half, float height, const std::array<float, 4>& shades, Colour colour) {
    const float h = half;
    const std::array<std::array<float, 2>, 4> corners = {{{-h, -h}, {h, -h}, {h, h}, {-h, h}}};
    for (size_t side = 0; side < 4; ++side) {
        const auto& a = corners[side];
        // The modulo closes the ring: side 3 joins corner 3 back to corner 0. No bottom face is
        // drawn.
        const auto& b = corners[(side + 1) % 4];
        colour(shades[side]);
        d.drawQuad(a[0], a[1], 0.0f, b[0], b[1], 0.0f, b[0], b[1], height, a[0], a[1], height);
    }
    colour(shades[2]);
    d.drawQuad(-h, -h, height, h, -h, height, h, h, height, -h, h, height);
}

/// A three-sided pyramid with its apex 2 m over the frame's origin.
template <typename Colour>
void drawPyramid(Drawing3D& d, Colour colour) {
    constexpr float kApex = 2.0f;
    // An equilateral triangle with sides of 2 centred on the origin: the corners lie 1.155 from
    // the centre, so the marker stands evenly about its waypoint.
    const std::array<std::array<float, 2>, 3> base = {{{0.0f, 1.155f}, {1.0f, -0.577f}, {-1.0f, -0.577f}}};
    constexpr std::array<float, 3> kShades = {0.8f, 0.9f, 1.0f};
    for (size_t side = 0; side < 3; ++side) {
        const auto& a = base[side];
        const auto& b = base[(side + 1) % 3];
        colour(kShades[side]);
        const float points[9] = {a[0], a[1], 0.0f, b[0], b[1], 0.0f, 0.0f, 0.0f, kApex};
        d.drawFan(true, 1, points);
    }
}

/// The marker of a waypoint: the purple cube of a Rotate To, else a pyramid on the way and a cube at the
/// end, red for the units' own moves and grey (blue-grey on snow) for the player's plotting.
void drawMarker(Drawing3D& d, int32_t kind, int32_t routeState, bool nextIsRotate) {
    if (kind == kRotateToKind) {
        constexpr float kHalf = 0.646f;
        constexpr std::array<std::array<float, 3>, 4> kPurples = {
            {{0.53f, 0.0f, 0.66f}, {0.58f, 0.0f, 0.73f}, {0.62f, 0.0f, 0.78f}, {0.66f, 0.0f, 0.83f}}};
        // The four shades here are not brightnesses but indices into kPurples, which the callback
        // casts back. The top of the box takes the third, so it gets index 2.
        drawBox(d, kHalf, kHalf, {0.0f, 1.0f, 2.0f, 3.0f}, [&d, &kPurples](float i) {
            const auto& c = kPurples[static_cast<size_t>(i)];
            d.setColour(c[0], c[1], c[2]);
        });
        return;
    }
    // States 0 and 1 are drawn red, 2 and 3 in the plotting colours; within each pair the even
    // state is a pyramid and the odd one a cube. Clamping keeps a stray value within these four.
    int32_t state = std::clamp(routeState, 0, 3);
    // A waypoint followed by a Rotate To ends the movement itself, so it gets the cube: 0 becomes
    // 1 and 2 becomes 3, which leaves the colour group unchanged.
    if (nextIsRotate && (state == 0 || state == 2)) {
        ++state;
    }
    const bool planned = state >= 2;
    // On snow the blue part is halved for planned markers: a shade of 0.8 becomes 0.8, 0.8, 0.4.
    // Red markers do not use this factor.
    const float blue = onSnow() ? 0.5f : 1.0f;
    const auto colour = [&d, planned, blue](float v) {
        if (planned) {
            d.setColour(v, v, v * blue);
        } else {
            d.setColour(v, 0.0f, 0.0f);
        }
    };
    if (state == 0 || state == 2) {
        drawPyramid(d, colour);
    } else {
        constexpr float kHalf = 0.76f;
        constexpr float kHeight = 1.52f;
        drawBox(d, kHalf, kHeight, {0.8f, 0.88f, 0.94f, 1.0f}, colour);
    }
}

/// Projects a point of the current frame; false when it is not in view.
bool project(Drawing3D& d, float x, float y, float z, int32_t& sx, int32_t& sy, bool clamp) {
    // projectToScreen replaces the x and y it is given with screen coordinates, so it works on
    // copies. On failure sx and sy keep their old values; on success fractions of a pixel are cut
    // off.
    float px = x;
    float py = y;
    if (!d.projectToScreen(px, py, z, clamp)) {
        return false;
    }
    sx = static_cast<int32_t>(px);
    sy = static_cast<int32_t>(py);
    return true;
}

}  // namespace

int32_t lineStyleOfMoveKind(int32_t kind, bool preview, bool vehicle) {
    // The kind is swapped before the table lookup and just once, so 1 becomes 4 and is not swapped
    // again. A vehicle's kind 3 becomes 5, index 6: style 4 as a preview and 10 as a path.
    if (vehicle && kind >= 1 && kind <= 3) {
        kind = kind == 1 ? 4 : kind == 2 ? 3 : 5;
    }
    // This check must come before the index is formed, since a kind such as 12 would read past the
    // tables. It falls back to kind 0, style 14 in both.
    if (kind < kLowestKind || kind >= kLowestKind + kKindCount) {
        kind = kPlainMoveKind;
    }
    const auto index = static_cast<size_t>(kind - kLowestKind);
    return preview ? kPreviewStyles[index] : kPathStyles[index];
}

int32_t moveKindText(int32_t kind, bool vehicle) {
    // This takes the waypoint's own kind, not the one lineStyleOfMoveKind swaps in for vehicles,
    // so a vehicle's kind 2 reads as Hunt although its line has the style of kind 3.
    switch (kind) {
        case -1:
            return kTextReverse;
        case 2:
            return kTextHunt;
        case 3:
            return vehicle ? kTextFast : kTextMove;
        case 4:
            return kTextSneak;
        case 5:
            return kTextRun;
        case 7:
            return kTextCrawl;
        case kRotateToKind:
            return kTextRotateTo;
        default:
            return kTextMove;
    }
}

float markerScale(int32_t level) {
    return kMarkerScales[static_cast<size_t>(std::clamp(level, 0, static_cast<int32_t>(kMarkerScales.size()) - 1))];
}

void Unit::drawWaypointPath() {
    if (waypointCount <= 0 || !canTakeOrders()) {
        return;
    }
    // The count is capped at the array's size, so a larger stored count cannot lead the loop past
    // the last waypoint.
    const int32_t count = std::min(waypointCount, kMaxWaypoints);
    const auto* infantry = dynamic_cast<const InfantryUnit*>(this);
    // The leg counts as boarding just when it is the sole one; with two or more waypoints even
    // infantry with a boarding target gets ordinary legs and markers.
    const bool embarking = infantry != nullptr && infantry->boardingTarget != nullptr && count == 1;
    // Runs from the last waypoint to the first. A leg starts at the waypoint before it, and leg 0
    // starts at the unit's present position.
    for (int32_t i = count - 1; i >= 0; --i) {
        const bool nextIsRotate = i + 1 < count && waypoints[static_cast<size_t>(i + 1)].moveKind == kRotateToKind;
        if (i == 0) {
            drawPathLeg(0, x, y, centreHeight(), nextIsRotate, embarking);
        } else {
            const Waypoint& before = waypoints[static_cast<size_t>(i - 1)];
            drawPathLeg(i, before.x, before.y, before.groundHeight, nextIsRotate, false);
        }
    }
}

// Draws one leg in stages: the line for any unit, then the marker and label if this unit alone is
// selected. In a picking pass the line and label are left out and the marker serves as the click
// target.
void Unit::drawPathLeg(int32_t index, float fromX, float fromY, float fromHeight, bool nextIsRotate,
                       bool embarkLeg) {
    Drawing3D* d = Drawing3D::current();
    UnitServices& services = unitServices();
    const Waypoint& point = waypoints[static_cast<size_t>(index)];
    const int32_t kind = embarkLeg ? kEmbarkLegKind : point.moveKind;
    const bool vehicle = category == kCategoryVehicle;
    const bool picking = d != nullptr && d->picking();
    const int32_t level = viewpointLevel();
    SceneDrawingHook* hook = mapServices().sceneDrawing;
    if (!picking && hook != nullptr) {
        hook->setLineStyle(lineStyleOfMoveKind(kind, false, vehicle));
        hook->drawDrapedLine(point.x, point.y, point.groundHeight, fromX, fromY, fromHeight, level >= kWideLevel);
    }
    // The line above needs just the hook, but the marker and label need a Drawing3D, so a null one
    // ends the leg here rather than at the top.
    if (services.selectedUnit() != this || services.multiSelection() || d == nullptr) {
        return;
    }
    const float scale = markerScale(level);
    if (!embarkLeg) {
        d->pushMatrix();
        d->translate(point.x, point.y, point.groundHeight);
        d->scale(scale, scale, scale);
        // Clearing the picked polygon first ties the test after drawMarker to this marker; without
        // it a hit on something drawn earlier would select this waypoint.
        if (picking) {
            d->clearPickedPolygon();
        }
        const bool framed = !picking && services.selectedWaypoint() == index;
        if (framed) {
            // The bounds must be opened before drawMarker and closed right after it, so that the
            // frame encloses this marker and nothing else.
            d->beginScreenBounds();
        }
        drawMarker(*d, kind, point.linkState, nextIsRotate);
        // A click changes the selected waypoint just for a unit that can take orders and is not
        // withdrawing.
        if (picking && d->pickedPolygonWasDrawn() && canTakeOrders() && withdrawing == 0) {
            services.setSelectedWaypoint(index);
        }
        if (framed) {
            platform::Rect box;
            d->endScreenBounds(box);
            // Green while the waypoint is dragged, yellow otherwise.
            if (services.orderMode() == kDragWaypointMode) {
                d->frameRect(box, 0, 230, 0);
            } else {
                d->frameRect(box, 255, 255, 50);
            }
        }
        // The marker's translation and scale must be undone before the label is placed, because
        // the label is projected from map coordinates.
        d->popMatrix();
    }
    // The label is held back while this waypoint is being dragged; the marker and its frame have
    // already been drawn.
    const bool dragged = services.orderMode() == kDragWaypointMode && services.selectedWaypoint() == index;
    if (picking || dragged) {
        return;
    }
    PStringOf<63> label;
    label.loadResource(embarkLeg ? kTextEmbark : moveKindText(kind, vehicle));
    if (withdrawing != 0) {
        label.appendResource(kTextWithdrawing);
    }
    // Passengers leave at the start of the route, so the note goes on the first leg's label alone.
    if (index == 0 && isRiding(0)) {
        label.appendResource(kTextDisembark);
    }
    if (point.hide != 0) {
        label.appendResource(kTextAndHide);
    }
    const float offset = level >= kHighLevel ? kLabelOffset : 0.0f;
    // The label rises with the marker's size to stay above it: at level 3 the scale is 2, so it
    // stands 6 over the ground. An embark leg has no marker and keeps the plain 3.
    const float rise = kLabelRise * (embarkLeg ? 1.0f : scale);
    int32_t sx = 0, sy = 0;
    if (project(*d, point.x + offset, point.y + offset, point.groundHeight + rise, sx, sy, false)) {
        drawText(sx, sy, label, 0, 255, 20);
    }
}

// Decides which target the viewer may see. A unit of the viewing side shows its present target;
// another side's unit shows previousTarget, except in playback, where it shows the present one if
// it has a line of fire to it. The line drawing goes through this rather than reading target
// directly.
Unit* Unit::targetAsShown() {
    UnitServices& services = unitServices();
    if (sideNumber() == services.viewingSide()) {
        return target;
    }
    if (services.orderMode() == kPlaybackMode) {
        return target != nullptr && hasLineOfFireToPoint(target->x, target->y) ? target : nullptr;
    }
    return previousTarget;
}

// An enemy's area fire is hidden except during playback. On that early exit the outputs stay
// untouched, while a unit without area fire fills them and still returns false, so callers must go
// by the result.
bool Unit::areaTargetAsShown(float& px, float& py, bool& smoke) {
    UnitServices& services = unitServices();
    if (services.orderMode() != kPlaybackMode && sideNumber() != services.viewingSide()) {
        return false;
    }
    px = areaX;
    py = areaY;
    smoke = areaFireOrdered != 0;  // a chosen smoke screen is kept as an ordered area fire
    return areaFire != 0;
}

// With labels it draws the unit's own line, the target's name and the range; without them, as
// drawAttackerLines calls it, just the line in the style for other units. A unit target takes
// precedence over area fire.
void Unit::drawTargetLine(bool labels) {
    Drawing3D* d = Drawing3D::current();
    SceneDrawingHook* hook = mapServices().sceneDrawing;
    UnitServices& services = unitServices();
    // A unit known below level 2 shows no line, and neither does an artillery spotter of the other
    // side, whose line would give its position away. An inactive unit is refused just when labels
    // are wanted.
    if (d == nullptr || hook == nullptr || d->picking() || (labels && active == 0) || knowledgeLevel(false) < 2 ||
        (isArtillerySpotter() && sideNumber() != services.viewingSide())) {
        return;
    }
    float toX = 0.0f, toY = 0.0f, toHeight = 0.0f, distance = 0.0f;
    bool wide = false;
    Unit* shown = targetAsShown();
    float areaPointX = 0.0f, areaPointY = 0.0f;
    bool smoke = false;
    // A target that is no longer active counts only while keepInactiveTarget is set; otherwise the
    // area fire is tried next.
    if (shown != nullptr && (shown->active != 0 || keepInactiveTarget != 0)) {
        hook->setLineStyle(labels ? kOwnTargetStyle : onSnow() ? kSnowTargetStyle : kTargetStyle);
        toX = shown->x;
        toY = shown->y;
        toHeight = shown->centreHeight();
        // A wide line marks two units that target each other, provided the other is known to level
        // 2 or more.
        wide = shown->targetAsShown() == this && shown->knowledgeLevel(false) >= 2;
        distance = distanceTo(*shown);
    } else if (areaTargetAsShown(areaPointX, areaPointY, smoke)) {
        // An inactive target may still be held here. It must be cleared, because the label code
        // below takes a non-null pointer to mean a unit target.
        shown = nullptr;
        hook->setLineStyle(smoke ? kSmokeAreaStyle : kAreaStyle);
        toX = areaPointX;
        toY = areaPointY;
        const Battlefield* map = services.battlefield();
        toHeight = map != nullptr ? map->groundElevationAt(toX, toY) : 0.0f;
        distance = distanceToPoint(toX, toY);
    } else {
        return;
    }
    hook->drawDrapedLine(x, y, centreHeight(), toX, toY, toHeight, wide);
    int32_t sx = 0, sy = 0;
    if (!labels || !project(*d, toX, toY, toHeight, sx, sy, true)) {
        return;
    }
    PStringOf<127> name;
    if (shown != nullptr) {
        if (shown->active == 0) {
            // A unit destroyed where it stood carries the destroyed flag; one without it was abandoned.
            name.loadResource(shown->abandoned != 0 ? kTextEliminated : kTextAbandoned);
            name.appendChar(' ');
        }
        shown->contactLabel(name, 0);
    } else {
        name.loadResource(kTextAreaTarget);
    }
    drawText(sx, std::max(sy - kNameRise, kNameTop), name, 255, 255, 255);
    PStringOf<31> range;
    // The range is rounded to the nearest whole metre, so 99.6 reads as 100.
    range.appendNumber(static_cast<int32_t>(std::lround(distance)));
    range.appendResource(kTextMetres);
    drawText(sx, std::max(sy - kRangeRise, kRangeTop), range, 255, 255, 255);
}

void Unit::drawAttackerLines() {
    if (active == 0 || knowledgeLevel(false) < 2) {
        return;
    }
    UnitServices& services = unitServices();
    // This unit's own shown target is left out of the loop: if the two target each other, the line
    // between them is the one drawTargetLine makes wide for this unit, and it would be drawn
    // twice.
    Unit* shownTarget = targetAsShown();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other != nullptr && other != this && other->targetAsShown() == this && shownTarget != other &&
            other->knowledgeLevel(false) >= 2) {
            // Passing false leaves out names and ranges and allows inactive units to draw their
            // lines.
            other->drawTargetLine(false);
        }
    }
}

void Unit::drawPlotPreview(float px, float py, float height, int32_t command) {
    SceneDrawingHook* hook = mapServices().sceneDrawing;
    if (hook == nullptr) {
        return;
    }
    // An obstacle the player has not spotted must not give itself away as an invalid point.
    bool valid = isValidSpot(px, py, true) || hiddenObstacleAt(px, py) != nullptr;
    // Withdrawal narrows the choice further: even a point accepted because of a hidden obstacle
    // must head for the unit's own edge.
    if (withdrawing != 0) {
        valid = valid && headsForOwnEdge(px, py);
    }
    hook->setLineStyle(valid ? lineStyleOfMoveKind(moveKindOfCommand(command), true, category == kCategoryVehicle)
                             : kInvalidPointStyle);
    float fromX = x, fromY = y, fromHeight = centreHeight();
    if (waypointCount > 0) {
        // The preview continues from the end of the plotted path, or from the unit when nothing is
        // plotted. The cap keeps the index inside the array, and the count above zero keeps it
        // from becoming -1.
        const Waypoint& last = waypoints[static_cast<size_t>(std::min(waypointCount, kMaxWaypoints) - 1)];
        fromX = last.x;
        fromY = last.y;
        fromHeight = last.groundHeight;
    }
    hook->drawDrapedLine(fromX, fromY, fromHeight, px, py, height, false);
}

Unit* Unit::hiddenObstacleAt(float px, float py) {
    UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    // Hidden obstacles matter just to the attacking side's units; for others the result is null
    // and isValidSpot alone decides.
    if (map == nullptr || sideNumber() != services.attackingSide()) {
        return nullptr;
    }
    // The terrain test is a cheap filter: unless the map shows an obstacle's terrain at the point,
    // the unit list is not searched.
    const int32_t kind = map->terrainKindAt(px, py);
    if (kind < kFirstObstacleKind || kind > kLastObstacleKind) {
        return nullptr;
    }
    Unit* nearest = nullptr;
    float nearestDistance = kObstacleReach;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other == nullptr || other->category != kCategoryFortification ||
            (other->typeIndex != kFortRoadblock && other->typeIndex != kFortWire)) {
            continue;
        }
        const float d = std::hypot(other->x - px, other->y - py);
        // An obstacle exactly 50 away still counts, and of two equally near the later in the list
        // wins.
        if (d <= nearestDistance) {
            nearest = other;
            nearestDistance = d;
        }
    }
    // Just the nearest obstacle is judged. If it is spotted the result is null, even when an
    // unspotted one lies a little farther off.
    return nearest != nullptr && nearest->spottedLevel == 0 ? nearest : nullptr;
}

bool Unit::isOnlyRemembered() {
    const UnitServices& services = unitServices();
    // Surrender swaps the side: a surrendered enemy counts as the viewer's own and is never merely
    // remembered, while a surrendered unit of the viewing side is treated like an enemy.
    const bool ownSide = (sideNumber() == services.viewingSide()) != hasSurrendered();
    return contactLost != 0 && contactMasked == 0 && !ownSide && !services.battleIsOver();
}

int32_t Unit::mainWeaponIndex() {
    // This starting value is the answer when mainWeapon writes no index.
    int32_t index = kNoWeapon;
    mainWeapon(false, &index, nullptr, nullptr);
    return index;
}

int32_t Unit::mainWeaponClass() {
    int32_t index = kNoWeapon;
    int32_t weaponClass = kWeaponNone;
    mainWeapon(false, &index, &weaponClass, nullptr);
    return weaponClass;
}
