#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/Grid2D.h"
#include "app/toolkit/Streamable.h"
#include "map/MapServices.h"

constexpr int32_t kCrewTemplateCount = 19;
constexpr int32_t kSmokeEmitters = 13;
constexpr int32_t kSmokePuffs = 12;
constexpr int32_t kFlameLayouts = 29;
constexpr int32_t kFlamesPerLayout = 16;

/// What the scene draws (`SceneState::sceneState`).
enum SceneDrawing : int32_t { kSceneHidden = 0, kScenePlainView = 1, kSceneFull = 2 };

/// Block view codes that the scene writes each frame.
enum BlockView : uint8_t { kBlockOutOfView = 0, kBlockPartlyInView = 1, kBlockWhollyInView = 2 };

/// One flame of the fire drawing's layouts, made at random when the map is loaded.
struct FlameParticle {
    float offsets[4] = {0, 0, 0, 0};  ///< metres, -10 to 10
    float height = 0.0f;              ///< metres
    float size = 0.0f;
    uint8_t kind = 0;  ///< 0-3, the structure side it burns on
};

/// One smoke emitter of the fire drawing: its timer and its column of puffs.
struct SmokeEmitter {
    int32_t timer = 0;  ///< emitter e starts at e x 1000 / 13
    std::array<std::array<float, 2>, kSmokePuffs> puffPairs{};
    std::array<float, kSmokePuffs> puffValues{};
};

constexpr int32_t kNationCount = 8;
constexpr int32_t kTerrainTextureSlots = 103;
constexpr int32_t kTreeTextureCount = 26;

/// The battle's textures, one field per kind, that the scene's texture loading fills when the battle screen
/// opens and `Battlefield::releasePictures` destroys; every handle is owned here and null until loaded.
struct ScenePictures {
    std::array<MapTexture*, kTerrainTextureSlots> terrainTextures{};  ///< by terrain slot 0-102
    MapTexture* snowPavedPieceTexture =
        nullptr;  ///< the paved piece of variant 1 under snow (slot 31's twin)
    std::array<MapTexture*, 20> shadeTextures{};  ///< elevation shades 0-19; null for a shade not in use
    std::array<MapTexture*, kNationCount> nationPictures{};  ///< picture 400 + nation, on demand
    std::array<MapTexture*, kNationCount> nationTextures{};  ///< texture 440 + nation (sharper)
    std::array<MapTexture*, 12> figureTextures{};            ///< the soldiers' faces
    MapTexture* outerGroundTexture = nullptr;                ///< the ground beyond the map
    std::array<MapTexture*, 15> weapons{};                   ///< small-arms picture 1900 + index
    MapTexture* rubbleTexture = nullptr;
    MapTexture* weaponTexture = nullptr;  ///< the generic gun's wheels
    MapTexture* wallTexture = nullptr;    ///< stone walls
    MapTexture* hedgeTexture = nullptr;
    MapTexture* bocageTexture = nullptr;
    std::array<MapTexture*, 2> markTextures{};                  ///< craters, scorch marks
    std::array<MapTexture*, 4> pieceTextures{};                 ///< particle cloud pieces
    std::array<MapTexture*, kTreeTextureCount> treeTextures{};  ///< two per tree kind 0-12
    std::array<MapTexture*, 2> smokeTextures{};                 ///< fire smoke
    std::array<MapTexture*, 10> particleTextures{};             ///< particle clouds, at full light
    std::array<MapTexture*, 3> flashTextures{};                 ///< muzzle flashes and bursts, at full light
    std::array<MapTexture*, 18> flameTextures{};                ///< flames, at full light
    MapTexture* currentFlameTexture = nullptr;      ///< one of flameTextures, not owned apart from it
    MapTexture* lineTexture = nullptr;              ///< draped lines
    std::array<MapTexture*, 2> exitZoneTextures{};  ///< only while a side has an exit rule
    MapTexture* horizonTexture = nullptr;
    MapTexture* skyTexture = nullptr;

    /// Destroys every handle held and empties every field.
    void release();
};

/// What the scene keeps with the map between frames: its drawing state, its tables, its pictures and the
/// crew template units it draws. The map builds some of it (block grid, random table, flame layouts) and
/// reads the block view codes; the rest is the scene's alone.
struct SceneState {
    SceneState();
    /// Destroys the crew templates still held.
    ~SceneState();
    SceneState(const SceneState&) = delete;
    SceneState& operator=(const SceneState&) = delete;

    int32_t sceneState = kSceneFull;  ///< a `SceneDrawing`: the plain view is drawn under a dialog
    uint8_t sceneFlag = 0;            ///< a byte the scene reads; its meaning comes with the scene
    float eyeHeight = 1.0f;           ///< the frame's eye point; "camera height" of the map record's fields
    float fieldOfView = 50.0f;        ///< degrees after zoom; "perspective factor" of the map's fields
    float eyeX = 0.0f;                ///< the frame's eye point, metres; "a float kept for the scene"
    float eyeY = 0.0f;                ///< the frame's eye point, metres; "a float kept for the scene"

    std::array<int32_t, 20> shadeOfBand{};  ///< the shade 0-19 of each height band, from the tile heights
    Grid2D coarseBlocks;   ///< byte per 4 x 4 tiles, rounded up: 1 where the frame drew one coarse fan
    Grid2D visibleBlocks;  ///< `BlockView` per 4 x 4 tiles (pyramid level 2); "block view states"
    uint8_t blocksInViewStale = 1;  ///< visibleBlocks must be recomputed; "view tiles need recomputing"
    std::array<std::array<uint8_t, 8>, 8> randomTable{};  ///< each 3..7, filled by the map build

    ScenePictures pictures;
    std::array<Streamable*, kCrewTemplateCount> crewTemplates{};  ///< units by country; null when absent

    uint8_t precipitationMade = 0;  ///< the rain and snow particles exist; "a byte of the rain and snow"
    std::array<SmokeEmitter, kSmokeEmitters> smokeEmitters{};  ///< "flame timings and columns"
    std::array<FlameParticle, kFlameLayouts * kFlamesPerLayout> flameLayouts{};  ///< "flame particles"
    float lineVStart = 0.0f;  ///< the v range of the draped line style; "line style texture range"
    float lineVEnd = 0.0f;
};
