// The vehicle models through the current renderer.

#include "models/VehicleModels.h"

#include "engine/Renderer3D.h"
#include "models/GenericModels.h"
#include "models/ModelDrawing.h"
#include "models/StandInModels.h"
#include "units/Vehicle.h"

void GameVehicleModels::drawModelRoutine(int32_t routine, ModelDrawState& state, bool clip, bool optionalPart) {
    // Until these routines get meshes of their own they draw the generic shapes.
    constexpr int32_t kHullRoutine = 96;
    if (routine == kHullRoutine) {
        drawGenericHullModel(state, clip);
        return;
    }
    if (routine == 18 || routine == 98) {
        const auto* vehicle = dynamic_cast<const Vehicle*>(state.unit);
        const VehicleType* type = vehicle != nullptr ? vehicle->type() : nullptr;
        if (type != nullptr) {
            drawGenericTurretedModel(state, clip, type->silhouette, type->barrelClass, vehicle->sideByte == 1);
        }
        return;
    }
    // Null for a routine outside 0 to 98 or without a manifest row, which draws nothing. The first
    // draw of a routine also builds its mesh, so it costs more than later ones.
    if (const ModelMesh* mesh = standInVehicleMesh(routine)) {
        drawModel(*mesh, state, clip, optionalPart);
    }
}

void GameVehicleModels::drawGenericTurretedModel(ModelDrawState& state, bool clip, float silhouette,
                                                 int32_t barrelClass, bool axis) {
    // Looked up on each call, so nothing is kept between draws; without a current renderer the
    // call does nothing.
    Renderer3D* renderer = Renderer3D::instance();
    if (renderer == nullptr) {
        return;
    }
    UnitFirer firer{state.unit};
    drawGenericTurretedMesh(*renderer, state, silhouette, barrelClass, axis, clip, firer);
}

void GameVehicleModels::drawGenericHullModel(ModelDrawState& state, bool clip) {
    drawModel(genericHullMesh(), state, clip, false);
}

GameVehicleModels& gameVehicleModels() {
    // Made on the first call and shared by all callers.
    static GameVehicleModels models;
    return models;
}
