/*
 * Checks the HAVAL password digest against fixed vectors and against its own second entry point.
 * Raw bytes go through havalDigest and come back as upper-case hex, so that a mismatch prints
 * readably. The second half treats digests as counted strings, where a zero byte is ordinary data
 * and must neither shorten a digest nor make two of them compare equal.
 */
#include "app/toolkit/PasswordDigest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const uint8_t (&digest)[kHavalDigestSize]) {
    std::string out;
    for (uint8_t b : digest) {
        // Two hex digits and the terminator that snprintf writes.
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

std::string digestOf(const std::string& text) {
    uint8_t digest[kHavalDigestSize];
    havalDigest(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    return hex(digest);
}

}  // namespace

TEST(PasswordDigest, MatchesThePublishedHavalVectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "4F6938531F0BC8991F62DA7BBD6F7DE3FAD44562B8C6F4EBF146D5B4E46F7C17"},
        {"a", "47C838FBB4081D9525A0FF9B1E2C05A98F625714E72DB289010374E27DB021D8"},
        {"HAVAL", "91850C6487C9829E791FC5B58E98E372F3063256BB7D313A93F1F83B426AEDCC"},
        {"0123456789", "63238D99C02BE18C3C5DB7CCE8432F51329012C228CCC17EF048A5D0FD22D4AE"},
        {"abcdefghijklmnopqrstuvwxyz", "72FAD4BDE1DA8C8332FB60561A780E7F504F21547B98686824FC33FC796AFA76"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "899397D96489281E9E76D5E65ABAB751F312E06C06C07C9C1D42ABD31BB6A404"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(digestOf(c.text), c.digest) << '"' << c.text << '"';
    }
    // Lengths around the block and padding boundaries hash through the same path as one long update.
    for (size_t n : {size_t{117}, size_t{118}, size_t{127}, size_t{128}, size_t{200}, size_t{255}}) {
        // The tail of a 128-byte HAVAL block holds 10 bytes of trailer. 117 bytes and one padding
        // byte just fill the other 118, while 118 bytes spill into a second block. 255 is the most
        // a PString255 holds.
        const std::string text(n, 'q');
        PString255 asString(text);
        uint8_t viaString[kHavalDigestSize];
        havalDigest(asString, viaString);
        EXPECT_EQ(hex(viaString), digestOf(text)) << n;
    }
}

TEST(PasswordDigest, KeepsAllThirtyTwoBytes) {
    PString63 empty;
    passwordDigest(PString15(""), empty);
    EXPECT_EQ(empty.length(), 32);
    PString63 lower;
    PString63 upper;
    passwordDigest(PString15("secret"), lower);
    passwordDigest(PString15("SECRET"), upper);
    EXPECT_FALSE(lower.equals(upper));
    EXPECT_FALSE(lower.equals(empty));

    // Find two passwords whose digests both begin with a zero byte: they must still differ.
    std::string found[2];
    int foundCount = 0;
    for (int i = 0; foundCount < 2 && i < 100000; ++i) {
        PString15 candidate(std::to_string(i));
        PString63 digest;
        passwordDigest(candidate, digest);
        // About one digest in 256 starts with zero, so 100000 candidates are ample. Code that
        // stopped at a zero byte would see both digests as empty and call them equal.
        if (digest.charAt(0) == 0) {
            EXPECT_EQ(digest.length(), 32);
            found[foundCount++] = candidate.view();
        }
    }
    // Stops here when fewer than two turned up, since an unfilled entry of found would be hashed
    // as an empty password.
    ASSERT_EQ(foundCount, 2);
    PString63 first;
    PString63 second;
    passwordDigest(PString15(found[0]), first);
    passwordDigest(PString15(found[1]), second);
    EXPECT_FALSE(first.equals(second));
}
