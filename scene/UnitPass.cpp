/*
 * Decides for each unit of a battle whether it shows, how large and in what pose, then draws it
 * with its marker, shadow, frame and labels. Size factors are worked out once per frame and handed
 * to every unit. A unit then passes a chain of tests that may end early; the orders overlay and
 * animation step sit inside the first of them, so they also run for units later found out of view.
 * The matrix push, screen bounds and clipping opened around the drawing must be closed again on
 * the way out. In a pick frame the same path records the unit that was hit.
 */
#include "scene/UnitPass.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/Application.h"
#include "app/toolkit/Rect.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "scene/ViewScale.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

using SizeTable = std::array<std::array<float, 8>, 5>;

// Rows are the unit scale option 0-4, columns the viewpoint level 0-7. Row 0 holds ones here and
// zeros in both exponent tables, so unitScaleOf returns 1 at any distance.
constexpr SizeTable kUnitEnlargeFactor = {{{1, 1, 1, 1, 1, 1, 1, 1},
                                           {1.02f, 1.17f, 1.3f, 1.3f, 1.5f, 1.5f, 1.75f, 1.87f},
                                           {1.05f, 1.35f, 1.6f, 1.7f, 2, 2, 2.5f, 2.75f},
                                           {1.14f, 1.55f, 1.95f, 2.15f, 2.1f, 2.1f, 2.61f, 2.85f},
                                           {1.2f, 1.75f, 2.25f, 2.45f, 2.4f, 2.4f, 3, 3.3f}}};
// Exponents of the growth with distance: 0 keeps the size fixed, and a larger value makes far
// units shrink less on screen.
constexpr SizeTable kInfantryEnlargeExponent = {{{0, 0, 0, 0, 0, 0, 0, 0},
                                                 {0.22f, 0.22f, 0.25f, 0.27f, 0.3f, 0.3f, 0.3f, 0.33f},
                                                 {0.38f, 0.37f, 0.41f, 0.43f, 0.45f, 0.45f, 0.45f, 0.5f},
                                                 {0.47f, 0.46f, 0.48f, 0.5f, 0.6f, 0.6f, 0.6f, 0.65f},
                                                 {0.7f, 0.62f, 0.55f, 0.64f, 0.7f, 0.7f, 0.7f, 0.75f}}};
constexpr SizeTable kVehicleEnlargeExponent = {{{0, 0, 0, 0, 0, 0, 0, 0},
                                                {0.1f, 0.1f, 0.13f, 0.14f, 0.03f, 0.03f, 0.1f, 0.15f},
                                                {0.19f, 0.18f, 0.19f, 0.2f, 0.04f, 0.04f, 0.15f, 0.23f},
                                                {0.24f, 0.23f, 0.24f, 0.25f, 0.05f, 0.05f, 0.2f, 0.3f},
                                                {0.27f, 0.26f, 0.27f, 0.28f, 0.06f, 0.06f, 0.22f, 0.33f}}};

/// Units within this distance of the camera are drawn at the enlarge factor alone.
constexpr float kGrowthStart = 50.0f;
// The inverse of kGrowthStart: 50 * 0.02 = 1, so the growth begins at exactly 1 and no jump shows
// at that distance. Change the two together.
constexpr float kGrowthPerMetre = 0.02f;
constexpr float kMarkerScreenRadius = 30.0f;
constexpr float kVehicleRadius = 6.0f;
constexpr float kOtherRadius = 4.0f;
constexpr float kVehicleLift = 0.09f;
constexpr float kDugInDrop = 0.042f;
constexpr float kBoggedDrop = 0.011f;
constexpr float kCardLiftNear = 0.5f;
constexpr float kCardLiftFar = 2.0f;
constexpr int32_t kWaypointsOnly = 2;  ///< paths option: target lines alone
constexpr int32_t kPathsOnly = 1;
constexpr int32_t kSnowGround = 6;

// Here t is the weight of the previous level, so it must fall to 0 as a level change ends. Row 1
// of the enlarge table, going from level 1 to 2 with t = 0.25, gives 0.75 * 1.3 + 0.25 * 1.17 =
// 1.2675. The indexes are not checked here.
float entry(const SizeTable& table, int32_t scale, int32_t level, int32_t previous, float t) {
    const auto row = static_cast<size_t>(scale);
    const float current = table[row][static_cast<size_t>(level)];
    if (t == 0.0f) {
        return current;
    }
    return (1.0f - t) * current + t * table[row][static_cast<size_t>(previous)];
}

int32_t viewerSideByte() {
    // A unit's side byte runs opposite to the viewing side's number: side 0 owns the units with
    // byte 1, and any other side those with byte 0.
    return mapBattleServices().viewingSide() == 0 ? 1 : 0;
}

/// The orders overlay and the animation step of infantry and vehicles; false when the unit is not shown.
bool ordersAndAnimation(Unit& unit, const Battle& battle, const Renderer3D& renderer,
                        const SceneOptions& options, const FrameInput& input) {
    const int32_t paths = options.pathsAndTargets();
    const int32_t mode = battleShell().orderMode();
    const bool selected = &unit == battle.selectedUnit;
    // The selected unit gets its overlay even with the paths option at 0. In a pick frame the
    // overlay is drawn only when no order mode is running.
    if ((selected || paths != 0) && unit.canTakeOrders() && mode != kOrderPlayback && mode != kOrderMessage &&
        (mode == kOrderNone || !renderer.picking())) {
        // For the selected unit the path is drawn under every option and the target line under all
        // but kPathsOnly. For other units, option 1 gives the path alone and option 2 the target
        // line alone.
        if (selected || paths != kWaypointsOnly) {
            unit.drawWaypointPath();
        }
        if (paths != kPathsOnly) {
            unit.drawTargetLine(true);
        }
    }
    // The step comes before the visibility answers below, so hidden vehicles and riders keep their
    // animation moving. Frames drawn while a key is handled do not advance it.
    if (!input.handlingKey) {
        unit.advanceAnimation();
    }
    if (unit.category == kCategoryVehicle) {
        return options.showVehicles();
    }
    // A rider shows only while its transport is known above level 1. The cast relies on isRiding
    // being true for infantry alone.
    if (unit.isRiding(0)) {
        Unit* transport = static_cast<InfantryUnit&>(unit).transport;
        return transport != nullptr && transport->knowledgeLevel(false) > 1;
    }
    return true;
}

/// Steps 1 to 3 of the pass: whether the unit may be drawn at all.
bool mayBeShown(Unit& unit, const Battlefield& map, const Battle& battle, const Renderer3D& renderer,
                const SceneOptions& options, const FrameInput& input) {
    // An inactive unit passes only if it remains when out, while outOfPlay rules a unit out in
    // every case.
    if ((unit.active == 0 && !unit.remainsWhenOut()) || unit.outOfPlay != 0) {
        return false;
    }
    // The far edges are exclusive. Because the whole range test is negated, a NaN coordinate is
    // refused too.
    if (!(unit.x >= 0.0f && unit.x < map.widthMetres && unit.y >= 0.0f && unit.y < map.heightMetres)) {
        return false;
    }
    const bool editor = unitServices().editorOpen();
    if (unit.category == kCategoryAircraft) {
        // Aircraft and fortifications return before ordersAndAnimation, so they get neither an
        // overlay nor an animation step from this pass.
        return !editor && !renderer.picking();
    }
    const bool ownSide = unit.sideByte == viewerSideByte();
    // A masked contact is kept from the other side until the battle is over.
    if (unit.contactMasked != 0 && !ownSide && !battle.isOver()) {
        return false;
    }
    if (unit.category == kCategoryFortification) {
        const int32_t kind = static_cast<Fortification&>(unit).markerType();
        // After setup, fortifications are left out of pick frames, except an ambush marker while a
        // target is being chosen.
        if (renderer.picking() && battle.setupPhase == 0 &&
            !(battleShell().orderMode() == kOrderTarget && kind == kAmbushMarker)) {
            return false;
        }
        // Target reference points and ambush markers show only to their own side or in the editor;
        // other kinds go on to the knowledge test in drawUnitInScene.
        return ownSide || editor || (kind != kTargetReferencePoint && kind != kAmbushMarker);
    }
    return ordersAndAnimation(unit, battle, renderer, options, input);
}

// What the viewing side believes about one unit: the place to draw it, whether that is a
// remembered contact, and the knowledge level. It is filled once in drawUnitInScene, so sizing,
// placing and drawing agree.
struct Shown {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool remembered = false;
    int32_t knowledge = 0;
};

/// The unit's scale s, and the screen radius of its blocks test.
float unitScaleOf(Unit& unit, const Battlefield& map, const Shown& shown, const UnitSizeFactors& f,
                  float& distance, float& radius) {
    distance = 0.0f;
    // Markers and aircraft do not grow with distance; their distance stays 0 and their radius is
    // fixed whatever the scale.
    if (unit.category == kCategoryFortification || unit.category == kCategoryAircraft) {
        radius = kMarkerScreenRadius;
        return f.enlarge;
    }
    float fieldOfView = 0.0f;
    distance = distanceFromCamera(map, shown.x, shown.y, shown.z, fieldOfView);
    float s = f.enlarge;
    if (distance > kGrowthStart) {
        float e = f.infantryExponent;
        // A remembered contact keeps the infantry exponent whatever its category.
        if (!shown.remembered) {
            if (unit.category == kCategoryVehicle) {
                e = f.vehicleExponent;
            } else if (unit.hasGun(false)) {
                // Units with a gun fall between the two curves: halfway at the far levels, a
                // quarter of the way towards vehicles at the near ones.
                e = map.viewpointLevel() >= kFarViewpointLevel
                        ? (f.infantryExponent + f.vehicleExponent) * 0.5f
                        : 0.75f * f.infantryExponent + 0.25f * f.vehicleExponent;
            }
        }
        // Infantry at option 2, level 1 and 200 m: 1.35 * (200 * 0.02)^0.37 = 1.35 * 4^0.37, about
        // 2.25.
        s = f.enlarge * std::pow(distance * kGrowthPerMetre, e);
    }
    // The radius grows with s, so an enlarged unit is tested against the view at its drawn size,
    // not its real one.
    radius = (unit.category == kCategoryVehicle ? kVehicleRadius : kOtherRadius) * s;
    return s;
}

// Builds the unit's matrix on top of the one the caller has pushed. The scale is a reference, so
// the caller's draw and shadow use whatever value it holds after this call.
void placeModelFrame(Unit& unit, const Battlefield& map, Renderer3D& renderer, const Shown& shown, float& s,
                     float distance, const UnitSizeFactors& f) {
    if (shown.remembered) {
        if (map.viewpointLevel() < kFarViewpointLevel) {
            renderer.translate(shown.x, shown.y, shown.z + kCardLiftNear);
            // At near levels the card stands upright and turns to face the eye. The angle is in
            // degrees; an eye straight along +x gives 0 - 90 = -90.
            const float toEye = std::atan2(map.scene.eyeY - shown.y, map.scene.eyeX - shown.x) * 57.2957795f;
            renderer.rotateZ(toEye - 90.0f);
        } else {
            renderer.translate(shown.x, shown.y, shown.z + kCardLiftFar);
            // At far levels the card is tipped by 90 degrees to lie flat, and it is lifted higher
            // than the near one.
            renderer.rotateX(90.0f);
        }
        renderer.scale(s, s, s);
        return;
    }
    // At knowledge level 1 the believed height is used. This test comes first, so it also covers
    // fortifications and aircraft, which otherwise start from height 0.
    if (shown.knowledge == 1) {
        renderer.translate(shown.x, shown.y, shown.z);
    } else if (unit.category == kCategoryFortification || unit.category == kCategoryAircraft) {
        renderer.translate(shown.x, shown.y, 0.0f);
    } else {
        const float lift = unit.category == kCategoryVehicle ? kVehicleLift : 0.0f;
        renderer.translate(shown.x, shown.y, unit.centreHeight() + lift);
    }
    if (unit.category != kCategoryFortification) {
        renderer.rotateZ(unit.heading - 90.0f);
    }
    unit.alignToGround(1);
    unit.drawScale(s, distance, f.vehicleExponent, f.enlarge);
    if (unit.category == kCategoryVehicle) {
        const auto& vehicle = static_cast<Vehicle&>(unit);
        // Being dug in takes precedence: a vehicle that is also bogged sinks by the dug-in drop
        // alone.
        if (vehicle.dugIn != 0) {
            renderer.translate(0.0f, 0.0f, -kDugInDrop);
        } else if (vehicle.bogged != 0) {
            renderer.translate(0.0f, 0.0f, -kBoggedDrop);
        }
    }
}

/// The application's packing of a colour; without an application (a headless frame), the target's.
uint16_t packColour(Renderer3D& renderer, int32_t red, int32_t green, int32_t blue) {
    if (const Application* app = Application::instance()) {
        return app->packColour(red, green, blue);
    }
    const platform::Surface* target = renderer.device().colourSurface();
    // With neither an application nor a colour surface the colour is 0.
    return target != nullptr ? platform::packPixel(target->format, red, green, blue) : 0;
}

/// The box selection's mark and the outline of a selected or marked unit.
void markAndFrame(Unit& unit, const Battlefield& map, Renderer3D& renderer, const Battle& battle,
                  const platform::Rect& box) {
    const BattleScreenState& screen = map.battleScreen;
    // The mark is worked out anew each time the unit is drawn during the drag, so a unit the box
    // has left loses it. A mark of 2 is not touched.
    if (battleShell().orderMode() == kOrderSelectBox && unit.groupMark != 2 && unit.canTakeOrders() &&
        !unit.isRiding(0)) {
        // The drag may run in any direction, so its corners are put in order first.
        const int32_t left = std::min(screen.dragStartX, screen.dragEndX);
        const int32_t right = std::max(screen.dragStartX, screen.dragEndX);
        const int32_t top = std::min(screen.dragStartY, screen.dragEndY);
        const int32_t bottom = std::max(screen.dragStartY, screen.dragEndY);
        auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
        // One edge in each direction is enough, so a partly covered unit is marked: in a drag from
        // x 100 to 200, a unit spanning 190 to 230 counts as across.
        const bool across = within(box.left, left, right) || within(box.right, left, right);
        const bool down = within(box.top, top, bottom) || within(box.bottom, top, bottom);
        unit.groupMark = across && down ? 1 : 0;
    }
    const bool selected = &unit == battle.selectedUnit;
    if (!selected && unit.groupMark == 0) {
        return;
    }
    uint16_t colour = packColour(renderer, 0, 200, 255);
    // Selection outranks the group mark's colour, and it changes again on ground conditions from
    // kSnowGround up.
    if (selected) {
        colour = battle.groundCondition >= kSnowGround ? packColour(renderer, 0, 255, 90)
                                                       : packColour(renderer, 255, 255, 50);
    }
    renderer.frameRect(box, colour);
}

}  // namespace

UnitSizeFactors unitSizeFactors(const Battlefield& map, int32_t unitScale) {
    const int32_t scale = std::clamp(unitScale, 0, 4);
    const int32_t level = map.viewpointLevel();
    int32_t previous = map.previousViewpointLevel;
    // An unusable previous level becomes the current one, so any blend returns the current level's
    // own value. The current level itself is used as an index unchecked.
    if (previous < 0 || previous > kHighestViewpointLevel) {
        previous = level;
    }
    const float t = map.levelBlend;
    return {entry(kUnitEnlargeFactor, scale, level, previous, t),
            entry(kInfantryEnlargeExponent, scale, level, previous, t),
            entry(kVehicleEnlargeExponent, scale, level, previous, t)};
}

void drawUnits(Battlefield& map, Renderer3D& renderer, Battle* battle, const SceneOptions& options,
               const FrameInput& input) {
    if (battle == nullptr) {
        return;
    }
    const UnitSizeFactors factors = unitSizeFactors(map, options.unitScale());
    for (int32_t i = 0; i < battle->units.count(); ++i) {
        drawUnitInScene(*battle->units.get<Unit>(i), map, renderer, *battle, options, input, factors);
    }
}

void drawUnitInScene(Unit& unit, Battlefield& map, Renderer3D& renderer, Battle& battle,
                     const SceneOptions& options, const FrameInput& input, const UnitSizeFactors& factors) {
    if (!mayBeShown(unit, map, battle, renderer, options, input)) {
        return;
    }
    // 4. Where the viewing side believes it is.
    Shown shown;
    // Fills in the believed position, which everything below uses in place of unit.x and unit.y.
    shown.remembered = unit.apparentPosition(shown.x, shown.y, &shown.z);
    shown.knowledge = unit.knowledgeLevel(true);
    const bool picking = renderer.picking();
    // An inactive unit that remains when out needs knowledge level 2 or more.
    if (shown.knowledge == 0 || (shown.knowledge == 1 && unit.active == 0)) {
        return;
    }
    // While a target is being picked, remembered contacts and those at level 1 or below cannot be
    // hit.
    if (picking && battleShell().orderMode() == kOrderTarget && (shown.remembered || shown.knowledge <= 1)) {
        return;
    }
    // 5-6. Size and the blocks under it.
    float distance = 0.0f, radius = 0.0f;
    float s = unitScaleOf(unit, map, shown, factors, distance, radius);
    // Tested before the matrix is pushed, so this early return has nothing to undo.
    const int32_t code = map.areaViewCode(shown.x, shown.y, radius);
    if (code == kBlockOutOfView) {
        return;
    }
    bool clip = code == kBlockPartlyInView;
    // 7-8. The model frame, and the unit's own box where its blocks do not settle it.
    renderer.pushMatrix();
    placeModelFrame(unit, map, renderer, shown, s, distance, factors);
    // Only a unit whose blocks are partly in view gets the finer test, which may also settle the
    // clip flag. It runs after placeModelFrame has set the frame, and this return has to pop the
    // matrix.
    if (code != kBlockWhollyInView && !shown.remembered && unit.category != kCategoryFortification &&
        !unit.isVisible(&clip)) {
        renderer.popMatrix();
        return;
    }
    // 9-12. Draw with the clipping its place needs.
    renderer.clearPickedPolygon();
    if (!picking) {
        renderer.setClippingToView(clip);
    }
    const bool bounds = &unit == battle.selectedUnit || battle.multiSelection != 0;
    // The same flag guards beginScreenBounds and endScreenBounds, which must stay paired. The
    // bounds stay open through the base marker and shadow.
    if (bounds) {
        renderer.beginScreenBounds();
    }
    if (shown.remembered) {
        unit.drawLastSeenMarker();
    } else {
        unit.draw(clip, viewScaleAt(map, input.screenWidth, shown.x, shown.y, shown.z) * s);
    }
    if (!picking) {
        // Put back to full clipping, so that a unit drawn without it does not affect what follows.
        renderer.setClippingToView(true);
    }
    // Popped before the base marker, which is given the map position itself.
    renderer.popMatrix();
    // 13-15. Marker, shadow, the pick and the selection frame.
    if (!shown.remembered) {
        unit.drawBaseMarker(shown.knowledge, clip ? 1 : 0, shown.x, shown.y);
        if (unit.category == kCategoryVehicle && shown.knowledge >= 2) {
            static_cast<Vehicle&>(unit).drawShadow(s, clip);
        }
    }
    if (picking && renderer.pickedPolygonWasDrawn()) {
        map.battleScreen.setViewStateUnit(&unit);
    }
    if (bounds) {
        platform::Rect box;
        renderer.endScreenBounds(box);
        markAndFrame(unit, map, renderer, battle, box);
    }
    // 16. Labels, for what the side knows now.
    if (unit.knowledgeLevel(false) == 0) {
        return;
    }
    if (options.warningLabels() && !picking && !unit.hasSurrendered()) {
        unit.statusText();
    }
    if (unit.category == kCategoryVehicle && options.detailedArmorHits() &&
        battleShell().orderMode() == kOrderPlayback) {
        static_cast<Vehicle&>(unit).drawArmorHitLabel();
    }
}
