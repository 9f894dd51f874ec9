/*
 * Sorts the errno of a failed open into decoder codes; whatever is not listed, 0 included, becomes
 * kDecoderOpenFailed, so a failure never reads as success.
 */
#include "tools/wavbatch/FileError.h"

#include <cerrno>

#include "tools/wavbatch/Decoder.h"

namespace wavbatch {

int openErrorCode(int error) {
    switch (error) {
        case ENOENT:
        // A folder part of the path is itself a file, so nothing can exist under that name.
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

}  // namespace wavbatch
