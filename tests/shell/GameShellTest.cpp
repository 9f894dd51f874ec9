#include "shell/GameShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/Application.h"
#include "app/View.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Utilities.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HeadlessWindow.h"
#include "support/TestFolder.h"
#include "units/UnitTables.h"

using platform::EventKind;

namespace {

constexpr const char* kPreferencesName = "Velmora Qnhl Prefs";
// The ACCEPT button of the mode-test screen on a 1280 x 1024 display.
constexpr int kAcceptX = 640;
constexpr int kAcceptY = 549;

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// One whole run of the program over a headless 1280 x 1024 display: the events are played, the game
/// quits with Alt-Q, and the application is destroyed with the game.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& preferencesFolder) : folder_(preferencesFolder) {
        platform::setClockSource(&clock);
        app = new Application;
        Application::setInstance(app);
        auto headless = std::make_unique<platform::HeadlessWindow>(1280, 1024);
        window = headless.get();
        EXPECT_TRUE(
            app->init(std::move(headless), [] { return std::make_unique<platform::HeadlessAudioOutput>(); }));
    }
    ~ProgramRun() {
        app->destroy();
        Application::setInstance(nullptr);
        platform::setClockSource(nullptr);
    }
    void clickAccept() {
        window->queueMouse(EventKind::LeftDown, kAcceptX, kAcceptY);
        window->queueMouse(EventKind::LeftUp, kAcceptX, kAcceptY);
    }
    void runUntilAltQ() {
        platform::Event altQ;
        altQ.kind = EventKind::AltCharacter;
        altQ.key = 'q';
        window->queue(altQ);
        app->runGame(new GameShell(folder_));  // returns once the loop has ended
    }

    platform::ManualClock clock;
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;

private:
    std::string folder_;
};

}  // namespace

TEST(GameShell, FirstStartTestsTheModeAndALaterStartTakesTheAcceptedOne) {
    TestFolder folder("shell");
    const std::string prefsFolder = folder.path().string() + "/";
    SettingsBlock accepted{};
    {
        ProgramRun first(prefsFolder);
        first.clickAccept();
        uint32_t start = ::tickNow();
        first.runUntilAltQ();
        EXPECT_TRUE(first.app->quitRequested());
        EXPECT_GE(::tickNow() - start, GameShell::kQuitDelayMs);
        EXPECT_EQ(first.app->screenWidth(), 1280);
        EXPECT_EQ(first.app->rootView()->childCount(), 1);  // the title screen, the test screen gone
        EXPECT_EQ(first.app->modeTestScreen(), nullptr);
        EXPECT_EQ(first.window->frontBuffer().at(320, 100), first.app->packColour(72, 78, 40));
        EXPECT_TRUE(unitTablesLoaded());  // the built-in block loads at the first screen
        PString255 programFolder;
        first.app->dataPath(programFolder);
        for (const char* name : {"Scenarios", "Saved Games", "PBEM"}) {
            EXPECT_TRUE(platform::folderExists(std::string(programFolder.view()) + name)) << name;
        }
        accepted = first.app->settings();
        EXPECT_EQ(accepted[0], 1);
    }
    EXPECT_FALSE(unitTablesLoaded());  // they go with the game
    // The game's destructor wrote the preferences: a zero byte, the block, the options.
    std::vector<uint8_t> bytes = fileBytes(folder.path() / kPreferencesName);
    ASSERT_EQ(bytes.size(), GameShell::kPreferencesBytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_TRUE(std::equal(accepted.begin(), accepted.end(), bytes.begin() + 1));
    EXPECT_TRUE(std::all_of(bytes.begin() + 65, bytes.end(), [](uint8_t b) { return b == 0; }));

    ProgramRun second(prefsFolder);
    second.runUntilAltQ();
    EXPECT_EQ(second.window->modeTries().size(), 1u);  // no test: the accepted mode at once
    EXPECT_EQ(second.app->settings(), accepted);
    EXPECT_EQ(second.app->rootView()->childCount(), 1);
}

TEST(GameShell, PreferencesOfAnotherFormatOrCutShortCountAsNone) {
    TestFolder folder("shell");
    const std::string prefsFolder = folder.path().string() + "/";
    const std::filesystem::path file = folder.path() / kPreferencesName;
    std::vector<uint8_t> good(GameShell::kPreferencesBytes, 0);
    good[1] = 1;   // accepted 3-D
    good[41] = 7;  // part of the mode width
    good[65] = 3;  // the first option byte, carried through
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    std::vector<uint8_t> otherFormat = good;
    otherFormat[0] = 1;
    const Case cases[] = {
        {"a whole file", good, true},
        {"another format", otherFormat, false},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 60), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        writeBytes(file, c.bytes);
        {
            GameShell game(prefsFolder);
            game.readPreferences();
            SettingsBlock settings{};
            settings.fill(0xEE);
            game.getSettings(settings);
            EXPECT_EQ(settings[0], c.taken ? 1 : 0) << c.what;
            EXPECT_EQ(settings[40], c.taken ? 7 : 0) << c.what;
        }
        // Written again whole at exit, the options kept only from a file that was taken.
        std::vector<uint8_t> rewritten = fileBytes(file);
        ASSERT_EQ(rewritten.size(), GameShell::kPreferencesBytes) << c.what;
        EXPECT_EQ(rewritten[0], 0) << c.what;
        EXPECT_EQ(rewritten[65], c.taken ? 3 : 0) << c.what;
    }
}
