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
#include "battle/Battle.h"
#include "battle/ComputerPlayer.h"
#include "engine/Picture.h"
#include "engine/Renderer3D.h"
#include "engine/SoundManager.h"
#include "engine/SoundRequest.h"
#include "engine/SoundTestSupport.h"
#include "engine/SoundVoice.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HeadlessWindow.h"
#include "platform/RasterDevice.h"
#include "support/FileContents.h"
#include "support/NamedPipe.h"
#include "support/TestBmp.h"
#include "support/TestFolder.h"
#include "units/UnitTables.h"

using platform::EventKind;

namespace {

constexpr const char* kPreferencesName = "Velmora Qnhl Prefs";
// The ACCEPT button of the mode-test screen on a 1280 x 1024 display.
constexpr int kAcceptX = 640;
constexpr int kAcceptY = 549;

using support::fileBytes;
using support::writeBytes;

/// One whole run of the program over a headless 1280 x 1024 display: the events are played, the game
/// quits with Alt-Q, and the application is destroyed with the game.
class ProgramRun {
public:
    /// The preferences live in their own folder; the game's data comes from programFolder when one is given.
    explicit ProgramRun(const std::string& preferencesFolder, const std::filesystem::path& programFolder = {})
        : folder_(preferencesFolder) {
        platform::setClockSource(&clock);
        app = new Application;
        Application::setInstance(app);
        auto headless = std::make_unique<platform::HeadlessWindow>(1280, 1024);
        window = headless.get();
        EXPECT_TRUE(
            app->init(std::move(headless), [] { return std::make_unique<platform::HeadlessAudioOutput>(); }));
        if (!programFolder.empty()) {
            app->setProgramFolder(platform::gamePath(programFolder.string()) + "\\");
        }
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
    /// Plays the script, with `waits` events that change nothing (a movie plays through them) before Alt-Q.
    void runUntilAltQ(int waits = 0) {
        for (int i = 0; i < waits; ++i) {
            window->queue({EventKind::Other});
        }
        platform::Event altQ;
        altQ.kind = EventKind::AltCharacter;
        altQ.key = 'q';
        window->queue(altQ);
        game = new GameShell(folder_);
        app->runGame(game);  // returns once the loop has ended
    }
    /// The number of the sound on the streaming voice, 0 when none.
    static int32_t streamedSound() {
        SoundVoice* voice = SoundManager::instance()->streamVoice();
        return voice != nullptr && voice->request() != nullptr ? voice->request()->soundNumber() : 0;
    }

    platform::ManualClock clock;
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;
    GameShell* game = nullptr;  // owned by the application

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
        EXPECT_EQ(first.app->rootView()->childCount(), 1);  // the main screen, the test screen gone
        EXPECT_EQ(first.app->rootView()->child(0), first.game->screenBackground());
        EXPECT_EQ(first.app->modeTestScreen(), nullptr);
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
    EXPECT_TRUE(
        std::equal(PlayerOptions::kDefaults.begin(), PlayerOptions::kDefaults.end(), bytes.begin() + 65));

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
    good[65] = 1;  // the first option byte, carried through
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
        // Written again whole at exit, the options kept only from a file that was taken, else the defaults.
        std::vector<uint8_t> rewritten = fileBytes(file);
        ASSERT_EQ(rewritten.size(), GameShell::kPreferencesBytes) << c.what;
        EXPECT_EQ(rewritten[0], 0) << c.what;
        EXPECT_EQ(rewritten[65], c.taken ? 1 : PlayerOptions::kDefaults[0]) << c.what;
    }
}

TEST(GameShell, TheFirstScreenPutsTheSavedSoundAndBrightnessIntoEffect) {
    TestFolder folder("shell");
    const std::string prefsFolder = folder.path().string() + "/";
    const std::filesystem::path program = folder.path() / "program";
    soundtest::writeFile(program / "WAV" / "00005010.wav",
                         soundtest::waveBytes(2, soundtest::samplesToBytes(std::vector<int16_t>(8820, 900))));
    const size_t options = 1 + sizeof(SettingsBlock);
    {
        // No preferences yet: sound on and the middle brightness, 1.2.
        ProgramRun first(prefsFolder, program);
        first.clickAccept();
        first.runUntilAltQ();
        EXPECT_TRUE(SoundManager::instance()->isEnabled());
        EXPECT_FLOAT_EQ(first.app->gamma(), 1.2f);
        EXPECT_EQ(ProgramRun::streamedSound(), GameShell::kStartupSound);
    }
    struct Case {
        uint8_t sound;
        uint8_t gamma;
        float expectedGamma;
    };
    // A brightness out of its range (9 would be 1.9) takes the middle one.
    for (const Case& c : {Case{0, 4, 1.4f}, Case{1, 0, 1.0f}, Case{1, 9, 1.2f}}) {
        SCOPED_TRACE(testing::Message() << int{c.sound} << " " << int{c.gamma});
        std::vector<uint8_t> bytes = fileBytes(folder.path() / kPreferencesName);
        ASSERT_EQ(bytes.size(), GameShell::kPreferencesBytes);
        bytes[options + PlayerOptions::kSound] = c.sound;
        bytes[options + PlayerOptions::kGamma] = c.gamma;
        bytes[options + PlayerOptions::kIntroMovie] = 0;
        writeBytes(folder.path() / kPreferencesName, bytes);
        ProgramRun run(prefsFolder, program);
        run.runUntilAltQ();
        EXPECT_EQ(SoundManager::instance()->isEnabled(), c.sound != 0);
        EXPECT_FLOAT_EQ(run.app->gamma(), c.expectedGamma);
        // With the sound off the start-up sound does not play either.
        EXPECT_EQ(ProgramRun::streamedSound(), c.sound != 0 ? GameShell::kStartupSound : 0);
    }
}

TEST(GameShell, TheFirstScreenPlaysTheMovieAsItIsCentredOrElseTheStartUpSound) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no ffmpeg tool to make the test movie";
    }
    TestFolder folder("shell");
    const std::filesystem::path program = folder.path() / "program";
    std::filesystem::create_directories(program / "MOV");
    soundtest::writeFile(program / "WAV" / "00005010.wav",
                         soundtest::waveBytes(2, soundtest::samplesToBytes(std::vector<int16_t>(8820, 900))));
    const std::string movie = (program / "MOV" / "1000.mov").string();
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=320x200:r=10:d=0.3 "
                           "-pix_fmt yuv420p \"" +
                           movie + "\" >/dev/null 2>&1")
                              .c_str()),
              0);
    const std::string prefsFolder = folder.path().string() + "/";
    const std::vector<platform::Rect> movieBox = {{480, 412, 800, 612}};  // 320 x 200 unscaled, centred
    auto moviePresents = [&](const ProgramRun& run) {
        std::vector<platform::Rect> boxes;
        for (const platform::Rect& r : run.window->presentedRects()) {
            if (r.width() == 320 || r.height() == 200) {
                boxes.push_back(r);
            }
        }
        boxes.erase(std::unique(boxes.begin(), boxes.end()), boxes.end());
        return boxes;
    };
    {
        ProgramRun run(prefsFolder, program);
        run.clickAccept();
        run.runUntilAltQ(2000);
        EXPECT_EQ(moviePresents(run), movieBox);
        EXPECT_EQ(ProgramRun::streamedSound(), 0);  // the movie played: no start-up sound
    }
    {
        ProgramRun run(prefsFolder, program);  // Shift held: no movie this time, and none from now on
        run.window->setKeyState({.shift = true});
        run.runUntilAltQ();
        EXPECT_TRUE(moviePresents(run).empty());
        EXPECT_EQ(ProgramRun::streamedSound(), GameShell::kStartupSound);
        EXPECT_EQ(run.game->options()[PlayerOptions::kIntroMovie], 0);
    }
    {
        ProgramRun run(prefsFolder, program);
        run.runUntilAltQ();
        EXPECT_TRUE(moviePresents(run).empty());
        EXPECT_EQ(ProgramRun::streamedSound(), GameShell::kStartupSound);
    }
    std::filesystem::remove(movie);
    {
        ProgramRun run(prefsFolder, program);  // Shift again: the option is on, but there is no movie
        run.window->setKeyState({.shift = true});
        run.runUntilAltQ();
        EXPECT_EQ(run.game->options()[PlayerOptions::kIntroMovie], 1);
        EXPECT_EQ(ProgramRun::streamedSound(), GameShell::kStartupSound);
    }
}

TEST(GameShell, TheDetailLevelFollowsTheVideoMemory) {
    platform::RasterDevice device;
    Renderer3D renderer(device);
    Renderer3D::setInstance(&renderer);
    renderer.setMipmapping(true);
    TestFolder folder("shell");
    GameShell game(folder.path().string() + "/");
    const struct {
        int32_t kilobytes;
        bool agp;
        int32_t level;
        bool large;
    } cases[] = {
        {7001, false, 0, true},  {7000, false, 0, false}, {5400, false, 0, false}, {5399, false, 1, false},
        {3449, false, 2, false}, {2100, false, 2, false}, {2099, false, 3, false}, {0, false, 3, false},
        {999, true, 1, false},   {1000, true, 0, false},  {8000, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kilobytes) + (c.agp ? " KB with AGP" : " KB"));
        game.chooseDetailLevel(c.kilobytes, c.agp);
        EXPECT_EQ(game.detailLevel(), c.level);
        EXPECT_EQ(renderer.textureReduction(), c.level);
        EXPECT_EQ(game.largeTextures(), c.large);
        EXPECT_FALSE(renderer.isMipmapping());
    }
    Renderer3D::setInstance(nullptr);
}

TEST(GameShell, TheMapsTexturesComeThroughThePictureCacheWhileTheGameLives) {
    TestFolder folder("shell");
    const std::filesystem::path program = folder.path() / "program";
    std::filesystem::create_directories(program / "BMP");
    for (const char* name : {"400.bmp", "401.bmp"}) {
        writeTestBmp(program / "BMP" / name, 16, 16, [](int, int) { return 0x336699u; });
    }
    ProgramRun run(folder.path().string() + "/", program);
    auto* game = new GameShell(folder.path().string() + "/");
    run.app->startGame(game);  // the display set-up makes the renderer textures need
    MapPictureSource* source = mapServices().pictures;
    ASSERT_NE(source, nullptr);
    ASSERT_NE(Renderer3D::instance(), nullptr);
    Renderer3D::instance()->setTextureReduction(2);
    auto* plain = static_cast<Picture*>(source->texture(400));
    auto* sharper = static_cast<Picture*>(source->sharperTexture(401));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(sharper, nullptr);
    EXPECT_TRUE(plain->isLoaded());
    EXPECT_EQ(plain->kind(), Picture::kTexture);
    // One halving step fewer.
    EXPECT_GT(sharper->width() * sharper->height(), plain->width() * plain->height());
    EXPECT_EQ(source->texture(0), nullptr);
    // The units' bracket around a vehicle's model textures reaches the renderer's texture loading.
    Renderer3D& renderer = *Renderer3D::instance();
    renderer.setMipmapping(true);
    source->setMipmapLoading(true);
    EXPECT_TRUE(renderer.mipmapsWanted());
    source->setMipmapLoading(false);
    EXPECT_FALSE(renderer.mipmapsWanted());
    renderer.setMipmapping(false);
    plain->destroy();
    sharper->destroy();
    run.app->quit();
}

TEST(GameShell, APipeAtThePreferencesNameCountsAsNoFileAndIsReplacedAtExit) {
    TestFolder folder("shell");
    const std::filesystem::path file = folder.path() / kPreferencesName;
    makeNamedPipe(file);
    EXPECT_TRUE(answersWithoutWaiting(file, [&] {
        GameShell game(folder.path().string() + "/");
        game.readPreferences();
        SettingsBlock settings{};
        settings.fill(0xEE);
        game.getSettings(settings);
        return settings[0] == 0 && settings[1] == 0;
    }));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(fileBytes(file).size(), GameShell::kPreferencesBytes);
}

TEST(GameShell, TheBattleReadsTheSideGameAndOptionsOfTheShellWhileItLives) {
    TestFolder folder("shell");
    {
        GameShell game(folder.path().string() + "/");
        BattleShell& shell = battleShell();
        EXPECT_EQ(&shell, static_cast<BattleShell*>(&game));
        EXPECT_EQ(shell.fogOfWarOption(), PlayerOptions::kDefaults[PlayerOptions::kFogOfWar]);
        shell.setFogOfWarOption(0);
        EXPECT_EQ(game.options()[PlayerOptions::kFogOfWar], 0);
        shell.setOrderMode(kOrderPlayback);
        EXPECT_EQ(shell.orderMode(), kOrderPlayback);
        shell.setScenarioName("Hill 112");
        EXPECT_EQ(game.scenarioName(), "Hill 112");
        // No sound manager has measured the machine: a battle thins its sounds for a fast one's voices.
        ASSERT_EQ(SoundManager::instance(), nullptr);
        EXPECT_EQ(shell.positionalVoiceCount(), 9);
        // Every new map takes the zoom back to x1 and the camera dip to 0.
        game.options()[PlayerOptions::kZoom] = 3;
        game.options()[PlayerOptions::kCameraDip] = 2;
        auto map = std::make_unique<Battlefield>();
        EXPECT_EQ(game.options()[PlayerOptions::kZoom], 1);
        EXPECT_EQ(game.options()[PlayerOptions::kCameraDip], 0);
    }
    EXPECT_EQ(mapServices().battleView, nullptr);
    // The stand-in once the shell is gone: its own order mode, not the shell's.
    EXPECT_EQ(battleShell().orderMode(), kOrderNone);
}

TEST(GameShell, TheBattlesSoundsAreLoadedAheadByTheSoundManagerAndWithoutOneNothingHappens) {
    TestFolder folder("shell");
    GameShell game(folder.path().string() + "/");
    BattleShell& shell = battleShell();
    const int16_t numbers[] = {5, 5, 6, 7, 8};
    const uint8_t looping[] = {0, 0, 1, 0, 0};
    ASSERT_EQ(SoundManager::instance(), nullptr);
    shell.preloadSounds(numbers, looping);

    soundtest::TestHost host(soundtest::freshFolder("GameShell_preload"));
    for (const int number : {5, 6, 8}) {
        host.addSound(number,
                      soundtest::waveBytes(1, soundtest::samplesToBytes(std::vector<int16_t>(100, 900))));
    }
    SoundManager manager(host);
    SoundManager::setInstance(&manager);
    manager.init();
    shell.preloadSounds(numbers, looping);
    // 5 once for both asks and 6 as a loop; 7 has no file, so 8 waits until it is played.
    EXPECT_EQ(manager.cachedSampleCount(), 2U);
    SoundManager::setInstance(nullptr);
}

TEST(GameShell, TheBattlesCommandsAndItsMessageAnswersReachTheBattle) {
    TestFolder folder("shell");
    GameShell game(folder.path().string() + "/");
    game.handleCommand(9);  // no battle: nothing to reach
    Battle battle;
    game.setGame(kTwoPlayerGame, kOneMachineTurns, 1);
    game.setFirstPlayer(1);
    game.handleCommand(9);  // Go of the setup phase in the first half: the other player sets up
    EXPECT_EQ(battle.setupPhase, 1);
    EXPECT_EQ(game.sidePlayed(), 0);
    EXPECT_EQ(game.firstPlayer(), 0);
    game.handleCommand(9);
    EXPECT_EQ(battle.setupPhase, 0);

    game.handleCommand(kCommandCeaseFirePrepared);
    EXPECT_EQ(battle.surrenderStatus, (std::array<int32_t, 2>{1, 0}));
    game.handleCommand(kCommandCeaseFireWithdrawn);
    EXPECT_EQ(battle.surrenderStatus, (std::array<int32_t, 2>{0, 0}));
    game.handleCommand(82);  // one of the shell's own: not the battle's
    EXPECT_FALSE(battle.isOver());
    game.handleCommand(kCommandSurrender);
    EXPECT_EQ(battle.surrenderStatus, (std::array<int32_t, 2>{2, 0}));
    EXPECT_TRUE(battle.isOver());
    EXPECT_EQ(battle.results.count, 1);
}

TEST(GameShell, HandingATurnOverSwitchesSidesAtOneMachineOnly) {
    TestFolder folder("shell");
    GameShell game(folder.path().string() + "/");
    struct Case {
        int32_t gameType;
        int32_t turnMode;
        int32_t sideAfter;
        uint8_t firstPlayerAfter;
    };
    // By e-mail the turn file carries the hand-over; at one machine the side and first player change.
    for (const Case c :
         {Case{kTwoPlayerGame, kOneMachineTurns, 0, 1}, Case{kTwoPlayerGame, kEmailTurns, 1, 0},
          Case{kOnePlayerGame, kOneMachineTurns, 0, 1}}) {
        game.setGame(c.gameType, c.turnMode, 1);
        game.setFirstPlayer(0);
        game.handOverTurn();
        EXPECT_EQ(game.sidePlayed(), c.sideAfter) << c.gameType << c.turnMode;
        EXPECT_EQ(game.firstPlayer(), c.firstPlayerAfter);
        game.handOverTurn();
        EXPECT_EQ(game.sidePlayed(), 1);
        EXPECT_EQ(game.firstPlayer(), 0);
    }
}

TEST(GameShell, ItsComputerPlayerPlansFromTheStartUntilTheGameGoes) {
    TestFolder folder("shell");
    {
        ProgramRun run(folder.path().string() + "/");
        run.clickAccept();
        run.runUntilAltQ();
        EXPECT_NE(computerPlayer(), nullptr) << "installed when the game started";
    }
    EXPECT_EQ(computerPlayer(), nullptr) << "withdrawn with the game";
}
