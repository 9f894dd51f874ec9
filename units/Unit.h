#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "app/toolkit/BoundingBox.h"
#include "app/toolkit/PString.h"
#include "map/MapUnit.h"
#include "units/KillTally.h"
#include "units/OneWayFlag.h"

class Battlefield;
class FileStream;
class PointerList;
struct MapUnitView;
struct BattleEvent;
struct Projectile;
class FuzzySet;
class Vehicle;
struct RoutePath;

/// Unit categories; the category field tells a unit's kind.
enum UnitCategory : int32_t {
    kCategoryInfantry = 0,
    kCategoryVehicle = 1,
    kCategoryFortification = 2,
    kCategoryAircraft = 3,
};

/// The most waypoints a unit holds.
inline constexpr int32_t kMaxWaypoints = 50;
/// `scheduledActionTick` when nothing is scheduled.
inline constexpr int32_t kNoScheduledAction = 999999;
/// `timeToNextShot` of a unit that will not fire.
inline constexpr float kWillNotFire = 99.0f;
/// `ammoInUse` and the ammunition choice when no main-gun round is chosen: the machine guns fire.
inline constexpr int32_t kNoMainGunRound = 6;
/// Figures a unit draws, and pictures cached per figure.
inline constexpr int32_t kUnitFigures = 3;
inline constexpr int32_t kPicturesPerFigure = 17;
/// The animation state each figure starts in.
inline constexpr int32_t kFigureStartState = 2;

/// Move kinds of a waypoint.
enum MoveKind : int32_t {
    kMoveReverse = -1,
    kMoveHunt = 2,
    kMoveFast = 3,
    kMoveSneak = 4,
    kMoveRun = 5,
    kMoveCrawl = 7,
    kMoveRotateTo = 9,
};

/// A point of a unit's path.
struct Waypoint {
    float x = 0.0f;
    float y = 0.0f;
    float groundHeight = 0.0f;
    int32_t moveKind = 0;   ///< `MoveKind`; 0, 1, 6, 8 are plain moves
    int32_t linkState = 0;  ///< 0-3
    uint8_t elevated = 0;   ///< the point lies on an elevated surface
    uint8_t hide = 0;       ///< the hide order takes effect there
    /// The delay flag that other records name: nothing sets it, so it reads as 0.
    uint8_t delayFlag() const { return 0; }
};

/// A waypoint as it stood when the orders phase began.
struct TurnStartWaypoint {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t elevated = 0;
};

/// One figure's animation.
struct FigureState {
    int32_t state = kFigureStartState;
    int32_t startTime = 0;  ///< system milliseconds
    int32_t previous = 0;
};

/// The base of every object on the battlefield: infantry, vehicles, fortifications and markers, aircraft.
/// The kinds override part of its operations; a unit's kind is told by `category`. Operations whose real
/// work belongs to a later part of the unit code answer inertly here (nothing, false, 0) until it comes.
class Unit : public BoundingBox, public MapUnit {
public:
    Unit();
    /// Lets go of the pictures, the own name and the kill entries.
    ~Unit() override;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    /// Places a new unit: position, heading, country, experience, side from the nationality, and every
    /// per-battle counter cleared; then its ammunition and, unless `keepTimersOnInit`, its timers.
    void initialize(float x, float y, float heading, int32_t country, int32_t experience);

    // --- Small accessors ----------------------------------------------------------------------------

    /// 0 infantry, 1 vehicle, 2 fortification with the type index written out; 3 aircraft.
    int32_t typeKey(int32_t* typeIndexOut) const;
    /// `strength` with no casualties taken.
    int32_t fullStrength();
    /// 0-5, from the country.
    int32_t nationality() const;
    /// 0 Axis, 1 Allies: the logical NOT of the side byte.
    int32_t sideNumber() const { return sideByte != 0 ? 0 : 1; }
    void setDesignation(int32_t letter, int32_t number);
    /// Men of the type less casualties, never below 0; shared by the kinds' `strength`.
    int32_t menLeft(int32_t men) const;

    // --- Spotting, experience and stress ------------------------------------------------------------

    /// The enemy has spotted the unit: level 2 or more, not hidden, not out of play.
    bool isSpotted() const;
    /// 0-4: what the viewing side knows of the unit; a lost contact counts as known with `ignoreLost`.
    int32_t knowledgeLevel(bool ignoreLost);
    /// The same as the side (side number) knows it.
    int32_t knowledgeLevelFor(int32_t side, bool ignoreLost);
    /// Ticks to the next spotting check: 4-8 s for an active unit, 10-14 s for an inactive one.
    void resetSpottingCountdown();
    /// The effective experience: the stored level, plus the computer's bonus for its side in a game
    /// against the computer, at most 8.
    int32_t effectiveExperience() const;
    /// The value times the experience factor (0.8 .. 1.2 for levels 0-4, 1.3 + 0.075 a level above).
    float scaleByExperience(float value, bool combatExperience);
    /// 0-7 by the first of the stress thresholds 10, 30, 60, 100, 200, 330, 500 that `suppression` reaches.
    int32_t suppressionState() const;
    /// Stores the stress value; the first time the unit reaches Panic its resolve is decided, and a
    /// steadfast unit is held just below Panic unless `keep` is set.
    void setSuppression(float value, bool keep);
    /// The string id of a stress state's status text ("Shaken" .. "Routed"); 0 for states 0-2.
    static int32_t suppressionTextId(int32_t state);

    // --- Values, map exits and shared routines ------------------------------------------------------

    float lossValue();
    /// The exit value; `exited` tells whether the unit has left by its exit edge.
    float exitValue(bool& exited, int32_t purpose);
    /// How strongly the unit holds a flag at (x, y); sideFlags (by side number) let badly spotted units
    /// count.
    float flagClaimAt(float x, float y, const uint8_t sideFlags[2]);
    void addToForceCentre(bool useX, float& sum, float& weight, bool triple);
    /// The unit's exposure if it stood at (x, y), toward a point 8 m east and 4 m north (or the mean over
    /// the four corners); the unit stays where it is.
    float coverAt(float px, float py, int32_t mode, bool averaged);
    float scalePointValue(float base);
    /// Claims for its side, contesting the other's, the operation map's tiles around its own: 5 x 5 for
    /// the largest units, 3 x 3 for middling ones, else its own tile.
    void markHeldTiles();
    /// The screen position of the unit's centre, rounded; false when it is not in front of the camera.
    bool screenPosition(int32_t& sx, int32_t& sy);
    void flee();
    /// The kind that counts for the unit of a raw cell kind (water and bridge cells by deck and snow).
    int32_t effectiveTerrainKind(int32_t kind);
    /// The movement factor for stepping into a cell of `nextKind`; may write `value`.
    float waterCrossingFactor(float factor, int32_t nextKind, int32_t& value);
    /// Every unit that targets this one drops it.
    void releaseAsTarget(bool shout, bool reselect, bool aircraftToo);

    // --- Geometry, line of fire and terrain ---------------------------------------------------------

    float distanceTo(Unit& other);
    /// distanceTo with the unit's own centreHeight() already looked up, for a walk over many others.
    float distanceTo(Unit& other, float ownHeight);
    float distanceToPoint(float x, float y);
    float bearingFrom(float fromHeading, float px, float py, bool absolute) const;
    float bearingOfPoint(float px, float py, bool useTurret, bool absolute);
    float bearingOfUnit(const Unit& other, bool useTurret, bool absolute);
    bool isWithinArc(float fromHeading, float halfAngle, float px, float py) const;
    /// Through the visibility cache; the visible fraction goes to `fraction` when given, as the cache keeps
    /// it.
    bool hasLineOfFireTo(Unit& other, float* fraction);
    /// The line between the two units' centres whose answers the visibility cache keeps, traced now and
    /// stopped where it is blocked: whether it stays open, with its visible fraction.
    bool traceLineToUnit(Unit& other, float& visibility);
    bool hasLineOfFireToPoint(float px, float py);
    bool isInCloseRange(Unit& other);
    /// 1-4: how well the unit has ranged on the target with the fire kind.
    int32_t rangingLevel(Unit* target, int32_t fireKind);
    /// The kind under the unit as it counts (water or ice under a bridge); the raw cell kind to `rawKind`.
    int32_t terrainUnder(int32_t* rawKind);
    void describeTerrainUnder(PString& text);
    void describeTerrainAt(PString& text, float px, float py, bool upper);
    bool isInConcealingTerrain(bool strict);
    bool isConcealedFrom(bool strict, bool useExposure, float px, float py);
    bool willBeHiding() const;
    /// Where the unit aims: its target's centre or its area-fire point; false when it has neither.
    bool aimPoint(float& ax, float& ay, float* az);
    /// A Target Reference Point of either side lies within 20 m of the unit.
    bool nearTargetReferencePoint();

    // --- What the map reads of the unit -------------------------------------------------------------

    float mapX() const override { return x; }
    float mapY() const override { return y; }
    int32_t mapCategory() const override { return category; }
    int32_t mapSide() const override { return sideNumber(); }
    bool mapActive() const override { return active != 0; }
    int32_t mapLastMovedTick() const override { return lastMovedTick; }
    bool mapBurning() const override;
    float mapSizeFigure() const override;
    int32_t mapFortificationKind() const override;
    /// Its own side knows the unit fully; the enemy at its spotted level.
    int32_t mapSpottedLevelFor(int32_t side) const override;

    // --- Ammunition ---------------------------------------------------------------------------------

    /// Spends one round of the kind (`kNoMainGunRound`: none); a spotter out of the kind drops its target,
    /// and a unit without a main weapon calls out as its HE runs low.
    void expendRound(int32_t kind);

    // --- Leader names -------------------------------------------------------------------------------

    /// Draws the leader's surname (and a squad's second leader's, for the half that splits off) so that
    /// the forces do not repeat one in use; a unit with its own name keeps it.
    void assignLeaderName();
    /// The name the unit is shown under; with the rank, its abbreviation and a blank come first.
    void displayName(PString& text, bool withRank);

    // --- Placement ----------------------------------------------------------------------------------

    /// Puts the unit at a free spot near the point; a riding unit is left alone. When no spot is found it
    /// keeps the last point tried.
    void placeNear(float px, float py, bool zoneCheck, bool faceCentre);
    /// Puts the unit on a map edge (0 x = 0, 1 y = height, 2 x = width, 3 y = 0), walking along it and then
    /// in rows further inside until a spot is free; `offset` metres from the edge's start.
    void placeAtMapEdge(int32_t edge, int32_t offset);
    /// A unit off the ground floor that stands on no building or bridge comes down to the ground.
    void settleVerticalLevel();
    /// Brings a unit that stands off the map back onto a valid spot on it; false when it stays off.
    bool bringInsideMap();

    // --- Sighting, targets let go, orders and setup moves ---------------------------------------------

    /// 0-4: the best level at which an enemy unit (or `enemy` alone) perceives the unit, with the kind's
    /// hearing range in metres and sight factor.
    int32_t bestEnemySpotting(float hearingRange, float sightFactor, Unit* enemy);
    /// The activity its figures and models show (3 still, 4 moving; the kinds use others).
    void setActivity(int32_t state);
    /// The infantry figures' animation timer, which holds states 8 and 9 while it runs.
    virtual float animationTimer();
    /// Drops the target, the area fire and the target flags; with `alsoOrdered` the ordered target too.
    void clearTarget(bool alsoOrdered);
    /// Chooses a target now (with `force`) or when the delay has run out.
    void selectTarget(bool force);
    /// Whether an ambush may be set.
    bool canAmbush();
    /// Whether the unit may be moved in the setup phase now.
    bool mayRedeploy();
    /// Whether the line from the unit toward the point first reaches a map edge its side owns.
    bool headsForOwnEdge(float px, float py);
    /// Whether the unit menu offers the command id now.
    bool isCommandAvailable(int32_t command);
    /// A trailing Rotate To waypoint is dropped.
    void dropTrailingRotate();
    /// The last waypoint's point and elevated byte (`elevated` may be null); false when there is none.
    bool lastWaypoint(float& px, float& py, uint8_t* elevated) const;
    bool endsWithRotate() const;
    /// The battle's selected waypoint of this unit takes the move kind of the command.
    void setWaypointMoveKind(int32_t command);
    /// Drags a waypoint in the orders phase; it stays near where it stood when the phase began.
    void moveWaypoint(int32_t index, int32_t viewingSide, float px, float py);
    /// New orders take effect later, the more so the less experienced and the more stressed the unit is.
    void startCommandDelay(bool halt);
    /// What the Go button keeps of the orders: targets, area fire and the path as it stands.
    void saveTurnOrders();
    /// Links of a chain being entered settle: 2 becomes 0 and 3 becomes 1.
    void settleLinks();
    /// Copies the path's points into `turnStartWaypoints`.
    void keepTurnStartWaypoints();
    int32_t designationLetter() const { return (designation >> 8) & 0xFF; }
    int32_t designationNumber() const { return designation & 0xFF; }
    /// Appends "letter-number" (and "a" or "b" for a split squad's half) when the unit has a letter.
    void appendDesignation(PString& text);
    /// Whether the unit may be set up at the point now (onto `transport` when given).
    bool canSetupAt(float px, float py, Unit* transport);
    /// The setup-phase move to the point (onto `transport` when given), or with `move` clear the turn to
    /// face it; false when the move is refused.
    bool setupMoveTo(float px, float py, bool move, Unit* transport);
    /// Between the battles of an operation: a unit outside the rectangle is placed inside it.
    void moveIntoArea(float x0, float y0, float x1, float y1);
    /// An infantry unit riding a vehicle gets off it.
    void leaveTransport();
    /// Takes over every field of the other's unit part but what the other owns (its own name and
    /// pictures): the kill tally's entries are copied, never shared.
    void copyFrom(const Unit& other);

    int32_t activity = 0;                     ///< the activity its figures show
    std::array<int32_t, 2> activityBySide{};  ///< the activity as each side (side number) was shown it

    // --- Records, references and snapshots ----------------------------------------------------------

    /// Reads the unit record.
    void read(FileStream& stream) override;
    /// Writes the unit record.
    void write(FileStream& stream) const override;
    /// Turns the unit numbers of a read record into pointers; false when one names no unit or one it may
    /// not name (the caller reports a damaged file).
    virtual bool resolveReferences();
    /// The unit part of that work: the three targets from their saved numbers and the waypoints' ground
    /// heights from the map; false when a non-zero number names no unit (that target stays null).
    bool resolveTargets();
    /// `units`: the list the references must lie in.
    virtual void dropStaleReferences(const PointerList& units);
    /// Drops references to units missing from the operation's list.
    virtual void pruneReferences();
    /// Records the unit's state for the playback at the battle time; the kinds add their parts. Null when
    /// no battle records events.
    virtual BattleEvent* recordSnapshot();
    /// Puts back the state a snapshot recorded.
    virtual void playSnapshot(const BattleEvent& event);
    /// The carrier and passenger links of a snapshot.
    virtual void storeSnapshotLinks(BattleEvent& event);
    virtual void loadSnapshotLinks(const BattleEvent& event);

    // --- Set-up and the time between battles --------------------------------------------------------

    /// Preloads the nationality's pictures and rolls the figure variants.
    virtual void prepare();
    /// Destroys the cached pictures.
    virtual void releaseSideObjects();
    /// Fills the rounds per ammunition kind (and a vehicle's machine-gun pools, `extraBlock`).
    virtual void generateAmmoLoadout(uint8_t* roundsOut, uint8_t* extraBlock, int32_t variant);
    /// Called for every unit when the setup phase ends.
    virtual void setupFinished();
    /// Moves the unit to the point.
    virtual void setPosition(float newX, float newY);
    /// Tops up supplies between battles.
    virtual void replenish(int32_t amount);
    /// Drops the targets and the resolve and goes back to the side's setup zone; the kinds' answer tells
    /// the operation that the unit settled a link of its own (a crew that stays with its vehicle or gun).
    virtual bool resetForNextBattle();
    /// Tops up `rounds` by the side's supply level.
    virtual void refitBetweenBattles();
    /// Clears the per-battle state between the battles of an operation.
    virtual void resetBattleState();
    /// Whether the unit may be set up at the point (its setup zone).
    virtual bool isValidPosition(float px, float py);
    /// Gives the unit its letter and number.
    virtual void assignDesignation();
    /// Places the infantry riding on the unit.
    virtual void placeRiders();
    /// Boards a carrier; false when it cannot.
    virtual bool embark(Unit* carrier);
    /// Whether the passenger may ride on the unit.
    virtual bool canCarry(Unit& passenger);

    // --- What the unit is ---------------------------------------------------------------------------

    /// Draws the status lines floating over the unit in the 3-D view.
    virtual void statusText();
    /// The cost grid the unit's routes are planned on.
    int32_t movementClass() const override;
    /// A gun or vehicle rather than men.
    virtual bool isEquipment();
    /// Whether its crew has left it.
    virtual bool isAbandoned();
    /// Which per-variant ammunition entry of the main weapon applies (0-2).
    virtual int32_t weaponVariant();
    /// The unit's class for the computer player's assessment.
    virtual int32_t categoryCode();
    /// How large a target the unit makes (0 and up).
    virtual float targetSize();
    /// The experience level that counts for a purpose (0 morale, 1 combat, 2 stealth, 3 command).
    virtual int32_t experienceFor(int32_t purpose);
    virtual bool isInPlay();
    /// Whether the unit stays on the list once out of action.
    virtual bool remainsWhenOut();
    /// Whether the unit is a thing on the map rather than a marker.
    virtual bool isPhysical();
    /// Men or crew still fighting.
    virtual int32_t strength();
    /// Men lost, as the kind counts them.
    virtual int32_t casualtyCount();
    /// The icon of the unit in a style.
    virtual int32_t iconIndex(int32_t style);
    /// Whether it counts as armoured.
    virtual bool isArmored(int32_t flag);
    /// Whether it rides a carrier; with the flag, inside an armoured one.
    virtual bool isRiding(int32_t flag);
    /// Whether its commander is within reach.
    virtual bool isInCommand();
    /// Whether the unit has surrendered.
    virtual bool hasSurrendered();
    /// Whether the unit has been captured.
    virtual bool isCaptured();
    /// No kind overrides it and nothing calls it.
    virtual void emptyHook();
    /// True for a unit without a gun to move.
    virtual bool lacksGun();
    /// Whether the squad may split in two.
    virtual bool canSplit();
    /// Whether the unit has joined another (a rejoined half squad).
    virtual bool isAbsorbed();
    /// A vehicle's hatch state to `flag` (may be null) and its rider layout byte.
    virtual int32_t crewLayoutFlag(uint8_t* flag);
    /// Appends the unit's label as a view knows it.
    virtual void contactLabel(PString& text, int32_t view) = 0;
    /// Whether the hide order is in force.
    virtual bool isHiding();
    /// Whether the hide order is offered.
    virtual bool canHide();
    /// Whether the unit stays where it is placed.
    virtual bool isStationary();

    // --- Orders and movement ------------------------------------------------------------------------

    /// Whether the unit moves under orders of its own: two or more waypoints, or one that is not a turn in
    /// place.
    bool hasMoveOrders() const {
        return waypointCount > 1 || (waypointCount == 1 && waypoints[0].moveKind != kMoveRotateTo);
    }
    /// Whether the first leg of the path is of the move kind.
    bool firstLegIs(int32_t moveKind) const { return waypointCount > 0 && waypoints[0].moveKind == moveKind; }
    /// Whether the unit can move at all.
    virtual bool canMove();
    /// Whether move orders are offered.
    virtual bool canBeOrderedToMove();
    /// Appends a waypoint for an order to the point.
    virtual void addWaypoint(float px, float py, int32_t command, Unit* picked, bool noFloorQuestion,
                             bool replaceFirst, bool restartDelay, bool planRoute);
    /// Takes a unit or a point as its target.
    virtual void setTarget(Unit* newTarget, float px, float py, bool smoke, bool keepSecond);
    /// Drops the waypoints and the pending orders.
    virtual void clearOrders();
    /// The command that a plain move order gives.
    virtual int32_t defaultMoveCommand();
    /// Whether orders are taken now.
    virtual bool canTakeOrders();
    /// Gives a re-planned path's legs their move kinds, facing the threat (null: the kind's own choice);
    /// with `insert` a first waypoint at (px, py) goes in front. Nothing in the base.
    virtual void setPath(Unit* threat, int32_t moveKind, bool insert, float px, float py);
    /// Whether the unit may stand at the point.
    bool isValidSpot(float px, float py, bool fireCheck) override;
    /// 0 immobile .. 4 fast.
    virtual int32_t speedClass();
    /// Stops a moving unit.
    virtual void stop();
    /// One tick of movement along the path.
    virtual void movementStep();
    /// The speed at a point; 0 where the unit cannot stand.
    virtual float speedOverTerrain(float px, float py);
    /// The same, and the vehicle found in the way at the point to `blocker` (null for a kind that meets
    /// none).
    virtual float speedOverTerrainAndBlocker(float px, float py, Vehicle*& blocker);
    /// The turning rate in degrees per tick.
    virtual float maxTurnRate();
    /// A rate the turning rate is never below while the unit stays as it is, found without asking the
    /// ground; minus infinity where none is known.
    virtual float leastTurnRate();
    /// True where another object blocks the unit.
    virtual bool isBlockedAt(float px, float py, int32_t level, bool flag);
    /// Whether the unit at the point would overlap another.
    virtual bool overlaps(float px, float py);
    /// Repairs a blocked path: re-plans the route (`detour` clear) or searches a fan of headings, to 90
    /// degrees with `narrowFan`, for a clear 15 m step around the obstacle; true when it handled the step.
    bool moveStep(bool detour, bool narrowFan, bool allowBackStep);
    /// Looks a short way toward the first waypoint and repairs the path when the unit cannot stand there.
    void checkPathAhead();
    /// Puts a planned route in place of the first waypoint, its points of the move kind.
    void insertRoute(const RoutePath& route, int32_t moveKind);
    /// Tilts the unit to the ground under it.
    virtual void alignToGround(int32_t mode);
    /// The pitch of the ground under the unit, degrees.
    virtual float groundPitch();
    /// Finds the unit's commander.
    virtual void findCommander();
    /// The unit runs onto a mine.
    virtual void hitByMine(bool alreadyKnown);
    /// Leaves the map: out of play, captured or exited by the edge it leaves by.
    virtual void exitMap();

    // --- The action phase ---------------------------------------------------------------------------

    /// Starts the unit's part of an action phase.
    virtual void beginActionPhase();
    /// One tick of the action phase.
    virtual void tick();
    /// The kind's per-tick fighting.
    virtual void combatUpdate();
    /// The kind's reaction to threats, when its countdown runs out.
    virtual void evadeThreats();
    /// Ends the unit's part of an action phase: after its last tick, and with `draining` on each tick while
    /// shells are still in flight.
    virtual void endActionPhase(bool draining);
    /// Keeps a unit out of action where it belongs (a rider on its carrier).
    virtual void syncPosition();
    /// Brings the order state up to date after a change of orders.
    virtual void refreshOrderState();
    /// Runs the action scheduled for `scheduledActionTick`.
    virtual void runScheduledAction();
    /// Runs the scheduled action at once.
    virtual void forceScheduledAction();
    /// Tires or rests the unit.
    virtual void updateFatigue();
    /// Lowers the stress by the periodic recovery.
    virtual void recoverMorale();
    /// The kind's reaction to a rise in stress.
    virtual void reactToStress();
    /// Moves the unit between snapshots during the playback.
    virtual void interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed);
    /// Steps the figures' animation.
    virtual void advanceAnimation();

    // --- Spotting and sound -------------------------------------------------------------------------

    /// Whether the enemy sees the unit (a spotter counts as seen).
    virtual bool isSeenByEnemy();
    /// How well the enemy sees the unit now.
    virtual void updateSpotting();
    /// 0-4: the best level at which the enemy (or `spotter`) spots the unit.
    virtual int32_t enemySpottingLevel(int32_t mode, Unit* spotter);
    /// Metres at which `spotter` may see the unit; 0 without line of sight.
    virtual float sightRangeFor(Unit& spotter);
    /// The most `sightRangeFor` can answer whoever looks, known without a trace; infinity when unknown.
    virtual float sightRangeCeiling();
    /// Whether asking `sightRangeFor` of `spotter` now changes nothing but the answer, so that it may go
    /// unasked where the answer cannot matter.
    virtual bool sightRangeLeavesNoTrace(Unit& spotter);
    /// The unit as a spotter shrinks its sight and hearing ranges toward the target by its own state.
    virtual void scalePerception(Unit& observed, float& sightRange, float& hearingRange);
    /// Firing makes the unit easier to spot.
    virtual void revealByFiring();
    /// A voice call of the unit.
    virtual void soundCallout(int32_t kind);
    /// A voice call of kind 0-14 with the chance in percent, between the two times in seconds from now.
    void shout(int32_t voiceKind, int32_t chance, float earliest, float latest);
    /// Starts the engine sound of a vehicle.
    virtual void startVehicleSound();

    // --- Sound events and where each side believes the unit is ---------------------------------------

    /// The report of one shot of the fire kind and weapon (a small-arms code for a vehicle's machine guns)
    /// at a target the distance away, placed for each side where it believes the unit is.
    void addGunfireSound(int32_t fireKind, int32_t weaponIndex, float distance);
    /// The burst of a shell of the weapon and ammunition kind at the point, after the delay; both sides hear
    /// it there. Null when no battle records events.
    BattleEvent* addExplosionSound(int32_t delay, int32_t weaponIndex, int32_t ammoKind, float px, float py);
    /// Another noise of the unit, kinds 5-21 (5 a burning wreck, 7 the hatches); null when no battle
    /// records events.
    BattleEvent* addSoundEvent(int32_t kind);
    /// Where the viewing side believes the unit is, its height to `pz` when given: the remembered point
    /// (answer true) for a lost contact, the heard position for a sound contact, else the true one.
    bool apparentPosition(float& px, float& py, float* pz);
    /// The same as the side (side byte) believes it.
    bool apparentPositionFor(int32_t sideByteOfViewer, float& px, float& py, float* pz);

    // --- The tick and its snapshots ------------------------------------------------------------------

    /// The tick's changed flag: whatever the playback must show sets it during one unit's tick, which then
    /// records a snapshot. Each tick starts it from the unit's own `snapshotDue`, which other units set to
    /// force the unit's next snapshot.
    static inline uint8_t snapshotFlag = 0;
    /// Starts the unit's own tick counter and shot timer again.
    void resetTickCounter();
    /// Men or crew of the unit's type (0 without a row), the most it can lose.
    int32_t menOfType() const;

    // --- Weapons, targets and fire ------------------------------------------------------------------

    /// True for an active unit with rounds of any kind.
    virtual bool hasUsableWeapon();
    /// The heading the weapon faces, degrees.
    virtual float weaponHeading();
    /// Ground height under the unit, lower below a bridge deck.
    virtual float centreHeight();
    /// Whether the unit can reach the point with its weapons, its type as the view (0 true, 1 as the enemy
    /// knows it) sees it.
    virtual bool isInRange(float px, float py, int32_t view);
    /// A factor on the accuracy by range.
    virtual float rangeAccuracyFactor();
    /// Line of fire to the point, or a mortar near its Target Reference Point.
    virtual bool canFireAtPoint(float px, float py);
    /// Line of fire to the unit.
    virtual bool canFireAtUnit(Unit& other);
    /// How exposed the unit is to a viewer: 0 covered, 1 and above exposed.
    virtual float exposure(float vx, float vy, float vz, int32_t posture, bool fromAbove, bool halfCrater,
                           int32_t fireKind);
    /// A viewer on the ground: where it stands, at the ground's height there.
    struct GroundViewer {
        float x, y, z;
    };
    /// The unit's exposures to the viewers in turn (with the posture, not from above, no crater halved, no
    /// weapon), added up in that order; a kind may read what its own spot gives once for all of them.
    virtual float exposureSum(std::span<const GroundViewer> viewers, int32_t posture);
    /// The current weapon: row index, fire kind and small-arms result (the secondary weapon while
    /// `secondaryWeaponsOnly`); any out-pointer may be null.
    virtual void mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult);
    /// Whether the unit calls in artillery (main weapon class 5).
    virtual bool isArtillerySpotter();
    /// Whether the unit carries weapon row 92.
    virtual bool hasWeapon92();
    /// An ammunition kind, or `kNoMainGunRound` when there is nothing to fire.
    virtual int32_t chooseAmmunition(Unit* against);
    /// A hit of a shell or a blast.
    virtual void takeHit(float value, float extra, Projectile* shell) = 0;
    /// The unit's small-arms firepower at a range in metres; its heaviest machine-gun class (0-2) to
    /// `fireClass` when given. `ignoreMovement` judges it as if it stood still at its plain rate;
    /// `experienceScaled` applies its combat experience.
    virtual float firepower(float range, int32_t* fireClass, bool ignoreMovement, bool experienceScaled);
    /// Whether a target at the distance is within reach of the weapon.
    virtual bool isWithinReach(float distance, int32_t flag, float factor);
    /// Whether the unit can fight armour.
    virtual bool hasAntitankWeapon();
    /// Whether the unit has a main weapon.
    virtual bool hasMainWeapon(int32_t flag);
    /// Whether the unit has no weapon at all.
    virtual bool isUnarmed();
    /// Whether area fire at the point is offered.
    virtual bool canAreaFireAt(float px, float py);
    /// Whether the unit works a gun (mortars too).
    virtual bool hasGun(bool withMortars);
    /// Whether the unit can engage a target at the point.
    virtual bool canEngageAt(float px, float py);
    /// Takes an active unit out of action: every man lost.
    virtual void putOutOfAction();
    /// Scores a unit as a target in the running search.
    virtual void considerTarget(Unit& candidate, bool flag);
    /// The unit's value in points for a purpose.
    virtual float pointValue(int32_t purpose, int32_t flag);
    /// What the unit is worth as a target to the viewer.
    virtual float targetValue(Unit* viewer);
    /// What the unit is worth to an air attack of the kind (0 bombs, 1 rockets, 2 cannon, 3 machine guns);
    /// a kind that armour does not change answers `targetValue`.
    virtual float targetValueFor(int32_t attackKind) {
        (void)attackKind;
        return targetValue(nullptr);
    }
    /// What a minute of the unit's fire with the ammunition kind is expected to do to the target, 0-2 (its
    /// machine guns too for a vehicle); the arguments as `estimateFireEffect`'s.
    virtual float expectedFireEffect(Unit& target, int32_t kind, bool reach, bool useCover, bool useSuppression,
                                     int32_t shooterView, int32_t targetView);
    /// The kind's hit chances against armour for fire estimates.
    virtual void estimateHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour,
                                    float* chance, int32_t* count);
    /// Whether the unit's weapon may close-assault; `anyWeapon` lets every main weapon count.
    virtual bool canAssault(bool anyWeapon);
    /// Whether the unit could fire from the point.
    virtual bool canFireFromPosition(float px, float py);
    /// While true the unit engages no target standing in a building.
    virtual bool isFireBlockedAtPosition();
    /// Whether the unit fires back when fired at.
    virtual bool mayReturnFire();
    /// Draws the delay to the next choice of target.
    virtual void rollRetargetDelay();
    /// Whether the delay to the next choice of target has run out.
    virtual bool isRetargetDue();
    /// Seconds to aim.
    virtual float aimTime(bool full, bool estimate);
    /// Seconds to reload.
    virtual float reloadTime(bool full, bool estimate);
    /// Whether the target (or area point) is still worth firing at; the ammunition kind to `kind`.
    virtual bool isTargetStillValid(int32_t* kind);
    /// A factor on the unit's own fire at a distance to its target, in metres.
    virtual float closeRangeFactor(float distance);

    // --- Accuracy, hull down and the flight of a shot -----------------------------------------------

    /// Whether the unit shows only its turret to the other (through the visibility cache).
    bool isHullDownTo(Unit& other);
    /// Where a shot lands against its aim point (dx, dy), from the shooter's skill, motion, ranging and
    /// sight; `estimate` takes fixed middle values instead of random draws. `aimedAt` is the target unit
    /// or null for a point.
    void shotDispersion(bool estimate, Unit* aimedAt, float aimX, float aimY, int32_t flightTicks,
                        int32_t fireKind, bool slow, int32_t ammoKind, float& dx, float& dy);
    /// 0..1: the chance that a shot of the ammunition kind hits the vehicle; flight ticks of 0 or less are
    /// computed. `flag` goes to `mainWeapon`.
    float hitChance(int32_t ammoKind, int32_t flightTicks, Vehicle& vehicle, bool flag);
    /// The spread factor of the unit's combat experience: 2.0 for the greenest, falling with experience.
    float aimSkillFactor();
    /// Flight ticks (at least 2) of a shot of the weapon at the aim point; the muzzle delay in ticks goes to
    /// `delayTicks` when given and the 3-D distance to `distance`.
    int32_t fireParameters(int32_t weapon, int32_t fireKind, int32_t ammoKind, int32_t* delayTicks,
                           float aimX, float aimY, float aimZ, float& distance);

    // --- Firing -------------------------------------------------------------------------------------

    /// One shot of the ammunition kind at the target or the area-fire point: its replay event, the shell
    /// launched into the battle, its sounds and noise, and the unit's timers after it.
    void fireAtTarget(int32_t ammoKind);
    /// A shot event from the unit's centre at the unit shot at (null: at a point), due after the delay; the
    /// caller fills in the rest. Null when no battle records events.
    BattleEvent* scheduleShotEvent(int32_t delayTicks, Unit* shotAt);
    /// The shot's replay event, shown after the muzzle delay; null when no battle records events.
    BattleEvent* recordShot(int32_t fireKind, int32_t weapon, int32_t flightTicks, int32_t delayTicks,
                            float distance);
    /// A rocket or gun shot at armour: the hit is rolled now, a miss flies past to where its path ends.
    void fireAtArmor(BattleEvent* event, int32_t fireKind, int32_t weapon, int32_t ammoKind, int32_t flightTicks,
                     int32_t impactTicks);
    /// Every other shot, scattered from the aim point by its kind.
    void fireShot(BattleEvent* event, int32_t fireKind, int32_t weapon, float smallArms, int32_t ammoKind,
                  int32_t flightTicks, int32_t impactTicks, float aimX, float aimY, float aimZ);
    /// Whether a shot at the current target hits its armour; the chance goes to `chance`.
    bool rollHitOnArmor(int32_t ammoKind, int32_t flightTicks, float& chance);
    /// The per-tick countdown to the next shot, laying the gun in the last moments before it.
    void aimWeapon();
    /// One tick of aimed fire: the countdown (a unit on the move has moved since its shot), then the shot
    /// when it is due, the target still valid and the unit able to fire from where it stands; true if fired.
    bool aimAndFire();
    /// The shot's noise makes nearby units feel fired at.
    void spreadShotNoise(int32_t weapon, int32_t fireKind);

    // --- Target scoring, fire estimates, kill chance and bail-out -------------------------------------

    /// 0-1: how worthwhile it is to fire the ammunition kind (6 the machine guns) at the target now.
    float scoreTarget(Unit& target, int32_t kind);
    /// Adds to the set the effect terms of the unit's estimated fire at the target, times the weight.
    void fuzzifyFireEffect(FuzzySet& set, Unit& target, int32_t kind, bool reach, bool useCover,
                           bool useSuppression, float weight);
    /// Seconds before the unit can fire at the target: the time to its next shot, or to turn toward it.
    float timeToFire(Unit& target);
    /// 0-2, roughly the kills a minute of fire of the main weapon (the machine guns in machine-gun mode)
    /// with the ammunition kind would make, without a random draw. `reach` judges what the unit could do
    /// if it closed in; `useCover` lets the target's cover count and `useSuppression` the unit's stress;
    /// the views say what the unit and the target are taken to be (0 true, 1 as their enemy knows them).
    float estimateFireEffect(Unit& target, int32_t kind, bool reach, bool useCover, bool useSuppression,
                             int32_t shooterView, int32_t targetView);
    /// The kill chance in percent of the ammunition kind against the target; "Kill: " and a rating word
    /// are appended to the text when given.
    float killRating(PString* text, int32_t ammoKind, Unit& target);
    /// The crew of a knocked-out vehicle or an abandoned gun leaves it as a new infantry team, which joins
    /// the battle; the unit is put out of action. The crew, or null when none is made.
    Unit* bailOut();

    // --- A building or bridge falling on the unit -----------------------------------------------------

    /// On a bridge that fell: left by its crew, out of action and off the map.
    void fallWithBridge();
    /// Inside a building that fell: out of action on an upper floor; on the ground floor infantry loses
    /// each man with an even chance and a gun's survivors leave it.
    void caughtInCollapse();
    /// Waypoints on an upper floor in the tile of a fallen building come down to its ground.
    void dropUpperFloorWaypointsIn(int32_t tileX, int32_t tileY);

    // --- Drawing ------------------------------------------------------------------------------------

    /// Draws the unit's figure in the model frame the scene placed; clip tells whether it may cross the view's
    /// edges, size is the unit's view scale times its drawing scale (the level-of-detail measure).
    virtual void draw(bool clip, float size) = 0;
    /// The marker at the unit's feet for a knowledge level.
    virtual void drawBaseMarker(int32_t level, uint8_t flag, float px, float py);
    /// The lines to the unit's commander.
    virtual void drawCommandLinks();
    /// The line to the shown target or area point in the 3-D view, with labels its name and range.
    void drawTargetLine(bool labels);
    /// The lines of the units shown targeting this one, when it is known and they are.
    void drawAttackerLines();
    /// The path of waypoints in the 3-D view: a ribbon per leg by its move kind; for the selected unit
    /// alone also a marker and a label at each waypoint, and a pick of a marker selects its waypoint.
    void drawWaypointPath();
    /// One leg of the path, to waypoint `index` from the point before it.
    void drawPathLeg(int32_t index, float fromX, float fromY, float fromHeight, bool nextIsRotate, bool embarkLeg);
    /// While a move is plotted, the ribbon from the path's end (or the unit) to the point, in the style of
    /// the command's move kind, or of an invalid point where the unit cannot go.
    void drawPlotPreview(float px, float py, float height, int32_t command);
    /// For a unit of the attacking side, the roadblock or wire nearest the point within 50 m on the
    /// obstacles' terrain kinds, when the enemy's obstacle is not yet spotted; null otherwise.
    Unit* hiddenObstacleAt(float px, float py);
    /// Whether the viewer knows the unit only where it was last seen: a lost contact of the enemy (a
    /// surrendered unit counts for the other side) while the battle goes on.
    bool isOnlyRemembered();
    /// The current weapon's row (`kNoWeapon` for none) and its class.
    int32_t mainWeaponIndex();
    int32_t mainWeaponClass();
    /// The target the viewing side is shown: its own units' targets; an enemy's during the playback when it
    /// has a line of fire to it, otherwise the one it had when the last orders phase ended.
    Unit* targetAsShown();
    /// The area target the viewing side is shown (its own units', and everyone's during the playback): the
    /// point and the smoke flag; false when there is none to show.
    bool areaTargetAsShown(float& px, float& py, bool& smoke);
    /// The animation of a figure: variant, duration and third value.
    virtual void figureAnimation(int32_t figure, int32_t* variant, int32_t* duration, int32_t* third);
    /// Multiplies the scale and the installed drawing's current frame by the unit's drawing scale; the
    /// camera's distance, the size exponent and the base factor let a kind derive its scale afresh.
    virtual void drawScale(float& scale, float distance, float exponent, float factor);

    // --- Target choice, target orders, turning, blocked paths and markers ------------------------------

    /// Whether the other unit is worth aiming at at all: an enemy still in the fight, a wreck still in play
    /// for a unit with a main weapon, or an ambush marker of the unit's own side.
    bool isTargetCandidate(Unit& other);
    /// The next-target command: the unit takes, as an ordered target, the enemy unit after its present
    /// target among those it could engage now, best first (wrapping to the best).
    void engageableTargets();
    /// Whether an ambush marker may be placed at the point: the unit can ambush, fire at the point within
    /// its range, and its side has fewer than 30 markers.
    bool canPlaceAmbushMarker(float px, float py);
    /// Whether the unit can cover the ambush marker with its fire.
    bool canCoverAmbushMarker(Unit& marker);
    /// Picks the main weapon's ammunition kind for the current target (after a target order).
    void chooseWeaponForTarget();
    /// The search of a due target choice over the battle's units and its outcome; true when it changed
    /// the target in a way the aim must start again for.
    bool searchForTarget();
    /// Turns one tick toward the point (with `reversing` the rear toward it) at the unit's turning rate;
    /// true when the unit now faces it.
    bool turnToward(float px, float py, bool reversing);
    /// The turning rate in use becomes 0.
    void stopTurning();
    /// The speed over the terrain at the point with the unit standing there; the vehicle in the way there
    /// to `blocker` when given.
    float speedAt(float px, float py, Vehicle** blocker = nullptr);
    /// Replaces the waypoints with the route's points, each with the ground height and the move kind.
    void setWaypointsFromRoute(const RoutePath& route, int32_t moveKind);
    /// Removes the last plotted waypoint (with only one, the orders are cleared).
    void eraseLastWaypoint();
    /// The sign standing in the current frame in place of an enemy unit that is only remembered.
    void drawLastSeenMarker();
    /// Moves the current frame of the installed drawing along its y axis by the recoil of the unit's last
    /// shot times the length (model units; negative runs the barrel back). Called in a model's gun block.
    void applyRecoil(float length);
    /// Draws the flash of the unit's last shot at the point of the current frame, sized by the scale;
    /// leaves the frame as it found it but may leave another texture bound.
    void drawMuzzleFlash(float scale, float px, float py, float pz);

    // --- Fields -------------------------------------------------------------------------------------

    Unit* target = nullptr;          ///< fired at; null: none or area fire (not owned)
    Unit* previousTarget = nullptr;  ///< `target` when the last orders phase ended (not owned)
    Unit* orderedTarget = nullptr;   ///< the target an order gave (not owned)
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;                              ///< degrees counter-clockwise from +x, [0, 360)
    float gunElevation = 0.0f;                         ///< weapon elevation, degrees
    float gunElevationGoal = 0.0f;                     ///< the elevation it is moving to
    int32_t scheduledActionTick = kNoScheduledAction;  ///< unit tick of the scheduled action
    float verticalLevel = 0.0f;           ///< 0 ground or deck; 1 upper floor; below 0 under a bridge deck
    int32_t casualties = 0;               ///< men or crew lost
    int16_t startCasualties = 0;          ///< `casualties` at the last reset of the battle state
    float suppression = 0.0f;             ///< stress value
    uint8_t active = 0;                   ///< alive and fighting
    uint8_t immobilized = 0;              ///< cannot move
    OneWayFlag abandoned;                 ///< its crew has left it
    uint8_t snapshotDue = 0;              ///< a change the replay must record
    uint8_t areaFire = 0;                 ///< the target is the point (`areaX`, `areaY`)
    uint8_t previousAreaFire = 0;         ///< `areaFire` at the end of the last orders phase
    uint8_t areaFireOrdered = 0;          ///< ordered against a unit's location, or a chosen smoke screen
    uint8_t previousAreaFireOrdered = 0;  ///< `areaFireOrdered` at the end of the last orders phase
    uint8_t targetFlag = 0;               ///< cleared with the target; stored in the record
    uint8_t keepInactiveTarget = 0;       ///< keeps firing at a knocked-out target
    uint8_t hiding = 0;                   ///< the hide order is in force
    uint8_t hidingAtPhaseStart = 0;       ///< `hiding` when the action phase began
    uint8_t ambushMode = 0;               ///< the next target order places an ambush marker
    uint8_t exitAllowed = 0;              ///< leaving by the exit edge counts as exited
    uint8_t costModifier = 0;             ///< 0-3
    std::array<uint8_t, 5> rounds{};      ///< rounds per ammunition kind
    int32_t tickCount = 0;                ///< the unit's own tick counter in the action phase
    int32_t pauseSteps = 0;               ///< 0-3: each holds the unit 15 s longer at the phase start
    float commandDelay = 0.0f;            ///< seconds before new orders take effect
    int16_t retargetCounter = 0;          ///< ticks since the target was last chosen
    int32_t spottedLevel = 0;             ///< 0-4
    uint8_t contactLost = 0;              ///< the enemy lost sight of it after spotting it
    uint8_t contactMasked = 0;            ///< known only by its marker
    float lastSeenX = 0.0f;               ///< where the enemy last saw it
    float lastSeenY = 0.0f;
    int8_t contactOffsetX = 0;  ///< -40..40 m error of a sound contact
    int8_t contactOffsetY = 0;
    int32_t recentFiring = 0;              ///< ticks during which its firing makes it easier to spot
    int32_t lastMovedTick = 0;             ///< `tickCount` + 1 of the last tick with speed
    int32_t setupZone = 0;                 ///< 0 any zone of its side, 1-6 that zone, 7 fixed where it stands
    int16_t nameIndex = 0;                 ///< leader name; -1: `ownName`
    int16_t incomingFire = 0;              ///< recent incoming fire
    PString31* ownName = nullptr;          ///< owned; used when `nameIndex` is -1
    int32_t outOfPlay = 0;                 ///< 0 in play, 1 left the map, 2 exited by the exit edge
    uint8_t keepTimersOnInit = 0;          ///< initialisation leaves the aim and re-target timers alone
    uint8_t withdrawing = 0;               ///< a withdraw order is in force
    uint8_t groupMark = 0;                 ///< the screen's selection mark: 0 none, 1 in the band, 2 selected
    int32_t resolve = 0;                   ///< 0 not tested, 1 ordinary, 2 steadfast
    float fatigueValue = 0.0f;             ///< how tired the men are; `fatigue` is its level
    float timeToNextShot = 0.0f;           ///< seconds; `kWillNotFire`: will not fire
    int32_t experience = 0;                ///< 0-5
    KillTally kills;                       ///< what the unit has destroyed
    int32_t category = kCategoryInfantry;  ///< `UnitCategory`
    /// Pictures of the figures and weapons, as texture handles (the engine's pictures); owned.
    std::array<std::array<Streamable*, kPicturesPerFigure>, kUnitFigures> cachedPictures{};
    std::array<uint8_t, kUnitFigures> figureVariants{};  ///< random looks of its figures
    int32_t country = 0;                                 ///< 0-18
    int32_t fatigue = 0;                                 ///< 0-7
    int32_t ammoInUse = 0;  ///< ammunition kind fired, 0-4; `kNoMainGunRound`: the machine guns
    uint8_t sideByte = 0;   ///< 1 Axis, 0 Allied
    uint8_t hasMoved = 0;   ///< moved by its movement steps (a mortar on a registered point needs it clear)
    uint8_t rerouteAttemptsLeft = 0;  ///< re-routes left in this action phase
    int32_t lastRerouteTick = 0;      ///< battle tick of the last re-route
    int16_t targetStage = 0;          ///< 0-7
    float areaX = 0.0f;               ///< area-fire point
    float areaY = 0.0f;
    float previousAreaX = 0.0f;  ///< the area-fire point at the end of the last orders phase
    float previousAreaY = 0.0f;
    int32_t waypointCount = 0;
    std::array<Waypoint, kMaxWaypoints> waypoints{};  ///< the path, `waypointCount` of them
    /// The path when the orders phase began.
    std::array<TurnStartWaypoint, kMaxWaypoints> turnStartWaypoints{};
    int32_t typeIndex = 0;  ///< row of the kind's type table (a fortification's kind)
    std::array<FigureState, kUnitFigures> figureState{};  ///< per figure
    int16_t designation = 0;                              ///< letter x 256 + number
    float speed = 0.0f;                                   ///< metres per tick
    float turnRate = 0.0f;                                ///< degrees added to `heading` each tick
    float shotTimer = 0.0f;                               ///< seconds of the shot in progress
    float readiness = 0.0f;                               ///< weapon readiness; not ready at or below 0
    int32_t spottingCountdown = 0;                        ///< ticks to the next spotting check
    int32_t threatCountdown = 0;                          ///< ticks to the next threat reaction
    uint8_t movedSinceShot = 0;                           ///< has moved since its last shot
    uint8_t secondaryWeaponsOnly = 0;  ///< rated and firing with its secondary weapons only
    uint8_t spotChanged = 1;           ///< cleared by the spot probe, set after it
    int8_t spottingCycle = 0;          ///< checks left before the next full spotting check
    uint8_t notReady = 0;              ///< replay copy of `readiness` at or below 0

    // Infantry speed: whether a unit judges the ground a step ahead along its heading (the normal case) or
    // where it stands.
    uint8_t lookAhead = 1;

protected:
    /// The time to the next shot of a new aim.
    void resetAimTime();
    /// The icon of infantry and vehicles: from style 4 up the insignia of the country (with the flags),
    /// below it the nationality.
    int32_t iconOfStyle(int32_t style, bool headquarters, bool artillerySpotter) const;

private:
    /// The saved numbers of `target`, `orderedTarget` and `previousTarget` until they are resolved.
    std::array<int16_t, 3> storedTargets{};

    void clearTargets();
    bool isFriendNearAimPoint();
    bool hasLineOfFireAroundPoint(float px, float py);
    /// A spotting check found no contact: a sound contact ends, a sighting becomes a lost contact.
    void loseContact(int32_t present);
    /// One enemy infantry unit with a line of fire to the unit calls out that armour is in sight.
    void callOutArmourSighted();

    // The steps of read, in the record's order.
    /// The seven packed bytes of flags and small counts; a count out of its range marks the stream bad.
    void readStateBytes(FileStream& stream);
    /// The place, heading and level, suppression, rounds, the contact's last place and offset, the country,
    /// fatigue and the type row.
    void readPlaceAndContact(FileStream& stream);
    /// The point of area fire and that of the last orders phase.
    void readFireAreas(FileStream& stream);
    /// The designation, the motion, the shot and spotting timers and the unit's own name.
    void readTimersAndName(FileStream& stream);
    /// The gun's elevation, the waypoints and the stored targets' numbers; false (the stream marked bad)
    /// for more waypoints than a unit holds.
    bool readGunAndOrders(FileStream& stream);

    // The steps of moveStep.
    /// Searches a fan of headings, from a little behind a vehicle going forward, for a clear step around an
    /// obstacle and takes it; true when one was found. The unit's heading and place stay as they were.
    bool stepAside(Battlefield& map, bool narrowFan);
    /// The first heading of the fan about `keptHeading` that runs clear for a whole detour of steps of
    /// `step` metres from the start; its end point and angle to `reached` and `angle`. Leaves `heading` at the
    /// last one tried.
    bool findClearFan(const Battlefield& map, float step, float widest, float keptHeading, float startX,
                      float startY, float& reachedX, float& reachedY, float& angle);
    /// Puts the detour's end before the first waypoint, and the step back to its start before that.
    void takeDetour(const Battlefield& map, float reachedX, float reachedY, float angle, bool backStep,
                    float startX, float startY);
    /// Plans a route to the first waypoint, or to the last, while attempts are left; a detour when none may
    /// be planned yet.
    bool rerouteAround(Battlefield& map, bool allowBackStep);

    // The steps of fireShot.
    /// Scatters the shell from the aim point by its kind and stretches its flight to the ground it covers.
    void scatterShell(BattleEvent* event, Projectile& shell, int32_t fireKind, int32_t weapon, int32_t ammoKind,
                      bool slow, int32_t& flightTicks, int32_t& impactTicks, float aimX, float aimY);
    /// Brings the shell down: a mortar round or a bomb on the surface, any other shot where its path stops.
    void landShell(BattleEvent* event, Projectile& shell, int32_t fireKind, int32_t& flightTicks,
                   int32_t& impactTicks);
    /// Ends a smoke mission whose last rounds fall on its point.
    void endSmokeOnThePoint(const Projectile& shell, int32_t ammoKind);
};

/// Whether the unit is an aircraft; false for none.
inline bool isAircraft(const Unit* unit) {
    return unit != nullptr && unit->category == kCategoryAircraft;
}

/// What the map reads of a unit, for the battle's side of the map's interface.
MapUnitView mapUnitViewOf(Unit& unit);
