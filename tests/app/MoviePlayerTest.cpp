#include "app/MoviePlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "AppFixture.h"
#include "platform/Files.h"
#include "platform/MovieDecoder.h"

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

TEST_F(MoviePlayerTest, WithoutTheLibrariesNoMovieOpens) {
    ASSERT_TRUE(makeTestMovie());
    const char* const missing[] = {"libavutil.so.0", "libavcodec.so.0", "libavformat.so.0",
                                   "libswscale.so.0"};
    const std::string path = app->dataPath() + "MOV\\" + std::to_string(number_) + ".mov";
    EXPECT_EQ(platform::MovieDecoder::open(path, missing), nullptr);
    EXPECT_NE(platform::MovieDecoder::open(path), nullptr);
}
