#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/ModelManifest.h"
#include "models/ModelMesh.h"

// The rules every model description keeps, checked before the build ships it: a mesh that breaks one is
// refused with the rule named, so that the drawing can trust its tables.

/// The rules, in the order they are checked.
enum class ModelRule : uint8_t {
    kTables,           ///< every step finds its data and every table is used up exactly
    kFinite,           ///< no value is infinite or not a number
    kStepValues,       ///< slots 0-16, known translations, optional parts within the steps
    kFanSize,          ///< fans of 2-10 triangles
    kStripSize,        ///< strips of 2-16 triangles
    kFansFirst,        ///< within a group the fans and strips come before the single triangles
    kSlotZeroFirst,    ///< slot 0 bound first, and track strips only in its group
    kGunSteps,         ///< a gun model has no lean, track or footprint
    kStripSide,        ///< left tracks at x < 0, right ones at x > 0
    kStripSign,        ///< +1 on runs along the ground, -1 on runs over the top
    kTexCoordRange,    ///< u and v within 0-1 outside the strips
    kOneTriangleForm,  ///< single triangles all from the tables or all by value
    kFootprint,        ///< the hull's extent rounded to 0.001
    kFootprintCentre,  ///< the footprint's centre within 0.0025 of x = 0
    kStack,            ///< no pop below the call's frame; a vehicle model ends at the call's frame
    kPivotReturn,      ///< each translation to a pivot followed by its way back before the pop
    kMuzzleOnAxis,     ///< a three-component gun pivot's x and z are the muzzle's
    kBarrelSlot,       ///< slot 5 bound after the recoil
    kCulling,          ///< culling off first and on last (none in the quad model)
    kRig,              ///< the rig steps of the row's rig kind, in order
    kLeanRest,         ///< the lean's rest value is 0.0
    kSlots,            ///< the row's groups, stage by stage
    kCounts,           ///< the row's counts of each kind and its strips
    kConstants,        ///< the row's footprint, pivots, muzzle point, scale and recoil
};

/// The rule's name as the checker's messages give it.
const char* modelRuleName(ModelRule rule);

/// The first rule a mesh breaks and where.
struct ModelRuleBreak {
    ModelRule rule;
    std::string detail;
    /// "rule: detail".
    std::string message() const;
};

/// How much of its row a mesh is held to.
enum class ModelCheckScope : uint8_t {
    kFull,     ///< every rule
    kStandIn,  ///< a stand-in until the real mesh comes: every rule but the stage order and the counts; it
               ///< binds the row's slots, each at least once
};

/// Checks a mesh against the row the manifest holds for it; nothing when it keeps every rule. A row that
/// gives its slots as a set holds the mesh to that set and to its number of groups instead of a stage order.
std::optional<ModelRuleBreak> checkModelMesh(const ModelMesh& mesh, const ModelManifestRow& row,
                                             ModelCheckScope scope = ModelCheckScope::kFull);

/// The stages a group may stand in, as the manifest lists them.
enum class ModelStage : uint8_t { kHull, kTurret, kGun, kBarrel };

/// One group of a mesh as its steps draw it.
struct MeshGroup {
    ModelStage stage = ModelStage::kHull;
    ManifestGroup group;
    int32_t fans = 0;     ///< fans and flat fans
    int32_t strips = 0;   ///< track and plain strips
    int32_t singles = 0;  ///< single triangles and quads of any form
};

/// The groups of a mesh in drawing order, each with its stage and slot.
std::vector<MeshGroup> meshGroups(const ModelMesh& mesh);
