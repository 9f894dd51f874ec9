#pragma once
#include <cstdint>

namespace platform {

/// Bytes of physical memory in the machine.
uint64_t physicalMemoryBytes();
/// Bytes of memory a process could still be given now.
uint64_t availableMemoryBytes();

}  // namespace platform
