/*
 * Finds a text by binary search over a generated index sorted by id, whose entries point into one
 * shared block of characters.
 */
#include "app/toolkit/StringTable.h"

#include <algorithm>
#include <cstddef>

// Defined by the source that the build generates from data/strings.
extern const StringTableEntry kStringTableEntries[];
extern const size_t kStringTableEntryCount;
extern const char kStringTableText[];

std::string_view stringTableText(int32_t id) {
    const StringTableEntry* begin = kStringTableEntries;
    const StringTableEntry* end = kStringTableEntries + kStringTableEntryCount;
    const StringTableEntry* found = std::lower_bound(
        begin, end, id, [](const StringTableEntry& entry, int32_t key) { return entry.id < key; });
    // For an absent id the search stops at the next larger id or at the end.
    if (found == end || found->id != id) {
        return {};
    }
    return {kStringTableText + found->offset, found->length};
}
