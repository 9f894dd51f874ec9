#pragma once
// Binary PPM pictures (every viewer and ImageMagick read them), for reference images kept by the tests.
#include <fstream>
#include <string>
#include <vector>

namespace support {

/// Writes 8-bit RGB triples, row by row from the top.
inline void writePpm(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

/// Reads what `writePpm` writes; false for a missing or malformed file.
inline bool readPpm(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255 || width <= 0 ||
        height <= 0 || width > 4096 || height > 4096) {
        return false;
    }
    in.get();
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())));
}

}  // namespace support
