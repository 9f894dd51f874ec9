#include "bench/common/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace bench {

bool countingAllocations = false;
int64_t allocations = 0;

namespace {

int32_t uncountedDepth = 0;

}  // namespace

UncountedAllocations::UncountedAllocations() {
    ++uncountedDepth;
}

UncountedAllocations::~UncountedAllocations() {
    --uncountedDepth;
}

}  // namespace bench

// The replaced allocation functions pair malloc with free themselves.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (bench::countingAllocations && bench::uncountedDepth == 0) {
        ++bench::allocations;
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        std::abort();
    }
    return block;
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
