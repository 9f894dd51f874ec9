#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/PString.h"
#include "engine/BoundingBox.h"
#include "map/MapUnit.h"
#include "units/KillTally.h"

class Battlefield;
class FileStream;
struct MapUnitView;
class Picture;
struct BattleEvent;
struct Projectile;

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
    /// The effective experience: the stored level, plus the computer's bonus for its side in a game
    /// against the computer, at most 8.
    int32_t effectiveExperience() const;
    /// The value times the experience factor (0.8 .. 1.2 for levels 0-4, 1.3 + 0.075 a level above).
    float scaleByExperience(float value, bool combatExperience);
    /// 0-7 by the first of the stress thresholds 10, 30, 60, 100, 200, 330, 500 that `suppression` reaches.
    int32_t suppressionState() const;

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
    float distanceToPoint(float x, float y);
    float bearingFrom(float fromHeading, float px, float py, bool absolute) const;
    float bearingOfPoint(float px, float py, bool useTurret, bool absolute);
    float bearingOfUnit(const Unit& other, bool useTurret, bool absolute);
    bool isWithinArc(float fromHeading, float halfAngle, float px, float py) const;
    /// Through the visibility cache; the visible fraction goes to `fraction` when given.
    bool hasLineOfFireTo(Unit& other, float* fraction);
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

    // --- Records, references and snapshots ----------------------------------------------------------

    /// Reads the unit record.
    void read(FileStream& stream) override;
    /// Writes the unit record.
    void write(FileStream& stream) const override;
    virtual void resolveReferences();
    /// `units`: the list the references must lie in.
    virtual void dropStaleReferences(Unit* const* units, int32_t count);
    virtual void pruneReferences();
    virtual void recordSnapshot();
    virtual void playSnapshot(const BattleEvent& event);
    virtual void storeSnapshotLinks(BattleEvent& event);
    virtual void loadSnapshotLinks(const BattleEvent& event);

    // --- Set-up and the time between battles --------------------------------------------------------

    /// Preloads the nationality's pictures and rolls the figure variants.
    virtual void prepare();
    /// Destroys the cached pictures.
    virtual void releaseSideObjects();
    virtual void generateAmmoLoadout(uint8_t* roundsOut, uint8_t* extraBlock, int32_t variant);
    virtual void setupFinished();
    virtual void setPosition(float newX, float newY);
    virtual void replenish(int32_t amount);
    virtual void resetForNextBattle();
    virtual void refitBetweenBattles();
    /// Clears the per-battle state between the battles of an operation.
    virtual void resetBattleState();
    virtual bool isValidPosition(float px, float py);
    virtual void assignDesignation();
    virtual void placeRiders();
    virtual bool embark(Unit* carrier);
    virtual bool canCarry(Unit& passenger);

    // --- What the unit is ---------------------------------------------------------------------------

    virtual void statusText(PString& text);
    int32_t movementClass() const override;
    virtual bool isEquipment();
    virtual bool isAbandoned();
    virtual int32_t weaponVariant();
    virtual int32_t categoryCode();
    virtual float targetSize();
    virtual int32_t experienceFor(int32_t purpose);
    virtual bool isInPlay();
    virtual bool remainsWhenOut();
    virtual bool isPhysical();
    virtual int32_t strength();
    virtual int32_t casualtyCount();
    virtual int32_t iconIndex(int32_t style);
    virtual bool isArmored(int32_t flag);
    virtual bool isRiding(int32_t flag);
    virtual bool isInCommand();
    virtual bool hasSurrendered();
    virtual bool isCaptured();
    /// No kind overrides it and nothing calls it.
    virtual void emptyHook();
    virtual bool lacksGun();
    virtual bool canSplit();
    virtual bool isAbsorbed();
    /// A vehicle's hatch state to `flag` (may be null) and its rider layout byte.
    virtual int32_t crewLayoutFlag(uint8_t* flag);
    virtual void contactLabel(PString& text, int32_t view) = 0;
    virtual bool isHiding();
    virtual bool canHide();
    virtual bool isStationary();
    virtual int32_t aiRole();

    // --- Orders and movement ------------------------------------------------------------------------

    virtual bool canMove();
    virtual bool canBeOrderedToMove();
    virtual void addWaypoint(float px, float py, int32_t command, Unit* picked, bool noFloorQuestion,
                             bool replaceFirst, bool restartDelay, bool planRoute);
    virtual void setTarget(Unit* newTarget, float px, float py, bool smoke, bool keepSecond);
    virtual void clearOrders();
    virtual int32_t defaultMoveCommand();
    virtual bool canTakeOrders();
    virtual bool setPath(int32_t start, int32_t moveKind, bool backStep, float startX, float startY);
    bool isValidSpot(float px, float py, bool fireCheck) override;
    virtual int32_t speedClass();
    /// Stops a moving unit.
    virtual void stop();
    virtual void movementStep();
    virtual float speedOverTerrain(float px, float py);
    /// The turning rate in degrees per tick.
    virtual float maxTurnRate();
    virtual bool isBlockedAt(float px, float py, int32_t level, bool flag);
    virtual bool overlaps(float px, float py);
    virtual void alignToGround(int32_t mode);
    virtual float groundPitch();
    virtual void considerRepositioning();
    virtual void considerAdvance();
    virtual void findCommander();
    virtual void hitByMine(bool alreadyKnown);
    /// Leaves the map: out of play, captured or exited by the edge it leaves by.
    virtual void exitMap();

    // --- The action phase ---------------------------------------------------------------------------

    virtual void beginActionPhase();
    virtual void tick();
    virtual void combatUpdate();
    virtual void evadeThreats();
    virtual void endActionPhase();
    virtual void syncPosition();
    virtual void refreshOrderState();
    virtual void runScheduledAction();
    virtual void forceScheduledAction();
    virtual void updateFatigue();
    virtual void recoverMorale();
    virtual void reactToStress();
    virtual void interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed);
    virtual void advanceAnimation();

    // --- Spotting and sound -------------------------------------------------------------------------

    virtual bool isSeenByEnemy();
    virtual void updateSpotting();
    /// 0-4: the best level at which the enemy (or `spotter`) spots the unit.
    virtual int32_t enemySpottingLevel(int32_t mode, Unit* spotter);
    /// Metres at which `spotter` may see the unit; 0 without line of sight.
    virtual float sightRangeFor(Unit& spotter);
    virtual void scalePerception(float& range, float& factor);
    virtual void revealByFiring();
    virtual void soundCallout(int32_t kind);
    virtual void startVehicleSound();

    // --- Weapons, targets and fire ------------------------------------------------------------------

    virtual bool hasUsableWeapon();
    virtual float weaponHeading();
    /// Ground height under the unit, lower below a bridge deck.
    virtual float centreHeight();
    virtual bool isInRange(int32_t view, Unit* other, float distance);
    virtual float rangeAccuracyFactor();
    virtual bool canFireAtPoint(float px, float py);
    virtual bool canFireAtUnit(Unit& other);
    virtual float exposure(float vx, float vy, float vz, int32_t posture, bool fromAbove, bool halfCrater,
                           int32_t fireKind);
    /// The current weapon: row index, fire kind and small-arms result (the secondary weapon while
    /// `secondaryWeaponsOnly`); any out-pointer may be null.
    virtual void mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult);
    virtual bool isArtillerySpotter();
    virtual bool hasWeapon92();
    /// An ammunition kind, or `kNoMainGunRound` when there is nothing to fire.
    virtual int32_t chooseAmmunition(Unit* against);
    virtual void takeHit(float value, float extra, Projectile* shell) = 0;
    virtual float firepower(int32_t* fireClass, bool scaled);
    virtual bool isWithinReach(float distance, int32_t flag, float factor);
    virtual bool hasAntitankWeapon();
    virtual bool hasMainWeapon(int32_t flag);
    virtual bool isUnarmed();
    virtual bool canAreaFireAt(float px, float py);
    virtual bool hasGun();
    virtual bool canEngageAt(float px, float py);
    /// Takes an active unit out of action: every man lost.
    virtual void putOutOfAction();
    virtual void considerTarget(Unit& candidate, bool flag);
    virtual float pointValue(int32_t purpose, int32_t flag);
    virtual float targetValue(Unit* viewer);
    virtual float expectedFireEffect(Unit& shooter, int32_t ammoKind);
    virtual void estimateHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour,
                                    float* chance, int32_t* count);
    virtual bool canAssault(Unit& other);
    virtual bool canFireFromPosition(float px, float py);
    /// While true the unit engages no target standing in a building.
    virtual bool isFireBlockedAtPosition();
    virtual bool mayReturnFire();
    virtual void rollRetargetDelay();
    virtual bool isRetargetDue();
    virtual float aimTime(bool full, bool estimate);
    virtual float reloadTime(bool full, bool estimate);
    /// Whether the target (or area point) is still worth firing at; the ammunition kind to `kind`.
    virtual bool isTargetStillValid(int32_t* kind);
    virtual float closeRangeFactor();

    // --- Drawing ------------------------------------------------------------------------------------

    virtual void draw(int32_t pass) = 0;
    virtual void drawBaseMarker(int32_t level, uint8_t flag, float px, float py);
    virtual void drawCommandLinks();
    virtual void figureAnimation(int32_t figure, int32_t* variant, int32_t* duration, int32_t* third);
    /// Multiplies the scale and the renderer's current matrix by the unit's drawing scale.
    virtual void drawScale(float& scale);

    // --- Fields -------------------------------------------------------------------------------------

    Unit* target = nullptr;          ///< fired at; null: none or area fire (not owned)
    Unit* previousTarget = nullptr;  ///< `target` when the last orders phase ended (not owned)
    Unit* orderedTarget = nullptr;   ///< the target an order gave (not owned)
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;  ///< degrees counter-clockwise from +x, [0, 360)
    float gunElevation = 0.0f;
    float gunElevationGoal = 0.0f;
    int32_t scheduledActionTick = kNoScheduledAction;
    float verticalLevel = 0.0f;  ///< 0 ground or deck; 1 upper floor; below 0 under a bridge deck
    int32_t casualties = 0;
    int16_t startCasualties = 0;
    float suppression = 0.0f;
    uint8_t active = 0;
    uint8_t immobilized = 0;
    uint8_t abandoned = 0;
    uint8_t snapshotDue = 0;
    uint8_t areaFire = 0;
    uint8_t previousAreaFire = 0;
    uint8_t areaFireOrdered = 0;
    uint8_t previousAreaFireOrdered = 0;
    uint8_t targetFlag = 0;
    uint8_t keepInactiveTarget = 0;
    uint8_t hiding = 0;
    uint8_t hidingAtPhaseStart = 0;
    uint8_t ambushMode = 0;
    uint8_t exitAllowed = 0;
    uint8_t costModifier = 0;  ///< 0-3
    std::array<uint8_t, 5> rounds{};
    int32_t tickCount = 0;
    int32_t pauseSteps = 0;
    float commandDelay = 0.0f;
    int16_t retargetCounter = 0;
    int32_t spottedLevel = 0;  ///< 0-4
    uint8_t contactLost = 0;
    uint8_t contactMasked = 0;
    float lastSeenX = 0.0f;
    float lastSeenY = 0.0f;
    int8_t contactOffsetX = 0;
    int8_t contactOffsetY = 0;
    int32_t recentFiring = 0;
    int32_t lastMovedTick = 0;
    int32_t setupZone = 0;
    int16_t nameIndex = 0;
    int16_t incomingFire = 0;
    PString31* ownName = nullptr;  ///< owned; used when `nameIndex` is -1
    int32_t outOfPlay = 0;         ///< 0 in play, 1 left the map, 2 exited by the exit edge
    uint8_t keepTimersOnInit = 0;
    uint8_t withdrawing = 0;
    int32_t resolve = 0;
    float storedFloat = 0.0f;
    float timeToNextShot = 0.0f;
    int32_t experience = 0;  ///< 0-5
    KillTally kills;
    int32_t category = kCategoryInfantry;
    /// Pictures of the figures and weapons; owned.
    std::array<std::array<Picture*, kPicturesPerFigure>, kUnitFigures> cachedPictures{};
    std::array<uint8_t, kUnitFigures> figureVariants{};
    int32_t country = 0;  ///< 0-18
    int32_t fatigue = 0;
    int32_t ammoInUse = 0;
    uint8_t sideByte = 0;  ///< 1 Axis, 0 Allied
    uint8_t hasMoved = 0;
    uint8_t rerouteAttemptsLeft = 0;
    int32_t lastRerouteTick = 0;
    int16_t targetStage = 0;  ///< 0-7
    float areaX = 0.0f;
    float areaY = 0.0f;
    float previousAreaX = 0.0f;
    float previousAreaY = 0.0f;
    int32_t waypointCount = 0;
    std::array<Waypoint, kMaxWaypoints> waypoints{};
    std::array<TurnStartWaypoint, kMaxWaypoints> turnStartWaypoints{};
    int32_t typeIndex = 0;
    std::array<FigureState, kUnitFigures> figureState{};
    int16_t designation = 0;  ///< letter x 256 + number
    float speed = 0.0f;
    float turnRate = 0.0f;
    float shotTimer = 0.0f;
    float readiness = 0.0f;
    int32_t spottingCountdown = 0;
    int32_t threatCountdown = 0;
    uint8_t movedSinceShot = 0;
    uint8_t secondaryWeaponsOnly = 0;
    uint8_t spotChanged = 1;
    int8_t spottingCycle = 0;
    uint8_t notReady = 0;

protected:
    /// The timers a new aim sets; inert until the per-tick code comes.
    void resetAimTime();
    /// The icon of infantry and vehicles: from style 4 up the insignia of the country (with the flags),
    /// below it the nationality.
    int32_t iconOfStyle(int32_t style, bool headquarters, bool artillerySpotter) const;

private:
    void clearTargets();
    bool isFriendNearAimPoint();
    bool hasLineOfFireAroundPoint(float px, float py);
};

/// What the map reads of a unit, for the battle's side of the map's interface.
MapUnitView mapUnitViewOf(Unit& unit);
