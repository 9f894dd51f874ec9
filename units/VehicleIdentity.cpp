// What an enemy believes a vehicle to be before he has identified it.

#include <array>

#include "app/toolkit/Random.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

/// One band of a label kind's draw: draws below `below` (and above the previous band) give `kind`.
struct Band {
    int8_t below;
    int8_t kind;
};

/// A label kind's draw: randomBelow(n) falls into the first band whose limit lies above it. Kind 16 is
/// not yet seen before December 1944: `laterKind` replaces `kind` before that date.
struct KindDraw {
    int8_t n;
    std::array<Band, 4> bands;
};

constexpr int8_t kUntilDate = -1;  ///< marks the band whose kind depends on the date

// Kinds not listed keep their own kind.
constexpr std::array<KindDraw, 35> kKindDraws{{
    {13, {{{7, 0}, {8, 1}, {12, 2}, {13, 5}}}},     // 0
    {12, {{{1, 0}, {3, 2}, {12, 1}, {0, 0}}}},      // 1
    {5, {{{1, 1}, {5, 2}, {0, 0}, {0, 0}}}},        // 2
    {7, {{{1, 0}, {6, 3}, {7, 4}, {0, 0}}}},        // 3
    {6, {{{1, 3}, {6, 4}, {0, 0}, {0, 0}}}},        // 4
    {7, {{{1, 0}, {6, 5}, {7, 7}, {0, 0}}}},        // 5
    {6, {{{1, 5}, {6, 6}, {0, 0}, {0, 0}}}},        // 6
    {6, {{{1, 5}, {6, 7}, {0, 0}, {0, 0}}}},        // 7
    {9, {{{3, 4}, {4, 5}, {9, 8}, {0, 0}}}},        // 8
    {0, {}},                                        // 9
    {0, {}},                                        // 10
    {8, {{{6, 11}, {7, 13}, {8, kUntilDate}, {0, 0}}}},   // 11: 16 from 4412, else 13
    {8, {{{1, 11}, {5, 12}, {8, 13}, {0, 0}}}},     // 12
    {8, {{{3, 11}, {8, 13}, {0, 0}, {0, 0}}}},      // 13
    {0, {}},                                        // 14
    {12, {{{1, 11}, {10, 15}, {11, kUntilDate}, {12, 18}}}},  // 15: 16 from 4412, else 15
    {11, {{{3, 11}, {4, 13}, {5, 15}, {11, 16}}}},  // 16
    {0, {}},                                        // 17
    {6, {{{1, 15}, {6, 18}, {0, 0}, {0, 0}}}},      // 18
    {0, {}}, {0, {}}, {0, {}}, {0, {}},             // 19-22
    {12, {{{1, 24}, {2, 31}, {3, 34}, {12, 23}}}},  // 23
    {24, {{{3, 25}, {4, 26}, {6, 29}, {24, 24}}}},  // 24
    {10, {{{1, 24}, {2, 29}, {10, 25}, {0, 0}}}},   // 25
    {20, {{{2, 24}, {3, 28}, {4, 27}, {20, 26}}}},  // 26
    {12, {{{1, 24}, {4, 26}, {12, 27}, {0, 0}}}},   // 27
    {20, {{{1, 24}, {3, 26}, {20, 28}, {0, 0}}}},   // 28
    {20, {{{3, 25}, {5, 24}, {20, 29}, {0, 0}}}},   // 29
    {0, {}}, {0, {}}, {0, {}}, {0, {}},             // 30-33
    {6, {{{1, 23}, {6, 34}, {0, 0}, {0, 0}}}},      // 34
}};

/// Kind 16 (a late tank) is only believed from December 1944 on.
constexpr int32_t kLateTankKind = 16;
constexpr int32_t kLateTankDate = 4412;

int32_t drawApparentKind(int32_t kind, int32_t date) {
    if (kind < 0 || kind >= static_cast<int32_t>(kKindDraws.size()) || kKindDraws[static_cast<size_t>(kind)].n == 0) {
        return kind;
    }
    const KindDraw& draw = kKindDraws[static_cast<size_t>(kind)];
    const int32_t r = randomBelow(draw.n);
    for (const Band& band : draw.bands) {
        if (r < band.below) {
            if (band.kind != kUntilDate) {
                return band.kind;
            }
            return date >= kLateTankDate ? kLateTankKind : kind == 11 ? 13 : 15;
        }
    }
    return kind;
}

/// The row shown to a partly identifying enemy for each apparent kind; a few by date.
constexpr std::array<int16_t, kLabelKinds> kPartlyIdentifiedRows{
    145, 170, 165, 155, 179, 134, 192, 184, 140, 203,  // 0-9
    201, 10,  10,  30,  23,  21,  21,  0,   24,  29,   // 10-19
    45,  43,  46,  63,  73,  74,  81,  81,  87,  90,   // 20-29
    93,  77,  95,  97,  102, 109, 115, 114, 116, 207,  // 30-39
};
constexpr int32_t kOutOfRangeRow = 145;  // also the row of kind 0

struct DatedRow {
    int8_t kind;
    int16_t fromDate;  ///< this date and later give `row`
    int16_t row;
};
constexpr std::array<DatedRow, 5> kDatedRows{{
    {12, 4502, 35},
    {13, 4501, 38},  // after 4412
    {16, 4412, 34},
    {27, 4503, 84},
    {29, 4501, 92},  // after 4412
}};

int32_t genericRowOfKind(int32_t kind) {
    if (kind == 39) {
        return kGenericPillboxRow;
    }
    if (kind == 9 || kind == 10 || kind == 20 || kind == 21 || kind == 36 || kind == 37) {
        return kGenericSoftSkinRow;
    }
    if ((kind >= 5 && kind <= 8) || (kind >= 15 && kind <= 19) || kind == 22 || kind == 23 ||
        (kind >= 32 && kind <= 35) || kind == 38) {
        return kGenericLightArmourRow;
    }
    return kGenericTankRow;
}

}  // namespace

int32_t partlyIdentifiedRowOf(int32_t kind, int32_t date) {
    if (kind < 0 || kind >= kLabelKinds) {
        return kOutOfRangeRow;
    }
    for (const DatedRow& dated : kDatedRows) {
        if (dated.kind == kind && date >= dated.fromDate) {
            return dated.row;
        }
    }
    return kPartlyIdentifiedRows[static_cast<size_t>(kind)];
}

bool isPartlyIdentifiedRow(int32_t row) {
    for (int32_t kind = 0; kind < kLabelKinds; ++kind) {
        if (kPartlyIdentifiedRows[static_cast<size_t>(kind)] == row) {
            return true;
        }
    }
    for (const DatedRow& dated : kDatedRows) {
        if (dated.row == row) {
            return true;
        }
    }
    return false;
}

void Vehicle::rollApparentIdentity() {
    const VehicleType* row = type();
    const int32_t date = unitServices().date();
    apparentLabelKind = drawApparentKind(row != nullptr ? row->labelKind : 0, date);
    partlyIdentifiedType = partlyIdentifiedRowOf(apparentLabelKind, date);
    genericType = genericTypeFor(true);
}

int32_t Vehicle::genericTypeFor(bool fromApparentKind) {
    return genericRowOfKind(fromApparentKind ? apparentLabelKind : labelKindAsSeen());
}
