/*
 * Tests the splay-tree compressor by round trips and by holding it to a slow reference coder. The
 * reference and the fast coder must agree bit for bit when compressing, and on output and report
 * when expanding, even for noise or damaged code. Both sides adapt their tree after each symbol,
 * so one wrong step would garble what follows. Inputs come from seeded generators and are the same
 * on each run. With the header option the first kPlainHeaderSize bytes pass through uncoded.
 */
#include "app/toolkit/SplayCompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/Random.h"

namespace {

// The coder written plainly from its description, one bit and one node at a time, to hold the fast one to.
class PlainSplayCoder {
public:
    // Starts from a heap-numbered tree: node 1 is the root, 2 to 256 are the other inner nodes,
    // and symbol s is leaf s + 257. Leaves 257 to 511 lie 8 deep, leaves 512 and 513 lie 9 deep.
    // The tree keeps adapting and is never reset, so each stream needs a new coder.
    PlainSplayCoder() {
        for (int i = 2; i < kNodes; ++i) {
            up_[i] = i / 2;
        }
        for (int j = 1; j <= kInternal; ++j) {
            left_[j] = 2 * j;
            right_[j] = 2 * j + 1;
        }
    }

    std::vector<uint8_t> compress(const std::vector<uint8_t>& plain, bool header) {
        const size_t plainPart = header ? std::min(plain.size(), kPlainHeaderSize) : 0;
        bytes_.assign(plain.begin(), plain.begin() + static_cast<long>(plainPart));
        // Input that is empty or shorter than the header ends here, with no code and no end mark.
        // A plain file of exactly the header's size still gets its end mark.
        if (plain.empty() || plainPart < (header ? kPlainHeaderSize : 0)) {
            return bytes_;
        }
        for (size_t i = plainPart; i < plain.size(); ++i) {
            encode(plain[i]);
        }
        encode(kEnd);
        // Zero bits fill up the last byte. expand reports whether they are still zero.
        while (filled_ != 0) {
            put(false);
        }
        return bytes_;
    }

    std::vector<uint8_t> expand(const std::vector<uint8_t>& code, bool header, SplayExpandReport& report) {
        report = SplayExpandReport{};
        const size_t plainPart = header ? std::min(code.size(), kPlainHeaderSize) : 0;
        std::vector<uint8_t> plain(code.begin(), code.begin() + static_cast<long>(plainPart));
        // Stands when the code runs out before an end mark: then all of it counts as used.
        report.codedBytesUsed = code.size();
        if (plainPart < (header ? kPlainHeaderSize : 0)) {
            return plain;
        }
        size_t bit = plainPart * 8;
        // The highest bit of a byte comes first, matching put.
        const auto nextBit = [&] { return (code[bit / 8] >> (7 - bit % 8) & 1) != 0; };
        for (;;) {
            int node = 1;
            // Goes down from the root, right on a one, until it reaches a leaf or the bits run
            // out.
            while (node <= kInternal && bit < code.size() * 8) {
                node = nextBit() ? right_[node] : left_[node];
                ++bit;
            }
            if (node <= kInternal) {
                return plain;  // cut short
            }
            // The coder splays after sending a symbol, so the same must happen here before the
            // next one is read, or the two trees drift apart.
            splay(node);
            if (node - kInternal - 1 == kEnd) {
                report.endMarkFound = true;
                // Rounds up to whole bytes: an end mark that finishes at bit 17 has used 3 bytes.
                report.codedBytesUsed = (bit + 7) / 8;
                report.tailBitsZero = true;
                for (; bit % 8 != 0; ++bit) {
                    report.tailBitsZero = report.tailBitsZero && !nextBit();
                }
                return plain;
            }
            plain.push_back(static_cast<uint8_t>(node - kInternal - 1));
        }
    }

    /// The longest code sent so far.
    int longestCode() const { return longest_; }

private:
    static constexpr int kInternal = 256;
    // One past the largest byte value, so it can't collide with data.
    static constexpr int kEnd = 256;
    // 256 inner nodes, 257 leaves and the unused index 0.
    static constexpr int kNodes = 514;

    void encode(int symbol) {
        std::vector<bool> path;
        // Walks from the leaf up to the root, so the bits are gathered last first and have to be
        // sent in reverse.
        for (int a = symbol + kInternal + 1; a != 1; a = up_[a]) {
            path.push_back(right_[up_[a]] == a);
        }
        longest_ = std::max(longest_, static_cast<int>(path.size()));
        for (auto bit = path.rbegin(); bit != path.rend(); ++bit) {
            put(*bit);
        }
        splay(symbol + kInternal + 1);
    }
    // Shortens the code of the symbol just used. Each round swaps node a with the sibling of its
    // parent, then goes on from the grandparent, so the depth about halves. In the starting tree
    // leaf 257 changes places with 129, then 64 with 33, 16 with 9 and 4 with 3. Its path becomes
    // 257, 64, 16, 4, 1, which is 4 bits instead of 8.
    void splay(int a) {
        for (;;) {
            const int c = up_[a];
            // A child of the root has no grandparent and already has the shortest code.
            if (c == 1) {
                return;
            }
            const int d = up_[c];
            // Becomes the parent's sibling b, whichever side it is on, while a takes over its slot
            // under d.
            int b = left_[d];
            if (c == b) {
                b = right_[d];
                right_[d] = a;
            } else {
                left_[d] = a;
            }
            (left_[c] == a ? left_[c] : right_[c]) = b;
            // The parent links must follow the child links, as encode climbs by the former and
            // expand descends by the latter.
            up_[a] = d;
            up_[b] = c;
            a = d;
            if (a == 1) {
                return;
            }
        }
    }
    void put(bool bit) {
        // The byte is not cleared after it is stored: eight new bits push the old ones out through
        // the cast.
        current_ = static_cast<uint8_t>(current_ << 1 | (bit ? 1 : 0));
        if (++filled_ == 8) {
            bytes_.push_back(current_);
            filled_ = 0;
        }
    }

    int up_[kNodes] = {};
    int left_[kInternal + 1] = {};
    int right_[kInternal + 1] = {};
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int filled_ = 0;
    int longest_ = 0;
};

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

std::vector<uint8_t> skewedBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    seedRandom(seed);
    for (uint8_t& b : bytes) {
        // One draw in three takes any byte value, the others one of four, so a few symbols
        // dominate and earn short codes.
        b = static_cast<uint8_t>(randomBelow(3) == 0 ? randomBelow(256) : randomBelow(4));
    }
    return bytes;
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    seedRandom(seed);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(randomBelow(256));
    }
    return bytes;
}

// Every value up and down again: this drives codes past 56 bits, longer than the expander takes from its
// window at once.
std::vector<uint8_t> zigzagBytes(int rounds) {
    std::vector<uint8_t> bytes;
    for (int round = 0; round < rounds; ++round) {
        for (int v = 0; v < 255; ++v) {
            bytes.push_back(static_cast<uint8_t>(v));
        }
        for (int v = 255; v > 0; --v) {
            bytes.push_back(static_cast<uint8_t>(v));
        }
    }
    return bytes;
}

void expectSameExpansion(const std::vector<uint8_t>& code, bool header, const std::string& what) {
    SplayExpandReport fast;
    SplayExpandReport plain;
    // Each call gets a new reference coder, because a used one has an adapted tree.
    EXPECT_EQ(expand(code, header, &fast), PlainSplayCoder().expand(code, header, plain)) << what;
    EXPECT_EQ(fast.endMarkFound, plain.endMarkFound) << what;
    EXPECT_EQ(fast.codedBytesUsed, plain.codedBytesUsed) << what;
    EXPECT_EQ(fast.tailBitsZero, plain.tailBitsZero) << what;
}

}  // namespace

TEST(SplayCompression, SingleZeroByteUsesTheInitialTree) {
    const std::vector<uint8_t> code = compress({0}, false);
    // The zero byte takes all 8 bits of the first byte, so the end mark needs at least one more.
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
                const size_t plainPart = std::min(n, kPlainHeaderSize);
                EXPECT_TRUE(
                    std::equal(plain.begin(), plain.begin() + static_cast<long>(plainPart), code.begin()));
            }
        }
    }
    std::vector<uint8_t> everyValue(256 * 40);
    for (size_t i = 0; i < everyValue.size(); ++i) {
        // 7 is odd, so i * 7 runs through all 256 values before repeating, 40 times over.
        everyValue[i] = static_cast<uint8_t>(i * 7);
    }
    EXPECT_EQ(expand(compress(everyValue, false), false), everyValue);
}

TEST(SplayCompression, LongRunsShrinkToOneBitPerByte) {
    // The splayed leaf ends as a child of the root: one bit a byte is the least a prefix code can spend.
    const std::vector<uint8_t> run(100000, 'x');
    const std::vector<uint8_t> code = compress(run, false);
    // 100000 bits are 12500 bytes. The 16 spare bytes leave room for the longer first codes and
    // the end mark.
    EXPECT_LT(code.size(), run.size() / 8 + 16);
    EXPECT_EQ(expand(code, false), run);
}

TEST(SplayCompression, CodeCutShortEndsEarly) {
    const std::vector<uint8_t> plain = skewedBytes(5000, 1);
    std::vector<uint8_t> code = compress(plain, false);
    code.resize(code.size() / 2);
    SplayExpandReport report;
    const std::vector<uint8_t> partial = expand(code, false, &report);
    EXPECT_FALSE(report.endMarkFound);
    // Has to hold before the comparison below, which would otherwise read past the end of plain.
    ASSERT_LT(partial.size(), plain.size());
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), plain.begin()));
}

TEST(SplayCompression, OutputRefusalIsReported) {
    const std::vector<uint8_t> plain = skewedBytes(40000, 2);
    const std::vector<uint8_t> code = compress(plain, false);
    MemoryReader in(code.data(), code.size());
    // A writer with a limit of 1000 bytes, far below the 40000 that come out.
    MemoryWriter small(1000);
    EXPECT_FALSE(splayExpand(in, small, false));
    MemoryReader plainIn(plain.data(), plain.size());
    MemoryWriter smallCode(100);
    EXPECT_FALSE(splayCompress(plainIn, smallCode, false));
}

TEST(SplayCompression, CodesBitForBitAsThePlainCoder) {
    struct Case {
        const char* name;
        std::vector<uint8_t> plain;
    };
    const Case cases[] = {
        {"skewed", skewedBytes(20000, 3)},
        {"random", randomBytes(5000, 4)},
        {"run", std::vector<uint8_t>(3000, 0xff)},
        {"zigzag", zigzagBytes(3)},
    };
    for (const Case& c : cases) {
        for (bool header : {false, true}) {
            PlainSplayCoder reference;
            const std::vector<uint8_t> code = compress(c.plain, header);
            EXPECT_EQ(code, reference.compress(c.plain, header)) << c.name << header;
            expectSameExpansion(code, header, c.name);
        }
    }
    PlainSplayCoder deep;
    // Only the code length matters here: it proves that the zigzag input does reach codes over 56
    // bits.
    deep.compress(zigzagBytes(3), false);
    EXPECT_GT(deep.longestCode(), 56);
    // Short files end their code at every bit position of the last byte and of the expander's window.
    for (uint32_t n = 1; n <= 200; ++n) {
        const std::vector<uint8_t> code = compress(randomBytes(n, n), false);
        // randomBytes reseeds itself, so both calls give the same n bytes.
        EXPECT_EQ(code, PlainSplayCoder().compress(randomBytes(n, n), false)) << n;
        expectSameExpansion(code, false, "short " + std::to_string(n));
    }
}

TEST(SplayCompression, DamagedCodeExpandsAsInThePlainCoder) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // Sizes run from 37 to 1480 bytes. Odd seeds expand without a header, even ones with it.
        const std::vector<uint8_t> noise = randomBytes(seed * 37, seed);
        expectSameExpansion(noise, seed % 2 == 0, "noise " + std::to_string(seed));
    }
    // All left turns, all right turns, and the two in alternation.
    for (uint8_t fill : {0x00, 0xff, 0x55}) {
        expectSameExpansion(std::vector<uint8_t>(2000, fill), false, "fill " + std::to_string(fill));
    }
    // Cut short and with one bit flipped, where the codes are long.
    const std::vector<uint8_t> code = compress(zigzagBytes(2), false);
    for (size_t n = 0; n <= code.size(); n += 7) {
        expectSameExpansion(std::vector<uint8_t>(code.begin(), code.begin() + static_cast<long>(n)), false,
                            "cut at " + std::to_string(n));
    }
    // 97 leaves 1 when divided by 8, so each flip falls one bit position further along its byte
    // than the last.
    for (size_t bit = 0; bit < code.size() * 8; bit += 97) {
        std::vector<uint8_t> flipped = code;
        flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> bit % 8);
        expectSameExpansion(flipped, false, "bit " + std::to_string(bit));
    }
}
