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
