#pragma once
// Files the fuzz targets read through the game's own file code: each input is written to a real file in a
// folder of the process (in memory where the system has one), removed when the fuzzer ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace fuzz {

/// The folder of this fuzzer process's files, ending in "/".
inline const std::string& folder() {
    struct Folder {
        std::string path;
        Folder() {
            std::error_code error;
            const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            path = (base / ("velmora-fuzz-" + std::to_string(std::random_device()()))).string() + "/";
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const Folder made;
    return made.path;
}

/// Writes the bytes as the file name inside folder(); its path, or empty when it could not be written.
inline std::string writeFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = folder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return {};
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written ? path : std::string();
}

}  // namespace fuzz
