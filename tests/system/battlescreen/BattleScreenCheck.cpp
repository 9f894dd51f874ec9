// The battle screen in a real window for battle_screen_check.sh: a battle of the fixture tables on a flat
// map, drawn by the battlefield scene, in its orders phase at 1024 x 768. It writes where its units show on the
// screen to the file it is given, then runs until the window is closed. Given a screen size, for
// battle_bar_check.sh, the screen has its bottom bar, the keys the battle keeps reach it, and the bar's
// buttons are written with the units.
//
//   battle_screen_check <positions file> [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/Application.h"
#include "app/AppFixture.h"
#include "battle/Battle.h"
#include "battle/BattleFixtures.h"
#include "battle/BattleResults.h"
#include "battle/VictoryFlag.h"
#include "battle/screen/BattlePanes.h"
#include "battle/screen/BattleScreen.h"
#include "battle/screen/BattleView.h"
#include "map/Battlefield.h"
#include "platform/AudioOutput.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"
#include "scene/SceneFrame.h"
#include "shell/MapPictures.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"

namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

/// The check's game shell: the battle screen's 3-D drawing goes on and off with the application's.
class CheckShell : public battletest::FakeShell {
public:
    void set3DMode(bool on) override { Application::instance()->set3DMode(on); }
};

/// The game of the check: the battle, its screen and the test scene; commands go to the battle and
/// letters to the command menus, as the game shell and the battle's keys hand them on. Return and + go
/// to the battle's keys, Alt-S surrenders the side played (the surrender question's yes) and the results'
/// look-at-the-battlefield command goes back to the battle, as the game shell has them.
class CheckGame : public AppDelegate {
public:
    CheckGame(const char* positions, uint32_t width, uint32_t height, bool bar)
        : positions_(positions), width_(width), height_(height), bar_(bar) {}
    ~CheckGame() override {
        screen_.disposeBattleView();
        world_.reset();
        setBattleScreenHost(nullptr);
    }
    void getSettings(SettingsBlock& settings) override { settings = acceptedSettings(width_, height_); }
    void start() override {
        setBattleScreenHost(&screen_);
        world_ = std::make_unique<battletest::BattleOnFlatMap>(20, 20);
        Battle& battle = world_->battle;
        battle.setupPhase = 0;
        shell_.fog = 0;
        Unit* squad = world_->add(kCategoryInfantry, battletest::kRifleSquad, battletest::kGerman, 200.0f, 190.0f);
        Unit* other = world_->add(kCategoryInfantry, battletest::kRifleSquad, battletest::kGerman, 160.0f, 215.0f);
        Unit* tank = world_->add(kCategoryVehicle, battletest::kSherman, battletest::kGerman, 235.0f, 225.0f);
        world_->add(kCategoryInfantry, battletest::kRifleSquad, battletest::kAmerican, 200.0f, 330.0f);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            battle.units.get<Unit>(i)->active = 1;
        }
        battle.flags.append(new VictoryFlag(200.0f, 260.0f, kLargeFlag));
        battle.battlefield->cameras[0] = {200.0f, 85.0f, 1.5707964f, 2};
        Application::instance()->set3DMode(true);
        battle.createBattleView();
        battle.loadBattleTextures(false);  // as the battle screen's opening loads them
        if (bar_) {
            battle.layOutBattleScreen();
        } else {
            battle.battleScreenOpen = true;  // open without its bottom bar, which the check leaves out
            battle.battleScreenShown = true;
        }
        writePositions({{"squad", squad}, {"other", other}, {"tank", tank}});
    }
    void handleCommand(int32_t command) override {
        if (Battle* battle = Battle::instance(); battle != nullptr && command < kBattleCommandLimit) {
            battle->handleCommand(command);
        } else if (battle != nullptr && command == kCommandLookAtBattlefield) {
            battle->closeResults();
        }
    }
    void handleKey(uint8_t key, bool alt, bool keypad) override {
        if (alt && (key == 'q' || key == 'Q')) {
            Application::instance()->quit();
        } else if (alt && (key == 's' || key == 'S')) {
            if (Battle* battle = Battle::instance()) {
                battle->surrenderPlayedSide();
            }
        } else if (key == platform::key::kReturn || key == '+') {
            if (Battle* battle = Battle::instance()) {
                battle->handleKey(key, alt, keypad);
            }
        } else if (((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) && !alt) {
            screen_.commandMenuKey(key);
        } else if (Battle* battle = Battle::instance(); bar_ && battle != nullptr) {
            battle->handleKey(key, alt, keypad);
        }
    }

private:
    /// Each unit's screen point, and the ground points the script clicks: beside the squad, the plotted
    /// waypoints and an empty field for the rubber band.
    void writePositions(std::initializer_list<std::pair<const char*, Unit*>> units) {
        FILE* out = std::fopen(positions_, "w");
        if (out == nullptr) {
            std::fprintf(stderr, "battle_screen_check: cannot write %s\n", positions_);
            std::exit(1);
        }
        auto point = [&](const char* name, float x, float y, float lift) {
            int32_t sx = 0, sy = 0;
            const bool shown = screen_.projectToView(x, y, lift, sx, sy);
            const Rect frame = screen_.view()->frame();
            std::fprintf(out, "%s %d %d%s\n", name, frame.left + sx, frame.top + sy, shown ? "" : " behind");
        };
        for (const auto& [name, unit] : units) {
            point(name, unit->x, unit->y, 0.8f);
        }
        point("waypoint1", 215.0f, 250.0f, 0.0f);
        point("waypoint2", 170.0f, 270.0f, 0.0f);
        point("field", 250.0f, 205.0f, 0.0f);
        if (bar_) {
            // The bar's pieces by their places in its centre panel.
            const auto w = static_cast<int32_t>(width_);
            const int32_t top = static_cast<int32_t>(height_) - BattleBar::kHeight;
            const int32_t centre = (w - BattleBar::kCentreWidth) / 2;
            const std::pair<const char*, std::pair<int32_t, int32_t>> places[] = {
                {"panel", {200, 51}}, {"keys", {142, 80}}, {"go", {594, 45}}, {"forward", {436, 26}}};
            for (const auto& [name, place] : places) {
                std::fprintf(out, "%s %d %d\n", name, centre + place.first, top + place.second);
            }
        }
        std::fclose(out);
    }

    const char* positions_;
    uint32_t width_;
    uint32_t height_;
    bool bar_;
    CheckShell shell_;
    BattleScreen screen_;
    MapPictures pictures_;  ///< the map's textures from the program folder, as the game shell loads them
    BattleScene scene_;
    std::unique_ptr<battletest::BattleOnFlatMap> world_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: battle_screen_check <positions file> [WIDTH HEIGHT]\n");
        return 2;
    }
    const bool bar = argc == 4;
    const auto width = bar ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : kWidth;
    const auto height = bar ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : kHeight;
    auto* app = new Application;
    Application::setInstance(app);
    const bool started = app->init(platform::createSdlWindow(), platform::openSdlAudioOutput);
    if (started) {
        app->runGame(new CheckGame(argv[1], width, height, bar));
    }
    app->destroy();
    Application::setInstance(nullptr);
    return started ? EXIT_SUCCESS : EXIT_FAILURE;
}
