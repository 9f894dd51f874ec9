#pragma once
#include <cstdint>

// What the units need of the battle, the game shell and the editor above them. The battle installs an
// implementation; without one the units see no battle: no map, no other units, no editor. The battle also
// installs the map's `MapBattleServices` over the same unit list, so that both hand out the same units by
// the same indices.

class Battlefield;
class InfantryUnit;
class PointerList;
class Unit;
struct BattleEvent;
struct HitReport;
struct Projectile;

/// The most list entries a saved unit number can name: the numbers from 10000 on name the units of
/// reinforcement groups.
inline constexpr int32_t kMaxListReference = 9999;
/// Saved numbers of reinforcement group units: the side's base + 500 x group + index.
inline constexpr int32_t kGroupReferenceBase[2] = {10000, 20000};
inline constexpr int32_t kGroupReferenceStride = 500;
/// Groups a side's saved numbers can name (20000 + 500 x 20 would run into the next side or past 16 bits).
inline constexpr int32_t kMaxReferencedGroups = 20;

/// Game modes of the game shell.
inline constexpr int32_t kGameAgainstComputer = 1;

class UnitServices {
public:
    virtual ~UnitServices() = default;

    // --- The battle, or the operation between its battles -------------------------------------------

    /// The map of the operation being played; null when none is loaded.
    virtual Battlefield* operationMap() const = 0;
    /// The units of the operation being played; null when none is loaded.
    virtual const PointerList* operationUnits() const = 0;
    /// Whether a battle is loaded.
    virtual bool battleExists() const = 0;
    /// The battle's map, or the operation's with no battle; null when there is none.
    virtual Battlefield* battlefield() const = 0;
    /// Units of the battle's list (the operation's with no battle), walked in order.
    virtual int32_t unitCount() const = 0;
    virtual Unit* unitAt(int32_t index) const = 0;
    /// Battle date as YYMM (the operation's with no battle).
    virtual int32_t date() const = 0;
    /// 0-8: Very Dry .. Deep Snow; 6-8 are frozen.
    virtual int32_t groundCondition() const = 0;
    /// Side number of the attacker: 0 Axis, 1 Allies, 2 none.
    virtual int32_t attackingSide() const = 0;
    /// Levels the computer's units gain in a game against the computer (the operation's with no battle).
    virtual int32_t computerExperienceBonus() const = 0;
    /// Whether the point lies at the exit edge of the side (side byte).
    virtual bool isAtExitEdge(float x, float y, int32_t sideByte) const = 0;
    /// Whether the point lies at an edge that the side (side byte) owns.
    virtual bool isAtOwnEdge(float x, float y, int32_t sideByte) const = 0;
    virtual Unit* selectedUnit() const = 0;
    /// Null deselects.
    virtual void selectUnit(Unit* unit) = 0;
    /// Sets the battle's redraw flag.
    virtual void requestRedraw() = 0;
    /// The saved number of a unit: 0 none, list index + 1, or 10000 (side 0) / 20000 (side 1) + 500 x group
    /// + index for a unit of a reinforcement group; 0 for a unit found nowhere. Here the list only.
    virtual int32_t unitReferenceOf(const Unit* unit) const;
    /// The unit a saved number names; null for 0 or a number that names none. Here the list only.
    virtual Unit* unitById(int32_t id) const;
    /// The side's morale factor (side number), about 0-1: how quickly its units recover from stress.
    virtual float moraleFactor(int32_t side) const = 0;
    /// The side's morale setting (side number), 1-4: the force quality chosen for the battle.
    virtual int32_t moraleSetting(int32_t side) const = 0;
    /// The map edge 0-3 that counts as the side's (side number) own.
    virtual int32_t homeEdge(int32_t side) const = 0;
    /// Side number of the side whose view the screen shows.
    virtual int32_t viewingSide() const = 0;
    /// The last turn has passed or a side ended the battle early: every unit is shown fully.
    virtual bool battleIsOver() const = 0;
    /// The viewing player's fog-of-war option: 0 off, 1 partial, 2 full.
    virtual int32_t fogOfWarOption() const = 0;
    /// 0 day, 1 dawn or dusk, 2 night.
    virtual int32_t lightCondition() const = 0;

    // --- Hits and their crews ------------------------------------------------------------------------

    /// The battle's record of the armour hit being resolved.
    virtual HitReport& currentHitReport();
    /// Visual debris of a hit flying from the shot's impact point (more and heavier with `heavy`).
    virtual void addDebrisShots(const BattleEvent& shot, bool heavy);
    /// Puts a new unit on the battle's pending list, to join the unit list at the next tick; true when the
    /// battle took it (and owns it), false when there is no battle to take it.
    virtual bool addPendingUnit(Unit* unit);
    /// A new infantry unit, not yet initialised, that the minute makes (a crew bailing out, the half of a
    /// squad that splits), for the caller to initialise and put on the pending list.
    virtual InfantryUnit* newInfantryUnit();
    /// The scenery setting; 3 selects the alternative tree and cover factors.
    virtual int32_t scenerySetting() const;
    /// The battle's number of turns and the current turn (from 1).
    virtual int32_t turnCount() const;
    virtual int32_t currentTurn() const;
    // --- Shells in flight and the fire of the sides -------------------------------------------------

    /// A new shell fired by the side (side byte) at the unit (or none), landing at the battle time plus the
    /// delay; the battle owns it. Null when no battle takes shells (the stand-in).
    virtual Projectile* launchProjectile(Unit* target, int32_t delay, int32_t sideByte, bool refreshMarker);
    /// Adds to the fire activity of the side (side number).
    virtual void addFireActivity(int32_t side, int32_t amount);
    /// Raised while the infantry's extra ranging shot is fired.
    virtual bool rangingRoundFlag() const;
    /// Raised by an infantry spotter around its one ranging shot, lowered after it.
    virtual void setRangingRoundFlag(bool raised);
    /// A shot's loudness at the point raises the incoming fire of the units near it.
    virtual void raiseIncomingFire(float loudness, float x, float y);

    // --- The game shell and the editor ---------------------------------------------------------------

    /// 1: a game against the computer.
    virtual int32_t gameMode() const = 0;
    /// Side number of the viewing player; 2 when one player plays both sides.
    virtual int32_t sidePlayed() const = 0;
    virtual bool editorOpen() const = 0;

    // --- The battle's event log ----------------------------------------------------------------------

    /// A new event appended to the battle's log, its time the battle time plus the delay (`eventTimeAfter`),
    /// all else zero for the caller to fill; it stays valid while the log exists. Null when no battle
    /// records events (the stand-in), so that units outside a computed minute record nothing.
    virtual BattleEvent* scheduleEvent(int32_t delay);
    /// Sets the computation's clock (an aircraft's burst stamps its shots on successive ticks and puts
    /// the clock back). Nothing here.
    virtual void setBattleTime(int32_t time) { (void)time; }

    // --- Sight, orders and placement: the battle's conditions and the battle screen -------------------

    /// Metres beyond which nothing is seen (weather and light).
    virtual float visibilityLimit() const = 0;
    /// 0-5: Clear, Overcast, Rain, Fog, Thick Fog, Snow; 2, 4 and 5 dampen sound.
    virtual int32_t weather() const = 0;
    /// The setup phase is on.
    virtual bool inSetupPhase() const = 0;
    /// Several units are being ordered at once.
    virtual bool multiSelection() const = 0;
    /// The index of the selected waypoint of the selected unit; -1 none.
    virtual int32_t selectedWaypoint() const = 0;
    virtual void setSelectedWaypoint(int32_t index) = 0;
    /// The player's order mode of the battle screen (3: a target is being chosen).
    virtual int32_t orderMode() const = 0;
    /// The owner of a map edge (0 x = 0, 1 y = height, 2 x = width, 3 y = 0): a side number, 2 nobody.
    virtual int32_t edgeOwner(int32_t edge) const = 0;
    /// Vehicles may dig in during the setup phase.
    virtual bool diggingInAllowed() const = 0;
    /// Victory flags may be placed now: flags exist, the first one awaits placing and nothing guards it.
    virtual bool victoryFlagsToPlace() const = 0;
    /// Whether the battle is one of an operation's after its first.
    virtual bool laterOperationBattle() const = 0;
    /// Asks the player on which floor of a tall building the unit stands.
    virtual void askFloor(Unit& unit) = 0;
    /// Asks for a redraw of the unit panel.
    virtual void refreshUnitPanel() = 0;
    /// Asks the player whether the vehicle's main gun engages its soft target ("Y" or "N").
    virtual void askMainGunUse(Unit& vehicle) { (void)vehicle; }
    /// Every unit finds its commander again.
    virtual void refreshCommandLinks() = 0;
    /// The system beep of a refused order.
    virtual void beep() = 0;
    /// While set, the units see the operation's map and unit list as though no battle were loaded.
    virtual void setBattleAside(bool aside) = 0;

    // --- Reinforcement groups, the battle's clock and what the player shows ------------------------

    /// Reinforcement groups of a side (side number) that saved numbers count in: the operation's, or the
    /// battle's with no operation. None here.
    virtual int32_t reinforcementGroupCount(int32_t side) const {
        (void)side;
        return 0;
    }
    /// Units in one of those groups.
    virtual int32_t reinforcementGroupSize(int32_t side, int32_t group) const {
        (void)side, (void)group;
        return 0;
    }
    virtual Unit* reinforcementUnitAt(int32_t side, int32_t group, int32_t index) const {
        (void)side, (void)group, (void)index;
        return nullptr;
    }
    /// The tick of the action phase being shown: -1 between phases, 0-2400 during one.
    virtual int32_t currentTick() const { return -1; }
    /// 0-5: the nationality of the first unit of the list with the side byte; with none, 0 for side byte 1
    /// and 1 for side byte 0.
    virtual int32_t nationalityOfSide(int32_t sideByte) const;
    /// The player's "Show Bases" option.
    virtual bool showBases() const { return false; }
    /// With the victory-flag display option on, a victory flag at the point, large or small, drawn as the
    /// battle draws its flags (an editor's flag marker looks like the flag it places). Nothing until the
    /// battle draws flags.
    virtual void drawVictoryFlagAt(float px, float py, bool large) { (void)px, (void)py, (void)large; }
    /// Appends a unit made by an order (an ambush marker) to the battle's unit list at once; true when the
    /// battle took it (and owns it), false when there is no battle to take it.
    virtual bool appendUnit(Unit* unit) {
        (void)unit;
        return false;
    }
    /// The operation's supply level of a side (side number), 0 (full) to 5; 0 without an operation.
    virtual int32_t supplyLevel(int32_t side) const {
        (void)side;
        return 0;
    }

    // --- The drawing's frame clock and the battle's heard sounds ------------------------------------

    /// Milliseconds of the frame being drawn, on the program's millisecond clock.
    virtual int32_t frameTime() const;
    /// Milliseconds since the previous drawn frame.
    virtual int32_t frameInterval() const { return 0; }
    /// The battle forgets the looping sounds of a unit that went out of action.
    virtual void forgetSoundsOf(const Unit* unit) { (void)unit; }

    // --- Mine fields that went off ---------------------------------------------------------------------

    /// Whether a mine field of the sort (antitank, else antipersonnel) that went off in this action phase
    /// covers the point. None here.
    virtual bool isMinefieldAt(float px, float py, bool antitank) const {
        (void)px, (void)py, (void)antitank;
        return false;
    }
    /// The unit list as one array of `unitCount` entries, for the searches that walk it whole every tick;
    /// null when the list is not kept as one array (the searches then ask `unitAt`).
    virtual Unit* const* unitArray() const { return nullptr; }

    // --- Losses and labels --------------------------------------------------------------------------

    /// The unit whose shell's blast the impact code is resolving now; null when unknown (not owned).
    virtual Unit* blastFirer() const { return nullptr; }
    /// Names the unit whose attack the casualty code is resolving (a hand-to-hand fight); null ends it.
    virtual void setBlastFirer(Unit* unit) { (void)unit; }
    /// Puts a new unit into the battle's list right after `existing`; true when the battle took it (and owns
    /// it), false when there is no battle or `existing` is not in its list.
    virtual bool insertUnitAfter(Unit* existing, Unit* added) {
        (void)existing, (void)added;
        return false;
    }
    /// The unit leaves the computer player's force groups.
    virtual void removeFromForceGroups(Unit* unit) { (void)unit; }
    /// The editor is open with its setting that leaves the squad suffix off unit labels.
    virtual bool squadSuffixSuppressed() const { return false; }

    // --- A vehicle's evasion ------------------------------------------------------------------------

    /// The small smoke cloud of a vehicle's smoke device at the point (size 0), or a cloud of the size.
    /// None here.
    virtual void addSmokeCloud(float px, float py, float size) { (void)px, (void)py, (void)size; }
    /// Raised while a vehicle searches for an escape: the map then leaves its visibility cache aside. Here
    /// it changes nothing.
    virtual void setEvasionProbe(bool raised) { (void)raised; }

    // --- Surrender ------------------------------------------------------------------------------------

    /// The share of the side's (side number) fighting value still fighting, about 0.01-1; all of it here.
    virtual float remainingStrength(int32_t side) const {
        (void)side;
        return 1.0f;
    }
};

namespace unitservices {
/// What unitServices hands out: the installed services or the stand-in, never null; kept by the installer
/// below, and shown here so that the many calls of every tick compile inline.
extern UnitServices* gCurrent;
}  // namespace unitservices

/// The installed services, or a stand-in without a battle while none is installed.
inline UnitServices& unitServices() {
    return *unitservices::gCurrent;
}
/// Installs the services (not owned); null goes back to the stand-in.
void setUnitServices(UnitServices* services);

/// Calls `visit` with each unit of the battle's list in order until it answers true, reading the list as
/// one array where the battle keeps one; the list must not change meanwhile.
template <class Visit>
void forEachUnit(const UnitServices& services, Visit visit) {
    const int32_t count = services.unitCount();
    if (Unit* const* list = services.unitArray(); list != nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            if (list[i] != nullptr && visit(*list[i])) {
                return;
            }
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        Unit* unit = services.unitAt(i);
        if (unit != nullptr && visit(*unit)) {
            return;
        }
    }
}
