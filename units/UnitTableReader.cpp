/*
 * Turns a compressed unit data block into rows in memory and accepts them only once the rule check
 * has passed. expandUnitTables decodes the block a first time just to prove it is complete, then
 * sends it through a scratch stream, from which readUnitTables takes the tables. No table carries
 * a tag, so its position in the stream alone says which one it is. The first failure ends the
 * reading with a message and can leave out partly filled.
 */
#include "units/UnitTableReader.h"

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "app/toolkit/SplayCompression.h"
#include "units/UnitTableSchema.h"

namespace {

// No table comes near this; a larger length is damage.
constexpr int32_t kMaxTableBytes = 1 << 20;

}  // namespace

UnitTableBlocks UnitTableSet::blocks() const {
    UnitTableBlocks blocks;
    for (int i = 0; i < kUnitTableCount; ++i) {
        blocks.tables[i] = std::span<const uint8_t>(rows[i].get(), sizes[i]);
    }
    return blocks;
}

std::unique_ptr<uint8_t[]> readUnitTable(FileStream& stream, size_t& size) {
    size = 0;
    int32_t length = stream.readCount(1, kMaxTableBytes);
    if (length < 0) {
        return nullptr;
    }
    // One spare byte keeps an empty table a real block.
    auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(length) + 1);
    if (!stream.readBytes(block.get(), static_cast<size_t>(length))) {
        return nullptr;
    }
    // Set last, so a caller that gets null also finds a size of 0.
    size = static_cast<size_t>(length);
    return block;
}

bool readUnitTables(FileStream& stream, UnitTableSet& out, std::string& error) {
    for (int i = 0; i < kUnitTableCount; ++i) {
        out.rows[i] = readUnitTable(stream, out.sizes[i]);
        if (!out.rows[i]) {
            error = std::string("the unit data block is damaged at table ") +
                    tableSpec(static_cast<UnitTable>(i)).name;
            return false;
        }
    }
    if (stream.remaining() != 0) {
        error = "the unit data block holds more than its seven tables";
        return false;
    }
    // Runs once all tables are in, because the check takes them as one set; of several problems
    // only the first is reported.
    std::vector<UnitTableProblem> problems = checkUnitTables(out.blocks());
    if (!problems.empty()) {
        error = "the unit data block is damaged: " + describeProblem(problems.front());
        return false;
    }
    return true;
}

bool expandUnitTables(std::span<const uint8_t> compressed, UnitTableSet& out, std::string& error) {
    // A cut block can still decode to whole tables when only its end mark is lost, so the end mark and
    // every coded byte must be there.
    MemoryReader coded(compressed.data(), compressed.size());
    MemoryWriter plain;
    SplayExpandReport report;
    // This expansion is thrown away and only its report counts. For a block of 1000 bytes
    // codedBytesUsed must be 1000; 998 would mean two bytes were left over.
    if (!splayExpand(coded, plain, false, &report) || !report.endMarkFound ||
        report.codedBytesUsed != compressed.size()) {
        error = "the unit data block is cut short or has bytes after its end";
        return false;
    }
    FileStream* stream = createScratchStream();
    if (stream == nullptr) {
        error = "no scratch file could be made for the unit data";
        return false;
    }
    // The bytes go in still coded and reopenExpanded then makes the stream yield the plain ones,
    // so the writing has to come first.
    stream->writeBytes(compressed.data(), compressed.size());
    bool ok = stream->reopenExpanded() && stream->ok();
    if (!ok) {
        error = "the unit data block could not be expanded";
    } else {
        ok = readUnitTables(*stream, out, error);
    }
    // Reached on success and failure alike, since the raw pointer releases nothing by itself.
    stream->destroy();
    return ok;
}
