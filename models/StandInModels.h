#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/ModelManifest.h"
#include "models/ModelMesh.h"

// Stand-in meshes for the model routines whose real meshes are not made yet, built from their manifest rows:
// a hull box on the footprint with a band of it for each hull slot, a track run over the ground and one over
// the top on each side in slot 0, a turret block and a barrel from the gun pivot to the muzzle point where
// the rig has them. Rig steps, slots, pivots, muzzle point, recoil and footprint are the row's; the counts of
// each kind are not.

/// A mesh that owns its tables.
struct BuiltModelMesh {
    std::string name;
    std::vector<ModelStep> steps;
    std::vector<float> points, texCoords, quads;
    ModelMesh mesh;  ///< spans over the tables above

    BuiltModelMesh() = default;
    BuiltModelMesh(const BuiltModelMesh&) = delete;
    BuiltModelMesh& operator=(const BuiltModelMesh&) = delete;
};

/// The stand-in of a vehicle model's row.
std::unique_ptr<BuiltModelMesh> buildStandInMesh(const ModelManifestRow& row);

/// The project's model manifest (data/models/manifest.txt, built into the program), read once.
const ModelManifest& projectModelManifest();

/// The stand-in mesh of a vehicle routine, built on first use from the project's row for it; null when the
/// manifest has no row for the routine.
const ModelMesh* standInVehicleMesh(int32_t routine);
