// How far the battle's light and weather let units see.

#include <array>
#include <cmath>

#include "battle/Battle.h"

namespace {

constexpr int32_t kDawnOrDusk = 1;
constexpr int32_t kNight = 2;
/// Metres at which 9% of visibility is left, by weather: Clear, Overcast, Rain, Fog, Thick Fog, Snow.
constexpr std::array<double, 6> kVisibilityByWeather{6000.0, 4000.0, 2000.0, 750.0, 250.0, 1000.0};
constexpr double kOtherWeatherVisibility = 2000.0;
/// The share of visibility left at the visibility distance.
constexpr double kVisibilityLeft = 0.09;

}  // namespace

void Battle::updateVisibility() {
    double d = weather >= 0 && weather < static_cast<int32_t>(kVisibilityByWeather.size())
                   ? kVisibilityByWeather[static_cast<size_t>(weather)]
                   : kOtherWeatherVisibility;
    if (timeOfDay == kDawnOrDusk) {
        d = std::pow(d, 0.8);
    } else if (timeOfDay == kNight) {
        d = std::pow(d, 0.6);
    }
    visibilityDistance = static_cast<float>(d);
    visibilityFactor = static_cast<float>(std::exp(std::log(kVisibilityLeft) / d));
}
