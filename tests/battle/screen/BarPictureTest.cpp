// The bottom bar as the raster device draws it at 800 and 1024 pixels wide, pixel for pixel against its
// reference pictures: the side pieces, the centre panel, the camera and Go panels and the unit panel's
// summary of a battle dated June 1944.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppFixture.h"
#include "battle/Battle.h"
#include "battle/BattleFixtures.h"
#include "battle/screen/BattleScreen.h"
#include "engine/PictureCache.h"
#include "engine/ReferencePicture.h"
#include "platform/Files.h"
#include "platform/HeadlessWindow.h"

namespace {

/// The bar's rows of the shown screen.
platform::Surface barRows(const platform::Surface& screen, int32_t width, int32_t height) {
    platform::Surface rows(width, BattleBar::kHeight, screen.format);
    // Row y of the copy comes from screen row height - kHeight + y, so a 90-row bar on a 600-row
    // screen is taken from rows 510 to 599.
    for (int32_t y = 0; y < BattleBar::kHeight; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            rows.row(y)[x] = screen.at(x, height - BattleBar::kHeight + y);
        }
    }
    return rows;
}

TEST(BarPicture, TheBarAt800And1024IsDrawnAsItsReference) {
    struct Case {
        int32_t width, height;
        const char* name;
    };
    for (const Case& c : {Case{800, 600, "bar-800"}, Case{1024, 768, "bar-1024"}}) {
        SCOPED_TRACE(c.name);
        platform::ManualClock clock;
        Application* app = nullptr;
        platform::HeadlessWindow* window = nullptr;
        auto* game = new RecordingGame;
        // The screen size comes from the remembered settings, so they are filled in before the
        // application starts; the width check after the first pump stops the test before a picture
        // of the wrong size is compared.
        game->remembered = acceptedSettings(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height));
        ASSERT_TRUE(startHeadlessApplication(clock, app, window, game));
        app->pumpOnce();
        ASSERT_EQ(app->screenWidth(), c.width);
        // Set before the bar is laid out, since its pictures are loaded from this folder.
        app->pictureCache()->setFolder(platform::gamePath(VELMORA_BINARY_DIR "/program") + "\\");
        {
            BattleScreen screen;
            setBattleScreenHost(&screen);
            battletest::FakeShell shell;
            shell.setScenarioName("Crossroads");
            auto world = std::make_unique<battletest::BattleOnFlatMap>(10, 10);
            Battle& battle = world->battle;
            // Year and month as YYMM: 4406 is June 1944. The weather, ground and strengths are
            // fixed too, because the unit panel's summary shows them and the reference holds their
            // picture.
            battle.date = 4406;
            battle.weather = 1;
            battle.groundCondition = 2;
            battle.remainingStrength = {0.8f, 0.6f};
            battle.layOutBattleScreen();
            app->rootView()->invalidate();
            app->redraw();
            enginetest::compareWithReference(barRows(window->frontBuffer(), c.width, c.height),
                                             std::string("battle/screen/") + c.name, c.name);
            // The battle closes its screen once more from its destructor, so the world goes while
            // the host is still set, and both go before the application that owns the views.
            battle.closeBattleScreen(false);
            world.reset();
            setBattleScreenHost(nullptr);
        }
        app->destroy();
        Application::setInstance(nullptr);
        // The clock is local to this pass of the loop, so the global pointer to it is cleared
        // before it dies.
        platform::setClockSource(nullptr);
    }
}

}  // namespace
