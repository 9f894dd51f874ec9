// A shot's recoil, flash and smoke puff as the drawing sees them, over a unit with a chosen weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "FrameTrace.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/RecordingSceneDrawing.h"
#include "units/ShotEffects.h"
#include "units/UnitTables.h"

namespace {

using unittest::FakeUnitBattle;

constexpr int32_t kGunRow = 20;     // a gun, class 2
constexpr int32_t kMortarRow = 61;  // class 4

// Reports the weapon row and class the test sets.
class ArmedUnit : public unittest::BareUnit {
public:
    // Either pointer may be null and is then skipped; the float behind the last parameter is not
    // written, and the bool changes nothing.
    void mainWeapon(bool, int32_t* index, int32_t* fireKind, float*) override {
        if (index != nullptr) {
            *index = row;
        }
        if (fireKind != nullptr) {
            *fireKind = weaponClass;
        }
    }
    int32_t row = kNoWeapon;
    int32_t weaponClass = kWeaponNone;
};

// Without 3D hardware a shot draws its flash but no smoke puff, so this battle shows the flash's
// steps alone.
class SoftwareBattle : public FakeUnitBattle {
public:
    bool hardware3D() const override { return false; }
};

// The frame's steps plus every state change and polygon, in order.
class ShotTrace : public unittest::FrameTrace {
public:
    // Brackets as step kinds keep the nesting readable in kinds(): a flash at its peak reads
    // "(tsyFF)".
    void pushMatrix() override { steps.push_back({'(', 0, 0, 0}); }
    void popMatrix() override { steps.push_back({')', 0, 0, 0}); }
    void setAlpha(float a) override {
        steps.push_back({'a', a, 0, 0});
        alpha = a;
    }
    void setColour(float r, float g, float b) override { steps.push_back({'c', r, g, b}); }
    // A capital F marks a textured fan and a small f a plain one. The triangle count goes in the
    // step's a and the clip flag, as 1 or 0, in its b; texture coordinates are dropped.
    void drawTexturedFan(bool clip, int32_t triangles, const float* points, const float*) override {
        steps.push_back({'F', static_cast<float>(triangles), clip ? 1.0f : 0.0f, 0});
        keep(triangles, points);
    }
    void drawFan(bool clip, int32_t triangles, const float* points) override {
        steps.push_back({'f', static_cast<float>(triangles), clip ? 1.0f : 0.0f, 0});
        keep(triangles, points);
        // This sticks: a single plain fan drawn with culling on leaves it true for the rest of the
        // trace.
        flatCulled = flatCulled || cull;
        flatTriangles += triangles;
    }
    // The clip state is remembered here, so a test can tell whether the drawing code put it back.
    bool clippingToView() const override { return clipping; }
    void setClippingToView(bool on) override { clipping = on; }
    bool picking() const override { return pick; }

    // A fan of n triangles has n + 2 points of three floats, so 2 triangles take 12 floats; the
    // caller's array must hold at least that many.
    void keep(int32_t triangles, const float* points) {
        points_.insert(points_.end(), points, points + 3 * (triangles + 2));
    }
    std::vector<Step> of(char kind) const {
        std::vector<Step> out;
        for (const Step& s : steps) {
            if (s.kind == kind) {
                out.push_back(s);
            }
        }
        return out;
    }
    std::string kinds() const {
        std::string out;
        for (const Step& s : steps) {
            out += s.kind;
        }
        return out;
    }

    bool clipping = false;
    bool pick = false;
    bool flatCulled = false;
    int32_t flatTriangles = 0;
    float alpha = 0.5f;
    std::vector<float> points_;
};

// One unit frozen at a chosen shot timer, with its own trace. The trace installs itself when the
// Shot is made, so a test that makes two runs the first before it makes the second; the first
// one's steps stay readable afterwards. The battle is borrowed and must outlive the Shot.
struct Shot {
    FakeUnitBattle& battle;
    ShotTrace drawing;
    maptest::RecordingSceneDrawing scene;
    ArmedUnit unit;

    // The defaults give a gun, whose round weight scales the effect. Tests that check plain sizes
    // pass kNoWeapon and kWeaponNone, which leave the scale as given.
    Shot(FakeUnitBattle& b, float timer, int32_t row = kGunRow, int32_t weaponClass = kWeaponGun) : battle(b) {
        unit.shotTimer = timer;
        unit.row = row;
        unit.weaponClass = weaponClass;
        unit.ammoInUse = kAmmoHe;
    }
    // The muzzle sits at y 0.5 and z 0.25; the expected offsets below are measured from that y,
    // the direction in which flash and puff drift.
    void fire(float scale = 1.0f) { unit.drawMuzzleFlash(scale, 0.0f, 0.5f, 0.25f); }
};

TEST(ShotEffects, RecoilRunsBackAndHomeByTheTimer) {
    FakeUnitBattle battle;
    struct Case {
        float timer;
        float factor;  // < 0: no move at all
    };
    // Above 2.5 a move of zero is still issued, while at 1.25 and below, negative timers included,
    // there is no step at all. The two outcomes are told apart by factor 0 and factor -1.
    for (const Case c : {Case{0.0f, -1}, Case{1.0f, -1}, Case{1.25f, -1}, Case{1.75f, 0.5f}, Case{2.25f, 1.0f},
                         Case{2.5f, 0.0f}, Case{4.5f, 0.0f}, Case{65.0f, 0.0f}, Case{-65.0f, -1}}) {
        SCOPED_TRACE(c.timer);
        Shot shot(battle, c.timer);
        shot.unit.applyRecoil(-0.012f);
        if (c.factor < 0) {
            EXPECT_TRUE(shot.drawing.steps.empty());
            continue;
        }
        ASSERT_EQ(shot.drawing.steps.size(), 1u);
        const auto& step = shot.drawing.steps[0];
        EXPECT_EQ(step.kind, 't');
        EXPECT_EQ(step.a, 0.0f);
        EXPECT_NEAR(step.b, c.factor * -0.012f, 1e-8f);
        EXPECT_LE(step.b, 0.0f);  // never forward, however long the timer
    }
    Shot full(battle, 2.25f);
    full.unit.applyRecoil(-0.012f);
    EXPECT_EQ(full.drawing.steps[0].b, -0.012f);  // exactly back at the peak

    // Picking still moves the barrel: it is picked where it is drawn.
    Shot picked(battle, 2.25f);
    picked.drawing.pick = true;
    picked.unit.applyRecoil(-0.02f);
    EXPECT_EQ(picked.drawing.of('t').size(), 1u);
}

// Picking skips flash and puff altogether, unlike the recoil, which still moves the barrel.
TEST(ShotEffects, NothingAtRestNorWhilePicking) {
    FakeUnitBattle battle;
    Shot idle(battle, 0.0f);
    idle.fire();
    EXPECT_TRUE(idle.drawing.steps.empty());  // the alpha is not touched either
    Shot picked(battle, 2.2f);
    picked.drawing.pick = true;
    picked.fire();
    EXPECT_TRUE(picked.drawing.steps.empty());
}

TEST(ShotEffects, FlashAtItsPeakAndFading) {
    FakeUnitBattle battle;
    // A weapon without a class: the scale is used as given.
    Shot peak(battle, 2.2f, kNoWeapon, kWeaponNone);
    peak.fire(2.0f);
    const auto scales = peak.drawing.of('s');
    // The flash is drawn before the puff, so the first scale is the flash's and the second the
    // puff's; the checks below index by that order.
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_NEAR(scales[0].b, 0.0378f * 2.0f, 1e-6f);
    EXPECT_NEAR(scales[0].a, 0.2f * 0.0378f * 2.0f, 1e-6f);
    EXPECT_EQ(peak.drawing.of('t')[0].b, 0.5f);  // no drift at the peak
    EXPECT_EQ(peak.drawing.kinds().substr(0, 7), "(tsyFF)");  // fully opaque: the alpha in force stays
    EXPECT_EQ(peak.scene.flashTextures.size(), 1u);
    EXPECT_GE(peak.scene.flashTextures[0], 0);
    EXPECT_LT(peak.scene.flashTextures[0], 3);

    // At 2.0 the flash has shrunk to 0.36 * 0.035 = 0.0126, moved 0.196 ahead of the muzzle to y
    // 0.696, and faded to a third. The fade adds an alpha step before the fans, and the last alpha
    // step sets 1 again.
    Shot fading(battle, 2.0f, kNoWeapon, kWeaponNone);
    fading.fire();
    const auto s = fading.drawing.of('s')[0];
    EXPECT_NEAR(s.b, 0.36f * 0.035f, 1e-6f);
    EXPECT_NEAR(fading.drawing.of('t')[0].b, 0.5f + 0.196f, 1e-5f);
    EXPECT_NEAR(fading.drawing.of('a')[0].a, 0.333333f, 1e-5f);
    EXPECT_EQ(fading.drawing.of('a').back().a, 1.0f);

    // The flash's draws and the puff's: roll, texture, puff, in one frame each.
    EXPECT_EQ(fading.drawing.kinds().substr(0, 9), "(tsyaFF)(");
}

TEST(ShotEffects, PuffSizesAlphasAndOffsets) {
    FakeUnitBattle battle;
    struct Case {
        float timer, size, alpha, ahead;
    };
    // As the timer falls the puff grows, thins out and drifts ahead. Size and drift are per unit
    // of scale and keep one ratio: 0.102 / 5.86 and 0.181 / 10.41 are both about 0.0174. A change
    // to the growth curve therefore moves both columns.
    for (const Case c : {Case{2.5f, 1.63f, 0.239f, 0.028f}, Case{2.2f, 4.30f, 0.164f, 0.075f},
                         Case{1.9f, 5.86f, 0.124f, 0.102f}, Case{1.25f, 8.29f, 0.067f, 0.144f},
                         Case{0.5f, 10.41f, 0.022f, 0.181f}, Case{0.05f, 11.5f, 0.0f, 0.2f},
                         // a flame shot shows the puff's first size until it is an ordinary shot
                         Case{4.5f, 1.63f, 0.239f, 0.028f}}) {
        SCOPED_TRACE(c.timer);
        Shot shot(battle, c.timer, kNoWeapon, kWeaponNone);
        // With scale 2 and timer 0.5 the puff is 2 * 10.41 = 20.82 wide and lies at y 0.5 + 2 *
        // 0.181 = 0.862, which is why the checks divide by 2.
        shot.fire(2.0f);
        const auto scales = shot.drawing.of('s');
        const auto puff = scales.back();
        EXPECT_NEAR(puff.a / 2.0f, c.size, 0.006f);
        EXPECT_NEAR(puff.b, 1.3f * puff.a, 1e-5f);
        const auto alphas = shot.drawing.of('a');
        // The last alpha step restores 1, so the puff's own alpha is the one before it.
        const float puffAlpha = alphas[alphas.size() - 2].a;
        EXPECT_NEAR(puffAlpha, c.alpha, 0.0006f);
        const auto at = shot.drawing.of('t').back();
        EXPECT_EQ(at.a, 0.0f);  // on the frame's plane, whatever the muzzle's x
        EXPECT_NEAR((at.b - 0.5f) / 2.0f, c.ahead, 0.0006f);
        EXPECT_EQ(at.c, 0.25f);
        EXPECT_EQ(alphas.back().a, 1.0f);
        for (float v : shot.drawing.points_) {
            EXPECT_TRUE(std::isfinite(v));
        }
        for (const auto& step : shot.drawing.steps) {
            EXPECT_TRUE(std::isfinite(step.a) && std::isfinite(step.b) && std::isfinite(step.c));
        }
    }
}

TEST(ShotEffects, CalibreFactorByRoundWeightAndClass) {
    unittest::FixtureTables tables;
    FakeUnitBattle battle;
    // This entry belongs to the loaded tables and is edited in place, so the old weight is kept
    // and written back after the loop. The loop uses EXPECT, which carries on after a failure, so
    // the write-back is still reached.
    auto* row = const_cast<WeaponType*>(weaponType(kGunRow));
    ASSERT_NE(row, nullptr);
    const float kept = row->shellWeight[kAmmoAp];
    struct Case {
        float pounds;
        int32_t weaponClass;
        float factor;
    };
    // For the gun classes the factor rises with the round's weight between 0.4 for no weight and
    // 1.456, which 60 and 200 pounds share. Other classes ignore the weight and get 1.
    for (const Case c : {Case{15, kWeaponGun, 0.826f}, Case{60, kWeaponGun, 1.456f}, Case{200, kWeaponSalvoGun, 1.456f},
                         Case{0, kWeaponGun, 0.4f}, Case{15, kWeaponNone, 1.0f}, Case{15, kWeaponMortar, 1.0f},
                         Case{15, kWeaponFlamethrower, 1.0f}}) {
        SCOPED_TRACE(c.pounds);
        SCOPED_TRACE(c.weaponClass);
        row->shellWeight[kAmmoAp] = c.pounds;
        Shot shot(battle, 0.5f, kGunRow, c.weaponClass);
        // The constructor loads high explosive, so the round must be switched to the one whose
        // weight was just changed.
        shot.unit.ammoInUse = kAmmoAp;
        shot.fire();
        // At timer 0.5 the unscaled puff is 10.41 wide, so a 15-pound gun round gives 0.826 *
        // 10.41, about 8.60.
        EXPECT_NEAR(shot.drawing.of('s').back().a, c.factor * 10.41f, 0.01f);
    }
    row->shellWeight[kAmmoAp] = kept;

    // No main-gun round reads the high-explosive weight.
    Shot none(battle, 0.5f);
    none.unit.ammoInUse = kNoMainGunRound;
    none.fire();
    Shot he(battle, 0.5f);
    he.fire();
    EXPECT_EQ(none.drawing.of('s').back().a, he.drawing.of('s').back().a);
}

TEST(ShotEffects, MortarHasNoFlashAndLeansItsPuff) {
    FakeUnitBattle battle;
    // A timer of 2.2 is the flash's peak for other weapons, so the missing flash comes from the
    // class and not from the time.
    Shot shot(battle, 2.2f, kMortarRow, kWeaponMortar);
    shot.fire();
    EXPECT_TRUE(shot.scene.flashTextures.empty());
    EXPECT_EQ(shot.drawing.of('F').size(), 0u);
    ASSERT_EQ(shot.drawing.of('x').size(), 1u);
    EXPECT_EQ(shot.drawing.of('x')[0].a, 68.0f);
}

TEST(ShotEffects, SoftwareDeviceDrawsOnlyTheFlash) {
    SoftwareBattle battle;
    Shot shot(battle, 2.0f, kNoWeapon, kWeaponNone);
    shot.fire();
    // The whole string is compared, not just its start, so a second bracket pair for a puff would
    // fail here.
    EXPECT_EQ(shot.drawing.kinds(), "(tsyaFF)a");
    EXPECT_EQ(shot.drawing.of('a').back().a, 1.0f);
}

TEST(ShotEffects, RandomDrawsInOrderAndStatePutBack) {
    FakeUnitBattle battle;
    Shot shot(battle, 2.2f, kNoWeapon, kWeaponNone);
    shot.drawing.cull = true;
    shot.drawing.clipping = false;
    seedRandom(11);
    const int32_t next = randomStep();
    // Taking the expected value moved the game's sequence on, so it is seeded again before the
    // shot.
    seedRandom(11);
    seedDrawingRandom(7);
    shot.fire();
    EXPECT_EQ(randomStep(), next);  // the game's sequence is left where it was
    // Replaying the drawing seed fixes the order of draws: flash roll, flash texture, then the
    // puff's z and y turns. An extra or swapped draw in the effect shifts the values after it and
    // fails these checks.
    seedDrawingRandom(7);
    const float roll = drawingRandomScaled(360.0f);
    const int32_t burst = drawingRandomBelow(3);
    const float z = drawingRandomScaled(360.0f);
    const float y = drawingRandomScaled(90.0f);
    const auto turnsY = shot.drawing.of('y');
    ASSERT_EQ(turnsY.size(), 2u);
    EXPECT_EQ(turnsY[0].a, roll);
    EXPECT_EQ(shot.scene.flashTextures[0], burst);
    EXPECT_EQ(turnsY[1].a, y);
    EXPECT_EQ(shot.drawing.of('z')[0].a, z);
    // The smoke sphere is drawn with culling off, so culling must have been switched back on by
    // the time the shot is done.
    EXPECT_TRUE(shot.drawing.cull);
    EXPECT_FALSE(shot.drawing.clipping);
}

// The sphere is drawn straight into a trace, with no unit or battle. A closed surface of 240
// triangles has 360 edges, and 122 corners satisfy 122 - 360 + 240 = 2, so the two counts must
// change together if the mesh is made finer or coarser.
TEST(ShotEffects, SmokeSphereIsClosedAtItsRadiusUnculled) {
    ShotTrace drawing;
    drawing.cull = true;
    drawFlashGeometry(false);
    EXPECT_EQ(drawing.flatTriangles, 240);
    EXPECT_FALSE(drawing.flatCulled);
    EXPECT_TRUE(drawing.cull);
    std::vector<std::string> distinct;
    for (size_t i = 0; i < drawing.points_.size(); i += 3) {
        const float x = drawing.points_[i], y = drawing.points_[i + 1], z = drawing.points_[i + 2];
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), kFlashSphereRadius, 1e-7f);
        // Rounding to 1e-7 lets a corner shared by several fans count once despite small float
        // differences; 0.0125 becomes 125000, and minus zero gives the same key as zero.
        const std::string key = std::to_string(std::lround(x * 1e7)) + "," + std::to_string(std::lround(y * 1e7)) +
                                "," + std::to_string(std::lround(z * 1e7));
        if (std::find(distinct.begin(), distinct.end(), key) == distinct.end()) {
            distinct.push_back(key);
        }
    }
    EXPECT_EQ(distinct.size(), 122u);
    for (const auto& step : drawing.of('f')) {
        EXPECT_EQ(step.b, 0.0f);  // the clip flag reaches every fan
    }
}

}  // namespace
