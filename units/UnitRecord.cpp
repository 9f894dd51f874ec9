// The root bodies of the unit operations: records, references and snapshots.

#include "units/Unit.h"

void Unit::read(FileStream& stream) {
    (void)stream;
}

void Unit::write(FileStream& stream) const {
    (void)stream;
}

void Unit::resolveReferences() {}

void Unit::dropStaleReferences(Unit* const* units, int32_t count) {
    (void)units, (void)count;
}

void Unit::pruneReferences() {}

void Unit::recordSnapshot() {}

void Unit::playSnapshot(const BattleEvent& event) {
    (void)event;
}

void Unit::storeSnapshotLinks(BattleEvent& event) {
    (void)event;
}

void Unit::loadSnapshotLinks(const BattleEvent& event) {
    (void)event;
}
