/*
 * Holds the unit tables as raw row bytes and moves them between their forms. Tables come in from a
 * folder of text files or from an expanded block; out of the same bytes come the rule check, the
 * plain block, the listings and the sets of sound and picture numbers. Either readSource or assign
 * has to fill the tables before the other methods give useful results. A separate function turns
 * packed bytes into C++ source.
 */
#include "tools/unitdb/UnitDatabase.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/unitdb/UnitTextFormat.h"
#include "units/UnitTypes.h"

namespace {

// Copies the row out rather than casting the pointer, since a byte vector promises no alignment
// for Row. The index must be below rowCount.
template <typename Row>
Row rowAt(const std::vector<uint8_t>& table, size_t index) {
    Row row;
    std::memcpy(&row, table.data() + index * sizeof(Row), sizeof(Row));
    return row;
}

template <typename Row>
size_t rowCount(const std::vector<uint8_t>& table) {
    return table.size() / sizeof(Row);
}

bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    // An empty file adds nothing to text and still counts as read; the parser then reports that it
    // names no table.
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

void appendInt32(std::vector<uint8_t>& out, uint32_t value) {
    // Most significant byte first: 300 becomes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

}  // namespace

// Pass errors in empty: the result is whether it is empty at the end. On failure tables_ may
// already hold the tables that parsed well.
bool UnitDatabase::readSource(const std::filesystem::path& folder, std::vector<std::string>& errors) {
    std::array<std::string, kUnitTableCount> origin;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            files.push_back(entry.path());
        }
    }
    if (ec) {
        errors.push_back(folder.string() + ": " + ec.message());
        return false;
    }
    // Directory order is unspecified. Sorting fixes which of two files for one table is taken and
    // which is reported, and the order of messages.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::string text;
        if (!readFile(path, text)) {
            errors.push_back(path.string() + ": cannot be read");
            continue;
        }
        ParsedTable table;
        if (!parseTableText(text, path.filename().string(), table, errors)) {
            continue;
        }
        int index = static_cast<int>(table.spec->table);
        // origin also serves as the mark that a table was given. It is set only after a successful
        // parse, so a table whose file is broken is reported as not given too.
        if (!origin[index].empty()) {
            errors.push_back(path.filename().string() + ": table " + table.spec->name +
                             " is already given in " + origin[index]);
            continue;
        }
        origin[index] = path.filename().string();
        tables_[index] = std::move(table.rows);
    }
    for (int i = 0; i < kUnitTableCount; ++i) {
        if (origin[i].empty()) {
            errors.push_back(folder.string() + ": no file gives table " +
                             tableSpec(static_cast<UnitTable>(i)).name);
        }
    }
    return errors.empty();
}

void UnitDatabase::assign(const UnitTableSet& tables) {
    for (int i = 0; i < kUnitTableCount; ++i) {
        const uint8_t* rows = tables.rows[i].get();
        // A null pointer gets a length of 0, so the table becomes empty whatever size is recorded.
        tables_[i].assign(rows, rows + (rows ? tables.sizes[i] : 0));
    }
}

UnitTableBlocks UnitDatabase::blocks() const {
    UnitTableBlocks blocks;
    for (int i = 0; i < kUnitTableCount; ++i) {
        blocks.tables[i] = tables_[i];
    }
    return blocks;
}

std::vector<std::string> UnitDatabase::problems() const {
    std::vector<std::string> out;
    for (const UnitTableProblem& problem : checkUnitTables(blocks())) {
        out.push_back(describeProblem(problem));
    }
    return out;
}

std::vector<uint8_t> UnitDatabase::plainBlock() const {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& table : tables_) {
        // An empty table still writes its length, four zero bytes, so the tables keep their places
        // in the block.
        appendInt32(out, static_cast<uint32_t>(table.size()));
        out.insert(out.end(), table.begin(), table.end());
    }
    return out;
}

std::string UnitDatabase::listing(UnitTable t) const {
    return formatTableText(tableSpec(t), tables_[static_cast<int>(t)]);
}

std::set<int> UnitDatabase::soundNumbers() const {
    std::set<int> sounds;
    const auto& weapons = tables_[static_cast<int>(UnitTable::Weapon)];
    for (size_t r = 0; r < rowCount<WeaponType>(weapons); ++r) {
        if (int sound = rowAt<WeaponType>(weapons, r).reportSound; sound > 0) {
            sounds.insert(sound);
        }
    }
    const auto& riders = tables_[static_cast<int>(UnitTable::RiderLayout)];
    for (size_t r = 0; r < rowCount<RiderLayout>(riders); ++r) {
        if (int sound = rowAt<RiderLayout>(riders, r).engineSound; sound > 0) {
            sounds.insert(sound);
        }
    }
    return sounds;
}

std::set<int> UnitDatabase::pictureNumbers() const {
    std::set<int> pictures;
    const auto& riders = tables_[static_cast<int>(UnitTable::RiderLayout)];
    for (size_t r = 0; r < rowCount<RiderLayout>(riders); ++r) {
        RiderLayout layout = rowAt<RiderLayout>(riders, r);
        for (int16_t picture : layout.pictures) {
            if (picture > 0) {
                pictures.insert(picture);
            }
        }
        // The stored count is capped at 11, as it is at 17 for the gun sets below, so a row with
        // too large a count cannot lead the loop past that many entries.
        for (int i = 0; i < layout.morePictureCount && i < 11; ++i) {
            if (layout.morePictures[i] > 0) {
                pictures.insert(layout.morePictures[i]);
            }
        }
    }
    const auto& guns = tables_[static_cast<int>(UnitTable::GunPictureSet)];
    for (size_t r = 0; r < rowCount<GunPictureSet>(guns); ++r) {
        GunPictureSet set = rowAt<GunPictureSet>(guns, r);
        for (int i = 0; i < set.pictureCount && i < 17; ++i) {
            if (set.pictures[i] > 0) {
                pictures.insert(set.pictures[i]);
            }
        }
    }
    return pictures;
}

std::string listingFileName(UnitTable t) {
    // The .txt ending matters: readSource takes up files with that extension, so dumped listings
    // can serve as a source folder.
    return std::string(tableSpec(t).name) + ".txt";
}

std::string embeddedSource(std::span<const uint8_t> block, const std::string& function,
                           const std::string& origin) {
    std::string out =
        "// Made by the unitdb tool from " + origin + " at build time; edit the source, not this.\n";
    out += "#include <cstdint>\n#include <span>\n\nnamespace {\n\n";
    // C++ allows no array of length zero, so an empty block declares one element, and the function
    // still returns a size of 0.
    out += "alignas(4) const uint8_t kBlock[" + std::to_string(block.empty() ? 1 : block.size()) + "] = {";
    for (size_t i = 0; i < block.size(); ++i) {
        out += (i % 20 == 0) ? "\n    " : " ";
        out += std::to_string(block[i]) + ",";
    }
    out += "\n};\n\n}  // namespace\n\n";
    out += "std::span<const uint8_t> " + function + "();\n";
    out += "std::span<const uint8_t> " + function + "() { return {kBlock, " + std::to_string(block.size()) +
           "}; }\n";
    return out;
}
