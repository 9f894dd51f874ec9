// The WAV reader over a real file, as the sound manager opens sounds: whole loads, and streamed reads
// with rewinds, must stay inside the file and the data chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzFiles.h"
#include "engine/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("sound.wav", data, size);
    if (path.empty()) {
        return 0;
    }
    std::vector<uint8_t> format;
    std::vector<uint8_t> audio;
    if (loadWaveFile(path, format, audio) == kWaveOk &&
        (audio.empty() || audio.size() > size || format.size() < kWaveFormatRecordBytes)) {
        __builtin_trap();  // success promises a format record and audio from inside the file
    }
    WaveFile file;
    if (file.open(path) == kWaveOk && file.findData() > 0) {
        uint8_t chunk[509];
        uint64_t total = 0;
        for (int pass = 0; pass < 2; ++pass) {
            while (const uint32_t got = file.readData(chunk, sizeof chunk)) {
                total += got;
            }
            file.rewindData();
        }
        if (total > 2 * static_cast<uint64_t>(size)) {
            __builtin_trap();
        }
    }
    return 0;
}
