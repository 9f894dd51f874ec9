// Any bytes read whole as a game file over the built-in unit tables. The first byte picks how: even, a game
// file with its plain header and packed body; odd, an e-mail turn file in its text armour, read in an e-mail
// game. The reader must refuse the file cleanly, leaving no game, or read it; a game it read it writes as a
// file that reads again and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "ScratchStreams.h"
#include "app/toolkit/FileStream.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "shell/GameFile.h"
#include "units/UnitTables.h"

namespace {

void loadTablesOnce() {
    static const bool loaded = [] {
        std::string error;
        return loadUnitTables(error);
    }();
    if (!loaded) {
        __builtin_trap();
    }
}

GameFileFields emailGame() {
    GameFileFields fields;
    fields.gameType = kTwoPlayerGame;
    fields.turnMode = kEmailTurns;
    return fields;
}

/// The game as a plain scratch copy.
std::vector<uint8_t> copyOfGame(const GameFileFields& fields) {
    return fuzz::bytesWrittenBy([&](FileStream& out) { writeGameFile(out, fields); });
}

bool noGame() {
    return Battle::instance() == nullptr && Operation::instance() == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    loadTablesOnce();
    const bool armoured = (data[0] & 1) != 0;
    const std::string path = fuzz::writeFile("game.vqa", data + 1, size - 1);
    if (path.empty()) {
        return 0;
    }
    GameFileFields fields = armoured ? emailGame() : GameFileFields();
    {
        const OwnedFileStream in(FileStream::openForReading(
            path, armoured ? FileStream::kReadMail : FileStream::kReadHeaderCompressed));
        if (in == nullptr) {
            return 0;
        }
        if (readGameFile(*in, fields, nullptr) != GameFileResult::kRead) {
            if (!noGame()) {
                __builtin_trap();  // a refused file leaves nothing of it
            }
            return 0;
        }
    }
    // What was read is written, read back and written again to the same bytes.
    fields.turnMode = kOneMachineTurns;
    const std::vector<uint8_t> first = copyOfGame(fields);
    GameFileFields again = fields;
    OwnedFileStream copy = fuzz::streamOf(first.data(), first.size());
    if (readGameFile(*copy, again, nullptr) != GameFileResult::kRead) {
        __builtin_trap();  // a file the game wrote is one it reads
    }
    const std::vector<uint8_t> second = copyOfGame(again);
    delete Operation::instance();
    delete Battle::instance();
    if (first != second) {
        __builtin_trap();
    }
    return 0;
}
