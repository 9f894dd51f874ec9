#include "units/Aircraft.h"

#include <algorithm>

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
    // The pilot's level counts up to 5, so that damage never steadies a computer pilot's aim.
    constexpr int32_t kHighestCountedLevel = 5;
    const int32_t e = std::min(effectiveExperience(), kHighestCountedLevel);
    return 1.0f + damageThisTurn * static_cast<float>(14 - 2 * e) * 0.0008333333333333334f;
}
