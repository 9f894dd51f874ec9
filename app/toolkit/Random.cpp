#include "app/toolkit/Random.h"

#include "app/toolkit/Utilities.h"

namespace {

constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kIncrement = 12345u;
constexpr int32_t kFractionSteps = 10000000;
constexpr double kFractionStep = 1e-7;

uint32_t seed = 1;

}  // namespace

void seedRandom(uint32_t value) {
    seed = value;
}

void seedRandomFromClock() {
    seedRandom(tickNow());
}

int32_t randomStep() {
    seed = seed * kMultiplier + kIncrement;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

int32_t randomBelow(int32_t n) {
    if (n <= 0) {
        return 0;
    }
    const auto high = static_cast<uint32_t>(randomStep());
    const auto low = static_cast<uint32_t>(randomStep());
    return static_cast<int32_t>(((high << 16) + low) % static_cast<uint32_t>(n));
}

int32_t randomOneTo(int32_t n) {
    return randomBelow(n) + 1;
}

float randomUnit() {
    return static_cast<float>(randomBelow(kFractionSteps) * kFractionStep);
}

float randomScaled(float x) {
    return static_cast<float>(randomBelow(kFractionSteps) * kFractionStep * double{x});
}
