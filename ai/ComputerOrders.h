#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Battle;
class ObjectiveGroup;
class Unit;
class Vehicle;
struct ForceGroup;
struct PlanContext;

// --- Repositioning ---------------------------------------------------------------------------------------

/// Factors on a widened tile's rating by its ring, max(|di|, |dj|), 0 to 8.
inline constexpr float kRingFactors[9] = {1.0f, 1.0f, 1.0f, 0.94f, 0.88f, 0.8f, 0.68f, 0.56f, 0.44f};
/// The tile index that rates the unit's present spot.
inline constexpr int32_t kPresentSpot = -999;

/// One line of fire or fire estimate the repositioning asked, with the spot its unit stood on then.
struct RepositionQuery {
    enum Kind : uint8_t { kLineOfFire, kExpectedEffect, kEstimatedEffect };
    Kind kind;
    Unit* unit;    ///< the one tracing, or the shooter (not owned)
    Unit* other;   ///< the target of an estimate (not owned)
    float x, y;    ///< where the unit stood
    float px, py;  ///< the traced point
    int32_t ammunition;
};
/// While a list is set, the repositioning appends to it every line of fire and fire estimate it asks, so a
/// benchmark can replay them alone; null stops it.
void setRepositionQueries(std::vector<RepositionQuery>* queries);
/// Asks the query again as the repositioning asked it (the unit left on the query's spot).
float replayRepositionQuery(const RepositionQuery& query);
/// Seconds the repositioning spent besides its estimates and traces; kept only while a split is set.
struct RepositionSplit {
    double spotChecks = 0.0;  ///< whether a trial spot can be stood and fired from, and its cover
    int32_t spotCheckCount = 0;
    double moveOrders = 0.0;  ///< the moves to the chosen tiles, with their routes
    int32_t moveOrderCount = 0;
};
/// While a split is set the repositioning adds its seconds to it; null stops it.
void setRepositionSplit(RepositionSplit* split);
/// The computer's local move: the unit rates the tiles around it as firing positions and moves to the best
/// when it beats staying (mustMove: it takes the best it finds), taking the target found there. mayWiden
/// lets the search go past 5 x 5 tiles. A vehicle then makes its passengers reposition. True when moved.
bool repositionUnit(Unit& unit, bool mayWiden, bool mustMove);
/// Each passenger must move to a good spot; the vehicle waits a pause step while they get off.
void repositionPassengers(Vehicle& vehicle);
/// The enemies a repositioning rates spots against: per quarter around the unit the most worth engaging
/// and, for armour, the most dangerous.
std::vector<Unit*> repositionCandidates(Unit& unit);
/// The rating of the tile (or with i = `kPresentSpot` of the unit's spot) against the candidates; -1 when no
/// spot of it serves. The chosen spot goes to outX, outY; the best target to outTarget when there is one
/// and the unit is no spotter. The unit stands where it stood on return.
float ratePosition(Unit& unit, int32_t i, int32_t j, const std::vector<Unit*>& candidates, float* outX,
                   float* outY, Unit** outTarget);
/// The factor of a spot by the unit's command: a squad's distance to its commander, a headquarters' men in
/// reach; 1 for the others.
float commandFactor(Unit& unit, float spotX, float spotY);

// --- Advance on objective --------------------------------------------------------------------------------

/// Moves the unit of an attacking group toward the objective: off the exit edge when both are near, a
/// scattered destination in cover (infantry) or away from enemy infantry (vehicles), a present move kept,
/// a friend's route followed. False only when the unit stays by chance near its target.
bool advanceOnObjective(PlanContext& context, Unit& unit, ObjectiveGroup& objective, bool* closeFlag);
/// Whether spotted enemy infantry of the other side than the side number stands near the point: within
/// 120 m for squads and antitank teams, 60 m for the others.
bool enemyInfantryNear(float x, float y, int32_t side);
/// The chance that a unit dT metres from its target stays where it is.
float stayChance(float distance);
/// The first scatter radius around a target dT metres away.
float scatterRadius(float distance);

// --- Force group orders ----------------------------------------------------------------------------------

/// The radius of the escort tests, metres.
inline constexpr float kEscortRadius = 60.0f;

/// Orders for the group's units by its state: hold, withdraw, reposition, or reposition then advance with
/// escorts and a final push.
void planOrders(PlanContext& context, ForceGroup& group);
/// The score the repositioning sorts a group's records by, highest first: -9999 for a hiding unit where the
/// branch keeps hiding units back, else the reposition urge less half the advance urge.
float orderScore(const Unit& unit, float repositionUrge, float advanceUrge, bool marksHiding);
/// Whether the urges send a unit to reposition: above 3 at once, else by a draw on each urge, the second
/// drawn only when the first passed.
bool urgedToReposition(float repositionUrge, float advanceUrge);
/// How many of the first records a step may touch: the share of the records, truncated.
int32_t recordLimit(size_t records, float share);
/// A vehicle on a road or on bridge cells keeps its whole advance urge near the objective.
bool keepsFullAdvance(Unit& unit);
/// A vehicle on bridge cells advances whatever its draw: it must not stop on the bridge.
bool alwaysAdvances(Unit& unit);
/// Whether an advancing unit needs an escort: no moving squad of its side (itself included) within 60 m.
bool needsEscort(Battle& battle, Unit& unit);
/// One unit of a group with its figures for this turn's orders.
struct UnitScanRecord {
    Unit* unit = nullptr;  ///< not owned
    float repositionUrge = 0.0f;
    float advanceUrge = 0.0f;
    float orderScore = 0.0f;
    float objectiveDistance = 0.0f;
};
/// The escort of an advancing unit: the first record, front to back, of a squad within 60 m that passes
/// 0.75 x its advance urge against the next draw and is moved on the objective; its record is removed. A
/// record that is no squad or stands farther draws nothing. False when none came.
bool takeEscort(PlanContext& context, ObjectiveGroup& objective, Unit& unit,
                std::vector<UnitScanRecord>& records);
/// The share of an attacking group's nearest units whose advance urge is damped, by the unit's kind.
float advanceShare(Unit& unit);
/// The group's first active unit that cannot move, else its last; null when empty.
Unit* referenceUnit(const ForceGroup& group);
/// The group takes the nearest objective weighted by value (held and worthless ones never), and claims it
/// unless tentative; nothing without a choice.
void chooseObjective(PlanContext& context, ForceGroup& group, bool tentative);
/// An attacker's group whose objective is held stays, becomes its hold group, or leaves some units there
/// in a new group (into newGroups) and goes on.
void reviewObjective(PlanContext& context, ForceGroup& group, std::vector<ForceGroup>& newGroups);
/// How much the unit should stay on an objective whose centre is at the point (rate per metre away).
float keepScore(Unit& unit, float centreX, float centreY, float rate);
/// The group's objective, when its state names one, is claimed (never an exit).
void claimObjective(PlanContext& context, const ForceGroup& group);

// --- The plan's passes -----------------------------------------------------------------------------------

/// The catch-all group takes every unit in no group, and enemy units that surrendered to the side.
void gatherUngroupedUnits(PlanContext& context);
/// Empty groups go, spent units join the spent group, taken objectives are reviewed, and an attacker commits
/// its reserves while a defender gives each free group an objective.
void assignObjectives(PlanContext& context);
/// Infantry that would end crowded at an exposed spot loses its orders or repositions.
void spreadDestinations(PlanContext& context);
/// The spotters pick area-fire points from a grid valued by the enemies the side knows of.
void planAreaFire(PlanContext& context);
/// The metres within which an infantry unit counts as settled at its last waypoint, by its speed class.
float settleDistance(int32_t speedClass);
/// The base of the spotters' thresholds: lower with more spotters, falling to 0 over the turns.
int32_t areaFireBase(int32_t spotters, int32_t turn, int32_t turnCount);
/// The score a spotter with the rounds left needs at a point; at most 5 once it has casualties, at least 1.
int32_t areaFireThreshold(int32_t k, int32_t rounds, bool casualties);
/// The target value of the point for the side's spotters; depthOut the value of enemies beyond it.
int32_t sampleTargetValue(PlanContext& context, float x, float y, int32_t side, int32_t* depthOut);
