#pragma once

// Counts the heap allocations a benchmark's measured stretch makes. The program that uses these names gets
// a replaced global operator new that counts while counting is on; others keep the usual one.

#include <cstdint>

namespace bench {

/// Whether allocations count now: on around the measured stretch, off around the harness's own work.
extern bool countingAllocations;
/// The allocations counted so far; a benchmark resets it before its stretch.
extern int64_t allocations;

/// While one lives, allocations do not count (the harness's own, or a log the benchmark does not charge).
class UncountedAllocations {
public:
    UncountedAllocations();
    ~UncountedAllocations();
    UncountedAllocations(const UncountedAllocations&) = delete;
    UncountedAllocations& operator=(const UncountedAllocations&) = delete;
};

}  // namespace bench
