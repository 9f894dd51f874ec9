#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/toolkit/PString.h"
#include "app/toolkit/Streamable.h"

namespace platform {
class File;
}
struct SplayExpandReport;

/// The one way the game reads and writes its files: a buffered stream with big-endian numbers,
/// length-prefixed strings and transparent compression and e-mail armour.
///
/// Reading knows where the file ends: a read past it delivers zeros and marks the stream bad, and counts
/// read from a file are checked (`readCount`) before anything is allocated. Check `ok` after reading a
/// record. Writing never touches the real file until `close`: the content goes to a temporary file in the
/// destination folder, which is flushed to disk and then renamed over the real name, so a failed save
/// leaves the old file whole. The saved file keeps the permissions of the one it replaces; a read-only file
/// is never replaced. Temporaries that killed runs left in a folder are deleted before a new one is made
/// there.
class FileStream : public Streamable {
public:
    enum Mode : int32_t {
        kReadPlain = 0,
        kWritePlain = 1,
        kScratch = 2,  ///< written, rewound and read back; deleted when closed
        kReadCompressed = 3,
        kWriteCompressed = 4,
        kReadHeaderCompressed = 5,  ///< the first 1024 bytes plain, the rest compressed
        kWriteHeaderCompressed = 6,
        kReadMail = 7,  ///< compressed and armoured as e-mail text
        kWriteMail = 8,
    };
    static constexpr size_t kBufferSize = 16384;
    /// Most characters a path may have; longer paths are refused, never cut.
    static constexpr size_t kMaxPathLength = 255;
    /// A count read with `readCount` never exceeds this unless the caller gives its own limit.
    static constexpr int32_t kDefaultMaxCount = 1 << 20;

    FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    /// Closes by mode (see `close`).
    ~FileStream() override;

    /// Opens the file at path for reading in mode 0, 3, 5 or 7, decoding it first where the mode asks;
    /// null when the file cannot be opened, the path is too long or (mode 7) no valid block is found.
    static FileStream* openForReading(std::string_view path, Mode mode);
    /// A stream for writing the file at path in mode 1, 4, 6 or 8; the real file is replaced only by a
    /// successful `close`. Null when the path is too long, the file there is read-only or no temporary file
    /// can be made beside it.
    static FileStream* createForWriting(std::string_view path, Mode mode);
    /// Takes an open file: reading modes decode it at once, mode 2 deletes it when closed, writing modes
    /// commit into path when closed. False when the path is too long or decoding fails.
    bool open(std::unique_ptr<platform::File> handle, std::string_view path, Mode mode);
    /// Writes out pending bytes and finishes by mode: a writing stream encodes and commits its content
    /// over the real file, a decoding stream deletes its temporary file. False when anything failed; the
    /// real file is then as it was. Closing twice does nothing more.
    bool close();

    /// Delivers n bytes; when the file ends first the rest are zeros and the stream is marked bad.
    bool readBytes(void* destination, size_t n);
    uint8_t readByte();
    int16_t readInt16();
    int32_t readInt32();
    float readFloat();
    /// A signed 16-bit number divided by scale.
    float readScaled(float scale);
    /// A count of items of at least minItemBytes bytes each: -1 (and the stream bad) when it is negative,
    /// above maxCount or larger than what is left of the file can hold.
    int32_t readCount(uint32_t minItemBytes, int32_t maxCount = kDefaultMaxCount);
    /// Moves n bytes on; past the end marks the stream bad.
    void skip(uint32_t n);
    /// Back to the start of the file, for reading it again (or reading back what was written).
    void rewind();
    /// Size of the file being read (for decoding modes, of its decoded form).
    uint64_t size() const { return fileSize_; }
    /// Bytes left to read.
    uint64_t remaining() const;

    void writeBytes(const void* source, size_t n);
    void writeByte(uint8_t value);
    void writeInt16(int16_t value);
    void writeInt32(int32_t value);
    void writeFloat(float value);
    /// value x scale, rounded half away from zero and held to 16 bits; 0 for a value that is no number.
    void writeScaled(float value, float scale);
    /// Writes the pending bytes to the file.
    void flush();

    /// Turns a stream that has just written splay-coded bytes into one that reads their expansion; the
    /// written file is deleted.
    bool reopenExpanded();

    /// The file name of `path` without folders and extension.
    void baseName(PString& out) const;
    /// False once a read ran past the end, a count or length was out of bounds, or a write failed.
    bool ok() const { return ok_; }
    /// Records that the data read do not make sense, so the caller rejects the file.
    void markBad() { ok_ = false; }
    Mode mode() const { return mode_; }
    const PString255& path() const { return path_; }
    /// The file read or written now: the real file, its decoded copy or the content not yet committed.
    const PString255& workingPath() const { return handlePath_; }
    /// The check value of the last e-mail block read.
    uint32_t blockCrc() const { return blockCrc_; }

private:
    bool fillBuffer();
    void writeOut();
    bool decodeInPlace(bool armoured, bool plainHeader);
    bool mailPaddingIsClean(const SplayExpandReport& report);
    bool commit();
    bool commitPlain();
    bool encodeAndReplace();
    void discardTemporary();

    std::unique_ptr<platform::File> handle_;
    PString255 path_;
    /// The file behind handle_ when it is not the real file (decoded copy or content not yet committed).
    PString255 handlePath_;
    Mode mode_ = kReadPlain;
    uint32_t blockCrc_ = 0;
    bool ok_ = true;
    bool closed_ = false;
    uint64_t fileSize_ = 0;
    /// File offset just past the bytes held in (or written from) the buffer.
    uint64_t filePosition_ = 0;
    size_t readCursor_ = 0;
    size_t readEnd_ = 0;
    size_t writeCursor_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
};
