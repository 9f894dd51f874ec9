// What a minute changes on the map: ground marks from explosions, tile fires, the reveal of setup-phase
// craters, structures damaged and brought down, the handlers that make those changes again in the
// playback, and the replay snapshot.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/GridNumbers.h"
#include "map/GroundMark.h"
#include "map/MapBattleServices.h"
#include "map/MapObjectList.h"
#include "map/MapServices.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"

namespace {

constexpr int32_t kMarkEventDelay = 4;
constexpr float kLargeMarkThreshold = 1.05f;
constexpr float kLargeMarkPerStrength = 0.0013f;
constexpr float kMarkSizeFactor = 0.168f;
constexpr float kMarkSizeExponent = 0.6f;
constexpr float kHardSurfaceShrink = 0.6f;
constexpr float kSmallestMark = 0.2f;
constexpr float kMarkLiftSpread = 0.1f;
constexpr float kBlastShare = 0.5f;
constexpr float kFireSightRadius = 14.142f;

constexpr int16_t kFireSound = 300;
constexpr int32_t kFireSoundLead = 40;
constexpr int16_t kFireSoundCategory = 5;

constexpr int32_t kRainWeather = 2;
constexpr int32_t kSummer = 1;

constexpr uint8_t kLightBuildingFire = 1;
constexpr uint8_t kHeavyBuildingFire = 2;
constexpr uint8_t kVegetationFire = 3;

constexpr float kViewScaleWithoutScene = 1.0f;
constexpr float kFarSurfaceLift = 0.5f;
constexpr float kSurfaceLiftPixels = 0.023f;
/// The view scales between which the lift follows the scale (0.115 m near the camera to 0.958 m far off).
constexpr float kLeastLiftScale = 0.024f;
constexpr float kMostLiftScale = 0.2f;

/// Kinds an explosion leaves a mark on; hard surfaces only when the blast is told to mark them.
bool marksKind(int32_t kind, bool hardSurfaces) {
    switch (kind) {
        case terrain::kOpenGround:
        case terrain::kBarbedWire:
        case terrain::kBarbedWireTrees:
        case terrain::kBarbedWirePines:
        case terrain::kDirtRoad:
        case terrain::kScatteredTrees:
        case terrain::kWoods:
        case terrain::kTallPines:
        case terrain::kWheatField:
        case terrain::kBrush:
        case terrain::kSlope:
        case terrain::kTreesOnSlope:
        case terrain::kWoodedSlope:
        case terrain::kPinesOnSlope:
            return true;
        case terrain::kPavedRoad:
        case terrain::kRailroad:
        case terrain::kPavement:
        case terrain::kRough:
            return hardSurfaces;
        default:
            return false;
    }
}

bool isHardSurface(int32_t kind) {
    return kind == terrain::kPavedRoad || kind == terrain::kRailroad || kind == terrain::kPavement ||
           kind == terrain::kRough;
}

/// How the ground condition scales a fire chance: dry ground burns more, wet, muddy and snowy less.
float groundFireFactor(int32_t groundCondition) {
    static constexpr float kFactors[] = {2.5f, 1.2f, 1.0f, 0.8f, 0.8f, 0.6f, 0.8f, 0.8f, 0.6f};
    return groundCondition >= 0 && groundCondition < static_cast<int32_t>(std::size(kFactors))
               ? kFactors[groundCondition]
               : 1.0f;
}

/// How what stands on the ground scales a fire chance; 0 for what cannot burn.
float kindFireFactor(int32_t kind, int32_t season) {
    switch (kind) {
        case terrain::kScatteredTrees:
        case terrain::kWoods:
        case terrain::kTallPines:
        case terrain::kTreesOnSlope:
        case terrain::kWoodedSlope:
        case terrain::kPinesOnSlope:
            return 0.3f;
        case terrain::kWheatField:
            return season == kSummer ? 1.75f : 0.75f;
        case terrain::kBrush:
            return 1.75f;
        case terrain::kLightBuilding:
        case terrain::kTallLightFloor:
            return 3.0f;
        case terrain::kHeavyBuilding:
        case terrain::kTallHeavyFloor:
        case terrain::kHeavyFloor:
            return 1.5f;
        default:
            return 0.0f;
    }
}

uint8_t fireValueOf(int32_t kind) {
    if (kind >= terrain::kLightBuilding && kind <= terrain::kTallLightFloor) {
        return kLightBuildingFire;
    }
    if (kind == terrain::kTallHeavyFloor || kind == terrain::kHeavyFloor) {
        return kHeavyBuildingFire;
    }
    return kVegetationFire;
}

}  // namespace

// --- Ground marks -------------------------------------------------------------------------------------

int32_t Battlefield::groundMarkKindAt(float x, float y) const {
    if (findGroundMarkAt(live.craters.get(), x, y) != nullptr) {
        return 2;
    }
    return findGroundMarkAt(live.scorchMarks.get(), x, y) != nullptr ? 1 : 0;
}

void Battlefield::applyAndRecord(MapEvent& event) {
    if (event.kind == kGroundMarkEvent) {
        addGroundMarkFromEvent(event);
    } else {
        removeGroundMarkAt(event);
    }
    // The playback shows the change a little after the explosion.
    event.time += kMarkEventDelay;
    MapBattleServices& battle = mapBattleServices();
    if (!battle.inSetupPhase()) {
        battle.recordEvent(event);
    }
}

void Battlefield::addExplosionMark(float x, float y, float strength, bool forceLarge, bool hardSurfaces) {
    if (!containsPoint(x, y)) {
        return;
    }
    const int32_t kind = terrainKindAt(x, y);
    if (!marksKind(kind, hardSurfaces)) {
        return;
    }
    const bool large = forceLarge || randomUnit() + strength * kLargeMarkPerStrength > kLargeMarkThreshold;
    float size = kMarkSizeFactor * std::pow(strength, kMarkSizeExponent);
    if (isHardSurface(kind)) {
        size *= kHardSurfaceShrink;
    }
    if (!(size > kSmallestMark)) {
        return;
    }
    const int32_t under = groundMarkKindAt(x, y);
    if (!large && under == 2) {
        return;
    }
    if (large && under == 1) {
        MapEvent removal = mapEventAt(kScorchRemovedEvent, 0, x, y);
        applyAndRecord(removal);
    }
    MapEvent mark = mapEventAt(kGroundMarkEvent, 0, x, y);
    mark.value = size;
    mark.large = large ? 1 : 0;
    mark.heading = randomScaled(360.0f);
    mark.lift = randomScaled(kMarkLiftSpread) - kMarkLiftSpread * 0.5f;
    applyAndRecord(mark);
}

void Battlefield::addGroundMarkFromEvent(const MapEvent& event) {
    // An event from a damaged log whose numbers are no numbers would make a mark that cannot be stored.
    if (!std::isfinite(event.x) || !std::isfinite(event.y) || !std::isfinite(event.value) ||
        !std::isfinite(event.heading) || !std::isfinite(event.lift)) {
        return;
    }
    // Nor does the map take a mark that its record would refuse, so that its own save always reads back.
    MapObjectList& marks = *(event.large != 0 ? live.craters : live.scorchMarks);
    const float halfSize = event.value * 0.5f;
    if (marks.full() || !(halfSize >= 0.0f && halfSize <= GroundMark::kMostHalfSize)) {
        return;
    }
    auto* mark = new GroundMark;
    mark->init(*this, event.x, event.y, event.value, event.large != 0, event.heading, event.lift);
    marks.append(mark);
}

void Battlefield::removeGroundMarkAt(const MapEvent& event) {
    if (GroundMark* mark = findGroundMarkAt(live.scorchMarks.get(), event.x, event.y)) {
        live.scorchMarks->remove(mark, true);
    }
}

void Battlefield::revealCraterAt(float x, float y) {
    if (GroundMark* mark = findGroundMarkAt(live.craters.get(), x, y)) {
        mark->revealed = 1;
    }
}

void Battlefield::revealGroundMarks() {
    MapObjectList* craters = live.craters.get();
    if (craters == nullptr) {
        return;
    }
    bool anyHidden = false;
    for (int32_t k = 0; k < craters->count(); ++k) {
        GroundMark* mark = craters->get<GroundMark>(k);
        if (mark->revealed == 0) {
            mark->tryReveal(*this);
            anyHidden = anyHidden || mark->revealed == 0;
        }
    }
    if (!anyHidden) {
        return;
    }
    // A unit the enemy has spotted gives away the foxhole it stands in.
    MapBattleServices& battle = mapBattleServices();
    for (int32_t i = 0; i < battle.unitCount(); ++i) {
        const MapUnitView unit = battle.unitView(i);
        if (!unit.spottedByEnemy) {
            continue;
        }
        GroundMark* mark = findGroundMarkAt(craters, unit.x, unit.y);
        if (mark != nullptr && mark->revealed == 0) {
            mark->reveal();
        }
    }
}

// --- Fires --------------------------------------------------------------------------------------------

void Battlefield::maybeStartFire(float x, float y, float chance) {
    const MapBattleServices& battle = mapBattleServices();
    const int32_t kind = terrainKindAt(x, y);
    float p = chance;
    if (kind < terrain::kLightBuilding) {
        p *= groundFireFactor(battle.groundCondition());
        if (battle.weather() == kRainWeather) {
            p *= 0.6f;
        }
    }
    const float byKind = kindFireFactor(kind, battle.season());
    if (byKind == 0.0f) {
        return;
    }
    p *= byKind;
    if (randomUnit() < p) {
        setTileFire(x, y, true);
    }
}

void Battlefield::setTileFire(float x, float y, bool record) {
    const float tx = x * kTilesPerMetre;
    const float ty = y * kTilesPerMetre;
    Grid2D& fire = live.fireGrid;
    // Points below the low edges are off the map: truncation would fold them onto tile 0.
    if (!(tx >= 0.0f && ty >= 0.0f && tx < static_cast<float>(mapgrid::gridRows(fire)) &&
          ty < static_cast<float>(fire.columns()))) {
        return;
    }
    const int32_t i = static_cast<int32_t>(tx);
    const int32_t j = static_cast<int32_t>(ty);
    uint8_t& value = *fire.cell(i, j);
    if (value != 0) {
        return;
    }
    const float centreX = (static_cast<float>(i) + 0.5f) * kTileMetres;
    const float centreY = (static_cast<float>(j) + 0.5f) * kTileMetres;
    value = fireValueOf(terrainKindAt(centreX, centreY));
    forgetLinesOfSightNear(x, y, kFireSightRadius);
    if (record) {
        mapBattleServices().recordEvent(mapEventAt(kTileFireEvent, 0, x, y));
        scheduleFireSound(i, j);
    }
}

void Battlefield::scheduleFireSound(int32_t tileX, int32_t tileY) {
    const float x = (static_cast<float>(tileX) + 0.5f) * kTileMetres;
    const float y = (static_cast<float>(tileY) + 0.5f) * kTileMetres;
    MapEvent sound = mapEventAt(kMapSoundEvent, 0, x, y);
    sound.z = groundElevationAt(x, y);
    sound.soundNumber = kFireSound;
    sound.soundCategory = kFireSoundCategory;
    sound.looping = 1;  // the crackle goes on until the fire's sounds are stopped
    sound.time -= randomOneTo(kFireSoundLead);
    mapBattleServices().recordEvent(sound);
}

// --- Structures ---------------------------------------------------------------------------------------

const TileBuckets& Battlefield::structureIndex() const {
    const PointerList* structures = live.structures.get();
    if (structures != indexedStructures_ || structures == nullptr || structures->count() != indexedStructureCount_) {
        structureIndex_.clear();
        for (int32_t k = 0; structures != nullptr && k < structures->count(); ++k) {
            const std::array<float, 4> box = structures->get<Structure>(k)->reachBox();
            structureIndex_.add(k, box[0], box[1], box[2], box[3]);
        }
        indexedStructures_ = structures;
        indexedStructureCount_ = structures != nullptr ? structures->count() : 0;
    }
    return structureIndex_;
}

Structure* Battlefield::firstStructureNear(float x, float y, FunctionRef<bool(const Structure&)> matches) const {
    const PointerList* structures = live.structures.get();
    if (structures == nullptr) {
        return nullptr;
    }
    const int32_t found = structureIndex().firstMatch(
        x, y, [&](int32_t k) { return matches(*structures->get<Structure>(k)); });
    return found >= 0 ? structures->get<Structure>(found) : nullptr;
}

Structure* Battlefield::structureAtTile(int32_t tileX, int32_t tileY) const {
    // A structure's reach covers its own tile, so the tile's centre finds it.
    const float x = (static_cast<float>(tileX) + 0.5f) * kTileMetres;
    const float y = (static_cast<float>(tileY) + 0.5f) * kTileMetres;
    return firstStructureNear(
        x, y, [&](const Structure& s) { return s.tileX == tileX && s.tileY == tileY; });
}

Structure* Battlefield::structureAt(float x, float y) const {
    for (bool widen : {false, true}) {
        if (Structure* s = firstStructureNear(
                x, y, [&](const Structure& candidate) { return candidate.contains(*this, x, y, widen); })) {
            return s;
        }
    }
    return nullptr;
}

void Battlefield::collapseStructureAt(float x, float y, int32_t time) {
    if (Structure* s = structureAt(x, y)) {
        s->collapse(*this, false, true, time);
    }
}

void Battlefield::setStructureDamage(const MapEvent& event) {
    // A damage that is no number would never compare or store: such an event changes nothing.
    if (!std::isfinite(event.value)) {
        return;
    }
    if (Structure* s = structureAt(event.x, event.y)) {
        s->damage = event.value;
    }
}

void Battlefield::blastStructures(float x, float y, float strength) {
    PointerList* structures = live.structures.get();
    for (int32_t k = 0; structures != nullptr && k < structures->count(); ++k) {
        structures->get<Structure>(k)->blast(*this, strength * kBlastShare, x, y);
    }
}

// --- Replay snapshot ----------------------------------------------------------------------------------

bool Battlefield::fireGridFits(const Grid2D& grid) const {
    return grid.cellSize() == 1 && grid.columns() == tilesY && mapgrid::gridRows(grid) == tilesX;
}

void Battlefield::takeReplaySnapshot() {
    replaySnapshot = live;
    if (!fireGridFits(live.fireGrid)) {
        // A fire grid of another size is not this map's: the snapshot starts without fires.
        replaySnapshot->fireGrid.allocate(1, tilesX, tilesY);
        replaySnapshot->fireGrid.clear();
    }
}

void Battlefield::restoreReplaySnapshot(std::span<const MapEvent> events) {
    if (!replaySnapshot) {
        return;
    }
    const bool fireFits = fireGridFits(replaySnapshot->fireGrid);
    Grid2D liveFire;
    if (!fireFits) {
        liveFire = live.fireGrid;
    }
    live = *replaySnapshot;
    if (!fireFits) {
        live.fireGrid = liveFire;
    }
    // The structures that fell in the minute stand again in the cells until their fall is played.
    for (const MapEvent& event : events) {
        if (event.kind != kStructureCollapseEvent) {
            continue;
        }
        Structure* s = structureAt(event.x, event.y);
        if (s != nullptr && s->collapsed == 0) {
            s->stampFootprint(*this);
            s->stampJoins(*this);
        }
    }
}

// --- What the scene measures --------------------------------------------------------------------------

float Battlefield::viewScaleAt(float x, float y, float z) const {
    const MapViewScale* scale = mapServices().viewScale;
    return scale != nullptr ? scale->viewScaleAt(x, y, z) : kViewScaleWithoutScene;
}

float Battlefield::surfaceLiftAt(float x, float y) const {
    if (viewpointLevel() >= kFarViewpointLevel) {
        return kFarSurfaceLift;
    }
    const float scale = viewScaleAt(x, y, 0.0f);
    return kSurfaceLiftPixels / (std::isnan(scale) ? kLeastLiftScale : std::clamp(scale, kLeastLiftScale, kMostLiftScale));
}

int32_t Battlefield::viewpointLevel() const {
    const int32_t level = viewingCamera().viewpointLevel;
    // Unset (99) or a bad byte of a received map: the level a battle starts at.
    return level >= 0 && level <= kHighestViewpointLevel ? level : kStartViewpointLevel;
}

const CameraRecord& Battlefield::viewingCamera() const {
    const int32_t side = mapBattleServices().viewingSide();
    // One player on both sides looks through the Axis camera.
    return cameras[static_cast<size_t>(side >= 0 && side < kSides ? side : 0)];
}

CameraRecord& Battlefield::viewingCamera() {
    return const_cast<CameraRecord&>(std::as_const(*this).viewingCamera());
}
