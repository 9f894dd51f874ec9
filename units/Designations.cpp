/*
 * Keeps one program-wide counter set per side and steps platoon letters.
 */
#include "units/Designations.h"

#include <array>

namespace {

std::array<DesignationCounters, 2> counters;

}  // namespace

DesignationCounters& designationCounters(int32_t side) {
    return counters[side == 0 ? 0 : 1];
}

void resetDesignationCounters() {
    counters = {};
}

int32_t nextPlatoonLetter(int32_t letter) {
    int32_t next = letter;
    do {
        // From S the step lands on T and repeats, giving U.
        next = next >= 'Z' || next < kLetterA ? 'B' : next + 1;
    } while (next == kLetterA || next == kLetterTeams || next == 'V');
    return next;
}
