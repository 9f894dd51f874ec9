/*
 * Works out memory sizes as a sysconf page count times the page size, giving 0 when the system
 * reports neither figure usably.
 */
#include "platform/Memory.h"

#include <unistd.h>

namespace platform {

namespace {

uint64_t pages(int name) {
    long count = sysconf(name);
    long size = sysconf(_SC_PAGESIZE);
    return count > 0 && size > 0 ? static_cast<uint64_t>(count) * static_cast<uint64_t>(size) : 0;
}

}  // namespace

uint64_t physicalMemoryBytes() {
    return pages(_SC_PHYS_PAGES);
}

uint64_t availableMemoryBytes() {
    return pages(_SC_AVPHYS_PAGES);
}

}  // namespace platform
