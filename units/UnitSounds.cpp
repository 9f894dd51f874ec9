// The root bodies of the unit operations: the sound events a unit records while a minute is computed, and
// where each side believes the unit is. A side that does not see a unit may still hear it, at the place it
// believes the unit to be, so a hidden unit gives its noise away but not its true position.

#include <algorithm>
#include <array>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kFullyKnown = 4;
constexpr int32_t kSoundContact = 1;
// Turns the seconds given to `shout` into ticks: 1.5 s becomes 60.
constexpr float kTicksPerSecond = 40.0f;

// Sound categories of the sound engine.
constexpr int16_t kMortarCategory = 4;
constexpr int16_t kVoiceCategory = 6;
constexpr int16_t kSmallArmsCategory = 10;
constexpr int16_t kHeavySmallArmsCategory = 11;
constexpr int16_t kGunCategory = 16;

/// One of the sound numbers first .. first + count - 1; a single number is taken without a draw.
uint16_t soundInRange(int32_t first, int32_t count) {
    return static_cast<uint16_t>(count > 1 ? first + randomBelow(count) : first);
}

/// Where the side (side number) believes the unit is; true when only its remembered point is known.
bool believedPosition(Unit& unit, int32_t side, float& px, float& py, float* pz) {
    const UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    // A surrendered unit counts for the other side, so the two tests are compared for inequality:
    // a surrendered unit of side 0 is "own" to side 1 and foreign to side 0.
    const bool ownSide = (unit.sideNumber() == side) != unit.hasSurrendered();
    const auto groundAt = [map](float gx, float gy) {
        return map != nullptr ? map->groundElevationAt(gx, gy) : 0.0f;
    };
    // The height has to fit the point that is handed out. Away from the true place it is the
    // ground there, so the unit's real height does not leak out; an aircraft keeps its own height
    // everywhere. Callers that need no height pass null.
    const auto heightAt = [&](float hx, float hy, bool truePlace) {
        if (pz != nullptr) {
            *pz = truePlace || unit.category == kCategoryAircraft ? unit.centreHeight() : groundAt(hx, hy);
        }
    };
    // The lost contact is tested before the knowledge level, so the remembered point wins over the
    // offset one. This is the only path that answers true. The own side, and both sides once the
    // battle is over, skip it.
    if (unit.contactLost != 0 && unit.contactMasked == 0 && !ownSide && !services.battleIsOver()) {
        px = unit.lastSeenX;
        py = unit.lastSeenY;
        heightAt(px, py, false);
        return true;
    }
    // A mere sound contact is shown displaced by the unit's contact offset and held on the map: x
    // 20 with offset -50 gives 0. Without a map the upper bound is the displaced point itself, so
    // only the lower bound acts. The inner `max` keeps the upper bound from falling below 0, which
    // `std::clamp` does not allow.
    if (unit.knowledgeLevelFor(side, true) == kSoundContact) {
        const float right = map != nullptr ? map->widthMetres : unit.x + unit.contactOffsetX;
        const float top = map != nullptr ? map->heightMetres : unit.y + unit.contactOffsetY;
        px = std::clamp(unit.x + unit.contactOffsetX, 0.0f, std::max(0.0f, right));
        py = std::clamp(unit.y + unit.contactOffsetY, 0.0f, std::max(0.0f, top));
        heightAt(px, py, false);
        return false;
    }
    // Every other level ends at the true place, level 0 included; for that level `addGunfireSound`
    // blurs the point afterwards.
    px = unit.x;
    py = unit.y;
    heightAt(px, py, true);
    return false;
}

/// A new sound event of the unit: its number, category and level, no unit followed.
BattleEvent* newSound(int32_t delay, uint16_t soundNumber, int16_t category, float level) {
    // Null is passed on when no battle records events, so each caller must test the result before
    // it places the sound. Fields not set here stay zero, which leaves a sound neither looping nor
    // tied to a unit.
    BattleEvent* event = unitServices().scheduleEvent(delay);
    if (event != nullptr) {
        event->kind = kEventSound;
        SoundRecord& sound = event->sound();
        sound.soundNumber = soundNumber;
        sound.category = category;
        sound.level = level;
    }
    return event;
}

/// Places the sound for each side (the Axis first) where it believes the unit is; `hears` tells from the
/// side's knowledge level whether it hears it.
template <class Hears>
void placeForSides(Unit& unit, SoundRecord& sound, Hears hears) {
    for (int32_t side = 0; side < kSides; ++side) {
        auto& point = sound.points[static_cast<size_t>(side)];
        // The point is filled in even for a side that turns out not to hear the sound; only the
        // flag below tells the two cases apart.
        believedPosition(unit, side, point[0], point[1], &point[2]);
        sound.heard[static_cast<size_t>(side)] = hears(unit.knowledgeLevelFor(side, false)) ? 1 : 0;
    }
}

/// The small-arms code whose report a shot of the unit makes: for a vehicle the weapon in use; for
/// infantry one of its type's slots within range, drawn by rate and by the men carrying it; 1 with none.
int32_t smallArmsCodeOf(Unit& unit, int32_t weaponIndex, float distance) {
    constexpr int32_t kNoDraw = 1;
    constexpr int32_t kFullMovingFire = 3;
    if (unit.category == kCategoryVehicle) {
        return weaponIndex;
    }
    // Anything that is neither vehicle nor infantry has no row and gets code 1, a rifle report.
    const InfantryType* row = unit.category == kCategoryInfantry ? infantryType(unit.typeIndex) : nullptr;
    if (row == nullptr) {
        return kNoDraw;
    }
    const auto& infantry = static_cast<const InfantryUnit&>(unit);
    // The slot count of the type table is held to the size of the unit's own counts. `weights`
    // below has four entries, so those counts must not outgrow it.
    const int32_t slots =
        std::clamp<int32_t>(row->slotCount, 0, static_cast<int32_t>(infantry.weaponCounts.size()));
    const bool moving = unit.speed != 0.0f;
    std::array<int32_t, 4> weights{};
    int32_t sum = 0;
    for (int32_t i = 0; i < slots; ++i) {
        const SmallArmsType* arms = smallArmsType(row->slotWeapons[i]);
        const int32_t men = std::max<int32_t>(0, infantry.weaponCounts[static_cast<size_t>(i)]);
        // A skipped slot keeps weight 0 and cannot be drawn. Besides range, a weapon of move class
        // 0 drops out while the squad moves.
        if (arms == nullptr || distance > arms->maximumRange || (moving && arms->moveClass == 0)) {
            continue;
        }
        int32_t weight = std::max<int32_t>(0, arms->rate) * men;
        // On the move, weapons below full moving fire count half, rounded up so that a weight of 1
        // survives: rate 5 with 3 men gives 15, halved to 8.
        if (moving && arms->moveClass != kFullMovingFire) {
            weight = (weight + 1) / 2;
        }
        weights[static_cast<size_t>(i)] = weight;
        sum += weight;
    }
    if (sum <= 0) {
        return kNoDraw;
    }
    // The draw is taken off the weights from the last slot down, and the slot that brings it below
    // zero wins. With weights 6, 0, 4 a draw of 0-3 picks slot 2 and 4-9 picks slot 0; slot 1 can
    // never win, since subtracting 0 changes no sign.
    int32_t pick = randomBelow(sum);
    for (int32_t i = slots - 1; i >= 0; --i) {
        pick -= weights[static_cast<size_t>(i)];
        if (pick < 0) {
            return row->slotWeapons[i];
        }
    }
    return kNoDraw;
}

/// The report of a small-arms code, and its category.
uint16_t smallArmsSound(int32_t code, int16_t& category) {
    // Only codes 24-27 replace this category. No branch yields sound number 0, so small-arms fire
    // always passes the zero test in `addGunfireSound`.
    category = kSmallArmsCategory;
    switch (code) {
        case 0:
            return 400;
        case 5:
            return soundInRange(450, 2);
        case 6:
        case 7:
        case 8:
            return soundInRange(460, 3);
        case 9:
            return 435;
        case 10:
        case 11:
        case 14:
        case 15:
        case 16:
        case 20:
        case 21:
        case 22:
            return soundInRange(420, 2);
        case 12:
        case 13:
        case 18:
            return soundInRange(445, 2);
        case 17:
        case 19:
            return soundInRange(440, 3);
        case 23:
            return soundInRange(470, 4);
        case 24:
        case 25:
        case 26:
        case 27:
            category = kHeavySmallArmsCategory;
            return soundInRange(430, 2);
        default:  // 1-4, 28 and above: rifles
            return soundInRange(401, 5);
    }
}

/// The burst's size class 0-4 of a shell, and whether its level is sized by the class.
int32_t burstClass(int32_t weaponIndex, int32_t ammoKind, bool& sized) {
    constexpr int32_t kGrenadeBurst = 97;
    constexpr int32_t kDemolitionBurst = 99;
    sized = true;
    // The grenade and demolition codes are settled before the weapon table is consulted, and both
    // turn the class level off, so their events carry level 0.
    if (weaponIndex == kGrenadeBurst) {
        sized = false;
        return 0;
    }
    if (weaponIndex == kDemolitionBurst) {
        sized = false;
        return 2;
    }
    if (weaponIndex == kNoWeapon) {
        return 2;
    }
    // These rounds take the smallest burst whatever their weight, but `sized` stays true, so they
    // still get that class's level.
    if (ammoKind == kAmmoAp || ammoKind == kAmmoTungsten || ammoKind == kAmmoSmoke) {
        return 0;
    }
    const WeaponType* weapon = weaponType(weaponIndex);
    if (weapon == nullptr || ammoKind < 0 || ammoKind >= kAmmoKinds) {
        return 0;  // nothing to size it by: the smallest burst
    }
    float e = weapon->shellWeight[ammoKind];
    // A hollow charge counts for three quarters of its weight: 2.0 becomes 1.5 and falls below the
    // 1.8 limit that follows.
    if (ammoKind == kAmmoHollowCharge) {
        e *= 0.75f;
    }
    // Written as a negation so that a NaN weight also ends here, with the smallest burst and no
    // level.
    if (!(e >= 1.8f)) {
        sized = false;
        return 0;
    }
    // Between the clear bands the class is drawn, so borderline shells vary from burst to burst: 5
    // gives class 1 one time in three, 8 gives 0 or 1 evenly, 12 is always 1 and 20 gives 1 or 2.
    const auto either = [](int32_t low, int32_t high) { return randomBelow(2) == 0 ? low : high; };
    if (e < 4.0f) {
        return 0;
    }
    if (e < 5.5f) {
        return randomBelow(3) == 0 ? 1 : 0;
    }
    if (e < 10.0f) {
        return either(1, 0);
    }
    if (e < 18.0f) {
        return 1;
    }
    if (e < 26.0f) {
        return either(1, 2);
    }
    if (e < 45.0f) {
        return 2;
    }
    if (e < 75.0f) {
        return either(2, 3);
    }
    return e < 125.0f ? 3 : 4;
}

/// Recorded voice variants by nationality and voice kind; nationality 3 speaks with nationality 1's.
constexpr int32_t kVoiceKinds = 15;
// A count of 0 keeps that voice silent. Counts must not exceed 10, because `shout` spaces the
// voice kinds ten sound numbers apart and a larger one would run into the next kind.
constexpr std::array<std::array<uint8_t, kVoiceKinds>, kNationalities> kVoiceVariants{{
    {8, 8, 6, 8, 4, 3, 3, 2, 4, 2, 4, 2, 4, 2, 3},
    {10, 10, 7, 10, 4, 6, 6, 3, 6, 2, 4, 2, 9, 4, 8},
    {9, 8, 4, 5, 4, 4, 6, 3, 4, 2, 5, 2, 9, 3, 4},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 5, 5, 8, 5, 4, 4, 2, 3, 2, 4, 2, 6, 1, 3},
    {10, 8, 3, 5, 4, 5, 4, 3, 4, 1, 4, 1, 7, 1, 5},
}};
constexpr std::array<int32_t, kNationalities> kVoiceBase{2000, 1000, 6000, 0, 3000, 4000};

}  // namespace

bool Unit::apparentPosition(float& px, float& py, float* pz) {
    // The answer depends on whose view is shown, so the same unit may appear elsewhere when the
    // view changes.
    return believedPosition(*this, unitServices().viewingSide(), px, py, pz);
}

bool Unit::apparentPositionFor(int32_t sideByteOfViewer, float& px, float& py, float* pz) {
    // Side bytes run opposite to side numbers: byte 0 is side 1, any other byte side 0.
    return believedPosition(*this, sideByteOfViewer != 0 ? 0 : 1, px, py, pz);
}

// Records the report of a shot. `kWeaponNone` stands for small arms, whose sound is chosen by
// code; every other kind takes the sound number of its weapon's row. The distance matters only for
// infantry small arms, where it rules out slots that cannot reach.
void Unit::addGunfireSound(int32_t fireKind, int32_t weaponIndex, float distance) {
    constexpr int32_t kSmallArmsDelay = 24;
    constexpr int32_t kFlamethrowerDelay = 30;
    constexpr int32_t kSniperDelay = 24;
    constexpr double kCalibreLoudness = 0.0022;
    constexpr int32_t kMortarHeardFrom = 3;
    constexpr int32_t kUnknownScatter = 100;
    constexpr float kUnknownDrop = 200.0f;
    int32_t delay = 0;
    uint16_t soundNumber = 0;
    int16_t soundCategory = kGunCategory;
    float level = 0.0f;
    if (fireKind == kWeaponNone) {
        delay = kSmallArmsDelay;
        soundNumber = smallArmsSound(smallArmsCodeOf(*this, weaponIndex, distance), soundCategory);
    } else {
        delay = fireKind == kWeaponFlamethrower  ? kFlamethrowerDelay
                : fireKind == kWeaponSniperRifle ? kSniperDelay
                                                 : 0;
        soundCategory = fireKind == kWeaponMortar ? kMortarCategory : kGunCategory;
        const WeaponType* weapon = weaponType(weaponIndex);
        soundNumber = weapon != nullptr ? weapon->reportSound : 0;
        const bool gun = fireKind == kWeaponGun || fireKind == kWeaponSalvoGun;
        // Only guns without the slow flag get a level, growing with calibre: 75 gives 0.165. All
        // other reports keep 0.
        if (weapon != nullptr && gun && (weapon->flags & kWeaponSlow) == 0) {
            level = static_cast<float>(weapon->calibre * kCalibreLoudness);
        }
    }
    // Leaves before an event is appended, so a weapon without a report adds nothing to the log.
    if (soundNumber == 0) {
        return;
    }
    BattleEvent* event = newSound(delay, soundNumber, soundCategory, level);
    if (event == nullptr) {
        return;
    }
    SoundRecord& sound = event->sound();
    // A mortar is heard only by a side that knows the unit at level 3 or more; any other shot is
    // heard even by a side that knows nothing of it.
    placeForSides(*this, sound, [fireKind](int32_t known) {
        return fireKind != kWeaponMortar || known >= kMortarHeardFrom;
    });
    // A side that does not know the unit at all hears it from somewhere near, and never from above.
    for (int32_t side = 0; side < kSides; ++side) {
        if (knowledgeLevelFor(side, false) == 0) {
            auto& point = sound.points[static_cast<size_t>(side)];
            // Shifts each axis by -100 to 100. This has to follow `placeForSides`, which would
            // overwrite the shifted point.
            point[0] += static_cast<float>(randomBelow(2 * kUnknownScatter + 1) - kUnknownScatter);
            point[1] += static_cast<float>(randomBelow(2 * kUnknownScatter + 1) - kUnknownScatter);
            point[2] -= kUnknownDrop;
        }
    }
}

// A burst hides nothing: both sides hear it at the same point on the ground, whatever they know of
// the unit. The result is null when no event was recorded.
BattleEvent* Unit::addExplosionSound(int32_t delay, int32_t weaponIndex, int32_t ammoKind, float px,
                                     float py) {
    struct Burst {
        int32_t first;
        int32_t count;
        int16_t category;
        float level;
    };
    constexpr std::array<Burst, 5> kBursts{{
        {200, 3, 9, 0.1f},
        {209, 5, 13, 0.38f},
        {219, 3, 13, 0.84f},
        {228, 3, 13, 1.21f},
        {231, 1, 15, 1.58f},
    }};
    bool sized = false;
    // `burstClass` also sets `sized`, so it must run before the level is chosen below. Its classes
    // index this table directly; a new class needs a new row.
    const Burst& burst = kBursts[static_cast<size_t>(burstClass(weaponIndex, ammoKind, sized))];
    BattleEvent* event =
        newSound(delay, soundInRange(burst.first, burst.count), burst.category, sized ? burst.level : 0.0f);
    if (event == nullptr) {
        return nullptr;
    }
    const Battlefield* map = unitServices().battlefield();
    const float ground = map != nullptr ? map->groundElevationAt(px, py) : 0.0f;
    SoundRecord& sound = event->sound();
    for (int32_t side = 0; side < kSides; ++side) {
        sound.points[static_cast<size_t>(side)] = {px, py, ground};
        sound.heard[static_cast<size_t>(side)] = 1;
    }
    return event;
}

BattleEvent* Unit::addSoundEvent(int32_t kind) {
    constexpr int32_t kBurning = 5;
    constexpr int32_t kHatch = 7;
    constexpr int32_t kLate = 18;
    constexpr int32_t kLateTicks = 20;
    constexpr int32_t kBurningStagger = 40;
    constexpr int16_t kKind20Category = 19;
    uint16_t soundNumber = 0;
    // The kind doubles as the sound category, except for kind 20.
    int16_t soundCategory = static_cast<int16_t>(kind);
    switch (kind) {
        case kBurning:
            soundNumber = 300;
            break;
        case kHatch: {
            // The category test must come first, as the cast is valid only for a vehicle.
            const bool buttoned =
                category == kCategoryVehicle && static_cast<Vehicle*>(this)->buttonedUp != 0;
            soundNumber = buttoned ? 701 : 702;
            break;
        }
        case 8:
            soundNumber = soundInRange(710, 2);
            break;
        case 14:
            soundNumber = soundInRange(900, 5);
            break;
        case 17:
            soundNumber = 700;
            break;
        case kLate:
            soundNumber = static_cast<uint16_t>(randomOneTo(2) + 310);
            break;
        case 19:
            soundNumber = soundInRange(320, 3);
            break;
        case 20:
            soundNumber = 323;
            soundCategory = kKind20Category;
            break;
        case 21:
            soundNumber = 330;
            break;
        default:  // the other kinds make no sound
            break;
    }
    BattleEvent* event = newSound(0, soundNumber, soundCategory, 0.0f);
    if (event == nullptr) {
        return nullptr;
    }
    SoundRecord& sound = event->sound();
    // Fire loops and follows the unit, so the event keeps a pointer to it. At tick count 0 the
    // start is delayed by 0-39 ticks, which spreads out the fires that would otherwise begin
    // together.
    if (kind == kBurning) {
        sound.looping = 1;
        sound.unit = this;
        if (tickCount == 0) {
            event->time = eventTimeAfter(event->time, randomBelow(kBurningStagger));
        }
    } else if (kind == kLate) {
        event->time = eventTimeAfter(event->time, kLateTicks);
    }
    // Fire is heard by both sides even when the unit is unknown; the other kinds need some
    // knowledge of it.
    placeForSides(*this, sound, [kind](int32_t known) { return kind == kBurning || known > 0; });
    return event;
}

// Records a voice with the given percent chance, at a random moment between two times in seconds.
// `latest` must not lie before `earliest`, or the range of the delay draw is no longer positive.
void Unit::shout(int32_t voiceKind, int32_t chance, float earliest, float latest) {
    constexpr int32_t kCryKind = 3;
    constexpr int32_t kCryChance = 40;
    constexpr int32_t kCryFirst = 500;
    constexpr int32_t kCries = 11;
    constexpr int32_t kSpeaksAsNationality = 1;
    if (category == kCategoryFortification || category == kCategoryAircraft || randomBelow(100) >= chance) {
        return;
    }
    int32_t n = std::clamp(nationality(), 0, kNationalities - 1);
    if (n == 3) {
        n = kSpeaksAsNationality;
    }
    uint16_t soundNumber = 0;
    // Kind 3 becomes a cry 40 times in 100, numbered 500-510 whatever the nationality; otherwise
    // it falls through to the recorded voices.
    if (voiceKind == kCryKind && randomBelow(100) < kCryChance) {
        soundNumber = static_cast<uint16_t>(kCryFirst + randomBelow(kCries));
    } else {
        if (voiceKind < 0 || voiceKind >= kVoiceKinds) {
            return;
        }
        const int32_t variants = kVoiceVariants[static_cast<size_t>(n)][static_cast<size_t>(voiceKind)];
        if (variants == 0) {
            return;
        }
        // Nationality 1 with voice kind 2 and 7 variants gives 1000 + 20 + 0 to 6, so 1020-1026.
        soundNumber = static_cast<uint16_t>(kVoiceBase[static_cast<size_t>(n)] + 10 * voiceKind +
                                            randomBelow(variants));
    }
    const int32_t a = static_cast<int32_t>(kTicksPerSecond * earliest);
    const int32_t b = static_cast<int32_t>(kTicksPerSecond * latest);
    // Both ends are included: 0.5 to 2 seconds gives ticks 20 to 80, drawn as 20 + 0 to 60.
    BattleEvent* event = newSound(a + randomBelow(b - a + 1), soundNumber, kVoiceCategory, 0.0f);
    if (event == nullptr) {
        return;
    }
    // Kind 3 reaches only a side that knows the unit fully; every other voice is heard from level
    // 1 on.
    const int32_t heardFrom = voiceKind == kCryKind ? kFullyKnown : 1;
    placeForSides(*this, event->sound(), [heardFrom](int32_t known) { return known >= heardFrom; });
}
