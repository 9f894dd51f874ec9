// unitdb: checks the unit tables' text source, packs it into the splay-coded block that the program
// embeds, and lists a packed block back as text.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/Folders.h"
#include "app/toolkit/SplayCompression.h"
#include "tools/common/ToolArguments.h"
#include "tools/unitdb/UnitDatabase.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: unitdb pack SOURCE-FOLDER --cpp FILE --function NAME [--block FILE] [--manifest FILE]\n"
    "                   [--assets PROGRAM-FOLDER]\n"
    "       unitdb check SOURCE-FOLDER\n"
    "       unitdb dump BLOCK-FILE OUTPUT-FOLDER\n"
    "Packs the unit tables' text into the block the program embeds (pack), checks the text (check), or\n"
    "writes a block back out as text (dump).\n";

// The command line once split up. An empty string means the option was not given, which is how
// pack tells the outputs it may skip.
struct Options {
    std::string command;
    std::vector<std::string> paths;
    std::string cpp, function, block, manifest, assets;
};

// Sorts the arguments after the command into option values and plain paths, which may be mixed in
// any order. False means no command, or an option at the end without its value; how many paths a
// command needs is checked by the command itself. When an option is repeated the last value stays.
bool parseOptions(int argc, char** argv, Options& options) {
    if (argc < 2) {
        return false;
    }
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        std::string* target = arg == "--cpp"        ? &options.cpp
                              : arg == "--function" ? &options.function
                              : arg == "--block"    ? &options.block
                              : arg == "--manifest" ? &options.manifest
                              : arg == "--assets"   ? &options.assets
                                                    : nullptr;
        if (target == nullptr) {
            // Anything that is no listed option counts as a path; main has had unknown options
            // answered before this runs.
            options.paths.push_back(arg);
        } else if (++i < argc) {
            *target = argv[i];
        } else {
            return false;
        }
    }
    return true;
}

// Writes beside the target first and renames, so a failed run never leaves half a file.
bool writeFile(const fs::path& path, const void* data, size_t size) {
    fs::path temporary = path;
    temporary += ".part";
    {
        // The inner block closes the stream before the rename, since Windows commonly refuses to
        // rename a file that is still open. Testing after flush also catches a failed open or
        // write, because the stream keeps its error state.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) {
            std::fprintf(stderr, "unitdb: cannot write %s\n", temporary.string().c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::fprintf(stderr, "unitdb: cannot write %s: %s\n", path.string().c_str(), ec.message().c_str());
        // The message is printed first because remove reuses ec and would overwrite the rename's
        // reason.
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool writeText(const fs::path& path, const std::string& text) {
    return writeFile(path, text.data(), text.size());
}

// Loads the folder and then checks the rules, printing what either step finds to stderr. The rules
// are checked only once the reading has succeeded, so they run on a full set of tables.
bool readSource(const std::string& folder, UnitDatabase& database) {
    std::vector<std::string> errors;
    if (!database.readSource(folder, errors)) {
        for (const std::string& e : errors) {
            std::fprintf(stderr, "%s\n", e.c_str());
        }
        return false;
    }
    std::vector<std::string> problems = database.problems();
    for (const std::string& p : problems) {
        std::fprintf(stderr, "%s\n", p.c_str());
    }
    if (!problems.empty()) {
        std::fprintf(stderr, "unitdb: %zu broken rules; no block written\n", problems.size());
    }
    return problems.empty();
}

// The plain block goes through the coder as one stream, with the tables' length fields inside it.
std::vector<uint8_t> compress(const std::vector<uint8_t>& plain) {
    MemoryReader in(plain.data(), plain.size());
    MemoryWriter out;
    splayCompress(in, out, false);
    return out.bytes();
}

// The numbers come from sets, so the lines are in ascending order without duplicates, and the same
// tables give the same text. The file names must be built as in assetsPresent: picture 12 is
// BMP/12.bmp in both.
std::string manifest(const UnitDatabase& database) {
    std::string out =
        "# Sounds and pictures that the unit tables name; each must exist under the program folder.\n";
    for (int sound : database.soundNumbers()) {
        out += "sound " + std::to_string(sound) + " " + soundFileName(sound) + "\n";
    }
    for (int picture : database.pictureNumbers()) {
        out += "picture " + std::to_string(picture) + " BMP/" + std::to_string(picture) + ".bmp\n";
    }
    return out;
}

// Goes on after a missing file, so one run names every one that is absent.
bool assetsPresent(const UnitDatabase& database, const fs::path& programFolder) {
    bool ok = true;
    auto need = [&](const std::string& name) {
        if (!fs::exists(programFolder / name)) {
            std::fprintf(stderr, "unitdb: %s is named by the unit tables but missing\n", name.c_str());
            ok = false;
        }
    };
    for (int sound : database.soundNumbers()) {
        need(soundFileName(sound));
    }
    for (int picture : database.pictureNumbers()) {
        need("BMP/" + std::to_string(picture) + ".bmp");
    }
    return ok;
}

// Reads the packed block back the way the game does and compares it with what was packed.
bool verifyBlock(const std::vector<uint8_t>& block, const std::vector<uint8_t>& plain) {
    UnitTableSet tables;
    std::string error;
    if (!expandUnitTables(block, tables, error)) {
        std::fprintf(stderr, "unitdb: the packed block does not read back: %s\n", error.c_str());
        return false;
    }
    UnitDatabase check;
    check.assign(tables);
    // Comparing plain blocks checks both the sizes and the rows of the tables, since plainBlock
    // writes the length before each table.
    if (check.plainBlock() != plain) {
        std::fprintf(stderr, "unitdb: the packed block reads back differently\n");
        return false;
    }
    return true;
}

// Runs reading, checking, compressing and reading back before the first output is written, so a
// failure in those steps leaves earlier outputs as they were. Returns 2 for wrong arguments and 1
// for a failed step.
int pack(const Options& options) {
    if (options.paths.size() != 1 || options.cpp.empty() || options.function.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    UnitDatabase database;
    if (!readSource(options.paths[0], database)) {
        return 1;
    }
    if (!options.assets.empty() && !assetsPresent(database, options.assets)) {
        return 1;
    }
    std::vector<uint8_t> plain = database.plainBlock();
    std::vector<uint8_t> block = compress(plain);
    if (!verifyBlock(block, plain)) {
        return 1;
    }
    bool ok = writeText(options.cpp, embeddedSource(block, options.function, options.paths[0]));
    // Each later output is written only if the one before succeeded; those already renamed into
    // place stay.
    if (ok && !options.block.empty()) {
        ok = writeFile(options.block, block.data(), block.size());
    }
    if (ok && !options.manifest.empty()) {
        ok = writeText(options.manifest, manifest(database));
    }
    return ok ? 0 : 1;
}

int check(const Options& options) {
    if (options.paths.size() != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    UnitDatabase database;
    return readSource(options.paths[0], database) ? 0 : 1;
}

// Lists a block without running the rule checks, so a block that breaks them can still be turned
// into text and looked at.
int dump(const Options& options) {
    if (options.paths.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(options.paths[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "unitdb: cannot read %s\n", options.paths[0].c_str());
        return 1;
    }
    // The extra parentheses keep the line from being parsed as a function declaration.
    std::vector<uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UnitTableSet tables;
    std::string error;
    if (!expandUnitTables(block, tables, error)) {
        std::fprintf(stderr, "unitdb: %s: %s\n", options.paths[0].c_str(), error.c_str());
        return 1;
    }
    UnitDatabase database;
    database.assign(tables);
    std::error_code ec;
    // A folder that cannot be made is not reported here; the first writeText into it fails and
    // prints the message.
    fs::create_directories(options.paths[1], ec);
    for (int i = 0; i < kUnitTableCount; ++i) {
        auto t = static_cast<UnitTable>(i);
        if (!writeText(fs::path(options.paths[1]) / listingFileName(t), database.listing(t))) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // An answer here is the exit code and ends the run before any command is looked at.
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage,
                                                         {{"--cpp", true},
                                                          {"--function", true},
                                                          {"--block", true},
                                                          {"--manifest", true},
                                                          {"--assets", true}})) {
        return *answered;
    }
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.command == "pack") {
        return pack(options);
    }
    if (options.command == "check") {
        return check(options);
    }
    if (options.command == "dump") {
        return dump(options);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
