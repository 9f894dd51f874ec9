#pragma once
// A unit's record as bytes, through a scratch stream, and back: the whole record, and the kind's part that
// follows the unit part (for the tests of one kind's fields).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace unittest {

struct StreamDeleter {
    void operator()(FileStream* stream) const { stream->destroy(); }
};
using ScratchStream = std::unique_ptr<FileStream, StreamDeleter>;

inline std::vector<uint8_t> bytesWritten(FileStream& stream) {
    stream.rewind();
    std::vector<uint8_t> bytes(stream.remaining());
    stream.readBytes(bytes.data(), bytes.size());
    return bytes;
}

inline ScratchStream streamHolding(const std::vector<uint8_t>& bytes) {
    ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    stream->writeBytes(bytes.data(), bytes.size());
    stream->rewind();
    return stream;
}

/// The whole record the unit writes, from its category byte on.
inline std::vector<uint8_t> unitRecordOf(const Unit& unit) {
    ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    unit.write(*stream);
    return bytesWritten(*stream);
}

/// The unit part alone, as the unit writes it.
inline std::vector<uint8_t> unitPartOf(const Unit& unit) {
    ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    unit.Unit::write(*stream);
    return bytesWritten(*stream);
}

struct UnitDestroyer {
    void operator()(Unit* unit) const { unit->destroy(); }
};
using ReadUnit = std::unique_ptr<Unit, UnitDestroyer>;

/// The unit a whole record makes; null when it is refused or bytes are left over.
inline ReadUnit unitFromRecord(const std::vector<uint8_t>& bytes) {
    ScratchStream stream = streamHolding(bytes);
    ReadUnit unit(readUnit(*stream));
    if (stream->remaining() != 0) {
        unit.reset();
    }
    return unit;
}

/// What the kind writes after the unit part.
inline std::vector<uint8_t> recordOf(const Unit& unit) {
    const std::vector<uint8_t> whole = unitRecordOf(unit);
    const size_t unitPart = unitPartOf(unit).size();
    EXPECT_LE(unitPart, whole.size());
    return {whole.begin() + static_cast<std::ptrdiff_t>(unitPart), whole.end()};
}

/// Reads the unit part the unit itself writes (after the category byte, which `readUnit` reads), then the
/// kind's bytes; false when the record is refused or bytes are left over.
inline bool readInto(Unit& unit, const std::vector<uint8_t>& kindBytes) {
    std::vector<uint8_t> bytes = unitPartOf(unit);
    bytes.erase(bytes.begin());
    bytes.insert(bytes.end(), kindBytes.begin(), kindBytes.end());
    ScratchStream stream = streamHolding(bytes);
    unit.read(*stream);
    return stream->ok() && stream->remaining() == 0;
}

}  // namespace unittest
