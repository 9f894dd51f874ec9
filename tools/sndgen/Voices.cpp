#include "tools/sndgen/Voices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/sndgen/WaveIo.h"

namespace sndgen {

namespace {

constexpr int kHalfTaps = 24;  // taps on each side of an interpolated frame
constexpr int kFastestSpeech = 450;  // words a minute, espeak-ng's limit

// The half-band interpolation taps: sinc at the odd half-steps under a Blackman window, summing to 1.
const std::vector<double>& interpolationTaps() {
    static const std::vector<double> taps = [] {
        std::vector<double> t(2 * kHalfTaps);
        double sum = 0.0;
        for (int k = 0; k < 2 * kHalfTaps; ++k) {
            double x = (k - kHalfTaps) + 0.5;  // distance from the new frame, in input frames
            double w = 0.42 + 0.5 * std::cos(kPi * x / (kHalfTaps + 0.5)) + 0.08 * std::cos(2.0 * kPi * x / (kHalfTaps + 0.5));
            t[static_cast<size_t>(k)] = std::sin(kPi * x) / (kPi * x) * w;
            sum += t[static_cast<size_t>(k)];
        }
        for (double& v : t) {
            v /= sum;
        }
        return t;
    }();
    return taps;
}

bool runEspeak(const VoiceLine& line, int speed, const std::string& espeak, const std::string& work,
               std::vector<int16_t>& out, std::string& error) {
    namespace fs = std::filesystem;
    fs::create_directories(work);
    std::string base = (fs::path(work) / std::to_string(line.number)).string();
    {
        std::ofstream text(base + ".txt", std::ios::binary | std::ios::trunc);
        text << line.phrase << "\n";
    }
    // Every word of the command is ours: the voice names are checked to be plain, the numbers are numbers
    // and the phrase goes through a file.
    std::string command = "\"" + espeak + "\" -v " + line.language + "+" + line.speaker + " -p " +
                          std::to_string(line.pitch) + " -s " + std::to_string(speed) + " -w \"" + base +
                          ".wav\" -f \"" + base + ".txt\"";
    int status = std::system(command.c_str());
    std::vector<uint8_t> bytes;
    bool read = status == 0 && readBytes(base + ".wav", bytes);
    fs::remove(base + ".txt");
    fs::remove(base + ".wav");
    if (!read) {
        error = "espeak-ng failed (" + command + ")";
        return false;
    }
    WaveInfo info = readWaveInfo(bytes);
    if (!info.problem.empty() || info.channels != 1 || info.bits != 16 || info.rate != 22050) {
        error = "espeak-ng gave no 22,050 Hz 16-bit mono file";
        return false;
    }
    out = std::move(info.samples);
    return true;
}

}  // namespace

Signal doubleRate(const std::vector<int16_t>& input) {
    const std::vector<double>& taps = interpolationTaps();
    const long n = static_cast<long>(input.size());
    Signal out(static_cast<size_t>(2 * n));
    auto at = [&](long i) { return i < 0 || i >= n ? 0.0 : input[static_cast<size_t>(i)] / 32768.0; };
    for (long i = 0; i < n; ++i) {
        out[static_cast<size_t>(2 * i)] = static_cast<float>(at(i));
        double sum = 0.0;
        for (int k = 0; k < 2 * kHalfTaps; ++k) {
            sum += taps[static_cast<size_t>(k)] * at(i + k - kHalfTaps + 1);
        }
        out[static_cast<size_t>(2 * i + 1)] = static_cast<float>(sum);
    }
    return out;
}

Signal trimSilence(const Signal& s) {
    double threshold = peakOf(s) * 0.01;
    if (threshold <= 0.0) {
        return {};
    }
    long first = 0, last = static_cast<long>(s.size()) - 1;
    while (first <= last && std::fabs(s[static_cast<size_t>(first)]) < threshold) {
        ++first;
    }
    while (last >= first && std::fabs(s[static_cast<size_t>(last)]) < threshold) {
        --last;
    }
    if (first > last) {
        return {};
    }
    long margin = framesOf(0.01);
    first = std::max(0L, first - margin);
    last = std::min(static_cast<long>(s.size()) - 1, last + 3 * margin);
    Signal out(s.begin() + first, s.begin() + last + 1);
    fadeEdges(out, 0.005, 0.02);
    return out;
}

Signal speak(const VoiceLine& line, const std::string& espeak, const std::string& work, std::string& error) {
    int speed = line.speed;
    for (int attempt = 0; attempt < 6 && speed <= kFastestSpeech; ++attempt) {
        std::vector<int16_t> spoken;
        if (!runEspeak(line, speed, espeak, work, spoken, error)) {
            return {};
        }
        Signal s = doubleRate(spoken);
        // espeak leaves a little offset and rumble below the voice's band.
        Biquad::highPass(70.0).apply(s);
        s = trimSilence(s);
        if (s.empty()) {
            error = "espeak-ng said nothing";
            return {};
        }
        if (static_cast<double>(s.size()) > kLongestVoice * kRate) {
            speed = std::min(kFastestSpeech, speed * 5 / 4 + 1);
            continue;
        }
        // A short call keeps its wording and ends in silence up to the shortest length.
        s.resize(std::max(s.size(), static_cast<size_t>(framesOf(kShortestVoice) + 1)), 0.0f);
        normalisePeak(s, kVoicePeak);
        return s;
    }
    error = "the line stays longer than " + std::to_string(kLongestVoice) + " s even spoken fast";
    return {};
}

}  // namespace sndgen
