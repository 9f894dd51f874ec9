// Leader names: drawing a surname that the forces do not use yet, and the name shown with its rank.

#include "units/LeaderNames.h"

#include <algorithm>
#include <array>

#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/SurnameTables.h"
#include "units/Unit.h"
#include "units/UnitTypes.h"

namespace {

/// The used flags: one row per nationality, as long as the longest table.
std::array<std::array<uint8_t, kMostSurnames>, kNationalities> usedSurnames{};

/// Rank abbreviations: the Axis nationality, its country 8, every other nationality.
constexpr int32_t kRanks = 6;
constexpr const char* kRankAbbreviations[3][kRanks] = {
    {"Obg", "Unt", "Lt", "Hpt", "Maj", "Obt"},
    {"Rot", "Unt", "Osf", "Hsf", "Sbf", "Obf"},
    {"Cpl", "Sgt", "Lt", "Cpt", "Maj", "Col"},
};
constexpr int32_t kAxisRanks = 0;
constexpr int32_t kSecondAxisRanks = 1;
constexpr int32_t kAlliedRanks = 2;
constexpr int32_t kSecondAxisRankCountry = 8;
/// Rank indices of infantry without a headquarters level.
constexpr int32_t kJuniorRank = 0;
constexpr int32_t kSquadLeaderRank = 1;
constexpr int32_t kSpotterRank = 2;
/// A bailed-out crew names the unit it came from; a chain of crews is followed this far at most, so that
/// links read from a damaged file cannot send the lookup round for ever.
constexpr int32_t kMostCrewLinks = 8;

/// Draws a surname index of the nationality's table into `index` until a free one is found (and taken) or
/// the draws run out; with `clearWhenDone` the nationality's flags are all freed at the last draw.
void drawSurname(int32_t nationality, int16_t& index, bool clearWhenDone) {
    const int32_t count = surnameCountOf(nationality);
    auto& used = usedSurnames[static_cast<size_t>(std::clamp(nationality, 0, kNationalities - 1))];
    for (int32_t draw = 1; draw <= kSurnameDraws; ++draw) {
        const int32_t i = randomBelow(count);
        index = static_cast<int16_t>(i);
        const bool free = used[static_cast<size_t>(i)] == 0;
        if (free) {
            used[static_cast<size_t>(i)] = 1;
        }
        if (draw == kSurnameDraws && clearWhenDone) {
            std::fill(used.begin(), used.begin() + count, uint8_t{0});
        }
        if (free) {
            return;
        }
    }
}

const InfantryType* infantryRowOf(const Unit& unit) {
    return unit.category == kCategoryInfantry ? static_cast<const InfantryUnit&>(unit).type() : nullptr;
}

int32_t rankIndexOf(Unit& unit) {
    if (unit.category != kCategoryInfantry) {
        return unit.hasMainWeapon(0) ? kSquadLeaderRank : kJuniorRank;
    }
    auto& infantry = static_cast<InfantryUnit&>(unit);
    if (infantry.splitPartner != nullptr && infantry.firstHalf == 0) {
        return kJuniorRank;
    }
    const InfantryType* row = infantry.type();
    const int32_t level = row != nullptr ? row->headquartersLevel : 0;
    if (level != 0) {
        return std::clamp(level + 1, 0, kRanks - 1);
    }
    if (row != nullptr && row->squad != 0) {
        return kSquadLeaderRank;
    }
    return infantry.isArtillerySpotter() ? kSpotterRank : kJuniorRank;
}

int32_t rankRowOf(const Unit& unit) {
    if (unit.nationality() != kAxisNationality) {
        return kAlliedRanks;
    }
    return unit.country == kSecondAxisRankCountry ? kSecondAxisRanks : kAxisRanks;
}

}  // namespace

void clearUsedSurnames() {
    for (auto& row : usedSurnames) {
        row.fill(0);
    }
}

bool isSurnameUsed(int32_t nationality, int32_t index) {
    return nationality >= 0 && nationality < kNationalities && index >= 0 && index < kMostSurnames &&
           usedSurnames[static_cast<size_t>(nationality)][static_cast<size_t>(index)] != 0;
}

int32_t surnameCountOf(int32_t nationality) {
    const SurnameTable* table = surnameTable(nationality);
    return (table != nullptr ? table : surnameTable(kAxisNationality))->count;
}

void Unit::assignLeaderName() {
    const int32_t n = nationality();
    if (nameIndex != -1) {
        drawSurname(n, nameIndex, true);
    }
    const InfantryType* row = infantryRowOf(*this);
    if (row != nullptr && row->squad != 0) {
        drawSurname(n, static_cast<InfantryUnit*>(this)->secondLeaderName, false);
    }
}

void Unit::displayName(PString& text, bool withRank) {
    Unit* named = this;
    for (int32_t link = 0; link < kMostCrewLinks && named->category == kCategoryInfantry; ++link) {
        Unit* origin = static_cast<InfantryUnit*>(named)->originUnit;
        if (origin == nullptr) {
            break;
        }
        named = origin;
    }
    text.assign("");
    if (withRank) {
        text.appendCString(kRankAbbreviations[rankRowOf(*named)][rankIndexOf(*named)]);
        text.appendChar(' ');
    }
    if (named->nameIndex < 0) {
        if (named->ownName != nullptr) {
            text.append(*named->ownName);
        }
        return;
    }
    if (const SurnameTable* table = surnameTable(named->nationality())) {
        text.appendCString(table->at(named->nameIndex % table->count));
    }
}
