/*
 * Checks strings of fixed capacity: cutting, number formatting, comparison, shortening, random
 * letters and string table lookups. The number in a type's name is its capacity, and text beyond
 * it is dropped without an error, whichever call adds it. The random test shares the global
 * generator with the code it checks, so it reseeds to replay the same draws.
 */
#include "app/toolkit/PString.h"

#include <gtest/gtest.h>

#include <string>

#include "app/toolkit/Random.h"
#include "app/toolkit/StringTable.h"

TEST(PString, CapacitiesCutInsteadOfOverflowing) {
    const std::string forty(40, 'x');
    PString31 cut;
    cut.assign(forty.c_str());
    EXPECT_EQ(cut.length(), 31);
    // The terminator sits after 31 full characters, so the buffer holds more than the capacity.
    EXPECT_EQ(cut.cString()[31], '\0');

    PString255 long255(forty.c_str());
    PString31 copied(long255);
    EXPECT_EQ(copied.view(), std::string(31, 'x'));

    PString15 a("0123456789");
    PString15 b("abcdefghij");
    // Ten characters plus ten are cut to 15, so only "abcde" of the second string fits. The three
    // appends that follow find no room and change nothing.
    a.append(b);
    EXPECT_EQ(a.view(), "0123456789abcde");
    a.appendChar('!');
    a.padSpaces(3);
    a.appendNumber(7);
    EXPECT_EQ(a.length(), 15);

    PString63 pad("ab");
    // The argument is the number of spaces to add, not a total width: 2 + 3 gives 5 characters.
    pad.padSpaces(3);
    EXPECT_EQ(pad.view(), "ab   ");

    PString127 none;
    none.assign(static_cast<const char*>(nullptr));
    none.assignPascal(nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(PString15().capacity(), 15);
    EXPECT_EQ(PString127().capacity(), 127);
}

TEST(PString, NumbersAndReals) {
    PString63 s;
    // Written as a subtraction because 2147483648 does not fit in an int, so its negation would
    // not be an int literal.
    s.assignNumber(-2147483647 - 1);
    EXPECT_EQ(s.view(), "-2147483648");
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // Decimals are cut off, not rounded. 0.7f is stored slightly below 0.7 and gives "0.6"; 1.05f
    // is about 1.04999995 and gives "1.049".
    for (const Case& c : {Case{12.5f, 1, "12.5"}, Case{2.25f, 2, "2.25"}, Case{0.7f, 1, "0.6"},
                          Case{3.0f, 2, "3.00"}, Case{1.05f, 3, "1.049"}}) {
        s.assign("");
        s.appendReal(c.value, c.decimals);
        EXPECT_EQ(s.view(), c.text) << c.value;
    }
}

TEST(PString, CompareAndEquals) {
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int expected;
    };
    // A prefix sorts before the longer string. Ignoring case folds ASCII letters to upper case:
    // '[' is 91, above 'A' at 65 but below 'a' at 97. Accented letters such as 0xE9 and 0xC9 stay
    // different.
    for (const Case& c :
         {Case{"abc", "ABD", false, -1}, Case{"ab", "abc", false, -1}, Case{"abc", "ab", false, 1},
          Case{"", "", false, 0}, Case{"", "a", false, -1}, Case{"a", "", true, 1}, Case{"a", "A", false, 0},
          Case{"a", "A", true, 1}, Case{"\xe9", "\xc9", false, 1}, Case{"[", "a", false, 1}}) {
        EXPECT_EQ(PString63(c.a).compare(PString63(c.b), c.caseSensitive), c.expected) << c.a << " " << c.b;
    }
    EXPECT_TRUE(PString15("abc").equals(PString255("abc")));
    EXPECT_FALSE(PString15("abc").equals(PString255("abC")));
}

TEST(PString, CharactersAndTruncation) {
    PString15 s("abcde");
    EXPECT_EQ(s.charAt(0), 'a');
    EXPECT_EQ(s.charAt(5), 0);
    EXPECT_EQ(s.charAt(-1), 0);
    EXPECT_EQ(s.charFromEnd(0), 'e');
    // The flag chooses the end that is kept: false keeps the last characters, true the first.
    // Below, a negative count empties the string and one beyond the length changes nothing.
    s.truncate(2, false);
    EXPECT_EQ(s.view(), "de");
    PString15 t("abcde");
    t.dropLast(2);
    EXPECT_EQ(t.view(), "abc");
    t.truncate(-4, true);
    EXPECT_TRUE(t.empty());
    PString15 u("abc");
    u.truncate(9, true);
    EXPECT_EQ(u.view(), "abc");
}

TEST(PString, RandomLettersFollowTheGenerator) {
    seedRandom(1);
    PString15 letters("ab");
    letters.padRandomLetters();
    ASSERT_EQ(letters.length(), 15);
    EXPECT_EQ(letters.view().substr(0, 2), "ab");
    // The last position is filled first, from the first two pairs of draws.
    seedRandom(1);
    // Each letter takes two draws, first its case and then its place in the alphabet. Storing the
    // first keeps that order, which C++ would not guarantee for two calls in one expression.
    const bool lower = randomBelow(2) != 0;
    const char expected = static_cast<char>((lower ? 'a' : 'A') + randomBelow(26));
    EXPECT_EQ(letters.charAt(14), expected);
    for (char c : letters.view()) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    letters.randomLetters();
    EXPECT_EQ(letters.length(), 15);
}

TEST(PString, MissingStringTableEntryIsEmpty) {
    PString255 s("left over");
    // Loading a missing entry clears the old text, while appending one, further down, leaves the
    // text as it was.
    s.loadResource(987654);
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(stringTableText(-1).empty());
    s.assign("x");
    s.appendResource(987654);
    EXPECT_EQ(s.view(), "x");
}
