// Fuzzy sets: trapezoid membership, weights, product-sum inference and the weighted means.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "units/FuzzySet.h"

namespace {

// Fixes the arithmetic of a FuzzySet, a bounded list of key and weight terms, by comparing it with
// results worked out by hand. Terms enter through addTrapezoid, which grades a crisp x, or through
// setWeight, which takes the weight directly. infer then combines two such sets through a rule
// table into a third, and meanKey or defuzzify turns a set back into one number. The order of
// terms is part of what is checked, so several tests read by index with keyAt and weightAt as well
// as by key with weightOf.
constexpr float kLow = FuzzySet::kOpenLow;
constexpr float kLowShoulder = FuzzySet::kOpenLowShoulder;
constexpr float kHighShoulder = FuzzySet::kOpenHighShoulder;
constexpr float kHigh = FuzzySet::kOpenHigh;

TEST(FuzzySet, TrapezoidMembership) {
    struct Case {
        const char* what;
        float x, a, b, c, d;
        int32_t terms;  // 0 or 1
        float weight;
    };
    // A NaN compares false with everything, so a range check that only rejects x <= a or x >= d
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rising edge is (x - a) / (b - a), here 2.5 / 10 = 0.25, and the falling edge (d - x) /
    // (d - c), as in (5 - 2) / 5 = 0.6. Both feet are exclusive and the plateau includes b and c.
    // With a == b or c == d an edge has no width, and x just inside it must get full weight.
    const Case cases[] = {
        {"x at a adds nothing", 0.0f, 0.0f, 10.0f, 20.0f, 30.0f, 0, 0.0f},
        {"x at d adds nothing", 30.0f, 0.0f, 10.0f, 20.0f, 30.0f, 0, 0.0f},
        {"x below a", -1.0f, 0.0f, 10.0f, 20.0f, 30.0f, 0, 0.0f},
        {"x above d", 31.0f, 0.0f, 10.0f, 20.0f, 30.0f, 0, 0.0f},
        {"not a number", nan, kLow, kLowShoulder, kHighShoulder, kHigh, 0, 0.0f},
        {"x at b is full", 10.0f, 0.0f, 10.0f, 20.0f, 30.0f, 1, 1.0f},
        {"x at c is full", 20.0f, 0.0f, 10.0f, 20.0f, 30.0f, 1, 1.0f},
        {"rising edge", 2.5f, 0.0f, 10.0f, 20.0f, 30.0f, 1, 0.25f},
        {"plateau", 15.0f, 0.0f, 10.0f, 20.0f, 30.0f, 1, 1.0f},
        {"falling edge", 27.5f, 0.0f, 10.0f, 20.0f, 30.0f, 1, 0.25f},
        {"left shoulder at 0", 0.0f, kLow, kLowShoulder, 0.0f, 5.0f, 1, 1.0f},
        {"left shoulder at 2", 2.0f, kLow, kLowShoulder, 0.0f, 5.0f, 1, 0.6f},
        {"left shoulder at its end", 5.0f, kLow, kLowShoulder, 0.0f, 5.0f, 0, 0.0f},
        {"left shoulder far out", -1e30f, kLow, kLowShoulder, 0.0f, 5.0f, 1, 1.0f},
        {"right shoulder far out", 1e30f, 0.0f, 5.0f, kHighShoulder, kHigh, 1, 1.0f},
        {"triangle rising", 7.5f, 0.0f, 15.0f, 15.0f, 35.0f, 1, 0.5f},
        {"triangle falling", 25.0f, 0.0f, 15.0f, 15.0f, 35.0f, 1, 0.5f},
        {"triangle apex", 15.0f, 0.0f, 15.0f, 15.0f, 35.0f, 1, 1.0f},
        {"vertical left edge", 0.5f, 0.0f, 0.0f, 1.0f, 2.0f, 1, 1.0f},
        {"vertical right edge", 1.5f, 0.0f, 1.0f, 2.0f, 2.0f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        FuzzySet set;
        set.addTrapezoid(4, c.x, c.a, c.b, c.c, c.d);
        // Stops the test on a wrong count, because the checks below read term 0, which must exist.
        ASSERT_EQ(set.count(), c.terms) << c.what;
        if (c.terms == 1) {
            EXPECT_EQ(set.keyAt(0), 4) << c.what;
            EXPECT_FLOAT_EQ(set.weightAt(0), c.weight) << c.what;
            EXPECT_TRUE(set.weightAt(0) > 0.0f && set.weightAt(0) <= 1.0f) << c.what;
        }
    }
}

TEST(FuzzySet, TrapezoidsKeepDuplicateKeysAndSetWeightChangesOnlyTheFirst) {
    FuzzySet set;
    set.addTrapezoid(2, 5.0f, 0.0f, 10.0f, 10.0f, 20.0f);  // 0.5
    set.addTrapezoid(2, 5.0f, 0.0f, 5.0f, 5.0f, 20.0f);    // 1.0
    ASSERT_EQ(set.count(), 2);
    // Replaces the first term with key 2; the call after it, with true, adds instead, giving 0.25
    // + 0.5 = 0.75.
    set.setWeight(2, 0.25f, false);
    EXPECT_FLOAT_EQ(set.weightAt(0), 0.25f);
    EXPECT_FLOAT_EQ(set.weightAt(1), 1.0f);
    set.setWeight(2, 0.5f, true);
    EXPECT_FLOAT_EQ(set.weightAt(0), 0.75f);
    EXPECT_EQ(set.count(), 2);
    // weightOf sums over duplicates: 0.75 + 1.0.
    EXPECT_FLOAT_EQ(set.weightOf(2), 1.75f);
}

TEST(FuzzySet, AFullSetTakesNoNewTermButStillAccumulates) {
    FuzzySet byTrapezoid;
    // Twelve keys are one more than the set holds. x lies on the apex, so each accepted term
    // weighs 1, and key 11 is the one turned away.
    for (int8_t k = 0; k < 12; ++k) {
        byTrapezoid.addTrapezoid(k, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f);
    }
    EXPECT_EQ(byTrapezoid.count(), FuzzySet::kCapacity);
    EXPECT_EQ(byTrapezoid.keyAt(10), 10);

    FuzzySet byWeight;
    for (int8_t k = 0; k < 12; ++k) {
        byWeight.setWeight(k, 1.0f, false);
    }
    ASSERT_EQ(byWeight.count(), FuzzySet::kCapacity);
    EXPECT_FLOAT_EQ(byWeight.weightOf(11), 0.0f);
    EXPECT_FLOAT_EQ(byWeight.totalWeight(), 11.0f);
    // Keys 3 and 10 are already present, so a full set must still find and change them, its last
    // slot included.
    byWeight.setWeight(3, 0.5f, true);
    EXPECT_FLOAT_EQ(byWeight.weightOf(3), 1.5f);
    byWeight.setWeight(10, 0.25f, false);
    EXPECT_FLOAT_EQ(byWeight.weightOf(10), 0.25f);
}

TEST(FuzzySet, MeansOfKeysAndValues) {
    struct Case {
        float w3, w5;
        float meanKey;
    };
    // The weighted mean of the keys: 3 * 0.25 + 5 * 0.75 = 4.5. In the last row key 5 weighs
    // nothing and must not pull the mean away from 3.
    const Case cases[] = {{0.5f, 0.5f, 4.0f}, {0.25f, 0.75f, 4.5f}, {1.0f, 0.0f, 3.0f}};
    for (const Case& c : cases) {
        FuzzySet set;
        set.setWeight(3, c.w3, false);
        set.setWeight(5, c.w5, false);
        EXPECT_FLOAT_EQ(set.meanKey(), c.meanKey) << c.w3;
    }
    // Indexed by key, so only values[3] and values[5] count: 0.25 * 10 + 0.75 * 30 = 25.
    const float values[] = {0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 30.0f};
    FuzzySet set;
    set.setWeight(3, 0.25f, false);
    set.setWeight(5, 0.75f, false);
    EXPECT_FLOAT_EQ(set.defuzzify(values), 25.0f);
    // Weights above 1 (from inference) are means all the same.
    set.setWeight(5, 2.25f, false);
    // (0.25 * 10 + 2.25 * 30) / 2.5 = 28; without the division by the total weight it would be 70.
    EXPECT_FLOAT_EQ(set.defuzzify(values), 28.0f);
}

TEST(FuzzySet, ASetWithoutWeightHasMeansOfZero) {
    // All values are 7, so a result of 0 can only come from the handling of a zero total, not from
    // the table.
    const float values[] = {7.0f, 7.0f, 7.0f};
    FuzzySet empty;
    EXPECT_EQ(empty.totalWeight(), 0.0f);
    EXPECT_EQ(empty.meanKey(), 0.0f);
    EXPECT_EQ(empty.defuzzify(values), 0.0f);

    FuzzySet zero;
    zero.setWeight(2, 0.0f, false);
    EXPECT_EQ(zero.totalWeight(), 0.0f);
    EXPECT_FALSE(std::isnan(zero.meanKey()));
    EXPECT_EQ(zero.meanKey(), 0.0f);
    EXPECT_EQ(zero.defuzzify(values), 0.0f);
}

// Rows by the key of the set that infers, columns by the other set's key.
const int8_t kOrderRule[2][2] = {{2, 0}, {1, 2}};

TEST(FuzzySet, InferenceSumsProductsInTheOtherSetsOrder) {
    FuzzySet a;
    a.setWeight(0, 0.5f, false);
    a.setWeight(1, 0.5f, false);
    FuzzySet b;
    b.setWeight(0, 1.0f, false);
    b.setWeight(1, 0.5f, false);
    FuzzySet out;
    out.setWeight(7, 9.0f, false);  // replaced, not added to
    a.infer(kOrderRule, b, out);
    // The other set's terms are the outer loop: (b0, a0) -> 2, (b0, a1) -> 1, (b1, a0) -> 0, (b1, a1) -> 2.
    ASSERT_EQ(out.count(), 3);
    EXPECT_EQ(out.keyAt(0), 2);
    EXPECT_EQ(out.keyAt(1), 1);
    EXPECT_EQ(out.keyAt(2), 0);
    // Key 2 is reached twice, by 1.0 * 0.5 and by 0.5 * 0.5, and keeps the place of its first
    // product.
    EXPECT_FLOAT_EQ(out.weightAt(0), 0.5f + 0.25f);
    EXPECT_FLOAT_EQ(out.weightAt(1), 0.5f);
    EXPECT_FLOAT_EQ(out.weightAt(2), 0.25f);
    EXPECT_FLOAT_EQ(out.weightOf(7), 0.0f);
}

TEST(FuzzySet, InferenceIntoEitherOperandEqualsAFreshResult) {
    const int8_t rule[3][3] = {{0, 1, 2}, {1, 2, 2}, {2, 2, 1}};
    FuzzySet a;
    // At x = 4 both trapezoids give 0.5, so a totals 0.5 + 0.5 + 0.3 = 1.3.
    a.addTrapezoid(0, 4.0f, kLow, kLowShoulder, 3.0f, 5.0f);
    a.addTrapezoid(1, 4.0f, 3.0f, 5.0f, 5.0f, 8.0f);
    a.setWeight(2, 0.3f, false);
    FuzzySet b;
    b.setWeight(1, 0.6f, false);
    b.setWeight(2, 0.4f, false);
    b.setWeight(0, 0.2f, false);

    FuzzySet fresh;
    a.infer(rule, b, fresh);
    // Works on copies, so a and b stay intact as operands and for the total at the end.
    FuzzySet intoSelf = a;
    intoSelf.infer(rule, b, intoSelf);
    FuzzySet intoOther = b;
    a.infer(rule, intoOther, intoOther);
    for (const FuzzySet* s : {&intoSelf, &intoOther}) {
        ASSERT_EQ(s->count(), fresh.count());
        for (int32_t i = 0; i < fresh.count(); ++i) {
            EXPECT_EQ(s->keyAt(i), fresh.keyAt(i));
            // Compared exactly, not within a tolerance: the same products added in the same order
            // must give the same bits.
            EXPECT_EQ(s->weightAt(i), fresh.weightAt(i));
        }
    }
    // The rule only decides which key a product goes to, so the total is kept: 1.3 * 1.2 = 1.56.
    EXPECT_FLOAT_EQ(fresh.totalWeight(), a.totalWeight() * b.totalWeight());
}

TEST(FuzzySet, LargeKeysAccumulateLikeSmallOnes) {
    // Key 40 lies far above the capacity, so a key cannot be used as an index into the terms.
    const int8_t rule[2][2] = {{40, 40}, {3, 40}};
    FuzzySet a;
    a.setWeight(0, 0.5f, false);
    a.setWeight(1, 0.25f, false);
    FuzzySet b;
    b.setWeight(0, 1.0f, false);
    b.setWeight(1, 1.0f, false);
    FuzzySet out;
    a.infer(rule, b, out);
    ASSERT_EQ(out.count(), 2);
    EXPECT_EQ(out.keyAt(0), 40);
    EXPECT_EQ(out.keyAt(1), 3);
    EXPECT_FLOAT_EQ(out.weightOf(40), 0.5f + 0.5f + 0.25f);
    EXPECT_FLOAT_EQ(out.weightOf(3), 0.25f);
}

TEST(FuzzySet, OnlyPositiveTermsTakePart) {
    const int8_t rule[2][2] = {{0, 1}, {1, 1}};
    FuzzySet zeroOnly;
    zeroOnly.setWeight(1, 0.0f, false);
    FuzzySet b;
    b.setWeight(0, 1.0f, false);
    FuzzySet out;
    zeroOnly.infer(rule, b, out);
    EXPECT_EQ(out.count(), 0);
    // The same with the operands swapped: a weightless set on either side gives an empty result.
    b.infer(rule, zeroOnly, out);
    EXPECT_EQ(out.count(), 0);

    // A negative weight takes no part either; a product too small for a float is dropped.
    FuzzySet mixed;
    mixed.setWeight(0, -1.0f, false);
    mixed.setWeight(1, 1e-30f, false);
    FuzzySet tiny;
    tiny.setWeight(0, 1e-30f, false);
    // 1e-30 * 1e-30 is 1e-60, which underflows to 0 in a float, and a term of weight 0 must not be
    // stored.
    mixed.infer(rule, tiny, out);
    EXPECT_EQ(out.count(), 0);
}

}  // namespace
