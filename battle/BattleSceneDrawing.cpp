/*
 * Keeps the one scene pointer that the setter replaces and the getter returns.
 */
#include "battle/BattleSceneDrawing.h"

namespace {

BattleSceneDrawing* installed = nullptr;

}  // namespace

BattleSceneDrawing* battleSceneDrawing() {
    return installed;
}

void setBattleSceneDrawing(BattleSceneDrawing* scene) {
    installed = scene;
}
