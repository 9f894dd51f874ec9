// The open heap of the route search: whatever the order entries come in and however pushes and pops
// interleave, the entry of least key comes off first, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "map/RouteSearch.h"

namespace {

RouteOpenEntry entryOf(uint64_t key) {
    return {key, static_cast<uint32_t>(key * 3 + 1), static_cast<int32_t>(key % 1000) - 500};
}

TEST(RouteOpenHeap, PopsEveryEntryInKeyOrderAtEverySize) {
    // Sizes around the ends of the four-way heap's levels (1, 5, 21, 85 entries) and a large one.
    for (const size_t size : {1u, 2u, 4u, 5u, 6u, 20u, 21u, 22u, 84u, 85u, 86u, 3000u}) {
        SCOPED_TRACE(size);
        std::vector<uint64_t> keys(size);
        std::iota(keys.begin(), keys.end(), uint64_t{10});
        std::shuffle(keys.begin(), keys.end(), std::mt19937(static_cast<uint32_t>(size)));
        std::vector<RouteOpenEntry> heap;
        for (const uint64_t key : keys) {
            pushRouteOpenEntry(heap, entryOf(key));
        }
        for (uint64_t want = 10; want < 10 + size; ++want) {
            ASSERT_FALSE(heap.empty());
            const RouteOpenEntry got = popRouteOpenEntry(heap);
            ASSERT_EQ(got.key, want);
            EXPECT_EQ(got.node, entryOf(want).node);
            EXPECT_EQ(got.costSoFar, entryOf(want).costSoFar);
        }
        EXPECT_TRUE(heap.empty());
    }
}

TEST(RouteOpenHeap, InterleavedPushesAndPopsMatchAnOrderedSet) {
    std::mt19937 random(1944);
    std::uniform_int_distribution<uint64_t> anyKey(0, uint64_t{1} << 40);
    std::vector<RouteOpenEntry> heap;
    std::set<uint64_t> reference;
    for (int32_t step = 0; step < 20000; ++step) {
        // Pushes outweigh pops, so the heap grows deep before it drains at the end.
        if (reference.empty() || random() % 5 < 3) {
            const uint64_t key = anyKey(random);
            if (reference.insert(key).second) {
                pushRouteOpenEntry(heap, entryOf(key));
            }
        } else {
            ASSERT_EQ(popRouteOpenEntry(heap).key, *reference.begin()) << "step " << step;
            reference.erase(reference.begin());
        }
        ASSERT_EQ(heap.size(), reference.size());
    }
    while (!reference.empty()) {
        ASSERT_EQ(popRouteOpenEntry(heap).key, *reference.begin());
        reference.erase(reference.begin());
    }
}

}  // namespace
