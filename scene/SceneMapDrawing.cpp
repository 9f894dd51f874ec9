/*
 * Draws texts, ribbons, flash textures and flame patches in the 3-D battle view, through a hook
 * held by the map's services. The members look up the battle's map and the current renderer at
 * each call and draw nothing when one they need is absent. Setting a line style or colour leaves
 * state for later ribbons: a flag in the object, the texture row in the map's scene, and the bound
 * texture or colour in the renderer. One of the two therefore has to come before the ribbons it is
 * meant for. The ribbon is laid by a free function that walks from end to end and splits the line
 * where the ground comes too near.
 */
#include "scene/SceneMapDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/View.h"
#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "battle/SceneOptions.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "scene/FireAndSmoke.h"

namespace {

constexpr float kFarthestCoordinate = 20000.0f;
constexpr float kStepMetres = 5.0f;
// A steep line gains next to nothing along its major axis with each 5 m step, so a run this short
// is drawn as one piece instead of being walked.
constexpr float kLeastMajorRun = 0.1f;
constexpr int32_t kLineStyles = 32;
constexpr float kStyleRows = 0.03125f;
// Keeps the texture coordinates just inside the row, so that filtering does not pick up the
// neighbouring styles.
constexpr float kStyleInset = 0.001f;
constexpr float kRidgeU = 0.96f;
constexpr float kEdgeU = 0.04f;
constexpr float kTextRise = 2.0f;
constexpr float kTextRisePerScale = 0.5f;
constexpr int32_t kCentred = 0;

struct LinePoint {
    float x, y, z;
};

Battlefield* battleMap() {
    Battle* battle = Battle::instance();
    return battle != nullptr ? battle->battlefield : nullptr;
}

/// Two quads meeting along a ridge raised over the line, the style's row stretched once along them.
void drawSegment(Drawing3D& d, const Battlefield& map, const DrapedLineShape& shape, bool textured, float ox,
                 float oy, const LinePoint& a, const LinePoint& e) {
    // The ridge stands half the half-width above the line: 0.25 m for a narrow ribbon, 0.5 m for a
    // wide one.
    const float ridge = shape.halfWidth * 0.5f;
    if (!textured) {
        d.drawQuad(a.x - ox, a.y - oy, a.z, e.x - ox, e.y - oy, e.z, e.x, e.y, e.z + ridge, a.x, a.y, a.z + ridge);
        d.drawQuad(a.x, a.y, a.z + ridge, e.x, e.y, e.z + ridge, e.x + ox, e.y + oy, e.z, a.x + ox, a.y + oy, a.z);
        return;
    }
    // The row spans the segment whatever its length, so a 5 m piece and a 100 m piece each show it
    // once. Both quads run from the edge's u to the ridge's, which mirrors the picture across the
    // ridge.
    const float v0 = map.scene.lineVStart, v1 = map.scene.lineVEnd;
    d.drawTexturedQuad(a.x - ox, a.y - oy, a.z, kEdgeU, v0, e.x - ox, e.y - oy, e.z, kEdgeU, v1, e.x, e.y,
                       e.z + ridge, kRidgeU, v1, a.x, a.y, a.z + ridge, kRidgeU, v0);
    d.drawTexturedQuad(a.x, a.y, a.z + ridge, kRidgeU, v0, e.x, e.y, e.z + ridge, kRidgeU, v1, e.x + ox,
                       e.y + oy, e.z, kEdgeU, v1, a.x + ox, a.y + oy, a.z, kEdgeU, v0);
}

float clampCoordinate(float v) {
    return std::clamp(v, -kFarthestCoordinate, kFarthestCoordinate);
}

}  // namespace

// The lift has to stay above the clearance: a split point is set down at the lift, and if that
// were already too close to the ground the walk would split again at once, even on level ground.
DrapedLineShape drapedLineShape(int32_t viewpointLevel, bool wide) {
    const bool fromAbove = viewpointLevel >= 4;
    return {fromAbove ? 0.7f : 0.4f, fromAbove ? 0.4f : 0.2f, wide ? 1.0f : 0.5f};
}

// Walks from a toward b in 5 m steps and compares the straight line with the ground under each
// step. Where it runs too low, the piece so far is drawn to a point lifted off the ground, and the
// walk starts again from there toward b. When no step runs too low, the rest is drawn as one
// piece, so flat ground costs a single segment.
void drawDrapedLine(Drawing3D& drawing, const Battlefield& map, const DrapedLineShape& shape, bool textured,
                    float fromX, float fromY, float fromHeight, float toX, float toY, float toHeight) {
    // A coordinate that is not a number stays one through the clamp and fails every stop of the walk.
    for (const float v : {fromX, fromY, fromHeight, toX, toY, toHeight}) {
        // Infinite values are turned away as well; the clamp alone would turn them into ends at
        // 20000.
        if (!std::isfinite(v)) {
            return;
        }
    }
    LinePoint a{clampCoordinate(fromX), clampCoordinate(fromY), clampCoordinate(fromHeight)};
    LinePoint b{clampCoordinate(toX), clampCoordinate(toY), clampCoordinate(toHeight)};
    // Progress is measured on the axis with the longer run, and a tie goes to y. From (0, 0) to
    // (30, 10) the walk is measured along x.
    const bool alongX = std::fabs(b.x - a.x) > std::fabs(b.y - a.y);
    // The walk runs toward growing x (or y), so both orders of the ends lay the same ribbon.
    if ((alongX && b.x < a.x) || (!alongX && b.y < a.y)) {
        std::swap(a, b);
    }
    // The heights given for the ends are taken as they are, with the lift on top; the ground under
    // the ends is not looked up.
    a.z += shape.lift;
    b.z += shape.lift;
    // One sideways offset serves all the segments, because split points move only in height and
    // stay on the same line in plan.
    const double side = (static_cast<double>(headingTo(b.x - a.x, b.y - a.y)) + 90.0) * std::numbers::pi / 180.0;
    const auto ox = static_cast<float>(shape.halfWidth * std::cos(side));
    const auto oy = static_cast<float>(shape.halfWidth * std::sin(side));
    const auto major = [alongX](const LinePoint& p) { return alongX ? p.x : p.y; };

    // Both faces of the ribbon have to show. The setting is put back after the loop, so the loop
    // must be left by break and not by return.
    const bool culling = drawing.backFaceCulling();
    drawing.setBackFaceCulling(false);
    for (;;) {
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Nothing is left to draw when the ends coincide, and the division by the distance further
        // down needs it to be above zero.
        if (distance <= 0.0f) {
            break;
        }
        if (distance < kStepMetres || major(b) - major(a) <= kLeastMajorRun) {
            drawSegment(drawing, map, shape, textured, ox, oy, a, b);
            break;
        }
        // The step is 5 m along the slope, so it covers less than that in plan on a steep line.
        const float k = kStepMetres / distance;
        const LinePoint step{dx * k, dy * k, dz * k};
        LinePoint p = a;
        bool split = false;
        for (;;) {
            p = {p.x + step.x, p.y + step.y, p.z + step.z};
            // The end was reached without coming too close to the ground, so the piece from a to b
            // can be drawn straight.
            if (major(p) >= major(b)) {
                break;
            }
            const float ground = map.groundElevationAt(p.x, p.y);
            // With a lift of 0.7 and a clearance of 0.4, a point at 10.3 over ground at 10.0 is
            // only 0.3 clear. It is moved to 10.7 and becomes the start of the next piece, whose
            // slope toward b is worked out afresh.
            if (p.z - ground < shape.clearance) {
                p.z = ground + shape.lift;
                drawSegment(drawing, map, shape, textured, ox, oy, a, p);
                a = p;
                split = true;
                break;
            }
        }
        if (!split) {
            drawSegment(drawing, map, shape, textured, ox, oy, a, b);
            break;
        }
    }
    drawing.setBackFaceCulling(culling);
}

// --- The installed drawing ---------------------------------------------------------------------------------

SceneMapDrawing::SceneMapDrawing(const SceneOptions& options) : options_(options) {
    mapServices().sceneDrawing = this;
}

SceneMapDrawing::~SceneMapDrawing() {
    // Another drawing may have been installed since; that one has to stay in place.
    if (mapServices().sceneDrawing == this) {
        mapServices().sceneDrawing = nullptr;
    }
}

void SceneMapDrawing::drawFloatingText(const PString& first, int32_t firstColour, const PString& second,
                                       int32_t secondColour, float x, float y, float height) {
    const Drawing3D* drawing = Drawing3D::current();
    // Texts have no part in a pick frame.
    if (drawing == nullptr || drawing->picking()) {
        return;
    }
    // At a unit scale of 3 the text stands 2 + 1.5 = 3.5 m above the given height.
    const float z = height + kTextRise + kTextRisePerScale * static_cast<float>(options_.unitScale());
    // Clamped to the viewport: a unit off the screen keeps its text at the screen's edge.
    (void)drawing->projectToScreen(x, y, z, true);
    // The projection has overwritten x and y, which now hold screen coordinates instead of map
    // metres.
    battleScreenHost().drawTwoLineText(static_cast<int32_t>(x), static_cast<int32_t>(y), first, firstColour,
                                       second, secondColour);
}

void SceneMapDrawing::setLineColour(float red, float green, float blue) {
    plainColour_ = true;
    if (Drawing3D* drawing = Drawing3D::current()) {
        drawing->setColour(red, green, blue);
    }
}

void SceneMapDrawing::setLineStyle(int32_t style) {
    // Cleared ahead of the checks, so later ribbons count as textured even if no map or renderer
    // is there yet.
    plainColour_ = false;
    Battlefield* map = battleMap();
    if (map == nullptr) {
        return;
    }
    if (Drawing3D* drawing = Drawing3D::current(); drawing != nullptr && map->scene.pictures.lineTexture != nullptr) {
        drawing->setTextureHandle(map->scene.pictures.lineTexture);
    }
    // Styles out of range take the nearest row: -1 becomes 0 and 40 becomes 31. Style 3 gives v
    // from 0.09475 to 0.124.
    const auto row = static_cast<float>(std::clamp(style, 0, kLineStyles - 1));
    map->scene.lineVStart = row * kStyleRows + kStyleInset;
    map->scene.lineVEnd = row * kStyleRows + kStyleRows - kStyleInset;
}

// The viewpoint level is read at each call, so the ribbon's lift and clearance follow the camera
// from frame to frame.
void SceneMapDrawing::drawDrapedLine(float fromX, float fromY, float fromHeight, float toX, float toY,
                                     float toHeight, bool wide) {
    Drawing3D* drawing = Drawing3D::current();
    const Battlefield* map = battleMap();
    if (drawing == nullptr || map == nullptr) {
        return;
    }
    ::drawDrapedLine(*drawing, *map, drapedLineShape(map->viewpointLevel(), wide), !plainColour_, fromX, fromY,
                     fromHeight, toX, toY, toHeight);
}

void SceneMapDrawing::drawViewText(int32_t x, int32_t y, const PString& text, int32_t font, uint8_t red,
                                   uint8_t green, uint8_t blue) {
    const Battlefield* map = battleMap();
    // The cast is unchecked, so battleView has to hold a View or null.
    auto* view = map != nullptr ? static_cast<View*>(map->battleScreen.battleView) : nullptr;
    if (view != nullptr) {
        view->drawShadowedText(text.cString(), x, y, kCentred, font, red, green, blue, 0, 0, 0);
    }
}

void SceneMapDrawing::bindFlashTexture(int32_t index) {
    const Battlefield* map = battleMap();
    Drawing3D* drawing = Drawing3D::current();
    if (map == nullptr || drawing == nullptr) {
        return;
    }
    const auto& flashes = map->scene.pictures.flashTextures;
    // An index outside the table also leaves the bound texture as it was.
    if (index < 0 || index >= static_cast<int32_t>(flashes.size())) {
        return;
    }
    // A burst that failed to load leaves the texture bound before.
    if (const MapTexture* flash = flashes[static_cast<size_t>(index)]) {
        drawing->setTextureHandle(flash);
    }
}

void SceneMapDrawing::bindCurrentFlameTexture() {
    const Battlefield* map = battleMap();
    if (Drawing3D* drawing = Drawing3D::current(); map != nullptr && drawing != nullptr) {
        ::bindCurrentFlameTexture(*map, *drawing);
    }
}

// Draws nothing in a pick frame, unlike the binding of the flame texture above, which does not
// look at picking.
void SceneMapDrawing::drawFlamePatch(float x, float y, float halfSize, float height, float topFactor, bool inFrame) {
    const Battlefield* map = battleMap();
    if (Drawing3D* drawing = Drawing3D::current(); map != nullptr && drawing != nullptr && !drawing->picking()) {
        ::drawFlamePatch(*map, *drawing, x, y, halfSize, height, topFactor, inFrame);
    }
}
