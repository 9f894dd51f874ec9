#include "units/InfantryUnit.h"

#include "units/UnitTables.h"

InfantryUnit::InfantryUnit() {
    category = kCategoryInfantry;
}

void InfantryUnit::init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
                        float newHeading) {
    typeIndex = type;
    transport = nullptr;
    boardingTarget = nullptr;
    originUnit = nullptr;
    commander = nullptr;
    ownHeadquarters = nullptr;
    splitPartner = nullptr;
    surrendered = 0;
    captured = 0;
    initialize(newX, newY, newHeading, newCountry, newExperience);
}

const InfantryType* InfantryUnit::type() const {
    return infantryType(typeIndex);
}

bool InfantryUnit::isHeadquarters(int32_t* level) const {
    const InfantryType* row = type();
    const int32_t hq = row != nullptr ? row->headquartersLevel : 0;
    if (hq > 0 && level != nullptr) {
        *level = hq;
    }
    return hq > 0;
}

int32_t InfantryUnit::strength() {
    const InfantryType* row = type();
    return row != nullptr ? menLeft(row->men) : 0;
}

bool InfantryUnit::hasSurrendered() {
    return surrendered != 0;
}

bool InfantryUnit::isCaptured() {
    return captured != 0;
}

void InfantryUnit::mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) {
    Unit::mainWeapon(flag, index, fireKind, smallArmsResult);
    const InfantryType* row = type();
    const WeaponType* weapon = row != nullptr ? weaponType(row->mainWeapon) : nullptr;
    if (weapon == nullptr || row->mainWeapon == kNoWeapon) {
        return;
    }
    if (index != nullptr) {
        *index = row->mainWeapon;
    }
    if (fireKind != nullptr) {
        *fireKind = weapon->weaponClass;
    }
}

bool InfantryUnit::hasMainWeapon(int32_t flag) {
    int32_t index = kNoWeapon;
    mainWeapon(flag != 0, &index, nullptr, nullptr);
    return index != kNoWeapon;
}

bool InfantryUnit::isArtillerySpotter() {
    int32_t fireKind = kWeaponNone;
    mainWeapon(false, nullptr, &fireKind, nullptr);
    return fireKind == kWeaponSpotterArtillery;
}

int32_t InfantryUnit::iconIndex(int32_t style) {
    return iconOfStyle(style, isHeadquarters(nullptr), isArtillerySpotter());
}

void InfantryUnit::takeHit(float value, float extra, Projectile* shell) {
    (void)value, (void)extra, (void)shell;
}

void InfantryUnit::contactLabel(PString& text, int32_t view) {
    (void)text, (void)view;
}

void InfantryUnit::draw(int32_t pass) {
    (void)pass;
}
