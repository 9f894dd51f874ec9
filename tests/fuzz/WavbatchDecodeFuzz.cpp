// Any byte string handed to the batch tool's decoder as an MP3 file either decodes to a WAV file whose
// header matches its size, or fails with an error code; it never runs away.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/DecoderModule.h"
#include "tools/wavbatch/FileInput.h"
#include "tools/wavbatch/FileOutput.h"

namespace {

using namespace wavbatch;

// Each step decodes at least one frame or ends; inputs of the fuzzer are far shorter than this.
constexpr int kMaxSteps = 1 << 20;

// Memory-backed when the system has it: every run writes two files.
std::filesystem::path fuzzFolderBase() {
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path();
}

/// The folder of the two files, removed when the fuzzer ends.
struct FuzzFolder {
    std::string path =
        (fuzzFolderBase() / ("wavbatch-fuzz-" + std::to_string(std::random_device()()))).string();
    FuzzFolder() { std::filesystem::create_directories(path); }
    ~FuzzFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

const std::string& folder() {
    static const FuzzFolder fuzzFolder;
    return fuzzFolder.path;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

uint32_t le32(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

/// A completed WAV file: a 44-byte header whose two sizes agree with the file's.
void checkWav(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    unsigned char header[44];
    if (!file || std::fread(header, 1, sizeof header, file) != sizeof header) {
        std::abort();
    }
    std::fclose(file);
    const auto size = std::filesystem::file_size(path);
    if (le32(header + 4) != size - 8 || le32(header + 40) != size - sizeof header) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = folder() + "/in.mp3";
    const std::string output = folder() + "/out.wav";
    if (!writeFile(input, data, size)) {
        return 0;
    }
    Decoder* decoder = nullptr;
    if (decoder_new(&decoder) != kDecoderOk) {
        std::abort();
    }
    ModuleDescription module;
    file_input_module_register(&module);
    decoder_input_module_register(decoder, &module);
    file_output_module_register(&module);
    decoder_output_module_register(decoder, &module);
    const std::string outputName = "wav:" + output;
    decoder_output_new(decoder, outputName.c_str(), -1);
    if (decoder_output_open(decoder) != kDecoderOk) {
        std::abort();
    }
    int result = decoder_input_new(decoder, input.c_str(), -1);
    if (result == kDecoderOk) {
        result = decoder_input_open(decoder);
    }
    for (int step = 0; result == kDecoderOk || result == kDecoderTryAgain; ++step) {
        if (step == kMaxSteps) {
            std::abort();
        }
        result = decoder_play(decoder);
    }
    decoder_input_close(decoder);
    if (decoder_delete(decoder) == kDecoderOk) {
        checkWav(output);
    }
    return 0;
}
