#pragma once
#include <cstdint>

class ByteReader;
class ByteWriter;

// The play-by-e-mail text form: the data as printable lines between a header line and a trailer line,
// with a CRC-32 check line, so a turn file survives being pasted into an e-mail. The reader finds the block
// anywhere in a text (mail headers, quoting and signatures around it are ignored).

/// Armours everything in into out; empty input gives empty output. False when out refuses bytes.
bool mailArmour(ByteReader& in, ByteWriter& out);
/// Finds and decodes the block; false when there is none, it is cut short, its padding is not zero or its
/// check value differs. crc receives the block's check value.
bool mailUnarmour(ByteReader& in, ByteWriter& out, uint32_t& crc);
/// The check value of the armour: reflected CRC-32 starting from 0, without final inversion.
uint32_t mailCrcUpdate(uint32_t crc, uint8_t byte);
