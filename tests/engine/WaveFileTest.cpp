/*
 * Builds small RIFF files in memory, and a few on disk, to pin down how sound data is loaded whole
 * or streamed. The whole-file loaders return an error code and fill two vectors, one for the
 * format record and one for the samples. The streaming test instead keeps one WaveFile open and
 * depends on call order: open, find the data chunk, read, then rewind.
 */
#include "engine/WaveFile.h"

#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "app/toolkit/Folders.h"
#include "support/NamedPipe.h"

using namespace soundtest;

TEST(WaveFile, SoundFileNames) {
    // Numbers from 1000 up are padded to eight digits, while smaller ones get five zeros in front
    // whatever their length. So 128 still makes eight digits, but 50 makes seven (0000050) and 7
    // makes six (000007).
    const std::pair<int, const char*> cases[] = {
        {128, "WAV/00000128.wav"},
        {5010, "WAV/00005010.wav"},
        {12000, "WAV/00012000.wav"},
        {50, "WAV/0000050.wav"},
        {7, "WAV/000007.wav"},
        {32767, "WAV/00032767.wav"},
        {0x10000 + 171, "WAV/00000171.wav"},  // only the low 16 bits name the file
    };
    for (const auto& [number, name] : cases) {
        EXPECT_EQ(soundFileName(number), name) << number;
    }
}

TEST(WaveFile, LoadsFormatAndDataSkippingOtherChunks) {
    std::vector<uint8_t> chunks;
    putChunk(chunks, "LIST", {1, 2, 3});  // odd length: padded
    putChunk(chunks, "fmt ", pcmFormat(1));
    putChunk(chunks, "data", {10, 0, 20, 0, 30, 0});
    putChunk(chunks, "cue ", {9, 9, 9, 9});
    std::vector<uint8_t> format;
    std::vector<uint8_t> data;
    ASSERT_EQ(loadWaveBytes(riffWave(chunks), format, data), kWaveOk);
    EXPECT_EQ(data, (std::vector<uint8_t>{10, 0, 20, 0, 30, 0}));  // nothing of the chunk after it
    ASSERT_EQ(format.size(), kWaveFormatRecordBytes);
    auto pcm = pcmFormat(1);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), format.begin()));
    // A PCM format chunk is 16 bytes and carries no extra count, so the loader must supply these
    // two bytes as a zero count. Code that reads the record can then rely on the count being
    // there.
    EXPECT_EQ(format[16], 0);
    EXPECT_EQ(format[17], 0);
}

TEST(WaveFile, KeepsTheExtraBytesOfOtherFormats) {
    auto fmt = pcmFormat(2);
    fmt[0] = 2;  // not PCM: an extra count follows
    put16(fmt, 3);
    fmt.insert(fmt.end(), {7, 8, 9});
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", fmt);
    putChunk(chunks, "data", {1, 2, 3, 4});
    std::vector<uint8_t> format;
    std::vector<uint8_t> data;
    ASSERT_EQ(loadWaveBytes(riffWave(chunks), format, data), kWaveOk);
    // The chunk holds 16 format bytes, a two-byte count of 3 and the bytes 7, 8, 9, so the record
    // grows by exactly the counted bytes.
    EXPECT_EQ(format.size(), kWaveFormatRecordBytes + 3);
    EXPECT_EQ(format[16], 3);
    EXPECT_EQ(format.back(), 9);
}

TEST(WaveFile, RefusesBadFilesWithTheirErrors) {
    auto valid = waveBytes(1, {1, 0, 2, 0});
    auto withChunks = [](auto build) {
        std::vector<uint8_t> chunks;
        build(chunks);
        return riffWave(chunks);
    };
    auto shortFormat = withChunks([](auto& c) {
        putChunk(c, "fmt ", std::vector<uint8_t>(12, 0));
        putChunk(c, "data", {1, 0});
    });
    auto extraTooLong = withChunks([](auto& c) {
        auto fmt = pcmFormat(1);
        fmt[0] = 3;
        put16(fmt, 40);  // claims 40 extra bytes, holds none
        putChunk(c, "fmt ", fmt);
        putChunk(c, "data", {1, 0});
    });
    auto noData = withChunks([](auto& c) { putChunk(c, "fmt ", pcmFormat(1)); });
    auto emptyData = withChunks([](auto& c) {
        putChunk(c, "fmt ", pcmFormat(1));
        putChunk(c, "data", {});
    });
    auto truncated = valid;
    truncated.resize(truncated.size() - 1);  // the data chunk claims a byte the file lacks
    auto hugeData = withChunks([](auto& c) {
        putChunk(c, "fmt ", pcmFormat(1));
        putId(c, "data");
        put32(c, 0xFFFFFFF0u);
    });
    // With 32-bit arithmetic, 0xFFFFFFFF plus its pad byte would come to 0, and the search would
    // land on the format chunk right behind. The expected result is that no chunk is found.
    auto hugeSkip = withChunks([](auto& c) {
        putId(c, "junk");
        put32(c, 0xFFFFFFFFu);  // a skip far past the end must not wrap round
        putChunk(c, "fmt ", pcmFormat(1));
    });
    auto notWave = valid;
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    };
    // The code depends on the stage that fails: a bad header or format chunk is "not wave", a
    // missing or empty data chunk is "no memory", and a data length past the end of the file is
    // "bad chunk".
    const Case cases[] = {
        {"not wave", notWave, kWaveNotWave},
        {"tiny", {'R', 'I', 'F', 'F'}, kWaveNotWave},
        {"short format chunk", shortFormat, kWaveNotWave},
        {"extra bytes missing", extraTooLong, kWaveNotWave},
        {"no data chunk", noData, kWaveNoMemory},
        {"empty data", emptyData, kWaveNoMemory},
        {"truncated data", truncated, kWaveBadChunk},
        {"huge data", hugeData, kWaveBadChunk},
        {"huge skipped chunk", hugeSkip, kWaveNoChunk},
    };
    for (const Case& c : cases) {
        // Both vectors start with a byte in them, so the emptiness check below shows that a failed
        // load clears old contents.
        std::vector<uint8_t> format{1};
        std::vector<uint8_t> data{1};
        EXPECT_EQ(loadWaveBytes(c.bytes, format, data), c.error) << c.what;
        EXPECT_TRUE(format.empty() && data.empty()) << c.what;
    }
}

TEST(WaveFile, FilesOnDisk) {
    auto folder = freshFolder("WaveFile_FilesOnDisk");
    writeFile(folder / "good.wav", waveBytes(1, {5, 0, 6, 0}));
    // Twelve bytes are as long as a RIFF header, so this file is refused for its content and not
    // for its length.
    writeFile(folder / "text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    std::vector<uint8_t> format;
    std::vector<uint8_t> data;
    EXPECT_EQ(loadWaveFile((folder / "good.wav").string(), format, data), kWaveOk);
    EXPECT_EQ(data.size(), 4u);
    EXPECT_EQ(loadWaveFile((folder / "missing.wav").string(), format, data), kWaveCannotOpen);
    EXPECT_EQ(loadWaveFile((folder / "text.wav").string(), format, data), kWaveNotWave);
    EXPECT_EQ(loadWaveFile(folder.string(), format, data), kWaveCannotOpen);  // a folder
    // Opening a pipe for reading normally blocks until a writer appears, so the loader has to turn
    // it down without waiting.
    makeNamedPipe(folder / "pipe.wav");
    EXPECT_TRUE(answersWithoutWaiting(folder / "pipe.wav", [&] {
        return loadWaveFile((folder / "pipe.wav").string(), format, data) == kWaveCannotOpen;
    }));
}

TEST(WaveFile, StreamsTheDataChunkAndRewinds) {
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", pcmFormat(2));
    putChunk(chunks, "data", countingBytes(10));
    putChunk(chunks, "LIST", {0xEE, 0xEE, 0xEE, 0xEE});
    auto bytes = riffWave(chunks);
    WaveFile file;
    ASSERT_EQ(file.openBytes(bytes), kWaveOk);
    ASSERT_EQ(file.findData(), 10);
    uint8_t out[16] = {};
    EXPECT_EQ(file.readData(out, 6), 6u);
    EXPECT_EQ(file.dataLeft(), 4u);
    EXPECT_EQ(file.readData(out + 6, 10), 4u);  // stops at the chunk's end, not at the file's
    EXPECT_EQ(file.readData(out, 4), 0u);
    EXPECT_TRUE(std::equal(out, out + 10, countingBytes(10).begin()));
    // The chunk is used up by now and reads return 0, so getting two bytes again depends on the
    // rewind.
    EXPECT_TRUE(file.rewindData());
    EXPECT_EQ(file.readData(out, 2), 2u);
    EXPECT_EQ(out[0], 1);
}
