/*
 * Uninstalls the fake battle from both service hooks before it destroys the units it owns.
 */
#include "FakeUnitBattle.h"

namespace unittest {

FakeUnitBattle::~FakeUnitBattle() {
    setMapBattleServices(nullptr);
    setUnitServices(nullptr);
    for (Unit* unit : units) {
        unit->destroy();
    }
    for (Unit* unit : pendingUnits) {
        unit->destroy();
    }
}

}  // namespace unittest
