#pragma once
#include <cstdint>
#include <vector>

#include "app/toolkit/FunctionRef.h"
#include "app/toolkit/Streamable.h"

/// A growable list of object pointers in one block: room for 8, doubling up to 256, then growing by 1.4,
/// shrinking again when the count falls to the threshold of the last resize. A list that owns its items
/// destroys them when it is cleared or destroyed. The order of the items is not kept by `remove`; use
/// `OrderedPointerList` where it matters.
class PointerList : public Streamable {
public:
    using Visitor = FunctionRef<void(Streamable*)>;
    using IndexedVisitor = FunctionRef<void(int32_t, Streamable*)>;
    using Predicate = FunctionRef<bool(Streamable*)>;
    using IndexedPredicate = FunctionRef<bool(int32_t, Streamable*)>;
    /// Greater than 0 when a belongs after b.
    using Compare = FunctionRef<int(Streamable* a, Streamable* b)>;
    /// Makes an empty item of the class a list holds, for reading lists back.
    using Factory = FunctionRef<Streamable*()>;

    PointerList() = default;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;
    /// Destroys the items when the list owns them.
    ~PointerList() override;

    /// Gives the list its first 8 slots; every list is initialised before use.
    void init();

    PointerList* clone() const override;
    /// Reads the owns-items byte only; the owner reads the count and the items (see `readItems`).
    void read(FileStream& stream) override;
    /// The owns-items byte, the 32-bit count, then each item's record.
    void write(FileStream& stream) const override;
    /// Gives the target this list's pointers, then (unless the share flag was set) clones of the items.
    void copyTo(Streamable& target) const override;
    /// Calls visit for each item in order; the count is taken once, so visit must not add or remove.
    virtual void forEach(Visitor visit) const;
    /// Removes the first slot holding item, moving the last item into it.
    virtual void remove(Streamable* item, bool destroyItem);
    /// Removes every item that matches; each removal moves the last item into the gap.
    virtual void removeIf(Predicate matches, bool destroyItems);

    void append(Streamable* item);
    void appendAll(const PointerList& other);
    /// Stores item at index, moving later items up; an index outside the list appends.
    void insertAt(Streamable* item, int32_t index);
    void appendLast(Streamable* item) { insertAt(item, -1); }
    /// The item at index, or null outside the list.
    Streamable* at(int32_t index) const;
    /// The item at index cast to the class the caller knows the list to hold.
    template <class T>
    T* get(int32_t index) const {
        return static_cast<T*>(at(index));
    }
    /// Takes the first item out of the list without destroying it; null when empty.
    Streamable* popFront();
    /// Whether index names an item of the list.
    bool holdsIndex(int32_t index) const;
    /// Removes the item at a valid index, keeping the order of the rest. @pre holdsIndex(index)
    void removeAt(int32_t index, bool destroyItem);
    /// @pre holdsIndex(index)
    void replaceAt(int32_t index, Streamable* item, bool destroyOld);
    /// @pre holdsIndex(i) and holdsIndex(j)
    void swap(int32_t i, int32_t j);
    void forEachIndexed(IndexedVisitor visit) const;
    Streamable* findFirst(Predicate matches) const;
    Streamable* findLast(Predicate matches) const;
    /// Index of the first item that matches, or -1.
    int32_t findIndex(IndexedPredicate matches) const;
    /// Index of the pointer, or -1.
    int32_t indexOf(const Streamable* item) const;
    bool contains(const Streamable* item) const { return indexOf(item) >= 0; }
    /// The item after (forward) or before the given one; with wrap the ends join; null when absent.
    Streamable* neighbour(const Streamable* item, bool forward, bool wrap) const;
    /// Empties the list (destroying the items when asked), keeping the owns-items flag.
    void clear(bool destroyItems);
    void disownItems() { ownsItems_ = false; }
    /// The next copy shares the item pointers instead of cloning the items.
    void shareItemsOnNextCopy() { shareOnNextCopy_ = true; }
    /// Shuffles with the program's one random generator.
    void shuffle();
    /// Quicksort with a final insertion pass; equal items may change order.
    void sort(Compare compare);
    /// Insertion sort; equal items keep their order.
    void stableSort(Compare compare);

    /// Reads a count written by `write` and that many items made by makeItem, appending them. The count is
    /// checked against what the stream has left, at least minItemBytes per item, and against maxCount
    /// (below 0: the stream's default limit); false on a bad count or a stream that ran dry (the items read
    /// so far stay in the list).
    bool readItems(FileStream& stream, Factory makeItem, uint32_t minItemBytes, int32_t maxCount = -1);

    int32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    int32_t capacity() const { return capacity_; }
    int32_t shrinkThreshold() const { return shrinkThreshold_; }
    bool ownsItems() const { return ownsItems_; }
    bool sharesOnNextCopy() const { return shareOnNextCopy_; }

protected:
    /// One flag per item: whether it matches. Marking first lets removals reorder the block safely.
    std::vector<uint8_t> markMatches(IndexedPredicate matches) const;
    /// Copies the bookkeeping fields that a clone takes over.
    void copySettingsTo(PointerList& target) const;

private:
    void resizeForCount();
    void setCapacity(int32_t capacity);
    void removeSwapLast(int32_t index, bool destroyItem);
    void destroyItem(int32_t index);
    void destroyAll();
    void quickSortRanges(Compare compare);
    void insertionSort(Compare compare);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t shrinkThreshold_ = -1;
    bool ownsItems_ = true;
    Streamable** items_ = nullptr;
    mutable bool shareOnNextCopy_ = false;
};

/// The list used almost everywhere: removals keep the order of the remaining items.
class OrderedPointerList : public PointerList {
public:
    OrderedPointerList* clone() const override;
    void remove(Streamable* item, bool destroyItem) override;
    void removeIf(Predicate matches, bool destroyItems) override;
    /// Removes every item that matches by index and item, keeping the order of the rest.
    virtual void removeIfIndexed(IndexedPredicate matches, bool destroyItems);
};

/// An ordered list held as a queue by the battle, the computer player and the display set-up.
class PointerQueue : public OrderedPointerList {};
