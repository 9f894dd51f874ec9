// Any bytes taken as a splay-coded unit data block: the reader must refuse or accept them cleanly.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "units/UnitTableReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UnitTableSet tables;
    std::string error;
    expandUnitTables(std::span<const uint8_t>(data, size), tables, error);
    return 0;
}
