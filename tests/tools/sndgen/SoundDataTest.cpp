// The readable sources: length rules, recipe and voice lines, the manifest, and the numbers they give.
#include "tools/sndgen/SoundData.h"

#include <gtest/gtest.h>

namespace {

using namespace sndgen;

// A manifest of one entry with the given rule, parsed.
bool ruleOf(const std::string& text, LengthRule& rule) {
    Manifest m;
    std::vector<std::string> errors;
    // The rest of the line is valid and fixed, so only the length rule under test can make the
    // parse fail. The rule is then left as it was.
    if (!parseManifest("150 sample " + text + " 1.108 click\n", "manifest.txt", m, errors)) {
        return false;
    }
    rule = m.entries.at(0).length;
    return true;
}

TEST(SoundData, LengthRulesReadInFrames) {
    struct Case {
        const char* text;
        long low, high;
    } cases[] = {
        {"30-80ms", 1323, 3528},   {"1.5-2.5s", 66150, 110250}, {"<=1.45s", 1, 63945},
        {"=129213f", 129213, 129213}, {"20s", 882000, 882000},  {"0.5-1.5s", 22050, 66150},
    };
    // Seconds and milliseconds become frames at 44100 a second: 30 ms gives 1323 and 80 ms gives
    // 3528. The unit at the end applies to both bounds, an upper bound alone starts at 1 frame,
    // and a single value sets both ends alike.
    for (const Case& c : cases) {
        LengthRule rule;
        ASSERT_TRUE(ruleOf(c.text, rule)) << c.text;
        EXPECT_EQ(rule.low, c.low) << c.text;
        EXPECT_EQ(rule.high, c.high) << c.text;
    }
    // Refused are a range whose ends are reversed, a negative length, text that is no number, a
    // length of zero and a fraction of a frame.
    for (const char* bad : {"2-1s", "-3s", "abc", "0s", "=12.5f"}) {
        LengthRule rule;
        EXPECT_FALSE(ruleOf(bad, rule)) << bad;
    }
}

TEST(SoundData, BrokenLinesAreReportedWithTheirLine) {
    struct Case {
        const char* text;
        const char* expected;
        int which;  // 0 recipes, 1 voices, 2 manifest
    } cases[] = {
        {"150 click 0.04 -12\n\n400 shots 2.0 +3\n", "sounds.txt:3: the level must be below 0 dBFS", 0},
        {"40000 click 0.04 -12\n", "sounds.txt:1: expected", 0},
        {"150 click 0.04 -12 body\n", "sounds.txt:1: parameter \"body\" is not name=value", 0},
        {"2000 de \"Los! m1 40 160\n", "voices.txt:1: a quote is not closed", 1},
        {"2000 de \"Los!\" m1;rm 40 160\n", "voices.txt:1: language and speaker are espeak-ng names", 1},
        {"2000 de \"Los!\" m1 40 900\n", "voices.txt:1: speed must be", 1},
        {"voices 2000 German 0.5-1.5s 4.124 1 2 3\n", "manifest.txt:1: expected: voices", 2},
        {"150 lump 30-80ms 1.108\n", "manifest.txt:1: expected: number or range, kind", 2},
    };
    for (const Case& c : cases) {
        // The lists are new for each case because the parsers append, and exactly one error is
        // expected from each text.
        std::vector<std::string> errors;
        std::vector<Recipe> recipes;
        std::vector<VoiceLine> voices;
        Manifest manifest;
        bool ok = c.which == 0   ? parseRecipes(c.text, "sounds.txt", recipes, errors)
                  : c.which == 1 ? parseVoices(c.text, "voices.txt", voices, errors)
                                 : parseManifest(c.text, "manifest.txt", manifest, errors);
        EXPECT_FALSE(ok) << c.text;
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_TRUE(errors[0].starts_with(c.expected)) << errors[0];
    }
}

TEST(SoundData, RecipesKeepRangesLevelsAndParameters) {
    std::vector<Recipe> recipes;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseRecipes("# reports\n400-405 shots 2.0 -5 rate=120 count=2,4  # rifles\n"
                             "2400 engine 3.0 rms-24 fire=45\n620 incoming 129213f -4\n",
                             "sounds.txt", recipes, errors));
    ASSERT_EQ(recipes.size(), 3u);
    EXPECT_EQ(recipes[0].first, 400);
    EXPECT_EQ(recipes[0].last, 405);
    EXPECT_EQ(recipes[0].frames, 88200);
    EXPECT_EQ(recipes[0].line, 2);
    EXPECT_DOUBLE_EQ(recipes[0].number("rate", 0), 120.0);
    EXPECT_EQ(recipes[0].text("count", ""), "2,4");
    // The second argument is returned when the line has no such parameter.
    EXPECT_DOUBLE_EQ(recipes[0].number("missing", 7.5), 7.5);
    // The prefix rms- makes the level an RMS target instead of a peak, and the number keeps its
    // sign.
    EXPECT_TRUE(recipes[1].byRms);
    EXPECT_DOUBLE_EQ(recipes[1].level, -24.0);
    EXPECT_EQ(recipes[2].frames, 129213);
}

TEST(SoundData, RequirementsJoinTheManifestTheVoicesAndTheUnitSounds) {
    Manifest m;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseManifest("150-151 sample 30-80ms 1.108 clicks\n"
                              "units report 2200-2399 sample 0.5-2s 4.124\n"
                              "units engine 2400-2407 loop 2-4s 5.125\n"
                              "voices 2000 German 0.5-1.5s 4.124 2 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n",
                              "manifest.txt", m, errors));
    // Each voice count stands for a run of numbers from the start of its own ten: 2 gives 2000 and
    // 2001, 0 skips the tens from 2010, and 1 gives 2020. Naming 2404 twice in the unit sounds
    // gives one requirement and no error.
    std::map<int, Requirement> need = requirements(m, {2239, 2404, 2404}, errors);
    EXPECT_TRUE(errors.empty());
    std::vector<int> numbers;
    for (const auto& [n, r] : need) {
        numbers.push_back(n);
    }
    // The map yields its keys in ascending order. Unit numbers that no unit names, such as 2400,
    // are absent although their group covers them.
    EXPECT_EQ(numbers, (std::vector<int>{150, 151, 2000, 2001, 2020, 2239, 2404}));
    EXPECT_EQ(need.at(2404).kind, SoundKind::Loop);
    EXPECT_EQ(need.at(2020).source, "voices German");

    // A unit sound in a voice block, or in no group at all, is refused; so is a number named twice.
    ASSERT_TRUE(parseManifest("2239 sample 1s 4.124 again\n", "manifest.txt", m, errors));
    // Three numbers give four errors: 2139 fails twice, inside the voice block 2000-2149 and
    // outside every unit group. Errors for the unit sounds come in order of number, not in the
    // order passed.
    requirements(m, {2139, 900, 2239}, errors);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "WAV/00000900.wav: sound 900 of the unit tables lies in no unit group");
    EXPECT_EQ(errors[1], "WAV/00002139.wav: sound 2139 of the unit tables lies in the German voice block 2000-2149");
    EXPECT_EQ(errors[2], "WAV/00002139.wav: sound 2139 of the unit tables lies in no unit group");
    EXPECT_EQ(errors[3], "sound 2239 is named twice (manifest, units report)");
}

}  // namespace
