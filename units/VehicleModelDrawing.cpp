// The label kinds' generic shapes and the model ids' routines.

#include "units/VehicleModelDrawing.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Fixed tables turn a label kind into a generic shape and a model id into a routine number and an
// optional-part answer. Apart from them the code keeps one shared pointer to the drawing, which
// install replaces and current hands out, so callers must allow for null.
VehicleModelDrawing* gInstalled = nullptr;

constexpr auto T = GenericVehicleModel::kTurreted;
constexpr auto H = GenericVehicleModel::kHull;
constexpr auto N = GenericVehicleModel::kNone;

// Jeeps, carriers, assault boats and kind 39 (a type known by its own name) are always drawn in detail.
constexpr std::array<GenericVehicleModel, 40> kGenericByLabelKind = {
    T, T, T, T, T, T, H, T, H, H,  // 0-9: German
    N, T, T, T, T, T, T, H, T, H,  // 10-19: American
    H, N, N,                       // 20-22
    T, T, T, T, T, T, T, T,        // 23-30: British
    H, H, H, T, N, H, N, N, N,     // 31-39
};

}  // namespace

GenericVehicleModel genericModelOfLabelKind(int32_t labelKind) {
    // The unsigned cast makes a negative kind huge, so one comparison rejects both ends.
    return static_cast<uint32_t>(labelKind) < kGenericByLabelKind.size()
               ? kGenericByLabelKind[static_cast<size_t>(labelKind)]
               : N;
}

int32_t vehicleModelRoutine(int32_t modelId) {
    if (static_cast<uint32_t>(modelId) >= static_cast<uint32_t>(kVehicleModelIds)) {
        return -1;
    }
    // Ids 32 and 33 both draw with routine 31; an id not listed is its own routine.
    switch (modelId) {
        case 5:
            return 4;
        case 32:
        case 33:
            return 31;
        case 69:
            return 68;
        case 95:
            return 94;
        case 97:
            return 96;
        default:
            return modelId;
    }
}

bool vehicleModelOptionalPart(int32_t modelId, int32_t optionalModelPart) {
    switch (modelId) {
        case 63:
            // Id 63 needs exactly 1, while the others accept any value but 0.
            return optionalModelPart == 1;
        case 66:
        case 68:
        case 69:
        case 70:
            return optionalModelPart != 0;
        default:
            return false;
    }
}

VehicleModelDrawing* VehicleModelDrawing::current() {
    return gInstalled;
}

void VehicleModelDrawing::install(VehicleModelDrawing* drawing) {
    gInstalled = drawing;
}
