/*
 * Answers what the units and the map ask about a running battle, passing nearly every question on
 * to the Battle held by reference, and some to the operation, the game shell, the scenario editor
 * or the battle screen host. The state it keeps of its own is a copy of the unit list and a table
 * of indices sorted by address, which const queries refresh through syncUnitTable before they read
 * it. Indices handed in and out are places in the battle's live unit list, so an insertion puts
 * those behind it out of date.
 */
#include "battle/BattleUnitServices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

/// The map's line-of-sight walk takes one sample every 2 m.
constexpr float kSightSampleMetres = 2.0f;

}  // namespace

// Copies nothing yet: the unit table is filled by the first query that needs it. The battle is
// held by reference and must outlive this object.
BattleUnitServices::BattleUnitServices(Battle& battle) : battle_(battle) {}

// --- The battle and its settings ---------------------------------------------------------------------

Battlefield* BattleUnitServices::operationMap() const {
    const Operation* operation = Operation::instance();
    return operation != nullptr ? operation->battlefield : nullptr;
}

// Lends the address of the operation's own list, so the pointer is good for as long as the
// operation lives; null without one.
const PointerList* BattleUnitServices::operationUnits() const {
    const Operation* operation = Operation::instance();
    return operation != nullptr ? &operation->units : nullptr;
}

// True by construction, since this object cannot be made without a battle.
bool BattleUnitServices::battleExists() const {
    return true;
}

Battlefield* BattleUnitServices::battlefield() const {
    return battle_.battlefield;
}

int32_t BattleUnitServices::unitCount() const {
    return battle_.units.count();
}

Unit* BattleUnitServices::unitAt(int32_t index) const {
    return battle_.units.get<Unit>(index);
}

void BattleUnitServices::syncUnitTable(bool force) const {
    const PointerList& units = battle_.units;
    const auto count = static_cast<size_t>(units.count());
    // A cheap test of size, first and last unit. The size is compared first and an empty list
    // settled next, so front() and back() are not reached on an empty copy. A list A, B, C turned
    // into A, D, C passes as the same.
    const bool same = unitCopy_.size() == count &&
                      (count == 0 || (unitCopy_.front() == units.get<Unit>(0) &&
                                      unitCopy_.back() == units.get<Unit>(static_cast<int32_t>(count) - 1)));
    if (same && !force) {
        return;
    }
    // Both tables are emptied and refilled together, so that they describe the same state of the
    // list.
    unitCopy_.clear();
    unitIndex_.clear();
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit* unit = units.get<Unit>(i);
        unitCopy_.push_back(unit);
        // The address stored is that of the MapUnit part, the type indexOfUnit is asked with; a
        // Unit's own address may differ from it.
        unitIndex_.emplace_back(static_cast<const MapUnit*>(unit), i);
    }
    // std::less orders pointers to unrelated objects reliably, which a plain < does not promise.
    // The search in indexOfUnit has to use the same order.
    std::sort(unitIndex_.begin(), unitIndex_.end(),
              [](const auto& a, const auto& b) { return std::less<const MapUnit*>()(a.first, b.first); });
}

// Searches the sorted table first and checks its answer against the live list; if that fails, it
// walks the list. A unit that is not in the list therefore costs a full walk on each call and
// gives -1.
int32_t BattleUnitServices::indexOfUnit(const MapUnit* unit) const {
    syncUnitTable(false);
    const auto found = std::lower_bound(unitIndex_.begin(), unitIndex_.end(), unit,
                                        [](const auto& entry, const MapUnit* key) { return std::less<const MapUnit*>()(entry.first, key); });
    // The table may be stale in its middle, so the stored place counts only if the live list still
    // holds the unit there. After the sync both have the same length, which keeps the stored index
    // in range.
    if (found != unitIndex_.end() && found->first == unit &&
        static_cast<const MapUnit*>(battle_.units.get<Unit>(found->second)) == unit) {
        return found->second;
    }
    // Not in the table, or the list changed between its ends: the list itself answers, and a unit found in
    // it has the table made again.
    for (int32_t i = 0; i < battle_.units.count(); ++i) {
        if (static_cast<const MapUnit*>(battle_.units.get<Unit>(i)) == unit) {
            // Forced, because the quick test has just taken the stale table for a good one and
            // would do so again.
            syncUnitTable(true);
            return i;
        }
    }
    return -1;
}

// An emptied copy no longer matches the count of a list that has units, so the next query rebuilds
// it.
void BattleUnitServices::forgetUnitTable() {
    unitCopy_.clear();
    unitIndex_.clear();
}

// The pointer leads into the copy, in list order. Any later rebuild, including one set off by
// indexOfUnit, may move or change that storage, so fetch it again after the list changes.
Unit* const* BattleUnitServices::unitArray() const {
    syncUnitTable(false);
    return unitCopy_.data();
}

int32_t BattleUnitServices::date() const {
    return battle_.date;
}

// Reads the same field as date(), so the two answers cannot differ here.
int32_t BattleUnitServices::battleDate() const {
    return battle_.date;
}

int32_t BattleUnitServices::groundCondition() const {
    return battle_.groundCondition;
}

int32_t BattleUnitServices::attackingSide() const {
    return battle_.attacker;
}

int32_t BattleUnitServices::computerExperienceBonus() const {
    return battle_.computerExperienceBonus;
}

int32_t BattleUnitServices::weather() const {
    return battle_.weather;
}

int32_t BattleUnitServices::season() const {
    return battle_.season;
}

int32_t BattleUnitServices::lightCondition() const {
    return battle_.timeOfDay;
}

float BattleUnitServices::visibilityLimit() const {
    return battle_.visibilityDistance;
}

float BattleUnitServices::sightFactorPerStep() const {
    // The factor holds for one metre, and raising it to the sample length gives the factor for one
    // sample: 0.99 a metre becomes 0.9801 for 2 m. The constant has to follow the spacing of the
    // map's walk, or sight would fade at the wrong rate.
    return std::pow(battle_.visibilityFactor, kSightSampleMetres);
}

bool BattleUnitServices::inSetupPhase() const {
    return battle_.setupPhase != 0;
}

bool BattleUnitServices::computingActionPhase() const {
    return battle_.computingPhase != 0;
}

bool BattleUnitServices::evasionProbe() const {
    return battle_.evasionProbe != 0;
}

bool BattleUnitServices::lookAhead() const {
    return false;  // the vehicles raise no look-ahead through the battle yet
}

bool BattleUnitServices::battleIsOver() const {
    return battle_.isOver();
}

int32_t BattleUnitServices::turnCount() const {
    return battle_.turnCount;
}

int32_t BattleUnitServices::currentTurn() const {
    return battle_.turn;
}

bool BattleUnitServices::diggingInAllowed() const {
    return battle_.vehiclesMayDigIn != 0;
}

bool BattleUnitServices::laterOperationBattle() const {
    const Operation* operation = Operation::instance();
    // False without an operation and while the battle number is 1 or less; true from 2 on.
    return operation != nullptr && operation->currentBattle > 1;
}

int32_t BattleUnitServices::edgeOwner(int32_t edge) const {
    // The mask brings any number into 0 to 3, so 4 reads edge 0 and -1 reads edge 3, and the index
    // stays inside the array.
    return battle_.edgeOwner[static_cast<size_t>(edge & 3)];
}

float BattleUnitServices::moraleFactor(int32_t side) const {
    (void)side;
    return 1.0f;
}

int32_t BattleUnitServices::moraleSetting(int32_t side) const {
    (void)side;
    return 0;
}

// --- Stored references and reinforcement groups ------------------------------------------------------

Unit* BattleUnitServices::unitById(int32_t id) const {
    return battle_.unitById(id);
}

int32_t BattleUnitServices::reinforcementGroupCount(int32_t side) const {
    // Any side but 0 and 1 has no groups, which also keeps the index within the array.
    return side == 0 || side == 1 ? battle_.reinforcements[static_cast<size_t>(side)].count() : 0;
}

// A group the battle has no list for counts as empty. reinforcementUnitAt gives null in the same
// case, but passes its index on to the list unchecked.
int32_t BattleUnitServices::reinforcementGroupSize(int32_t side, int32_t group) const {
    const PointerList* units = battle_.groupUnits(side, group);
    return units != nullptr ? units->count() : 0;
}

Unit* BattleUnitServices::reinforcementUnitAt(int32_t side, int32_t group, int32_t index) const {
    const PointerList* units = battle_.groupUnits(side, group);
    return units != nullptr ? units->get<Unit>(index) : nullptr;
}

int32_t BattleUnitServices::currentTick() const {
    return battle_.currentTick;
}

// --- Victory flags: until the flags' own answers land -------------------------------------------------

bool BattleUnitServices::victoryFlagsToPlace() const {
    return false;
}

// --- The game shell's side, game and options ----------------------------------------------------------

int32_t BattleUnitServices::gameMode() const {
    return battleShell().gameType();
}

int32_t BattleUnitServices::sidePlayed() const {
    return battleShell().sidePlayed();
}

int32_t BattleUnitServices::viewingSide() const {
    // Zero is a side, so the sign tells whether an override is set: a negative value means none,
    // and the played side answers.
    if (battle_.viewingSideOverride >= 0) {
        return battle_.viewingSideOverride;
    }
    return battle_.playedSide();
}

int32_t BattleUnitServices::fogOfWarOption() const {
    return battleShell().fogOfWarOption();
}

bool BattleUnitServices::fogOfWar() const {
    return battleShell().fogOfWarOption() != 0;
}

// The editor counts as open for as long as its instance exists.
bool BattleUnitServices::editorOpen() const {
    return ScenarioEditor::instance() != nullptr;
}

int32_t BattleUnitServices::orderMode() const {
    return battleShell().orderMode();
}

// --- Selection and the battle screen: the screen's requests go to the installed battle screen ----------

Unit* BattleUnitServices::selectedUnit() const {
    return battle_.selectedUnit;
}

void BattleUnitServices::selectUnit(Unit* unit) {
    battle_.selectUnit(unit);
}

bool BattleUnitServices::multiSelection() const {
    return battle_.multiSelection != 0;
}

int32_t BattleUnitServices::selectedWaypoint() const {
    return battle_.selectionIndex;
}

void BattleUnitServices::setSelectedWaypoint(int32_t index) {
    battle_.selectionIndex = index;
}

void BattleUnitServices::requestRedraw() {
    battleScreenHost().requestRedraw();
}

void BattleUnitServices::askFloor(Unit& unit) {
    battleScreenHost().askFloor(unit);
}

void BattleUnitServices::askMainGunUse(Unit& vehicle) {
    battleScreenHost().askMainGunUse(vehicle);
}

void BattleUnitServices::refreshUnitPanel() {
    battleScreenHost().refreshUnitPanel();
}

// Unlike its neighbours, this request goes to the battle and not to the screen.
void BattleUnitServices::refreshCommandLinks() {
    battle_.updateCommandLinks();
}

void BattleUnitServices::beep() {
    battleScreenHost().beep();
}

void BattleUnitServices::setBattleAside(bool aside) {
    (void)aside;  // no operation is played yet, so there is nothing to set aside for
}

// --- The minute: events, new units, activity ----------------------------------------------------------

int32_t BattleUnitServices::battleTime() const {
    return battle_.battleTime;
}

BattleEvent* BattleUnitServices::scheduleEvent(int32_t delay) {
    // The address of a reference, so the caller needs no null check; the event belongs to the
    // battle.
    return &battle_.scheduleEvent(delay);
}

void BattleUnitServices::setBattleTime(int32_t time) {
    battle_.battleTime = time;
}

void BattleUnitServices::recordEvent(const MapEvent& event) {
    // The right side is evaluated before the left, so the event is converted before the new entry
    // is appended and then overwritten whole.
    battle_.appendEvent() = battleEventOf(event);
}

bool BattleUnitServices::addPendingUnit(Unit* unit) {
    battle_.addNewUnit(unit);
    return true;
}

void BattleUnitServices::addFireActivity(int32_t side, int32_t amount) {
    // Adds to the running sum of the side. The mask keeps the index at 0 or 1, so side 2 would
    // count for side 0.
    battle_.activityCount[static_cast<size_t>(side & 1)] += amount;
}

// --- What the map asks of the units --------------------------------------------------------------------

MapUnitView BattleUnitServices::unitView(int32_t index) const {
    // The unit is dereferenced unchecked, so the index must be below unitCount(). The same holds
    // for the three methods that follow.
    return mapUnitViewOf(*battle_.units.get<Unit>(index));
}

bool BattleUnitServices::unitHasLineOfFireTo(int32_t index, float x, float y) const {
    return battle_.units.get<Unit>(index)->hasLineOfFireToPoint(x, y);
}

void BattleUnitServices::unitFallsWithBridge(int32_t index) {
    battle_.units.get<Unit>(index)->fallWithBridge();
}

void BattleUnitServices::unitCaughtInCollapse(int32_t index) {
    battle_.units.get<Unit>(index)->caughtInCollapse();
}

void BattleUnitServices::dropUpperFloorWaypoints(int32_t tileX, int32_t tileY) {
    for (int32_t i = 0; i < battle_.units.count(); ++i) {
        // Every unit is asked, and each drops its own waypoints in the tile.
        battle_.units.get<Unit>(i)->dropUpperFloorWaypointsIn(tileX, tileY);
    }
}

void BattleUnitServices::addCollapseDust(float x, float y, bool tall, int32_t startTick) {
    battle_.addDustCloud(x, y, tall, startTick);
}

void BattleUnitServices::forgetSoundsOf(const Unit* unit) {
    battle_.forgetSoundsOf(unit);
}

// --- Shells in flight, hits and blasts, mine fields, map edges -----------------------------------------

Projectile* BattleUnitServices::launchProjectile(Unit* target, int32_t delay, int32_t sideByte, bool refreshMarker) {
    return battle_.launchProjectile(target, delay, sideByte, refreshMarker);
}

// Lends the battle's one report, so what one caller writes into it the next one reads.
HitReport& BattleUnitServices::currentHitReport() {
    return battle_.hitReport;
}

void BattleUnitServices::addDebrisShots(const BattleEvent& shot, bool heavy) {
    battle_.addDebrisShots(shot, heavy);
}

Unit* BattleUnitServices::blastFirer() const {
    return battle_.currentShooter;
}

// The firer stays set until the next call replaces it, and blastFirer() reads the same field.
void BattleUnitServices::setBlastFirer(Unit* unit) {
    battle_.currentShooter = unit;
}

void BattleUnitServices::raiseIncomingFire(float loudness, float x, float y) {
    battle_.alarmUnitsNear(loudness, x, y);
}

bool BattleUnitServices::isMinefieldAt(float px, float py, bool antitank) const {
    return battle_.isMinefieldAt(px, py, antitank);
}

const MapUnit* const* BattleUnitServices::vehicleList(int32_t& count) const {
    // Without valid short lists the answer is null and 0. A count of 0 can thus mean an empty list
    // or none at all, and a caller that must know the vehicles has to look through the units then.
    if (!battle_.shortListsHold()) {
        count = 0;
        return nullptr;
    }
    count = static_cast<int32_t>(battle_.notedVehicles.size());
    return battle_.notedVehicles.data();
}

bool BattleUnitServices::isAtExitEdge(float x, float y, int32_t sideByte) const {
    return battle_.isAtExitEdge(x, y, sideByte);
}

bool BattleUnitServices::isAtOwnEdge(float x, float y, int32_t sideByte) const {
    return battle_.isAtOwnEdge(x, y, sideByte);
}

int32_t BattleUnitServices::homeEdge(int32_t side) const {
    return battle_.homeEdge(side);
}

// --- A squad's halves -----------------------------------------------------------------------------------

bool BattleUnitServices::insertUnitAfter(Unit* existing, Unit* added) {
    const int32_t index = battle_.units.indexOf(existing);
    // On failure the list is left as it was.
    if (index < 0 || added == nullptr) {
        return false;
    }
    // The new unit takes the place right behind: after a unit at 4 it stands at 5, and the old 5
    // becomes 6.
    battle_.units.insertAt(added, index + 1);
    // The units behind have all moved by one, so places the battle remembers no longer fit.
    battle_.forgetUnitPlaces();
    return true;
}

void BattleUnitServices::removeFromForceGroups(Unit* unit) {
    // A side without groups has a null entry. The unit is taken out wherever it appears, while its
    // group stays, even when left empty.
    for (const std::unique_ptr<ForceGroups>& side : battle_.computerGroups) {
        if (side == nullptr) {
            continue;
        }
        for (ForceGroup& group : *side) {
            std::erase(group.units, unit);
        }
    }
}

// --- Units made by orders --------------------------------------------------------------------------------

bool BattleUnitServices::appendUnit(Unit* unit) {
    // Made between ticks (an ambush marker of a target order): it joins the list, which owns it, at once.
    battle_.units.append(unit);
    // The list has grown by one, so the next indexOfUnit or unitArray rebuilds the table without a
    // call to forgetUnitTable.
    return true;
}

// --- A vehicle's evasion ---------------------------------------------------------------------------------

void BattleUnitServices::addSmokeCloud(float px, float py, float size) {
    battle_.addSmokeCloud(px, py, size);
}

// Nothing here lowers the flag by itself, so whoever raises it must also clear it.
void BattleUnitServices::setEvasionProbe(bool raised) {
    battle_.evasionProbe = raised ? 1 : 0;
}

float BattleUnitServices::remainingStrength(int32_t side) const {
    return battle_.remainingStrength[static_cast<size_t>(side & 1)];
}
