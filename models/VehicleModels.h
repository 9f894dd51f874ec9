#pragma once
// The vehicle models the game draws with: what the scene installs for the vehicles' draw.
#include "units/VehicleModelDrawing.h"

/// The models through the current renderer. Until the routines get meshes of their own, each draws the
/// stand-in built from its manifest row, but 18 and 98 the turreted generic shape and 96 the hull shape.
class GameVehicleModels : public VehicleModelDrawing {
public:
    void drawModelRoutine(int32_t routine, ModelDrawState& state, bool clip, bool optionalPart) override;
    void drawGenericTurretedModel(ModelDrawState& state, bool clip, float silhouette, int32_t barrelClass,
                                  bool axis) override;
    void drawGenericHullModel(ModelDrawState& state, bool clip) override;
};

/// The one instance the scene installs.
GameVehicleModels& gameVehicleModels();
