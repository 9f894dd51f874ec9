// Compiles the tile catalogue (data/map/tiles.txt) into the C++ source of `kTileCatalogue`.
//   velmora_tilecat OUTPUT.cpp INPUT.txt
// Each line is "row ground overlay fire group", '#' starting a comment. A malformed line, a row given
// twice, a block whose contents are not its rules' or a (ground, overlay, fire) given twice fails the build.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TileCatalogueRules.h"
#include "tools/common/ToolArguments.h"

namespace {

using tilecat::Row;

bool fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": error: " << what << "\n";
    return false;
}

bool readCatalogue(const std::string& path, std::vector<Row>& rows) {
    std::ifstream in(path);
    if (!in) {
        return fail(path, "cannot be opened");
    }
    rows.assign(tilecat::kRows, Row{});
    std::vector<bool> given(tilecat::kRows, false);
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::string where = path + ":" + std::to_string(lineNumber);
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        int32_t index = 0;
        Row row;
        if (!(fields >> index)) {
            if (line.find_first_not_of(" \t\r") != std::string::npos) {
                return fail(where, "a row number is expected");
            }
            continue;
        }
        std::string rest;
        if (!(fields >> row.ground >> row.overlay >> row.fire >> row.group) || (fields >> rest)) {
            return fail(where, "five numbers are expected: row, ground, overlay, fire, group");
        }
        if (index < 0 || index >= tilecat::kRows || given[static_cast<size_t>(index)]) {
            return fail(where, "row " + std::to_string(index) + " is outside 0-703 or given twice");
        }
        if (row.ground < 0 || row.ground > 255 || row.overlay < 0 || row.overlay > 255 || row.fire < 0 ||
            row.fire > 3 || row.group < 0 || row.group > 44) {
            return fail(where, "a code, fire value or group is out of range");
        }
        given[static_cast<size_t>(index)] = true;
        rows[static_cast<size_t>(index)] = row;
    }
    return true;
}

bool checkBlocks(const std::string& path, const std::vector<Row>& rows) {
    const std::vector<Row> first = tilecat::firstBlock();
    for (int32_t k = 0; k < tilecat::kRowsPerBlock; ++k) {
        if (rows[static_cast<size_t>(k)] != first[static_cast<size_t>(k)]) {
            return fail(path, "row " + std::to_string(k) + " is not the single tiles' row in its order");
        }
    }
    for (int32_t block = 1; block < tilecat::kBlocks; ++block) {
        std::vector<Row> expected = tilecat::blockContents(block);
        expected.resize(tilecat::kRowsPerBlock, Row{});
        std::vector<Row> found(rows.begin() + block * tilecat::kRowsPerBlock,
                               rows.begin() + (block + 1) * tilecat::kRowsPerBlock);
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        if (found != expected) {
            return fail(path, "block " + std::to_string(block) + " does not hold its rows");
        }
    }
    std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
    for (const Row& row : rows) {
        if (row.ground != tilecat::kEmptyGround && !seen.insert({row.ground, row.overlay, row.fire}).second) {
            return fail(path, "ground " + std::to_string(row.ground) + ", overlay " +
                                  std::to_string(row.overlay) + ", fire " + std::to_string(row.fire) +
                                  " comes twice");
        }
    }
    return true;
}

bool writeSource(const std::string& path, const std::vector<Row>& rows) {
    std::ofstream out(path);
    out << "// Generated from data/map/tiles.txt by velmora_tilecat; do not edit.\n"
        << "#include \"map/TileCatalogue.h\"\n\n"
        << "const std::array<TileCatalogueRow, kTileCatalogueRows> kTileCatalogue = {{\n";
    for (const Row& row : rows) {
        out << "    {" << row.ground << ", " << row.overlay << ", 0, " << row.fire << ", " << row.group << "},\n";
    }
    out << "}};\n";
    return static_cast<bool>(out) || fail(path, "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: velmora_tilecat OUTPUT.cpp INPUT.txt\n"
        "Compiles the tile catalogue into the C++ source of the map's tile table.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<Row> rows;
    return readCatalogue(argv[2], rows) && checkBlocks(argv[2], rows) && writeSource(argv[1], rows) ? 0 : 1;
}
