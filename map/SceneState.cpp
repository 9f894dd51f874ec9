#include "map/SceneState.h"

SceneState::SceneState() {
    for (int32_t e = 0; e < kSmokeEmitters; ++e) {
        smokeEmitters[static_cast<size_t>(e)].timer = e * 1000 / kSmokeEmitters;
    }
}

SceneState::~SceneState() {
    for (Streamable*& crew : crewTemplates) {
        disposeAndClear(crew);
    }
}
