/*
 * Turns the battle's season, ground, weather and time of day into picture numbers and fills the
 * map's scene textures from a picture source. The loading object installs itself in the map's
 * services, and its members hand the source and the current conditions to the free functions of
 * the same names. Fields let go of their earlier handles before they are filled, so a load can be
 * repeated when conditions change. Terrain and shade textures are released together and then
 * loaded where a field is still null, which lets many tiles or bands share one. The renderer's
 * light level matters while a texture loads: wet roads load under a dimmed level, effects and sky
 * under full light, and a guard restores the level afterwards.
 */
#include "scene/SceneTextures.h"

#include <span>

#include "app/toolkit/Streamable.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "map/TerrainKind.h"
#include "scene/TerrainPass.h"
#include "scene/TerrainSlots.h"
#include "units/PartTextures.h"

namespace {

// Bases of the shade pictures; the shade's number is added to the one chosen.
constexpr int32_t kShadePictures = 1500;
constexpr int32_t kLargeShadePictures = 1550;
constexpr int32_t kSnowShadePictures = 800;
constexpr int32_t kLargeSnowShadePictures = 1470;

constexpr int32_t kFlagNationPictures = 440;
// Indices into the nation textures as well as offsets from the picture base, which gives pictures
// 446 and 447.
constexpr std::array<int32_t, 2> kFlagNations = {6, 7};
constexpr int32_t kFacePictures = 5100;
constexpr int32_t kOuterGroundPicture = 1503;
constexpr int32_t kSnowOuterGroundPicture = 810;
constexpr int32_t kRubblePicture = 672;
constexpr int32_t kWeaponPicture = 1300;
constexpr int32_t kWallPicture = 1208;
constexpr int32_t kSnowWallPicture = 1218;
constexpr int32_t kHedgePicture = 1217;
constexpr int32_t kSnowHedgePicture = 1219;
constexpr std::array<int32_t, 2> kMarkPictures = {1210, 1209};  // craters, scorch marks
constexpr int32_t kPiecePictures = 1212;
constexpr int32_t kSmokePictures = 1800;
constexpr int32_t kParticlePictures = 1720;
constexpr int32_t kFlashPictures = 1204;
constexpr int32_t kFlamePictures = 1700;
constexpr int32_t kLinePicture = 2020;
constexpr int32_t kExitZonePictures = 1222;
constexpr int32_t kHorizonPicture = 10049;

// Each sky base starts a run of five pictures, at offsets 0 to 4 for weather and time of day. The
// small versions lie 30 higher, so 1403 has its small picture at 1433.
constexpr int32_t kSkyPictures = 1400;
constexpr int32_t kAutumnSkyPictures = 1405;
constexpr int32_t kSnowSkyPictures = 1410;
constexpr int32_t kSmallSkyOffset = 30;
constexpr int32_t kLargeSkyTextureSide = 1024;
constexpr int32_t kSmallSkyReduction = 2;

/// Tree pictures by table entry: under snow (0 none), in winter, autumn, and spring or summer.
constexpr std::array<int32_t, kTreeTextureCount> kSnowTrees = {532, 531, 528, 529, 530, 531, 532, 531, 526,
                                                               527, 526, 527, 544, 517, 532, 531, 526, 527,
                                                               526, 527, 516, 517, 0,   0,   0,   0};
constexpr std::array<int32_t, kTreeTextureCount> kWinterTrees = {500, 501, 502, 503, 504, 501, 542, 513, 544,
                                                                 515, 516, 517, 504, 501, 512, 513, 514, 515,
                                                                 516, 517, 504, 501, 512, 513, 514, 515};
constexpr std::array<int32_t, kTreeTextureCount> kAutumnTrees = {500, 501, 502, 503, 504, 501, 508, 509, 522,
                                                                 523, 534, 525, 518, 525, 534, 535, 536, 507,
                                                                 538, 539, 540, 511, 512, 513, 514, 515};
// Differs from the autumn table only in entries 6 to 11. It also serves any season that is neither
// winter nor autumn.
constexpr std::array<int32_t, kTreeTextureCount> kSummerTrees = {500, 501, 502, 503, 504, 501, 534, 525, 506,
                                                                 507, 510, 511, 518, 525, 534, 535, 536, 507,
                                                                 538, 539, 540, 511, 512, 513, 514, 515};

constexpr int32_t kWinter = 3;
constexpr int32_t kAutumn = 2;
constexpr int32_t kClear = 0;
constexpr int32_t kDawnOrDusk = 1;
constexpr int32_t kNight = 2;
// Ground conditions from 2 to 5 darken the roads, each one more than the one before.
constexpr int32_t kFirstWetGround = 2;
constexpr int32_t kLastWetGround = 5;
constexpr int32_t kTerrainLayers = 2;
constexpr std::array<float, 3> kFullLight = {1.0f, 1.0f, 1.0f};

/// How a texture is loaded: its detail option.
enum class Detail { kNormal, kSharper, kSharpest };

/// Fills a field, letting go of a handle it still holds from an earlier load.
void load(MapTexture*& field, MapPictureSource& source, int32_t number, Detail detail = Detail::kNormal) {
    disposeAndClear(field);
    switch (detail) {
        case Detail::kNormal:
            field = source.texture(number);
            break;
        case Detail::kSharper:
            field = source.sharperTexture(number);
            break;
        case Detail::kSharpest:
            field = source.sharpestTexture(number);
            break;
    }
}

/// Pictures first, first + 1, ... into the fields in turn.
void loadRun(std::span<MapTexture*> fields, MapPictureSource& source, int32_t first,
             Detail detail = Detail::kNormal) {
    // The number follows the field's position: the third field of a run that starts at 1700 gets
    // 1702.
    for (size_t i = 0; i < fields.size(); ++i) {
        load(fields[i], source, first + static_cast<int32_t>(i), detail);
    }
}

// Leaves the fields null, which the loaders that fill empty fields rely on.
void releaseAll(std::span<MapTexture*> fields) {
    for (MapTexture*& field : fields) {
        disposeAndClear(field);
    }
}

/// The renderer's light level for the textures loaded in between, put back when the guard ends.
class LightLevelGuard {
public:
    LightLevelGuard() = default;
    ~LightLevelGuard() { restore(); }
    LightLevelGuard(const LightLevelGuard&) = delete;
    LightLevelGuard& operator=(const LightLevelGuard&) = delete;

    // Does nothing while a level is already held; a second swap would overwrite the saved level
    // with the changed one, and the first could not be put back.
    void set(const std::array<float, 3>& level) {
        Renderer3D* renderer = Renderer3D::instance();
        if (renderer != nullptr && !held_) {
            renderer->swapLightLevel(level.data(), saved_.data());
            held_ = true;
        }
    }
    void dimForWetGround(int32_t kind, int32_t groundCondition) {
        if (!held_) {
            held_ = dimLightForWetGround(saved_, kind, groundCondition);
        }
    }
    // Safe to call more than once, since the flag is cleared each time and the destructor then
    // finds nothing to restore.
    void restore() {
        Renderer3D* renderer = Renderer3D::instance();
        if (held_ && renderer != nullptr) {
            renderer->swapLightLevel(saved_.data(), nullptr);
        }
        held_ = false;
    }

private:
    std::array<float, 3> saved_{};
    // True while saved_ holds the level to put back.
    bool held_ = false;
};

void loadRoadEdges(Battlefield& map, MapPictureSource& source, const TextureChoice& choice, bool snow) {
    auto& terrain = map.scene.pictures.terrainTextures;
    // Picture 600 + slot, under snow the railroad's edge 971 and one snow edge for both roads.
    load(terrain[kRailroadEdgeSlot], source, snow ? 971 : kTerrainPictureBase + kRailroadEdgeSlot);
    // Begins after the railroad's edge is loaded, so that edge keeps the ordinary light and the
    // two road edges below are dimmed.
    LightLevelGuard light;
    // The dirt road stands for both kinds here, as the dimming factor depends on the ground
    // condition and not on which road it is.
    light.dimForWetGround(terrain::kDirtRoad, choice.groundCondition);
    load(terrain[kDirtRoadEdgeSlot], source, snow ? 842 : kTerrainPictureBase + kDirtRoadEdgeSlot);
    load(terrain[kPavedRoadEdgeSlot], source, snow ? 842 : kTerrainPictureBase + kPavedRoadEdgeSlot);
}

// Loads the terrain pictures that the map's tiles use. The terrain fields have to be released
// beforehand, because a field that still holds a texture is skipped and would keep its old
// picture.
void loadTerrainLayers(Battlefield& map, MapPictureSource& source, const TextureChoice& choice, bool snow) {
    ScenePictures& pictures = map.scene.pictures;
    const GroundLook look{snow, choice.season};
    // The walk runs from the last tile to the first. The first tile met that needs a slot also
    // settles the picture's offset and whether it is dimmed, so changing the direction could
    // change the pictures chosen.
    for (int32_t i = map.tilesX - 1; i >= 0; --i) {
        for (int32_t j = map.tilesY - 1; j >= 0; --j) {
            const MapTile* tile = map.tileAt(i, j);
            if (tile == nullptr) {
                continue;
            }
            for (int32_t layer = 0; layer < kTerrainLayers; ++layer) {
                int32_t offset = 0;
                const int32_t slot = terrainTextureSlot(*tile, layer, look, &offset);
                // A negative slot means this layer of the tile needs no texture.
                if (slot < 0) {
                    continue;
                }
                // Snowy paved pieces have a field of their own, so they neither fill the shared
                // terrain slot nor find it taken. The reference lets the load below write to
                // whichever field was picked.
                MapTexture*& field = isSnowPavedPiece(*tile, layer, look)
                                         ? pictures.snowPavedPieceTexture
                                         : pictures.terrainTextures[static_cast<size_t>(slot)];
                if (field != nullptr) {
                    continue;  // the first tile that needs a slot loads it
                }
                // Made anew for each texture, so a dimmed road does not darken the next tile's
                // picture.
                LightLevelGuard light;
                // Only the overlay can be a road that needs dimming; the base layer loads at the
                // ordinary light.
                if (layer == 1) {
                    light.dimForWetGround(tile->overlayKind, choice.groundCondition);
                }
                field = source.texture(kTerrainPictureBase + slot + offset);
            }
        }
    }
}

}  // namespace

int32_t shadeBasePicture(bool snow, bool largeTextures) {
    if (snow) {
        return largeTextures ? kLargeSnowShadePictures : kSnowShadePictures;
    }
    return largeTextures ? kLargeShadePictures : kShadePictures;
}

// Loads a picture for each shade the map's bands use, and no others. Every shade number in the
// table has to be a valid index into the shade textures.
void loadShadeTextures(Battlefield& map, MapPictureSource& source, bool snow, bool largeTextures) {
    // Has to run first, since the loop below takes its shade numbers from the map's table.
    buildShadeTable(map);
    auto& textures = map.scene.pictures.shadeTextures;
    releaseAll(textures);
    const int32_t base = shadeBasePicture(snow, largeTextures);
    for (int32_t shade : map.scene.shadeOfBand) {
        MapTexture*& texture = textures[static_cast<size_t>(shade)];
        // Several bands may share a shade; the first loads it. Shade 4 with large textures and no
        // snow is picture 1550 + 4 = 1554.
        if (texture == nullptr) {
            texture = source.texture(base + shade);
        }
    }
}

// Snow goes before the season. A result of 0 means no picture, both for an entry outside the table
// and for the last four entries under snow.
int32_t treePicture(int32_t entry, bool snow, int32_t season) {
    if (entry < 0 || entry >= kTreeTextureCount) {
        return 0;
    }
    const auto& table = snow                ? kSnowTrees
                        : season == kWinter ? kWinterTrees
                        : season == kAutumn ? kAutumnTrees
                                            : kSummerTrees;
    return table[static_cast<size_t>(entry)];
}

SkyPicture skyPicture(bool snow, int32_t season, int32_t weather, int32_t timeOfDay, int32_t textureReduction,
                      int32_t maxTextureSize) {
    // Snow wins over autumn here too. A clear autumn night gives 1405 + 3 = 1408, or 1438 in the
    // small version.
    int32_t number = snow ? kSnowSkyPictures : season == kAutumn ? kAutumnSkyPictures : kSkyPictures;
    if (weather == kClear) {
        number += timeOfDay == kDawnOrDusk ? 2 : timeOfDay == kNight ? 3 : 0;
    } else {
        // In any weather but clear, dawn and dusk share the daytime picture, and only night has
        // its own.
        number += timeOfDay == kNight ? 4 : 1;
    }
    // Either condition is enough: a texture reduction of 2 or more, or a renderer that cannot take
    // a side of 1024. The small picture is marked for the sharpest loading.
    if (textureReduction >= kSmallSkyReduction || maxTextureSize < kLargeSkyTextureSide) {
        return {number + kSmallSkyOffset, true};
    }
    return {number, false};
}

// Returns true only when the level was changed. The caller then has to swap the saved level back;
// on false, saved is left untouched.
bool dimLightForWetGround(std::array<float, 3>& saved, int32_t kind, int32_t groundCondition) {
    Renderer3D* renderer = Renderer3D::instance();
    if (renderer == nullptr || groundCondition < kFirstWetGround || groundCondition > kLastWetGround ||
        (kind != terrain::kDirtRoad && kind != terrain::kPavedRoad)) {
        return false;
    }
    // Falls from 0.9 at condition 2 to 0.6 at condition 5. The range check above keeps the factor
    // within these bounds.
    const float factor = 0.9f - 0.1f * static_cast<float>(groundCondition - kFirstWetGround);
    const float* light = renderer->currentLightLevel();
    const std::array<float, 3> dimmed = {light[0] * factor, light[1] * factor, light[2] * factor};
    // Puts the dimmed level in force and stores the one it replaces in saved.
    renderer->swapLightLevel(dimmed.data(), saved.data());
    return true;
}

TextureChoice currentTextureChoice() {
    TextureChoice choice;
    // Without a battle the season is 1, which selects the spring and summer pictures, the same
    // fallback as in groundLookOf.
    choice.season = 1;
    if (const Battle* battle = Battle::instance()) {
        choice.groundCondition = battle->groundCondition;
        choice.season = battle->season;
        choice.weather = battle->weather;
        choice.timeOfDay = battle->timeOfDay;
        // One side being allowed to exit is enough for the exit zone pictures to be loaded.
        choice.exitRule = battle->exitAllowed[0] != 0 || battle->exitAllowed[1] != 0;
    }
    choice.largeTextures = battleShell().largeTextures();
    return choice;
}

GroundLook groundLookOf(const Battle* battle) {
    return battle != nullptr ? GroundLook{isSnowGround(battle->groundCondition), battle->season}
                             : GroundLook{false, 1};
}

void loadFlagTextures(Battlefield& map, MapPictureSource& source) {
    for (int32_t nation : kFlagNations) {
        load(map.scene.pictures.nationTextures[static_cast<size_t>(nation)], source,
             kFlagNationPictures + nation, Detail::kSharper);
    }
}

// Loads the textures that take the renderer's light level as it stands at the call, apart from the
// wet roads. Snow on the ground changes the picture numbers of the outer ground, walls, hedges,
// trees, shades and terrain.
void loadGroundTextures(Battlefield& map, MapPictureSource& source, const TextureChoice& choice) {
    ScenePictures& pictures = map.scene.pictures;
    const bool snow = isSnowGround(choice.groundCondition);
    loadRun(pictures.figureTextures, source, kFacePictures, Detail::kSharper);
    load(pictures.outerGroundTexture, source, snow ? kSnowOuterGroundPicture : kOuterGroundPicture);
    load(pictures.rubbleTexture, source, kRubblePicture);
    load(pictures.weaponTexture, source, kWeaponPicture);
    load(pictures.wallTexture, source, snow ? kSnowWallPicture : kWallPicture);
    load(pictures.hedgeTexture, source, snow ? kSnowHedgePicture : kHedgePicture);
    // Bocage uses the hedge's picture number but is requested separately, so each field can be
    // released by itself.
    load(pictures.bocageTexture, source, snow ? kSnowHedgePicture : kHedgePicture);
    // Craters come first although their picture number is the higher, so these cannot be loaded as
    // a rising run.
    for (size_t i = 0; i < kMarkPictures.size(); ++i) {
        load(pictures.markTextures[i], source, kMarkPictures[i]);
    }
    loadRun(pictures.pieceTextures, source, kPiecePictures);
    for (int32_t entry = 0; entry < kTreeTextureCount; ++entry) {
        MapTexture*& field = pictures.treeTextures[static_cast<size_t>(entry)];
        // Cleared before the number is looked up, so an entry with no picture under snow ends up
        // null instead of keeping its tree from an earlier load.
        disposeAndClear(field);
        if (const int32_t number = treePicture(entry, snow, choice.season); number != 0) {
            field = source.texture(number);
        }
    }
    loadShadeTextures(map, source, snow, choice.largeTextures);
    loadRun(pictures.smokeTextures, source, kSmokePictures);
    // Both releases have to come before the terrain layers, which load into empty fields only.
    // Without them, a change from summer to snow would leave the old ground in place.
    releaseAll(pictures.terrainTextures);
    disposeAndClear(pictures.snowPavedPieceTexture);
    // The edges go first, so the layers find these slots filled and leave them alone.
    loadRoadEdges(map, source, choice, snow);
    loadTerrainLayers(map, source, choice, snow);
}

void loadFullLightTextures(Battlefield& map, MapPictureSource& source, const TextureChoice& choice) {
    ScenePictures& pictures = map.scene.pictures;
    LightLevelGuard light;
    // Stays in force until the function returns, so the line, exit zone, horizon and sky textures
    // are loaded at full light too.
    light.set(kFullLight);
    loadRun(pictures.particleTextures, source, kParticlePictures);
    loadRun(pictures.flashTextures, source, kFlashPictures);
    // This pointer only refers to one of the flame textures. It is cleared before they are
    // released, so it never points at a disposed one, and is then set to the first of the new run.
    pictures.currentFlameTexture = nullptr;
    loadRun(pictures.flameTextures, source, kFlamePictures);
    pictures.currentFlameTexture = pictures.flameTextures[0];
    load(pictures.lineTexture, source, kLinePicture, Detail::kSharper);
    // Released even when no exit rule applies, so that zones from an earlier load do not linger.
    releaseAll(pictures.exitZoneTextures);
    if (choice.exitRule) {
        loadRun(pictures.exitZoneTextures, source, kExitZonePictures);
    }
    load(pictures.horizonTexture, source, kHorizonPicture, Detail::kSharpest);
    const Renderer3D* renderer = Renderer3D::instance();
    const SkyPicture sky =
        skyPicture(isSnowGround(choice.groundCondition), choice.season, choice.weather, choice.timeOfDay,
                   renderer != nullptr ? renderer->textureReduction() : 0,
                   renderer != nullptr ? renderer->maxTextureSize() : kLargeSkyTextureSide);
    load(pictures.skyTexture, source, sky.number, sky.sharpest ? Detail::kSharpest : Detail::kNormal);
}

SceneTextureLoading::SceneTextureLoading() {
    mapServices().sceneTextures = this;
}

SceneTextureLoading::~SceneTextureLoading() {
    // Leaves the services alone if another loader has been installed in the meantime.
    if (mapServices().sceneTextures == this) {
        mapServices().sceneTextures = nullptr;
    }
}

void SceneTextureLoading::loadFlagTextures(Battlefield& map) {
    // Without a picture source nothing is released either, and the textures loaded before stay in
    // their fields.
    if (MapPictureSource* source = mapServices().pictures) {
        ::loadFlagTextures(map, *source);
    }
}

void SceneTextureLoading::loadGroundTextures(Battlefield& map) {
    // The conditions are read from the battle at each call, so a reload follows its present
    // ground, season and weather.
    if (MapPictureSource* source = mapServices().pictures) {
        ::loadGroundTextures(map, *source, currentTextureChoice());
    }
}

void SceneTextureLoading::loadFullLightTextures(Battlefield& map) {
    if (MapPictureSource* source = mapServices().pictures) {
        ::loadFullLightTextures(map, *source, currentTextureChoice());
    }
}
