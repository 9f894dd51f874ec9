// The vehicle's three machine-gun groups (bow, coaxial, flexible): when each can fire, its per-tick fire
// with its own target and timer, the pools they draw on and their refit, and the status floated above the
// vehicle.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "units/BattleQueries.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

// Each tick fireMachineGuns takes the bow, coaxial and flexible groups in turn: it runs down the
// group's timer, asks the matching ready method how many guns can fire, and lets
// findMachineGunTarget choose a unit or the area-fire point. It then draws on the ammunition pool
// the gun's code maps to and shoots through fireAtTarget. As that call is handed no target, the
// vehicle's own target and areaFire are borrowed for the shots and put back before the next group.
// The ready methods also answer whether the vehicle still has a usable weapon. Refit tops up the
// pools, and the status methods turn damage and remaining rounds into floating text.
constexpr int32_t kFirstPoolTwoCode = 28;
constexpr float kTickSeconds = 0.025f;
constexpr float kRetrySeconds = 1.0f;
/// Flamethrowers hold fire while a friend stands this near their target.
constexpr float kFriendlyFlameRadius = 20.0f;
/// Nearer than this, a machine gun fires faster.
constexpr float kCloseFireRange = 150.0f;

// Status texts floated above a vehicle.
constexpr int32_t kEliminatedText = 7117;
constexpr int32_t kAbandonedText = 7118;
constexpr int32_t kOutOfAmmoText = 7120;
constexpr int32_t kLowAmmoText = 7121;
constexpr int32_t kImmobilizedText = 7122;
constexpr int32_t kBoggedText = 7123;
constexpr int32_t kGunDestroyedText = 7124;
constexpr int32_t kRed = 0;
constexpr int32_t kYellow = 1;
constexpr int32_t kOrange = 2;

enum Group : size_t { kBow = 0, kCoaxial = 1, kFlexible = 2 };

// Pool-two guns follow their own rules throughout: they fire only while the vehicle stands still,
// use ammunition by distance, hold fire near friends and lose crew differently. The exclusion
// keeps the "no gun" code from counting as one.
bool isPoolTwo(int32_t code) {
    return code >= kFirstPoolTwoCode && code != kNoSmallArms;
}

// The result refers to the vehicle's own counter, so writing to it spends ammunition. Callers rule
// out kNoSmallArms first, since the index is not range-checked here.
uint8_t& poolOf(Vehicle& v, int32_t code) {
    return v.machineGunAmmo[static_cast<size_t>(machineGunAmmoPool(code))];
}

bool poolHolds(const Vehicle& v, int32_t code) {
    return v.machineGunAmmo[static_cast<size_t>(machineGunAmmoPool(code))] > 0;
}

/// A destroyed gun silences every group of a vehicle without a main weapon, having nothing else to hit.
bool silencedWithoutMainWeapon(const Vehicle& v, const VehicleType& row) {
    return v.gunDestroyed != 0 && row.mainWeapon == kNoWeapon;
}

// An unknown code gives range 0, at which beyondOnThePlan turns down every unit.
float rangeOf(int32_t code) {
    const SmallArmsType* arms = smallArmsType(code);
    return arms != nullptr ? static_cast<float>(arms->maximumRange) : 0.0f;
}

/// The arguments of one group's search and its best candidate, for the length of the search.
struct MachineGunSearch {
    Vehicle* vehicle = nullptr;
    float heading = 0.0f;
    float halfArc = 0.0f;
    float range = 0.0f;
    Unit* preferred = nullptr;
    bool bowGun = false;
    bool atAircraft = false;
    bool flame = false;
    float ownHeight = 0.0f;  ///< the vehicle's centre height, the same for every candidate
    Unit* best = nullptr;
    // Starts below zero so that a candidate scoring 0 can still be chosen.
    float bestScore = -1.0f;
};

/// Out of range on the ground plan is out of range in space too: the cheap test spares the heights.
bool beyondOnThePlan(const Vehicle& v, const Unit& u, float range) {
    const float dx = u.x - v.x;
    const float dy = u.y - v.y;
    return dx * dx + dy * dy >= range * range;
}

/// Whether the candidate lies within the group's arc. A group sweeping the whole circle has every bearing
/// worked out from finite numbers within it, and needs none.
bool withinArc(const MachineGunSearch& s, const Unit& u) {
    const Vehicle& v = *s.vehicle;
    // The flexible group's 181 degrees takes this short cut unless the gun faces forward only;
    // non-finite input still goes to the full test.
    if (s.halfArc >= 180.0f && std::isfinite(s.heading) && std::isfinite(u.x - v.x) &&
        std::isfinite(u.y - v.y)) {
        return true;
    }
    return v.isWithinArc(s.heading, s.halfArc, u.x, u.y);
}

// The tests run from cheap to costly: flags first, then plan distance and arc, then the line of
// fire, and last the scan for friends around the target. The distance test is written as a negated
// "less than" so that a distance that is not a number is turned down too.
bool skipsCandidate(const MachineGunSearch& s, Unit& u) {
    Vehicle& v = *s.vehicle;
    return &u == &v || (s.preferred != nullptr && &u != s.preferred) || u.sideByte == v.sideByte ||
           u.active == 0 || !u.isSpotted() || (u.category == kCategoryAircraft && !s.atAircraft) ||
           u.category == kCategoryFortification || u.hasSurrendered() || u.isRiding(1) ||
           beyondOnThePlan(v, u, s.range) || !withinArc(s, u) || !(v.distanceTo(u, s.ownHeight) < s.range) ||
           !v.canFireAtUnit(u) || (s.bowGun && v.isHullDownTo(u)) ||
           (s.flame && anyUnitWithin(u.x, u.y, v.sideNumber(), kFriendlyFlameRadius, &v));
}

void considerMachineGunTarget(MachineGunSearch& s, Unit& u) {
    if (skipsCandidate(s, u)) {
        return;
    }
    const float score = s.vehicle->scoreTarget(u, kNoMainGunRound);
    // Strictly greater, so of two equal scores the unit visited first stays.
    if (score > s.bestScore) {
        s.bestScore = score;
        s.best = &u;
    }
}

}  // namespace

bool Vehicle::bowMachineGunReady() const {
    const VehicleType* row = type();
    // A single casualty or being dug in silences the bow gun, whatever its pool holds.
    return row != nullptr && row->bowMg != kNoSmallArms && casualties == 0 && dugIn == 0 &&
           poolHolds(*this, row->bowMg) && !silencedWithoutMainWeapon(*this, *row);
}

// All the coaxial guns fire or none do. With forFire the passing obstacles count as well, a busy
// main gun or a stunned gun crew; without it only lasting ones do, so a vehicle is not judged
// unarmed for a moment's delay.
int32_t Vehicle::coaxialMachineGunsReady(bool forFire) const {
    const VehicleType* row = type();
    if (row == nullptr || row->coaxialMg == kNoSmallArms) {
        return 0;
    }
    if (forFire) {
        const bool mainGunBusy = (target != nullptr || areaFire != 0) && mainGunEngaged != 0 &&
                                 ammoInUse != kNoMainGunRound && row->coaxialWithMainGun == 0 &&
                                 row->mainWeapon != kNoWeapon;
        if (mainGunBusy || gunCrewStun != 0.0f) {
            return 0;
        }
    }
    // One casualty is bearable, a second is not, and two men must be left in any case.
    if (gunDestroyed != 0 || casualties > 1 || menLeft(row->crewCount) < 2 || !poolHolds(*this, row->coaxialMg)) {
        return 0;
    }
    return row->coaxialMgCount;
}

int32_t Vehicle::flexibleMachineGunsReady(bool forFire) const {
    const VehicleType* row = type();
    if (row == nullptr || row->flexibleMg == kNoSmallArms) {
        return 0;
    }
    if (forFire && buttonedUp != 0 && row->flexibleMgRemote == 0) {
        return 0;
    }
    if (!poolHolds(*this, row->flexibleMg) || silencedWithoutMainWeapon(*this, *row)) {
        return 0;
    }
    // Each casualty costs a gun, but a pool-two group bears the first one free: with 2 guns and 2
    // casualties it keeps 1, where any other group keeps 0.
    const int32_t lost = isPoolTwo(row->flexibleMg) ? std::max(0, casualties - 1) : casualties;
    return std::max(0, row->flexibleMgCount - lost);
}

bool Vehicle::hasMachineGunReady(bool forFire) const {
    return bowMachineGunReady() || coaxialMachineGunsReady(forFire) > 0 || flexibleMachineGunsReady(forFire) > 0;
}

bool Vehicle::hasUsableWeapon() {
    if (hasMachineGunReady(false)) {
        return true;
    }
    // Once the gun is destroyed the base class is not asked, so only the machine guns can make the
    // vehicle usable.
    return gunDestroyed == 0 && Unit::hasUsableWeapon();
}

// Call once per tick, since each call takes one tick off the timers. Against a fortification it
// returns before the loop, so the timers stand still as well.
void Vehicle::fireMachineGuns() {
    const VehicleType* row = type();
    if (row == nullptr || (target != nullptr && target->category == kCategoryFortification)) {
        return;
    }
    const bool moving = speed != 0.0f || (verticalLevel > 0.0f && verticalLevel < 1.0f) || turnRate != 0.0f;
    for (const Group group : {kBow, kCoaxial, kFlexible}) {
        float& timer = machineGunTimers[group];
        // The timer stops at exactly 0, which the next test relies on; a group whose last tick
        // runs out here may fire in the same call.
        timer = timer > kTickSeconds ? timer - kTickSeconds : 0.0f;
        if (timer != 0.0f) {
            continue;
        }
        int32_t n = 0;
        float look = heading;
        float halfArc = 0.0f;
        Unit* preferred = nullptr;
        switch (group) {
            case kBow:
                // Set before the search, which reads machineGunInUse to tell whether the gun is a
                // pool-two one.
                machineGunInUse = row->bowMg;
                machineGunInterval = isPoolTwo(row->bowMg) ? 7.0f : 11.0f;
                n = bowMachineGunReady() ? 1 : 0;
                halfArc = 22.5f;
                break;
            case kCoaxial:
                machineGunInUse = row->coaxialMg;
                machineGunInterval = 10.0f;
                n = coaxialMachineGunsReady(true);
                look = turretHeading();
                halfArc = 5.0f;
                // The coaxial gun follows the main gun's target and considers no other unit; with
                // no target, any unit within 5 degrees of the turret's bearing will do.
                preferred = target;
                break;
            case kFlexible:
                machineGunInUse = row->flexibleMg;
                machineGunInterval = buttonedUp != 0 ? 16.0f : 8.0f;
                n = flexibleMachineGunsReady(true);
                halfArc = (row->flags & kVehicleFlexibleMgForward) != 0 ? 40.0f : 181.0f;
                break;
        }
        const int32_t code = machineGunInUse;
        const bool burst = isPoolTwo(code) && n > 0 && !moving;
        if (isPoolTwo(code) && moving) {
            n = 0;
        }
        if (n <= 0) {
            // The timer stays at 0, so the group is asked again next tick and fires as soon as it
            // becomes ready.
            continue;
        }
        const SmallArmsType* arms = smallArmsType(code);
        const bool atAircraft = group == kFlexible && arms != nullptr && arms->antiAircraft != 0;
        secondaryWeaponsOnly = 1;
        Unit* found = nullptr;
        if (!findMachineGunTarget(look, halfArc, rangeOf(code), preferred, found, group == kBow, atAircraft)) {
            // A failed search costs a second's wait, so the walk over the units is not repeated
            // every tick.
            timer = kRetrySeconds;
            secondaryWeaponsOnly = 0;
            continue;
        }
        // A successful search without a unit means the area-fire point.
        const float d = found != nullptr ? distanceTo(*found) : distanceToPoint(areaX, areaY);
        uint8_t& pool = poolOf(*this, code);
        if (burst) {
            // Use grows with distance: with a random 0.5, 20 away gives 1.29 and takes 1, while
            // 100 away gives 4.07 and takes 4. At least 1 is taken, and a pool of 3 asked for 4
            // drops to 0 instead of wrapping round.
            const auto term = static_cast<float>(0.0003188 * d * d - 0.003397 * d + 0.7266);
            const auto k = static_cast<int32_t>(randomUnit() + term);
            pool = k < 1 ? static_cast<uint8_t>(pool - 1) : k >= pool ? 0 : static_cast<uint8_t>(pool - k);
        } else {
            // Each gun costs one, capped at what is left, so 2 guns on a pool of 1 leave 0 and not
            // 255.
            pool = static_cast<uint8_t>(pool - std::min<int32_t>(n, pool));
        }
        snapshotFlag = 1;
        Unit* savedTarget = target;
        const uint8_t savedAreaFire = areaFire;
        target = found;
        areaFire = found == nullptr ? 1 : 0;
        for (int32_t shot = 0; shot < n; ++shot) {
            fireAtTarget(kNoMainGunRound);
        }
        float interval = machineGunInterval * (randomUnit() * 0.4f + 0.8f);
        if (!burst && found != nullptr && d < kCloseFireRange) {
            // At 50 away the factor is 0.52, so 11 seconds become about 5.7. It bottoms out at
            // 0.35 near 15 and is almost 1 at 150, so the rate does not jump at the limit.
            interval *= std::clamp(0.00481f * d + 0.2778f, 0.35f, 1.0f);
        }
        machineGunInterval = interval;
        timer = interval;
        // Restored before the next group, because the coaxial case reads target as its preferred
        // unit.
        target = savedTarget;
        areaFire = savedAreaFire;
        if (target == nullptr && areaFire == 0 && !hasMainWeapon(0) && found != nullptr &&
            found->category != kCategoryAircraft) {
            // A vehicle with no target, area fire or main weapon keeps what its machine gun found,
            // aircraft excepted. A bow gun's find thus binds the coaxial group later in the same
            // tick.
            target = found;
            mainGunEngaged = 0;
        }
        secondaryWeaponsOnly = 0;
    }
    machineGunInUse = kNoSmallArms;
}

// Returns true with found null for the area-fire point, so callers must test the result and not
// the pointer.
bool Vehicle::findMachineGunTarget(float lookHeading, float halfArc, float range, Unit* preferred,
                                   Unit*& found, bool bowGun, bool atAircraft) {
    found = nullptr;
    // Area fire that was not ordered comes before any unit, provided the point is in arc, in range
    // and in the line of fire.
    if (areaFire != 0 && areaFireOrdered == 0 && isWithinArc(lookHeading, halfArc, areaX, areaY) &&
        distanceToPoint(areaX, areaY) <= range && hasLineOfFireToPoint(areaX, areaY)) {
        return true;
    }
    MachineGunSearch search;
    search.vehicle = this;
    search.heading = lookHeading;
    search.halfArc = halfArc;
    search.range = range;
    search.preferred = preferred;
    search.bowGun = bowGun;
    search.atAircraft = atAircraft;
    search.flame = isPoolTwo(machineGunInUse);
    search.ownHeight = centreHeight();
    // These four fields are put back after the walk, so whatever the scoring and firing tests do
    // to them does not outlast the search.
    Unit* savedTarget = target;
    const uint8_t savedAreaFire = areaFire;
    const uint8_t savedFlag = targetFlag;
    const uint8_t savedKeep = keepInactiveTarget;
    forEachUnit(unitServices(), [&](Unit& u) {
        considerMachineGunTarget(search, u);
        return false;
    });
    target = savedTarget;
    areaFire = savedAreaFire;
    targetFlag = savedFlag;
    keepInactiveTarget = savedKeep;
    found = search.best;
    return found != nullptr;
}

// Each pool gains a share of its full load up to a cap, both rounded down. At level 4 a load of 40
// adds 13 up to 20: 5 becomes 18 and 10 becomes 20.
void Vehicle::refitBetweenBattles() {
    struct Refill {
        double add;
        double cap;
    };
    static constexpr std::array<Refill, 6> kByLevel{
        {{1.0, 1.0}, {0.75, 1.0}, {0.6, 1.0}, {0.5, 0.75}, {0.33, 0.5}, {0.25, 0.33}}};
    Unit::refitBetweenBattles();
    const VehicleType* row = type();
    if (row == nullptr) {
        return;
    }
    // The level comes from an operation file: anything outside 0-5 counts as full supply.
    const int32_t level = unitServices().supplyLevel(sideNumber());
    const Refill refill = level >= 0 && level < 6 ? kByLevel[static_cast<size_t>(level)] : kByLevel[0];
    for (size_t p = machineGunAmmo.size(); p-- > 0;) {
        const double full = row->mgLoads[p];
        const auto cap = static_cast<int32_t>(refill.cap * full);
        const auto add = static_cast<int32_t>(refill.add * full);
        const int32_t now = machineGunAmmo[p];
        const int32_t filled = std::min(cap, now + add);
        // A pool already above the cap keeps its rounds; poor supply never takes any away.
        if (filled > now) {
            machineGunAmmo[p] = static_cast<uint8_t>(filled);
        }
    }
}

bool Vehicle::statusLines(int32_t& first, int32_t& firstColour, int32_t& second, int32_t& secondColour) {
    first = second = 0;
    firstColour = secondColour = kRed;
    if (active == 0) {
        first = abandoned != 0 ? kEliminatedText : kAbandonedText;
        return true;
    }
    // An inactive vehicle's text shows to both sides, but damage and ammunition only to the side
    // being viewed.
    if (sideNumber() != unitServices().viewingSide()) {
        return false;
    }
    // Being immobilized hides being bogged, as the first line holds one text. A pillbox is not
    // reported as immobilized.
    if (immobilized != 0 && !isPillbox()) {
        first = kImmobilizedText;
        firstColour = kYellow;
    } else if (bogged != 0) {
        first = kBoggedText;
        firstColour = kYellow;
    }
    const VehicleType* row = type();
    if (gunDestroyed != 0) {
        second = kGunDestroyedText;
    } else if (row != nullptr && row->mainWeapon != kNoWeapon) {
        // Only these four kinds count. The warning starts at a quarter, rounded down: of 50
        // rounds, 12 left warns and 13 does not. Zero is tested first because it would pass that
        // test too.
        const int32_t left = rounds[kAmmoHe] + rounds[kAmmoAp] + rounds[kAmmoTungsten] + rounds[kAmmoHollowCharge];
        if (left == 0) {
            second = kOutOfAmmoText;
        } else if (left <= row->mainGunRounds / 4) {
            second = kLowAmmoText;
            secondColour = kOrange;
        }
    }
    return first != 0 || second != 0;
}

void Vehicle::statusText() {
    int32_t first = 0;
    int32_t second = 0;
    int32_t firstColour = 0;
    int32_t secondColour = 0;
    Battlefield* map = unitServices().battlefield();
    if (map == nullptr || !statusLines(first, firstColour, second, secondColour)) {
        return;
    }
    PString63 firstLine;
    PString63 secondLine;
    // An id of 0 means no text, so that line is left unloaded and the other is still drawn.
    if (first != 0) {
        firstLine.loadResource(first);
    }
    if (second != 0) {
        secondLine.loadResource(second);
    }
    map->drawFloatingText(firstLine, firstColour, secondLine, secondColour, x, y, centreHeight());
}
