// The vehicle's part of the unit record and its passenger references.

#include <cmath>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "units/UnitReference.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

// write and read pass the same scale for a field, so changing one of these alters what already
// stored records mean.
constexpr float kSecondsScale = 50.0f;
constexpr float kVisibilityScale = 100.0f;
constexpr float kTurretScale = 90.0f;
constexpr float kTurretRateScale = 1000.0f;

/// The angle folded into -180..180; a value that is not finite becomes 0 rather than loop.
float foldedAngle(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    // The remainder keeps the sign and lies strictly between -360 and 360, so a single correction
    // below is enough: 550 leaves 190 and becomes -170, while 540 leaves 180 and stays.
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f) {
        angle -= 360.0f;
    } else if (angle < -180.0f) {
        angle += 360.0f;
    }
    return angle;
}

// Any nonzero flag becomes exactly one set bit, so a flag holding 2 cannot spill into its
// neighbour's place in the packed byte. The bit must be 0 to 7, or the cast cuts it off.
uint8_t flagBit(uint8_t flag, int32_t bit) {
    return static_cast<uint8_t>(flag != 0 ? 1 << bit : 0);
}

}  // namespace

// The order and width of these writes are the record's format: read takes the same fields in the
// same sequence after the Unit part, so a change here needs its twin there.
void Vehicle::write(FileStream& stream) const {
    Unit::write(stream);
    // Eight flags share one byte; a vehicle that is only knocked out and bogged gives 128 + 8 =
    // 136.
    stream.writeByte(static_cast<uint8_t>(flagBit(knockedOut, 7) | flagBit(gunDestroyed, 6) | flagBit(burning, 5) |
                                          flagBit(dugIn, 4) | flagBit(bogged, 3) | flagBit(turningAtPhaseEnd, 2) |
                                          flagBit(buttonedUp, 1) | flagBit(mainGunEngaged, 0)));
    // With the editor open the kind goes out as unset, which makes read roll an apparent identity
    // instead of checking the stored one.
    const int32_t kind = unitServices().editorOpen() ? kApparentKindUnset : apparentLabelKind;
    // Passing through int8_t lets a negative kind survive the unsigned byte: -1 is stored as 255,
    // and read casts it back to -1.
    stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(kind)));
    stream.writeInt16(static_cast<int16_t>(partlyIdentifiedType));
    stream.writeInt16(static_cast<int16_t>(genericType));
    stream.writeScaled(gunCrewStun, kSecondsScale);
    stream.writeScaled(driverShock, kSecondsScale);
    stream.writeScaled(visibility, kVisibilityScale);
    stream.writeScaled(machineGunInterval, kSecondsScale);
    // The record keeps the angle folded, and so does the vehicle.
    const_cast<Vehicle*>(this)->turretAngle = foldedAngle(turretAngle);
    stream.writeScaled(turretAngle, kTurretScale);
    stream.writeScaled(turretRate, kTurretRateScale);
    for (float timer : machineGunTimers) {
        stream.writeScaled(timer, kSecondsScale);
    }
    // Pools go from last to first, and read fills them in the same backward order. The test comes
    // before the decrement, so the unsigned index stops after pool 0.
    for (size_t pool = machineGunAmmo.size(); pool-- > 0;) {
        stream.writeByte(machineGunAmmo[pool]);
    }
    // Empty seats are written too, which keeps the number of references fixed for read.
    for (const Unit* passenger : passengers) {
        writeUnitRef(stream, passenger);
    }
}

void Vehicle::read(FileStream& stream) {
    Unit::read(stream);
    // Without a type the rest of the vehicle's part stays unread, and the stream is marked bad.
    if (type() == nullptr) {
        stream.markBad();
        return;
    }
    const uint8_t flags = stream.readByte();
    knockedOut.restore((flags >> 7) & 1);
    gunDestroyed.restore((flags >> 6) & 1);
    burning.restore((flags >> 5) & 1);
    dugIn = (flags >> 4) & 1;
    bogged = (flags >> 3) & 1;
    turningAtPhaseEnd = (flags >> 2) & 1;
    buttonedUp = (flags >> 1) & 1;
    mainGunEngaged = flags & 1;
    apparentLabelKind = static_cast<int8_t>(stream.readByte());
    partlyIdentifiedType = stream.readInt16();
    genericType = stream.readInt16();
    gunCrewStun = stream.readScaled(kSecondsScale);
    driverShock = stream.readScaled(kSecondsScale);
    visibility = stream.readScaled(kVisibilityScale);
    machineGunInterval = stream.readScaled(kSecondsScale);
    turretAngle = stream.readScaled(kTurretScale);
    turretRate = stream.readScaled(kTurretRateScale);
    for (float& timer : machineGunTimers) {
        timer = stream.readScaled(kSecondsScale);
    }
    for (size_t pool = machineGunAmmo.size(); pool-- > 0;) {
        machineGunAmmo[pool] = stream.readByte();
    }
    // Old pointers are cleared here; the references read next stay plain numbers until
    // resolveLinks turns them into units.
    passengers = {};
    for (int16_t& passenger : storedPassengers) {
        passenger = readUnitRef(stream);
    }
    fitBoundingBox();
    if (apparentLabelKind == kApparentKindUnset) {
        rollApparentIdentity();
        return;
    }
    // The fields keep their values even when out of range; the bad mark on the stream is what
    // reports it.
    const bool sound = apparentLabelKind >= 0 && apparentLabelKind < kLabelKinds &&
                       isPartlyIdentifiedRow(partlyIdentifiedType) && genericType >= kGenericPillboxRow &&
                       genericType <= kGenericTankRow;
    if (!sound) {
        stream.markBad();
    }
}

bool Vehicle::resolveLinks() {
    bool sound = true;
    for (size_t i = 0; i < passengers.size(); ++i) {
        Unit* passenger = nullptr;
        // The call stands left of && so that it runs even after an earlier seat has failed; the
        // other way round, later seats would be skipped.
        sound = resolveUnitRef(storedPassengers[i], passenger) && sound;
        // A rider must be infantry and not the vehicle itself; otherwise the seat is emptied and
        // the result is false, though the remaining seats are still resolved.
        if (passenger != nullptr && (passenger == this || passenger->category != kCategoryInfantry)) {
            passenger = nullptr;
            sound = false;
        }
        passengers[i] = passenger;
    }
    storedPassengers = {};
    return sound;
}

bool Vehicle::resolveReferences() {
    // Both parts run whatever the other returns: the unit's result is kept first, and resolveLinks
    // stands left of &&.
    const bool unitPart = Unit::resolveReferences();
    return resolveLinks() && unitPart;
}

void Vehicle::dropStaleReferences(const PointerList& units) {
    Unit::dropStaleReferences(units);
    for (Unit*& passenger : passengers) {
        if (passenger != nullptr && !units.contains(passenger)) {
            passenger = nullptr;
        }
    }
}
