/*
 * Checks that a recycler keeps freed blocks of its one size, hands them out again last in, first
 * out, and lets other blocks go to the heap. kept() is the measure in each test. Where
 * kKeepsBlocks is false nothing is kept, so a test must skip itself or expect 0.
 */
#include "app/toolkit/BlockRecycler.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Record {
    double a, b, c;
};

/// Gives the blocks the recycler keeps back to the heap, so that the test leaks none.
void drain(BlockRecycler& recycler) {
    // take() lowers kept() by one, which ends the loop; give() would put the block straight back.
    while (recycler.kept() > 0) {
        ::operator delete(recycler.take(sizeof(Record)));
    }
}

TEST(BlockRecycler, AFreedBlockIsHandedOutAgainBeforeTheHeapIsAsked) {
    if (!BlockRecycler::kKeepsBlocks) {
        GTEST_SKIP() << "the sanitizer build gives every block back to the heap";
    }
    BlockRecycler recycler(sizeof(Record));
    void* first = recycler.take(sizeof(Record));
    void* second = recycler.take(sizeof(Record));
    recycler.give(first, sizeof(Record));
    recycler.give(second, sizeof(Record));
    EXPECT_EQ(recycler.kept(), 2);
    // The last freed comes back first.
    EXPECT_EQ(recycler.take(sizeof(Record)), second);
    EXPECT_EQ(recycler.take(sizeof(Record)), first);
    EXPECT_EQ(recycler.kept(), 0);
    // The test holds both blocks after take(), so they go back for drain() to free.
    recycler.give(first, sizeof(Record));
    recycler.give(second, sizeof(Record));
    drain(recycler);
}

TEST(BlockRecycler, StockKeepsDistinctBlocksUpToTheCountAndNoMore) {
    BlockRecycler recycler(sizeof(Record));
    recycler.stock(5);
    // A smaller second stock adds nothing: 5 stay kept, not 8.
    recycler.stock(3);
    const int32_t kept = BlockRecycler::kKeepsBlocks ? 5 : 0;
    EXPECT_EQ(recycler.kept(), kept);
    std::set<void*> blocks;
    for (int32_t k = 0; k < kept; ++k) {
        blocks.insert(recycler.take(sizeof(Record)));
    }
    // The set drops repeats, so 5 entries show that no block was handed out twice.
    EXPECT_EQ(blocks.size(), static_cast<size_t>(kept));
    EXPECT_EQ(recycler.kept(), 0);
    for (void* block : blocks) {
        recycler.give(block, sizeof(Record));
    }
    EXPECT_EQ(recycler.kept(), kept);
    drain(recycler);
}

TEST(BlockRecycler, BlocksOfAnotherSizeOrTooSmallToLinkGoBackToTheHeap) {
    BlockRecycler recycler(sizeof(Record));
    recycler.give(recycler.take(2 * sizeof(Record)), 2 * sizeof(Record));
    recycler.give(nullptr, sizeof(Record));
    EXPECT_EQ(recycler.kept(), 0);
    // A size too small to hold the link keeps nothing, and stocking it ends.
    BlockRecycler tiny(1);
    // kept() stays 0 here, so a loop waiting for it to reach 4 would never end.
    tiny.stock(4);
    tiny.give(tiny.take(1), 1);
    EXPECT_EQ(tiny.kept(), 0);
}

}  // namespace
