// The check of a sound set refuses every file the game could not play as its callers expect, naming it.
#include "tools/sndgen/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/toolkit/Folders.h"
#include "support/TestFolder.h"
#include "tools/sndgen/WaveIo.h"

namespace {

using namespace sndgen;

// A small set: a click, an incoming shell of exact length, a loop, a looping and a plain stream, one
// German voice, and one weapon report named by the unit tables.
constexpr const char* kManifest =
    "150 sample 30-80ms 1.108 a click\n"
    "620 sample =129213f 4.142 rocket salvo\n"
    "300 loop 0.2-1s 4.124 a burning vehicle\n"
    "5007 looping-stream 0.2-1s 6.105 day\n"
    "5010 stream 0.1-1s 9.101 start-up\n"
    "units report 2200-2399 sample 0.5-2s 4.124\n"
    "voices 2000 German 0.5-1.5s 4.124 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
// The fixture never renders these lines: it writes plain tones at one amplitude, whatever level a
// line asks for. What counts here is that each number the manifest calls for has a recipe, and
// that the lines parse.
constexpr const char* kRecipes =
    "150 click 0.04 -12\n620 incoming 129213f -4\n300 fire 0.5 rms-27\n5007 ambience 0.5 rms-30\n"
    "5010 chord 0.5 -6\n2239 report 0.6 -8 type=pop\n";
constexpr const char* kVoices = "2000 de \"Vorwärts!\" m1 40 160\n";

// A 441 Hz tone: 100 frames a cycle, so a loop of whole cycles joins without a step.
std::vector<Signal> tone(int channels, long frames, double amplitude = 0.25) {
    // The default amplitude of 0.25 peaks at 20·log10(0.25) = -12.04 dBFS and has an RMS of
    // -15.05, which are the levels the listing test expects.
    std::vector<Signal> out(static_cast<size_t>(channels), Signal(static_cast<size_t>(frames)));
    for (Signal& c : out) {
        for (long i = 0; i < frames; ++i) {
            // With 22100 frames the tone runs for 221 whole cycles: the last frame lies one step
            // below zero and the first is zero, so the join is a step of 0.25·sin(2π/100) ≈
            // 0.0157, the same as between neighbours there.
            c[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * kPi * 441.0 * i / kRate));
        }
    }
    return out;
}

// The members are public because the table of bad cases reaches them through plain functions
// taking a SoundCheck&, which have no access to protected members.
class SoundCheck : public ::testing::Test {
public:
    void SetUp() override {
        // The parsers append to the lists they are given, and SetUp runs again for each bad case.
        // Without this reset the entries would pile up and removed recipes would stay removed.
        sources = SoundSources{};
        std::vector<std::string> errors;
        ASSERT_TRUE(parseManifest(kManifest, "manifest.txt", sources.manifest, errors));
        ASSERT_TRUE(parseRecipes(kRecipes, "sounds.txt", sources.recipes, errors));
        ASSERT_TRUE(parseVoices(kVoices, "voices.txt", sources.voices, errors));
        // The manifest only gives the group 2200-2399 a rule; a number in it is required once the
        // unit tables name it, as 2239 is here.
        sources.unitSounds = {2239};
        // A folder that already exists is no error, so this holds for repeated calls too.
        std::filesystem::create_directories(folder.path() / "WAV");
        // Every length keeps to its manifest rule: 2205 frames are 50 ms inside 30-80 ms, 26460
        // are 0.6 s and 33075 are 0.75 s.
        put(150, tone(1, 2205));
        put(620, tone(1, 129213));
        // Both looping sounds, 300 and 5007, need a multiple of 100 frames to join smoothly. The
        // plain stream 5010 may stop in mid-cycle: its 22050 frames are 220.5 cycles.
        put(300, tone(1, 22100));
        put(5007, tone(2, 22100));
        put(5010, tone(2, 22050));
        put(2239, tone(1, 26460));
        put(2000, tone(1, 33075));
    }

    void put(int number, const std::vector<Signal>& channels) { putBytes(number, waveBytes(toPcm(channels))); }
    void putBytes(int number, const std::vector<uint8_t>& bytes) {
        // Truncating replaces the earlier file entirely, so a shorter version leaves no old tail
        // behind.
        std::ofstream out(folder.path() / soundFileName(number), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CheckResult check() const { return checkSoundSet(sources, folder.path().string()); }

    TestFolder folder{"sndgen_check"};
    SoundSources sources;
};

// Little-endian field writes into a file's bytes.
void set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}
// Offsets in a file that waveBytes wrote.
constexpr size_t kChannelsAt = 22, kRateAt = 24, kByteRateAt = 28, kAlignAt = 32, kBitsAt = 34, kDataSizeAt = 40;

TEST_F(SoundCheck, TheSmallSetPasses) {
    CheckResult result = check();
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    // Five numbers come from the manifest's own lines, one from the unit sounds (2239) and one
    // from the voice counts (2000).
    EXPECT_EQ(result.files.size(), 7u);
}

// Each case changes one thing in a freshly built passing set, through the sources, a rewritten
// file or single header bytes.
struct BadCase {
    const char* what;
    int number;                       // the file that must be named
    const char* expected;             // part of the problem
    std::function<void(SoundCheck&)> spoil;
};

TEST_F(SoundCheck, EachBrokenRuleIsRefusedNamingTheFile) {
    const BadCase cases[] = {
        {"a missing number", 150, "missing",
         [](SoundCheck& t) { std::filesystem::remove(t.folder.path() / soundFileName(150)); }},
        {"a stereo sample", 150, "stereo; the game plays it on a mono voice", [](SoundCheck& t) { t.put(150, tone(2, 2205)); }},
        {"a mono stream", 5010, "mono; a stream is played on a stereo voice", [](SoundCheck& t) { t.put(5010, tone(1, 22050)); }},
        {"three channels", 150, "odd channels; the game plays it on a mono voice",
         [](SoundCheck& t) {
             std::vector<uint8_t> b = waveBytes(toPcm(tone(1, 2205)));
             set16(b, kChannelsAt, 3);
             t.putBytes(150, b);
         }},
        {"22,050 Hz", 150, "22050 Hz, not 44,100 Hz",
         [](SoundCheck& t) {
             std::vector<uint8_t> b = waveBytes(toPcm(tone(1, 2205)));
             set32(b, kRateAt, 22050);
             // The byte rate follows the sample rate (22050 frames of 2 bytes), so the header
             // stays consistent and the rate alone is at fault.
             set32(b, kByteRateAt, 44100);
             t.putBytes(150, b);
         }},
        {"8-bit", 150, "8-bit, not 16-bit",
         [](SoundCheck& t) {
             std::vector<uint8_t> b = waveBytes(toPcm(tone(1, 2205)));
             set16(b, kBitsAt, 8);
             // One mono 8-bit frame takes 1 byte, so the frame size and the byte rate change along
             // with the bit depth.
             set16(b, kAlignAt, 1);
             set32(b, kByteRateAt, 44100);
             t.putBytes(150, b);
         }},
        {"1,048,578 data bytes", 2239, "1048578 data bytes", [](SoundCheck& t) { t.put(2239, tone(1, 524289)); }},
        {"an odd size", 150, "not whole frames",
         [](SoundCheck& t) {
             std::vector<uint8_t> b = waveBytes(toPcm(tone(1, 2205)));
             b.push_back(0);
             // The data chunk grows from 4410 to 4411 bytes. Both size fields are updated, so the
             // half frame is the only thing wrong rather than a chunk that disagrees with the
             // file.
             set32(b, kDataSizeAt, static_cast<uint32_t>(b.size() - 44));
             set32(b, 4, static_cast<uint32_t>(b.size() - 8));
             t.putBytes(150, b);
         }},
        {"620 a frame off", 620, "129212 frames", [](SoundCheck& t) { t.put(620, tone(1, 129212)); }},
        {"a step at a join", 300, "at the join",
         [](SoundCheck& t) {
             std::vector<Signal> s = tone(1, 22100);
             // The next pass starts at zero, so the join becomes a step of 0.5 against at most
             // about 0.016 inside the tone.
             s[0].back() = 0.5f;
             t.put(300, s);
         }},
        {"a looping stream louder at its end", 5007, "differ by",
         [](SoundCheck& t) {
             std::vector<Signal> s = tone(2, 22100);
             for (Signal& c : s) {
                 // The last 2205 frames are 50 ms; a factor of 1.5 makes them about 3.5 dB louder
                 // than the start.
                 for (size_t i = c.size() - 2205; i < c.size(); ++i) {
                     c[i] *= 1.5f;
                 }
             }
             t.put(5007, s);
         }},
        {"a clipped file", 150, "hits full scale",
         [](SoundCheck& t) {
             std::vector<uint8_t> b = waveBytes(toPcm(tone(1, 2205)));
             // Samples begin at byte 44, so 200 bytes further on is frame 100 of a mono 16-bit
             // file, where the tone crosses zero.
             set16(b, 44 + 200, 32767);
             t.putBytes(150, b);
         }},
        {"a chunk longer than the file", 150, "runs past the end",
         [](SoundCheck& t) {
             std::vector<uint8_t> b = waveBytes(toPcm(tone(1, 2205)));
             // Only 4410 data bytes follow this header, far fewer than it now claims.
             set32(b, kDataSizeAt, 100000);
             t.putBytes(150, b);
         }},
        {"an empty data chunk", 150, "empty",
         [](SoundCheck& t) { t.putBytes(150, waveBytes(Pcm{1, {}})); }},
        {"a voice too short", 2000, "the rule is 0.5-1.5s", [](SoundCheck& t) { t.put(2000, tone(1, 20000)); }},
        {"a number without a recipe", 620, "has no recipe",
         [](SoundCheck& t) {
             // The file of 620 stays on disk and the manifest still asks for it; only the recipe
             // goes.
             std::erase_if(t.sources.recipes, [](const Recipe& r) { return r.first == 620; });
         }},
        {"a report in a voice block", 2005, "lies in the German voice block",
         [](SoundCheck& t) { t.sources.unitSounds.push_back(2005); }},
    };
    for (const BadCase& c : cases) {
        // The framework has called SetUp once already. Calling it again rewrites all seven files
        // and the sources, which undoes what the previous case spoilt.
        SetUp();
        c.spoil(*this);
        CheckResult result = check();
        std::string name = soundFileName(c.number);
        bool found = false;
        for (const std::string& p : result.problems) {
            // One matching problem is enough, because a broken file may give several.
            found |= p.starts_with(name + ": ") && p.find(c.expected) != std::string::npos;
            // Only the spoilt file is refused: the rule that fires is the one the case breaks.
            EXPECT_TRUE(p.starts_with(name)) << c.what << ": " << p;
        }
        EXPECT_TRUE(found) << c.what << ": no problem \"" << c.expected << "\" for " << name;
    }
}

TEST_F(SoundCheck, ARecipeWithoutACallerIsRefused) {
    std::vector<std::string> errors;
    // The recipe is added to those already parsed, so the rest of the set still passes and this is
    // the only problem. Its line number counts within the text of this call.
    ASSERT_TRUE(parseRecipes("999 click 0.04 -12\n", "sounds.txt", sources.recipes, errors));
    CheckResult result = check();
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0], "sounds.txt:1: sound 999 has a recipe but no caller in the manifest");
}

TEST_F(SoundCheck, TheListingShowsEachFileWithItsLevelsAndJoin) {
    std::string text = listing(check());
    // 129213 frames at 44100 Hz are 2.930 s. A plain sample has no join to measure, hence the two
    // dashes.
    EXPECT_NE(text.find("\n620 1 129213 2.930 -12.0 -15.1 - -\n"), std::string::npos) << text;
    // The loop's tone joins with a step no larger than its neighbours'.
    EXPECT_NE(text.find("\n300 1 22100 0.501 -12.0 -15.1 "), std::string::npos) << text;
}

}  // namespace

namespace {

TEST_F(SoundCheck, ChunksAreFoundInAnyOrder) {
    // The game's reader searches for "fmt " and "data", so a file that holds them the other way round,
    // with another chunk between, plays; the check reads it alike.
    std::vector<uint8_t> plain = waveBytes(toPcm(tone(1, 2205)));
    // Bytes 0-11 are the RIFF header, 12-35 the format chunk (8 bytes of header and 16 of fields),
    // and the data chunk runs from 36 to the end.
    std::vector<uint8_t> fmt(plain.begin() + 12, plain.begin() + 36);
    std::vector<uint8_t> data(plain.begin() + 36, plain.end());
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 12);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), list.begin(), list.end());
    bytes.insert(bytes.end(), fmt.begin(), fmt.end());
    // The RIFF size counts everything after its own first 8 bytes, so it must grow by the 12 bytes
    // of the added chunk.
    set32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    putBytes(150, bytes);
    CheckResult result = check();
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    ASSERT_FALSE(result.files.empty());
    // Files come in ascending order of number, so the reordered 150 is first; its peak shows that
    // the samples were read from the right place.
    EXPECT_EQ(result.files.front().number, 150);
    EXPECT_NEAR(result.files.front().peakDb, -12.0, 0.1);
}

}  // namespace
