#pragma once
#include <cstdint>
#include <span>

// The constant description of a 3-D model of a vehicle or a gun: its geometry tables, the ordered list of
// steps that draws it and the constants of its rig. Model units: x across (the left track at negative x),
// y forward, z up, the ground at z = 0; angles in degrees.

/// What one drawing step does. A part group is a bind and the drawing steps after it, up to the next bind,
/// colour or rig step.
enum class ModelStepKind : uint8_t {
    kBeginModel,       ///< back-face culling off; the footprint, when the model has one, reported
    kBindTexture,      ///< `value`: the slot 0-16 bound; opens a part group
    kColour,           ///< the next colour (r, g, b) with texturing off; opens an untextured group
    kFan,              ///< textured fan of `value` triangles: the next value + 2 points and pairs
    kTrackStrip,       ///< textured strip of `value` triangles whose v runs with its side's track offset
    kStrip,            ///< textured strip of `value` triangles drawn as stored (a gun's wheel band)
    kTableTriangle,    ///< textured triangle: the next 3 points and pairs
    kTriangle,         ///< textured triangle by value: the next 15 values x, y, z, u, v of each corner
    kTrackTriangle,    ///< as `kTriangle`, each v being the side's track offset plus the stored value
    kFlatFan,          ///< untextured fan of `value` triangles in the current colour: the next flat points
    kFlatTriangle,     ///< untextured triangle: the next 3 flat points
    kQuad,             ///< textured quad by value: the next 20 values
    kOptionalPart,     ///< the next `value` steps are drawn only with the optional-part flag
    kPushMatrix,       ///< a copy of the current frame becomes current
    kPopMatrix,        ///< the frame below becomes current again
    kTranslate,        ///< `value`: a `ModelTranslation` (a pivot, or its way back)
    kTraverse,         ///< turn about z by the turret's traverse
    kCounterTraverse,  ///< turn about z by minus the traverse (a gun's fixed base stays put on the map)
    kLean,             ///< turn about y by the turret's lean, left out at the mesh's rest value
    kElevate,          ///< turn about x by the gun's elevation
    kMuzzleFlash,      ///< the firing unit's flash at the muzzle point
    kRecoil,           ///< the firing unit's recoil over the recoil length
    kEndModel,         ///< back-face culling on
};

/// The two tracks: left at negative x, right at positive x.
enum class TrackSide : uint8_t { kLeft, kRight };

/// Which translation a `kTranslate` step makes: to a pivot, or back from it by its exact negation.
enum class ModelTranslation : uint8_t { kToTurretPivot, kFromTurretPivot, kToGunPivot, kFromGunPivot };

/// The components a pivot gives; the renderer's call of those axes alone is used, the others being 0.
enum class PivotForm : uint8_t { kXYZ, kXY, kYZ, kY };

/// One step of a model's drawing.
struct ModelStep {
    ModelStepKind kind;
    /// The slot, the triangle count, the number of steps covered or the `ModelTranslation`, by kind.
    uint8_t value = 0;
    /// The track of a `kTrackStrip` or `kTrackTriangle`.
    TrackSide side = TrackSide::kLeft;
    /// A track strip's sign: +1 on runs along the ground, -1 on runs over the top.
    int8_t sign = 0;
};

/// A model drawn in a vehicle's frame, or in a served gun's.
enum class ModelForm : uint8_t {
    kVehicle,  ///< flash and recoil on the vehicle, footprint reported, tracks scroll
    kGun,      ///< flash and recoil on the gun team; no lean, track or footprint
};

/// A point about which a rig turns.
struct ModelPivot {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    PivotForm form = PivotForm::kXYZ;
};

/// The rectangle the hull covers on the ground, in model units.
struct ModelFootprint {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

/// One model: constant data compiled into the program; nothing draws into it. The drawing steps consume
/// the tables in drawing order, each with a running position of its own.
struct ModelMesh {
    const char* name = "";
    ModelForm form = ModelForm::kVehicle;
    std::span<const ModelStep> steps;
    /// x, y, z of every fan, strip and table triangle, back to back in drawing order.
    std::span<const float> points;
    /// u, v of the same points in the same order.
    std::span<const float> texCoords;
    /// 15 values a triangle by value (x, y, z, u, v of each corner).
    std::span<const float> triangles;
    /// 15 values a track triangle, each v the constant added to its side's offset.
    std::span<const float> trackTriangles;
    /// 20 values a quad.
    std::span<const float> quads;
    /// x, y, z of the untextured fans and triangles.
    std::span<const float> flatPoints;
    /// r, g, b (0-1) of each colour step.
    std::span<const float> colours;
    /// Reported by `kBeginModel` unless `reportsFootprint` is false (the vehicle then casts no shadow).
    ModelFootprint footprint;
    bool reportsFootprint = true;
    /// The lean at which the lean rotation is left out.
    float leanRest = 0.0f;
    ModelPivot turretPivot;
    ModelPivot gunPivot;
    /// Where the flash bursts, in the elevated but not yet recoiled frame.
    float muzzleX = 0.0f;
    float muzzleY = 0.0f;
    float muzzleZ = 0.0f;
    float muzzleScale = 1.0f;
    /// How far the barrel runs back at full recoil (negative: toward -y).
    float recoilLength = -0.012f;
};

/// Step builders, so that a step list reads as the model's drawing.
namespace model_steps {
constexpr ModelStep bind(int slot) {
    return {ModelStepKind::kBindTexture, static_cast<uint8_t>(slot)};
}
constexpr ModelStep fan(int triangles) {
    return {ModelStepKind::kFan, static_cast<uint8_t>(triangles)};
}
constexpr ModelStep trackStrip(int triangles, TrackSide side, int sign) {
    return {ModelStepKind::kTrackStrip, static_cast<uint8_t>(triangles), side, static_cast<int8_t>(sign)};
}
constexpr ModelStep translate(ModelTranslation t) {
    return {ModelStepKind::kTranslate, static_cast<uint8_t>(t)};
}
constexpr ModelStep step(ModelStepKind kind, int value = 0) {
    return {kind, static_cast<uint8_t>(value)};
}
}  // namespace model_steps

/// The longest strip a mesh may hold: its shifted pairs are copied onto the stack for each draw.
inline constexpr int32_t kMaxStripTriangles = 16;
/// Fans hold 2 to 10 triangles.
inline constexpr int32_t kMinFanTriangles = 2;
inline constexpr int32_t kMaxFanTriangles = 10;
inline constexpr int32_t kMinStripTriangles = 2;
