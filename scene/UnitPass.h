#pragma once
#include <cstdint>

#include "battle/SceneOptions.h"
#include "scene/FrameInput.h"

class Battle;
class Battlefield;
class Renderer3D;
class Unit;

/// How much larger than life the frame draws units: the enlarge factor and the size exponents of infantry
/// (and remembered contacts) and of vehicles, from the Scale option and the viewpoint level.
struct UnitSizeFactors {
    float enlarge = 1.0f;
    float infantryExponent = 0.0f;
    float vehicleExponent = 0.0f;
};

/// The factors of the option row at the viewing side's level, slid from the previous level's while a level
/// change runs.
UnitSizeFactors unitSizeFactors(const Battlefield& map, int32_t unitScale);

/// The unit pass: every unit of the battle's list in list order, shown where the viewing side believes it
/// is, with its orders overlay, base marker, selection frame and labels.
void drawUnits(Battlefield& map, Renderer3D& renderer, Battle* battle, const SceneOptions& options,
               const FrameInput& input);

/// One unit of the pass.
void drawUnitInScene(Unit& unit, Battlefield& map, Renderer3D& renderer, Battle& battle,
                     const SceneOptions& options, const FrameInput& input, const UnitSizeFactors& factors);
