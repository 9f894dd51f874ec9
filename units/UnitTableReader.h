#pragma once

// Reading the seven unit type tables from the data block: each table a big-endian int32 byte length and
// its rows. Every table read is checked (row sizes, the rows the code indexes, the value rules) before
// the game may use it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "units/UnitTableCheck.h"

class FileStream;

/// Seven tables, each one allocated block of rows.
struct UnitTableSet {
    std::array<std::unique_ptr<uint8_t[]>, kUnitTableCount> rows;
    std::array<size_t, kUnitTableCount> sizes{};

    /// The rows as views for the checks (the set keeps them).
    UnitTableBlocks blocks() const;
};

/// One table: the int32 length, then that many bytes in a new block; null (and the stream marked bad)
/// when the length is negative or larger than what the stream still holds.
std::unique_ptr<uint8_t[]> readUnitTable(FileStream& stream, size_t& size);

/// All seven tables in order, checked; false with a message when the stream is damaged or a rule broken.
bool readUnitTables(FileStream& stream, UnitTableSet& out, std::string& error);

/// Writes a splay-coded block into a scratch stream, reads its expansion back and reads the tables from it.
bool expandUnitTables(std::span<const uint8_t> compressed, UnitTableSet& out, std::string& error);
