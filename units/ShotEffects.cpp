// A shot's effects in the firing model's gun block: the barrel's run back, the textured flash at the muzzle
// and the smoke puff, all functions of the unit's shot timer.

#include "units/ShotEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Random.h"
#include "map/MapBattleServices.h"
#include "map/MapServices.h"
#include "units/Unit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"

namespace {

// The effects are shaped for a shot seen from 2.5 s down; a flame shot's 4.5 s, or any timer a record
// carries, would run the barrel forward and take the root of a negative number in the puff.
constexpr float kLongestShot = 2.5f;

float shotTime(float timer) {
    return std::min(timer, kLongestShot);
}

// The smoke sphere: 12 segments about z by 11 bands from pole to pole, each pole capped by a fan of 12 and
// each quad between two rings a fan of 2.
constexpr int32_t kSegments = 12;
constexpr int32_t kBands = 11;

struct FlashSphere {
    std::vector<float> capFans;   // two fans of kSegments triangles: centre, then kSegments + 1 rim points
    std::vector<float> quadFans;  // fans of 2 triangles, four points each
};

const FlashSphere& flashSphere() {
    static const FlashSphere sphere = [] {
        const double r = kFlashSphereRadius;
        auto point = [&](int32_t band, int32_t segment, std::vector<float>& out) {
            const double polar = std::numbers::pi * band / kBands;
            const double azimuth = 2.0 * std::numbers::pi * (segment % kSegments) / kSegments;
            out.push_back(static_cast<float>(r * std::sin(polar) * std::cos(azimuth)));
            out.push_back(static_cast<float>(r * std::sin(polar) * std::sin(azimuth)));
            out.push_back(static_cast<float>(r * std::cos(polar)));
        };
        FlashSphere s;
        for (const int32_t pole : {0, kBands}) {
            s.capFans.insert(s.capFans.end(), {0.0f, 0.0f, static_cast<float>(pole == 0 ? r : -r)});
            const int32_t ring = pole == 0 ? 1 : kBands - 1;
            for (int32_t j = 0; j <= kSegments; ++j) {
                point(ring, j, s.capFans);
            }
        }
        for (int32_t band = 1; band < kBands - 1; ++band) {
            for (int32_t j = 0; j < kSegments; ++j) {
                point(band, j, s.quadFans);
                point(band + 1, j, s.quadFans);
                point(band + 1, j + 1, s.quadFans);
                point(band, j + 1, s.quadFans);
            }
        }
        return s;
    }();
    return sphere;
}

// The flash: a double pyramid along +y, its rear apex at the muzzle, the common square one unit ahead.
constexpr std::array<float, 18> kFlashRear = {0, 0, 0, -1, 1, 1, 1, 1, 1, 1, 1, -1, -1, 1, -1, -1, 1, 1};
constexpr std::array<float, 18> kFlashFront = {0, 3, 0, -1, 1, -1, 1, 1, -1, 1, 1, 1, -1, 1, 1, -1, 1, -1};
constexpr std::array<float, 12> kFlashUvs = {0.5f, 0.5f, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0};

// The flash and puff grow with the shell: a gun's scale factor from its round's weight in pounds.
float calibreFactor(float pounds) {
    if (pounds > 60.0f) {
        return 1.456f;
    }
    const double v = pounds;
    return static_cast<float>(0.4 + 0.032 * v - 0.00024 * v * v);
}

}  // namespace

void drawFlashGeometry(bool clip) {
    Drawing3D* drawing = Drawing3D::current();
    if (drawing == nullptr) {
        return;
    }
    const FlashSphere& sphere = flashSphere();
    const bool culling = drawing->backFaceCulling();
    drawing->setBackFaceCulling(false);
    constexpr size_t kCapFloats = 3 * (kSegments + 2);
    drawing->drawFan(clip, kSegments, sphere.capFans.data());
    drawing->drawFan(clip, kSegments, sphere.capFans.data() + kCapFloats);
    for (size_t i = 0; i < sphere.quadFans.size(); i += 12) {
        drawing->drawFan(clip, 2, sphere.quadFans.data() + i);
    }
    drawing->setBackFaceCulling(culling);
}

void Unit::applyRecoil(float length) {
    Drawing3D* drawing = Drawing3D::current();
    const auto c = static_cast<float>(static_cast<double>(shotTime(shotTimer)) - 1.25);
    if (drawing == nullptr || !(c > 0.0f)) {
        return;
    }
    // Back fully 0.25 s after the shot, home again after 1.25 s; both branches give 1 at c = 1.
    const auto factor = static_cast<float>(c < 1.0f ? c : (1.0 - 0.8 * c) * 5.0);
    drawing->translate(0.0f, factor * length, 0.0f);
}

void Unit::drawMuzzleFlash(float scale, float px, float py, float pz) {
    Drawing3D* drawing = Drawing3D::current();
    const double t = shotTime(shotTimer);
    if (drawing == nullptr || !(t > 0.0) || drawing->picking()) {
        return;
    }
    int32_t weaponIndex = kNoWeapon;
    int32_t weaponClass = kWeaponNone;
    mainWeapon(true, &weaponIndex, &weaponClass, nullptr);
    if (weaponClass == kWeaponGun || weaponClass == kWeaponSalvoGun) {
        if (const WeaponType* weapon = weaponType(weaponIndex)) {
            const int32_t kind = ammoInUse >= kAmmoHe && ammoInUse <= kAmmoSmoke ? ammoInUse : kAmmoHe;
            scale *= calibreFactor(weapon->shellWeight[kind]);
        }
    }
    // The flash and the smoke reach past the model's box: test their polygons against the view.
    const bool clipping = drawing->clippingToView();
    drawing->setClippingToView(true);

    const double f = t - 1.9;
    const double s1 = (0.3 - std::fabs(f - 0.3)) * 1.4 * 0.25;
    if (f > 0.0 && weaponClass != kWeaponMortar && s1 >= 0.0) {
        const double drift = f <= 0.3 ? 0.294 * (1.0 - f * 3.3333333) : 0.0;
        drawing->pushMatrix();
        drawing->translate(px, static_cast<float>(py + drift), pz);
        const auto q = static_cast<float>(0.36 * scale * s1);
        drawing->scale(0.2f * q, q, 0.2f * q);
        drawing->rotateY(drawingRandomScaled(360.0f));
        if (f < 0.3) {
            drawing->setAlpha(static_cast<float>(f * 3.3333333));
        }
        const int32_t burst = drawingRandomBelow(3);
        if (SceneDrawingHook* scene = mapServices().sceneDrawing) {
            scene->bindFlashTexture(burst);
        }
        drawing->drawTexturedFan(true, 4, kFlashRear.data(), kFlashUvs.data());
        drawing->drawTexturedFan(true, 4, kFlashFront.data(), kFlashUvs.data());
        drawing->popMatrix();
    }

    if (mapBattleServices().hardware3D()) {
        drawing->pushMatrix();
        const double h = std::sqrt(std::min(1.02 - 0.4 * t, 1.0));
        const double m = (1.0 - h) * 0.45;
        drawing->setAlpha(static_cast<float>(m / (2.0 - m)));
        drawing->translate(0.0f, static_cast<float>(py + 0.2 * h * scale), pz);
        const auto k2 = static_cast<float>(scale * h * 11.5);
        if (weaponClass == kWeaponMortar) {
            drawing->rotateX(68.0f);  // the puff leans up along a steep barrel
        }
        drawing->scale(k2, 1.3f * k2, k2);
        const float rollZ = drawingRandomScaled(360.0f);
        const float turnY = drawingRandomScaled(90.0f);
        drawing->rotateY(turnY);
        drawing->rotateZ(rollZ);
        drawing->setColour(1.0f, 1.0f, 1.0f);
        drawFlashGeometry(true);
        drawing->popMatrix();
    }
    drawing->setClippingToView(clipping);
    drawing->setAlpha(1.0f);
}
