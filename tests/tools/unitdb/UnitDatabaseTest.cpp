/*
 * Takes the unit tables from text files through reading, checking, packing and unpacking, and
 * expects the same text back at the end. Mistakes are looked for at two stages: the text parser
 * refuses malformed lines with file and line, while values that are well formed but wrong pass the
 * reading and appear only in the list of problems. Tests that need a wrong value change one field
 * in a private copy of the fixture folder, so the fixture itself stays as it is. They depend on
 * the unedited fixture having no problems, which the round trip test checks.
 */
#include "tools/unitdb/UnitDatabase.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/SplayCompression.h"
#include "support/FileContents.h"
#include "tools/unitdb/UnitTextFormat.h"
#include "units/UnitTypes.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(VELMORA_TEST_DATA) / "unitdb";

using support::readText;
using support::writeText;

// Sets field = value in one row of a table text, replacing the row's own line for the field if it has one.
std::string withField(const std::string& text, int row, const std::string& field, const std::string& value) {
    std::string header = "[row " + std::to_string(row) + "]\n";
    size_t start = text.find(header);
    // EXPECT is used because ASSERT can only leave a function that returns void.
    EXPECT_NE(start, std::string::npos) << header;
    start += header.size();
    // The row runs up to the next line that starts with a bracket, or to the end of the text for
    // the last row. Adding 1 keeps the final newline inside the section: in "[row 0]\nmen =
    // 4\n[row 1]\n" the section of row 0 is "men = 4\n".
    size_t end = text.find("\n[", start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string section = text.substr(start, end - start);
    std::string line = field + " = " + value + "\n";
    size_t at = section.find(field + " = ");
    if (at != std::string::npos) {
        // The span replaced includes the old line's newline, since the new line brings its own.
        section.replace(at, section.find('\n', at) + 1 - at, line);
    } else {
        section = line + section;
    }
    return text.substr(0, start) + section + text.substr(end);
}

// A folder name of the running test's own, so that tests run in parallel never share one.
std::string testFolderName() {
    // The test info is null outside a running test, so a FixtureCopy has to be created inside a
    // test body.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("unitdb-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
        // Parameterized tests have slashes in their names, which would otherwise turn into nested
        // folders. The cast is needed because isalnum is undefined for negative char values.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    }
    return name;
}

// A copy of the fixture in a fresh folder of the build tree (another build tree runs the same tests at the same
// time), for tests that break one table.
class FixtureCopy {
public:
    FixtureCopy() : folder_(fs::path(VELMORA_BINARY_DIR) / "test-unitdb" / testFolderName()) {
        // A run that was killed never reached the destructor and may have left files behind. They
        // must go first, because copy_file throws when the target already exists.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& entry : fs::directory_iterator(kFixture)) {
            fs::copy_file(entry.path(), folder_ / entry.path().filename());
        }
    }
    ~FixtureCopy() { fs::remove_all(folder_); }
    void edit(const std::string& file, int row, const std::string& field, const std::string& value) {
        // Reads the copied file and writes it back whole, so several edits to one copy add up.
        writeText(folder_ / file, withField(readText(folder_ / file), row, field, value));
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// Packs a plain block in memory into the form that expandUnitTables reads. A failed compression is
// recorded as a test failure, and the bytes written so far are still returned.
std::vector<uint8_t> compress(const std::vector<uint8_t>& plain) {
    MemoryReader in(plain.data(), plain.size());
    MemoryWriter out;
    EXPECT_TRUE(splayCompress(in, out, false));
    return out.bytes();
}

TEST(UnitDatabase, FixtureRoundTripsThroughTheBlockToTheSameText) {
    UnitDatabase source;
    std::vector<std::string> errors;
    ASSERT_TRUE(source.readSource(kFixture, errors)) << (errors.empty() ? "" : errors.front());
    // front() on an empty list does no harm here, because the streamed message is evaluated only
    // when the check has failed.
    EXPECT_TRUE(source.problems().empty()) << source.problems().front();

    UnitTableSet tables;
    std::string error;
    // From here on the data comes only from the compressed bytes, so anything the block fails to
    // carry shows up as a difference in the listings below.
    ASSERT_TRUE(expandUnitTables(compress(source.plainBlock()), tables, error)) << error;
    UnitDatabase dumped;
    dumped.assign(tables);
    for (int i = 0; i < kUnitTableCount; ++i) {
        auto t = static_cast<UnitTable>(i);
        // The fixture is kept in the canonical form, so the listing gives back its files byte for byte.
        EXPECT_EQ(dumped.listing(t), readText(kFixture / listingFileName(t))) << listingFileName(t);
    }
    // Compares the binary form too, which would reveal a difference that the text does not show.
    EXPECT_EQ(dumped.plainBlock(), source.plainBlock());
}

TEST(UnitDatabase, BlockHoldsSevenLengthPrefixedTablesInOrder) {
    UnitDatabase source;
    std::vector<std::string> errors;
    ASSERT_TRUE(source.readSource(kFixture, errors));
    std::vector<uint8_t> plain = source.plainBlock();
    size_t at = 0;
    for (int i = 0; i < kUnitTableCount; ++i) {
        const TableSpec& spec = tableSpec(static_cast<UnitTable>(i));
        // Makes sure that the four length bytes exist before they are read.
        ASSERT_LE(at + 4, plain.size());
        // The length is stored with its highest byte first: 00 00 10 00 is 4096. The first byte is
        // widened to unsigned before its shift by 24, which could overflow a signed int.
        uint32_t length =
            (uint32_t{plain[at]} << 24) | (plain[at + 1] << 16) | (plain[at + 2] << 8) | plain[at + 3];
        EXPECT_EQ(length, static_cast<uint32_t>(spec.requiredRows) * spec.rowSize) << spec.name;
        at += 4 + length;
    }
    // The lengths must lead exactly to the end: no bytes may follow the last table and none may be
    // lacking.
    EXPECT_EQ(at, plain.size());
}

// One edit that makes the valid fixture wrong: the field of that row in that file is set to value.
struct BrokenRow {
    const char* file;
    int row;
    const char* field;
    const char* value;
    const char* expected;  // the start of the problem the tool must report
};

// GoogleTest finds this function by its parameter type and uses it to name the failing case;
// without it the structure would be printed as raw bytes.
void PrintTo(const BrokenRow& c, std::ostream* out) {
    *out << c.file << " row " << c.row << " " << c.field;
}

class UnitDatabaseRefuses : public ::testing::TestWithParam<BrokenRow> {};

TEST_P(UnitDatabaseRefuses, NamingRowAndField) {
    const BrokenRow& c = GetParam();
    FixtureCopy copy;
    copy.edit(c.file, c.row, c.field, c.value);
    UnitDatabase database;
    std::vector<std::string> errors;
    // The reading has to succeed, since these values are well formed and only their meaning is
    // wrong.
    ASSERT_TRUE(database.readSource(copy.folder(), errors)) << errors.front();
    std::vector<std::string> problems = database.problems();
    ASSERT_FALSE(problems.empty());
    bool found = false;
    for (const std::string& p : problems) {
        // rfind with position 0 tests whether the problem starts with the expected text. One edit
        // may raise several problems, so a match anywhere in the list counts.
        found |= p.rfind(c.expected, 0) == 0;
    }
    EXPECT_TRUE(found) << "first problem: " << problems.front();
}

// Most expected texts stop after the field name and leave the reason open. The formation loop also
// pins the reason, since its field can be wrong in other ways, as the "5 vehicle 11" case shows. A
// new case needs a row whose other fields are valid.
INSTANTIATE_TEST_SUITE_P(
    BrokenRows, UnitDatabaseRefuses,
    ::testing::Values(
        BrokenRow{"InfantryType.txt", 0, "men", "16", "InfantryType row 0, men"},
        BrokenRow{"VehicleType.txt", 10, "crewCount", "0", "VehicleType row 10, crewCount"},
        BrokenRow{"VehicleType.txt", 10, "crewCount", "8", "VehicleType row 10, crewCount"},
        BrokenRow{"InfantryType.txt", 0, "slotCount", "5", "InfantryType row 0, slotCount"},
        BrokenRow{"WeaponType.txt", 0, "gunModel", "23", "WeaponType row 0, gunModel"},
        BrokenRow{"VehicleType.txt", 10, "modelId", "99", "VehicleType row 10, modelId"},
        BrokenRow{"RiderLayout.txt", 70, "morePictureCount", "12", "RiderLayout row 70, morePictureCount"},
        BrokenRow{"FormationType.txt", 1, "elements", "3 infantry 0, 1 formation 3",
                  "FormationType row 1, elements: formations contain each other"},
        BrokenRow{"WeaponType.txt", 0, "muzzleVelocity", "780", "WeaponType row 0, muzzleVelocity"},
        BrokenRow{"VehicleType.txt", 10, "mainWeapon", "105", "VehicleType row 10, mainWeapon"},
        BrokenRow{"VehicleType.txt", 10, "mainWeapon", "97", "VehicleType row 10, mainWeapon"},
        BrokenRow{"VehicleType.txt", 10, "bowMg", "33", "VehicleType row 10, bowMg"},
        BrokenRow{"InfantryType.txt", 0, "slotWeapons", "0, 32, 5", "InfantryType row 0, slotWeapons"},
        BrokenRow{"VehicleType.txt", 10, "lastDate", "4313", "VehicleType row 10, lastDate"},
        BrokenRow{"FormationType.txt", 2, "elements", "5 vehicle 11", "FormationType row 2, elements"},
        BrokenRow{"InfantryType.txt", 42, "men", "4", "InfantryType row 42, men"},
        BrokenRow{"InfantryType.txt", 0, "rateOfFire", "0", "InfantryType row 0, rateOfFire"},
        BrokenRow{"VehicleType.txt", 226, "hasHardnessTable", "1", "VehicleType row 226, hasHardnessTable"}));

// Counterpart to the refused case that sets 8 crew on row 10: the limit depends on the vehicle
// type, and row 170 may have 8 without any problem being reported.
TEST(UnitDatabase, EightCrewAreAllowedOnAnAxisType) {
    FixtureCopy copy;
    copy.edit("VehicleType.txt", 170, "crewCount", "8");
    UnitDatabase database;
    std::vector<std::string> errors;
    ASSERT_TRUE(database.readSource(copy.folder(), errors));
    EXPECT_TRUE(database.problems().empty()) << database.problems().front();
}

struct BrokenText {
    const char* text;
    const char* expected;  // part of the first error
};

// Prints the expected message, because the text itself runs over several lines.
void PrintTo(const BrokenText& c, std::ostream* out) {
    *out << c.expected;
}

class UnitTextRefuses : public ::testing::TestWithParam<BrokenText> {};

TEST_P(UnitTextRefuses, WithFileAndLine) {
    ParsedTable table;
    std::vector<std::string> errors;
    EXPECT_FALSE(parseTableText(GetParam().text, "t.txt", table, errors));
    ASSERT_FALSE(errors.empty());
    // Only the first error is looked at, and the expected part may stand anywhere in it.
    EXPECT_NE(errors.front().find(GetParam().expected), std::string::npos) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    BrokenTexts, UnitTextRefuses,
    ::testing::Values(
        BrokenText{
            "table = VehicleType\nrows = 227\n[row 1]\nlongName = \"123456789012345678901234567890123456\"\n",
            "t.txt:4: row 1, longName: longer than 34 characters"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 227]\n", "t.txt:3: expected [defaults] or [row N]"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 1]\n[row 1]\n", "t.txt:4: row 1 was already given"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 1]\nwheels = 4\n",
                   "t.txt:4: 'wheels' is not a field"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 1]\ncrewCount = 256\n", "crewCount: '256' is not"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 1]\ncountries = 1, 2, 3, 4, 5\n", "holds 5 values"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 1]\nweight = 3\nweight = 4\n",
                   "t.txt:5: 'weight' was"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 1]\narmorFront = 30\n", "is not thickness/slope"},
        BrokenText{"table = VehicleType\nrows = 227\n[row 1]\nsilhouette = nan\n", "is not a finite number"},
        BrokenText{"table = Tanks\n", "t.txt:1: 'Tanks' is not a unit table"},
        BrokenText{"table = VehicleType\n[row 1]\n", "t.txt:2: 'table =' and 'rows ='"},
        BrokenText{"table = FormationType\nrows = 128\n[row 1]\nelements = 2 tank 3\n",
                   "is not count kind row"}));

TEST(UnitTextFormat, DefaultsApplyToFollowingRowsAndRowsOverrideThem) {
    ParsedTable table;
    std::vector<std::string> errors;
    // Row 0 comes before the defaults and keeps maximumRange 0. Row 2 takes both defaults, and row
    // 3 replaces rate 7 with 9 but keeps range 300. Row 1 is never given and stays zero: defaults
    // reach only the rows that are written out.
    const char* text =
        "table = SmallArmsType  # code page test\nrows = 32\n"
        "[row 0]\nrate = 1\n"
        "[defaults]\nrate = 7\nmaximumRange = 300\n"
        "[row 2]\nname = \"Jäger \\\"A\\\" # no comment\"\n"
        "[row 3]\nrate = 9\n";
    ASSERT_TRUE(parseTableText(text, "t.txt", table, errors)) << errors.front();
    // The parsed rows are raw bytes laid out as an array of the structure, indexed by row number
    // with gaps included.
    const auto* rows = reinterpret_cast<const SmallArmsType*>(table.rows.data());
    EXPECT_EQ(rows[0].rate, 1);
    EXPECT_EQ(rows[0].maximumRange, 0);
    EXPECT_EQ(rows[2].rate, 7);
    EXPECT_EQ(rows[2].maximumRange, 300);
    // The two UTF-8 bytes of the umlaut become the single byte E4, and a # inside quotes does not
    // start a comment. The hex escape ends at the g only because g is not a hex digit; a letter
    // from a to f there would be read as part of it.
    EXPECT_STREQ(rows[2].name, "J\xE4ger \"A\" # no comment");
    EXPECT_EQ(rows[3].rate, 9);
    EXPECT_EQ(rows[3].maximumRange, 300);
    EXPECT_EQ(rows[1].rate, 0);
    // The listing writes the text back in UTF-8 with its escapes.
    EXPECT_NE(formatTableText(*table.spec, table.rows).find("name = \"Jäger \\\"A\\\" # no comment\""),
              std::string::npos);
}

}  // namespace
