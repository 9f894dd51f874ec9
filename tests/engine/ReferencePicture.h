#pragma once
// Reference pictures kept by the tests under tests/data, pixel for pixel (VELMORA_UPDATE_REFERENCES=1
// writes them again; then look at them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PixelPacking.h"
#include "platform/Surface.h"
#include "support/Ppm.h"

namespace enginetest {

/// The surface's pixels as 8-bit RGB triples, top row first.
inline std::vector<unsigned char> toRgb(const platform::Surface& s) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint32_t c = platform::unpackPixel(s.format, s.at(x, y));
            rgb.insert(rgb.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(c)});
        }
    }
    return rgb;
}

/// Fails unless the picture equals tests/data/<relative>.ppm; a differing picture is left beside the
/// build as <name>-actual.ppm.
inline void compareWithReference(const platform::Surface& image, const std::string& relative,
                                 const std::string& name) {
    const std::string path = std::string(VELMORA_TEST_DATA) + "/" + relative + ".ppm";
    const std::vector<unsigned char> actual = toRgb(image);
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1") {
        support::writePpm(path, image.width, image.height, actual);
    }
    int w = 0, h = 0;
    std::vector<unsigned char> expected;
    ASSERT_TRUE(support::readPpm(path, w, h, expected)) << path;
    if (w != image.width || h != image.height || expected != actual) {
        const std::string failed = std::string(VELMORA_BINARY_DIR) + "/" + name + "-actual.ppm";
        support::writePpm(failed, image.width, image.height, actual);
        FAIL() << name << " differs from its reference; this run's picture is " << failed;
    }
}

}  // namespace enginetest
