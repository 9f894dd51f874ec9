#include "app/MoviePlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "AppFixture.h"
#include "engine/SoundManager.h"
#include "platform/AudioOutput.h"
#include "platform/Files.h"
#include "platform/MovieDecoder.h"
#include "support/NamedPipe.h"

namespace {

namespace fs = std::filesystem;

TEST(MoviePlacement, ScalesByTenthsUpToTwoThenByWholeFactorsAndCentres) {
    const struct {
        int movieW, movieH, screenW, screenH;
        bool scale;
        platform::Rect expected;
    } cases[] = {
        {320, 240, 800, 600, true, {80, 60, 720, 540}},     // 2.5 becomes 2
        {320, 240, 1024, 768, true, {32, 24, 992, 744}},    // 3.2 becomes 3
        {300, 200, 640, 480, true, {20, 40, 620, 440}},     // 2.13 becomes 2
        {400, 300, 640, 480, true, {0, 0, 640, 480}},       // 1.6 keeps its tenths
        {330, 250, 640, 480, true, {8, 3, 632, 476}},       // 1.9: 627 cut to a multiple of 4
        {320, 240, 800, 600, false, {240, 180, 560, 420}},  // kept as it is, centred
        {1280, 720, 800, 600, false, {0, 0, 800, 600}},     // cut to the screen
        {1280, 720, 800, 600, true, {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moviePlacement(c.movieW, c.movieH, c.screenW, c.screenH, c.scale), c.expected)
            << c.movieW << "x" << c.movieH << " on " << c.screenW << "x" << c.screenH;
    }
}

bool haveFfmpeg() {
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// Makes a file with the ffmpeg tool from a filter description; false when it could not.
bool makeMovie(const fs::path& path, const std::string& inputs) {
    std::string command =
        "ffmpeg -loglevel error -y " + inputs + " \"" + path.string() + "\" >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class MoviePlayerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (!haveFfmpeg()) {
            GTEST_SKIP() << "no ffmpeg tool to make test movies";
        }
        folder_ = platform::nativePath(app->dataPath()) + "MOV";
        fs::create_directories(folder_);
        number_ =
            1000 + static_cast<int32_t>(std::hash<std::string>{}(
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                                        90000);
        moviePath_ = folder_ / (std::to_string(number_) + ".mov");
    }
    void TearDown() override {
        if (!moviePath_.empty()) {
            fs::remove(moviePath_);
        }
        AppTest::TearDown();
    }
    /// A 320 x 240 colour-bar movie of a second with sound, as movie number_.
    bool makeTestMovie() {
        return makeMovie(moviePath_,
                         "-f lavfi -i testsrc=size=320x240:rate=10:duration=1 "
                         "-f lavfi -i sine=frequency=440:duration=1 -shortest -pix_fmt yuv420p");
    }
    /// Pictures of pictureSeconds and, when soundSeconds > 0, a 440 Hz tone of that length, mono or stereo.
    bool makeMovieWith(double pictureSeconds, double soundSeconds, int channels = 1) {
        std::string inputs =
            "-f lavfi -i testsrc=size=160x120:rate=10:duration=" + std::to_string(pictureSeconds);
        if (soundSeconds > 0) {
            inputs +=
                " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + std::to_string(soundSeconds) +
                " -ac " + std::to_string(channels);
        }
        return makeMovie(moviePath_, inputs + " -pix_fmt yuv420p");
    }
    bool anyLitPixelIn(const platform::Rect& box) const {
        const platform::Surface& screen = window->frontBuffer();
        for (int y = box.top; y < box.bottom; y += 7) {
            for (int x = box.left; x < box.right; x += 7) {
                if (screen.at(x, y) != 0) {
                    return true;
                }
            }
        }
        return false;
    }

    /// Each test its own movie number: ctest runs the tests side by side in one program folder.
    int32_t number_ = 0;
    fs::path folder_;
    fs::path moviePath_;
};

}  // namespace

TEST_F(MoviePlayerTest, PlaysScaledToTheScreenToItsEnd) {
    ASSERT_TRUE(makeTestMovie());
    std::fill(window->frontBuffer().pixels.begin(), window->frontBuffer().pixels.end(), uint16_t{0});
    window->takePresented();
    const int presentsBefore = window->presents();
    EXPECT_TRUE(playMovie(*app, number_, true, false));
    EXPECT_GE(window->presents() - presentsBefore, 8);  // about ten pictures
    const platform::Rect box = moviePlacement(320, 240, app->screenWidth(), app->screenHeight(), true);
    EXPECT_EQ(window->takePresented(), box);
    EXPECT_TRUE(anyLitPixelIn(box));
    EXPECT_FALSE(anyLitPixelIn({0, 0, box.left, box.bottom}));  // the margins stay black
    EXPECT_FALSE(app->moviePlaying());
    EXPECT_TRUE(window->pointerShown());
}

TEST_F(MoviePlayerTest, AKeyAClickOrLeavingTheProgramStopsIt) {
    ASSERT_TRUE(makeTestMovie());
    using platform::EventKind;
    for (EventKind kind :
         {EventKind::Character, EventKind::LeftDown, EventKind::RightDown, EventKind::Activate}) {
        platform::Event event;
        event.kind = kind;
        event.key = ' ';
        event.on = false;
        window->queue(event);
        const int presentsBefore = window->presents();
        EXPECT_TRUE(playMovie(*app, number_, false, false)) << static_cast<int>(kind);
        EXPECT_LE(window->presents() - presentsBefore, 1) << static_cast<int>(kind);
        EXPECT_FALSE(app->moviePlaying());
        // Let go of the button, or come back, before the next round.
        if (kind == EventKind::LeftDown || kind == EventKind::RightDown) {
            window->queueMouse(kind == EventKind::LeftDown ? EventKind::LeftUp : EventKind::RightUp, 0, 0);
        } else if (kind == EventKind::Activate) {
            event.on = true;
            window->queue(event);
        }
        pumpAll();
    }
}

TEST_F(MoviePlayerTest, WhatIsNoMovieIsRefusedAndTheGameGoesOn) {
    EXPECT_FALSE(playMovie(*app, number_, true, false));  // no file
    ASSERT_TRUE(makeMovie(moviePath_, "-f lavfi -i sine=frequency=440:duration=1"));
    EXPECT_FALSE(playMovie(*app, number_, true, false));  // sound without a picture
    std::ofstream(moviePath_, std::ios::binary | std::ios::trunc) << "moov but not a movie at all";
    EXPECT_FALSE(playMovie(*app, number_, true, false));
    // A movie cut short plays what it has, or is refused; either way it ends.
    ASSERT_TRUE(makeTestMovie());
    fs::resize_file(moviePath_, fs::file_size(moviePath_) / 2);
    playMovie(*app, number_, true, false);
    EXPECT_FALSE(app->moviePlaying());
    EXPECT_TRUE(window->pointerShown());
    EXPECT_FALSE(app->quitRequested());
}

// The game takes pictures of up to 4096 pixels a side and 4096 x 2304 in all; a larger one refuses the
// movie before a picture of that size is decoded, and so does a header that claims one: a file of a
// kilobyte whose header claims 16,000 x 16,000 pictures would otherwise ask for 1.5 GB.
TEST_F(MoviePlayerTest, APictureLargerThanTheGameTakesIsRefused) {
    const struct {
        int width, height;
        bool plays;
    } cases[] = {
        {4096, 16, true}, {4104, 16, false}, {16, 4104, false}, {2304, 4096, true}, {2400, 4096, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(makeMovie(moviePath_, "-f lavfi -i testsrc=size=" + std::to_string(c.width) + "x" +
                                              std::to_string(c.height) + ":rate=5:duration=0.2 -c:v mjpeg"));
        EXPECT_EQ(playMovie(*app, number_, true, false), c.plays) << c.width << " x " << c.height;
    }
    ASSERT_TRUE(makeMovie(moviePath_,
                          "-f lavfi -i testsrc=size=32x24:rate=5:duration=0.2 -c:v png -pix_fmt rgb48be"));
    EXPECT_TRUE(playMovie(*app, number_, true, false));
    std::string bytes;
    {
        std::ifstream in(moviePath_, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (size_t at = bytes.find("IHDR"); at != std::string::npos; at = bytes.find("IHDR", at + 1)) {
        bytes.replace(at + 4, 8, std::string("\0\0\x3e\x80\0\0\x3e\x80", 8));
    }
    std::ofstream(moviePath_, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(playMovie(*app, number_, true, false));
    EXPECT_FALSE(app->moviePlaying());
}

TEST_F(MoviePlayerTest, OnlyTheMovieFileItselfIsReadNeverWhatItNamesNorAPipe) {
    // A movie of its own beside, which playlist and concatenation forms can name.
    const fs::path other = folder_ / ("other" + std::to_string(number_) + ".mov");
    ASSERT_TRUE(makeMovie(other, "-f lavfi -i testsrc=size=160x120:rate=10:duration=0.5 -pix_fmt yuv420p"));
    const std::string name = other.filename().string();
    const std::string namingOthers[] = {
        "ffconcat version 1.0\nfile '" + name + "'\n",
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.5,\n" + name + "\n#EXT-X-ENDLIST\n",
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.5,\nfile:" + other.string() + "\n#EXT-X-ENDLIST\n",
    };
    for (const std::string& text : namingOthers) {
        std::ofstream(moviePath_, std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(playMovie(*app, number_, true, false)) << text;
    }
    fs::remove(moviePath_);
    makeNamedPipe(moviePath_);
    EXPECT_FALSE(answersWithoutWaiting(moviePath_, [&] { return playMovie(*app, number_, true, false); }));
    fs::remove(other);
    EXPECT_FALSE(app->moviePlaying());
}

TEST_F(MoviePlayerTest, WithoutTheLibrariesNoMovieOpens) {
    ASSERT_TRUE(makeTestMovie());
    const char* const missing[] = {"libavutil.so.0", "libavcodec.so.0", "libavformat.so.0", "libswscale.so.0",
                                   "libswresample.so.0"};
    const std::string path = app->dataPath() + "MOV\\" + std::to_string(number_) + ".mov";
    EXPECT_EQ(platform::MovieDecoder::open(path, missing), nullptr);
    EXPECT_NE(platform::MovieDecoder::open(path), nullptr);
    // The folder setting takes the libraries from there only.
    ::setenv("VELMORA_FFMPEG_DIR", "/nonexistent-ffmpeg-folder", 1);
    EXPECT_EQ(platform::MovieDecoder::open(path), nullptr);
    EXPECT_FALSE(playMovie(*app, number_, true, false));
    ::unsetenv("VELMORA_FFMPEG_DIR");
    EXPECT_NE(platform::MovieDecoder::open(path), nullptr);
}

namespace {

/// A clock whose every waiting step also plays that step's sound through the headless device, so the
/// sound is heard in time with the pictures as a player would hear it.
class ListeningClock : public platform::ClockSource {
public:
    explicit ListeningClock(platform::HeadlessAudioOutput& output) : output_(output) {}
    uint32_t now() override { return now_; }
    void waitStep() override {
        ++now_;
        const int64_t due = static_cast<int64_t>(now_ - start_) * platform::kMixRate / 1000;
        output_.render(static_cast<int>(due - rendered_));
        rendered_ = due;
    }
    uint32_t elapsed() const { return now_ - start_; }

private:
    platform::HeadlessAudioOutput& output_;
    uint32_t start_ = 5000;
    uint32_t now_ = start_;
    int64_t rendered_ = 0;
};

/// The sound heard in 10 ms windows: whether each window holds sound (any sample louder than a whisper).
std::vector<bool> loudWindows(const std::vector<int16_t>& heard) {
    constexpr size_t kWindow = platform::kMixRate / 100 * platform::kOutputChannels;
    std::vector<bool> loud;
    for (size_t at = 0; at + kWindow <= heard.size(); at += kWindow) {
        bool any = false;
        for (size_t i = at; i < at + kWindow && !any; ++i) {
            any = std::abs(heard[i]) > 500;
        }
        loud.push_back(any);
    }
    return loud;
}

/// How often the left channel crosses zero upwards, per second of sound.
double upwardCrossingsPerSecond(const std::vector<int16_t>& heard) {
    int crossings = 0;
    for (size_t i = platform::kOutputChannels; i < heard.size(); i += platform::kOutputChannels) {
        crossings += heard[i - platform::kOutputChannels] < 0 && heard[i] >= 0 ? 1 : 0;
    }
    return crossings * static_cast<double>(platform::kMixRate) /
           static_cast<double>(heard.size() / platform::kOutputChannels);
}

}  // namespace

TEST_F(MoviePlayerTest, TheSoundTrackIsHeardWithThePicturesFromStartToEnd) {
    auto* output = static_cast<platform::HeadlessAudioOutput*>(SoundManager::instance()->output());
    ASSERT_NE(output, nullptr);
    ListeningClock listening(*output);
    platform::setClockSource(&listening);
    const struct {
        double pictures, sound;
        int channels;
    } cases[] = {
        {1.0, 1.0, 1},
        {1.0, 1.0, 2},
        {0.5, 1.5, 1},  // the sound outlasts the pictures and is heard to its end
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(makeMovieWith(c.pictures, c.sound, c.channels));
        output->clearHeard();
        const uint32_t before = listening.elapsed();
        EXPECT_TRUE(playMovie(*app, number_, false, false));
        const uint32_t lasted = listening.elapsed() - before;
        EXPECT_GE(lasted, c.sound * 1000 - 20) << c.sound;
        EXPECT_LE(lasted, c.sound * 1000 + 150) << c.sound;
        // Sound from its start (the encoder's first few milliseconds are quiet) to its end, without a gap;
        // the tone keeps its pitch.
        std::vector<bool> loud = loudWindows(output->heard());
        const auto windows = static_cast<size_t>(c.sound * 100);
        ASSERT_GE(loud.size(), windows - 2);
        for (size_t i = 3; i + 2 < windows; ++i) {
            EXPECT_TRUE(loud[i]) << "silent at " << i * 10 << " ms of " << c.sound << " s";
        }
        EXPECT_NEAR(upwardCrossingsPerSecond(output->heard()), 440.0 * (windows - 1) / loud.size(), 25.0);
    }
}

TEST_F(MoviePlayerTest, WithoutSoundOrWithoutATrackThePicturesPlayAlone) {
    auto* output = static_cast<platform::HeadlessAudioOutput*>(SoundManager::instance()->output());
    ListeningClock listening(*output);
    platform::setClockSource(&listening);
    ASSERT_TRUE(makeMovieWith(1.0, 0.0));
    const int presentsBefore = window->presents();
    EXPECT_TRUE(playMovie(*app, number_, false, false));
    EXPECT_GE(window->presents() - presentsBefore, 8);
    EXPECT_TRUE(loudWindows(output->heard()) ==
                std::vector<bool>(loudWindows(output->heard()).size(), false));

    // The player has turned the sound off: the track is not heard.
    ASSERT_TRUE(makeMovieWith(1.0, 1.0));
    SoundManager::instance()->setEnabled(false);
    output->clearHeard();
    EXPECT_TRUE(playMovie(*app, number_, false, false));
    EXPECT_TRUE(loudWindows(output->heard()) ==
                std::vector<bool>(loudWindows(output->heard()).size(), false));
}
