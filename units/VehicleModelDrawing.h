#pragma once
#include <cstdint>

#include "units/ModelDrawState.h"

// What a vehicle's draw asks of the models it is drawn with: the units know the models only by number,
// and the scene installs the drawing that holds them. While none is installed no model is drawn.

/// The generic shape a vehicle small on the screen is drawn with, by the label kind it is known under.
enum class GenericVehicleModel : uint8_t { kNone, kTurreted, kHull };

/// The generic shape of a label kind (0-39); none for a kind drawn only in detail or outside 0-39.
GenericVehicleModel genericModelOfLabelKind(int32_t labelKind);

/// Model ids 0-98 name 93 routines: some ids share the routine of a lower one.
inline constexpr int32_t kVehicleModelIds = 99;
/// The routine that draws a model id, numbered as its lowest id; -1 for an id outside 0-98.
int32_t vehicleModelRoutine(int32_t modelId);
/// Whether the routine of the id draws its optional part for the type's optional-part value; only ids 63,
/// 66, 68, 69 and 70 have one.
bool vehicleModelOptionalPart(int32_t modelId, int32_t optionalModelPart);

class VehicleModelDrawing {
public:
    virtual ~VehicleModelDrawing() = default;

    /// The installed drawing, null while none is.
    static VehicleModelDrawing* current();
    /// Installs (or, with null, withdraws) the drawing; not owned.
    static void install(VehicleModelDrawing* drawing);

    /// The model routine of the number in the current frame; it may report a footprint into the state.
    virtual void drawModelRoutine(int32_t routine, ModelDrawState& state, bool clip, bool optionalPart) = 0;
    /// The turreted generic shape, scaled in the current frame to the silhouette (Axis vehicles a little
    /// larger), its barrel as long as the barrel class says.
    virtual void drawGenericTurretedModel(ModelDrawState& state, bool clip, float silhouette, int32_t barrelClass,
                                          bool axis) = 0;
    /// The unscaled hull shape.
    virtual void drawGenericHullModel(ModelDrawState& state, bool clip) = 0;
};
