// The map's construction, its grids and lists, and the pictures it holds for the scene.
#include "map/Battlefield.h"

#include <initializer_list>
#include <type_traits>

#include "map/GroundMark.h"
#include "map/MapObjectList.h"
#include "map/MapServices.h"
#include "map/RouteSearch.h"
#include "map/Structure.h"

namespace {

// Bases to which an index is added to form a picture number: nation 3 uses 403 and 443, weapon
// index 5 uses 1905.
constexpr int32_t kNationPictureBase = 400;
constexpr int32_t kNationTextureBase = 440;
constexpr int32_t kWeaponPictureBase = 1900;

constexpr uint8_t kFirstSideZone = 1;
constexpr uint8_t kSecondSideZone = 4;

}  // namespace

// --- Construction and ownership -------------------------------------------------------------------------

Battlefield::Battlefield() {
    // A map can be made with no battle view control installed; the reset is then passed over.
    if (BattleViewControl* battleView = mapServices().battleView) {
        battleView->resetZoomAndDip();
    }
    for (OrderedPointerList& trees : treeLists) {
        trees.init();
    }
    landmarks.init();
}

Battlefield::~Battlefield() {
    // The changeable state, its snapshot and the scene's and battle screen's records go with their members.
    releasePictures();
    // These are raw pointers that no member's destructor would free, so each one the map owns has
    // to be released here.
    disposeAndClear(oneShotSounds);
    disposeAndClear(loopingSounds);
    freeVisibilityCache();
    disposeAndClear(obstacles);
    freeCostGrids();
}

void Battlefield::allocateLevelGrid(Grid2D& grid, int16_t cellSize, int32_t rows, int32_t columns) {
    grid.allocate(cellSize, rows, columns);
    grid.clear();
}

bool Battlefield::allocateGrids(int32_t widthTiles, int32_t heightTiles) {
    // Runs first because it is the step that can refuse: a false answer comes before any size,
    // list or landmark has changed.
    if (!sizeTileGrids(widthTiles, heightTiles)) {
        return false;
    }
    widthMetres = static_cast<float>(widthTiles) * kTileMetres;
    heightMetres = static_cast<float>(heightTiles) * kTileMetres;
    landmarks.clear(true);

    // Makes a list only where there is none, so a repeated call keeps an existing list and its
    // contents. The type to create is taken from what the pointer points at.
    auto makeList = [](auto& list) {
        if (list == nullptr) {
            list = new std::remove_reference_t<decltype(*list)>;
            list->init();
        }
    };
    auto makeOwnedList = [](auto& list) {
        if (!list) {
            list.reset(new std::remove_reference_t<decltype(*list)>);
            list->init();
        }
    };
    makeOwnedList(live.structures);
    makeList(obstacles);
    for (ClonePointer<MapObjectList>* marks : {&live.craters, &live.scorchMarks}) {
        if (!*marks) {
            marks->reset(new MapObjectList);
        }
    }
    makeOwnedList(live.smokeClouds);
    return true;
}

bool Battlefield::sizeTileGrids(int32_t widthTiles, int32_t heightTiles) {
    if (widthTiles < kMinMapTiles || widthTiles > kMaxMapTiles || heightTiles < kMinMapTiles ||
        heightTiles > kMaxMapTiles) {
        return false;
    }
    tilesX = widthTiles;
    tilesY = heightTiles;

    // Rows are tile columns x and columns are tile rows y, which makes the cell index x * tilesY +
    // y. Vertex grids hold corners, one more each way: 40 x 40 tiles have 41 x 41.
    allocateLevelGrid(live.fireGrid, 1, tilesX, tilesY);
    allocateLevelGrid(vertexHeights, sizeof(float), tilesX + 1, tilesY + 1);
    allocateLevelGrid(lowDetailVertexHeights, sizeof(float), tilesX + 1, tilesY + 1);
    allocateLevelGrid(lowDetailTileHeights, sizeof(float), tilesX, tilesY);
    allocateLevelGrid(tileHeights, sizeof(float), tilesX, tilesY);
    allocateLevelGrid(tiles, sizeof(MapTile), tilesX, tilesY);
    // Cells and derived grids of an earlier size are dropped until the next build makes them again.
    terrainCells.allocate(sizeof(TerrainCell), 0, 0);
    // Cost grids and the barrier block record remember this count, so raising it marks what they
    // took from the old cells as stale.
    ++terrainWrites;
    // With no cells across or down, cellKindAt answers -1 for every point instead of indexing the
    // emptied grid.
    cellsAcross = 0;
    cellsDown = 0;
    for (Grid2D* derived : {&blockGrid, &flatLevels[0], &flatLevels[1], &flatLevels[2], &blockMinHeights,
                            &blockMaxHeights, &scene.visibleBlocks}) {
        // The cell size is passed back in so that the emptied grid keeps it for the next build.
        derived->allocate(derived->cellSize(), 0, 0);
    }

    // The pointer simply steps forward, so the loops must run in storage order, x outside and y
    // inside.
    MapTile* tile = tiles.cellsAs<MapTile>();
    for (int32_t x = 0; x < tilesX; ++x) {
        // Integer division sets the borders: at 40 tiles, columns 0-10 get the first side's zone,
        // 31-39 the second side's and 11-30 get 0. A map one tile wide is all first side.
        const uint8_t zone = x <= tilesX / 4 ? kFirstSideZone : x > 3 * tilesX / 4 ? kSecondSideZone : 0;
        for (int32_t y = 0; y < tilesY; ++y) {
            (tile++)->zone = zone;
        }
    }
    return true;
}

// --- Pictures and owned grids ---------------------------------------------------------------------------

void Battlefield::releasePictures() {
    if (CrewTemplateControl* crews = mapServices().crewTemplates) {
        // The templates stay in their slots, so a later loadTextures can prepare the same ones
        // again.
        for (Streamable* crew : scene.crewTemplates) {
            if (crew != nullptr) {
                crews->releaseSideObjects(*crew);
            }
        }
    }
    scene.pictures.release();
}

void Battlefield::loadTextures(bool keepStructureVariants) {
    SceneTextureLoader* loader = mapServices().sceneTextures;
    if (loader != nullptr) {
        loader->loadFlagTextures(*this);
    }
    if (CrewTemplateControl* crews = mapServices().crewTemplates) {
        for (auto crew = scene.crewTemplates.rbegin(); crew != scene.crewTemplates.rend(); ++crew) {
            if (*crew != nullptr) {
                crews->prepare(**crew);
            }
        }
    }
    if (loader != nullptr) {
        loader->loadGroundTextures(*this);
    }
    // The cast is unchecked, so the list must hold nothing but Structure objects.
    const auto loadStructures = [](PointerList* structures, bool pickNew) {
        if (structures != nullptr) {
            structures->forEach(
                [pickNew](Streamable* s) { static_cast<Structure*>(s)->chooseVariant(pickNew); });
        }
    };
    // The flag changes sense here: keeping the variants means not picking new ones.
    loadStructures(live.structures.get(), !keepStructureVariants);
    // The snapshot has a structure list of its own, so its structures need a pass too; it gets
    // false whatever the caller asked.
    if (replaySnapshot) {
        loadStructures(replaySnapshot->structures.get(), false);
    }
    if (loader != nullptr) {
        loader->loadFullLightTextures(*this);
    }
}

void Battlefield::ensureNationPictures(int32_t nation) {
    MapPictureSource* source = mapServices().pictures;
    if (source == nullptr || nation < 0 || nation >= kNationCount) {
        return;
    }
    const auto at = static_cast<size_t>(nation);
    // Each slot is tested by itself, so a load that gave null is tried again on the next call
    // without reloading the other.
    if (scene.pictures.nationPictures[at] == nullptr) {
        scene.pictures.nationPictures[at] = source->texture(kNationPictureBase + nation);
    }
    if (scene.pictures.nationTextures[at] == nullptr) {
        scene.pictures.nationTextures[at] = source->sharperTexture(kNationTextureBase + nation);
    }
}

MapTexture* Battlefield::ensureWeaponPicture(int32_t index) {
    auto& weapons = scene.pictures.weapons;
    if (index < 0 || index >= static_cast<int32_t>(weapons.size())) {
        return nullptr;
    }
    // A reference to the slot, so the assignment below stores the picture in the table as well as
    // returning it.
    MapTexture*& slot = weapons[static_cast<size_t>(index)];
    MapPictureSource* source = mapServices().pictures;
    // A filled slot also answers null: a non-null result means the picture was loaded by this very
    // call, not merely that it exists.
    if (slot != nullptr || source == nullptr) {
        return nullptr;
    }
    slot = source->texture(kWeaponPictureBase + index);
    return slot;
}

void Battlefield::reserveForMinute() {
    GroundMark::stockFreed(kMarksReservedPerMinute);
    // Each list gets the full count, not a share, so it does not matter how the minute's marks
    // divide between craters and scorch marks. Either list is null until allocateGrids has run.
    for (MapObjectList* marks : {live.craters.get(), live.scorchMarks.get()}) {
        if (marks != nullptr) {
            marks->reserve(kMarksReservedPerMinute);
        }
    }
    allocateCostGrids();
    reserveRouteWork();
    reserveSightWork();
}

void Battlefield::freeCostGrids() {
    for (int32_t k = 0; k < kMovementClasses; ++k) {
        disposeAndClear(costGrids[static_cast<size_t>(k)]);
        // The flag falls with its grid; left true, it would vouch for a grid that is gone.
        costGridBuilt[static_cast<size_t>(k)] = false;
        disposeAndClear(spareCostGrids[static_cast<size_t>(k)]);
        spareCostGridBuilt[static_cast<size_t>(k)] = false;
    }
}

MapTile* Battlefield::tileAt(int32_t tileX, int32_t tileY) {
    // hasTile has to come first: with 40 rows, tile (3, 7) is cell 127, but (3, 40) would land on
    // cell 160, which is tile (4, 0). It also refuses an unallocated grid, whose tile counts
    // already read 40.
    return hasTile(tileX, tileY) ? &tiles.cellsAs<MapTile>()[tileX * tilesY + tileY] : nullptr;
}

const MapTile* Battlefield::tileAt(int32_t tileX, int32_t tileY) const {
    // Must use the same index formula as the writable overload, or readers and writers would see
    // different tiles.
    return hasTile(tileX, tileY) ? &tiles.cellsAs<MapTile>()[tileX * tilesY + tileY] : nullptr;
}
