// Lists every weapon of the unit tables built into the program: its class, calibre and blast rating, and
// for each anti-armour round it carries the armour it just defeats at 0 and 30 degrees at 100, 500, 1000
// and 2000 m ("-" beyond the weapon's reach), against the test vehicle's plate for the Allies.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/ToolArguments.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr float kRanges[] = {100.0f, 500.0f, 1000.0f, 2000.0f};
constexpr float kSlopes[] = {0.0f, 30.0f};

/// The rounds whose penetration the listing shows: those that fight armour, else the high explosive.
std::vector<int32_t> listedKinds(const WeaponType& w) {
    std::vector<int32_t> kinds;
    if (w.shellWeight[kAmmoAp] > 0.0f) {
        kinds.push_back(kAmmoAp);
    }
    if (w.shellWeight[kAmmoTungsten] > 0.0f) {
        kinds.push_back(kAmmoTungsten);
    }
    if (w.shellWeight[kAmmoHollowCharge] > 0.0f || w.hollowChargePenetration > 0.0f) {
        kinds.push_back(kAmmoHollowCharge);
    }
    if (kinds.empty() && w.shellWeight[kAmmoHe] > 0.0f) {
        kinds.push_back(kAmmoHe);
    }
    return kinds;
}

const char* kindName(int32_t kind) {
    switch (kind) {
        case kAmmoAp:
            return "AP";
        case kAmmoTungsten:
            return "TUNG";
        case kAmmoHollowCharge:
            return "HOLLW";
        default:
            return "HE";
    }
}

void listWeapon(int32_t row, const WeaponType& w) {
    std::printf("%4d  class %d  %7.1f mm  blast %5d", row, w.weaponClass, static_cast<double>(w.calibre),
                blastRating(row, false));
    const std::vector<int32_t> kinds = listedKinds(w);
    if (kinds.empty()) {
        std::printf("\n");
        return;
    }
    bool first = true;
    for (int32_t kind : kinds) {
        std::printf("%s%-5s", first ? "  " : "\n                                       ", kindName(kind));
        first = false;
        for (float slope : kSlopes) {
            std::printf("  |");
            for (float range : kRanges) {
                if (range > w.maximumRange) {
                    std::printf("     -");
                } else {
                    std::printf(" %5.0f",
                                static_cast<double>(armorPenetrationAt(false, range, slope, w.calibre, kind, row)));
                }
            }
        }
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: weaponlist\n"
        "Lists the penetration and blast figures of every weapon of the program's own unit tables.\n";
    if (auto answered = tools::answerNoArguments(argc, argv, kUsage)) {
        return *answered;
    }
    std::string error;
    if (!loadUnitTables(error)) {
        std::fprintf(stderr, "weaponlist: %s\n", error.c_str());
        return 1;
    }
    std::printf("row   class  calibre     blast   round    0 deg at 100 500 1000 2000 m | 30 deg at the same\n");
    for (int32_t row = 0; row < weaponTypeCount(); ++row) {
        const WeaponType* w = weaponType(row);
        if (row != kNoWeapon && w->weaponClass != kWeaponNone) {
            listWeapon(row, *w);
        }
    }
    freeUnitTables();
    return 0;
}
