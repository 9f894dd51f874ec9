#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "app/toolkit/Grid2D.h"
#include "app/toolkit/Streamable.h"

class Battlefield;
class ObjectiveGroup;
class Unit;
struct ForceGroup;
struct PlanContext;

// --- Sight grid --------------------------------------------------------------------------------------------

/// The probe ranges of a tile's sight: two near (75 m, 250 m) and two far (500 m, 1000 m).
inline constexpr float kSightRanges[4] = {75.0f, 250.0f, 500.0f, 1000.0f};
/// Sixteen directions of 22.5 degrees: 0 toward +y, 4 toward +x, 8 toward -y, 12 toward -x.
inline constexpr float kSightDirections[16][2] = {
    {0.0f, 1.0f},       {0.3827f, 0.9239f},  {0.7071f, 0.7071f},   {0.9239f, 0.3827f},
    {1.0f, 0.0f},       {0.9239f, -0.3827f}, {0.7071f, -0.7071f},  {0.3827f, -0.9239f},
    {0.0f, -1.0f},      {-0.3827f, -0.9239f}, {-0.7071f, -0.7071f}, {-0.9239f, -0.3827f},
    {-1.0f, 0.0f},      {-0.9239f, 0.3827f}, {-0.7071f, 0.7071f},  {-0.3827f, 0.9239f}};

/// One int16 cell per map tile: far x 256 + near, each the whole percentage of open sight lines toward the
/// enemy's edges in its band; 0 outside the computer side's setup zones.
class SightGrid {
public:
    /// A cleared grid of the map's tiles.
    void allocate(const Battlefield& map);
    int16_t at(int32_t tileX, int32_t tileY) const;
    void set(int32_t tileX, int32_t tileY, int16_t value);
    /// The cell of the point's tile; 0 off the grid.
    int16_t atPoint(float x, float y) const;
    int32_t near(float x, float y) const { return atPoint(x, y) & 0xFF; }
    int32_t far(float x, float y) const { return (atPoint(x, y) >> 8) & 0xFF; }

private:
    Grid2D cells_;
    int32_t tilesX_ = 0;
    int32_t tilesY_ = 0;
};

/// Whether the tile's zone value is one of the side's setup zones (1-3 the Allies, 4-6 the Axis).
bool isOwnSetupZone(int32_t zone, int32_t side);
/// The directions (16 flags) that face the map edges the side's enemy owns.
std::array<bool, 16> enemyEdgeDirections(const PlanContext& context);
/// Fills the cells of the computer side's setup-zone tiles; the rest stay 0.
void buildSightGrid(PlanContext& context, SightGrid& grid);
/// One probe of a tile's sight: from the tile centre on the ground to a point at the surface, or past the
/// map's edge.
struct SightProbe {
    float x0, y0, z0;
    float x1, y1, z1;
    bool onMap;
    bool far;  ///< of the far band
};
/// Appends the tile's probes in the order they are traced: the near band's ranges, then the far band's, each
/// over the flagged directions.
void sightProbes(PlanContext& context, int32_t tileX, int32_t tileY, const std::array<bool, 16>& directions,
                 std::vector<SightProbe>& out);
/// One cell: the open share of the probes from the tile centre along the flagged directions, near and far.
int16_t sightFromTile(PlanContext& context, int32_t tileX, int32_t tileY, const std::array<bool, 16>& directions);

// --- Fortifications ----------------------------------------------------------------------------------------

/// One candidate tile of a fortification kind.
struct TileScanRecord : Streamable {
    int16_t tileX = 0;
    int16_t tileY = 0;
    int16_t value = 0;  ///< the tile's worth; 1 unusable
    int16_t score = 0;
    int16_t zone = 0;
};

/// Off the map, marsh, woods, pines, rough, rubble, slopes and cliffs, water, ice and heavy buildings.
bool isBadGroundAt(const Battlefield& map, float x, float y);
/// The worth of the terrain kind at the tile centre (cx, cy) to a fortification kind, before the rear: road
/// choke points, cover or likely enemy ground.
float fortificationGroundValue(const Battlefield& map, int32_t kind, float cx, float cy, int32_t fortificationKind);
/// What the tile is worth to the fortification: its ground by the kind's class, less toward the own rear;
/// 1 where it may not stand, at least 2 otherwise.
int32_t fortificationTileValue(PlanContext& context, int32_t tileX, int32_t tileY, Unit& fortification);
/// Places the roadblocks, wire, reference points and mines of the list kind by kind and takes them out of
/// it; ambush and other markers stay.
void placeFortifications(PlanContext& context, std::vector<Unit*>& fortifications);
/// Places every fortification of one kind on the best free tiles away from the side's units; empties it.
void placeFortificationsOfKind(PlanContext& context, std::vector<Unit*>& fortifications);
/// Puts the fortification on the best scored tile of its zone (any zone for a reference point), which then
/// counts as used; without a tile of its zone it stays where it is.
void placeFortification(PlanContext& context, Unit& fortification, std::vector<TileScanRecord*>& records);

// --- Position rating ---------------------------------------------------------------------------------------

/// What a unit wants of a tile's sight.
enum SightPreference : int32_t { kSeeNear = 0, kSeeFar = 1, kSeeNearOnly = 2, kSeeNothing = 3, kStayHidden = 4 };

/// The unit's preference: fixed units, defending guns, long-range attacking guns, spotters and close-assault
/// infantry see far; vehicles hide; other infantry sees near attacking and nothing defending.
int32_t sightPreference(PlanContext& context, Unit& unit, bool hasGun, bool isSpotter, bool canAssault);
/// The sight value a preference takes from a cell.
float sightValue(int32_t preference, int16_t cell);
/// The rating's factor of the exposure (0 full cover, 1 open), flattened for units that hide (vehicles).
float setupCoverFactor(float exposure, bool hides);
/// The crowding of the side's grouped units within 30 m of the point: (30 - d)^3 each.
float crowdingNear(PlanContext& context, Unit& unit, float x, float y);
/// The point's rating for the unit; -999 off the map or no valid spot, -1 where it cannot fire. The unit's
/// position fields are left at the point.
float rateSetupPosition(PlanContext& context, Unit& unit, const SightGrid& grid, float x, float y, bool hasGun,
                        bool isSpotter, bool canAssault);
/// The factor keeping a point toward the edges the side owns (own = the side, by the point's distance from
/// the others); with the visibility step, blended toward 1 in poor visibility.
float edgeFactor(PlanContext& context, float x, float y, int32_t own, bool visibilityStep);
/// Whether the placement skips a rating that an upper bound from its cheap factors shows cannot win (every
/// random number is still drawn, so the placements stay the same); on unless a benchmark compares.
void setRatingBounds(bool on);
/// A mobile tank's factor for a tile: the best far-weighted sight of a tile around it (3 tiles attacking, 2
/// defending) where it could stand and fire, as a share, and at least 0.05. The unit is left on the last
/// tile tried.
float tankSpotFactor(PlanContext& context, Unit& unit, const SightGrid& grid, int32_t tileX, int32_t tileY);
/// Sets the unit on the best rated point of its setup zone; a zone of no tile leaves it where it stands.
void placeUnitInZone(PlanContext& context, Unit& unit, const SightGrid& grid, bool ignoreCentre);
/// Sets the unit on the best point of its zone within its reach of the objective; false when none rates 0
/// or more (the unit then stands at the last point rated).
bool placeNearObjective(PlanContext& context, Unit& unit, const ObjectiveGroup& objective, const SightGrid& grid);
/// 200 m for vehicles and close-assault infantry, else 100 m.
float setupReach(Unit& unit);

// --- Setup groups ------------------------------------------------------------------------------------------

/// Whether the unit belongs to the kind (0-12) of the defender's distribution, before the kinds after it.
bool isOfDistributionKind(PlanContext& context, Unit& unit, int32_t kind);
/// Deals the candidates of one kind between the flanks (and a centre) of the groups given, low flank second.
void distributeUnitsOfKind(PlanContext& context, std::vector<Unit*>& candidates,
                           const std::vector<ForceGroup*>& groups, int32_t kind);
/// The index of the objective whose centre is nearest the point (the first of equals), -1 without one;
/// the distance (9e20 without one) to `distance` when given.
int32_t nearestObjectiveGroup(PlanContext& context, float x, float y, float* distance);
/// The objectives' indices, nearest centre first.
std::vector<int32_t> objectiveGroupsByDistance(PlanContext& context, float x, float y);
/// Fills each objective's hold group, first to half its need and then to the whole, with units placed near
/// it; placed units leave `units`.
void fillObjectiveGroups(PlanContext& context, int32_t ableCount, const std::vector<int32_t>& objectives,
                         std::vector<Unit*>& units, const SightGrid& grid);
/// Merges the nearest groups until one less than the objectives are left (at least one): attacking the one
/// objective, else reserves.
void mergeNearestGroups(PlanContext& context, std::vector<ForceGroup>& groups);
/// A unit of role 0 joins the static group (one step); true when it did.
bool takeStaticUnit(PlanContext& context, Unit& unit, ForceGroup& staticGroup);
/// By role, then by the distance to the nearest objective; 0 when both equal.
int32_t compareByRoleAndObjective(PlanContext& context, Unit& a, Unit& b);
/// A unit that keeps its place joins the hold group of the nearest objective in reach that still needs
/// units; true when it did.
bool joinNearestObjectiveGroup(PlanContext& context, Unit& unit, int32_t ableCount);
/// A fixed unit or mortar is placed ignoring the centre; a fixed one joins the static group (true).
bool placeStaticOrMortar(PlanContext& context, Unit& unit, const SightGrid& grid, ForceGroup& staticGroup);
/// Places a free unit in its zone, but not a mortar of the defender or a defending platoon headquarters.
void placeUnit(PlanContext& context, Unit& unit, const SightGrid& grid);
/// Squads exchange places and groups with units of their headquarters' group, until none can.
void joinSquadsToHeadquarters(PlanContext& context, std::vector<Unit*> units);
/// Squads of one platoon letter exchange places so that each platoon stands together around its first squad.
void gatherPlatoons(PlanContext& context);
/// A platoon headquarters goes near its platoon's central squad, in cover when it can; attacking, it then
/// joins that squad's group (true).
bool placePlatoonHeadquarters(PlanContext& context, Unit& unit, const SightGrid& grid);

// --- Deployment --------------------------------------------------------------------------------------------

/// The x a free unit is lifted to until a placement puts it down.
inline constexpr float kLiftedX = 99999.0f;

/// The number of defence groups of a defender with n objectives (a draw for some n).
int32_t defenceGroupCount(int32_t objectives);
/// The heading that faces away from the home edge.
float headingFromEdge(int32_t homeEdge);
/// Places the computer's side in its setup zones and makes its group list.
void deployComputerSide(PlanContext& context);
