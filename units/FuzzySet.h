#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "app/toolkit/Streamable.h"

/// A rule of fuzzy inference: a byte matrix whose rows are indexed by the key of the set that infers and
/// whose columns by the key of the other set; the cell is the output key. The matrix is not owned.
class FuzzyRule {
public:
    template <size_t Rows, size_t Columns>
    constexpr FuzzyRule(const int8_t (&matrix)[Rows][Columns])  // NOLINT: rules convert from their tables
        : cells_(&matrix[0][0]), rows_(static_cast<int32_t>(Rows)), columns_(static_cast<int32_t>(Columns)) {}

    /// The output key for a term of the other set and a term of this set; -1 for a key outside the matrix.
    int8_t operator()(int8_t otherKey, int8_t ownKey) const {
        if (static_cast<uint32_t>(ownKey) >= static_cast<uint32_t>(rows_) ||
            static_cast<uint32_t>(otherKey) >= static_cast<uint32_t>(columns_)) {
            return -1;
        }
        return cells_[ownKey * columns_ + otherKey];
    }

private:
    const int8_t* cells_;
    int32_t rows_;
    int32_t columns_;
};

/// A small fuzzy set of at most `kCapacity` terms, each a key that names a linguistic term and a weight.
/// Sets are temporaries on the stack of one reasoning routine: filled by trapezoid membership or by
/// weights, combined pairwise through a rule (products summed per output key), and read back as a
/// weighted mean.
class FuzzySet : public Streamable {
public:
    static constexpr int32_t kCapacity = 11;
    /// Corners of open-ended terms: a left shoulder is (kOpenLow, kOpenLowShoulder, c, d), a right one
    /// (a, b, kOpenHighShoulder, kOpenHigh).
    static constexpr float kOpenLow = -3.4e38f;
    static constexpr float kOpenLowShoulder = -3.366e38f;
    static constexpr float kOpenHighShoulder = 3.366e38f;
    static constexpr float kOpenHigh = 3.4e38f;

    FuzzySet() = default;

    /// Appends (key, membership of x in the trapezoid a <= b <= c <= d) when x lies strictly between a and
    /// d and the set is not full. An existing term of the key is not looked for.
    void addTrapezoid(int8_t key, float x, float a, float b, float c, float d);
    /// Sets the weight of the key's first term, or adds to it; appends a key not yet held while there is
    /// room, else drops it.
    void setWeight(int8_t key, float weight, bool accumulate);
    /// The sum of the weights; 0 for an empty set.
    float totalWeight() const;
    /// Replaces `out` by the inference of this set and `other`: for every pair of positive terms the
    /// product goes to the key `rule` gives. `out` may be this set or `other`.
    void infer(const FuzzyRule& rule, const FuzzySet& other, FuzzySet& out) const;
    /// The weighted mean of values[key] over the terms; 0 for a set without weight. The table must hold
    /// an entry for every key held.
    float defuzzify(const float* values) const;
    /// The weighted mean of the keys; 0 for a set without weight.
    float meanKey() const;

    int32_t count() const { return count_; }
    /// The key of term i. @pre 0 <= i < count()
    int8_t keyAt(int32_t i) const {
        assert(i >= 0 && i < count_);
        return keys_[static_cast<size_t>(i)];
    }
    /// The weight of term i. @pre 0 <= i < count()
    float weightAt(int32_t i) const {
        assert(i >= 0 && i < count_);
        return weights_[static_cast<size_t>(i)];
    }
    /// The summed weight of every term of the key; 0 when it is not held.
    float weightOf(int8_t key) const;

private:
    /// The weighted mean of values[key] over the terms, or of the keys with no table.
    float weightedMean(const float* values) const;

    int8_t count_ = 0;
    std::array<int8_t, kCapacity> keys_{};
    std::array<float, kCapacity> weights_{};
};
