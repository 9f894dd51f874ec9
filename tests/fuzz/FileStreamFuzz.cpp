// A real file opened in the decoding modes (compressed, compressed after a plain header, e-mail text) and
// read with the record readers the saved files rest on: counts, strings, grids and lists. The first byte
// picks the mode and the order of the readers; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFiles.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Grid2D.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/PointerList.h"

namespace {

constexpr FileStream::Mode kModes[] = {FileStream::kReadCompressed, FileStream::kReadHeaderCompressed,
                              FileStream::kReadMail};
// Enough reads to run any input of the length limit dry.
constexpr int kRecords = 64;

/// A record of the kind lists hold: a number and a string.
struct Record : Streamable {
    int32_t number = 0;
    PString31 name;
    void read(FileStream& stream) override {
        number = stream.readInt32();
        name.read(stream);
    }
};

void readRecord(FileStream& stream, uint8_t kind) {
    switch (kind % 5) {
        case 0: {
            const int32_t count = stream.readCount(4, 1000);
            for (int32_t i = 0; i < count && stream.ok(); ++i) {
                stream.readInt32();
            }
            break;
        }
        case 1: {
            PString255 text;
            text.read(stream);
            PString15 shortText;
            shortText.read(stream);
            break;
        }
        case 2: {
            Grid2D grid;
            grid.read(stream);
            if (stream.ok() && grid.byteSize() > stream.size()) {
                std::abort();  // a grid larger than its file was taken
            }
            break;
        }
        case 3: {
            OrderedPointerList list;
            list.init();
            list.read(stream);
            list.readItems(stream, [] { return new Record; }, 5);
            break;
        }
        default:
            stream.readScaled(100.0f);
            stream.readFloat();
            stream.skip(stream.readByte());
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t choice = data[0];
    const std::string path = fuzz::writeFile("stream", data + 1, size - 1);
    if (path.empty()) {
        return 0;
    }
    FileStream* stream = FileStream::openForReading(path, kModes[choice % 3]);
    if (stream == nullptr) {
        return 0;
    }
    for (int i = 0; i < kRecords && stream->ok(); ++i) {
        readRecord(*stream, static_cast<uint8_t>(choice / 3 + i));
    }
    stream->destroy();
    return 0;
}
