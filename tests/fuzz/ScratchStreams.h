#pragma once
// The streams of the fuzz targets that read and write records: the input's bytes as a scratch stream to
// read, and the bytes a writer leaves in one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/ScratchFile.h"

namespace fuzz {

/// An empty scratch stream; a fuzzer that cannot make one stops.
inline OwnedFileStream scratchStream() {
    OwnedFileStream stream(createScratchStream());
    if (!stream) {
        __builtin_trap();
    }
    return stream;
}

/// The bytes in a scratch stream, rewound to be read.
inline OwnedFileStream streamOf(const uint8_t* data, size_t size) {
    OwnedFileStream stream = scratchStream();
    stream->writeBytes(data, size);
    stream->rewind();
    return stream;
}

/// What write(stream) puts in a scratch stream.
template <class Write>
std::vector<uint8_t> bytesWrittenBy(Write write) {
    OwnedFileStream out = scratchStream();
    write(*out);
    out->rewind();
    std::vector<uint8_t> bytes(out->remaining());
    out->readBytes(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace fuzz
