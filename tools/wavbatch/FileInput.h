#pragma once
#include <cstdio>
#include <string>

#include "tools/wavbatch/DecoderModule.h"

namespace wavbatch {

/// Reads an input from a file ("name" or "file:name") or from standard input ("-").
class FileInput : public DecoderInput {
public:
    /// Takes a name as the module description gives it; network addresses are not files.
    explicit FileInput(const char* name);
    ~FileInput() override;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    int open() override;
    std::ptrdiff_t read(void* buffer, std::size_t size) override;
    std::int64_t seek(std::int64_t offset, int whence) override;

    /// Whether this module serves the name.
    static bool accepts(const char* name);

private:
    std::string path_;  ///< empty for standard input
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;  ///< false for standard input, which stays open
};

/// Fills the description of the file input module.
int file_input_module_register(ModuleDescription* module);

}  // namespace wavbatch
