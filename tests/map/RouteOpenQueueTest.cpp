// The open list of the route search: keys come off least first, as from an ordered set, whatever their
// estimates do: rise by small steps as a search's mostly do, share one estimate many at a time, fall below
// the estimate last taken off, or leap far beyond it; a cleared list serves the next search as a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "map/RouteOpenQueue.h"

namespace {

constexpr int32_t kCellBits = 2 * kRouteKeyCellBits;

struct KeyMix {
    const char* name;
    int32_t riseMost;     ///< how far above the last estimate taken off a usual key lies
    int32_t dipEvery;     ///< every so many keys one lies below it; 0 never
    int32_t leapEvery;    ///< every so many keys one lies far beyond the window; 0 never
    int32_t cellsAtOnce;  ///< keys pushed together with one estimate
};

class RouteOpenQueueMix : public ::testing::TestWithParam<KeyMix> {};

TEST_P(RouteOpenQueueMix, PopsMatchAnOrderedSet) {
    const KeyMix& mix = GetParam();
    std::mt19937 random(1944);
    RouteOpenQueue queue;
    for (int32_t search = 0; search < 3; ++search) {
        std::set<uint64_t> reference;
        uint64_t lastEstimate = 1000;
        int32_t pushed = 0;
        for (int32_t step = 0; step < 30000; ++step) {
            // Pushes outweigh pops, so the list grows before it drains at the end.
            if (reference.empty() || random() % 5 < 3) {
                uint64_t estimate = lastEstimate + random() % static_cast<uint32_t>(mix.riseMost);
                ++pushed;
                if (mix.dipEvery > 0 && pushed % mix.dipEvery == 0) {
                    estimate = lastEstimate - std::min<uint64_t>(lastEstimate, random() % 60);
                } else if (mix.leapEvery > 0 && pushed % mix.leapEvery == 0) {
                    estimate = lastEstimate + 16384 + random() % 2000000;
                }
                for (int32_t n = 0; n < mix.cellsAtOnce; ++n) {
                    const uint64_t key = estimate << kCellBits | (random() & 0xFFFFFF);
                    if (reference.insert(key).second) {
                        queue.push(key);
                    }
                }
            } else {
                ASSERT_EQ(queue.top(), *reference.begin()) << "search " << search << " step " << step;
                ASSERT_EQ(queue.pop(), *reference.begin()) << "search " << search << " step " << step;
                lastEstimate = *reference.begin() >> kCellBits;
                reference.erase(reference.begin());
            }
            ASSERT_EQ(queue.size(), reference.size());
        }
        // The first search drains; the others are cleared part full and the list serves the next.
        while (search == 0 && !reference.empty()) {
            ASSERT_EQ(queue.pop(), *reference.begin());
            reference.erase(reference.begin());
        }
        EXPECT_EQ(queue.empty(), search == 0);
        queue.clear();
        EXPECT_TRUE(queue.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RouteOpenQueueMix,
    ::testing::Values(KeyMix{"rising", 3000, 0, 0, 1}, KeyMix{"rising_past_many_windows", 40000, 0, 0, 1},
                      KeyMix{"dipping", 3000, 7, 0, 1}, KeyMix{"leaping", 3000, 0, 11, 1},
                      KeyMix{"crowded_estimates", 4, 0, 0, 9}, KeyMix{"everything", 500, 13, 17, 5}),
    [](const ::testing::TestParamInfo<KeyMix>& mix) { return std::string(mix.param.name); });

TEST(RouteOpenQueue, ManyKeysOfOneEstimateComeOffInCellOrder) {
    // More keys of one estimate than the level keeps in its slots, pushed before and after it is reached.
    RouteOpenQueue queue;
    std::set<uint64_t> reference;
    const uint64_t estimate = uint64_t{5000} << kCellBits;
    for (uint64_t cell = 0; cell < 200; ++cell) {
        const uint64_t key = estimate | (cell * 7919 % 4096);
        if (reference.insert(key).second) {
            queue.push(key);
        }
    }
    for (int32_t round = 0; round < 50; ++round) {
        ASSERT_EQ(queue.pop(), *reference.begin());
        reference.erase(reference.begin());
        const uint64_t key = estimate | (4096 + static_cast<uint64_t>(round) * 31 % 512);
        if (reference.insert(key).second) {
            queue.push(key);
        }
    }
    while (!reference.empty()) {
        ASSERT_EQ(queue.pop(), *reference.begin());
        reference.erase(reference.begin());
    }
    EXPECT_TRUE(queue.empty());
}

}  // namespace
