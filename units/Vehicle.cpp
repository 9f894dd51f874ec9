#include "units/Vehicle.h"

#include "units/UnitTables.h"

namespace {

constexpr int32_t kFixedSuperstructure = 5;
/// Small-arms codes from here up draw on pool 1, from the second on pool 2.
constexpr int32_t kFirstPoolOneCode = 24;
constexpr int32_t kFirstPoolTwoCode = 28;

bool poolHolds(const Vehicle& v, int32_t code) {
    return v.mgAmmoPools[static_cast<size_t>(machineGunAmmoPool(code))] > 0;
}

}  // namespace

int32_t machineGunAmmoPool(int32_t smallArmsCode) {
    if (smallArmsCode < kFirstPoolOneCode) {
        return 0;
    }
    return smallArmsCode < kFirstPoolTwoCode ? 1 : 2;
}

Vehicle::Vehicle() {
    category = kCategoryVehicle;
}

void Vehicle::init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
                   float newHeading) {
    typeIndex = type;
    initialize(newX, newY, newHeading, newCountry, newExperience);
}

const VehicleType* Vehicle::type() const {
    return vehicleType(typeIndex);
}

bool Vehicle::isPillbox() const {
    const VehicleType* row = type();
    return row != nullptr && row->mobility == kMobilityPillbox;
}

bool Vehicle::isBoat() const {
    const VehicleType* row = type();
    return row != nullptr && row->mobility == kMobilityAssaultBoat;
}

bool Vehicle::hasRotatingTurret() const {
    const VehicleType* row = type();
    return row != nullptr && row->turretTraverse != kFixedSuperstructure;
}

float Vehicle::turretHeading() const {
    float h = heading + turretAngle;
    while (h >= 360.0f) {
        h -= 360.0f;
    }
    while (h < 0.0f) {
        h += 360.0f;
    }
    return h;
}

bool Vehicle::isStabilized() const {
    const VehicleType* row = type();
    return row != nullptr && (row->flags & (kVehiclePartialStabilizer | kVehicleFullStabilizer)) != 0;
}

int32_t Vehicle::coaxialMachineGunsReady(bool forFire) const {
    const VehicleType* row = type();
    if (row == nullptr || row->coaxialMg == kNoSmallArms || gunDestroyed != 0 ||
        casualties >= row->crewCount || !poolHolds(*this, row->coaxialMg) ||
        (forFire && mainGunEngaged != 0 && row->coaxialWithMainGun == 0)) {
        return 0;
    }
    return row->coaxialMgCount;
}

int32_t Vehicle::flexibleMachineGunsReady(bool forFire) const {
    const VehicleType* row = type();
    if (row == nullptr || row->flexibleMg == kNoSmallArms || !poolHolds(*this, row->flexibleMg) ||
        (forFire && buttonedUp != 0 && row->flexibleMgRemote == 0)) {
        return 0;
    }
    return row->flexibleMgCount;
}

bool Vehicle::bowMachineGunReady() const {
    const VehicleType* row = type();
    return row != nullptr && row->bowMg != kNoSmallArms && casualties == 0 && dugIn == 0 &&
           poolHolds(*this, row->bowMg);
}

bool Vehicle::hasMachineGunReady(bool forFire) const {
    return bowMachineGunReady() || coaxialMachineGunsReady(forFire) > 0 ||
           flexibleMachineGunsReady(forFire) > 0;
}

int32_t Vehicle::strength() {
    const VehicleType* row = type();
    return row != nullptr ? menLeft(row->crewCount) : 0;
}

bool Vehicle::isArmored(int32_t flag) {
    (void)flag;
    const VehicleType* row = type();
    return row != nullptr && row->armored != 0;
}

void Vehicle::mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) {
    Unit::mainWeapon(flag, index, fireKind, smallArmsResult);
    const VehicleType* row = type();
    const WeaponType* weapon = row != nullptr ? weaponType(row->mainWeapon) : nullptr;
    if (weapon == nullptr || row->mainWeapon == kNoWeapon || secondaryWeaponsOnly != 0) {
        return;
    }
    if (index != nullptr) {
        *index = row->mainWeapon;
    }
    if (fireKind != nullptr) {
        *fireKind = weapon->weaponClass;
    }
}

bool Vehicle::hasMainWeapon(int32_t flag) {
    (void)flag;
    const VehicleType* row = type();
    return row != nullptr && row->mainWeapon != kNoWeapon && gunDestroyed == 0;
}

int32_t Vehicle::crewLayoutFlag(uint8_t* flag) {
    if (flag != nullptr) {
        *flag = buttonedUp;
    }
    return 0;
}

int32_t Vehicle::iconIndex(int32_t style) {
    return iconOfStyle(style, false, false);
}

void Vehicle::takeHit(float value, float extra, Projectile* shell) {
    (void)value, (void)extra, (void)shell;
}

void Vehicle::contactLabel(PString& text, int32_t view) {
    (void)text, (void)view;
}

void Vehicle::draw(int32_t pass) {
    (void)pass;
}
