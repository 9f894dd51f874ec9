// Any byte string handed to the BMP reader either decodes to a consistent picture or fails cleanly.
#include "platform/BmpReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Bitmap bitmap;
    const platform::BmpStatus status = platform::decodeBmp({data, size}, bitmap);
    const size_t expected = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
    if (status == platform::BmpStatus::ok ? expected == 0 || bitmap.pixels.size() != expected
                                          : !bitmap.pixels.empty()) {
        std::abort();
    }
    return 0;
}
