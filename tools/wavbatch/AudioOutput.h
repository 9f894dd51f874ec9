#pragma once

namespace wavbatch {

struct ModuleDescription;

/// Fills the description of the sound card output module. This build has no sound card output: the
/// module takes the output without a name and fails to open it, so the player says why.
int audio_output_module_register(ModuleDescription* module);

}  // namespace wavbatch
