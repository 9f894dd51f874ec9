// The decoders of the saved-file forms against hostile bytes: the splay-tree expander (with and without the
// plain header) and the e-mail armour reader, alone and chained as a turn file is read. The first byte picks
// the path; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/MailArmour.h"
#include "app/toolkit/SplayCompression.h"

namespace {

// A coded byte expands to at most eight bytes; anything beyond this is a fault.
constexpr size_t kExpansionFactor = 8;

void expandChecked(const uint8_t* data, size_t size, bool header) {
    MemoryReader in(data, size);
    MemoryWriter out(size * kExpansionFactor + kPlainHeaderSize);
    SplayExpandReport report;
    if (!splayExpand(in, out, header, &report) || report.codedBytesUsed > size) {
        std::abort();
    }
}

void roundTrip(const uint8_t* data, size_t size, bool header) {
    MemoryReader plain(data, size);
    MemoryWriter code;
    splayCompress(plain, code, header);
    MemoryReader codeIn(code.bytes().data(), code.bytes().size());
    MemoryWriter back;
    splayExpand(codeIn, back, header);
    if (back.bytes().size() != size || (size > 0 && !std::equal(data, data + size, back.bytes().begin()))) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t path = data[0] % 4;
    ++data;
    --size;
    switch (path) {
        case 0:
        case 1:
            expandChecked(data, size, path == 1);
            break;
        case 2: {
            MemoryReader text(data, size);
            MemoryWriter block(size);
            uint32_t crc = 0;
            if (mailUnarmour(text, block, crc)) {
                expandChecked(block.bytes().data(), block.bytes().size(), false);
            }
            break;
        }
        default:
            roundTrip(data, size, (size & 1) != 0);
            break;
    }
    return 0;
}
