#pragma once
#include <string>

#include "tools/scengen/ScenarioRecipe.h"

class FileStream;

namespace scengen {

/// Makes the scenario's battle with the game's own code: the map from the generator's arrays, its roads,
/// walls and hedges, built as a loaded map is; the forces placed as the editor places them; the settings,
/// flags and briefings. The battle becomes the battle singleton (the caller disposes it). False with error
/// when the recipe asks for what the game has not (a road bend no road piece makes, a unit row that is
/// empty or not of its country, a briefing above 32,768 bytes).
bool buildScenario(const Scenario& scenario, std::string& error);

/// Writes the battle singleton as the scenario editor saves it, named after the scenario.
void writeScenario(FileStream& stream, const Scenario& scenario);

}  // namespace scengen
