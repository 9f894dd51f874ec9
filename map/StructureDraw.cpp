// Drawing of buildings, bridges and rubble through the 3-D drawing: the shapes by kind, the walls cut down or
// made translucent where the player must see the units inside, the roofs left off at high viewpoints.
#include <array>

#include "app/toolkit/Drawing3D.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapServices.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"

namespace {

// Smallest view scale, taken at footprint corner 0, at which draw still shows a structure. The
// test applies only below the far viewpoint level, so at the far levels nothing is dropped for
// being small.
constexpr float kSmallestViewScale = 0.015f;
constexpr float kTranslucentAlpha = 0.45f;
constexpr float kUpperFloorAlpha = 0.75f;

// Heights in metres above the base.
constexpr float kWallHeight = 3.6f;
// Must stay equal to kWallHeight times kBuildingCutShare: 3.6 * 0.25 = 0.9. The height cuts the
// wall and the share cuts its picture, and they are separate constants, so changing one alone
// squeezes or stretches the picture.
constexpr float kCutWallHeight = 0.9f;
constexpr float kRidgeHeight = 6.0f;
constexpr float kTallLightWallHeight = 8.64f;
constexpr float kTallHeavyWallHeight = 9.6f;
constexpr float kChurchWallHeight = 7.2f;
constexpr float kTopHeight = 12.0f;
constexpr float kFloorLift = 0.1f;
constexpr float kUpperFloorHeight = 6.0f;
constexpr float kRubbleHeight = 0.24f;
constexpr float kDeckUnits = 6.0f;

/// The share of wall pictures 1 and 3 below their gables, and of the kind-33 side walls below theirs.
constexpr float kGableWallShare = 0.65f;
// This is the wall height over the apex height of the tall light kind, 8.64 / 12 = 0.72. Wall and
// gable therefore share one picture at an even scale, the wall up to v 0.72 and the gable from
// there to 1.
constexpr float kTallSideShare = 0.72f;
constexpr float kBuildingCutShare = 0.25f;
constexpr float kTallCutShare = 0.125f;
// For the tall heavy kinds 9.6 * 0.625 = 6.0, which is kUpperFloorHeight, so the walls end level
// with the upper floor and leave it open to view. The tall light kind ends at 8.64 * 0.625 = 5.4.
constexpr float kTallWaypointShare = 0.625f;
constexpr float kRubbleInset = 0.2f;
constexpr float kDeckTextureLow = 0.23f;
constexpr float kDeckTextureHigh = 0.77f;

// The church: the nave's ridge, and its tower on the side P0P1 within the footprint's own axes (s along
// P0 to P1, t from that side toward P3P2), its walls topped by a low spire.
constexpr float kNaveRidgeHeight = 10.0f;
constexpr float kTowerWallHeight = 10.8f;
constexpr float kTowerS0 = 0.32f;
constexpr float kTowerS1 = 0.68f;
constexpr float kTowerT0 = 0.04f;
constexpr float kTowerT1 = 0.36f;

constexpr int32_t kWallSlot1 = 0;
constexpr int32_t kWallSlot2 = 1;
constexpr int32_t kWallSlot3 = 2;
constexpr int32_t kRoofSlot = 3;
constexpr int32_t kExtraSlot = 4;

struct Colour {
    float r, g, b;
};
constexpr Colour kLightInterior = {0.4f, 0.2f, 0.1f};
constexpr Colour kHeavyInterior = {0.3f, 0.3f, 0.3f};
constexpr Colour kFloorColour = {0.2f, 0.1f, 0.05f};
constexpr Colour kUpperFloorColour = {0.25f, 0.25f, 0.25f};

struct Point3 {
    float x, y, z;
};
struct TexturePoint {
    float u, v;
};
using Corners = std::array<GroundPoint, 4>;

Point3 raised(const GroundPoint& p, float z) {
    return {p.x, p.y, z};
}

GroundPoint between(const GroundPoint& a, const GroundPoint& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

GroundPoint midpoint(const GroundPoint& a, const GroundPoint& b) {
    return between(a, b, 0.5f);
}

void texturedQuad(Drawing3D& r, const std::array<Point3, 4>& p, const std::array<TexturePoint, 4>& t) {
    r.drawTexturedQuad(p[0].x, p[0].y, p[0].z, t[0].u, t[0].v, p[1].x, p[1].y, p[1].z, t[1].u, t[1].v, p[2].x,
                       p[2].y, p[2].z, t[2].u, t[2].v, p[3].x, p[3].y, p[3].z, t[3].u, t[3].v);
}

void flatQuad(Drawing3D& r, const std::array<Point3, 4>& p) {
    r.drawQuad(p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z, p[3].x, p[3].y, p[3].z);
}

/// The outer face of a wall from footprint corner a to the next corner b (footprints run clockwise seen
/// from above), texture u from u0 at a to u1 at b and v from 0 at the foot to vTop.
void outerWall(Drawing3D& r, const GroundPoint& a, const GroundPoint& b, float top, float vTop, float u0 = 0.0f,
               float u1 = 1.0f) {
    // Foot a, foot b, top b, top a: this turn makes the face point outward when a and b follow the
    // footprint's order. Swapping a and b turns the face inward, where the back-face test would
    // drop it for a viewer outside.
    texturedQuad(r, {raised(a, 0.0f), raised(b, 0.0f), raised(b, top), raised(a, top)},
                 {{{u0, 0.0f}, {u1, 0.0f}, {u1, vTop}, {u0, vTop}}});
}

/// The inner face of the same wall, flat-coloured.
void innerWall(Drawing3D& r, const GroundPoint& a, const GroundPoint& b, float top) {
    // The same four points as outerWall but starting from b, which reverses the turn. With the
    // back-face test on, only one of the two faces shows from any side, so the two colourings do
    // not fight over the same plane.
    flatQuad(r, {raised(b, 0.0f), raised(a, 0.0f), raised(a, top), raised(b, top)});
}

/// A gable over the side from a to b: from the wall tops at height base (v vBase) to an apex above the
/// side's midpoint (v 1).
void gable(Drawing3D& r, const GroundPoint& a, const GroundPoint& b, float base, float apex, float vBase) {
    const GroundPoint m = midpoint(a, b);
    r.drawTexturedTriangle(a.x, a.y, base, 0.0f, vBase, b.x, b.y, base, 1.0f, vBase, m.x, m.y, apex, 0.5f, 1.0f);
}

/// A roof plane from the eave between a and b up to the ridge between ridgeB and ridgeA (above b's and a's
/// ends), texture 0 to 2 both ways.
void roofPlane(Drawing3D& r, const GroundPoint& a, const GroundPoint& b, float eave, const GroundPoint& ridgeA,
               const GroundPoint& ridgeB, float ridge) {
    // The points turn as in outerWall, so the plane faces up and outward if a and b follow the
    // footprint's order. ridgeA must lie at a's end and ridgeB at b's, otherwise the quad crosses
    // itself.
    texturedQuad(r, {raised(a, eave), raised(b, eave), raised(ridgeB, ridge), raised(ridgeA, ridge)},
                 {{{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 2.0f}}});
}

/// A flat quad over the corners at a height, facing up.
void floorQuad(Drawing3D& r, const Corners& c, float z) {
    flatQuad(r, {raised(c[0], z), raised(c[1], z), raised(c[2], z), raised(c[3], z)});
}

/// Sets the back-face test for the life of the guard and puts the one it found back.
class CullingGuard {
public:
    // The old setting is read before the new one is written. Callers that want no change pass the
    // current setting, as in "tall ? false : r.backFaceCulling()", which makes the guard do
    // nothing without needing a second code path.
    CullingGuard(Drawing3D& drawing, bool on) : drawing_(drawing), was_(drawing.backFaceCulling()) {
        drawing.setBackFaceCulling(on);
    }
    ~CullingGuard() { drawing_.setBackFaceCulling(was_); }
    CullingGuard(const CullingGuard&) = delete;
    CullingGuard& operator=(const CullingGuard&) = delete;

private:
    Drawing3D& drawing_;
    bool was_;
};

void setColour(Drawing3D& r, const Colour& c) {
    r.setColour(c.r, c.g, c.b);
}

}  // namespace

/// What every structure of one frame is drawn with.
struct Structure::DrawSettings {
    // Filled once per draw call from the map and the battle services and passed down read-only, so
    // that walls, roof and interior of one structure decide by the same values.
    bool picking = false;
    int32_t viewpointLevel = 0;
    bool hideRoofs = false;
    bool transparency = false;  ///< the option, on a hardware device
    float heightUnit = kDefaultHeightUnit;

    /// Whether a structure in this draw state is drawn translucent.
    bool translucent(uint8_t state) const { return transparency && state != 1; }
    /// Whether a roof by the tall buildings' rule shows.
    bool tallRoofShown(uint8_t state, bool translucentNow) const {
        // An empty building keeps its roof at every viewpoint level unless roofs are hidden. An
        // occupied one keeps it at levels 0 and 1 only, or, when translucent, at every level below
        // kFarViewpointLevel.
        return !hideRoofs && (state == 1 || viewpointLevel < (translucentNow ? kFarViewpointLevel : 2));
    }
    /// The roof planes' alpha: translucent at the middle viewpoints only.
    float roofAlpha(bool translucentNow) const {
        // At levels 0 and 1 the roof is solid even over translucent walls. From level 2 up to just
        // below kFarViewpointLevel it takes alpha 0.45, and from there on tallRoofShown and
        // drawBuilding drop it for occupied buildings.
        return translucentNow && viewpointLevel >= 2 && viewpointLevel < kFarViewpointLevel ? kTranslucentAlpha
                                                                                          : 1.0f;
    }
};

namespace {

/// The inside of a building that opens up: the inner faces of its walls and, except while picking, its
/// floor and, for the tall buildings, the upper floor.
void drawInterior(Drawing3D& r, const Corners& c, float wallTop, const Colour& walls, bool tall, bool picking) {
    // The outer walls or the roof may have left the alpha at 0.45, and the inside has to be solid.
    r.setAlpha(1.0f);
    setColour(r, walls);
    for (size_t k = 0; k < 4; ++k) {
        innerWall(r, c[k], c[(k + 1) % 4], wallTop);
    }
    // While picking, only the inner wall faces count as part of the building, so a pick point over
    // the open floor does not select it.
    if (picking) {
        return;
    }
    // Both floors of a tall building are drawn with two faces, so the upper one also shows from
    // below. The upper floor comes second because at alpha 0.75 it has to blend over the ground
    // floor already drawn.
    const CullingGuard culling(r, tall ? false : r.backFaceCulling());
    setColour(r, kFloorColour);
    floorQuad(r, c, kFloorLift);
    if (tall) {
        setColour(r, kUpperFloorColour);
        r.setAlpha(kUpperFloorAlpha);
        floorQuad(r, c, kUpperFloorHeight);
        r.setAlpha(1.0f);
    }
}

}  // namespace

// --- The entry ------------------------------------------------------------------------------------------

void Structure::draw(Drawing3D& drawing, Battlefield& map) {
    // Both early returns come before any drawing state is changed, so they have nothing to
    // restore. A return added further down would have to put back the matrix, the alpha and the
    // clipping.
    const int32_t block = map.blockViewOfTile(tileX, tileY);
    if (block == kBlockOutOfView) {
        return;
    }
    DrawSettings settings;
    settings.viewpointLevel = map.viewpointLevel();
    if (settings.viewpointLevel < kFarViewpointLevel &&
        map.viewScaleAt(footprint[0].x, footprint[0].y, baseHeight) < kSmallestViewScale) {
        return;
    }
    const MapBattleServices& battle = mapBattleServices();
    settings.picking = drawing.picking();
    settings.hideRoofs = battle.hideRoofsOn();
    settings.transparency = battle.occupiedBuildingTransparencyOn() && battle.hardware3D();
    settings.heightUnit = map.heightUnit;
    const bool wholeInView = block == kBlockWhollyInView;
    // A building wholly in view cannot cross the view's edge, so clipping is switched off for it.
    // Bridges keep it, and a pick pass leaves the setting as it was found. The end of the function
    // turns clipping on again for every structure drawn in the frame pass.
    if (wholeInView && !isBridge() && !settings.picking) {
        drawing.setClippingToView(false);
    }

    // Clears the mark left by the structure drawn before. pickedPolygonWasDrawn below then answers
    // for this structure alone, so nothing else may be drawn between the two calls.
    drawing.clearPickedPolygon();
    drawing.pushMatrix();
    // Lifts the origin to the base, so the shapes below count z from 0 at the structure's foot.
    // Their x and y stay map coordinates.
    drawing.translate(0.0f, 0.0f, baseHeight);
    // The order of the tests matters. Bridges come first because drawBridge handles its own fallen
    // form and must not end up as rubble. The church comes before the tall test, so its tall flag
    // has no say in its shape.
    if (isBridge()) {
        drawBridge(drawing, settings);
    } else if (collapsed != 0) {
        if (!settings.picking) {
            drawRubble(drawing, map, !wholeInView);
        }
    } else if (kind == kChurch) {
        drawChurch(drawing, settings);
    } else if (tall != 0) {
        drawTallBuilding(drawing, settings);
    } else {
        drawBuilding(drawing, settings);
    }
    drawing.setAlpha(1.0f);
    drawing.popMatrix();
    // Fallen structures are never noted, which matches the shapes: rubble and wrecked bridges draw
    // nothing in a pick pass.
    if (drawing.pickedPolygonWasDrawn() && collapsed == 0) {
        map.notePickedStructure(this);
    }
    if (!settings.picking) {
        drawing.setClippingToView(true);
    }
}

void Structure::bindPicture(Drawing3D& drawing, int32_t slot) const {
    // An empty slot leaves the previously bound picture in force, so the shape is still drawn,
    // with whatever was bound last.
    if (const MapTexture* picture = pictures[static_cast<size_t>(slot)]) {
        drawing.setTextureHandle(picture);
    }
}

// --- The shapes -----------------------------------------------------------------------------------------

void Structure::drawWalls(Drawing3D& r, float top, float vGableSides, float vOtherSides) const {
    const Corners& c = footprint;
    // Sides P1P2 and P3P0 share picture 2, and it is the last one bound on return.
    // drawTallBuilding relies on that for its gables.
    bindPicture(r, kWallSlot1);
    outerWall(r, c[0], c[1], top, vGableSides);
    bindPicture(r, kWallSlot2);
    outerWall(r, c[1], c[2], top, vOtherSides);
    bindPicture(r, kWallSlot3);
    outerWall(r, c[2], c[3], top, vGableSides);
    bindPicture(r, kWallSlot2);
    outerWall(r, c[3], c[0], top, vOtherSides);
}

void Structure::drawGableRoof(Drawing3D& r, const DrawSettings& settings, bool gables, bool bothFaces,
                              float eave, float ridge) const {
    const Corners& c = footprint;
    const bool translucent = settings.translucent(drawState);
    if (gables) {
        // This guard ends with the block, so the roof's guard below reads the caller's setting and
        // not the one used for the gables. Translucent gables show both faces because the far one
        // is visible through the near one.
        const CullingGuard culling(r, translucent ? false : r.backFaceCulling());
        r.setAlpha(translucent ? kTranslucentAlpha : 1.0f);
        bindPicture(r, kWallSlot3);
        // Each gable must use the picture of the wall under it, slot 3 over P2P3 and slot 1 over
        // P0P1. The wall stopped at v 0.65 and the gable continues the same picture from there to
        // 1.
        gable(r, c[2], c[3], eave, ridge, kGableWallShare);
        bindPicture(r, kWallSlot1);
        gable(r, c[0], c[1], eave, ridge, kGableWallShare);
    }
    // Translucent roof planes do not count for picking, so the pick point reaches through them to
    // what lies below.
    if (settings.picking && translucent) {
        return;
    }
    const CullingGuard culling(r, bothFaces ? false : r.backFaceCulling());
    r.setAlpha(settings.roofAlpha(translucent));
    bindPicture(r, kRoofSlot);
    const GroundPoint ridge01 = midpoint(c[0], c[1]);
    const GroundPoint ridge23 = midpoint(c[2], c[3]);
    roofPlane(r, c[3], c[0], eave, ridge23, ridge01, ridge);
    roofPlane(r, c[1], c[2], eave, ridge01, ridge23, ridge);
}

void Structure::drawBuilding(Drawing3D& r, const DrawSettings& settings) const {
    const Corners& c = footprint;
    const bool translucent = settings.translucent(drawState);
    // Translucency replaces the cut: an occupied building has either low solid walls or
    // full-height walls that can be seen through, never both.
    const bool cut = drawState == 0 && !translucent;
    const float wallTop = cut ? kCutWallHeight : kWallHeight;
    const float alpha = translucent ? kTranslucentAlpha : 1.0f;
    const bool skipWhilePicking = settings.picking && translucent;
    if (!skipWhilePicking) {
        r.setAlpha(alpha);
        const float share = cut ? kBuildingCutShare : 1.0f;
        // The v limit shrinks with the wall so that the picture is cut off rather than squeezed.
        // The side walls, for example, go from 3.6 m at v 1 to 0.9 m at v 0.25.
        drawWalls(r, wallTop, cut ? share : kGableWallShare, share);
    }
    const bool roofShown =
        !settings.hideRoofs &&
        (drawState != 0 || settings.viewpointLevel < (translucent ? kFarViewpointLevel : 2));
    if (roofShown) {
        // Over cut walls the gables are left out, as they would hang in the air. The roof planes
        // keep their full height and, at levels 0 and 1, show both faces, so the roof is also
        // visible from beneath.
        drawGableRoof(r, settings, drawState != 0 || (translucent && !settings.picking),
                      drawState == 0 && settings.viewpointLevel < 2, kWallHeight, kRidgeHeight);
    }
    if (settings.hideRoofs || drawState == 0) {
        drawInterior(r, c, wallTop, kind == terrain::kLightBuilding ? kLightInterior : kHeavyInterior, false,
                     settings.picking);
    }
}

void Structure::drawTallBuilding(Drawing3D& r, const DrawSettings& settings) const {
    const Corners& c = footprint;
    const bool translucent = settings.translucent(drawState);
    const bool roofShown = settings.tallRoofShown(drawState, translucent);
    const bool lightKind = kind == terrain::kTallLightFloor;
    const float fullHeight = lightKind ? kTallLightWallHeight : kTallHeavyWallHeight;
    // Translucency is tested first and keeps the walls whole. Otherwise a heavy building is cut to
    // 6.0 m when only the upper floor is occupied and to 9.6 * 0.125 = 1.2 m when the ground floor
    // is.
    const float share = translucent       ? 1.0f
                        : drawState == 2 ? kTallWaypointShare
                        : drawState == 0 ? kTallCutShare
                                         : 1.0f;
    const float wallTop = fullHeight * share;
    const float sideShare = lightKind ? kTallSideShare : 1.0f;
    const bool skipWhilePicking = settings.picking && translucent;
    if (!skipWhilePicking) {
        r.setAlpha(translucent ? kTranslucentAlpha : 1.0f);
        drawWalls(r, wallTop, share, share * sideShare);
        // The gables bind no picture of their own: they stand over P3P0 and P1P2 and use picture
        // 2, left bound by drawWalls, at the walls' alpha. Binding anything in between would
        // change their look. They need whole walls to stand on, hence the test for share 1.
        if (lightKind && share == 1.0f && roofShown) {
            gable(r, c[3], c[0], fullHeight, kTopHeight, kTallSideShare);
            gable(r, c[1], c[2], fullHeight, kTopHeight, kTallSideShare);
        }
    }
    if (roofShown && !skipWhilePicking) {
        const bool nearOpened = drawState != 1 && settings.viewpointLevel < 2;
        const CullingGuard culling(r, nearOpened ? false : r.backFaceCulling());
        r.setAlpha(settings.roofAlpha(translucent));
        bindPicture(r, kRoofSlot);
        if (lightKind) {
            const GroundPoint ridge30 = midpoint(c[3], c[0]);
            const GroundPoint ridge12 = midpoint(c[1], c[2]);
            roofPlane(r, c[0], c[1], fullHeight, ridge30, ridge12, kTopHeight);
            roofPlane(r, c[2], c[3], fullHeight, ridge12, ridge30, kTopHeight);
        } else {
            Corners top;
            for (size_t k = 0; k < 4; ++k) {
                // The heavy kinds get a hipped roof. Each upper corner lies a quarter of the way
                // along the diagonal, so over a 20 m square the flat top runs from 5 to 15 m both
                // ways, closed by the quad that follows.
                top[k] = between(c[k], c[(k + 2) % 4], 0.25f);
            }
            for (size_t k = 0; k < 4; ++k) {
                const size_t next = (k + 1) % 4;
                roofPlane(r, c[k], c[next], fullHeight, top[k], top[next], kTopHeight);
            }
            texturedQuad(r,
                         {raised(top[0], kTopHeight), raised(top[1], kTopHeight), raised(top[2], kTopHeight),
                          raised(top[3], kTopHeight)},
                         {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}});
        }
    }
    if (settings.hideRoofs || drawState != 1) {
        drawInterior(r, c, wallTop, kHeavyInterior, true, settings.picking);
    }
}

void Structure::drawChurch(Drawing3D& r, const DrawSettings& settings) const {
    const Corners& c = footprint;
    const bool translucent = settings.translucent(drawState);
    const bool cut = drawState == 0 && !translucent;
    // Cut, the nave's walls end at 7.2 * 0.125 = 0.9 m. Only an occupied ground floor cuts them;
    // with only the upper floor occupied they keep their full height and the inside is drawn as
    // well.
    const float wallTop = cut ? kChurchWallHeight * kTallCutShare : kChurchWallHeight;
    const float alpha = translucent ? kTranslucentAlpha : 1.0f;
    const bool skipWhilePicking = settings.picking && translucent;
    const bool roofShown = settings.tallRoofShown(drawState, translucent);
    if (!skipWhilePicking) {
        r.setAlpha(alpha);
        const float share = cut ? kTallCutShare : 1.0f;
        drawWalls(r, wallTop, cut ? share : kGableWallShare, share);
    }
    if (roofShown) {
        const bool nearOpened = drawState != 1 && settings.viewpointLevel < 2;
        drawGableRoof(r, settings, drawState == 1 || (translucent && !settings.picking), nearOpened,
                      kChurchWallHeight, kNaveRidgeHeight);
        // The tower goes with the roof: where the roof is off at high viewpoints, hidden, or
        // see-through in a pick pass, the tower is left out too.
        if (!skipWhilePicking) {
            const CullingGuard culling(r, nearOpened ? false : r.backFaceCulling());
            r.setAlpha(settings.roofAlpha(translucent));

            // The tower: its corners in the footprint's own axes, so that it turns with the footprint.
            auto at = [&](float s, float t) {
                return between(between(c[0], c[1], s), between(c[3], c[2], s), t);
            };
            // Listed in the same turn as the footprint's corners, which makes outerWall and the
            // spire's triangles face outward.
            const Corners tower = {at(kTowerS0, kTowerT0), at(kTowerS1, kTowerT0), at(kTowerS1, kTowerT1),
                                   at(kTowerS0, kTowerT1)};
            bindPicture(r, kExtraSlot);
            for (size_t k = 0; k < 4; ++k) {
                outerWall(r, tower[k], tower[(k + 1) % 4], kTowerWallHeight, 1.0f);
            }
            bindPicture(r, kRoofSlot);
            const GroundPoint spire = between(tower[0], tower[2], 0.5f);
            for (size_t k = 0; k < 4; ++k) {
                const GroundPoint& a = tower[k];
                const GroundPoint& b = tower[(k + 1) % 4];
                r.drawTexturedTriangle(a.x, a.y, kTowerWallHeight, 0.0f, 0.0f, b.x, b.y, kTowerWallHeight, 1.0f,
                                       0.0f, spire.x, spire.y, kTopHeight, 0.5f, 1.0f);
            }
        }
    }
    if (settings.hideRoofs || drawState != 1) {
        drawInterior(r, c, wallTop, kHeavyInterior, true, settings.picking);
    }
}

void Structure::drawBridge(Drawing3D& r, const DrawSettings& settings) const {
    const Corners& c = footprint;
    // The deck lies at six height units, or twelve for a tall bridge, and follows the map's height
    // unit instead of a fixed height in metres.
    const float deck = settings.heightUnit * kDeckUnits * (tall != 0 ? 2.0f : 1.0f);
    const bool standing = collapsed == 0;
    // Only a standing bridge has a deck, and the deck is the one part drawn in a pick pass. It
    // shows both faces, so it is also seen from under the bridge.
    if (standing) {
        const CullingGuard culling(r, false);
        bindPicture(r, kWallSlot3);
        texturedQuad(r, {raised(c[0], deck), raised(c[1], deck), raised(c[2], deck), raised(c[3], deck)},
                     {{{kDeckTextureLow, kDeckTextureLow},
                       {kDeckTextureHigh, kDeckTextureLow},
                       {kDeckTextureHigh, kDeckTextureHigh},
                       {kDeckTextureLow, kDeckTextureHigh}}});
    }
    if (settings.picking) {
        return;
    }
    // A standing bridge shows only the outer faces of its sides. A wrecked one has no deck to hide
    // the inside, so its sides are drawn with both faces.
    r.setBackFaceCulling(standing);
    bindPicture(r, standing ? kWallSlot1 : kWallSlot2);
    const bool span = kind >= kWoodSpan && kind <= kTallSpan;
    // The sides run against the footprint's turn: corner 0 to 3, then corner 2 to 1.
    outerWall(r, c[3], c[0], deck, 1.0f, span ? 0.5f : 1.0f, 0.0f);
    // A span takes half of the side picture, u 0 to 0.5 on the side P3P0 and 0.5 to 1 on this one.
    // The other bridges show the whole picture on each side.
    outerWall(r, c[1], c[2], deck, 1.0f, span ? 1.0f : 0.0f, span ? 0.5f : 1.0f);
    r.setBackFaceCulling(true);
}

void Structure::drawRubble(Drawing3D& r, Battlefield& map, bool clip) const {
    const Corners& c = footprint;
    map.bindRubbleTexture(r);
    // Corners 0, 3, 2, 1 and back to 0, each followed by its inner point.
    static constexpr size_t kOrder[5] = {0, 3, 2, 1, 0};
    // Indexed by the footprint corner, not by the position in the strip, so the same corner gets
    // the same texture point at the start and at the end and the ring closes without a seam.
    static constexpr TexturePoint kCornerTexture[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Five pairs of an outer and an inner point make 10 points, with 3 coordinates and 2 texture
    // values each: 30 and 20 floats. A strip of 10 points has 8 triangles, the count passed to
    // drawTexturedStrip.
    float points[30];
    float uvs[20];
    Corners inner;
    for (size_t k = 0; k < 4; ++k) {
        inner[k] = between(c[k], c[(k + 2) % 4], kRubbleInset);
    }
    for (size_t n = 0; n < 5; ++n) {
        const size_t k = kOrder[n];
        const TexturePoint& t = kCornerTexture[k];
        const Point3 outer = raised(c[k], 0.0f);
        const Point3 in = raised(inner[k], kRubbleHeight);
        const float points6[6] = {outer.x, outer.y, outer.z, in.x, in.y, in.z};
        // The inner texture point is inset like the inner corner: 0 becomes 0.2 and 1 becomes 0.2
        // + 0.6 = 0.8. These equal lo and hi of the top quad, so the picture runs on across the
        // edge.
        const float uvs4[4] = {t.u, t.v, kRubbleInset + t.u * (1.0f - 2.0f * kRubbleInset),
                               kRubbleInset + t.v * (1.0f - 2.0f * kRubbleInset)};
        std::copy(points6, points6 + 6, points + 6 * n);
        std::copy(uvs4, uvs4 + 4, uvs + 4 * n);
    }
    r.drawTexturedStrip(clip, 8, points, uvs);
    const float lo = kRubbleInset;
    const float hi = 1.0f - kRubbleInset;
    texturedQuad(r,
                 {raised(inner[0], kRubbleHeight), raised(inner[1], kRubbleHeight), raised(inner[2], kRubbleHeight),
                  raised(inner[3], kRubbleHeight)},
                 {{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}});
}

// --- The map's part -------------------------------------------------------------------------------------

void Battlefield::bindRubbleTexture(Drawing3D& drawing) {
    // Without a rubble texture the binding stays as it was, and drawRubble still draws the heap.
    if (scene.pictures.rubbleTexture != nullptr) {
        drawing.setTextureHandle(scene.pictures.rubbleTexture);
    }
}

void Battlefield::notePickedStructure(Structure* structure) {
    // Each call replaces the structure noted before, so the last one drawn under the pick point
    // remains. Only the pointer is kept.
    battleScreen.pickedStructure = structure;
}
