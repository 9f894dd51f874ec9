#pragma once
#include "engine/SoundRequest.h"

/// A long sound read from its file while it plays on the streaming voice; its creator owns it.
class StreamRequest : public SoundRequest {
public:
    StreamRequest(int32_t soundNumber, int32_t priority, bool looping);
    ~StreamRequest() override;

    void start() override;
    void stop() override;
    bool isFinished() const override { return !looping_ && voice() == nullptr; }
    bool release() override;
    bool isLooping() const override { return looping_; }
    /// Starts the stream again from its beginning after it was taken from its voice.
    void restart();

private:
    bool looping_;
};
