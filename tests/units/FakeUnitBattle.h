#pragma once
// A battle as the units and the map see it: a small flat map, a unit list it owns, a date and the sides,
// set by the test. It installs itself for both for its lifetime and records what the units ask of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapFixtures.h"
#include "units/BattleEvent.h"
#include "units/HitReport.h"
#include "units/InfantryUnit.h"
#include "units/Projectile.h"
#include "units/Unit.h"
#include "units/UnitDataBlock.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace unittest {

/// Loads the fixture tables for a test's lifetime.
class FixtureTables {
public:
    FixtureTables() {
        std::string error;
        EXPECT_TRUE(loadUnitTablesFrom(unitFixtureBlock(), error)) << error;
    }
    ~FixtureTables() { freeUnitTables(); }
    FixtureTables(const FixtureTables&) = delete;
    FixtureTables& operator=(const FixtureTables&) = delete;
};

class FakeUnitBattle : public UnitServices, public MapBattleServices {
public:
    /// A flat map of widthTiles x heightTiles at height 0.
    explicit FakeUnitBattle(int32_t widthTiles = 6, int32_t heightTiles = 6) {
        maptest::flatBuiltMap(map, widthTiles, heightTiles);
        setUnitServices(this);
        setMapBattleServices(this);
    }
    /// Out of line: the class's table of virtual functions, and so the bodies of all its overrides,
    /// compile once in FakeUnitBattle.cpp instead of in every file that includes this header.
    ~FakeUnitBattle() override;
    FakeUnitBattle(const FakeUnitBattle&) = delete;
    FakeUnitBattle& operator=(const FakeUnitBattle&) = delete;

    /// Adds a unit to the list, which owns it, at a point; hands it back.
    template <class U>
    U* add(U* unit, float px, float py) {
        unit->x = px;
        unit->y = py;
        units.push_back(unit);
        return unit;
    }

    /// Adds a new unit of a kind made from a type row for a country at a point, heading 0; hands it back.
    template <class U>
    U* make(int32_t type, int32_t country, float px, float py) {
        U* unit = add(new U, px, py);
        unit->init(type, country, 2, px, py, 0.0f);
        return unit;
    }

    /// Writes a terrain kind into the cells under a box of metres, keeping their heights.
    void paint(float x0, float y0, float x1, float y1, int32_t kind) {
        maptest::paintBox(map, x0, y0, x1, y1, kind);
    }

    // UnitServices
    Battlefield* operationMap() const override { return operationBattlefield; }
    const PointerList* operationUnits() const override { return operation; }
    bool battleExists() const override { return true; }
    Battlefield* battlefield() const override { return &map; }
    int32_t unitCount() const override { return static_cast<int32_t>(units.size()); }
    Unit* unitAt(int32_t index) const override {
        return index >= 0 && index < unitCount() ? units[static_cast<size_t>(index)] : nullptr;
    }
    int32_t date() const override { return dateYymm; }
    int32_t groundCondition() const override { return ground; }
    int32_t attackingSide() const override { return attacker; }
    int32_t computerExperienceBonus() const override { return experienceBonus; }
    bool isAtExitEdge(float px, float py, int32_t sideByte) const override {
        (void)py;
        return px >= map.widthMetres && sideByte == exitSideByte;
    }
    bool isAtOwnEdge(float px, float py, int32_t sideByte) const override {
        (void)py;
        // The Allies (side byte 0) own the low x edge, the Axis the high one.
        return sideByte == 0 ? px < 0.0f : px >= map.widthMetres;
    }
    int32_t homeEdge(int32_t side) const override { return side == 0 ? 2 : 0; }
    Unit* selectedUnit() const override { return selected; }
    void selectUnit(Unit* unit) override { selected = unit; }
    void requestRedraw() override { ++redraws; }
    float moraleFactor(int32_t side) const override { return morale[static_cast<size_t>(side & 1)]; }
    int32_t moraleSetting(int32_t side) const override {
        return moraleSettings[static_cast<size_t>(side & 1)];
    }
    int32_t gameMode() const override { return mode; }
    int32_t sidePlayed() const override { return playerSide; }
    bool editorOpen() const override { return editor; }

    // Hits and their crews
    HitReport& currentHitReport() override { return hitReport; }
    void addDebrisShots(const BattleEvent& shot, bool heavy) override {
        debrisShots.push_back({&shot, heavy});
    }
    InfantryUnit* newInfantryUnit() override {
        InfantryUnit* unit = UnitServices::newInfantryUnit();
        madeUnits.push_back(unit);
        return unit;
    }
    bool addPendingUnit(Unit* unit) override {
        pendingUnits.push_back(unit);
        return true;
    }
    int32_t scenerySetting() const override { return scenery; }
    int32_t turnCount() const override { return turns; }
    int32_t currentTurn() const override { return turn; }

    // MapBattleServices
    int32_t battleTime() const override { return time; }
    bool inSetupPhase() const override { return setupPhase; }
    int32_t weather() const override { return weatherKind; }
    int32_t season() const override { return 1; }
    bool fogOfWar() const override { return true; }
    int32_t viewingSide() const override { return viewer; }
    bool battleIsOver() const override { return over; }
    int32_t fogOfWarOption() const override { return fog; }
    int32_t lightCondition() const override { return light; }
    void recordEvent(const MapEvent& event) override { (void)event; }
    void addCollapseDust(float px, float py, bool tall, int32_t startTick) override {
        (void)px, (void)py, (void)tall, (void)startTick;
    }
    MapUnitView unitView(int32_t index) const override {
        return mapUnitViewOf(*units[static_cast<size_t>(index)]);
    }
    int32_t indexOfUnit(const MapUnit* unit) const override {
        for (size_t i = 0; i < units.size(); ++i) {
            if (static_cast<const MapUnit*>(units[i]) == unit) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    float sightFactorPerStep() const override { return 1.0f; }
    bool computingActionPhase() const override { return false; }
    bool lookAhead() const override { return false; }
    bool evasionProbe() const override { return false; }
    int32_t battleDate() const override { return dateYymm; }
    bool unitHasLineOfFireTo(int32_t index, float px, float py) const override {
        return units[static_cast<size_t>(index)]->hasLineOfFireToPoint(px, py);
    }
    void unitFallsWithBridge(int32_t index) override { (void)index; }
    void unitCaughtInCollapse(int32_t index) override { (void)index; }
    void dropUpperFloorWaypoints(int32_t tileX, int32_t tileY) override { (void)tileX, (void)tileY; }

    // The event log
    BattleEvent* scheduleEvent(int32_t delay) override {
        BattleEvent& event = events.emplace_back();
        event.time = eventTimeAfter(time, delay);
        return &event;
    }
    void setBattleTime(int32_t newTime) override { time = newTime; }
    /// The events of one kind, in the order they were made.
    std::vector<const BattleEvent*> eventsOfKind(int32_t kind) const {
        std::vector<const BattleEvent*> found;
        for (const BattleEvent& event : events) {
            if (event.kind == kind) {
                found.push_back(&event);
            }
        }
        return found;
    }

    // UnitServices: sight, orders and placement
    float visibilityLimit() const override { return visibility; }
    bool multiSelection() const override { return multiSelected; }
    int32_t selectedWaypoint() const override { return waypointSelected; }
    void setSelectedWaypoint(int32_t index) override { waypointSelected = index; }
    int32_t orderMode() const override { return orders; }
    int32_t edgeOwner(int32_t edge) const override { return edgeOwners[static_cast<size_t>(edge & 3)]; }
    bool diggingInAllowed() const override { return digIn; }
    bool victoryFlagsToPlace() const override { return flagsToPlace; }
    bool laterOperationBattle() const override { return laterBattle; }
    void askFloor(Unit& unit) override { floorQuestions.push_back(&unit); }
    void refreshUnitPanel() override { ++panelRefreshes; }
    void askMainGunUse(Unit& unit) override { mainGunQuestions.push_back(&unit); }
    void refreshCommandLinks() override { ++linkRefreshes; }
    void beep() override { ++beeps; }
    void setBattleAside(bool aside) override { battleAside.push_back(aside); }
    // Shells in flight and the fire of the sides
    Projectile* launchProjectile(Unit* at, int32_t delay, int32_t sideByte, bool refreshMarker) override {
        Projectile& shell = projectiles.emplace_back();
        shell.target = at;
        shell.impactTick = time + std::max(0, delay);
        shell.sideByte = static_cast<uint8_t>(sideByte);
        shell.refreshMarker = refreshMarker ? 1 : 0;
        return &shell;
    }
    void addFireActivity(int32_t side, int32_t amount) override {
        fireActivity[static_cast<size_t>(side & 1)] += amount;
    }
    bool rangingRoundFlag() const override { return rangingRound; }
    void setRangingRoundFlag(bool raised) override { rangingRound = raised; }
    void raiseIncomingFire(float loudness, float px, float py) override {
        incomingFireCalls.push_back({loudness, px, py});
    }

    mutable Battlefield map;   ///< the units reach it through a const query, as the battle's own
    std::vector<Unit*> units;  ///< owned
    int32_t time = 100;        ///< battle ticks
    int32_t dateYymm = 4408;
    int32_t ground = 2;
    int32_t attacker = 1;
    int32_t experienceBonus = 0;
    int32_t exitSideByte = 0;  ///< the side whose exit edge is the high x edge
    int32_t mode = 0;
    int32_t playerSide = 1;
    bool editor = false;
    Unit* selected = nullptr;
    Battlefield* operationBattlefield = nullptr;  ///< the operation's map; null: no operation (not owned)
    const PointerList* operation = nullptr;       ///< the operation's units; null: no operation (not owned)
    int32_t redraws = 0;
    int32_t viewer = 0;                       ///< side number whose view is shown
    bool over = false;                        ///< the battle has ended
    int32_t fog = 2;                          ///< fog-of-war option: 0 off, 1 partial, 2 full
    std::array<float, 2> morale{1.0f, 1.0f};  ///< morale factor by side number
    std::array<int32_t, 2> moraleSettings{};  ///< morale setting by side number; 0 keeps the chance
    std::deque<BattleEvent> events;           ///< the log, in the order made (a deque keeps them in place)

    float visibility = 6000.0f;               ///< metres
    int32_t weatherKind = 0;                  ///< 0-5
    int32_t light = 0;                        ///< 0 day, 1 dawn or dusk, 2 night
    HitReport hitReport{};                      ///< the armour hit being resolved
    struct DebrisCall {
        const BattleEvent* shot;
        bool heavy;
    };
    std::vector<DebrisCall> debrisShots;  ///< debris asked for, in order
    std::vector<Unit*> pendingUnits;      ///< owned: units waiting to join the list
    std::vector<const Unit*> madeUnits;   ///< units made through the services, in order (not owned)
    int32_t scenery = 0;
    int32_t turns = 10;
    int32_t turn = 1;
    bool setupPhase = false;
    bool multiSelected = false;
    int32_t waypointSelected = -1;
    int32_t orders = 0;                              ///< the battle screen's order mode
    std::array<int32_t, 4> edgeOwners{1, 2, 0, 2};  ///< by edge: the Allies west, the Axis east
    bool digIn = false;
    bool flagsToPlace = false;
    bool laterBattle = false;
    std::vector<Unit*> floorQuestions;  ///< units the player was asked the floor for (not owned)
    std::vector<Unit*> mainGunQuestions;  ///< vehicles the main-gun question was asked for (not owned)
    int32_t panelRefreshes = 0;
    int32_t linkRefreshes = 0;
    int32_t beeps = 0;

    // Reinforcement groups, the phase, the clock and the player's options.
    int32_t reinforcementGroupCount(int32_t side) const override {
        return static_cast<int32_t>(groups[static_cast<size_t>(side & 1)].size());
    }
    int32_t reinforcementGroupSize(int32_t side, int32_t group) const override {
        return static_cast<int32_t>(groups[static_cast<size_t>(side & 1)][static_cast<size_t>(group)].size());
    }
    Unit* reinforcementUnitAt(int32_t side, int32_t group, int32_t index) const override {
        return groups[static_cast<size_t>(side & 1)][static_cast<size_t>(group)][static_cast<size_t>(index)];
    }
    int32_t currentTick() const override { return shownTick; }
    bool showBases() const override { return bases; }
    void drawVictoryFlagAt(float px, float py, bool large) override { flagsDrawn.push_back({px, py, large}); }
    int32_t supplyLevel(int32_t side) const override { return supply[static_cast<size_t>(side & 1)]; }
    int32_t frameTime() const override { return frameNow; }
    int32_t frameInterval() const override { return frameStep; }
    void forgetSoundsOf(const Unit* unit) override { soundsForgotten.push_back(unit); }
    bool appendUnit(Unit* unit) override {
        units.push_back(unit);
        return true;
    }
    int32_t frameNow = 0;   ///< milliseconds of the frame being drawn
    int32_t frameStep = 0;  ///< milliseconds since the previous frame
    std::vector<const Unit*> soundsForgotten;  ///< units whose loops the battle forgot, in order
    /// Per side number, its groups' units (not owned).
    std::array<std::vector<std::vector<Unit*>>, 2> groups;
    int32_t shownTick = -1;  ///< the action-phase tick shown; -1 between phases
    bool bases = false;      ///< the "Show Bases" option
    /// The victory flags asked to be drawn: where, and whether large.
    struct DrawnFlag {
        float x, y;
        bool large;
    };
    std::vector<DrawnFlag> flagsDrawn;
    std::array<int32_t, 2> supply{};  ///< the operation's supply level by side number
    std::vector<bool> battleAside;  ///< each setting of the battle aside, in order
    std::deque<Projectile> projectiles;       ///< the shells launched, in order (a deque keeps them in place)
    std::array<int32_t, 2> fireActivity{};    ///< by side number
    bool rangingRound = false;                ///< the infantry's extra ranging shot is being fired
    std::vector<std::array<float, 3>> incomingFireCalls;  ///< loudness, x, y of each shot's noise

    // Mine fields that went off: each a square of metres and its sort.
    struct MinefieldSquare {
        float x0, y0, x1, y1;
        bool antitank;
    };
    bool isMinefieldAt(float px, float py, bool antitank) const override {
        return std::any_of(minefields.begin(), minefields.end(), [&](const MinefieldSquare& m) {
            return m.antitank == antitank && px >= m.x0 && px <= m.x1 && py >= m.y0 && py <= m.y1;
        });
    }
    std::vector<MinefieldSquare> minefields;
    Unit* const* unitArray() const override { return units.data(); }
    Unit* blastFirer() const override { return firer; }
    void setBlastFirer(Unit* unit) override { firer = unit; }
    bool insertUnitAfter(Unit* existing, Unit* added) override {
        const auto at = std::find(units.begin(), units.end(), existing);
        if (at == units.end()) {
            return false;
        }
        units.insert(at + 1, added);
        return true;
    }
    void removeFromForceGroups(Unit* unit) override { leftForceGroups.push_back(unit); }
    std::vector<Unit*> leftForceGroups;  ///< units taken out of the computer player's groups (not owned)
    bool squadSuffixSuppressed() const override { return noSquadSuffix; }
    Unit* firer = nullptr;       ///< whose blast is being resolved (not owned)
    bool noSquadSuffix = false;  ///< the editor's setting that leaves the squad suffix off
    float remainingStrength(int32_t side) const override {
        return strengthLeft[static_cast<size_t>(side & 1)];
    }
    std::array<float, 2> strengthLeft{1.0f, 1.0f};  ///< by side number: the share still fighting

    /// What the battle does as it starts to compute a minute: the time before tick 0, a fresh visibility
    /// cache made for the units now in the list, and each unit's action phase begun.
    void beginMinute() {
        time = -1;
        map.freeVisibilityCache();
        map.makeVisibilityCache();
        for (Unit* unit : units) {
            unit->beginActionPhase();
        }
    }
};

/// The fake battle with the list index of a unit found at once, as a battle's own list gives it, instead of
/// by the fake's walk through its list: for benchmarks over many units.
class IndexedUnitBattle : public FakeUnitBattle {
public:
    IndexedUnitBattle(int32_t widthTiles, int32_t heightTiles) : FakeUnitBattle(widthTiles, heightTiles) {}
    int32_t indexOfUnit(const MapUnit* unit) const override {
        const auto found = indices.find(unit);
        return found != indices.end() ? found->second : -1;
    }
    /// Numbers the units of the list for indexOfUnit, and notes its vehicles in list order; call it after the
    /// list changes.
    void indexUnits() {
        indices.clear();
        vehicles.clear();
        for (size_t i = 0; i < units.size(); ++i) {
            indices[static_cast<const MapUnit*>(units[i])] = static_cast<int32_t>(i);
            if (units[i]->category == kCategoryVehicle) {
                vehicles.push_back(units[i]);
            }
        }
    }
    /// The noted vehicles, as the battle hands out its own: while a minute is computed and the list holds as
    /// many units as when they were noted.
    const MapUnit* const* vehicleList(int32_t& count) const override {
        if (!computingActionPhase() || indices.size() != units.size()) {
            count = 0;
            return nullptr;
        }
        count = static_cast<int32_t>(vehicles.size());
        return vehicles.data();
    }

private:
    std::unordered_map<const MapUnit*, int32_t> indices;
    std::vector<const MapUnit*> vehicles;
};

}  // namespace unittest
