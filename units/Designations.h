#pragma once
#include <cstdint>

// The counters from which units receive their letter and number, five per side (side number 0 Axis,
// 1 Allies). Reset whenever a side's forces are rebuilt, before designations are handed out again.

/// Letters as the designation stores them.
inline constexpr int32_t kLetterA = 'A';
inline constexpr int32_t kLetterTeams = 'T';

struct DesignationCounters {
    int32_t platoonLetter = kLetterA;  ///< the current platoon's letter
    int32_t squadNumber = 0;           ///< the next squad's number within the platoon
    int32_t teamNumber = 1;            ///< the next team's number (letter T)
    int32_t higherHeadquarters = 0;    ///< the next higher headquarters' number (letter A)
    int32_t vehicleNumber = 1;         ///< the next vehicle's number
};

/// The counters of a side number; side numbers outside 0-1 count as 1.
DesignationCounters& designationCounters(int32_t side);
/// Both sides' counters back to their starting values.
void resetDesignationCounters();
/// The platoon letter after `letter`: B to Z, skipping A, T and V, and after Z back to B.
int32_t nextPlatoonLetter(int32_t letter);
