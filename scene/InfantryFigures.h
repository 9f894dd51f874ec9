#pragma once
#include <cstdint>

#include "units/FigureDrawing.h"

class Battlefield;
class InfantryUnit;
class Renderer3D;

// The soldier figures: an infantry unit's one to three men at seven levels of detail, the small arms
// in their hands, the flamethrower's tanks, the mortar or gun a team serves, and the crew templates posed
// as hatch crews and riders. Each draws in the renderer's current frame: x to the man's right, y forward,
// z up, in figure units.

/// What the unit's drawing hands its figures; one for the program, as one figure is drawn at a time.
struct FigureDrawState {
    int32_t uniformCountry = 0;  ///< whose headgear, boots and flat colours the figure shows (0-18)
    int32_t uniformSet = 0;      ///< 0 the unit's own country's uniform textures, 1 its nationality's first's
    int32_t faceIndex = 0;       ///< 0-11: face picture 5100 + index
    uint8_t drawingUnitMen = 1;  ///< 0 while a crew template is drawn (the caller sets the face)
    uint8_t hideLegs = 0;        ///< the figure ends after its arms and weapon
    uint8_t torsoOnly = 0;       ///< the figure ends after its torso and head
    uint8_t holdsCrewWeapon = 0; ///< the figure holds the crew's machine pistol, whatever its unit carries
};

FigureDrawState& figureDrawState();

/// The level of detail (0 finest .. 6) for a figure unit of `size` pixels on the screen.
int32_t figureLevelFor(float size);

/// Moves the frame to man 0-2's place in the unit's formation (higher men take man 2's).
void placeSquadFigure(Renderer3D& renderer, int32_t man, bool riding, bool thirdMemberShown);

/// The infantry unit's draw: its men at the level its size gives, then a served gun or mortar.
void drawInfantryUnit(InfantryUnit& unit, bool clip, float size);
/// One man at a level of detail (0-6).
void drawFigure(InfantryUnit& unit, int32_t level, int32_t man, bool clip);

/// The weapon in man's right hand, then pops the two arm frames the figure pushed.
void drawCarriedWeapon(InfantryUnit& unit, int32_t man, bool clip);
void drawFlamethrowerTanks(InfantryUnit& unit, bool clip);
/// The team's gun or mortar at the unit's origin.
void drawServedWeapon(InfantryUnit& unit);
/// The mortar, sized by the weapon's first shell weight as the viewer knows it.
void drawMortar(InfantryUnit& unit, float shellWeight);
/// The gun a team serves; drawn by the gun drawing to come, nothing yet.
void drawGun(InfantryUnit& unit);

/// Poses a crew template's man 0 and the figure flags as a rider of a kind (0-9; others as 0).
void poseAsRider(InfantryUnit& crew, int32_t kind, float lookAngle);
/// One crew figure of a country's template in the vehicle's model frame; nothing without a template.
void drawCrewFigure(Battlefield& map, int32_t kind, int32_t country, float x, float y, float z, float heading,
                    float lookAngle, bool clip, float size);

/// The scene's figure drawing, installed with the scene; it reads the third squad member option of the
/// frame being drawn.
class SceneFigureDrawing final : public FigureDrawing {
public:
    SceneFigureDrawing();
    ~SceneFigureDrawing() override;
    SceneFigureDrawing(const SceneFigureDrawing&) = delete;
    SceneFigureDrawing& operator=(const SceneFigureDrawing&) = delete;

    void drawInfantry(InfantryUnit& unit, bool clip, float size) override;
    void drawCrewFigure(int32_t kind, int32_t country, int32_t face, float x, float y, float z, float heading,
                        float lookAngle, bool clip, float size) override;
};

/// What the figures submitted to the renderer since the last reset: the counts the level tables promise.
struct FigureSubmissions {
    int32_t triangles = 0;
    int32_t fans = 0;
    int32_t strips = 0;
    int32_t singles = 0;  ///< triangles and quadrilaterals
    void reset() { *this = FigureSubmissions{}; }
};
FigureSubmissions& figureSubmissions();

/// Whether squads show their third man (the player's option; on unless the frame says otherwise).
void setThirdSquadMemberShown(bool shown);
bool thirdSquadMemberShown();
