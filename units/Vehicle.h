#pragma once
#include <array>
#include <cstdint>

#include "units/FireEstimates.h"
#include "units/HitReport.h"
#include "units/ModelDrawState.h"
#include "units/OneWayFlag.h"
#include "units/Unit.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/VehicleMotion.h"

struct VehicleType;

/// The machine-gun ammunition pool (0-2) that a small-arms code draws from.
int32_t machineGunAmmoPool(int32_t smallArmsCode);
/// The small-arms group (0-2) of a machine-gun code: light, medium, heavy.
int32_t smallArmsGroup(int32_t smallArmsCode);

/// Generic rows shown for a vehicle the enemy has only spotted.
inline constexpr int32_t kGenericPillboxRow = 222;
inline constexpr int32_t kGenericSoftSkinRow = 223;
inline constexpr int32_t kGenericLightArmourRow = 224;
inline constexpr int32_t kGenericTankRow = 225;
/// Label kinds a vehicle type may have.
inline constexpr int32_t kLabelKinds = 40;
/// `apparentLabelKind` of a record written by the scenario editor: drawn anew when read.
inline constexpr int32_t kApparentKindUnset = -1;
/// The row shown to an enemy who has partly identified a vehicle of the apparent kind, on a date (YYMM);
/// 145 for a kind outside 0-39.
int32_t partlyIdentifiedRowOf(int32_t kind, int32_t date);
/// Whether the row is one that `partlyIdentifiedRowOf` gives for some kind and date.
bool isPartlyIdentifiedRow(int32_t row);

/// Passengers a vehicle carries at most.
inline constexpr int32_t kMaxPassengers = 2;

/// What every plate a shot from one point meets shares: the point's absolute bearing off the hull and off
/// the turret, and the shot's impact elevation, degrees.
struct ShotAngles {
    float hullBearing = 0.0f;
    float turretBearing = 0.0f;
    float elevation = 0.0f;
};

/// A vehicle or gun on wheels or tracks (category 1).
class Vehicle : public Unit {
public:
    Vehicle();

    /// Stores the type, places the vehicle for its country and draws its apparent identity.
    void init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
              float newHeading);
    /// The type row; null for an index outside the table.
    const VehicleType* type() const { return vehicleType(typeIndex); }
    bool isPillbox() const;
    bool isBoat() const;
    bool hasRotatingTurret() const;
    /// Hull heading plus turret angle, in [0, 360).
    float turretHeading() const;
    /// Whether any stabiliser (partial or full) steadies the gun on the move.
    bool isStabilized() const;
    int32_t coaxialMachineGunsReady(bool forFire) const;
    int32_t flexibleMachineGunsReady(bool forFire) const;
    bool bowMachineGunReady() const;
    /// The bow, else the coaxial, else the flexible machine guns are ready.
    bool hasMachineGunReady(bool forFire) const;

    // --- Identity as the enemy sees it ----------------------------------------------------------------

    /// Draws `apparentLabelKind` from the type's label kind and the date, and the two rows that follow it.
    void rollApparentIdentity();
    /// The generic row 222-225 of the apparent kind (flag set) or of the kind the viewing side knows.
    int32_t genericTypeFor(bool fromApparentKind);
    /// The label kind the viewing side knows: the real one once identified (level 4), else the apparent one.
    int32_t labelKindAsSeen();
    /// Which type the view shows: 0 the real type, 1 by the spotted level, 2 by the viewer's knowledge.
    int32_t typeAsSeen(int32_t view);
    /// The box of the two long models is twice as deep.
    void fitBoundingBox();

    // --- Records and references ---------------------------------------------------------------------

    /// The vehicle record after the unit part; an identity or passenger out of bounds marks the stream bad.
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;
    /// Turns the saved passenger numbers into units; false when one names no unit, a unit that is not
    /// infantry or the vehicle itself (that slot stays empty).
    bool resolveLinks();
    bool resolveReferences() override;
    void dropStaleReferences(const PointerList& units) override;
    // --- The replay ---------------------------------------------------------------------------------

    /// The unit's snapshot with the turret, the damage and hatch flags, the crew shock and the machine-gun
    /// pools; null outside a computed minute.
    BattleEvent* recordSnapshot() override;
    /// Puts the vehicle's fields back; an event whose turret angle or rate is no number is left out.
    void playSnapshot(const BattleEvent& event) override;
    /// The two passengers.
    void storeSnapshotLinks(BattleEvent& event) override;
    void loadSnapshotLinks(const BattleEvent& event) override;
    /// Steps the crew figures' phases by the frame interval.
    void advanceAnimation() override;

    /// Loads the model textures of the real, the partly identified and the generic type, and the crew
    /// template of its country.
    void prepare() override;

    // --- Queries and small overrides ----------------------------------------------------------------

    int32_t movementClass() const override;
    void setPosition(float newX, float newY) override;
    void generateAmmoLoadout(uint8_t* roundsOut, uint8_t* extraBlock, int32_t variant) override;
    int32_t weaponVariant() override;
    void assignDesignation() override;
    float weaponHeading() override;
    int32_t defaultMoveCommand() override;
    void interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed) override;
    int32_t strength() override;
    bool isArmored(int32_t flag) override;
    void mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) override;
    bool hasMainWeapon(int32_t flag) override;
    int32_t crewLayoutFlag(uint8_t* flag) override;
    int32_t iconIndex(int32_t style) override;
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    /// Draws the vehicle as the viewing side knows it: a generic shape when small on the screen, else its
    /// crew and its detailed model, then flames while it burns. Keeps the footprint its model reports.
    void draw(bool clip, float size) override;
    /// The riders of the type row the viewer sees, at most two of its layout, drawn last to first: hatch
    /// figures only to a viewer who knows the vehicle and while it is not buttoned up, turret riders turned
    /// with the turret, and the figures that sit under closed hatches sunk into them.
    virtual void drawCrewFigures(int32_t level, int32_t typeRow, bool clip, float scale);
    /// The shadow on the ground under the footprint its model reported, at the unit pass's scale: a flat
    /// quadrilateral on level ground, a fan over the centre on uneven ground; none at night, for a vehicle
    /// below the ground or dug in, or before the model has drawn.
    virtual void drawShadow(float scale, bool clip);
    /// A rider's head turn (degrees) by the phase timer of its figure: to one side, across, to the other
    /// side and back.
    static float crewLookAngle(int32_t timer);
    /// The delay to the next choice of target; drawn by the fighting rules when they come.
    void rollRetargetDelay() override;

    // --- Armour against a shot, hit facing and hull down ----------------------------------------------

    /// Millimetres of armour that a shot meets on the part (0 turret, 1 upper hull, 2 lower hull, 3 and 4
    /// the top plates) of the facing (0 front, 1 side, 2 rear). In point mode (px, py, pz) is the shooter's
    /// position; otherwise px is the range. `angles` counts the plate's slope and the angle of impact;
    /// `fixed` draws no random numbers. The plate's face-hardening, hardness and thickness over the
    /// calibre go to the outputs that are given. `angles` of the point, when given, are its `shotAngles`.
    float effectiveArmor(float px, float py, float pz, bool pointMode, int32_t part, int32_t facing,
                         bool angles, float calibre, int32_t fireKind, int32_t ammoKind, int32_t view,
                         uint8_t* faceHardened, int32_t* hardness, float* thicknessRatio, bool fixed,
                         const ShotAngles* pointAngles = nullptr);
    /// The facing (0 front, 1 side, 2 rear) that a shot from the point meets. With `sideShare` the share of
    /// side hits of an oblique shot is written and front or rear answered; without it the side is drawn.
    int32_t hitFacing(float px, float py, bool turret, float* sideShare);
    /// `hitFacing` of a shot from the absolute bearing (degrees off the hull or the rotating turret).
    static int32_t facingAtBearing(float bearing, float* sideShare);
    /// Degrees by which a shot from the point climbs as the vehicle's plates meet it, its tilt included.
    float impactElevation(float px, float py, float pz);
    /// The angles every plate a shot from the point meets shares, worked out once for them all.
    ShotAngles shotAngles(float px, float py, float pz);
    /// Whether the vehicle shows only its turret to the point.
    bool isHullDownFromPoint(float px, float py);
    /// The ground's tilt under the hull along its length and across it, degrees.
    float tiltAlong() const { return tiltPitch; }
    float tiltAcross() const { return tiltRoll; }
    /// Opens or closes the hatches.
    void toggleButtonedUp();
    /// The row every view of the vehicle reads instead of the tables' own (not owned); null: the tables'.
    const VehicleType* rowOverride = nullptr;

    // --- Hits: where a shell strikes, the armour, and what follows -----------------------------------

    /// 0 when both top plates of the row the view shows are above 0, 1 when only one is, 2 when neither is.
    int32_t openTopLevel(int32_t view);
    /// Scales a chance of damage to the running gear by the mobility class: wheels suffer most, tracks
    /// as they are (nothing with `ignoreTracks`), boats never.
    void scaleByRunningGear(float& chance, bool ignoreTracks) const;
    /// A moving vehicle swerves: a random share of its turning rate joins the hull's turn.
    void accumulateMovementRisk();
    /// 0.1-0.95: the chance that a penetration of the weapon and ammunition kind knocks the vehicle out.
    float knockOutChance(int32_t weapon, int32_t ammoKind) const;
    /// Takes a hit report of the playback: its record and its time become the vehicle's last hit.
    void takeHitReport(const HitReport& report, int32_t time);
    /// The two lines over the vehicle for the last armour hit, as the viewing player may see them, from the
    /// report's tick for four seconds of the playback; false when no label is shown.
    bool armorHitLabel(PString& line1, PString& line2);
    /// The same from the hit-report event (kind 11) that the playback carries out.
    void takeHitReport(const BattleEvent& event);
    /// Draws the last armour hit's two lines over the vehicle through the map's floating text while
    /// they are shown (lifted aside from a far viewpoint).
    void drawArmorHitLabel();
    /// Where a shell that strikes the vehicle lands: the part, and with an armour hit its facing; parts 5
    /// and 6 meet no armour and do their damage by blast here.
    int32_t resolveHitLocation(Projectile& shell, int32_t& facing, bool& armourHit);
    /// The part a shot strikes, drawn until one stands: high explosive may strike the running gear or the
    /// gun first; the running gear stands by the side share, the gun only when it is exposed.
    int32_t rollHitPart(bool highExplosive, bool hullDown, float sideShare, bool gunExposed, float hitFactor);
    /// A shell on the armour of the part and facing: penetration and what follows, or a ricochet, a break-up,
    /// spalling or the blast on the plate; the report's flags tell which.
    void resolveArmorHit(Projectile& shell, int32_t part, int32_t facing);
    /// Whether the shell gets through the plate (a weak point may thin it); whether it broke up and
    /// whether the armour flaked inside go to the outputs.
    bool testPenetration(Projectile& shell, int32_t part, int32_t facing, bool& brokeUp, bool& spalling);
    /// A penetration: knock-out, a struck gun or running gear, fire and explosion, crew losses.
    void applyPenetration(Projectile& shell, int32_t part);
    /// Crew losses of a hit, each man at risk lost with the share; stuns, fire, passengers, bail-out and
    /// buttoning up follow.
    void hitCrew(bool knockedOutNow, bool setOnFire, bool explodes, float share, bool turretCrew, bool oneManOnly,
                 float bailFactor);
    /// Fire or blast against a crew that has its heads out.
    void exposedCrewHits(float strength, float closeAssault, bool halved, bool flame);
    /// Knocks out the running gear (kind 5) or the gun (any other kind), once.
    void damageSystem(int32_t kind);
    /// A blast of the strength may knock out the running gear (kind 5) or the gun (kind 6).
    void rollBlastDamage(float strength, int32_t kind, float factor);
    /// An explosion's chance to knock out the gun or the running gear (codes 0 none, 1 some, 2 a direct
    /// hit on it), and to wreck the vehicle outright.
    void blastSystemDamage(float strength, Projectile& shell, bool penetrated, int32_t smallArms, int32_t gunCode,
                           int32_t runningGearCode);
    /// Whether the shell's blast is strong enough for the vehicle's weight to wreck it.
    bool blastWrecks(Projectile& shell);
    /// Wrecked by a blast: crew and passengers suffer, the survivors bail out.
    void wreckByBlast();
    /// The machine guns' part and the main weapon's part of the vehicle's expected fire effect.
    float expectedFireEffect(Unit& target, int32_t kind, bool reach, bool useCover, bool useSuppression,
                             int32_t shooterView, int32_t targetView) override;
    /// The armour parts a shot of the shooter may strike, with the chance of each: facing and side part of
    /// the turret, upper and lower hull, and with reach their rear parts.
    void estimateHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour, float* chance,
                            int32_t* count) override;

private:
    /// `estimateHitChances` worked out anew.
    void workOutHitChances(int32_t view, Unit& shooter, float reach, float hitFactor, float* armour,
                           float* chance, int32_t* count);
    /// One hit-chance estimate kept with everything it read, bit for bit.
    struct KeptHitChances {
        static constexpr size_t kInputs = 21;
        std::array<uint32_t, kInputs> inputs{};
        std::array<float, kMaxHitChanceParts> armour{};
        std::array<float, kMaxHitChanceParts> chance{};
        int32_t count = 0;
        bool valid = false;
    };
    /// The last estimates asked of the vehicle, several shooters asking in turn; the oldest gives way.
    std::array<KeptHitChances, 4> keptHitChances_{};
    uint8_t nextKeptHitChances_ = 0;

    /// The rule for a vehicle without armour: killed outright by chance, or crew losses.
    void softSkinHit(float value, Projectile& shell);
    /// The explosion of a wreck, drawn as a shot at itself.
    void recordExplosion();
    /// The type's crew; 0 without a type.
    int32_t crewCountOf() const;

public:

    // --- Spotting -------------------------------------------------------------------------------------

    /// How well the enemy perceives the vehicle: its notice range by how it drives or turns, its size by
    /// its silhouette; mode 1 asks as if it stood still at its last-seen point.
    int32_t enemySpottingLevel(int32_t mode, Unit* spotter) override;
    /// How far the spotter sees the vehicle: by the open share of the line of fire, moving or not, and the
    /// light; 0 without a line of fire.
    float sightRangeFor(Unit& spotter) override;
    float sightRangeCeiling() override;
    bool sightRangeLeavesNoTrace(Unit& spotter) override;

    // --- Type queries, passengers and the crew's switches ---------------------------------------------

    /// At least one waypoint, and the first is a Reverse.
    bool isReversing() const;
    /// 8 a pillbox, 4 a vehicle of the armoured category, 9 any other.
    int32_t categoryCode() override;
    /// Not immobilised, bogged or dug in.
    bool canMove() override;
    /// As canMove, with a bogged vehicle counted as free.
    bool canBeOrderedToMove() override;
    /// Whether the infantry unit may ride: `atHand` when it boards at once (it must stand within 5 m of a
    /// vehicle that is not under way), `anyClass` to let the classes through that board only when set up.
    bool canCarry(Unit& passenger, bool atHand, bool anyClass);
    /// The same with neither flag.
    bool canCarry(Unit& passenger) override;
    /// Into the first empty place; nothing when both are taken.
    void addPassenger(Unit& passenger);
    void removePassenger(Unit& passenger);
    /// Each passenger takes the vehicle's place.
    void placeRiders() override;
    /// The passengers leave the map first, then the vehicle.
    void exitMap() override;
    /// The setup-phase switch of an armoured vehicle with a gun; digging in puts the passengers off.
    void toggleDugIn();

    // --- Speed and turning over the ground ---------------------------------------------------------

    /// The speed limit in metres per tick, 0 or more, asked as usual; the height value to `heightOut` when
    /// given (a water crossing may change it).
    float speedOverTerrain(float* heightOut);
    /// The same at the vehicle's own place (the placement test puts it at the point first).
    float speedOverTerrain(float px, float py) override;
    float speedOverTerrainAndBlocker(float px, float py, Vehicle*& blocker) override;
    /// The speed limit as the query asks it, with what it met on the way; the height as `speedOverTerrain`.
    VehicleSpeed groundSpeed(const VehicleSpeedQuery& query, float* heightOut);
    /// The query of a plain speed question: the blocking check unless an escape search has set it aside.
    VehicleSpeedQuery usualSpeedQuery() const;
    /// Degrees per tick the hull may turn now.
    float maxTurnRate() override;
    /// The hull's turning rate as the least share of its speed and the ground under it slowing it most
    /// would make it: never above maxTurnRate.
    float leastTurnRate() override;
    /// How much an infantry unit weighs down the vehicle, in the unit of the type's weight.
    static float passengerLoad(const Unit& passenger);
    /// The ground-pressure term of the ground-condition factor.
    float groundPressureTerm() const;

    // --- Ground tilt, path legs and collisions -----------------------------------------------------

    /// Sets `tiltPitch` and `tiltRoll` from the ground at the apparent position; with `apply` (not 0) the
    /// drawing's frame is turned by them.
    void alignToGround(int32_t apply) override;
    /// The ground's slope along the gun, degrees.
    float groundPitch() override;
    /// Gives the path's legs the move kind, those that lead away from the threat (or target) the reverse
    /// one; with `insert` a first waypoint at (px, py) goes in front.
    void setPath(Unit* threat, int32_t moveKind, bool insert, float px, float py) override;
    /// Drops the first waypoint early when the corner can be taken at speed; true when it did.
    bool cutCorner();
    /// What happens when the other vehicle drives into this one: 0 nothing, 1 this one is shoved aside, 2
    /// the other may only crawl on, 3 blocked.
    int32_t collisionWith(const Vehicle& other);

    // --- The turret ----------------------------------------------------------------------------------

    /// Degrees per tick the turret turns: by its traverse class (a fixed mount by its gun), slowed for a
    /// long barrel by the terrain it sweeps; 0 with the gun destroyed.
    float turretTraverseRate();
    /// Sets the turret's rate toward the point, or snaps onto it when it lies within one step.
    void traverseTurretToward(float px, float py);
    /// Points the turret exactly at the point.
    void pointTurretAt(float px, float py);
    /// Turns back to the rest angle: 180 for a gun that faces the rear, else 0.
    void returnTurretToRest();
    /// Applies the rate once and keeps the angle within the traverse limits.
    void rotateTurret();

    // --- Purchase price -------------------------------------------------------------------------------

    /// The purchase cost in points, 0 or more; `asNew` (not 0) takes the reload and aim times of a fresh
    /// vehicle of the same type, country and experience instead of this one's. The second argument is not
    /// read.
    float pointValue(int32_t asNew, int32_t flag) override;
    /// The price's factor for an armour score: linear up to 55, a cubic up to 225, its tangent beyond.
    static float armorFactor(float score);

    /// Takes over the other's unit part (`Unit::copyFrom`) and every field of its vehicle part; the two then
    /// share their passengers and references.
    void copyVehicleFrom(const Vehicle& other);

    // --- Fields, in the record's order of roles -----------------------------------------------------

    int32_t machineGunInUse = kNoSmallArms;  ///< small-arms code of the group firing now
    uint8_t mainGunEngaged = 0;
    // The damage a battle only ever adds.
    OneWayFlag gunDestroyed;
    OneWayFlag burning;
    OneWayFlag knockedOut;  ///< lost its crew without burning (written off)
    uint8_t dugIn = 0;
    uint8_t bogged = 0;
    uint8_t blockedThisPhase = 0;  ///< a collision stopped it in this action phase
    uint8_t replanning = 0;        ///< its step is being planned again
    std::array<Unit*, kMaxPassengers> passengers{};  ///< not owned
    float gunCrewStun = 0.0f;                        ///< seconds
    float driverShock = 0.0f;                        ///< seconds; the vehicle halts while it runs
    std::array<float, 2> trackOffsets{};             ///< left, right texture offsets in -100..100
    float visibility = 0.0f;  ///< how easily it is seen, and the smoke's size when it burns
    std::array<uint8_t, 3> machineGunAmmo{};  ///< the three pools
    float wreckPitch = 0.0f;                  ///< degrees, -6 to -11
    float wreckRoll = 0.0f;                   ///< degrees, 5 to 8 either way
    std::array<float, 3> machineGunTimers{};  ///< bow, coaxial and flexible groups, seconds
    float machineGunInterval = 0.0f;          ///< seconds between the rounds of the burst
    float turretAngle = 0.0f;                 ///< degrees against the hull, -180..180
    float turretRate = 0.0f;                  ///< degrees per tick
    float tiltPitch = 0.0f;                   ///< ground tilt about the lateral axis, degrees
    float tiltRoll = 0.0f;                    ///< about the long axis
    int32_t apparentLabelKind = 0;            ///< the label kind the enemy believes, 0-39
    int32_t partlyIdentifiedType = 0;         ///< the row a partly identifying enemy sees
    int32_t genericType = kGenericTankRow;    ///< the row a spotting enemy sees, 222-225
    uint8_t turningAtPhaseEnd = 0;
    uint8_t buttonedUp = 0;
    uint8_t crewShockShown = 0;                        ///< replay copy of a running crew shock
    HitReport hitReport{};                             ///< the last armour-hit report
    int32_t hitReportTime = -1;                        ///< ticks; -1 none
    std::array<int32_t, kUnitFigures> crewPhases{};    ///< crew animation phases, 0-9999
    std::array<float, kUnitFigures> crewPhaseRates{};  ///< 0.5 to 1.8
    /// Set while an escape search with no other vehicle near enough to get in the way runs: its spot
    /// tests leave out the walk over the unit list, as their answers are the same without it.
    bool blockingCheckAside = false;
    /// The hull's rectangle on the ground that the last draw's model reported, model units: minX, minY, maxX,
    /// maxY; minX `kNoFootprint` when it reported none. For the shadow; never saved.
    std::array<float, 4> modelFootprint{kNoFootprint, 0.0f, 0.0f, 0.0f};

    // --- Weapons and targets -------------------------------------------------------------------------

    /// Whether the type has a main gun (weapon class 2 or 3), with `withMortars` a mortar too.
    bool hasGun(bool withMortars) override;
    /// A gun; mortars do not count.
    bool hasAntitankWeapon() override;
    /// Keeps the round in use against the engaged target while it lasts; smoke for a smoke order.
    int32_t chooseAmmunition(Unit* against) override;
    /// Takes the target and decides whether the main gun engages it or, for a soft target the machine
    /// guns can take, asks the player.
    void setTarget(Unit* newTarget, float px, float py, bool smoke, bool keepSecond) override;
    /// The player's answer to the main-gun question.
    void setMainGunEngaged(bool engaged);
    /// The firepower of the machine gun in use at the range, its small-arms group to `fireClass`;
    /// `perBurst` leaves out the interval's share of a minute.
    float firepower(float range, int32_t* fireClass, bool perBurst, bool experienceScaled) override;
    /// Metres the main weapon reaches: a gun's band starts at 8 m at the least.
    void mainGunRangeBand(float& minimum, float& maximum) const;
    bool isWithinReach(float distance, int32_t flag, float factor) override;
    bool isTargetStillValid(int32_t* kind) override;
    /// A vehicle that halts or hunts can engage anywhere; otherwise its gun must bear.
    bool canEngageAt(float px, float py) override;
    /// Whether the gun bears on the point without turning the hull (halved limits while turning).
    bool mainGunBears(float px, float py, bool turning);
    /// Whether the vehicle turns its hull to face what it fights.
    bool willFaceTarget();
    /// Seconds to lay the gun: ranging takes longer, a mortar's first round longest.
    float aimTime(bool randomise, bool steady) override;
    /// Seconds to reload the main weapon.
    float reloadTime(bool randomise, bool estimate) override;
    /// Only an intact gun fires.
    bool canFireFromPosition(float px, float py) override;
    /// 5 soft, 10 armoured, 15 armoured with a main weapon.
    float targetSize() override;
    /// No path, no speed, or orders still waiting to take effect.
    bool isStationary() override;
    /// A vehicle that may no longer be ordered to move drops its path.
    void refreshOrderState() override;
    /// Armour is immobilised and its crew shaken; anything else is wrecked and may burn.
    void hitByMine(bool alreadyKnown) override;
    /// Close points need a line of fire; beyond 50 m the main weapon of the type as the view knows it.
    bool isInRange(float px, float py, int32_t view) override;

    // --- Machine guns and ammunition ----------------------------------------------------------------

    /// The per-tick fire of the bow, coaxial and flexible groups.
    void fireMachineGuns();
    /// Whether a group looking along the heading within the half-arc has something to fire at: the
    /// area-fire point (`found` null) or the best unit scored.
    bool findMachineGunTarget(float lookHeading, float halfArc, float range, Unit* preferred, Unit*& found,
                              bool bowGun, bool atAircraft);
    /// A machine gun ready keeps the vehicle armed; a destroyed gun leaves nothing else.
    bool hasUsableWeapon() override;
    /// The unit core's refit, then the machine-gun pools by the side's supply level.
    void refitBetweenBattles() override;
    /// The string ids of the two lines floated above the vehicle (0 none) and their colour codes; false
    /// when nothing is shown.
    bool statusLines(int32_t& first, int32_t& firstColour, int32_t& second, int32_t& secondColour);
    /// Floats those lines above the vehicle through the map.
    void statusText() override;

    // --- The fighting update ------------------------------------------------------------------------

    /// One tick of fighting: shock, bail-out, target, movement, machine guns, turret, main gun, close
    /// defence, bogging and the engine sound.
    void combatUpdate() override;
    /// 0 cannot move, 1 halted, 2 hunting, 3 moving.
    int32_t mobilityState();
    /// 0 nothing to fight, 1 something, 2 worth stopping to fire at.
    int32_t engagementState(int32_t mobility);
    /// The action of the engagement and mobility states: 0 idle .. 5 stop to fire.
    int32_t chooseAction(int32_t engagement, int32_t mobility);
    /// Whether the halted vehicle turns its hull toward its aim point this tick.
    bool wantsHullTurn(int32_t action);
    /// A bogged, halted vehicle frees itself or is immobilised for good.
    void resolveBogging();
    /// The close-defence weapon against enemy infantry within 25 m.
    void fireCloseDefence();
    /// One tick of rolling to a halt.
    void coastStep();
    /// The engine's sound as the vehicle starts or stops.
    void soundCallout(int32_t kind) override;
    /// One tick of movement along the path.
    void movementStep() override;

    // --- Movement, the boundaries of the action phase and engine sounds ------------------------------

    /// Pushes the other vehicle aside by twice this one's speed, never straight ahead; not off the map.
    void shove(Vehicle& other);
    /// Clears the phase's blocked flag; a vehicle that ended the last phase driving straight rolls on
    /// straight for one more step.
    void beginActionPhase() override;
    /// Remembers whether the vehicle ends the phase both moving and turning.
    void endActionPhase(bool draining) override;
    void clearOrders() override;
    /// A vehicle out of action rolls to a halt; a burning one clears the lines of sight its smoke hides.
    void syncPosition() override;
    void resetBattleState() override;
    /// The crew is made whole.
    void replenish(int32_t amount) override;
    /// The engine's loop for the viewing side as the battle screen opens, played at once.
    void startVehicleSound() override;
    /// The engine's sound number for the side (side number): idling, or the model's engine of the type as
    /// that side knows it.
    int32_t engineSoundFor(int32_t side, bool moving);

    // --- Sight of the crew, fire permission, target value and out of action ---------------------------

    /// The unit core's spotting; then the passengers take the vehicle's level (at most 2 when protected), a
    /// pillbox or boat once seen is identified, and a change of what the enemy knows sounds the engine again.
    void updateSpotting() override;
    /// The vehicle as observer: its crew sees toward the turret through slits when buttoned up, far better
    /// from open hatches, a pillbox nothing past its traverse limit; motion dulls both ranges.
    void scalePerception(Unit& observed, float& sightRange, float& hearingRange) override;
    /// A line of fire; buttoned up in a computed minute with fog of war, also a spotting of level 2 or more.
    bool canFireAtUnit(Unit& other) override;
    /// The value for an attack of no kind that armour changes.
    float targetValue(Unit* viewer) override;
    /// The unit core's value scaled by the thinner top armour against cannon (2) and machine guns (3), by the
    /// wreck's state, and doubled for everything but a pillbox.
    float targetValueFor(int32_t attackKind) override;
    /// Knocked out: the turret stops, a moving hull swerves on, a sunk boat takes its riders, the shooter
    /// counts the kill and cheers; then the unit core's rule.
    void putOutOfAction() override;
    /// Out of action and not eliminated.
    bool isAbandoned() override;
    /// In play, or an armoured wreck that is neither burning, knocked out nor a pillbox.
    bool isInPlay() override;
    /// A wreck stays on the map; a boat does not.
    bool remainsWhenOut() override;
    /// Hatches open, and armoured or with a gun.
    bool mayReturnFire() override;
    /// Crew lost in this battle.
    int32_t casualtyCount() override;

    // --- Evasion --------------------------------------------------------------------------------------

    /// Looks for the most dangerous enemy and reacts: drives on faster out of its reach, turns to face it,
    /// hunts, or flees under smoke; and flees a fire under it while it stands.
    void evadeThreats() override;
    /// Whether the route's next point within 100 m lies out of the threat's reach.
    bool routeLeavesReach(Unit& threat);
    /// Smoke, then a search for a spot out of the threat's reach ahead or behind and orders to drive there,
    /// or a run away when `weak` (the vehicle cannot hurt the threat); `facingHelps` lets the search face the
    /// threat (heading in degrees). True when new orders were given; a failed escape waits longer for the
    /// next look.
    bool escapeFrom(Unit& threat, bool weak, bool facingHelps, float headingToThreat);

private:
    /// `groundSpeed`'s limit, with the ground factor, the blocker and the probe point to `report`.
    float groundSpeedLimit(const VehicleSpeedQuery& query, float* heightOut, VehicleSpeed& report);
    /// Texture set `view` (2 real, 1 partly identified, 0 generic) from the type row.
    void prepareView(int32_t view, int32_t typeRow, int32_t groundCondition);

    // The steps of combatUpdate.
    /// The crew's shock wears off: the gun crew's only while two men are fit.
    void recoverFromShock();
    /// Just before a shot on the move or at a moving soft target, the target is chosen again.
    void recheckSoftTargetOnTheMove();
    /// Drives the action's move, or halts and turns the hull to the aim.
    void moveOrHold(int32_t action, bool aiming, float ax, float ay);
    /// The turret, the reload, the main gun and the close defence; true when the main gun fired.
    bool workTheGun(int32_t action, bool aiming, float ax, float ay);
    /// The engine's sound as the vehicle starts or stops, with a fresh look round.
    void announceStartOrStop(bool wasUnderWay);

    /// The saved numbers of the passengers, until they are resolved.
    std::array<int16_t, kMaxPassengers> storedPassengers{};
};
