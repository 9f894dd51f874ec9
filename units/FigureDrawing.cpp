/*
 * Holds the single drawing that is current, starting out as null.
 */
#include "units/FigureDrawing.h"

namespace {

FigureDrawing* installed = nullptr;

}  // namespace

FigureDrawing* FigureDrawing::current() {
    return installed;
}

void FigureDrawing::install(FigureDrawing* drawing) {
    installed = drawing;
}
