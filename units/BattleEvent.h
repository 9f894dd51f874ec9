#pragma once
#include <array>
#include <cstdint>

#include "units/HitReport.h"

class FileStream;
class Unit;
struct HeardSound;

// The battle's timed events as the units make them while a minute is computed: the playback carries each
// out when its tick comes. The battle owns the log, its order and its stream form; the units fill the
// records of their kinds through `UnitServices::scheduleEvent`.

/// Kinds of timed events; the value is stored in files.
enum BattleEventKind : int8_t {
    kEventUnitSnapshot = 0,
    kEventShot = 1,
    kEventSound = 2,
    kEventTileFire = 3,
    kEventStructureCollapse = 4,
    kEventSmokeStarts = 5,
    kEventSmokeClears = 6,
    kEventGroundMark = 7,
    kEventGroundMarkRemoved = 8,
    kEventCraterRevealed = 9,
    kEventStructureDamage = 10,
    kEventHitReport = 11,
    kEventSmokeRemaining = 12,
};

/// Snapshot states: how the playback finds the unit.
enum SnapshotState : int32_t {
    kSnapshotPhaseStartActive = 0,  ///< the phase-start snapshot of an active unit
    kSnapshotActive = 1,
    kSnapshotInactive = 2,
};

/// Bits of the snapshot's flag word and flag bytes.
namespace snapshotbits {
inline constexpr uint16_t kNotReady = 1u << 0;  ///< readiness at or below 0
inline constexpr int kCasualtiesShift = 1;      ///< five bits
inline constexpr uint16_t kCasualtiesMask = 0x1F;
inline constexpr int kSpottedShift = 7;  ///< three bits
inline constexpr uint16_t kSpottedMask = 0x7;
inline constexpr int kOutOfPlayShift = 2;  ///< two bits of flag byte 1
inline constexpr uint8_t kOutOfPlayMask = 0x3;
inline constexpr uint8_t kContactLost = 1u << 4;
inline constexpr uint8_t kKeepInactiveTarget = 1u << 5;
inline constexpr uint8_t kContactMasked = 1u << 6;
inline constexpr uint8_t kHiding = 1u << 7;
inline constexpr uint8_t kAbandoned = 1u << 0;  ///< of flag byte 2
inline constexpr uint8_t kImmobilized = 1u << 1;
inline constexpr uint8_t kAreaFireOrdered = 1u << 3;
inline constexpr uint8_t kAreaFire = 1u << 4;
}  // namespace snapshotbits

/// Kind 0: what the playback shows of a unit from this tick on.
struct SnapshotRecord {
    Unit* unit;      ///< not owned
    int32_t state;   ///< `SnapshotState`
    float heading;   ///< degrees
    float speed;     ///< metres per tick
    float turnRate;  ///< degrees per tick
    float suppression;
    float lastSeenX;
    float lastSeenY;
    float verticalLevel;
    int16_t gunElevation;      ///< trunc(degrees x 200)
    int16_t gunElevationGoal;  ///< trunc(degrees x 200)
    int8_t contactOffsetX;
    int8_t contactOffsetY;
    Unit* target;  ///< not owned
    float areaX;
    float areaY;
    std::array<Unit*, 2> links;              ///< carrier and passenger links, set by the kind (not owned)
    std::array<int16_t, 3> figureDurations;  ///< per figure: milliseconds
    std::array<uint8_t, 3> figureStates;     ///< per figure: animation state
    std::array<uint8_t, 3> figureVariants;   ///< per figure: animation variant
    int16_t timeToNextShot;                  ///< trunc(seconds x 10)
    std::array<uint8_t, 5> rounds;           ///< per ammunition kind
    uint16_t flagWord;                       ///< `snapshotbits`
    uint8_t flagByte1;                       ///< `snapshotbits`
    uint8_t flagByte2;                       ///< `snapshotbits`

    // The kinds' own parts, filled and read by their overrides.
    Unit* thirdLink;                     ///< infantry (not owned)
    std::array<int8_t, 4> weaponCounts;  ///< infantry: men carrying each small-arms slot
    uint8_t broken;
    uint8_t surrendered;
    uint8_t captured;
    uint8_t fatigue;
    uint8_t movementMode;
    uint8_t antitankGrenades;
    uint8_t specialGrenades;
    uint8_t figureHit;
    float turretAngle;                        ///< vehicles: degrees against the hull
    float turretRate;                         ///< vehicles: degrees per tick
    std::array<uint8_t, 3> machineGunRounds;  ///< vehicles: per pool
    uint8_t burning;
    uint8_t gunDestroyed;
    uint8_t bogged;
    uint8_t buttonedUp;
    uint8_t crewShockShown;
    uint8_t eliminated;     ///< out of action in place, not abandoned
    uint8_t aircraftState;  ///< aircraft

    int32_t casualties() const {
        return (flagWord >> snapshotbits::kCasualtiesShift) & snapshotbits::kCasualtiesMask;
    }
    int32_t spottedLevel() const {
        return (flagWord >> snapshotbits::kSpottedShift) & snapshotbits::kSpottedMask;
    }
    int32_t outOfPlay() const {
        return (flagByte1 >> snapshotbits::kOutOfPlayShift) & snapshotbits::kOutOfPlayMask;
    }
};

/// Kind 1: a shot's visual effect from the muzzle (the event's point) toward the target point.
struct ShotRecord {
    Unit* shooter;     ///< or null (not owned)
    Unit* targetUnit;  ///< or null (not owned)
    float pointX;
    float pointY;
    float pointZ;
    float blastRadius;
    float muzzleScale;
    int32_t duration;  ///< ticks
    int16_t visualKind;
    uint8_t hitsTarget;
    uint8_t noBurst;
    uint8_t cloudKind2;   ///< the impact raises the second cloud kind (a burst among the trees)
    uint8_t shooterSeen;  ///< the enemy saw the shooter fire, or the effect is always shown
};

/// Kind 2: a sound, placed for each side where that side believes it comes from.
struct SoundRecord {
    uint16_t soundNumber;                        ///< the WAV file's number; 0 silence
    int16_t category;                            ///< of the sound request
    uint8_t looping;                             ///< the sound loops and moves with its unit
    Unit* unit;                                  ///< the unit it moves with, or null (not owned)
    std::array<std::array<float, 3>, 2> points;  ///< x, y, height for side number 0, then 1
    std::array<uint8_t, 2> heard;                ///< by side number 0, then 1
    float level;                                 ///< loudness or size; 0 the engine's default
};

// The payloads of the map's and the smoke's kinds, filled by the battle.

/// Kind 5: a smoke cloud starts to show.
struct SmokeStartRecord {
    int32_t startTick;       ///< the tick from which the smoke shows
    int32_t remainingTicks;  ///< counted from the moment the cloud was made
    float radius;            ///< metres
};

/// Kind 7: a crater or scorch mark.
struct GroundMarkRecord {
    float size;          ///< metres
    float rotation;      ///< degrees
    float heightOffset;  ///< metres above the ground
    uint8_t crater;      ///< the crater list, else the scorch list
};

/// Kind 10: a structure's damage at the end of the minute.
struct StructureDamageRecord {
    float damage;
};

/// Kind 12: a smoke cloud's remaining ticks at the end of the minute.
struct SmokeRemainingRecord {
    int32_t remainingTicks;
};

/// One timed event of the battle's log. A new event is all zero until its maker fills it.
struct BattleEvent {
    BattleEvent();

    int8_t kind = 0;   ///< `BattleEventKind`
    int16_t time = 0;  ///< tick of the action phase at which it is shown
    float x = 0.0f;    ///< metres
    float y = 0.0f;
    float z = 0.0f;  ///< height: the unit's centre height for snapshots, the muzzle's for shots

    /// The payload of the kind; only the member of `kind` is meaningful.
    union Payload {
        Payload() {}  ///< the event's constructor zeroes every byte
        SnapshotRecord snapshot;
        ShotRecord shot;
        SoundRecord sound;
        HitReport hitReport;  ///< kind 11
        SmokeStartRecord smokeStart;
        GroundMarkRecord groundMark;
        StructureDamageRecord structureDamage;
        SmokeRemainingRecord smokeRemaining;
    } payload;

    SnapshotRecord& snapshot() { return payload.snapshot; }
    const SnapshotRecord& snapshot() const { return payload.snapshot; }
    ShotRecord& shot() { return payload.shot; }
    const ShotRecord& shot() const { return payload.shot; }
    SoundRecord& sound() { return payload.sound; }
    const SoundRecord& sound() const { return payload.sound; }
    HitReport& hitReport() { return payload.hitReport; }
    const HitReport& hitReport() const { return payload.hitReport; }
    SmokeStartRecord& smokeStart() { return payload.smokeStart; }
    const SmokeStartRecord& smokeStart() const { return payload.smokeStart; }
    GroundMarkRecord& groundMark() { return payload.groundMark; }
    const GroundMarkRecord& groundMark() const { return payload.groundMark; }
    StructureDamageRecord& structureDamage() { return payload.structureDamage; }
    const StructureDamageRecord& structureDamage() const { return payload.structureDamage; }
    SmokeRemainingRecord& smokeRemaining() { return payload.smokeRemaining; }
    const SmokeRemainingRecord& smokeRemaining() const { return payload.smokeRemaining; }

    /// Writes the event's record: the header, then its kind's payload with units by their saved numbers; a
    /// kind past 12 writes the header alone. @pre isWritable()
    void write(FileStream& stream) const;
    /// Reads a record `write` wrote into this event, made empty first, its unit numbers resolved at once
    /// against the battle's units (one naming nothing reads as none). Marks the stream bad on a kind outside
    /// 0-12, a snapshot of no unit or with a link of a kind its unit may not hold, a hit report of no
    /// vehicle, or a float that is no finite number.
    void read(FileStream& stream);
    /// Whether the record can be written so that it reads: a snapshot's unit and a hit report's vehicle are
    /// units the battle holds.
    bool isWritable() const;
};
// A minute holds tens of thousands of events, sorted and copied as values: a field that grows the record
// shows here. Its unit pointers make it 160 bytes on the 64-bit builds the game is made for.
static_assert(sizeof(BattleEvent) == 160, "an event record is 160 bytes");

/// The time of an event made at the battle time with a delay: never before tick 0, and within 16 bits.
int16_t eventTimeAfter(int32_t battleTime, int32_t delay);
/// What the playback hands the map's sound engine for a sound event.
HeardSound heardSoundOf(const BattleEvent& event);
/// Whether a snapshot gives the unit only values it can take (numbers, animation states and starting
/// frames the figures have): one from another player's turn that does not is left out whole.
bool isPlayableSnapshot(const BattleEvent& event);
