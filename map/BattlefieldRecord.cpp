// The map record: the saved form of a map inside battle, game and operation files. Writing and reading sit
// side by side, section for section. The reader takes the whole record into a staging copy and checks it
// before the map is touched, so a forged record allocates nothing and leaves the map as it was.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/Landmark.h"
#include "map/MapObjectList.h"
#include "map/SmokeCloud.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "map/TreeRecord.h"

namespace {

// writeCamera and readCamera divide or multiply by the same constants, as write and readMapRecord
// do with the two below, so changing a scale here changes what existing records mean.
constexpr float kCameraPositionScale = 3.0f;
constexpr float kCameraHeadingScale = 50.0f;
constexpr float kHeightUnitScale = 1000.0f;
constexpr float kStructureDamageScale = 20.0f;
/// One step of the tile height byte, in height units.
constexpr float kHeightByteUnits = 3.0f;
constexpr int32_t kMaxViewpointLevel = 7;
constexpr uint8_t kMaxFireValue = 3;
// A zone fills four bits, so two tiles share one byte of the record.
constexpr uint8_t kZoneMask = 0x0F;
// This and the two join flags are masks to be tested with &, not bit positions: a flags byte of 6
// means collapsed and joined along y.
constexpr uint8_t kCollapsedBit = 4;
constexpr uint8_t kJoinAlongYBit = 2;
constexpr uint8_t kJoinAlongXBit = 1;
/// Tile x, tile y, damage, flags and the length of the extra bytes.
constexpr uint32_t kStructureStateMinBytes = 8;
/// A tile makes at most one structure and the approach spans at both ends of a bridge.
constexpr int32_t kMostStructureStates = 3 * kMaxMapTiles * kMaxMapTiles;
/// A tile holds at most one landmark.
constexpr int32_t kMostLandmarks = kMaxMapTiles * kMaxMapTiles;

// Ground codes that the frozen reading changes.
constexpr uint8_t kFordAlongYCode = 45;
constexpr uint8_t kFordAlongXCode = 46;

/// The code a tile takes when it is read on frozen ground.
uint8_t frozenReading(uint8_t code) {
    // Several codes fall together on ice, so the reading cannot be undone from its result; load
    // keeps the code it replaced in frozenFromCode.
    switch (code) {
        case terrain::kMarsh:
        case terrain::kWater:
        case kFordAlongYCode:
        case kFordAlongXCode:
            return terrain::kIce;
        case terrain::kWheatField:
            return terrain::kOpenGround;
        default:
            return code;
    }
}

/// One tile's three bytes.
struct TileBytes {
    // Signed, in steps of kHeightByteUnits, so a byte spans -128 to 127 steps.
    int8_t height = 0;
    uint8_t ground = 0;
    uint8_t overlay = 0;
};

/// A structure state as the record holds it.
struct StructureState {
    int16_t tileX = 0;
    int16_t tileY = 0;
    float damage = 0.0f;
    uint8_t flags = 0;
};

template <class T>
using Owned = std::vector<std::unique_ptr<T>>;

/// The record as read, checked and not yet applied. Per-tile vectors are indexed x x height + y.
struct MapRecord {
    int32_t width = 0;
    int32_t height = 0;
    std::array<CameraRecord, kSides> cameras{};
    float heightUnit = kDefaultHeightUnit;
    std::vector<uint8_t> fire;
    std::vector<TileBytes> tiles;
    // Stays empty when a map is built without a stream; load then leaves the tiles' zones alone.
    std::vector<uint8_t> zones;
    std::vector<StructureState> structures;
    // The record owns what it has read, so a failure in a later section frees these items when the
    // record goes out of scope.
    Owned<GroundMark> craters;
    Owned<GroundMark> scorchMarks;
    Owned<SmokeCloud> smokeClouds;
    Owned<Landmark> landmarks;
};

/// x from width - 1 down, y from height - 1 down: the order of the tile bytes and the zones.
template <class Visit>
void forEachTileInRecordOrder(int32_t width, int32_t height, Visit visit) {
    for (int32_t x = width - 1; x >= 0; --x) {
        for (int32_t y = height - 1; y >= 0; --y) {
            visit(x, y);
        }
    }
}

// --- Writing --------------------------------------------------------------------------------------------

void writeCamera(FileStream& stream, const CameraRecord& camera) {
    // The order of the fields is the format: readCamera takes them back in the same order.
    stream.writeScaled(camera.x, kCameraPositionScale);
    stream.writeScaled(camera.y, kCameraPositionScale);
    stream.writeScaled(camera.heading, kCameraHeadingScale);
    stream.writeByte(static_cast<uint8_t>(camera.viewpointLevel));
}

/// A list in its stream form; a list never made is written empty.
template <class List>
void writeList(FileStream& stream, const List* list) {
    if (list != nullptr) {
        list->write(stream);
        return;
    }
    // The same shape as an empty list that exists: an owns-items byte the reader accepts, then a
    // count of zero.
    stream.writeByte(1);
    stream.writeInt32(0);
}

/// The code the record keeps for a tile: the one the file gave where the frozen reading changed it and
/// nobody edited the tile since, and ice as water.
uint8_t groundCodeToWrite(const MapTile& tile) {
    uint8_t code = tile.groundCode;
    // Example: a ford, code 45, is read as ice and keeps 45 in frozenFromCode. While the tile is
    // still ice, 45 is written; once edited to another code, the comparison fails and the edited
    // code is written. Zero means the frozen reading changed nothing.
    if (tile.frozenFromCode != 0 && code == frozenReading(tile.frozenFromCode)) {
        code = tile.frozenFromCode;
    }
    return code == terrain::kIce ? static_cast<uint8_t>(terrain::kWater) : code;
}

// --- Reading --------------------------------------------------------------------------------------------

CameraRecord readCamera(FileStream& stream) {
    CameraRecord camera;
    camera.x = stream.readScaled(kCameraPositionScale);
    camera.y = stream.readScaled(kCameraPositionScale);
    camera.heading = stream.readScaled(kCameraHeadingScale);
    // The byte goes through int8_t so that a negative level comes back negative: 0xFF reads as -1
    // rather than 255, and ends as kViewpointUnset like anything above 7.
    const int32_t level = static_cast<int8_t>(stream.readByte());
    camera.viewpointLevel = level >= 0 && level <= kMaxViewpointLevel ? level : kViewpointUnset;
    return camera;
}

/// The owns-items byte of a list, which must be a flag.
bool readListHeader(FileStream& stream) {
    // The byte is read before ok() is asked, so the answer covers this read too.
    return stream.readByte() <= 1 && stream.ok();
}

/// A list header and at most mostItems items, each at least minBytes long.
template <class T>
bool readOwnedItems(FileStream& stream, Owned<T>& items, uint32_t minBytes, int32_t mostItems) {
    if (!readListHeader(stream)) {
        return false;
    }
    const int32_t count = stream.readCount(minBytes, mostItems);
    if (count < 0) {
        return false;
    }
    // Space is reserved only once the count has been accepted against the limit.
    items.reserve(static_cast<size_t>(count));
    // The loop ends at the first failed read, so a list cut short does not go on making items up
    // to its stated count.
    for (int32_t k = 0; k < count && stream.ok(); ++k) {
        items.push_back(std::make_unique<T>());
        items.back()->read(stream);
    }
    return stream.ok();
}

// Reads the grid's header and accepts only the one shape this map can have. For 40 by 30 tiles
// that is 1200 cells of size 1 in 30 columns, since a column index is a y.
bool readFireGrid(FileStream& stream, MapRecord& record) {
    const int32_t cells = stream.readInt32();
    const int16_t cellSize = stream.readInt16();
    const int32_t columns = stream.readInt32();
    stream.readInt32();  // reserved
    const int64_t expected = static_cast<int64_t>(record.width) * record.height;
    // The comparison with expected, which is positive, turns away a negative count before the cast
    // to unsigned could make it huge.
    if (!stream.ok() || cellSize != 1 || columns != record.height || cells != expected ||
        static_cast<uint64_t>(cells) > stream.remaining()) {
        return false;
    }
    // The size is now known to fit in what is left of the stream, which bounds the allocation.
    record.fire.resize(static_cast<size_t>(cells));
    stream.readBytes(record.fire.data(), record.fire.size());
    return stream.ok() && std::all_of(record.fire.begin(), record.fire.end(),
                                      [](uint8_t value) { return value <= kMaxFireValue; });
}

bool readTiles(FileStream& stream, MapRecord& record) {
    const size_t count = static_cast<size_t>(record.width) * static_cast<size_t>(record.height);
    // Three bytes a tile: height, ground and overlay. The test comes before the resize so that a
    // short stream allocates nothing here.
    if (count * 3 > stream.remaining()) {
        return false;
    }
    record.tiles.resize(count);
    forEachTileInRecordOrder(record.width, record.height, [&](int32_t x, int32_t y) {
        // The bytes arrive from the far corner but are stored by x and y. With 3 by 2 tiles the
        // first three bytes belong to tile (2, 1), index 5, and the last three to tile (0, 0),
        // index 0.
        TileBytes& tile = record.tiles[static_cast<size_t>(x * record.height + y)];
        tile.height = static_cast<int8_t>(stream.readByte());
        tile.ground = stream.readByte();
        tile.overlay = stream.readByte();
    });
    return stream.ok();
}

bool readZones(FileStream& stream, MapRecord& record) {
    const size_t count = static_cast<size_t>(record.width) * static_cast<size_t>(record.height);
    // Rounded up, because an odd tile count leaves the last zone a byte of its own: 5 tiles take 3
    // bytes.
    if ((count + 1) / 2 > stream.remaining()) {
        return false;
    }
    record.zones.resize(count);
    size_t k = 0;
    uint8_t pair = 0;
    forEachTileInRecordOrder(record.width, record.height, [&](int32_t x, int32_t y) {
        // A byte is fetched on even visits and kept in pair for the odd visit that follows. The
        // first tile takes the high half: 0x3A gives zone 3, then zone 10.
        if (k % 2 == 0) {
            pair = stream.readByte();
        }
        record.zones[static_cast<size_t>(x * record.height + y)] =
            k % 2 == 0 ? static_cast<uint8_t>(pair >> 4) : static_cast<uint8_t>(pair & kZoneMask);
        ++k;
    });
    return stream.ok();
}

bool readStructureStates(FileStream& stream, MapRecord& record) {
    if (!readListHeader(stream)) {
        return false;
    }
    const int32_t count = stream.readCount(kStructureStateMinBytes, kMostStructureStates);
    if (count < 0) {
        return false;
    }
    record.structures.reserve(static_cast<size_t>(count));
    // States are stored without checking the tile; load looks each one up and passes over those
    // with no structure there.
    for (int32_t k = 0; k < count && stream.ok(); ++k) {
        StructureState state;
        state.tileX = stream.readInt16();
        state.tileY = stream.readInt16();
        state.damage = stream.readScaled(kStructureDamageScale);
        state.flags = stream.readByte();
        // The inner call reads the length byte and the outer one passes over that many extra
        // bytes, at most 255, so that the next state starts in the right place.
        stream.skip(stream.readByte());
        record.structures.push_back(state);
    }
    return stream.ok();
}

bool readLandmarks(FileStream& stream, MapRecord& record) {
    const uint8_t present = stream.readByte();
    if (!stream.ok() || present > 1) {
        return false;
    }
    // Zero means that no list follows at all, not even a header; only 1 is followed by one.
    return present == 0 ||
           readOwnedItems(stream, record.landmarks, Landmark::kMinStreamBytes, kMostLandmarks);
}

/// The whole record, checked section by section; false at the first one that is damaged or forged.
bool readMapRecord(FileStream& stream, MapRecord& record) {
    record.width = stream.readInt16();
    record.height = stream.readInt16();
    // The sections below size their vectors from width and height, so both must be in range before
    // any of them is read.
    if (!stream.ok() || record.width < kMinMapTiles || record.width > kMaxMapTiles ||
        record.height < kMinMapTiles || record.height > kMaxMapTiles) {
        return false;
    }
    // Side 1 comes before side 0, as write puts them.
    record.cameras[1] = readCamera(stream);
    record.cameras[0] = readCamera(stream);
    record.heightUnit = stream.readScaled(kHeightUnitScale);
    // Written as a negated comparison so that a value that is not a number is refused along with
    // zero and negatives.
    if (!stream.ok() || !(record.heightUnit > 0.0f)) {
        return false;
    }
    // The sections carry no tags: each begins where the one before ended, so this order must match
    // write. The && chain stops at the first failure, before later sections read from a wrong
    // position.
    return readFireGrid(stream, record) && readTiles(stream, record) && readZones(stream, record) &&
           readStructureStates(stream, record) &&
           readOwnedItems(stream, record.craters, GroundMark::kStreamBytes, MapObjectList::kMostMarks) &&
           readOwnedItems(stream, record.scorchMarks, GroundMark::kStreamBytes, MapObjectList::kMostMarks) &&
           readOwnedItems(stream, record.smokeClouds, SmokeCloud::kStreamBytes, FileStream::kDefaultMaxCount) &&
           readLandmarks(stream, record);
}

template <class T, class List>
void appendAll(Owned<T>& items, List& list) {
    // Each item is released as it is handed over, leaving null pointers behind, so the record does
    // not delete what the list now holds. Anything that still needs the items through the record
    // must run before this.
    for (std::unique_ptr<T>& item : items) {
        list.append(item.release());
    }
}

// Both ranges include their ends and depend on the numbering of the terrain kinds. Marsh is left
// out because load gives it trees only by chance.
bool isWoodedKind(int32_t kind) {
    return (kind >= terrain::kScatteredTrees && kind <= terrain::kTallPines) ||
           (kind >= terrain::kTreesOnSlope && kind <= terrain::kPinesOnSlope);
}

}  // namespace

// --- Writing --------------------------------------------------------------------------------------------

void Battlefield::write(FileStream& stream) const {
    // Fire, structures, marks and smoke come from the chosen state; size, cameras, tiles and
    // landmarks are taken from the map itself.
    const ChangeableMapState& state = stateToSave();
    stream.writeInt16(static_cast<int16_t>(tilesX));
    stream.writeInt16(static_cast<int16_t>(tilesY));
    writeCamera(stream, cameras[1]);
    writeCamera(stream, cameras[0]);
    stream.writeScaled(heightUnit, kHeightUnitScale);

    // The fire grid in its grid form, always width x height cells; a grid of another size writes none.
    const int32_t tileCount = tilesX * tilesY;
    const bool fireFits = fireGridFits(state.fireGrid);
    // Cell count, cell size, columns and a reserved zero: the values readFireGrid insists on.
    stream.writeInt32(tileCount);
    stream.writeInt16(1);
    stream.writeInt32(tilesY);
    stream.writeInt32(0);
    for (int32_t k = 0; k < tileCount; ++k) {
        stream.writeByte(fireFits ? state.fireGrid.cells()[k] : 0);
    }

    // Without a matching tile grid, zeros stand in for the codes and zones, so the record keeps
    // its full length and the later sections stay in place.
    const bool haveTiles = tiles.cellCount() == tileCount;
    forEachTileInRecordOrder(tilesX, tilesY, [&](int32_t x, int32_t y) {
        // Clamped before narrowing: a level of 130 is saved as 127, where a bare cast would wrap
        // it to -126.
        const int32_t level = std::clamp(elevationLevelAt(x, y), -128, 127);
        stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(level)));
        stream.writeByte(haveTiles ? groundCodeToWrite(tileCell(x, y)) : 0);
        stream.writeByte(haveTiles ? tileCell(x, y).overlayCode : 0);
    });

    int32_t k = 0;
    uint8_t pair = 0;
    forEachTileInRecordOrder(tilesX, tilesY, [&](int32_t x, int32_t y) {
        const uint8_t zone = haveTiles ? static_cast<uint8_t>(tileCell(x, y).zone & kZoneMask) : 0;
        // The even visit only holds its zone in the high half; the odd one adds its own and writes
        // the byte. Zones 3 and 10 become 0x3A.
        if (k % 2 == 0) {
            pair = static_cast<uint8_t>(zone << 4);
        } else {
            stream.writeByte(static_cast<uint8_t>(pair | zone));
        }
        ++k;
    });
    // With an odd tile count the last zone is still waiting in pair; it goes out with an empty low
    // half, the extra byte readZones counts on.
    if (k % 2 != 0) {
        stream.writeByte(pair);
    }

    writeList(stream, state.structures.get());
    writeList(stream, state.craters.get());
    writeList(stream, state.scorchMarks.get());
    writeList(stream, state.smokeClouds.get());
    stream.writeByte(landmarks.empty() ? 0 : 1);
    if (!landmarks.empty()) {
        landmarks.write(stream);
    }
    // Cleared only here, after the last use of state, so the setting does not carry over to the
    // next save.
    savingFromSnapshot = false;
}

// --- Reading and building -------------------------------------------------------------------------------

bool Battlefield::load(FileStream* stream) {
    MapRecord record;
    // With a stream the map comes from the record. Without one a blank map is built at the present
    // size, keeping the cameras and height unit: no fire, height 0 and ground code 0 everywhere.
    if (stream != nullptr) {
        // No member has been changed yet, so returning here leaves the old map whole.
        if (!readMapRecord(*stream, record)) {
            stream->markBad();
            return false;
        }
    } else {
        record.width = tilesX;
        record.height = tilesY;
        record.cameras = cameras;
        record.heightUnit = heightUnit;
        const size_t count = static_cast<size_t>(tilesX) * static_cast<size_t>(tilesY);
        record.fire.assign(count, 0);
        record.tiles.assign(count, TileBytes{});
    }

    // 1-3: the grids, the lists and the tiles' codes, heights and zones.
    if (!allocateGrids(record.width, record.height)) {
        return false;
    }
    replaySnapshot.reset();
    savingFromSnapshot = false;
    // The old map's marks and smoke go now, since step 7 appends to these same lists.
    live.craters->clear(true);
    live.scorchMarks->clear(true);
    live.smokeClouds->clear(true);
    freeCostGrids();
    freeVisibilityCache();
    if (stream != nullptr) {
        cameras = record.cameras;
        // Must be set before the tile loop, which multiplies each height byte by it.
        heightUnit = record.heightUnit;
    }
    std::copy(record.fire.begin(), record.fire.end(), live.fireGrid.cells());
    const bool frozen = isFrozenGround(mapBattleServices().groundCondition());
    for (int32_t x = 0; x < tilesX; ++x) {
        for (int32_t y = 0; y < tilesY; ++y) {
            const size_t index = static_cast<size_t>(x * tilesY + y);
            const TileBytes& bytes = record.tiles[index];
            MapTile& tile = tileCell(x, y);
            tile.groundCode = frozen ? frozenReading(bytes.ground) : bytes.ground;
            // Zero marks a tile the frozen reading left alone; otherwise the file's own code is
            // kept here for groundCodeToWrite.
            tile.frozenFromCode = tile.groundCode != bytes.ground ? bytes.ground : 0;
            tile.overlayCode = bytes.overlay;
            if (!record.zones.empty()) {
                tile.zone = record.zones[index];
            }
            // With a height unit of 0.5 one step is 1.5, so a height byte of -2 gives -3.0.
            tileHeights.cellsAs<float>()[index] =
                static_cast<float>(bytes.height) * (heightUnit * kHeightByteUnits);
        }
    }

    // 4-6: the build, then the runtime state.
    const bool operationMap = mapBattleServices().isOperationMap(*this);
    // Works from the codes and heights just stored, so it follows the tile loop; the structure
    // lookups and tree planting below come after it.
    buildFromTileCodes(!operationMap);
    battleScreen.keyboardHelpOpen = 0;
    for (PointerList** sounds : {&oneShotSounds, &loopingSounds}) {
        if (*sounds == nullptr) {
            *sounds = new PointerList;
            (*sounds)->init();
        }
    }
    const int32_t screenWidth = mapBattleServices().screenWidth();
    // Widths up to 699 give class 0, 700 to 899 class 1, and 900 or more class 2.
    battleScreen.widthClass = screenWidth < 700 ? 0 : screenWidth < 900 ? 1 : 2;

    // 7: the structure states, marks, smoke and landmarks.
    for (const StructureState& state : record.structures) {
        const bool fallen = (state.flags & kCollapsedBit) != 0;
        // Only damage or a collapse is worth applying, so a state with nothing but join flags is
        // passed over. A collapsed structure counts even with damage 0.
        if (!(state.damage > 0.0f) && !fallen) {
            continue;
        }
        if (Structure* structure = structureAtTile(state.tileX, state.tileY)) {
            structure->setState(*this, !operationMap, fallen, state.damage,
                                (state.flags & kJoinAlongYBit) != 0, (state.flags & kJoinAlongXBit) != 0);
        }
    }
    for (Owned<GroundMark>* marks : {&record.craters, &record.scorchMarks}) {
        for (std::unique_ptr<GroundMark>& mark : *marks) {
            // Done while the record still holds the marks: after appendAll its pointers are null.
            mark->updateHeights(*this);
        }
    }
    appendAll(record.craters, *live.craters);
    appendAll(record.scorchMarks, *live.scorchMarks);
    appendAll(record.smokeClouds, *live.smokeClouds);
    appendAll(record.landmarks, landmarks);

    // 8: trees.
    for (OrderedPointerList& trees : treeLists) {
        trees.clear(true);
    }
    forEachTileInRecordOrder(tilesX, tilesY, [&](int32_t x, int32_t y) {
        const int32_t kind = tileCell(x, y).kind;
        // The random number is drawn for marsh tiles only; a draw of 0 out of three plants a tree
        // there.
        if (isWoodedKind(kind) || (kind == terrain::kMarsh && randomBelow(3) == 0)) {
            plantTrees(x, y, kind);
        }
    });

    // 9: the scene's flame tables and the lowest tile along each edge.
    fillFlameTables();
    computeEdgeMinHeights();
    return true;
}

void Battlefield::fillFlameTables() {
    // Each emitter starts its second at its own share of it, so that the columns age out of step.
    for (int32_t e = 0; e < kSmokeEmitters; ++e) {
        SmokeEmitter& emitter = scene.smokeEmitters[static_cast<size_t>(e)];
        // The multiplication comes first because e is below kSmokeEmitters: integer division first
        // would put each emitter at 0.
        emitter.timer = e * 1000 / kSmokeEmitters;
        emitter.puffPairs = {};
        emitter.puffValues = {};
    }
    for (FlameParticle& flame : scene.flameLayouts) {
        for (float& offset : flame.offsets) {
            // Subtracting half the range centres the offset on zero, from -10 to 10.
            offset = randomScaled(20.0f) - 10.0f;
        }
        flame.height = randomScaled(3.5f) + 0.5f;
        flame.size = randomScaled(3.0f);
        flame.kind = static_cast<uint8_t>(randomBelow(4));
    }
}

void Battlefield::computeEdgeMinHeights() {
    auto lowest = [&](int32_t count, auto heightAt) {
        // Starts from the first tile, so count must be at least 1. A corner tile counts for both
        // edges that meet there.
        float least = heightAt(0);
        for (int32_t k = 1; k < count; ++k) {
            least = std::min(least, heightAt(k));
        }
        return least;
    };
    edgeMinHeights[kEdgeLowX] = lowest(tilesY, [&](int32_t y) { return tileHeight(0, y); });
    edgeMinHeights[kEdgeHighY] = lowest(tilesX, [&](int32_t x) { return tileHeight(x, tilesY - 1); });
    edgeMinHeights[kEdgeHighX] = lowest(tilesY, [&](int32_t y) { return tileHeight(tilesX - 1, y); });
    edgeMinHeights[kEdgeLowY] = lowest(tilesX, [&](int32_t x) { return tileHeight(x, 0); });
}

// --- Trees ----------------------------------------------------------------------------------------------

void Battlefield::plantTrees(int32_t tileX, int32_t tileY, int32_t kind) {
    constexpr int32_t kTries = 16;
    const bool fourTrees = kind == terrain::kWoods || kind == terrain::kWoodedSlope;
    const bool pine = kind == terrain::kTallPines || kind == terrain::kPinesOnSlope;
    // Woods get four trees, pines three, and the other kinds, marsh included, one.
    const int32_t count = fourTrees ? 4 : pine ? 3 : 1;
    // Which of the three lists each tree goes to.
    static constexpr int32_t kListOfFour[4] = {0, 0, 1, 2};
    // Each of the three pines goes to a different list, while two of four trees share list 0; a
    // lone tree goes to list 0.
    static constexpr int32_t kListOfThree[3] = {0, 1, 2};
    for (int32_t t = 0; t < count; ++t) {
        // The second tree keeps to the middle of the tile, 0.25 to 0.75 of its width, and the
        // others range from 0.1 to 0.9. On tile 7 the second one's x lies between 7.25 and 7.75
        // tiles.
        const float spread = t == 1 ? 0.5f : 0.8f;
        const float inset = t == 1 ? 0.25f : 0.1f;
        float x = 0.0f;
        float y = 0.0f;
        bool found = false;
        for (int32_t attempt = 0; attempt < kTries && !found; ++attempt) {
            x = (static_cast<float>(tileX) + randomScaled(spread) + inset) * kTileMetres;
            y = (static_cast<float>(tileY) + randomScaled(spread) + inset) * kTileMetres;
            // Asks for the kind at the exact point, not the tile's, so a spot on a crater, road,
            // railroad or bridge is refused and drawn again.
            const int32_t under = terrainKindAt(x, y);
            found = !(under >= terrain::kCraterOpen && under <= terrain::kCraterWoods) &&
                    !(under >= terrain::kDirtRoad && under <= terrain::kRailroad) &&
                    !(under >= terrain::kFirstBridge && under <= terrain::kLastWreckedBridge);
        }
        // After 16 refused spots this tree is left out, and the loop goes on to the next.
        if (!found) {
            continue;
        }
        auto* tree = new TreeRecord;
        tree->x = x;
        tree->y = y;
        // The base sits 0.2 below the ground under the trunk.
        tree->baseZ = groundElevationAt(x, y) - 0.2f;
        // Gives heights from 4.8 to 7.8.
        tree->height = (randomScaled(0.5f) + 0.8f) * 6.0f;
        tree->turn = randomScaled(360.0f);
        tree->pine = pine ? 1 : 0;
        tree->mirrored = randomBelow(2) == 0 ? 1 : 0;
        // The looks do not overlap: 0 to 2 for pines, 3 to 10 for other trees, 11 and 12 for
        // marsh.
        tree->look = static_cast<uint8_t>(kind == terrain::kMarsh ? 11 + randomBelow(2)
                                          : pine                  ? randomBelow(3)
                                                                  : 3 + randomBelow(8));
        const int32_t list = fourTrees ? kListOfFour[t] : pine ? kListOfThree[t] : 0;
        treeLists[static_cast<size_t>(list)].append(tree);
    }
}
