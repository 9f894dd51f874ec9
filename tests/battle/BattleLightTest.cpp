/*
 * Checks that updateVisibility turns the weather and time of day into a distance in metres,
 * derives the matching fade factor and hands the same distance to the units' services.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "units/UnitServices.h"

TEST(BattleLight, VisibilityFollowsTheWeatherAndThinsAtDuskAndAtNight) {
    struct Case {
        int32_t weather;
        int32_t timeOfDay;
        float distance;
    };
    const Case cases[] = {
        {0, 0, 6000.0f},  {0, 2, 184.88f},  // 6000^0.6, about 185 m
        {0, 1, 1053.2f},                    // 6000^0.8
        {1, 0, 4000.0f},  {2, 0, 2000.0f}, {3, 0, 750.0f},
        {4, 0, 250.0f},   {5, 0, 1000.0f}, {4, 2, 27.464f},  // 250^0.6
        {9, 0, 2000.0f},                                     // a weather no table knows
        {-1, 0, 2000.0f},
    };
    Battle battle;
    // Time of day 1 raises the weather's distance to the power 0.8 and 2 to 0.6. The factor
    // applies per metre: at 250 m it is 0.09^(1/250), about 0.9904.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weather " << c.weather << ", time of day " << c.timeOfDay);
        battle.weather = c.weather;
        battle.timeOfDay = c.timeOfDay;
        battle.updateVisibility();
        EXPECT_NEAR(battle.visibilityDistance, c.distance, c.distance * 1e-4f);
        // 9% of visibility is left at the distance.
        EXPECT_NEAR(std::pow(static_cast<double>(battle.visibilityFactor), battle.visibilityDistance), 0.09,
                    1e-4);
        EXPECT_EQ(unitServices().visibilityLimit(), battle.visibilityDistance);
    }
}
