// Any bytes taken as a map record: the map must refuse them cleanly or load them, and whatever it loads it
// must write as a record that it loads again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ScratchStreams.h"
#include "app/toolkit/FileStream.h"
#include "map/Battlefield.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Battlefield map;
    OwnedFileStream in = fuzz::streamOf(data, size);
    if (!map.load(in.get())) {
        return 0;
    }
    const std::vector<uint8_t> bytes = fuzz::bytesWrittenBy([&](FileStream& out) { map.write(out); });
    if (bytes.size() == size && std::equal(bytes.begin(), bytes.end(), data)) {
        return 0;  // the record it wrote is the one it just read
    }
    Battlefield again;
    OwnedFileStream back = fuzz::streamOf(bytes.data(), bytes.size());
    if (!again.load(back.get())) {
        __builtin_trap();  // a record the map wrote is one it reads
    }
    return 0;
}
