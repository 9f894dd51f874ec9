#pragma once
// A battle on a small flat map of open ground for the shell, blast and smoke tests, with units that record
// what a blast does to them.
#include <gtest/gtest.h>

#include <vector>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "units/FakeUnitBattle.h"
#include "units/Projectile.h"
#include "units/UnitServices.h"
#include "units/UnitTestUnits.h"

namespace battletest {

/// A unit whose exposure, men and weapon the test sets, and which records the hits and stress it takes.
class ProbeUnit : public unittest::BareUnit {
public:
    struct Hit {
        float value;
        float extra;
        const Projectile* shell;
        const Unit* firer;  ///< whom the battle named as the firer while the hit was resolved
    };

    ProbeUnit(int32_t unitCategory, uint8_t side, float px, float py) {
        category = unitCategory;
        sideByte = side;
        x = px;
        y = py;
        active = 1;
    }
    void takeHit(float value, float extra, Projectile* shell) override {
        hits.push_back({value, extra, shell, unitServices().blastFirer()});
    }
    void reactToStress() override { ++stressed; }
    float exposure(float vx, float vy, float vz, int32_t posture, bool fromAbove, bool, int32_t) override {
        exposureFrom = {vx, vy, vz};
        exposurePosture = posture;
        exposureFromAbove = fromAbove;
        return exposureValue;
    }
    /// Judged viewer by viewer through the exposure above.
    float exposureSum(std::span<const GroundViewer> viewers, int32_t posture) override {
        return Unit::exposureSum(viewers, posture);
    }
    bool hasMainWeapon(int32_t) override { return armed; }
    int32_t strength() override { return men; }
    bool isRiding(int32_t) override { return riding; }
    float centreHeight() override { return 0.0f; }  // on the ground, so that distances are flat

    float exposureValue = 1.0f;
    bool armed = true;
    int32_t men = 4;
    bool riding = false;
    std::vector<Hit> hits;
    int32_t stressed = 0;
    std::array<float, 3> exposureFrom{};
    int32_t exposurePosture = -1;
    bool exposureFromAbove = false;
};

/// The Axis and the Allies as side bytes.
inline constexpr uint8_t kAxisByte = 1;
inline constexpr uint8_t kAlliedByte = 0;

/// A battle on a 20 x 20 tile (400 m) flat map of open ground, with the fixture unit tables.
class ShellTestBattle : public testing::Test {
protected:
    ShellTestBattle() {
        battle.battlefield = new Battlefield;
        maptest::flatBuiltMap(*battle.battlefield, 20, 20);
        battle.setupPhase = 0;
    }

    /// A probe unit joins the battle's list, which owns it.
    ProbeUnit& addProbe(int32_t category, uint8_t side, float px, float py) {
        auto* unit = new ProbeUnit(category, side, px, py);
        battle.units.append(unit);
        return *unit;
    }

    /// A shell in flight as a firer leaves it: fired from (fx, fy) by the side, landing at (px, py).
    Projectile& shellAt(int32_t fireKind, float px, float py, uint8_t side = kAxisByte, float fx = 0.0f,
                        float fy = 0.0f) {
        Projectile& shell = *battle.launchProjectile(nullptr, 5, side, false);
        shell.fireKind = fireKind;
        shell.aimX = px;
        shell.aimY = py;
        shell.originX = fx;
        shell.originY = fy;
        return shell;
    }

    /// Events of a kind in the log.
    std::vector<const BattleEvent*> eventsOfKind(int32_t kind) const {
        std::vector<const BattleEvent*> found;
        for (const BattleEvent& event : battle.events) {
            if (event.kind == kind) {
                found.push_back(&event);
            }
        }
        return found;
    }

    unittest::FixtureTables tables;
    Battle battle;
};

}  // namespace battletest
