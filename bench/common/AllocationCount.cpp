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

// The replaced allocation functions pair malloc with free themselves. The no-throw forms are replaced too:
// a block from a sanitizer's own no-throw new (std::stable_sort's buffer) would otherwise come back to the
// delete here and be freed as if malloc had made it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

void* countedBlock(std::size_t size) noexcept {
    if (bench::countingAllocations && bench::uncountedDepth == 0) {
        ++bench::allocations;
    }
    return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = countedBlock(size);
    if (block == nullptr) {
        std::abort();
    }
    return block;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedBlock(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
