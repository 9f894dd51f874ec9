#pragma once

// The plate geometry of armour against a shot, shared by every vehicle's armour and the estimates.

#include <cstdint>

/// How much thicker a plate counts when struck at the angle (degrees) off its normal, at least 1. `plain`
/// (hollow charge, or a pillbox) takes the geometric 1 / cos; otherwise the factor of a shell of the
/// calibre (mm) against a plate of the thickness ratio (thickness over calibre).
float armorSlopeMultiplier(float calibre, float angle, float thicknessRatio, bool plain);

/// A pillbox struck by a large gun meets at most 80 mm against high explosive and 300 mm against a hollow
/// charge: the shell bursts on the surface and does not bore through the concrete.
void pillboxArmorCap(int32_t fireKind, int32_t ammoKind, float& armour);

/// Whether a shot that fails to go through still flakes the plate inside: it came within a tenth of it.
bool armorSpalls(float penetration, float armour);
