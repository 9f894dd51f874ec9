/*
 * Checks how the shell keeps the player's options from one run to the next. The first four tests
 * give a GameShell a folder of its own, two of them with a hand-built preferences file in it, call
 * readPreferences and look at the option bytes that come out. The shell writes the same file when
 * it is destroyed, so a test that wants to see what was kept ends one shell's scope and then reads
 * the file or starts a second shell. The last test needs no shell and asks PlayerOptions itself
 * about its ranges.
 */
#include "shell/PlayerOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "shell/GameShell.h"
#include "support/FileContents.h"
#include "support/TestFolder.h"

namespace {

constexpr const char* kPreferencesName = "Velmora Qnhl Prefs";
// A preferences file is one format byte, then the settings block, then the option bytes, so option
// i lies at kOptionsAt + i.
constexpr size_t kOptionsAt = 1 + sizeof(SettingsBlock);

using support::fileBytes;
using support::writeBytes;

}  // namespace

TEST(PlayerOptions, WithoutAPreferencesFileTheDefaultsAndTheStartValuesHold) {
    TestFolder folder("options");
    GameShell game(folder.path().string() + "/");
    game.readPreferences();
    const PlayerOptions& o = game.options();
    EXPECT_EQ(o[PlayerOptions::kSound], 2);  // on with the ambience
    EXPECT_EQ(o[PlayerOptions::kTreeDisplay], 2);
    EXPECT_EQ(o[PlayerOptions::kUnitScale], 2);
    EXPECT_EQ(o[PlayerOptions::kFogOfWar], 2);
    EXPECT_EQ(o[PlayerOptions::kGamma], 2);
    EXPECT_EQ(o[PlayerOptions::kIntroMovie], 1);
    EXPECT_EQ(o[PlayerOptions::kCameraDip], 0);
    EXPECT_EQ(o[PlayerOptions::kZoom], 1);
    for (const size_t i :
         {PlayerOptions::kShowVictoryFlags, PlayerOptions::kShowExitZone, PlayerOptions::kShowVehicles}) {
        EXPECT_EQ(o[i], 1) << i;
    }
    EXPECT_EQ(game.otherOptions(), o);
}

TEST(PlayerOptions, EachKeptByteOutOfItsRangeTakesItsDefaultAndTheReservedOnesStay) {
    TestFolder folder("options");
    const std::filesystem::path file = folder.path() / kPreferencesName;
    // The highest value each kept option byte may hold; one more is out of range.
    const uint8_t highest[21] = {2, 1, 3, 1, 4, 1, 0, 3, 1, 4, 2, 1, 2, 1, 1, 2, 1, 1, 4, 1, 1};
    for (size_t index = 0; index < 21; ++index) {
        // Tries each byte just past its top and at 255: byte 0, whose top is 2, is written as 3
        // and then as 255.
        for (const int over : {1, 255 - highest[index]}) {
            std::vector<uint8_t> bytes(GameShell::kPreferencesBytes, 0);
            for (size_t i = 0; i < 21; ++i) {
                bytes[kOptionsAt + i] = highest[i];  // every other byte at its top: kept as it is
            }
            bytes[kOptionsAt + 25] = 0xAB;  // a reserved byte
            bytes[kOptionsAt + index] = static_cast<uint8_t>(highest[index] + over);
            // Has to be written anew in each round, because the shell of the round before wrote
            // its own file here when it was destroyed.
            writeBytes(file, bytes);
            GameShell game(folder.path().string() + "/");
            game.readPreferences();
            for (size_t i = 0; i < 21; ++i) {
                const uint8_t expected = i == index ? PlayerOptions::kDefaults[i] : highest[i];
                EXPECT_EQ(game.options()[i], expected)
                    << "byte " << index << " at " << highest[index] + over << ", looking at " << i;
            }
            EXPECT_EQ(game.options()[25], 0xAB);
        }
    }
}

TEST(PlayerOptions, ZoomAndDipAreNeverKeptButAChangedOptionIs) {
    TestFolder folder("options");
    const std::string prefs = folder.path().string() + "/";
    {
        // The end of this scope destroys the shell, and that writes the file the second shell
        // reads.
        GameShell game(prefs);
        game.readPreferences();
        game.options()[PlayerOptions::kZoom] = 8;
        game.options()[PlayerOptions::kCameraDip] = static_cast<uint8_t>(-5);
        // Differs from the start value 1, so reading 1 below shows that the byte was not carried
        // over.
        game.options()[PlayerOptions::kShowVehicles] = 0;
        game.options()[PlayerOptions::kHideRoofs] = 1;
        game.options()[PlayerOptions::kReserved] = 1;
    }
    EXPECT_EQ(fileBytes(folder.path() / kPreferencesName).size(), GameShell::kPreferencesBytes);
    GameShell game(prefs);
    game.readPreferences();
    EXPECT_EQ(game.options()[PlayerOptions::kZoom], 1);
    EXPECT_EQ(game.options().cameraDip(), 0);
    EXPECT_EQ(game.options()[PlayerOptions::kShowVehicles], 1);
    EXPECT_EQ(game.options()[PlayerOptions::kReserved], 0);
    EXPECT_EQ(game.options()[PlayerOptions::kHideRoofs], 1);
    EXPECT_EQ(game.otherOptions()[PlayerOptions::kHideRoofs], 1);
}

TEST(PlayerOptions, AFileOfAnotherFormatIsIgnoredWholeAndReplacedAtExit) {
    TestFolder folder("options");
    const std::filesystem::path file = folder.path() / kPreferencesName;
    // The leading 1 is a foreign format. Of the first 21 option bytes, 20 may hold a 1, so they
    // would come through if the format were not looked at first.
    std::vector<uint8_t> bytes(GameShell::kPreferencesBytes, 1);
    writeBytes(file, bytes);
    {
        GameShell game(folder.path().string() + "/");
        game.readPreferences();
        SettingsBlock settings{};
        // Filled with a marker, so that the zeros expected below must come from getSettings.
        settings.fill(0xEE);
        game.getSettings(settings);
        EXPECT_EQ(settings, SettingsBlock{});
        EXPECT_EQ(game.options(), PlayerOptions());
    }
    const std::vector<uint8_t> written = fileBytes(file);
    ASSERT_EQ(written.size(), GameShell::kPreferencesBytes);
    EXPECT_EQ(written[0], 0);
    EXPECT_TRUE(std::equal(PlayerOptions::kDefaults.begin(), PlayerOptions::kDefaults.end(),
                           written.begin() + kOptionsAt));
}

TEST(PlayerOptions, TheRangesOfTheBytesNotKept) {
    struct Case {
        size_t index;
        int value;
        bool inRange;
    };
    // Zoom refuses 3 although it lies between 1 and 8. The dip runs from -10 to 2 with both ends
    // allowed, and byte 30 accepts 200.
    const Case cases[] = {
        {PlayerOptions::kZoom, 1, true},          {PlayerOptions::kZoom, 8, true},
        {PlayerOptions::kZoom, 3, false},         {PlayerOptions::kZoom, 0, false},
        {PlayerOptions::kCameraDip, -10, true},   {PlayerOptions::kCameraDip, 2, true},
        {PlayerOptions::kCameraDip, -11, false},  {PlayerOptions::kCameraDip, 3, false},
        {PlayerOptions::kShowVehicles, 2, false}, {30, 200, true},
    };
    for (const Case& c : cases) {
        PlayerOptions options;
        // A dip of -10 is stored as the byte 246, so its range must be judged on the signed value:
        // read unsigned, 246 would lie far above 2.
        options[c.index] = static_cast<uint8_t>(c.value);
        EXPECT_EQ(options.inRange(c.index), c.inRange) << c.index << " " << c.value;
    }
    PlayerOptions options;
    options[PlayerOptions::kZoom] = 4;
    options[PlayerOptions::kCameraDip] = static_cast<uint8_t>(-3);
    options[PlayerOptions::kShowExitZone] = 0;
    options.resetZoomAndDip();
    EXPECT_EQ(options[PlayerOptions::kZoom], 1);
    EXPECT_EQ(options.cameraDip(), 0);
    EXPECT_EQ(options[PlayerOptions::kShowExitZone], 0);  // only zoom and dip
}
