// Voices: espeak-ng's 22,050 Hz doubled exactly and band-limited, trimmed, levelled and within length.
#include "tools/sndgen/Voices.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestFolder.h"

namespace {

using namespace sndgen;

std::vector<int16_t> sine22k(double hz, int frames, double amplitude) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * kPi * hz * i / 22050.0)));
    }
    return s;
}

TEST(Voices, DoublingKeepsEveryFrameAndInterpolatesInsideTheBand) {
    // Tones low and high in the 11,025 Hz band come out as the same tones at 44,100 Hz: the odd frames
    // follow the tone, so no image of it is left above the band.
    for (double hz : {440.0, 3000.0, 8000.0}) {
        std::vector<int16_t> in = sine22k(hz, 4000, 0.5);
        Signal out = doubleRate(in);
        ASSERT_EQ(out.size(), 8000u);
        double worst = 0.0;
        for (int i = 100; i < 7900; ++i) {
            double want = std::lround(0.5 * 32767.0 * std::sin(2.0 * kPi * hz * i / 44100.0)) / 32768.0;
            if (i % 2 == 0) {
                EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], static_cast<float>(in[static_cast<size_t>(i / 2)] / 32768.0));
            }
            worst = std::max(worst, std::fabs(out[static_cast<size_t>(i)] - want));
        }
        EXPECT_LT(worst, hz < 5000.0 ? 0.002 : 0.01) << hz << " Hz";
    }
    // Noise doubled leaves almost nothing above the input's band: copying or holding frames would leave
    // the band's mirror image there.
    std::vector<int16_t> noise(4096);
    uint32_t seed = 1;
    for (int16_t& v : noise) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<int16_t>(static_cast<int>((seed >> 16) & 0x7FFF) - 16384);
    }
    Signal doubled = doubleRate(noise);
    auto power = [&](double hz) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < doubled.size(); ++i) {
            re += doubled[i] * std::cos(2.0 * kPi * hz * static_cast<double>(i) / kRate);
            im += doubled[i] * std::sin(2.0 * kPi * hz * static_cast<double>(i) / kRate);
        }
        return re * re + im * im;
    };
    double inside = 0.0, above = 0.0;
    for (int k = 0; k < 16; ++k) {
        inside += power(1000.0 + 500.0 * k);
        above += power(13000.0 + 500.0 * k);
    }
    EXPECT_LT(10.0 * std::log10(above / inside), -40.0);
}

TEST(Voices, TrimmingCutsSilenceAndKeepsSoftEdges) {
    Signal s(44100, 0.0f);
    for (int i = 10000; i < 20000; ++i) {
        s[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 200.0 * i / kRate));
    }
    Signal t = trimSilence(s);
    // The tone's 10,000 frames and the kept margins, 10 ms before and 30 ms after.
    EXPECT_NEAR(static_cast<double>(t.size()), 10000 + 441 + 1323, 60);
    EXPECT_EQ(t.front(), 0.0f);
    EXPECT_EQ(t.back(), 0.0f);
    EXPECT_TRUE(trimSilence(Signal(1000, 0.0f)).empty());
}

TEST(Voices, EspeakSpeaksALineWithinLengthAndLevel) {
    TestFolder work("sndgen_voices");
    struct Case {
        VoiceLine line;
    } cases[] = {
        {{2000, "de", "Vorwärts, Männer!", "m3", 45, 165, 1}},
        {{3130, "pl", "Czołg!", "m2", 40, 160, 2}},  // a short call, filled with silence to 0.5 s
        // A long sentence comes out faster until it fits.
        {{1120, "en-us", "My feet are killing me out here.", "m1", 50, 170, 3}},
    };
    for (const Case& c : cases) {
        std::string error;
        Signal s = speak(c.line, VELMORA_ESPEAK, work.path().string(), error);
        ASSERT_FALSE(s.empty()) << c.line.phrase << ": " << error;
        EXPECT_GE(s.size(), static_cast<size_t>(kShortestVoice * kRate)) << c.line.phrase;
        EXPECT_LE(s.size(), static_cast<size_t>(kLongestVoice * kRate)) << c.line.phrase;
        EXPECT_NEAR(20.0 * std::log10(peakOf(s)), kVoicePeak, 0.01) << c.line.phrase;
        EXPECT_GT(rmsOf(s), 0.01) << c.line.phrase;
    }
}

}  // namespace
