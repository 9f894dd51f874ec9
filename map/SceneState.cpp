/*
 * Destroys the scene's textures and crew templates and sets up its smoke timers.
 * ScenePictures::release gathers the arrays and the single handles into two loops, so a texture
 * field added to the struct must be added there too. Pictures and crew templates end separately:
 * the SceneState destructor handles just the templates, so release must run before the state goes.
 */
#include "map/SceneState.h"

#include <span>

namespace {

void releaseAll(std::span<MapTexture*> handles) {
    for (MapTexture*& handle : handles) {
        disposeAndClear(handle);
    }
}

}  // namespace

void ScenePictures::release() {
    currentFlameTexture = nullptr;  // one of the flame textures, destroyed with them
    for (std::span<MapTexture*> table :
         {std::span<MapTexture*>(terrainTextures), std::span<MapTexture*>(shadeTextures),
          std::span<MapTexture*>(nationPictures), std::span<MapTexture*>(nationTextures),
          std::span<MapTexture*>(figureTextures), std::span<MapTexture*>(weapons),
          std::span<MapTexture*>(markTextures), std::span<MapTexture*>(pieceTextures),
          std::span<MapTexture*>(treeTextures), std::span<MapTexture*>(smokeTextures),
          std::span<MapTexture*>(particleTextures), std::span<MapTexture*>(flashTextures),
          std::span<MapTexture*>(flameTextures), std::span<MapTexture*>(exitZoneTextures)}) {
        releaseAll(table);
    }
    for (MapTexture** one :
         {&snowPavedPieceTexture, &outerGroundTexture, &rubbleTexture, &weaponTexture, &wallTexture,
          &hedgeTexture, &bocageTexture, &lineTexture, &horizonTexture, &skyTexture}) {
        disposeAndClear(*one);
    }
}

SceneState::SceneState() {
    for (int32_t e = 0; e < kSmokeEmitters; ++e) {
        // Spreads the emitters over one cycle of 1000 by integer division: emitter 1 starts at 76,
        // emitter 12 at 923.
        smokeEmitters[static_cast<size_t>(e)].timer = e * 1000 / kSmokeEmitters;
    }
}

SceneState::~SceneState() {
    for (Streamable*& crew : crewTemplates) {
        disposeAndClear(crew);
    }
}
