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

/// While one lives, the game's draws (randomBelow and the rest) come from the drawing sequence instead: a
/// frame that asks for one (a figure's next pose as its time comes by the clock) leaves the game's sequence
/// where it was. Scopes nest.
class DrawingRandomScope {
public:
    DrawingRandomScope();
    ~DrawingRandomScope();
    DrawingRandomScope(const DrawingRandomScope&) = delete;
    DrawingRandomScope& operator=(const DrawingRandomScope&) = delete;
};
