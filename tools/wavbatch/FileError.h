#pragma once

namespace wavbatch {

/// The decoder code for the C library's reason (errno) why a file did not open.
int openErrorCode(int error);

}  // namespace wavbatch
