/*
 * Sends decoded samples either to a WavWriter or straight to a C stream, depending on the kind
 * that the constructor reads from the name. For a WAV file each call is passed on to wav_, and
 * raw_ stays null; the two raw kinds share raw_, format_ and failed_. The order is open,
 * setFormat, write and finally close, whose result tells whether all the samples arrived.
 */
#include "tools/wavbatch/FileOutput.h"

#include <cstring>

#include "tools/wavbatch/Decoder.h"
#include "tools/wavbatch/SystemFiles.h"
#include "tools/wavbatch/TextPrefix.h"

namespace wavbatch {

namespace {

constexpr const char* kWavPrefix = "wav:";
constexpr const char* kRawPrefix = "raw:";
constexpr const char* kStandardOutput = "-";

std::unique_ptr<DecoderOutput> newFileOutput(const char* name) {
    return std::make_unique<FileOutput>(name);
}

}  // namespace

FileOutput::FileOutput(const char* name) {
    // The prefixes are tried first, so raw:- means a file called "-", while a bare "-" means
    // standard output.
    if (const char* wav = afterPrefix(name, kWavPrefix)) {
        kind_ = Kind::kWav;
        path_ = wav;
    } else if (const char* raw = afterPrefix(name, kRawPrefix)) {
        path_ = raw;
    } else if (std::strcmp(name, kStandardOutput) == 0) {
        kind_ = Kind::kStandardOutput;
    } else {
        path_ = name;
    }
}

FileOutput::~FileOutput() {
    // Reached with an open file only when close was not called; standard output is left open for
    // the rest of the process.
    if (raw_ && kind_ == Kind::kRaw) {
        std::fclose(raw_);
    }
}

bool FileOutput::accepts(const char* name) {
    return name && *name;
}

int FileOutput::open() {
    switch (kind_) {
        case Kind::kWav:
            return wav_.create(path_);
        case Kind::kStandardOutput:
            raw_ = stdout;
            return kDecoderOk;
        case Kind::kRaw:
            break;
    }
    int code = kDecoderOk;
    raw_ = openRegularFile(path_, true, code);
    return raw_ ? kDecoderOk : code;
}

int FileOutput::setFormat(const AudioFormat& format) {
    if (kind_ == Kind::kWav) {
        return wav_.setFormat(format);
    }
    // Raw samples carry no format, but a change would still garble them.
    if (format_.channels != 0 && !(format == format_)) {
        return kDecoderFormatChanged;
    }
    format_ = format;
    return kDecoderOk;
}

int FileOutput::expect(std::uint64_t bytes) {
    return kind_ == Kind::kWav ? wav_.expect(bytes) : kDecoderOk;
}

int FileOutput::write(const void* data, std::size_t size) {
    if (kind_ == Kind::kWav) {
        return wav_.write(data, size);
    }
    if (std::fwrite(data, 1, size, raw_) != size) {
        // Remembered because a later flush can succeed although these samples were lost; close
        // must still report the failure.
        failed_ = true;
        return kDecoderWriteFailed;
    }
    return kDecoderOk;
}

int FileOutput::control(const OutputControl* /*control*/, int flags) {
    // Ports and volume belong to the sound card; a file only cares when an input has ended.
    if ((flags & kControlEndOfInput) == 0) {
        return kDecoderOk;
    }
    if (kind_ == Kind::kWav) {
        return wav_.flush();
    }
    // Flushing at the end of each input brings out a full disk now and not only at close.
    return std::fflush(raw_) == 0 ? kDecoderOk : kDecoderWriteFailed;
}

int FileOutput::close() {
    if (kind_ == Kind::kWav) {
        return wav_.finish();
    }
    bool written = !failed_ && raw_ && std::fflush(raw_) == 0;
    if (raw_ && kind_ == Kind::kRaw) {
        // fclose stands first so that the file is closed even when written is already false; its
        // own failure counts too, as it may still write buffered data.
        written = std::fclose(raw_) == 0 && written;
    }
    raw_ = nullptr;
    return written ? kDecoderOk : kDecoderWriteFailed;
}

int file_output_module_register(ModuleDescription* module) {
    if (!module) {
        return kDecoderNoModule;
    }
    *module = {"file output", FileOutput::accepts, nullptr, newFileOutput};
    return kDecoderOk;
}

}  // namespace wavbatch
