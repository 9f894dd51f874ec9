#include "app/toolkit/BoundingBox.h"

#include "app/toolkit/Drawing3D.h"

namespace {

// Half-extents are the size divided by 1.9, so that the box is a little larger than what it holds.
constexpr float kHalfExtentFactor = 0.5263157894736842f;

}  // namespace

void BoundingBox::set(float x, float y, float z, float width, float depth, float height) {
    centreX = x;
    centreY = y;
    centreZ = z + 0.5f * height;
    halfX = width * kHalfExtentFactor;
    halfY = depth * kHalfExtentFactor;
    halfZ = height * kHalfExtentFactor;
}

bool BoundingBox::isVisible(bool* needsClip) const {
    Drawing3D* drawing = Drawing3D::current();
    const int32_t r =
        drawing != nullptr ? drawing->frustumTest(centreX, centreY, centreZ, halfX, halfY, halfZ) : -1;
    if (needsClip) {
        *needsClip = r <= 0;
    }
    return r >= 0;
}
