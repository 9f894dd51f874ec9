/*
 * Does the program's file work with POSIX calls, on paths in the game's form. Paths coming in are
 * resolved by nativePath against the names really on disk, and folders handed out go back through
 * gamePath. An opened descriptor belongs to a File, which closes it. Whole files are written to a
 * neighbouring temporary, flushed, closed and only then renamed into place. A lock held on an open
 * file ties markInUse to deleteIfAbandoned: while one holder has it, the other leaves the file
 * alone.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kNewFile = 0666;  // less the process's umask, as the system gives every new file
constexpr mode_t kNewFolder = 0755;
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kAnyWrite = 0222;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Folds only the letters A to Z; other bytes, such as those of accented UTF-8 letters, must match
// exactly.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// Looks at the entry itself without following links, so a link that leads nowhere still counts as
// an existing name.
bool exists(const std::string& native) {
    struct stat info {};
    return ::lstat(native.c_str(), &info) == 0;
}

// The entry of folder whose name equals name without case; the first in byte order when several do.
std::string findIgnoringCase(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view candidate(entry->d_name);
        // The system lists entries in no fixed order, so taking the smallest keeps the result
        // stable: with both "BMP" and "Bmp" present, "bmp" finds "BMP".
        if (equalIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
            best = candidate;
        }
    }
    ::closedir(dir);
    return best;
}

std::string joined(const std::string& folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

// A write may take only part of the bytes, so the loop goes on from where it stopped. An
// interrupted call is repeated; a write of nothing counts as failure, which keeps the loop from
// running for ever.
bool writeAll(int descriptor, const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t written = ::write(descriptor, bytes, n);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

// The mask can only be read by setting another, so it is put back at once. With a mask of 022,
// 0666 becomes 0644.
mode_t usualNewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return kNewFile & ~mask;
}

// A file without any write permission counts as read-only also for a user whom the system lets write it.
bool isReadOnlyNative(const std::string& native) {
    struct stat info {};
    // A missing file is not read-only, which lets replaceFile put a file where there was none.
    if (::stat(native.c_str(), &info) != 0) {
        return false;
    }
    return (info.st_mode & kAnyWrite) == 0 || ::access(native.c_str(), W_OK) != 0;
}

// Opening without waiting: a pipe would block until another program opens its other end.
int openWithoutWaiting(const std::string& native, int flags, mode_t permissions) {
    int descriptor = ::open(native.c_str(), flags | O_NONBLOCK, permissions);
    if (descriptor < 0) {
        return -1;
    }
    // The kind of file is checked on the open descriptor, not on the path, so it is the very file
    // opened that is judged. Non-blocking mode served only the opening and is switched off for
    // later reads and writes.
    struct stat info {};
    const int stateFlags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || stateFlags < 0 ||
        ::fcntl(descriptor, F_SETFL, stateFlags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// A rename changes the folder, not the file, so the folder itself must be synced for the new name
// to outlast a crash. A path without a slash means the current folder.
bool syncFolderOf(const std::string& native) {
    std::string folder = native.substr(0, native.find_last_of('/') + 1);
    int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    bool ok = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return ok;
}

}  // namespace

File::~File() {
    ::close(descriptor_);
}

// Keeps reading until n bytes have come, so a short count means the end or an error. Bytes read
// before an error are still counted.
size_t File::read(void* destination, size_t n) {
    auto* bytes = static_cast<char*>(destination);
    size_t total = 0;
    while (total < n) {
        ssize_t got = ::read(descriptor_, bytes + total, n - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        total += static_cast<size_t>(got);
    }
    return total;
}

bool File::write(const void* source, size_t n) {
    return writeAll(descriptor_, static_cast<const char*>(source), n);
}

bool File::seek(uint64_t offset) {
    // The limit is tested before the cast, since a larger offset would turn negative.
    return offset <= static_cast<uint64_t>(INT64_MAX) &&
           ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

uint64_t File::size() const {
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

bool File::flushToDisk() {
    return ::fsync(descriptor_) == 0;
}

// Does not wait when the lock is taken. The lock belongs to this opening of the file, so a second
// opening is refused even within the same program, and closing the file releases it.
bool File::markInUse() {
    return ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

// Resolves one name at a time, each within the folder found so far. With bmp/12.BMP on disk,
// "BMP\12.bmp" becomes "bmp", then "bmp/12.BMP". Once a folder is missing, the names after it are
// kept as written.
std::string nativePath(std::string_view path) {
    std::string native;
    size_t pos = 0;
    if (!path.empty() && isSeparator(path[0])) {
        native = "/";
        pos = 1;
    }
    while (pos < path.size()) {
        size_t end = pos;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        std::string_view name = path.substr(pos, end - pos);
        if (!name.empty()) {
            std::string exact = joined(native, name);
            // The spelling given wins over variants in other case, and the folder is searched only
            // when it is absent.
            if (name == "." || name == ".." || exists(exact)) {
                native = exact;
            } else {
                std::string found = findIgnoringCase(native, name);
                native = found.empty() ? exact : joined(native, found);
            }
        }
        pos = end + 1;
        // A closing separator is kept, since folder paths in the game's form end in one.
        if (end < path.size() && pos == path.size()) {
            native += '/';
        }
    }
    return native;
}

std::string gamePath(std::string_view native) {
    std::string path(native);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::unique_ptr<File> openFile(std::string_view path, FileAccess access) {
    const std::string native = nativePath(path);
    int flags = O_CLOEXEC;
    mode_t permissions = kNewFile;
    switch (access) {
        case FileAccess::ReadExisting:
            flags |= O_RDONLY;
            break;
        case FileAccess::CreateOrEmpty:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case FileAccess::CreateNew:
            // Creation fails if the name is taken, even by a link, so an existing file is never
            // opened or emptied this way.
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            permissions = kOwnerOnly;
            break;
    }
    const int descriptor = openWithoutWaiting(native, flags, permissions);
    if (descriptor < 0) {
        return nullptr;
    }
    return std::unique_ptr<File>(new File(descriptor));
}

bool deleteFile(std::string_view path) {
    return ::unlink(nativePath(path).c_str()) == 0;
}

bool replaceFile(std::string_view from, std::string_view to) {
    const std::string source = nativePath(from);
    const std::string target = nativePath(to);
    if (isReadOnlyNative(target)) {
        return false;
    }
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? old.st_mode & kPermissionBits : usualNewFileMode();
    // Permissions are set before the rename, so the file never appears under its final name with
    // the wrong ones. The rename works only within one file system.
    if (::chmod(source.c_str(), mode) != 0 || ::rename(source.c_str(), target.c_str()) != 0) {
        return false;
    }
    // The rename has already happened, so the result of the sync does not change the answer: false
    // would mean that both files are as they were.
    syncFolderOf(target);
    return true;
}

bool writeWholeFile(std::string_view path, std::span<const uint8_t> bytes) {
    // Being in the same folder keeps the temporary on the same file system, as the rename needs. A
    // leftover of that name is emptied and reused.
    const std::string temporary = std::string(path) + ".part";
    std::unique_ptr<File> file = openFile(temporary, FileAccess::CreateOrEmpty);
    if (file == nullptr) {
        return false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    const bool written = file->write(bytes.data(), bytes.size()) && file->flushToDisk();
    file.reset();
    if (written && replaceFile(temporary, path)) {
        return true;
    }
    deleteFile(temporary);
    return false;
}

bool isReadOnly(std::string_view path) {
    return isReadOnlyNative(nativePath(path));
}

bool deleteIfAbandoned(std::string_view path, int minimumAgeSeconds) {
    const std::string native = nativePath(path);
    // A link at the path is refused, not followed, so only the named file itself can be judged and
    // deleted.
    const int descriptor = openWithoutWaiting(native, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (descriptor < 0) {
        return false;
    }
    struct stat info {};
    struct stat named {};
    // The name must still lead to the file locked: a live program may have just taken it over.
    const bool abandoned = ::fstat(descriptor, &info) == 0 && info.st_uid == ::geteuid() &&
                           info.st_mtime <= std::time(nullptr) - minimumAgeSeconds &&
                           ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::lstat(native.c_str(), &named) == 0 &&
                           named.st_ino == info.st_ino && named.st_dev == info.st_dev;
    // The lock is still held here and goes only with the close, so no other program can mark the
    // file in use between the checks and the deletion.
    const bool deleted = abandoned && ::unlink(native.c_str()) == 0;
    ::close(descriptor);
    return deleted;
}

bool fileExists(std::string_view path) {
    struct stat info {};
    // Links are followed, so a link to a regular file counts as a file.
    return ::stat(nativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool folderExists(std::string_view path) {
    struct stat info {};
    return ::stat(nativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createFolder(std::string_view path) {
    // Creation also fails when the folder is already there, so the second test turns that case
    // into success.
    return ::mkdir(nativePath(path).c_str(), kNewFolder) == 0 || folderExists(path);
}

std::string temporaryFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error || folder.empty()) {
        return {};
    }
    std::string path = gamePath(folder.string());
    if (path.back() != '\\') {
        path += '\\';
    }
    return path;
}

std::string programFolder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // The file name is added only for parent_path to strip again, so without the link the
        // answer is the current folder.
        program = std::filesystem::current_path(error) / "velmora";
    }
    return gamePath(program.parent_path().string()) + "\\";
}

}  // namespace platform
