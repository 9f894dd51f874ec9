#pragma once
#include <cstdio>
#include <string>

// The tool's few calls to the operating system beyond the C library: opening without waiting, creating a
// file only if it is new, and putting a finished file in place in one durable step.

namespace wavbatch {

/// Opens a regular file as a C stream, for reading or for writing (created or emptied), without waiting
/// for the other end of a pipe: a pipe, device or folder is refused. Null, with the decoder code in code,
/// when it cannot be opened.
std::FILE* openRegularFile(const std::string& path, bool forWriting, int& code);
/// Creates an empty file at the path only if nothing is there, with the usual permissions of a new file.
/// False when it was not created; taken tells whether something was already there.
bool createNewFile(const std::string& path, bool& taken);
/// Whether a file at the path is there and may not be replaced: no write permission at all, or none for us.
bool isReadOnly(const std::string& path);
/// Pushes the file to the disk and renames it over the target in one step, then makes the rename durable.
/// An empty text, or the system's reason why it failed (the target is then as it was).
std::string replaceDurably(const std::string& from, const std::string& to);
/// Deletes a file; failures are not reported.
void removeFile(const std::string& path);

}  // namespace wavbatch
