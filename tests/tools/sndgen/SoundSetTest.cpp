// The sound set the build laid out in the program folder, measured file by file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/toolkit/Folders.h"
#include "tools/sndgen/SoundCheck.h"
#include "tools/sndgen/Synthesis.h"
#include "tools/sndgen/WaveIo.h"

namespace {

using namespace sndgen;

// Both folders are fixed when the test is compiled, and the tests read the files found there, so
// the sound set has to be laid out before they run.
const std::string kProgram = VELMORA_PROGRAM_DIR;
const std::string kSources = std::string(VELMORA_SOURCE_DIR) + "/data/sounds";

struct Sound {
    int channels = 0;
    std::vector<std::vector<double>> data;  // per channel, full scale 1.0
    // Each channel holds the same number of frames, so the first one speaks for all.
    long frames() const { return data.empty() ? 0 : static_cast<long>(data[0].size()); }
};

Sound load(int number) {
    std::vector<uint8_t> bytes;
    Sound s;
    if (!readBytes(kProgram + "/" + soundFileName(number), bytes)) {
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded and an empty Sound returned, so callers must check channels or frames before
        // indexing data.
        ADD_FAILURE() << soundFileName(number) << " is missing";
        return s;
    }
    WaveInfo info = readWaveInfo(bytes);
    EXPECT_TRUE(info.problem.empty()) << soundFileName(number) << ": " << info.problem;
    // A header that gave no channel count would otherwise lead to a division by zero below.
    if (info.channels == 0) {
        return s;
    }
    s.channels = info.channels;
    s.data.assign(info.channels, std::vector<double>(info.samples.size() / std::max<size_t>(1, info.channels)));
    // Samples are interleaved: in a stereo file sample 5 belongs to channel 1, frame 2. The bound
    // is whole frames times channels, so samples of an incomplete last frame are left out.
    for (size_t i = 0; i < s.data[0].size() * info.channels; ++i) {
        s.data[i % info.channels][i / info.channels] = info.samples[i] / 32768.0;
    }
    return s;
}

// Covers the frames from `from` up to but not including `to`; the caller must keep both within the
// data. An empty range gives 0, as the divisor is at least 1.
double rms(const std::vector<double>& x, long from, long to) {
    double sum = 0.0;
    for (long i = from; i < to; ++i) {
        sum += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
    }
    return std::sqrt(sum / static_cast<double>(std::max(1L, to - from)));
}

double db(double v) {
    // The floor of 1e-9 turns silence into -180 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(v, 1e-9));
}

double peak(const Sound& s) {
    double p = 0.0;
    for (const auto& c : s.data) {
        for (double v : c) {
            p = std::max(p, std::fabs(v));
        }
    }
    return p;
}

TEST(SoundSet, TheBuiltFolderPassesTheCheck) {
    SoundSources sources;
    std::vector<std::string> errors;
    ASSERT_TRUE(loadSources(kSources, std::string(VELMORA_BINARY_DIR) + "/generated/units/BuiltInUnitData.manifest",
                            sources, errors));
    CheckResult result = checkSoundSet(sources, kProgram);
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    // Every recipe's number was checked, the 353 voices of the five nationalities among them.
    size_t recipes = sources.voices.size();
    for (const Recipe& r : sources.recipes) {
        recipes += static_cast<size_t>(r.last - r.first + 1);
    }
    EXPECT_EQ(result.files.size(), recipes);
    EXPECT_EQ(sources.voices.size(), 353u);
}

TEST(SoundSet, IncomingShellsLastExactlyTheirFlightAndGrowLouder) {
    // Indexed by the offset from 620: 2.93 s for 620 is 129213 frames, the exact length the game's
    // flight needs.
    const double seconds[] = {2.93, 3.576, 3.187, 1.431, 1.788, 3.193, 1.091, 0.761};
    for (int k = 0; k < 8; ++k) {
        Sound s = load(620 + k);
        ASSERT_EQ(s.channels, 1);
        EXPECT_EQ(s.frames(), std::lround(seconds[k] * 44100.0)) << 620 + k;
        long n = s.frames();
        // The last tenth must be more than 10 dB above the first half.
        EXPECT_GT(db(rms(s.data[0], n * 9 / 10, n)), db(rms(s.data[0], 0, n / 2)) + 10.0) << 620 + k;
    }
}

TEST(SoundSet, LoopsJoinLikeAnyTwoNeighbours) {
    std::vector<int> loops = {133, 300, 5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007};
    for (int n = 2400; n <= 2407; ++n) {
        loops.push_back(n);
    }
    for (int number : loops) {
        Sound s = load(number);
        // 4410 frames hold two separate windows of 2205, one at each end, and this also stops the
        // test before an empty sound is indexed.
        ASSERT_GT(s.frames(), 4410) << number;
        for (const auto& x : s.data) {
            std::vector<double> steps(x.size() - 1);
            for (size_t i = 0; i + 1 < x.size(); ++i) {
                steps[i] = std::fabs(x[i + 1] - x[i]);
            }
            // The 99th percentile of the steps is the yardstick, so a few rare jumps inside the
            // sound cannot excuse a bad join. For 22099 steps it is index 21878; nth_element puts
            // that one value in place without sorting the rest.
            auto at = steps.begin() + static_cast<long>(steps.size() * 99 / 100);
            std::nth_element(steps.begin(), at, steps.end());
            double p99 = *at;
            EXPECT_LE(std::fabs(x.front() - x.back()), p99) << number;
            long n = static_cast<long>(x.size());
            // The last and first 50 ms may differ by at most 1 dB, or the loop would pulse at each
            // pass.
            EXPECT_LE(std::fabs(db(rms(x, n - 2205, n)) - db(rms(x, 0, 2205))), 1.0) << number;
        }
    }
}

TEST(SoundSet, BurstPeaksRiseWithSizeClass) {
    const std::vector<std::vector<int>> classes = {
        {200, 201, 202}, {209, 210, 211, 212, 213}, {219, 220, 221}, {228, 229, 230}, {231}};
    double previous = 0.0;
    for (size_t c = 0; c < classes.size(); ++c) {
        // Starts at full scale, which no peak exceeds, so the first file of the class sets it.
        double lowest = 1.0;
        for (int number : classes[c]) {
            lowest = std::min(lowest, peak(load(number)));
        }
        // The quietest burst of a class must be strictly louder than the loudest of the class
        // before. Sounds within one class may come in any order.
        EXPECT_GT(lowest, previous) << "size class " << c;
        double highest = 0.0;
        for (int number : classes[c]) {
            highest = std::max(highest, peak(load(number)));
        }
        previous = highest;
    }
}

TEST(SoundSet, AircraftPassOverheadAndFireOnTime) {
    Sound flyOver = load(800);
    ASSERT_EQ(flyOver.channels, 1);
    const auto& pass = flyOver.data[0];
    // Takes times in seconds and returns the level between them in dB.
    auto window = [](const std::vector<double>& x, double from, double to) {
        return db(rms(x, std::lround(from * 44100), std::lround(to * 44100)));
    };
    // Loudest overhead at 6.6 s, far quieter at the start.
    EXPECT_GT(window(pass, 6.3, 6.9), window(pass, 0.6, 1.2) + 10.0);
    // The attack is heard above the engine where the run fires: at 2.6 s, and the guns' second burst at 4.6 s.
    const std::map<int, std::vector<double>> bursts = {{801, {2.6, 4.6}}, {802, {2.6, 4.6}}, {803, {2.6}}, {804, {2.6}}};
    for (int number = 800; number <= 804; ++number) {
        Sound s = load(number);
        EXPECT_LE(s.frames(), std::lround(11.5 * 44100)) << number;
        // 800 is the pass without an attack and has no entry in the burst table, where at() would
        // throw.
        if (number == 800) {
            continue;
        }
        for (double at : bursts.at(number)) {
            // The 0.6 s from the shot are set against 0.6 s that end 0.2 s before it: for 2.6 s
            // that is 2.6-3.2 against 1.8-2.4. The gap keeps an early onset out of the reference.
            EXPECT_GT(window(s.data[0], at, at + 0.6), window(s.data[0], at - 0.8, at - 0.2) + 6.0)
                << number << " at " << at << " s";
        }
    }
    EXPECT_LE(load(171).frames(), std::lround(1.45 * 44100));
}

TEST(SoundSet, EveryFileSoundsAndNoTwoAreAlike) {
    SoundSources sources;
    std::vector<std::string> errors;
    ASSERT_TRUE(loadSources(kSources, std::string(VELMORA_BINARY_DIR) + "/generated/units/BuiltInUnitData.manifest",
                            sources, errors));
    std::set<int> numbers;
    for (const Recipe& r : sources.recipes) {
        for (int n = r.first; n <= r.last; ++n) {
            numbers.insert(n);
        }
    }
    for (const VoiceLine& v : sources.voices) {
        numbers.insert(v.number);
    }
    std::map<uint64_t, int> seen;  // by a hash of the whole file
    for (int number : numbers) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readBytes(kProgram + "/" + soundFileName(number), bytes)) << number;
        // Each byte is xored in and the result multiplied, so the order of bytes matters. Unsigned
        // overflow wraps, as this hash intends.
        uint64_t hash = 1469598103934665603ull;
        for (uint8_t b : bytes) {
            hash = (hash ^ b) * 1099511628211ull;
        }
        // When the hash is already known, emplace keeps the earlier entry, and the message can
        // name both numbers.
        auto [it, fresh] = seen.emplace(hash, number);
        EXPECT_TRUE(fresh) << number << " is the same file as " << it->second;
        int loudest = 0;
        for (int16_t v : readWaveInfo(bytes).samples) {
            // The sample is widened to int first, so the magnitude of -32768 fits.
            loudest = std::max(loudest, std::abs(static_cast<int>(v)));
        }
        // The threshold of 1638 is 5% of full scale, about -26 dBFS.
        EXPECT_GT(loudest, 32768 / 20) << number << " is (nearly) silent";
    }
}

TEST(SoundSet, EachFileHasTheLevelItsLineAsks) {
    SoundSources sources;
    std::vector<std::string> errors;
    ASSERT_TRUE(loadSources(kSources, std::string(VELMORA_BINARY_DIR) + "/generated/units/BuiltInUnitData.manifest",
                            sources, errors));
    // Peaks from -1 dBFS (the biggest burst) to -12 (clicks); loops by their RMS; voices at -4.
    auto measured = [](const Sound& s, bool byRms) {
        if (!byRms) {
            return db(peak(s));
        }
        // Averages the power of the channels, not their decibels, so a stereo loop is measured as
        // one level.
        double sum = 0.0;
        for (const auto& c : s.data) {
            double r = rms(c, 0, static_cast<long>(c.size()));
            sum += r * r;
        }
        return db(std::sqrt(sum / static_cast<double>(s.data.size())));
    };
    for (const Recipe& r : sources.recipes) {
        for (int n = r.first; n <= r.last; ++n) {
            EXPECT_NEAR(measured(load(n), r.byRms), r.level, 0.1) << n;
        }
    }
    // Voice lines carry no level of their own; a few numbers stand for all, at the common peak.
    for (int n : {2000, 1000, 6000, 3000, 4000, 4140}) {
        EXPECT_NEAR(measured(load(n), false), -4.0, 0.1) << n;
    }
}

TEST(SoundSet, FilesComeFromTheirRecipeAndNumberAlone) {
    SoundSources sources;
    std::vector<std::string> errors;
    ASSERT_TRUE(loadSources(kSources, std::string(VELMORA_BINARY_DIR) + "/generated/units/BuiltInUnitData.manifest",
                            sources, errors));
    // One number of a few recipes, made again here: the same bytes as the build's.
    for (int number : {150, 231, 420, 2305, 2404, 5007}) {
        const Recipe* recipe = nullptr;
        for (const Recipe& r : sources.recipes) {
            if (number >= r.first && number <= r.last) {
                recipe = &r;
            }
        }
        // The pointer refers into sources.recipes, so that list must not change while it is in
        // use.
        ASSERT_NE(recipe, nullptr) << number;
        std::string error;
        // The number is passed beside the recipe because one recipe can cover a range, and the
        // result may depend on both.
        std::vector<Signal> made = synthesise(*recipe, number, error);
        ASSERT_FALSE(made.empty()) << error;
        std::vector<uint8_t> built;
        ASSERT_TRUE(readBytes(kProgram + "/" + soundFileName(number), built));
        // Compared as a bool, so a failure prints the number and not the contents of two files.
        EXPECT_TRUE(waveBytes(toPcm(made)) == built) << number;
    }
}

}  // namespace
