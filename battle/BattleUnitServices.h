#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "map/MapBattleServices.h"
#include "units/Unit.h"
#include "units/UnitServices.h"

class Battle;

// Unit.h is included whole: the unit list hands out `Unit`s where the map asks for `MapUnit`s.

/// The battle as the units and the map ask it: the answers come from the `Battle` it serves, its map, its
/// unit list and the game shell. The battle installs it for both while it lives. Each part of the battle
/// keeps its answers in a block of its own in BattleUnitServices.cpp.
class BattleUnitServices : public UnitServices, public MapBattleServices {
public:
    explicit BattleUnitServices(Battle& battle);

    // --- The battle and its settings -------------------------------------------------------------------
    Battlefield* operationMap() const override;
    const PointerList* operationUnits() const override;
    bool battleExists() const override;
    Battlefield* battlefield() const override;
    int32_t unitCount() const override;
    Unit* unitAt(int32_t index) const override;
    /// By a table of the list, made again whenever the list is found changed.
    int32_t indexOfUnit(const MapUnit* unit) const override;
    /// A copy of the list made again whenever the list is found changed.
    Unit* const* unitArray() const override;
    /// Lets go of the copy and its table, for a change to the list that its count and ends do not show (a
    /// unit gone from the middle and another come in).
    void forgetUnitTable();
    int32_t date() const override;
    int32_t battleDate() const override;
    int32_t groundCondition() const override;
    int32_t attackingSide() const override;
    int32_t computerExperienceBonus() const override;
    int32_t weather() const override;
    int32_t season() const override;
    int32_t lightCondition() const override;
    float visibilityLimit() const override;
    float sightFactorPerStep() const override;
    bool inSetupPhase() const override;
    bool computingActionPhase() const override;
    bool evasionProbe() const override;
    bool lookAhead() const override;
    bool battleIsOver() const override;
    int32_t turnCount() const override;
    int32_t currentTurn() const override;
    bool diggingInAllowed() const override;
    bool laterOperationBattle() const override;
    int32_t edgeOwner(int32_t edge) const override;
    bool isAtExitEdge(float x, float y, int32_t sideByte) const override;
    bool isAtOwnEdge(float x, float y, int32_t sideByte) const override;
    int32_t homeEdge(int32_t side) const override;
    float moraleFactor(int32_t side) const override;
    int32_t moraleSetting(int32_t side) const override;
    bool victoryFlagsToPlace() const override;

    // --- Stored references and reinforcement groups -----------------------------------------------------
    Unit* unitById(int32_t id) const override;
    int32_t reinforcementGroupCount(int32_t side) const override;
    int32_t reinforcementGroupSize(int32_t side, int32_t group) const override;
    Unit* reinforcementUnitAt(int32_t side, int32_t group, int32_t index) const override;
    int32_t currentTick() const override;

    // --- The game shell's side, game and options --------------------------------------------------------
    int32_t gameMode() const override;
    int32_t sidePlayed() const override;
    int32_t viewingSide() const override;
    int32_t fogOfWarOption() const override;
    bool fogOfWar() const override;
    bool editorOpen() const override;
    int32_t orderMode() const override;

    // --- Selection and the battle screen ----------------------------------------------------------------
    Unit* selectedUnit() const override;
    void selectUnit(Unit* unit) override;
    bool multiSelection() const override;
    int32_t selectedWaypoint() const override;
    void setSelectedWaypoint(int32_t index) override;
    void requestRedraw() override;
    void askFloor(Unit& unit) override;
    void askMainGunUse(Unit& vehicle) override;
    void refreshUnitPanel() override;
    void refreshCommandLinks() override;
    void beep() override;
    void setBattleAside(bool aside) override;

    // --- The minute: events, new units, activity ------------------------------------------------------
    int32_t battleTime() const override;
    BattleEvent* scheduleEvent(int32_t delay) override;
    void setBattleTime(int32_t time) override;
    void recordEvent(const MapEvent& event) override;
    bool addPendingUnit(Unit* unit) override;
    void addFireActivity(int32_t side, int32_t amount) override;

    // --- What the map asks of the units -----------------------------------------------------------------
    MapUnitView unitView(int32_t index) const override;
    bool unitHasLineOfFireTo(int32_t index, float x, float y) const override;
    void unitFallsWithBridge(int32_t index) override;
    void unitCaughtInCollapse(int32_t index) override;
    void dropUpperFloorWaypoints(int32_t tileX, int32_t tileY) override;
    void addCollapseDust(float x, float y, bool tall, int32_t startTick) override;
    /// A unit shown out of action leaves the playback's heard sounds with its loops.
    void forgetSoundsOf(const Unit* unit) override;

    // --- Shells in flight, hits and blasts, mine fields -------------------------------------------------
    Projectile* launchProjectile(Unit* target, int32_t delay, int32_t sideByte, bool refreshMarker) override;
    HitReport& currentHitReport() override;
    void addDebrisShots(const BattleEvent& shot, bool heavy) override;
    Unit* blastFirer() const override;
    void setBlastFirer(Unit* unit) override;
    void raiseIncomingFire(float loudness, float x, float y) override;
    bool isMinefieldAt(float px, float py, bool antitank) const override;
    const MapUnit* const* vehicleList(int32_t& count) const override;

    // --- A squad's halves: the second joins the list, a rejoined one leaves the computer's groups -------
    bool insertUnitAfter(Unit* existing, Unit* added) override;
    void removeFromForceGroups(Unit* unit) override;

    // --- Units made by orders ---------------------------------------------------------------------------
    bool appendUnit(Unit* unit) override;

    // --- A vehicle's evasion: its device's smoke and the flag its escape search raises ------------------
    void addSmokeCloud(float px, float py, float size) override;
    void setEvasionProbe(bool raised) override;

    // --- Surrender: the side's strength left ------------------------------------------------------------
    float remainingStrength(int32_t side) const override;

private:
    /// Makes the copy of the unit list and its table of indices again when the list's count or ends
    /// differ from the copy's; with `force` in any case.
    void syncUnitTable(bool force) const;

    Battle& battle_;
    mutable std::vector<Unit*> unitCopy_;
    mutable std::vector<std::pair<const MapUnit*, int32_t>> unitIndex_;  // by address, for a binary search
};
