#include "map/RouteOpenQueue.h"

#include <cassert>

RouteOpenQueue::RouteOpenQueue() {
    heads_.fill(kNoEntry);
    run_.fill(kAboveEveryKey);
}

void RouteOpenQueue::clear() {
    entries_.clear();
    freeEntries_ = kNoEntry;
    occupied_.fill(0);
    wordsOccupied_.fill(0);
    level_ = 0;
    size_ = 0;
    aheadCells_ = nullptr;
    runSize_ = 0;
    levelHeap_.clear();
    beyond_.clear();
}

void RouteOpenQueue::reserve(size_t entries) {
    entries_.reserve(entries);
    levelHeap_.reserve(entries);
    beyond_.reserve(entries);
}

size_t RouteOpenQueue::nextSlot() const {
    // The first bucket holding keys at or after a slot, by the bits of the words and then the words' bits.
    auto firstFrom = [this](size_t from) {
        const size_t word = from / 64;
        if (const uint64_t bits = occupied_[word] & (~uint64_t{0} << (from % 64)); bits != 0) {
            return word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
        }
        for (size_t next = word + 1; next < kWords;) {
            const uint64_t words = wordsOccupied_[next / 64] & (~uint64_t{0} << (next % 64));
            if (words != 0) {
                const size_t found = next / 64 * 64 + static_cast<size_t>(__builtin_ctzll(words));
                return found * 64 + static_cast<size_t>(__builtin_ctzll(occupied_[found]));
            }
            next = (next / 64 + 1) * 64;
        }
        return static_cast<size_t>(kWindow);
    };
    // The level's own bucket is always empty, and the window runs on round the end of the slots.
    const auto start = static_cast<size_t>((level_ + 1) & kSlotMask);
    const size_t slot = firstFrom(start);
    return slot == kWindow && start != 0 ? firstFrom(0) : slot;
}

void RouteOpenQueue::emptyBucket(size_t slot) {
    constexpr uint32_t kColumnMask = (1u << kRouteKeyCellBits) - 1;
    constexpr uint32_t kCellMask = (1u << kEstimateShift) - 1;
    // Held here, as the stores of the loop would have the compiler read the fields again each time.
    const char* const ahead = aheadCells_;
    const size_t cellBytes = aheadCellBytes_;
    const size_t rowBytes = static_cast<size_t>(aheadColumns_) * cellBytes;
    const uint64_t high = level_ << kBucketShift;
    // The bucket's chain joins the free entries whole.
    const uint32_t first = heads_[slot];
    uint32_t last = first;
    for (uint32_t entry = first; entry != kNoEntry; entry = entries_[entry].next) {
        const uint32_t low = entries_[entry].low;
        if (ahead != nullptr) {
            const uint32_t cell = low & kCellMask;
            __builtin_prefetch(ahead + (cell >> kRouteKeyCellBits) * rowBytes +
                               (cell & kColumnMask) * cellBytes);
        }
        addAtLevel(high | low);
        last = entry;
    }
    entries_[last].next = freeEntries_;
    freeEntries_ = first;
    uint64_t& word = occupied_[slot / 64];
    word &= ~(uint64_t{1} << (slot % 64));
    if (word == 0) {
        wordsOccupied_[slot / 64 / 64] &= ~(uint64_t{1} << (slot / 64 % 64));
    }
}

void RouteOpenQueue::raiseLevel() {
    assert(size_ > 0 && runSize_ == 0 && levelHeap_.empty());
    const size_t slot = nextSlot();
    if (slot != kWindow) {
        level_ += (slot - level_) & kSlotMask;
        emptyBucket(slot);
    } else {
        level_ = beyond_.top() >> kBucketShift;
    }
    // Keys beyond the old window that the new one reaches.
    while (!beyond_.empty()) {
        const uint64_t key = beyond_.top();
        const uint64_t bucket = key >> kBucketShift;
        if (bucket - level_ >= kWindow) {
            break;
        }
        beyond_.pop();
        if (bucket == level_) {
            addAtLevel(key);
        } else {
            addToBucket(key, bucket);
        }
    }
}

