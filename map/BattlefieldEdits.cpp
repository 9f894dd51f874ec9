// The smaller services of the map: landmarks, the setup zones and the operation's front line, and the
// edits of the editor and the quick-battle generator (a new size, scaled heights).
#include <cmath>

#include "map/Battlefield.h"
#include "map/Landmark.h"
#include "map/MapGeneratorArrays.h"
#include "map/TileCatalogue.h"

namespace {

// Keeps three kinds of per-tile map data: named landmarks in a list, a zone number in each
// MapTile, and heights in a separate float grid. Zone numbers move in steps: 0 is unclaimed,
// claimZoneTile turns it into a side's setup zone or marks the tile contested, and
// advanceZoneTiles raises a setup zone by one. resize refits the tile grids and then fills them,
// either blank or from generator arrays. scaleHeights multiplies the same height grid in place.
constexpr uint8_t kFirstSideSetupZone = 1;
// advanceZoneTiles writes setup zone plus one, so 2 and 5 are taken as well; a new zone number
// must avoid both.
constexpr uint8_t kSecondSideSetupZone = 4;
constexpr uint8_t kContestedZone = 99;
/// A blank tile stands this many height-byte steps up.
constexpr float kBlankHeightSteps = 2.0f;

uint8_t setupZoneOf(bool secondSide) {
    return secondSide ? kSecondSideSetupZone : kFirstSideSetupZone;
}

/// Tile index of a coordinate; negative (off the grid) for points below the low edge and for NaN.
int32_t tileIndex(float metres) {
    const float tiles = metres * kTilesPerMetre;
    // Written as a negated comparison so that NaN fails it too. The upper bound keeps the cast
    // below within int32_t range.
    if (!(tiles >= 0.0f) || tiles >= static_cast<float>(kMaxMapTiles)) {
        return -1;
    }
    return static_cast<int32_t>(tiles);
}

/// The landmark at the tile, or null.
Landmark* landmarkAt(const OrderedPointerList& landmarks, int32_t tileX, int32_t tileY) {
    return static_cast<Landmark*>(landmarks.findFirst([&](Streamable* item) {
        const auto* landmark = static_cast<const Landmark*>(item);
        return landmark->tileX == tileX && landmark->tileY == tileY;
    }));
}

}  // namespace

// --- Landmarks ------------------------------------------------------------------------------------------

void Battlefield::landmarkNameAt(int32_t tileX, int32_t tileY, PString& name) const {
    const Landmark* found = landmarkAt(landmarks, tileX, tileY);
    name.assign(found != nullptr ? found->name.view() : std::string_view());
}

// An empty name removes the tile's landmark, and does nothing if there is none. Searching before
// appending keeps edits made here to one landmark per tile.
void Battlefield::setLandmarkName(int32_t tileX, int32_t tileY, const PString& name) {
    Landmark* found = landmarkAt(landmarks, tileX, tileY);
    if (name.empty()) {
        if (found != nullptr) {
            landmarks.remove(found, true);
        }
        return;
    }
    if (found != nullptr) {
        found->name = name;
        return;
    }
    landmarks.append(new Landmark(tileX, tileY, name));
}

// --- Zones ----------------------------------------------------------------------------------------------

int32_t Battlefield::zoneUnder(float x, float y) const {
    // A point off the map gives 0, the same answer as an unclaimed tile.
    const MapTile* tile = tileAt(tileIndex(x), tileIndex(y));
    return tile != nullptr ? tile->zone : 0;
}

// Covers x0 up to but excluding x1, and likewise for y, overwriting whatever zone was there. An
// empty or reversed range changes nothing.
void Battlefield::fillZone(uint8_t zone, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t x = x0; x < x1; ++x) {
        for (int32_t y = y0; y < y1; ++y) {
            if (MapTile* tile = tileAt(x, y)) {
                tile->zone = zone;
            }
        }
    }
}

void Battlefield::claimZoneTile(int32_t tileX, int32_t tileY, bool secondSide, bool contest) {
    MapTile* tile = tileAt(tileX, tileY);
    if (tile == nullptr) {
        return;
    }
    // Tiles already held by the same side, advanced or contested stay as they are. With contest
    // set, the first side claiming a tile of zone 4 turns it to 99; without it the tile stays 4.
    if (tile->zone == 0) {
        tile->zone = setupZoneOf(secondSide);
    } else if (contest && tile->zone == setupZoneOf(!secondSide)) {
        tile->zone = kContestedZone;
    }
}

void Battlefield::advanceZoneTiles(bool secondSide, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    const uint8_t setup = setupZoneOf(secondSide);
    for (int32_t x = x0; x < x1; ++x) {
        for (int32_t y = y0; y < y1; ++y) {
            MapTile* tile = tileAt(x, y);
            // Only the untouched setup value matches, so a second pass over the same tiles does
            // not push them from 2 to 3.
            if (tile != nullptr && tile->zone == setup) {
                tile->zone = static_cast<uint8_t>(setup + 1);
            }
        }
    }
}

// --- Map edits ------------------------------------------------------------------------------------------

bool Battlefield::resize(float widthInMetres, float heightInMetres, const MapGeneratorArrays* arrays) {
    // The extra metre absorbs a size slightly short of a whole tile: 799.5 m gives 800.5 * 0.05 =
    // 40.025, so 40 tiles.
    const double tilesAcross = std::trunc((static_cast<double>(widthInMetres) + 1.0) * 0.05);
    const double tilesDown = std::trunc((static_cast<double>(heightInMetres) + 1.0) * 0.05);
    // Tested before anything is changed, so a refused size leaves the map intact. The negated form
    // also refuses NaN.
    if (!(tilesAcross >= kMinMapTiles && tilesAcross <= kMaxMapTiles && tilesDown >= kMinMapTiles &&
          tilesDown <= kMaxMapTiles)) {
        return false;
    }
    sizeTileGrids(static_cast<int32_t>(tilesAcross), static_cast<int32_t>(tilesDown));
    widthMetres = widthInMetres;
    heightMetres = heightInMetres;
    if (replaySnapshot) {
        // The snapshot's fire grid has to match the new tile counts, so it is reallocated and
        // emptied along with the live one.
        replaySnapshot->fireGrid.allocate(1, tilesX, tilesY);
        replaySnapshot->fireGrid.clear();
    }
    const float heightStep = heightUnit * 3.0f;
    for (int32_t y = 0; y < tilesY; ++y) {
        for (int32_t x = 0; x < tilesX; ++x) {
            MapTile& tile = tileCell(x, y);
            // Cells run along y first, so the stride is tilesY.
            float& height = tileHeights.cellsAs<float>()[x * tilesY + y];
            if (arrays == nullptr) {
                height = kBlankHeightSteps * heightStep;
                continue;  // codes, fire and the default zone are the cleared grids'
            }
            const int32_t k = MapGeneratorArrays::index(x, y);
            const TileCodes codes = readTileCatalogueEntry(arrays->catalogueRows[static_cast<size_t>(k)]);
            tile.zone = arrays->zones[static_cast<size_t>(k)];
            tile.groundCode = codes.ground;
            tile.overlayCode = codes.overlay;
            *live.fireGrid.cell(x, y) = codes.fire;
            height = static_cast<float>(arrays->heights[static_cast<size_t>(k)]) * heightStep;
        }
    }
    return true;
}

// Changes tile heights only; vertex, low-detail and pyramid grids keep values derived from the old
// heights until their build methods run again.
void Battlefield::scaleHeights(float factor) {
    float* heights = tileHeights.cellsAs<float>();
    for (int32_t k = 0; k < tileHeights.cellCount(); ++k) {
        heights[k] *= factor;
    }
}
