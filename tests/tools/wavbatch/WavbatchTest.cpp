// The batch tool run as a program in temporary folder trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "engine/WaveFile.h"
#include "tools/wavbatch/BatchConversion.h"
#include "tools/wavbatch/WavbatchFixture.h"

namespace wavbatch_test {
namespace {

// The trailing blank belongs to the prefix, so what follows it on a line is exactly the path.
constexpr const char* kProcessing = "Processing: ";

// The wording stays plural for a count of one, and the folder the run starts in counts as a
// directory.
std::string summary(int files, int folders) {
    return "Processed " + std::to_string(files) + " MP3 files in " + std::to_string(folders) +
           " directories.\n";
}

/// The paths of the "Processing" lines, in order.
std::vector<std::string> processed(const RunResult& run) {
    std::vector<std::string> paths;
    for (const std::string& line : linesOf(run.out)) {
        if (line.starts_with(kProcessing)) {
            paths.push_back(line.substr(std::strlen(kProcessing)));
        }
    }
    return paths;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Little-endian: the bytes 44 AC (hex) give 0xAC44, which is 44100. The caller must make sure that
// at + 1 is inside the vector.
std::uint16_t le16(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The high half is widened to unsigned before the shift; as a promoted int, a value of 0x8000 or
// more would be shifted into the sign bit.
std::uint32_t le32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return le16(bytes, at) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

/// Names in the tree (recursively) that the tool's temporaries have: none must be left after a run.
std::vector<std::string> temporariesIn(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().starts_with(".wavbatch-")) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

/// The WAV file beside an MP3 file reads in the game's reader and holds what libmpg123 decodes.
void expectWavOf(const fs::path& wav, const Decoded& expected) {
    std::vector<uint8_t> format;
    std::vector<uint8_t> data;
    // A failed ASSERT returns from this helper only, and the calling test goes on. The size check
    // after it has to come before the fixed offsets are read from the format block.
    ASSERT_EQ(loadWaveFile(wav.string(), format, data), kWaveOk) << wav;
    ASSERT_GE(format.size(), kWavePcmFormatBytes);
    EXPECT_EQ(le16(format, 0), 1);  // PCM
    EXPECT_EQ(le16(format, 2), expected.channels);
    EXPECT_EQ(le32(format, 4), static_cast<std::uint32_t>(expected.frequency));
    // Bytes per second, with two bytes a sample: 44100 Hz stereo gives 44100 * 2 * 2 = 176400. The
    // block size checked next is 4 for stereo and 2 for mono.
    EXPECT_EQ(le32(format, 8), static_cast<std::uint32_t>(expected.frequency * expected.channels * 2));
    EXPECT_EQ(le16(format, 12), expected.channels * 2);
    EXPECT_EQ(le16(format, 14), 16);
    // Two empty sequences compare equal, so without this line a reference decoding that gave
    // nothing would let an empty WAV file pass.
    EXPECT_FALSE(expected.bytes.empty());
    // With both end iterators given, std::equal also fails on different lengths, so a WAV file cut
    // short does not pass as a matching prefix.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.bytes.begin(), expected.bytes.end()))
        << wav << ": " << data.size() << " bytes, libmpg123 gives " << expected.bytes.size();
    // The 44 bytes are the RIFF header (12), the format chunk (8 + 16) and the data chunk's header
    // (8). Equality rules out further chunks and stray bytes after the samples.
    EXPECT_EQ(fs::file_size(wav), 44 + data.size());
}

/// Every file below the folder with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Paths relative to the root are the keys and a folder is entered as "/", so comparing two
        // of these maps shows added, removed and changed entries, empty folders included.
        files[fs::relative(entry.path(), root).string()] =
            entry.is_regular_file() ? readText(entry.path()) : "/";
    }
    return files;
}

TEST(Wavbatch, FolderWithoutMp3FilesPrintsOnlyTheSummary) {
    TempFolder tree;
    writeText(tree.path() / "notes.txt", "x");
    const RunResult run = runWavbatch(tree.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, summary(0, 1));
    EXPECT_EQ(run.err, "");
}

// The tool takes no arguments: asked for help it says what it does, and any argument ends it, named; in
// either case before a file is touched.
TEST(Wavbatch, HelpOrAnyArgumentLeavesEveryFileAsItWas) {
    TempFolder tree;
    fs::create_directory(tree.path() / "sub");
    makeMp3(tree.path() / "a.mp3");
    makeMp3(tree.path() / "sub" / "b.mp3");
    // Shares its base name with a.mp3, so a conversion started by mistake would show up here as a
    // replaced recording as well as a missing MP3 file.
    writeText(tree.path() / "a.wav", "an older recording");
    const auto before = filesBelow(tree.path());
    // The third field is the line expected ahead of the usage text. Of two arguments only the
    // first is named, as the -output case shows.
    const struct {
        const char* arguments;
        int exitCode;
        const char* said;
    } cases[] = {
        {"--help", 0, ""},
        {"-h", 0, ""},
        {"--frob", 2, "wavbatch: unknown option --frob\n"},
        {"-output=x.wav a.mp3", 2, "wavbatch: unknown option -output=x.wav\n"},
        {"sub", 2, "wavbatch: takes no arguments, given sub\n"},
    };
    // The cases share one tree and one snapshot, so each run has to leave it intact for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = runWavbatch(tree.path(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Help that was asked for goes to standard output with code 0; a rejected argument puts
        // the same usage text on standard error with code 2. The other stream must stay empty in
        // both cases.
        const std::string& usage = c.exitCode == 0 ? run.out : run.err;
        EXPECT_TRUE(usage.starts_with(std::string(c.said) + "usage: wavbatch\n")) << usage;
        EXPECT_NE(usage.find("DELETES each MP3 file once\nits WAV file is complete"), std::string::npos);
        EXPECT_EQ(c.exitCode == 0 ? run.err : run.out, "");
        EXPECT_EQ(filesBelow(tree.path()), before);
    }
}

TEST(Wavbatch, ConvertsEveryMp3FileOfTheTreeDepthFirstAndDeletesIt) {
    TempFolder tree;
    const fs::path& root = tree.path();
    fs::create_directories(root / "Music" / "Live");
    // A folder whose name ends like an MP3 file has to be walked, not opened as audio, and must
    // still be there afterwards.
    fs::create_directories(root / "Album.mp3");
    fs::create_directories(root / "empty");
    // The extension counts in any letter case, and a name that is nothing but the extension is
    // converted too: .mp3 becomes .wav.
    for (const char* name : {"A.MP3", "b.Mp3", ".mp3", "Music/one.mp3", "Music/Live/two.mp3",
                             "Music/three.mp3", "Album.mp3/four.mp3"}) {
        makeMp3(root / name);
    }
    // Near misses: more text after the extension, no dot, a cut extension, or another final
    // extension. Each file holds its own name, so the check after the run can tell whether it was
    // altered.
    const std::vector<const char*> untouched = {"c.mp3.txt", "d.mp3x",     "mp3",
                                                "e.wav",     "Music/f.mp", "g.mp3.wav"};
    for (const char* name : untouched) {
        writeText(root / name, name);
    }
    // Decoded before the run, which deletes the file. One decoding serves all seven files because
    // they are copies of the same default tone.
    const Decoded expected = decodeMp3(root / "A.MP3");

    const RunResult run = runWavbatch(root);

    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The five directories are the root, Music, Music/Live, Album.mp3 and empty; a folder without
    // files counts too.
    EXPECT_TRUE(run.out.ends_with(summary(7, 5))) << run.out;
    const std::vector<std::string> paths = processed(run);
    // Compared as a set because the order of entries within a folder depends on the file system.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
              (std::set<std::string>{"./A.MP3", "./b.Mp3", "./.mp3", "./Music/one.mp3",
                                     "./Music/Live/two.mp3", "./Music/three.mp3", "./Album.mp3/four.mp3"}));
    // Depth first: the files under any one folder come in one unbroken run.
    for (const char* folder : {"./Music/", "./Music/Live/", "./Album.mp3/"}) {
        const auto inside = [&](const std::string& path) { return path.starts_with(folder); };
        const auto first = std::find_if(paths.begin(), paths.end(), inside);
        // The base of the reverse match lies one past the last path inside the folder. For the
        // order A, Music/one, Music/Live/two, Music/three, b the range is entries 1 to 3, and a
        // foreign path between them would fail the check.
        const auto last = std::find_if(paths.rbegin(), paths.rend(), inside).base();
        EXPECT_TRUE(std::all_of(first, last, inside)) << folder;
    }
    for (const char* wav : {"A.wav", "b.wav", ".wav", "Music/one.wav", "Music/Live/two.wav",
                            "Music/three.wav", "Album.mp3/four.wav"}) {
        expectWavOf(root / wav, expected);
    }
    for (const char* mp3 : {"A.MP3", "b.Mp3", ".mp3", "Music/one.mp3", "Album.mp3/four.mp3"}) {
        EXPECT_FALSE(fs::exists(root / mp3)) << mp3;
    }
    EXPECT_TRUE(fs::is_directory(root / "Album.mp3"));
    for (const char* name : untouched) {
        EXPECT_EQ(readText(root / name), name);
    }
    // One line for each of the seven files: the stream report goes to standard error, apart from
    // the "Processing" lines on standard output.
    EXPECT_EQ(countOf(run.err, "XAUDIO: stream type = MPEG 1, layer III, 128 kbps, 44100 hz, joint-stereo\n"),
              7u)
        << run.err;
}

TEST(Wavbatch, WavFilesHoldWhatLibmpg123DecodesInEachFormat) {
    // The rates reach across the MPEG versions: 44100 and 32000 Hz belong to MPEG 1, 22050 Hz to
    // MPEG 2, and 8000 Hz to the MPEG 2.5 extension.
    const Tone tones[] = {
        {44100, 2, 440, 0.5}, {44100, 1, 300, 0.3},  {22050, 1, 660, 0.4},
        {8000, 1, 200, 0.4},  {32000, 2, 1000, 1.2},
    };
    TempFolder tree;
    std::vector<Decoded> expected;
    for (std::size_t i = 0; i < std::size(tones); ++i) {
        const fs::path mp3 = tree.path() / ("tone" + std::to_string(i) + ".mp3");
        makeMp3(mp3, tones[i]);
        expected.push_back(decodeMp3(mp3));
        // Checks the fixture itself: if the encoder had changed the rate or the channels, the test
        // would no longer cover the format listed in the table.
        EXPECT_EQ(expected.back().frequency, tones[i].frequency);
        EXPECT_EQ(expected.back().channels, tones[i].channels);
    }

    const RunResult run = runWavbatch(tree.path());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (std::size_t i = 0; i < std::size(tones); ++i) {
        SCOPED_TRACE(i);
        expectWavOf(tree.path() / ("tone" + std::to_string(i) + ".wav"), expected[i]);
    }
    EXPECT_NE(run.err.find(", 22050 hz, single-channel\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("XAUDIO: stream type = MPEG 2, layer III, "), std::string::npos) << run.err;
}

TEST(Wavbatch, Mp3FilesThatDoNotConvertAreKeptWithoutWavAndTheRunEndsNonZero) {
    TempFolder tree;
    const fs::path& root = tree.path();
    fs::create_directory(root / "sub");
    makeMp3(root / "good.mp3");
    makeMp3(root / "sub" / "good2.mp3");
    writeText(root / "text.mp3", "this is no MPEG audio at all\n");
    writeText(root / "empty.mp3", "");
    // A good start, then more garbage than the decoder will skip to find the next frame.
    makeMp3(root / "damaged.mp3", {44100, 2, 440, 1.0});
    std::string damaged = readText(root / "damaged.mp3");
    // One second at 128 kbps is about 16,000 bytes, so the zeros cover roughly bytes 5,300 to
    // 11,300, with intact frames on both sides. The replacement is as long as what it replaces, so
    // the file keeps its size.
    damaged.replace(damaged.size() / 3, 6000, std::string(6000, '\0'));
    writeText(root / "damaged.mp3", damaged);
    // Mono joined to stereo: one WAV file cannot hold both.
    makeMp3(root / "joined.mp3", {44100, 1, 300, 0.3});
    makeMp3(root / "stereo.tmp", {44100, 2, 300, 0.3});
    // The mono part comes first, so the file opens normally and the change of format is met only
    // during decoding.
    writeText(root / "joined.mp3", readText(root / "joined.mp3") + readText(root / "stereo.tmp"));
    // Removed before the run so that the tree holds only the files the test means to check.
    fs::remove(root / "stereo.tmp");
    // A link whose WAV name is the very file it links to.
    makeMp3(root / "self.wav");
    fs::create_symlink("self.wav", root / "self.mp3");
    const std::string self = readText(root / "self.wav");
    // A WAV file that was there already survives a conversion that fails.
    writeText(root / "text.wav", "an older recording");
    const std::string text = readText(root / "text.mp3");

    const RunResult run = runWavbatch(root);

    EXPECT_EQ(run.exitCode, 1);
    // Failed files count as processed: two good ones, text, empty, damaged, joined and self make
    // seven.
    EXPECT_TRUE(run.out.ends_with(summary(7, 2))) << run.out;
    for (const char* kept : {"text.mp3", "empty.mp3", "damaged.mp3", "joined.mp3"}) {
        EXPECT_TRUE(fs::exists(root / kept)) << kept;
        EXPECT_NE(run.out.find(std::string("Not converted, kept: ./") + kept + " ("), std::string::npos)
            << run.out;
    }
    for (const char* removed : {"empty.wav", "damaged.wav", "joined.wav"}) {
        // symlink_status looks at the name itself, so even a dangling link left there would be
        // found.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / removed))) << removed;
    }
    EXPECT_EQ(readText(root / "text.wav"), "an older recording");
    EXPECT_EQ(temporariesIn(root), std::vector<std::string>{});
    EXPECT_EQ(readText(root / "text.mp3"), text);
    EXPECT_NE(run.out.find("Not converted, kept: ./self.mp3 (its WAV name leads to the MP3 file itself)\n"),
              std::string::npos);
    EXPECT_EQ(readText(root / "self.wav"), self);
    EXPECT_EQ(readText(root / "damaged.mp3"), damaged);
    EXPECT_TRUE(fs::exists(root / "good.wav"));
    EXPECT_TRUE(fs::exists(root / "sub" / "good2.wav"));
    EXPECT_FALSE(fs::exists(root / "good.mp3"));
    EXPECT_NE(run.out.find("Not converted, kept: ./text.mp3 (it could not be opened as MPEG audio)\n"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_NE(run.out.find("Not converted, kept: ./damaged.mp3 (its decoding failed)\n"), std::string::npos)
        << run.out << run.err;
    EXPECT_NE(run.out.find("Not converted, kept: ./joined.mp3 (its decoding failed)\n"), std::string::npos);
    EXPECT_NE(run.err.find("the audio format changed within the input\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("XAUDIO: cannot open input (no MPEG audio frames found)\n"), std::string::npos)
        << run.out << run.err;
    // The number after "code=" is left open; only the form of the message is checked.
    EXPECT_NE(run.err.find("XAUDIO: error, source=0, code="), std::string::npos) << run.err;
}

/// The MP3 file with the frame count of its encoder's Info (or Xing) frame set; lame writes one.
void setInfoFrameCount(const fs::path& mp3, std::uint32_t frames) {
    std::string bytes = readText(mp3);
    // lame names the tag "Info" in files of constant bit rate and "Xing" in those of variable bit
    // rate. Either way the layout that follows is the same.
    std::size_t tag = bytes.find("Info");
    tag = tag == std::string::npos ? bytes.find("Xing") : tag;
    ASSERT_NE(tag, std::string::npos) << mp3 << " has no Info frame";
    // The four-letter name is followed by four flag bytes, highest first, so offset 7 holds the
    // lowest flags. Bit 0 says that a frame count follows at offset 8; without it the bytes
    // written below would belong to another field.
    ASSERT_TRUE(bytes[tag + 7] & 1) << "the Info frame holds no frame count";
    for (int i = 0; i < 4; ++i) {
        // The count is stored highest byte first, with shifts of 24, 16, 8 and 0: 4,000,000 is
        // 0x003D0900 and becomes 00 3D 09 00.
        bytes[tag + 8 + i] = static_cast<char>(frames >> (24 - 8 * i));
    }
    writeText(mp3, bytes);
}

// An MP3 file that cannot be read says so (not that it is no MPEG audio), and one whose WAV file would pass
// the format's 4 GiB is refused before its samples are written; both are kept.
TEST(Wavbatch, UnreadableAndOverlongMp3FilesAreKeptWithTheirReason) {
    TempFolder tree;
    const fs::path& root = tree.path();
    // The process's own memory reads as a regular file whose first page fails to read.
    fs::create_symlink("/proc/self/mem", root / "memory.mp3");
    // 4,000,000 frames of 1,152 stereo samples: 18.4 GB of WAV data.
    makeMp3(root / "long.mp3");
    setInfoFrameCount(root / "long.mp3", 4000000);
    // Read after the count was changed, since this is the state the run must leave behind.
    const std::string longBytes = readText(root / "long.mp3");
    makeMp3(root / "locked.mp3");
    fs::permissions(root / "locked.mp3", fs::perms::none);
    // A privileged user reads the file in spite of its permissions. The answer is taken before the
    // run and decides whether the "permission denied" line can be expected.
    const bool canReadLocked = std::ifstream(root / "locked.mp3").good();

    const RunResult run = runWavbatch(root);
    std::error_code converted;  // by a user who reads it anyway
    // If the run converted the file it is gone by now, and the overload without an error_code
    // would throw.
    fs::permissions(root / "locked.mp3", fs::perms::owner_all, converted);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Not converted, kept: ./memory.mp3 (it could not be read: input read failed)\n"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_NE(run.out.find("Not converted, kept: ./long.mp3 (its WAV file would pass the format's limit of "
                           "4 GiB)\n"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_NE(run.err.find("XAUDIO: cannot open input (output too large for a WAV file)\n"),
              std::string::npos);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole MP3 files.
    EXPECT_TRUE(readText(root / "long.mp3") == longBytes);
    if (!canReadLocked) {
        EXPECT_NE(
            run.out.find("Not converted, kept: ./locked.mp3 (it could not be read: permission denied)\n"),
            std::string::npos)
            << run.out;
    }
    EXPECT_EQ(temporariesIn(root), std::vector<std::string>{});
    // locked.wav is left out because a user who can read locked.mp3 gets it converted.
    for (const char* wav : {"memory.wav", "long.wav"}) {
        EXPECT_FALSE(fs::exists(root / wav)) << wav;
    }
}

TEST(Wavbatch, AWavNameThatCannotTakeTheFileKeepsTheMp3AndTheRunGoesOn) {
    TempFolder tree;
    const fs::path& root = tree.path();
    makeMp3(root / "x.mp3");
    // A folder with something in it cannot be replaced by a file, so the failure comes when the
    // finished WAV file is to take its name.
    fs::create_directory(root / "x.wav");
    writeText(root / "x.wav" / "inside", "kept");
    makeMp3(root / "y.mp3");
    writeText(root / "y.wav", "read-only");
    // In a writable folder these permissions would not stop a rename over the name, so the refusal
    // expected below has to rest on the file's own mode.
    fs::permissions(root / "y.wav", fs::perms::owner_read | fs::perms::group_read);
    makeMp3(root / "z.mp3");

    const RunResult run = runWavbatch(root);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Not converted, kept: ./x.mp3 (its WAV file could not be put in place: "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Not converted, kept: ./y.mp3 (its WAV file is read-only)\n"), std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(root / "x.mp3"));
    EXPECT_EQ(readText(root / "x.wav" / "inside"), "kept");
    EXPECT_TRUE(fs::exists(root / "y.mp3"));
    EXPECT_EQ(readText(root / "y.wav"), "read-only");
    EXPECT_TRUE(fs::exists(root / "z.wav"));
    EXPECT_FALSE(fs::exists(root / "z.mp3"));
    EXPECT_EQ(temporariesIn(root), std::vector<std::string>{});
}

TEST(Wavbatch, AFolderWhereNoOutputCanBeCreatedEndsTheRunAndKeepsTheMp3) {
    TempFolder tree;
    const fs::path folder = tree.path() / "locked";
    fs::create_directory(folder);
    makeMp3(folder / "x.mp3");
    // Read and execute let the tool list the folder and open x.mp3, but no new file can be created
    // in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    writeText(folder / "probe", "x");
    // The probe exists only if this user can write regardless of the permissions; the situation
    // under test cannot be set up then.
    if (fs::exists(folder / "probe")) {
        fs::remove(folder / "probe");
        GTEST_SKIP() << "this user writes into folders without write permission";
    }

    const RunResult run = runWavbatch(tree.path());

    EXPECT_EQ(run.exitCode, 1);
    // The whole output is compared: there is no "Not converted" line and no summary, because this
    // failure ends the run instead of passing on to the next file.
    EXPECT_EQ(run.out, "Processing: ./locked/x.mp3\n");
    EXPECT_EQ(run.err, "XAUDIO: cannot instanciate  output (permission denied)\n");
    EXPECT_TRUE(fs::exists(folder / "x.mp3"));
}

TEST(Wavbatch, ALinkPlantedAtTheWavNameIsReplacedNeverWrittenThrough) {
    TempFolder outside;
    writeText(outside.path() / "victim.txt", "not a recording");
    TempFolder tree;
    const fs::path& root = tree.path();
    makeMp3(root / "x.mp3");
    fs::create_symlink(outside.path() / "victim.txt", root / "x.wav");
    makeMp3(root / "y.mp3");
    // Writes to /dev/full fail for lack of space, so output sent through this link could not end
    // in the exit code 0 expected below.
    fs::create_symlink("/dev/full", root / "y.wav");
    const Decoded expected = decodeMp3(root / "x.mp3");

    const RunResult run = runWavbatch(root);

    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(readText(outside.path() / "victim.txt"), "not a recording");
    for (const char* wav : {"x.wav", "y.wav"}) {
        // Looks at the name without following it; a link still in place would fail here even if it
        // led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / wav))) << wav;
        expectWavOf(root / wav, expected);
    }
}

TEST(Wavbatch, AKilledRunLeavesNoPartialWavUnderTheRealName) {
    // Long enough that some of the kill times land inside the conversion.
    const Tone tone{44100, 2, 440, 30.0};
    TempFolder tree;
    const fs::path& root = tree.path();
    makeMp3(root / "song.mp3", tone);
    const Decoded expected = decodeMp3(root / "song.mp3");
    for (const char* delay : {"0.02", "0.05", "0.1", "0.2", "0.4"}) {
        SCOPED_TRACE(delay);
        // A run that finishes before its kill time deletes the MP3 file, so each round starts by
        // putting it back.
        makeMp3(root / "song.mp3", tone);
        writeText(root / "song.wav", "the recording from before");
        // The result is ignored because both a killed and a finished run are allowed; only the
        // files left behind are judged.
        runWavbatch(root, "", std::string("timeout -s KILL ") + delay);
        // Either the old file or a complete new one; never a file with a wrong header.
        if (readText(root / "song.wav") != "the recording from before") {
            expectWavOf(root / "song.wav", expected);
        }
        // A process ended by SIGKILL cannot clean up, so temporaries are allowed here. They are
        // removed to give the next delay a fresh start.
        for (const std::string& left : temporariesIn(root)) {
            fs::remove(left);
        }
    }
}

TEST(Wavbatch, TwoRunsInOneTreeLoseNothing) {
    TempFolder tree;
    const fs::path& root = tree.path();
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        names.push_back("track" + std::to_string(i));
        makeMp3(root / (names.back() + ".mp3"));
    }
    const Decoded expected = decodeMp3(root / "track0.mp3");

    // Started together, each converting what it finds, and failing on what the other has taken away.
    RunResult second;
    // The thread only runs the program and stores its result; all checks wait until after the
    // join, when both runs are over. Neither exit code is checked, since either run may fail on a
    // file the other took.
    std::thread other([&] { second = runWavbatch(root); });
    runWavbatch(root);
    other.join();

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Whichever run took a track, its MP3 file must be gone and its WAV file complete; a track
        // lost between the two runs would fail one of these checks.
        EXPECT_FALSE(fs::exists(root / (name + ".mp3")));
        expectWavOf(root / (name + ".wav"), expected);
    }
    EXPECT_EQ(temporariesIn(root), std::vector<std::string>{});

    // The same, one step at a time: a run that listed a file the other has converted since then finds it
    // gone and leaves the WAV file made from it alone.
    wavbatch::convert_file((root / "track0.mp3").string());
    expectWavOf(root / "track0.wav", expected);
}

TEST(Wavbatch, OnlyFoldersAndFilesAreWalkedNotFolderLinksPipesOrDevices) {
    TempFolder outside;
    makeMp3(outside.path() / "elsewhere.mp3");
    TempFolder tree;
    const fs::path& root = tree.path();
    fs::create_directory(root / "a");
    makeMp3(root / "a" / "song.mp3");
    // The target is relative to the folder holding the link, so it leads back to the root;
    // following it would walk the same tree again and again.
    fs::create_directory_symlink("..", root / "a" / "loop");
    fs::create_directory_symlink(outside.path(), root / "linked.mp3");
    fs::create_symlink(outside.path() / "elsewhere.mp3", root / "a" / "filelink.mp3");
    // This device delivers data without end, so reading it as an MP3 file would not reach an end
    // of file.
    fs::create_symlink("/dev/urandom", root / "noise.mp3");
    fs::create_symlink(root / "nothing", root / "dangling.mp3");
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a tool
    // that opened it would hang.
    ASSERT_EQ(std::system(("mkfifo '" + (root / "pipe.mp3").string() + "'").c_str()), 0);

    const RunResult run = runWavbatch(root);

    // What is no MP3 file is said; the pipes and devices named like one count against the run.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<std::string> paths = processed(run);
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
              (std::set<std::string>{"./a/song.mp3", "./a/filelink.mp3"}));
    // Only the song and the file link count as files, and only the root and a as directories;
    // entries reported as not handled or not walked are in neither number.
    EXPECT_TRUE(run.out.ends_with(summary(2, 2))) << run.out;
    for (const char* line : {"Not handled: ./noise.mp3 (not a regular file)\n",
                             "Not handled: ./dangling.mp3 (not a regular file)\n",
                             "Not handled: ./pipe.mp3 (not a regular file)\n",
                             "Not walked: ./linked.mp3 (a link to a folder is not followed)\n",
                             "Not walked: ./a/loop (a link to a folder is not followed)\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    EXPECT_TRUE(fs::exists(root / "a" / "song.wav"));
    // A link to a file is converted like the file; the link goes, what it points to stays.
    EXPECT_TRUE(fs::exists(root / "a" / "filelink.wav"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "a" / "filelink.mp3")));
    EXPECT_TRUE(fs::exists(outside.path() / "elsewhere.mp3"));
    // The WAV file is made beside the link, under the link's name, and not beside the file it
    // points to.
    EXPECT_FALSE(fs::exists(outside.path() / "elsewhere.wav"));
    EXPECT_TRUE(fs::is_symlink(root / "linked.mp3"));
    EXPECT_TRUE(fs::is_fifo(root / "pipe.mp3"));
}

TEST(Wavbatch, ASecondMp3OfTheSameWavNameIsKeptAndTheFirstRecordingStands) {
    TempFolder tree;
    makeMp3(tree.path() / "x.mp3", {44100, 2, 440, 0.3});
    // The names differ only in letter case, so both lead to x.wav. Different channels, pitch and
    // length make it possible to tell which recording ended up there.
    makeMp3(tree.path() / "x.MP3", {44100, 1, 880, 0.4});
    const Decoded lower = decodeMp3(tree.path() / "x.mp3");
    const Decoded upper = decodeMp3(tree.path() / "x.MP3");

    const RunResult run = runWavbatch(tree.path());

    const std::vector<std::string> paths = processed(run);
    // Has to stop the test on any other count, as the entries are read by index below.
    ASSERT_EQ(paths.size(), 2u) << run.out;
    // The file system decides which of the two comes first, so the expectations follow the order
    // the run reported.
    const bool lowerFirst = paths[0] == "./x.mp3";
    const std::string second = lowerFirst ? "x.MP3" : "x.mp3";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Not converted, kept: ./" + second +
                           " (another MP3 file has already made its WAV file)\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with(summary(2, 1)));
    EXPECT_TRUE(fs::exists(tree.path() / second));
    EXPECT_FALSE(fs::exists(tree.path() / (lowerFirst ? "x.mp3" : "x.MP3")));
    expectWavOf(tree.path() / "x.wav", lowerFirst ? lower : upper);
}

TEST(Wavbatch, AFolderThatCannotBeListedIsReportedAndCountsAgainstTheRun) {
    TempFolder tree;
    const fs::path& root = tree.path();
    fs::create_directory(root / "closed");
    makeMp3(root / "closed" / "hidden.mp3");
    makeMp3(root / "open.mp3");
    fs::permissions(root / "closed", fs::perms::none);
    // Without access, exists reports an error through denied and returns false instead of
    // throwing; true means this user is not held back by the permissions.
    if (std::error_code denied; fs::exists(root / "closed" / "hidden.mp3", denied)) {
        // Given back before the skip, which leaves the test at once; otherwise the temporary
        // folder could not be emptied.
        fs::permissions(root / "closed", fs::perms::owner_all);
        GTEST_SKIP() << "this user lists folders without read permission";
    }

    const RunResult run = runWavbatch(root);

    // Restored ahead of the checks, since hidden.mp3 can be looked up again only once its folder
    // is accessible.
    fs::permissions(root / "closed", fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Not handled: ./closed (the folder cannot be listed: "), std::string::npos) << run.out;
    // The closed folder counts as a directory although it could not be listed, while the file
    // inside it is not counted.
    EXPECT_TRUE(run.out.ends_with(summary(1, 2))) << run.out;
    EXPECT_TRUE(fs::exists(root / "closed" / "hidden.mp3"));
    EXPECT_TRUE(fs::exists(root / "open.wav"));
}

TEST(Wavbatch, LongPathsAreNeitherLimitedNorCut) {
    TempFolder tree;
    fs::path folder = tree.path();
    std::string relative = ".";
    // Each name stays below the usual limit of 255 bytes while the path as a whole passes it: 1 +
    // 3 * 151 for the folders and 205 for the file make 659 characters.
    for (char letter : {'p', 'q', 'r'}) {
        const std::string name(150, letter);
        folder /= name;
        relative += "/" + name;
    }
    fs::create_directories(folder);
    const std::string song(200, 's');
    makeMp3(folder / (song + ".mp3"));

    const RunResult run = runWavbatch(tree.path());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Compares the complete output, so a path shortened anywhere would show. The four directories
    // are the root and the three nested ones.
    EXPECT_EQ(run.out, kProcessing + relative + "/" + song + ".mp3\n" + summary(1, 4));
    EXPECT_TRUE(fs::exists(folder / (song + ".wav")));
}

}  // namespace
}  // namespace wavbatch_test
