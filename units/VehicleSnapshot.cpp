// The vehicle's part of the replay: its snapshot fields, its passenger links and the crew figures'
// animation phases.

#include <algorithm>
#include <cmath>

#include "map/Battlefield.h"
#include "units/BattleEvent.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kCrewPhaseCycle = 10000;

/// The angle folded once into -180..180, as the replay keeps the turret.
float foldedOnce(float angle) {
    // One correction suffices only for angles within 540 either way, so playSnapshot takes the
    // remainder by 360 first.
    if (angle > 180.0f) {
        return angle - 360.0f;
    }
    return angle < -180.0f ? angle + 360.0f : angle;
}

}  // namespace

// Adds the vehicle's fields to the event the Unit part made. Passengers are not included;
// storeSnapshotLinks puts them in separately.
BattleEvent* Vehicle::recordSnapshot() {
    BattleEvent* event = Unit::recordSnapshot();
    if (event == nullptr) {
        return nullptr;
    }
    SnapshotRecord& s = event->snapshot();
    s.burning = burning;
    s.gunDestroyed = gunDestroyed;
    s.turretAngle = turretAngle;
    s.turretRate = turretRate;
    s.bogged = bogged;
    s.buttonedUp = buttonedUp;
    // Both timers shrink to a single shown flag, so playback cannot restore how long either shock
    // lasts.
    s.crewShockShown = gunCrewStun != 0.0f || driverShock != 0.0f ? 1 : 0;
    s.machineGunRounds = machineGunAmmo;
    return event;
}

void Vehicle::playSnapshot(const BattleEvent& event) {
    const SnapshotRecord& s = event.snapshot();
    // Events come with another player's turn: checked whole before any part of the vehicle takes them.
    if (!isPlayableSnapshot(event) || !std::isfinite(s.turretAngle) || !std::isfinite(s.turretRate)) {
        return;
    }
    UnitServices& services = unitServices();
    Battlefield* map = services.battlefield();
    if (s.state == kSnapshotInactive) {
        services.forgetSoundsOf(this);
        if (map != nullptr) {
            map->stopUnitLoopSounds(this);
        }
    } else if (map != nullptr) {
        // immobilized and hiding still hold the state from before this event, so loop sounds stop
        // on the change itself. This must stay ahead of Unit::playSnapshot.
        const bool nowImmobilized = (s.flagByte2 & snapshotbits::kImmobilized) != 0 && immobilized == 0;
        // Hiding silences only a vehicle that is not on the viewing side.
        const bool nowHidden = sideNumber() != services.viewingSide() &&
                               (s.flagByte1 & snapshotbits::kHiding) != 0 && hiding == 0;
        if (nowImmobilized || nowHidden) {
            map->stopUnitLoopSounds(this);
        }
    }
    burning.restore(s.burning);
    gunDestroyed.restore(s.gunDestroyed);
    // An angle of 550 leaves 190 and is stored as -170.
    turretAngle = foldedOnce(std::fmod(s.turretAngle, 360.0f));
    turretRate = s.turretRate;
    bogged = s.bogged != 0 ? 1 : 0;
    buttonedUp = s.buttonedUp != 0 ? 1 : 0;
    crewShockShown = s.crewShockShown != 0 ? 1 : 0;
    machineGunAmmo = s.machineGunRounds;
    Unit::playSnapshot(event);
}

void Vehicle::storeSnapshotLinks(BattleEvent& event) {
    event.snapshot().links = passengers;
}

// Replaces every seat with the event's links, including the empty ones.
void Vehicle::loadSnapshotLinks(const BattleEvent& event) {
    passengers = event.snapshot().links;
}

void Vehicle::advanceAnimation() {
    // A negative frame interval counts as 0, so a bad clock step leaves the phases where they are.
    const float interval = static_cast<float>(std::max(unitServices().frameInterval(), 0));
    for (size_t i = crewPhases.size(); i-- > 0;) {
        int32_t phase = static_cast<int32_t>(interval * crewPhaseRates[i] + static_cast<float>(crewPhases[i]));
        if (phase >= kCrewPhaseCycle || phase < 0) {
            // % keeps the sign, so the cycle is added before the second remainder: -30 becomes
            // 9970, and 10250 becomes 250. crewLookAngle relies on this range.
            phase = ((phase % kCrewPhaseCycle) + kCrewPhaseCycle) % kCrewPhaseCycle;
        }
        crewPhases[i] = phase;
    }
}
