/*
 * Animates and draws flames on burning tiles and smoke over tiles, vehicles and clouds. The flame
 * pass advances one program-wide picture position, binds that picture and then visits the fire
 * grid, choosing wall sheets, ground sheets or a flat patch by tile and viewpoint. The smoke pass
 * first ages the emitters stored in the map's scene, then draws columns that only read them, so
 * many columns can share one emitter. Both passes change renderer state such as culling, clipping
 * or alpha and put it back when done.
 */
#include "scene/FireAndSmoke.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/SmokeCloud.h"
#include "map/Structure.h"
#include "units/Vehicle.h"

namespace {

// Positions wrap at this count, so flameTextures needs a picture at each index below it.
constexpr int32_t kFlameFrames = 18;
// From this viewpoint level up, fire is drawn as flat patches and smoke is tilted towards the eye.
constexpr int32_t kFirstTopDownLevel = 4;
// Serves as the u of a sheet's outer edge as well as the v of its top, which keeps both just short
// of 1.
constexpr float kTopV = 0.988f;
constexpr float kFootV = 0.25f;

/// The back faces of flames and smoke show: culling off while they draw, as found after.
class BothSides {
public:
    // The old culling value is read in the initialiser list, before the body switches culling off;
    // the destructor then restores it on whichever path leaves the scope.
    explicit BothSides(Drawing3D& drawing) : drawing_(drawing), culling_(drawing.backFaceCulling()) {
        drawing_.setBackFaceCulling(false);
    }
    ~BothSides() { drawing_.setBackFaceCulling(culling_); }
    BothSides(const BothSides&) = delete;
    BothSides& operator=(const BothSides&) = delete;

private:
    Drawing3D& drawing_;
    bool culling_;
};

/// Every burning tile, x from the last down and within it y from the last down, with its fire value.
template <typename Visit>
void forEachBurningTile(const Battlefield& map, Visit visit) {
    const Grid2D& fires = map.live.fireGrid;
    int32_t rows = 0, columns = 0;
    fires.dimensions(rows, columns);
    // The grid's rows run along x and its columns along y, so a grid with no cells gives no
    // visits.
    for (int32_t x = rows - 1; x >= 0; --x) {
        for (int32_t y = columns - 1; y >= 0; --y) {
            const uint8_t value = *fires.cell(x, y);
            if (value != 0) {
                visit(x, y, value);
            }
        }
    }
}

/// A point a little outward of a wall: away from the tile centre by 0.5 m on each axis.
float outward(float v) {
    // For example, -3 becomes -3.5 and 3 becomes 3.5; exactly 0 counts as positive and becomes
    // 0.5.
    return v < 0.0f ? v - 0.5f : v + 0.5f;
}

// Expects the matrix to stand at the tile centre with z unshifted: corners are relative to (cx,
// cy), while heights are absolute ground elevations. Each particle gives two quads that meet at
// its midpoint, where u is 0, so the second half mirrors the first.
void drawGroundFlames(const Battlefield& map, Drawing3D& d, float cx, float cy, int32_t layout) {
    for (int32_t k = kFlamesPerLayout - 1; k >= 0; --k) {
        const FlameParticle& f = map.scene.flameLayouts[static_cast<size_t>(layout * kFlamesPerLayout + k)];
        const float x0 = f.offsets[0], y0 = f.offsets[1], x1 = f.offsets[2], y1 = f.offsets[3];
        const float mx = 0.5f * (x0 + x1), my = 0.5f * (y0 + y1);
        const float t = (drawingRandomScaled(0.4f) + 0.8f) * f.height;
        // Each end takes its own ground height, so on a slope the outer feet of the sheet follow
        // the terrain.
        const float h0 = map.groundElevationAt(cx + x0, cy + y0);
        const float h1 = map.groundElevationAt(cx + x1, cy + y1);
        d.drawTexturedQuad(x0, y0, h0, kTopV, kFootV, x0, y0, h0 + t, kTopV, kTopV, mx, my, h0 + t, 0, kTopV, mx, my, h0, 0, 0);
        d.drawTexturedQuad(x1, y1, h1, kTopV, kFootV, x1, y1, h1 + t, kTopV, kTopV, mx, my, h1 + t, 0, kTopV, mx, my, h1, 0, 0);
    }
}

// Sets flames against the four sides of the building. The foot of a sheet lies on the wall line
// and its top leans outward. A fire value of 2 doubles both the height where the flames start and
// their length.
void drawWallFlames(const Battlefield& map, Drawing3D& d, float cx, float cy, int32_t layout, uint8_t value,
                    const Structure& structure) {
    const float ground = map.groundElevationAt(cx, cy);
    const float f2 = value == 2 ? 2.0f : 1.0f;
    for (int32_t k = kFlamesPerLayout - 1; k >= 0; --k) {
        const FlameParticle& f = map.scene.flameLayouts[static_cast<size_t>(layout * kFlamesPerLayout + k)];
        // The remainder picks one of four sides, and the next corner wraps round, so side 3 runs
        // from corner 3 back to corner 0.
        const size_t side = f.kind % 4u;
        const GroundPoint& a = structure.footprint[side];
        const GroundPoint& b = structure.footprint[(side + 1) % 4];
        const float ax = a.x - cx, ay = a.y - cy, bx = b.x - cx, by = b.y - cy;
        // Turns an offset into a fraction of the wall's length: -10 gives 0, 4 gives 0.7 and 10
        // gives 1.
        const float u0 = f.offsets[0] * 0.05f + 0.5f, u1 = f.offsets[1] * 0.05f + 0.5f;
        const float px = ax + u0 * (bx - ax), py = ay + u0 * (by - ay);
        const float qx = ax + u1 * (bx - ax), qy = ay + u1 * (by - ay);
        const float pox = outward(px), poy = outward(py), qox = outward(qx), qoy = outward(qy);
        const float mx = 0.5f * (px + qx), my = 0.5f * (py + qy);
        const float mox = 0.5f * (pox + qox), moy = 0.5f * (poy + qoy);
        const float base = ground + f2 * f.size;
        const float top = base + (drawingRandomScaled(0.4f) + 0.8f) * f2 * (f.height + 0.5f);
        d.drawTexturedQuad(px, py, base, kTopV, kFootV, pox, poy, top, kTopV, kTopV, mox, moy, top, 0, kTopV, mx, my, base, 0, 0);
        d.drawTexturedQuad(qx, qy, base, kTopV, kFootV, qox, qoy, top, kTopV, kTopV, mox, moy, top, 0, kTopV, mx, my, base, 0, 0);
    }
}

}  // namespace

float& flameFrame() {
    static float frame = 0.0f;
    return frame;
}

void bindCurrentFlameTexture(const Battlefield& map, Drawing3D& drawing) {
    // With no current picture the texture bound before stays in use.
    if (const MapTexture* flame = map.scene.pictures.currentFlameTexture) {
        drawing.setTextureHandle(flame);
    }
}

void advanceFlames(Battlefield& map, Drawing3D& drawing, float framesPerSecond) {
    // A rate of 1 or less counts as 1, so the division cannot meet zero and a step is at most 9.3
    // pictures.
    const float f = framesPerSecond > 1.0f ? framesPerSecond : 1.0f;
    float& frame = flameFrame();
    // At 30 frames a second the step is 0.3 + 0.3 = 0.6, or 18 pictures a second; at 60 it is
    // 0.45, or 27 a second. The fixed part makes the flames run faster at higher rates.
    frame += 9.0f / f + 0.3f;
    while (frame >= static_cast<float>(kFlameFrames)) {
        frame -= static_cast<float>(kFlameFrames);
    }
    // A frame rate that is not a number leaves a position no picture has: the first stands in.
    const auto picture = frame >= 0.0f && frame < static_cast<float>(kFlameFrames) ? static_cast<size_t>(frame) : 0u;
    if (!(frame >= 0.0f && frame < static_cast<float>(kFlameFrames))) {
        frame = 0.0f;
    }
    // The choice is kept in the scene so that bindCurrentFlameTexture can bind the same picture
    // again after other textures have been used.
    map.scene.pictures.currentFlameTexture = map.scene.pictures.flameTextures[picture];
    bindCurrentFlameTexture(map, drawing);
}

void drawFlames(Battlefield& map, Drawing3D& drawing, float framesPerSecond) {
    // Must come before the tiles: it binds the flame texture, and neither the sheets nor
    // drawFlamePatch bind one themselves.
    advanceFlames(map, drawing, framesPerSecond);
    const int32_t level = map.viewpointLevel();
    forEachBurningTile(map, [&](int32_t x, int32_t y, uint8_t value) {
        const int32_t code = map.blockViewOfTile(x, y);
        if (code == kBlockOutOfView) {
            return;
        }
        // A block wholly in view needs no clipping.
        const bool unclipped = code == kBlockWhollyInView && !drawing.picking();
        // The setting is saved for each tile and restored after it, so the next tile, which may
        // cross the edge of the view, is clipped as the caller wanted.
        const bool clipping = drawing.clippingToView();
        if (unclipped) {
            drawing.setClippingToView(false);
        }
        const float cx = (static_cast<float>(x) + 0.5f) * kTileMetres;
        const float cy = (static_cast<float>(y) + 0.5f) * kTileMetres;
        if (level >= kFirstTopDownLevel) {
            // Half size, height and top factor by fire value. The flat patch floats at height
            // times factor above the highest corner: 2.5 for value 1, 10.8 for value 2 and 0.5 for
            // the rest.
            const float a = value == 1 ? 6.5f : value == 2 ? 13.0f : 10.0f;
            const float h = value == 1 ? 5.0f : value == 2 ? 12.0f : 5.0f;
            const float e = value == 1 ? 0.5f : value == 2 ? 0.9f : 0.1f;
            drawFlamePatch(map, drawing, cx, cy, a, h, e, false);
        } else {
            const BothSides bothSides(drawing);
            drawing.pushMatrix();
            drawing.translate(cx, cy, 0.0f);
            // Depends on the tile alone, so a tile keeps its arrangement from frame to frame. Tile
            // (2, 3) gives 2 + 3 + 6 = 11, then the remainder.
            const int32_t layout = (x + y + x * y) % kFlameLayouts;
            const Structure* structure = map.structureAtTile(x, y);
            // A collapsed building, an empty tile or another fire value burns on the ground
            // instead.
            if ((value == 1 || value == 2) && structure != nullptr && structure->collapsed == 0) {
                drawWallFlames(map, drawing, cx, cy, layout, value, *structure);
            } else {
                drawGroundFlames(map, drawing, cx, cy, layout);
            }
            drawing.popMatrix();
        }
        if (unclipped) {
            drawing.setClippingToView(clipping);
        }
    });
}

void drawFlamePatch(const Battlefield& map, Drawing3D& d, float x, float y, float a, float h, float e, bool inFrame) {
    const bool fromAbove = map.viewpointLevel() >= kFirstTopDownLevel;
    // Half width of the upper edge, a little narrower than the foot. From low viewpoints it is
    // redrawn at random for each call, which makes the flames flicker; from above it stays steady.
    float g = 0.95f * a;
    if (!fromAbove) {
        g *= 0.925f + drawingRandomScaled(0.15f);
    }
    const float m = (a + g) * 0.48f;
    const float corners[4] = {map.groundElevationAt(x - a, y - a), map.groundElevationAt(x + a, y - a),
                              map.groundElevationAt(x - a, y + a), map.groundElevationAt(x + a, y + a)};
    // The foot starts at the lowest corner and the top is measured from the highest, so sloping
    // ground neither leaves a gap below nor swallows the flames.
    const float lo = *std::min_element(corners, corners + 4);
    const float hi = *std::max_element(corners, corners + 4);
    float base = lo;
    float topRef = hi;
    if (inFrame) {
        // In a vehicle's frame the heights are relative, so only the difference between the
        // corners is kept. The caller owns the matrix here, and none is pushed or popped.
        base = 0.0f;
        topRef = hi - lo;
    } else {
        d.pushMatrix();
        d.translate(x, y, 0.0f);
    }
    if (fromAbove) {
        const float z = h * e + topRef;
        // The two halves overlap by 0.01 on either side of the middle line, so no seam shows
        // between them.
        d.drawTexturedQuad(-m, -0.01f, z, 0, 0, -m, m, z, 0, kTopV, m, m, z, 1, kTopV, m, -0.01f, z, 1, 0);
        d.drawTexturedQuad(-m, -m, z, 0, kTopV, -m, 0.01f, z, 0, 0, m, 0.01f, z, -1, 0, m, -m, z, -1, kTopV);
    } else {
        const float tall = (0.9f + drawingRandomScaled(0.2f)) * h;
        if (inFrame) {
            base += 0.2f * tall;
        }
        const float top = tall + topRef;
        // One upright panel with its foot at base and its upper edge at top. A sign of -1 runs u
        // from 0 to -1, which mirrors the picture.
        const auto quad = [&](float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float sign) {
            d.drawTexturedQuad(x0, y0, base, 0, 0, x1, y1, top, 0.2f * sign, kTopV, x2, y2, top, 0.8f * sign, kTopV, x3,
                               y3, base, sign, 0);
        };
        // Each side of the square is two panels that meet at its middle: these four cover one half
        // of each side, the four after them the mirrored other half.
        quad(0, -a, 0, -g, g, -g, a, -a, 1);
        quad(a, 0, g, 0, g, g, a, a, 1);
        quad(0, a, 0, g, -g, g, -a, a, 1);
        quad(-a, 0, -g, 0, -g, -g, -a, -a, 1);
        quad(-a, -a, -g, -g, 0, -g, 0, -a, -1);
        quad(a, -a, g, -g, g, 0, a, 0, -1);
        quad(a, a, g, g, 0, g, 0, a, -1);
        quad(-a, a, -g, g, -g, 0, -a, 0, -1);
    }
    if (!inFrame) {
        d.popMatrix();
    }
}

void drawFireAndSmoke(Battlefield& map, Drawing3D& drawing, const Battle* battle, int32_t frameMs, int32_t smokeGraphics) {
    const BothSides bothSides(drawing);
    // A long frame drifts the puffs by a second's worth at most; the timer takes all of it.
    const float s = std::min(static_cast<float>(frameMs) * 0.001f, 1.0f);
    for (SmokeEmitter& emitter : map.scene.smokeEmitters) {
        for (int32_t k = 0; k < kSmokePuffs; ++k) {
            auto& pair = emitter.puffPairs[static_cast<size_t>(k)];
            pair[0] += (drawingRandomScaled(4.0f) - 2.0f) * s;
            pair[1] += (drawingRandomScaled(4.0f) - 2.0f) * s;
            // Young puffs turn fastest: the factor is 12 for puff 0 and 6.5 for puff 6, so their
            // turn rates reach about 48 and 26 degrees a second.
            emitter.puffValues[static_cast<size_t>(k)] +=
                (drawingRandomScaled(8.0f) - 4.0f) * (12.0f - 11.0f * static_cast<float>(k) / 12.0f) * s;
        }
        emitter.timer += frameMs;
        if (emitter.timer > 1000) {
            // Runs from the oldest down, so each puff takes its neighbour's value before that is
            // overwritten. Only one shift happens per frame: a timer of 2500 shifts once and keeps
            // 500.
            for (size_t k = kSmokePuffs - 1; k > 0; --k) {
                emitter.puffPairs[k] = emitter.puffPairs[k - 1];
                emitter.puffValues[k] = emitter.puffValues[k - 1];
            }
            emitter.puffPairs[0] = {drawingRandomScaled(1.0f) - 0.5f, -drawingRandomScaled(1.0f)};
            emitter.puffValues[0] = drawingRandomScaled(360.0f);
            emitter.timer %= 1000;
        }
    }
    forEachBurningTile(map, [&](int32_t x, int32_t y, uint8_t value) {
        if (map.blockViewOfTile(x, y) == kBlockOutOfView) {
            return;
        }
        drawSmokeColumn(map, drawing, -1, (static_cast<float>(x) + 0.5f) * kTileMetres,
                        (static_cast<float>(y) + 0.5f) * kTileMetres, value == 1 ? 4.0f : 8.0f, false, true, smokeGraphics);
    });
    if (battle != nullptr) {
        for (int32_t n = 0; n < battle->units.count(); ++n) {
            Unit* unit = battle->units.get<Unit>(n);
            if (unit->category == kCategoryVehicle && static_cast<const Vehicle*>(unit)->burning != 0) {
                // The unit's index names the emitter, so a moving vehicle keeps one set of puffs;
                // an emitter chosen by position would change as it drives.
                drawSmokeColumn(map, drawing, n, unit->x, unit->y, static_cast<const Vehicle*>(unit)->visibility, false,
                                true, smokeGraphics);
            }
        }
    }
    if (const PointerList* clouds = map.live.smokeClouds.get()) {
        for (int32_t i = 0; i < clouds->count(); ++i) {
            const SmokeCloud& cloud = *clouds->get<SmokeCloud>(i);
            drawSmokeColumn(map, drawing, -1, cloud.x, cloud.y, cloud.radius, true, false, smokeGraphics);
        }
    }
    if (smokeGraphics == kSmokeHighQuality) {
        // Puffs leave their own alpha set at high quality; without this, later drawing would be
        // translucent.
        drawing.setAlpha(1.0f);
    }
}

void drawSmokeColumn(Battlefield& map, Drawing3D& d, int32_t emitter, float x, float y, float size, bool groundSmoke,
                     bool fireSmoke, int32_t smokeGraphics) {
    // A received size of none or below has no column (and no root).
    if (!(size > 0.0f) || !(x > 0.0f && x < map.widthMetres && y > 0.0f && y < map.heightMetres)) {
        return;
    }
    if (map.blockViewOfTile(static_cast<int32_t>(x / kTileMetres), static_cast<int32_t>(y / kTileMetres)) == kBlockOutOfView) {
        return;
    }
    // A point always maps to the same emitter while it stays put: (10, 20) gives 200 + 30 = 230,
    // and with 13 emitters the remainder is 9.
    int32_t e = emitter >= 0 ? emitter : static_cast<int32_t>(x * y + x + y);
    e %= kSmokeEmitters;
    const SmokeEmitter& source = map.scene.smokeEmitters[static_cast<size_t>(e)];
    if (const MapTexture* texture = map.scene.pictures.smokeTextures[fireSmoke ? 1 : 0]) {
        d.setTextureHandle(texture);
    }
    const int32_t level = map.viewpointLevel();
    const bool fromAbove = level >= kFirstTopDownLevel;
    const float bearing = fromAbove ? 0.0f : headingTo(map.scene.eyeX - x, map.scene.eyeY - y);
    d.pushMatrix();
    d.translate(x, y, map.groundElevationAt(x, y));
    const float rise = std::sqrt(size) * 16.6f * (fireSmoke ? 1.0f : 0.5f);
    const bool high = smokeGraphics == kSmokeHighQuality;
    // Fire smoke has 12 puffs and other smoke 6, halved below high quality. The growth of 2 lets
    // the shorter column's puffs reach the same width by half the age.
    const int32_t n = (fireSmoke ? 12 : 6) / (high ? 1 : 2);
    const float growth = fireSmoke ? 1.0f : 2.0f;
    for (int32_t k = n - 1; k >= 0; --k) {
        const auto& pair = source.puffPairs[static_cast<size_t>(k)];
        // The lower quality's oldest puff stands still between the shifts.
        const bool still = !high && k == n - 1;
        // Age as a fraction of twelve seconds. Puff 3 with the timer at 500 is 3.5 / 12, about
        // 0.29; when the shift makes it puff 4 the timer has wrapped, so its age runs on without a
        // jump.
        const float t = ((still ? 0.0f : static_cast<float>(source.timer) / 1000.0f) + static_cast<float>(k)) / 12.0f;
        const float w = (t * 0.85f * growth + 0.15f) * 2.0f * size;
        const float z = t * rise + (groundSmoke ? -1.0f : 2.0f);
        const float drift = fromAbove ? -5.0f * t : 5.0f * t;
        if (high) {
            // Fire smoke fades from 0.9 to nothing at age 1, other smoke from 0.6 to nothing at
            // age 0.5, the ages at which their last puffs drop out.
            d.setAlpha(fireSmoke ? 0.9f - 0.9f * t : 0.6f - 1.2f * t);
        }
        d.pushMatrix();
        if (fromAbove) {
            d.translate(0.0f, 0.0f, 8.0f);
            d.rotateX(-55.0f);
        } else {
            d.rotateZ(bearing + 90.0f);
        }
        // The stretch stands outside the spin, so a puff stays taller than wide while its picture
        // turns.
        d.translate(pair[0] * 0.3f * size, 0.0f, pair[1] * 0.25f * size + z);
        d.scale(1.0f, 1.0f, 1.4f);
        d.rotateY(source.puffValues[static_cast<size_t>(k)]);
        d.drawTexturedQuad(-w, drift, -w, 0, 0, -w, drift, w, 0, 1, w, drift, w, 1, 1, w, drift, -w, 1, 0);
        d.popMatrix();
    }
    d.popMatrix();
}
