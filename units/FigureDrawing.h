#pragma once
#include <cstdint>

class InfantryUnit;

/// How an infantry unit's soldier figures are drawn: the scene implements it and installs it with itself,
/// so the units draw their men without knowing the scene; while none is installed nothing is drawn.
class FigureDrawing {
public:
    virtual ~FigureDrawing() = default;

    /// The installed drawing, null while there is none.
    static FigureDrawing* current();
    /// Installs (or, with null, withdraws) the drawing; not owned.
    static void install(FigureDrawing* drawing);

    /// The unit's men, its served gun or mortar, in the model frame the unit pass placed; clip tells whether
    /// they may cross the view's edges, size is one figure unit on the screen in pixels.
    virtual void drawInfantry(InfantryUnit& unit, bool clip, float size) = 0;
    /// One rider of a vehicle: a figure of the country's crew of a kind (0-9), its face picture (0-11), at
    /// its place and heading in the vehicle's model frame with its head turned by lookAngle (degrees).
    virtual void drawCrewFigure(int32_t kind, int32_t country, int32_t face, float x, float y, float z,
                                float heading, float lookAngle, bool clip, float size) = 0;
};
