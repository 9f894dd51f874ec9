// The stream form of one timed event: a header for every kind, then the payload of its kind. Unit numbers
// are resolved at once on reading, so the units are read before the log; a snapshot's layout follows the
// kind of its unit. Writing and reading sit side by side, kind for kind, field for field.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app/toolkit/FileStream.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitReference.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

// Scales of the 16-bit fields.
constexpr float kPointScale = 3.0f;
// A full circle gives 360 x 90 = 32400, just inside a signed 16-bit word.
constexpr float kHeadingScale = 90.0f;
// Leaves room up to about 3.27 m per tick; an attacking aircraft's 2.8 becomes 28000.
constexpr float kSpeedScale = 10000.0f;
constexpr float kTurnScale = 1000.0f;
constexpr float kLevelScale = 10000.0f;
constexpr float kSuppressionScale = 10.0f;
constexpr float kShotSizeScale = 50.0f;
constexpr float kShotScaleScale = 1000.0f;
constexpr float kSoundLevelScale = 1000.0f;
constexpr float kSmokeRadiusScale = 100.0f;
// Serves both the size in metres and the rotation in degrees: 360 x 50 = 18000 fits.
constexpr float kMarkScale = 50.0f;
constexpr float kMarkLiftScale = 200.0f;

/// Reserved words after the payload, written 0 and skipped: a snapshot has four, the other payloads two.
constexpr int32_t kSnapshotReservedWords = 4;
// A word is four bytes, so these take 8 bytes and a snapshot's take 16.
constexpr int32_t kReservedWords = 2;
/// The spotted level of a contact the other side only hears: it carries where that side places it.
constexpr int32_t kHeardOnly = 1;
/// The figures an infantry unit's snapshot carries: a squad's or headquarters' three, else the first.
constexpr int32_t kSquadFigures = 3;
/// What a figure the record does not carry reads as.
constexpr int16_t kUncarriedFigureDelay = 1;
/// The main-weapon bytes of a unit with a main weapon; the others carry only the first.
constexpr size_t kAllRounds = 5;
// Equals the length of `weaponCounts`; a larger value would let the loops over the slots run past
// that array.
constexpr size_t kMostWeaponSlots = 4;

// Bits of the shot's, the sound's and the hit report's flag bytes.
constexpr uint8_t kShotCloudKind1 = 8;
// Carries `noBurst`, while the bit above carries `hitsTarget`.
constexpr uint8_t kShotNoCloud = 4;
constexpr uint8_t kShotCloudKind2 = 2;
constexpr uint8_t kShotShown = 1;
constexpr uint8_t kSoundLooping = 4;
constexpr uint8_t kSoundHeardBySide0 = 2;
constexpr uint8_t kSoundHeardBySide1 = 1;
// Carries `ricochet`; the bit below carries `spalling`.
constexpr uint8_t kHitFifthFlag = 2;
constexpr uint8_t kHitSeventhFlag = 1;

uint8_t bit(bool set, int32_t shift) {
    return static_cast<uint8_t>(set ? 1 << shift : 0);
}

uint8_t bitOf(uint8_t byte, int32_t shift) {
    return (byte >> shift) & 1;
}

// Turns a masked bit into 0 or 1: a set kShotCloudKind1 arrives here as 8 and leaves as 1.
uint8_t flagOf(uint8_t byte) {
    return byte != 0 ? 1 : 0;
}

// The count must match the one given to `writeWords` for the same payload, or the next event is
// read out of step.
void skipWords(FileStream& stream, int32_t words) {
    stream.skip(static_cast<uint32_t>(words) * 4);
}

void writeWords(FileStream& stream, int32_t words) {
    for (int32_t i = 0; i < words; ++i) {
        stream.writeInt32(0);
    }
}

/// A float that is no finite number marks the stream bad.
float readFinite(FileStream& stream) {
    const float value = stream.readFloat();
    if (!std::isfinite(value)) {
        // The value is still returned, so the caller reads on; the failure shows only in the
        // stream's state.
        stream.markBad();
    }
    return value;
}

/// The unit a saved number names; null for 0. A number that names no unit marks the stream bad, as it does
/// in a unit's record: only a forged or damaged log holds one.
Unit* readNamedUnit(FileStream& stream) {
    Unit* unit = nullptr;
    if (!resolveUnitRef(readUnitRef(stream), unit)) {
        stream.markBad();
    }
    return unit;
}

// Takes a mask, where `bitOf` takes a bit position.
bool hasBit(uint32_t word, uint32_t bits) {
    return (word & bits) != 0;
}

/// The infantry type row of a unit; null when it names none.
const InfantryType* infantryRowOf(const Unit& unit) {
    // The cast is unchecked, so the unit must be infantry; the callers are reached only from the
    // infantry part of a snapshot.
    return static_cast<const InfantryUnit&>(unit).type();
}

/// How many weapon counts an infantry snapshot carries: its type's slots.
size_t weaponSlotsOf(const Unit& unit) {
    const InfantryType* row = infantryRowOf(unit);
    // The clamp keeps the count within the array whatever the type row says. Writer and reader
    // both derive it from the unit, so no count is stored and the unit must have the same type on
    // both sides.
    return row != nullptr ? static_cast<size_t>(std::clamp<int32_t>(row->slotCount, 0, kMostWeaponSlots)) : 0;
}

int32_t figuresCarriedOf(const Unit& unit) {
    const InfantryType* row = infantryRowOf(unit);
    const bool squad = row != nullptr && row->squad != 0;
    // A headquarters carries three figures even when its type row is missing or is no squad.
    return squad || static_cast<const InfantryUnit&>(unit).isHeadquarters(nullptr) ? kSquadFigures : 1;
}

/// Whether the snapshot carries all five main-weapon bytes. A vehicle's gun is taken from the snapshot's own
/// flag, not from the vehicle as it stands now, so that the layout read is the layout written.
size_t roundsCarriedOf(Unit& unit, const SnapshotRecord& s) {
    bool mainWeapon = false;
    if (unit.category == kCategoryVehicle) {
        const VehicleType* row = static_cast<const Vehicle&>(unit).type();
        // Uses `gunDestroyed` from the record, so the reader must have taken the contact byte
        // before it asks for this count.
        mainWeapon = row != nullptr && row->mainWeapon != kNoWeapon && s.gunDestroyed == 0;
    } else {
        mainWeapon = unit.hasMainWeapon(0);
    }
    return mainWeapon ? kAllRounds : 1;
}

/// Whether the link may name the unit as the snapshot's unit of that kind holds it (the same rule as its
/// record's links): an infantry unit's carriers are vehicles and its third link is infantry; a vehicle's
/// passengers are infantry other than itself.
bool isLinkOfKind(const Unit& unit, const Unit* link, int32_t category) {
    // No link at all is valid. The test against the unit itself matters where both have the same
    // kind, as with an infantry unit's third link.
    return link == nullptr || (link != &unit && link->category == category);
}

// Treats a unit that is not infantry as a vehicle, so call it for those two kinds only.
bool linksHold(const Unit& unit, const SnapshotRecord& s) {
    if (unit.category == kCategoryInfantry) {
        return isLinkOfKind(unit, s.links[0], kCategoryVehicle) &&
               isLinkOfKind(unit, s.links[1], kCategoryVehicle) &&
               isLinkOfKind(unit, s.thirdLink, kCategoryInfantry);
    }
    return isLinkOfKind(unit, s.links[0], kCategoryInfantry) &&
           isLinkOfKind(unit, s.links[1], kCategoryInfantry);
}

// --- Kind 0
// ----------------------------------------------------------------------------------------------------

// The kinds' parts of a snapshot and its play and readiness bytes, each write beside its read.

/// An infantry unit's part: the suppression, the third link, the weapon counts, the spirit and fate bytes
/// and the carried figures' animations, last figure first.
void writeInfantryPart(FileStream& stream, Unit& unit, const SnapshotRecord& s) {
    using namespace snapshotbits;
    stream.writeScaled(s.suppression, kSuppressionScale);
    writeUnitRef(stream, s.thirdLink);
    for (size_t i = 0; i < weaponSlotsOf(unit); ++i) {
        stream.writeByte(static_cast<uint8_t>(s.weaponCounts[i]));
    }
    // Bit 7 is broken, bits 4 to 6 fatigue, bits 0 to 3 the movement mode. A broken unit with
    // fatigue 3 and mode 2 gives 128 + 48 + 2 = 178.
    stream.writeByte(
        static_cast<uint8_t>(bit(s.broken != 0, 7) | ((s.fatigue & 7) << 4) | (s.movementMode & 15)));
    // Bit 6 is surrendered, bit 5 captured, bits 3 and 4 the figure hit, bits 0 to 2 the antitank
    // grenades. Captured, figure 2 and three grenades give 32 + 16 + 3 = 51. The masks drop higher
    // values instead of spilling them into the neighbouring bits.
    stream.writeByte(static_cast<uint8_t>(bit(s.surrendered != 0, 6) | bit(s.captured != 0, 5) |
                                          ((s.figureHit & 3) << 3) | (s.antitankGrenades & 7)));
    // The test comes before the decrement takes effect in the body, so three figures run as 2, 1,
    // 0 and the unsigned index never wraps inside the loop.
    for (auto f = static_cast<size_t>(figuresCarriedOf(unit)); f-- > 0;) {
        stream.writeInt16(s.figureDurations[f]);
        stream.writeByte(s.figureStates[f]);
        stream.writeByte(s.figureVariants[f]);
    }
}

// Follows the writer's order. The slot and figure counts come from the unit, so it must be
// resolved before this runs.
void readInfantryPart(FileStream& stream, Unit& unit, SnapshotRecord& s) {
    using namespace snapshotbits;
    s.suppression = stream.readScaled(kSuppressionScale);
    s.thirdLink = readNamedUnit(stream);
    for (size_t i = 0; i < weaponSlotsOf(unit); ++i) {
        s.weaponCounts[i] = static_cast<int8_t>(stream.readByte());
    }
    // The byte 178 from the writer's side gives broken 1, fatigue (178 >> 4) & 7 = 3 and movement
    // mode 2.
    const uint8_t spirit = stream.readByte();
    s.broken = bitOf(spirit, 7);
    s.fatigue = (spirit >> 4) & 7;
    s.movementMode = spirit & 15;
    const uint8_t fate = stream.readByte();
    s.surrendered = bitOf(fate, 6);
    s.captured = bitOf(fate, 5);
    s.figureHit = (fate >> 3) & 3;
    s.antitankGrenades = fate & 7;
    for (auto f = static_cast<size_t>(figuresCarriedOf(unit)); f-- > 0;) {
        s.figureDurations[f] = stream.readInt16();
        s.figureStates[f] = stream.readByte();
        s.figureVariants[f] = stream.readByte();
    }
}

/// A vehicle's part: the turret, the crew figure's state and the machine-gun pools, last first.
void writeVehiclePart(FileStream& stream, const SnapshotRecord& s) {
    using namespace snapshotbits;
    // This part has a fixed length of 8 bytes: two scaled words, the figure's state and three
    // machine-gun pools.
    stream.writeScaled(s.turretAngle, kHeadingScale);
    stream.writeScaled(s.turretRate, kTurnScale);
    stream.writeByte(s.figureStates[0]);
    for (size_t pool = s.machineGunRounds.size(); pool-- > 0;) {
        stream.writeByte(s.machineGunRounds[pool]);
    }
}

void readVehiclePart(FileStream& stream, SnapshotRecord& s) {
    using namespace snapshotbits;
    s.turretAngle = stream.readScaled(kHeadingScale);
    s.turretRate = stream.readScaled(kTurnScale);
    s.figureStates[0] = stream.readByte();
    // The same descending order as the writer; an ascending loop would swap the first and last
    // pools.
    for (size_t pool = s.machineGunRounds.size(); pool-- > 0;) {
        s.machineGunRounds[pool] = stream.readByte();
    }
}

/// The play byte (abandoned, out of play, the kind's bits, hiding, area fire ordered and under way) and the
/// readiness byte (a vehicle's crew shock shown, not ready).
void writePlayAndReadiness(FileStream& stream, const SnapshotRecord& s, bool infantry, bool vehicle) {
    using namespace snapshotbits;
    const bool areaFire = hasBit(s.flagByte2, kAreaFire);
    // Bits 3 and 4 are shared: infantry keep a grenade count of 0 to 3 there, a vehicle its bogged
    // and buttoned-up flags, other kinds 0. The byte can therefore be read only when the unit's
    // kind is known.
    const uint8_t kindBits = infantry ? static_cast<uint8_t>((s.specialGrenades & 3) << 3)
                             : vehicle
                                 ? static_cast<uint8_t>(bit(s.bogged != 0, 4) | bit(s.buttonedUp != 0, 3))
                                 : uint8_t{0};
    // Bit 7 is abandoned, bits 5 and 6 out of play, bit 2 hiding, bit 1 area fire ordered, bit 0
    // area fire. A hiding unit with out-of-play value 2 gives 64 + 4 = 68.
    stream.writeByte(static_cast<uint8_t>(bit(hasBit(s.flagByte2, kAbandoned), 7) |
                                          ((s.outOfPlay() & 3) << 5) | kindBits |
                                          bit(hasBit(s.flagByte1, kHiding), 2) |
                                          bit(hasBit(s.flagByte2, kAreaFireOrdered), 1) | bit(areaFire, 0)));
    stream.writeByte(static_cast<uint8_t>(bit(vehicle && s.crewShockShown != 0, 1) |
                                          bit(hasBit(s.flagWord, kNotReady), 0)));
}

/// Reads what `writePlayAndReadiness` wrote; true when the unit fires at an area.
bool readPlayAndReadiness(FileStream& stream, SnapshotRecord& s, bool infantry, bool vehicle) {
    using namespace snapshotbits;
    const uint8_t play = stream.readByte();
    const bool areaFire = bitOf(play, 0) != 0;
    // Adds to the flags instead of assigning them, because `readSnapshot` has already put the
    // contact bits into this byte. This function must therefore run after that assignment.
    s.flagByte1 = static_cast<uint8_t>(s.flagByte1 | (((play >> 5) & 3) << kOutOfPlayShift) |
                                       (bitOf(play, 2) != 0 ? kHiding : 0));
    s.flagByte2 =
        static_cast<uint8_t>(s.flagByte2 | (bitOf(play, 7) != 0 ? kAbandoned : 0) |
                             (bitOf(play, 1) != 0 ? kAreaFireOrdered : 0) | (areaFire ? kAreaFire : 0));
    if (infantry) {
        s.specialGrenades = (play >> 3) & 3;
    } else if (vehicle) {
        s.bogged = bitOf(play, 4);
        s.buttonedUp = bitOf(play, 3);
    }
    const uint8_t readiness = stream.readByte();
    // Bit 1 has a meaning for vehicles only, so it is ignored for other kinds.
    s.crewShockShown = vehicle ? bitOf(readiness, 1) : 0;
    s.flagWord = static_cast<uint16_t>(s.flagWord | (bitOf(readiness, 0) != 0 ? kNotReady : 0));
    return areaFire;
}

// Needs a unit that is not null, which `isWritable` establishes. Optional fields are announced by
// a bit or byte written before them, so the reader knows whether they follow.
void writeSnapshot(FileStream& stream, const SnapshotRecord& s) {
    using namespace snapshotbits;
    Unit& unit = *s.unit;
    const int32_t category = unit.category;
    const bool infantry = category == kCategoryInfantry;
    const bool vehicle = category == kCategoryVehicle;
    // Comes first because the rest of the layout follows from this unit's kind.
    writeUnitRef(stream, s.unit);
    writeUnitRef(stream, s.target);
    stream.writeScaled(s.heading, kHeadingScale);
    stream.writeScaled(s.speed, kSpeedScale);
    stream.writeScaled(s.turnRate, kTurnScale);
    stream.writeInt16(s.gunElevation);
    stream.writeInt16(s.gunElevationGoal);
    if (infantry || vehicle) {
        // One byte tells whether links follow, so an unlinked unit does not spend two references
        // on them.
        const bool linked = s.links[0] != nullptr || s.links[1] != nullptr;
        stream.writeByte(linked ? 1 : 0);
        if (linked) {
            writeUnitRef(stream, s.links[0]);
            writeUnitRef(stream, s.links[1]);
        }
    }
    // Bits 6 and 7 hold the state, bit 5 burning, bits 0 to 4 the casualties. An active burning
    // vehicle with three casualties gives 64 + 32 + 3 = 99.
    stream.writeByte(static_cast<uint8_t>(((s.state & 3) << 6) | bit(vehicle && s.burning != 0, 5) |
                                          (s.casualties() & kCasualtiesMask)));
    const bool contactLost = hasBit(s.flagByte1, kContactLost);
    // Bit 7 is contact lost, bit 6 keep inactive target, bit 5 contact masked, bit 4 immobilized,
    // bit 3 gun destroyed, bits 0 to 2 the spotted level. An immobilized unit at level 4 gives 16
    // + 4 = 20.
    stream.writeByte(static_cast<uint8_t>(
        bit(contactLost, 7) | bit(hasBit(s.flagByte1, kKeepInactiveTarget), 6) |
        bit(hasBit(s.flagByte1, kContactMasked), 5) | bit(hasBit(s.flagByte2, kImmobilized), 4) |
        bit(s.gunDestroyed != 0, 3) | (s.spottedLevel() & kSpottedMask)));
    if (contactLost) {
        stream.writeScaled(s.lastSeenX, kPointScale);
        stream.writeScaled(s.lastSeenY, kPointScale);
    }
    if (s.spottedLevel() == kHeardOnly) {
        stream.writeByte(static_cast<uint8_t>(s.contactOffsetX));
        stream.writeByte(static_cast<uint8_t>(s.contactOffsetY));
    }
    // An aircraft stores its state byte in the place where the other kinds store a scaled vertical
    // level.
    if (category == kCategoryAircraft) {
        stream.writeByte(s.aircraftState);
    } else {
        stream.writeScaled(s.verticalLevel, kLevelScale);
    }
    if (infantry || vehicle) {
        stream.writeInt16(s.timeToNextShot);
    }
    if (infantry) {
        writeInfantryPart(stream, unit, s);
    } else if (vehicle) {
        writeVehiclePart(stream, s);
    }
    // Without a main weapon only the first count is stored; the other four read back as zero.
    stream.writeBytes(s.rounds.data(), roundsCarriedOf(unit, s));
    const bool areaFire = hasBit(s.flagByte2, kAreaFire);
    writePlayAndReadiness(stream, s, infantry, vehicle);
    // Kept as full floats, and after the play byte, whose lowest bit tells the reader that they
    // follow.
    if (areaFire) {
        stream.writeFloat(s.areaX);
        stream.writeFloat(s.areaY);
    }
    writeWords(stream, kSnapshotReservedWords);
}

// Mirrors `writeSnapshot` field for field. Fields the record leaves out keep the zeros of the
// freshly emptied event, apart from the figure delays set below.
void readSnapshot(FileStream& stream, SnapshotRecord& s) {
    using namespace snapshotbits;
    s.unit = readNamedUnit(stream);
    if (s.unit == nullptr) {
        stream.markBad();  // the layout hangs on the unit's kind
        return;
    }
    Unit& unit = *s.unit;
    const int32_t category = unit.category;
    const bool infantry = category == kCategoryInfantry;
    const bool vehicle = category == kCategoryVehicle;
    s.target = readNamedUnit(stream);
    s.heading = stream.readScaled(kHeadingScale);
    s.speed = stream.readScaled(kSpeedScale);
    s.turnRate = stream.readScaled(kTurnScale);
    s.gunElevation = stream.readInt16();
    s.gunElevationGoal = stream.readInt16();
    // The kind is tested first, so for an aircraft no link byte is taken from the stream, just as
    // none was written.
    if ((infantry || vehicle) && stream.readByte() != 0) {
        s.links[0] = readNamedUnit(stream);
        s.links[1] = readNamedUnit(stream);
    }
    const uint8_t state = stream.readByte();
    // The example byte 99 gives state 1, burning 1 and casualties 3.
    s.state = state >> 6;
    s.burning = vehicle ? bitOf(state, 5) : 0;
    const uint8_t contact = stream.readByte();
    const bool contactLost = bitOf(contact, 7) != 0;
    const int32_t spotted = contact & kSpottedMask;
    // Rebuilds the word in its memory layout, which differs from the stream's: 3 casualties and
    // level 4 give (3 << 1) | (4 << 7) = 518. The not-ready bit is added later.
    s.flagWord =
        static_cast<uint16_t>(((state & kCasualtiesMask) << kCasualtiesShift) | (spotted << kSpottedShift));
    s.flagByte1 = static_cast<uint8_t>((contactLost ? kContactLost : 0) |
                                       (bitOf(contact, 6) != 0 ? kKeepInactiveTarget : 0) |
                                       (bitOf(contact, 5) != 0 ? kContactMasked : 0));
    s.flagByte2 = bitOf(contact, 4) != 0 ? kImmobilized : 0;
    // Must be set before the rounds are read, since a vehicle's number of round bytes depends on
    // it.
    s.gunDestroyed = bitOf(contact, 3);
    if (contactLost) {
        s.lastSeenX = stream.readScaled(kPointScale);
        s.lastSeenY = stream.readScaled(kPointScale);
    }
    if (spotted == kHeardOnly) {
        s.contactOffsetX = static_cast<int8_t>(stream.readByte());
        s.contactOffsetY = static_cast<int8_t>(stream.readByte());
    }
    if (category == kCategoryAircraft) {
        s.aircraftState = stream.readByte();
    } else {
        s.verticalLevel = stream.readScaled(kLevelScale);
    }
    // Set ahead of the infantry part, which then overwrites the figures it carries; a vehicle or a
    // single-figure unit keeps 1 for the rest.
    for (size_t f = 0; f < s.figureDurations.size(); ++f) {
        s.figureDurations[f] = kUncarriedFigureDelay;
    }
    if (infantry || vehicle) {
        s.timeToNextShot = stream.readInt16();
    }
    if (infantry) {
        readInfantryPart(stream, unit, s);
    } else if (vehicle) {
        readVehiclePart(stream, s);
    }
    stream.readBytes(s.rounds.data(), roundsCarriedOf(unit, s));
    const bool areaFire = readPlayAndReadiness(stream, s, infantry, vehicle);
    if (areaFire) {
        // Raw floats can hold infinities or NaN, so they are checked, unlike the values scaled
        // from 16-bit words.
        s.areaX = readFinite(stream);
        s.areaY = readFinite(stream);
    }
    skipWords(stream, kSnapshotReservedWords);
    // Checked at the end because the third link arrives only with the infantry part.
    if ((infantry || vehicle) && !linksHold(unit, s)) {
        stream.markBad();
    }
}

// --- Kinds 1, 2 and 11
// ---------------------------------------------------------------------------------------

void writeShot(FileStream& stream, const ShotRecord& s) {
    writeUnitRef(stream, s.shooter);
    writeUnitRef(stream, s.targetUnit);
    stream.writeScaled(s.pointX, kPointScale);
    stream.writeScaled(s.pointY, kPointScale);
    stream.writeScaled(s.pointZ, kPointScale);
    stream.writeScaled(s.blastRadius, kShotSizeScale);
    // The duration is an int32 in memory but has 16 bits here, so a value survives only up to
    // 32767 ticks.
    stream.writeInt16(static_cast<int16_t>(s.duration));
    // One byte, read back unsigned: kinds 0 to 255 survive the trip.
    stream.writeByte(static_cast<uint8_t>(s.visualKind));
    stream.writeScaled(s.muzzleScale, kShotScaleScale);
    stream.writeByte(
        static_cast<uint8_t>((s.hitsTarget != 0 ? kShotCloudKind1 : 0) | (s.noBurst != 0 ? kShotNoCloud : 0) |
                             (s.cloudKind2 != 0 ? kShotCloudKind2 : 0) | (s.shooterSeen != 0 ? kShotShown : 0)));
    writeWords(stream, kReservedWords);
}

void readShot(FileStream& stream, ShotRecord& s) {
    s.shooter = readNamedUnit(stream);
    s.targetUnit = readNamedUnit(stream);
    s.pointX = stream.readScaled(kPointScale);
    s.pointY = stream.readScaled(kPointScale);
    s.pointZ = stream.readScaled(kPointScale);
    s.blastRadius = stream.readScaled(kShotSizeScale);
    s.duration = stream.readInt16();
    s.visualKind = stream.readByte();
    s.muzzleScale = stream.readScaled(kShotScaleScale);
    // A flag byte of 9 is 8 + 1: `hitsTarget` and `shooterSeen` become 1, the other two 0.
    const uint8_t flags = stream.readByte();
    s.hitsTarget = flagOf(flags & kShotCloudKind1);
    s.noBurst = flagOf(flags & kShotNoCloud);
    s.cloudKind2 = flagOf(flags & kShotCloudKind2);
    s.shooterSeen = flagOf(flags & kShotShown);
    skipWords(stream, kReservedWords);
}

void writeSound(FileStream& stream, const SoundRecord& s) {
    writeUnitRef(stream, s.unit);
    // The signed cast keeps the bit pattern, and the reader casts back to unsigned, so numbers
    // above 32767 return unchanged.
    stream.writeInt16(static_cast<int16_t>(s.soundNumber));
    stream.writeByte(static_cast<uint8_t>(s.category));
    stream.writeScaled(s.level, kSoundLevelScale);
    for (const std::array<float, 3>& point : s.points) {
        // Six values, x, y and height for side 0 and then side 1. Heights may be negative: a
        // fly-by's -100 becomes -300.
        for (const float value : point) {
            stream.writeScaled(value, kPointScale);
        }
    }
    // A looping sound heard by both sides gives 4 + 2 + 1 = 7.
    stream.writeByte(static_cast<uint8_t>((s.looping != 0 ? kSoundLooping : 0) |
                                          (s.heard[0] != 0 ? kSoundHeardBySide0 : 0) |
                                          (s.heard[1] != 0 ? kSoundHeardBySide1 : 0)));
    writeWords(stream, kReservedWords);
}

void readSound(FileStream& stream, SoundRecord& s) {
    s.unit = readNamedUnit(stream);
    s.soundNumber = static_cast<uint16_t>(stream.readInt16());
    // Passing through int8_t restores the sign, so categories from -128 to 127 come back as
    // written.
    s.category = static_cast<int8_t>(stream.readByte());
    s.level = stream.readScaled(kSoundLevelScale);
    for (std::array<float, 3>& point : s.points) {
        for (float& value : point) {
            value = stream.readScaled(kPointScale);
        }
    }
    const uint8_t flags = stream.readByte();
    s.looping = flagOf(flags & kSoundLooping);
    s.heard = {flagOf(flags & kSoundHeardBySide0), flagOf(flags & kSoundHeardBySide1)};
    skipWords(stream, kReservedWords);
}

void writeHitReport(FileStream& stream, const HitReport& h) {
    writeUnitRef(stream, h.reportVehicle);
    // Narrowed through a signed byte so that negative values survive: -1 is stored as 255 and read
    // back as -1.
    for (const int32_t value : {h.reportPart, h.reportFacing, h.menLost}) {
        stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(value)));
    }
    for (const uint8_t flag : {h.immobilizedNow, h.gunDamaged, h.penetrated, h.shellBrokeUp, h.weakPoint}) {
        stream.writeByte(flag != 0 ? 1 : 0);
    }
    // The last two flags share one byte, ricochet as 2 and spalling as 1; both together give 3.
    stream.writeByte(static_cast<uint8_t>((h.ricochet != 0 ? kHitFifthFlag : 0) |
                                          (h.spalling != 0 ? kHitSeventhFlag : 0)));
    writeWords(stream, kReservedWords);
}

void readHitReport(FileStream& stream, HitReport& h) {
    h.reportVehicle = readNamedUnit(stream);
    if (h.reportVehicle == nullptr || h.reportVehicle->category != kCategoryVehicle) {
        stream.markBad();  // only a vehicle takes a hit report
        return;
    }
    // The order must match the writer's list, since the three bytes carry nothing that tells them
    // apart.
    for (int32_t* value : {&h.reportPart, &h.reportFacing, &h.menLost}) {
        *value = static_cast<int8_t>(stream.readByte());
    }
    for (uint8_t* flag : {&h.immobilizedNow, &h.gunDamaged, &h.penetrated, &h.shellBrokeUp, &h.weakPoint}) {
        *flag = flagOf(stream.readByte());
    }
    const uint8_t last = stream.readByte();
    h.ricochet = flagOf(last & kHitFifthFlag);
    h.spalling = flagOf(last & kHitSeventhFlag);
    skipWords(stream, kReservedWords);
}

}  // namespace

// Tests the two kinds whose reading fails without a unit. Other kinds pass, because a shot or a
// sound may name no unit.
bool BattleEvent::isWritable() const {
    const UnitServices& services = unitServices();
    if (kind == kEventUnitSnapshot) {
        return services.unitReferenceOf(payload.snapshot.unit) != 0;
    }
    if (kind == kEventHitReport) {
        const Unit* vehicle = payload.hitReport.reportVehicle;
        // The reference is tested first, so the category is read only from a vehicle the battle
        // knows.
        return services.unitReferenceOf(vehicle) != 0 && vehicle->category == kCategoryVehicle;
    }
    return true;
}

// The header takes 13 bytes: the kind, a 16-bit time, x and y as full floats, and the height in
// thirds of a metre.
void BattleEvent::write(FileStream& stream) const {
    stream.writeByte(static_cast<uint8_t>(kind));
    stream.writeInt16(time);
    stream.writeFloat(x);
    stream.writeFloat(y);
    stream.writeScaled(z, kPointScale);
    switch (kind) {
        case kEventUnitSnapshot:
            writeSnapshot(stream, snapshot());
            break;
        case kEventShot:
            writeShot(stream, shot());
            break;
        case kEventSound:
            writeSound(stream, sound());
            break;
        case kEventSmokeStarts:
            // Both tick counts are narrowed to 16 bits, so they must stay within 32767 to come
            // back unchanged.
            stream.writeInt16(static_cast<int16_t>(smokeStart().startTick));
            stream.writeInt16(static_cast<int16_t>(smokeStart().remainingTicks));
            stream.writeScaled(smokeStart().radius, kSmokeRadiusScale);
            writeWords(stream, kReservedWords);
            break;
        case kEventGroundMark:
            // The height offset uses the finer scale: 0.05 m becomes 10 at 200 steps per metre.
            stream.writeScaled(groundMark().size, kMarkScale);
            stream.writeScaled(groundMark().rotation, kMarkScale);
            stream.writeScaled(groundMark().heightOffset, kMarkLiftScale);
            stream.writeByte(groundMark().crater != 0 ? 1 : 0);
            writeWords(stream, kReservedWords);
            break;
        case kEventStructureDamage:
            stream.writeFloat(structureDamage().damage);
            writeWords(stream, kReservedWords);
            break;
        case kEventHitReport:
            writeHitReport(stream, hitReport());
            break;
        case kEventSmokeRemaining:
            stream.writeInt16(static_cast<int16_t>(smokeRemaining().remainingTicks));
            writeWords(stream, kReservedWords);
            break;
        default:
            break;  // the map's kinds without a payload, and kinds past 12: the header alone
    }
}

void BattleEvent::read(FileStream& stream) {
    *this = BattleEvent();
    // The signed cast turns a byte such as 255 into -1, which matches no case and ends in the
    // default branch.
    kind = static_cast<int8_t>(stream.readByte());
    time = stream.readInt16();
    x = readFinite(stream);
    y = readFinite(stream);
    z = stream.readScaled(kPointScale);
    // The kind decides which union member is filled, and a reader takes exactly the bytes its
    // writer made, so the next event starts in the right place.
    switch (kind) {
        case kEventUnitSnapshot:
            readSnapshot(stream, snapshot());
            break;
        case kEventShot:
            readShot(stream, shot());
            break;
        case kEventSound:
            readSound(stream, sound());
            break;
        case kEventSmokeStarts:
            smokeStart().startTick = stream.readInt16();
            smokeStart().remainingTicks = stream.readInt16();
            smokeStart().radius = stream.readScaled(kSmokeRadiusScale);
            skipWords(stream, kReservedWords);
            break;
        case kEventGroundMark:
            groundMark().size = stream.readScaled(kMarkScale);
            groundMark().rotation = stream.readScaled(kMarkScale);
            groundMark().heightOffset = stream.readScaled(kMarkLiftScale);
            groundMark().crater = flagOf(stream.readByte());
            skipWords(stream, kReservedWords);
            break;
        case kEventStructureDamage:
            structureDamage().damage = readFinite(stream);
            skipWords(stream, kReservedWords);
            break;
        case kEventHitReport:
            readHitReport(stream, hitReport());
            break;
        case kEventSmokeRemaining:
            smokeRemaining().remainingTicks = stream.readInt16();
            skipWords(stream, kReservedWords);
            break;
        // Named one by one, though they carry nothing past the header, so that they are accepted
        // while unknown kinds fall to the default and mark the stream bad.
        case kEventTileFire:
        case kEventStructureCollapse:
        case kEventSmokeClears:
        case kEventGroundMarkRemoved:
        case kEventCraterRevealed:
            break;
        default:
            stream.markBad();  // no kind the battle knows: what follows cannot be read in step
            break;
    }
}
