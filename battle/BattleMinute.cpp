/*
 * Computes a whole action phase ahead of its showing and leaves a time-sorted event log for the
 * playback to read. computeActionPhase takes the replay snapshot first, has computeMinute do the
 * work if asked, and then puts the shell into playback. In each tick due shells land before the
 * units act; afterwards the clock runs on past the last tick so that shells still in the air can
 * come down. battleTime is the clock these steps share, and the log may be sorted only after the
 * last event has been added.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "battle/BattleShell.h"
#include "map/Battlefield.h"
#include "map/ComputationObserver.h"
#include "map/Structure.h"
#include "units/EscapeCandidate.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/WeaponPerformance.h"

namespace {

/// The periodic steps of a tick fall on the last tick of their periods.
constexpr int32_t kCommandLinkPeriod = 160;
/// Metres a shot's aim lies above or below its muzzle at most, beyond the map's own breadth.
constexpr float kHighestShotMetres = 200.0f;
constexpr int32_t kCraterRevealPeriod = 240;
constexpr int32_t kSecondPeriod = 40;
constexpr int32_t kPeriodOffset = 39;
/// Activity below which a minute counts as quiet: for the side played here and in a two-player game,
/// and for the computer's side.
constexpr int32_t kQuietPlayerActivity = 7500;
// The computer's higher limit lets its turn count as quiet at an activity, such as 8000, that is
// too high for a player's.
constexpr int32_t kQuietComputerActivity = 10000;

// True at tick 39 and once per period after that: a period of 40 matches at 39, 79 and 119, one of
// 160 at 39, 199 and 359. A period below 40 would never match, as the remainder could not reach
// 39.
bool onPeriod(int32_t t, int32_t period) {
    return t % period == kPeriodOffset;
}


}  // namespace

namespace {

/// The progress bar's value at tick t.
int32_t progressAt(int32_t t, int32_t length) {
    // Adding 1.5 before the cut rounds to the nearest step and adds one, so the bar runs from 1 to
    // length + 1. With a length of 100 the start gives 1, the halfway point 51 and the end 101.
    // Later ticks are held at the end value.
    return static_cast<int32_t>(static_cast<float>(std::min(t, kLastPhaseTick)) * static_cast<float>(length) /
                                    static_cast<float>(kLastPhaseTick) +
                                1.5f);
}

}  // namespace

// With run false nothing is computed: the log already there is started by showMinute and paused at
// once.
void Battle::computeActionPhase(bool run) {
    {
        const ObservedMinuteStep strengths(MinuteStep::kStrengths);
        updateSideStrengths();
    }
    ObservedMinuteStep start(MinuteStep::kStart);
    scheduleFireSounds(run);
    if (battlefield != nullptr) {
        // startPlayback restores this snapshot each time the replay starts, so it must be taken
        // before the minute changes the map.
        battlefield->takeReplaySnapshot();
        battlefield->freeVisibilityCache();
    }
    if (run) {
        computeMinute(start);
    }
    battleShell().setOrderMode(kOrderPlayback);
    playbackState = kReplayPlay;
    computingPhase = 0;
    BattleScreenHost& host = battleScreenHost();
    host.showPlayPanel(false);
    host.showReplayPanel(true);
    host.showBattleClock(0);
    if (!run) {
        showMinute(false);
    }
}

void Battle::computeMinute(ObservedMinuteStep& start) {
    computingPhase = 1;
    activityCount = {};
    // Nothing is selected while the minute is computed; the selection is put back once the ticks
    // are done.
    Unit* remembered = selectedUnit;
    selectUnit(nullptr);
    if (battlefield != nullptr) {
        battlefield->scene.sceneState = kSceneHidden;
    }
    BattleShell& shell = battleShell();
    shell.showCursor(false);
    progressValue = progressAt(0, progressLength);
    battleScreenHost().setProgressValue(progressValue);
    battleScreenHost().showProgressBar(true);
    shell.redraw();

    // The units prepare on tick -1, ahead of the first real tick. dispatchPrePhaseEvents later
    // sends out what was logged there.
    battleTime = -1;
    if (battlefield != nullptr) {
        battlefield->makeVisibilityCache();
        battlefield->reserveForMinute();
    }
    noteShortLists();
    reserveKillTallies();
    prepareShellFlights();
    // A vehicle's escape grows a tree forward and one backward.
    EscapeCandidate::stockFreed(2 * EscapeCandidate::kMostInATree);
    forEachUnit([](Unit& unit) { unit.beginActionPhase(); });
    showProgress(0);
    start.end();

    {
        const ObservedMinuteStep ticks(MinuteStep::kTicks);
        for (int32_t t = 0; t <= kLastPhaseTick; ++t) {
            battleTime = t;
            landShells(t);
            runTick(t);
        }
    }
    {
        const ObservedMinuteStep drain(MinuteStep::kDrain);
        drainShells();
    }
    {
        const ObservedMinuteStep end(MinuteStep::kEnd);
        // The drain stops at its limit even with shells in flight, so any left over are dropped
        // here.
        projectiles.clear();
        forEachUnit([](Unit& unit) { unit.forceScheduledAction(); });
        recordStructureDamage();
    }
    {
        const ObservedMinuteStep thinning(MinuteStep::kThinning);
        thinSoundEvents();
    }
    selectUnit(remembered);
    {
        const ObservedMinuteStep sort(MinuteStep::kSort);
        // dispatchDueEvents stops at the first event later than the current tick, so an unsorted
        // log would hold back events that are due.
        sortEvents();
    }
    // The clock is left one tick past the last event found.
    battleTime = lastEventTime(true) + 1;
    recordSmokeRemaining();
    battleScreenHost().showProgressBar(false);
    if (battlefield != nullptr) {
        battlefield->scene.sceneState = kSceneFull;
    }
    shell.showCursor(true);
    countQuietTurns();
}

// Counts the different vehicle types present, plus one for the unidentified, as the most entries a
// unit's tally needs. Three vehicles of type 4 and one of type 7 make 3.
void Battle::reserveKillTallies() {
    std::vector<uint8_t> present(static_cast<size_t>(std::max(vehicleTypeCount(), 0)), 0);
    int32_t types = 1;  // the vehicle not identified
    forEachUnit([&](Unit& unit) {
        const auto type = static_cast<size_t>(unit.typeIndex);
        if (unit.category == kCategoryVehicle && unit.typeIndex >= 0 && type < present.size() &&
            present[type] == 0) {
            present[type] = 1;
            ++types;
        }
    });
    forEachUnit([&](Unit& unit) { unit.kills.reserve(types); });
}

void Battle::prepareShellFlights() {
    if (battlefield == nullptr) {
        return;
    }
    // No shot on the map flies farther than its diagonal, from the ground below to the heights above.
    const float across = std::hypot(battlefield->widthMetres, battlefield->heightMetres) + kHighestShotMetres;
    // A map of 1200 by 900 metres has a diagonal of 1500, so flights are prepared for 1700 metres.
    forEachUnit([&](Unit& unit) {
        if (unit.category == kCategoryVehicle) {
            if (const VehicleType* type = vehicleType(unit.typeIndex)) {
                ::prepareShellFlights(type->mainWeapon, across);
            }
        } else if (unit.category == kCategoryInfantry) {
            if (const InfantryType* type = infantryType(unit.typeIndex)) {
                ::prepareShellFlights(type->mainWeapon, across);
            }
        }
    });
    // Small arms against armour are priced by the flight of a rifle or a heavy bullet.
    for (const int32_t bullet : {kRifleBulletRow, kHeavyBulletRow}) {
        ::prepareShellFlights(bullet, across);
    }
}

void Battle::landShells(int32_t t) {
    const ObservedMinuteStep impacts(MinuteStep::kImpacts);
    landDueProjectiles(t);
}

void Battle::runTick(int32_t t) {
    // Projectiles and units waiting to join are merged before the units act, so this tick already
    // counts them.
    mergePendingProjectiles();
    mergeNewUnits();
    forEachUnit([](Unit& unit) { unit.tick(); });
    if (onPeriod(t, kCommandLinkPeriod)) {
        updateCommandLinks();
    }
    if (onPeriod(t, kCraterRevealPeriod) && battlefield != nullptr) {
        battlefield->revealGroundMarks();
    }
    if (onPeriod(t, kSecondPeriod)) {
        countDownSmoke();
        showProgress(t);
    }
}

void Battle::drainShells() {
    // The units are told once that the phase has ended, and then again after each further tick of
    // landings, with true marking those later calls.
    battleTime = kLastPhaseTick + 1;
    forEachUnit([](Unit& unit) { unit.endActionPhase(false); });
    // Refresh markers made now wait in the pending list for the next minute.
    for (++battleTime; !projectiles.empty() && battleTime < kDrainLimit; ++battleTime) {
        landDueProjectiles(battleTime);
        mergeNewUnits();
        forEachUnit([](Unit& unit) { unit.endActionPhase(true); });
    }
}

void Battle::recordStructureDamage() {
    if (battlefield == nullptr || !battlefield->live.structures) {
        return;
    }
    battlefield->live.structures->forEach([this](Streamable* item) {
        const auto& structure = *static_cast<const Structure*>(item);
        BattleEvent& event = scheduleEvent(0);
        event.kind = kEventStructureDamage;
        // The half tile puts the event at the centre of the structure's tile: tile 3 gives 3.5
        // tile widths.
        event.x = (static_cast<float>(structure.tileX) + 0.5f) * kTileMetres;
        event.y = (static_cast<float>(structure.tileY) + 0.5f) * kTileMetres;
        event.structureDamage().damage = structure.damage;
    });
}

void Battle::countQuietTurns() {
    const BattleShell& shell = battleShell();
    for (int32_t side = 0; side < 2; ++side) {
        const bool player = side == shell.sidePlayed() || shell.gameType() == kTwoPlayerGame;
        const int32_t threshold = player ? kQuietPlayerActivity : kQuietComputerActivity;
        int16_t& quiet = quietTurns[static_cast<size_t>(side)];
        // This counts quiet turns in a row. For a player an activity of 7499 adds one, while 7500
        // sets the count back to 0.
        quiet = activityCount[static_cast<size_t>(side)] < threshold ? static_cast<int16_t>(quiet + 1) : int16_t{0};
    }
}

void Battle::showProgress(int32_t t) {
    const int32_t value = progressAt(t, progressLength);
    // Redrawing is skipped while the rounded value stays the same, as it can from one second to
    // the next on a short bar.
    if (value != progressValue) {
        progressValue = value;
        battleScreenHost().setProgressValue(value);
        battleShell().redraw();
    }
}
