#pragma once
// The recipes of sounds.txt: each makes one numbered sound from noise, filters, partials and a room tail,
// seeded by the sound's number, and brings it to the level its line asks for.
#include <string>
#include <vector>

#include "tools/sndgen/Dsp.h"
#include "tools/sndgen/SoundData.h"

namespace sndgen {

/// The channels of sound `number` made by its recipe (two for stereo recipes), each recipe.frames long and
/// at the recipe's level; empty with the reason in error when the recipe or a parameter is unknown.
std::vector<Signal> synthesise(const Recipe& recipe, int number, std::string& error);

/// Whether a recipe name is known.
bool knownRecipe(const std::string& kind);

}  // namespace sndgen
