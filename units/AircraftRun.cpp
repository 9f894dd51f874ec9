// The aircraft's action phase: whether it comes, its pass over the battlefield, the choice of attack and
// target, the attack run with its bursts, and its leaving the map.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "units/Aircraft.h"
#include "units/BattleEvent.h"
#include "units/TargetSearch.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kTicksPerSecond = 40;
constexpr int32_t kFullyKnown = 4;
/// Ticks of a pass, counted from its start: the sound, the dive, the bursts and the earliest exit.
constexpr int32_t kSoundDelay = 400;
// Burst ticks count from passStartTick. At 2.8 m per tick, 505 ticks cover 1414 m of the 1863 m
// approach, so the first burst comes about 449 m short of the target point; the second, after 1638
// m, about 225 m short.
constexpr int32_t kFirstBurst = 505;
constexpr int32_t kSecondBurst = 585;
constexpr int32_t kEarliestExit = 880;
/// Ticks the target point leads a moving target by.
constexpr float kLeadTicks = 265.0f;
constexpr float kRunSpeed = 2.8f;  ///< metres per tick
/// The run starts this many ticks of flight plus 743 m before the target point.
constexpr float kApproachTicks = 400.0f;
constexpr float kApproachExtra = 743.0f;
constexpr int32_t kGroundingDamage = 250;
constexpr uint16_t kFlyBySound = 800;
constexpr int16_t kAircraftSoundCategory = 24;
constexpr float kFlyByHeight = -100.0f;
constexpr float kAttackSoundHeight = -500.0f;
constexpr int32_t kTargetVoice = 11;
constexpr int32_t kNationalityGerman = 0;
constexpr int32_t kNationalityAmerican = 1;
constexpr int32_t kNationalityFrench = 5;

/// The sound of an attack run by its kind.
uint16_t attackSound(int32_t kind) {
    switch (kind) {
        case kAttackBombs:
            return 803;
        case kAttackRockets:
            return 804;
        case kAttackCannon:
            return 802;
        default:
            return 801;
    }
}

struct Burst {
    int32_t shots;
    int32_t weapon;
    int32_t fireKind;
};

/// Shots, weapon row and fire kind of a burst by the attack kind.
Burst burstOf(int32_t kind) {
    switch (kind) {
        case kAttackBombs:
            return {2, 100, kWeaponGun};
        case kAttackRockets:
            return {4, 101, kWeaponRocketLauncher};
        case kAttackCannon:
            return {1, 102, kWeaponSalvoGun};
        default:
            return {1, kNoWeapon, kWeaponNone};
    }
}

// Decides two things about a run: whether a second burst follows the first, and whether `attack`
// uses 18 or 160 for its shots.
bool isStrafing(int32_t kind) {
    return kind == kAttackCannon || kind == kAttackMachineGuns;
}

bool isOffMap(const Unit& unit, const Battlefield& map) {
    // The upper edges are exclusive: a unit at exactly x = widthMetres already counts as off the
    // map, while one at x = 0 is still on it.
    return unit.x < 0.0f || unit.y < 0.0f || unit.x >= map.widthMetres || unit.y >= map.heightMetres;
}

}  // namespace

// Driven by tickCount: tick 0 settles the state for the phase, tick 1 draws the start of the pass,
// and later ticks either start the pass or fly the run. The tick that starts a pass does not move
// the aircraft; `flyAttackRun` takes over from the next one.
void Aircraft::combatUpdate() {
    const int32_t t = tickCount;
    if (t == 0) {
        startPhase();
        return;
    }
    if (t == 1) {
        // The draw gives 1 to 33 seconds, so a pass starts between tick 40 and tick 1320. That is
        // past tick 1, so the equality test below cannot miss it. kNoPass stands for the states
        // that do not fly.
        passStartTick = state == kAircraftArriving || state == kAircraftReady
                            ? (randomBelow(33) + 1) * kTicksPerSecond
                            : kNoPass;
        return;
    }
    if (state == kAircraftAttacking || state == kAircraftBrokenOff) {
        flyAttackRun();
    } else if ((state == kAircraftArriving || state == kAircraftReady) && t == passStartTick) {
        startPass();
    }
}

// Carries the state from one phase to the next. The first-turn check runs before the switch, so an
// aircraft it sets to kAircraftGone stays gone; the shared fields are reset whatever the state.
void Aircraft::startPhase() {
    constexpr int32_t kCancelChance = 10;
    constexpr int32_t kMostTurnsCounted = 40;
    UnitServices& services = unitServices();
    damageAtPhaseStart = damage;
    if (services.currentTurn() == 1) {
        // Drawn before light and weather are looked at, so the first turn uses up one random
        // number whatever the conditions.
        const bool cancelled = randomBelow(100) < kCancelChance;
        if (cancelled || services.lightCondition() != 0 || services.weather() != 0) {
            state = kAircraftGone;
        }
    }
    x = kAircraftWaitingX;
    spottedLevel = 0;
    snapshotFlag = 1;
    switch (state) {
        case kAircraftWaiting: {
            // The lower bound keeps the division below away from zero, and the upper bound keeps
            // the chance from sinking under 3 / 40 = 7.5 percent.
            const int32_t n = std::clamp(services.turnCount(), 1, kMostTurnsCounted);
            // With n up to 3 the quotient is at least 1, so the aircraft comes; n = 30 gives 10
            // percent. One comer in four may attack in this phase, the others are first heard
            // passing over.
            if (randomUnit() < 3.0f / static_cast<float>(n)) {
                state = randomBelow(4) == 0 ? kAircraftReady : kAircraftArriving;
            }
            break;
        }
        case kAircraftArriving:
            state = kAircraftReady;
            break;
        case kAircraftGone:
            break;
        default:
            state = kAircraftReady;
            // An aircraft that has attacked, left or stood ready gets another pass unless its
            // allowance is used up or its damage has reached 250.
            if (passesMade >= static_cast<int32_t>(passesAllowed) || damage >= kGroundingDamage) {
                state = kAircraftGone;
            }
            break;
    }
}

// Makes the fly-by sound first and rewrites it once an attack is certain, since the attack kind is
// known only after `beginAttackRun`. A null event costs only the sound; the pass goes on.
void Aircraft::startPass() {
    UnitServices& services = unitServices();
    BattleEvent* sound = services.scheduleEvent(kSoundDelay);
    if (sound != nullptr) {
        const Battlefield* map = services.battlefield();
        const float cx = map != nullptr ? 0.5f * map->widthMetres : 0.0f;
        const float cy = map != nullptr ? 0.5f * map->heightMetres : 0.0f;
        sound->kind = kEventSound;
        SoundRecord& record = sound->sound();
        record.soundNumber = kFlyBySound;
        record.category = kAircraftSoundCategory;
        record.looping = 0;
        record.unit = nullptr;
        record.points = {{{cx, cy, kFlyByHeight}, {cx, cy, kFlyByHeight}}};
        record.heard = {1, 1};
        record.level = 0.0f;
    }
    if (state == kAircraftArriving) {
        return;  // heard passing over
    }
    if (!beginAttackRun()) {
        state = kAircraftLeft;
        // With no target worth attacking the aircraft leaves at once, and the fruitless pass
        // counts against its allowance only half the time.
        if (randomBelow(2) == 0) {
            ++passesMade;
        }
        return;
    }
    state = kAircraftAttacking;
    spottedLevel = kFullyKnown;
    if (sound != nullptr) {
        SoundRecord& record = sound->sound();
        for (auto& point : record.points) {
            point[2] = kAttackSoundHeight;
        }
        // The sound now belongs to the aircraft instead of the map's centre, and both sides'
        // points take the lower attack height.
        record.unit = this;
        record.soundNumber = attackSound(attackKind);
    }
    snapshotFlag = 1;
    delayAntiAircraftRetarget();
}

void Aircraft::delayAntiAircraftRetarget() {
    UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* unit = services.unitAt(i);
        if (unit == nullptr || !mainWeaponFiresAtAircraft(*unit)) {
            continue;
        }
        // Each weapon gets its own draw: one of 1.0 gives (5 + 1) x 40 = 240 ticks.
        const auto raised =
            static_cast<int16_t>((5.0f + randomScaled(2.0f)) * static_cast<float>(kTicksPerSecond));
        // The larger value wins, so a weapon already waiting longer is not made to look for a
        // target sooner.
        unit->retargetCounter = std::max(unit->retargetCounter, raised);
    }
}

// Places the aircraft on a random bearing so that a straight flight along its heading crosses the
// target point. When no target is found, position, heading and speed stay untouched.
bool Aircraft::beginAttackRun() {
    float tx = 0.0f;
    float ty = 0.0f;
    if (!chooseAttack(tx, ty)) {
        return false;
    }
    heading = randomScaled(360.0f);
    speed = kRunSpeed;
    // 400 x 2.8 + 743 = 1863 m. With heading 0 the reverse bearing is 180 degrees, so the aircraft
    // starts at tx - 1863, ty.
    const float d = kApproachTicks * speed + kApproachExtra;
    const double back = (static_cast<double>(heading) + 180.0) * kRadiansPerDegree;
    x = static_cast<float>(tx + d * std::cos(back));
    y = static_cast<float>(ty + d * std::sin(back));
    return true;
}

// Picks guns when no ordnance is left, otherwise bombs or rockets by nationality. The German
// aircraft carries bombs only; the others draw between the two.
void Aircraft::chooseAttackKind() {
    const bool loaded = ordnance > 0;
    switch (nationality()) {
        case kNationalityGerman:
            attackKind = loaded ? kAttackBombs : kAttackCannon;
            break;
        case kNationalityAmerican:
        case kNationalityFrench:
            attackKind = !loaded ? kAttackMachineGuns : randomBelow(100) < 45 ? kAttackRockets : kAttackBombs;
            break;
        default:
            attackKind = !loaded ? kAttackCannon : randomBelow(100) < 60 ? kAttackRockets : kAttackBombs;
            break;
    }
    if (attackKind == kAttackBombs && ordnance > 1) {
        // `chooseAttack` takes this last one off when it finds a target, so the next run finds 0
        // and chooses guns.
        ordnance = 1;  // the bombs are dropped in one run
    }
}

// Scores each unit for the chosen attack kind and keeps the best above a random threshold. On
// success it sets `target`, spends one ordnance and returns the led point through tx and ty.
bool Aircraft::chooseAttack(float& tx, float& ty) {
    constexpr float kFriendlyFireChance = 0.15f;
    constexpr float kOwnVehicleFactor = 0.25f;
    constexpr float kSameTargetFactor = 1.5f;
    // A kind once chosen holds for later runs while ordnance remains; an empty load forces a new
    // choice.
    if (ordnance == 0 || attackKind == kAttackNotChosen) {
        chooseAttackKind();
    }
    // Damage makes the pilot more demanding: 240 points add 240 x 15 / 1200 = 3 to the score a
    // target must beat.
    const float threshold = randomScaled(20.0f) + 0.1f + static_cast<float>(damage) * 15.0f / 1200.0f;
    // Rolled once for the whole search, so either all units of the own side are candidates or none
    // is.
    const bool friendlyFire = randomUnit() < kFriendlyFireChance;
    UnitServices& services = unitServices();
    Unit* best = nullptr;
    float bestScore = threshold;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* unit = services.unitAt(i);
        const bool own = unit != nullptr && unit->sideByte == sideByte;
        if (unit == nullptr || (own && !friendlyFire)) {
            continue;
        }
        float score = unit->targetValueFor(attackKind);
        if (own && unit->category == kCategoryVehicle) {
            score *= kOwnVehicleFactor;
        }
        if (unit == target && unit->active != 0) {
            score *= kSameTargetFactor;
        }
        // The strict comparison leaves a tie with the unit that comes first in the list.
        if (score > bestScore) {
            bestScore = score;
            best = unit;
        }
    }
    // Written on failure too, so no earlier target survives a fruitless search.
    target = best;
    if (best == nullptr) {
        return false;
    }
    const double h = static_cast<double>(best->heading) * kRadiansPerDegree;
    // A target moving at 0.1 m per tick is led by 26.5 m along its heading; a standing one is
    // aimed at directly.
    tx = static_cast<float>(best->x + kLeadTicks * best->speed * std::cos(h));
    ty = static_cast<float>(best->y + kLeadTicks * best->speed * std::sin(h));
    ordnance = static_cast<int8_t>(std::max(0, ordnance - 1));
    const bool exposed = best->category == kCategoryInfantry ||
                         (best->category == kCategoryVehicle && static_cast<Vehicle*>(best)->buttonedUp == 0);
    if (exposed) {
        best->shout(kTargetVoice, 75, 2.0f, 5.0f);
    }
    return true;
}

// Moves first, so a burst is fired from this tick's position. The equality tests make each burst,
// and the count of the pass, happen once.
void Aircraft::flyAttackRun() {
    const int32_t t = tickCount;
    const int32_t s = passStartTick;
    movementStep();
    if (t == s + kFirstBurst) {
        // A pass broken off before the burst still uses up the allowance, though it does not fire.
        ++passesMade;
        if (state == kAircraftAttacking) {
            attack();
        }
    }
    if (t == s + kSecondBurst && state == kAircraftAttacking && isStrafing(attackKind)) {
        attack();
    }
    const Battlefield* map = unitServices().battlefield();
    // The start point may itself lie off the map, 1863 m behind the target point, so the edges are
    // not tested before tick 880 of the pass.
    if (t >= s + kEarliestExit && map != nullptr && isOffMap(*this, *map)) {
        state = kAircraftLeft;
        x = kAircraftWaitingX;
        speed = 0.0f;
        spottedLevel = 0;
        releaseAsTarget(false, false, true);
        target = nullptr;
        snapshotFlag = 1;
    }
}

void Aircraft::attack() {
    if (target == nullptr) {
        return;
    }
    // Also scales the last argument of `recordShot`: 110 x 18 = 1980 for guns, 110 x 160 = 17600
    // for bombs and rockets.
    const int32_t f = isStrafing(attackKind) ? 18 : 160;
    const Burst burst = burstOf(attackKind);
    UnitServices& services = unitServices();
    const int32_t now = mapBattleServices().battleTime();
    for (int32_t shot = 0; shot < burst.shots; ++shot) {
        BattleEvent* event = recordShot(burst.fireKind, burst.weapon, f, 0, 110.0f * static_cast<float>(f));
        // Only the cannon against an armoured target takes the armour path; the other attacks are
        // fired at the target's present position, not at the led point.
        if (attackKind == kAttackCannon && target->isArmored(0)) {
            fireAtArmor(event, burst.fireKind, burst.weapon, 1, f, f);
        } else {
            fireShot(event, burst.fireKind, burst.weapon, 2.0f, 0, f, f, target->x, target->y,
                     target->centreHeight());
        }
        // The shots of a burst carry successive times.
        services.setBattleTime(now + shot + 1);
    }
    // Four rockets go out at now to now + 3, and the clock must then return to now, or the units
    // updated afterwards would act at a later time.
    services.setBattleTime(now);
}
