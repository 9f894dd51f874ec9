#pragma once
#include <cstdint>

#include "units/Unit.h"

/// Where an aircraft stands in the battle; the value is stored in the unit record and the snapshots.
enum AircraftState : int32_t {
    kAircraftWaiting = 0,    ///< not yet arrived
    kAircraftArriving = 1,   ///< heard flying over this phase, no attack
    kAircraftReady = 2,      ///< looks for a target in this phase's pass
    kAircraftAttacking = 3,  ///< on its attack run
    kAircraftBrokenOff = 4,  ///< damaged during the run: flies on without attacking
    kAircraftLeft = 5,       ///< no target this phase, or the run is over and it has left the map
    kAircraftGone = 6,       ///< gone for the rest of the battle
};

/// What an attack run drops or fires.
enum AircraftAttackKind : int32_t {
    kAttackBombs = 0,
    kAttackRockets = 1,
    kAttackCannon = 2,
    kAttackMachineGuns = 3,
    kAttackNotChosen = 4,
};

/// Where an aircraft waits between its passes, far off the map.
inline constexpr float kAircraftWaitingX = -7000.0f;
/// `passStartTick` when the aircraft makes no pass this phase.
inline constexpr int32_t kNoPass = 99999;

/// An air-support fighter-bomber (category 3). It waits off the map, turns up in some turn, makes at most
/// one attack run a phase at the best ground target it finds, can be damaged or shot down, and leaves for
/// good after its passes or when badly damaged. Only its shadow is drawn; sounds tell of it.
class Aircraft : public Unit {
public:
    Aircraft();

    /// Makes the aircraft of a nationality, waiting off the map with two loads and 2-6 passes (an
    /// American one more).
    void init(int32_t nationalityOfSide, int32_t newExperience);

    /// A factor of 1 or more on the range and spread of the aircraft's shots from the damage it took this
    /// phase; the pilot's level counts up to 5.
    float aimPenaltyFromDamage() const;

    // --- The attack ---------------------------------------------------------------------------------

    /// Chooses the attack kind and the target; the target point, led by the target's movement, goes to
    /// (tx, ty). False, with the target cleared, when nothing scores above the aircraft's threshold.
    bool chooseAttack(float& tx, float& ty);
    /// Puts the aircraft 1863 m before a chosen target point, flying straight at it; false without a target.
    bool beginAttackRun();
    /// One burst of the attack kind at the target, its shots on successive ticks.
    void attack();

    // --- Records ------------------------------------------------------------------------------------

    /// The unit part, then state, passes, ordnance, attack kind and damage; a state outside 0-6, an attack
    /// kind outside 0-4, ordnance outside 0-2 or damage below 0 marks the stream bad.
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;
    BattleEvent* recordSnapshot() override;
    void playSnapshot(const BattleEvent& event) override;

    // --- Overrides ----------------------------------------------------------------------------------

    void prepare() override;
    int32_t categoryCode() override;
    float targetValue(Unit* viewer) override;
    bool remainsWhenOut() override;
    int32_t strength() override;
    /// 200 m above the ground; diving to 30 m over the first 265 ticks of an attack run.
    float centreHeight() override;
    void recoverMorale() override;
    /// Damage, sometimes many times the hit's strength: it breaks off from 400, is shot down from 1200.
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    float firepower(float range, int32_t* fireClass, bool ignoreMovement, bool experienceScaled) override;
    /// The phase's arrival, pass and attack run.
    void combatUpdate() override;
    /// The shadow of an aircraft on its attack run, during the playback.
    void draw(bool clip, float size) override;
    float pointValue(int32_t purpose, int32_t flag) override;
    void updateSpotting() override;
    void drawBaseMarker(int32_t level, uint8_t flag, float px, float py) override;
    void drawScale(float& scale, float distance, float exponent, float factor) override;
    /// Straight flight along the heading.
    void movementStep() override;

    int32_t state = kAircraftWaiting;       ///< `AircraftState`
    int32_t attackKind = kAttackNotChosen;  ///< `AircraftAttackKind`
    int8_t passesMade = -1;                 ///< passes flown
    uint8_t passesAllowed = 0;              ///< passes it may fly before it leaves
    int8_t ordnance = 0;                    ///< loads of bombs or rockets left
    int32_t damage = 0;                     ///< damage points taken in the battle
    int32_t damageAtPhaseStart = 0;         ///< `damage` when the action phase began; not saved
    int32_t passStartTick = kNoPass;        ///< own tick at which this phase's pass begins; not saved

private:
    /// The first tick of a phase: whether and how the aircraft comes this phase.
    void startPhase();
    /// The pass begins: the fly-by sound, and in state 2 the attack run or a fly-by without a target.
    void startPass();
    /// One tick of the attack run: the flight, the bursts, and leaving the map.
    void flyAttackRun();
    /// Units with an anti-aircraft main weapon choose their next target sooner.
    void delayAntiAircraftRetarget();
    /// Chooses bombs, rockets, cannon or machine guns by the nationality and the loads left.
    void chooseAttackKind();
    /// Shot down: the explosion, out of action, and the shooter credited.
    void shotDown();
};
