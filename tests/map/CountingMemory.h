#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "map/MapServices.h"

namespace maptest {

/// Node memory for route searches that hands out a short first block when told to, and counts the blocks
/// asked for and given back; installed for its lifetime.
class CountingMemory : public MapMemorySource {
public:
    CountingMemory() { mapServices().memory = this; }
    explicit CountingMemory(size_t firstBytes) : CountingMemory() { firstBlockBytes = firstBytes; }
    ~CountingMemory() override { mapServices().memory = nullptr; }
    CountingMemory(const CountingMemory&) = delete;
    CountingMemory& operator=(const CountingMemory&) = delete;

    void* allocateLargest(size_t& bytes) override {
        if (taken == 0 && firstBlockBytes > 0) {
            bytes = firstBlockBytes;
        }
        ++taken;
        return std::malloc(bytes);
    }
    void freeBlock(void* block) override {
        ++freed;
        std::free(block);
    }

    size_t firstBlockBytes = 0;
    int32_t taken = 0;
    int32_t freed = 0;
};

}  // namespace maptest
