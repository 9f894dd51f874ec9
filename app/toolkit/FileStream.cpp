/*
 * Buffers big-endian reads and writes over one file handle, and hides compression and mail armour
 * behind it. Encoded input is decoded in full into a temporary when opened, and reads then come
 * from that. Output collects in a temporary beside the target; close encodes it if the mode asks
 * and only then replaces the target, so a failed save leaves the old file. One buffer serves both
 * directions, so pending writes go out before a refill and read-ahead is dropped before a write.
 * Errors gather in ok_, which close reports.
 */
#include "app/toolkit/FileStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/MailArmour.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/SplayCompression.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"

namespace {

constexpr int kTemporaryAttempts = 99;
constexpr std::string_view kTemporaryPrefix = "Junk File ";
// With the 10 characters of the prefix this makes 31, the whole of a PString31.
constexpr size_t kTemporaryLetters = 21;
// A temporary left this long without its program's mark is one a killed run left behind.
constexpr int kAbandonedAfterSeconds = 60;

bool isWritingMode(int32_t mode) {
    return mode == FileStream::kWritePlain || mode == FileStream::kWriteCompressed ||
           mode == FileStream::kWriteHeaderCompressed || mode == FileStream::kWriteMail;
}

bool isReadingMode(int32_t mode) {
    return mode == FileStream::kReadPlain || mode == FileStream::kReadCompressed ||
           mode == FileStream::kReadHeaderCompressed || mode == FileStream::kReadMail;
}

/// The path's folder with its last separator; empty when it names none. Folders end at either separator,
/// as everywhere the game splits paths.
std::string_view folderOf(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Whether the name is one our temporaries are given: "Junk File " and 21 letters, nothing else.
bool isJunkFileName(std::string_view name) {
    return name.size() == kTemporaryPrefix.size() + kTemporaryLetters && name.starts_with(kTemporaryPrefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTemporaryPrefix.size()), name.end(),
                       isAsciiLetter);
}

/// Deletes the temporaries that killed runs left in the folder, so that they do not pile up.
void deleteAbandonedJunkFiles(std::string_view folder) {
    for (const std::string& name : platform::listFiles(folder, {})) {
        if (isJunkFileName(name)) {
            platform::deleteIfAbandoned(std::string(folder) + name, kAbandonedAfterSeconds);
        }
    }
}

/// Creates a new file "Junk File " + random letters in folder, exclusively and for the owner only, and
/// marks it in use while it is open.
std::unique_ptr<platform::File> createJunkFile(std::string_view folder, PString255& pathOut) {
    deleteAbandonedJunkFiles(folder);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        PString31 name(kTemporaryPrefix);
        {
            const FileNameRandomScope names;
            name.padRandomLetters();
        }
        // Every name tried has the same length, so another attempt could not fit either.
        if (folder.size() + static_cast<size_t>(name.length()) > FileStream::kMaxPathLength) {
            return nullptr;
        }
        pathOut.assign(folder);
        pathOut.append(name);
        // CreateNew refuses a name already taken, and the loop then tries fresh letters.
        if (auto file = platform::openFile(pathOut.view(), platform::FileAccess::CreateNew)) {
            file->markInUse();
            return file;
        }
    }
    return nullptr;
}

std::unique_ptr<platform::File> createDecodingFile(PString255& pathOut) {
    std::string folder = platform::temporaryFolder();
    // Without a temporary folder the program's own folder is used.
    if (folder.empty()) {
        folder = platform::programFolder();
    }
    return createJunkFile(folder, pathOut);
}

void deleteQuietly(const PString255& path) {
    if (!path.empty()) {
        platform::deleteFile(path.view());
    }
}

}  // namespace

FileStream::FileStream() : buffer_(new uint8_t[kBufferSize]) {}

FileStream::~FileStream() {
    close();
}

FileStream* FileStream::openForReading(std::string_view path, Mode mode) {
    if (!isReadingMode(mode) || path.size() > kMaxPathLength) {
        return nullptr;
    }
    auto file = platform::openFile(path, platform::FileAccess::ReadExisting);
    if (!file) {
        return nullptr;
    }
    auto* stream = new FileStream;
    if (!stream->open(std::move(file), path, mode)) {
        stream->destroy();
        return nullptr;
    }
    return stream;
}

// The target is not touched here. The temporary is made in the target's folder, where close later
// moves the result over it.
FileStream* FileStream::createForWriting(std::string_view path, Mode mode) {
    // A read-only file is the player's wish to keep it: the save fails before anything is written.
    if (!isWritingMode(mode) || path.size() > kMaxPathLength || path.empty() || platform::isReadOnly(path)) {
        return nullptr;
    }
    auto* stream = new FileStream;
    auto file = createJunkFile(folderOf(path), stream->handlePath_);
    if (!file) {
        // The last name tried belongs to no file of this stream, so it is forgotten.
        stream->handlePath_.assign("");
        stream->destroy();
        return nullptr;
    }
    stream->handle_ = std::move(file);
    stream->path_.assign(path);
    stream->mode_ = mode;
    return stream;
}

bool FileStream::open(std::unique_ptr<platform::File> handle, std::string_view path, Mode mode) {
    if (path.size() > kMaxPathLength || mode < kReadPlain || mode > kWriteMail || !handle) {
        return false;
    }
    handle_ = std::move(handle);
    path_.assign(path);
    // Equal paths mean that the stream works on the real file; different ones mean that
    // handlePath_ is a temporary of its own to delete. Cleanup throughout the class rests on this
    // comparison.
    handlePath_ = path_;
    // Must be set before decoding, since decodeInPlace consults it to decide on the padding check.
    mode_ = mode;
    ok_ = true;
    closed_ = false;
    readCursor_ = readEnd_ = writeCursor_ = 0;
    filePosition_ = 0;
    fileSize_ = handle_->size();
    switch (mode) {
        case kReadCompressed:
            return decodeInPlace(false, false);
        case kReadHeaderCompressed:
            return decodeInPlace(false, true);
        case kReadMail:
            return decodeInPlace(true, false);
        default:
            return true;
    }
}

// Decodes the whole current file into a new temporary and makes that the stream's file. Mail takes
// two passes: the first removes the armour, the second calls this again to expand the result.
bool FileStream::decodeInPlace(bool armoured, bool plainHeader) {
    PString255 decodedPath;
    auto decoded = createDecodingFile(decodedPath);
    if (!decoded) {
        return false;
    }
    handle_->seek(0);
    FileReader source(*handle_);
    FileWriter target(*decoded);
    bool decodedOk = false;
    if (armoured) {
        decodedOk = mailUnarmour(source, target, blockCrc_);
    } else {
        SplayExpandReport report;
        decodedOk = splayExpand(source, target, plainHeader, &report);
        // Checked while handle_ is still the un-armoured block; after the swap below that block is
        // gone.
        if (decodedOk && mode_ == kReadMail) {
            decodedOk = mailPaddingIsClean(report);
        }
    }
    decoded->flushToDisk();
    // Our own earlier temporary (the un-armoured form) is not needed any more; the real file is left alone.
    handle_.reset();
    if (!handlePath_.equals(path_)) {
        deleteQuietly(handlePath_);
    }
    // The new temporary is taken over even when decoding failed, so that close deletes it.
    handle_ = std::move(decoded);
    handlePath_ = decodedPath;
    // Clears the cursors and takes the size from the decoded file, on which remaining depends.
    rewind();
    if (!decodedOk) {
        return false;
    }
    return armoured ? decodeInPlace(false, false) : true;
}

bool FileStream::mailPaddingIsClean(const SplayExpandReport& report) {
    // The un-armoured block is the code followed by at most two zero bytes that complete the last group.
    const uint64_t blockSize = handle_->size();
    const uint64_t code = report.codedBytesUsed;
    // The test for code beyond the block comes before the subtraction, which would otherwise wrap.
    // In a block of 300 bytes, code of 298 passes with two bytes over, while 297 leaves three and
    // is refused.
    if (!report.endMarkFound || !report.tailBitsZero || code > blockSize || blockSize - code > 2) {
        return false;
    }
    // Starting at zero lets a block with fewer than two padding bytes pass the comparison below.
    uint8_t padding[2] = {0, 0};
    const auto paddingSize = static_cast<size_t>(blockSize - code);
    return handle_->seek(code) && handle_->read(padding, paddingSize) == paddingSize && padding[0] == 0 &&
           padding[1] == 0;
}

// Turns a stream whose written content is compressed into a reader of the expanded form.
bool FileStream::reopenExpanded() {
    // Decoding reads through the handle and would miss bytes still in the buffer.
    writeOut();
    const PString255 written = handlePath_;
    // A reading mode also keeps close from committing the expanded temporary over path_.
    mode_ = kReadCompressed;
    const bool expanded = decodeInPlace(false, false);
    // decodeInPlace spares a file named path_, so the written one is deleted here; under another
    // name it has already been removed.
    if (written.equals(path_)) {
        deleteQuietly(written);
    }
    return expanded;
}

// For a writing stream this is the step that puts the file in place, so its result tells whether
// the save succeeded. A second call does no work and returns ok_.
bool FileStream::close() {
    if (closed_) {
        return ok_;
    }
    closed_ = true;
    if (!handle_) {
        return false;
    }
    if (isWritingMode(mode_)) {
        // commit stands first so that it runs even after an earlier error and removes the
        // temporary.
        ok_ = commit() && ok_;
        return ok_;
    }
    writeOut();
    handle_.reset();
    // A scratch file is deleted even when it bears the stream's own path.
    if (mode_ == kScratch || !handlePath_.equals(path_)) {
        deleteQuietly(handlePath_);
    }
    return ok_;
}

void FileStream::discardTemporary() {
    handle_.reset();
    if (!handlePath_.equals(path_)) {
        deleteQuietly(handlePath_);
    }
}

bool FileStream::commit() {
    writeOut();
    // The data must reach the disk before it may replace the target. After any earlier write error
    // the temporary is dropped and the target left alone.
    if (!ok_ || !handle_->flushToDisk()) {
        discardTemporary();
        return false;
    }
    return mode_ == kWritePlain ? commitPlain() : encodeAndReplace();
}

bool FileStream::commitPlain() {
    // The file is closed before it is moved over the target.
    handle_.reset();
    // A stream opened directly on its target has nothing to move.
    if (handlePath_.equals(path_)) {
        return true;
    }
    if (!platform::replaceFile(handlePath_.view(), path_.view())) {
        deleteQuietly(handlePath_);
        return false;
    }
    return true;
}

// Runs the plain temporary through one or two further temporaries: compressed, then armoured for
// mail. The last one replaces the target.
bool FileStream::encodeAndReplace() {
    const std::string_view folder = folderOf(path_.view());
    PString255 codedPath;
    auto coded = createJunkFile(folder, codedPath);
    // The plain file was just written, so its position is at the end.
    bool good = coded != nullptr && handle_->seek(0);
    if (good) {
        FileReader plain(*handle_);
        FileWriter target(*coded);
        good = splayCompress(plain, target, mode_ == kWriteHeaderCompressed);
    }
    if (good && mode_ == kWriteMail) {
        PString255 armouredPath;
        auto armoured = createJunkFile(folder, armouredPath);
        good = armoured != nullptr && coded->seek(0);
        if (good) {
            FileReader compressed(*coded);
            FileWriter target(*armoured);
            good = mailArmour(compressed, target);
        }
        coded.reset();
        deleteQuietly(codedPath);
        // From here on coded means the final stage in either mode. It may be null after a failure,
        // which the good flag guards below.
        coded = std::move(armoured);
        codedPath = armouredPath;
    }
    good = good && coded->flushToDisk();
    coded.reset();
    // The plain temporary is no longer needed, whether or not encoding succeeded.
    discardTemporary();
    if (good && platform::replaceFile(codedPath.view(), path_.view())) {
        return true;
    }
    deleteQuietly(codedPath);
    return false;
}

bool FileStream::fillBuffer() {
    readCursor_ = 0;
    readEnd_ = handle_ ? handle_->read(buffer_.get(), kBufferSize) : 0;
    // While reading, filePosition_ stands at the end of the read-ahead, not at the next byte the
    // caller gets.
    filePosition_ += readEnd_;
    return readEnd_ > 0;
}

void FileStream::writeOut() {
    if (writeCursor_ == 0) {
        return;
    }
    if (!handle_ || !handle_->write(buffer_.get(), writeCursor_)) {
        // The failure is only recorded. The buffer is emptied all the same, so the writing loop
        // can go on, and commit later refuses the file.
        ok_ = false;
    }
    filePosition_ += writeCursor_;
    fileSize_ = std::max(fileSize_, filePosition_);
    writeCursor_ = 0;
}

uint64_t FileStream::remaining() const {
    // The caller's position leaves out unread bytes and counts unwritten ones. With 4096 bytes
    // read ahead from the start and 100 taken, it is 4096 - 3996 = 100.
    const uint64_t position = filePosition_ - (readEnd_ - readCursor_) + writeCursor_;
    return fileSize_ > position ? fileSize_ - position : 0;
}

bool FileStream::readBytes(void* destination, size_t n) {
    auto* out = static_cast<uint8_t*>(destination);
    while (n > 0) {
        if (readCursor_ == readEnd_) {
            // Pending writes share the buffer that the refill overwrites.
            writeOut();
            if (!fillBuffer()) {
                // Only the part not read is zeroed. A 4-byte read with the two bytes 12 34 (hex)
                // left delivers 12 34 00 00 and fails.
                std::memset(out, 0, n);
                ok_ = false;
                return false;
            }
        }
        const size_t taken = std::min(n, readEnd_ - readCursor_);
        std::memcpy(out, buffer_.get() + readCursor_, taken);
        readCursor_ += taken;
        out += taken;
        n -= taken;
    }
    return true;
}

uint8_t FileStream::readByte() {
    uint8_t value = 0;
    readBytes(&value, 1);
    return value;
}

int16_t FileStream::readInt16() {
    uint8_t bytes[2];
    readBytes(bytes, sizeof bytes);
    // High byte first: FF FE (hex) gives -2.
    return static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
}

int32_t FileStream::readInt32() {
    uint8_t bytes[4];
    readBytes(bytes, sizeof bytes);
    // Widened to unsigned before shifting, so that a high first byte does not shift into the sign
    // of an int.
    return static_cast<int32_t>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                                (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]});
}

float FileStream::readFloat() {
    return std::bit_cast<float>(readInt32());
}

float FileStream::readScaled(float scale) {
    // The stored integer is divided by the writer's scale: 150 at scale 100 reads as 1.5.
    return static_cast<float>(readInt16()) / scale;
}

// Rejects a count the rest of the file cannot hold, before a caller sizes anything by it. With 100
// bytes left and at least 8 per item, 12 passes (96) and 13 does not (104). A refusal returns -1
// and marks the whole stream failed.
int32_t FileStream::readCount(uint32_t minItemBytes, int32_t maxCount) {
    const int32_t count = readInt32();
    const bool fits = minItemBytes == 0 || static_cast<uint64_t>(count) * minItemBytes <= remaining();
    if (!ok_ || count < 0 || count > maxCount || !fits) {
        ok_ = false;
        return -1;
    }
    return count;
}

void FileStream::skip(uint32_t n) {
    if (n == 0) {
        return;
    }
    const size_t buffered = readEnd_ - readCursor_;
    if (n <= buffered) {
        readCursor_ += n;
        return;
    }
    // The file position already lies past the read-ahead, so only the remainder is added: skipping
    // 50 with 20 unread moves it by 30.
    const uint64_t rest = n - buffered;
    readCursor_ = readEnd_ = 0;
    writeOut();
    // Skipping past the end stops at the end and counts as an error.
    if (rest > remaining()) {
        ok_ = false;
        filePosition_ = fileSize_;
    } else {
        filePosition_ += rest;
    }
    if (handle_) {
        handle_->seek(filePosition_);
    }
}

// An earlier error stays in ok_; going back to the start does not clear it.
void FileStream::rewind() {
    writeOut();
    readCursor_ = readEnd_ = 0;
    filePosition_ = 0;
    if (handle_) {
        handle_->seek(0);
        fileSize_ = handle_->size();
    }
}

void FileStream::writeBytes(const void* source, size_t n) {
    if (readEnd_ != 0) {
        // Switching from reading to writing: continue at the logical position, not past the read-ahead.
        filePosition_ -= readEnd_ - readCursor_;
        // Clearing both cursors marks the buffer free for writing. With 100 bytes read ahead and
        // 30 taken, writing continues at 30.
        readCursor_ = readEnd_ = 0;
        if (handle_) {
            handle_->seek(filePosition_);
        }
    }
    const auto* in = static_cast<const uint8_t*>(source);
    while (n > 0) {
        const size_t taken = std::min(n, kBufferSize - writeCursor_);
        std::memcpy(buffer_.get() + writeCursor_, in, taken);
        writeCursor_ += taken;
        in += taken;
        n -= taken;
        // Emptied as soon as it is full, so each pass of the loop has room for at least one byte.
        if (writeCursor_ == kBufferSize) {
            writeOut();
        }
    }
}

void FileStream::writeByte(uint8_t value) {
    writeBytes(&value, 1);
}

void FileStream::writeInt16(int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    // High byte first, as readInt16 expects: 258 is stored as 1, 2.
    const uint8_t bytes[2] = {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
    writeBytes(bytes, sizeof bytes);
}

void FileStream::writeInt32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                              static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
    writeBytes(bytes, sizeof bytes);
}

void FileStream::writeFloat(float value) {
    // The bit pattern is stored, so readFloat restores the value exactly.
    writeInt32(std::bit_cast<int32_t>(value));
}

// Values out of range stop at the 16-bit limits instead of wrapping: 400 at scale 100 would be
// 40000 and is stored as 32767.
void FileStream::writeScaled(float value, float scale) {
    // Rounded half away from zero: adding 0.5 and truncating moved every negative value one step toward
    // zero on each save, so headings and lifts crept to 0 over repeated saves. Positive values are unchanged.
    const double scaled = std::round(double{value} * double{scale});
    // A value that is no number passes through the clamp untouched and cannot be cast: it is stored as 0.
    writeInt16(std::isnan(scaled) ? int16_t{0} : static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0)));
}

void FileStream::flush() {
    // Hands the bytes to the file without forcing them to disk, which commit does separately.
    writeOut();
}

void FileStream::baseName(PString& out) const {
    std::string_view name = path_.view();
    // The folder goes first, so that a dot in a folder's name is not taken for the extension. Only
    // the last dot cuts: "saves/game.1.sav" gives "game.1".
    name.remove_prefix(folderOf(name).size());
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    out.assign(name);
}
