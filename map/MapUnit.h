#pragma once
#include <cstdint>

/// What the map reads of one unit of the battle for sight, the visibility cache, cost grids and route
/// planning. The unit core implements it; the battle's unit list hands units out as `MapUnit`s.
class MapUnit {
public:
    virtual ~MapUnit() = default;

    /// Position on the map, metres.
    virtual float mapX() const = 0;
    virtual float mapY() const = 0;
    /// 0 infantry, 1 vehicle, 2 fortification or marker, 3 aircraft.
    virtual int32_t mapCategory() const = 0;
    /// Side number: 0 Axis, 1 Allies.
    virtual int32_t mapSide() const = 0;
    /// The unit takes part in the battle.
    virtual bool mapActive() const = 0;
    /// Tick of the current action phase at which the unit last had a speed; -1 when it has not moved.
    virtual int32_t mapLastMovedTick() const = 0;
    /// A vehicle's burning flag; false for the other categories.
    virtual bool mapBurning() const = 0;
    /// A vehicle's size figure: the radius of its smoke while it burns, metres.
    virtual float mapSizeFigure() const = 0;
    /// A fortification's kind 0-10 (4 antipersonnel mines, 5 and 6 antitank mines); -1 for the others.
    virtual int32_t mapFortificationKind() const = 0;
    /// The level 0-4 at which a side (side number) has spotted the unit.
    virtual int32_t mapSpottedLevelFor(int32_t side) const = 0;

    /// Whether the unit may stand at the point; the fire check refuses burning tiles. The unit may move
    /// itself there for the test, hence not const.
    virtual bool isValidSpot(float x, float y, bool fireCheck) = 0;
    /// The cost grid the unit's routes are planned on: 0-4.
    virtual int32_t movementClass() const = 0;
};

/// Categories as `MapUnit::mapCategory` gives them.
enum MapUnitCategory : int32_t {
    kInfantryCategory = 0,
    kVehicleCategory = 1,
    kFortificationCategory = 2,
    kAircraftCategory = 3,
};
