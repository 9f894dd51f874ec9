#pragma once
// Shared by the sound tests: WAV files written on the spot, a program folder, a host with a headless device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/Folders.h"
#include "engine/SoundHost.h"
#include "engine/SoundManager.h"
#include "engine/WaveFile.h"
#include "platform/AudioOutput.h"
#include "platform/Files.h"

namespace soundtest {

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
inline void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(id[i]));
    }
}

/// A chunk: id, size and bytes (padded to even length).
inline void putChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    putId(out, id);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) {
        out.push_back(0);
    }
}

inline std::vector<uint8_t> pcmFormat(int channels) {
    std::vector<uint8_t> fmt;
    put16(fmt, 1);
    put16(fmt, static_cast<uint16_t>(channels));
    put32(fmt, 44100);
    put32(fmt, 44100u * 2u * static_cast<uint32_t>(channels));
    put16(fmt, static_cast<uint16_t>(2 * channels));
    put16(fmt, 16);
    return fmt;
}

/// RIFF WAVE bytes around the given chunks.
inline std::vector<uint8_t> riffWave(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> out;
    putId(out, "RIFF");
    put32(out, static_cast<uint32_t>(4 + chunks.size()));
    putId(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

/// A plain 16-bit PCM file with these audio bytes.
inline std::vector<uint8_t> waveBytes(int channels, const std::vector<uint8_t>& audio) {
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", pcmFormat(channels));
    putChunk(chunks, "data", audio);
    return riffWave(chunks);
}

inline std::vector<uint8_t> samplesToBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

/// Audio bytes whose every 32-bit word tells its own index, so any misplaced byte shows.
inline std::vector<uint8_t> countingBytes(uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = i / 4 + 1;
        bytes[i] = static_cast<uint8_t>(word >> (8 * (i % 4)));
    }
    return bytes;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// A program folder of its own in the build tree: a shared temporary folder would be emptied under the test by
/// the same test of another build tree running at the same time.
inline std::filesystem::path freshFolder(const std::string& name) {
    auto folder = std::filesystem::path(VELMORA_BINARY_DIR) / "test-sound" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "WAV");
    return folder;
}

/// A host whose clock moves by 1 ms every callsPerMs readings, with a headless device (or none).
class TestHost : public SoundHost {
public:
    explicit TestHost(std::filesystem::path folder) : folder_(std::move(folder)) {}

    /// The folder in the game's form, as the application gives it.
    std::string dataPath() const override { return platform::gamePath(folder_.string()) + "\\"; }
    uint32_t tickNow() const override { return static_cast<uint32_t>(++calls_ / callsPerMs); }
    std::unique_ptr<platform::AudioOutput> openAudio() override {
        if (!withDevice) {
            return nullptr;
        }
        auto output = std::make_unique<platform::HeadlessAudioOutput>();
        output->mixer().setNotificationsSupported(notifications);
        headless = output.get();
        return output;
    }

    /// Writes sound number's file with these bytes.
    void addSound(int number, const std::vector<uint8_t>& fileBytes) const {
        writeFile(folder_ / soundFileName(number), fileBytes);
    }

    bool withDevice = true;
    bool notifications = true;
    uint64_t callsPerMs = 300;  // fast enough for nine 3-D voices
    platform::HeadlessAudioOutput* headless = nullptr;

private:
    std::filesystem::path folder_;
    mutable uint64_t calls_ = 0;
};

/// A manager published as the singleton over a test host.
class SoundFixture : public testing::Test {
protected:
    void SetUp() override { host = std::make_unique<TestHost>(freshFolder(testName())); }
    void TearDown() override {
        manager.reset();
        SoundManager::setInstance(nullptr);
    }
    void start() {
        manager = std::make_unique<SoundManager>(*host);
        SoundManager::setInstance(manager.get());
        manager->init();
    }
    static std::string testName() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "_" + info->name();
    }
    /// Mixes frames of output and answers them (interleaved stereo).
    std::vector<int16_t> hear(int frames) {
        host->headless->clearHeard();
        host->headless->render(frames);
        return host->headless->heard();
    }

    std::unique_ptr<TestHost> host;
    std::unique_ptr<SoundManager> manager;
};

}  // namespace soundtest
