#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "app/AppDelegate.h"

class FileStream;

/// The game object: what the application reaches through `AppDelegate`. For now it shows the title
/// screen and quits on Alt-Q or the window's close.
class GameShell : public AppDelegate {
public:
    static constexpr int32_t kQuitSound = 171;
    static constexpr int32_t kQuitSoundPriority = 999;
    static constexpr uint32_t kQuitDelayMs = 1450;
    /// The text naming the preferences file.
    static constexpr int32_t kPreferencesNameText = 1540;
    static constexpr size_t kOptionBytes = 40;
    /// A format byte, the display settings block and the option bytes.
    static constexpr size_t kPreferencesBytes = 1 + sizeof(SettingsBlock) + kOptionBytes;

    /// The preferences file lives in the program folder, or (for tests) in the folder given.
    explicit GameShell(std::string preferencesFolder = {});
    /// Writes the preferences file and frees the unit type tables.
    ~GameShell() override;

    /// Takes the display settings and options from the preferences file; a missing, short or unknown file
    /// leaves them all zero.
    void readPreferences() override;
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
    /// The preferences file read in plain mode, or written so that it replaces the old one on closing.
    FileStream* openPreferences(bool forReading) const;
    /// Replaces the preferences file as a whole; a file that cannot be written is left as it was.
    void writePreferences() const;

    std::string preferencesFolder_;
    SettingsBlock settings_{};
    std::array<uint8_t, kOptionBytes> options_{};
};
