#pragma once
#include <cassert>
#include <cstdint>

// The leaders' surnames, one table per nationality, generated at build time from data/names.

/// One nationality's surnames: `count` entries of `width` bytes, code page 1252, each ending with a zero.
struct SurnameTable {
    const char* entries;
    int32_t count;
    int32_t width;

    /// The zero-terminated surname at an index within 0..count - 1.
    const char* at(int32_t index) const {
        assert(index >= 0 && index < count);
        return entries + static_cast<int64_t>(index) * width;
    }
};

/// How many nationalities have a table.
int32_t surnameTableCount();
/// The table of a nationality; null outside 0..surnameTableCount() - 1.
const SurnameTable* surnameTable(int32_t nationality);
