/*
 * Shares a small set of voices among numbered sounds by priority, limit and distance. A request
 * asks allocateVoice for a voice: a free one is handed out first, and otherwise takeVoiceFrom
 * ranks the newcomer against the playing sounds and either stops the weakest or refuses the
 * newcomer. Samples are loaded on first use by findSample and stay cached until the manager is
 * destroyed. update reclaims voices, destroys finished requests and then retries queued ones,
 * while wrapLoopingVoices and serviceStreamEvent tend the playing voices between those rounds.
 * init must run first, since sound stays off until it has made a voice.
 */
#include "engine/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Folders.h"
#include "app/toolkit/Random.h"
#include "engine/PlacedSoundRequest.h"
#include "engine/Sample.h"
#include "engine/SoundHost.h"
#include "engine/SoundRequest.h"
#include "engine/StreamRequest.h"
#include "engine/WaveFile.h"
#include "platform/AudioOutput.h"

namespace {

SoundManager* gSoundManager = nullptr;

constexpr int kPlainVoiceCount = 2;
constexpr int kMin3DVoices = 3;
constexpr int kMax3DVoices = 9;
constexpr int32_t kFullSpeed = 2000;
constexpr uint32_t kSpeedTestMs = 100;
constexpr int64_t kSpeedUnit = 13239;
constexpr float kListenerRolloff = 0.4f;

// Higher priority first, then nearer first.
bool ranksBefore(int32_t priorityA, float distanceA, int32_t priorityB, float distanceB) {
    if (priorityA != priorityB) {
        return priorityA > priorityB;
    }
    return distanceA < distanceB;
}

bool requestRanksBefore(const SoundRequest* a, const SoundRequest* b) {
    return ranksBefore(a->priority(), a->distance(), b->priority(), b->distance());
}

// Orders a voice list so that the voice to give up comes last: priorities and their limits first.
void rankVoices(std::vector<std::unique_ptr<SoundVoice>>& voices) {
    for (auto& voice : voices) {
        voice->mustYield = false;
        voice->grouped = false;
        // A voice with no request keeps the rank fields it already has.
        if (const SoundRequest* request = voice->request()) {
            voice->rankPriority = request->priority();
            voice->rankLimit = request->limit();
            voice->rankDistance = request->distance();
        }
    }
    auto byRank = [](const std::unique_ptr<SoundVoice>& a, const std::unique_ptr<SoundVoice>& b) {
        return ranksBefore(a->rankPriority, a->rankDistance, b->rankPriority, b->rankDistance);
    };
    std::stable_sort(voices.begin(), voices.end(), byRank);
    // Counts each priority group from nearest to farthest; a voice whose place in the group
    // exceeds its own limit must yield. With three voices of priority 5 and limit 2, the third
    // finds 2 < 3 and is marked.
    for (size_t i = 0; i < voices.size(); ++i) {
        if (voices[i]->grouped) {
            continue;
        }
        int32_t inGroup = 0;
        for (size_t j = i; j < voices.size(); ++j) {
            if (voices[j]->rankPriority == voices[i]->rankPriority) {
                voices[j]->grouped = true;
                ++inGroup;
                voices[j]->mustYield = voices[j]->rankLimit < inGroup;
            }
        }
    }
    // Voices that must yield go behind the others, even those of lower priority, so a group over
    // its limit loses a voice before a weaker sound does.
    std::stable_sort(voices.begin(), voices.end(),
                     [&](const std::unique_ptr<SoundVoice>& a, const std::unique_ptr<SoundVoice>& b) {
                         if (a->mustYield != b->mustYield) {
                             return !a->mustYield;
                         }
                         return byRank(a, b);
                     });
}

}  // namespace

// For example, 26478 passes in 100 ms give 26478 * 1000 / 13239 = 2000. The first check keeps the
// division defined, and the result is capped at INT32_MAX before it is narrowed.
int32_t soundSpeedFromPasses(int64_t passes, uint32_t elapsedMs) {
    if (elapsedMs == 0 || passes <= 0) {
        return 0;
    }
    // 64-bit all the way: a current processor counts far more passes than 32 bits can scale.
    int64_t speed = (100 * passes / elapsedMs) * 1000 / kSpeedUnit;
    return static_cast<int32_t>(std::min<int64_t>(speed, INT32_MAX));
}

// The parabola gives 9 at speed 2000 (9.45 truncated) and 4 at speed 500 (4.04), while speed 0
// gives 0 and is raised to 3. It turns down past about 2413, so faster processors take the maximum
// directly, which also keeps the cast to int in range.
int soundVoicesForSpeed(int32_t speed) {
    if (speed > kFullSpeed) {
        return kMax3DVoices;
    }
    double s = speed;
    int wanted = static_cast<int>(std::trunc(-1.5502e-6 * s * s + 0.0074821 * s + 0.68269));
    return std::clamp(wanted, kMin3DVoices, kMax3DVoices);
}

SoundManager::SoundManager(SoundHost& host) : host_(host) {}

SoundManager::~SoundManager() {
    if (output_ != nullptr) {
        updating_ = true;
        // Requests go before the voices they may still play on, because a request's destructor
        // stops its voice. The device goes last, since its mixer made the voices' buffers.
        restartRequests_.clear();
        pendingRequests_.clear();
        activeRequests_.clear();
        streamVoice_.reset();
        // The member starts at 1, so a volume is put back only after init has read one that is
        // zero or below.
        if (savedPrimaryVolume_ <= 0) {
            output_->mixer().setMasterVolume(savedPrimaryVolume_);
        }
        plainVoices_.clear();
        voices3D_.clear();
        sampleCache_.clear();
        output_.reset();
    }
    // Withdraws only itself, so another manager published in the meantime stays in place.
    if (gSoundManager == this) {
        setInstance(nullptr);
    }
}

SoundManager* SoundManager::instance() {
    return gSoundManager;
}

void SoundManager::setInstance(SoundManager* manager) {
    gSoundManager = manager;
    PlacedSoundSource::install(manager);
}

std::unique_ptr<PlacedSound> SoundManager::makePlacedSound(int32_t soundNumber, int32_t priority,
                                                           int32_t limit, bool looping) {
    return std::make_unique<PlacedSoundRequest>(soundNumber, priority, limit, looping);
}

int SoundManager::measureVoiceCount() {
    // The draws come from the sequence of its own, not the game's: their number follows the machine's
    // speed, and the game's sequence must not move with it, or two machines compute different minutes.
    float x = drawingRandomScaled(10000.0f);
    int64_t passes = 0;
    const uint32_t start = host_.tickNow();
    uint32_t elapsed = 0;
    do {
        x = x * 14.5384f + drawingRandomScaled(1.0f);
        x = x / 12.277f * drawingRandomScaled(1.0f);
        x = x * 24.5384f + drawingRandomScaled(1.0f);
        x = x / 22.277f * drawingRandomScaled(1.0f);
        x = x * 34.5384f + drawingRandomScaled(1.0f);
        x = x / 32.277f * drawingRandomScaled(1.0f);
        x = x * 44.5384f + drawingRandomScaled(1.0f);
        x = x / 62.277f * drawingRandomScaled(1.0f);
        ++passes;
        // Unsigned subtraction gives the right span even when the tick counter wraps during the
        // test.
        elapsed = host_.tickNow() - start;
    } while (elapsed < kSpeedTestMs);
    volatile float keep = x;  // the work must not be optimised away
    (void)keep;
    return soundVoicesForSpeed(soundSpeedFromPasses(passes, elapsed));
}

void SoundManager::init() {
    // Measured before the device is opened, so the count is known even when the early return below
    // leaves sound off.
    const int wanted3D = measureVoiceCount();
    measuredVoices_ = wanted3D;
    output_ = host_.openAudio();
    if (output_ == nullptr) {
        return;
    }
    platform::AudioMixer& mixer = output_->mixer();
    savedPrimaryVolume_ = mixer.masterVolume();
    mixer.setMasterVolume(0);
    mixer.setRolloffFactor(kListenerRolloff);

    for (int i = 0; i < kPlainVoiceCount; ++i) {
        auto buffer = mixer.createBuffer({kVoiceBufferBytes, 1, false, false});
        // A refused buffer ends the loop, and the manager goes on with the voices made so far.
        if (buffer == nullptr) {
            break;
        }
        plainVoices_.push_back(std::make_unique<SoundVoice>(std::move(buffer), false));
    }
    if (auto buffer = mixer.createBuffer({kStreamBufferBytes, 2, false, true})) {
        streamVoice_ = std::make_unique<SoundVoice>(std::move(buffer), false);
    }
    while (static_cast<int>(voices3D_.size()) < wanted3D) {
        auto buffer = mixer.createBuffer({kVoiceBufferBytes, 1, true, false});
        if (buffer == nullptr) {
            break;
        }
        voices3D_.push_back(std::make_unique<SoundVoice>(std::move(buffer), true));
    }
    // The stream voice does not count here: if it were the only one made, sound would stay off.
    devicePresent_ = !plainVoices_.empty() || !voices3D_.empty();
    soundOn_ = devicePresent_;
}

void SoundManager::playSound(int32_t number, int32_t priority) {
    if (!soundOn_) {
        return;
    }
    auto request = std::make_unique<SampleRequest>(number, priority);
    SoundRequest* started = request.get();
    // A request that gets no voice counts as finished, so the next update destroys it; a plain
    // sound is dropped rather than queued for a retry.
    activeRequests_.push_back(std::move(request));
    started->start();
}

// The caller gets a request object even when sound is off or no voice was found.
std::unique_ptr<StreamRequest> SoundManager::playStream(int32_t number, int32_t priority, bool looping) {
    auto request = std::make_unique<StreamRequest>(number, priority, looping);
    if (soundOn_) {
        request->start();
    } else {
        request->release();
    }
    return request;
}

bool SoundManager::preloadSamples(std::span<const int16_t> numbers, std::span<const uint8_t> loopingKeys) {
    // Only complete pairs are loaded; surplus entries of the longer list are ignored.
    const size_t count = std::min(numbers.size(), loopingKeys.size());
    for (size_t i = 0; i < count; ++i) {
        if (!preloadSample(numbers[i], loopingKeys[i] != 0)) {
            return false;
        }
    }
    return true;
}

bool SoundManager::preloadSample(int32_t number, bool loopingKey) {
    return findSample(number, loopingKey) != nullptr;
}

// While sound is off, even samples already cached are not handed out. The pointer stays good as
// the cache grows, because the vector moves the owning pointers and not the samples. A failed load
// is not remembered, so the next call tries the file again.
const Sample* SoundManager::findSample(int32_t number, bool loopingKey) {
    if (!soundOn_) {
        return nullptr;
    }
    const auto key = static_cast<int16_t>(number);
    for (const auto& sample : sampleCache_) {
        if (sample->number() == key && sample->loopingKey() == loopingKey) {
            return sample.get();
        }
    }
    auto sample = std::make_unique<Sample>();
    if (!sample->load(host_.dataPath(), number, loopingKey)) {
        return nullptr;
    }
    sampleCache_.push_back(std::move(sample));
    return sampleCache_.back().get();
}

std::string SoundManager::soundPath(int32_t number) const {
    return host_.dataPath() + soundFileName(number);
}

void SoundManager::setEnabled(bool on) {
    if (!devicePresent_ || on == soundOn_) {
        return;
    }
    // Cleared before the voices stop, so that allocateVoice refuses any request that tries to
    // start meanwhile.
    soundOn_ = on;
    if (!on) {
        stopEverything();
    }
}

void SoundManager::stopEverything() {
    for (auto* list : {&plainVoices_, &voices3D_}) {
        for (auto& voice : *list) {
            voice->stop();
        }
    }
    if (streamVoice_ != nullptr) {
        streamVoice_->stop();
    }
}

// Switches sound off and on again to silence the voices. The waiting list is emptied after they
// have stopped, so a request queued by the stopping would be forgotten too; finished active
// requests are left for update to remove.
void SoundManager::stopAllSounds() {
    if (!soundOn_) {
        return;
    }
    setEnabled(false);
    pendingRequests_.clear();
    setEnabled(true);
}

void SoundManager::reclaimStoppedVoices() {
    if (output_ == nullptr) {
        return;
    }
    for (auto* list : {&plainVoices_, &voices3D_}) {
        for (auto& voice : *list) {
            voice->reclaimIfFinished();
        }
    }
}

void SoundManager::removeFinishedRequests() {
    updating_ = true;
    // Destroying a request calls forgetRequest, which edits the pending and restart lists but not
    // the list being erased from here.
    std::erase_if(activeRequests_, [](const std::unique_ptr<SoundRequest>& r) { return r->isFinished(); });
    updating_ = false;
}

void SoundManager::restartStreams() {
    std::vector<StreamRequest*> restarting;
    // Swapped out first, so that a stream queued again during its restart lands in the emptied
    // member list and waits for the next update.
    restarting.swap(restartRequests_);
    for (StreamRequest* request : restarting) {
        request->restart();
    }
}

void SoundManager::retryPending() {
    std::stable_sort(pendingRequests_.begin(), pendingRequests_.end(), requestRanksBefore);
    // The loop walks a copy, because a request that starts successfully takes itself out of
    // pendingRequests_.
    const std::vector<SoundRequest*> waiting = pendingRequests_;
    bool skipping = false;
    int32_t skippedPriority = 0;
    for (SoundRequest* request : waiting) {
        // After a failure the rest of that priority, sorted no nearer, is passed over. With
        // priorities 5, 5 and 3 and the first failing, the second is skipped and the 3 is still
        // tried.
        if (skipping && request->priority() == skippedPriority) {
            continue;
        }
        skipping = false;
        request->start();
        if (request->voice() == nullptr) {
            skipping = true;
            skippedPriority = request->priority();
        }
    }
}

void SoundManager::update() {
    if (!soundOn_) {
        return;
    }
    // Reclaiming comes first so that voices which have played out are free for the retries below.
    // Finished requests are destroyed next, which clears them from both queues before those are
    // walked.
    reclaimStoppedVoices();
    removeFinishedRequests();
    if (!restartRequests_.empty()) {
        restartStreams();
    }
    if (!pendingRequests_.empty()) {
        retryPending();
    }
}

void SoundManager::wrapLoopingVoices() {
    if (!soundOn_) {
        return;
    }
    for (auto* list : {&plainVoices_, &voices3D_}) {
        for (auto& voice : *list) {
            voice->wrapLoop();
        }
    }
}

bool SoundManager::serviceStreamEvent() {
    if (!soundOn_ || streamVoice_ == nullptr) {
        return false;
    }
    int event = streamVoice_->takeStreamEvent();
    // A negative event means no half is due; at most one half is refilled per call.
    if (event < 0) {
        return false;
    }
    // Entering the first half (event 0) frees the second for new data, and the other way round.
    streamVoice_->refillStream(event == 1);
    return true;
}

void SoundManager::addPending(SoundRequest* request) {
    // A request that keeps failing may be queued on several rounds, and this check keeps it in the
    // list once.
    if (std::find(pendingRequests_.begin(), pendingRequests_.end(), request) == pendingRequests_.end()) {
        pendingRequests_.push_back(request);
    }
}

void SoundManager::addRestart(StreamRequest* request) {
    if (std::find(restartRequests_.begin(), restartRequests_.end(), request) == restartRequests_.end()) {
        restartRequests_.push_back(request);
    }
}

void SoundManager::forgetPending(SoundRequest* request) {
    std::erase(pendingRequests_, request);
}

// The lists hold bare pointers, so a destroyed request left in one would be used by the next
// update.
void SoundManager::forgetRequest(SoundRequest* request) {
    forgetPending(request);
    std::erase(restartRequests_, request);
}

SoundVoice* SoundManager::allocateVoice(int32_t priority, int32_t limit, float distance, bool want3D,
                                        bool wantStream) {
    if (!soundOn_) {
        return nullptr;
    }
    reclaimStoppedVoices();
    // A plain stream takes the single stream voice from whatever plays there, whatever the
    // priority, limit or distance. A streamed request that wants 3-D goes on to the 3-D list.
    if (wantStream && !want3D) {
        if (streamVoice_ == nullptr) {
            return nullptr;
        }
        streamVoice_->stop();
        return streamVoice_.get();
    }
    auto& list = want3D ? voices3D_ : plainVoices_;
    for (auto& voice : list) {
        if (voice->request() == nullptr) {
            return voice.get();
        }
    }
    return takeVoiceFrom(list, priority, limit, distance);
}

SoundVoice* SoundManager::takeVoiceFrom(std::vector<std::unique_ptr<SoundVoice>>& list, int32_t priority,
                                        int32_t limit, float distance) {
    if (list.empty()) {
        return nullptr;
    }
    // The newcomer joins the ranking as a temporary voice, so that it is judged by the same rules
    // as the playing ones. Suppose voices of priority 5, 5 and 3 play and a farther 5 arrives, all
    // with limit 2: it is third in its group, must yield, and is refused although the 3 is weaker.
    auto probe = std::make_unique<ExtraVoice>(priority, limit, distance);
    const SoundVoice* probeVoice = probe.get();
    list.push_back(std::move(probe));
    rankVoices(list);
    SoundVoice* victim = list.back().get();
    std::erase_if(list, [&](const std::unique_ptr<SoundVoice>& v) { return v.get() == probeVoice; });
    // The sort is stable and the newcomer was added last, so on an exact tie the sound already
    // playing keeps its voice.
    if (victim == probeVoice) {
        return nullptr;
    }
    victim->stop();
    return victim;
}
