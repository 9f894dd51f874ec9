// The root bodies of the unit operations: taking and dropping targets. The choice of a target and the
// ambush order come with the target rules; until then no target is chosen and no ambush is offered.

#include "units/Unit.h"

void Unit::clearTarget(bool alsoOrdered) {
    target = nullptr;
    areaFire = 0;
    targetStage = 0;
    targetFlag = 0;
    keepInactiveTarget = 0;
    resetAimTime();
    if (alsoOrdered) {
        orderedTarget = nullptr;
    }
}

void Unit::selectTarget(bool force) {
    (void)force;
}

bool Unit::canAmbush() {
    return false;
}
