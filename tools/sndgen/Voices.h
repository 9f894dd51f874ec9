#pragma once
// The men's voices: espeak-ng speaks each line of voices.txt at 22,050 Hz; the result is doubled exactly
// to 44,100 Hz through a band-limiting interpolation filter, trimmed of its silence and levelled.
#include <string>

#include "tools/sndgen/Dsp.h"
#include "tools/sndgen/SoundData.h"

namespace sndgen {

/// The shortest and longest voice file.
inline constexpr double kShortestVoice = 0.5;
inline constexpr double kLongestVoice = 1.5;
/// Peak of every voice file, dBFS.
inline constexpr double kVoicePeak = -4.0;

/// Doubles a 22,050 Hz signal to 44,100 Hz: the even frames keep the input, the odd ones are interpolated
/// by a windowed-sinc half-band filter, so nothing is added above the input's 11,025 Hz band.
Signal doubleRate(const std::vector<int16_t>& input);
/// Cuts leading and trailing silence (40 dB below the peak), keeping a few milliseconds with soft edges.
Signal trimSilence(const Signal& s);

/// Speaks one line into a 44,100 Hz signal of 0.5-1.5 s at the voice level; a slow line is spoken again
/// faster. espeak is the program, work a folder for its scratch files. Empty with error on failure.
Signal speak(const VoiceLine& line, const std::string& espeak, const std::string& work, std::string& error);

}  // namespace sndgen
