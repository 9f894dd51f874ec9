#pragma once
// The check of the program folder's WAV files against what the game asks for: every number has its recipe
// and its file, every recipe a caller, and every file the form and length the sound manager relies on.
#include <string>
#include <vector>

#include "tools/sndgen/SoundData.h"

namespace sndgen {

/// The readable sources of the sound set.
struct SoundSources {
    Manifest manifest;
    std::vector<Recipe> recipes;
    std::vector<VoiceLine> voices;
    std::vector<int> unitSounds;
};

/// Reads manifest.txt, sounds.txt and voices.txt of a folder and the unit build's manifest; false with
/// errors when one cannot be read or has a broken line.
bool loadSources(const std::string& soundFolder, const std::string& unitManifest, SoundSources& out,
                 std::vector<std::string>& errors);

/// What the check found for one file (the listing's row).
struct FileReport {
    int number = 0;
    int channels = 0;
    long frames = 0;
    double peakDb = 0.0;
    double rmsDb = 0.0;
    bool looping = false;
    double joinStep = 0.0;      ///< full scale 1.0
    double percentile99 = 0.0;  ///< of the neighbour steps
    double edgeDb = 0.0;        ///< last against first 50 ms
};

struct CheckResult {
    std::vector<std::string> problems;  ///< each names its file (or its source line)
    std::vector<FileReport> files;
};

/// Largest data chunk of a sample: the size of a plain or 3-D voice's buffer.
inline constexpr long kMostSampleBytes = 1048576;

/// Checks the WAV folder under programFolder.
CheckResult checkSoundSet(const SoundSources& sources, const std::string& programFolder);
/// The listing: number, channels, frames, seconds, peak and RMS dBFS, join step.
std::string listing(const CheckResult& result);

}  // namespace sndgen
