#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/ModelMesh.h"

// What each model routine must be: one row per routine in data/models/manifest.txt, the text that
// `checkModelMesh` holds a mesh to.

/// The gun blocks a model may have, by their rig steps in order.
enum class ModelRigKind : uint8_t {
    kFixed,          ///< no gun block
    kTurret,         ///< push, traverse, lean, turret groups, pop
    kTurretOnPivot,  ///< push, to turret pivot, traverse, back, turret groups, pop
    kOnePivot,       ///< push, to gun pivot, traverse, elevate, back, gun groups, flash, recoil, barrel, pop
    kFull,         ///< push, traverse, lean, turret, gun pivot pair about the elevation, gun, flash, recoil,
                   ///< barrel, pop
    kFullNoFlash,  ///< the full rig less the flash
    kTurretPivot,  ///< the full rig with the traverse about a turret pivot of its own
    kPivotTwice,   ///< traverse and lean about the pivot, then the elevation about it again
    kFullSecondFrame,  ///< the full rig with a second frame pushed for the gun, flash and recoil at once
    kQuads,            ///< groups of quads, then push, traverse, flash, pop; no culling steps
    kGun,              ///< a served gun's own rig: base, carriage, gun block
};

/// The one form a model's single triangles take.
enum class TriangleForm : uint8_t { kNone, kTable, kValue };

/// One group of a stage as the row lists it.
struct ManifestGroup {
    static constexpr int32_t kColour = -1;
    int32_t slot = 0;       ///< 0-16, or `kColour`
    bool bound = true;      ///< false: drawn under the slot bound last, without a bind of its own
    bool optional = false;  ///< covered by the optional part
    bool operator==(const ManifestGroup&) const = default;
};

/// A track strip as the row lists it.
struct ManifestStrip {
    TrackSide side = TrackSide::kLeft;
    int32_t sign = 1;
    int32_t triangles = 0;
    bool operator==(const ManifestStrip&) const = default;
};

/// What a model must be.
struct ModelManifestRow {
    std::vector<int32_t> ids;
    std::string routine;
    int32_t line = 0;  ///< where the row starts, for messages
    ModelForm form = ModelForm::kVehicle;
    ModelRigKind rig = ModelRigKind::kFixed;
    TriangleForm triangles = TriangleForm::kNone;
    /// The groups in binding order: before the gun block, inside it before the gun pivot, after the
    /// elevation before the flash (or the recoil), after the recoil. A gun model lists base and carriage
    /// as its hull.
    std::vector<ManifestGroup> hull, turret, gun, barrel;
    /// Whether the row lists its groups stage by stage; a row that does not gives only the set of slots its
    /// groups bind and how many groups there are.
    bool staged = false;
    std::vector<int32_t> slotSet;  ///< an unstaged row's slots, ascending
    int32_t groupCount = 0;        ///< an unstaged row's part groups
    int32_t optionalSlot = -1;     ///< an unstaged row's optional group's slot, -1 for none
    std::vector<ManifestStrip> strips;  ///< `kTrackStrip` steps in drawing order
    /// How many track strips an unstaged row draws; a staged row counts its `strips`.
    int32_t stripCount = 0;
    int32_t fans = 0;
    int32_t plainStrips = 0;  ///< `kStrip` steps (a gun's wheel bands)
    int32_t tableTriangles = 0;
    int32_t valueTriangles = 0;
    int32_t trackTriangles = 0;
    int32_t quads = 0;
    int32_t flatFans = 0;
    int32_t flatTriangles = 0;
    std::optional<ModelFootprint> footprint;  ///< none: the model reports none
    std::optional<ModelPivot> turretPivot;
    std::optional<ModelPivot> gunPivot;
    bool hasMuzzle = false;
    float muzzle[3] = {0.0f, 0.0f, 0.0f};
    /// The one model whose muzzle lies off its three-component pivot's x and z.
    bool muzzleOffAxis = false;
    /// The models whose footprint's centre lies farther off x = 0 than a hull built on the centre line.
    bool footprintOffCentre = false;
    float muzzleScale = 1.0f;
    std::optional<float> recoilLength;
    float leanRest = 0.0f;
};

/// The slots a row's groups bind, ascending, each once.
std::vector<int32_t> rowSlots(const ModelManifestRow& row);
/// The track strips a row draws.
int32_t rowStripCount(const ModelManifestRow& row);

/// The rows of a manifest text, or the first fault found ("line N: ...").
struct ModelManifest {
    std::vector<ModelManifestRow> rows;
    std::string error;

    /// The row of a model id of that form; null when none.
    const ModelManifestRow* find(ModelForm form, int32_t id) const;
};

/// Reads a manifest text: a row opens with "model IDS ROUTINE" (or "gun IDS ROUTINE"), its fields follow
/// on indented lines, one "NAME VALUES" each; "#" starts a comment.
ModelManifest parseModelManifest(std::string_view text);

/// The name the manifest gives a rig kind.
const char* rigKindName(ModelRigKind kind);
