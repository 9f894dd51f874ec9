#pragma once

// Splay-coded unit data blocks that the build makes from the text tables and links into the program.

#include <cstdint>
#include <span>

/// The game's own unit database, from data/units.
std::span<const uint8_t> builtInUnitDataBlock();

/// A small database for tests (tests/data/unitdb): every row the code indexes, and a few of each kind.
std::span<const uint8_t> unitFixtureBlock();
