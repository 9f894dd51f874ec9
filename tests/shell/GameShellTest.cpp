#include "shell/GameShell.h"

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/PString.h"
#include "app/Utilities.h"
#include "app/View.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HeadlessWindow.h"
#include "units/UnitTables.h"

using platform::EventKind;

TEST(GameShell, AltQEndsAWholeStartRunQuitCycle) {
    platform::ManualClock clock;
    platform::setClockSource(&clock);
    auto* app = new Application;
    Application::setInstance(app);
    auto headless = std::make_unique<platform::HeadlessWindow>(1280, 1024);
    platform::HeadlessWindow* window = headless.get();
    ASSERT_TRUE(
        app->init(std::move(headless), [] { return std::make_unique<platform::HeadlessAudioOutput>(); }));
    platform::Event altQ;
    altQ.kind = EventKind::AltCharacter;
    altQ.key = 'q';
    window->queue(altQ);
    uint32_t start = ::tickNow();
    app->runGame(new GameShell);  // returns once the loop has ended
    EXPECT_TRUE(app->quitRequested());
    EXPECT_GE(::tickNow() - start, GameShell::kQuitDelayMs);
    EXPECT_EQ(app->screenWidth(), 640);
    EXPECT_EQ(app->rootView()->childCount(), 1);  // the title screen
    EXPECT_EQ(window->frontBuffer().at(320, 100), app->packColour(72, 78, 40));
    EXPECT_TRUE(unitTablesLoaded());  // the built-in block loads at the first screen
    PString255 folder;
    app->dataPath(folder);
    for (const char* name : {"Scenarios", "Saved Games", "PBEM"}) {
        EXPECT_TRUE(platform::folderExists(std::string(folder.view()) + name)) << name;
    }
    app->destroy();
    EXPECT_FALSE(unitTablesLoaded());  // and goes with the game
    Application::setInstance(nullptr);
    platform::setClockSource(nullptr);
}
