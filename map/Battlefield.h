#pragma once
#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/toolkit/Grid2D.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Streamable.h"
#include "map/BattleScreenState.h"
#include "map/ChangeableMapState.h"
#include "map/MapBattleServices.h"
#include "map/MapTile.h"
#include "map/SceneState.h"
#include "map/TerrainCell.h"
#include "map/TileBuckets.h"
#include "map/TriangleCover.h"

class FileStream;
struct HeardSound;
class PString;
class Drawing3D;
struct MapGeneratorArrays;
class MapUnit;
struct RoutePath;
struct RouteWorkArea;
class Structure;

constexpr int32_t kMinMapTiles = 1;
constexpr int32_t kMaxMapTiles = 250;
constexpr float kTileMetres = 20.0f;
constexpr float kTilesPerMetre = 1.0f / kTileMetres;
constexpr int32_t kCellsPerTile = 10;
/// Terrain cells per metre: a cell is 2 m square.
constexpr float kCellsPerMetre = 0.5f;
constexpr int32_t kTilesPerBlock = 4;
constexpr int32_t kSides = 2;
constexpr int32_t kMovementClasses = 5;
constexpr int32_t kPyramidLevels = 3;
/// Flat-height value of an area that is not one flat plane.
constexpr int16_t kNotFlat = -999;
/// Viewpoint level of a camera record that has not been set yet.
constexpr int32_t kViewpointUnset = 99;
/// The camera's viewpoint levels run from 0, the lowest, to this.
constexpr int32_t kHighestViewpointLevel = 7;
/// The viewpoint level a battle starts at, also read for a level outside 0-7.
constexpr int32_t kStartViewpointLevel = 2;
constexpr float kDefaultHeightUnit = 0.8333333f;
/// From this viewpoint level up the camera is far enough that no flat thing is skipped for its size.
constexpr int32_t kFarViewpointLevel = 4;
/// Walls, hedges, bocage and ground marks smaller than this on the screen (pixels per metre) are skipped.
constexpr float kFlatDetailCut = 0.02f;

/// Map edges: 0 at x = 0, 1 at y = height, 2 at x = width, 3 at y = 0.
enum MapEdge : int32_t { kEdgeLowX = 0, kEdgeHighY = 1, kEdgeHighX = 2, kEdgeLowY = 3 };

/// Where one side's camera starts on this map.
struct CameraRecord {
    float x = 0.0f;                            ///< metres
    float y = 0.0f;                            ///< metres
    float heading = 0.0f;                      ///< radians
    int32_t viewpointLevel = kViewpointUnset;  ///< 0-7
};

/// The terrain at a point as the queries see it.
struct TerrainSample {
    int32_t kind = 0;      ///< terrain kind 0-44 (0 off the map), a crater there turning it into 1-3
    bool foxhole = false;  ///< the crater found there was made in the setup phase: its name is "foxhole"
};

/// A source of smoke near a line of sight: a burning vehicle (a circle of the radius) or a smoke cloud (a
/// square of twice the radius).
struct SmokeSource {
    float x;
    float y;
    float radius;
};

/// Node memory one route search may take at most, bytes.
constexpr size_t kRouteMemoryBudget = 20u * 1024u * 1024u;

/// The map of one battle or of one operation: 20 m tiles, the 2 m terrain cells that every terrain and
/// height question is answered from, the derived height grids, the state a minute changes (marks, smoke,
/// structures, fires) with its replay snapshot, and the object lists. The lists that other parts fill and
/// walk are reached directly. What the scene and the battle screen keep with the map lives in their own
/// records (`scene`, `battleScreen`).
class Battlefield : public Streamable {
public:
    Battlefield();
    ~Battlefield() override;
    Battlefield(const Battlefield&) = delete;
    Battlefield& operator=(const Battlefield&) = delete;

    // --- Set-up --------------------------------------------------------------------------------------

    /// Sizes the map and allocates its tile-level grids cleared, with the default setup zones, and makes
    /// the object lists. Sizes outside 1-250 tiles are refused (false) and the map is left as it was.
    bool allocateGrids(int32_t widthTiles, int32_t heightTiles);

    // --- The map record: the saved form of the map ------------------------------------------------------

    /// Writes the map record from the live state, or once from the snapshot after saveFromSnapshot.
    void write(FileStream& stream) const override;
    /// Reads a map record into this map and builds it; null builds the blank map of the current size. A
    /// damaged or forged record answers false before anything is allocated, the map left as it was.
    bool load(FileStream* stream);
    /// Plants the trees of one tile of the kind (none on craters, roads or bridges).
    void plantTrees(int32_t tileX, int32_t tileY, int32_t kind);

    // --- Positional battlefield sounds -----------------------------------------------------------------

    /// Plays a heard sound where the viewing side believes it comes from; a loop of a unit replaces the
    /// unit's engine loops; a loud one-shot near the camera raises the shake level while Camera Shake is on.
    void playBattlefieldSound(const HeardSound& heard);
    /// Removes and destroys the unit's looping sounds of priorities 3 and 12.
    void stopUnitLoopSounds(const MapUnit* unit);
    /// The sounds that follow the unit stand where it was last heard; called before a unit is destroyed.
    void detachUnitSounds(const MapUnit* unit);
    /// Empties and destroys the one-shot sounds and, unless keepLooping, the looping ones.
    void clearSounds(bool keepLooping);

    // --- Landmarks, zones and the map edits of the editor and the generator ----------------------------

    /// The landmark's name at the tile; empty when there is none.
    void landmarkNameAt(int32_t tileX, int32_t tileY, PString& name) const;
    /// Names the tile's landmark (made when new; cut to 63 characters); an empty name removes it.
    void setLandmarkName(int32_t tileX, int32_t tileY, const PString& name);
    /// Zone of the tile under the point; 0 off the tile grid.
    int32_t zoneUnder(float x, float y) const;
    /// Every tile of x0 <= x < x1, y0 <= y < y1 on the grid gets the zone.
    void fillZone(uint8_t zone, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    /// The operation's front line: an empty tile becomes the side's setup zone; with contest, the other
    /// side's setup zone becomes contested. secondSide is the claiming unit's side byte.
    void claimZoneTile(int32_t tileX, int32_t tileY, bool secondSide, bool contest);
    /// The side's setup zone tiles in the rectangle become its advanced zone.
    void advanceZoneTiles(bool secondSide, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    /// A new size in metres, its tiles from the generator's arrays or blank; false (nothing changed) for a
    /// size outside 1-250 tiles. Cells and derived grids come with the next load.
    bool resize(float widthInMetres, float heightInMetres, const MapGeneratorArrays* arrays);
    /// Multiplies every tile height (the cells follow at the next load).
    void scaleHeights(float factor);

    // --- Derived grids, built from the tiles in the load's order ---------------------------------------

    /// Vertex heights at the tile corners, then the low-detail grids of the distant terrain.
    void buildTerrainShading();
    /// The random table, the block grids and the flat, minimum and maximum height pyramids.
    void buildHeightPyramids();
    /// The 2 m cell grid with its kinds and height codes, then the dirt roads, paved roads and railroads.
    void buildTerrainCells();
    /// Lays the road pattern of every tile whose overlay is this kind into its cells.
    void stampRoads(int32_t overlayKind);
    /// Metres of the tile surface under the sample at (x, y): the tile as four triangles about its centre.
    float cellSurfaceHeight(float x, float y) const;
    /// Marks the quarter triangles of tiles that drop more than 6.5 m as slope, more than 12 m as cliff.
    void markSteepSlopes();
    /// Sets the junction corner flags from the neighbouring road codes and patches the corners' cells.
    void stampRoadJunctions();

    // --- Terrain and height queries (constant time; any point, on the map or off it) -------------------

    /// Whether the point lies on the map: x and y at least 0 and below the width and height in metres.
    bool containsPoint(float x, float y) const {
        return x >= 0.0f && y >= 0.0f && x < widthMetres && y < heightMetres;
    }
    /// Terrain kind of the cell under the point and whether a crater there is a foxhole.
    TerrainSample terrainAt(float x, float y) const;
    /// Terrain kind of the cell under the point (0 off the map), a crater there turning it into 1-3.
    int32_t terrainKindAt(float x, float y) const {
        const int32_t kind = cellKindAt(x, y);
        // Without craters a cell on the map answers alone, inline: every unit asks this many times a tick.
        return kind >= 0 && !hasCraters() ? kind : terrainAt(x, y).kind;
    }
    /// Whether any crater lies on the map, to be looked for under a point.
    bool hasCraters() const { return live.craters && !live.craters->empty(); }
    /// The kind the cell under the point was given, with no crater; -1 off the map.
    int32_t cellKindAt(float x, float y) const {
        const float cx = x * kCellsPerMetre;
        const float cy = y * kCellsPerMetre;
        // Negative points are off the map: truncation would fold them onto cell 0.
        if (!(cx >= 0.0f) || !(cy >= 0.0f) || !(cx < static_cast<float>(cellsAcross)) ||
            !(cy < static_cast<float>(cellsDown))) {
            return -1;
        }
        return cellKind(cell(static_cast<int32_t>(cx), static_cast<int32_t>(cy)));
    }
    /// Whether men at the point have cover; true off the map.
    bool coverAt(float x, float y, bool strict) const;
    /// Ground height in metres, interpolated between cell samples, the point clamped to the map.
    float groundElevationAt(float x, float y) const;
    /// As groundElevationAt, on the upper floor of tall buildings.
    float surfaceElevationAt(float x, float y) const;
    /// The tile's height in contour levels of 3 height units (the height byte of the map record).
    int32_t elevationLevelAt(int32_t tileX, int32_t tileY) const;
    /// Whether the tile under the point burns; the fire value (0-3) is written when asked and on the map.
    bool fireAt(float x, float y, uint8_t* fireValue) const;
    /// The edge that a line from the point along the heading (degrees) reaches first.
    int32_t edgeReachedAlong(float x, float y, float heading) const;
    /// Headings from the point to both ends of an edge and the distance to it; false for no such edge.
    bool edgeBearings(float x, float y, int32_t edge, float& firstHeading, float& secondHeading,
                      float& distance) const;
    /// The scene's view code of the square around the point: 1 when it needs clipping (its first block is
    /// partly in view, or its blocks differ), else the common code of its blocks.
    int32_t areaViewCode(float x, float y, float r) const;
    /// The scene's view code of the block of 4 x 4 tiles holding the tile: out of view off the grid.
    int32_t blockViewOfTile(int32_t tileX, int32_t tileY) const {
        return tileX < 0 || tileY < 0 ? kBlockOutOfView
                                      : blockViewAt(tileX / kTilesPerBlock, tileY / kTilesPerBlock);
    }
    /// Whether the square around the point is only partly in view, so that its drawing needs clipping.
    bool isAreaOnScreen(float x, float y, float r) const {
        return areaViewCode(x, y, r) == kBlockPartlyInView;
    }

    /// Whether a Target Reference Point of the battle lies within 20 m of the point (3-D, from its centre
    /// to the ground there); markers of either side count, the side is not asked.
    bool targetReferencePointNear(float x, float y, int32_t side) const;

    // --- Writers of terrain kinds ---------------------------------------------------------------------

    /// Writes the kind into every cell whose sample point the triangle covers; value is the deck height
    /// in metres for bridge kinds and unused otherwise.
    void stampTerrainTriangle(const MapPoint& p0, const MapPoint& p1, const MapPoint& p2, int32_t kind,
                              float value);
    /// Writes the kind into all 100 cells of a tile.
    void stampTerrainTile(int32_t tileX, int32_t tileY, int32_t kind, float value);
    /// Writes a kind into one cell by the rules of what may lie on what; cells off the grid are ignored.
    void writeCellKind(int32_t i, int32_t j, int32_t kind, int32_t deckLevel);

    // --- The map build from the tiles' codes (ground, overlay and height of every tile) -----------------

    /// Builds tiles, structures, walls, hedges and bocage from the tiles' codes and heights, as loading a
    /// map does; withCells also builds the vertex heights, the derived grids and the 2 m cells (the
    /// operation map goes without them). The vertex grid is cleared at allocation, so a build without
    /// cells flattens against zero corners.
    void buildFromTileCodes(bool withCells);
    /// Overlay kind, road pattern, orientation and mirror of every tile from its overlay code.
    void readOverlayCodes();
    /// Flattens the tiles that need level ground, then gives each tile its kind and makes its structure
    /// or obstacle segments.
    void buildBattlefieldTiles();
    /// Writes every segment and structure into the cells, then cuts segments lying across dips and humps.
    void stampObjects();

    // --- Marks, fires and structures that a minute changes ----------------------------------------------

    /// 2 when a crater covers the point, else 1 when a scorch mark does, else 0.
    int32_t groundMarkKindAt(float x, float y) const;
    /// The crater or scorch mark an explosion of the strength leaves, recorded for the playback outside
    /// the setup phase.
    void addExplosionMark(float x, float y, float strength, bool forceLarge, bool hardSurfaces);
    /// Makes the mark of a new-mark event (live and in the playback).
    void addGroundMarkFromEvent(const MapEvent& event);
    /// Removes the first scorch mark covering the event's point.
    void removeGroundMarkAt(const MapEvent& event);
    /// The first crater covering the point becomes revealed.
    void revealCraterAt(float x, float y);
    /// Tries to reveal every hidden crater; units the enemy has spotted reveal the ones they stand in.
    void revealGroundMarks();
    /// Sets the tile on fire with a chance scaled by ground, weather, season and what stands there.
    void maybeStartFire(float x, float y, float chance);
    /// Sets the tile under the point burning (when it does not already); record schedules the event and
    /// the fire's sound.
    void setTileFire(float x, float y, bool record);
    /// The structure at the point falls without hurting anyone, its dust shown from `time`.
    void collapseStructureAt(float x, float y, int32_t time);
    /// The structure at the event's point takes the event's value as its damage.
    void setStructureDamage(const MapEvent& event);
    /// Every structure takes the blast at half its strength.
    void blastStructures(float x, float y, float strength);
    /// The first structure standing on the tile, or null.
    Structure* structureAtTile(int32_t tileX, int32_t tileY) const;
    /// The structure containing the point, by the strict hit test over the list first, then the widened one.
    Structure* structureAt(float x, float y) const;
    /// The structure list changed other than by a snapshot copy: the index by tile is made again.
    void forgetStructureIndex() { indexedStructures_ = nullptr; }
    /// Records the fire sound of a tile, heard by both sides at its centre, up to 40 ticks early.
    void scheduleFireSound(int32_t tileX, int32_t tileY);

    // --- The replay snapshot ---------------------------------------------------------------------------

    /// Copies the changeable state before a minute is computed, replacing the older snapshot.
    void takeReplaySnapshot();
    /// Puts the snapshot back when the playback starts, keeping the snapshot (nothing before the first);
    /// the structures that fall in the events given stand again in the cells.
    void restoreReplaySnapshot(std::span<const MapEvent> events = {});
    /// The battle calls it at the end of every action phase; the map has nothing to do then.
    void afterActionPhase() {}

    // --- What the scene measures (through the measure the scene installs; plain values without one) -----

    /// Apparent scale of a point in pixels per metre; 1 while no scene is installed.
    float viewScaleAt(float x, float y, float z) const;
    /// Metres by which flat things laid on the ground are lifted above it at the point.
    float surfaceLiftAt(float x, float y) const;
    /// The viewpoint level 0-7 of the viewing side's camera; a level outside them reads as the start level.
    int32_t viewpointLevel() const;
    /// The viewing side's camera record (the Axis one while one player plays both sides).
    const CameraRecord& viewingCamera() const;
    CameraRecord& viewingCamera();
    /// The next map record stores the snapshot state, so that a saved game replays the last minute.
    void saveFromSnapshot() { savingFromSnapshot = true; }
    /// The state the map record stores: the snapshot while saving from it, else the live state.
    const ChangeableMapState& stateToSave() const {
        return savingFromSnapshot && replaySnapshot ? *replaySnapshot : live;
    }

    // --- Pictures and grids owned here ----------------------------------------------------------------

    /// Destroys every picture handle of the table and lets the crew templates release theirs.
    void releasePictures();
    /// Loads the battle's textures when its screen opens (again, after a release), in a fixed order: the
    /// scene's flag textures, the crew templates from the last country to the first, the scene's ground
    /// textures, every structure's (new graphic variants unless keepStructureVariants; the replay
    /// snapshot's keep theirs), then the scene's textures loaded at full light.
    void loadTextures(bool keepStructureVariants);
    /// Binds the rubble texture that loadTextures loaded for what is drawn next.
    void bindRubbleTexture(Drawing3D& drawing);
    /// The pick pass found the structure under the pick point.
    void notePickedStructure(Structure* structure);
    /// Loads nation's picture and texture once each.
    void ensureNationPictures(int32_t nation);
    /// Loads small-arms picture `index` when its slot is empty and hands it back; null otherwise.
    MapTexture* ensureWeaponPicture(int32_t index);
    /// Destroys the five movement-cost grids and the spares.
    void freeCostGrids();

    // --- What the units and the battle ask the scene to draw (nothing while no scene is installed) ------

    /// Up to two text lines over a map point in the 3-D view; an empty line is left out.
    void drawFloatingText(const PString& first, int32_t firstColour, const PString& second,
                          int32_t secondColour, float x, float y, float height);
    /// The line-texture row (0-28) of the next draped line.
    void setLineStyle(int32_t style);
    /// A flat ribbon following the ground between two 3-D points, wider when asked.
    void drawDrapedLine(float fromX, float fromY, float fromHeight, float toX, float toY, float toHeight,
                        bool wide);
    /// Marks the structure at the point as occupied for this frame.
    void markStructureOccupied(float x, float y, bool upperFloor);
    /// Makes the crew figure template of a country (0-18) on first request; other countries are ignored.
    void ensureCrewTemplate(int32_t country);

    // --- Line of sight, line of fire and shell paths ----------------------------------------------------

    /// How much of the line between two points stays open (1 clear, 0 blocked) for sight, or for fire with
    /// lineOfFire; z is each end's ground-level height. lowTarget ends the line 0.34 m above the target's
    /// ground. With stopWhenBlocked the walk ends once the line falls below 0.3, reporting 0 and the point
    /// where that happened, as met from the first point, to the block outputs (each may be null). False,
    /// with visibility 0, when the points are more than 5000 m apart.
    bool traceLineOfSight(bool lowTarget, bool stopWhenBlocked, bool lineOfFire, float x0, float y0, float z0,
                          float x1, float y1, float z1, float& visibility, float& distance, float* blockX,
                          float* blockY, float* blockZ) const;
    /// Smoke layers at a point: 1 per cloud square over it, 3 per burning vehicle's circle, 1 for a
    /// burning tile's fire near the tile centre (looked at only with fireNearby).
    int32_t smokeLayersAt(float x, float y, std::span<const SmokeSource> burningVehicles,
                          std::span<const SmokeSource> smokeClouds, bool fireNearby) const;
    /// The kind of the first wall or hedge (29, 30) or bocage (28) within 15 m of the start that rises to
    /// the line raised 1.7 m; -1 when none does or the points are 5000 m or more apart.
    int32_t firstBarrierAlong(float x0, float y0, float z0, float x1, float y1, float z1) const;
    /// Follows a shell's arc of flightTicks from the gun toward the aim point (x1, y1, z1) and past it until
    /// ground, a building or dense cover stops it; the stopping point comes back in x1, y1, z1 and the arc
    /// parameter there is returned (0 at the gun, 1 at the aim point).
    float traceTrajectory(int32_t flightTicks, float x0, float y0, float z0, float& x1, float& y1,
                          float& z1) const;

    // --- Visibility cache: the last traced answer for each pair of units of the battle's list -----------

    /// Stores one answer stamped with the battle time; hullDownA: unitA is hull down as seen from unitB. A
    /// negative fraction keeps the stored one. Nothing while caching is off or either unit is not cached.
    void cacheLineOfSight(const MapUnit* unitA, const MapUnit* unitB, bool seen, float fraction,
                          bool hullDownKnown, bool hullDownA, bool hullDownB);
    /// The stored answer while neither unit has moved since; hullDownB: unitB is hull down as seen from
    /// unitA. False (outputs untouched) when there is none.
    bool cachedLineOfSight(const MapUnit* unitA, const MapUnit* unitB, bool& seen, float* fraction,
                           bool* hullDownKnown, bool* hullDownB) const;
    /// Whether an answer stored now for the pair could ever be read back: false while caching is off, for a
    /// unit the cache does not hold, or when either unit has moved at or after this battle time, so that the
    /// answer is out of date as it is stored (a unit's last move never goes back while the cache lives: the
    /// battle frees it before the phase starts them anew, and when a rejoined squad takes its half's earlier
    /// move, the half's removal frees it). True when no cache exists yet (a store makes it).
    bool wouldKeepLineOfSight(const MapUnit* unitA, const MapUnit* unitB) const;
    /// The largest open share a line-of-sight answer can give now, traced or read from the cache (which
    /// reads back up to 65535 / 65000); infinity while the battle's per-step sight factor lets a sample
    /// keep more than all of the line.
    float largestOpenShare() const;
    /// Empties every stored answer whose line passes within the radius of the point.
    void forgetLinesOfSightNear(float x, float y, float radius);
    /// Destroys the cache; the next store makes it again, sized for the units then in the list.
    void freeVisibilityCache();
    /// Makes the empty cache now, sized for the units in the list, unless one exists: the battle calls it
    /// as a minute starts, so that no tick of the minute allocates it.
    void makeVisibilityCache();
    /// Marks a minute's ticks have room for before they ask the heap, far more than a minute of heavy
    /// shelling leaves.
    static constexpr int32_t kMarksReservedPerMinute = 256;
    /// Sizes, as a minute starts, what its ticks fill: room for the minute's ground marks, the cost grids of
    /// the classes in the unit list (see allocateCostGrids), what route searches keep (reserveRouteWork) and
    /// what sight walks fill (reserveSightWork).
    void reserveForMinute();

    // --- Movement cost grids and route planning --------------------------------------------------------

    /// Builds the cost grid of a movement class 0-4 for the units of a side (0 Axis, 1 Allies) unless it
    /// is built; a negative class makes all five grids afresh, empty and not built.
    void buildCostGrid(int32_t side, int32_t movementClass);
    /// Allocates, unbuilt, the cost grid and the spare of every movement class in the unit list, with
    /// room for what they are built from: the battle calls it as a minute starts, so that building the
    /// grids in the ticks takes nothing from the heap.
    void allocateCostGrids();
    /// Builds the cost grid of a class 0-4 for a side unless it is built from what it would read now
    /// (terrain, fires, known minefields, ground, date and the side's costs): kept grids stay current.
    void refreshCostGrid(int32_t side, int32_t movementClass);
    /// Writes one known minefield into the cost grid of a class (254 over its 22 m square).
    void markMinefield(const MapUnit& minefield, int32_t movementClass);
    /// Plans the unit's way from (x0, y0) to (x1, y1) over its class's cost grid: kRouteFound with the path
    /// filled, kNoRoute, or kRouteOutOfMemory (path untouched). The cost grid is left as it was found.
    int32_t findRoute(MapUnit& unit, float x0, float y0, float x1, float y1, RoutePath& path);
    /// Takes now what route searches keep between searches (their grid, node memory and open heap), so that
    /// the searches of a minute ask the heap for nothing.
    void reserveRouteWork();

    // --- Cell and tile access -------------------------------------------------------------------------

    /// The tile, or null off the tile grid.
    MapTile* tileAt(int32_t tileX, int32_t tileY);
    const MapTile* tileAt(int32_t tileX, int32_t tileY) const;
    bool hasTile(int32_t tileX, int32_t tileY) const {
        return tileX >= 0 && tileY >= 0 && tileX < tilesX && tileY < tilesY && tiles.cellCount() > 0;
    }
    bool hasCell(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < cellsAcross && j < cellsDown; }
    /// The cell. @pre hasCell(i, j)
    TerrainCell cell(int32_t i, int32_t j) const {
        assert(hasCell(i, j) && terrainCells.cellCount() == cellsAcross * cellsDown);
        return terrainCells.cellsAs<TerrainCell>()[i * cellsDown + j];
    }
    TerrainCell& cell(int32_t i, int32_t j) {
        assert(hasCell(i, j) && terrainCells.cellCount() == cellsAcross * cellsDown);
        ++terrainWrites;
        return terrainCells.cellsAs<TerrainCell>()[i * cellsDown + j];
    }
    /// The tile at a position the caller knows to be on the grid. @pre hasTile(tileX, tileY)
    MapTile& tileCell(int32_t tileX, int32_t tileY) {
        assert(hasTile(tileX, tileY));
        return tiles.cellsAs<MapTile>()[tileX * tilesY + tileY];
    }
    const MapTile& tileCell(int32_t tileX, int32_t tileY) const {
        assert(hasTile(tileX, tileY));
        return tiles.cellsAs<MapTile>()[tileX * tilesY + tileY];
    }
    /// @pre hasTile(tileX, tileY)
    float tileHeight(int32_t tileX, int32_t tileY) const {
        assert(tileX >= 0 && tileY >= 0 && (tileX + 1) * tilesY <= tileHeights.cellCount() && tileY < tilesY);
        return tileHeights.cellsAs<float>()[tileX * tilesY + tileY];
    }
    /// @pre 0 <= vertexX <= tilesX, 0 <= vertexY <= tilesY
    float vertexHeight(int32_t vertexX, int32_t vertexY) const {
        assert(vertexX >= 0 && vertexY >= 0 && vertexY <= tilesY &&
               (vertexX + 1) * (tilesY + 1) <= vertexHeights.cellCount());
        return vertexHeights.cellsAs<float>()[vertexX * (tilesY + 1) + vertexY];
    }

    // --- Fields ---------------------------------------------------------------------------------------

    std::array<Grid2D*, kMovementClasses> costGrids{};  ///< one per movement class; null until built
    std::array<bool, kMovementClasses> costGridBuilt{};
    /// What a built cost grid was built from; it is built again once any of it differs.
    struct CostGridInputs {
        std::vector<uint8_t> kindCosts;
        uint64_t terrainWrites = 0;
        std::vector<uint8_t> fires;
        std::vector<float> minefields;  ///< x, y of each known minefield marked, in unit-list order
    };
    std::array<CostGridInputs, kMovementClasses> costGridInputs;
    /// A second grid a class had, built from other inputs (most often the other side's costs), kept so that
    /// the repairs of both sides take turns without building again; null until a refresh needs it.
    std::array<Grid2D*, kMovementClasses> spareCostGrids{};
    std::array<bool, kMovementClasses> spareCostGridBuilt{};
    std::array<CostGridInputs, kMovementClasses> spareCostGridInputs;
    std::vector<uint8_t> costGridScratch;  ///< rows a grid's build works through, kept from build to build
    std::array<CameraRecord, kSides> cameras{};  ///< by side number: 0 Axis, 1 Allies
    /// The viewpoint level a level change left, which the scene blends from while `levelBlend` runs down.
    int32_t previousViewpointLevel = 0;
    float levelBlend = 0.0f;  ///< 1 as an animated level change starts, run down to 0 by the scene
    float shakeLevel = 0.0f;                     ///< camera shake, raised by loud sounds
    float heightUnit = kDefaultHeightUnit;       ///< metres per height unit

    ChangeableMapState live;  ///< marks, smoke, structures and fires as the map stands now
    /// The live state before the last computed minute; empty until the first snapshot.
    std::optional<ChangeableMapState> replaySnapshot;
    mutable bool savingFromSnapshot =
        false;                       ///< the next map record stores the snapshot; "save from snapshot"
    uint8_t lineOfSightCaching = 1;  ///< the visibility cache is consulted only while set
    size_t routeMemoryBudget = kRouteMemoryBudget;  ///< node memory of one route search, bytes
    std::unique_ptr<RouteWorkArea> routeWork;  ///< what route searches keep between searches; null before one

    float widthMetres = 40 * kTileMetres;
    float heightMetres = 40 * kTileMetres;
    int32_t tilesX = 40;
    int32_t tilesY = 40;

    // Tile-level grids: row = tile column x, column = tile row y.
    Grid2D tileHeights;             ///< float metres, tilesX x tilesY
    Grid2D vertexHeights;           ///< float metres at the tile corners, (tilesX + 1) x (tilesY + 1)
    Grid2D lowDetailTileHeights;    ///< float, tilesX x tilesY
    Grid2D lowDetailVertexHeights;  ///< float, (tilesX + 1) x (tilesY + 1)
    Grid2D blockGrid;               ///< byte per 4 x 4 tiles, for the battle screen, scene and sight trace
    Grid2D tiles;                   ///< MapTile, tilesX x tilesY

    std::array<Grid2D, kPyramidLevels> flatLevels;  ///< int16 flat height in metres, or kNotFlat
    Grid2D blockMinHeights;                         ///< float per pyramid level 2 cell
    Grid2D blockMaxHeights;                         ///< float per pyramid level 2 cell, plus 18 m

    PointerList* obstacles = nullptr;             ///< walls, hedges and bocage
    std::array<OrderedPointerList, 3> treeLists;  ///< first, second and third trees of the tiles
    OrderedPointerList landmarks;

    Grid2D terrainCells;  ///< TerrainCell, cellsAcross x cellsDown
    /// Counts the times the cells were made or handed out for writing, so that kept cost grids know them
    /// stale.
    uint64_t terrainWrites = 0;
    int32_t cellsAcross = 0;
    int32_t cellsDown = 0;

    PointerList* oneShotSounds = nullptr;
    PointerList* loopingSounds = nullptr;
    Grid2D* visibilityCache = nullptr;
    int32_t visibilityUnitCount = 0;
    /// A cached unit's bearing from a point whose nearby lines of sight are being forgotten.
    struct SightBearing {
        double angle = 0.0;      ///< radians from the point, -pi .. pi
        double halfWidth = 0.0;  ///< how far off the opposite bearing a partner's line can still pass near
        double distance = 0.0;   ///< metres from the point
        int32_t index = 0;       ///< in the battle's list
        bool near = false;       ///< within reach of the point, where every partner is tried
    };
    /// forgetLinesOfSightNear's workspace, reserved with the cache so that no tick allocates it.
    std::vector<SightBearing> sightBearings;
    /// The latest stamp stored for each unit of the cache's list (-1 for none), so that forgetting passes
    /// over a unit that has moved since: none of its answers can still hold.
    std::vector<int32_t> latestSightStamps;
    /// Lowest tile height along the edges x = 0, y = height, x = width and y = 0.
    std::array<float, 4> edgeMinHeights{};

    SceneState scene;                ///< the scene's drawing state, tables, pictures and crew templates
    BattleScreenState battleScreen;  ///< the battle screen's views and picking state

private:
    /// False when the unit at the index of the cache's list has moved since it last stored an answer.
    bool mayHoldAnswers(int32_t index, const MapUnit& unit) const;
    void allocateLevelGrid(Grid2D& grid, int16_t cellSize, int32_t rows, int32_t columns);
    void buildVertexHeights();
    void buildLowDetailGrids();
    void buildCellsOfTile(int32_t tileX, int32_t tileY);
    void markRoadCorners(int32_t tileX, int32_t tileY);
    void patchJunctionCorners(RoadClass roadClass, int32_t kind);
    void stampPattern(int32_t tileX, int32_t tileY, int32_t pattern, int32_t orientation, bool mirrored,
                      int32_t kind);
    int32_t blockViewAt(int32_t column, int32_t row) const;
    // The map build's steps.
    void flattenTile(int32_t tileX, int32_t tileY, bool building);
    bool needsFlattening(int32_t tileX, int32_t tileY) const;
    void buildGroundTile(int32_t tileX, int32_t tileY, int32_t code);
    void buildStructureTile(int32_t tileX, int32_t tileY, int32_t code);
    void buildObjectTile(int32_t tileX, int32_t tileY, int32_t code);
    int32_t groundClassOf(int32_t code) const;
    /// Carries out a new mark (and the removal of a scorch mark under it), recorded outside the setup phase.
    void applyAndRecord(MapEvent& event);
    bool fireGridFits(const Grid2D& grid) const;
    /// Sizes and clears the tile-level grids with the default zones, dropping the cells and derived grids.
    bool sizeTileGrids(int32_t widthTiles, int32_t heightTiles);
    /// The scene's flame layouts made afresh at random, its smoke columns emptied.
    void fillFlameTables();
    void computeEdgeMinHeights();
    /// The structure list by tile, made again when the list is another or its length changed.
    const TileBuckets& structureIndex() const;
    /// The first structure in list order that matches among those that may reach the point.
    Structure* firstStructureNear(float x, float y, FunctionRef<bool(const Structure&)> matches) const;

    /// Makes the record of barrier blocks current unless it is.
    void refreshBarrierBlocks() const;
    /// Sizes, as a minute starts, what sight walks fill: the barrier blocks and the walk's smoke lists.
    void reserveSightWork();
    /// Whether a cell of bocage, a wall or a hedge lies within the box of metres.
    bool barrierCellWithin(float xLow, float yLow, float xHigh, float yHigh) const;
    /// Whether a barrier cell lies in the block of kCellsPerTile x kCellsPerTile cells.
    bool barrierInBlock(int32_t blockI, int32_t blockJ) const;

    mutable TileBuckets structureIndex_;
    mutable const PointerList* indexedStructures_ = nullptr;  ///< the list the index was made from; not owned
    mutable int32_t indexedStructureCount_ = 0;

    /// The list indices of the target reference points of the battle's unit list.
    const std::vector<int32_t>& targetReferencePoints() const;
    /// The list indices of the target reference points found by the last walk of the unit list, and what
    /// that walk was of: within one tick of an action phase the set changes only when the list's length does.
    mutable std::vector<int32_t> referencePoints_;
    mutable const MapBattleServices* referencePointBattle_ = nullptr;  ///< not owned
    mutable int32_t referencePointTick_ = -1;
    mutable int32_t referencePointUnitCount_ = -1;
    /// By block of kCellsPerTile x kCellsPerTile cells: not looked at yet, without or with a barrier cell;
    /// all not looked at again once the cells were written to (`terrainWrites`).
    mutable std::vector<uint8_t> barrierBlocks_;
    mutable int32_t barrierBlocksDown_ = 0;
    mutable uint64_t barrierBlocksWrites_ = UINT64_MAX;
};
