/*
 * Turns a battle's events into text that can be compared between runs. eventFields writes one
 * event, logDigest hashes those lines in the log's present order, and minuteSummary puts the
 * digest under its counts and totals. Units are numbered through unitServices(), not through the
 * battle passed in, so that battle must be the one the services currently answer for. Any change
 * to a field's order, tag or format changes the digests, and stored ones then no longer match.
 */
#pragma once
// The battle's event log as text, one event a line with every field its kind uses (units by their saved
// numbers), a digest of that text, and a short summary of a computed minute around it: for the stored copy
// of a seeded minute and for the benchmarks. Fields, not bytes: a record's padding is no part of the log.
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "battle/Battle.h"
#include "units/BattleEvent.h"
#include "units/UnitServices.h"

namespace battletest {

// Nine significant digits are enough to tell any two different finite floats apart, so a change in
// the last bit shows in the digest: 0.1f is written as 0.100000001. The longest such text has 15
// characters and fits the buffer easily.
inline std::string field(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

/// One event's fields as a line (without its end); units by their saved numbers.
inline std::string eventFields(const BattleEvent& e) {
    const UnitServices& battle = unitServices();
    // Writes a number instead of the pointer, since addresses differ from run to run and would
    // change the digest of an identical log.
    const auto ref = [&](const Unit* unit) { return " u" + std::to_string(battle.unitReferenceOf(unit)); };
    std::ostringstream out;
    // The conversion to int32_t matters here and for the other one-byte fields below: a stream
    // writes an int8_t or uint8_t as a character, not as a number.
    out << int32_t{e.kind} << ' ' << e.time << ' ' << field(e.x) << ' ' << field(e.y) << ' ' << field(e.z);
    // The kind decides which record the event holds, so each case reads only its own accessor.
    switch (e.kind) {
        case kEventUnitSnapshot: {
            const SnapshotRecord& s = e.snapshot();
            out << ref(s.unit) << " s" << s.state << ' ' << field(s.heading) << ' ' << field(s.speed) << ' '
                << field(s.turnRate) << ' ' << field(s.suppression) << ' ' << field(s.lastSeenX) << ' '
                << field(s.lastSeenY) << ' ' << field(s.verticalLevel) << ' ' << s.gunElevation << ' '
                << s.gunElevationGoal << ' ' << int32_t{s.contactOffsetX} << ' ' << int32_t{s.contactOffsetY}
                << ref(s.target) << ' ' << field(s.areaX) << ' ' << field(s.areaY) << ref(s.links[0])
                << ref(s.links[1]) << ref(s.thirdLink);
            for (size_t f = 0; f < 3; ++f) {
                out << " f" << s.figureDurations[f] << '/' << int32_t{s.figureStates[f]} << '/'
                    << int32_t{s.figureVariants[f]};
            }
            out << ' ' << s.timeToNextShot << " r";
            for (const uint8_t r : s.rounds) {
                out << ' ' << int32_t{r};
            }
            out << " b" << s.flagWord << ' ' << int32_t{s.flagByte1} << ' ' << int32_t{s.flagByte2} << " w";
            for (const int8_t count : s.weaponCounts) {
                out << ' ' << int32_t{count};
            }
            // The values carry no names in the text, so their position alone identifies them. A
            // flag added to this braced list must have the same type as the others, or the list's
            // type cannot be deduced.
            for (const uint8_t flag : {s.broken, s.surrendered, s.captured, s.fatigue, s.movementMode,
                                       s.antitankGrenades, s.specialGrenades, s.figureHit, s.burning,
                                       s.gunDestroyed, s.bogged, s.buttonedUp, s.crewShockShown, s.eliminated,
                                       s.aircraftState}) {
                out << ' ' << int32_t{flag};
            }
            out << ' ' << field(s.turretAngle) << ' ' << field(s.turretRate) << " m";
            for (const uint8_t r : s.machineGunRounds) {
                out << ' ' << int32_t{r};
            }
            break;
        }
        case kEventShot: {
            const ShotRecord& s = e.shot();
            out << ref(s.shooter) << ref(s.targetUnit) << ' ' << field(s.pointX) << ' ' << field(s.pointY) << ' '
                << field(s.pointZ) << ' ' << field(s.blastRadius) << ' ' << field(s.muzzleScale) << ' '
                << s.duration << ' ' << s.visualKind << ' ' << int32_t{s.hitsTarget} << ' ' << int32_t{s.noBurst}
                << ' ' << int32_t{s.cloudKind2} << ' ' << int32_t{s.shooterSeen};
            break;
        }
        case kEventSound: {
            const SoundRecord& s = e.sound();
            out << " n" << s.soundNumber << " c" << s.category << " l" << int32_t{s.looping} << ref(s.unit);
            for (size_t side = 0; side < 2; ++side) {
                out << " p" << field(s.points[side][0]) << ',' << field(s.points[side][1]) << ','
                    << field(s.points[side][2]) << " h" << int32_t{s.heard[side]};
            }
            out << ' ' << field(s.level);
            break;
        }
        case kEventSmokeStarts:
            out << ' ' << e.smokeStart().startTick << ' ' << e.smokeStart().remainingTicks << ' '
                << field(e.smokeStart().radius);
            break;
        case kEventGroundMark:
            out << ' ' << field(e.groundMark().size) << ' ' << field(e.groundMark().rotation) << ' '
                << field(e.groundMark().heightOffset) << ' ' << int32_t{e.groundMark().crater};
            break;
        case kEventStructureDamage:
            out << ' ' << field(e.structureDamage().damage);
            break;
        case kEventHitReport: {
            const HitReport& h = e.hitReport();
            out << ref(h.reportVehicle) << ' ' << h.reportPart << ' ' << h.reportFacing << ' ' << h.menLost;
            for (const uint8_t flag :
                 {h.immobilizedNow, h.gunDamaged, h.penetrated, h.shellBrokeUp, h.ricochet, h.weakPoint, h.spalling}) {
                out << ' ' << int32_t{flag};
            }
            break;
        }
        case kEventSmokeRemaining:
            out << ' ' << e.smokeRemaining().remainingTicks;
            break;
        // Kinds without a case, such as a tile fire or a crater reveal, are described by the
        // common kind, time and position alone.
        default:
            break;
    }
    return out.str();
}

/// FNV-1a over every event's line in log order.
inline uint64_t logDigest(const Battle& battle) {
    // The 64-bit FNV offset basis, which is also the digest of an empty log: cbf29ce484222325 as
    // text.
    uint64_t hash = 14695981039346656037ull;
    for (const BattleEvent& event : battle.events) {
        // The line end is hashed too, so the boundary between two events counts.
        for (const char c : eventFields(event) + '\n') {
            // FNV-1a mixes the byte in before it multiplies. Without the cast a signed char above
            // 127 would be sign-extended and flip the upper bits as well. The product wraps modulo
            // 2^64, as unsigned arithmetic allows.
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
    }
    return hash;
}

/// The log's digest as 16 hex digits.
inline std::string digestText(uint64_t digest) {
    char text[24];
    // Padding with zeros keeps the width fixed, so a digest of 1 becomes fifteen zeros and a 1.
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

/// Events of each kind, the clock, the sides' strengths and quiet turns, and the log's digest, a line each.
inline std::string minuteSummary(const Battle& battle) {
    std::array<int32_t, 13> counts{};
    for (const BattleEvent& event : battle.events) {
        // A kind outside 0 to 12 would index past the array. Such an event still counts in the
        // total and the digest, so the counts by kind can add up to less than the total.
        if (event.kind >= 0 && event.kind < 13) {
            ++counts[static_cast<size_t>(event.kind)];
        }
    }
    std::string text = "events " + std::to_string(battle.events.size()) + "\n";
    for (size_t kind = 0; kind < counts.size(); ++kind) {
        text += "kind " + std::to_string(kind) + ": " + std::to_string(counts[kind]) + "\n";
    }
    char line[160];
    // Strengths are rounded to six decimals, so a smaller difference between two runs does not
    // show in this line.
    std::snprintf(line, sizeof line, "battle time %d\nstrengths %.6f %.6f\nquiet turns %d %d\n", battle.battleTime,
                  static_cast<double>(battle.remainingStrength[0]), static_cast<double>(battle.remainingStrength[1]),
                  battle.quietTurns[0], battle.quietTurns[1]);
    text += line;
    text += "digest " + digestText(logDigest(battle)) + "\n";
    return text;
}

}  // namespace battletest
