// A unit that goes lets the battlefield's sounds that follow it go first: they stand where it was last
// heard and never read the unit again.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeUnitBattle.h"
#include "map/SoundEffect.h"
#include "units/InfantryUnit.h"

namespace {

using unittest::FakeUnitBattle;

TEST(UnitSoundDetach, DestroyingAUnitLeavesItsSoundsWhereItWasLastHeard) {
    FakeUnitBattle battle;
    ASSERT_TRUE(battle.map.load(nullptr));  // the map's sound lists
    auto* squad = battle.add(new InfantryUnit, 50.0f, 60.0f);
    auto* other = battle.add(new InfantryUnit, 10.0f, 10.0f);
    auto* loop = new SoundEffect(5, 5);
    loop->setUpAtUnit(squad);
    loop->trackLoopPosition();
    battle.map.loopingSounds->append(loop);
    auto* shot = new SoundEffect(6, 5);
    shot->setUpAtUnit(other);
    battle.map.oneShotSounds->append(shot);

    battle.units.erase(std::find(battle.units.begin(), battle.units.end(), squad));
    squad->destroy();
    EXPECT_EQ(loop->unit, nullptr);
    EXPECT_FLOAT_EQ(loop->pointX, 50.0f);
    EXPECT_FLOAT_EQ(loop->pointY, 60.0f);
    EXPECT_EQ(shot->unit, other);  // another unit's sound keeps following it
}

TEST(UnitSoundDetach, AUnitGoingWithoutABattleOrItsSoundListsIsNoTrouble) {
    (new InfantryUnit)->destroy();
    FakeUnitBattle battle;  // its map was never loaded: no sound lists
    battle.add(new InfantryUnit, 5.0f, 5.0f);
    battle.units.back()->destroy();
    battle.units.pop_back();
}

}  // namespace
