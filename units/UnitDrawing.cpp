// The root bodies of the unit operations: drawing.

#include "units/Unit.h"

#include "app/toolkit/Drawing3D.h"

void Unit::drawCommandLinks() {}


// Gives 0, 1 and 2 for every figure; a caller may pass null for a value it doesn't need.
void Unit::figureAnimation(int32_t figure, int32_t* variant, int32_t* duration, int32_t* third) {
    (void)figure;
    if (variant != nullptr) {
        *variant = 0;
    }
    if (duration != nullptr) {
        *duration = 1;
    }
    if (third != nullptr) {
        *third = 2;
    }
}

void Unit::drawScale(float& scale, float distance, float exponent, float factor) {
    (void)distance, (void)exponent, (void)factor;
    constexpr float kFigureScale = 28.867f;
    // The caller's scale changes even when no drawing is current: 2 comes back as about 57.7.
    scale *= kFigureScale;
    if (Drawing3D* drawing = Drawing3D::current()) {
        drawing->scale(scale, scale, scale);
    }
}
