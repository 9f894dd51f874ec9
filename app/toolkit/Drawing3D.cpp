#include "app/toolkit/Drawing3D.h"

namespace {

Drawing3D* installedDrawing = nullptr;

}  // namespace

Drawing3D* Drawing3D::current() {
    return installedDrawing;
}

void Drawing3D::install(Drawing3D* drawing) {
    installedDrawing = drawing;
}

void Drawing3D::drawStrip(bool clip, int32_t triangles, const float* points) {
    for (int32_t k = 0; k < triangles; ++k) {
        // Every other triangle of a strip runs backward: its first two corners swap to keep the winding.
        const int32_t first = k % 2 == 0 ? k : k + 1;
        const int32_t second = k % 2 == 0 ? k + 1 : k;
        float p[9];
        for (int32_t c = 0; c < 3; ++c) {
            p[c] = points[3 * first + c];
            p[3 + c] = points[3 * second + c];
            p[6 + c] = points[3 * (k + 2) + c];
        }
        drawFan(clip, 1, p);
    }
}
