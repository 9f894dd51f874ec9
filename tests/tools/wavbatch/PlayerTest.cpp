// The decoding front end called in the test process, as the batch step and other command lines call it.
#include "tools/wavbatch/Player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/wavbatch/Decoder.h"
#include "support/NamedPipe.h"
#include "tools/wavbatch/WavbatchFixture.h"

namespace wavbatch_test {
namespace {

using namespace wavbatch;

/// A null-ended argument vector that owns its texts.
class Arguments {
public:
    // Copies the texts first and takes pointers afterwards, because growing the list could move
    // them. The pointers stay tied to this object's texts, so pass the object itself around and
    // not a copy.
    Arguments(std::initializer_list<std::string> texts) : texts_(texts) {
        for (std::string& text : texts_) {
            pointers_.push_back(text.data());
        }
        // parse_options is given no count, so this null is what marks the end. count() leaves it
        // out, as argc does.
        pointers_.push_back(nullptr);
    }
    char** data() { return pointers_.data(); }
    int count() const { return static_cast<int>(texts_.size()); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// Puts the shared option variables back to the values that mean "not given". They live as long as
// the process, so without this one case would see the ports, volume or name of the case before.
void resetOptions() {
    output_ports = 0;
    output_volume = -1;
    output_name = nullptr;
}

TEST(Player, ParseOptionsReadsOptionsUpToTheFirstInputName) {
    struct Case {
        std::initializer_list<std::string> arguments;
        std::int32_t ports;
        std::int32_t volume;
        const char* name;
        int firstInput;  // position after the program name; the argument count when there is none
    };
    // Ports combine as bits: line is 1 and speaker is 2, and line with headphone gives 5; naming
    // speaker twice still gives 2. For volume and output the last option wins. Volumes follow C
    // number prefixes, so 0x40 is 64, 010 is octal 8, 12abc is 12 and abc is 0. Nothing after the
    // first input name is looked at, which is why -x and -volume=500 pass there.
    const Case cases[] = {
        {{"-output=wav:./a/x.wav", "./a/x.mp3"}, 0, -1, "wav:./a/x.wav", 1},
        {{"-output=a", "-output=b"}, 0, -1, "b", 2},
        {{"-port=line", "-port=headphone"}, 5, -1, nullptr, 2},
        {{"-port=speaker", "-port=speaker"}, 2, -1, nullptr, 2},
        {{"-volume=0"}, 0, 0, nullptr, 1},
        {{"-volume=100"}, 0, 100, nullptr, 1},
        {{"-volume=0x40"}, 0, 64, nullptr, 1},
        {{"-volume=010"}, 0, 8, nullptr, 1},
        {{"-volume=12abc"}, 0, 12, nullptr, 1},
        {{"-volume= +7", "-volume=abc"}, 0, 0, nullptr, 2},
        {{"in.mp3", "-x", "-h", "-volume=500"}, 0, -1, nullptr, 0},
        {{"-port=line", "file:in.mp3", "-"}, 1, -1, nullptr, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts = {"xaudio"};
        texts.insert(texts.end(), c.arguments);
        // Pointers are collected only once texts is complete, since inserting more could move the
        // strings.
        std::vector<char*> argv;
        for (std::string& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        resetOptions();
        char** first = parse_options(nullptr, argv.data() + 1);
        SCOPED_TRACE(texts[1]);
        // The returned pointer stands at the first input name, or at the closing null when there
        // is none. The difference is therefore the number of options consumed.
        EXPECT_EQ(first - (argv.data() + 1), c.firstInput);
        EXPECT_EQ(output_ports, c.ports);
        EXPECT_EQ(output_volume, c.volume);
        EXPECT_STREQ(output_name, c.name);
    }
}

// EXPECT_EXIT runs the call in a child process and matches what it writes to standard error, so
// the exit does not end the test program.
TEST(PlayerDeathTest, UsageErrorsPrintWhyThenTheVersionAndHintAndExitWithOne) {
    struct Case {
        const char* argument;
        const char* message;  // a regular expression
    };
    // Messages are matched letter by letter, so changing the wording in the player means changing
    // it here as well. A volume too large for 32 bits is reported as 2147483647, the largest value
    // that fits.
    const Case cases[] = {
        {"-port=Line", "^xaudio: invalid port name \\[-port=Line\\]\n"},
        {"-port=", "^xaudio: invalid port name \\[-port=\\]\n"},
        {"-volume=101", "^xaudio: volume out of range \\[101\\]\n"},
        {"-volume=-1", "^xaudio: volume out of range \\[-1\\]\n"},
        {"-volume=99999999999", "^xaudio: volume out of range \\[2147483647\\]\n"},
        {"-output=", "^xaudio: invalid output filename\n"},
        {"-x", "^xaudio: invalid otpion -x\n"},
        {"-", "^xaudio: invalid otpion -\n"},
    };
    // In [^]\n] the first bracket after ^ is a literal one, so the class accepts any library name
    // up to the closing bracket. The final $ allows nothing after the hint.
    const std::string tail =
        "xaudio version 1\\.0a \\[decoder library [^]\n]+\\]\nuse 'xaudio -h' for a list of options\n$";
    for (const Case& c : cases) {
        Arguments arguments{"-port=line", c.argument, "in.mp3"};
        resetOptions();
        EXPECT_EXIT(parse_options(nullptr, arguments.data() + 1), testing::ExitedWithCode(1),
                    std::string(c.message) + tail)
            << c.argument;
    }
}

TEST(PlayerDeathTest, HelpPrintsTheUsageTextAndExitsWithZero) {
    for (const char* help : {"-h", "-help"}) {
        // There is no program name here, so data() is passed without the + 1. The valid volume in
        // front shows that help is also found after other options.
        Arguments arguments{"-volume=5", help, "in.mp3"};
        // The 22 lines in the middle are only counted, not compared, so adding or removing a usage
        // line changes this number.
        EXPECT_EXIT(parse_options(nullptr, arguments.data()), testing::ExitedWithCode(0),
                    "^XAUDIO\\. MPEG Audio Player\nVersion 1\\.0a \\[decoder library [^]\n]+\\]\n\n"
                    "USAGE: xaudio \\[options\\] \\[<bitstream url>\\]\n([^\n]*\n){22}"
                    " {23}\\(note: more than one -port=\\.\\.\\. option can be selected\\)\n"
                    "  -volume=<n> {10}sets the volume of the audio output\n"
                    " {23}<n> is between 0 and 100\n$")
            << help;
    }
    EXPECT_EXIT(print_usage(), testing::ExitedWithCode(0),
                "\n  -h, -help {12}prints this usage information\n"
                ".*\n {23}raw:<filename>, or just <filename> for raw PCM output\n {25}or\n"
                " {23}wav:<filename> for WAV output\n {25}or\n"
                " {23}- \\(just the characher '-'\\) for standard output\n"
                "  -port=line {11}enable audio on the sound card's line out\n");
}

TEST(Player, CallbacksPrintTheLibraryReports) {
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*print)();
        const char* text;
    };
    // The 9 passed to on_progress does not appear in the output. An empty detail makes on_debug
    // drop the parentheses but keep the space before them, and a null detail makes on_error end
    // after the message.
    const Case cases[] = {
        {[] { on_progress(nullptr, 9, 3, 12345L, "reading"); },
         "XAUDIO: progress code=3 value=12345 reading\n"},
        {[] { on_debug(nullptr, 1, 2, "seek", "frame 7"); },
         "XAUDIO: debug, source=1, level=2, seek (frame 7)\n"},
        {[] { on_debug(nullptr, 1, 2, "seek", ""); }, "XAUDIO: debug, source=1, level=2, seek \n"},
        {[] { on_error(nullptr, 0, -14, "damaged", "sync"); },
         "XAUDIO: error, source=0, code=-14, damaged(sync)\n"},
        {[] { on_error(nullptr, 2, -12, "write", nullptr); }, "XAUDIO: error, source=2, code=-12, write\n"},
    };
    for (const Case& c : cases) {
        // Capturing begins before the call and ends when the text is fetched, so each case needs a
        // capture of its own.
        testing::internal::CaptureStderr();
        c.print();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

TEST(Player, StreamInfoPrintsTheStreamWhileNewAndTheDurationWhenItChanges) {
    InputInfo input;
    StreamInfo stream;
    Decoder decoder;
    // The decoder only points to these two variables, so every step below changes what it reports
    // by assigning to them.
    decoder.inputInfo = &input;
    decoder.streamInfo = &stream;
    struct Step {
        StreamInfo stream;
        std::int32_t duration;
        const char* text;
    };
    // The steps depend on their order, because the last duration is remembered. Going from 0 to 5
    // prints it, a second 5 prints nothing, and going back to 0 prints "unknown". The stream line
    // appears only when the first field is 1. Layer 0 reads "invalid" while 4 and -7 read
    // "unknown", and the modes -1 and 4 also read "unknown".
    const Step steps[] = {
        {{0, 1, 3, 128, 44100, 1}, 0, ""},
        {{1, 1, 3, 128, 44100, 1},
         0,
         "XAUDIO: stream type = MPEG 1, layer III, 128 kbps, 44100 hz, joint-stereo\n"},
        {{0, 1, 3, 128, 44100, 1}, 5, "XAUDIO: input duration = 5 seconds\n"},
        {{0, 1, 3, 128, 44100, 1}, 5, ""},
        {{1, 2, 0, 8, 8000, 3},
         0,
         "XAUDIO: stream type = MPEG 2, layer invalid, 8 kbps, 8000 hz, single-channel\n"
         "XAUDIO: input duration = unknown\n"},
        {{1, 1, 4, 32, 32000, -1},
         0,
         "XAUDIO: stream type = MPEG 1, layer unknown, 32 kbps, 32000 hz, unknown\n"},
        {{1, 1, -7, 32, 32000, 4},
         0,
         "XAUDIO: stream type = MPEG 1, layer unknown, 32 kbps, 32000 hz, unknown\n"},
    };
    // This variable outlives the test, so it is cleared both before the steps and after them.
    last_duration = 0;
    for (const Step& step : steps) {
        stream = step.stream;
        input.duration = step.duration;
        testing::internal::CaptureStderr();
        print_stream_info(&decoder);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), step.text);
    }
    last_duration = 0;
}

TEST(Player, AllInputsOfOneCallGoToTheOneOutput) {
    TempFolder folder;
    const fs::path first = folder.path() / "first.mp3";
    const fs::path second = folder.path() / "second.mp3";
    makeMp3(first, {44100, 1, 440, 0.3});
    makeMp3(second, {44100, 1, 660, 0.5});
    Decoded both = decodeMp3(first);
    const Decoded more = decodeMp3(second);
    // The expected sound is the first input's bytes followed directly by the second's. The two
    // inputs are made differently, so a swapped order would be noticed.
    both.bytes.insert(both.bytes.end(), more.bytes.begin(), more.bytes.end());
    for (const char* kind : {"wav:", "raw:", ""}) {
        const fs::path out = folder.path() / "out";
        // The missing file stands between two good ones: the run has to report it, carry on with
        // the second and still return the error code. All three kinds write to the same path, so
        // each run must also replace the earlier output.
        Arguments arguments{"xaudio", "-output=" + std::string(kind) + out.string(), first.string(),
                            (folder.path() / "missing.mp3").string(), second.string()};
        testing::internal::CaptureStderr();
        const int result = player_main(arguments.count(), arguments.data());
        const std::string err = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(kind);
        EXPECT_EQ(result, kPlayerInputNotOpened);
        EXPECT_NE(err.find("XAUDIO: cannot open input (no such file)\n"), std::string::npos) << err;
        const std::string written = readText(out);
        // The WAV header takes 44 bytes; raw output and a bare file name have none.
        const std::size_t header = std::string(kind) == "wav:" ? 44 : 0;
        // Stops the test on a wrong size, since substr throws when the file is shorter than the
        // header.
        ASSERT_EQ(written.size(), header + both.bytes.size());
        EXPECT_EQ(written.substr(header), std::string(both.bytes.begin(), both.bytes.end()));
    }
}

TEST(Player, WithoutInputNamesStandardInputIsDecoded) {
    TempFolder folder;
    const fs::path mp3 = folder.path() / "in.mp3";
    makeMp3(mp3, {22050, 1, 500, 0.3});
    const Decoded expected = decodeMp3(mp3);
    // Redirects standard input for the whole test process, and nothing here puts it back.
    ASSERT_NE(std::freopen(mp3.c_str(), "rb", stdin), nullptr);
    Arguments arguments{"xaudio", "-output=wav:" + (folder.path() / "out.wav").string()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(player_main(arguments.count(), arguments.data()), kPlayerConverted);
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the start of the report is fixed. A rate of 22050 Hz belongs to MPEG 2, which is why
    // this line differs from one for a 44100 Hz file.
    EXPECT_TRUE(err.starts_with("XAUDIO: playing from stdin\nXAUDIO: stream type = MPEG 2, layer III, "))
        << err;
    EXPECT_EQ(readText(folder.path() / "out.wav").substr(44),
              std::string(expected.bytes.begin(), expected.bytes.end()));
}

TEST(PlayerDeathTest, AnOutputThatCannotBeOpenedEndsTheProcess) {
    TempFolder folder;
    // The folder "none" is never created. The pattern is anchored at both ends, so the process has
    // to stop at the output without a word about x.mp3, which this test does not make either.
    Arguments noFolder{"xaudio", "-output=wav:" + (folder.path() / "none" / "x.wav").string(), "x.mp3"};
    EXPECT_EXIT(player_main(noFolder.count(), noFolder.data()), testing::ExitedWithCode(1),
                "^XAUDIO: cannot instanciate  output \\(no such file\\)\n$");
    // With ports and no output name the sound card is chosen, and opening it fails with a message
    // of its own.
    Arguments soundCard{"xaudio", "-port=speaker", "-volume=50", "x.mp3"};
    EXPECT_EXIT(player_main(soundCard.count(), soundCard.data()), testing::ExitedWithCode(1),
                "^XAUDIO: cannot instanciate  output \\(no sound card output in this build\\)\n$");
}

// Opening a named pipe normally blocks until the other end is opened, so the player has to answer
// without waiting for that. A refused input comes back as a return code, while a refused output
// ends the process, hence the two kinds of check.
TEST(PlayerDeathTest, APipeAsInputOrOutputIsRefusedWithoutWaiting) {
    TempFolder folder;
    const fs::path pipe = folder.path() / "pipe.mp3";
    makeNamedPipe(pipe);
    Arguments reading{"xaudio", "-output=wav:" + (folder.path() / "out.wav").string(), pipe.string()};
    // Declared outside the lambda so that the captured text can still be compared after the call.
    std::string err;
    EXPECT_EQ(answersWithoutWaiting(pipe,
                                    [&] {
                                        testing::internal::CaptureStderr();
                                        const int result = player_main(reading.count(), reading.data());
                                        err = testing::internal::GetCapturedStderr();
                                        return result == kPlayerInputNotOpened;
                                    }),
              true);
    EXPECT_EQ(err, "XAUDIO: cannot open input (not a regular file)\n");
    for (const char* kind : {"wav:", "raw:"}) {
        Arguments writing{"xaudio", "-output=" + std::string(kind) + pipe.string(), "x.mp3"};
        // Either reason is accepted for an output pipe; what matters is that the process ends with
        // code 1.
        EXPECT_EXIT(player_main(writing.count(), writing.data()), testing::ExitedWithCode(1),
                    "^XAUDIO: cannot instanciate  output \\((not a regular file|cannot open file)\\)\n$")
            << kind;
    }
}

}  // namespace
}  // namespace wavbatch_test
