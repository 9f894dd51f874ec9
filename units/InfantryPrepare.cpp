// What an infantry unit's figures draw, loaded before the battle shows it: the uniforms of its country and
// of its nationality, the small arms its figures carry at each level of knowledge, and its gun's textures.

#include <algorithm>
#include <array>

#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/PartTextures.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

// Fills the picture slots an infantry unit draws from. prepare() runs the base preparation, stops
// for a unit without a type row, and reads the ground condition once so that uniforms and gun
// agree on snow. Texture set 0 takes the uniform of the unit's country, set 1 that of its
// nationality's first country, and set 2 the gun. Small-arms pictures are not kept in these sets:
// they are requested from the battlefield.
constexpr int32_t kUniformPictureBase = 5000;
constexpr int32_t kSnowUniformOffset = 10000;  ///< picture 15000 + value
constexpr int32_t kSnowGunOffset = 10000;
constexpr int32_t kUniformSlots = 6;
constexpr int32_t kGunTextureSet = 2;
/// From this date (YYMM) the first two countries wear their late-war uniforms, rows 19 and 20.
constexpr int32_t kLateUniformDate = 4412;
constexpr int32_t kLateUniformRow = 19;

/// Picture values (picture 5000 + value) of texture slots 1-6 by uniform row; -1 leaves the slot empty.
constexpr std::array<std::array<int8_t, kUniformSlots>, 21> kUniformPictures{{
    {0, 1, 2, 3, 4, 2},       {0, 6, 7, 8, 9, 62},      {55, 56, 2, 3, 4, 2},     {10, 11, 12, 13, 14, 12},
    {-1, 51, 52, 53, 54, 52}, {-1, 36, 12, 13, 39, 12}, {15, 16, 17, 18, 19, 17}, {15, 21, 22, 23, 24, 22},
    {15, 26, 27, 28, 29, 27}, {30, 31, 32, 33, 33, 32}, {30, 46, 47, 48, 49, 60}, {15, 16, 17, 18, 19, 61},
    {10, 11, 12, 13, 14, 12}, {-1, 36, 12, 13, 39, 12}, {10, 11, 12, 13, 14, 12}, {10, 51, 52, 53, 54, 52},
    {-1, 36, 12, 13, 39, 12}, {0, 1, 2, 3, 4, 2},       {55, 56, 2, 3, 4, 2},     {0, 41, 42, 43, 44, 42},
    {0, 66, 67, 68, 69, 63},
}};

/// The uniform row of a country on a date; -1 for a code that is no country.
int32_t uniformRowOf(int32_t country, int32_t date) {
    // Keeps a bad code out of the table index; prepareUniform turns the -1 into six empty slots.
    if (country < 0 || country >= kCountries) {
        return -1;
    }
    // Country 1 takes row 1 on date 4411 and row 19 + 1 = 20 from 4412 on; country 2 keeps row 2
    // on any date.
    return date >= kLateUniformDate && country <= 1 ? kLateUniformRow + country : country;
}

/// Small-arms pictures (1900 + number) of one figure's kind.
struct WeaponPictures {
    // Three is the most a kind adds: kind 0 with weapon 92.
    std::array<int32_t, 3> numbers{};
    int32_t count = 0;
    void add(int32_t n) { numbers[static_cast<size_t>(count++)] = n; }
};

/// 0 the Axis, 1 nationalities 1 and 5, 2 nationalities 2-4: the three looks of the small arms.
int32_t weaponLookOf(int32_t nationality) {
    if (nationality == kAxisNationality) {
        return 0;
    }
    return nationality == 1 || nationality == 5 ? 1 : 2;
}

// Picks the numbers by figure kind: kinds 0 and 2 index the tables below with the look, kinds 3
// and 4 go by the axis flag, and kind 1 is the same for everyone.
WeaponPictures weaponPicturesOf(int32_t kind, int32_t nationality, bool axis, bool weapon92,
                                int32_t firstSmallArms) {
    // Indexed by look: nationality 5 has look 1, so its rifle is number 5, picture 1905, and its
    // submachine gun number 9, picture 1909.
    constexpr std::array<int32_t, 3> kRifles{8, 5, 7};
    constexpr std::array<int32_t, 3> kSubmachineGuns{4, 9, 11};
    constexpr std::array<int32_t, 3> kSubmachineGunSlings{1, 6, 6};
    constexpr int32_t kHeavyMachineGunRow = 24;
    const auto look = static_cast<size_t>(weaponLookOf(nationality));
    WeaponPictures pictures;
    switch (kind) {
        case 0:
            pictures.add(kRifles[look]);
            pictures.add(6);
            if (weapon92) {
                pictures.add(10);
            }
            break;
        case 1:
            pictures.add(3);
            pictures.add(1);
            break;
        case 2:
            pictures.add(kSubmachineGuns[look]);
            pictures.add(kSubmachineGunSlings[look]);
            break;
        case 3:
            if (axis) {
                pictures.add(1);
                pictures.add(0);
            } else {
                pictures.add(14);
                // The second picture depends on the unit's first small-arms slot: row 24 gives 13,
                // any other row 12.
                pictures.add(firstSmallArms == kHeavyMachineGunRow ? 13 : 12);
            }
            break;
        case 4:
            pictures.add(axis ? 1 : 14);
            pictures.add(2);
            break;
        // An unknown kind leaves the count at 0, so the caller requests nothing for that figure.
        default:
            break;
    }
    return pictures;
}

}  // namespace

void InfantryUnit::prepare() {
    Unit::prepare();
    const InfantryType* row = type();
    if (row == nullptr) {
        return;
    }
    const UnitServices& services = unitServices();
    const bool snow = isSnowGround(services.groundCondition());
    prepareUniform(0, country, services.date(), snow);
    prepareUniform(1, firstCountryOfNationality(nationality()), services.date(), snow);
    prepareWeaponPictures();
    prepareGunTextures(snow);
}

void InfantryUnit::prepareUniform(int32_t set, int32_t uniformCountry, int32_t date, bool snow) {
    auto& slots = cachedPictures[static_cast<size_t>(set)];
    const int32_t uniform = uniformRowOf(uniformCountry, date);
    for (int32_t j = 0; j < kUniformSlots; ++j) {
        // Table column j goes to slot j + 1; slot 0 is not touched here.
        MapTexture*& slot = slots[static_cast<size_t>(j + 1)];
        // A missing row and a -1 entry both end as a null texture, which replaces what the slot
        // held. In row 0 the entry at j = 1 has value 1, so slot 2 gets picture 5001, or 15001 on
        // snow.
        const int32_t value = uniform >= 0 ? kUniformPictures[static_cast<size_t>(uniform)][static_cast<size_t>(j)] : -1;
        replaceTexture(slot, value >= 0 ? loadPartTexture(kUniformPictureBase + value, kSnowUniformOffset, snow)
                                        : nullptr);
    }
}

void InfantryUnit::prepareWeaponPictures() {
    constexpr std::array<int32_t, 3> kLevelsShown{2, 3, 4};
    Battlefield* map = unitServices().battlefield();
    const InfantryType* row = type();
    if (map == nullptr || row == nullptr) {
        return;
    }
    // Both the number of figures and the weapon kind depend on the level, so each level is walked
    // on its own.
    for (int32_t level : kLevelsShown) {
        const int32_t figures = std::min(figuresShown(level), kUnitFigures);
        for (int32_t figure = 0; figure < figures; ++figure) {
            const WeaponPictures pictures = weaponPicturesOf(weaponKindShown(figure, level), nationality(),
                                                             sideByte != 0, hasWeapon92(), row->slotWeapons[0]);
            for (int32_t k = 0; k < pictures.count; ++k) {
                map->ensureWeaponPicture(pictures.numbers[static_cast<size_t>(k)]);
            }
        }
    }
}

void InfantryUnit::prepareGunTextures(bool snow) {
    const InfantryType* row = type();
    // The tests run in this order so that a missing row is not dereferenced and kNoWeapon is not
    // looked up.
    const WeaponType* weapon = row != nullptr && row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
    if (weapon == nullptr || weapon->gunModel == kNoGunModel) {
        return;
    }
    const GunPictureSet* set = gunPictureSet(weapon->gunModel);
    if (set == nullptr) {
        return;
    }
    auto& slots = cachedPictures[kGunTextureSet];
    // Keeps the index inside the slots; a negative count loads nothing, and slots past the count
    // stay as they are.
    const int32_t count = std::clamp<int32_t>(set->pictureCount, 0, kPicturesPerFigure);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t picture = set->pictures[i];
        replaceTexture(slots[static_cast<size_t>(i)],
                       picture > 0 ? loadPartTexture(picture, kSnowGunOffset, snow) : nullptr);
    }
}
