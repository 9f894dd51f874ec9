#pragma once
#include <cstdint>

// The program's one random generator: every draw anywhere advances the one sequence, so a stored seed
// reproduces it.

/// Sets the generator's state.
void seedRandom(uint32_t value);
/// Seeds from the millisecond clock; done once at start-up.
void seedRandomFromClock();
/// One step of the generator: 0 to 32767.
int32_t randomStep();
/// 0 to n - 1 from two steps; 0 without drawing when n <= 0.
int32_t randomBelow(int32_t n);
/// 1 to n.
int32_t randomOneTo(int32_t n);
/// 0 <= r < 1 in steps of 1e-7.
float randomUnit();
/// 0 <= r < x in steps of x * 1e-7.
float randomScaled(float x);

// A sequence of its own for what the screen shows at random (a flash's burst and turn, a smoke puff's roll):
// the frames a machine draws never move the game's sequence, so two machines that draw different frames
// still compute the same minutes from the same seed.

/// Sets the drawing sequence's state.
void seedDrawingRandom(uint32_t value);
/// 0 to n - 1 of the drawing sequence; 0 without drawing when n <= 0.
int32_t drawingRandomBelow(int32_t n);
/// 0 <= r < x of the drawing sequence, in steps of x * 1e-7.
float drawingRandomScaled(float x);

/// While a scope lives, the generator's draws above (randomStep to randomScaled) come from its sequence
/// instead of the game's; scopes nest, the innermost taking the draws.
class RandomSequenceScope {
public:
    ~RandomSequenceScope();
    RandomSequenceScope(const RandomSequenceScope&) = delete;
    RandomSequenceScope& operator=(const RandomSequenceScope&) = delete;

protected:
    enum class Kind : uint8_t { kDrawing, kFileNames };
    explicit RandomSequenceScope(Kind kind);

private:
    void* outer_;
};

/// The drawing sequence's scope: the frame holds one, so that the code it runs (a figure's next key frame,
/// say) leaves the game's sequence where it was.
class DrawingRandomScope : public RandomSequenceScope {
public:
    DrawingRandomScope() : RandomSequenceScope(Kind::kDrawing) {}
};

/// The scope of a sequence for the names of temporary files, seeded once a process from the system's
/// entropy: programs running side by side try different names, and a name another program holds already
/// (a fresh draw) never moves the game's sequence.
class FileNameRandomScope : public RandomSequenceScope {
public:
    FileNameRandomScope() : RandomSequenceScope(Kind::kFileNames) {}
};
