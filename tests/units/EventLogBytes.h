#pragma once
// The event log of a fake battle as bytes, one entry an event, with every unit the records name given by
// its saved number instead of its address: two runs of a minute with units made anew compare byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FakeUnitBattle.h"
#include "units/BattleEvent.h"

namespace unittest {

/// One event's bytes with its records' units replaced by their saved numbers.
inline std::vector<unsigned char> eventBytes(const UnitServices& battle, const BattleEvent& event) {
    const auto named = [&](Unit* unit) {
        return reinterpret_cast<Unit*>(static_cast<uintptr_t>(battle.unitReferenceOf(unit)));
    };
    BattleEvent copy;
    std::memcpy(static_cast<void*>(&copy), &event, sizeof copy);
    switch (copy.kind) {
    case kEventUnitSnapshot: {
        SnapshotRecord& s = copy.snapshot();
        s.unit = named(s.unit);
        s.target = named(s.target);
        s.links = {named(s.links[0]), named(s.links[1])};
        s.thirdLink = named(s.thirdLink);
        break;
    }
    case kEventShot:
        copy.shot().shooter = named(copy.shot().shooter);
        copy.shot().targetUnit = named(copy.shot().targetUnit);
        break;
    case kEventSound:
        copy.sound().unit = named(copy.sound().unit);
        break;
    case kEventHitReport:
        copy.hitReport().reportVehicle = named(copy.hitReport().reportVehicle);
        break;
    default:
        break;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
    return {bytes, bytes + sizeof copy};
}

/// The whole log, in the order made.
inline std::vector<std::vector<unsigned char>> eventLogBytes(const FakeUnitBattle& battle) {
    std::vector<std::vector<unsigned char>> log;
    log.reserve(battle.events.size());
    for (const BattleEvent& event : battle.events) {
        log.push_back(eventBytes(battle, event));
    }
    return log;
}

/// How many events differ between two logs, an event missing from either counting as one.
inline size_t eventLogDifferences(const std::vector<std::vector<unsigned char>>& a,
                                  const std::vector<std::vector<unsigned char>>& b) {
    const size_t common = std::min(a.size(), b.size());
    size_t differences = std::max(a.size(), b.size()) - common;
    for (size_t i = 0; i < common; ++i) {
        differences += a[i] != b[i] ? 1 : 0;
    }
    return differences;
}

}  // namespace unittest
