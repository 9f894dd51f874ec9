#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "models/ModelMesh.h"
#include "units/ModelDrawState.h"

class Unit;

// One drawing procedure for every model: the steps of a `ModelMesh` walked in order against a target that
// offers the renderer's calls (the engine's `Renderer3D` in the game, a call recorder in the tests), so that
// both see the same calls with the same values.

/// The running positions in a mesh's tables while its steps are walked.
struct ModelCursor {
    size_t point = 0;     ///< points (and pairs) taken
    size_t triangle = 0;  ///< triangles by value taken
    size_t trackTriangle = 0;
    size_t quad = 0;
    size_t flatPoint = 0;
    size_t colour = 0;

    /// Moves past what a drawing step takes of the tables.
    void pass(const ModelStep& step) {
        switch (step.kind) {
            case ModelStepKind::kFan:
            case ModelStepKind::kTrackStrip:
            case ModelStepKind::kStrip:
                point += static_cast<size_t>(step.value) + 2;
                break;
            case ModelStepKind::kTableTriangle:
                point += 3;
                break;
            case ModelStepKind::kTriangle:
                ++triangle;
                break;
            case ModelStepKind::kTrackTriangle:
                ++trackTriangle;
                break;
            case ModelStepKind::kQuad:
                ++quad;
                break;
            case ModelStepKind::kFlatFan:
                flatPoint += static_cast<size_t>(step.value) + 2;
                break;
            case ModelStepKind::kFlatTriangle:
                flatPoint += 3;
                break;
            case ModelStepKind::kColour:
                ++colour;
                break;
            default:
                break;
        }
    }
};

/// The flash and recoil of a real unit: the unit's own operations, nothing without a unit.
struct UnitFirer {
    Unit* unit = nullptr;  ///< not owned
    void muzzleFlash(float scale, float x, float y, float z) const;
    void recoil(float length) const;
};

namespace model_drawing {

inline float trackOffset(const ModelDrawState& state, TrackSide side) {
    return side == TrackSide::kLeft ? state.leftTrackOffset : state.rightTrackOffset;
}

/// A track strip's pairs with each v moved by the offset: in a copy, so that the mesh keeps its values.
template <class Target>
void drawTrackStrip(Target& target, bool clip, const ModelStep& step, const float* points, const float* pairs,
                    float offset) {
    constexpr size_t kMaxPairs = kMaxStripTriangles + 2;
    const size_t count = static_cast<size_t>(step.value) + 2;
    if (count > kMaxPairs) {
        assert(!"a strip longer than the checker allows");
        return;
    }
    std::array<float, 2 * kMaxPairs> shifted;
    for (size_t i = 0; i < count; ++i) {
        const float v = pairs[2 * i + 1];
        shifted[2 * i] = pairs[2 * i];
        shifted[2 * i + 1] = step.sign > 0 ? v + offset : v - offset;
    }
    target.drawTexturedStrip(clip, step.value, points, shifted.data());
}

/// A track triangle: its v values are the side's offset plus the stored constants.
template <class Target>
void drawTrackTriangle(Target& target, const float* t, float offset) {
    target.drawTexturedTriangle(t[0], t[1], t[2], t[3], offset + t[4], t[5], t[6], t[7], t[8], offset + t[9],
                                t[10], t[11], t[12], t[13], offset + t[14]);
}

template <class Target>
void translate(Target& target, const ModelPivot& pivot, float sense) {
    const float x = sense * pivot.x, y = sense * pivot.y, z = sense * pivot.z;
    switch (pivot.form) {
        case PivotForm::kXYZ:
            target.translate(x, y, z);
            break;
        case PivotForm::kXY:
            target.translateXY(x, y);
            break;
        case PivotForm::kYZ:
            target.translateYZ(y, z);
            break;
        case PivotForm::kY:
            target.translateY(y);
            break;
    }
}

template <class Target>
void translateStep(Target& target, const ModelMesh& mesh, ModelTranslation which) {
    switch (which) {
        case ModelTranslation::kToTurretPivot:
            translate(target, mesh.turretPivot, 1.0f);
            break;
        case ModelTranslation::kFromTurretPivot:
            translate(target, mesh.turretPivot, -1.0f);
            break;
        case ModelTranslation::kToGunPivot:
            translate(target, mesh.gunPivot, 1.0f);
            break;
        case ModelTranslation::kFromGunPivot:
            translate(target, mesh.gunPivot, -1.0f);
            break;
    }
}

template <class Target>
void bindSlot(Target& target, const ModelDrawState& state, int slot) {
    if (state.partTextures != nullptr && slot < kPartTextureSlots) {
        target.setTextureHandle((*state.partTextures)[static_cast<size_t>(slot)]);
    }
}

/// Draws one drawing step with the data at the cursor.
template <class Target>
void drawPrimitive(Target& target, const ModelMesh& mesh, const ModelDrawState& state, bool clip,
                   const ModelStep& step, const ModelCursor& at) {
    const float* points = mesh.points.data() + 3 * at.point;
    const float* pairs = mesh.texCoords.data() + 2 * at.point;
    switch (step.kind) {
        case ModelStepKind::kFan:
            target.drawTexturedFan(clip, step.value, points, pairs);
            break;
        case ModelStepKind::kTrackStrip:
            drawTrackStrip(target, clip, step, points, pairs, trackOffset(state, step.side));
            break;
        case ModelStepKind::kStrip:
            target.drawTexturedStrip(clip, step.value, points, pairs);
            break;
        case ModelStepKind::kTableTriangle:
            target.drawTexturedTriangleFromArrays(points, pairs);
            break;
        case ModelStepKind::kTriangle: {
            const float* t = mesh.triangles.data() + 15 * at.triangle;
            target.drawTexturedTriangle(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
                                        t[11], t[12], t[13], t[14]);
            break;
        }
        case ModelStepKind::kTrackTriangle:
            drawTrackTriangle(target, mesh.trackTriangles.data() + 15 * at.trackTriangle,
                              trackOffset(state, step.side));
            break;
        case ModelStepKind::kQuad: {
            const float* q = mesh.quads.data() + 20 * at.quad;
            target.drawTexturedQuad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10], q[11],
                                    q[12], q[13], q[14], q[15], q[16], q[17], q[18], q[19]);
            break;
        }
        case ModelStepKind::kFlatFan:
            target.drawFan(clip, step.value, mesh.flatPoints.data() + 3 * at.flatPoint);
            break;
        case ModelStepKind::kFlatTriangle: {
            const float* p = mesh.flatPoints.data() + 3 * at.flatPoint;
            target.drawTriangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
            break;
        }
        case ModelStepKind::kColour: {
            const float* c = mesh.colours.data() + 3 * at.colour;
            target.setColour(c[0], c[1], c[2]);
            break;
        }
        default:
            break;
    }
}

}  // namespace model_drawing

/// Draws the model in the target's current frame from the draw state: `clip` goes to every fan and strip
/// (clear, the whole model is in view and the renderer may batch them), `optionalPart` draws the steps an
/// optional part covers, and the firer shows the flash and the recoil (the vehicle, or the gun team, of the
/// state). A vehicle model leaves the matrix stack as it found it and back-face culling on.
template <class Target, class Firer>
void drawModelMesh(Target& target, const ModelMesh& mesh, ModelDrawState& state, bool clip, bool optionalPart,
                   Firer& firer) {
    using model_drawing::drawPrimitive;
    ModelCursor at;
    size_t skipUntil = 0;  // steps before this index belong to an optional part left out
    for (size_t i = 0; i < mesh.steps.size(); ++i) {
        const ModelStep& step = mesh.steps[i];
        if (i < skipUntil) {
            at.pass(step);
            continue;
        }
        switch (step.kind) {
            case ModelStepKind::kBeginModel:
                target.cullBackFaces = false;
                if (mesh.reportsFootprint) {
                    state.footprintMinX = mesh.footprint.minX;
                    state.footprintMinY = mesh.footprint.minY;
                    state.footprintMaxX = mesh.footprint.maxX;
                    state.footprintMaxY = mesh.footprint.maxY;
                }
                break;
            case ModelStepKind::kEndModel:
                target.cullBackFaces = true;
                break;
            case ModelStepKind::kBindTexture:
                model_drawing::bindSlot(target, state, step.value);
                break;
            case ModelStepKind::kOptionalPart:
                if (!optionalPart) {
                    skipUntil = i + 1 + step.value;
                }
                break;
            case ModelStepKind::kPushMatrix:
                target.pushMatrix();
                break;
            case ModelStepKind::kPopMatrix:
                target.popMatrix();
                break;
            case ModelStepKind::kTranslate:
                model_drawing::translateStep(target, mesh, static_cast<ModelTranslation>(step.value));
                break;
            case ModelStepKind::kTraverse:
                target.rotateZ(state.turretTraverse);
                break;
            case ModelStepKind::kCounterTraverse:
                target.rotateZ(-state.turretTraverse);
                break;
            case ModelStepKind::kLean:
                // Compared as floats: -0.0 equals the rest value and turns nothing, a NaN differs and turns.
                if (state.turretLean != mesh.leanRest) {
                    target.rotateY(state.turretLean);
                }
                break;
            case ModelStepKind::kElevate:
                target.rotateX(state.gunElevation);
                break;
            case ModelStepKind::kMuzzleFlash:
                firer.muzzleFlash(mesh.muzzleScale, mesh.muzzleX, mesh.muzzleY, mesh.muzzleZ);
                break;
            case ModelStepKind::kRecoil:
                firer.recoil(mesh.recoilLength);
                break;
            default:
                drawPrimitive(target, mesh, state, clip, step, at);
                at.pass(step);
                break;
        }
    }
}

/// The unit whose flash and recoil a model shows: the vehicle of the state, or for a gun model its gun team.
UnitFirer modelFirer(const ModelMesh& mesh, const ModelDrawState& state);

/// The game's draw of a model: through the current renderer, the flash and recoil on the state's vehicle
/// (or, for a gun model, its gun team). Nothing while no renderer exists.
void drawModel(const ModelMesh& mesh, ModelDrawState& state, bool clip, bool optionalPart);
