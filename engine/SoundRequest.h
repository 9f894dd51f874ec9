#pragma once
#include <cstdint>
#include "app/toolkit/Streamable.h"

class Sample;
class SoundVoice;

/// Voice limit that never makes a request yield.
inline constexpr int32_t kNoVoiceLimit = 999;

/// A wish to hear one numbered sound with a priority; the sound manager gives it a voice when it can.
class SoundRequest : public Streamable {
public:
    SoundRequest(int32_t soundNumber, int32_t priority, int32_t limit, bool streamed);
    /// Stops the sound and takes the request out of the manager's lists.
    ~SoundRequest() override;
    SoundRequest(const SoundRequest&) = delete;
    SoundRequest& operator=(const SoundRequest&) = delete;

    /// Tries to get a voice and play; the base does nothing.
    virtual void start() {}
    /// Silences the request and gives its voice back.
    virtual void stop();
    /// Whether the request is done and may be destroyed by its owner.
    virtual bool isFinished() const { return voice_ == nullptr; }
    /// Called when its voice has played out or been taken; true when the voice is free again.
    virtual bool release();
    /// The manager owns and destroys managed requests.
    virtual bool isManaged() const { return false; }
    virtual bool isLooping() const { return false; }
    /// How far away the sound is, for ranking voices.
    virtual float distance() const { return 0.0f; }

    /// The start of sample requests: a voice, then the sample, played on it; false without sound.
    bool startOnVoice(bool loopingKey, bool want3D);

    int32_t soundNumber() const { return soundNumber_; }
    int32_t priority() const { return priority_; }
    /// How many voices requests of this priority may hold when voices are short.
    int32_t limit() const { return limit_; }
    bool streamed() const { return streamed_; }
    /// The voice it plays on (not owned), or null.
    SoundVoice* voice() const { return voice_; }
    /// Its loaded sample (owned by the manager's cache), or null.
    const Sample* sample() const { return sample_; }

protected:
    void setPriority(int32_t priority) { priority_ = priority; }
    void setLimit(int32_t limit) { limit_ = limit; }
    void setVoice(SoundVoice* voice) { voice_ = voice; }
    /// Forgets voice and sample without touching the voice.
    void forgetVoice();

private:
    int32_t soundNumber_;
    int32_t priority_;
    int32_t limit_;
    SoundVoice* voice_ = nullptr;
    const Sample* sample_ = nullptr;
    bool streamed_;
};

/// A plain sound started by the manager itself (clicks, cues); the manager owns it.
class SampleRequest : public SoundRequest {
public:
    SampleRequest(int32_t soundNumber, int32_t priority);
    void start() override;
    bool isManaged() const override { return true; }
};
