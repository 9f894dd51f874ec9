/*
 * Checks the text block that carries binary data through e-mail. mailArmour writes a header line,
 * a 64-character marker followed directly by the data in groups of four characters, a closing
 * semicolon, a check line and a trailer; mailUnarmour searches text for such a block, decodes it
 * and refuses it when damaged. Two helpers run both directions in memory, and the damage tests
 * alter the text at offsets counted from the marker.
 */
#include "app/toolkit/MailArmour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/toolkit/ByteChannel.h"

namespace {

const std::string kHeader = "----------------- Play-By-Email Data Follows This Line -----------------";
const std::string kTrailer = "---------------------- End of Play-By-Email Data -----------------------";

// Armouring must report success even for empty data, for which the text is empty as well.
std::string armour(const std::vector<uint8_t>& data) {
    MemoryReader in(data.data(), data.size());
    MemoryWriter out;
    EXPECT_TRUE(mailArmour(in, out));
    return {out.bytes().begin(), out.bytes().end()};
}

/// The decoded bytes, or nothing when the block is refused.
bool unarmour(const std::string& text, std::vector<uint8_t>* decoded = nullptr) {
    MemoryReader in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    MemoryWriter out;
    uint32_t crc = 0;
    const bool ok = mailUnarmour(in, out, crc);
    if (decoded != nullptr) {
        *decoded = out.bytes();
    }
    return ok;
}

// Splits at CR LF and drops the line ends. Every line must have one, the last included.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Since 37 is odd, the low byte does not repeat within 256 positions, so misplaced bytes show up.
// The values start 11, 48, 85 and wrap at index 7, where 270 becomes 14.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return bytes;
}

}  // namespace

TEST(MailArmour, CheckValueIsReflectedCrcFromZero) {
    // The register starts at zero rather than all ones, and the result is not inverted afterwards.
    uint32_t crc = 0;
    for (char c : std::string("123456789")) {
        crc = mailCrcUpdate(crc, static_cast<uint8_t>(c));
    }
    EXPECT_EQ(crc, 0x2DFD2D88u);
}

TEST(MailArmour, LinesAreLaidOutAroundTheMarker) {
    const std::vector<std::string> three = lines(armour({1, 2, 3}));
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(three[0], kHeader);
    EXPECT_EQ(three[1].size(), 64u + 4u + 1u);
    EXPECT_EQ(three[1].back(), ';');
    EXPECT_EQ(three[2].size(), 6u);
    EXPECT_EQ(three[3], kTrailer);

    // 54 bytes make 72 characters. The marker leaves room for 8 of them on the first 72-character
    // line, and the other 64 go on the next line with the semicolon.
    const std::vector<std::string> fiftyFour = lines(armour(counting(54)));
    ASSERT_EQ(fiftyFour.size(), 5u);
    EXPECT_EQ(fiftyFour[1].size(), 72u);
    EXPECT_EQ(fiftyFour[2], fiftyFour[2].substr(0, 64) + ";");

    // 150 bytes make 200 characters, split as 8 + 72 + 72 + 48. With the header, check line and
    // trailer that is seven lines.
    const std::vector<std::string> longer = lines(armour(counting(3 * 50)));
    ASSERT_EQ(longer.size(), 1u + 4u + 2u);
    EXPECT_EQ(longer[2].size(), 72u);
    EXPECT_EQ(longer[3].size(), 72u);
    EXPECT_EQ(longer[4].size(), 12u * 4u + 1u);

    EXPECT_TRUE(armour({}).empty());
}

TEST(MailArmour, BlockIsFoundAnywhereAndDecoded) {
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{54}, size_t{20000}}) {
        const std::vector<uint8_t> data = counting(n);
        const std::string text = "From: someone\r\n> quoted text\n\n" + armour(data) + "-- \nsignature\n";
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(unarmour(text, &decoded)) << n;
        // The block does not record the exact length, so the size comes back rounded up to a
        // multiple of three: 1 byte returns as 3, and 20000 as 20001.
        ASSERT_EQ(decoded.size(), (n + 2) / 3 * 3);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), decoded.begin()));
        for (size_t i = n; i < decoded.size(); ++i) {
            EXPECT_EQ(decoded[i], 0) << "padding is zero";
        }
    }
}

TEST(MailArmour, LineEndsCountOnlyBetweenGroups) {
    const std::string text = armour(counting(30));
    // Index of the first data character: past the header line and the 64 marker characters.
    const size_t data = text.find('\n') + 1 + 64;
    std::string rewrapped = text;
    // The later position is changed first, so that data + 4 still points between the first two
    // groups.
    rewrapped.insert(data + 8, "\n");
    rewrapped.insert(data + 4, "\r\n\r\n");
    EXPECT_TRUE(unarmour(rewrapped));
    std::string split = text;
    split.insert(data + 6, "\r\n");  // inside a group
    EXPECT_FALSE(unarmour(split));
}

TEST(MailArmour, DamageIsRejected) {
    const std::string text = armour(counting(300));
    const size_t data = text.find('\n') + 1 + 64;
    std::string changed = text;
    // Eight data characters and a CR LF follow the marker, so data + 10 is the first character of
    // the next line. The replacement is still a valid letter, which leaves the check value to
    // reveal the change.
    changed[data + 10] = changed[data + 10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(unarmour(changed));
    std::string outside = text;
    outside[data + 10] = '*';
    EXPECT_FALSE(unarmour(outside));
    std::string check = text;
    const size_t checkLine = text.find(";\r\n") + 3;
    check[checkLine] = check[checkLine] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(unarmour(check));

    // The cuts give empty text, half a header, unfinished data, data with its semicolon but no
    // check line, and half of the six check characters.
    for (size_t cut : {size_t{0}, size_t{50}, data + 20, checkLine - 1, checkLine + 3}) {
        EXPECT_FALSE(unarmour(text.substr(0, cut))) << cut;
    }
    EXPECT_FALSE(unarmour("no block here at all"));
}

TEST(MailArmour, MarkerIsFoundRightAfterAPartialCopy) {
    const std::string text = armour(counting(12));
    const size_t markerStart = text.find('\n') + 1;
    const std::string marker = text.substr(markerStart, 64);
    for (size_t partial : {size_t{1}, size_t{5}, size_t{63}}) {
        // The header line is left out here, so decoding depends on the marker alone. A search that
        // gave up the character ending a partial match could lose the start of the real marker.
        const std::string doubled = marker.substr(0, partial) + text.substr(markerStart);
        EXPECT_TRUE(unarmour(doubled)) << partial;
        EXPECT_TRUE(unarmour(marker.substr(0, partial) + "x" + text.substr(markerStart))) << partial;
    }
}
