/*
 * Checks conversion between UTF-8 and code page 1252 in both directions, on chosen good and bad
 * input and then byte by byte.
 */
#include "platform/CodePage1252.h"

#include <gtest/gtest.h>

namespace {

using platform::cp1252ToUtf8;
using platform::utf8To1252;

TEST(CodePage1252, ConvertsBothWaysAndRefusesWhatItLacks) {
    EXPECT_EQ(utf8To1252("J\xC3\xA4ger \xE2\x82\xAC"), std::optional<std::string>("J\xE4ger \x80"));
    EXPECT_EQ(cp1252ToUtf8("J\xE4ger \x80"), "J\xC3\xA4ger \xE2\x82\xAC");
    EXPECT_EQ(cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");      // unassigned byte
    EXPECT_EQ(utf8To1252("\xD0\x96"), std::nullopt);      // Cyrillic
    EXPECT_EQ(utf8To1252("\xC3"), std::nullopt);          // cut sequence
    EXPECT_EQ(utf8To1252("\xC0\xA9"), std::nullopt);      // overlong form of a 1252 character
    EXPECT_EQ(utf8To1252("\xED\xA0\x80"), std::nullopt);  // surrogate
}

TEST(CodePage1252, EveryAssignedByteSurvivesTheRoundTrip) {
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        // A result of 0 marks a byte with no character, such as 0x81; it would turn into U+FFFD,
        // which has no way back to the same byte.
        if (platform::unicodeOf1252(static_cast<uint8_t>(b)) == 0) {
            continue;
        }
        EXPECT_EQ(utf8To1252(cp1252ToUtf8(one)), std::optional<std::string>(one)) << b;
    }
}

}  // namespace
