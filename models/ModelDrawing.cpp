// The game's draw of a model through the current renderer.
#include "models/ModelDrawing.h"

#include "engine/Renderer3D.h"
#include "units/Unit.h"

// A null unit drops only the flash; the mesh's remaining steps still draw.
void UnitFirer::muzzleFlash(float scale, float x, float y, float z) const {
    if (unit != nullptr) {
        unit->drawMuzzleFlash(scale, x, y, z);
    }
}

void UnitFirer::recoil(float length) const {
    if (unit != nullptr) {
        unit->applyRecoil(length);
    }
}

UnitFirer modelFirer(const ModelMesh& mesh, const ModelDrawState& state) {
    // A null pointer may pass through here, since both firer methods test it before use.
    return UnitFirer{mesh.form == ModelForm::kGun ? state.gunTeam : state.unit};
}

void drawModel(const ModelMesh& mesh, ModelDrawState& state, bool clip, bool optionalPart) {
    Renderer3D* renderer = Renderer3D::instance();
    // Leaving here also keeps the state's footprint as it was, because only the step walk writes
    // it.
    if (renderer == nullptr) {
        return;
    }
    // Named because drawModelMesh takes the firer by non-const reference, which a temporary cannot
    // bind to.
    UnitFirer firer = modelFirer(mesh, state);
    drawModelMesh(*renderer, mesh, state, clip, optionalPart, firer);
}
