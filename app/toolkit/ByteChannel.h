#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
class File;
}

/// Where a coder takes its input bytes from: a file or a block of memory.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    /// Up to n bytes; fewer only at the end.
    virtual size_t read(uint8_t* destination, size_t n) = 0;
};

/// Where a coder puts its output bytes.
class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    /// False when the bytes could not all be stored.
    virtual bool write(const uint8_t* source, size_t n) = 0;
};

/// Reads a block of memory (not owned).
class MemoryReader : public ByteReader {
public:
    MemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(uint8_t* destination, size_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

/// Collects the output in memory, refusing to grow past a limit.
class MemoryWriter : public ByteWriter {
public:
    explicit MemoryWriter(size_t limit = SIZE_MAX) : limit_(limit) {}
    bool write(const uint8_t* source, size_t n) override;
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t limit_;
};

/// Reads an open file from its current position (not owned).
class FileReader : public ByteReader {
public:
    explicit FileReader(platform::File& file) : file_(file) {}
    size_t read(uint8_t* destination, size_t n) override;

private:
    platform::File& file_;
};

/// Writes to an open file at its current position (not owned).
class FileWriter : public ByteWriter {
public:
    explicit FileWriter(platform::File& file) : file_(file) {}
    bool write(const uint8_t* source, size_t n) override;

private:
    platform::File& file_;
};
