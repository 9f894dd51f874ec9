#pragma once
#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

// Jones's adaptive splay-tree prefix code (1988) over 257 symbols: the byte values and an end mark. With a
// plain header the first 1024 bytes are stored as they are; content shorter than that is stored plain
// whole, with no code after it, so it comes back exactly.

/// Bytes stored uncoded at the start of a file with a plain header.
constexpr size_t kPlainHeaderSize = 1024;

/// Codes everything in into out; false when out refuses bytes. Empty input gives empty output.
bool splayCompress(ByteReader& in, ByteWriter& out, bool plainHeader);
/// What an expansion met, for callers that check the code closely (the e-mail form).
struct SplayExpandReport {
    /// Bytes taken from the input, the plain header and the byte holding the end mark's last bit included.
    uint64_t codedBytesUsed = 0;
    bool endMarkFound = false;
    /// Whether the bits after the end mark in its last byte are 0, as the compressor leaves them.
    bool tailBitsZero = false;
};

/// Decodes in into out up to the end mark or the end of the input; false when out refuses bytes. Any input
/// decodes to something, and never to more than eight bytes per coded byte.
bool splayExpand(ByteReader& in, ByteWriter& out, bool plainHeader, SplayExpandReport* report = nullptr);
