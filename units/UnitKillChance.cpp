// A unit's kill chance against a target, its value as a target, and the bail-out of a crew.

#include "units/Unit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "app/toolkit/Angles.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/FireEstimates.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

/// An artillery spotter counts at most this much as a target.
constexpr float kSpotterTargetValueCap = 15.0f;
/// The scenery setting with the alternative tree and cover factors.
constexpr int32_t kAlternativeScenery = 3;

/// The kill chance's scale and the thresholds of its words, from the best.
constexpr double kKillScale = 100.49;
struct KillWord {
    float from;
    int32_t text;
};
constexpr std::array<KillWord, 5> kKillWords{
    {{70.0f, 1341}, {45.0f, 1342}, {20.0f, 1343}, {10.0f, 1344}, {1.0f, 1345}}};
constexpr int32_t kKillText = 1340;
constexpr int32_t kNoKillText = 1346;
/// The small-arms penetration of a unit without a weapon row is judged against this plate.
constexpr int32_t kSmallArmsPlateHardness = 350;
/// A shot trap lets a frontal hit on the turret through this much more often.
constexpr float kShotTrapShare = 0.12f;
constexpr float kShotTrapArc = 90.0f;

/// Crew rows by nationality: the first row of the run of crews of 1 to 7 (8 for the Axis) men.
constexpr int32_t kAxisCrewRows = 204;
constexpr int32_t kAmericanCrewRows = 40;
constexpr int32_t kCommonwealthCrewRows = 105;
constexpr int32_t kLongestAxisCrew = 8;
constexpr int32_t kLongestCrew = 7;
/// A crew leaves with this stress, and may act again after 5-8 s.
constexpr float kBailOutStress = 90.0f;
constexpr float kCrewOrderDelay = 5.0f;
constexpr int32_t kCrewOrderDelaySpread = 4;
/// A crew leaving a pillbox heads for the point this far behind it.
constexpr float kPillboxExitDistance = 10.0f;
constexpr int32_t kFastMoveCommand = 20;
/// The crew of a vehicle climbs out 160-356 ticks after the hit, later the faster it was moving.
constexpr int32_t kLeastReleaseBase = 40;
constexpr int32_t kReleaseSpread = 50;
constexpr int32_t kReleaseStep = 4;
constexpr double kReleasePerSpeed = 2666.67;
constexpr int32_t kSoundHatches = 7;
/// A snapshot dated before the phase so that the playback takes it first.
constexpr int16_t kBeforePhase = -2;

int32_t firstCrewRow(int32_t nationality) {
    switch (nationality) {
        case 0:
            return kAxisCrewRows;
        case 1:
        case 5:
            return kAmericanCrewRows;
        default:
            return kCommonwealthCrewRows;
    }
}

/// How much of a unit's value shows to an attacker from the air on ground of the kind.
float targetTerrainFactor(int32_t kind, bool alternativeScenery) {
    switch (kind) {
        case 12:
        case 16:
        case 18:
        case 19:
        case 28:
        case 30:
            return 0.8f;
        case 17:
            return 0.7f;
        case 2:
        case 6:
        case 13:
        case 21:
            return alternativeScenery ? 0.7f : 0.25f;
        case 3:
        case 7:
        case 14:
        case 22:
            return alternativeScenery ? 0.4f : 0.1f;
        case 15:
        case 23:
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
            return 0.1f;
        default:
            return 1.0f;
    }
}

/// During the action phase the crew comes out of the unit: a snapshot before the phase, a move away, and
/// from a vehicle a later release with the hatch sound.
void releaseCrew(Unit& unit, InfantryUnit& crew) {
    auto* self = unit.category == kCategoryVehicle ? static_cast<Vehicle*>(&unit) : nullptr;
    const bool pillbox = self != nullptr && self->isPillbox();
    if (BattleEvent* first = crew.recordSnapshot()) {
        crew.tickCount = first->time;
        first->time = kBeforePhase;
    }
    if (pillbox) {
        crew.heading = wrapDegrees(unit.heading + 180.0f);
        const float radians = unit.heading * kDegreesToRadians;
        crew.addWaypoint(unit.x - kPillboxExitDistance * std::cos(radians),
                         unit.y - kPillboxExitDistance * std::sin(radians), kFastMoveCommand, nullptr, true,
                         false, false, false);
    } else {
        crew.seekSafety();
    }
    crew.commandDelay = kCrewOrderDelay + static_cast<float>(randomBelow(kCrewOrderDelaySpread));
    crew.threatCountdown = 0;
    BattleEvent* second = crew.recordSnapshot();
    if (second == nullptr) {
        return;
    }
    if (self != nullptr) {
        const int32_t byCrew = (randomBelow(kReleaseSpread) + kLeastReleaseBase) * kReleaseStep;
        const double bySpeed = std::trunc(static_cast<double>(unit.speed) * kReleasePerSpeed + 1.0);
        // A speed from a file may be anything: the delay stays within the snapshot's 16-bit time.
        const int32_t room = std::numeric_limits<int16_t>::max() - second->time;
        const int32_t delay = static_cast<int32_t>(
            std::min(std::max(static_cast<double>(byCrew), bySpeed), static_cast<double>(room)));
        second->time = static_cast<int16_t>(second->time + delay);
        if (unit.isArmored(0) && !pillbox && self->openTopLevel(0) <= 1) {
            if (BattleEvent* hatches = unit.addSoundEvent(kSoundHatches)) {
                hatches->time = static_cast<int16_t>(
                    std::min<int32_t>(hatches->time + delay, std::numeric_limits<int16_t>::max()));
            }
        }
    }
    crew.scheduledActionTick = second->time;
    second->time = static_cast<int16_t>(second->time - 1);
}

}  // namespace

float Unit::targetValue(Unit* viewer) {
    (void)viewer;
    if (active == 0 && category != kCategoryVehicle) {
        return 0.0f;
    }
    float value = pointValue(0, 0);
    if (isArtillerySpotter() && value > kSpotterTargetValueCap) {
        value = kSpotterTargetValueCap;
    }
    const Battlefield* map = unitServices().battlefield();
    if (map != nullptr) {
        const bool alternative = unitServices().scenerySetting() == kAlternativeScenery;
        value *= targetTerrainFactor(map->terrainKindAt(x, y), alternative);
    }
    return value * randomUnit();
}

float killShare(float penetration, float hitFactor, bool pillbox, const float* armour, const float* chance,
                int32_t count) {
    const double p = penetration;
    double thickest = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        if (chance[i] != 0.0f) {
            thickest = std::max(thickest, static_cast<double>(armour[i]));
        }
    }
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double c = chance[i];
        const double a = armour[i];
        if (c == 0.0) {
            continue;
        }
        if (pillbox && a == 0.0 && p < thickest) {
            // The embrasure: only a shot through the slit counts.
            sum += c * hitFactor;
        } else if (a <= 0.95 * p) {
            sum += c;
        } else if (a <= p) {
            sum += 0.75 * c;
        } else if (a <= 1.05 * p) {
            sum += 0.25 * c;
        }
    }
    return static_cast<float>(sum);
}

int32_t killRatingText(float chance) {
    for (const KillWord& word : kKillWords) {
        if (chance >= word.from) {
            return word.text;
        }
    }
    return kNoKillText;
}

float Unit::killRating(PString* text, int32_t ammoKind, Unit& other) {
    int32_t weapon = kNoWeapon;
    int32_t weaponClass = kWeaponNone;
    float smallArms = 0.0f;
    mainWeapon(false, &weapon, &weaponClass, &smallArms);
    const float d = distanceTo(other);
    auto* vehicle = other.category == kCategoryVehicle ? static_cast<Vehicle*>(&other) : nullptr;
    std::array<float, kMaxHitChanceParts> armour{};
    std::array<float, kMaxHitChanceParts> chance{};
    int32_t count = 0;
    double sum = 0.0;
    if (vehicle != nullptr && vehicle->isPillbox()) {
        const float h = hitChance(chooseAmmunition(&other), 0, *vehicle, false);
        const float f = pillboxKillChance(h, 0.0f);
        other.estimateHitChances(1, *this, 0.0f, f, armour.data(), chance.data(), &count);
        const float p = weapon == kNoWeapon ? 0.0f : estimatedPenetration(weapon, ammoKind, d);
        sum = killShare(p, f, true, armour.data(), chance.data(), count);
    } else {
        other.estimateHitChances(1, *this, 0.0f, 0.0f, armour.data(), chance.data(), &count);
        const float p = weapon == kNoWeapon ? smallArmsPenetration(static_cast<int32_t>(smallArms), d, true,
                                                                   kSmallArmsPlateHardness, 1.0f)
                                            : estimatedPenetration(weapon, ammoKind, d);
        sum = killShare(p, 0.0f, false, armour.data(), chance.data(), count);
        const VehicleType* row = vehicle != nullptr ? vehicleType(vehicle->typeIndex) : nullptr;
        const double c0 = chance[0];
        if (row != nullptr && (row->flags & kVehicleShotTrap) != 0 && count > 0 && c0 > 0.0 &&
            other.bearingOfPoint(x, y, true, true) < kShotTrapArc && p > 0.5f * armour[0]) {
            sum = (sum + kShotTrapShare * c0) / (1.0 + kShotTrapShare * c0);
        }
    }
    if (weapon != kNoWeapon && vehicle != nullptr) {
        sum *= vehicle->knockOutChance(weapon, ammoKind);
    }
    const float result = static_cast<float>(sum * kKillScale);
    if (text != nullptr) {
        text->appendResource(kKillText);
        text->appendResource(killRatingText(result));
    }
    return result;
}

Unit* Unit::bailOut() {
    const int32_t men = strength();
    const int32_t total = men + casualties;
    auto* self = category == kCategoryVehicle ? static_cast<Vehicle*>(this) : nullptr;
    if (total < 1 || men <= 0 || (self != nullptr && self->isBoat())) {
        putOutOfAction();
        return nullptr;
    }
    // The crew run of the nationality caps the crew, whatever the side byte says.
    const int32_t nation = nationality();
    const int32_t n = std::min(total, nation == 0 ? kLongestAxisCrew : kLongestCrew);
    const int32_t survivors = std::min(men, n);
    const bool over = unitServices().battleIsOver();

    auto* crew = unitServices().newInfantryUnit();
    crew->init(firstCrewRow(nation) + n - 1, country, experience, x, y, static_cast<float>(randomBelow(360)));
    if (!over) {
        crew->prepare();
    }
    crew->designation = designation;
    crew->nameIndex = nameIndex;
    if (nameIndex == -1 && ownName != nullptr) {
        crew->ownName = new PString31;
        crew->ownName->assignFrom(*ownName);
    }
    crew->spottedLevel = isSpotted() ? spottedLevel : 0;
    crew->active = over ? 1 : 0;
    crew->originUnit = this;
    crew->hasBroken = 1;
    crew->applyCasualties(n - survivors, 1.0f, true);
    if (self != nullptr) {
        crew->setSuppression(kBailOutStress, false);
    } else {
        crew->setSuppression(suppression, false);
        casualties += men;
    }
    crew->snapshotDue = 0;
    if (!unitServices().addPendingUnit(crew)) {
        // No battle to take the crew: it goes with the unit.
        crew->destroy();
        putOutOfAction();
        return nullptr;
    }
    if (!over) {
        releaseCrew(*this, *crew);
    }
    putOutOfAction();
    return crew;
}

float estimatedPenetration(int32_t weapon, int32_t ammoKind, float range) {
    // An estimate has no plate in hand: a middling rolled plate, and no shatter.
    constexpr int32_t kMiddlingHardness = 250;
    // The answer reads only the question and the tables, and the estimates of a tick mostly ask again
    // what they asked the tick before: answers are kept by question.
    struct Kept {
        uint32_t tables = 0;
        int32_t weapon = 0;
        int32_t kind = 0;
        uint32_t range = 0;
        float penetration = 0.0f;
        bool valid = false;
    };
    static std::array<Kept, 256> kept{};
    const auto rangeBits = std::bit_cast<uint32_t>(range);
    const uint32_t hash = rangeBits ^ (rangeBits >> 11) ^ (static_cast<uint32_t>(weapon) * 2654435761u) ^
                          (static_cast<uint32_t>(ammoKind) << 5);
    Kept& slot = kept[hash % kept.size()];
    const uint32_t tables = unitTablesGeneration();
    if (slot.valid && slot.tables == tables && slot.weapon == weapon && slot.kind == ammoKind &&
        slot.range == rangeBits) {
        return slot.penetration;
    }
    const float p = armorPenetration(false, range, weapon, ammoKind, false, kMiddlingHardness, 0.0f, nullptr);
    slot = {tables, weapon, ammoKind, rangeBits, p, true};
    return p;
}
