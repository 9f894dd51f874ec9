// The open heap of the route search: whatever the order keys come in and however pushes and pops
// interleave, the least key comes off first; a cleared heap serves the next search as a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "map/RouteOpenHeap.h"

namespace {

TEST(RouteOpenHeap, PopsEveryKeyInOrderAtEverySize) {
    // Sizes around the ends of the four-way heap's levels (1, 5, 21, 85 entries) and a large one.
    for (const size_t size : {1u, 2u, 4u, 5u, 6u, 20u, 21u, 22u, 84u, 85u, 86u, 3000u}) {
        SCOPED_TRACE(size);
        std::vector<uint64_t> keys(size);
        std::iota(keys.begin(), keys.end(), uint64_t{10});
        std::shuffle(keys.begin(), keys.end(), std::mt19937(static_cast<uint32_t>(size)));
        RouteOpenHeap heap;
        for (const uint64_t key : keys) {
            heap.push(key);
        }
        for (uint64_t want = 10; want < 10 + size; ++want) {
            ASSERT_FALSE(heap.empty());
            ASSERT_EQ(heap.pop(), want);
        }
        EXPECT_TRUE(heap.empty());
    }
}

TEST(RouteOpenHeap, InterleavedPushesAndPopsMatchAnOrderedSet) {
    std::mt19937 random(1944);
    std::uniform_int_distribution<uint64_t> anyKey(0, uint64_t{1} << 40);
    RouteOpenHeap heap;
    for (int32_t search = 0; search < 3; ++search) {
        std::set<uint64_t> reference;
        for (int32_t step = 0; step < 20000; ++step) {
            // Pushes outweigh pops, so the heap grows deep before it drains at the end.
            if (reference.empty() || random() % 5 < 3) {
                const uint64_t key = anyKey(random);
                if (reference.insert(key).second) {
                    heap.push(key);
                }
            } else {
                ASSERT_EQ(heap.pop(), *reference.begin()) << "search " << search << " step " << step;
                reference.erase(reference.begin());
            }
            ASSERT_EQ(heap.size(), reference.size());
        }
        // The first search drains; the others are cleared half full and the heap serves the next.
        while (search == 0 && !reference.empty()) {
            ASSERT_EQ(heap.pop(), *reference.begin());
            reference.erase(reference.begin());
        }
        heap.clear();
        EXPECT_TRUE(heap.empty());
    }
}

}  // namespace
