/*
 * Writes data through FileStream into real files, reads it back and checks bytes, sizes,
 * neighbouring files and permissions. A save goes through createForWriting(), the write calls,
 * close() and destroy(), and close() tells whether the content reached its real name. Reading
 * takes openForReading() in the mode that matches the writing one, the same fields in the same
 * order, and ok() at the end. Streams get their paths from gamePath(), while many checks look into
 * the folder directly, without the stream's help. patternBytes() reseeds the random sequence that
 * one of the tests measures.
 */
#include "app/toolkit/FileStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/Grid2D.h"
#include "app/toolkit/MailArmour.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "app/toolkit/SplayCompression.h"
#include "platform/Files.h"
#include "support/FileContents.h"
#include "support/NamedPipe.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// An Item writes one 32-bit number, which is the 4 that the tests pass to readItems(); the two
// must change together.
struct Item : Streamable {
    Item() = default;
    explicit Item(int32_t v) : value(v) {}
    void read(FileStream& stream) override { value = stream.readInt32(); }
    void write(FileStream& stream) const override { stream.writeInt32(value); }
    int32_t value = 0;
};

/// A thing with nothing to save.
struct Empty : Streamable {};

// Reseeds the shared random sequence, so equal sizes and seeds give equal bytes whatever ran
// before. A test that depends on the sequence has to set its own seed after calling this.
std::vector<uint8_t> patternBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    seedRandom(seed);
    for (size_t i = 0; i < n; ++i) {
        // Skewed like saved records: many zeros and small numbers.
        bytes[i] = static_cast<uint8_t>(randomBelow(4) == 0 ? randomBelow(256) : randomBelow(8));
    }
    return bytes;
}

// googletest builds a new fixture object for each test, so scratch_ is set up anew and no test may
// count on files from another.
class FileStreamTest : public ::testing::Test {
protected:
    /// The game's form of a path in the test folder.
    std::string gamePath(const std::string& name) const {
        return platform::gamePath((folder_ / name).string());
    }

    std::vector<uint8_t> fileBytes(const std::string& name) const {
        return support::fileBytes(folder_ / name);
    }
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        support::writeBytes(folder_ / name, bytes);
    }
    /// Files other than the ones named, e.g. temporaries left behind.
    std::vector<std::string> filesBesides(std::initializer_list<std::string> expected) const {
        // Looks at one level only and lists folders as well as files: a test that makes a folder
        // must name it, but not what lies in it. The order of the entries is not defined, so
        // compare with an empty list or check the size.
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                others.push_back(name);
            }
        }
        return others;
    }

    void writeWhole(const std::string& name, FileStream::Mode mode, const std::vector<uint8_t>& bytes) {
        // A failed ASSERT leaves only this helper. The calling test goes on, so its own checks
        // have to notice the missing file.
        FileStream* out = FileStream::createForWriting(gamePath(name), mode);
        ASSERT_NE(out, nullptr);
        out->writeBytes(bytes.data(), bytes.size());
        // Called apart from destroy() because its result tells whether the save was committed.
        EXPECT_TRUE(out->close());
        out->destroy();
    }
    std::vector<uint8_t> readWhole(const std::string& name, FileStream::Mode mode) {
        FileStream* in = FileStream::openForReading(gamePath(name), mode);
        if (in == nullptr) {
            // ASSERT cannot be used in a function that returns a value, so a stream that did not
            // open gives this marker instead. It is two bytes long, and no content compared with
            // the result has that length.
            return {0xDE, 0xAD};
        }
        // size() counts the decoded content, not the bytes of the stored file, so one read fetches
        // it all.
        std::vector<uint8_t> bytes(in->size());
        in->readBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(in->ok());
        in->destroy();
        return bytes;
    }

    TestFolder scratch_{"test-files"};
    // Refers into scratch_, which must stay declared first, as members are built in the order of
    // their declaration.
    const fs::path& folder_ = scratch_.path();
};

}  // namespace

TEST_F(FileStreamTest, NumbersAreBigEndianAndScaledNumbersRound) {
    FileStream* out = FileStream::createForWriting(gamePath("numbers"), FileStream::kWritePlain);
    ASSERT_NE(out, nullptr);
    out->writeInt32(258);
    out->writeInt32(-2);
    out->writeInt16(-300);
    out->writeByte(7);
    out->writeFloat(1.5f);
    // 1.26f lies just under 1.26, so cutting off the fraction instead of rounding could store 125.
    out->writeScaled(1.26f, 100.0f);
    out->writeScaled(-1.7f, 10.0f);
    EXPECT_TRUE(out->close());
    out->destroy();

    // 258 is 0x0102 and -300 is 0xFED4, each with the high byte first. Scaled numbers take two
    // bytes: 1.26 * 100 gives 126, and -1.7 * 10 gives -17, which is 0xFFEF. The 19 bytes follow
    // one another without padding or type marks, so a reader has to know the order.
    const std::vector<uint8_t> expected = {0, 0,    1,    2, 255, 255, 255, 254,  0xFE, 0xD4,
                                           7, 0x3F, 0xC0, 0, 0,   0,   126, 0xFF, 0xEF};
    EXPECT_EQ(fileBytes("numbers"), expected);

    FileStream* in = FileStream::openForReading(gamePath("numbers"), FileStream::kReadPlain);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->size(), expected.size());
    EXPECT_EQ(in->readInt32(), 258);
    EXPECT_EQ(in->readInt32(), -2);
    EXPECT_EQ(in->readInt16(), -300);
    EXPECT_EQ(in->readByte(), 7);
    EXPECT_EQ(in->readFloat(), 1.5f);
    // 126 / 100 need not have the exact bits of 1.26f, so the comparison allows a few units in the
    // last place.
    EXPECT_FLOAT_EQ(in->readScaled(100.0f), 1.26f);
    EXPECT_FLOAT_EQ(in->readScaled(10.0f), -1.7f);
    EXPECT_TRUE(in->ok());
    EXPECT_EQ(in->remaining(), 0u);
    EXPECT_EQ(in->readInt32(), 0);  // past the end: zeros, and the stream says so
    EXPECT_FALSE(in->ok());
    in->destroy();
}

TEST_F(FileStreamTest, ScaledNumbersKeepTheirValueOverRepeatedSaves) {
    struct Case {
        float value;
        float scale;
        int16_t stored;
    };
    // The stored number is value * scale, rounded and held to the 16-bit range. -0.25 * 2 = -0.5
    // goes away from zero to -1, 0.04 * 20 = 0.8 goes to 1, and 2000 * 20 = 40000 stops at 32767.
    // The infinities end at the limits too, and NaN, which has no nearest number, becomes 0.
    const Case cases[] = {
        {1.26f, 100.0f, 126}, {-1.7f, 10.0f, -17},    {-0.25f, 2.0f, -1},     {-3.14159f, 50.0f, -157},
        {0.04f, 20.0f, 1},    {-0.04f, 20.0f, -1},     {2000.0f, 20.0f, 32767}, {-2000.0f, 20.0f, -32768},
        {std::numeric_limits<float>::quiet_NaN(), 10.0f, 0},
        {std::numeric_limits<float>::infinity(), 10.0f, 32767},
        {-std::numeric_limits<float>::infinity(), 10.0f, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        float value = c.value;
        for (int save = 0; save < 5; ++save) {
            FileStream* out = FileStream::createForWriting(gamePath("scaled"), FileStream::kWritePlain);
            ASSERT_NE(out, nullptr);
            out->writeScaled(value, c.scale);
            EXPECT_TRUE(out->close());
            out->destroy();
            FileStream* in = FileStream::openForReading(gamePath("scaled"), FileStream::kReadPlain);
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(in->readInt16(), c.stored) << "save " << save;
            in->destroy();
            // Carries the value a reader would get into the next save. 0.04 comes back as 1 / 20 =
            // 0.05, which stores as 1 again. With the fraction cut off instead, a number could
            // lose one with each save.
            value = static_cast<float>(c.stored) / c.scale;
        }
    }
}

TEST_F(FileStreamTest, RecordsComeBackInEveryMode) {
    struct Case {
        FileStream::Mode write;
        FileStream::Mode read;
    };
    const Case modes[] = {{FileStream::kWritePlain, FileStream::kReadPlain},
                          {FileStream::kWriteCompressed, FileStream::kReadCompressed},
                          {FileStream::kWriteHeaderCompressed, FileStream::kReadHeaderCompressed},
                          {FileStream::kWriteMail, FileStream::kReadMail}};
    for (const Case& mode : modes) {
        // No bulk, a small one, and one larger than the 16384-byte buffer that the scratch test
        // measures.
        for (size_t bulkSize : {size_t{0}, size_t{900}, size_t{40000}}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode.write << ", bulk " << bulkSize);
            const std::vector<uint8_t> bulk = patternBytes(bulkSize, 11);
            FileStream* out = FileStream::createForWriting(gamePath("record"), mode.write);
            ASSERT_NE(out, nullptr);
            // All strings but the empty one are filled to capacity, so a length off by one would
            // shift everything after it. The 255 bytes of 0xE9 check that a length and characters
            // above 127 are not taken for negative numbers.
            PString15("fifteen chars!!").write(*out);
            PString31(std::string(31, 'b')).write(*out);
            PString63("").write(*out);
            PString127(std::string(127, 'd')).write(*out);
            PString255(std::string(255, '\xe9')).write(*out);
            OrderedPointerList owned;
            owned.init();
            // The Items come from new and are left to the list, which owns them; the test never
            // deletes them.
            for (int32_t v : {5, -6, 70000}) {
                owned.append(new Item(v));
            }
            owned.write(*out);
            OrderedPointerList shared;
            shared.init();
            // The item added below lives on the stack, so a list that owned it would delete what
            // never came from new.
            shared.disownItems();
            Empty nothing;
            shared.append(&nothing);
            shared.write(*out);
            Grid2D grid;
            // 2 bytes a cell and 3 by 4 cells give the 12 cells and 24 bytes compared after
            // reading.
            ASSERT_TRUE(grid.allocate(2, 3, 4));
            for (int i = 0; i < 12; ++i) {
                grid.cellsAs<uint16_t>()[i] = static_cast<uint16_t>(i * 300);
            }
            grid.write(*out);
            out->writeBytes(bulk.data(), bulk.size());
            ASSERT_TRUE(out->close());
            out->destroy();
            // Once the save is closed, the real name must be the one file left; no temporary may
            // stay beside it.
            EXPECT_EQ(filesBesides({"record"}), std::vector<std::string>{});

            FileStream* in = FileStream::openForReading(gamePath("record"), mode.read);
            ASSERT_NE(in, nullptr);
            PString15 s15;
            PString31 s31;
            PString63 s63;
            PString127 s127;
            PString255 s255;
            // Nothing in the record tells the fields apart, so they are read in the order of
            // writing, each into a string of the capacity it came from.
            for (PString* s : std::initializer_list<PString*>{&s15, &s31, &s63, &s127, &s255}) {
                s->read(*in);
            }
            EXPECT_EQ(s15.view(), "fifteen chars!!");
            EXPECT_EQ(s31.view(), std::string(31, 'b'));
            EXPECT_TRUE(s63.empty());
            EXPECT_EQ(s127.view(), std::string(127, 'd'));
            EXPECT_EQ(s255.view(), std::string(255, '\xe9'));
            OrderedPointerList ownedBack;
            ownedBack.init();
            // Reading a list takes two steps: read() fetches the list's own data, then readItems()
            // has the callback make an object for each stored item. The items follow directly in
            // the stream, so nothing else may be read in between.
            ownedBack.read(*in);
            EXPECT_TRUE(ownedBack.readItems(
                *in, [] { return new Item; }, 4));
            ASSERT_EQ(ownedBack.count(), 3);
            EXPECT_EQ(ownedBack.get<Item>(2)->value, 70000);
            OrderedPointerList sharedBack;
            sharedBack.init();
            sharedBack.read(*in);
            // Empty writes no bytes, hence the size 0: a larger one could make a good count look
            // too big for the bytes left. Unlike the object that was written, these come from new,
            // so the list has to own them.
            EXPECT_TRUE(sharedBack.readItems(
                *in, [] { return new Empty; }, 0));
            EXPECT_EQ(sharedBack.count(), 1);
            EXPECT_TRUE(sharedBack.ownsItems());  // the list keeps the ownership it was made with
            Grid2D gridBack;
            gridBack.read(*in);
            ASSERT_EQ(gridBack.cellCount(), 12);
            EXPECT_EQ(std::memcmp(gridBack.cells(), grid.cells(), 24), 0);
            std::vector<uint8_t> bulkBack(bulkSize);
            in->readBytes(bulkBack.data(), bulkBack.size());
            EXPECT_EQ(bulkBack, bulk);
            EXPECT_TRUE(in->ok());
            EXPECT_EQ(in->remaining(), 0u);
            // Copied into a path of its own while the stream is alive, because it is needed after
            // destroy().
            const fs::path working = platform::nativePath(in->workingPath().view());
            const bool decoded = mode.read != FileStream::kReadPlain;
            // Plain mode reads the stored file itself; the other modes read a decoded copy under
            // another name.
            EXPECT_EQ(working != platform::nativePath(gamePath("record")), decoded);
            in->destroy();
            EXPECT_TRUE(fs::exists(folder_ / "record"));
            EXPECT_EQ(fs::exists(working), !decoded);  // a decoded copy is deleted on closing
        }
    }
}

TEST_F(FileStreamTest, TemporaryFilesNeverMoveTheGamesRandomSequence) {
    // Programs side by side share the temporary folder: a name one holds costs the other a fresh draw,
    // which must not change the minutes it computes.
    writeWhole("mail", FileStream::kWriteMail, {1, 2, 3, 4, 5, 6, 7, 8});
    // Seeded only after the mail file is written, so that writing it stays out of the measurement.
    // The first pass learns which number follows seed 3. The second puts a mail read and a scratch
    // stream in front of the same draw, which must still give that number.
    seedRandom(3);
    const int32_t expected = randomStep();
    seedRandom(3);
    EXPECT_EQ(readWhole("mail", FileStream::kReadMail), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    FileStream* scratch = createScratchStream();
    ASSERT_NE(scratch, nullptr);
    scratch->destroy();
    EXPECT_EQ(randomStep(), expected);
}

TEST_F(FileStreamTest, AListHoldingANullReadsBackAsWritten) {
    FileStream* out = FileStream::createForWriting(gamePath("list"), FileStream::kWritePlain);
    ASSERT_NE(out, nullptr);
    OrderedPointerList list;
    list.init();
    list.append(new Item(7));
    list.append(nullptr);
    list.append(new Item(8));
    list.write(*out);
    out->writeInt32(0x5EA1);  // what follows the list in its record
    ASSERT_TRUE(out->close());
    out->destroy();

    FileStream* in = FileStream::openForReading(gamePath("list"), FileStream::kReadPlain);
    ASSERT_NE(in, nullptr);
    OrderedPointerList back;
    back.init();
    back.read(*in);
    EXPECT_TRUE(back.readItems(
        *in, [] { return new Item; }, 4));
    // The null is left out of the stored count as well as of the items. A count of 3 would make
    // the reader take the 0x5EA1 after the list for a third Item, and all later fields would
    // shift.
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.get<Item>(0)->value, 7);
    EXPECT_EQ(back.get<Item>(1)->value, 8);
    EXPECT_EQ(in->readInt32(), 0x5EA1);
    EXPECT_TRUE(in->ok());
    in->destroy();
}

TEST_F(FileStreamTest, HeaderModeKeepsThePlainHeaderAndShortContent) {
    const std::vector<uint8_t> content = patternBytes(3000, 5);
    writeWhole("battle", FileStream::kWriteHeaderCompressed, content);
    const std::vector<uint8_t> stored = fileBytes("battle");
    // Must hold before the comparison below, which reads 1024 bytes of stored.
    ASSERT_GT(stored.size(), 1024u);
    EXPECT_TRUE(std::equal(content.begin(), content.begin() + 1024, stored.begin()));
    EXPECT_EQ(readWhole("battle", FileStream::kReadHeaderCompressed), content);

    // Sizes around the 1024-byte header: less than a header, exactly one with nothing left to
    // compress, and one with a single byte after it.
    for (size_t n : {size_t{1}, size_t{10}, size_t{1023}, size_t{1024}, size_t{1025}}) {
        const std::vector<uint8_t> shortContent = patternBytes(n, 9);
        writeWhole("short", FileStream::kWriteHeaderCompressed, shortContent);
        EXPECT_EQ(readWhole("short", FileStream::kReadHeaderCompressed), shortContent) << n;
    }
}

TEST_F(FileStreamTest, SavingNeverTouchesTheOldFileUntilItSucceeds) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (FileStream::Mode mode :
         {FileStream::kWritePlain, FileStream::kWriteCompressed, FileStream::kWriteMail}) {
        // Puts the old content back for each mode, as the round before replaced it.
        writeFile("save", old);
        FileStream* out = FileStream::createForWriting(gamePath("save"), mode);
        ASSERT_NE(out, nullptr);
        // More than the 16384-byte buffer that the scratch test measures, so the new content
        // cannot simply wait in memory while the old file is compared.
        const std::vector<uint8_t> fresh = patternBytes(20000, 3);
        out->writeBytes(fresh.data(), fresh.size());
        EXPECT_EQ(fileBytes("save"), old) << mode;  // still whole while the new content is written
        EXPECT_TRUE(out->close());
        out->destroy();
        // Relies on each reading mode standing one below its writing mode in the enum. A mode
        // added without that order would make the cast pick the wrong one.
        EXPECT_EQ(readWhole("save", static_cast<FileStream::Mode>(mode - 1)), fresh)
            << mode;  // its reading mode
        EXPECT_EQ(filesBesides({"save"}), std::vector<std::string>{}) << mode;
    }

    // A commit that cannot replace the real name fails, tells the caller and leaves everything as it was.
    fs::create_directory(folder_ / "taken");
    // A folder with a file in it cannot be replaced by renaming a file onto it, so the save is
    // written without trouble and fails only at the commit.
    writeFile("taken/inside", old);
    for (FileStream::Mode mode : {FileStream::kWritePlain, FileStream::kWriteHeaderCompressed}) {
        FileStream* out = FileStream::createForWriting(gamePath("taken"), mode);
        ASSERT_NE(out, nullptr);
        out->writeInt32(1);
        EXPECT_FALSE(out->close()) << mode;
        out->destroy();
        EXPECT_EQ(fileBytes("taken/inside"), old);
        // The file save is left from the loop above. Anything else here would be a temporary that
        // the failed commit did not remove.
        EXPECT_EQ(filesBesides({"taken", "save"}), std::vector<std::string>{}) << mode;
    }

    // No temporary file can be made in a folder that does not exist: no stream at all.
    EXPECT_EQ(FileStream::createForWriting(gamePath("missing/save"), FileStream::kWritePlain), nullptr);
    // A reading mode is refused, although save itself is a name that can be written.
    EXPECT_EQ(FileStream::createForWriting(gamePath("save"), FileStream::kReadPlain), nullptr);
}

TEST_F(FileStreamTest, ASaveKeepsThePermissionsOfTheFileItReplacesAndNeverReplacesAReadOnlyOne) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    const std::vector<uint8_t> fresh = patternBytes(3000, 5);
    const auto permissions = [&](const std::string& name) {
        return fs::status(folder_ / name).permissions();
    };
    // These two differ from each other, so the system's default can match at most one of them. A
    // save that simply left the default on its new file would fail for the other.
    const fs::perms groupOnly = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const fs::perms othersOnly = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    // What the system gives any new file here.
    writeFile("usual", old);
    // The default depends on the process's file mask, so it is measured on a throwaway file
    // instead of being written down here.
    const fs::perms usual = permissions("usual");
    fs::remove(folder_ / "usual");
    for (FileStream::Mode mode :
         {FileStream::kWritePlain, FileStream::kWriteHeaderCompressed, FileStream::kWriteMail}) {
        SCOPED_TRACE(mode);
        for (fs::perms kept : {usual, groupOnly, othersOnly}) {
            writeFile("kept", old);
            fs::permissions(folder_ / "kept", kept);
            writeWhole("kept", mode, fresh);
            EXPECT_EQ(permissions("kept"), kept);
        }
        // The name must be free in each round, or the file of the previous mode would pass its
        // permissions on. Removing a file that is not there is no error, so the first round needs
        // no special case.
        fs::remove(folder_ / "new");
        writeWhole("new", mode, fresh);
        EXPECT_EQ(permissions("new"), usual);

        // Read-only, by its bits even for a user whom the system would let write it: refused at once, or at
        // the commit when it became read-only while the save was written.
        writeFile("locked", old);
        fs::permissions(folder_ / "locked", fs::perms::owner_read | fs::perms::group_read);
        // The name differs in case from the file on disk, so the check has to find the file that
        // the name stands for, not just an exact match.
        EXPECT_EQ(FileStream::createForWriting(gamePath("LOCKED"), mode), nullptr);
        // Writable again so that the save can start. The file turns read-only once the content is
        // written, and only close() is left to notice it.
        fs::permissions(folder_ / "locked", fs::perms::owner_read | fs::perms::owner_write);
        FileStream* out = FileStream::createForWriting(gamePath("locked"), mode);
        ASSERT_NE(out, nullptr);
        out->writeBytes(fresh.data(), fresh.size());
        fs::permissions(folder_ / "locked", fs::perms::owner_read);
        EXPECT_FALSE(out->close());
        out->destroy();
        EXPECT_EQ(fileBytes("locked"), old);
        EXPECT_EQ(permissions("locked"), fs::perms::owner_read);
        EXPECT_EQ(filesBesides({"kept", "new", "locked"}), std::vector<std::string>{});
        // Lets the next round write locked again, which an ordinary user could not do to a
        // read-only file.
        fs::permissions(folder_ / "locked", fs::perms::owner_all);
    }
}

TEST_F(FileStreamTest, TemporariesThatAKilledSaveLeftAreDeletedBeforeTheNextSaveThere) {
    const auto age = [&](const std::string& name, int seconds) {
        fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    // A temporary's name is "Junk File " and 21 letters of either case, 31 characters in all.
    const std::string stale = "Junk File abcdefghijklmnopqrstu";
    const std::string staleToo = "Junk File ABCDEFGHIJKLMNOPQRSTu";
    // Names of other forms, a fresh temporary and one a live stream holds stay.
    const std::vector<std::string> kept = {
        "Junk File abcdefghijklmnopqrst",  "Junk File abcdefghijklmnopqrstuv",
        "Junk File abcdefghijklmnopqrs1",  "junk file abcdefghijklmnopqrstu",
        "Junk Fileabcdefghijklmnopqrstuv", "Junk File abcdefghijklmnop.vqa",
        "Junk File Freshfreshfreshfreshf"};
    // All names but the last miss the form: one letter too few or too many, a digit, a small first
    // letter, a missing space though the length is 31, or an extension. The last has the right
    // form. The loop makes every one an hour old, so that the first six are kept for their names
    // alone.
    for (const std::string& name : kept) {
        writeFile(name, {1});
        age(name, 3600);
    }
    // Takes back the hour that the loop gave it; this file is spared for its age alone.
    age("Junk File Freshfreshfreshfreshf", 0);
    for (const std::string& name : {stale, staleToo}) {
        writeFile(name, {2});
        age(name, 3600);
    }
    // Opening a save is enough to clear its folder: both stale files must be gone before a byte is
    // written.
    FileStream* live = FileStream::createForWriting(gamePath("other"), FileStream::kWritePlain);
    ASSERT_NE(live, nullptr);
    // The name of the live temporary is not known beforehand, so it is found as the one file that
    // is none of the others. The stale names are listed as well, so that a failed clean-up shows
    // in its own checks and not in the size.
    const std::vector<std::string> liveTemporary =
        filesBesides({stale, staleToo, "Junk File abcdefghijklmnopqrst", "Junk File abcdefghijklmnopqrstuv",
                      "Junk File abcdefghijklmnopqrs1", "junk file abcdefghijklmnopqrstu",
                      "Junk Fileabcdefghijklmnopqrstuv", "Junk File abcdefghijklmnop.vqa",
                      "Junk File Freshfreshfreshfreshf"});
    ASSERT_EQ(liveTemporary.size(), 1u);
    EXPECT_FALSE(fs::exists(folder_ / stale));
    EXPECT_FALSE(fs::exists(folder_ / staleToo));
    // Makes the live file look as old as the stale one, so that only the stream holding it can
    // protect it.
    age(liveTemporary[0], 3600);
    // Put back because opening the first save removed it. That it goes again shows that a later
    // save clears the folder too, even while another one is open.
    writeFile(stale, {2});
    age(stale, 3600);

    writeWhole("save", FileStream::kWriteHeaderCompressed, patternBytes(2000, 9));

    EXPECT_FALSE(fs::exists(folder_ / stale));
    EXPECT_TRUE(fs::exists(folder_ / liveTemporary[0])) << "a live save's temporary was deleted";
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(folder_ / name)) << name;
    }
    // Being there is not enough: the temporary must still be fit to become other when its save is
    // committed.
    EXPECT_TRUE(live->close());
    live->destroy();
    EXPECT_TRUE(fs::exists(folder_ / "other"));
}

TEST_F(FileStreamTest, APipeIsNoFileInAnyReadingMode) {
    // On POSIX systems a plain open of a pipe for reading waits until somebody opens the writing
    // end, and nobody does so here.
    makeNamedPipe(folder_ / "turn");
    for (FileStream::Mode mode : {FileStream::kReadPlain, FileStream::kReadCompressed,
                                  FileStream::kReadHeaderCompressed, FileStream::kReadMail}) {
        // The callback tells whether a stream came out, and false is wanted. If there is one, it
        // is destroyed first, so that a failing mode leaves nothing open for the next.
        EXPECT_FALSE(answersWithoutWaiting(folder_ / "turn", [&] {
            FileStream* stream = FileStream::openForReading(gamePath("turn"), mode);
            if (stream != nullptr) {
                stream->destroy();
            }
            return stream != nullptr;
        })) << mode;
    }
}

TEST_F(FileStreamTest, PathsBeyondTheCapacityAreRefused) {
    const std::string longName(260, 'n');
    EXPECT_EQ(FileStream::createForWriting(longName, FileStream::kWritePlain), nullptr);
    EXPECT_EQ(FileStream::openForReading(longName, FileStream::kReadPlain), nullptr);
    // The path fits, but the temporary name beside it would not.
    const std::string folder = gamePath("") + std::string(250 - gamePath("").size(), 'f') + "\\";
    // The folder part has 250 characters and a backslash, so the path with x has 252, while a
    // temporary's name of 31 characters would make it 251 + 31 = 282. gamePath("") must not be
    // longer than 250 characters, or the unsigned subtraction above wraps round.
    EXPECT_EQ(FileStream::createForWriting(folder + "x", FileStream::kWritePlain), nullptr);
    FileStream stream;
    EXPECT_FALSE(stream.open(platform::openFile(gamePath(""), platform::FileAccess::ReadExisting), longName,
                             FileStream::kReadPlain));
}

TEST_F(FileStreamTest, ScratchFilesAreReadBackAndDeleted) {
    const std::string path = gamePath("scratch");
    auto* stream = new FileStream;
    ASSERT_TRUE(stream->open(platform::openFile(path, platform::FileAccess::CreateOrEmpty), path,
                             FileStream::kScratch));
    // One byte more than the buffer holds, so that a byte is still waiting when the stream is
    // rewound.
    const std::vector<uint8_t> bytes = patternBytes(16385, 2);
    stream->writeBytes(bytes.data(), 16384);
    EXPECT_EQ(fs::file_size(folder_ / "scratch"), 16384u);  // a full buffer goes out at once
    stream->writeBytes(bytes.data() + 16384, 1);
    EXPECT_EQ(fs::file_size(folder_ / "scratch"), 16384u);  // the next byte waits
    stream->rewind();
    // Includes the byte that was still waiting. If rewind() dropped it instead of writing it out,
    // this would be 16384.
    EXPECT_EQ(stream->size(), 16385u);
    EXPECT_EQ(stream->readInt16(), static_cast<int16_t>((bytes[0] << 8) | bytes[1]));
    stream->skip(20);
    // Two bytes read and 20 skipped lead to index 22.
    EXPECT_EQ(stream->readByte(), bytes[22]);
    stream->skip(16000);  // beyond what the buffer holds
    // 2 + 20 + 1 + 16000 = 16023.
    EXPECT_EQ(stream->readByte(), bytes[16023]);
    stream->skip(1000);
    // From 16024 the skip would lead to 17024, past the 16385 bytes there are. It fails the stream
    // by itself, with no read after it.
    EXPECT_FALSE(stream->ok());
    stream->destroy();
    EXPECT_FALSE(fs::exists(folder_ / "scratch"));
}

TEST_F(FileStreamTest, ExpandingAStreamThatWroteCode) {
    const std::vector<uint8_t> plain = patternBytes(5000, 4);
    MemoryReader source(plain.data(), plain.size());
    MemoryWriter code;
    // The code is made in memory first, so that the stream carries finished compressed bytes and
    // has no part in compressing them.
    ASSERT_TRUE(splayCompress(source, code, false));
    const std::string path = gamePath("coded");
    auto* stream = new FileStream;
    ASSERT_TRUE(stream->open(platform::openFile(path, platform::FileAccess::CreateOrEmpty), path,
                             FileStream::kScratch));
    stream->writeBytes(code.bytes().data(), code.bytes().size());
    // Turns the stream that wrote the code into one that reads the expanded content. The coded
    // file goes at once, not at destroy(), and size() then counts the 5000 plain bytes.
    ASSERT_TRUE(stream->reopenExpanded());
    EXPECT_FALSE(fs::exists(folder_ / "coded"));
    std::vector<uint8_t> back(stream->size());
    stream->readBytes(back.data(), back.size());
    EXPECT_EQ(back, plain);
    stream->destroy();
}

TEST_F(FileStreamTest, BaseNameDropsFoldersAndExtension) {
    struct Case {
        const char* path;
        const char* base;
    };
    // Both kinds of slash end a folder, even mixed in one path. Only the last dot starts the
    // extension, so plain.name.txt gives plain.name, and a name without a dot stays whole.
    for (const Case& c : {Case{"C:\\Games\\Saved Games\\Bridge.vqa", "Bridge"},
                          Case{"plain.name.txt", "plain.name"}, Case{"\\folder\\noext", "noext"},
                          Case{"/home/games/Scenarios/Hill 112.vqa", "Hill 112"}, Case{"/opt/v\\Saved/Turn 3.vqe", "Turn 3"}}) {
        FileStream stream;
        // The file opened is x each time. The path is just text handed over with it, so its
        // folders need not exist.
        ASSERT_TRUE(stream.open(platform::openFile(gamePath("x"), platform::FileAccess::CreateOrEmpty),
                                c.path, FileStream::kReadPlain));
        PString63 base;
        stream.baseName(base);
        EXPECT_EQ(base.view(), c.base);
    }
}

TEST_F(FileStreamTest, DamagedFilesGiveCleanFailures) {
    const std::vector<uint8_t> content = patternBytes(2000, 8);
    writeWhole("turn.txt", FileStream::kWriteMail, content);
    const std::vector<uint8_t> good = fileBytes("turn.txt");
    // The undamaged file has to read well first, or the refusals below would prove nothing about
    // the damage.
    ASSERT_EQ(readWhole("turn.txt", FileStream::kReadMail), content);

    // One changed data character, a block cut short, and no block at all.
    std::vector<uint8_t> changed = good;
    // Picks a letter that differs from whatever stands there, so the file is really changed.
    changed[200] = changed[200] == 'A' ? 'B' : 'A';
    writeFile("changed.txt", changed);
    EXPECT_EQ(FileStream::openForReading(gamePath("changed.txt"), FileStream::kReadMail), nullptr);
    writeFile("cut.txt",
              std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    EXPECT_EQ(FileStream::openForReading(gamePath("cut.txt"), FileStream::kReadMail), nullptr);
    writeFile("plain.txt", content);
    EXPECT_EQ(FileStream::openForReading(gamePath("plain.txt"), FileStream::kReadMail), nullptr);
    EXPECT_EQ(FileStream::openForReading(gamePath("absent.txt"), FileStream::kReadMail), nullptr);

    // Padding after the code that is not zero (or longer than a group needs) is refused.
    MemoryReader plainIn(content.data(), content.size());
    MemoryWriter code;
    ASSERT_TRUE(splayCompress(plainIn, code, false));
    struct Padding {
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The bytes missing to a multiple of three: 1000 bytes leave 1000 % 3 = 1, so 2 are missing.
    // The outer % 3 turns 3 into 0 when the size already fits. Three zeros more than that make a
    // whole group which no padding needs, so that block is refused although it ends in zeros.
    const size_t zerosToFill = (3 - code.bytes().size() % 3) % 3;
    for (const Padding& p :
         {Padding{{}, true}, Padding{{0x55}, false}, Padding{std::vector<uint8_t>(zerosToFill + 3), false}}) {
        std::vector<uint8_t> block = code.bytes();
        block.insert(block.end(), p.bytes.begin(), p.bytes.end());
        MemoryReader blockIn(block.data(), block.size());
        MemoryWriter text;
        ASSERT_TRUE(mailArmour(blockIn, text));
        writeFile("padded.txt", text.bytes());
        FileStream* padded = FileStream::openForReading(gamePath("padded.txt"), FileStream::kReadMail);
        EXPECT_EQ(padded != nullptr, p.accepted) << p.bytes.size();
        // padded is null in the refused cases, so this call has to accept null.
        disposeAndClear(padded);
    }

    // A compressed file cut short reads what it holds, and reading on past it is reported.
    writeWhole("battle", FileStream::kWriteCompressed, content);
    std::vector<uint8_t> coded = fileBytes("battle");
    // Unlike a mail file, a compressed file cut in half still opens and gives the start of its
    // content. A caller learns of the loss only by reading on, so it has to check ok() or the
    // result of the read.
    coded.resize(coded.size() / 2);
    writeFile("battle", coded);
    FileStream* in = FileStream::openForReading(gamePath("battle"), FileStream::kReadCompressed);
    ASSERT_NE(in, nullptr);
    // Makes sure that the read of all 2000 bytes below really runs past the end.
    ASSERT_LT(in->size(), content.size());
    std::vector<uint8_t> back(content.size());
    EXPECT_FALSE(in->readBytes(back.data(), back.size()));
    EXPECT_FALSE(in->ok());
    in->destroy();
}

TEST_F(FileStreamTest, ForgedCountsAndLengthsAreRefusedBeforeAllocating) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Most of these files claim more than they hold or contradict themselves. The first list
    // claims 0x7FFFFFFF items with four bytes behind the count, and the last string claims 9
    // characters where 2 follow. Such numbers have to be checked against the bytes left before
    // memory is asked for, or a tiny file could demand gigabytes.
    const std::vector<Case> cases = {
        {"list count beyond the file", {1, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}},
        {"negative list count", {1, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"ownership byte not a flag", {7, 0, 0, 0, 0}},
        {"grid larger than the file", {0x10, 0, 0, 0, 0x7F, 0xFF, 0, 0, 0x10, 0, 0, 0, 0, 0}},
        {"grid count not whole rows", {0, 0, 0, 7, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"grid with cells but no columns", {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9}},
        {"string longer than its capacity", {20,  'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                                             'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't'}},
        {"string cut short", {9, 'a', 'b'}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        writeFile("forged", c.bytes);
        FileStream* in = FileStream::openForReading(gamePath("forged"), FileStream::kReadPlain);
        ASSERT_NE(in, nullptr);
        // The reader is chosen by position: the first three cases are lists, the next three grids,
        // the rest strings. Adding a list or a grid case means moving these bounds.
        if (i < 3) {
            OrderedPointerList list;
            list.init();
            list.read(*in);
            // Either read() or this call may be the one to notice the fault; what counts is that
            // the list is empty after both.
            list.readItems(
                *in, [] { return new Item; }, 4);
            EXPECT_EQ(list.count(), 0) << c.what;
        } else if (i < 6) {
            Grid2D grid;
            grid.read(*in);
            // Both must be cleared: a count left without memory would send a loop over the cells
            // through a null pointer.
            EXPECT_EQ(grid.cells(), nullptr) << c.what;
            EXPECT_EQ(grid.cellCount(), 0) << c.what;
        } else {
            // Holds 15 characters, so the claimed 20 would run past its end. For strings the
            // stream's state below is the only check.
            PString15 s;
            s.read(*in);
        }
        EXPECT_FALSE(in->ok()) << c.what;
        in->destroy();
    }
}
