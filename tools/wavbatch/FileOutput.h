#pragma once
#include <cstdio>
#include <string>

#include "tools/wavbatch/DecoderModule.h"
#include "tools/wavbatch/WavWriter.h"

namespace wavbatch {

/// Writes the decoded samples to a file: "wav:name" as a WAV file, "raw:name" or a plain name as raw PCM,
/// "-" as raw PCM on standard output.
class FileOutput : public DecoderOutput {
public:
    /// Takes a name that `accepts` took.
    explicit FileOutput(const char* name);
    ~FileOutput() override;
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    int open() override;
    int setFormat(const AudioFormat& format) override;
    int expect(std::uint64_t bytes) override;
    int write(const void* data, std::size_t size) override;
    int control(const OutputControl* control, int flags) override;
    int close() override;

    /// Whether this module serves the name: any name but none (the sound card).
    static bool accepts(const char* name);

private:
    enum class Kind { kWav, kRaw, kStandardOutput };

    Kind kind_ = Kind::kRaw;
    std::string path_;
    WavWriter wav_;
    std::FILE* raw_ = nullptr;  ///< owned unless it is standard output
    AudioFormat format_;
    bool failed_ = false;  ///< a raw write went wrong
};

/// Fills the description of the file output module.
int file_output_module_register(ModuleDescription* module);

}  // namespace wavbatch
