#include "tools/wavbatch/SystemFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/FileError.h"

namespace wavbatch {

namespace {

constexpr mode_t kNewFile = 0666;  // less the umask, as for any new file
constexpr mode_t kAnyWrite = 0222;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

bool syncPath(const std::string& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

}  // namespace

std::FILE* openRegularFile(const std::string& path, bool forWriting, int& code) {
    const int flags = (forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const int descriptor = ::open(path.c_str(), flags, kNewFile);
    if (descriptor < 0) {
        code = openErrorCode(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        code = S_ISDIR(info.st_mode) ? kDecoderIsFolder : kDecoderNotAFile;
        ::close(descriptor);
        return nullptr;
    }
    // Reads and writes wait as usual once the file is known to be a file.
    const int state = ::fcntl(descriptor, F_GETFL);
    std::FILE* file = nullptr;
    if (state >= 0 && ::fcntl(descriptor, F_SETFL, state & ~O_NONBLOCK) == 0) {
        file = ::fdopen(descriptor, forWriting ? "wb" : "rb");
    }
    if (file == nullptr) {
        code = kDecoderOpenFailed;
        ::close(descriptor);
    }
    return file;
}

bool createNewFile(const std::string& path, bool& taken) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFile);
    taken = descriptor < 0 && errno == EEXIST;
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

bool isReadOnly(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 &&
           ((info.st_mode & kAnyWrite) == 0 || ::access(path.c_str(), W_OK) != 0);
}

std::string replaceDurably(const std::string& from, const std::string& to) {
    if (!syncPath(from, O_NOFOLLOW) || ::rename(from.c_str(), to.c_str()) != 0) {
        return std::strerror(errno);
    }
    syncPath(folderOf(to), O_DIRECTORY);
    return {};
}

void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace wavbatch
