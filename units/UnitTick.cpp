// The root bodies of the unit operations: the action phase tick by tick, and the snapshots that the
// playback replays. A unit records a snapshot only on ticks on which something visible changed, and the
// tick itself allocates nothing but those events.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/toolkit/Random.h"
#include "app/toolkit/Utilities.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "units/BattleEvent.h"
#include "units/TickCountdown.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

constexpr int32_t kTicksPerSecond = 40;
// At 40 ticks per second, 160 ticks put the morale recovery steps four seconds apart.
constexpr int32_t kRecoveryInterval = 160;
constexpr int16_t kIncomingFireFade = 15;
// Both rates are per tick: 0.15 comes to 6 per second, and the rate against aircraft to 18.
constexpr float kGunElevationRate = 0.15f;
constexpr float kAntiAircraftElevationRate = 0.45f;
// playSnapshot undoes these two scales with its own factors, 0.005 and 0.1, so each pair has to
// change together. At 200 a 16-bit field reaches about 163.8 in steps of 0.005.
constexpr float kElevationScale = 200.0f;
constexpr float kShotTimeScale = 10.0f;
constexpr int32_t kPhaseStartTick = -1;
constexpr int32_t kMaxSpottedLevel = 4;
constexpr int32_t kMaxOutOfPlay = 2;
constexpr int32_t kFullyKnown = 4;

/// trunc(value), held within 16 bits (and 0 for a value that is no number).
int16_t truncToInt16(float value) {
    constexpr float kLow = std::numeric_limits<int16_t>::min();
    constexpr float kHigh = std::numeric_limits<int16_t>::max();
    // Both limits are exact in a float, so the clamped value fits the cast, which would be
    // undefined outside the range. The finite test is needed because clamping lets a NaN through;
    // an infinity also gives 0, not a limit.
    return std::isfinite(value) ? static_cast<int16_t>(std::clamp(std::trunc(value), kLow, kHigh)) : 0;
}

/// The figure's animation as a snapshot carries it: firing and being hit have their own lengths.
void figureForSnapshot(Unit& unit, int32_t figure, int32_t state, int32_t& variant, int32_t& duration) {
    constexpr int32_t kFiring = 3;
    constexpr int32_t kFiringMoving = 4;
    constexpr int32_t kHit = 8;
    constexpr int32_t kFallen = 9;
    constexpr int32_t kHitDuration = 700;
    if (state == kFiring || state == kFiringMoving) {
        variant = 0;
        // Each firing figure draws a fresh length, so recording a snapshot uses up random numbers.
        // A draw of 30 gives 70 * 0.7 * 10 = 490.
        duration = static_cast<int32_t>((40 + randomBelow(61)) * 0.7 * 10.0);
    } else if (state == kHit || state == kFallen) {
        variant = 0;
        duration = kHitDuration;
    } else {
        int32_t third = 0;
        unit.figureAnimation(figure, &variant, &duration, &third);
    }
}

bool hasBits(uint32_t word, uint32_t bits) {
    return (word & bits) != 0;
}

}  // namespace

int32_t Unit::menOfType() const {
    // Every category but vehicles, aircraft included, is looked up in the infantry table. An
    // unknown type gives 0, and playSnapshot, which clamps casualties to this count, then shows
    // none.
    if (category == kCategoryVehicle) {
        const VehicleType* row = vehicleType(typeIndex);
        return row != nullptr ? row->crewCount : 0;
    }
    const InfantryType* row = infantryType(typeIndex);
    return row != nullptr ? row->men : 0;
}

void Unit::beginActionPhase() {
    // Must equal kFullRerouteBudget in units/UnitTurning.cpp: rerouteAround allows its back step
    // only while the budget is untouched.
    constexpr int32_t kRerouteAttempts = 5;
    constexpr int32_t kNoReroute = -9999;
    constexpr float kPauseStepSeconds = 15.0f;
    constexpr int32_t kChainEntered = 2;
    tickCount = 0;
    shotTimer = 0.0f;
    incomingFire = 0;
    lastMovedTick = -1;
    rerouteAttemptsLeft = kRerouteAttempts;
    // Lies far enough back for the phase's first reroute to pass the spacing test in
    // rerouteAround: at time 0 the gap is 9999.
    lastRerouteTick = kNoReroute;
    scheduledActionTick = kNoScheduledAction;
    hidingAtPhaseStart = hiding;
    // Each pause step adds 15 s, so two steps on a delay of 5 s make 35 s before the random
    // spread. Clearing the steps keeps them from being added again next phase.
    commandDelay += kPauseStepSeconds * static_cast<float>(pauseSteps);
    pauseSteps = 0;
    if (commandDelay > 0.0f) {
        // The delay comes out up to 2 s shorter or longer.
        const float delay = randomScaled(4.0f) + commandDelay - 2.0f;
        commandDelay = delay > 0.0f ? delay : 0.0f;
    }
    if (waypointCount > 0 && waypoints[0].linkState >= kChainEntered) {
        settleLinks();
    }
    // The time of -1 marks the opening snapshot: playSnapshot does not age the shot timer for it,
    // and the special state makes it set the tick counter to -1.
    if (BattleEvent* event = recordSnapshot()) {
        event->time = kPhaseStartTick;
        event->snapshot().state = active != 0 ? kSnapshotPhaseStartActive : kSnapshotInactive;
    }
}

void Unit::tick() {
    // Work that changes something visible raises snapshotFlag, and one record at the end of the
    // tick covers it all. The flag is shared by all units, so it starts afresh here from this
    // unit's own snapshotDue, which carries over a request made outside the tick. The ticks of two
    // units must therefore not overlap.
    snapshotFlag = snapshotDue;
    snapshotDue = 0;
    if (active != 0) {
        commandDelay = countDownOneTick(commandDelay);
        shotTimer = countDownOneTick(shotTimer);
        retargetCounter =
            static_cast<int16_t>(std::min<int32_t>(retargetCounter + 1, std::numeric_limits<int16_t>::max()));
        if (recentFiring > 0) {
            --recentFiring;
        }
        combatUpdate();
        heading = wrapDegrees(heading + turnRate);
        // The test also passes at tick 0, so a suppressed unit gets its recovery steps at ticks 0,
        // 160, 320 and so on.
        if (suppression != 0.0f && tickCount % kRecoveryInterval == 0) {
            recoverMorale();
        }
        if (--threatCountdown <= 0) {
            evadeThreats();
            // A countdown that the reaction lengthened keeps its extra ticks.
            threatCountdown = std::max(threatCountdown, 0);
            // The new wait is 2 s plus a random part, turned into ticks: a draw of 1.0 gives 3 *
            // 40 = 120, and 10 ticks left over from evadeThreats make it 130.
            threatCountdown = static_cast<int32_t>((randomScaled(4.0f) + 2.0f) * kTicksPerSecond +
                                                   static_cast<float>(threatCountdown));
        }
        updateSpotting();
        updateFatigue();
        incomingFire = static_cast<int16_t>(std::max(0, incomingFire - kIncomingFireFade));
        const Battlefield* map = unitServices().battlefield();
        const bool offMap =
            map != nullptr && (x < 0.0f || y < 0.0f || x >= map->widthMetres || y >= map->heightMetres);
        if (offMap && category != kCategoryAircraft) {
            exitMap();
        }
        // With nothing to aim at the gun returns to 0. The new goal needs a snapshot because the
        // playback moves the gun toward the recorded goal by itself; the steps between need none,
        // and arrival asks for one more.
        if (target == nullptr && areaFire == 0 && gunElevationGoal != 0.0f) {
            gunElevationGoal = 0.0f;
            snapshotFlag = 1;
        }
        if (gunElevation != gunElevationGoal) {
            const bool atAircraft = target != nullptr && target->category == kCategoryAircraft;
            const float rate = atAircraft ? kAntiAircraftElevationRate : kGunElevationRate;
            // Setting the goal exactly ends the movement; adding the rate alone could swing back
            // and forth around it.
            if (std::fabs(gunElevationGoal - gunElevation) <= rate) {
                gunElevation = gunElevationGoal;
                snapshotFlag = 1;
            } else {
                gunElevation += gunElevationGoal > gunElevation ? rate : -rate;
            }
        }
    } else {
        if (spottedLevel < kFullyKnown) {
            updateSpotting();
        }
        // The counter goes up at the end of the tick, so the test looks one ahead: an action
        // scheduled for 100 runs while tickCount is still 99.
        if (tickCount + 1 >= scheduledActionTick) {
            runScheduledAction();
        } else {
            syncPosition();
        }
    }
    if (snapshotFlag != 0) {
        recordSnapshot();
    }
    ++tickCount;
    // The stamp is taken after the count went up, so movement during tick 9 is stored as 10.
    if (speed != 0.0f) {
        lastMovedTick = tickCount;
    }
}

void Unit::endActionPhase(bool draining) {
    if (active != 0 && target != nullptr) {
        // With keepInactiveTarget set the target is held for as long as it is in play; otherwise
        // it is dropped once it is inactive.
        const bool targetGone = keepInactiveTarget != 0 ? !target->isInPlay() : target->active == 0;
        if (targetGone) {
            target = nullptr;
            targetFlag = 0;
        }
    }
    withdrawing = 0;
    if (mapBattleServices().battleTime() >= scheduledActionTick) {
        runScheduledAction();
    }
    // While draining, a closing snapshot is taken only if one is still owed.
    if (!draining || snapshotDue != 0) {
        recordSnapshot();
        snapshotDue = 0;
    }
}

void Unit::resetTickCounter() {
    tickCount = 0;
    shotTimer = 0.0f;
}

// clearTarget calls this after wiping target and areaFire, so the cases for aircraft and for a
// reference point cannot apply there.
void Unit::resetAimTime() {
    constexpr float kSpotterOnReferencePoint = 0.25f;
    constexpr float kAtAircraft = 0.5f;
    if (isArtillerySpotter()) {
        const Battlefield* map = unitServices().battlefield();
        const bool registered =
            areaFire != 0 && map != nullptr && map->targetReferencePointNear(areaX, areaY, sideByte);
        // Near a reference point a quarter of the aim time replaces whatever was left. Elsewhere
        // the longer of the remaining and the fresh time stands, so choosing anew cannot shorten
        // the wait.
        timeToNextShot = registered ? kSpotterOnReferencePoint * aimTime(false, false)
                                    : std::max(timeToNextShot, aimTime(true, false));
    } else if (timeToNextShot != kWillNotFire) {
        if (target != nullptr && target->category == kCategoryAircraft) {
            timeToNextShot = kAtAircraft;
        } else if (readiness == 0.0f) {
            timeToNextShot = aimTime(true, false);
        }
    }
    movedSinceShot = 0;
}

// playSnapshot reads this record back, so a field added here must be read there with the same
// scale or bit. Without a free event nothing is stored and the result is null.
BattleEvent* Unit::recordSnapshot() {
    using namespace snapshotbits;
    BattleEvent* event = unitServices().scheduleEvent(0);
    if (event == nullptr) {
        return nullptr;
    }
    event->kind = kEventUnitSnapshot;
    event->x = x;
    event->y = y;
    event->z = centreHeight();
    SnapshotRecord& s = event->snapshot();
    s.unit = this;
    s.state = active != 0 ? kSnapshotActive : kSnapshotInactive;
    s.heading = heading;
    s.speed = speed;
    s.turnRate = turnRate;
    s.suppression = suppression;
    s.lastSeenX = lastSeenX;
    s.lastSeenY = lastSeenY;
    s.verticalLevel = verticalLevel;
    s.gunElevation = truncToInt16(gunElevation * kElevationScale);
    s.gunElevationGoal = truncToInt16(gunElevationGoal * kElevationScale);
    s.contactOffsetX = contactOffsetX;
    s.contactOffsetY = contactOffsetY;
    s.target = target;
    s.areaX = areaX;
    s.areaY = areaY;
    for (int32_t i = 0; i < kUnitFigures; ++i) {
        const auto f = static_cast<size_t>(i);
        const int32_t state = figureState[f].state;
        int32_t variant = 0;
        int32_t duration = 0;
        figureForSnapshot(*this, i, state, variant, duration);
        s.figureStates[f] = static_cast<uint8_t>(state);
        s.figureVariants[f] = static_cast<uint8_t>(variant);
        s.figureDurations[f] =
            static_cast<int16_t>(std::clamp<int32_t>(duration, 0, std::numeric_limits<int16_t>::max()));
    }
    // Truncation drops what is below a tenth: 7.25 is stored as 72 and plays back as 7.2.
    s.timeToNextShot = truncToInt16(timeToNextShot * kShotTimeScale);
    s.rounds = rounds;
    // Masking before the shift keeps a large value out of its neighbours' bits. readiness itself
    // is not stored, just whether it is used up, and it comes back as notReady.
    s.flagWord =
        static_cast<uint16_t>((readiness <= 0.0f ? kNotReady : 0) |
                              ((static_cast<uint32_t>(casualties) & kCasualtiesMask) << kCasualtiesShift) |
                              ((static_cast<uint32_t>(spottedLevel) & kSpottedMask) << kSpottedShift));
    s.flagByte1 = static_cast<uint8_t>(
        ((static_cast<uint32_t>(outOfPlay) & kOutOfPlayMask) << kOutOfPlayShift) |
        (contactLost != 0 ? kContactLost : 0) | (keepInactiveTarget != 0 ? kKeepInactiveTarget : 0) |
        (contactMasked != 0 ? kContactMasked : 0) | (hiding != 0 ? kHiding : 0));
    s.flagByte2 =
        static_cast<uint8_t>((abandoned != 0 ? kAbandoned : 0) | (immobilized != 0 ? kImmobilized : 0) |
                             (areaFireOrdered != 0 ? kAreaFireOrdered : 0) | (areaFire != 0 ? kAreaFire : 0));
    storeSnapshotLinks(*event);
    return event;
}

void Unit::playSnapshot(const BattleEvent& event) {
    using namespace snapshotbits;
    constexpr float kShotTimeFactor = 0.1f;
    constexpr float kElevationFactor = 0.005f;
    constexpr float kFiringShotTimer = 2.5f;
    constexpr int32_t kFiring = 3;
    constexpr int32_t kFiringMoving = 4;
    if (!isPlayableSnapshot(event)) {
        return;
    }
    const SnapshotRecord& s = event.snapshot();
    if (event.time >= 0) {
        // The timer is aged by the ticks since the last known one, which has to happen before
        // tickCount is overwritten; afterwards the difference would be 0.
        if (shotTimer != 0.0f) {
            shotTimer = std::max(0.0f, shotTimer - kSecondsPerTick * static_cast<float>(event.time - tickCount));
        }
        tickCount = event.time;
    }
    // Every active snapshot makes the unit active: a crew that bailed out during the minute has no
    // phase-start snapshot and comes into play with an ordinary one.
    if (s.state == kSnapshotInactive) {
        active = 0;
    } else if (s.state == kSnapshotActive) {
        active = 1;
    } else if (s.state == kSnapshotPhaseStartActive) {
        active = 1;
        tickCount = event.time;
    }
    casualties = std::clamp(s.casualties(), 0, menOfType());
    immobilized = hasBits(s.flagByte2, kImmobilized) ? 1 : 0;
    suppression = s.suppression;
    target = s.target;
    areaFire = hasBits(s.flagByte2, kAreaFire) ? 1 : 0;
    areaFireOrdered = hasBits(s.flagByte2, kAreaFireOrdered) ? 1 : 0;
    keepInactiveTarget = hasBits(s.flagByte1, kKeepInactiveTarget) ? 1 : 0;
    spottedLevel = std::min(s.spottedLevel(), kMaxSpottedLevel);
    timeToNextShot = static_cast<float>(s.timeToNextShot) * kShotTimeFactor;
    verticalLevel = s.verticalLevel;
    outOfPlay = std::min(s.outOfPlay(), kMaxOutOfPlay);
    notReady = hasBits(s.flagWord, kNotReady) ? 1 : 0;
    abandoned.restore(hasBits(s.flagByte2, kAbandoned) ? 1 : 0);
    gunElevation = static_cast<float>(s.gunElevation) * kElevationFactor;
    gunElevationGoal = static_cast<float>(s.gunElevationGoal) * kElevationFactor;
    x = event.x;
    y = event.y;
    heading = s.heading;
    areaX = s.areaX;
    areaY = s.areaY;
    contactLost = hasBits(s.flagByte1, kContactLost) ? 1 : 0;
    contactMasked = hasBits(s.flagByte1, kContactMasked) ? 1 : 0;
    lastSeenX = s.lastSeenX;
    lastSeenY = s.lastSeenY;
    contactOffsetX = s.contactOffsetX;
    contactOffsetY = s.contactOffsetY;
    hiding = hasBits(s.flagByte1, kHiding) ? 1 : 0;
    speed = s.speed;
    turnRate = s.turnRate;
    rounds = s.rounds;
    loadSnapshotLinks(event);
    for (int32_t i = 0; i < kUnitFigures; ++i) {
        const auto f = static_cast<size_t>(i);
        FigureState& figure = figureState[f];
        // An unchanged state is skipped so that a later snapshot does not restart a running
        // animation.
        if (figure.state == s.figureStates[f]) {
            continue;
        }
        figure.previous = s.figureVariants[f];
        figure.state = s.figureStates[f];
        // Up to tick 0 a new state starts 1 after tickNow; later it starts after the recorded
        // duration, 700 for a figure that was hit.
        const uint32_t wait =
            tickCount <= 0 ? 1u : static_cast<uint32_t>(std::max<int16_t>(s.figureDurations[f], 0));
        figure.startTime = static_cast<int32_t>(tickNow() + wait);
        // Figure 0 stands for the whole unit: the others entering a firing state leave the shot
        // timer alone.
        if (i == 0 && (figure.state == kFiring || figure.state == kFiringMoving)) {
            shotTimer = kFiringShotTimer;
        }
    }
}
