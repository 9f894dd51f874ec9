/*
 * Keeps three separate linear congruential sequences and a pointer to the one that the general
 * draws advance. Scope objects redirect that pointer while they live and then put the former one
 * back, whereas seeding and the drawing functions go straight to their own sequence.
 */
#include "app/toolkit/Random.h"

#include <random>

#include "app/toolkit/Utilities.h"

namespace {

constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kIncrement = 12345u;
constexpr int32_t kFractionSteps = 10000000;
constexpr double kFractionStep = 1e-7;

/// One linear congruential sequence.
struct Sequence {
    uint32_t state = 1;

    int32_t step() {
        state = state * kMultiplier + kIncrement;
        // The low 16 bits are dropped because, with a modulus of 2^32, the lowest bits repeat
        // after very short periods.
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }
    int32_t below(int32_t n) {
        if (n <= 0) {
            return 0;
        }
        const auto high = static_cast<uint32_t>(step());
        const auto low = static_cast<uint32_t>(step());
        // From state 1 the steps give 16838 and 5758, so below(100) is 1103500926 % 100 = 26.
        return static_cast<int32_t>(((high << 16) + low) % static_cast<uint32_t>(n));
    }
    float scaled(float x) { return static_cast<float>(below(kFractionSteps) * kFractionStep * double{x}); }
};

Sequence game;
Sequence drawing;
Sequence fileNames;
Sequence* active = &game;  // the game's, or the sequence of the innermost scope that lives

/// The sequence the generator's draws take now.
Sequence& current() {
    return *active;
}

}  // namespace

void seedRandom(uint32_t value) {
    game.state = value;
}

void seedRandomFromClock() {
    seedRandom(tickNow());
}

int32_t randomStep() {
    return current().step();
}

int32_t randomBelow(int32_t n) {
    return current().below(n);
}

int32_t randomOneTo(int32_t n) {
    // An n of 0 or less gives 1.
    return randomBelow(n) + 1;
}

float randomUnit() {
    return static_cast<float>(randomBelow(kFractionSteps) * kFractionStep);
}

float randomScaled(float x) {
    return current().scaled(x);
}

void seedDrawingRandom(uint32_t value) {
    drawing.state = value;
}

int32_t drawingRandomBelow(int32_t n) {
    return drawing.below(n);
}

float drawingRandomScaled(float x) {
    return drawing.scaled(x);
}

RandomSequenceScope::RandomSequenceScope(Kind kind) : outer_(active) {
    if (kind == Kind::kDrawing) {
        active = &drawing;
        return;
    }
    // Seeded on first use only; later scopes carry the sequence on instead of restarting it.
    static const bool seeded = [] {
        fileNames.state = std::random_device{}();
        return true;
    }();
    (void)seeded;
    active = &fileNames;
}

RandomSequenceScope::~RandomSequenceScope() {
    // Scopes must end in reverse order of creation, or draws go to the wrong sequence afterwards.
    active = static_cast<Sequence*>(outer_);
}
