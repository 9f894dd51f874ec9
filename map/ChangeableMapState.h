#pragma once

#include "app/toolkit/ClonePointer.h"
#include "app/toolkit/Grid2D.h"
#include "app/toolkit/PointerList.h"
#include "map/MapObjectList.h"

/// What the computation of a minute changes on the map and the start of its playback puts back: the
/// ground marks, smoke, structure states and fires. One value, so that taking the replay snapshot and
/// restoring it are one assignment each; a copy holds clones of every item.
struct ChangeableMapState {
    ClonePointer<MapObjectList> craters;      ///< large `GroundMark`s; null until the map is allocated
    ClonePointer<MapObjectList> scorchMarks;  ///< small `GroundMark`s
    ClonePointer<PointerList> smokeClouds;    ///< the battle's `SmokeCloud`s
    ClonePointer<PointerList> structures;     ///< `Structure`s: buildings and bridges with their damage
    Grid2D fireGrid;  ///< byte per tile: 0 none, 1 light building, 2 heavy building, 3 vegetation burning
};
