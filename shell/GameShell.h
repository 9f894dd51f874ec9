#pragma once
#include <cstdint>

#include "app/AppDelegate.h"

/// The game object: what the application reaches through `AppDelegate`. For now it shows the title
/// screen and quits on Alt-Q or the window's close.
class GameShell : public AppDelegate {
public:
    static constexpr int32_t kQuitSound = 171;
    static constexpr int32_t kQuitSoundPriority = 999;
    static constexpr uint32_t kQuitDelayMs = 1450;

    /// Frees the unit type tables.
    ~GameShell() override;

    void getSettings(SettingsBlock& settings) override;
    void setSettings(const SettingsBlock& settings) override;
    /// Makes the data folders, plays the introductory movie, builds the title screen and loads the unit
    /// type tables.
    void start() override;
    /// Escape minimises the program; Alt-Q quits.
    void handleKey(uint8_t key, bool alt, bool keypad) override;

    /// Plays the quit sound, lets it be heard and ends the main loop.
    void quitGame();

private:
    /// Loads the unit type tables built into the program; a damaged block ends the program.
    void loadTables();

    SettingsBlock settings_{};
};

/// Makes the game, runs it in the application and returns when the main loop has ended.
void createGameAndRun();
