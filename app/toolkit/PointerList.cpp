/*
 * Manages a resizable array of Streamable pointers with searching, sorting, copying and stream
 * storage. Adding to a full array and removing down to shrinkThreshold_ both lead to
 * resizeForCount, which picks the new capacity and the next threshold together. Destruction of the
 * list follows ownsItems_, whereas removals and clear obey the flag their caller passes.
 * PointerList::remove and removeIf fill a gap with the last item, and OrderedPointerList replaces
 * them with versions that shift the tail and so preserve order. Storing and loading are split:
 * read takes only the leading flag, and readItems must follow for the count and the items.
 */
#include "app/toolkit/PointerList.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/Utilities.h"

namespace {

constexpr int32_t kInitialCapacity = 8;
// Up to this count a resize doubles the array; beyond it the two factors below apply.
constexpr int32_t kLastDoublingCount = 128;
constexpr double kGrowthFactor = 1.4;
constexpr double kShrinkFactor = 0.7142857142857143;
// Ranges of this many positions or fewer are left to the final insertion pass.
constexpr int32_t kSmallRange = 12;

}  // namespace

// A list that does not own its items frees only its array and leaves the items alive.
PointerList::~PointerList() {
    if (ownsItems_) {
        destroyAll();
    }
    std::free(items_);
}

// Allocates ahead of use; append would also do so by itself, as a count of 0 already reaches a
// capacity of 0.
void PointerList::init() {
    if (capacity_ == 0) {
        setCapacity(kInitialCapacity);
    }
}

// The capacity must not be below count_, or live pointers would be cut off. Added slots are
// zeroed.
void PointerList::setCapacity(int32_t capacity) {
    auto* grown =
        static_cast<Streamable**>(std::realloc(items_, static_cast<size_t>(capacity) * sizeof(Streamable*)));
    if (grown == nullptr) {
        outOfMemory();
    }
    if (capacity > capacity_) {
        std::memset(grown + capacity_, 0, static_cast<size_t>(capacity - capacity_) * sizeof(Streamable*));
    }
    items_ = grown;
    capacity_ = capacity;
}

// Sizes the array for the present count and leaves a gap on both sides, so alternating adds and
// removals do not reallocate each time. Filling 8 slots gives capacity 16 and threshold 4; falling
// to 4 items then returns to capacity 8.
void PointerList::resizeForCount() {
    if (count_ < kInitialCapacity) {
        // No count is ever this low, so an array of the minimum size stops shrinking.
        shrinkThreshold_ = -1;
        setCapacity(kInitialCapacity);
    } else if (count_ <= kLastDoublingCount) {
        shrinkThreshold_ = count_ / 2;
        setCapacity(2 * count_);
    } else {
        // A count of 129 gives threshold 92 and capacity 180, both fractions being cut off.
        shrinkThreshold_ = static_cast<int32_t>(count_ * kShrinkFactor);
        setCapacity(static_cast<int32_t>(count_ * kGrowthFactor));
    }
}

void PointerList::append(Streamable* item) {
    if (count_ >= capacity_) {
        resizeForCount();
    }
    items_[count_++] = item;
}

// Passing the list itself is allowed: forEach fixes its count beforehand, so the original items
// are appended once and the loop ends.
void PointerList::appendAll(const PointerList& other) {
    other.forEach([this](Streamable* item) { append(item); });
}

// An index outside the present items, including one equal to the count, appends instead of
// failing.
void PointerList::insertAt(Streamable* item, int32_t index) {
    if (index < 0 || index >= count_) {
        append(item);
        return;
    }
    // Room must exist before the shift, which writes one slot past the last item.
    if (count_ >= capacity_) {
        resizeForCount();
    }
    std::memmove(items_ + index + 1, items_ + index,
                 static_cast<size_t>(count_ - index) * sizeof(Streamable*));
    items_[index] = item;
    ++count_;
}

Streamable* PointerList::at(int32_t index) const {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    return items_[index];
}

// The item is not destroyed but handed to the caller. Null means an empty list, or a null stored
// at the front.
Streamable* PointerList::popFront() {
    if (count_ == 0) {
        return nullptr;
    }
    Streamable* first = items_[0];
    removeAt(0, false);
    return first;
}

bool PointerList::holdsIndex(int32_t index) const {
    return index >= 0 && index < count_;
}

void PointerList::destroyItem(int32_t index) {
    if (items_[index] != nullptr) {
        items_[index]->destroy();
        // A cleared slot keeps a later destroyAll from destroying the same item twice.
        items_[index] = nullptr;
    }
}

// Shifts the tail down and so keeps the order. The index must be valid; the assertion checks that
// only in builds that enable it.
void PointerList::removeAt(int32_t index, bool destroyIt) {
    assert(holdsIndex(index));
    if (destroyIt) {
        destroyItem(index);
    }
    std::memmove(items_ + index, items_ + index + 1,
                 static_cast<size_t>(count_ - index - 1) * sizeof(Streamable*));
    --count_;
    // Tested after the count has dropped, because resizeForCount derives the new capacity from it.
    if (count_ <= shrinkThreshold_) {
        resizeForCount();
    }
}

// Takes constant time apart from a resize, at the price of the order: removing index 1 from a, b,
// c, d leaves a, d, c.
void PointerList::removeSwapLast(int32_t index, bool destroyIt) {
    assert(holdsIndex(index));
    if (destroyIt) {
        destroyItem(index);
    }
    items_[index] = items_[count_ - 1];
    --count_;
    if (count_ <= shrinkThreshold_) {
        resizeForCount();
    }
}

// Removes only the first occurrence of a pointer held more than once; an absent item is ignored.
void PointerList::remove(Streamable* item, bool destroyIt) {
    int32_t index = indexOf(item);
    if (index >= 0) {
        removeSwapLast(index, destroyIt);
    }
}

// With destroyOld, the new item must not be the one already in the slot, since that one is
// destroyed before the pointer is stored.
void PointerList::replaceAt(int32_t index, Streamable* item, bool destroyOld) {
    assert(holdsIndex(index));
    if (destroyOld) {
        destroyItem(index);
    }
    items_[index] = item;
}

void PointerList::swap(int32_t i, int32_t j) {
    assert(holdsIndex(i) && holdsIndex(j));
    if (i != j) {
        Streamable* held = items_[i];
        items_[i] = items_[j];
        items_[j] = held;
    }
}

void PointerList::forEach(Visitor visit) const {
    // The count is fixed here, so items a visitor appends are not visited. A visitor must not
    // remove items, or the loop would run past the remaining ones.
    const int32_t n = count_;
    for (int32_t i = 0; i < n; ++i) {
        visit(items_[i]);
    }
}

void PointerList::forEachIndexed(IndexedVisitor visit) const {
    const int32_t n = count_;
    for (int32_t i = 0; i < n; ++i) {
        visit(i, items_[i]);
    }
}

Streamable* PointerList::findFirst(Predicate matches) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (matches(items_[i])) {
            return items_[i];
        }
    }
    return nullptr;
}

Streamable* PointerList::findLast(Predicate matches) const {
    for (int32_t i = count_ - 1; i >= 0; --i) {
        if (matches(items_[i])) {
            return items_[i];
        }
    }
    return nullptr;
}

int32_t PointerList::findIndex(IndexedPredicate matches) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (matches(i, items_[i])) {
            return i;
        }
    }
    return -1;
}

// Compares addresses, not contents, and gives the first match or -1. Searching for null finds the
// first empty slot.
int32_t PointerList::indexOf(const Streamable* item) const {
    return findIndex([item](int32_t, Streamable* candidate) { return candidate == item; });
}

// Without wrap, a step past either end gives null through at. A list of one item with wrap gives
// that same item.
Streamable* PointerList::neighbour(const Streamable* item, bool forward, bool wrap) const {
    int32_t index = indexOf(item);
    if (index < 0) {
        return nullptr;
    }
    int32_t next = forward ? index + 1 : index - 1;
    if (wrap) {
        // Adding the count keeps the operand from going negative: stepping back from index 0 of 5
        // gives (-1 + 5) % 5 = 4. The count cannot be 0 here, as the item was found.
        next = (next + count_) % count_;
    }
    return at(next);
}

std::vector<uint8_t> PointerList::markMatches(IndexedPredicate matches) const {
    std::vector<uint8_t> marked(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i) {
        marked[static_cast<size_t>(i)] = matches(i, items_[i]) ? 1 : 0;
    }
    return marked;
}

void PointerList::removeIf(Predicate matches, bool destroyItems) {
    if (count_ == 0) {
        return;
    }
    // Every item is judged before the first removal, so the predicate sees the list intact and in
    // order.
    std::vector<uint8_t> marked = markMatches([&](int32_t, Streamable* item) { return matches(item); });
    // Going backwards, the item moved into a gap comes from a position already dealt with, so the
    // lower marks still fit. Removing a and c from a, b, c, d gives a, b, d and then d, b.
    for (int32_t i = count_ - 1; i >= 0; --i) {
        if (marked[static_cast<size_t>(i)]) {
            removeSwapLast(i, destroyItems);
        }
    }
}

// Leaves the count as it was, with null in each slot; callers drop the array or reset the count
// themselves.
void PointerList::destroyAll() {
    for (int32_t i = 0; i < count_; ++i) {
        destroyItem(i);
    }
}

// Ownership is not consulted here, only the caller's flag. An empty list returns at once and keeps
// its capacity and its pending shareOnNextCopy_.
void PointerList::clear(bool destroyItems) {
    if (count_ <= 0) {
        return;
    }
    if (destroyItems) {
        destroyAll();
    }
    std::free(items_);
    // With a null array and zero capacity, setCapacity allocates afresh and zeroes every slot.
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    shrinkThreshold_ = -1;
    shareOnNextCopy_ = false;
    setCapacity(kInitialCapacity);
}

void PointerList::shuffle() {
    for (int32_t i = count_ - 1; i >= 0; --i) {
        int32_t j = randomBelow(count_);
        swap(i, j);
    }
}

// Quicksort with its own stack instead of recursion. It leaves stretches of up to 12 positions
// unsorted inside, though each stretch is in its right place relative to the others.
void PointerList::quickSortRanges(Compare compare) {
    struct Range {
        int32_t lo;
        int32_t hi;
    };
    std::vector<Range> pending;
    int32_t lo = 0;
    int32_t hi = count_ - 1;
    for (;;) {
        // An empty list starts with hi = -1 and leaves through this loop too.
        while (hi - lo < kSmallRange) {
            if (pending.empty()) {
                return;
            }
            lo = pending.back().lo;
            hi = pending.back().hi;
            pending.pop_back();
        }
        // Ordering the first, middle and last items makes the middle one their median, which
        // serves as the pivot and avoids poor splits on sorted input.
        const int32_t mid = lo + (hi - lo) / 2;
        if (compare(items_[lo], items_[mid]) > 0) {
            swap(lo, mid);
        }
        if (compare(items_[lo], items_[hi]) > 0) {
            swap(lo, hi);
        }
        if (compare(items_[mid], items_[hi]) > 0) {
            swap(mid, hi);
        }
        // The pivot waits next to the end during partitioning. The item at lo is already no
        // greater and the one at hi no smaller, so the scans cover only what lies between.
        swap(mid, hi - 1);
        Streamable* pivot = items_[hi - 1];
        int32_t i = lo;
        int32_t j = hi - 1;
        for (;;) {
            ++i;
            // Both scans stop at items equal to the pivot, so many equal items still split into
            // parts of similar size.
            while (i < hi - 1 && compare(items_[i], pivot) < 0) {
                ++i;
            }
            --j;
            while (j > i && compare(items_[j], pivot) > 0) {
                --j;
            }
            if (j <= i) {
                break;
            }
            swap(i, j);
        }
        // Here i holds an item not below the pivot, or the pivot itself, so this swap puts the
        // pivot in its final position and neither part includes it.
        swap(i, hi - 1);
        // Keep the longer part for later so the pending stack stays shallow.
        if (i - 1 - lo > hi - (i + 1)) {
            pending.push_back({lo, i - 1});
            lo = i + 1;
        } else {
            pending.push_back({i + 1, hi});
            hi = i - 1;
        }
    }
}

void PointerList::insertionSort(Compare compare) {
    for (int32_t i = 1; i < count_; ++i) {
        Streamable* item = items_[i];
        int32_t j = i;
        // Only strictly greater items move, so equal ones keep their order; stableSort depends on
        // this.
        while (j > 0 && compare(items_[j - 1], item) > 0) {
            items_[j] = items_[j - 1];
            --j;
        }
        items_[j] = item;
    }
}

// After the first pass no item is more than 11 places from its final position, so the insertion
// pass stays short. Equal items may change their order.
void PointerList::sort(Compare compare) {
    quickSortRanges(compare);
    insertionSort(compare);
}

// Skips the quicksort pass, which would disturb equal items; the work grows with the square of the
// count in the worst case.
void PointerList::stableSort(Compare compare) {
    insertionSort(compare);
}

void PointerList::copySettingsTo(PointerList& target) const {
    target.shrinkThreshold_ = shrinkThreshold_;
    target.ownsItems_ = ownsItems_;
    target.shareOnNextCopy_ = shareOnNextCopy_;
}

PointerList* PointerList::clone() const {
    auto* copy = new PointerList;
    copySettingsTo(*copy);
    copyTo(*copy);
    return copy;
}

// The target must be a PointerList, as the cast is unchecked. It keeps its own ownsItems_; clone
// transfers that beforehand through copySettingsTo.
void PointerList::copyTo(Streamable& target) const {
    auto& list = static_cast<PointerList&>(target);
    if (&list == this) {
        return;
    }
    if (list.ownsItems_) {
        // A target that shares items with this list (an earlier shared copy) keeps those alive.
        for (int32_t i = 0; i < list.count_; ++i) {
            if (!contains(list.items_[i])) {
                list.destroyItem(i);
            }
        }
    }
    list.count_ = 0;
    // Taking the source's capacity guarantees room for its items and suits the shrink threshold
    // copied below.
    list.setCapacity(capacity_ > 0 ? capacity_ : kInitialCapacity);
    if (count_ > 0) {
        std::memcpy(list.items_, items_, static_cast<size_t>(count_) * sizeof(Streamable*));
    }
    list.count_ = count_;
    list.shrinkThreshold_ = shrinkThreshold_;
    // The flag works for one copy: the target keeps the same pointers, and both flags are cleared
    // so that the next copy clones the items.
    if (shareOnNextCopy_) {
        shareOnNextCopy_ = false;
        list.shareOnNextCopy_ = false;
        return;
    }
    for (int32_t i = 0; i < count_; ++i) {
        list.items_[i] = items_[i] != nullptr ? items_[i]->clone() : nullptr;
    }
}

void PointerList::write(FileStream& stream) const {
    stream.writeByte(ownsItems_ ? 1 : 0);
    // A null holds no record, so the count is of the items that write one: what the reader reads back.
    int32_t written = 0;
    // A list of a, null, b stores a count of 2 and comes back as a, b.
    forEach([&written](Streamable* item) { written += item != nullptr ? 1 : 0; });
    stream.writeInt32(written);
    forEach([&stream](Streamable* item) {
        if (item != nullptr) {
            item->write(stream);
        }
    });
}

void PointerList::read(FileStream& stream) {
    // The list keeps the ownership it was made with; the stored flag only has to be a flag.
    uint8_t stored = stream.readByte();
    if (stored > 1) {
        stream.markBad();
    }
}

// Items are added behind those already present. A negative maxCount selects the default limit, and
// makeItem must return an object, as it is used at once.
bool PointerList::readItems(FileStream& stream, Factory makeItem, uint32_t minItemBytes, int32_t maxCount) {
    int32_t n = stream.readCount(minItemBytes, maxCount < 0 ? FileStream::kDefaultMaxCount : maxCount);
    if (n < 0) {
        return false;
    }
    for (int32_t i = 0; i < n && stream.ok(); ++i) {
        Streamable* item = makeItem();
        item->read(stream);
        // An item whose read failed is appended as well, so the list still holds it after a false
        // result.
        append(item);
    }
    return stream.ok();
}

// Creates the derived type so that the copy also removes items without disturbing their order.
OrderedPointerList* OrderedPointerList::clone() const {
    auto* copy = new OrderedPointerList;
    copySettingsTo(*copy);
    copyTo(*copy);
    return copy;
}

void OrderedPointerList::remove(Streamable* item, bool destroyItem) {
    int32_t index = indexOf(item);
    if (index >= 0) {
        removeAt(index, destroyItem);
    }
}

void OrderedPointerList::removeIf(Predicate matches, bool destroyItems) {
    removeIfIndexed([&](int32_t, Streamable* item) { return matches(item); }, destroyItems);
}

void OrderedPointerList::removeIfIndexed(IndexedPredicate matches, bool destroyItems) {
    if (count() == 0) {
        return;
    }
    std::vector<uint8_t> marked = markMatches(matches);
    // Removal from the end shifts only positions already handled, so the remaining marks stay
    // aligned: removing a and c from a, b, c, d leaves b, d.
    for (int32_t i = count() - 1; i >= 0; --i) {
        if (marked[static_cast<size_t>(i)]) {
            removeAt(i, destroyItems);
        }
    }
}
