// Any bytes taken as a whole unit record through the factory: the category byte chooses the kind, the unit
// part names the type row, the kind's part follows. The record must be refused cleanly or read; a record
// that was read must resolve its references without a crash and write bytes that read back to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "units/Unit.h"
#include "units/UnitDataBlock.h"
#include "units/UnitFactory.h"
#include "units/UnitTables.h"

namespace {

struct StreamDeleter {
    void operator()(FileStream* stream) const { stream->destroy(); }
};
using Stream = std::unique_ptr<FileStream, StreamDeleter>;
struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
using OwnedUnit = std::unique_ptr<Unit, UnitDeleter>;

Stream streamOf(const uint8_t* data, size_t size) {
    Stream stream(createScratchStream());
    if (!stream) {
        __builtin_trap();
    }
    stream->writeBytes(data, size);
    stream->rewind();
    return stream;
}

OwnedUnit unitOf(const uint8_t* data, size_t size) {
    Stream in = streamOf(data, size);
    return OwnedUnit(readUnit(*in));
}

std::vector<uint8_t> recordOf(const Unit& unit) {
    Stream out(createScratchStream());
    if (!out) {
        __builtin_trap();
    }
    unit.write(*out);
    out->rewind();
    std::vector<uint8_t> bytes(out->remaining());
    out->readBytes(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = [] {
        std::string error;
        return loadUnitTablesFrom(unitFixtureBlock(), error);
    }();
    if (!loaded) {
        __builtin_trap();
    }
    OwnedUnit unit = unitOf(data, size);
    if (!unit) {
        return 0;
    }
    // No battle is installed: every reference that names a unit resolves to none.
    unit->resolveReferences();
    const std::vector<uint8_t> first = recordOf(*unit);
    OwnedUnit again = unitOf(first.data(), first.size());
    if (!again) {
        __builtin_trap();  // a record the unit wrote is one it reads
    }
    if (recordOf(*again) != first) {
        __builtin_trap();  // and it reads back to the same bytes
    }
    return 0;
}
