#pragma once
#include <cstdint>

#include "app/toolkit/FunctionRef.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Streamable.h"
#include "map/TileBuckets.h"

class GroundMark;

/// The map's craters or its scorch marks, in the order they were made, with an index by tile so that the
/// terrain queries find the mark over a point without walking the list. Its clone copies the marks as
/// their own clones, so that a snapshot taken before an action phase survives what the phase does to the
/// live marks. A mark's position and size stay as they were when it was appended.
class MapObjectList : public Streamable {
public:
    /// Marks one list holds at most, far more than the longest battle leaves; a map record with more is
    /// not one the game wrote.
    static constexpr int32_t kMostMarks = 65536;

    MapObjectList();
    MapObjectList(const MapObjectList&) = delete;
    MapObjectList& operator=(const MapObjectList&) = delete;

    MapObjectList* clone() const override;
    /// The list's stream form: the owns-items byte, the count and each mark.
    void write(FileStream& stream) const override;

    /// Takes the mark at the end of the list; false, the mark left to the caller, when the list is full.
    bool append(GroundMark* mark);
    /// Room in the index for `moreMarks` more marks less than a tile across, so that appending them
    /// files them without asking the heap.
    void reserve(int32_t moreMarks);
    /// Removes the mark, moving the last mark into its place.
    void remove(GroundMark* mark, bool destroyMark);
    void clear(bool destroyMarks);

    int32_t count() const { return marks_.count(); }
    bool empty() const { return marks_.empty(); }
    bool full() const { return marks_.count() >= kMostMarks; }
    bool contains(const GroundMark* mark) const;
    /// The mark at index, or null outside the list.
    GroundMark* at(int32_t index) const;
    template <class T = GroundMark>
    T* get(int32_t index) const {
        return static_cast<T*>(at(index));
    }

    /// The first mark in list order whose square covers the point and that accepts lets through; null when
    /// none does.
    GroundMark* firstCovering(float x, float y, FunctionRef<bool(const GroundMark&)> accepts) const;

private:
    void fileMark(int32_t index) const;
    void rebuildIndex() const;

    PointerList marks_;
    mutable TileBuckets index_;
    mutable bool indexStale_ = false;  ///< a removal reordered the list since the index was built
};
