// Any bytes taken as the event log's section over the seeded battle (its record in tests/data/battle, read
// once): the log must be refused cleanly or read, and a log read must write bytes that read back to the same
// bytes.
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

std::vector<uint8_t> logOf(const Battle& battle) {
    return fuzz::bytesWrittenBy([&](FileStream& out) { battle.writeEventLog(out); });
}

/// The seeded battle the logs name, loaded once.
Battle& seededBattle() {
    static Battle* battle = [] {
        fuzz::loadFixtureTablesOnce();
        auto* made = new Battle;
        OwnedFileStream in(FileStream::openForReading(VELMORA_TEST_DATA "/battle/seeded-battle.rec", FileStream::kReadPlain));
        if (!in || !made->load(*in)) {
            __builtin_trap();
        }
        return made;
    }();
    return *battle;
}

bool readLog(Battle& battle, const uint8_t* data, size_t size) {
    OwnedFileStream in = streamOf(data, size);
    return battle.readEventLog(*in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Battle& battle = seededBattle();
    if (!readLog(battle, data, size)) {
        return 0;
    }
    const std::vector<uint8_t> first = logOf(battle);
    if (!readLog(battle, first.data(), first.size())) {
        __builtin_trap();  // a log the battle wrote is one it reads
    }
    if (logOf(battle) != first) {
        __builtin_trap();  // and it reads back to the same bytes
    }
    return 0;
}
