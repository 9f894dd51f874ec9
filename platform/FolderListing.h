#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The names of the regular files in a folder (a path in the game's form, found without case) whose
/// extension equals extension without case; every file when extension is empty. Subfolders never appear.
/// Empty when the folder cannot be read. The order is the system's.
std::vector<std::string> listFiles(std::string_view folder, std::string_view extension);

}  // namespace platform
