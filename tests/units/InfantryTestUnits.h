#pragma once
// An infantry unit for the fighting-update tests, whose reach, firing spot and paces come from the test, so
// that what the harness sees is the update's own rules and not those of the Parts that give the others.
#include <cstdint>

#include "units/InfantryUnit.h"

namespace unittest {

class Soldier : public InfantryUnit {
public:
    bool isWithinReach(float, int32_t, float) override { return true; }
    bool canFireFromPosition(float, float) override { return true; }
    float speedOverTerrain(float, float) override { return pace; }
    int32_t speedClass() override { return paceClass; }
    void mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArms) override {
        InfantryUnit::mainWeapon(flag, index, fireKind, smallArms);
        if (spotterWeapon >= 0 && index != nullptr) {
            *index = spotterWeapon;
        }
    }
    float pace = 0.05f;          ///< metres a tick
    int32_t paceClass = 3;       ///< 0 immobile .. 4 fast
    int32_t spotterWeapon = -1;  ///< a spotter's weapon row instead of its type's; -1 keeps it
};

}  // namespace unittest
