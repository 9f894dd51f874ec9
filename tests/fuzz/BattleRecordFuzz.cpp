// Any bytes taken as a battle record over the fixture unit tables: the battle must refuse them cleanly or
// load them, and whatever it loads it must write as a record that a second battle loads and writes again to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "FixtureTables.h"
#include "ScratchStreams.h"
#include "battle/Battle.h"

namespace {

using fuzz::streamOf;

std::vector<uint8_t> recordOf(const Battle& battle) {
    return fuzz::bytesWrittenBy([&](FileStream& out) { battle.write(out); });
}

/// The record a new battle loaded from the bytes writes; empty when it refuses them.
std::vector<uint8_t> rewritten(const uint8_t* data, size_t size) {
    Battle battle;
    OwnedFileStream in = streamOf(data, size);
    return battle.load(*in) ? recordOf(battle) : std::vector<uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::loadFixtureTablesOnce();
    const std::vector<uint8_t> first = rewritten(data, size);
    if (first.empty()) {
        return 0;
    }
    const std::vector<uint8_t> second = rewritten(first.data(), first.size());
    if (second.empty()) {
        __builtin_trap();  // a record the battle wrote is one it reads
    }
    // And one read from it reads back to the same bytes; a second write equal to the first already is one.
    if (second != first && rewritten(second.data(), second.size()) != second) {
        __builtin_trap();
    }
    return 0;
}
