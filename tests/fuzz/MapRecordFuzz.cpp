// Any bytes taken as a map record: the map must refuse them cleanly or load them, and whatever it loads it
// must write as a record that it loads again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "map/Battlefield.h"

namespace {

std::unique_ptr<FileStream> streamOf(const uint8_t* data, size_t size) {
    std::unique_ptr<FileStream> stream(createScratchStream());
    if (!stream) {
        __builtin_trap();
    }
    stream->writeBytes(data, size);
    stream->rewind();
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Battlefield map;
    std::unique_ptr<FileStream> in = streamOf(data, size);
    if (!map.load(in.get())) {
        return 0;
    }
    std::unique_ptr<FileStream> out(createScratchStream());
    if (!out) {
        __builtin_trap();
    }
    map.write(*out);
    out->rewind();
    std::vector<uint8_t> bytes(out->size());
    out->readBytes(bytes.data(), bytes.size());
    Battlefield again;
    std::unique_ptr<FileStream> back = streamOf(bytes.data(), bytes.size());
    if (!again.load(back.get())) {
        __builtin_trap();  // a record the map wrote is one it reads
    }
    return 0;
}
