/*
 * Sends byte sequences through splayCompress() and back through splayExpand(), all in memory, and
 * compares the results. The helpers check that each call succeeds and hand back the bytes; the
 * tests build on them for round trips, code size and code that was cut short. Where a call has to
 * fail, a test uses the reader and writer directly, because the helpers expect success.
 */
#include "app/SplayCompression.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/ByteChannel.h"
#include "app/Random.h"

namespace {

std::vector<uint8_t> compress(const std::vector<uint8_t>& plain, bool header) {
    MemoryReader in(plain.data(), plain.size());
    MemoryWriter out;
    EXPECT_TRUE(splayCompress(in, out, header));
    return out.bytes();
}

std::vector<uint8_t> expand(const std::vector<uint8_t>& code, bool header,
                            SplayExpandReport* report = nullptr) {
    MemoryReader in(code.data(), code.size());
    MemoryWriter out;
    EXPECT_TRUE(splayExpand(in, out, header, report));
    return out.bytes();
}

// About two bytes in three fall in 0 to 3 and the rest spread over all values, so codes of unequal
// length pay off. Seeding on entry makes the same n and seed give the same bytes.
std::vector<uint8_t> skewedBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    seedRandom(seed);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(randomBelow(3) == 0 ? randomBelow(256) : randomBelow(4));
    }
    return bytes;
}

}  // namespace

TEST(SplayCompression, SingleZeroByteUsesTheInitialTree) {
    const std::vector<uint8_t> code = compress({0}, false);
    ASSERT_GE(code.size(), 2u);
    EXPECT_EQ(code[0], 0x01);  // leaf 257: seven left steps and one right
    SplayExpandReport report;
    EXPECT_EQ(expand(code, false, &report), std::vector<uint8_t>{0});
    EXPECT_TRUE(report.endMarkFound);
    EXPECT_TRUE(report.tailBitsZero);
    EXPECT_EQ(report.codedBytesUsed, code.size());
}

TEST(SplayCompression, EmptyStaysEmpty) {
    for (bool header : {false, true}) {
        // Empty input yields no code at all, not even an end mark.
        EXPECT_TRUE(compress({}, header).empty());
        EXPECT_TRUE(expand({}, header).empty());
    }
}

TEST(SplayCompression, AnyContentComesBack) {
    for (bool header : {false, true}) {
        for (size_t n :
             {size_t{1}, size_t{2}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{3000}, size_t{70000}}) {
            const std::vector<uint8_t> plain = skewedBytes(n, static_cast<uint32_t>(n));
            const std::vector<uint8_t> code = compress(plain, header);
            EXPECT_EQ(expand(code, header), plain) << n << (header ? " with header" : "");
            if (header) {
                // Content shorter than the plain header is copied whole, so only min(n,
                // kPlainHeaderSize) bytes can be compared.
                const size_t plainPart = std::min(n, kPlainHeaderSize);
                EXPECT_TRUE(
                    std::equal(plain.begin(), plain.begin() + static_cast<long>(plainPart), code.begin()));
            }
        }
    }
    std::vector<uint8_t> everyValue(256 * 40);
    for (size_t i = 0; i < everyValue.size(); ++i) {
        // 7 is odd, so i * 7 modulo 256 passes through all 256 values before repeating: each
        // occurs 40 times.
        everyValue[i] = static_cast<uint8_t>(i * 7);
    }
    EXPECT_EQ(expand(compress(everyValue, false), false), everyValue);
}

TEST(SplayCompression, LongRunsShrinkToOneBitPerByte) {
    // The splayed leaf ends as a child of the root: one bit a byte is the least a prefix code can spend.
    const std::vector<uint8_t> run(100000, 'x');
    const std::vector<uint8_t> code = compress(run, false);
    // 100000 bits are 12500 bytes; the 16 spare bytes pay for the longer first codes and the end
    // mark.
    EXPECT_LT(code.size(), run.size() / 8 + 16);
    EXPECT_EQ(expand(code, false), run);
}

TEST(SplayCompression, CodeCutShortEndsEarly) {
    const std::vector<uint8_t> plain = skewedBytes(5000, 1);
    std::vector<uint8_t> code = compress(plain, false);
    // The end mark goes with the second half. Expansion still returns true, so only the report
    // tells that the code was incomplete.
    code.resize(code.size() / 2);
    SplayExpandReport report;
    const std::vector<uint8_t> partial = expand(code, false, &report);
    EXPECT_FALSE(report.endMarkFound);
    ASSERT_LT(partial.size(), plain.size());
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), plain.begin()));
}

TEST(SplayCompression, OutputRefusalIsReported) {
    const std::vector<uint8_t> plain = skewedBytes(40000, 2);
    const std::vector<uint8_t> code = compress(plain, false);
    MemoryReader in(code.data(), code.size());
    MemoryWriter small(1000);
    EXPECT_FALSE(splayExpand(in, small, false));
    MemoryReader plainIn(plain.data(), plain.size());
    // At one bit a byte or more, 40000 bytes need at least 5000 bytes of code, far over this
    // limit.
    MemoryWriter smallCode(100);
    EXPECT_FALSE(splayCompress(plainIn, smallCode, false));
}
