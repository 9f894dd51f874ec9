// The real output path: SDL's audio thread mixing while the game's thread busy-waits, as on quitting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "SoundTestSupport.h"
#include "app/toolkit/Folders.h"
#include "app/toolkit/Utilities.h"

using namespace soundtest;

namespace {

class SdlHost : public SoundHost {
public:
    explicit SdlHost(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::string dataPath() const override { return folder_.string() + "/"; }
    uint32_t tickNow() const override { return ::tickNow(); }
    std::unique_ptr<platform::AudioOutput> openAudio() override { return platform::openSdlAudioOutput(); }

private:
    std::filesystem::path folder_;
};

constexpr int16_t kLevel = 12345;
constexpr int kQuitSound = 171;
constexpr uint32_t kQuitWaitMs = 1450;
// A busy machine may keep SDL's audio thread from running for a while: how long past the quitting wait the
// sound may take to be played out.
constexpr uint32_t kBusyMachineMs = 20000;
constexpr uint32_t kPollMs = 10;

// Start, play the quit sound, busy-wait, shut down.
void startPlayQuit(const std::filesystem::path& folder) {
    SdlHost host(folder);
    SoundManager manager(host);
    SoundManager::setInstance(&manager);
    manager.init();
    ASSERT_TRUE(manager.hasDevice());
    manager.playSound(kQuitSound, 999);
    ASSERT_NE(manager.plainVoices()[0]->request(), nullptr);
    waitMs(kQuitWaitMs);
    // Played out during the wait, or soon after on a busy machine: the voice is free again.
    manager.update();
    for (uint32_t waited = 0; manager.plainVoices()[0]->request() != nullptr && waited < kBusyMachineMs;
         waited += kPollMs) {
        waitMs(kPollMs);
        manager.update();
    }
    EXPECT_EQ(manager.plainVoices()[0]->request(), nullptr);
    EXPECT_EQ(manager.activeRequestCount(), 0u);
}

// The longest run of frames at the sound's level in the raw output.
size_t longestRunAtLevel(const std::vector<char>& raw) {
    size_t best = 0;
    size_t run = 0;
    for (size_t at = 0; at + 4 <= raw.size(); at += 4) {
        int16_t frame[2];
        std::memcpy(frame, raw.data() + at, 4);
        run = frame[0] == kLevel && frame[1] == kLevel ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

TEST(SdlSound, StartPlayQuitWithTheDummyDriver) {
    auto folder = freshFolder("SdlSound_Dummy");
    writeFile(folder / soundFileName(kQuitSound), waveBytes(1, samplesToBytes({100, 200, 300, 400})));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    startPlayQuit(folder);
}

TEST(SdlSound, StartPlayQuitIsHeardOnTheDiskDriver) {
    auto folder = freshFolder("SdlSound_Disk");
    const size_t frames = 4410;  // a tenth of a second
    writeFile(folder / soundFileName(kQuitSound),
              waveBytes(1, samplesToBytes(std::vector<int16_t>(frames, kLevel))));
    const auto raw = folder / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    startPlayQuit(folder);
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(longestRunAtLevel(bytes), frames);
}
