// The root bodies of the unit operations: the unit part of the record, references and snapshots.

#include <algorithm>
#include <cassert>
#include <cmath>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/Nationality.h"
#include "units/Unit.h"
#include "units/UnitReference.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

// Scales of the 16-bit fields.
constexpr float kHeadingScale = 90.0f;
// A larger scale gives finer steps but less range, as the scaled value must fit 16 bits: at 10000
// a level of 1.5 takes 15000, while at 10 a step is a tenth and the range a thousand times wider.
constexpr float kLevelScale = 10000.0f;
constexpr float kTenths = 10.0f;
constexpr float kDelayScale = 20.0f;
constexpr float kSpeedScale = 500.0f;
constexpr float kTurnScale = 1000.0f;
constexpr float kShotScale = 50.0f;
constexpr float kShotTimerScale = 500.0f;
constexpr float kElevationScale = 200.0f;

/// The highest value of each field the record can hold but the unit cannot have.
constexpr int32_t kMaxExperience = 5;
constexpr int32_t kMaxSpottedLevel = 4;
constexpr int32_t kMaxPauseSteps = 3;
constexpr int32_t kMaxSpottingCycle = 2;
constexpr int32_t kMaxOutOfPlay = 2;
constexpr int32_t kMaxResolve = 2;
constexpr int32_t kLastMoveKind = kMoveRotateTo;
constexpr int32_t kMaxLinkState = 3;
constexpr int32_t kMaxFortificationKind = 10;
/// The most men of any type: the record keeps casualties in four bits.
[[maybe_unused]] constexpr int32_t kMaxMenOfType = 15;  // checked by the writer's assert only
/// The previous-area byte: none, area fire, area fire at a unit's location.
constexpr uint8_t kPreviousAreaOrdered = 2;
/// Spotted levels up to this carry the offsets of a sound contact.
constexpr int32_t kLastSoundContactLevel = 1;
/// The seven words a later writer may use, written 0 and skipped.
constexpr int32_t kReservedWords = 7;

// Whatever non-zero value a flag holds counts as set: a flag of 5 with shift 6 gives 64, the same
// as a flag of 1.
uint8_t bit(uint8_t flag, int32_t shift) {
    return static_cast<uint8_t>(flag != 0 ? 1 << shift : 0);
}

// Masking before shifting keeps an oversized value out of its neighbours' bits, at the price of
// its high part: 9 with mask 7 and shift 3 is cut to 1 and stored as 8.
uint8_t field(int32_t value, int32_t mask, int32_t shift) {
    return static_cast<uint8_t>((value & mask) << shift);
}

uint8_t bitOf(uint8_t byte, int32_t shift) {
    return (byte >> shift) & 1;
}

int32_t fieldOf(uint8_t byte, int32_t mask, int32_t shift) {
    return (byte >> shift) & mask;
}

void writePoint(FileStream& stream, float px, float py) {
    stream.writeFloat(px);
    stream.writeFloat(py);
}

/// Reads two floats; a value that is no finite number marks the stream bad.
void readPoint(FileStream& stream, float& px, float& py) {
    px = stream.readFloat();
    py = stream.readFloat();
    // Tested after both reads, so a bad first float does not leave the second unread. The values
    // stay in px and py, and a caller learns of the failure from the stream.
    if (!std::isfinite(px) || !std::isfinite(py)) {
        stream.markBad();
    }
}

/// The men (or crew) of the unit's type row; -1 when its kind has no row of men or the row is empty.
int32_t menOfTypeRow(int32_t category, int32_t typeIndex) {
    if (category == kCategoryInfantry) {
        const InfantryType* row = infantryType(typeIndex);
        // An empty row is told by its name, not its men, so a named row with 0 men gives 0 and
        // still counts as known to isKnownType().
        return row != nullptr && row->longName[0] != 0 ? row->men : -1;
    }
    if (category == kCategoryVehicle) {
        const VehicleType* row = vehicleType(typeIndex);
        return row != nullptr && row->longName[0] != 0 ? row->crewCount : -1;
    }
    return -1;
}

/// Whether the type index names a row the unit's kind can be made of.
bool isKnownType(int32_t category, int32_t typeIndex) {
    switch (category) {
        case kCategoryFortification:
            return typeIndex >= 0 && typeIndex <= kMaxFortificationKind;
        case kCategoryAircraft:
            return typeIndex == 0;
        default:
            return menOfTypeRow(category, typeIndex) >= 0;
    }
}

bool isAmmoKindInUse(int32_t kind) {
    return (kind >= 0 && kind < kAmmoKinds) || kind == kNoMainGunRound;
}

void writeWaypoint(FileStream& stream, const Waypoint& point, const TurnStartWaypoint& start) {
    writePoint(stream, point.x, point.y);
    // Both values are stored plus one, which lets a move kind of -1 fit as 0: move kind 2 with
    // link state 1 gives 0x32.
    stream.writeByte(static_cast<uint8_t>(((point.moveKind + 1) << 4) | (point.linkState + 1)));
    stream.writeByte(static_cast<uint8_t>(bit(point.elevated, 1) | bit(point.hide, 0)));
    writePoint(stream, start.x, start.y);
    stream.writeByte(start.elevated != 0 ? 1 : 0);
}

void readWaypoint(FileStream& stream, Waypoint& point, TurnStartWaypoint& start) {
    readPoint(stream, point.x, point.y);
    const uint8_t kinds = stream.readByte();
    point.moveKind = (kinds >> 4) - 1;
    point.linkState = (kinds & 15) - 1;
    // A move kind of -1 passes, but a link state must be 0 to 3, so a low half of 0 is refused.
    if (point.moveKind > kLastMoveKind || point.linkState < 0 || point.linkState > kMaxLinkState) {
        stream.markBad();
    }
    const uint8_t flags = stream.readByte();
    point.elevated = flags > 1 ? 1 : 0;
    point.hide = flags & 1;
    // The height is not in the record; resolveTargets() works it out from the map once the units
    // are read.
    point.groundHeight = 0.0f;
    readPoint(stream, start.x, start.y);
    start.elevated = stream.readByte() != 0 ? 1 : 0;
}

}  // namespace

// The order of these calls is the layout, with no tags between fields, so read() and its helpers
// must change in step. Some parts are present only for certain flags or levels, which are
// therefore written before the parts that depend on them.
void Unit::write(FileStream& stream) const {
    assert(casualties >= 0 && casualties <= kMaxMenOfType);
    // read() starts at the byte after this one and already uses the category, so its caller must
    // have taken this byte off the stream and set the category.
    stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(category)));
    stream.writeByte(static_cast<uint8_t>(bit(active, 7) | bit(immobilized, 6) | bit(areaFire, 5) |
                                          bit(areaFireOrdered, 4) | bit(hiding, 3) | bit(targetFlag, 2) |
                                          bit(withdrawing, 1) | bit(exitAllowed, 0)));
    stream.writeByte(static_cast<uint8_t>(field(casualties, 15, 4) | bit(keepInactiveTarget, 3) |
                                          field(pauseSteps, 7, 0)));
    stream.writeByte(static_cast<uint8_t>(field(experience, 15, 4) | field(ammoInUse, 15, 0)));
    stream.writeByte(static_cast<uint8_t>(bit(contactLost, 7) | bit(sideByte, 6) | field(setupZone, 7, 3) |
                                          field(spottedLevel, 7, 0)));
    stream.writeByte(
        static_cast<uint8_t>(field(outOfPlay, 3, 6) | field(fatigue, 7, 3) | field(targetStage, 7, 0)));
    stream.writeByte(static_cast<uint8_t>(bit(hasMoved, 7) | field(costModifier, 3, 5) |
                                          bit(contactMasked, 4) | bit(movedSinceShot, 3) |
                                          field(spottingCycle, 7, 0)));
    stream.writeByte(
        static_cast<uint8_t>(bit(abandoned, 6) | field(resolve, 3, 4) | field(startCasualties, 15, 0)));
    writePoint(stream, x, y);
    stream.writeScaled(wrapDegrees(heading), kHeadingScale);
    stream.writeScaled(verticalLevel, kLevelScale);
    stream.writeScaled(suppression, kTenths);
    stream.writeBytes(rounds.data(), rounds.size());
    // Orders given in the editor or the setup phase take effect at once.
    if (unitServices().editorOpen() || unitServices().inSetupPhase()) {
        // Saving changes the live unit here, not just the record: the delay is gone from memory
        // too.
        const_cast<Unit*>(this)->commandDelay = 0.0f;
    }
    stream.writeScaled(commandDelay, kDelayScale);
    if (contactLost != 0) {
        writePoint(stream, lastSeenX, lastSeenY);
    }
    if (spottedLevel <= kLastSoundContactLevel) {
        stream.writeByte(static_cast<uint8_t>(contactOffsetX));
        stream.writeByte(static_cast<uint8_t>(contactOffsetY));
    }
    stream.writeInt16(static_cast<int16_t>(recentFiring));
    stream.writeByte(static_cast<uint8_t>(country));
    stream.writeScaled(fatigueValue, kTenths);
    stream.writeInt16(static_cast<int16_t>(typeIndex));
    if (areaFire != 0) {
        writePoint(stream, areaX, areaY);
    }
    const uint8_t previousArea =
        previousAreaFire == 0 ? 0 : (previousAreaFireOrdered != 0 ? kPreviousAreaOrdered : 1);
    stream.writeByte(previousArea);
    if (previousArea != 0) {
        writePoint(stream, previousAreaX, previousAreaY);
    }
    stream.writeInt16(designation);
    stream.writeInt16(retargetCounter);
    stream.writeScaled(speed, kSpeedScale);
    stream.writeScaled(turnRate, kTurnScale);
    stream.writeScaled(shotTimer, kShotTimerScale);
    stream.writeScaled(timeToNextShot, kShotScale);
    stream.writeScaled(readiness, kShotScale);
    stream.writeInt16(static_cast<int16_t>(spottingCountdown));
    stream.writeInt16(static_cast<int16_t>(threatCountdown));
    stream.writeInt16(nameIndex);
    // An index of -1 promises a name in the stream, so a unit without one writes an empty name;
    // leaving it out would shift the fields behind it.
    if (nameIndex == -1) {
        (ownName != nullptr ? *ownName : PString31()).writeTo(stream);
    }
    // The cast is there because write() is const. The reader asks hasGun() the same question, so
    // the answer must rest on what has been restored by then.
    if (const_cast<Unit*>(this)->hasGun(false)) {
        stream.writeScaled(gunElevation, kElevationScale);
        stream.writeScaled(gunElevationGoal, kElevationScale);
    }
    const int32_t points = std::clamp(waypointCount, 0, kMaxWaypoints);
    stream.writeByte(static_cast<uint8_t>(points));
    // Last waypoint first: three points go out as slots 2, 1, 0, and the reader fills its slots in
    // that order.
    for (int32_t i = points; i-- > 0;) {
        writeWaypoint(stream, waypoints[static_cast<size_t>(i)], turnStartWaypoints[static_cast<size_t>(i)]);
    }
    // These three must keep the order of storedTargets and of the array in resolveTargets(), which
    // pair up by position alone.
    writeUnitRef(stream, target);
    writeUnitRef(stream, orderedTarget);
    writeUnitRef(stream, previousTarget);
    kills.write(stream);
    stream.writeInt32(scheduledActionTick);
    for (int32_t i = 0; i < kReservedWords; ++i) {
        stream.writeInt32(0);
    }
    // read() takes this byte as a count and skips that many bytes, so up to 255 bytes added behind
    // it would be passed over.
    stream.writeByte(0);  // no extension bytes
}

void Unit::read(FileStream& stream) {
    readStateBytes(stream);
    readPlaceAndContact(stream);
    // Everything after this may depend on the type row (the kind's part does), so a record naming no row
    // goes no further.
    const int32_t men = menOfTypeRow(category, typeIndex);
    // Four bits can hold 15 casualties, so a type with 9 men needs this test to refuse 10. Kinds
    // whose men come back as -1 skip the casualty part, but not the check of their type index.
    if (country >= kCountries || !isKnownType(category, typeIndex) ||
        (men >= 0 && (casualties > men || startCasualties > men))) {
        stream.markBad();
        return;
    }
    readFireAreas(stream);
    readTimersAndName(stream);
    if (!readGunAndOrders(stream)) {
        return;
    }
    // The record gave numbers, not units, and the units they name may come later in the file, so
    // the pointers stay null until resolveTargets().
    target = nullptr;
    orderedTarget = nullptr;
    previousTarget = nullptr;
    kills.read(stream);
    scheduledActionTick = stream.readInt32();
    stream.skip(kReservedWords * 4);
    stream.skip(stream.readByte());
}

// Unpacks the seven bytes behind the category with the shifts and masks of write(). The checks
// wait until the end, so a bad value does not stop the remaining bytes from being read.
void Unit::readStateBytes(FileStream& stream) {
    const uint8_t flags = stream.readByte();
    active = bitOf(flags, 7);
    immobilized = bitOf(flags, 6);
    areaFire = bitOf(flags, 5);
    areaFireOrdered = bitOf(flags, 4);
    hiding = bitOf(flags, 3);
    targetFlag = bitOf(flags, 2);
    withdrawing = bitOf(flags, 1);
    exitAllowed = bitOf(flags, 0);
    const uint8_t losses = stream.readByte();
    casualties = fieldOf(losses, 15, 4);
    keepInactiveTarget = bitOf(losses, 3);
    pauseSteps = fieldOf(losses, 7, 0);
    const uint8_t skill = stream.readByte();
    experience = fieldOf(skill, 15, 4);
    ammoInUse = fieldOf(skill, 15, 0);
    const uint8_t contact = stream.readByte();
    contactLost = bitOf(contact, 7);
    sideByte = bitOf(contact, 6);
    setupZone = fieldOf(contact, 7, 3);
    spottedLevel = fieldOf(contact, 7, 0);
    const uint8_t play = stream.readByte();
    outOfPlay = fieldOf(play, 3, 6);
    fatigue = fieldOf(play, 7, 3);
    targetStage = static_cast<int16_t>(fieldOf(play, 7, 0));
    const uint8_t movement = stream.readByte();
    hasMoved = bitOf(movement, 7);
    costModifier = static_cast<uint8_t>(fieldOf(movement, 3, 5));
    contactMasked = bitOf(movement, 4);
    movedSinceShot = bitOf(movement, 3);
    spottingCycle = static_cast<int8_t>(fieldOf(movement, 7, 0));
    const uint8_t state = stream.readByte();
    abandoned.restore(bitOf(state, 6));
    resolve = fieldOf(state, 3, 4);
    startCasualties = static_cast<int16_t>(fieldOf(state, 15, 0));
    // The bit widths allow more than the unit does: experience could come as 15 and spotted level
    // as 7, where the limits are 5 and 4. A failed test marks the stream, and reading goes on.
    if (experience > kMaxExperience || !isAmmoKindInUse(ammoInUse) || spottedLevel > kMaxSpottedLevel ||
        outOfPlay > kMaxOutOfPlay || resolve > kMaxResolve || pauseSteps > kMaxPauseSteps ||
        spottingCycle > kMaxSpottingCycle) {
        stream.markBad();
    }
}

void Unit::readPlaceAndContact(FileStream& stream) {
    readPoint(stream, x, y);
    // Wrapped again because 16 bits reach past a full turn: 32767 / 90 is about 364 degrees.
    heading = wrapDegrees(stream.readScaled(kHeadingScale));
    verticalLevel = stream.readScaled(kLevelScale);
    suppression = stream.readScaled(kTenths);
    stream.readBytes(rounds.data(), rounds.size());
    commandDelay = stream.readScaled(kDelayScale);
    if (contactLost != 0) {
        readPoint(stream, lastSeenX, lastSeenY);
    }
    // Cleared first, so a unit above the sound contact levels does not keep offsets from before
    // the read.
    contactOffsetX = 0;
    contactOffsetY = 0;
    if (spottedLevel <= kLastSoundContactLevel) {
        contactOffsetX = static_cast<int8_t>(stream.readByte());
        contactOffsetY = static_cast<int8_t>(stream.readByte());
    }
    recentFiring = stream.readInt16();
    country = stream.readByte();
    fatigueValue = stream.readScaled(kTenths);
    typeIndex = stream.readInt16();
}

void Unit::readFireAreas(FileStream& stream) {
    if (areaFire != 0) {
        readPoint(stream, areaX, areaY);
    }
    const uint8_t previousArea = stream.readByte();
    previousAreaFire = previousArea != 0 ? 1 : 0;
    previousAreaFireOrdered = previousArea == kPreviousAreaOrdered ? 1 : 0;
    if (previousArea > kPreviousAreaOrdered) {
        stream.markBad();
    }
    if (previousArea != 0) {
        readPoint(stream, previousAreaX, previousAreaY);
    }
}

void Unit::readTimersAndName(FileStream& stream) {
    designation = stream.readInt16();
    retargetCounter = stream.readInt16();
    speed = stream.readScaled(kSpeedScale);
    turnRate = stream.readScaled(kTurnScale);
    shotTimer = stream.readScaled(kShotTimerScale);
    timeToNextShot = stream.readScaled(kShotScale);
    readiness = stream.readScaled(kShotScale);
    spottingCountdown = stream.readInt16();
    threatCountdown = stream.readInt16();
    nameIndex = stream.readInt16();
    // Releases a name left from before the read, which the pointer set below would otherwise leak;
    // for an index of 0 or more the pointer stays null.
    disposeAndClear(ownName);
    if (nameIndex < -1) {
        stream.markBad();
    } else if (nameIndex == -1) {
        ownName = new PString31;
        ownName->readFrom(stream);
    }
}

// False means the waypoint count was too high, so nobody can tell where the next fields start and
// read() must stop. Other bad values just mark the stream.
bool Unit::readGunAndOrders(FileStream& stream) {
    if (hasGun(false)) {
        gunElevation = stream.readScaled(kElevationScale);
        gunElevationGoal = stream.readScaled(kElevationScale);
    }
    waypointCount = stream.readByte();
    if (waypointCount > kMaxWaypoints) {
        // Zeroed so that loops over waypointCount, such as the one in resolveTargets(), cannot run
        // past the arrays.
        waypointCount = 0;
        stream.markBad();
        return false;
    }
    for (int32_t i = waypointCount; i-- > 0;) {
        readWaypoint(stream, waypoints[static_cast<size_t>(i)], turnStartWaypoints[static_cast<size_t>(i)]);
    }
    for (int16_t& stored : storedTargets) {
        stored = readUnitRef(stream);
    }
    return true;
}

// Call it when every unit of the file has been read, and once per read: the stored numbers are
// cleared on the way, so a second call would find zeros and set all three targets to null.
bool Unit::resolveTargets() {
    bool sound = true;
    Unit** targets[] = {&target, &orderedTarget, &previousTarget};
    for (size_t i = 0; i < storedTargets.size(); ++i) {
        // The call stands before sound, so && cannot skip it: after one failure the other
        // references are still resolved.
        sound = resolveUnitRef(storedTargets[i], *targets[i]) && sound;
        if (*targets[i] == this) {
            *targets[i] = nullptr;  // no unit aims at itself: the file is forged or damaged
            sound = false;
        }
    }
    storedTargets = {};
    if (const Battlefield* map = unitServices().battlefield()) {
        for (int32_t i = 0; i < waypointCount; ++i) {
            Waypoint& point = waypoints[static_cast<size_t>(i)];
            point.groundHeight = point.elevated != 0 ? map->surfaceElevationAt(point.x, point.y)
                                                     : map->groundElevationAt(point.x, point.y);
        }
    }
    return sound;
}

bool Unit::resolveReferences() {
    return resolveTargets();
}

void Unit::dropStaleReferences(const PointerList& units) {
    for (Unit** reference : {&target, &previousTarget, &orderedTarget}) {
        // The pointer is looked up in the list and not followed here, as the unit behind it may no
        // longer exist.
        if (*reference != nullptr && !units.contains(*reference)) {
            *reference = nullptr;
        }
    }
}

void Unit::pruneReferences() {
    // Having no list is not the same as having an empty one: the references stay as they are
    // instead of all being dropped.
    if (const PointerList* units = unitServices().operationUnits()) {
        dropStaleReferences(*units);
    }
}

void Unit::storeSnapshotLinks(BattleEvent& event) {
    (void)event;
}

void Unit::loadSnapshotLinks(const BattleEvent& event) {
    (void)event;
}
