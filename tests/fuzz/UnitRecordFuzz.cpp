// Any bytes taken as a whole unit record through the factory: the category byte chooses the kind, the unit
// part names the type row, the kind's part follows. The record must be refused cleanly or read. A record
// that was read takes its place in a battle of infantry, vehicles and a reinforcement group, so that its
// references (targets, an infantry unit's transport, commander and partners, a vehicle's passengers)
// resolve to units of every kind, to nobody or to itself; one that resolves must write bytes that read and
// resolve back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "FixtureTables.h"
#include "ScratchStreams.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"
#include "units/UnitRecordFuzzBattle.h"

namespace {

using fuzz::streamOf;
struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
using OwnedUnit = std::unique_ptr<Unit, UnitDeleter>;

OwnedUnit unitOf(const uint8_t* data, size_t size) {
    OwnedFileStream in = streamOf(data, size);
    return OwnedUnit(readUnit(*in));
}

std::vector<uint8_t> recordOf(const Unit& unit) {
    return fuzz::bytesWrittenBy([&](FileStream& out) { unit.write(out); });
}

/// Resolves the unit's references in its own place of the battle; whether every one named a unit of its kind.
bool resolvedInPlace(unitrecord::Battle& battle, Unit& unit) {
    battle.place(&unit);
    return unit.resolveReferences();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::loadFixtureTablesOnce();
    static unitrecord::Battle battle;
    OwnedUnit unit = unitOf(data, size);
    if (!unit) {
        return 0;
    }
    const bool resolved = resolvedInPlace(battle, *unit);
    if (!resolved) {
        battle.place(nullptr);
        return 0;  // the caller reports a damaged file
    }
    const std::vector<uint8_t> first = recordOf(*unit);
    OwnedUnit again = unitOf(first.data(), first.size());
    if (!again) {
        __builtin_trap();  // a record the unit wrote is one it reads
    }
    if (!resolvedInPlace(battle, *again)) {
        __builtin_trap();  // whose references name what they named
    }
    const std::vector<uint8_t> second = recordOf(*again);
    battle.place(nullptr);
    if (second != first) {
        __builtin_trap();  // and it reads back to the same bytes
    }
    return 0;
}
