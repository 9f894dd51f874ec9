/*
 * Draws a simple battlefield through Renderer3D, using the same code for visible frames and for
 * picking passes. The battle reaches it through the hook that the constructor installs; drawScene
 * then aims the camera and draws markers, units, flags and tiles in that order. Drawing also
 * changes shared state: a pick writes the selected waypoint or the unit under the pointer, while a
 * visible frame updates the rubber band's group marks and fades the level blend. Each pickable
 * object has to clear the picked polygon, draw, test for a hit and close itself with
 * markPickObject, in that order.
 */
#pragma once
// The scene that stands in for the battlefield drawing in the battle screen's tests, its window check and
// its benchmark: flat-shaded tiles by terrain kind, a box per unit the viewing side knows, a pole per flag
// and a marker per waypoint of the selected unit, seen from the viewing side's camera. A unit or marker
// hit by a pick reports itself as the scene's unit pass does, and the boxes of the selected and marked
// units are outlined (marked by the rubber band while it is dragged).
#include <algorithm>
#include <array>
#include <cmath>

#include "app/Application.h"
#include "battle/Battle.h"
#include "battle/BattleSceneDrawing.h"
#include "battle/BattleShell.h"
#include "battle/VictoryFlag.h"
#include "battle/screen/BattleView.h"
#include "battle/screen/CameraMoves.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace screentest {

// An instance is the installed drawing for as long as it lives. The destructor clears the hook
// without asking who holds it, so keep one at a time; copying is disabled for the same reason.
class TestScene : public BattleSceneDrawing {
public:
    TestScene() { setBattleSceneDrawing(this); }
    ~TestScene() override { setBattleSceneDrawing(nullptr); }
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    void drawScene(Battlefield& map) override {
        Renderer3D* r = Renderer3D::instance();
        Battle* battle = Battle::instance();
        if (r == nullptr || battle == nullptr) {
            return;
        }
        // Picking passes are counted too; a call without a renderer or a battle is not.
        ++frames;
        const bool culling = r->backFaceCulling();
        r->setBackFaceCulling(false);  // the boxes and tiles face every way
        // The camera comes before all drawing, since both the quads and the screen bounds of the
        // unit boxes depend on it.
        lookFromCamera(*r, map);
        drawMarkers(*r, *battle);
        drawUnits(*r, *battle, map);
        drawFlags(*r, *battle, map);
        drawTiles(*r, map);
        r->setBackFaceCulling(culling);
        // Picking passes must not advance the fade, or moving the pointer could speed it up. A
        // blend of 1 goes to 0.66, 0.32 and then 0, held there by the max.
        if (!r->picking()) {
            map.levelBlend = std::max(0.0f, map.levelBlend - kBlendStep);
        }
    }
    // Sets up the view without drawing anything. It resets the matrix before aiming, a step that
    // drawScene does not do itself.
    void placeCamera(Battlefield& map) override {
        if (Renderer3D* r = Renderer3D::instance()) {
            r->loadIdentity();
            lookFromCamera(*r, map);
        }
    }
    // Nothing is cached here, as drawTiles reads the map on every pass, so the request is only
    // counted.
    void invalidateViewTiles(Battlefield&) override { ++tileInvalidations; }

    int frames = 0;
    int tileInvalidations = 0;

    /// The eye's height over the viewpoint by level, metres.
    static constexpr std::array<float, 8> kEyeHeights = {2.0f, 6.0f, 30.0f, 70.0f, 150.0f, 300.0f, 600.0f, 1000.0f};
    static constexpr float kBlendStep = 0.34f;

private:
    static const CameraRecord& viewingCamera(const Battlefield& map) {
        // Without a battle the camera of side 0 is used.
        const Battle* battle = Battle::instance();
        return map.cameras[static_cast<size_t>(battle != nullptr ? battle->playedSide() : 0)];
    }

    static void lookFromCamera(Renderer3D& r, const Battlefield& map) {
        const CameraRecord& c = viewingCamera(map);
        // The clamp keeps the level inside the eight entries of kEyeHeights.
        const int32_t level = std::clamp(c.viewpointLevel, 0, 7);
        const float height = kEyeHeights[static_cast<size_t>(level)];
        // From level 4 up the eye stands nearly above the viewpoint.
        const float back = level < 4 ? eyeDistance(level) : height * 0.05f;
        const float ground = map.groundElevationAt(c.x, c.y);
        // The eye is moved back against the heading and looks at the ground under the viewpoint.
        // At level 4 it is 150 m up and 7.5 m back; that small offset matters because z is the up
        // vector, and a view straight down along it would have no defined direction.
        r.lookAt(c.x - back * std::cos(c.heading), c.y - back * std::sin(c.heading), ground + height, c.x, c.y,
                 ground, 0.0f, 0.0f, 1.0f);
    }

    /// Six faces of a box standing on the ground at (x, y).
    static void drawBox(Renderer3D& r, float x, float y, float z, float hx, float hy, float h) {
        // hx and hy are half sizes while h is the full height, so a vehicle's box measures 6 by
        // 3.2 by 2.5 m. The top is drawn first and then the four walls, along the map axes
        // whatever the unit's heading.
        const float x0 = x - hx, x1 = x + hx, y0 = y - hy, y1 = y + hy, z1 = z + h;
        r.drawQuad(x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1);
        r.drawQuad(x0, y0, z, x1, y0, z, x1, y0, z1, x0, y0, z1);
        r.drawQuad(x1, y0, z, x1, y1, z, x1, y1, z1, x1, y0, z1);
        r.drawQuad(x1, y1, z, x0, y1, z, x0, y1, z1, x1, y1, z1);
        r.drawQuad(x0, y1, z, x0, y0, z, x0, y0, z1, x0, y1, z1);
    }

    static void drawMarkers(Renderer3D& r, Battle& battle) {
        Unit* selected = battle.selectedUnit;
        const int32_t mode = battleShell().orderMode();
        // While an order is being entered the markers are left out of picking, so a click reaches
        // the ground or unit behind them. They still show in the visible frame.
        if (selected == nullptr || !selected->canTakeOrders() || mode == kOrderPlayback ||
            mode == kOrderMessage || (r.picking() && mode != kOrderNone)) {
            return;
        }
        const Battlefield& map = *battle.battlefield;
        for (int32_t i = 0; i < selected->waypointCount; ++i) {
            const Waypoint& w = selected->waypoints[static_cast<size_t>(i)];
            r.setColour(1.0f, 0.9f, 0.2f);
            // Cleared for each marker, so that a hit on an earlier one is not taken for a hit on
            // this one.
            r.clearPickedPolygon();
            drawBox(r, w.x, w.y, map.groundElevationAt(w.x, w.y), 1.0f, 1.0f, 0.5f);
            if (r.picking() && r.pickedPolygonWasDrawn()) {
                // A later marker that is also hit overwrites the index.
                battle.selectionIndex = i;
            }
            r.markPickObject();
        }
    }

    static void drawUnits(Renderer3D& r, Battle& battle, Battlefield& map) {
        const int32_t mode = battleShell().orderMode();
        const bool snow = battle.groundCondition >= 6;
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit& unit = *battle.units.get<Unit>(i);
            // A unit the viewing side knows nothing about is neither drawn nor pickable.
            if (unit.knowledgeLevel(true) == 0) {
                continue;
            }
            const bool vehicle = unit.category == kCategoryVehicle;
            const float hx = vehicle ? 3.0f : 2.0f, hy = vehicle ? 1.6f : 2.0f, h = vehicle ? 2.5f : 1.6f;
            if (unit.sideNumber() == 0) {
                r.setColour(0.55f, 0.55f, 0.6f);
            } else {
                r.setColour(0.45f, 0.5f, 0.25f);
            }
            // Bounds are gathered only for boxes that may need an outline. The band test works on
            // them too, so it marks units only while multiSelection is set.
            const bool bounds = !r.picking() && (&unit == battle.selectedUnit || battle.multiSelection != 0);
            if (bounds) {
                r.beginScreenBounds();
            }
            r.clearPickedPolygon();
            drawBox(r, unit.x, unit.y, map.groundElevationAt(unit.x, unit.y), hx, hy, h);
            if (r.picking() && r.pickedPolygonWasDrawn()) {
                map.battleScreen.setViewStateUnit(&unit);
            }
            r.markPickObject();
            if (bounds) {
                platform::Rect box;
                r.endScreenBounds(box);
                markAndOutline(r, battle, map, unit, box, mode, snow);
            }
        }
    }

    static void markAndOutline(Renderer3D& r, const Battle& battle, const Battlefield& map, Unit& unit,
                               const platform::Rect& box, int32_t mode, bool snow) {
        // Marks are worked out again in each visible frame of the drag, so a unit the band has
        // left loses its mark. A mark of 2 is kept as it is.
        if (mode == kOrderSelectBox && unit.groupMark != 2 && unit.canTakeOrders() && !unit.isRiding(0)) {
            const auto* view = static_cast<const BattleView*>(map.battleScreen.battleView);
            const Rect band = view->dragRectangle();
            auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
            // One of the two edges must lie within the band on each axis: a box from 95 to 105
            // counts against a band from 100 to 200 because 105 is inside. A band lying wholly
            // inside the box touches no edge and marks nothing.
            const bool across = within(box.left, band.left, band.right) || within(box.right, band.left, band.right);
            const bool down = within(box.top, band.top, band.bottom) || within(box.bottom, band.top, band.bottom);
            unit.groupMark = across && down ? 1 : 0;
        }
        // Tested after the marking, so a unit just caught by the band is outlined in the same
        // frame.
        if (&unit != battle.selectedUnit && unit.groupMark == 0) {
            return;
        }
        const Application* app = Application::instance();
        uint16_t colour = app->packColour(0, 200, 255);
        // The selected unit's colour wins over the group colour, and changes on snow to stay
        // visible.
        if (&unit == battle.selectedUnit) {
            colour = snow ? app->packColour(0, 255, 90) : app->packColour(255, 255, 50);
        }
        r.frameRect(box, colour);
    }

    static void drawFlags(Renderer3D& r, Battle& battle, const Battlefield& map) {
        for (int32_t i = 0; i < battle.flags.count(); ++i) {
            const VictoryFlag& flag = *battle.flags.get<VictoryFlag>(i);
            // An active flag is a brighter red. Flags have no hit test, so a pick never reports
            // one.
            r.setColour(flag.active != 0 ? 1.0f : 0.7f, 0.1f, 0.1f);
            drawBox(r, flag.x, flag.y, map.groundElevationAt(flag.x, flag.y), 0.4f, 0.4f, 8.0f);
        }
    }

    static void drawTiles(Renderer3D& r, const Battlefield& map) {
        for (int32_t tx = 0; tx < map.tilesX; ++tx) {
            for (int32_t ty = 0; ty < map.tilesY; ++ty) {
                const MapTile* tile = map.tileAt(tx, ty);
                const int32_t kind = tile != nullptr ? tile->kind : 0;
                // Neighbouring tiles alternate between 0.8 and 0.84, which makes the grid visible
                // on ground of a single kind.
                const float shade = 0.8f + 0.04f * static_cast<float>((tx + ty) % 2);
                r.setColour((0.25f + 0.012f * static_cast<float>(kind % 16)) * shade,
                            (0.5f - 0.01f * static_cast<float>(kind % 20)) * shade, 0.2f * shade);
                const float x0 = static_cast<float>(tx) * kTileMetres, x1 = x0 + kTileMetres;
                const float y0 = static_cast<float>(ty) * kTileMetres, y1 = y0 + kTileMetres;
                // Corners are read up to tx + 1 and ty + 1, so the heights must reach one vertex
                // past the last tile. Neighbours share them, which leaves no gaps.
                r.drawQuad(x0, y0, map.vertexHeight(tx, ty), x1, y0, map.vertexHeight(tx + 1, ty), x1, y1,
                           map.vertexHeight(tx + 1, ty + 1), x0, y1, map.vertexHeight(tx, ty + 1));
            }
        }
        // Called once after the loops: the whole ground is one pick object.
        r.markPickObject();
    }
};

}  // namespace screentest
