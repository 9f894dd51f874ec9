#pragma once
// A unit's record as bytes, through a scratch stream, and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "units/Unit.h"

namespace unittest {

struct StreamDeleter {
    void operator()(FileStream* stream) const { stream->destroy(); }
};
using ScratchStream = std::unique_ptr<FileStream, StreamDeleter>;

/// What the unit writes.
inline std::vector<uint8_t> recordOf(const Unit& unit) {
    ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    unit.write(*stream);
    stream->rewind();
    std::vector<uint8_t> bytes(stream->remaining());
    stream->readBytes(bytes.data(), bytes.size());
    return bytes;
}

/// Reads the bytes into the unit; false when the record is refused or bytes are left over.
inline bool readInto(Unit& unit, const std::vector<uint8_t>& bytes) {
    ScratchStream stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    stream->writeBytes(bytes.data(), bytes.size());
    stream->rewind();
    unit.read(*stream);
    return stream->ok() && stream->remaining() == 0;
}

}  // namespace unittest
