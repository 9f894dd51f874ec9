#pragma once
#include <cstddef>
#include <vector>

#include "app/toolkit/PointerList.h"

/// Sorts the items by the list's quicksort with the comparison (greater than 0 when a belongs after b).
template <class T, class Compare>
void sortWith(std::vector<T*>& items, Compare compare) {
    PointerList list;
    list.init();
    list.disownItems();
    for (T* item : items) {
        list.append(item);
    }
    list.sort([&](Streamable* a, Streamable* b) { return compare(static_cast<T*>(a), static_cast<T*>(b)); });
    for (int32_t i = 0; i < list.count(); ++i) {
        items[static_cast<size_t>(i)] = list.get<T>(i);
    }
}

/// Sorts the items by their keys, highest first (or lowest first), through the list's own sorts, so that
/// equal keys fall as the game's sorts let them: quicksort, or the insertion sort that keeps their order.
template <class T>
void sortByKey(std::vector<T*>& items, const std::vector<float>& keys, bool highestFirst, bool stable = false) {
    struct Keyed : Streamable {
        Keyed(T* i, float k) : item(i), key(k) {}
        T* item;  ///< not owned
        float key;
    };
    OrderedPointerList list;
    list.init();
    for (size_t i = 0; i < items.size(); ++i) {
        list.append(new Keyed(items[i], keys[i]));
    }
    const auto compare = [highestFirst](Streamable* a, Streamable* b) {
        const float ka = static_cast<Keyed*>(a)->key;
        const float kb = static_cast<Keyed*>(b)->key;
        const int after = highestFirst ? (ka < kb ? 1 : (ka > kb ? -1 : 0)) : (ka > kb ? 1 : (ka < kb ? -1 : 0));
        return after;
    };
    if (stable) {
        list.stableSort(compare);
    } else {
        list.sort(compare);
    }
    for (int32_t i = 0; i < list.count(); ++i) {
        items[static_cast<size_t>(i)] = list.get<Keyed>(i)->item;
    }
}
