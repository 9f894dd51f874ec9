#pragma once
#include <cstdio>
#include <string>

namespace wavbatch {

/// The decoder code for the C library's reason (errno) why a file did not open.
int openErrorCode(int error);

/// Opens a regular file as a C stream, for reading or for writing (created or emptied), without waiting
/// for the other end of a pipe: a pipe, device or folder is refused. Null, with the decoder code in code,
/// when it cannot be opened.
std::FILE* openRegularFile(const std::string& path, bool forWriting, int& code);

}  // namespace wavbatch
