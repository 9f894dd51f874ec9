// The root bodies of the unit operations: stress, resolve and the periodic recovery.

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

constexpr float kPanicValue = 200.0f;
/// Where a steadfast unit is held each time it would reach Panic.
constexpr float kJustBelowPanic = 199.0f;
constexpr int32_t kUntested = 0;
constexpr int32_t kOrdinary = 1;
constexpr int32_t kSteadfast = 2;
constexpr int32_t kMoralePurpose = 0;
/// From this state on a sudden recovery makes the unit call out.
constexpr int32_t kPinnedState = 4;
constexpr int32_t kRelievedVoice = 14;
constexpr float kShoutLatest = 1.5f;

/// The chance that a unit reaching Panic for the first time comes out steadfast.
double steadfastChance(int32_t experience, int32_t moraleSetting) {
    const bool seasoned = experience >= 2;
    switch (moraleSetting) {
        case 1:
            return seasoned ? 0.25 : 0.01 * experience + 0.02;
        case 2:
            return seasoned ? 0.5 : 0.01 * experience + 0.02;
        case 3:
            return 0.25;
        case 4:
            return 0.5;
        default:
            return 0.01 * experience + 0.02;
    }
}

}  // namespace

int32_t Unit::suppressionTextId(int32_t state) {
    constexpr int32_t kFirstShown = 3;
    constexpr int32_t kLastShown = 7;
    constexpr int32_t kRoutedText = 1132;
    return state >= kFirstShown && state <= kLastShown ? kRoutedText + (kLastShown - state) : 0;
}

void Unit::setSuppression(float value, bool keep) {
    const float old = suppression;
    suppression = value;
    if (!(old < kPanicValue && value >= kPanicValue)) {
        return;
    }
    if (resolve == kUntested) {
        const double p = steadfastChance(effectiveExperience(), unitServices().moraleSetting(sideNumber()));
        resolve = randomUnit() < p ? kSteadfast : kOrdinary;
    }
    if (resolve == kSteadfast && !keep) {
        suppression = kJustBelowPanic;
    }
}

void Unit::recoverMorale() {
    if (suppression == 0.0f) {
        return;
    }
    const int32_t stateBefore = suppressionState();
    const double d = experienceFor(kMoralePurpose);
    const double e = 0.1 * d + 0.8;
    // A unit whose losses before this battle took every man of its type counts as having none left.
    const int32_t men = menOfType() - startCasualties;
    const double g = men > 0 ? static_cast<double>(strength()) / men : 0.0;
    const double q = std::max(0.4, e - (1.0 - g) * (1.5 - 0.15 * d));
    const double step = q * 0.0666667 * 1.3 * 100.0;
    UnitServices& services = unitServices();
    double t = services.moraleFactor(sideNumber());
    if (resolve == kSteadfast) {
        t = std::max(t, 0.5);
    }
    const double damping = std::exp(-2.0 * (1.0 - t) * (1.0 - t));
    suppression = static_cast<float>(std::max(0.0, suppression - step * damping));
    double sudden = (0.67 * d + 1.0) * 0.0666667 * 0.14 * damping;
    if (resolve == kSteadfast) {
        sudden *= 2.0;
    }
    if (randomUnit() < sudden) {
        suppression *= randomScaled(0.5f);
        if (stateBefore >= kPinnedState) {
            shout(kRelievedVoice, 100, 0.0f, kShoutLatest);
        }
    }
    if (suppressionState() != stateBefore) {
        services.requestRedraw();
    }
}
