#pragma once
#include <cstdint>
#include <string_view>

/// The user-interface text with this id, in the Western code page (1252); empty when there is none.
/// The texts come from data/strings/*.txt, compiled into the program at build time.
std::string_view stringTableText(int32_t id);

/// One entry of the compiled table; the generated source holds them sorted by id.
struct StringTableEntry {
    int32_t id;
    uint32_t offset;
    uint32_t length;
};
