// scengen: compiles the scenario recipes into the game's scenario files with the game's own code, and
// checks them against the scenario manifest by reading each back whole.
//
//   scengen <recipe folder> <manifest> <Scenarios folder> <listing>
//
// Every "*.txt" of the recipe folder but "manifest.txt" becomes "<name>.vqa" in the Scenarios folder, the
// scenario editor's save of the battle it describes; the listing names each file with its size and figures.
// A bad recipe line, a file whose header or body does not read back as the manifest says, or a manifest line
// without its scenario stops the run naming the file and line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/OwnedStream.h"
#include "battle/Battle.h"
#include "shell/FileSummary.h"
#include "shell/GameFile.h"
#include "tools/common/RecipeLines.h"
#include "tools/common/ToolArguments.h"
#include "tools/scengen/ScenarioBuilder.h"
#include "tools/scengen/ScenarioRecipe.h"
#include "units/UnitTables.h"

namespace {

constexpr const char* kUsage =
    "usage: scengen <recipe folder> <manifest> <Scenarios folder> <listing>\n"
    "Compiles every scenario recipe of the folder into <name>.vqa and checks the files against the "
    "manifest.\n";

/// What the manifest says of one scenario file: its header's figures.
struct Expected {
    std::string name;
    int32_t turns = 0, units = 0, axisCountry = 0, alliedCountry = 0;
    int line = 0;
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "scengen: %s\n", what.c_str());
    return false;
}

bool readManifest(const std::string& path, std::vector<Expected>& out) {
    std::string text;
    if (!tools::readTextFile(path, text)) {
        return fail("cannot read " + path);
    }
    const auto parsed = tools::parseRecipeLines<Expected>(
        text, path,
        [](const std::vector<std::string>& w, int line, std::vector<Expected>& items) -> std::string {
            Expected e;
            int64_t n[4] = {};
            if (w.size() < 5 || !tools::readWholeNumber(w[0], 1, 99, n[0]) ||
                !tools::readWholeNumber(w[1], 0, 9999, n[1]) || !tools::readWholeNumber(w[2], 0, 18, n[2]) ||
                !tools::readWholeNumber(w[3], 0, 18, n[3])) {
                return "a line is: turns, units, the Axis's and the Allies' country, the name";
            }
            e.name = w[4];
            for (size_t i = 5; i < w.size(); ++i) {
                e.name += " " + w[i];
            }
            e.turns = static_cast<int32_t>(n[0]);
            e.units = static_cast<int32_t>(n[1]);
            e.axisCountry = static_cast<int32_t>(n[2]);
            e.alliedCountry = static_cast<int32_t>(n[3]);
            e.line = line;
            items.push_back(e);
            return "";
        });
    if (!parsed.ok) {
        return fail(parsed.error);
    }
    out = parsed.items;
    return true;
}

/// Compiles one recipe into the folder; the scenario's name comes back in name.
bool compile(const std::filesystem::path& recipe, const std::filesystem::path& folder, std::string& name) {
    std::string text;
    if (!tools::readTextFile(recipe.string(), text)) {
        return fail("cannot read " + recipe.string());
    }
    scengen::Scenario scenario;
    std::string error;
    if (!scengen::readScenarioRecipe(text, scenario, error)) {
        return fail(recipe.string() + ":" + error);
    }
    name = scenario.name;
    const bool built = scengen::buildScenario(scenario, error);
    bool written = false;
    if (built) {
        const std::string path = (folder / (scenario.name + ".vqa")).string();
        const OwnedFileStream out(FileStream::createForWriting(path, FileStream::kWriteHeaderCompressed));
        if (out != nullptr) {
            scengen::writeScenario(*out, scenario);
            written = out->close();
        }
        error = written ? "" : "cannot write " + path;
    }
    delete Battle::instance();
    return built && written ? true : fail(recipe.string() + ":" + error);
}

/// Reads the file back as the game selection list and the game do: its header, then the whole file.
bool check(const Expected& e, const std::filesystem::path& folder, const std::string& manifest,
           std::FILE* listing) {
    const std::filesystem::path path = folder / (e.name + ".vqa");
    const std::string where = manifest + ":" + std::to_string(e.line) + ": " + e.name;
    FileSummary summary;
    GameFileFields fields;
    {
        const OwnedFileStream in(FileStream::openForReading(path.string(), FileStream::kReadPlain));
        if (in == nullptr || readGameFile(*in, fields, &summary) != GameFileResult::kRead) {
            return fail(where + ": no scenario file with a header that reads");
        }
    }
    const int32_t figures[] = {summary.turnsLeft, summary.unitCount, summary.dominantCountry[0],
                               summary.dominantCountry[1]};
    const int32_t expected[] = {e.turns, e.units, e.axisCountry, e.alliedCountry};
    const char* names[] = {"turns", "units", "the Axis's country", "the Allies' country"};
    for (size_t i = 0; i < 4; ++i) {
        if (figures[i] != expected[i]) {
            return fail(where + ": " + names[i] + " " + std::to_string(figures[i]) + ", the manifest says " +
                        std::to_string(expected[i]));
        }
    }
    {
        const OwnedFileStream in(
            FileStream::openForReading(path.string(), FileStream::kReadHeaderCompressed));
        if (in == nullptr || readGameFile(*in, fields, nullptr) != GameFileResult::kRead ||
            Battle::instance() == nullptr || Battle::instance()->units.count() != e.units) {
            delete Battle::instance();
            return fail(where + ": the file does not read back whole");
        }
    }
    delete Battle::instance();
    std::fprintf(listing, "%-24s %8ju bytes  %2d turns  %3d units  countries %d, %d  \"%s\"\n",
                 e.name.c_str(), static_cast<uintmax_t>(std::filesystem::file_size(path)), e.turns, e.units,
                 e.axisCountry, e.alliedCountry, summary.description.view().data());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path recipes = argv[1];
    const std::string manifest = argv[2];
    const std::filesystem::path folder = argv[3];
    std::string error;
    if (!loadUnitTables(error)) {
        return fail("the unit tables do not load: " + error) ? 0 : 1;
    }
    std::vector<Expected> expected;
    if (!readManifest(manifest, expected)) {
        return 1;
    }
    std::vector<std::filesystem::path> files;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(recipes, code)) {
        // The folder's own manifest is no recipe, whichever manifest this run checks against.
        if (entry.path().extension() == ".txt" && entry.path().filename() != "manifest.txt" &&
            std::filesystem::absolute(entry.path()) != std::filesystem::absolute(manifest)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::filesystem::create_directories(folder, code);
    std::vector<std::string> made;
    for (const std::filesystem::path& recipe : files) {
        std::string name;
        if (!compile(recipe, folder, name)) {
            return 1;
        }
        if (std::none_of(expected.begin(), expected.end(),
                         [&](const Expected& e) { return e.name == name; })) {
            return fail(recipe.string() + ": " + name + " is not in " + manifest) ? 0 : 1;
        }
        made.push_back(name);
    }
    std::FILE* listing = std::fopen(argv[4], "w");
    if (listing == nullptr) {
        return fail(std::string("cannot write ") + argv[4]) ? 0 : 1;
    }
    bool ok = true;
    for (const Expected& e : expected) {
        ok = ok && check(e, folder, manifest, listing);
    }
    std::fclose(listing);
    freeUnitTables();
    return ok ? 0 : 1;
}
