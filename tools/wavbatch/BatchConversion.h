#pragma once
#include <cstdint>
#include <string>

// The folder walk and the per-file step of the batch tool: every MP3 file below a folder becomes a WAV
// file of the same name, and the MP3 file goes once its WAV file is complete. A WAV file is written under a
// temporary name beside it and takes its name only when complete, so a failed or killed conversion leaves
// whatever stood at the name as it was.

namespace wavbatch {

/// MP3 files handed to conversion, whatever became of them.
extern std::int32_t file_count;
/// Folders entered, the starting one included, also those that could not be listed.
extern std::int32_t directory_count;
/// MP3 files kept because no complete WAV file was made from them.
extern std::int32_t kept_count;
/// Paths the walk could not handle (a folder it cannot list, an entry it cannot tell the kind of, a pipe or
/// device named like an MP3 file); each is reported. Folder links are reported as not walked.
extern std::int32_t unhandled_count;

/// Walks the folder and its subfolders depth first, converting each MP3 file met; folder links are not
/// followed.
void walk_directory(const std::string& folder);
/// Converts one MP3 file into the WAV file beside it and deletes the MP3 file once that is complete.
void convert_file(const std::string& path);

}  // namespace wavbatch
