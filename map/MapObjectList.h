#pragma once
#include "app/toolkit/PointerList.h"

/// The list of the map's ground marks: its clone copies the items as their own clones, so that a snapshot
/// taken before an action phase survives what the phase does to the live marks.
class MapObjectList : public PointerList {
public:
    MapObjectList* clone() const override;
};
