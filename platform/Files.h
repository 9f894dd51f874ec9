#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Files and folders. Paths are in the game's own form: "\" separates folders and a folder path ends in
// "\" (forward slashes are taken too). Each name along a path is looked up without regard to letter case,
// so "BMP\12.bmp" finds bmp/12.BMP; a name that does not exist yet is created as written.

namespace platform {

/// How a file is opened.
enum class FileAccess {
    ReadExisting,   ///< reading only; the file must exist
    CreateOrEmpty,  ///< reading and writing; created, or emptied when it exists
    CreateNew,      ///< reading and writing; created only if it does not exist, readable by the owner only
};

/// An open file; closed when destroyed.
class File {
public:
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Reads up to n bytes at the current position; the count read, 0 at the end or on an error.
    size_t read(void* destination, size_t n);
    /// Writes all n bytes at the current position; false when they could not all be written.
    bool write(const void* source, size_t n);
    /// Moves the position to an offset from the start.
    bool seek(uint64_t offset);
    /// The file's size in bytes now.
    uint64_t size() const;
    /// Pushes the written bytes to the disk.
    bool flushToDisk();
    /// Marks the file as in use until it is closed, so that `deleteIfAbandoned` leaves it alone; false when
    /// another open file holds the mark.
    bool markInUse();

private:
    friend std::unique_ptr<File> openFile(std::string_view, FileAccess);
    explicit File(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

/// Opens or creates a file; null on failure. Opening never waits: only a regular file is opened, and a
/// named pipe, device or folder at the path is refused.
std::unique_ptr<File> openFile(std::string_view path, FileAccess access);
/// Deletes a file; false when it could not be deleted.
bool deleteFile(std::string_view path);
/// Puts the file at from in place of the one at to in one step (to need not exist) and makes the change
/// durable. The file put in place gets the permissions of the one it replaces, or the usual ones of a new
/// file. A file at to that is read-only is not replaced. On failure both files are as they were.
bool replaceFile(std::string_view from, std::string_view to);
/// Writes the bytes as the whole file at path: into a temporary beside it, then put in place by
/// `replaceFile`, so that a failed write leaves whatever was at path as it was. False when any step failed.
bool writeWholeFile(std::string_view path, std::span<const uint8_t> bytes);
/// Whether a file at the path is there and may not be written: no write permission at all, or none for us.
bool isReadOnly(std::string_view path);
/// Deletes a file left behind by a program that ended without cleaning up: only a regular file of ours,
/// unchanged for at least minimumAgeSeconds and marked in use by no open file. True when it was deleted.
bool deleteIfAbandoned(std::string_view path, int minimumAgeSeconds);
bool fileExists(std::string_view path);
bool folderExists(std::string_view path);
/// Creates one folder (its parent must exist); true when it exists afterwards.
bool createFolder(std::string_view path);
/// The system's folder for temporary files, ending in "\"; empty when there is none.
std::string temporaryFolder();
/// The folder of the running program, ending in "\".
std::string programFolder();
/// The operating system's path for a path in the game's form, with names matched without case.
std::string nativePath(std::string_view path);
/// The game's form of an operating system path.
std::string gamePath(std::string_view native);

}  // namespace platform
