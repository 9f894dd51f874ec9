#include "units/Aircraft.h"
#include "app/toolkit/FileStream.h"

#include "units/Nationality.h"

namespace {

/// Where an aircraft is put when it is made, off the map.
constexpr float kWaitingX = -500.0f;
constexpr float kWaitingY = -500.0f;

}  // namespace

Aircraft::Aircraft() {
    category = kCategoryAircraft;
}

void Aircraft::init(int32_t nationalityOfSide, int32_t newExperience) {
    initialize(kWaitingX, kWaitingY, 0.0f, firstCountryOfNationality(nationalityOfSide), newExperience);
}

void Aircraft::takeHit(float value, float extra, Projectile* shell) {
    (void)value, (void)extra, (void)shell;
}

void Aircraft::contactLabel(PString& text, int32_t view) {
    (void)text, (void)view;
}

void Aircraft::draw(int32_t pass) {
    (void)pass;
}

void Aircraft::read(FileStream& stream) {
    stream.markBad();
}

float Aircraft::aimPenaltyFromDamage() const {
    return static_cast<float>(1.0 + static_cast<double>(damageThisTurn) * (14.0 - 2.0 * experience) / 1200.0);
}
