#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/toolkit/PointerList.h"
#include "battle/BattleBase.h"
#include "battle/BattleResults.h"
#include "battle/BattleShell.h"
#include "battle/ComputerPlayer.h"
#include "battle/ForceGroup.h"
#include "units/BattleEvent.h"

class BattleUnitServices;
class ObservedMinuteStep;
struct CameraRecord;
class FileStream;
struct BlastRecord;
class Fortification;
class MapUnit;
struct MapEvent;
struct Projectile;
class Unit;

/// Light and weather by day in the clear: metres at which 9% of visibility is left.
inline constexpr float kClearDayVisibility = 6000.0f;
/// The last tick of an action phase: the minute is ticks 0-2400.
inline constexpr int32_t kLastPhaseTick = 2400;
/// Shells still in flight after the minute land while the clock is below this tick.
inline constexpr int32_t kDrainLimit = 4800;
/// Map edges: 0 West, 1 North, 2 East, 3 South; owners are side numbers or 2 nobody.
inline constexpr int32_t kNoEdgeOwner = 2;

/// One battle being played: its flags, light and weather, the setup phase, exit rules, edge owners,
/// scoring and purchase settings, the selection, and the lists that the minute, the playback and the
/// screen work on. At most one exists (`Battle::instance`); while it lives it answers the units' and the
/// map's questions of the battle (`BattleUnitServices`).
class Battle : public BattleBase {
public:
    /// The empty lists and the defaults of a battle not yet loaded; installs the battle's services.
    Battle();
    /// Destroys the flags, events, shells and effects; the base destroys the map and the units.
    ~Battle() override;

    /// The battle singleton; null when no battle exists.
    static Battle* instance();

    /// The last turn has passed or a side has surrendered.
    bool isOver() const override;

    // --- Loading and the unit list (BattleLoad.cpp) -------------------------------------------------
    /// Makes the battle blank: empty contents and lists, a blank map and, outside an operation, one large
    /// flag at its middle; then `finishLoading` with the computer player's groups.
    void load(std::array<std::unique_ptr<ForceGroups>, 2> groups = {});
    /// The last steps of every load, once the units are in: the computer player's groups (either may be
    /// null) are taken over with their stored references resolved (an entry that names no unit is dropped)
    /// and its kept objectives go; out of the setup phase every unit is told that it is over.
    void finishLoading(std::array<std::unique_ptr<ForceGroups>, 2> groups);
    /// Puts a unit on the map near the point (an aircraft where it is) and appends it to the unit list,
    /// which owns it from now on.
    void addUnit(Unit* unit, float x, float y);

    // --- Force changes, budgets and the editor's markers (BattleForces.cpp) ---------------------------
    /// Stores the play balance's change and, for one that is not 0, sets both sides' notices; then the
    /// base applies it.
    void applyForceChange(int32_t change) override;
    /// The side's purchase points split into the category budgets, by the force type, the side's part
    /// (a defender gets more support and alone a fortification budget) and its nationality.
    PurchaseBudgets splitPurchasePoints(int32_t side) const;
    /// For the editor's preview: a reinforcement marker at each group's point (numbered by the complement
    /// of the group's index) and a flag marker at each flag's, appended to the unit list. Markers that
    /// would take the list past 9999 units are refused all: false, and nothing is placed.
    bool placeEditorMarkers();
    /// Back from the preview: each group takes its marker's point, and the flag markers become the flags
    /// anew; every marker leaves the list through `destroyUnit`.
    void collectEditorMarkers();
    /// The first unit of the list of the side (side number); null when there is none.
    Unit* firstUnitOfSide(int32_t side) const;

    // --- The battle record and the event log (BattleRecord.cpp, BattleEventLog.cpp) -------------------
    /// Reads the battle from the stream: the base part, then the battle's own part, then `finishLoading`
    /// with the computer player's groups; the scenario name becomes the file's. A file that cannot be read
    /// or holds a value out of its range is refused whole: false, and the battle is left empty (no map, no
    /// units, empty lists) for the caller to discard; the game shell's scenario name and fog-of-war option
    /// are set only by a file that loads.
    bool load(FileStream& stream, std::array<std::unique_ptr<ForceGroups>, 2> groups = {});
    /// Writes the battle record: the base part, then the battle's own part. Writing changes nothing.
    void write(FileStream& stream) const override;
    /// Writes the event log as it stands (a sorted log stays sorted): the owns-items byte, the count and
    /// each event's record. Snapshots of a unit found nowhere and hit reports of no vehicle are left out, so
    /// that every log written is one that reads.
    void writeEventLog(FileStream& stream) const;
    /// Replaces the event log by the one the stream holds, sorted stably (a log written sorted keeps its
    /// order); the units must be read first. An event that cannot be read (a kind outside 0-12, a snapshot
    /// of no unit, a link of a kind the unit may not hold, a hit report of no vehicle, a number that is no
    /// number) refuses the log: false, the stream marked bad and the log left empty.
    bool readEventLog(FileStream& stream);
    /// Whether a game file written now carries the last minute to the opponent: in an e-mail game with no
    /// scenario editor open, when the log holds more than sounds and the sides have not both prepared a
    /// cease-fire.
    bool turnFileCarriesMinute() const;
    /// The game file's last section: a byte 1 and the event log when the file carries the minute, else a
    /// byte 0.
    void writeMinuteSection(FileStream& stream) const;
    /// Reads the game file's last section: the event log after a byte 1, nothing after a byte 0. Any other
    /// byte, a log that cannot be read or bytes after the section refuse it: false, the stream marked bad
    /// and the log left empty.
    bool readMinuteSection(FileStream& stream);

private:
    /// The battle's own part of the record; the fog-of-war option read is handed back through fogOfWar.
    void readOwnPart(FileStream& stream, int32_t& fogOfWar);
    /// The settings of the own part: season, light, weather, scoring, exits and edge owners.
    void readSettings(FileStream& stream);
    /// Empties the battle of what a refused file brought: contents, lists and the map.
    void discardContents();

public:

    // --- Events ---------------------------------------------------------------------------------------
    /// A new event appended to the log, all zero but its time: the battle time plus the delay, at least
    /// -1 (the snapshots a unit records as the minute begins keep tick -1) and within 16 bits. It stays in
    /// place until the log is sorted or emptied.
    BattleEvent& scheduleEvent(int32_t delay);
    /// A new event at the log's end, all zero: every event the minute makes joins the log here.
    BattleEvent& appendEvent();
    /// Carries out the event when the playback step has passed its tick (`previousTick` < time <=
    /// `currentTick`): snapshots into their units, map changes into the map, sounds into `heardSounds`,
    /// hit reports into their vehicles. Kinds past 12 are ignored.
    void dispatchEvent(const BattleEvent& event);
    /// The order of the log: below 0 when a plays first, above 0 when b does. Lower time first; at one
    /// tick a sound after the other kinds and a crater reveal after sounds; of two snapshots the lower
    /// active state first; all else is equal.
    static int compareEvents(const BattleEvent& a, const BattleEvent& b);
    /// Sorts the log by `compareEvents`; equal events keep the order they were made in.
    void sortEvents();
    /// The largest time in the log, raised to 2400 unless exact; 2400 for an empty log.
    int32_t lastEventTime(bool exact) const;
    /// A sound the viewing side hears joins `heardSounds`.
    void hearSound(const BattleEvent& event);

    // --- The minute -----------------------------------------------------------------------------------
    /// A unit made while units are ticked (a crew that bails out); it joins the unit list, which then owns
    /// it, at the next merge.
    void addNewUnit(Unit* unit);
    /// The units made during the last tick join the unit list in the order they were made.
    void mergeNewUnits();
    /// Each side's share of its weighted fighting value still fighting, into `remainingStrength`.
    void updateSideStrengths();
    /// At the end of the setup phase: a foxhole crater under every defending infantry unit on foot.
    void markDugInPositions();
    /// The action phase: with run the whole minute is computed (ticks 0-2400, then the shells still in
    /// flight land until tick 4800) into the sorted event log, the units and the map left at its end;
    /// without it a loaded minute's log is prepared and its playback waits paused at its start.
    void computeActionPhase(bool run);
    /// Every unit finds its commander again; the unit panel shows it.
    void updateCommandLinks();
    /// Selects the unit, or with null drops the selection and the multi-selection; the waypoint selection
    /// goes, the unit panel shows it, and a dropped selection releases the view lock outside the playback.
    void selectUnit(Unit* unit);
    /// Drops a selection the viewing side knows nothing of, that lies off the map or that was absorbed.
    void checkSelection();
    /// A key that reaches the battle (arrow codes 1-4, else characters; alt and keypad flags): the camera,
    /// the information window, the command menu and its shortcuts, the order entry, the selection's
    /// stepping, the side switch and the Alt keys; the first rule that matches acts.
    void handleKey(uint8_t key, bool alt, bool keypad);
    /// Selects the next (forward) or previous unit of the selected unit's side, or of the side played
    /// without a selection; the camera centres on it and a view lock follows it.
    void cycleSelection(bool forward);
    /// After the machine changed sides: the menu closes, the score and the unit panel are refreshed, the
    /// view lock goes and nothing stays selected.
    void resetView();
    /// A multi-selection's menu command for the selected unit: some commands go to every member that
    /// offers them, the moves, targets and setup orders are noted to be copied once the selected unit's
    /// order is complete.
    void applyMenuCommand(int32_t command);
    /// Copies the selected unit's completed order to the other members of the multi-selection, each
    /// keeping its place in the formation.
    void propagateOrderToSelection();
    /// The unit panel draws again.
    void refreshUnitPanel();
    /// A side's starting camera: 25 m behind its first unit looking at the map centre, at level 2; without
    /// a unit outside the map's corner (the Axis beyond the far one), looking across it.
    CameraRecord startingCamera(int32_t side) const;
    /// Every camera whose viewpoint level is not 0-7 (a new map's 99) takes the side's starting camera.
    void repairUnsetCameras();

    // --- Selection and multi-selection orders ---------------------------------------------------------
    uint8_t multiSelection = 0;  ///< several units are selected
    float orderOriginX = 0.0f;   ///< the selected unit's position when a multi-selection order was given
    float orderOriginY = 0.0f;
    uint8_t propagateOrder = 0;     ///< an order is to be copied to the other selected units
    int32_t propagatedCommand = 0;  ///< the command id being copied
    Unit* selectedUnit = nullptr;   ///< the unit the player works on (not owned)
    int32_t selectionIndex = -1;    ///< reset with every selection

    // --- Objectives and the end of the battle ----------------------------------------------------------
    OrderedPointerList flags;                  ///< owned `VictoryFlag`s
    uint8_t objectiveChosenAutomatically = 1;  ///< 1 the active flag is drawn at random, 0 by the attacker
    uint8_t sendResultToOpponent = 0;          ///< the opponent must still receive the final turn file

    // --- Light, weather and the phases ----------------------------------------------------------------
    int32_t season = 0;     ///< 0-3 of the date
    int32_t timeOfDay = 0;  ///< 0 Day, 1 Dawn/Dusk, 2 Night
    int32_t weather = 0;    ///< 0 Clear .. 5 Snow
    float visibilityFactor = 0.0f;                     ///< share of visibility kept per metre
    float visibilityDistance = kClearDayVisibility;  ///< metres at which 9% is left
    uint8_t setupPhase = 1;
    uint8_t vehiclesMayDigIn = 0;
    uint8_t computingPhase = 0;  ///< the minute is being computed
    uint8_t evasionProbe = 0;    ///< raised around a vehicle's evasion test

    // --- Exits, edges and scoring ---------------------------------------------------------------------
    std::array<uint8_t, 2> exitAllowed{};  ///< by side number: its units may exit for points
    std::array<int32_t, 2> exitEdge{2, 0}; ///< by side number: the edge code, -1 "No Exit"
    std::array<int32_t, 4> edgeOwner{1, kNoEdgeOwner, 0, kNoEdgeOwner};  ///< West, North, East, South
    std::array<int32_t, 2> bonusPoints{};     ///< a positive value goes to the Axis, a negative to the Allies
    std::array<float, 2> scoreFactor{1.0f, 1.0f};
    int16_t flagPoints = 900;                 ///< the active flag's points in the one-active-flag mode
    int32_t playBalanceChange = 0;            ///< signed, per cent
    std::array<uint8_t, 2> playBalanceNotice{};

    // --- The minute and its playback ------------------------------------------------------------------
    /// Units made during a tick (crews that bail out), joining `units` at the next merge (not owned).
    OrderedPointerList tickWork;
    /// The event log in the order made, sorted when the minute ends. A deque keeps every event in place
    /// while the minute appends to it, so that a shell may point at its shot.
    std::deque<BattleEvent> events;
    std::vector<std::unique_ptr<Projectile>> projectiles;         ///< shells in flight
    std::vector<std::unique_ptr<Projectile>> pendingProjectiles;  ///< refresh markers waiting to join
    OrderedPointerList effects;  ///< owned visual effects
    OrderedPointerList clouds;   ///< particle clouds a playback step made, joining `effects` at its end
    int32_t battleTime = 0;      ///< the computation's clock, ticks
    int32_t playbackState = kReplayPause;  ///< `kReplayPause` (also between minutes) or `kReplayPlay`
    int32_t currentTick = -1;    ///< the playback's tick shown; -1 between phases
    int32_t previousTick = -1;   ///< the tick up to which the playback has dispatched events
    bool catchingUp = false;     ///< the playback runs forward in one step: one-shot sounds are not heard
    std::vector<const BattleEvent*> heardSounds;  ///< sounds for the viewing side to play (not owned)
    int32_t progressLength = 0;  ///< pixels of the battle screen's progress bar; 0 while there is none
    int32_t progressValue = 0;   ///< the bar's value last drawn

    // --- Showing the minute: playback and replay (BattlePlayback.cpp) ----------------------------------
    /// The replay commands; pause and play are also the playback's states.
    static constexpr int32_t kReplayRestart = 11;
    static constexpr int32_t kReplayBack = 12;
    static constexpr int32_t kReplayPause = 13;
    static constexpr int32_t kReplayPlay = 14;
    static constexpr int32_t kReplayForward = 15;

    /// Starts the minute's playback at tick 0: the events before tick 0 (fire sounds, the units' first
    /// snapshots) are carried out, the clock starts now and the map returns to its state at the minute's
    /// start. Called by the computation and by restart and back.
    void startPlayback();
    /// Carries out every logged event before tick 0 once more (window (-1000, -1]) and leaves the
    /// playback's clocks there; the dispatch cursor starts again at the log's front.
    void dispatchPrePhaseEvents();
    /// One frame of the playback while playing: the effects age, the events the clock has passed are carried
    /// out, the units move between their snapshots, the clock is read, and the playback finishes once the
    /// effects are gone past the end of the log.
    void stepPlayback();
    /// Carries out the events of the dispatch window (`previousTick`, `currentTick`], from the cursor
    /// into the sorted log on.
    void dispatchDueEvents();
    /// Runs the playback forward to the tick in one step (one-shot sounds unheard), the clock running on
    /// from there.
    void runPlaybackTo(int32_t target);
    /// One step, played whatever the state, that carries out everything up to the tick at once: one-shot
    /// sounds go unheard and shots over by then make no effect. The playback is left playing unless the
    /// step finished it.
    void catchUpTo(int32_t tick);
    /// Shows the minute from its start, its first sounds loaded: a computed one plays at once (a first
    /// step), a loaded one waits paused for the play button.
    void showMinute(bool computed);
    /// Has the game shell load the sounds the playback plays first: those of the first 200 sound events
    /// of the log that the side played here hears, in log order, repeats kept.
    void preloadMinuteSounds() const;
    /// Restart, back, pause, play and forward (commands 11-15); back and forward by 10 s, 2 s with Shift.
    void handleReplayCommand(int32_t command);
    /// The playback from tick 0 again, its effects and sounds gone, paused or playing as it was.
    void restartPlayback();
    /// Plays the sounds heard since the last frame, each unit's last loop alone, and empties the list.
    void replayHeardSounds();
    /// Takes the unit's looping sounds out of the heard sounds (the unit is out of action).
    void forgetSoundsOf(const Unit* unit);
    /// The tick at which the playback may finish: the end of the log (at least 2400) plus 10.
    int32_t playbackEnd() const { return playbackEndTick; }

    uint32_t playbackStartTime = 0;  ///< millisecond count at which tick 0 falls
    bool playbackEnded = false;      ///< the playback has finished since it last started
    /// The playback's end, found as it starts: the log stays as it is while a minute is shown.
    int32_t playbackEndTick = kLastPhaseTick;
    /// The first event of the sorted log not yet offered to dispatch since the playback started; every
    /// event before it lies at or before `previousTick`.
    size_t playbackCursor = 0;
    /// Counts the playbacks started, from 1 (no cloud carries it before the first): a cloud that a
    /// smoke-remaining event set in this playback carries its number, so several clouds at one point take
    /// one event each.
    uint32_t playbackNumber = 1;

    // --- The playback's visual effects (BattleEffects.cpp) ----------------------------------------------
    /// A shot event's effect joins `effects`.
    void addShotEffect(const BattleEvent& shot);
    /// A falling building's dust cloud at the point on the ground, from the start tick (below 0: the tick
    /// shown).
    void addDustCloud(float x, float y, bool large, int32_t startTick);
    /// Draws every effect as it stands at the tick shown; once a frame.
    void drawActiveEffects();
    /// The first work of each playback step: the shot effects run out leave their particle clouds, the
    /// effects run out go, and the clouds join the effects.
    void stepEffects();
    /// Destroys every effect and cloud (a restart or a step back).
    void clearEffects();

    // --- Textures by the light, the ambient sound and the units' loops (BattleAmbience.cpp) -----------
    /// Loads the battle's pictures and textures under the light of the time of day, coarser again after
    /// each texture shortage; false when the shortage outlasts the coarsest textures and the program must
    /// quit.
    bool loadBattleTextures(bool reload);
    /// Releases the dialog pictures, the map's pictures and every unit's side objects, reinforcements'
    /// included.
    void releaseGraphics();
    /// Starts the ambient sound of the weather, season and time of day while the battle screen exists and
    /// the sound option plays every sound.
    void startAmbientSound();
    /// Every unit's looping battlefield sounds stop.
    void stopAllLoopSounds();
    /// The ambient sound of the weather, the season and the time of day; loud (played at the higher
    /// priority) for snow and rain, and for overcast weather over snow.
    static int32_t ambientSoundFor(int32_t season, int32_t timeOfDay, int32_t weather, bool snowOnGround,
                                   bool& loud);

    /// Pictures 11250-11253, loaded with the textures (owned; null until loaded).
    std::array<std::unique_ptr<Streamable>, 4> dialogPictures;
    /// The briefing's page button face, loaded with the bottom bar and kept until the battle goes.
    static constexpr int32_t kPageButtonPicture = 10037;
    std::unique_ptr<Streamable> pageButtonPicture;

    // --- Strength, activity and surrender --------------------------------------------------------------
    std::array<float, 2> remainingStrength{};  ///< by side number: share of the weighted value fighting
    std::array<int32_t, 2> surrenderStatus{};  ///< 0 none, 1 cease-fire prepared, 2 surrendered
    std::array<int16_t, 2> quietTurns{};       ///< minutes in a row below the activity threshold
    std::array<int32_t, 2> activityCount{};    ///< activity of the current minute
    std::array<int32_t, 2> surrenderedCrews{};

    // --- The force purchase ----------------------------------------------------------------------------
    std::array<int32_t, 2> purchaseQuality{};    ///< 0 High, 1 Medium, 2 Low
    std::array<int32_t, 2> purchaseForceType{};  ///< 0 Combined Arms .. 3 Armor
    std::array<uint8_t, 2> purchaseNationality{};  ///< 0 none, else the force item + 1
    std::array<int16_t, 2> purchasePoints{};
    std::array<uint8_t, 2> purchasePending{};
    std::array<uint8_t, 2> purchaseByComputer{};  ///< not saved
    /// The computer player's force groups by side number, given to `load`; null when there are none.
    std::array<std::unique_ptr<ForceGroups>, 2> computerGroups;
    /// What the computer player keeps of this battle between its plans (its objectives); never saved, and
    /// gone when another battle is loaded.
    std::unique_ptr<ComputerPlanState> computerPlanState;
    /// The side whose knowledge the units' and the map's questions answer for while the computer plans;
    /// -1 (the side played) at all other times.
    int32_t viewingSideOverride = -1;

    // --- Shells in flight, blasts, smoke, light, sound thinning and map edges ------------------------
    // (BattleShells.cpp, BattleBlasts.cpp, BattleSmoke.cpp, BattleLight.cpp, BattleSoundThinning.cpp,
    // BattleEdges.cpp)

    /// A new shell landing at the battle time plus the flight ticks, owned by the battle; the firer fills
    /// in the rest. A refresh marker (of the lines of sight near a smoke cloud) waits in the pending list.
    Projectile* launchProjectile(Unit* target, int32_t flightTicks, int32_t sideByte, bool refreshMarker);
    /// Lands and destroys, in list order, every shell in flight due at the tick; shells launched while
    /// they land wait for the next tick.
    void landDueProjectiles(int32_t tick);
    /// The refresh markers waiting join the shells in flight.
    void mergePendingProjectiles();
    /// Lands one shell: its shot's final point, smoke, the armour hit, the blast and its mark.
    void projectileImpact(Projectile& shell);
    /// The steps of an impact: a smoke shell's cloud and mark; an explosive shell's burst, hit and mark;
    /// the armour hit of the vehicle struck, with its report.
    void landSmokeShell(const Projectile& shell);
    void landExplosiveShell(Projectile& shell);
    void resolveShellHit(Projectile& shell);
    /// The blast of a landed shell on the units, the structures and as a fire.
    void applyBlast(Projectile& shell);
    /// The blast's effect on one unit.
    void blastOnUnit(Unit& unit, const BlastRecord& blast);
    /// The first active armoured vehicle in list order close enough to the impact point to take the burst.
    Unit* findVehicleHitByBlast(const Projectile& shell);
    /// Raises the recent incoming fire of the active infantry and vehicles near the point.
    void alarmUnitsNear(float value, float x, float y);
    /// The visual debris thrown off a hit vehicle: shots from the shot's target point.
    void addDebrisShots(const BattleEvent& shot, bool heavy);
    /// Whether a mine field of the sort that went off in this action phase covers the point.
    bool isMinefieldAt(float x, float y, bool antitank) const;
    /// Notes the unit list's mine fields and vehicles, so that the minute's questions (mine fields ahead,
    /// burning vehicles by a line of sight) walk them alone; taken as a minute starts and as units join it.
    void noteShortLists();
    /// Gives every unit's kill tally room for a kill of each vehicle type in the unit list and of one not
    /// identified, the only kills it can count, so that the minute's kills take nothing from the heap.
    void reserveKillTallies();
    /// Steps the shell flights of every unit's main weapon across the map ahead of the minute, so that its
    /// questions of flight times and striking velocities take nothing from the heap.
    void prepareShellFlights();
    /// Whether the noted lists still hold: a minute is computed and no unit has joined since.
    bool shortListsHold() const;

    /// Smoke at a point: shown after a delay, lasting by its radius (0 or less: a small puff).
    void addSmokeCloud(float x, float y, float radius);
    /// A smoke-starts event makes its cloud on the map.
    void addSmokeCloudFromEvent(const BattleEvent& event);
    /// A smoke-clears event removes the first cloud at exactly its point.
    void clearSmokeCloudAt(const BattleEvent& event);
    /// A smoke-remaining event sets the first cloud at exactly its point that no such event of the minute
    /// has set yet (the first cloud there when every one has) to its remaining ticks.
    void setSmokeRemainingAt(const BattleEvent& event);
    /// Every 40 ticks of the minute: each cloud loses 40 ticks; a cloud run out clears and goes.
    void countDownSmoke();
    /// At the end of the minute: a smoke-remaining event for every cloud still on the map.
    void recordSmokeRemaining();

    /// The visibility distance and the share kept per metre, from the weather and the time of day.
    void updateVisibility();
    /// Drops the one-shot sounds of crowded half-seconds from the log (of a minute not yet sorted).
    void thinSoundEvents();
    /// With a computed minute and an empty log, the looping crackle of every burning tile, stamped 1-40
    /// ticks before the minute's first tick.
    void scheduleFireSounds(bool run);

    /// Whether the point lies at the exit edge of the side (side byte) and the side may exit.
    bool isAtExitEdge(float x, float y, int32_t sideByte) const;
    /// Whether the point lies at an edge the side (side byte) owns.
    bool isAtOwnEdge(float x, float y, int32_t sideByte) const;
    /// The edge the side (side number) counts as its own.
    int32_t homeEdge(int32_t side) const;
    /// Arrived reinforcements (units, not owned) join the computer's groups of their side as one new group: a
    /// reserve of an attacker, free for a defender or when nobody attacks; nothing for a side the computer
    /// never planned, or an empty list.
    void addForceGroup(const PointerList& arrived);

    HitReport hitReport;              ///< the armour hit being resolved; its flags cleared at each impact
    Unit* currentShooter = nullptr;   ///< the shooter of the shell being landed, else null (not owned)
    /// Positional voices the thinning leaves room for: the sound manager's measured count (3-9), handed
    /// over by the game shell; kept without a sound device, so that a log an opponent plays keeps its sounds.
    int32_t positionalVoices = battleShell().positionalVoiceCount();
    /// The mine fields and vehicles of the unit list as `noteShortLists` found them (not owned), used while
    /// computing and while the list holds as many units as then.
    std::vector<const Fortification*> notedMinefields;
    std::vector<const MapUnit*> notedVehicles;
    int32_t notedUnitCount = -1;

    // --- The turns and the battle commands (BattleTurns.cpp, BattleCommands.cpp) -------------------------

    /// `surrenderStatus` values.
    static constexpr int32_t kCeaseFirePrepared = 1;
    static constexpr int32_t kSurrendered = 2;
    /// `endEarly` without a surrendering side.
    static constexpr int32_t kNoSurrender = 2;

    /// The Go button: ends the setup phase or the orders phase (computing the minute), or hands over.
    void go();
    /// The continue button after the shown minute: the next orders phase, the hand-over or the result.
    void continueAfterPlayback();

    /// The battle's commands, ids 1-51: the battle screen's buttons and keys, the night question's answers
    /// and the unit commands of the open command menu; other ids do nothing.
    void handleCommand(int32_t command);
    /// Opens the battle screen, or the force purchase of a side whose purchase is pending; with showLoading
    /// the loading picture shows first; fresh replays the sounds heard last and empties the event log.
    void openBattleScreen(bool showLoading, bool fresh);
    /// Opens the unit purchase of the side (side number), which returns to the battle when it is done.
    void openPurchase(int32_t side);
    /// Shows or hides the battle screen; nothing without one.
    void showBattleScreen(bool show);
    /// Brings the scene up to the battle's state as the screen opens: flags, fire sounds (only into an
    /// empty log: a loaded minute brings its own), the events before tick 0, ambient and engine sounds.
    void startScene();
    /// Every unit starts its engine sound, unless the editor is open or the setup phase runs.
    void startVehicleSounds();
    /// A new orders phase: the e-mail game's random generator seeded again, then the reinforcements.
    void startTurn() override;
    /// Ends the battle at once; surrenderingSide is a side number, or `kNoSurrender`.
    void endEarly(int32_t surrenderingSide);
    /// The cease-fire and surrender test of the side (side number); true when it ended the battle.
    bool checkSurrender(int32_t side);
    /// From turn 15: ends a quiet battle (after `turn` was raised).
    void checkEarlyEnd();
    /// After a game file was opened and its screen shown: ends a battle already over or whose cease-fire
    /// both sides have prepared.
    void showResultIfOver();
    /// At the end of a turn, squad halves that are together again and at rest rejoin; the partners go.
    void rejoinSplitSquads();
    /// At the end of a turn the ambush markers no unit targets go (every marker once the battle is over).
    void removeAmbushMarkers();
    /// The surrender message's answer: the side played here surrenders.
    void surrenderPlayedSide();
    /// The cease-fire message's answers: the side played here prepares a cease-fire or withdraws it.
    void setCeaseFire(bool prepared);
    /// Takes the unit out of the unit list and destroys it, leaving nothing of the battle pointing at it.
    void destroyUnit(Unit* unit);
    /// Drops every reference the battle, its map and its screen keep to a unit about to be destroyed.
    void forgetUnit(Unit* unit);
    /// What is kept by place in the unit list goes (the map's sight answers, the services' copy of the
    /// list): called when a unit joins or leaves the list before its end and the units after it move along.
    void forgetUnitPlaces();
    /// Empties the event log, destroying its events; the heard sounds, which point into it, go with it.
    void emptyEventLog();
    /// The side played at this machine as a side number (one player playing both sides counts as 0).
    int32_t playedSide() const;
    /// The nationality (0-5) of the country most of the side's (side number) units belong to.
    int32_t nationalityOfSide(int32_t side) const;

    // Calls that the battle's later parts complete; until then they do what is said.

    /// The computer player deploys or orders the side (side number); nothing without a computer player.
    void planComputerTurn(int32_t side);
    /// In the one-active-flag mode (the first flag's mode byte set) one flag drawn at random becomes the
    /// active one (BattleFlags.cpp).
    void pickActiveFlag();
    /// Works out every flag's holder; with viewerOnly from what the viewing side knows.
    void updateFlagHolders(bool viewerOnly);
    /// The score tallies into `scoreFractions` (each side's score over the points at stake as it counts
    /// them), which the unit panel is given; with viewerOnly as the viewing side can estimate them from
    /// what it knows (BattleScore.cpp).
    void computeScore(bool viewerOnly);
    /// By side number, the result tallies of the units as they stand: casualties, captured, the weapons
    /// and vehicles lost, and the men OK.
    std::array<SideTallies, 2> countResultTallies();
    /// Ends the battle on its results: the final score, the tallies (added to a running operation's totals
    /// unless reopened) and the results view in place of the battle screen.
    void showResults(bool nightSkipped, bool reopened);
    /// Whether the results view exists (once the result was shown).
    bool resultsViewExists() const { return results.viewOpen; }
    /// Hides the battle screen and shows the results view again.
    void showResultsView();
    /// Hides the results view and shows the battle screen again (look at the battlefield).
    void closeResults();
    /// Closes the unit information window.
    void closeInformationWindow();
    /// The open information window turns its page.
    void turnInformationPage();
    /// The camera buttons, commands 1-8: turn left and right, move forward, back, left and right, a
    /// viewpoint level down and up.
    void cameraCommand(int32_t command);
    /// A unit command (20-51) for the command menu the battle screen holds open.
    void chooseMenuCommand(int32_t command);
    /// Builds the battle screen's bottom bar; the progress bar's length comes from it.
    void layOutBattleScreen();
    /// Gives every camera never set its starting camera, then has the battle screen make its view.
    void createBattleView();
    /// Destroys the bottom bar and its panes; without keepGraphics also the battle's pictures and textures
    /// and the battle view. A second close does nothing more.
    void closeBattleScreen(bool keepGraphics);
    /// The playback panel hidden and the Go panel shown.
    void showGoPanel();

    /// The results as last shown.
    struct ResultsShown {
        int32_t count = 0;          ///< how often the result was shown
        bool nightSkipped = false;  ///< of the last: a night battle was skipped
        bool reopened = false;      ///< of the last: a reopened result
        bool viewOpen = false;      ///< the results view exists
        ResultsSheet sheet;         ///< what the view shows
    };
    ResultsShown results;
    /// The sides' score fractions, by side number, as the last score computation left them.
    std::array<float, 2> scoreFractions{};
    bool battleScreenOpen = false;  ///< the battle screen exists
    bool battleScreenShown = false;  ///< the battle screen is shown, not hidden behind another screen

private:
    /// What the results sheet shows; in a running operation that is not reopened, the battle's losses
    /// join the operation's totals first.
    ResultsFacts resultsFacts(bool nightSkipped, bool reopened);
    /// The Alt keys of the battle: save, cease fire, surrender, abort and the briefing.
    void handleAltKey(uint8_t key);
    /// Empties the battle's own lists, destroying what they own.
    void emptyLists();
    /// The steps of a computed minute: the ticks, the drain of the shells still in flight, the end
    /// records, the quiet turns and the progress bar's redraws.
    void computeMinute(ObservedMinuteStep& start);
    /// The due shells of a tick of the minute land, told to an installed observer as the tick's impacts.
    void landShells(int32_t t);
    /// One tick's work after the landings: the pending shells and new units join, every unit ticks, and
    /// the periodic steps run.
    void runTick(int32_t t);
    void drainShells();
    void recordStructureDamage();
    void countQuietTurns();
    void showProgress(int32_t t);
    /// Calls visit for every unit of the list in list order.
    template <class Visit>
    void forEachUnit(Visit visit) {
        for (int32_t i = 0; i < units.count(); ++i) {
            visit(*units.get<Unit>(i));
        }
    }

    std::unique_ptr<BattleUnitServices> services_;  // installed for the units and the map while it lives
};

/// The log's form of a change the map recorded (its time already stamped).
BattleEvent battleEventOf(const MapEvent& event);
/// The map's form of an event of one of the map's kinds, for its handlers.
MapEvent mapEventOf(const BattleEvent& event);
