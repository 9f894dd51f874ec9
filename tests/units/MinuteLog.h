#pragma once
// A whole computed action phase over the fake battle, its event log as text (one event a line, units by
// their saved numbers) and the log's check against a stored copy that VELMORA_UPDATE_GOLDEN=1 writes anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "support/StoredText.h"
#include "units/BattleEvent.h"

namespace unittest {

/// The whole action phase: its start, every tick of every unit, its end.
inline void runActionPhase(FakeUnitBattle& battle, int32_t ticks) {
    battle.beginMinute();
    for (int32_t t = 0; t < ticks; ++t) {
        battle.time = t;
        for (Unit* unit : battle.units) {
            unit->tick();
        }
    }
    battle.time = ticks + 1;
    for (Unit* unit : battle.units) {
        unit->endActionPhase(false);
    }
}

inline std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

/// The log as text, one event a line in the order made; units by their saved numbers.
inline std::string logText(const FakeUnitBattle& battle) {
    std::ostringstream out;
    for (const BattleEvent& e : battle.events) {
        out << static_cast<int32_t>(e.kind) << ' ' << e.time << ' ' << number(e.x) << ' ' << number(e.y)
            << ' ' << number(e.z);
        if (e.kind == kEventUnitSnapshot) {
            const SnapshotRecord& s = e.snapshot();
            out << " u" << battle.unitReferenceOf(s.unit) << " s" << s.state << ' ' << number(s.heading)
                << ' ' << number(s.speed) << ' ' << number(s.turnRate) << ' ' << number(s.suppression) << ' '
                << number(s.lastSeenX) << ' ' << number(s.lastSeenY) << ' ' << number(s.verticalLevel) << ' '
                << s.gunElevation << ' ' << s.gunElevationGoal << ' ' << int32_t{s.contactOffsetX} << ' '
                << int32_t{s.contactOffsetY} << " t" << battle.unitReferenceOf(s.target) << ' '
                << number(s.areaX) << ' ' << number(s.areaY);
            for (size_t f = 0; f < 3; ++f) {
                out << " f" << s.figureDurations[f] << '/' << int32_t{s.figureStates[f]} << '/'
                    << int32_t{s.figureVariants[f]};
            }
            out << ' ' << s.timeToNextShot << " r";
            for (const uint8_t r : s.rounds) {
                out << ' ' << int32_t{r};
            }
            out << " b" << s.flagWord << ' ' << int32_t{s.flagByte1} << ' ' << int32_t{s.flagByte2};
        } else if (e.kind == kEventSound) {
            const SoundRecord& s = e.sound();
            out << " n" << s.soundNumber << " c" << s.category << " l" << int32_t{s.looping} << " u"
                << battle.unitReferenceOf(s.unit);
            for (size_t side = 0; side < 2; ++side) {
                out << " p" << number(s.points[side][0]) << ',' << number(s.points[side][1]) << ','
                    << number(s.points[side][2]) << " h" << int32_t{s.heard[side]};
            }
            out << ' ' << number(s.level);
        }
        out << '\n';
    }
    return out.str();
}

/// The log must be the stored copy line for line, byte for byte; with VELMORA_UPDATE_GOLDEN set the copy is
/// written anew instead and the test is skipped.
inline void expectStoredLog(const char* file, const std::string& log) {
    support::expectStoredText(file, log, "event");
}

}  // namespace unittest
