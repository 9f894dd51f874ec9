/*
 * Feeds the decoder bytes from a named file or from standard input through C streams. The
 * constructor only settles the name; open must succeed before read or seek, since both use the
 * stream unchecked. An empty path_ stands for standard input, and ownsFile_ keeps the destructor
 * from closing that one.
 */
#include "tools/wavbatch/FileInput.h"

#include <cstring>

#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/SystemFiles.h"
#include "tools/wavbatch/TextPrefix.h"

namespace wavbatch {

namespace {

constexpr const char* kFilePrefix = "file:";
constexpr const char* kStandardInput = "-";
constexpr const char* kNetworkPrefixes[] = {"http://", "ftp://", "udp://"};

std::unique_ptr<DecoderInput> newFileInput(const char* name) {
    return std::make_unique<FileInput>(name);
}

}  // namespace

FileInput::FileInput(const char* name) {
    if (const char* path = afterPrefix(name, kFilePrefix)) {
        name = path;
    }
    if (std::strcmp(name, kStandardInput) != 0) {
        path_ = name;
    }
}

FileInput::~FileInput() {
    if (file_ && ownsFile_) {
        std::fclose(file_);
    }
}

bool FileInput::accepts(const char* name) {
    if (!name || !*name) {
        return false;
    }
    // Names with these prefixes are refused so that they are not looked up as file names.
    for (const char* prefix : kNetworkPrefixes) {
        if (afterPrefix(name, prefix)) {
            return false;
        }
    }
    return true;
}

int FileInput::open() {
    // A second call keeps the stream and its position.
    if (file_) {
        return kDecoderOk;
    }
    if (path_.empty()) {
        file_ = stdin;
        return kDecoderOk;
    }
    int code = kDecoderOk;
    file_ = openRegularFile(path_, false, code);
    if (!file_) {
        return code;
    }
    ownsFile_ = true;
    return kDecoderOk;
}

std::ptrdiff_t FileInput::read(void* buffer, std::size_t size) {
    const std::size_t count = std::fread(buffer, 1, size, file_);
    // A short count is not a failure: bytes that arrived before an error are handed over first,
    // and -1 is given only when nothing came.
    if (count == 0 && std::ferror(file_)) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>(count);
}

std::int64_t FileInput::seek(std::int64_t offset, int whence) {
    if (std::fseek(file_, static_cast<long>(offset), whence) != 0) {
        return -1;
    }
    // fseek reports only success, so the new position has to be asked for separately.
    return std::ftell(file_);
}

int file_input_module_register(ModuleDescription* module) {
    if (!module) {
        return kDecoderNoModule;
    }
    *module = {"file input", FileInput::accepts, newFileInput, nullptr};
    return kDecoderOk;
}

}  // namespace wavbatch
