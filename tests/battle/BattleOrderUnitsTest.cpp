/*
 * Appends a unit through the unit services while a battle exists and then ends the battle, to show
 * that the unit is listed at once, is deleted exactly once with its owner, and that a later append
 * is refused.
 */
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "units/Fortification.h"
#include "units/UnitServices.h"

namespace {

/// A fortification that counts its destructions.
class CountedMarker : public Fortification {
public:
    explicit CountedMarker(int32_t& destroyed) : destroyed_(destroyed) {}
    ~CountedMarker() override { ++destroyed_; }

private:
    int32_t& destroyed_;
};

TEST(BattleOrderUnits, AUnitMadeByAnOrderJoinsTheListAtOnceAndTheBattleOwnsIt) {
    int32_t destroyed = 0;
    {
        Battle battle;
        auto* marker = new CountedMarker(destroyed);
        ASSERT_TRUE(unitServices().appendUnit(marker));
        ASSERT_EQ(unitServices().unitCount(), 1);
        EXPECT_EQ(unitServices().unitAt(0), marker);
        EXPECT_TRUE(battle.tickWork.count() == 0) << "not held back for the next merge";
    }
    EXPECT_EQ(destroyed, 1);
    // On the stack, because a refused unit stays with its caller.
    Fortification spare;
    EXPECT_FALSE(unitServices().appendUnit(&spare)) << "without a battle nobody takes it";
}

}  // namespace
