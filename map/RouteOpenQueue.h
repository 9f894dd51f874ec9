#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/RouteOpenHeap.h"

/// Bits of an open key below its estimate: the row and then the column, 12 bits each.
constexpr int32_t kRouteKeyCellBits = 12;

/// The open list of a route search: keys (f, then row, then column, in one word) come off least first, all
/// unique. The estimates a search takes off nearly always rise, by small steps, and a few keys share each,
/// so keys wait in buckets of eight estimates each over a window of buckets above the level (the bucket now
/// coming off): a push writes to few places, and a bucket comes to the level about once a dozen keys. The
/// level's keys sit in a short run kept in order, greatest first, so that a pop takes the last; any more
/// wait in a heap beside. When they run out, the next bucket that holds keys gives the new level and its
/// keys. A key at or below the level (a step that the heuristic overrates) joins the level's keys at once.
/// A key beyond the window waits in a heap until the window reaches it. The storage is kept from one search
/// to the next, so that a reserved queue never asks the heap again.
class RouteOpenQueue {
public:
    RouteOpenQueue();
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    /// Empties the queue for a new search, which names its cells anew.
    void clear();
    /// Room for the entries without asking the heap again.
    void reserve(size_t entries);
    /// A grid of cells by row and column, of the bytes each, whose cell of a key the queue fetches ahead as
    /// the key's bucket comes to the level: the search reads it as the key comes off.
    void fetchAhead(const void* cells, int32_t columns, size_t cellBytes) {
        aheadCells_ = static_cast<const char*>(cells);
        aheadColumns_ = columns;
        aheadCellBytes_ = cellBytes;
    }
    [[gnu::always_inline]] void push(uint64_t key) {
        ++size_;
        const uint64_t bucket = key >> kBucketShift;
        if (bucket - level_ - 1 < kWindow - 1) {
            addToBucket(key, bucket);
        } else if (bucket <= level_) {
            addAtLevel(key);
        } else {
            beyond_.push(key);
        }
    }
    /// The least key of a queue that is not empty.
    uint64_t top() {
        if (runSize_ == 0 && levelHeap_.empty()) {
            raiseLevel();
        }
        const uint64_t least = run_[runSize_];
        return !levelHeap_.empty() && levelHeap_.top() < least ? levelHeap_.top() : least;
    }
    /// Takes the least key off a queue that is not empty.
    uint64_t pop() {
        if (runSize_ == 0 && levelHeap_.empty()) {
            raiseLevel();
        }
        --size_;
        const uint64_t least = run_[runSize_];
        if (!levelHeap_.empty() && levelHeap_.top() < least) {
            return levelHeap_.pop();
        }
        --runSize_;
        return least;
    }

private:
    static constexpr int32_t kEstimateShift = 2 * kRouteKeyCellBits;
    /// A key's bucket: its estimate in eights, so that the buckets a search fills lie close together.
    static constexpr int32_t kBucketShift = kEstimateShift + 3;
    static constexpr uint64_t kWindow = 1u << 11;  ///< buckets
    static constexpr uint64_t kSlotMask = kWindow - 1;
    static constexpr size_t kWords = kWindow / 64;
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
    /// The most level keys kept in order; any more wait in the level's heap.
    static constexpr size_t kRunKeys = 64;
    static constexpr uint64_t kAboveEveryKey = ~uint64_t{0};

    /// A key in a bucket: the bucket gives the rest of it.
    struct Entry {
        uint32_t low;   ///< the key's bits below its bucket
        uint32_t next;  ///< in the bucket, or in the chain of free entries
    };
    static constexpr uint64_t kLowMask = (uint64_t{1} << kBucketShift) - 1;

    [[gnu::always_inline]] void addToBucket(uint64_t key, uint64_t bucket) {
        const auto slot = static_cast<size_t>(bucket & kSlotMask);
        uint32_t entry = freeEntries_;
        if (entry != kNoEntry) {
            freeEntries_ = entries_[entry].next;
        } else {
            entry = static_cast<uint32_t>(entries_.size());
            entries_.emplace_back();
        }
        const uint64_t bit = uint64_t{1} << (slot % 64);
        uint64_t& word = occupied_[slot / 64];
        const uint32_t head = heads_[slot];
        entries_[entry] = {static_cast<uint32_t>(key & kLowMask), (word & bit) != 0 ? head : kNoEntry};
        heads_[slot] = entry;
        word |= bit;
        wordsOccupied_[slot / 64 / 64] |= uint64_t{1} << (slot / 64 % 64);
    }
    void addAtLevel(uint64_t key) {
        if (runSize_ == kRunKeys) {
            levelHeap_.push(key);
            return;
        }
        // Greatest first, so that the least comes off the end; the first key stops the shift.
        size_t at = runSize_;
        while (run_[at] < key) {
            run_[at + 1] = run_[at];
            --at;
        }
        run_[at + 1] = key;
        ++runSize_;
    }
    /// The slot of the first bucket above the level that holds keys; kWindow when none does.
    size_t nextSlot() const;
    /// Makes the least estimate of the queue the level, with its keys in order.
    void raiseLevel();
    /// Moves a bucket's keys to the level's.
    void emptyBucket(size_t slot);

    std::vector<Entry> entries_;
    uint32_t freeEntries_ = kNoEntry;
    std::array<uint32_t, kWindow> heads_;        ///< a bucket's newest entry, while its bit is set
    std::array<uint64_t, kWords> occupied_{};    ///< a bit for each bucket that holds keys
    std::array<uint64_t, (kWords + 63) / 64> wordsOccupied_{};  ///< a bit for each word of those bits not 0
    uint64_t level_ = 0;                                        ///< the bucket coming off
    size_t size_ = 0;
    const char* aheadCells_ = nullptr;  ///< not owned
    int32_t aheadColumns_ = 0;
    size_t aheadCellBytes_ = 0;
    /// Keys at the level or below from the second on, greatest first; the first is above every key, so that
    /// the last one used is the least, and the first when none is.
    std::array<uint64_t, kRunKeys + 1> run_;
    size_t runSize_ = 0;
    RouteOpenHeap levelHeap_;  ///< more of them
    RouteOpenHeap beyond_;             ///< keys whose estimate lies a window or more above the level
};
