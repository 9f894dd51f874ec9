/*
 * Exercises the pointer list family: how capacity follows the count, which removals keep the
 * order, who destroys an item, and what copies share. Items carry a value, which values() reads
 * back as a plain vector, and may carry a pointer to a counter that their destructor raises.
 * Comparing that counter after each step shows when an item dies and that it dies once. A list
 * must be initialised before it takes items, which fill() does for most tests.
 */
#include "app/toolkit/PointerList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/toolkit/Random.h"

namespace {

/// An item that records its destruction and can be told apart by its value.
struct Item : Streamable {
    explicit Item(int v, int* destroyedCount = nullptr) : value(v), destroyed(destroyedCount) {}
    ~Item() override {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }
    // The copy keeps the same counter, so the deaths of clones add to those of the originals.
    Streamable* clone() const override { return new Item(value, destroyed); }
    int value;
    int* destroyed;
};

std::vector<int> values(const PointerList& list) {
    std::vector<int> out;
    // The cast is unchecked: the list may hold nothing but Items here, and no null.
    list.forEach([&](Streamable* item) { out.push_back(static_cast<Item*>(item)->value); });
    return out;
}

template <class List>
void fill(List& list, std::initializer_list<int> items, int* destroyed = nullptr) {
    // Must come before the first append. From then on the list owns what it is given, until
    // disownItems is called.
    list.init();
    for (int v : items) {
        list.append(new Item(v, destroyed));
    }
}

int byValue(Streamable* a, Streamable* b) {
    // Negative, zero or positive as a sorts before, with or after b. The values are small, so the
    // difference cannot overflow.
    return static_cast<Item*>(a)->value - static_cast<Item*>(b)->value;
}

}  // namespace

TEST(PointerList, GrowsAndShrinksByTheResizeRule) {
    PointerList list;
    list.init();
    EXPECT_EQ(list.capacity(), 8);
    for (int i = 0; i < 9; ++i) {
        list.append(new Item(i));
    }
    // The ninth item does not fit in 8 slots, so the capacity doubles to 16.
    EXPECT_EQ(list.capacity(), 16);
    EXPECT_EQ(list.shrinkThreshold(), 4);
    // The loop ends at a count of 4, which is the shrink threshold, and reaching it halves the
    // capacity to 8. The threshold of -1 then can't be met by any count, so 8 is the floor.
    while (list.count() > 4) {
        list.removeAt(list.count() - 1, true);
    }
    EXPECT_EQ(list.capacity(), 8);
    EXPECT_EQ(list.shrinkThreshold(), -1);

    // Items 0 to 3 are still there, so filling from the count keeps each value equal to its index.
    // The check of item 200 below relies on that.
    for (int i = list.count(); i < 256; ++i) {
        list.append(new Item(i));
    }
    EXPECT_EQ(list.capacity(), 256);
    list.append(new Item(256));
    // Beyond 256 the list no longer doubles: one more item adds 102 slots, not 256.
    EXPECT_EQ(list.capacity(), 358);
    EXPECT_EQ(list.shrinkThreshold(), 182);
    EXPECT_EQ(list.get<Item>(200)->value, 200);
}

TEST(PointerList, RemoveKeepsOrderOnlyInOrderedList) {
    PointerList plain;
    fill(plain, {1, 2, 3, 4});
    plain.remove(plain.at(1), true);
    // The plain list fills the hole with its last item: 4 takes the place of 2, and nothing else
    // moves.
    EXPECT_EQ(values(plain), (std::vector<int>{1, 4, 3}));

    OrderedPointerList ordered;
    fill(ordered, {1, 2, 3, 4});
    ordered.remove(ordered.at(1), true);
    EXPECT_EQ(values(ordered), (std::vector<int>{1, 3, 4}));

    auto evenValue = [](Streamable* item) { return static_cast<Item*>(item)->value % 2 == 0; };
    PointerList plain5;
    fill(plain5, {1, 2, 3, 4, 5});
    plain5.removeIf(evenValue, true);
    // Both 2 and 4 go, and 5, once last, ends in the place of 2.
    EXPECT_EQ(values(plain5), (std::vector<int>{1, 5, 3}));

    OrderedPointerList ordered5;
    fill(ordered5, {1, 2, 3, 4, 5});
    PointerList& asBase = ordered5;  // the ordered behaviour comes through the base too
    asBase.removeIf(evenValue, true);
    EXPECT_EQ(values(ordered5), (std::vector<int>{1, 3, 5}));

    // Only the 1 goes. Were the index counted afresh after each removal, 3 and 5 would in turn
    // stand at 0 and go too.
    ordered5.removeIfIndexed([](int32_t index, Streamable*) { return index == 0; }, true);
    EXPECT_EQ(values(ordered5), (std::vector<int>{3, 5}));
}

TEST(PointerList, OwnedItemsAreDestroyedOnceAndClearKeepsOwnership) {
    int destroyed = 0;
    {
        OrderedPointerList list;
        fill(list, {1, 2, 3}, &destroyed);
        list.removeAt(0, true);
        EXPECT_EQ(destroyed, 1);
        // popFront hands the item over without destroying it, so the caller must do so. The third
        // item dies with the list at the end of the block.
        Streamable* kept = list.popFront();
        EXPECT_EQ(destroyed, 1);
        kept->destroy();
        EXPECT_EQ(destroyed, 2);
    }
    EXPECT_EQ(destroyed, 3);

    destroyed = 0;
    Item outside(9, &destroyed);
    {
        PointerList list;
        list.init();
        // The item lives on the stack, so a list that owned it would delete memory that never came
        // from new.
        list.disownItems();
        list.append(&outside);
        list.append(nullptr);
        list.clear(false);
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.capacity(), 8);
        EXPECT_FALSE(list.ownsItems());
        // Put back after clear so that the list's destructor meets an item: the count stays 0 only
        // if clear left the list disowning.
        list.append(&outside);
    }
    EXPECT_EQ(destroyed, 0);

    PointerList empty;
    empty.init();
    empty.clear(true);
    EXPECT_EQ(empty.capacity(), 8);
}

TEST(PointerList, InsertSearchAndNeighbours) {
    OrderedPointerList list;
    fill(list, {1, 2, 3});
    list.insertAt(new Item(4), list.count());
    list.insertAt(new Item(0), 0);
    // A negative index appends: 9 lands behind 4.
    list.insertAt(new Item(9), -3);
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3, 4, 9}));
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(6), nullptr);

    Streamable* last = list.at(5);
    Streamable* first = list.at(0);
    // The second argument chooses forward or backward, the third whether to wrap round at the
    // ends.
    EXPECT_EQ(list.neighbour(last, true, false), nullptr);
    EXPECT_EQ(list.neighbour(last, true, true), first);
    EXPECT_EQ(list.neighbour(first, false, true), last);
    EXPECT_EQ(list.neighbour(first, true, false), list.at(1));
    // Never added to the list, so even wrapping finds it no neighbour.
    Item absent(7);
    EXPECT_EQ(list.neighbour(&absent, true, true), nullptr);
    EXPECT_FALSE(list.contains(&absent));

    auto above = [](int limit) {
        return [limit](Streamable* item) { return static_cast<Item*>(item)->value > limit; };
    };
    EXPECT_EQ(static_cast<Item*>(list.findFirst(above(1)))->value, 2);
    EXPECT_EQ(static_cast<Item*>(list.findLast(above(1)))->value, 9);
    EXPECT_EQ(list.findFirst(above(20)), nullptr);
    EXPECT_EQ(list.indexOf(list.at(3)), 3);
    EXPECT_EQ(list.findIndex([](int32_t, Streamable* item) { return static_cast<Item*>(item)->value == 4; }),
              4);

    // The swap gives 9, 1, 2, 3, 4, 0, and the replacement then puts 8 where 1 stood.
    list.swap(0, 5);
    list.replaceAt(1, new Item(8), true);
    EXPECT_EQ(values(list), (std::vector<int>{9, 8, 2, 3, 4, 0}));
}

TEST(PointerList, SortOrdersLargeListsAndSmallOnesStably) {
    // Values with many repeats, so partitioning meets equal keys.
    PointerList big;
    big.init();
    seedRandom(7);
    for (int i = 0; i < 1000; ++i) {
        big.append(new Item(randomBelow(50)));
    }
    big.sort(byValue);
    std::vector<int> sorted = values(big);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_EQ(sorted.size(), 1000u);

    // Sizes 0, 1 and 2 are the degenerate cases, and 13 is the first size beyond the insertion
    // pass alone.
    for (int n : {0, 1, 2, 13, 200}) {
        PointerList descending;
        descending.init();
        for (int i = n; i > 0; --i) {
            descending.append(new Item(i));
        }
        descending.sort(byValue);
        std::vector<int> got = values(descending);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << n;
    }

    // Twelve items or fewer go through the insertion pass alone: equal keys keep their order.
    PointerList small;
    small.init();
    std::vector<Item*> items;
    for (int i = 0; i < 12; ++i) {
        items.push_back(new Item(i % 3));
        small.append(items.back());
    }
    small.sort(byValue);
    for (int i = 0; i < 4; ++i) {
        // The values run 0, 1, 2, 0, 1, 2 and so on, so the zeros were appended at 0, 3, 6 and 9
        // and must come out first in that order.
        EXPECT_EQ(small.at(i), items[static_cast<size_t>(3 * i)]);
    }

    OrderedPointerList stable;
    fill(stable, {3, 1, 2, 1});
    Streamable* firstOne = stable.at(1);
    stable.stableSort(byValue);
    EXPECT_EQ(values(stable), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(stable.at(0), firstOne);
}

TEST(PointerList, ShuffleKeepsTheItems) {
    PointerList list;
    fill(list, {1, 2, 3, 4, 5, 6, 7, 8});
    seedRandom(3);
    list.shuffle();
    std::vector<int> got = values(list);
    // Sorting removes the shuffled order, leaving only the question whether an item was lost or
    // doubled.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PointerList, CloneCopiesItemsOrSharesThemOnce) {
    int destroyed = 0;
    OrderedPointerList source;
    fill(source, {1, 2}, &destroyed);

    Streamable* deep = source.clone();
    auto* deepList = static_cast<OrderedPointerList*>(deep);
    EXPECT_EQ(values(*deepList), (std::vector<int>{1, 2}));
    EXPECT_NE(deepList->at(0), source.at(0));
    // Destroys the deep copy with its two cloned items, hence a count of 2, and sets the pointer
    // to null.
    disposeAndClear(deep);
    EXPECT_EQ(deep, nullptr);
    EXPECT_EQ(destroyed, 2);

    // Holds for one copy only: the clone below takes the source's own pointers and resets the
    // flag.
    source.shareItemsOnNextCopy();
    PointerList* shared = source.clone();
    EXPECT_EQ(shared->at(0), source.at(0));
    EXPECT_FALSE(source.sharesOnNextCopy());
    // Without this, destroying the shared list would take the source's items with it, and the
    // source would destroy them again.
    shared->disownItems();
    shared->destroy();
    EXPECT_EQ(destroyed, 2);

    // A queue clones as an ordered list.
    PointerQueue queue;
    fill(queue, {5});
    OrderedPointerList* copy = queue.clone();
    EXPECT_EQ(values(*copy), (std::vector<int>{5}));
    copy->destroy();
}

TEST(PointerList, CopyOverASharedCopyKeepsTheItemsTheSourceHolds) {
    int destroyed = 0;
    OrderedPointerList source;
    fill(source, {1, 2}, &destroyed);
    source.shareItemsOnNextCopy();
    PointerList* copy = source.clone();  // owns its items, yet holds the source's
    ASSERT_TRUE(copy->ownsItems());
    copy->append(new Item(9, &destroyed));
    // The target holds the source's two items and its own 9. Destroying all three before copying
    // would leave the source with dangling pointers, so the shared two must be spared. Fresh
    // clones then replace them.
    source.copyTo(*copy);
    EXPECT_EQ(destroyed, 1);  // only the copy's own item went
    EXPECT_EQ(values(source), (std::vector<int>{1, 2}));
    EXPECT_EQ(values(*copy), (std::vector<int>{1, 2}));
    EXPECT_NE(copy->at(0), source.at(0));
    copy->destroy();
    // The 9 and the two clones. The source's own items are still alive.
    EXPECT_EQ(destroyed, 3);
}

TEST(Streamable, DisposeAndClearLeavesNullAlone) {
    Streamable* nothing = nullptr;
    disposeAndClear(nothing);
    EXPECT_EQ(nothing, nullptr);
    Streamable root;
    // The base type's clone gives null, so a derived type has to override it to be copied.
    EXPECT_EQ(root.clone(), nullptr);
}
