#include "tools/wavbatch/FileError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/wavbatch/Decoder.h"

namespace wavbatch {

int openErrorCode(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return kDecoderNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kDecoderAccessDenied;
        case EISDIR:
            return kDecoderIsFolder;
        case ENOMEM:
            return kDecoderOutOfMemory;
        default:
            return kDecoderOpenFailed;
    }
}

std::FILE* openRegularFile(const std::string& path, bool forWriting, int& code) {
    constexpr mode_t kNewFile = 0666;  // less the umask, as for any new file
    const int flags = (forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const int descriptor = ::open(path.c_str(), flags, kNewFile);
    if (descriptor < 0) {
        code = openErrorCode(errno);
        return nullptr;
    }
    struct stat info {};
    const int state = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        code = S_ISDIR(info.st_mode) ? kDecoderIsFolder : kDecoderNotAFile;
        ::close(descriptor);
        return nullptr;
    }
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

}  // namespace wavbatch
