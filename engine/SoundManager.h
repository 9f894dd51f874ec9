#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include "app/toolkit/PlacedSound.h"
#include "app/toolkit/Streamable.h"

#include "engine/SoundVoice.h"

namespace platform {
class AudioOutput;
}
class Sample;
class SoundHost;
class SoundRequest;
class StreamRequest;

/// Processor speed of the start-up test: from the passes counted in elapsedMs (never overflows).
int32_t soundSpeedFromPasses(int64_t passes, uint32_t elapsedMs);
/// How many 3-D voices a processor of that speed gets (3 to 9).
int soundVoicesForSpeed(int32_t speed);

/// The sound singleton: numbered sounds played on a few voices by priority. Made by the application at
/// start-up; the main loop calls update every 333 ms, wrapLoopingVoices and serviceStreamEvent every pass.
class SoundManager final : public Streamable, public PlacedSoundSource {
public:
    /// The host stays with the application and must outlive the manager.
    explicit SoundManager(SoundHost& host);
    /// Stops every sound and gives the device back.
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    /// The process-wide manager, or null (requests made without one never play).
    static SoundManager* instance();
    /// Publishes the manager (the application does it before init), which is also the installed source of
    /// placed sounds; null withdraws it.
    static void setInstance(SoundManager* manager);
    /// A sound request on a 3-D voice at a point, owned by the caller.
    std::unique_ptr<PlacedSound> makePlacedSound(int32_t soundNumber, int32_t priority, int32_t limit,
                                                 bool looping) override;

    /// Measures the processor, opens the device and makes the voices; without a device the game runs silent.
    void init();

    /// Plays a sound once on a plain voice; the manager keeps the request until it has played.
    void playSound(int32_t number, int32_t priority);
    /// Starts a long sound streamed from its file; the caller owns the request and destroys it to end it.
    std::unique_ptr<StreamRequest> playStream(int32_t number, int32_t priority, bool looping);
    /// Loads the (number, looping) pairs in order; stops at the first that fails and answers false.
    bool preloadSamples(std::span<const int16_t> numbers, std::span<const uint8_t> loopingKeys);
    /// Loads one sample into the cache; whether it is there.
    bool preloadSample(int32_t number, bool loopingKey);
    /// The cached sample of that key, loading it the first time; null when sound is off or it cannot load.
    const Sample* findSample(int32_t number, bool loopingKey);

    /// Sound on or off (the game's option); off stops every voice.
    void setEnabled(bool on);
    bool isEnabled() const { return soundOn_; }
    /// Whether any plain or 3-D voice could be made.
    bool hasDevice() const { return devicePresent_; }
    /// The 3-D voices the processor test measured at init (3-9), kept also without a device: the battle
    /// thins a computed minute's sounds for them, so that a log played on another machine keeps its sounds.
    int32_t measuredVoiceCount() const { return measuredVoices_; }
    /// Ends every sound (a turn handed over); pending requests are forgotten.
    void stopAllSounds();

    /// The periodic work (every 333 ms): reclaims voices, drops finished sounds, retries waiting ones.
    void update();
    /// Every main-loop pass: keeps looping samples from reaching the cut copy at their buffer's end.
    void wrapLoopingVoices();
    /// Every main-loop pass while active: refills one streaming half whose notification was raised;
    /// true when one was (the pass then takes no window message).
    bool serviceStreamEvent();

    /// Queues a request to be retried by update (once).
    void addPending(SoundRequest* request);
    /// Queues a looping stream to be started again by update.
    void addRestart(StreamRequest* request);
    /// A voice for a request, taking one from a weaker sound when allowed; null when none.
    SoundVoice* allocateVoice(int32_t priority, int32_t limit, float distance, bool want3D, bool wantStream);
    /// Takes a request that got its voice out of the waiting list.
    void forgetPending(SoundRequest* request);
    /// Takes a request being destroyed out of the manager's lists.
    void forgetRequest(SoundRequest* request);
    /// The WAV path of a sound number.
    std::string soundPath(int32_t number) const;

    /// Added to the distance of every positional sound when it is placed again.
    float distanceOffset() const { return distanceOffset_; }
    void setDistanceOffset(float offset) { distanceOffset_ = offset; }

    // What tests and the diagnostics look at.
    const std::vector<std::unique_ptr<SoundVoice>>& plainVoices() const { return plainVoices_; }
    const std::vector<std::unique_ptr<SoundVoice>>& voices3D() const { return voices3D_; }
    SoundVoice* streamVoice() const { return streamVoice_.get(); }
    size_t activeRequestCount() const { return activeRequests_.size(); }
    size_t pendingRequestCount() const { return pendingRequests_.size(); }
    size_t cachedSampleCount() const { return sampleCache_.size(); }
    /// The sound device, or null.
    platform::AudioOutput* output() const { return output_.get(); }

private:
    int measureVoiceCount();
    void openDevice();
    void reclaimStoppedVoices();
    void removeFinishedRequests();
    void restartStreams();
    void retryPending();
    void stopEverything();
    SoundVoice* takeVoiceFrom(std::vector<std::unique_ptr<SoundVoice>>& list, int32_t priority, int32_t limit,
                              float distance);

    SoundHost& host_;
    float distanceOffset_ = 0.0f;
    std::unique_ptr<platform::AudioOutput> output_;
    std::unique_ptr<SoundVoice> streamVoice_;
    int savedPrimaryVolume_ = 1;
    bool updating_ = false;
    std::vector<std::unique_ptr<Sample>> sampleCache_;
    bool devicePresent_ = false;
    int32_t measuredVoices_ = 0;
    bool soundOn_ = false;
    std::vector<std::unique_ptr<SoundRequest>> activeRequests_;
    std::vector<std::unique_ptr<SoundVoice>> plainVoices_;
    std::vector<std::unique_ptr<SoundVoice>> voices3D_;
    std::vector<StreamRequest*> restartRequests_;  // not owned
    std::vector<SoundRequest*> pendingRequests_;   // not owned
};
