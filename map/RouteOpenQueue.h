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
/// so keys wait in buckets of one estimate each over a window of estimates above the level (the estimate
/// now coming off). The level's own keys, mostly a handful, sit in a few slots that a pop searches whole,
/// without a branch on the keys, and any more in a heap beside. When they run out, the next bucket that
/// holds keys gives the new level and its keys. A key at or below the level (a step that the heuristic
/// overrates) joins the level's keys at once. A key beyond the window waits in a heap until the window
/// reaches it. The storage is kept from one search to the next, so that a reserved queue never asks the
/// heap again.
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
        const uint64_t estimate = key >> kEstimateShift;
        if (estimate - level_ - 1 < kWindow - 1) {
            addToBucket(key, estimate);
        } else if (estimate <= level_) {
            addAtLevel(key);
        } else {
            beyond_.push(key);
        }
    }
    /// The least key of a queue that is not empty.
    uint64_t top() {
        if (slotsUsed_ == 0 && levelHeap_.empty()) {
            raiseLevel();
        }
        const uint64_t least = levelSlots_[leastSlot()];
        return !levelHeap_.empty() && levelHeap_.top() < least ? levelHeap_.top() : least;
    }
    /// Takes the least key off a queue that is not empty.
    uint64_t pop() {
        if (slotsUsed_ == 0 && levelHeap_.empty()) {
            raiseLevel();
        }
        --size_;
        const size_t slot = leastSlot();
        const uint64_t least = levelSlots_[slot];
        if (!levelHeap_.empty() && levelHeap_.top() < least) {
            return levelHeap_.pop();
        }
        // The last key used fills the gap; a slot not used holds the greatest key.
        --slotsUsed_;
        levelSlots_[slot] = levelSlots_[slotsUsed_];
        levelSlots_[slotsUsed_] = kUnused;
        leastSlot_ = kNoSlot;
        return least;
    }

private:
    static constexpr int32_t kEstimateShift = 2 * kRouteKeyCellBits;
    static constexpr uint64_t kWindow = 1u << 14;  ///< estimates, and buckets
    static constexpr uint64_t kSlotMask = kWindow - 1;
    static constexpr size_t kWords = kWindow / 64;
    static constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
    static constexpr size_t kLevelSlots = 8;
    static constexpr size_t kNoSlot = kLevelSlots;
    static constexpr uint64_t kUnused = ~uint64_t{0};

    /// A key in a bucket: the bucket gives its estimate, so the entry keeps only its row and column.
    struct Entry {
        uint32_t cell;
        uint32_t next;  ///< in the bucket, or in the chain of free entries
    };
    static constexpr uint64_t kCellMask = (uint64_t{1} << kEstimateShift) - 1;

    [[gnu::always_inline]] void addToBucket(uint64_t key, uint64_t estimate) {
        const auto slot = static_cast<size_t>(estimate & kSlotMask);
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
        entries_[entry] = {static_cast<uint32_t>(key & kCellMask), (word & bit) != 0 ? head : kNoEntry};
        heads_[slot] = entry;
        word |= bit;
        wordsOccupied_[slot / 64 / 64] |= uint64_t{1} << (slot / 64 % 64);
    }
    void addAtLevel(uint64_t key) {
        if (slotsUsed_ < kLevelSlots) {
            levelSlots_[slotsUsed_++] = key;
            leastSlot_ = kNoSlot;
        } else {
            levelHeap_.push(key);
        }
    }
    /// The slot of the least of the level's keys there, the first when none is used; kept until they change,
    /// as a pop mostly follows a look at the top.
    size_t leastSlot() {
        if (leastSlot_ == kNoSlot) {
            leastSlot_ = findLeastSlot();
        }
        return leastSlot_;
    }
    size_t findLeastSlot() const {
        // A knock-out by pairs, each round half the size of the last.
        std::array<size_t, kLevelSlots> pick;
        for (size_t k = 0; k < kLevelSlots; ++k) {
            pick[k] = k;
        }
        for (size_t width = kLevelSlots / 2; width > 0; width /= 2) {
            for (size_t k = 0; k < width; ++k) {
                const size_t a = pick[2 * k];
                const size_t b = pick[2 * k + 1];
                pick[k] = levelSlots_[b] < levelSlots_[a] ? b : a;
            }
        }
        return pick[0];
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
    std::array<uint64_t, kWords / 64> wordsOccupied_{};  ///< a bit for each word of those bits not 0
    uint64_t level_ = 0;
    size_t size_ = 0;
    const char* aheadCells_ = nullptr;  ///< not owned
    int32_t aheadColumns_ = 0;
    size_t aheadCellBytes_ = 0;
    std::array<uint64_t, kLevelSlots> levelSlots_;  ///< keys at the level or below, the first ones used
    size_t slotsUsed_ = 0;
    size_t leastSlot_ = kNoSlot;
    RouteOpenHeap levelHeap_;  ///< more of them
    RouteOpenHeap beyond_;             ///< keys whose estimate lies a window or more above the level
};
