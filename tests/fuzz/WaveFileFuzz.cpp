// Feeds arbitrary bytes to the WAV reader: whole loads and stream reads with rewinds must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::vector<uint8_t> format;
    std::vector<uint8_t> audio;
    if (loadWaveBytes(bytes, format, audio) == kWaveOk &&
        (audio.empty() || format.size() < kWaveFormatRecordBytes)) {
        __builtin_trap();  // success promises a format record and some audio
    }
    WaveFile file;
    if (file.openBytes(bytes) == kWaveOk && file.findData() > 0) {
        uint8_t chunk[997];
        for (int pass = 0; pass < 3; ++pass) {
            while (file.readData(chunk, sizeof chunk) > 0) {
            }
            file.rewindData();
        }
    }
    return 0;
}
