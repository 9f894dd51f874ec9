/*
 * Keeps a battle's log of timed events, sorts it and plays it back. New events join the log
 * through appendEvent or scheduleEvent, and battleEventOf turns a map event into the same record.
 * sortEvents puts the log into playing order; dispatchEvent then acts on an event if its time
 * falls in the step from previousTick to currentTick, handing it to a unit, the shot effects, the
 * heard sounds or the battlefield. mapEventOf converts the other way for the battlefield's marks
 * and damage.
 */
#include <algorithm>
#include <limits>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/ComputationObserver.h"
#include "map/MapBattleServices.h"
#include "units/Unit.h"
#include "units/Vehicle.h"

namespace {

/// The earliest time an event takes: the snapshots a unit records before tick 0 keep tick -1.
constexpr int32_t kEarliestEventTime = -1;

}  // namespace

BattleEvent& Battle::appendEvent() {
    const ObservedProduct making;
    return events.emplace_back();
}

BattleEvent& Battle::scheduleEvent(int32_t delay) {
    BattleEvent& event = appendEvent();
    // Added in 64 bits, so that a large delay cannot overflow before the clamp below brings the
    // sum into range.
    const int64_t time = static_cast<int64_t>(battleTime) + delay;
    // At battleTime 30 a delay of -50 gives -20, which is stored as -1; a sum above 32767 is
    // stored as 32767.
    event.time = static_cast<int16_t>(
        std::clamp<int64_t>(time, kEarliestEventTime, std::numeric_limits<int16_t>::max()));
    return event;
}

// The kind is carried over as a bare number, so the map's kinds and the battle's must keep the
// same values. The time is clamped as in scheduleEvent.
BattleEvent battleEventOf(const MapEvent& mapEvent) {
    BattleEvent event;
    event.kind = static_cast<int8_t>(mapEvent.kind);
    event.time = static_cast<int16_t>(
        std::clamp<int32_t>(mapEvent.time, kEarliestEventTime, std::numeric_limits<int16_t>::max()));
    event.x = mapEvent.x;
    event.y = mapEvent.y;
    switch (mapEvent.kind) {
        case kMapSoundEvent: {
            SoundRecord& sound = event.sound();
            event.z = mapEvent.z;
            sound.soundNumber = static_cast<uint16_t>(mapEvent.soundNumber);
            sound.category = mapEvent.soundCategory;
            sound.looping = mapEvent.looping;
            sound.level = mapEvent.value;
            // Both sides get the same point and the heard mark, so hearSound lets a map sound
            // through whichever side is played.
            for (size_t side = 0; side < 2; ++side) {
                sound.points[side] = {mapEvent.x, mapEvent.y, mapEvent.z};
                sound.heard[side] = 1;
            }
            break;
        }
        case kGroundMarkEvent: {
            // Field by field: a whole record assigned would copy its padding, and two logs of one minute
            // would no longer be the same bytes.
            GroundMarkRecord& mark = event.groundMark();
            mark.size = mapEvent.value;
            mark.rotation = mapEvent.heading;
            mark.heightOffset = mapEvent.lift;
            mark.crater = mapEvent.large;
            break;
        }
        case kStructureDamageEvent:
            event.structureDamage().damage = mapEvent.value;
            break;
        default:
            break;
    }
    return event;
}

// Sounds have no branch here and z is not carried back. A removed ground mark passes with its
// kind, time and place alone.
MapEvent mapEventOf(const BattleEvent& event) {
    MapEvent mapEvent;
    mapEvent.kind = event.kind;
    mapEvent.time = event.time;
    mapEvent.x = event.x;
    mapEvent.y = event.y;
    if (event.kind == kEventGroundMark) {
        const GroundMarkRecord& mark = event.groundMark();
        mapEvent.value = mark.size;
        mapEvent.heading = mark.rotation;
        mapEvent.lift = mark.heightOffset;
        mapEvent.large = mark.crater;
    } else if (event.kind == kEventStructureDamage) {
        mapEvent.value = event.structureDamage().damage;
    }
    return mapEvent;
}

namespace {

/// At one tick the other kinds play first, then the sounds, then the crater reveals.
int tickGroup(const BattleEvent& event) {
    switch (event.kind) {
        case kEventSound:
            return 1;
        case kEventCraterRevealed:
            return 2;
        default:
            return 0;
    }
}

int compareTimeAndGroup(const BattleEvent& a, const BattleEvent& b) {
    if (a.time != b.time) {
        return a.time < b.time ? -1 : 1;
    }
    const int groupA = tickGroup(a);
    const int groupB = tickGroup(b);
    return groupA == groupB ? 0 : (groupA < groupB ? -1 : 1);
}

/// The unit's state a snapshot shows: the lower plays first.
int32_t snapshotState(const BattleEvent& event) {
    return event.snapshot().state;
}

}  // namespace

// Fit for comparing two events, not for a standard sort, because its zero does not carry over: a
// shot equals a snapshot of state 3 and one of state 1 at its tick, yet those two differ.
// sortEvents therefore works in two passes.
int Battle::compareEvents(const BattleEvent& a, const BattleEvent& b) {
    if (const int order = compareTimeAndGroup(a, b); order != 0) {
        return order;
    }
    if (a.kind == kEventUnitSnapshot && b.kind == kEventUnitSnapshot && snapshotState(a) != snapshotState(b)) {
        return snapshotState(a) < snapshotState(b) ? -1 : 1;
    }
    return 0;
}

void Battle::sortEvents() {
    // By time and group first, keeping the order of making. Then, within each run of one tick's other
    // kinds, the snapshots are put in order of their states over the places the snapshots held, so that
    // the other kinds keep their places: one order that every pair of events agrees with.
    std::stable_sort(events.begin(), events.end(),
                     [](const BattleEvent& a, const BattleEvent& b) { return compareTimeAndGroup(a, b) < 0; });
    std::vector<size_t> places;
    std::vector<BattleEvent> snapshots;
    for (size_t begin = 0; begin < events.size();) {
        size_t end = begin + 1;
        while (end < events.size() && compareTimeAndGroup(events[begin], events[end]) == 0) {
            ++end;
        }
        places.clear();
        for (size_t i = begin; i < end; ++i) {
            if (events[i].kind == kEventUnitSnapshot) {
                places.push_back(i);
            }
        }
        // Three events of one tick, a snapshot of state 3, a shot and a snapshot of state 1, give
        // places 0 and 2; the snapshots are sorted to states 1 and 3 and written back there, and
        // the shot stays at 1.
        if (places.size() > 1) {
            snapshots.clear();
            for (const size_t i : places) {
                // Copied out first, since writing back in place would overwrite snapshots not yet
                // moved.
                snapshots.push_back(events[i]);
            }
            std::stable_sort(snapshots.begin(), snapshots.end(), [](const BattleEvent& a, const BattleEvent& b) {
                return snapshotState(a) < snapshotState(b);
            });
            for (size_t k = 0; k < places.size(); ++k) {
                events[places[k]] = snapshots[k];
            }
        }
        begin = end;
    }
}

// An empty log gives kLastPhaseTick even when exact is set. Otherwise exact asks for the true
// largest time, and without it the result is at least kLastPhaseTick.
int32_t Battle::lastEventTime(bool exact) const {
    if (events.empty()) {
        return kLastPhaseTick;
    }
    // The largest time, not the last in the log: an event appended after the sort never cuts the
    // playback short.
    int32_t last = events.front().time;
    for (const BattleEvent& event : events) {
        last = std::max<int32_t>(last, event.time);
    }
    return exact ? last : std::max(last, kLastPhaseTick);
}

void Battle::hearSound(const BattleEvent& event) {
    // The address is kept, not a copy, so the event must stay where it is in memory while
    // heardSounds is in use.
    if (event.sound().heard[static_cast<size_t>(playedSide())] != 0) {
        heardSounds.push_back(&event);
    }
}

void Battle::dispatchEvent(const BattleEvent& event) {
    // Open at the start and closed at the end: from tick 4 to tick 6 the events of 5 and 6 play,
    // and those of 4 were due in the step before.
    if (!(previousTick < event.time && event.time <= currentTick)) {
        return;
    }
    switch (event.kind) {
        case kEventUnitSnapshot:
            if (Unit* unit = event.snapshot().unit) {
                unit->playSnapshot(event);
            }
            return;
        case kEventShot:
            addShotEffect(event);
            return;
        case kEventSound:
            // While catching up, one-shot sounds are dropped; looping ones still go through, as
            // they may last beyond the tick they start at.
            if (!catchingUp || event.sound().looping != 0) {
                hearSound(event);
            }
            return;
        case kEventHitReport:
            if (Unit* unit = event.hitReport().reportVehicle; unit != nullptr && unit->category == kCategoryVehicle) {
                static_cast<Vehicle*>(unit)->takeHitReport(event);
            }
            return;
        default:
            break;
    }
    if (battlefield == nullptr) {
        return;
    }
    switch (event.kind) {
        case kEventTileFire:
            battlefield->setTileFire(event.x, event.y, false);
            break;
        case kEventStructureCollapse:
            battlefield->collapseStructureAt(event.x, event.y, event.time);
            break;
        case kEventGroundMark:
            battlefield->addGroundMarkFromEvent(mapEventOf(event));
            break;
        case kEventGroundMarkRemoved:
            battlefield->removeGroundMarkAt(mapEventOf(event));
            break;
        case kEventCraterRevealed:
            battlefield->revealCraterAt(event.x, event.y);
            break;
        case kEventStructureDamage:
            battlefield->setStructureDamage(mapEventOf(event));
            break;
        case kEventSmokeStarts:
            addSmokeCloudFromEvent(event);
            break;
        case kEventSmokeClears:
            clearSmokeCloudAt(event);
            break;
        case kEventSmokeRemaining:
            setSmokeRemainingAt(event);
            break;
        default:
            break;  // kinds past 12 are ignored
    }
}
