/*
 * Tests the scenario compiler from recipe text to the file the game reads. Recipes are parsed into
 * a Scenario, built, written as compressed files and compared byte for byte with those in the
 * program folder; other tests read the program folder's files and check the maps and units in
 * them, or feed in faulty recipes and a faulty manifest. Building and reading both work on the one
 * Battle singleton, so each battle is deleted before the next is made. The unit tables are loaded
 * before each test and freed after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/ScenarioEditor.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "shell/FileSummary.h"
#include "shell/GameFile.h"
#include "support/FileContents.h"
#include "support/TestFolder.h"
#include "tools/common/RecipeLines.h"
#include "tools/scengen/ScenarioBuilder.h"
#include "tools/scengen/ScenarioRecipe.h"
#include "units/Unit.h"
#include "units/UnitTables.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The number itself does not matter, as long as both readings start from the same one.
constexpr uint32_t kSeed = 1945;

// Stands in for the scenario editor while files are read and written; ending a preview has nothing
// to do here.
class EditorDouble : public ScenarioEditor {
public:
    void endPreview() override {}
};

class ScenarioTest : public testing::Test {
protected:
    void SetUp() override {
        // Loaded afresh for each test. A failure here is fatal, so the test body is not run
        // without the tables.
        std::string error;
        ASSERT_TRUE(loadUnitTables(error)) << error;
    }
    void TearDown() override {
        // Catches the battle of a test that stopped early. Tests that ran to their end have
        // deleted theirs already, so this relies on instance() being null after a delete; deleting
        // null does nothing.
        delete Battle::instance();
        freeUnitTables();
    }

    static std::vector<std::filesystem::path> recipes() {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(VELMORA_SCENARIOS)) {
            // The manifest lies in the same folder with the same extension but is no recipe, so it
            // is left out by name.
            if (entry.path().extension() == ".txt" && entry.path().filename() != "manifest.txt") {
                out.push_back(entry.path());
            }
        }
        // A directory is listed in no set order; sorting keeps the tests' order the same on each
        // machine.
        std::sort(out.begin(), out.end());
        return out;
    }
    static scengen::Scenario recipeOf(const std::filesystem::path& path) {
        std::string text;
        // EXPECT, because a function that returns a value cannot use ASSERT. A failed read still
        // hands back a scenario, though not a full one.
        EXPECT_TRUE(tools::readTextFile(path.string(), text));
        scengen::Scenario scenario;
        std::string error;
        EXPECT_TRUE(scengen::readScenarioRecipe(text, scenario, error)) << error;
        return scenario;
    }
    /// Builds the scenario and writes it where the program keeps its scenarios.
    void compile(const scengen::Scenario& scenario, const std::filesystem::path& path) {
        std::string error;
        ASSERT_TRUE(scengen::buildScenario(scenario, error)) << error;
        {
            // The inner block ends the stream's life before the battle is deleted.
            const OwnedFileStream out(
                FileStream::createForWriting(path.string(), FileStream::kWriteHeaderCompressed));
            ASSERT_NE(out, nullptr);
            scengen::writeScenario(*out, scenario);
            // Closing is checked too, since the last buffered bytes may be written only then and a
            // failure would otherwise pass unseen.
            ASSERT_TRUE(out->close());
        }
        delete Battle::instance();
    }
    /// Reads the file whole with the editor open and the draws seeded, then writes it again.
    static GameFileResult loadAndSave(const std::filesystem::path& from, const std::filesystem::path& to) {
        // Lives until the function returns, so the editor counts as open during the writing as
        // well as the reading.
        const EditorDouble editor;
        GameFileFields fields;
        // Has to come before the reading, which is where the random draws are made. Without it two
        // readings would draw different looks and the files would differ.
        seedRandom(kSeed);
        {
            // The input stream is gone before the output is opened.
            const OwnedFileStream in(
                FileStream::openForReading(from.string(), FileStream::kReadHeaderCompressed));
            const GameFileResult result = readGameFile(*in, fields, nullptr);
            if (result != GameFileResult::kRead) {
                // The battle may be left behind on this path; TearDown deletes it.
                return result;
            }
        }
        const OwnedFileStream out(
            FileStream::createForWriting(to.string(), FileStream::kWriteHeaderCompressed));
        writeGameFile(*out, fields);
        out->close();
        delete Battle::instance();
        return GameFileResult::kRead;
    }
    /// Reads the shipped scenario into the battle singleton as a player opens it.
    static Battle& open(const std::string& name) {
        // The reference returned is to the singleton, and the caller must delete
        // Battle::instance() when done with it, before opening another scenario.
        GameFileFields fields;
        const std::string path = std::string(VELMORA_PROGRAM_SCENARIOS) + "/" + name + ".vqa";
        const OwnedFileStream in(FileStream::openForReading(path, FileStream::kReadHeaderCompressed));
        EXPECT_NE(in, nullptr) << path;
        EXPECT_EQ(readGameFile(*in, fields, nullptr), GameFileResult::kRead);
        EXPECT_EQ(fields.gameType, 0);
        EXPECT_EQ(fields.sidePlayed, kBothSides);
        // The name stored inside the file must be the one the file is called by.
        EXPECT_EQ(fields.scenarioName.view(), name);
        return *Battle::instance();
    }

    // The test framework makes a new fixture object for each test, so each has its own folder
    // object.
    TestFolder folder{"scengen"};
};

// Both helpers take tile coordinates, not metres, and the tile must be on the map.
int32_t overlayAt(const Battle& battle, int32_t x, int32_t y) {
    return battle.battlefield->tileAt(x, y)->overlayCode;
}
int32_t groundAt(const Battle& battle, int32_t x, int32_t y) {
    return battle.battlefield->tileAt(x, y)->groundCode;
}

}  // namespace

TEST_F(ScenarioTest, EveryShippedScenarioIsTheSameFromTwoBuildsAndRewritesIdentical) {
    const std::vector<std::filesystem::path> all = recipes();
    // Guards against a wrong or empty folder, with which the loop below would pass without
    // checking anything. A new recipe means raising this number.
    ASSERT_EQ(all.size(), 4u);
    for (const std::filesystem::path& recipe : all) {
        SCOPED_TRACE(recipe.filename().string());
        const scengen::Scenario scenario = recipeOf(recipe);
        // The file is named after the name given in the recipe, not after the recipe's own file
        // name.
        const std::filesystem::path made = folder.path() / (scenario.name + ".vqa");
        compile(scenario, made);
        // This build's compiler made the same bytes as the program folder's, run by the build.
        EXPECT_EQ(
            support::fileBytes(made),
            support::fileBytes(std::filesystem::path(VELMORA_PROGRAM_SCENARIOS) / (scenario.name + ".vqa")));
        // Read and written again it stays: the editor draws the vehicles' looks anew as it reads, so two
        // readings with the same draws give the same file.
        const std::filesystem::path once = folder.path() / "once.vqa";
        const std::filesystem::path twice = folder.path() / "twice.vqa";
        // The built file is not compared with its first rewriting, because reading it has already
        // drawn new looks. Only the two rewritten files have had the same draws.
        ASSERT_EQ(loadAndSave(made, once), GameFileResult::kRead);
        ASSERT_EQ(loadAndSave(once, twice), GameFileResult::kRead);
        EXPECT_EQ(support::fileBytes(twice), support::fileBytes(once));
    }
}

// Each block opens one scenario and deletes its battle before the next is read into the singleton.
// Road codes count from 44 for one surface and from 95 for the paved one, with the same offsets in
// both: 1 for north to south, 2 for east to west.
TEST_F(ScenarioTest, TheMapsHaveTheirRoadsBridgeBuildingsAndBocage) {
    {
        const Battle& battle = open("Crossroads");
        EXPECT_EQ(battle.battlefield->tilesX, 40);
        EXPECT_EQ(overlayAt(battle, 20, 20), 44 + 29);  // the crossing: north, east, south and west
        EXPECT_EQ(overlayAt(battle, 20, 5), 44 + 1);    // north to south
        EXPECT_EQ(overlayAt(battle, 5, 20), 44 + 2);    // east to west
        EXPECT_EQ(overlayAt(battle, 0, 20), 44 + 2);    // running on off the edge
        EXPECT_EQ(groundAt(battle, 18, 18), 59);        // a light building
        EXPECT_EQ(battle.timeOfDay, 0);
        EXPECT_EQ(battle.turnCount, 12);
        EXPECT_EQ(battle.attacker, 1);
        // Index 2 is the overall briefing, as the paragraph test below shows. This scenario has
        // that text, while the one at index 0 is left null.
        EXPECT_NE(battle.briefingText[2], nullptr);
        EXPECT_EQ(battle.briefingText[0], nullptr);
        EXPECT_EQ(battle.flags.count(), 3);
        delete Battle::instance();
    }
    {
        const Battle& battle = open("Hedgerows");
        int32_t bocage = 0;
        for (int32_t x = 0; x < 60; ++x) {
            for (int32_t y = 0; y < 60; ++y) {
                // Ground codes 162 to 191, both included, count as bocage. The limit below is a
                // minimum and not the exact number, so small changes to the hedges do not fail the
                // test.
                bocage += groundAt(battle, x, y) >= 162 && groundAt(battle, x, y) <= 191 ? 1 : 0;
            }
        }
        EXPECT_GT(bocage, 80);
        EXPECT_EQ(overlayAt(battle, 30, 10), 95 + 1);  // the paved road
        EXPECT_EQ(battle.timeOfDay, 1);
        EXPECT_EQ(battle.weather, 1);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NE(battle.briefingText[i], nullptr) << i;
        }
        delete Battle::instance();
    }
    {
        const Battle& battle = open("River Line");
        EXPECT_EQ(groundAt(battle, 39, 10), 25);  // the river
        EXPECT_EQ(groundAt(battle, 39, 30), 94);  // the stone bridge, no road code on it
        EXPECT_EQ(overlayAt(battle, 39, 30), 0);
        EXPECT_EQ(overlayAt(battle, 37, 30), 95 + 2);  // the road runs onto the bridge from both banks
        EXPECT_EQ(overlayAt(battle, 42, 30), 95 + 2);
        int32_t mines = 0;
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            // Counts by category, so any other fortification added to this recipe would be counted
            // with the mines.
            mines += battle.units.get<Unit>(i)->category == kCategoryFortification ? 1 : 0;
        }
        EXPECT_EQ(mines, 10);
        delete Battle::instance();
    }
    {
        const Battle& battle = open("Orchard at Night");
        EXPECT_EQ(battle.timeOfDay, 2);
        EXPECT_EQ(battle.weather, 3);
        EXPECT_EQ(battle.attacker, kNoAttacker);
        delete Battle::instance();
    }
}

TEST_F(ScenarioTest, EveryUnitStandsOnTheMap) {
    // The names are written out here rather than taken from the recipe folder, so a new scenario
    // has to be added to be checked.
    for (const char* name : {"Crossroads", "Hedgerows", "River Line", "Orchard at Night"}) {
        const Battle& battle = open(name);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            const Unit& unit = *battle.units.get<Unit>(i);
            // Compared in metres, and strictly: a unit standing exactly on an edge fails as well.
            EXPECT_TRUE(unit.x > 0.0f && unit.y > 0.0f && unit.x < battle.battlefield->widthMetres &&
                        unit.y < battle.battlefield->heightMetres)
                << name << " unit " << i;
        }
        delete Battle::instance();
    }
}

TEST_F(ScenarioTest, ABadRecipeLineIsNamedWithWhatIsWrong) {
    const std::string head = "name Test\nsize 10 10\n";
    struct Case {
        const char* line;
        const char* says;
    };
    // The map is 10 by 10 tiles, so a rectangle reaching to 11 is out of range. The name with a
    // path in it is refused because the name becomes a file name.
    const Case cases[] = {
        {"colour 3", "3: unknown word colour"},
        {"size 251 10", "3: size takes"},
        {"rect 3 0 0 11 5", "3: rect takes"},
        {"zone 7 0 0 5 5", "3: zone takes"},
        {"road dirt 2 2", "3: road takes"},
        {"road cobbled 0 0 5 0", "3: road takes"},
        {"road dirt 0 0 12 0", "3: a road's tiles"},
        {"unit 0 0 0 2 50 50", "3: unit takes"},
        {"units 0 0 0 2 50 50 0 100 1 1", "3: units takes"},
        {"flag 500 50 large", "3: flag takes"},
        {"wall 17 0 1 1", "3: wall takes"},
        {"turns 0", "3: turns takes"},
        {"briefing enemy", "3: briefing takes"},
        {"briefing axis\nHold.", "4: a briefing without its end line"},
        {"name ../Saved Games/x", "3: a name is a file name"},
    };
    for (const Case& c : cases) {
        scengen::Scenario scenario;
        std::string error;
        EXPECT_FALSE(scengen::readScenarioRecipe(head + c.line + "\n", scenario, error)) << c.line;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // error begins with the expected text.
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.line << ": " << error;
    }
    scengen::Scenario scenario;
    std::string error;
    EXPECT_FALSE(scengen::readScenarioRecipe("size 10 10\n", scenario, error));
    EXPECT_EQ(error, "1: a scenario needs its name and size");
}

// The game breaks a briefing's lines itself: a paragraph's recipe lines join into one, and a blank line
// parts two paragraphs with an empty line between.
TEST_F(ScenarioTest, ABriefingsRecipeLinesJoinIntoParagraphs) {
    // "overall" picks the third briefing, index 2. Its four lines of text become two paragraphs: a
    // single line end turns into a space, and the blank line into two carriage return and line
    // feed pairs.
    const std::string recipe =
        "name Test\nsize 10 10\nbriefing overall\nHold the\nbridge.\n\nThe enemy comes\nat dawn.\nend\n";
    scengen::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scengen::readScenarioRecipe(recipe, scenario, error)) << error;
    EXPECT_EQ(scenario.briefings[2], "Hold the bridge.\r\n\r\nThe enemy comes at dawn.");
}

// These recipes are well formed, so the reader must accept them; the fault shows only when the
// builder looks at the road pieces and unit tables.
TEST_F(ScenarioTest, ARecipeTheGameCannotBuildIsRefused) {
    const std::string head = "name Test\nsize 10 10\n";
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"road dirt 2 5 8 5", "3: the road at tile 2 5 makes a bend or crossing no road piece has"},
        {"unit 0 125 0 2 50 50 0", "unit line 1: row 125 is not a unit of country 0"},
        {"unit 1 145 0 2 50 50 0", "unit line 1: row 145 is not a unit of country 0"},
        {"unit 0 47 6 2 50 50 0", "unit line 1: row 47 is not a unit of country 6"},
        {"unit 0 300 0 2 50 50 0", "unit line 1: row 300 is not a unit of country 0"},
        {"unit 2 8 0 2 50 50 0", "unit line 1: row 8 is not a unit of country 0"},
    };
    for (const Case& c : cases) {
        scengen::Scenario scenario;
        std::string error;
        ASSERT_TRUE(scengen::readScenarioRecipe(head + c.line + "\n", scenario, error)) << error;
        EXPECT_FALSE(scengen::buildScenario(scenario, error)) << c.line;
        EXPECT_EQ(error, c.says);
        // A build that was refused may still have made a battle, which must not be there when the
        // next case builds.
        delete Battle::instance();
    }
}

TEST_F(ScenarioTest, TheToolNamesAScenarioTheManifestDescribesWrongly) {
    const std::filesystem::path manifest = folder.path() / "manifest.txt";
    std::string text;
    ASSERT_TRUE(tools::readTextFile(std::string(VELMORA_SCENARIOS) + "/manifest.txt", text));
    const size_t at = text.find("130");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 3, "131");
    support::writeBytes(manifest, Bytes(text.begin(), text.end()));
    // The arguments are the recipe folder, the manifest, the output folder and the listing. The
    // pipe carries standard output alone, so standard error is sent into it to catch the message.
    const std::string command = std::string(VELMORA_SCENGEN) + " " VELMORA_SCENARIOS " '" +
                                manifest.string() + "' '" + (folder.path() / "out").string() + "' '" +
                                (folder.path() / "listing.txt").string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[512];
    // Reads until the tool closes its end, so that it cannot block on a full pipe; longer lines
    // arrive in pieces and are joined again in said.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        said += buffer;
    }
    // pclose waits for the tool and returns its status, which must not be 0: a wrong manifest has
    // to stop the build.
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(said.find("manifest.txt:8: River Line: units 130, the manifest says 131"), std::string::npos)
        << said;
}
