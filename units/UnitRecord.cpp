// The root bodies of the unit operations: records, references and snapshots.

#include "units/Unit.h"

#include "units/UnitServices.h"

void Unit::read(FileStream& stream) {
    (void)stream;
}

void Unit::write(FileStream& stream) const {
    (void)stream;
}

void Unit::resolveReferences() {}

void Unit::dropStaleReferences(const PointerList& units) {
    (void)units;
}

void Unit::pruneReferences() {
    if (const PointerList* units = unitServices().operationUnits()) {
        dropStaleReferences(*units);
    }
}

void Unit::storeSnapshotLinks(BattleEvent& event) {
    (void)event;
}

void Unit::loadSnapshotLinks(const BattleEvent& event) {
    (void)event;
}
