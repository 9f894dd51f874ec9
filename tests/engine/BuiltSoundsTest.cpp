// The sound manager, headless, plays the WAV files the build laid out in the program folder as the game
// will: every sample heard exactly as its file holds it, loops and streams round their joins without a gap.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "SoundTestSupport.h"
#include "engine/SoundRequest.h"
#include "engine/SoundVoice.h"
#include "engine/StreamRequest.h"
#include "engine/WaveFile.h"

using namespace soundtest;

namespace {

const std::filesystem::path kProgram = std::filesystem::path(VELMORA_BINARY_DIR) / "program";

// A battlefield sound on a 3-D voice at the listener, once or looping.
class BattlefieldSound : public SoundRequest {
public:
    BattlefieldSound(int number, bool looping) : SoundRequest(number, 12, 999, false), looping_(looping) {}
    void start() override { startOnVoice(looping_, true); }
    bool isLooping() const override { return looping_; }

private:
    bool looping_;
};

// The 16-bit frames of a built file, interleaved as it holds them.
std::vector<int16_t> framesOf(int number, int& channels) {
    std::vector<uint8_t> format, data;
    EXPECT_EQ(loadWaveFile((kProgram / soundFileName(number)).string(), format, data), kWaveOk) << number;
    channels = format.size() >= 4 ? format[2] : 0;
    std::vector<int16_t> frames(data.size() / 2);
    std::memcpy(frames.data(), data.data(), frames.size() * 2);
    return frames;
}

double rmsDb(const std::vector<int16_t>& s) {
    double sum = 0.0;
    for (int16_t v : s) {
        sum += static_cast<double>(v) * v;
    }
    return 10.0 * std::log10(std::max(sum / std::max<size_t>(1, s.size()), 1e-9) / (32768.0 * 32768.0));
}

class BuiltSounds : public SoundFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kProgram / "WAV")) << "the build lays out the program folder";
        host = std::make_unique<TestHost>(kProgram);
        start();
        ASSERT_TRUE(manager->hasDevice());
    }
    // The left channel of what was heard (plain and 3-D voices are mono, heard alike on both sides).
    std::vector<int16_t> left(const std::vector<int16_t>& heard) const {
        std::vector<int16_t> out;
        for (size_t i = 0; i < heard.size(); i += 2) {
            EXPECT_EQ(heard[i], heard[i + 1]) << "frame " << i / 2;
            out.push_back(heard[i]);
            if (heard[i] != heard[i + 1]) {
                break;
            }
        }
        return out;
    }
    // The number of heard frames that differ from the file played from its start (wrapping for a loop).
    static long mismatches(const std::vector<int16_t>& heard, const std::vector<int16_t>& file, bool wrap) {
        long wrong = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            int16_t want = i < file.size() ? file[i] : wrap ? file[i % file.size()] : 0;
            wrong += heard[i] != want;
        }
        return wrong;
    }
};

TEST_F(BuiltSounds, AClickAndAVoiceOfEachNationalityPlayAsTheirFiles) {
    // The click of a button, then the first call of each nationality's voices (German, American,
    // British, Polish, French).
    for (int number : {150, 2000, 1000, 6000, 3000, 4000}) {
        int channels = 0;
        std::vector<int16_t> file = framesOf(number, channels);
        ASSERT_EQ(channels, 1) << number;
        manager->stopAllSounds();
        manager->playSound(number, 0);
        std::vector<int16_t> heard = left(hear(static_cast<int>(file.size()) + 100));
        EXPECT_EQ(mismatches(heard, file, false), 0) << number;
        EXPECT_GT(rmsDb(heard), -40.0) << number << " is silent";
    }
}

TEST_F(BuiltSounds, AnEngineLoopsOnAThreeDVoicePastItsBufferWithoutAStep) {
    int channels = 0;
    std::vector<int16_t> file = framesOf(2404, channels);
    ASSERT_EQ(channels, 1);
    BattlefieldSound engine(2404, true);
    engine.start();
    ASSERT_NE(engine.voice(), nullptr);
    ASSERT_TRUE(engine.voice()->is3D());
    // Past the buffer's 524,288 frames, the cursor wrapped now and then as the main loop does.
    std::vector<int16_t> heard;
    host->headless->clearHeard();
    for (int pass = 0; pass < 700; ++pass) {
        host->headless->render(1024);
        if (pass % 3 == 0) {
            manager->wrapLoopingVoices();
        }
    }
    heard = left(host->headless->heard());
    ASSERT_GT(heard.size(), kVoiceBufferBytes / 2);
    EXPECT_EQ(mismatches(heard, file, true), 0);
    // Every join heard is no bigger a step than the loop's own neighbour steps.
    int largest = 0;
    for (size_t i = 1; i < file.size(); ++i) {
        largest = std::max(largest, std::abs(file[i] - file[i - 1]));
    }
    for (size_t join = file.size(); join < heard.size(); join += file.size()) {
        EXPECT_LE(std::abs(heard[join] - heard[join - 1]), largest) << "join at frame " << join;
    }
    EXPECT_GT(rmsDb(heard), -30.0);
}

TEST_F(BuiltSounds, AnIncomingShellPlaysForItsLengthAndEnds) {
    int channels = 0;
    std::vector<int16_t> file = framesOf(623, channels);
    ASSERT_EQ(file.size(), 63107u);
    BattlefieldSound shell(623, false);
    shell.start();
    ASSERT_NE(shell.voice(), nullptr);
    std::vector<int16_t> heard = left(hear(63107 + 2000));
    EXPECT_EQ(mismatches(heard, file, false), 0);
    // The shell is loudest at its end, the impact, and silent after it.
    std::vector<int16_t> last(heard.begin() + 60000, heard.begin() + 63107);
    EXPECT_GT(rmsDb(last), -25.0);
    manager->update();
    EXPECT_TRUE(shell.isFinished());
}

TEST_F(BuiltSounds, TheDayAmbienceStreamsAcrossItsWrapWithoutAGap) {
    int channels = 0;
    std::vector<int16_t> file = framesOf(5007, channels);
    ASSERT_EQ(channels, 2);
    std::unique_ptr<StreamRequest> day = manager->playStream(5007, 1, true);
    ASSERT_NE(day->voice(), nullptr);
    // 23 s: the 20 s loop, its wrap inside a half, and the start again.
    host->headless->clearHeard();
    const int kPass = 4096;
    for (int done = 0; done < 23 * 44100; done += kPass) {
        host->headless->render(kPass);
        while (manager->serviceStreamEvent()) {
        }
    }
    const std::vector<int16_t>& heard = host->headless->heard();
    ASSERT_GT(heard.size(), file.size());
    EXPECT_EQ(mismatches(heard, file, true), 0);
    std::vector<int16_t> afterWrap(heard.begin() + static_cast<long>(file.size()), heard.end());
    EXPECT_GT(rmsDb(afterWrap), -40.0);
}

}  // namespace
