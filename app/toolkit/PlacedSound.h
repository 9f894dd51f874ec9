#pragma once
#include <cstdint>
#include <memory>

/// One sound played at a point of the listener's eye space: in the game a request to the engine's sound
/// manager, which gives it a voice when it can. Destroying it stops it and takes it out of the manager.
class PlacedSound {
public:
    virtual ~PlacedSound() = default;
    /// Tries to get a 3-D voice and play at the point, at full level within `minDistance`.
    virtual void play(float x, float y, float z, float minDistance) = 0;
    /// Moves the sound to a point `distance` from the listener (what voices are ranked by).
    virtual void moveTo(float x, float y, float z, float distance) = 0;
    /// Silences it and gives its voice back.
    virtual void stop() = 0;
    /// Whether it holds a voice now.
    virtual bool hasVoice() const = 0;
};

/// Where placed sounds come from: the engine's sound manager installs itself while it is the current one,
/// so the map plays its sounds without knowing the engine; while none is installed it plays none.
class PlacedSoundSource {
public:
    virtual ~PlacedSoundSource() = default;

    /// The installed source, null while there is none.
    static PlacedSoundSource* current();
    /// Installs (or, with null, withdraws) the current source; not owned.
    static void install(PlacedSoundSource* source);

    /// A new sound of `soundNumber` with its voice priority and limit; a looping one that loses its voice
    /// waits to play again.
    virtual std::unique_ptr<PlacedSound> makePlacedSound(int32_t soundNumber, int32_t priority, int32_t limit,
                                                         bool looping) = 0;
};
