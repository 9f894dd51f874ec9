/*
 * Draws what a shot shows in the 3D scene: projectiles or a flame jet between shooter and target,
 * and the flash, flying pieces and smoke puffs of a burst or dust cloud. A TimedEffect copies what
 * it needs from the shot's event; a ParticleCloud rolls its pieces once in spawnParticles, which
 * reads duration, radius, cloudKind and isDust and so has to run after they are set. Both
 * drawAndUpdate methods work out positions from the tick given and do not step them from frame to
 * frame. Helpers that change alpha or culling put them back for whatever is drawn next.
 */
#include "battle/Effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/SceneOptions.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/MapServices.h"
#include "units/BattleEvent.h"
#include "units/ShotEffects.h"
#include "units/Unit.h"

namespace {

// What an effect reads of the scene while it draws: the battle's map, the viewpoint, the eye, the smoke
// option. Without a battle it draws as from the ground in the lower smoke quality.
struct EffectView {
    const Battlefield* map = nullptr;
    int32_t level = 0;
    int32_t viewingSide = 0;
    bool highQualitySmoke = false;
    float eyeX = 0.0f, eyeY = 0.0f, eyeHeight = 0.0f;
};

constexpr int32_t kHighQualitySmoke = 2;
// From this viewpoint level on, the puffs of a cloud are drawn 1.5 m higher.
constexpr int32_t kFirstTopDownLevel = 4;

// Read afresh for each draw, since the viewpoint and eye move between frames. Without a map the
// level and eye keep their zeros.
EffectView effectView() {
    EffectView view;
    const Battle* battle = Battle::instance();
    view.map = battle != nullptr ? battle->battlefield : nullptr;
    if (view.map != nullptr) {
        view.level = view.map->viewpointLevel();
        view.eyeX = view.map->scene.eyeX;
        view.eyeY = view.map->scene.eyeY;
        view.eyeHeight = view.map->scene.eyeHeight;
    }
    view.viewingSide = mapBattleServices().viewingSide();
    view.highQualitySmoke = battleShell().sceneOptions().smokeGraphics() == kHighQualitySmoke;
    return view;
}

float groundAt(const EffectView& view, float x, float y) {
    // Without a map the ground counts as flat at height 0.
    return view.map != nullptr ? view.map->groundElevationAt(x, y) : 0.0f;
}

/// The drawing sequence's uniform number in [0, 1): what the screen alone shows must not move the game's.
float drawingRandomUnit() {
    return drawingRandomScaled(1.0f);
}

void bindTexture(Drawing3D& drawing, const MapTexture* texture) {
    // A null texture leaves the one bound before in use.
    if (texture != nullptr) {
        drawing.setTextureHandle(texture);
    }
}

// --- The projectiles' shapes, x along the flight, y to the side, z up ----------------------------------

/// The square ring of half side s at x = a, and back to its first point.
constexpr std::array<float, 15> ring(float a, float s) {
    // Five points of x, y, z; the fifth repeats the first, so a fan or strip built on them closes
    // without a gap.
    return {a, -s, s, a, s, s, a, s, -s, a, -s, -s, a, -s, s};
}

/// A fan of 4 triangles from the apex round a closed ring.
constexpr std::array<float, 18> fan(float ax, float ay, float az, const std::array<float, 15>& rim) {
    // The apex comes first, then the five rim points: 6 points of 3 floats, hence 18.
    std::array<float, 18> out{ax, ay, az};
    for (size_t i = 0; i < rim.size(); ++i) {
        out[3 + i] = rim[i];
    }
    return out;
}

/// The strip of 8 triangles joining the rings of half side s at x = back and x = front, point by point.
constexpr std::array<float, 30> body(float back, float front, float s) {
    const std::array<float, 15> rear = ring(back, s);
    // The body runs round the ring from its first corner downward: the first, fourth, third, second.
    constexpr std::array<int32_t, 5> order = {0, 3, 2, 1, 0};
    const std::array<float, 15> fore = ring(front, s);
    std::array<float, 30> out{};
    // Each step writes one rear and one front point, 6 floats. Five steps give 10 points, the 8
    // triangles of a closed strip.
    for (size_t k = 0; k < order.size(); ++k) {
        for (size_t c = 0; c < 3; ++c) {
            out[6 * k + c] = rear[3 * static_cast<size_t>(order[k]) + c];
            out[6 * k + 3 + c] = fore[3 * static_cast<size_t>(order[k]) + c];
        }
    }
    return out;
}

constexpr auto kShellNose = fan(3, 0, 0, ring(0, 1));
constexpr auto kShellBody = body(-3, 0, 1);
constexpr auto kChargeFront = fan(2, 0, 0, ring(1, 1));
// Written out because its rim runs the opposite way round from ring(): a back end built by fan()
// would face inward and be lost to back-face culling. The two puff halves are wound opposite to
// each other for the same reason.
constexpr std::array<float, 18> kChargeBack = {-2, 0, 0, -1, -1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1};
constexpr auto kChargeBody = body(-1, 1, 1);
// Starts at x = -1, where the charge's body ends, and runs on behind it.
constexpr auto kHandle = body(-5, -1, 0.4f);
constexpr std::array<float, 18> kPuffTop = {0, 0, 1, 1, -1, 0, -1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
constexpr std::array<float, 18> kPuffBottom = {0, 0, -1, 1, 1, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0};

// Reaches from x = -3 to the tip at 3, with a flat quad closing the rear.
void drawShell(Drawing3D& d) {
    d.drawFan(true, 4, kShellNose.data());
    d.drawStrip(true, 8, kShellBody.data());
    d.drawQuad(-3, 1, -1, -3, 1, 1, -3, -1, 1, -3, -1, -1);
}

void drawCharge(Drawing3D& d) {
    d.drawFan(true, 4, kChargeFront.data());
    d.drawFan(true, 4, kChargeBack.data());
    d.drawStrip(true, 8, kChargeBody.data());
}

// Shares the charge's body but closes it with flat ends instead of pyramids.
void drawBox(Drawing3D& d) {
    d.drawStrip(true, 8, kChargeBody.data());
    d.drawQuad(1, -1, 1, 1, 1, 1, 1, 1, -1, 1, -1, -1);
    d.drawQuad(-1, -1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1);
}

void drawPuff(Drawing3D& d) {
    d.drawFan(true, 4, kPuffTop.data());
    d.drawFan(true, 4, kPuffBottom.data());
}

// --- The kinds ---------------------------------------------------------------------------------------------

/// How a kind's projectiles fly: n of them, spaced F, speed factor E, base size g, arc factor c.
struct KindRow {
    int32_t n;
    // The gap between the starts of successive projectiles, as a share of the duration.
    float spacing;
    float speed;
    float size;
    float arc;        ///< 0 a straight path
    float hideWithin; ///< m², 0 none
};

// Height per tick squared in the arc, close to 4.9 times the square of the 0.025 s tick, half of
// gravity in ticks. A flight of 100 ticks peaks a quarter of 0.00305 * 10000 above the straight
// line, about 7.6 m.
constexpr float kArc = 0.00305f;
constexpr float kBaseSize = 0.2f;

/// The row of a kind; false for a kind no shot makes (13, above 19) and for the flame jet.
bool kindRow(int32_t kind, KindRow& row) {
    switch (kind) {
        case 0: row = {1, 1.0f, 1.0f, kBaseSize, kArc, 10.0f}; return true;
        case 1:
        case 2: row = {1, 1.0f, 1.0f, kBaseSize * 0.7f, kArc, 0.0f}; return true;
        case 3: row = {1, 1.0f, 1.0f, kBaseSize, 0.0f, 0.0f}; return true;
        // Speed 2 means each projectile flies for half the duration. With 120 ticks the four start
        // about 20 ticks apart, and the last one starts near 60 and lands near 120.
        case 4: row = {1, 1.0f, 1.0f, kBaseSize * 0.5f, 0.0f, 0.0f}; return true;
        case 5: row = {4, 0.166666f, 2.0f, kBaseSize, kArc, 10.0f}; return true;
        case 6: row = {1, 1.0f, 1.0f, kBaseSize * 0.7f, 0.01525f, 0.0f}; return true;
        case 7: row = {1, 1.0f, 1.0f, kBaseSize, kArc, 0.0f}; return true;
        case 8: row = {1, 1.0f, 1.0f, 0.075f, kArc, 0.0f}; return true;
        case 9: row = {1, 1.0f, 1.0f, 0.0625f, kArc, 0.0f}; return true;
        case 10: row = {1, 1.0f, 1.0f, 0.075f, kArc, 0.0f}; return true;
        case 12: row = {1, 1.0f, 1.0f, kBaseSize * 0.5f, 0.00915f, 0.0f}; return true;
        case 14: row = {1, 1.0f, 1.0f, 0.0875f, kArc, 7.0f}; return true;
        default: break;
    }
    if (kind >= 15 && kind <= 19) {
        // Kind 15 gives 2 projectiles and kind 19 gives 6, so the divisor below is at least 1. The
        // last one starts after 0.545 of the duration and flies for 1 / 2.2, about 0.455, which
        // lands it at the end; for kind 17 the four are 0.18 apart.
        const int32_t n = kind - 13;
        row = {n, 0.545454f / static_cast<float>(n - 1), 2.2f, 0.0875f, kArc, 7.0f};
        return true;
    }
    return false;
}

constexpr float kHitLift = 1.5f;
// Kind 7 comes straight down on the target from this height.
constexpr float kFallHeight = 600.0f;
constexpr float kAirborneHeight = 50.0f;
constexpr float kSteepTracer = 5.0f;

/// A point of the flight: where projectile h of the way along is, with its heights at both ends.
struct Flight {
    std::array<float, 3> s;  ///< the source
    float zS, zT;            ///< the path's start and end heights
    std::array<float, 3> t;  ///< the target
};

/// The rocket's trail from the air, or its back blast from the ground, as translucent grey puffs.
void drawRocketSmoke(Drawing3D& d, const Flight& f, float h, int32_t duration, bool airborne) {
    const auto ticksSquared = static_cast<float>(duration) * static_cast<float>(duration);
    const auto puff = [&d](float x, float y, float z, float alpha, float jitter, float scale) {
        d.setAlpha(alpha);
        d.pushMatrix();
        // Each random number is drawn in a statement of its own. As arguments of one call their
        // order would be left to the compiler.
        const float jx = (2.0f * drawingRandomUnit() - 1.0f) * jitter;
        const float jy = (2.0f * drawingRandomUnit() - 1.0f) * jitter;
        const float jz = (2.0f * drawingRandomUnit() - 1.0f) * jitter;
        d.translate(x + jx, y + jy, z + jz);
        const auto turnZ = static_cast<float>(drawingRandomBelow(360));
        const auto turnX = static_cast<float>(drawingRandomBelow(360));
        d.rotateZ(turnZ);
        d.rotateX(turnX);
        d.scale(scale, scale, scale);
        drawPuff(d);
        d.popMatrix();
    };
    d.setColour(0.75f, 0.75f, 0.75f);
    if (airborne) {
        // The trail begins a fifth of the way along and ends at the rocket, at most about 50
        // puffs.
        for (float s = 0.2f; s < h; s += 0.016f) {
            // Uses the projectile's own arc, so that the trail lies on its path. This holds
            // because kind 1 has a speed factor of 1, which makes its flight time equal to the
            // duration.
            const float z = f.zS + s * (f.zT - f.zS) + kArc * ticksSquared * (0.25f - (0.5f - s) * (0.5f - s));
            // Freshness of the puff: 1 right behind the rocket, less further back. Older puffs
            // come out fainter and larger; with the rocket at the target, the one at 0.2 has a =
            // 0.2 and scale 0.65, against 0.25 at the rocket.
            const float a = s + 1.0f - h;
            const float alpha = (0.3f + 0.4f * drawingRandomUnit()) * a;
            puff(f.s[0] + s * (f.t[0] - f.s[0]), f.s[1] + s * (f.t[1] - f.s[1]), z, alpha, (1.0f - alpha) * 0.03f,
                 (1.5f - a) * 0.5f);
        }
    } else {
        for (float s = 0.0f; s < 0.05f * h; s += 0.002f) {
            // The minus signs lay the puffs behind the source, on the line the path leaves it by:
            // near the start the arc rises in proportion to s, so its square term is dropped.
            const float z = f.zS - s * (f.zT - f.zS) - kArc * ticksSquared * s;
            const float a = s + 1.0f - 0.5f * h;
            const float strength = (0.3f + 0.4f * drawingRandomUnit()) * a;
            const float alpha = 0.05f + 0.2f * drawingRandomUnit();
            puff(f.s[0] - s * (f.t[0] - f.s[0]), f.s[1] - s * (f.t[1] - f.s[1]), z, alpha,
                 (1.0f - strength) * 0.03f, (1.5f - a) * (40.0f * s + 1.0f));
        }
    }
    d.setAlpha(1.0f);
}

/// The cross of four sloping arms of flame where a jet strikes, in the jet's direction.
void drawGroundFire(Drawing3D& d) {
    // Every corner is x, y, z and two texture coordinates. Each arm is 0.5 high at the centre and
    // slopes to the ground 8 out.
    d.drawTexturedQuad(-4, 8, 0, 0, 1, 4, 8, 0, 1, 1, 4, 0, 0.5f, 1, 0, -4, 0, 0.5f, 0, 0);
    d.drawTexturedQuad(0, 4, 0.5f, 0, 0, 8, 4, 0, 0, 1, 8, -4, 0, 1, 1, 0, -4, 0.5f, 1, 0);
    d.drawTexturedQuad(-4, 0, 0.5f, 1, 0, 4, 0, 0.5f, 0, 0, 4, -8, 0, 0, 1, -4, -8, 0, 1, 1);
    d.drawTexturedQuad(-8, 4, 0, 1, 1, 0, 4, 0.5f, 1, 0, 0, -4, 0.5f, 0, 0, -8, -4, 0, 0, 1);
}

/// The eight points of a jet ring as (side, height over the centre) in units of its radius.
constexpr std::array<float, 18> kJetRing = {1, 1, 0, 1.1f, -1, 1, -1.1f, 0, -1, -1, 0, -1.1f, 1, -1, 1.1f, 0, 1, 1};
constexpr float kJetStep = 0.05f;

}  // namespace

TimedEffect::TimedEffect(const BattleEvent& event) {
    const ShotRecord& shot = event.shot();
    startTick = event.time;
    duration = shot.duration;
    kind = shot.visualKind;
    // Kinds below the limit start from the point of firing; the others follow the shooter, see
    // drawAndUpdate.
    sourceKept = kind < kFirstEffectKindWithoutOrigin ? 1 : 0;
    // Kept for every kind: a received log may name no shooter for a kind that would follow one.
    source = {event.x, event.y, event.z};
    // Not owned, and read again at each draw, so the unit must live as long as the effect.
    shooter = shot.shooter;
    target = {shot.pointX, shot.pointY, shot.pointZ};
    // Fixed here, so an effect that follows a moving shooter still keeps the heading of the moment
    // of firing.
    direction = headingTo(shot.pointX - event.x, shot.pointY - event.y);
    targetHit = shot.hitsTarget;
    // Either the record says the shooter was seen, or the enemy sees it now; the null test has to
    // come before the call.
    const bool shown = shot.shooterSeen != 0 || (shooter != nullptr && shooter->isSeenByEnemy());
    seen = shown && duration > 0 ? 1 : 0;
    makesCloud = shot.noBurst == 0 && shot.blastRadius > 0.0f ? 1 : 0;
    airBurst = shot.cloudKind2;
    blastRadius = shot.blastRadius;
    sourceLift = shot.muzzleScale;
}

void TimedEffect::drawAndUpdate(int32_t tick) {
    Drawing3D* drawing = Drawing3D::current();
    if (drawing == nullptr) {
        return;
    }
    const EffectView view = effectView();
    // An unseen shooter's effect is shown to its own side alone. With no shooter named there is
    // nothing to hide.
    if (shooter != nullptr && seen == 0 && view.viewingSide != shooter->sideNumber()) {
        return;
    }
    // A log may carry any duration: none, or a negative one, shows nothing and lengthens no jet.
    KindRow row{};
    // kindRow also fills the row, and the jet does without one. Past this point the duration is
    // above zero, which the divisions below rely on.
    if (duration <= 0 || (kind != kFlameJetKind && !kindRow(kind, row))) {
        return;
    }
    std::array<float, 3> s = source;
    if (sourceKept == 0 && shooter != nullptr) {
        s = {shooter->x, shooter->y, shooter->centreHeight()};
    }
    Drawing3D& d = *drawing;

    if (kind == kFlameJetKind) {
        // On the first draw the shot's duration becomes the time the jet takes to reach the
        // target, and the whole effect is stretched: 40 ticks give 120 in all, 80 give 160. The
        // flag keeps later draws from stretching it again.
        if (started == 0) {
            started = 1;
            reachTicks = duration;
            duration = std::max(2 * reachTicks, 120);
        }
        const auto dt = static_cast<float>(tick - startTick);
        const auto reach = static_cast<float>(reachTicks);
        const auto total = static_cast<float>(duration);
        // Head and tail are the shares of the way the flame covers. With a reach of 40 and a total
        // of 120, the head is halfway at tick 20, the jet is whole from 40 to 80, and the tail has
        // left the nozzle and come halfway at 100.
        const float head = dt < reach ? dt / reach : 1.0f;
        const float tail = dt < total - reach ? 0.0f : 1.0f - (total - dt) / reach;
        // The aim wavers by up to 0.4 m to each side at every draw.
        const float jx = target[0] + drawingRandomScaled(0.8f) - 0.4f;
        const float jy = target[1] + drawingRandomScaled(0.8f) - 0.4f;
        const float length = std::sqrt((jx - s[0]) * (jx - s[0]) + (jy - s[1]) * (jy - s[1]));
        // One metre as a share of the length, moving the start of the jet ahead of the shooter; 0
        // for a jet without length, where the division would fail.
        const float toward = length > 0.0f ? 1.0f / length : 0.0f;
        const float nozzleZ = s[2] + 1.1f;
        d.pushMatrix();
        // The height stays 0 here because the points below carry absolute heights.
        d.translate(s[0] + (jx - s[0]) * toward, s[1] + (jy - s[1]) * toward, 0.0f);
        d.rotateZ(direction);
        bindTexture(d, view.map != nullptr ? view.map->scene.pictures.flashTextures[static_cast<size_t>(
                                                 drawingRandomBelow(3))]
                                           : nullptr);
        // At the far end the radius is 0.1 * e^2.9, about 1.82, and the ring reaches 1.1 times
        // that. Placing the centre 2 m above the target height lets the ring just touch it.
        const float endZ = target[2] - 1.1f * 0.1f * std::exp(2.9f);
        const auto radiusAt = [](float at) { return 0.1f * std::exp(2.9f * at); };
        const auto centreAt = [&](float at, float jitter) {
            // A straight line from nozzle to end, plus an arch that peaks in the middle at 0.065
            // of the length: 1.3 m for a jet of 20 m.
            return nozzleZ * (1.0f - at) + at * endZ + 0.26f * length * at * (1.0f - at) + jitter;
        };
        float jitter = drawingRandomScaled(0.1f) - 0.05f;
        std::array<float, 54> points{};
        std::array<float, 36> uvs{};
        // Twenty sections. The limit lies between the last start, 0.95, and 1, so rounding in the
        // repeated sum neither adds a section nor loses one.
        for (float at = 0.0f; at <= 0.975f; at += kJetStep) {
            if (at + kJetStep < tail || at > head) {
                continue;
            }
            // The sections at head and tail are cut to the exact share, so the flame grows
            // smoothly and not by whole sections.
            const float s1 = std::max(at, tail);
            const float s2 = std::min(at + kJetStep, head);
            // A section starts with the jitter the one before ended with, or gaps would open
            // between the rings.
            const float startJitter = jitter;
            jitter = drawingRandomScaled(0.1f) - 0.05f;
            const float r1 = radiusAt(s1), r2 = radiusAt(s2);
            const float c1 = centreAt(s1, startJitter), c2 = centreAt(s2, jitter);
            // Eight ring points and the first again, each at both ends of the section: 18 points,
            // or 16 triangles.
            for (size_t k = 0; k < 9; ++k) {
                const float v = static_cast<float>(k) / 8.0f;
                float* start = &points[6 * k];
                start[0] = s1 * length, start[1] = kJetRing[2 * k] * r1, start[2] = c1 + kJetRing[2 * k + 1] * r1;
                start[3] = s2 * length, start[4] = kJetRing[2 * k] * r2, start[5] = c2 + kJetRing[2 * k + 1] * r2;
                uvs[4 * k] = s1, uvs[4 * k + 1] = v, uvs[4 * k + 2] = s2, uvs[4 * k + 3] = v;
            }
            d.drawTexturedStrip(true, 16, points.data(), uvs.data());
        }
        d.popMatrix();
        // The fire on the ground appears a little over 4 ticks after the jet arrives. Culling is
        // off for it, so its arms show from both sides.
        if (dt > reach + 4.0f) {
            const bool culling = d.backFaceCulling();
            d.setBackFaceCulling(false);
            d.pushMatrix();
            const float lift = view.map != nullptr ? view.map->surfaceLiftAt(jx, jy) : 0.0f;
            d.translate(jx, jy, target[2] + 2.0f * lift);
            d.rotateZ(direction);
            if (SceneDrawingHook* scene = mapServices().sceneDrawing) {
                scene->bindCurrentFlameTexture();
            }
            drawGroundFire(d);
            d.popMatrix();
            d.setBackFaceCulling(culling);
        }
        return;
    }

    const float size = view.level >= 3 ? 1.5f * row.size : row.size;
    // The ticks one projectile is really under way. At speed 2 that is half the duration, which
    // leaves its arc a quarter as high.
    const float arcTicks = static_cast<float>(duration) / row.speed;
    const float zT = target[2] + (targetHit != 0 ? kHitLift : 0.0f);
    const float zS = s[2] + sourceLift;
    const Flight flight{s, zS, zT, target};
    for (int32_t i = row.n - 1; i >= 0; --i) {
        // Projectile i sees the clock set back by its start delay. With kind 5, 120 ticks and a
        // start at 0, the second one at tick 60 reads 40, so u is 1/3 and h is 2/3.
        const float shifted = static_cast<float>(tick) - static_cast<float>(i) * static_cast<float>(duration) * row.spacing;
        const float u = (std::trunc(shifted) - static_cast<float>(startTick)) / static_cast<float>(duration);
        const float h = row.speed * u;
        // This projectile has not started yet or has already arrived.
        if (!(h > 0.0f && h <= 1.0f)) {
            continue;
        }
        const float dx = (target[0] - s[0]) * h, dy = (target[1] - s[1]) * h;
        // Compared as squares along the ground: a limit of 10 hides the projectile for its first
        // 3.2 m or so.
        if (dx * dx + dy * dy < row.hideWithin) {
            continue;
        }
        const bool airborne = kind == 1 && s[2] > groundAt(view, s[0], s[1]) + kAirborneHeight;
        float x = s[0] + dx, y = s[1] + dy;
        float z = zS + h * (zT - zS);
        if (kind == 7) {
            x = target[0], y = target[1];
            z += (1.0f - h) * kFallHeight;
        } else {
            // The bracket equals h * (1 - h): zero at both ends and 0.25 halfway, so the arc
            // leaves the two end heights untouched.
            z += row.arc * arcTicks * arcTicks * (0.25f - (0.5f - h) * (0.5f - h));
        }
        d.pushMatrix();
        d.translate(x, y, z);
        d.rotateZ(direction);
        if (kind == 8 || kind == 9) {
            d.setColour(0.1f, 0.1f, 0.1f);
            // One full turn over the flight, set by h and not by the frame rate.
            d.rotateY(360.0f * h);
            d.scale(size, size, size);
            drawCharge(d);
            if (kind == 9) {
                d.drawStrip(true, 8, kHandle.data());
            }
        } else if (kind == 10) {
            d.setColour(0.6f, 0.5f, 0.3f);
            d.rotateX(120.0f * h);
            d.rotateY(360.0f * h);
            d.scale(3.0f * size, size, 3.0f * size);
            drawBox(d);
        } else if (kind == 6 || kind == 12) {
            d.setColour(0.15f, 0.19f, 0.17f);
            d.scale(size, size, size);
            d.rotateY(90.0f);
            drawCharge(d);
        } else if (kind >= 14) {
            // Small height differences leave the tracer level; beyond 5 m it is pitched by the run
            // along the ground and the drop.
            if (std::fabs(s[2] - target[2]) > kSteepTracer) {
                const float run = std::sqrt((target[0] - s[0]) * (target[0] - s[0]) + (target[1] - s[1]) * (target[1] - s[1]));
                d.rotateY(headingTo(run, s[2] - target[2]));
            }
            // Stretched along the flight into a streak: the shell is 6 units long, so at size
            // 0.0875 it measures about 9.5 m by 0.18 m.
            d.scale(18.0f * size, size, size);
            if (shooter != nullptr && shooter->sideByte == 1) {
                d.setColour(1.0f, 0.5f, 0.4f);
            } else {
                d.setColour(1.0f, 0.85f, 0.3f);
            }
            drawShell(d);
        } else {
            if (kind == 7) {
                // Stands the shell upright, as it comes down vertically.
                d.rotateY(90.0f);
            }
            d.scale(size, size, size);
            if (kind == 1 || kind == 2 || kind == 7) {
                d.setColour(0.15f, 0.19f, 0.17f);
            } else {
                d.setColour(0.91f, 0.78f, 0.33f);
            }
            drawShell(d);
        }
        d.popMatrix();
        if (kind == 1) {
            // Drawn after popMatrix because the puffs are placed in map coordinates, not in the
            // projectile's.
            drawRocketSmoke(d, flight, h, duration, airborne);
        }
    }
}

// --- Particle clouds ---------------------------------------------------------------------------------------

namespace {

// One row for each cloudKind. A piece picks one of nine entries with equal chance, so repeats act
// as weights: in the first row kind 0 comes up 4 times in 9.
constexpr std::array<std::array<uint8_t, 9>, 3> kCloudPieceRows = {{
    {0, 0, 0, 0, 1, 1, 1, 2, 3},
    {2, 2, 2, 2, 2, 2, 3, 3, 3},
    {2, 2, 2, 2, 2, 2, 2, 2, 2},
}};
constexpr uint8_t kSplinter = 2;
constexpr int32_t kAirBurstCloud = 2;
constexpr float kCloudBoxBase = -5.5f;
constexpr float kCloudBoxSize = 11.0f;
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
constexpr float kTicksToSeconds = 0.025f;
constexpr float kLowestPiece = -15.0f;

}  // namespace

int32_t burstCloudTicks(float radius) {
    // A radius of 10 gives 0.375 * 212 = 79.5, cut to 79 ticks.
    return static_cast<int32_t>((radius * 0.015f + 0.225f) * 212.0f);
}

ParticleCloud::ParticleCloud() {
    // Set once in the cloud's own units; the matrix in force at the test scales it to the flash.
    box.set(0.0f, 0.0f, kCloudBoxBase, kCloudBoxSize, kCloudBoxSize, kCloudBoxSize);
}

void ParticleCloud::spawnParticles() {
    const auto strength = static_cast<float>(duration);
    const float baseSpeed = 0.1225f * strength;
    // The count grows with the square of the duration: 100 ticks give 18 here, then 38 pieces, or
    // 22 for dust.
    auto n = static_cast<int32_t>(strength * 0.188679245f);
    // In double: only so do 243 ticks give 242 pieces, the product falling just short of 243.
    n = static_cast<int32_t>(static_cast<double>(n) * (static_cast<double>(n) * 0.12));
    if (isDust != 0) {
        n = static_cast<int32_t>(0.6 * static_cast<double>(n));
    }
    // The clamp keeps the count within the fixed arrays.
    particleCount = std::clamp(n, 0, kMostParticles);
    const auto& row = kCloudPieceRows[static_cast<size_t>(std::clamp(cloudKind, 0, 2))];
    for (int32_t i = particleCount - 1; i >= 0; --i) {
        const auto k = static_cast<size_t>(i);
        pieceKind[k] = row[static_cast<size_t>(drawingRandomBelow(9))];
        // The piece's size share, up to 1. Dust is kept to the upper end and splinters to the
        // lower.
        float a = 0.0f;
        if (isDust != 0) {
            a = 0.65f + drawingRandomScaled(0.35f);
        } else {
            a = drawingRandomUnit();
            if (pieceKind[k] == kSplinter) {
                a *= cloudKind == kAirBurstCloud ? 0.75f : 0.4f;
            }
        }
        halfSize[k] = (0.012f * strength * a + 0.1f) * 0.25f;
        const float heading = drawingRandomScaled(2.0f * std::numbers::pi_v<float>);
        const float elevation = (20.0f + drawingRandomScaled(70.0f)) * kDegrees;
        // Large pieces are slower: the share takes up to 60 percent off the speed.
        const float speed = (0.35f + drawingRandomScaled(0.65f)) * baseSpeed * (1.0f - 0.6f * a);
        velocity[k] = {speed * std::cos(elevation) * std::cos(heading), speed * std::cos(elevation) * std::sin(heading),
                       speed * std::sin(elevation)};
        // For these two kinds about half of the pieces fly downward.
        if ((cloudKind == 1 || cloudKind == 2) && drawingRandomBelow(2) == 0) {
            velocity[k][2] = -velocity[k][2];
        }
        if (cloudKind == kAirBurstCloud) {
            velocity[k][2] -= 10.0f;
        }
        spinAngle[k][0] = drawingRandomScaled(360.0f);
        spinAngle[k][1] = drawingRandomScaled(360.0f);
        spinRate[k][0] = 70.0f - drawingRandomScaled(140.0f);
        spinRate[k][1] = 70.0f - drawingRandomScaled(140.0f);
    }
    puffCount = std::clamp(particleCount / 25, 1, kMostPuffs);
    for (int32_t j = puffCount - 1; j >= 0; --j) {
        const auto k = static_cast<size_t>(j);
        // A rate rather than a length: age is multiplied by it, so a puff with 2 is gone in half
        // the time of one with 1.
        puffLife[k] = 1.0f + drawingRandomScaled(1.0f);
        float r = 0.0f;
        // The first puff sits at the centre and starts early, so a cloud has its core whatever the
        // random numbers give.
        if (j == 0) {
            puffGrowth[k] = 1.5f;
            puffStart[k] = 0.05f;
        } else {
            r = drawingRandomScaled(0.08f * radius);
            puffGrowth[k] = 0.5f + drawingRandomScaled(1.0f);
            puffStart[k] = 0.05f + drawingRandomScaled(0.11f);
        }
        puffGrowth[k] *= 0.075f * radius;
        const float azimuth = drawingRandomScaled(360.0f) * kDegrees;
        const float up = drawingRandomScaled(360.0f) * kDegrees;
        puffOffset[k] = {r * std::cos(up) * std::cos(azimuth), r * std::cos(up) * std::sin(azimuth),
                         0.6f * r * std::sin(up)};
    }
}

void ParticleCloud::drawAndUpdate(int32_t tick) {
    Drawing3D* drawing = Drawing3D::current();
    if (drawing == nullptr || duration <= 0) {
        return;
    }
    const float h = static_cast<float>(tick - startTick) / static_cast<float>(duration);
    // The cloud's time has not come yet.
    if (h < 0.0f) {
        return;
    }
    Drawing3D& d = *drawing;
    const EffectView view = effectView();
    const float height = point[2] + (raised != 0 ? 1.5f : 0.0f);
    d.pushMatrix();
    d.translate(point[0], point[1], height);

    float phase = 0.0f;
    if (isDust != 0) {
        // Dust jumps to 0.07 right after its first tick and spreads until the end.
        phase = h == 0.0f ? 0.0f : 0.93f * h + 0.07f;
    } else {
        // The flash is over when the phase passes 1, at about 0.19 of the duration, or 0.15 with
        // high quality smoke.
        phase = 5.3f * h * (view.highQualitySmoke ? 1.25f : 1.0f);
    }
    if (phase <= 1.0f) {
        const float s = radius * phase * 57.6f * (isDust != 0 ? 1.0f : 0.6f);
        d.pushMatrix();
        d.scale(s, s, isDust != 0 ? 0.5f * s : s);
        const auto turnZ = static_cast<float>(drawingRandomBelow(360));
        const auto turnX = static_cast<float>(drawingRandomBelow(360));
        d.rotateZ(turnZ);
        d.rotateX(turnX);
        bool needsClip = true;
        // Tested under the flash's own scale and rotation, so it has to stay after them.
        if (box.isVisible(&needsClip)) {
            // Fades fast at first: opacity is 1 at phase 0 and about 0.21 at phase 0.5.
            const float p = std::pow(1.0f - phase, 1.5f);
            float alpha = p / (2.0f - p);
            if (isDust != 0) {
                alpha *= 0.5f;
                const float blue = 0.8f + drawingRandomScaled(0.2f);
                const float green = 0.8f + drawingRandomScaled(0.2f);
                d.setColour(1.0f, green, blue);
            } else {
                const float c1 = drawingRandomBelow(2) == 0 ? phase : (phase + 1.0f) / 2.0f;
                const float c2 = drawingRandomBelow(2) == 0 ? phase / 2.0f : (phase + 1.0f) / 4.0f;
                d.setColour(1.0f, 0.499f + c2, c1);
                if (view.highQualitySmoke) {
                    alpha *= 0.3f;
                }
            }
            d.setAlpha(alpha);
            drawFlashGeometry(needsClip);
            d.setAlpha(1.0f);
        }
        d.popMatrix();
    }

    if (h <= 1.0f) {
        const bool culling = d.backFaceCulling();
        d.setBackFaceCulling(false);
        const float t = static_cast<float>(tick - startTick) * kTicksToSeconds;
        const auto* pieces = view.map != nullptr ? &view.map->scene.pictures.pieceTextures : nullptr;
        for (int32_t i = particleCount - 1; i >= 0; --i) {
            const auto k = static_cast<size_t>(i);
            // Free fall from the launch speed, so a piece rising at 10 m/s stands 5.1 m up after
            // one second. Computed from the start time, it needs no stored position.
            const float z = velocity[k][2] * t - 4.9f * t * t;
            if (z <= kLowestPiece) {
                continue;
            }
            d.pushMatrix();
            d.translate(velocity[k][0] * t, velocity[k][1] * t, z);
            d.rotateY(spinAngle[k][0] + t * spinRate[k][0]);
            d.rotateX(spinAngle[k][1] + t * spinRate[k][1]);
            if (pieces != nullptr && pieceKind[k] < pieces->size()) {
                bindTexture(d, (*pieces)[pieceKind[k]]);
            }
            const float s = halfSize[k];
            if (pieceKind[k] == kSplinter) {
                // Close to half the square root of 3, which makes the triangle nearly equilateral.
                const float tip = 0.864f * s;
                d.drawTexturedTriangle(-s, -tip, 0, 0, 0, 0, tip, 0, 0.5f, 1, s, -tip, 0, 1, 0);
            } else {
                d.drawTexturedQuad(-s, -s, 0, 0, 0, -s, s, 0, 0, 1, s, s, 0, 1, 1, s, -s, 0, 1, 0);
            }
            d.popMatrix();
        }
        // The puffs run half as fast again as the cloud and end at two thirds of its duration.
        const float puffTime = 1.5f * h;
        if (view.highQualitySmoke && puffTime <= 1.0f) {
            for (int32_t j = puffCount - 1; j >= 0; --j) {
                const auto k = static_cast<size_t>(j);
                if (puffTime < puffStart[k]) {
                    continue;
                }
                // The puff's age from 0 to 1. With a start of 0.1 and a rate of 1.5, puff time
                // 0.55 gives 0.45 / 0.9 * 1.5 = 0.75.
                const float q = (puffTime - puffStart[k]) / (1.0f - puffStart[k]) * puffLife[k];
                if (q > 1.0f) {
                    continue;
                }
                const float e = q + 1.0f;
                const float zz = puffOffset[k][2] * e * 2.3f + (view.level >= kFirstTopDownLevel ? 1.5f : 0.0f);
                d.pushMatrix();
                d.translate(e * puffOffset[k][0], e * puffOffset[k][1], zz);
                // From the puff to the eye. The two rotations below turn the flat quad to face it,
                // first in heading and then in tilt; the third spins it in its own plane.
                const float dx = (view.eyeX - point[0]) - e * puffOffset[k][0];
                const float dy = (view.eyeY - point[1]) - e * puffOffset[k][1];
                d.rotateZ(headingTo(dx, dy) - 90.0f);
                d.rotateX(headingTo(std::sqrt(dx * dx + dy * dy), view.eyeHeight - height - zz));
                d.rotateY(spinAngle[k][0] + 0.5f * q * spinRate[k][0]);
                const float w = puffGrowth[k] * (1.5f * q + 0.5f);
                // Ten pictures, run through faster at first: age 0.5 shows frame 6. Age 1 would
                // give 10, so it is held at 9.
                const auto frame = std::min(static_cast<int32_t>(10.0f * std::pow(q, 0.7f)), 9);
                d.setAlpha(1.0f - 0.98f * q);
                if (view.map != nullptr) {
                    bindTexture(d, view.map->scene.pictures.particleTextures[static_cast<size_t>(frame)]);
                }
                d.drawTexturedQuad(-w, 0, w, 0, 1, w, 0, w, 1, 1, w, 0, -w, 1, 0, -w, 0, -w, 0, 0);
                d.popMatrix();
            }
            d.setAlpha(1.0f);
        }
        d.setBackFaceCulling(culling);
    }
    d.popMatrix();
}
