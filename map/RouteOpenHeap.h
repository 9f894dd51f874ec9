#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

/// A four-way heap of a route search's open keys (f, then row, then column, in one word), least on top, all
/// unique: where the open list keeps the keys it cannot put in buckets. A node's children sit side by side,
/// so that a step down reads them together. Its storage is kept from one search to the next.
class RouteOpenHeap {
public:
    bool empty() const { return keys_.empty(); }
    size_t size() const { return keys_.size(); }
    void clear() { keys_.clear(); }
    /// Room for the entries without asking the heap again.
    void reserve(size_t entries) { keys_.reserve(entries); }
    void push(uint64_t key) {
        keys_.push_back(key);
        siftUp(keys_.size() - 1, key);
    }
    /// The least key of a heap that is not empty.
    uint64_t top() const {
        assert(!keys_.empty());
        return keys_.front();
    }
    /// Takes the least key off a heap that is not empty.
    uint64_t pop();

private:
    static constexpr size_t kWays = 4;

    void siftUp(size_t at, uint64_t key) {
        uint64_t* keys = keys_.data();
        while (at > 0) {
            const size_t parent = (at - 1) / kWays;
            if (keys[parent] <= key) {
                break;
            }
            keys[at] = keys[parent];
            at = parent;
        }
        keys[at] = key;
    }

    std::vector<uint64_t> keys_;
};
