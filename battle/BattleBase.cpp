#include "battle/BattleBase.h"

#include "map/Battlefield.h"

BattleBase::BattleBase() {
    units.init();
    for (OrderedPointerList& groups : reinforcements) {
        groups.init();
    }
}

BattleBase::~BattleBase() {
    disposeAndClear(battlefield);
    units.clear(true);
    for (OrderedPointerList& groups : reinforcements) {
        groups.clear(true);
    }
}

bool BattleBase::isOver() const {
    return turn > turnCount;
}

void BattleBase::resetContents() {
    editable = 1;
    computerExperienceBonus = 0;
    fanaticism = {};
    units.clear(true);
    units.init();
    for (OrderedPointerList& groups : reinforcements) {
        groups.clear(true);
        groups.init();
    }
    sideHasUnits = {};
    for (int32_t i = 0; i < kBriefings; ++i) {
        briefingText[static_cast<size_t>(i)].reset();
        briefingLength[static_cast<size_t>(i)] = 0;
    }
}
