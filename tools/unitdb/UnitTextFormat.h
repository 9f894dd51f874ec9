#pragma once

// The readable text form of one unit table (data/units/README.md): reading it into rows and writing
// rows back. Writing gives the canonical form, which reads back into the same rows.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "units/UnitTableSchema.h"

/// One table read from its text.
struct ParsedTable {
    const TableSpec* spec = nullptr;
    std::vector<uint8_t> rows;  ///< row count x row size bytes
};

/// Reads the text of one table; false with "name:line: message" entries in errors when it is broken.
bool parseTableText(std::string_view text, const std::string& name, ParsedTable& out,
                    std::vector<std::string>& errors);

/// The canonical text of a table's rows: every row that is not all zero, every field that is not zero.
std::string formatTableText(const TableSpec& spec, std::span<const uint8_t> rows);
