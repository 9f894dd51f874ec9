#pragma once
// The battle record and the event log through scratch streams for the battle's tests: written as bytes,
// loaded into a battle, and checked against the stored copies in tests/data/battle (which also seed the
// fuzz targets; VELMORA_UPDATE_GOLDEN=1 writes both anew when a change of the record is meant).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "battle/Battle.h"
#include "support/StoredText.h"
#include "units/RecordBytes.h"

namespace battletest {

inline std::vector<uint8_t> recordOf(const Battle& battle) {
    unittest::ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    battle.write(*stream);
    return unittest::bytesWritten(*stream);
}

/// The base part alone, as the base writes it: the own part starts at its length.
inline std::vector<uint8_t> basePartOf(const Battle& battle) {
    unittest::ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    battle.BattleBase::write(*stream);
    return unittest::bytesWritten(*stream);
}

inline std::vector<uint8_t> eventLogOf(const Battle& battle) {
    unittest::ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    battle.writeEventLog(*stream);
    return unittest::bytesWritten(*stream);
}

/// Loads the record into the battle; whether it was taken and nothing of the record was left over.
inline bool loadRecord(Battle& battle, const std::vector<uint8_t>& bytes,
                       std::array<std::unique_ptr<ForceGroups>, 2> groups = {}) {
    unittest::ScratchStream stream = unittest::streamHolding(bytes);
    return battle.load(*stream, std::move(groups)) && stream->remaining() == 0;
}

/// Reads the log into the battle; whether it was taken whole.
inline bool loadEventLog(Battle& battle, const std::vector<uint8_t>& bytes) {
    unittest::ScratchStream stream = unittest::streamHolding(bytes);
    return battle.readEventLog(*stream) && stream->remaining() == 0;
}

inline std::filesystem::path dataFile(const std::string& name) {
    return std::filesystem::path(VELMORA_TEST_DATA) / "battle" / name;
}

inline std::filesystem::path corpusFile(const std::string& target, const std::string& name) {
    return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / target / name;
}

/// The stored file in tests/data/battle and its copy that seeds the fuzz target.
inline void expectStoredBytes(const std::string& name, const std::string& fuzzTarget,
                              const std::vector<uint8_t>& bytes) {
    support::expectStoredFile(dataFile(name), bytes);
    support::expectStoredFile(corpusFile(fuzzTarget, name), bytes);
}

}  // namespace battletest
