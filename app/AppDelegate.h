#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/Streamable.h"

class PString;

/// The 64-byte display settings block the game keeps in its preferences file.
using SettingsBlock = std::array<uint8_t, 64>;

/// How the application reaches the game object; every operation has a harmless default.
class AppDelegate : public Streamable {
public:
    /// Once, at the start of the run, before anything else of the game.
    virtual void readPreferences() {}
    /// Fills the block from the preferences; the base accepts no mode.
    virtual void getSettings(SettingsBlock& settings) {
        settings[0] = 0;
        settings[1] = 0;
    }
    /// Keeps the block for the preferences written at exit.
    virtual void setSettings(const SettingsBlock& settings) { (void)settings; }
    /// Builds the first screen, once the first display set-up has completed.
    virtual void start() {}
    /// The program is being minimised: a running battle pauses.
    virtual void suspend() {}
    /// The program is active again.
    virtual void resume() {}
    /// An arrow code (1-4) or a character, with the Alt and keypad flags.
    virtual void handleKey(uint8_t key, bool alt, bool keypad) {
        (void)key;
        (void)alt;
        (void)keypad;
    }
    /// A command id that climbed past the root view.
    virtual void handleCommand(int32_t command) { (void)command; }
    /// After the view tree is drawn, at every redraw.
    virtual void render() {}
    /// Once per idle pass, after the view timers.
    virtual void idle() {}
    /// Sets the renderer's detail level from the video memory.
    virtual void chooseDetailLevel(int32_t videoMemoryKB, bool agpTexturing) {
        (void)videoMemoryKB;
        (void)agpTexturing;
    }
    /// The name of the game's data folder; the base gives an empty name.
    virtual void dataFolderName(PString& out);
};
