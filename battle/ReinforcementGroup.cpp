#include "battle/ReinforcementGroup.h"

ReinforcementGroup::ReinforcementGroup() {
    units.init();
}

void ReinforcementGroup::reset(bool inOperation) {
    clearUnits();
    firstArrival = inOperation ? kFirstArrivalInOperation : kFirstArrivalInBattle;
    chance = 1.0f;
    x = 0.0f;
    y = 0.0f;
}

void ReinforcementGroup::setUnits(const PointerList& newUnits) {
    if (&newUnits == &units) {
        return;  // the group's own list: emptying it first would destroy what it is to take
    }
    clearUnits();
    units.appendAll(newUnits);
}

void ReinforcementGroup::clearUnits() {
    units.clear(true);
}
