#pragma once
// The unit tables of the test fixture, which the record fuzz targets read their units against.
#include <string>

#include "units/UnitDataBlock.h"
#include "units/UnitTables.h"

namespace fuzz {

/// Loads the fixture tables the first time it is called; a fuzzer that cannot load them stops.
inline void loadFixtureTablesOnce() {
    static const bool loaded = [] {
        std::string error;
        return loadUnitTablesFrom(unitFixtureBlock(), error);
    }();
    if (!loaded) {
        __builtin_trap();
    }
}

}  // namespace fuzz
