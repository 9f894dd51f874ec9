#pragma once

// The seven tables as the packing tool holds them: read from a source folder or from a packed block,
// checked, packed, listed and embedded.

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "units/UnitTableCheck.h"
#include "units/UnitTableReader.h"

class UnitDatabase {
public:
    /// Reads every table file (*.txt) of a folder; false with messages in errors when one is broken,
    /// missing or given twice.
    bool readSource(const std::filesystem::path& folder, std::vector<std::string>& errors);

    /// Takes copies of tables read from a block.
    void assign(const UnitTableSet& tables);

    /// Every broken rule, as "Table row N, field: message".
    std::vector<std::string> problems() const;

    /// The uncompressed block: each table as a big-endian int32 byte length and its rows.
    std::vector<uint8_t> plainBlock() const;

    /// The canonical text of one table.
    std::string listing(UnitTable t) const;

    /// Sound numbers (weapon reports, engines) and picture numbers (vehicle textures, gun pictures) used.
    std::set<int> soundNumbers() const;
    std::set<int> pictureNumbers() const;

    /// The tables' raw rows, in block order.
    UnitTableBlocks blocks() const;

private:
    std::array<std::vector<uint8_t>, kUnitTableCount> tables_;
};

/// The file name of the listing of table t ("VehicleType.txt").
std::string listingFileName(UnitTable t);

/// C++ source that defines `std::span<const uint8_t> function()` returning the given bytes.
std::string embeddedSource(std::span<const uint8_t> block, const std::string& function,
                           const std::string& origin);
