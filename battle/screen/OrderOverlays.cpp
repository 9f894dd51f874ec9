/*
 * Draws what the player sees while an order is being aimed: a ribbon from the selected unit to the
 * cursor's point or the picked unit, and text beside it. `drawOrderModeOverlay` maps the order
 * mode to one of three drawers, and these begin by collecting their surroundings with
 * `Overlay::take` and draw nothing when that fails. Positions, anchor and picked unit come from
 * the map's `battleScreen` state, which is only read here. Line styles and colours are set on the
 * scene hook just before the ribbon that uses them.
 */
#include "battle/screen/OrderOverlays.h"

#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "units/Fortification.h"
#include "units/OrderDrawing.h"
#include "units/Unit.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kFont = 0;
/// The labels stand this many pixels above their point.
constexpr int32_t kLabelRise = 8;
/// The read-out stands beside the target point, away from the unit, and a little lower; its lines are
/// this far apart.
constexpr int32_t kReadOutSide = 40;
constexpr int32_t kReadOutDrop = 4;
constexpr int32_t kLine = 13;

// Line styles of the setup and target previews.
constexpr int32_t kFlagStyle = 6;
constexpr int32_t kCannotEngageStyle = 13;
constexpr int32_t kBlockedStyle = 14;
constexpr int32_t kSetupAllowedStyle = 15;
constexpr int32_t kSetupRefusedStyle = 16;
constexpr int32_t kSetupTurnStyle = 17;
constexpr int32_t kAmbushAllowedStyle = 18;
constexpr int32_t kAmbushRefusedStyle = 19;
constexpr int32_t kSpotterCanFireStyle = 20;
constexpr int32_t kSpotterCannotFireStyle = 21;
constexpr int32_t kClearPartStyle = 22;

/// What the overlays draw on: the battle, its map and the selected unit, and the scene's drawing.
struct Overlay {
    Battle* battle = nullptr;
    Battlefield* map = nullptr;
    Unit* unit = nullptr;
    SceneDrawingHook* hook = nullptr;
    Drawing3D* drawing = nullptr;

    // Fills the fields and tells whether they can be used. The other methods follow the pointers
    // unchecked, so they may be called only after this has returned true; a map implies a battle.
    static bool take(Overlay& o) {
        o.battle = Battle::instance();
        o.map = o.battle != nullptr ? o.battle->battlefield : nullptr;
        o.unit = o.battle != nullptr ? o.battle->selectedUnit : nullptr;
        o.hook = mapServices().sceneDrawing;
        o.drawing = Drawing3D::current();
        return o.map != nullptr && o.unit != nullptr && o.hook != nullptr && o.drawing != nullptr;
    }
    BattleScreenState& state() const { return map->battleScreen; }
    float groundAt(float x, float y) const { return map->groundElevationAt(x, y); }
    /// The map point's place in the view; false when it does not lie on the screen.
    bool project(float x, float y, float z, int32_t& sx, int32_t& sy) const {
        // `projectToScreen` replaces the map coordinates with screen ones in place, so it works on
        // copies. The outputs are written only on success and lose their fraction.
        float px = x, py = y;
        if (!drawing->projectToScreen(px, py, z, false)) {
            return false;
        }
        sx = static_cast<int32_t>(px);
        sy = static_cast<int32_t>(py);
        return true;
    }
    void text(int32_t x, int32_t y, const PString& s, uint8_t r, uint8_t g, uint8_t b) const {
        hook->drawViewText(x, y, s, kFont, r, g, b);
    }
    void text(int32_t x, int32_t y, int32_t id, uint8_t r, uint8_t g, uint8_t b) const {
        PString63 s;
        s.loadResource(id);
        text(x, y, s, r, g, b);
    }
    /// A ribbon from the unit as the order began to the point.
    void ribbonFromAnchor(float x, float y, float z, bool wide) const {
        const BattleScreenState& s = state();
        hook->drawDrapedLine(s.unitAnchorX, s.unitAnchorY, s.unitAnchorHeight, x, y, z, wide);
    }
};

/// The label 8 pixels over the projected point, when it lies on the screen.
void labelOver(const Overlay& o, float x, float y, float z, const PString& label, uint8_t r, uint8_t g, uint8_t b) {
    int32_t sx = 0, sy = 0;
    if (o.project(x, y, z, sx, sy)) {
        o.text(sx, sy - kLabelRise, label, r, g, b);
    }
}

/// The word before a picked unit's contact label, 0 for none; friendly is set for a unit of the side.
int32_t pickedUnitWord(Unit& picked, const Unit& unit, bool& friendly) {
    // Stays false for a unit out of action even if it belongs to the side, so the read-out does
    // not stop early for it as it does for an active friendly unit.
    friendly = false;
    if (picked.active == 0) {
        return picked.isAbandoned() ? kTextAbandoned : picked.isEquipment() ? kTextKnockedOut : kTextEliminated;
    }
    if (picked.category == kCategoryFortification) {
        return 0;
    }
    friendly = picked.sideNumber() == unit.sideNumber();
    return friendly ? kTextFriendly : kTextEnemy;
}

void appendPercent(PString& text, float fraction) {
    // Rounds to the nearest whole percent: 0.456 becomes 46.
    text.appendNumber(static_cast<int32_t>(std::lround(fraction * 100.0f)));
    text.appendResource(kTextPercent);
}

/// The lines of the read-out against a picked unit that is seen: hit and kill chances against armour, or
/// the exposure, cover and firepower against infantry.
void describeSeenUnit(const Overlay& o, Unit& t, Unit& p, float range, int32_t x, int32_t y, uint8_t c) {
    const bool immobile = p.immobilized != 0;
    // This label concerns the selected unit and stands at that unit's own place on the screen, not
    // in the read-out. It needs an active opponent with an antitank weapon to which the unit is
    // hull down.
    if (t.isArmored(2) && p.active != 0 && p.hasAntitankWeapon() && t.isHullDownTo(p)) {
        int32_t sx = 0, sy = 0;
        if (o.project(t.x, t.y, t.centreHeight(), sx, sy)) {
            o.text(sx, sy, kTextHullDown, 220, 255, c);
        }
    }
    PString127 line;
    // The category test is also what allows the cast to `Vehicle` for the hit chance below.
    if (p.isArmored(0) && p.category == kCategoryVehicle) {
        const int32_t ammo = t.hasAntitankWeapon() ? t.chooseAmmunition(&p) : kNoMainGunRound;
        // Without a suitable round there is neither a hit chance nor a kill rating to show, so the
        // armour lines are left out altogether.
        if (ammo == kNoMainGunRound) {
            return;
        }
        if (p.active != 0) {
            t.killRating(&line, ammo, p);
            // Row 3 is where `describeTargetLine` writes that a unit is immobilized, so for such a
            // unit the rating and the hull-down line move one row down, to 4 and 5.
            o.text(x, y + (immobile ? 4 : 3) * kLine, line, 220, 255, c);
            if (p.isHullDownTo(t)) {
                o.text(x, y + (immobile ? 5 : 4) * kLine, kTextHullDown, 220, 255, c);
            }
        }
        line.loadResource(kTextHitChance);
        appendPercent(line, t.hitChance(ammo, 0, static_cast<Vehicle&>(p), false));
        o.text(x, y + 2 * kLine, line, 220, 255, c);
    } else if (p.category == kCategoryInfantry && !p.isRiding(0)) {
        line.loadResource(kTextIn);
        p.describeTerrainUnder(line);
        // Moves from row 3 to row 5 for an immobilized unit, past row 4, which the firepower line
        // may take.
        o.text(x, y + (immobile ? 5 : 3) * kLine, line, 220, 255, c);
        if (t.category == kCategoryInfantry && t.mainWeaponIndex() == kNoWeapon) {
            line.loadResource(kTextFirepower);
            line.appendNumber(static_cast<int32_t>(std::lround(t.firepower(range, nullptr, false, true))));
            o.text(x, y + 4 * kLine, line, 220, 255, c);
        }
        line.loadResource(kTextExposure);
        appendPercent(line, p.exposure(t.x, t.y, t.centreHeight(), 0, false, false, kWeaponNone));
        o.text(x, y + 2 * kLine, line, 220, 255, c);
    }
}

}  // namespace

void drawViewText(int32_t x, int32_t y, const PString& text, int32_t font, uint8_t red, uint8_t green,
                  uint8_t blue) {
    if (SceneDrawingHook* hook = mapServices().sceneDrawing) {
        hook->drawViewText(x, y, text, font, red, green, blue);
    }
}

void drawPlotOverlay(bool withPreview) {
    Overlay o;
    if (!Overlay::take(o)) {
        return;
    }
    const BattleScreenState& s = o.state();
    const float height = o.groundAt(s.groundX, s.groundY);
    if (withPreview) {
        // The preview runs to the ground point even when a unit is picked; only the label below
        // moves to the picked unit.
        o.unit->drawPlotPreview(s.groundX, s.groundY, height, s.pendingMoveCommand);
    }
    PString63 label;
    if (Unit* picked = s.pickedUnit) {
        label.loadResource(kTextEmbark);
        labelOver(o, picked->x, picked->y, picked->centreHeight(), label, 130, 255, 255);
    } else {
        o.unit->describeTerrainAt(label, s.groundX, s.groundY, false);
        labelOver(o, s.groundX, s.groundY, height, label, 130, 255, 255);
    }
}

void drawSetupOverlay(bool move) {
    Overlay o;
    if (!Overlay::take(o)) {
        return;
    }
    const BattleScreenState& s = o.state();
    // Turning and flag picking both arrive with `move` false, so the shell's order mode tells them
    // apart.
    const bool flag = battleShell().orderMode() == kOrderPickFlag;
    // A picked unit counts only for a move, where it replaces the ground point as the ribbon's
    // end; turning and flag picking keep the point under the cursor.
    Unit* picked = move ? s.pickedUnit : nullptr;
    float ex = s.groundX, ey = s.groundY, ez = o.groundAt(s.groundX, s.groundY);
    if (picked != nullptr) {
        ex = picked->x;
        ey = picked->y;
        ez = picked->centreHeight();
    }
    if (move) {
        // Only a picked vehicle is passed as transport. Another picked unit still supplies the
        // position that is tested.
        Unit* transport = picked != nullptr && picked->category == kCategoryVehicle ? picked : nullptr;
        o.hook->setLineStyle(o.unit->canSetupAt(ex, ey, transport) ? kSetupAllowedStyle : kSetupRefusedStyle);
    } else {
        o.hook->setLineStyle(flag ? kFlagStyle : kSetupTurnStyle);
    }
    o.ribbonFromAnchor(ex, ey, ez, false);
    PString63 label;
    if (!move) {
        label.loadResource(flag ? kTextFlagBase : kTextRotate);
    } else if (picked != nullptr) {
        label.loadResource(kTextEmbark);
    } else {
        o.unit->describeTerrainAt(label, s.groundX, s.groundY, false);
    }
    labelOver(o, ex, ey, ez, label, 255, 255, 255);
}

void describeTargetLine(bool targeting) {
    Overlay o;
    if (!Overlay::take(o)) {
        return;
    }
    Unit& t = *o.unit;
    const BattleScreenState& s = o.state();
    Unit* p = s.pickedUnit;
    const float gx = s.groundX, gy = s.groundY;
    float tx = gx, ty = gy, tz = o.groundAt(gx, gy);
    // With a unit picked, the line runs to its apparent position rather than to the ground under
    // the cursor. The ground point is kept in gx and gy for the area fire and terrain questions.
    if (p != nullptr) {
        p->apparentPosition(tx, ty, &tz);
    }
    // The trace fills these in: v is above 0 for a clear sight line, and (bx, by, bz) is where a
    // blocked one is split. That point starts at the unit's own centre.
    float v = 0.0f, traced = 0.0f, bx = t.x, by = t.y, bz = t.centreHeight();
    if (!o.map->traceLineOfSight(false, true, false, t.x, t.y, t.centreHeight(), tx, ty, tz, v, traced, &bx, &by,
                                 &bz)) {
        return;
    }
    const float range = p != nullptr ? t.distanceTo(*p) : traced;
    // The ribbon: what the unit can do at the point, or the blocked and clear parts of the sight line.
    const bool adjustFire = targeting && t.isArtillerySpotter() && t.canAreaFireAt(gx, gy);
    // The first matching case sets the look: the unit's own ambush mode, then a picked marker it
    // cannot cover, then a spotter, then plain engagement. Outside targeting only the last two
    // branches can apply, so a sight check shows whether the unit can engage there.
    if (v > 0.0f) {
        if (targeting && t.ambushMode != 0) {
            o.hook->setLineStyle(t.canPlaceAmbushMarker(gx, gy) ? kAmbushAllowedStyle : kAmbushRefusedStyle);
        } else if (targeting && p != nullptr && isAmbushMarker(*p) && !t.canCoverAmbushMarker(*p)) {
            o.hook->setLineStyle(kAmbushRefusedStyle);
        } else if (targeting && t.isArtillerySpotter()) {
            if (adjustFire) {
                o.hook->setLineStyle(kSpotterCanFireStyle);
            } else if (o.map->targetReferencePointNear(tx, ty, t.sideNumber())) {
                o.hook->setLineColour(0.0f, 1.0f, 1.0f);
            } else {
                o.hook->setLineStyle(kSpotterCannotFireStyle);
            }
        } else if (t.canEngageAt(gx, gy)) {
            // The colour grows brighter with v: 0.5 gives a half-bright blue-green, 1 a full one.
            o.hook->setLineColour(0.0f, v, v);
        } else {
            o.hook->setLineStyle(kCannotEngageStyle);
        }
        o.ribbonFromAnchor(tx, ty, tz, true);
    } else {
        o.hook->setLineStyle(kBlockedStyle);
        // A blocked line is drawn in two parts that meet at the block point, one on to the target
        // and one back to the unit's anchor, each in its own style.
        o.hook->drawDrapedLine(bx, by, bz, tx, ty, tz, true);
        o.hook->setLineStyle(kClearPartStyle);
        o.hook->drawDrapedLine(bx, by, bz, s.unitAnchorX, s.unitAnchorY, s.unitAnchorHeight, true);
    }
    // The read-out beside the target point, on the side away from the unit.
    int32_t sx = 0, sy = 0;
    // A target off the screen still has its ribbon, drawn above; only the text is dropped.
    if (!o.project(tx, ty, tz, sx, sy)) {
        return;
    }
    // With the anchor at 300 and the target at 500 the text starts at 540; with the target at 200
    // it starts at 160.
    const int32_t x = sx + (s.anchorX < sx ? kReadOutSide : -kReadOutSide);
    const int32_t y = sy + kReadOutDrop;
    const bool outOfRange = targeting && !t.isWithinReach(range, 0, 1.0f);
    // The blue part of the text colour tells the state: 220 for a sight check, 255 for a target
    // within reach, 0 for one out of reach, which turns the text yellowish.
    const uint8_t c = !targeting ? 220 : outOfRange ? 0 : 255;
    PString127 line;
    if (outOfRange) {
        line.loadResource(kTextOutOfRange);
    } else {
        line.assignNumber(static_cast<int32_t>(std::lround(range)));
        line.appendResource(kTextMetres);
    }
    o.text(x, y, line, 220, 255, c);
    if (p == nullptr) {
        line.assign("");
        t.describeTerrainAt(line, gx, gy, false);
        o.text(x, y + kLine, line, 220, 255, c);
        // Ground target, row 2. A clear sight check needs no word. While targeting, a blocked line
        // counts as blocked only if the unit cannot fire at the point anyway; otherwise smoke
        // comes before adjusted fire and that before area fire.
        if (v <= 0.0f || targeting) {
            const bool blocked = v <= 0.0f && !(targeting && t.canFireAtPoint(gx, gy));
            const int32_t word = blocked            ? kTextSightBlocked
                                 : s.smokeFlag != 0 ? kTextSmoke
                                 : adjustFire       ? kTextAdjustFire
                                                    : kTextAreaFire;
            o.text(x, y + 2 * kLine, word, 220, 255, c);
        }
        return;
    }
    bool friendly = false;
    const int32_t word = pickedUnitWord(*p, t, friendly);
    line.assign("");
    if (word != 0) {
        line.loadResource(word);
    }
    line.appendChar(' ');
    p->contactLabel(line, 0);
    o.text(x, y + kLine, line, 220, 255, c);
    // For an active friendly unit in clear sight the name is enough. If the line is blocked, the
    // read-out goes on and says so.
    if (v > 0.0f && friendly) {
        return;
    }
    // Row 2 holds one thing: the block, the smoke order, or the details of a unit spotted at level
    // 2 or more. A unit spotted less well gets no further details.
    if (v <= 0.0f) {
        o.text(x, y + 2 * kLine, kTextSightBlocked, 220, 255, c);
    } else if (targeting && s.smokeFlag != 0) {
        o.text(x, y + 2 * kLine, kTextSmoke, 220, 255, c);
    } else if (p->spottedLevel >= 2 && p->isSpotted()) {
        describeSeenUnit(o, t, *p, range, x, y, c);
    }
    // The category is tested first, so the cast is made only on a vehicle.
    const bool pillbox = p->category == kCategoryVehicle && static_cast<Vehicle*>(p)->isPillbox();
    // Stands outside the choice above, so it also appears with a blocked line or a smoke order. It
    // needs spotting level 4 and leaves out pillboxes.
    if (p->active != 0 && p->immobilized != 0 && p->spottedLevel == 4 && !pillbox) {
        o.text(x, y + 3 * kLine, kTextImmobilized, 220, 255, c);
    }
}

void drawOrderModeOverlay(int32_t mode) {
    switch (mode) {
        case kOrderLineOfSight:
        case kOrderTarget:
            // Modes that share a drawer differ only in the flag passed: the sight check is the
            // target line without the targeting parts, and dragging a waypoint is plotting without
            // the preview. Modes not listed draw nothing.
            describeTargetLine(mode == kOrderTarget);
            break;
        case kOrderPlotMove:
        case kOrderDragWaypoint:
            drawPlotOverlay(mode == kOrderPlotMove);
            break;
        case kOrderSetupMove:
        case kOrderSetupRotate:
        case kOrderPickFlag:
            drawSetupOverlay(mode == kOrderSetupMove);
            break;
        default:
            break;
    }
}
