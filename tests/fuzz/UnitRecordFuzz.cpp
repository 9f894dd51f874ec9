// Any bytes taken as an infantry or vehicle record: four bytes choose the kind, the type row and the country
// (what the unit part of the record gives), the rest is the kind's record. The unit must refuse it cleanly
// or read it; a record it read must resolve its references without a crash and write bytes that it reads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "units/InfantryUnit.h"
#include "units/UnitDataBlock.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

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

OwnedUnit unitOf(uint8_t kind, int32_t type, int32_t country) {
    OwnedUnit unit(kind % 2 == 0 ? static_cast<Unit*>(new InfantryUnit) : new Vehicle);
    unit->typeIndex = type;
    unit->country = country;
    return unit;
}

/// Reads the record into the unit; false when it is refused.
bool readRecord(Unit& unit, const uint8_t* data, size_t size) {
    Stream in = streamOf(data, size);
    unit.read(*in);
    return in->ok();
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

bool resolve(Unit& unit) {
    return unit.category == kCategoryInfantry ? static_cast<InfantryUnit&>(unit).resolveLinks()
                                              : static_cast<Vehicle&>(unit).resolveLinks();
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
    if (size < 4) {
        return 0;
    }
    const int32_t type = (data[1] << 8) | data[2];
    OwnedUnit unit = unitOf(data[0], type, data[3] % 19);
    if (!readRecord(*unit, data + 4, size - 4)) {
        return 0;
    }
    // No battle is installed: every reference that names a unit is refused, and no slot is left filled.
    const bool sound = resolve(*unit);
    (void)sound;
    const std::vector<uint8_t> first = recordOf(*unit);
    OwnedUnit again = unitOf(data[0], type, data[3] % 19);
    if (!readRecord(*again, first.data(), first.size())) {
        __builtin_trap();  // a record the unit wrote is one it reads
    }
    if (recordOf(*again) != first) {
        __builtin_trap();  // and it reads back to the same bytes
    }
    return 0;
}
