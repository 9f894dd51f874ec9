#pragma once
#include <cstdint>

class Battlefield;
class MapUnit;
class Structure;

/// Kinds of the map changes that the playback makes again, as the battle's event log numbers them.
enum MapEventKind : int32_t {
    kMapSoundEvent = 2,
    kTileFireEvent = 3,
    kStructureCollapseEvent = 4,
    kGroundMarkEvent = 7,
    kScorchRemovedEvent = 8,
    kMarkRevealedEvent = 9,
    kStructureDamageEvent = 10,
};

/// One change of the map recorded while a minute is computed; the battle keeps it in its event log and
/// hands it back to the map's handlers in the playback.
struct MapEvent {
    int32_t kind = 0;
    int32_t time = 0;           ///< ticks of the action phase
    float x = 0.0f;             ///< metres
    float y = 0.0f;             ///< metres
    float value = 0.0f;         ///< a new mark's size, a structure's damage, a sound's level
    float heading = 0.0f;       ///< a new mark's turn, degrees
    float lift = 0.0f;          ///< a new mark's height above the ground, metres
    uint8_t large = 0;          ///< a new mark is a crater
    float z = 0.0f;             ///< a sound's height, metres (both sides hear it there)
    int16_t soundNumber = 0;    ///< of a sound
    int16_t soundCategory = 0;  ///< of a sound
    uint8_t looping = 0;        ///< a sound that plays on until stopped (a fire's crackle)
};

/// What the map reads of a unit of the battle, by its index in the battle's unit list.
struct MapUnitView {
    float x = 0.0f;              ///< metres
    float y = 0.0f;              ///< metres
    float verticalLevel = 0.0f;  ///< above 0 on an upper floor
    int32_t terrainUnder = 0;    ///< the terrain kind the unit stands on
    int32_t category = 0;        ///< 0 infantry, 1 vehicle, 2 fortification or marker, 3 aircraft
    int32_t suppressionState = 0;
    uint8_t sideByte = 0;
    bool active = false;
    bool surrendered = false;
    bool spottedByEnemy = false;
};

/// What the map needs of the battle, its units and the game shell while a minute changes it. The battle
/// installs it; without one the map sees no battle: no units, no setup phase, and nothing is recorded.
class MapBattleServices {
public:
    virtual ~MapBattleServices() = default;

    /// Ticks of the action phase being computed (negative between phases).
    virtual int32_t battleTime() const = 0;
    virtual bool inSetupPhase() const = 0;
    /// 0 Axis, 1 Allies, 2 none.
    virtual int32_t attackingSide() const = 0;
    /// 0-8: Very Dry to Deep Snow; 6-8 are frozen.
    virtual int32_t groundCondition() const = 0;
    /// 0-5: Clear, Overcast, Rain, Fog, Thick Fog, Snow.
    virtual int32_t weather() const = 0;
    /// Season of the battle's date; 1 is summer.
    virtual int32_t season() const = 0;
    /// The player's fog-of-war option.
    virtual bool fogOfWar() const = 0;
    /// The side number the player views the battle as (0 Axis, 1 Allies).
    virtual int32_t viewingSide() const = 0;

    /// Appends an event, already stamped with its time, to the battle's log.
    virtual void recordEvent(const MapEvent& event) = 0;
    /// A dust cloud where a structure fell, shown from the given tick (negative: now).
    virtual void addCollapseDust(float x, float y, bool tall, int32_t startTick) = 0;

    virtual int32_t unitCount() const = 0;
    virtual MapUnitView unitView(int32_t index) const = 0;
    virtual bool unitHasLineOfFireTo(int32_t index, float x, float y) const = 0;
    /// A unit on a bridge that fell: abandoned, out of action and moved off the map.
    virtual void unitFallsWithBridge(int32_t index) = 0;
    /// A unit inside a building that fell: its men and gun take what the collapse does to them.
    virtual void unitCaughtInCollapse(int32_t index) = 0;
    /// Waypoints of active units marked on an upper floor in the tile go down to the ground.
    virtual void dropUpperFloorWaypoints(int32_t tileX, int32_t tileY) = 0;

    // --- The unit list and the figures that sight, the visibility cache and routes read ---------------

    /// The unit at a list index; null outside 0 .. unitCount() - 1.
    virtual MapUnit* unitAt(int32_t index) const = 0;
    /// The list index of a unit; -1 when it is not in the list.
    virtual int32_t indexOfUnit(const MapUnit* unit) const = 0;
    /// Share of sight left after each 2 m sample of a line, in (0, 1].
    virtual float sightFactorPerStep() const = 0;
    /// Set while the action phase is being computed.
    virtual bool computingActionPhase() const = 0;
    /// Set while a vehicle routine looks ahead: smoke clouds then count before their start tick.
    virtual bool lookAhead() const = 0;
    /// Set while the battle probes an evasion: the visibility cache is then neither read nor filled.
    virtual bool evasionProbe() const = 0;
    /// The battle's date (the operation's when no battle exists) as YYMM.
    virtual int32_t battleDate() const = 0;

    // --- The game shell's state and options that the map record, the drawing and the sounds read -----

    /// Whether the map is the current operation's map (built without its cells, its states not stamped).
    virtual bool isOperationMap(const Battlefield& map) const {
        (void)map;
        return false;
    }
    /// Width of the screen in pixels, for the map's screen size class.
    virtual int32_t screenWidth() const { return 640; }
    /// The game shell's option "Camera Shake".
    virtual bool cameraShakeOn() const { return false; }
    /// The game shell's option "Hide Roofs".
    virtual bool hideRoofsOn() const { return false; }
    /// The game shell's option "Occupied Building Transparency".
    virtual bool occupiedBuildingTransparencyOn() const { return false; }
    /// Whether the 3-D device is a hardware device (the application's device kind).
    virtual bool hardware3D() const { return true; }
    /// The battle's vehicles in unit-list order, kept while a minute is computed so that the searches asked
    /// every tick (the sight trace's for burning vehicles, a mover's for the vehicle in its way) walk them
    /// alone; null (count 0) when no such list is kept, and the searches walk every unit.
    virtual const MapUnit* const* vehicleList(int32_t& count) const {
        count = 0;
        return nullptr;
    }
    /// Where a side believes the unit is (fog of war); the stand-in leaves the unit's own place, height 0.
    virtual void unitApparentPosition(const MapUnit& unit, int32_t side, float& x, float& y, float& z) const {
        (void)unit, (void)side, (void)x, (void)y, (void)z;
    }
};

namespace mapbattleservices {
/// What mapBattleServices hands out: the installed services or the stand-in, never null; kept by the
/// installer below, and shown here so that the many calls of every tick compile inline.
extern MapBattleServices* gCurrent;
}  // namespace mapbattleservices

/// The installed services, or a stand-in without a battle while none is installed.
inline MapBattleServices& mapBattleServices() {
    return *mapbattleservices::gCurrent;
}
/// Installs the services (not owned); null goes back to the stand-in.
void setMapBattleServices(MapBattleServices* services);

/// Ground conditions 6-8 lie under snow and ice.
constexpr bool isFrozenGround(int32_t groundCondition) {
    return groundCondition >= 6 && groundCondition <= 8;
}

/// An event of the kind at (x, y), stamped with the battle time plus the delay (never before tick 0).
MapEvent mapEventAt(int32_t kind, int32_t delay, float x, float y);
