#include "map/RouteOpenHeap.h"

#include <cassert>

/// The root's hole first sinks along the least children to a leaf, then the last key rises from there: it
/// came from the bottom, so it seldom rises far, and the way down compares children only. Keys are unique
/// (a node is put back only at a lower cost), so the heap pops the same sequence whatever its inner order.
uint64_t RouteOpenHeap::pop() {
    assert(!keys_.empty());
    uint64_t* keys = keys_.data();
    const uint64_t top = keys[0];
    const uint64_t last = keys_.back();
    keys_.pop_back();
    const size_t size = keys_.size();
    if (size == 0) {
        return top;
    }
    size_t at = 0;
    for (;;) {
        const size_t first = at * kWays + 1;
        if (first + kWays <= size) {
            // Four children: the least one picked by arithmetic, as a branch on the keys is a coin toss.
            const size_t a = first + static_cast<size_t>(keys[first + 1] < keys[first]);
            const size_t b = first + 2 + static_cast<size_t>(keys[first + 3] < keys[first + 2]);
            const size_t least = a + (b - a) * static_cast<size_t>(keys[b] < keys[a]);
            keys[at] = keys[least];
            at = least;
            continue;
        }
        if (first < size) {
            size_t least = first;
            for (size_t child = first + 1; child < size; ++child) {
                least = keys[child] < keys[least] ? child : least;
            }
            keys[at] = keys[least];
            at = least;
        }
        break;
    }
    siftUp(at, last);
    return top;
}
