#include "battle/Effect.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "map/MapGeometry.h"
#include "units/BattleEvent.h"
#include "units/Unit.h"

namespace {

/// The box of a particle cloud, from its point: 11 m each way, reaching 5.5 m below it.
constexpr float kCloudBoxBase = -5.5f;
constexpr float kCloudBoxSize = 11.0f;
/// Ticks the muzzle flash shows at the start of a shot.
constexpr int32_t kFlashTicks = 3;
constexpr float kFlashHalfSize = 0.35f;
/// The tracer's length as a share of the way from the muzzle to the target.
constexpr float kTracerShare = 0.08f;
constexpr float kTracerHalfWidth = 0.06f;
/// Particles: how many a metre of cloud size makes, the least, and twice as many for smoke.
constexpr float kParticlesPerMetre = 4.0f;
constexpr int32_t kFewestParticles = 6;
/// How far and how fast the particles spread, in metres per tick for each metre of size, and how fast
/// thrown pieces fall.
constexpr float kSpreadPerMetre = 0.004f;
constexpr float kRisePerMetre = 0.006f;
constexpr float kFallPerTick = 0.004f;
constexpr float kPuffSize = 0.5f;
/// The golden angle spreads the particles evenly round the cloud without a random draw, so that showing
/// a minute again never moves the game's one random generator.
constexpr float kGoldenAngle = 2.39996323f;
constexpr float kGoldenShare = 0.618034f;

/// Flashes, tracers and puffs are seen from every side: back faces are drawn while an effect draws.
class BothSides {
public:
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

/// A square of half side h, flat in the x-z plane of the current frame (upright, facing the y axis).
void drawUprightSquare(Drawing3D& drawing, float h) {
    drawing.drawQuad(-h, 0.0f, -h, h, 0.0f, -h, h, 0.0f, h, -h, 0.0f, h);
}

/// The colour of a cloud kind: brown earth, grey dust and smoke, dark soot among trees.
void setCloudColour(Drawing3D& drawing, int32_t cloudKind) {
    switch (cloudKind) {
        case 1:
            drawing.setColour(0.62f, 0.6f, 0.56f);
            break;
        case 2:
            drawing.setColour(0.3f, 0.28f, 0.25f);
            break;
        default:
            drawing.setColour(0.45f, 0.36f, 0.25f);
            break;
    }
}

}  // namespace

TimedEffect::TimedEffect(const BattleEvent& event) {
    const ShotRecord& shot = event.shot();
    startTick = event.time;
    duration = shot.duration;
    effectKind = shot.visualKind;
    hasOrigin = effectKind < kFirstEffectKindWithoutOrigin ? 1 : 0;
    if (hasOrigin != 0) {
        x = event.x;
        y = event.y;
        height = event.z;
    }
    muzzleX = event.x;
    muzzleY = event.y;
    muzzleHeight = event.z;
    shooter = shot.shooter;
    targetX = shot.pointX;
    targetY = shot.pointY;
    targetHeight = shot.pointZ;
    heading = headingTo(shot.pointX - event.x, shot.pointY - event.y);
    cloudKind1 = shot.hitsTarget;
    const bool seen = shot.shooterSeen != 0 || (shooter != nullptr && shooter->isSeenByEnemy());
    visible = seen && duration > 0 ? 1 : 0;
    leavesCloud = shot.noBurst == 0 && shot.blastRadius > 0.0f ? 1 : 0;
    cloudKind2 = shot.cloudKind2;
    effectSize = shot.blastRadius;
    effectScale = shot.muzzleScale;
}

void TimedEffect::drawAndUpdate(int32_t tick) {
    Drawing3D* drawing = Drawing3D::current();
    if (drawing == nullptr || visible == 0 || tick < startTick || hasRunOut(tick)) {
        return;
    }
    const float fromX = muzzleX;
    const float fromY = muzzleY;
    const float fromHeight = muzzleHeight;
    const BothSides bothSides(*drawing);
    const int32_t age = tick - startTick;
    if (age < kFlashTicks) {
        drawing->pushMatrix();
        drawing->translate(fromX, fromY, fromHeight);
        drawing->rotateZ(heading);
        drawing->setColour(1.0f, 0.85f, 0.4f);
        drawing->setAlpha(0.8f);
        drawUprightSquare(*drawing, kFlashHalfSize * std::max(effectScale, 0.5f));
        drawing->popMatrix();
        drawingState = 1;
    }
    // The tracer runs from the muzzle to the target point over the duration.
    const float along = static_cast<float>(age) / static_cast<float>(duration);
    const float ahead = std::min(along + kTracerShare, 1.0f);
    const float dx = targetX - fromX;
    const float dy = targetY - fromY;
    const float dz = targetHeight - fromHeight;
    const float w = kTracerHalfWidth * std::max(effectScale, 0.5f);
    drawing->setColour(1.0f, 0.95f, 0.7f);
    drawing->setAlpha(0.7f);
    drawing->drawQuad(fromX + dx * along, fromY + dy * along, fromHeight + dz * along - w, fromX + dx * ahead,
                      fromY + dy * ahead, fromHeight + dz * ahead - w, fromX + dx * ahead, fromY + dy * ahead,
                      fromHeight + dz * ahead + w, fromX + dx * along, fromY + dy * along,
                      fromHeight + dz * along + w);
    drawing->setAlpha(1.0f);
}

ParticleCloud::ParticleCloud() {
    box.set(0.0f, 0.0f, kCloudBoxBase, kCloudBoxSize, kCloudBoxSize, kCloudBoxSize);
}

void ParticleCloud::spawnParticles() {
    const float count = std::max(static_cast<float>(kFewestParticles), size * kParticlesPerMetre);
    particleCount = std::min(static_cast<int32_t>(smoke != 0 ? 2.0f * count : count), kMostParticles);
    particles.assign(static_cast<size_t>(particleCount), Particle{});
    for (int32_t i = 0; i < particleCount; ++i) {
        Particle& p = particles[static_cast<size_t>(i)];
        const float angle = kGoldenAngle * static_cast<float>(i);
        const float share = std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(particleCount));
        const float lift = std::fmod(kGoldenShare * static_cast<float>(i), 1.0f);
        const float spread = size * kSpreadPerMetre * share;
        p.velocity[0] = std::cos(angle) * spread;
        p.velocity[1] = std::sin(angle) * spread;
        p.velocity[2] = size * kRisePerMetre * (0.25f + lift);
        p.position[0] = 0.0f;
        p.position[1] = 0.0f;
        p.position[2] = 0.0f;
        // Earth bursts throw pieces that fall back; dust and smoke only rise.
        p.piece = smoke == 0 && cloudKind == 0 && i % 3 == 0 ? 1 : 0;
        p.size = kPuffSize * (0.5f + share) * (smoke != 0 ? 2.0f : 1.0f);
    }
}

void ParticleCloud::drawAndUpdate(int32_t tick) {
    Drawing3D* drawing = Drawing3D::current();
    if (drawing == nullptr || particleCount == 0 || tick < startTick || hasRunOut(tick)) {
        return;
    }
    drawing->pushMatrix();
    drawing->translate(x, y, height);
    if (!box.isVisible(nullptr)) {
        drawing->popMatrix();
        return;
    }
    const BothSides bothSides(*drawing);
    const auto age = static_cast<float>(tick - startTick);
    const float left = 1.0f - age / static_cast<float>(std::max(duration, 1));
    setCloudColour(*drawing, cloudKind);
    drawing->setAlpha(0.15f + 0.6f * left);
    for (Particle& p : particles) {
        const float fall = p.piece != 0 ? kFallPerTick * age * age * 0.5f : 0.0f;
        p.position[0] = p.velocity[0] * age;
        p.position[1] = p.velocity[1] * age;
        p.position[2] = std::max(p.velocity[2] * age - fall, 0.0f);
        // Puffs grow as they thin out.
        const float h = p.size * (p.piece != 0 ? 0.3f : 1.0f + (1.0f - left));
        drawing->pushMatrix();
        drawing->translate(p.position[0], p.position[1], p.position[2]);
        drawUprightSquare(*drawing, h);
        drawing->popMatrix();
    }
    drawing->setAlpha(1.0f);
    drawing->popMatrix();
}
