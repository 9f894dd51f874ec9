/*
 * Decides which setup-zone borders, victory flags and landmark names the viewer gets to see and
 * draws them with the drawing passed in. The zone pass walks the tiles and stands a fence on a
 * tile's side wherever the neighbour's zone byte differs. The flag pass works out the defending
 * side once, picks a cloth for each flag from it, and places post and cloth under a pushed matrix.
 * The label pass projects a tile's centre to the screen and writes text there in view pixels. All
 * three passes skip what the map's block codes call out of view, so those codes have to be current
 * before any of them runs.
 */
#include "scene/MapOverlays.h"

#include <algorithm>
#include <cmath>

#include "app/View.h"
#include "app/toolkit/Drawing3D.h"
#include "battle/Battle.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/Landmark.h"
#include "map/MapGeometry.h"
#include "map/MapBattleServices.h"
#include "map/TerrainKind.h"
#include "units/UnitServices.h"
#include "scene/ViewScale.h"

namespace {

// From this level up the camera's tilt table reads 89.9 degrees, almost straight down. Flags are
// then laid flat instead of being turned to the eye, and every fence drawn gets its cap.
constexpr int32_t kFirstTopDownLevel = 4;
constexpr float kFenceHeight = 0.8f;
constexpr float kFenceInset = 2.0f;
constexpr float kCapScale = 0.04f;
constexpr int32_t kNeutralCloth = 6;
constexpr int32_t kInactiveCloth = 7;
constexpr int32_t kLastNationCloth = 5;
constexpr int32_t kLabelFont = 2;

int32_t zoneOf(const Battlefield& map, int32_t i, int32_t j) {
    const MapTile* tile = map.tileAt(i, j);
    return tile != nullptr ? tile->zone : -1;  // outside the map: a border to any zone
}

}  // namespace

std::array<float, 3> zoneColour(int32_t zone, bool snow) {
    switch (zone) {
        case 1: return {1.0f, 0.0f, 0.0f};
        case 2: return snow ? std::array<float, 3>{0.9f, 0.87f, 0.9f} : std::array<float, 3>{1.0f, 1.0f, 1.0f};
        case 3: return {0.0f, 0.0f, 1.0f};
        case 4: return {0.0f, 1.0f, 0.0f};
        case 5: return {0.0f, 0.0f, 0.0f};
        default: return {1.0f, 0.6f, 0.0f};
    }
}

// Zone 0 is refused before the editor is asked about, so even the editor shows no fence for it. A
// viewing side other than 0 or 1 sees no zone unless the editor is open. Zone 2, for example, is
// shown to side 1 and hidden from side 0.
bool zoneShown(int32_t zone, int32_t viewingSide, bool editorOpen) {
    if (zone == 0) {
        return false;
    }
    return editorOpen || (viewingSide == 0 && zone > 3) || (viewingSide == 1 && zone >= 1 && zone <= 3);
}

void drawZoneFence(const Battlefield& map, Drawing3D& d, bool cap, float x1, float y1, float x2, float y2) {
    // Each end takes its own ground height, and the quad runs straight between them without
    // following the ground along the way.
    const float e1 = map.groundElevationAt(x1, y1), e2 = map.groundElevationAt(x2, y2);
    d.drawQuad(x1, y1, e1, x1, y1, e1 + kFenceHeight, x2, y2, e2 + kFenceHeight, x2, y2, e2);
    if (cap) {
        const int32_t level = map.viewpointLevel();
        // The cap's width in metres: 0.3 in the ground views, then 0.9 at level 4 and 1.8 at level
        // 7, so that it can still be seen from higher up. It is added to x and y alike, which
        // gives the cap its width whichever axis the fence runs along.
        const float m = level >= kFirstTopDownLevel ? 0.3f * static_cast<float>(level - 1) : 0.3f;
        d.drawQuad(x1, y1, e1 + kFenceHeight, x2, y2, e2 + kFenceHeight, x2 + m, y2 + m, e2 + kFenceHeight, x1 + m,
                   y1 + m, e1 + kFenceHeight);
    }
}

void drawSetupZones(Battlefield& map, Drawing3D& d, const Battle& battle, int32_t screenWidth) {
    if (d.picking()) {
        return;
    }
    const bool editor = unitServices().editorOpen();
    const int32_t viewer = mapBattleServices().viewingSide();
    const bool snow = battle.groundCondition >= 6 && battle.groundCondition <= 8;
    const int32_t level = map.viewpointLevel();
    const bool culling = d.backFaceCulling();
    // A fence is a single quad that may be seen from either side, so culling is off while the
    // fences are drawn. The caller's setting is put back after the loops, and a return added
    // between the two would have to restore it as well.
    d.setBackFaceCulling(false);
    for (int32_t i = map.tilesX - 1; i >= 0; --i) {
        for (int32_t j = map.tilesY - 1; j >= 0; --j) {
            const int32_t zone = zoneOf(map, i, j);
            if (!zoneShown(zone, viewer, editor) || map.blockViewOfTile(i, j) == kBlockOutOfView) {
                continue;
            }
            const std::array<float, 3> colour = zoneColour(zone, snow);
            d.setColour(colour[0], colour[1], colour[2]);
            const float x0 = static_cast<float>(i) * kTileMetres, y0 = static_cast<float>(j) * kTileMetres;
            // Fences stand inside their own tile, so where two shown zones meet their fences are 4
            // m apart and do not overlap. Each one also stops 2 m short of the tile's corners.
            const float lo = kFenceInset, hi = kTileMetres - kFenceInset;
            struct Side {
                int32_t di, dj;
                float ax, ay, bx, by;
            };
            const Side sides[4] = {{1, 0, hi, lo, hi, hi}, {-1, 0, lo, lo, lo, hi}, {0, 1, lo, hi, hi, hi}, {0, -1, lo, lo, hi, lo}};
            // The cap is decided at the first side that borders another zone and reused for the
            // tile's other sides. A tile asks for the view scale at most once, and tiles inside a
            // zone do not ask at all.
            bool decided = false, cap = false;
            for (const Side& s : sides) {
                if (zoneOf(map, i + s.di, j + s.dj) == zone) {
                    continue;
                }
                if (!decided) {
                    decided = true;
                    cap = level >= kFirstTopDownLevel || viewScaleAt(map, screenWidth, x0 + s.ax, y0 + s.ay, 0.0f) > kCapScale;
                }
                drawZoneFence(map, d, cap, x0 + s.ax, y0 + s.ay, x0 + s.bx, y0 + s.by);
            }
        }
    }
    d.setBackFaceCulling(culling);
}

int32_t flagCloth(const VictoryFlag& flag, int32_t viewingSide, int32_t defender, bool battleOver) {
    // A received holder outside the nations shows the neutral cloth.
    const bool known = flag.holderNationality >= 0 && flag.holderNationality <= kLastNationCloth;
    const int32_t held = flag.neutral == 0 && known ? flag.holderNationality : kNeutralCloth;
    // Only the defender, or everyone when there is no attacker or the battle is over, learns which
    // flag is the active one. With a flag held by nation 2 that is not active, the defender gets
    // cloth 7 while the attacker still gets cloth 2.
    const bool seesActive = defender == viewingSide || defender == kNoAttacker || battleOver;
    if (seesActive && flag.oneActiveMode != 0 && flag.active == 0) {
        return kInactiveCloth;
    }
    return held;
}

void drawVictoryFlag(const Battlefield& map, Drawing3D& d, const VictoryFlag& flag, int32_t viewingSide,
                     int32_t defender, bool battleOver, bool inEditor) {
    if (flag.kind != kSmallFlag && flag.kind != kLargeFlag) {
        return;
    }
    // The finite test has to come first, because converting a NaN or an infinity to an integer
    // tile index is undefined.
    if (!(std::isfinite(flag.x) && std::isfinite(flag.y)) ||
        map.blockViewOfTile(static_cast<int32_t>(flag.x / kTileMetres), static_cast<int32_t>(flag.y / kTileMetres)) == kBlockOutOfView) {
        return;
    }
    // Growth by viewpoint level. It falls from 1.6 to 1.3 at level 4, where the flag changes from
    // standing to lying flat.
    constexpr std::array<float, 8> kLevelSizes = {1.0f, 1.0f, 1.25f, 1.6f, 1.3f, 1.85f, 2.8f, 3.7f};
    const int32_t level = map.viewpointLevel();
    const float ground = map.groundElevationAt(flag.x, flag.y);
    // Everything up to the popMatrix at the end builds on this one matrix, so no path between the
    // two may return early.
    d.pushMatrix();
    if (inEditor) {
        d.translate(0.0f, 0.0f, ground);
    } else {
        d.translate(flag.x, flag.y, ground);
    }
    const int32_t kind = map.terrainKindAt(flag.x, flag.y);
    // The lift for these terrain kinds is applied before the scaling below, so it stays 9 m or 3 m
    // however large the flag is drawn.
    if (kind >= 33 && kind <= 35) {
        d.translate(0.0f, 0.0f, 9.0f);
    } else if (kind == 31 || kind == 32) {
        d.translate(0.0f, 0.0f, 3.0f);
    }
    if (flag.kind == kLargeFlag) {
        d.scale(1.75f, 1.75f, 1.75f);
    }
    const float size = kLevelSizes[static_cast<size_t>(std::clamp(level, 0, 7))];
    // This multiplies with the large flag's scale: a large flag at level 7 is drawn 1.75 x 3.7 =
    // 6.475 times its base size.
    if (size > 1.0f) {
        d.scale(size, size, size);
    }
    if (level < kFirstTopDownLevel) {
        // The cloth lies in the local x-z plane, so a quarter turn past the heading to the eye
        // shows it face on. The eye position is the one the camera step stored in the map's scene.
        d.rotateZ(headingTo(map.scene.eyeX - flag.x, map.scene.eyeY - flag.y) + 90.0f);
        if (flag.oneActiveMode != 0) {
            d.setColour(0.8f, 0.5f, 0.0f);
        } else {
            d.setColour(0.7f, 0.7f, 0.7f);
        }
        constexpr float h = 0.12f, top = 7.5f;
        // Five pairs of corners make four sides of two triangles each, with the last pair
        // repeating the first to close the post.
        const float post[30] = {-h, -h, 0, -h, -h, top, h, -h, 0, h, -h, top, h, h, 0,
                                h,  h,  top, -h, h, 0, -h, h, top, -h, -h, 0, -h, -h, top};
        d.drawStrip(true, 8, post);
        d.drawQuad(-h, -h, top, h, -h, top, h, h, top, -h, h, top);
    } else {
        // Seen from above there is no post. The turn about x lays the cloth flat, and the last
        // shift brings its middle, at x 3.73 and z 5.45, to within 0.12 m of the flag's point.
        d.translate(0.0f, 0.0f, 3.6f);
        d.rotateX(-90.0f);
        d.translate(-3.61f, 0.0f, -5.45f);
    }
    const int32_t cloth = flagCloth(flag, viewingSide, defender, battleOver);
    if (const MapTexture* texture = map.scene.pictures.nationTextures[static_cast<size_t>(cloth)]) {
        d.setTextureHandle(texture);
    }
    d.drawTexturedQuad(0.12f, 0, 3.55f, 0, 0, 7.34f, 0, 3.55f, 1, 0, 7.34f, 0, 7.35f, 1, 1, 0.12f, 0, 7.35f, 0, 1);
    d.popMatrix();
}

void drawVictoryFlags(const Battlefield& map, Drawing3D& d, const Battle& battle, int32_t viewingSide) {
    // Attacker 0 makes side 1 the defender and the reverse. Any other value becomes kNoAttacker,
    // with which flagCloth lets both sides see the active flag.
    const int32_t defender = battle.attacker == 0 || battle.attacker == 1 ? 1 - battle.attacker : kNoAttacker;
    for (int32_t i = 0; i < battle.flags.count(); ++i) {
        drawVictoryFlag(map, d, *battle.flags.get<VictoryFlag>(i), viewingSide, defender, battle.isOver(), false);
    }
}

void drawLandmarkLabel(const Battlefield& map, Drawing3D& d, View& view, const Landmark& landmark, bool snow) {
    if (map.blockViewOfTile(landmark.tileX, landmark.tileY) == kBlockOutOfView) {
        return;
    }
    float x = (static_cast<float>(landmark.tileX) + 0.5f) * kTileMetres;
    float y = (static_cast<float>(landmark.tileY) + 0.5f) * kTileMetres;
    const float z = map.surfaceElevationAt(x, y);
    // x and y go in as map metres and come back as screen pixels, so nothing below may use them as
    // map positions.
    if (!d.projectToScreen(x, y, z, false)) {
        return;
    }
    const int32_t width = view.width(), height = view.height();
    // Written as a negated range test so that a NaN also fails it, before the conversion to
    // integers.
    if (!(x >= 0.0f && x < static_cast<float>(width) && y >= 0.0f && y < static_cast<float>(height))) {
        return;
    }
    auto sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
    const char* name = landmark.name.cString();
    // Half the text's width plus a 10 pixel margin. In a view 800 wide, a name 100 wide gives 60,
    // and its middle is held between 60 and 740.
    const int32_t w = view.textWidth(name, kLabelFont) / 2 + 10;
    if (sx < w) {
        sx = w;
    } else if (sx > width - w) {
        sx = width - w;
    }
    if (sy < 10) {
        sy = 10;
    } else if (sy > height - 10) {
        sy = height - 10;
    }
    const uint8_t r = snow ? 255 : 100, g = snow ? 255 : 225, b = snow ? 0 : 255;
    // Black copies set off by a pixel edge the name; the coloured text has to come last to lie on
    // top of them.
    view.drawText(name, sx + 1, sy - 1, 0, kLabelFont, 0, 0, 0);
    view.drawText(name, sx - 1, sy - 1, 0, kLabelFont, 0, 0, 0);
    view.drawText(name, sx - 1, sy + 1, 0, kLabelFont, 0, 0, 0);
    view.drawShadowedText(name, sx, sy, 0, kLabelFont, r, g, b, 0, 0, 0);
}
