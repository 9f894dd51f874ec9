#pragma once
#include <array>
#include <cstdint>

#include "units/Unit.h"
#include "units/UnitTables.h"

struct InfantryType;

/// Antitank grenade rows: the Allies' rifle grenade and the Axis' Panzerfausts by date.
inline constexpr int32_t kRifleGrenadeRow = 49;
inline constexpr int32_t kEarlyPanzerfaustRow = 52;
inline constexpr int32_t kPanzerfaustRow = 53;
inline constexpr int32_t kLatePanzerfaustRow = 54;
/// The main weapon whose carriers are harder to see.
inline constexpr int32_t kWeapon92 = 92;
/// Pose values per figure variant.
inline constexpr int32_t kPoseValuesPerFigure = 20;
/// `spotterAimX` and `spotterAimY` of a spotter without an area-fire point.
inline constexpr float kNoSpotterAim = 999999.0f;

/// What `Unit::experienceFor` is asked for.
enum ExperiencePurpose : int32_t {
    kPurposeMorale = 0,
    kPurposeCombat = 1,
    kPurposeStealth = 2,
    kPurposeCommand = 3,
};
/// `movementMode`: the way an infantry unit moves now (1 and 2 pass through from a waypoint's move kind).
enum InfantryMovementMode : int32_t {
    kModeHalted = 0,
    kModeMoving = 3,
    kModeSneaking = 4,
    kModeRunning = 5,
    kModeHiding = 6,
    kModeCrawling = 7,
};

/// A squad, team, headquarters or crew on foot (category 0).
class InfantryUnit : public Unit {
public:
    InfantryUnit();

    /// Stores the type, places the unit and rolls its leaders, grenades and weapon counts.
    void init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
              float newHeading);
    /// The type row; null for an index outside the table.
    const InfantryType* type() const { return infantryType(typeIndex); }
    /// Whether the type is a headquarters; its level to `level` when given.
    bool isHeadquarters(int32_t* level) const;
    /// A squad of country 1, 4 or 15 without the demolition flag: its special grenades are Gammon bombs.
    bool carriesGammonBombs() const;
    /// 0-2: a leader rating, from the experience and a bias of -1, 0 or +1.
    static int32_t rollRating(int32_t experience, int32_t bias);
    /// The antitank grenade row of a side byte on a date (YYMM).
    static int32_t antitankGrenadeRow(int32_t sideByteValue, int32_t date);
    /// Sets `antitankGrenades` and `antitankGrenadeWeapon` by side, country, date and experience.
    void rollAntitankGrenades();

    // --- Records and references ---------------------------------------------------------------------

    /// The infantry record after the unit part; a record that breaks the type's bounds marks the stream bad.
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;
    /// Turns the six saved numbers into units; false when one names no unit, a unit of the wrong kind or
    /// the unit itself (that reference stays null and the caller reports a damaged file).
    bool resolveLinks();
    bool resolveReferences() override;
    void dropStaleReferences(const PointerList& units) override;

    // --- Queries ------------------------------------------------------------------------------------

    int32_t movementClass() const override;
    int32_t strength() override;
    float closeRangeFactor(float distance) override;
    int32_t weaponVariant() override;
    bool hasSurrendered() override;
    bool isCaptured() override;
    void mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) override;
    bool hasMainWeapon(int32_t flag) override;
    bool isArtillerySpotter() override;
    bool hasWeapon92() override;
    int32_t iconIndex(int32_t style) override;
    void assignDesignation() override;
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    /// Draws its men through the installed figure drawing (nothing while none is installed).
    void draw(bool clip, float size) override;
    /// Figures shown at a knowledge level (0-3): a squad by its men left, others one; none for a unit out
    /// of action that joined another or whose gun's crew is on the field.
    int32_t figuresShown(int32_t level);
    /// As figuresShown for the viewing side's knowledge.
    int32_t figuresShown();
    /// The small-arm kind figure 0-2 carries as a knowledge level shows it (served weapons hidden below 4).
    int32_t weaponKindShown(int32_t figure, int32_t level);
    /// As weaponKindShown for the viewing side's knowledge.
    int32_t weaponKindShown(int32_t figure);
    /// Whether the unit works a gun or, with the flag, a mortar too.
    bool hasGun(bool withMortars) override;
    /// Loads the figures' uniforms, small-arms pictures and gun textures.
    void prepare() override;
    /// Between the battles of an operation: command lapses, links to units gone are dropped, and a crew
    /// settles with the vehicle or gun it left; true when the crew stays with it.
    bool resetForNextBattle() override;
    /// The transport, the vehicle to board and the commander.
    void storeSnapshotLinks(BattleEvent& event) override;
    void loadSnapshotLinks(const BattleEvent& event) override;
    /// The rider takes the vehicle's place.
    void followTransport();
    /// After a rocket launcher fired from inside a building: stress, a new reload delay, perhaps a fire.
    void afterFiringInBuilding();

    // --- Losses and withdrawal ----------------------------------------------------------------------

    /// Each of `hits` men still present is lost with the chance; the men lost join the casualties (all of
    /// them put the unit out of action). Unless silent, the losses are marked for the replay and called
    /// out. True when men were lost.
    bool applyCasualties(int32_t hits, float chance, bool silent);
    /// A unit riding in a hit vehicle loses each man present with the chance; losses raise its stress.
    void takePassengerHits(float chance);
    /// A unit that can move on foot orders a short move away to a random spot, trying until it holds a
    /// waypoint (at most 11 tries).
    void seekSafety();

    // --- Walking, floors and spacing (InfantryMovement.cpp) ----------------------------------------

    /// Metres the unit takes up: a squad one a man up to 8, any other unit 4; two thirds of that outside
    /// buildings.
    float footprintRadius();
    /// The nearest halted friendly infantry unit at exactly the height that crowds the point; null when
    /// none does, or when this unit is on the move, rides, boards or cannot move.
    InfantryUnit* crowdingUnitAt(float px, float py, float height);
    bool isBlockedAt(float px, float py, int32_t level, bool flag) override;
    /// Steps aside from the unit that crowds the point, or lets that one step aside.
    bool overlaps(float px, float py) override;
    /// Orders this unit a step to a free spot away from the other; with `allowOtherToMove` the other may
    /// step aside instead. False when no spot is found and both stay.
    bool stepAsideFrom(bool allowOtherToMove, InfantryUnit& other);
    /// The nearest free spot around the unit, ahead first, farther than `minimumDistance` from the other
    /// and of the terrain kind (-1: any spot the unit may stand on); false when none lies within 24 m.
    bool findSpotAside(InfantryUnit& other, int32_t kind, float minimumDistance, float& spotX, float& spotY);
    /// The floor menu's answer for a tall building: the upper floor at once in the setup phase, else at
    /// the last waypoint.
    void chooseUpperFloor(bool upper);
    /// A crew weapon that the men carry: fewer men carry fewer rounds.
    void limitCarriedAmmunition();

    // --- Fire, stress and withdrawal (InfantryHits.cpp, InfantryStress.cpp) ---------------------------

    /// A hit may knock out the unit's gun or mortar: its crew leaves it.
    void checkGunHit(float value, const Projectile* shell);
    /// Small arms from a seen firer well off its heading turn a unit at rest, with no target, toward it.
    void faceTheFire(const Projectile& shell);
    /// A little stress (above 6) is raised at once to 16.
    void reactToStress() override;
    /// A man lost and a fright, less of one when the field was already known.
    void hitByMine(bool alreadyKnown) override;
    /// Also leaves its vehicle and credits the firer with the men and the gun.
    void putOutOfAction() override;
    bool isAbandoned() override;
    /// A gun team stays in play while its gun is not abandoned.
    bool isInPlay() override;
    void resetBattleState() override;
    /// Antitank and special grenades come back by the side's supply level.
    void refitBetweenBattles() override;
    /// Orders a move to the best cover within 60 m (better than a casual search's threshold), unless the
    /// unit is concealed from the point or already heads for cover.
    void seekCover(bool serious, bool exposureTest, float px, float py);
    /// Orders a move toward the unit's own map edge, to cover with no enemy near the way; true when the
    /// unit withdraws (or already did). A committed withdrawal moves even without a spot found.
    bool withdrawToSafety(bool commit, bool shoutOut);
    /// One waypoint at a plain pace, with no delay, toward an edge of its own side, and no enemy near.
    bool isWithdrawingToOwnEdge();
    /// The spot at the distance along the heading, when it gives cover, may be stood on, no enemy lies
    /// near the way and (unless committing) it lies inside the map.
    bool withdrawalSpot(float heading0, float distance, bool commit, float& spotX, float& spotY);

    // --- Spotting -------------------------------------------------------------------------------------

    /// How well the enemy perceives the squad: its notice range by what it is doing, its size by its type,
    /// both shrunk by its stealth; mode 1 asks as if it hid at its last-seen point.
    int32_t enemySpottingLevel(int32_t mode, Unit* spotter) override;
    /// How far the spotter sees the squad: by how much of it shows and how it moves, the light and its
    /// stealth; 0 without a line of sight.
    float sightRangeFor(Unit& spotter) override;
    float sightRangeCeiling() override;

    // --- What the unit is, its leaders, labels and status (InfantryLabels.cpp) -------------------------

    bool isEquipment() override;
    /// No main weapon, or one that is no gun (mortars and antitank weapons are not guns here).
    bool lacksGun() override;
    bool hasAntitankWeapon() override;
    /// No main weapon, no rounds of the first kind, and no artillery spotter.
    bool isUnarmed() override;
    bool hasUsableWeapon() override;
    bool canAssault(bool anyWeapon) override;
    /// A mortar cannot fire from inside a building.
    bool canFireFromPosition(float px, float py) override;
    /// A unit on the move engages only points within 25 degrees of its heading.
    bool canEngageAt(float px, float py) override;
    /// Within 100 m of the spotter's area-fire point.
    bool canAreaFireAt(float px, float py) override;
    /// A mortar team counts as seen only once the enemy has identified it.
    bool isSeenByEnemy() override;
    bool canSplit() override;
    /// 3 artillery spotter, 1 headquarters, 2 gun or mortar, 0 squad, 10 any other team.
    int32_t categoryCode() override;
    /// The main weapon's gun model, its drawing scale to `scale` when given; 24 and 1.0 without one.
    int32_t gunModel(float* scale) const;
    /// The experience for a purpose (0 Morale, 1 Combat, 2 Stealth, 3 Command) with the leaders' bonuses,
    /// at most 8.
    int32_t experienceFor(int32_t purpose) override;
    bool isInCommand() override;
    /// Takes the unit's own headquarters when it qualifies, else the nearest headquarters that does.
    void findCommander() override;
    void drawCommandLinks() override;
    /// Whether headquarters `hq` may command the unit now (its radius, line of fire and formation).
    bool qualifiesAsCommander(Unit& hq);
    /// "Eliminated"/"Abandoned" over a unit out of action; stress and ammunition over an own active unit.
    void statusText() override;
    /// No marker for a rider or for the crew template.
    void drawBaseMarker(int32_t level, uint8_t flag, float px, float py) override;
    /// Rides a vehicle; with `flag` only inside an armoured one that protects its passengers.
    bool isRiding(int32_t flag) override;
    /// Types of transport class 9 and up board nothing during the battle.
    bool cannotEmbarkInBattle() const;

    // --- Speed, fatigue and the figures' animation (InfantryMotion.cpp) -----------------------------

    int32_t speedClass() override;
    /// Speed class 1 of a type that can still embark: "Very Slow" rather than "Immobile".
    bool movesVerySlowly();
    bool canMove() override;
    /// Metres per tick over the ground ahead of the point along the heading (where it is without the
    /// look-ahead); 0 where the unit cannot go.
    float speedOverTerrain(float px, float py) override;
    /// The same; a water crossing may write the unit's new height value to `height` (may be null).
    float speedOverTerrain(float px, float py, int32_t* height);
    /// Tires the men by their move and the ground, or lets them recover; the level follows the value.
    void updateFatigue() override;
    bool isHiding() override;
    /// After new orders: the movement mode they give and the figures' pose for the orders phase (standing,
    /// lying low, set to move; riders stand), each figure that changes pose starting its set afresh.
    void refreshOrderState() override;
    /// Steps the figures' poses toward their key frames by the frame clock.
    void advanceAnimation() override;
    /// The buildings the viewing side sees the unit in (and the selected unit's waypoints in) are drawn as
    /// occupied.
    void markOccupiedBuildings();
    /// The pose kind of figure 0-2 now: its small arm, or 12 surrendered, 13 captured, 14 out of action.
    int32_t poseKind(int32_t figure);

    // --- Firepower, casualties and value (InfantryFirepower.cpp) ------------------------------------

    float firepower(float range, int32_t* fireClass, bool ignoreMovement, bool experienceScaled) override;
    /// Whether the range lies within the weapons' reach (`moving` 1: as the unit moves now), x `scale`.
    bool isWithinReach(float distance, int32_t moving, float scale) override;
    /// Seconds to aim, with a random spread when `randomised`; `quick` skips a team's first long aim.
    float aimTime(bool randomised, bool quick) override;
    /// Seconds between shots, with a random spread when `randomised`; `skipRange` leaves out the range.
    float reloadTime(bool randomised, bool skipRange) override;
    /// A factor on the reload time by the distance to the target: close targets are quicker.
    float rangeAccuracyFactor() override;
    int32_t chooseAmmunition(Unit* against) override;
    bool isRetargetDue() override;
    /// Men come back between the battles of an operation (`randomised` 1: a random share of the losses).
    void replenish(int32_t randomised) override;
    int32_t casualtyCount() override;
    /// The strength as a float.
    float targetSize() override;
    /// The purchase value; `fresh` values a new unit of the type instead of this one.
    float pointValue(int32_t purpose, int32_t fresh) override;
    /// Whether the unit works a crew weapon; whether it moves with the men and whether it is antitank to
    /// the outputs (either may be null).
    bool crewWeaponInfo(bool* movesWithMen, bool* antitank);
    /// 0-2: how steadily the men pass on heavy weapons and grenades as others fall.
    int32_t lossSteadiness();
    /// The slot of the carrier a random man of `present` is (from the last slot); -1 for a man without a
    /// slot weapon. `row` is the unit's type row.
    int32_t drawCarrierSlot(const InfantryType& row, int32_t present);
    /// Takes the carriers of `present - left` lost men off the slots, heavy weapons last while enough men
    /// are left; the heavy weapons still carried come back.
    int32_t loseWeaponCarriers(const InfantryType& row, int32_t present, int32_t left, int32_t steadiness);
    /// Grenades lost with the men, and no more kept than the men left can carry beside the heavy weapons.
    void loseGrenades(int32_t present, int32_t left, int32_t heavy, int32_t steadiness);
    // --- Exposure, reach and the unit as observer ---------------------------------------------------

    /// The ground under it, 6 m a floor up; below 0 (wading, under a deck) as any unit.
    float centreHeight() override;
    /// 0.005-1: how much of the unit a viewer at the point sees, by the line's openness, the cover under it,
    /// a crater, the first hedge, bocage or wall on the line and, with `posture`, how it moves; a rider
    /// shows 1 (1.5 from above); 0 without a line.
    float exposure(float vx, float vy, float vz, int32_t posture, bool fromAbove, bool halfCrater,
                   int32_t fireKind) override;
    /// The exposures of one spot: its centre height and the ground under it are read once. It does not go
    /// through `exposure`: a kind that overrides that overrides this too (the base sum asks viewer by viewer).
    float exposureSum(std::span<const GroundViewer> viewers, int32_t posture) override;
    /// Teams and headquarters that hold their ground and stand firm fire back; squads, units on the move,
    /// rocket and flame teams do not.
    bool mayReturnFire() override;
    /// A squad reaches 50 m (its antitank grenades further); others the main weapon's range.
    bool isInRange(float px, float py, int32_t view) override;
    /// A mortar also fires where its commander sees.
    bool canFireAtPoint(float px, float py) override;
    /// Small arms alone give up on buttoned-up armour.
    bool isTargetStillValid(int32_t* kind) override;
    /// The unit as observer: its facing and how it moves narrow how far it sees and hears, and it watches
    /// closely what in front of it could fire back.
    void scalePerception(Unit& observed, float& sightRange, float& hearingRange) override;

    // --- The fighting update ------------------------------------------------------------------------

    /// Halted or hiding in place.
    bool isStationary() override;
    /// An active spotter keeps its area-fire point of the phase start.
    void beginActionPhase() override;
    /// A unit caught between floors also settles on the nearer one.
    void stop() override;
    /// Degrees a tick: men on the move by their stress, a gun by its size and mount, a mortar, men at rest
    /// by their pace.
    float maxTurnRate() override;
    /// One tick: target, withdraw order, transport, movement, fire, activity, voice calls, changes.
    void combatUpdate() override;
    /// The movement mode for the coming tick from the first leg, stress, fatigue, cover and pace; with
    /// `checkBoarding` a unit waits while the vehicle it walks to still moves.
    int32_t chooseMovementMode(bool checkBoarding);
    /// The fire step of one tick: gun set-up, a spotter's barrage, readiness, the shot.
    void useWeapons();
    /// The shot of one tick, once the weapon is ready and aimed.
    void fireWhenReady();
    /// A spotter's countdown to its barrage, its ranging rounds and the salvo of four.
    void directArtillery();
    /// At night a nervous unit takes a friend near its target, in its line of fire, for the enemy.
    void targetFriendAtNight();
    /// One tick along the first leg.
    void movementStep() override;
    /// Whether the unit walks to a vehicle that is still moving (and so waits); false until boarding comes.
    bool chaseBoardingTarget();
    /// A reaction to fire: routing, or taking cover away from the point; nothing until reactions come.
    void reactToFire(bool rout, bool exposureTest, float px, float py);
    /// Close combat and explosive work: antitank grenades at armour (or soft targets), hand to hand,
    /// thrown charges, and an engineer's mine clearing.
    void fireAntitankGrenade();
    void closeAssault();
    void throwCharge();
    void clearMines();

    // --- Close combat, charges and firing from buildings (InfantryCloseCombat.cpp) --------------------

    /// A main weapon of the class that may not fire from a building, while the unit stands in one.
    bool isFireBlockedAtPosition() override;
    /// Whether the ground under the unit is a building (terrain kinds 31-35).
    bool standsInBuilding();
    /// 0-1.2: the chance per tick of a hand-to-hand fight at the distance, before the men's fatigue.
    static float closeAssaultChance(float distance);
    /// The chance per tick of throwing at the target the distance away; `special` a Gammon bomb or a
    /// demolition charge.
    float chargeThrowChance(Unit& at, float distance, bool special);
    /// Ticks a charge thrown the distance flies (14 m/s; a special charge 1.4 times as long).
    static int32_t chargeFlightTicks(float distance, bool special);

    // --- Snapshots and the figures' frames (InfantrySnapshot.cpp) -----------------------------------

    /// The unit's snapshot with the infantry's values and the figure that falls for men lost since the last.
    BattleEvent* recordSnapshot() override;
    /// Puts the infantry's values back (clamped to what the type allows), drops a falling figure, then the
    /// unit's own values.
    void playSnapshot(const BattleEvent& event) override;
    /// Figure 0-2 drops, where the viewing side knows the unit fully.
    void showFigureHit(int32_t figure);
    /// A random start frame of figure 0-2's pose set (its frame count to `third`) and a random duration
    /// for it in milliseconds.
    void figureAnimation(int32_t figure, int32_t* variant, int32_t* duration, int32_t* third) override;
    /// A random time for a frame that lasts `frameMs`: from a fifth of it + 2 to about all of it.
    static int32_t randomFrameDuration(int32_t frameMs);

    // --- Squad split and rejoin (SquadSplit.cpp) ----------------------------------------------------

    /// Splits off a second half, linked to this one (now the first half), inserted right after it in the
    /// battle's list, which owns it. Null when there is no battle to take it.
    InfantryUnit* splitSquad();
    /// Takes over the other's unit part (`Unit::copyFrom`) and every field of its infantry part; the two then
    /// share their references to other units.
    void copyInfantryFrom(const InfantryUnit& other);
    /// Takes the partner back into this first half, weighting what they differ in by their men; the
    /// partner's references go to this half. The caller then takes the partner out of the battle.
    void rejoinSquad();

    // --- Fields, in the record's order of roles -----------------------------------------------------

    Unit* transport = nullptr;             ///< the vehicle it rides; null on foot (not owned)
    Unit* boardingTarget = nullptr;        ///< the vehicle to board when the move ends (not owned)
    Unit* originUnit = nullptr;            ///< a crew's vehicle or gun team (not owned)
    Unit* commander = nullptr;             ///< headquarters in command now (not owned)
    Unit* ownHeadquarters = nullptr;       ///< its formation's platoon headquarters (not owned)
    InfantryUnit* splitPartner = nullptr;  ///< the other half of a split squad (not owned)
    int16_t secondLeaderName = 0;          ///< surname index of the leader of the half that splits off
    uint8_t firstHalf = 0;                 ///< the "a" half of a split squad
    uint8_t hasBroken = 0;                 ///< has broken once in this battle
    int8_t antitankGrenades = 0;           ///< 0-3 rifle grenades or Panzerfausts
    int8_t specialGrenades = 0;            ///< Gammon bombs or demolition charges
    std::array<int8_t, 4> weaponCounts{};  ///< men still carrying each slot's weapon
    float spotterAimX = kNoSpotterAim;     ///< a spotter's area-fire point at the phase start
    float spotterAimY = kNoSpotterAim;
    float firingPoseTime = 0.0f;  ///< seconds the figures keep their firing activity
    uint8_t leaderRatings = 0;    ///< 2-bit bonuses: Command, Combat, Morale, Stealth from bit 0
    uint8_t surrendered = 0;
    uint8_t captured = 0;  ///< out of the fight for good
    int32_t antitankGrenadeWeapon = kRifleGrenadeRow;
    int32_t movementMode = 0;  ///< the move kind under way; 6 hiding in place
    std::array<float, kPoseValuesPerFigure * kUnitFigures> poseState{};  ///< value j of figure b at b + 3 j
    std::array<float, kUnitFigures> animationTempo{};
    uint8_t lossesPending = 0;  ///< men lost since the last snapshot
    uint8_t avoidsMinefields = 0;  ///< the movement step asks the speed to stop short of minefields
    int32_t crossingLevel = 0;  ///< the height value that the last speed query's water crossing gave

    // --- Transport and crews (InfantryTransport.cpp) -----------------------------------------------

    /// A move order onto a unit ends at it as the path's one point and boards it when the move ends; any
    /// other order forgets the vehicle to board.
    void addWaypoint(float px, float py, int32_t command, Unit* picked, bool noFloorQuestion, bool replaceFirst,
                     bool restartDelay, bool planRoute) override;
    /// Also forgets the vehicle to board.
    void clearOrders() override;
    /// Boards the vehicle to board when it takes the unit now; true when it did.
    bool embark(Unit* carrier) override;
    /// Takes the transport's place, height and heading (a gun rides facing backward); with `checkDismount`
    /// the rider may get off. False when the unit rides nothing.
    bool followTransport(bool checkDismount);
    /// A rider of a slow or halted vehicle gets off in order, forced off a vehicle that cannot go on, or in
    /// panic.
    void considerDisembarking();
    /// Whether getting off the vehicle now is orderly: always while placing, else by the rider's path.
    bool dismountsInOrder(Vehicle& vehicle);
    /// The gun's readiness falls to minus its set-up time, by its transport class.
    void startSettingUp();
    /// A gun (mortars aside) that is towed rather than carried.
    bool hasTowedGun();
    /// A rider lies as its vehicle lies; a towed gun is turned about to do so.
    void alignToGround(int32_t mode) override;
    /// A rider takes its vehicle's scale at the distance and moves to its seat; every figure is then scaled
    /// from figure units to metres.
    void drawScale(float& scale, float distance, float exponent, float factor) override;
    /// A crew team comes onto the field beside the vehicle or gun it left.
    void runScheduledAction() override;
    /// A crew team due to come comes now, its snapshot dated to the tick it was due.
    void forceScheduledAction() override;
    /// A crew not yet on the field while its vehicle or gun still fights, or until the playback reaches the
    /// tick it came.
    bool isAbsorbed() override;
    /// A crew still inside its vehicle rides along with it.
    void syncPosition() override;

    // --- Threats and surrender (InfantryThreats.cpp) -------------------------------------------------

    /// Every few seconds: jumps aside from armour about to run it over (a gun crew leaves its gun), leaves
    /// burning ground, may give up when shaken and surrounded, and as a prisoner may get away.
    void evadeThreats() override;
    /// The unit gives up; the captor, when there is one, counts its men as prisoners.
    void surrender(Unit* captor);
    /// How hard the unit is to talk into surrender: by experience, crew, stress and its side's strength left.
    float surrenderResistance(int32_t state);
    /// Counts the unit's gun, or its mortar, as taken by the other.
    void creditGunTo(Unit& taker);
    /// The crew leaves the gun (credited to the taker when given) as a new crew team; null when none is made.
    Unit* abandonGun(Unit* taker);

private:
    /// `exposure` with the unit's centre height and the terrain kind under it given.
    float exposureOfSpot(float centre, int32_t kind, float vx, float vy, float vz, int32_t posture,
                         bool fromAbove, bool halfCrater, int32_t fireKind);
    /// A spot 12 m off the threat's path, cover first; stress rises when none is found or the men are pinned.
    void jumpAside(Unit& threat, int32_t state);
    /// True when the test ended in a withdrawal or a surrender.
    bool considerSurrender(int32_t state);
    /// A prisoner with no guard near and a friend in reach gets away to the rear.
    void considerEscape();

    /// Slots 1-6 of a texture set: the uniform of a country on a date.
    void prepareUniform(int32_t set, int32_t uniformCountry, int32_t date, bool snow);
    void prepareWeaponPictures();
    /// A crew's settling with the vehicle, and with the gun team, it left; `settled` is the default answer.
    bool settleWithVehicle(bool settled);
    bool settleWithGun(bool settled);
    /// Texture set 2: the textures of the gun model.
    void prepareGunTextures(bool snow);
    /// The class of the type's main weapon (not the antitank grenades); 0 without one.
    int32_t mainWeaponClass() const;

    // The steps of the fighting update.
    void chooseTargetThisTick();
    void carryOutWithdrawOrder();
    /// Follows the transport or boards the vehicle; true when the unit rides or boarded.
    bool ridesOrBoards();
    void moveThisTick();
    void showActivity();
    void callOutAndStepAside(bool wasMoving, int32_t state);
    int32_t movingMode(int32_t state);
    int32_t haltedMode(int32_t state) const;
    void setUpGun();
    /// Readiness counts down while the unit faces its aim point and, with a main weapon, stands.
    void readyWeapon(bool aimOutsideArc);
    bool rangingRoundDue(int32_t halfMinutes);
    void fireRangingRound();

    /// The saved numbers of the six references, until they are resolved.
    std::array<int16_t, 6> storedLinks{};
};

/// Whether an active unit not of the side (side number) lies within `distance` + 80 m of (x0, y0) and
/// within 45 degrees of the way from there to (x1, y1).
bool enemyNearPath(int32_t side, float distance, float x0, float y0, float x1, float y1);

/// One surrender test: the balance starts at the unit's strength; enemies near lower it by their weight over
/// the resistance, friends raise it, and an enemy close in that targets the men becomes the captor.
struct SurrenderTest {
    float balance = 0.0f;
    float resistance = 1.0f;
    Unit* captor = nullptr;  ///< (not owned)
};
/// An active armoured unit on the move, not the one to board, that could stand where the men are, and comes
/// at them (or backs at them) within 15 degrees with at most 5 seconds to go.
bool isRunOverThreat(Unit& vehicle, InfantryUnit& unit);
/// What one other unit of the battle adds to or takes from the test's balance.
void addSurrenderPressure(Unit& other, InfantryUnit& unit, SurrenderTest& test);
/// An enemy still fighting within 60 m, with a line of fire beyond 30 m.
bool isGuardingEnemy(Unit& other, Unit& unit);
/// A friend still fighting within 30 m with a line of fire, one time in six.
bool isRescuingFriend(Unit& other, Unit& unit);
