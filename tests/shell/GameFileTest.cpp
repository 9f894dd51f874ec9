/*
 * Writes battles and operations to game files, reads them back, and checks the bytes, the shell's
 * fields and the objects that result. The fixture builds a game in the battle or operation
 * singleton, saves it through a stream together with the shell's fields, then loads it into those
 * same fields. A load first disposes the game in memory, so pointers taken before it are dead
 * afterwards. Refusals are provoked by changing single bytes of a valid file at offsets worked out
 * from its length-prefixed strings. The last tests go through the shell itself, for its message
 * boxes and for the order in which it disposes the game.
 */
#include "shell/GameFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "app/TextView.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/PasswordDigest.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "shell/GameDoubles.h"
#include "map/Battlefield.h"
#include "shell/FileSummary.h"
#include "shell/GameShell.h"
#include "shell/MessageBox.h"
#include "support/FileContents.h"
#include "support/TestFolder.h"
#include "units/RecordBytes.h"
#include "units/Unit.h"
#include "units/UnitCommands.h"
#include "units/UnitFactory.h"
#include "units/UnitTables.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Only repetition matters here: the same seed is set before each load whose result is compared, so
// the random draws come out alike.
constexpr uint32_t kSeed = 1944;

/// The game shell (the battle's shell while it lives) with the built-in unit tables, and no game loaded.
class GameFileTest : public testing::Test {
protected:
    // The unit tables come first because the units of the test games are created from them. The
    // shell gets the folder with a closing slash and keeps its preferences file in there.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(loadUnitTables(error)) << error;
        shell = std::make_unique<GameShell>(folder.path().string() + "/");
    }
    // Either instance may be null, after a refused load for example, and deleting null does
    // nothing. The unit tables go last, in the reverse order of SetUp.
    void TearDown() override {
        delete Operation::instance();
        delete Battle::instance();
        shell.reset();
        freeUnitTables();
    }

    /// A blank battle with two American and two German units, a computer plan for the Germans, twelve
    /// turns of which two are played, a description unlike the scenario's name and, when asked, three
    /// briefings (the overall one empty).
    static Battle& makeBattle(bool briefings = true) {
        // The battle is reached through its singleton and belongs to no variable here; a load, the
        // shell's end or an explicit delete disposes it. A test that builds several must let one
        // go before the next.
        Battle* battle = &battleOfFourUnits();
        battle->turnCount = 12;
        battle->turn = 3;
        // The text depends on whether an editor is open at this moment, so an editor case must
        // create its editor before calling this. Outside the editor a loaded description equals
        // the scenario's name, and using that name here keeps the rewritten file identical.
        battle->description.assign(ScenarioEditor::instance() != nullptr ? "A crossroads in the bocage"
                                                                         : "Crossroads");
        auto plan = std::make_unique<ForceGroups>();
        // Units 2 and 3 are the Germans, by the order in which they were added. The group holds
        // plain pointers into the battle's own units, so a load has to find the new units for
        // them.
        plan->emplace_back().units = {battle->units.get<Unit>(2), battle->units.get<Unit>(3)};
        battle->computerGroups[0] = std::move(plan);
        if (briefings) {
            setBriefings(*battle);
        }
        // With turn 3 of 12, the file summary counts 12 - 3 + 1 = 10 turns left, the current one
        // included.
        return *battle;
    }

    /// The game as written now through a scratch stream.
    Bytes written(bool tournament = false) {
        unittest::ScratchStream stream(createScratchStream());
        writeGameFile(*stream, shell->fileFields(), tournament);
        return unittest::bytesWritten(*stream);
    }
    /// Reads the bytes into the shell's fields.
    GameFileResult read(const Bytes& bytes, FileSummary* summary = nullptr) {
        unittest::ScratchStream stream = unittest::streamHolding(bytes);
        // The last argument makes the operation object when the file holds one. Without it an
        // operation file is refused as another edition's.
        return readGameFile(*stream, shell->fileFields(), summary, &OperationDouble::make);
    }
    /// Written to a file in the mode, then read back from it in the other.
    GameFileResult throughFile(FileStream::Mode writeMode, FileStream::Mode readMode, const char* name) {
        const std::string path = (folder.path() / name).string();
        {
            const OwnedFileStream out(FileStream::createForWriting(path, writeMode));
            EXPECT_NE(out, nullptr);
            writeGameFile(*out, shell->fileFields());
            EXPECT_TRUE(out->close());
        }
        const OwnedFileStream in(FileStream::openForReading(path, readMode));
        EXPECT_NE(in, nullptr);
        return readGameFile(*in, shell->fileFields(), nullptr, &OperationDouble::make);
    }
    GameFileFields& fields() { return shell->fileFields(); }
    /// Writes the game into the file in the mode (a compressed game file unless told).
    void save(const std::filesystem::path& path, FileStream::Mode mode = FileStream::kWriteHeaderCompressed,
              bool tournament = false) {
        // The tests save into subfolders such as "first" and "PBEM" that do not exist yet.
        std::filesystem::create_directories(path.parent_path());
        const OwnedFileStream out(FileStream::createForWriting(path.string(), mode));
        ASSERT_NE(out, nullptr);
        writeGameFile(*out, fields(), tournament);
        // Closing is checked as well, since the file is read back right afterwards and must be
        // complete by then.
        EXPECT_TRUE(out->close());
    }
    GameFileResult load(const std::filesystem::path& path,
                        FileStream::Mode mode = FileStream::kReadHeaderCompressed) {
        const OwnedFileStream in(FileStream::openForReading(path.string(), mode));
        EXPECT_NE(in, nullptr);
        // The ASSERT macros need a function returning void, so a file that cannot be opened is
        // reported by EXPECT and then given back as damaged. The caller's check for kRead then
        // fails too, instead of a null stream being read.
        return in == nullptr ? GameFileResult::kDamaged
                             : readGameFile(*in, fields(), nullptr, &OperationDouble::make);
    }
    // An operation is looked for first, and only without one is the battle returned. The result is
    // null when neither exists, and it dangles after the next load.
    static BattleBase* scenarioObject() {
        if (Operation* operation = Operation::instance()) {
            return operation;
        }
        return Battle::instance();
    }
    /// The operation's own map and its two units, between two of its five battles.
    static OperationDouble& makeOperation() {
        // As with the battle, the new object is found through its singleton. The four units match
        // the count that the summary is expected to give for every kind of game.
        auto* operation = new OperationDouble;
        operation->battlefield = new Battlefield;
        operation->battlefield->load(nullptr);
        operation->units.append(createUnit(0, 0, 0, 2));
        operation->units.append(createUnit(0, 125, 6, 2));
        operation->units.append(createUnit(1, 145, 6, 2));
        operation->units.append(createUnit(0, 125, 6, 2));
        operation->turn = 3;
        operation->turnCount = 12;
        // These two numbers are in no base record; they travel only through the double's own read
        // and write, which shows that the operation's part of the file is used.
        operation->currentBattle = 2;
        operation->battleCount = 5;
        operation->description.assign("Crossroads");
        setBriefings(*operation);
        return *operation;
    }
    static void setBriefings(BattleBase& scenario) {
        for (size_t i = 0; i < 3; ++i) {
            const size_t n = std::strlen(kBriefings[i]);
            // The text is stored without a closing zero, so its length must always go with it: 20
            // for the first, 30 for the second with its line break. For the third n is 0, yet the
            // array pointer is not null, which is how an empty briefing differs from an absent
            // one.
            scenario.briefingText[i] = std::make_unique<char[]>(n);
            std::memcpy(scenario.briefingText[i].get(), kBriefings[i], n);
            scenario.briefingLength[i] = static_cast<int32_t>(n);
        }
    }
    static constexpr const char* kBriefings[3] = {"Hold the crossroads.", "Take the crossroads.\r\nBy noon.",
                                                  ""};

    // The folder is declared before the shell and so outlives it; the shell writes its preferences
    // into it while being destroyed.
    TestFolder folder{"gamefile"};
    std::unique_ptr<GameShell> shell;
};

// Gives the log as bytes, so that the sender's and the receiver's minutes can be compared in one
// step.
Bytes eventLogOf(const Battle& battle) {
    unittest::ScratchStream stream(createScratchStream());
    battle.writeEventLog(*stream);
    return unittest::bytesWritten(*stream);
}

/// Where the body (field 10) starts: past the header with its description and the reserved words.
size_t bodyStart(const Bytes& bytes) {
    // Byte 15 is the length of the description, whose text starts at 16, and 1024 reserved bytes
    // follow. For "Crossroads", 10 characters long, the body starts at 16 + 10 + 1024 = 1050.
    return 16 + bytes[15] + 1024;
}

/// Where the plan-present byte (field 17) lies: past the shell's fields and their strings.
size_t planByteAt(const Bytes& bytes) {
    // The four bytes skipped are game type, side, hand-over and game kind. Three length-prefixed
    // strings follow, two password digests and the scenario name, each taking 1 + its length. With
    // empty digests and "Crossroads" that is 4 + 1 + 1 + 11 = 17 bytes past the body's start.
    size_t at = bodyStart(bytes) + 4;
    for (int i = 0; i < 3; ++i) {
        at += 1 + bytes[at];
    }
    return at;
}

/// The whole content a stream in the mode reads from the file (the decoded form of a packed one).
Bytes decoded(const std::filesystem::path& path, FileStream::Mode mode) {
    const OwnedFileStream in(FileStream::openForReading(path.string(), mode));
    if (in == nullptr) {
        return {};
    }
    // The size has to be that of the decoded content, not of the packed file, because callers
    // index the result with offsets into the decoded form.
    Bytes bytes(static_cast<size_t>(in->size()));
    in->readBytes(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

// For each kind of game the file is loaded, saved again and compared, and at the end only its
// header is read. The expected values in the table are what the load must leave in the fields,
// which need not be what was set before saving.
TEST_F(GameFileTest, EachKindOfGameReadsBackAndRewritesByteForByte) {
    PString63 digest;
    passwordDigest(PString31("overlord"), digest);
    ASSERT_EQ(digest.length(), 32);
    // The setUp function runs on freshly reset fields and with the editor already open where the
    // case asks for one. It creates the game and sets only the fields that matter to it.
    struct Case {
        const char* what;
        bool editor;
        bool briefings;
        std::function<void(GameFileFields&)> setUp;
        int32_t gameType, side;
        uint8_t firstPlayer;
        std::array<uint8_t, 2> passwordSet;
    };
    const Case cases[] = {
        {"an editor scenario",
         true,
         true,
         [](GameFileFields& f) {
             f.sidePlayed = 1;
             makeBattle().turn = 1;
         },
         0,
         kBothSides,
         1,
         {0, 0}},
        {"a one-player save",
         false,
         true,
         [](GameFileFields& f) {
             makeBattle().setupPhase = 0;
             f.gameType = kOnePlayerGame;
             f.sidePlayed = 1;
             f.passwordSet = {1, 1};
         },
         kOnePlayerGame,
         1,
         1,
         {1, 1}},
        {"a hotseat game past its setup",
         false,
         true,
         [&](GameFileFields& f) {
             makeBattle().setupPhase = 0;
             f.gameType = kTwoPlayerGame;
             f.sidePlayed = 0;
             f.passwordDigest[1] = digest;
             f.passwordSet = {1, 1};
         },
         kTwoPlayerGame,
         0,
         0,
         {1, 1}},
        {"a hotseat game in its setup",
         false,
         true,
         [](GameFileFields& f) {
             makeBattle().turn = 1;
             f.gameType = kTwoPlayerGame;
             f.sidePlayed = 1;
             f.passwordSet = {0, 1};
         },
         kTwoPlayerGame,
         1,
         1,
         {0, 1}},
        {"one without briefings",
         true,
         false,
         [](GameFileFields&) { makeBattle(false).turn = 1; },
         0,
         kBothSides,
         1,
         {0, 0}},
        {"an operation between battles",
         false,
         true,
         [](GameFileFields& f) {
             makeOperation();
             f.gameType = kOnePlayerGame;
             f.sidePlayed = 0;
         },
         kOnePlayerGame,
         0,
         1,
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fields() = GameFileFields();
        fields().scenarioName.assign("Crossroads");
        // Opened before setUp, because makeBattle picks its description by it, and kept open for
        // the whole round, because files load differently inside the editor.
        std::unique_ptr<EditorDouble> editor = c.editor ? std::make_unique<EditorDouble>() : nullptr;
        c.setUp(fields());
        const std::filesystem::path first = folder.path() / "first" / "Crossroads.vqa";
        const std::filesystem::path second = folder.path() / "second" / "Crossroads.vqa";
        save(first);
        fields() = GameFileFields();
        fields().gameType = kTwoPlayerGame;  // nothing of it may stay
        // The same seed before each load makes an editor file's vehicles draw the same values each
        // time. Without it the third file could differ from the second although nothing was lost.
        seedRandom(kSeed);
        ASSERT_EQ(load(first), GameFileResult::kRead);
        EXPECT_EQ(fields().gameType, c.gameType);
        EXPECT_EQ(fields().sidePlayed, c.side);
        EXPECT_EQ(fields().firstPlayer, c.firstPlayer);
        EXPECT_EQ(fields().passwordSet, c.passwordSet);
        EXPECT_EQ(fields().scenarioName.view(), "Crossroads");
        BattleBase* scenario = scenarioObject();
        ASSERT_NE(scenario, nullptr);
        // Copied now, because the next load disposes the object that scenario points to, while the
        // summary check at the end still needs the turn.
        const int32_t turn = scenario->turn;
        // Outside the editor the description is the scenario's name.
        EXPECT_EQ(scenario->description.view(), c.editor ? "A crossroads in the bocage" : "Crossroads");
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(scenario->briefingText[i] != nullptr, c.briefings) << i;  // an empty one too
            EXPECT_EQ(scenario->briefingLength[i], c.briefings ? int32_t(std::strlen(kBriefings[i])) : 0)
                << i;
        }
        if (c.briefings) {
            // Built from pointer and length, as the text has no closing zero. The second briefing
            // is the one with a line break, which must come back unchanged.
            EXPECT_EQ(std::string(scenario->briefingText[1].get(),
                                  static_cast<size_t>(scenario->briefingLength[1])),
                      kBriefings[1]);
        }
        // The operation case has no battle at this point and skips this block.
        if (Battle* battle = Battle::instance()) {
            ASSERT_NE(battle->computerGroups[0], nullptr);
            // The pointers must be those of units 2 and 3 in the newly loaded battle, so the
            // comparison also shows that the plan was tied to the new units.
            EXPECT_EQ((*battle->computerGroups[0])[0].units,
                      (std::vector<Unit*>{battle->units.get<Unit>(2), battle->units.get<Unit>(3)}));
            EXPECT_EQ(battle->computerGroups[1], nullptr);
            EXPECT_EQ(battle->units.count(), 4);
        }
        // Rewritten byte for byte. A vehicle of an editor's file draws how the enemy sees it anew as it
        // loads, so there the copy of a copy is the same, read with the same draws.
        save(second);
        if (!c.editor) {
            EXPECT_EQ(support::fileBytes(second), support::fileBytes(first));
        }
        seedRandom(kSeed);
        ASSERT_EQ(load(second), GameFileResult::kRead);
        const std::filesystem::path third = folder.path() / "third" / "Crossroads.vqa";
        // The third file is written, loaded and written over itself, so it has been through one
        // more round than the second when the two are compared.
        save(third);
        seedRandom(kSeed);
        ASSERT_EQ(load(third), GameFileResult::kRead);
        save(third);
        EXPECT_EQ(support::fileBytes(third), support::fileBytes(second));
        // The header lies in the plain front: a plain read of it needs nothing decompressed.
        FileSummary summary;
        // Reading with a summary must fill only the summary. The game in memory is lost all the
        // same, but the shell's fields have to stay as they were.
        const GameFileFields before = fields();
        {
            const OwnedFileStream in(FileStream::openForReading(first.string(), FileStream::kReadPlain));
            // No maker for operations is passed, and the operation's file still reads, since the
            // header alone never needs the object.
            ASSERT_EQ(readGameFile(*in, fields(), &summary), GameFileResult::kRead);
        }
        EXPECT_EQ(Battle::instance(), nullptr);  // the header read still disposes the game
        EXPECT_EQ(Operation::instance(), nullptr);
        EXPECT_EQ(fields().gameType, before.gameType);
        EXPECT_EQ(fields().sidePlayed, before.sidePlayed);
        EXPECT_EQ(summary.savedGame, c.editor ? 0 : 1);
        // A scenario from the editor counts all 12 turns. A save counts from its current turn: 10
        // left at turn 3, and 12 at turn 1 for the game in its setup.
        EXPECT_EQ(summary.turnsLeft, c.editor ? 12 : 12 - turn + 1);
        EXPECT_EQ(summary.unitCount, 4);
        // Side 0 comes first: country 6 for the Germans, then country 0 for the Americans, the
        // same numbers the units were created with.
        EXPECT_EQ(summary.dominantCountry, (std::array<int32_t, 2>{6, 0}));
        EXPECT_EQ(summary.description.view(), c.editor ? "A crossroads in the bocage" : "Crossroads");
    }
}

// One game is written twice, as a mailed turn and as a saved game, and the two are read back under
// the same settings. The turn must swap side and half of the turn for the receiver; the save must
// keep both.
TEST_F(GameFileTest, AnEmailTurnCarriesTheMinuteAndHandsTheOtherSideToTheReceiver) {
    Battle& battle = makeBattle();
    battle.setupPhase = 0;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* unit = battle.units.get<Unit>(i);
        // Each unit is told to move 40 to the right of where it stands, so the minute computed
        // below has movement in it.
        unit->addWaypoint(unit->x + 40.0f, unit->y, kCommandMove, nullptr, true, false, false, true);
    }
    fields().gameType = kTwoPlayerGame;
    fields().turnMode = kEmailTurns;
    fields().sidePlayed = 0;
    fields().firstPlayer = 1;
    fields().scenarioName.assign("Crossroads");
    battle.computeActionPhase(true);
    // The rest depends on this: the turn file holds a minute to replay only if the battle says so.
    ASSERT_TRUE(battle.turnFileCarriesMinute());
    // Taken before any load, since reading the turn file disposes this battle.
    const Bytes log = eventLogOf(battle);
    const std::filesystem::path turn = folder.path() / "PBEM" / "Crossroads.txt";
    const std::filesystem::path save = folder.path() / "Saved Games" / "Crossroads.vqa";
    // The local path named save hides the fixture's method of that name, hence the this-> on both
    // calls.
    this->save(turn, FileStream::kWriteMail);
    this->save(save);
    // The turn file carries 56 bytes of -1 before the battle; the same game saved as a game does not.
    const Bytes filler(56, 0xFF);
    const Bytes turnBytes = decoded(turn, FileStream::kReadMail);
    const Bytes saveBytes = decoded(save, FileStream::kReadHeaderCompressed);
    // Byte 1 of the header is the e-mail flag: 1 marks a turn file, 0 a save, even when the save
    // is of an e-mail game.
    EXPECT_EQ(turnBytes[1], 1);
    EXPECT_EQ(saveBytes[1], 0);
    EXPECT_NE(std::search(turnBytes.begin(), turnBytes.end(), filler.begin(), filler.end()), turnBytes.end());
    EXPECT_EQ(std::search(saveBytes.begin(), saveBytes.end(), filler.begin(), filler.end()), saveBytes.end());

    // The receiver plays the other side, in the other half of the turn, and replays the same minute.
    fields() = GameFileFields();
    fields().gameType = kTwoPlayerGame;
    // Both settings must be in place before the read. A turn file is accepted only in a two-player
    // e-mail game, and the reader judges that by the shell's fields, not by the file.
    fields().turnMode = kEmailTurns;
    uint32_t lastBlockCrc = 0;
    {
        const OwnedFileStream in(FileStream::openForReading(turn.string(), FileStream::kReadMail));
        ASSERT_NE(in, nullptr);
        // Noted before the game is read from the stream. The read must leave the same value in
        // emailSeed, so the receiver's seed comes from the turn file itself.
        lastBlockCrc = in->blockCrc();
        ASSERT_EQ(readGameFile(*in, fields(), nullptr), GameFileResult::kRead);
    }
    // The sender had side 0 and firstPlayer 1. The file carries side byte 1 and hand-over byte 1,
    // and a hand-over byte other than 0 reads back as firstPlayer 0.
    EXPECT_EQ(fields().sidePlayed, 1);
    EXPECT_EQ(fields().firstPlayer, 0);
    EXPECT_EQ(fields().emailSeed, lastBlockCrc);
    ASSERT_NE(Battle::instance(), nullptr);
    EXPECT_EQ(eventLogOf(*Battle::instance()), log);

    // A save of the e-mail game keeps the side and the half of the turn; outside an e-mail game a turn
    // file is another edition's.
    ASSERT_EQ(load(save), GameFileResult::kRead);
    EXPECT_EQ(fields().sidePlayed, 0);
    EXPECT_EQ(fields().firstPlayer, 1);
    fields().turnMode = kOneMachineTurns;
    EXPECT_EQ(load(turn, FileStream::kReadMail), GameFileResult::kOtherEdition);
    // The refused file still costs the game: the battle loaded from the save just before is gone.
    EXPECT_EQ(Battle::instance(), nullptr);
}

// Checks the bytes in the file first and then what a load makes of them. The two steps are
// separate because the meaning of the side and hand-over bytes depends on who writes them and into
// what kind of stream.
TEST_F(GameFileTest, TheSideAndHandOverBytesFollowTheGameAndTheStream) {
    struct Case {
        const char* what;
        int32_t gameType, turnMode, side;
        uint8_t firstPlayer;
        bool pastSetup, editor, tournament, turnFile;
        int32_t sideByte, handOverByte;
    };
    // A mailed turn stores the other side and firstPlayer as it is: side 0 with firstPlayer 1
    // gives 1 and 1. A save of that game stores its own side and the reverse of firstPlayer,
    // giving 0 and 0, which loads as side 0, firstPlayer 1 again. A hotseat game hands over only
    // past its setup, a one-player game not at all. An editor scenario is written for both sides,
    // 2, whatever side is set.
    const Case cases[] = {
        {"e-mail turn, first player", 2, 1, 0, 1, true, false, false, true, 1, 1},
        {"e-mail turn, second player", 2, 1, 1, 0, true, false, false, true, 0, 0},
        {"e-mail save, first player", 2, 1, 0, 1, true, false, false, false, 0, 0},
        {"e-mail save, second player", 2, 1, 1, 0, true, false, false, false, 1, 1},
        {"editor scenario", 0, 0, 1, 1, false, true, false, false, 2, 0},
        {"tournament save", 2, 0, 1, 1, false, true, true, false, 1, 0},
        {"hotseat past setup", 2, 0, 1, 1, true, false, false, false, 1, 1},
        {"hotseat in setup", 2, 0, 1, 1, false, false, false, false, 1, 0},
        {"one player past setup", 1, 0, 0, 1, true, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EditorDouble> editor = c.editor ? std::make_unique<EditorDouble>() : nullptr;
        makeBattle().setupPhase = c.pastSetup ? 0 : 1;
        fields() = GameFileFields();
        fields().gameType = c.gameType;
        fields().turnMode = c.turnMode;
        fields().sidePlayed = c.side;
        fields().firstPlayer = c.firstPlayer;
        const std::filesystem::path path = folder.path() / "sides.txt";
        save(path, c.turnFile ? FileStream::kWriteMail : FileStream::kWriteHeaderCompressed, c.tournament);
        const Bytes bytes =
            decoded(path, c.turnFile ? FileStream::kReadMail : FileStream::kReadHeaderCompressed);
        const size_t body = bodyStart(bytes);
        // The editor writes 0 here instead of the shell's game type, except for a tournament save,
        // which is marked as a two-player game.
        EXPECT_EQ(bytes[body], c.editor ? (c.tournament ? 2 : 0) : c.gameType);
        EXPECT_EQ(bytes[body + 1], c.sideByte);
        EXPECT_EQ(bytes[body + 2], c.handOverByte);
        // The editor is closed before loading, so the file is read as it would be for play.
        editor.reset();
        // Read back: the side byte becomes the side, a hand-over byte 0 the first player.
        fields().gameType = kTwoPlayerGame;
        fields().turnMode = c.turnFile ? kEmailTurns : kOneMachineTurns;
        ASSERT_EQ(load(path, c.turnFile ? FileStream::kReadMail : FileStream::kReadHeaderCompressed),
                  GameFileResult::kRead);
        EXPECT_EQ(fields().sidePlayed, c.sideByte);
        EXPECT_EQ(fields().firstPlayer, c.handOverByte == 0 ? 1 : 0);
        if (c.tournament) {
            EXPECT_EQ(Battle::instance()->editable, 0);  // the editor will not open it
        }
        delete Battle::instance();
    }
    // The tournament save leaves the battle in memory editable.
    EditorDouble editor;
    Battle& battle = makeBattle();
    save(folder.path() / "t.vqa", FileStream::kWriteHeaderCompressed, true);
    // The file says that the battle is not editable, but writing it must not leave that mark on
    // the battle still open in the editor.
    EXPECT_EQ(battle.editable, 1);
}

namespace {

void putInt32(Bytes& bytes, size_t at, int32_t value) {
    // Highest byte first, as the file stores its numbers: 32769 becomes 0, 0, 128, 1. The cast to
    // unsigned keeps the shift free of sign bits.
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] =
            static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * i));
    }
}

/// The offsets of a file written without a plan and without briefings.
struct Layout {
    // Each offset builds on the one before it, so the members must be declared in this order. The
    // plan-present byte and four more bytes come before the briefings; each absent briefing takes
    // one byte, and the revision is followed by the count of extension bytes, here 0. A plan, a
    // briefing or extension bytes in the file would shift everything after them.
    explicit Layout(const Bytes& bytes)
        : body(bodyStart(bytes)),
          plan(planByteAt(bytes)),
          briefings(plan + 5),
          revision(briefings + 3),
          battle(revision + 2) {}
    size_t body, plan, briefings, revision, battle;
};

}  // namespace

TEST_F(GameFileTest, AFileOfAnotherEditionIsRefusedWithItsBox) {
    Battle& battle = makeBattle(false);
    // Together with the missing briefings this gives the plain file that Layout's offsets hold
    // for.
    battle.computerGroups = {};
    fields().gameType = kTwoPlayerGame;
    const Bytes valid = written();
    const Layout at(valid);
    delete Battle::instance();
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        int32_t turnMode, gameType;
        GameFileResult result;
    };
    // Each case changes one byte of a valid save. The turn mode and game type are the shell's own,
    // and they decide as much as the byte does: revision 0 is refused while the shell plays by
    // e-mail and accepted otherwise, though the file's e-mail flag is 0 in both.
    const Case cases[] = {
        {"version 0", 0, 0, 0, 2, GameFileResult::kRead},
        {"version 3", 0, 3, 0, 2, GameFileResult::kNewerVersion},
        {"version 127", 0, 127, 0, 2, GameFileResult::kNewerVersion},
        {"e-mail flag 2", 1, 2, 1, 2, GameFileResult::kOtherEdition},
        {"a turn file outside an e-mail game", 1, 1, 0, 2, GameFileResult::kOtherEdition},
        {"a turn file in a one-player game", 1, 1, 1, 1, GameFileResult::kOtherEdition},
        {"an old e-mail revision", at.revision, 0, 1, 2, GameFileResult::kOldEmailTurn},
        {"an old revision outside e-mail", at.revision, 0, 0, 2, GameFileResult::kRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = valid;
        bytes[c.offset] = c.value;
        makeBattle();  // disposed by the read
        fields() = GameFileFields();
        fields().turnMode = c.turnMode;
        fields().gameType = c.gameType;
        EXPECT_EQ(read(bytes), c.result);
        EXPECT_EQ(Battle::instance() != nullptr, c.result == GameFileResult::kRead);
        // These two refusals rest on the header, before the body's fields are reached. The
        // revision lies behind those fields, so an old e-mail turn is left out of this check.
        if (c.result == GameFileResult::kNewerVersion || c.result == GameFileResult::kOtherEdition) {
            EXPECT_EQ(fields().gameType, c.gameType);  // the shell's fields as they were
        }
        delete Battle::instance();
    }
}

TEST_F(GameFileTest, ADamagedOrForgedFileIsRefusedWholeAndLeavesNoGame) {
    Battle& battle = makeBattle(false);
    battle.computerGroups = {};
    fields().scenarioName.assign("Crossroads");
    const Bytes valid = written();
    const Layout at(valid);
    Bytes mapRecord;
    {
        unittest::ScratchStream stream(createScratchStream());
        battle.battlefield->write(*stream);
        mapRecord = unittest::bytesWritten(*stream);
    }
    // The map has no fixed offset, so its record is written alone and searched for in the file. If
    // it were not found, mapAt would equal the file's size and the check below would stop the
    // test.
    const size_t mapAt = static_cast<size_t>(
        std::search(valid.begin(), valid.end(), mapRecord.begin(), mapRecord.end()) - valid.begin());
    ASSERT_LT(mapAt, valid.size());
    delete Battle::instance();

    // Each change works on its own copy of the valid bytes. An insertion moves all that follows,
    // so a change may use only offsets up to the place where it inserts.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        int32_t turnMode = kOneMachineTurns;
        GameFileResult result = GameFileResult::kDamaged;
    };
    const Case cases[] = {
        {"the valid file", [](Bytes&) {}, kOneMachineTurns, GameFileResult::kRead},
        {"side 3", [&](Bytes& b) { b[at.body + 1] = 3; }},
        {"side -1", [&](Bytes& b) { b[at.body + 1] = 0xFF; }},
        {"side 2 in a turn file",
         [&](Bytes& b) {
             // The flag and the e-mail mode get the file past the edition check, so that the side
             // is what gets refused. Side 2 is accepted in a scenario but not in a mailed turn.
             b[1] = 1;
             b[at.body] = 2;
             b[at.body + 1] = 2;
         },
         kEmailTurns},
        {"game type 3", [&](Bytes& b) { b[at.body] = 3; }},
        {"game type -1", [&](Bytes& b) { b[at.body] = 0xFF; }},
        {"game kind 1", [&](Bytes& b) { b[at.body + 3] = 1; }},
        {"a digest of 5 bytes",
         [&](Bytes& b) {
             // The five characters are really inserted, so the fields behind them still line up
             // and the length alone is wrong. The empty digests of the valid file are accepted.
             b[at.body + 4] = 5;
             b.insert(b.begin() + static_cast<long>(at.body + 5), 5, 'x');
         }},
        {"a scenario name longer than its field", [&](Bytes& b) { b[at.body + 6] = 40; }},
        {"a briefing of length -1",
         [&](Bytes& b) {
             // The first briefing is marked present, and the four bytes of 255 after the mark form
             // the length -1.
             b[at.briefings] = 1;
             b.insert(b.begin() + static_cast<long>(at.briefings + 1), 4, 0xFF);
         }},
        {"a briefing above 32,768 bytes",
         [&](Bytes& b) {
             // All 32,769 characters are supplied, so the file is not short; only the limit,
             // passed by one, can refuse it.
             b[at.briefings] = 1;
             b.insert(b.begin() + static_cast<long>(at.briefings + 1), 4, 0);
             putInt32(b, at.briefings + 1, 32769);
             b.insert(b.begin() + static_cast<long>(at.briefings + 5), 32769, 'x');
         }},
        {"a briefing longer than the file",
         [&](Bytes& b) {
             // The length of 32,000 is within the limit, but no text is added, so the read must
             // notice that the file cannot supply it.
             b[at.briefings] = 1;
             b.insert(b.begin() + static_cast<long>(at.briefings + 1), 4, 0);
             putInt32(b, at.briefings + 1, 32000);
         }},
        {"a briefing of 32,768 bytes",
         [&](Bytes& b) {
             // The largest length allowed, one below the refused case. It uses the third briefing,
             // whose mark is at briefings + 2, so its length goes in at + 3 and its text at + 7.
             b[at.briefings + 2] = 1;
             b.insert(b.begin() + static_cast<long>(at.briefings + 3), 4, 0);
             putInt32(b, at.briefings + 3, 32768);
             b.insert(b.begin() + static_cast<long>(at.briefings + 7), 32768, 'x');
         },
         kOneMachineTurns, GameFileResult::kRead},
        {"200 extension bytes, counted unsigned",
         [&](Bytes& b) {
             // Taken as a signed byte, 200 would be -56. Read as unsigned, the 200 inserted bytes
             // are skipped and the battle after them is found.
             b[at.revision + 1] = 200;
             b.insert(b.begin() + static_cast<long>(at.revision + 2), 200, 0xEE);
         },
         kOneMachineTurns, GameFileResult::kRead},
        {"neither a battle nor an operation",
         [&](Bytes& b) {
             // Everything from the battle on is cut away and replaced by four zero bytes. The file
             // is then well formed to its end but holds no game, which must count as damage.
             b.resize(at.battle);
             b.push_back(0);                // no battle
             b.insert(b.end(), {0, 0, 0});  // passwords set, no event log
             b[at.battle - 1] = 0;
         }},
        {"a map of 251 tiles", [&](Bytes& b) { b[mapAt + 1] = 251; }},
        {"a map of no tiles", [&](Bytes& b) { b[mapAt + 1] = 0; }},
        {"an event log byte 2", [&](Bytes& b) { b.back() = 2; }},
        {"an event log of no events announced", [&](Bytes& b) { b.back() = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = valid;
        c.change(bytes);
        fields() = GameFileFields();
        fields().turnMode = c.turnMode;
        fields().gameType = kTwoPlayerGame;
        EXPECT_EQ(read(bytes), c.result);
        EXPECT_EQ(Battle::instance() != nullptr, c.result == GameFileResult::kRead);
        delete Battle::instance();
    }
    // Cut short anywhere, the file is refused and nothing of it stays.
    for (size_t length = 0; length < valid.size(); length += 37) {
        // Cuts at 0, 37, 74 and so on, the first being an empty file. The loop stays below the
        // full length, at which the file would be valid.
        SCOPED_TRACE(length);
        fields() = GameFileFields();
        EXPECT_EQ(read(Bytes(valid.begin(), valid.begin() + static_cast<long>(length))),
                  GameFileResult::kDamaged);
        EXPECT_EQ(Battle::instance(), nullptr);
    }
}

TEST_F(GameFileTest, AnOperationFileNeedsTheOperationAndAnEventLogNeedsABattle) {
    makeOperation();
    fields().scenarioName.assign("Crossroads");
    Bytes bytes = written();
    // The fourth byte of the body tells an operation from a battle.
    EXPECT_EQ(bytes[bodyStart(bytes) + 3], kOperationGame);
    EXPECT_EQ(bytes.back(), 0);  // no battle, so no event log
    ASSERT_EQ(read(bytes), GameFileResult::kRead);
    EXPECT_NE(Operation::instance(), nullptr);
    EXPECT_EQ(Battle::instance(), nullptr);
    // The cast holds because read passes OperationDouble::make, so the loaded object is of that
    // type. The 5 comes from the double's own part of the record.
    EXPECT_EQ(static_cast<OperationDouble*>(Operation::instance())->battleCount, 5);
    // Without the operation's own record this edition cannot read it.
    {
        unittest::ScratchStream stream = unittest::streamHolding(bytes);
        EXPECT_EQ(readGameFile(*stream, fields(), nullptr), GameFileResult::kOtherEdition);
    }
    EXPECT_EQ(Operation::instance(), nullptr);
    // The last byte now announces an event log, which only a battle can take. The operation was
    // already read by then and has to be disposed again.
    bytes.back() = 1;
    EXPECT_EQ(read(bytes), GameFileResult::kDamaged);
    EXPECT_EQ(Operation::instance(), nullptr);
}

// The shell must turn each kind of refusal into one beep and its own box when a game is opened,
// yet stay silent when only the header is wanted, as for a list of files.
TEST_F(GameFileTest, TheShellBeepsAndShowsTheBoxOfARefusalButNotForAHeader) {
    makeBattle(false);
    const Bytes valid = written();
    platform::ManualClock clock;
    Application* app = nullptr;
    platform::HeadlessWindow* window = nullptr;
    ASSERT_TRUE(startHeadlessApplication(clock, app, window, new RecordingGame));
    struct Case {
        size_t offset;
        uint8_t value;
        int32_t box;
    };
    // Version 3 brings box 8, e-mail flag 2 box 9, and side 7, outside the range 0 to 2, box 19
    // for a damaged file.
    for (const Case c : {Case{0, 3, 8}, Case{1, 2, 9}, Case{bodyStart(valid) + 1, 7, 19}}) {
        SCOPED_TRACE(c.box);
        Bytes bytes = valid;
        bytes[c.offset] = c.value;
        const int beeps = window->beeps();
        {
            unittest::ScratchStream stream = unittest::streamHolding(bytes);
            EXPECT_FALSE(shell->readGameFile(*stream));
        }
        EXPECT_EQ(window->beeps(), beeps + 1);
        ASSERT_NE(shell->messageBox(), nullptr);
        // The box's first line of text is its fifth child. The cast gives null if another kind of
        // view is there, which the next check reports.
        const auto* line = dynamic_cast<const TextView*>(shell->messageBox()->child(4));
        ASSERT_NE(line, nullptr);
        PString255 expected;
        // The expected wording is loaded from the same resource the box kind names, so a changed
        // text does not break the test.
        expected.loadResource(messageBoxKind(c.box)->firstText);
        EXPECT_EQ(line->text().view(), expected.view());
        // The box has to be gone before the header is read, or the check for no box afterwards
        // would find this one.
        shell->closeMessageBox();
        FileSummary summary;
        unittest::ScratchStream stream = unittest::streamHolding(bytes);
        // Version and e-mail flag are in the header and still fail. The wrong side is in the body,
        // which a header read does not reach, so that file passes.
        EXPECT_EQ(shell->readGameFile(*stream, &summary), c.box == 19);  // the header alone is whole there
        EXPECT_EQ(shell->messageBox(), nullptr);
        EXPECT_EQ(window->beeps(), beeps + 1);
    }
    app->destroy();
    Application::setInstance(nullptr);
    // The clock is a local variable, so the platform must let go of it before the test returns.
    platform::setClockSource(nullptr);
}

TEST_F(GameFileTest, TheShellWritesItsPreferencesThenDisposesTheOperationTheBattleAndTheEditor) {
    // Static because the destructors of the local types below cannot use the test's ordinary local
    // variables. The list therefore survives a repeated run and is cleared first.
    static std::vector<std::string> order;
    static std::filesystem::path prefs;
    order.clear();
    prefs = folder.path() / "Velmora Qnhl Prefs";
    // The destructor records what still exists at the moment it runs, so the order can be read
    // from the list afterwards.
    struct Op : OperationDouble {
        ~Op() override {
            order.push_back(std::string("operation, battle ") + (Battle::instance() ? "alive" : "gone") +
                            (std::filesystem::exists(prefs) ? ", preferences written" : ""));
        }
    };
    struct Ed : EditorDouble {
        ~Ed() override {
            order.push_back(std::string("editor, battle ") + (Battle::instance() ? "alive" : "gone"));
        }
    };
    // Removed first, so that finding the file later proves this shell wrote it.
    std::filesystem::remove(prefs);
    // The pointer is dropped on purpose: the object is reached through Operation's singleton, and
    // the shell must delete it. The same goes for the editor below.
    new Op;
    makeBattle();
    new Ed;
    // Runs the whole disposal. TearDown then finds null instances and an empty shell pointer and
    // has only the unit tables left to free.
    shell.reset();
    EXPECT_TRUE(std::filesystem::exists(prefs));
    // The operation goes first, with the battle still there and the preferences on disk, and the
    // editor goes after the battle.
    EXPECT_EQ(order, (std::vector<std::string>{"operation, battle alive, preferences written",
                                               "editor, battle gone"}));
    EXPECT_EQ(Operation::instance(), nullptr);
    EXPECT_EQ(Battle::instance(), nullptr);
    EXPECT_EQ(ScenarioEditor::instance(), nullptr);
}
