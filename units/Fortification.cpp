#include "units/Fortification.h"
#include "app/toolkit/FileStream.h"

#include "units/Nationality.h"

namespace {

/// Fortifications are manned by regulars.
constexpr int32_t kFortificationExperience = 2;

}  // namespace

Fortification::Fortification() {
    category = kCategoryFortification;
}

void Fortification::init(int32_t kind, int32_t nationalityOfSide, float newX, float newY, float newHeading) {
    typeIndex = kind;
    initialize(newX, newY, newHeading, firstCountryOfNationality(nationalityOfSide),
               kFortificationExperience);
    sideByte = nationalityOfSide == kAxisNationality ? 1 : 0;
}

bool Fortification::canMove() {
    return false;
}

void Fortification::takeHit(float value, float extra, Projectile* shell) {
    (void)value, (void)extra, (void)shell;
}

void Fortification::contactLabel(PString& text, int32_t view) {
    (void)text, (void)view;
}

void Fortification::draw(int32_t pass) {
    (void)pass;
}

void Fortification::read(FileStream& stream) {
    stream.markBad();
}
