#include "units/FuzzySet.h"

#include <cassert>

void FuzzySet::addTrapezoid(int8_t key, float x, float a, float b, float c, float d) {
    if (count_ >= kCapacity) {
        return;
    }
    // Strict on both ends: no term at a or d, none for a value that is not a number, and no edge of zero
    // width is ever divided by.
    if (!(a < x && x < d)) {
        return;
    }
    double membership = 1.0;
    if (x <= b) {
        membership = (static_cast<double>(x) - a) / (static_cast<double>(b) - a);
    } else if (x >= c) {
        membership = 1.0 - (static_cast<double>(x) - c) / (static_cast<double>(d) - c);
    }
    keys_[static_cast<size_t>(count_)] = key;
    weights_[static_cast<size_t>(count_)] = static_cast<float>(membership);
    ++count_;
}

void FuzzySet::setWeight(int8_t key, float weight, bool accumulate) {
    for (int32_t i = 0; i < count_; ++i) {
        if (keys_[static_cast<size_t>(i)] == key) {
            float& held = weights_[static_cast<size_t>(i)];
            held = accumulate ? weight + held : weight;
            return;
        }
    }
    if (count_ < kCapacity) {
        keys_[static_cast<size_t>(count_)] = key;
        weights_[static_cast<size_t>(count_)] = weight;
        ++count_;
    }
}

float FuzzySet::totalWeight() const {
    float total = 0.0f;
    for (int32_t i = 0; i < count_; ++i) {
        total += weights_[static_cast<size_t>(i)];
    }
    return total;
}

float FuzzySet::weightOf(int8_t key) const {
    float total = 0.0f;
    for (int32_t i = 0; i < count_; ++i) {
        if (keys_[static_cast<size_t>(i)] == key) {
            total += weights_[static_cast<size_t>(i)];
        }
    }
    return total;
}

void FuzzySet::infer(const FuzzyRule& rule, const FuzzySet& other, FuzzySet& out) const {
    // Built apart and copied at the end, so that out may be either operand. The slot of each small key
    // produced so far is looked up directly, of a larger one searched.
    constexpr int32_t kDirectKeys = 16;
    std::array<int8_t, kDirectKeys> slotOf;
    slotOf.fill(-1);
    std::array<int8_t, kCapacity> keys;
    std::array<float, kCapacity> weights;
    int32_t count = 0;
    for (int32_t j = 0; j < other.count_; ++j) {
        const float v = other.weights_[static_cast<size_t>(j)];
        if (!(v > 0.0f)) {
            continue;
        }
        const int8_t otherKey = other.keys_[static_cast<size_t>(j)];
        for (int32_t i = 0; i < count_; ++i) {
            // With v above 0 the product is above 0 exactly when the term's own weight is.
            const float product = weights_[static_cast<size_t>(i)] * v;
            if (!(product > 0.0f)) {
                continue;
            }
            const int8_t key = rule(otherKey, keys_[static_cast<size_t>(i)]);
            assert(key >= 0 && "a rule matrix must cover every key its sets hold");
            if (key < 0) {
                continue;
            }
            int32_t slot = -1;
            if (key < kDirectKeys) {
                slot = slotOf[static_cast<size_t>(key)];
            } else {
                for (int32_t k = 0; k < count && slot < 0; ++k) {
                    slot = keys[static_cast<size_t>(k)] == key ? k : -1;
                }
            }
            if (slot >= 0) {
                weights[static_cast<size_t>(slot)] = product + weights[static_cast<size_t>(slot)];
            } else if (count < kCapacity) {
                if (key < kDirectKeys) {
                    slotOf[static_cast<size_t>(key)] = static_cast<int8_t>(count);
                }
                keys[static_cast<size_t>(count)] = key;
                weights[static_cast<size_t>(count)] = product;
                ++count;
            }
        }
    }
    out.count_ = static_cast<int8_t>(count);
    for (int32_t k = 0; k < count; ++k) {
        out.keys_[static_cast<size_t>(k)] = keys[static_cast<size_t>(k)];
        out.weights_[static_cast<size_t>(k)] = weights[static_cast<size_t>(k)];
    }
}

float FuzzySet::weightedMean(const float* values) const {
    float sum = 0.0f;
    for (int32_t i = 0; i < count_; ++i) {
        const int8_t key = keys_[static_cast<size_t>(i)];
        const double value = values != nullptr ? static_cast<double>(values[key]) : static_cast<double>(key);
        sum = static_cast<float>(sum + static_cast<double>(weights_[static_cast<size_t>(i)]) * value);
    }
    const float total = totalWeight();
    // An empty set, or one without weight, has no mean: it answers 0 rather than 0 / 0.
    if (total == 0.0f) {
        return 0.0f;
    }
    return sum / total;
}

float FuzzySet::defuzzify(const float* values) const {
    return weightedMean(values);
}

float FuzzySet::meanKey() const {
    return weightedMean(nullptr);
}
