/*
 * Writes a game to a file and reads it back, as a plain header followed by the shell's fields,
 * computer plan, briefings, battle, operation and minute section. The format has no field tags, so
 * the writing and reading functions must keep the same order and sizes step by step. Reading works
 * through the Battle and Operation singletons: readGameFile deletes the present ones, stops after
 * the header if a summary is wanted, and otherwise lets readBody and readGame build new ones. A
 * refused file leaves neither behind. An open scenario editor changes what several fields receive.
 */
#include "shell/GameFile.h"

#include <memory>

#include "app/toolkit/FileStream.h"
#include "battle/Battle.h"
#include "battle/ForceGroup.h"
#include "battle/Operation.h"
#include "battle/ReinforcementGroup.h"
#include "battle/ScenarioEditor.h"
#include "map/Battlefield.h"
#include "shell/FileSummary.h"

namespace {

constexpr int8_t kFormatVersion = 2;
constexpr uint8_t kFileRevision = 1;
// The writer puts 256 zero words, 1024 bytes, behind the description. A header read stops before
// them; readBody skips them.
constexpr int32_t kReservedHeaderWords = 256;
// These 14 words, 56 bytes, stand in front of the battle in an e-mail turn file and in no other,
// so both directions must test for the same kind of file.
constexpr int32_t kEmailFillerWords = 14;
constexpr int32_t kTournamentGame = 2;
/// The most bytes a briefing holds: what the editor imports of a text file.
constexpr int32_t kMaxBriefingBytes = 32768;
/// A password digest is empty or all of its bytes.
constexpr int32_t kDigestBytes = 32;
/// The order the briefings lie in the file: the Axis's, the Allies', the overall one.
constexpr std::array<size_t, 3> kBriefingsInFileOrder = {0, 1, 2};

using PlanHolders = ComputerGroupLists;

bool editorOpen() {
    return ScenarioEditor::instance() != nullptr;
}

/// The operation when one is loaded, else the battle; null when neither exists.
BattleBase* scenarioObject() {
    if (Operation* operation = Operation::instance()) {
        return operation;
    }
    return Battle::instance();
}

// Adds the units waiting in both sides' reinforcement groups to those on the map: 40 on the map
// and groups of 3 and 5 give 48.
int32_t unitCountOf(const BattleBase& scenario) {
    int32_t count = scenario.units.count();
    for (const OrderedPointerList& groups : scenario.reinforcements) {
        for (int32_t i = 0; i < groups.count(); ++i) {
            count += groups.get<ReinforcementGroup>(i)->units.count();
        }
    }
    return count;
}

// Holds a briefing between its place in the file and the end of readBody, since the texts come
// before the battle or operation that will own them. The buffer is exactly length bytes with no
// closing zero, so length must travel with it.
struct Briefing {
    std::unique_ptr<char[]> text;  // null when the file holds none
    int32_t length = 0;
};
using Briefings = std::array<Briefing, kBriefings>;

// A presence byte comes first, and 0 ends the record; a missing scenario writes three such bytes
// and keeps the layout intact.
void writeBriefingText(FileStream& stream, const BattleBase* scenario, size_t index) {
    const char* text = scenario != nullptr ? scenario->briefingText[index].get() : nullptr;
    stream.writeByte(text != nullptr ? 1 : 0);
    if (text != nullptr) {
        stream.writeInt32(scenario->briefingLength[index]);
        stream.writeBytes(text, static_cast<size_t>(scenario->briefingLength[index]));
    }
}

// A length below 0, above what the editor takes or beyond the file is refused before anything is allocated.
bool readBriefingText(FileStream& stream, Briefing& briefing) {
    // An absent briefing is a success and leaves the text null, unless the stream itself has
    // failed.
    if (stream.readByte() == 0) {
        return stream.ok();
    }
    const int32_t length = stream.readCount(1, kMaxBriefingBytes);
    if (length < 0) {
        return false;
    }
    briefing.text = std::make_unique<char[]>(static_cast<size_t>(length));
    briefing.length = length;
    return stream.readBytes(briefing.text.get(), static_cast<size_t>(length));
}

struct SideBytes {
    int8_t side = 0;
    uint8_t handOver = 0;
};

// The side and hand-over bytes: an e-mail turn hands the receiver the other side and the other half of
// the turn; a hotseat game past its setup resumes with the second half.
SideBytes sideBytesFor(const FileStream& stream, const GameFileFields& fields, bool tournamentSave) {
    // Reading turns hand-over 0 into firstPlayer 1. If the first player has side 0, a turn file
    // gets side 1 and hand-over 1, so the receiver becomes second player with side 1. The same
    // player's own save gets side 0 and hand-over 0 and comes back unchanged. For a turn file
    // sidePlayed must be 0 or 1, or the subtraction names no side.
    if (fields.turnMode == kEmailTurns) {
        const bool turnFile = stream.mode() == FileStream::kWriteMail;
        const bool first = fields.firstPlayer != 0;
        return {static_cast<int8_t>(turnFile ? 1 - fields.sidePlayed : fields.sidePlayed),
                static_cast<uint8_t>(turnFile == first ? 1 : 0)};
    }
    const Battle* battle = Battle::instance();
    const bool pastHotseatSetup = fields.gameType == kTwoPlayerGame && fields.turnMode == kOneMachineTurns &&
                                  battle != nullptr && battle->setupPhase == 0;
    // A scenario from the editor leaves the choice of side open; a tournament save keeps the side
    // given in fields.
    const bool sideNotChosen = editorOpen() && !tournamentSave;
    return {static_cast<int8_t>(sideNotChosen ? kBothSides : fields.sidePlayed),
            static_cast<uint8_t>(pastHotseatSetup ? 1 : 0)};
}

// Without a scenario the same fields are written as zeros and an empty description, so the header
// keeps its form for readSummary.
void writeHeader(FileStream& stream, const BattleBase* scenario) {
    const bool editor = editorOpen();
    stream.writeByte(static_cast<uint8_t>(kFormatVersion));
    stream.writeByte(stream.mode() == FileStream::kWriteMail ? 1 : 0);
    stream.writeByte(editor ? 0 : 1);
    int32_t turnsLeft = 0;
    if (scenario != nullptr) {
        // The current turn counts as still to play: turn 5 of 20 gives 20 - 5 + 1 = 16. The editor
        // writes the full count.
        turnsLeft = editor ? scenario->turnCount : scenario->turnCount - scenario->turn + 1;
    }
    stream.writeInt32(turnsLeft);
    stream.writeInt32(scenario != nullptr ? unitCountOf(*scenario) : 0);
    for (const int32_t side : {0, 1}) {
        stream.writeInt16(static_cast<int16_t>(scenario != nullptr ? scenario->dominantCountry(side) : 0));
    }
    if (scenario != nullptr) {
        scenario->description.writeTo(stream);
    } else {
        PString127().writeTo(stream);
    }
    for (int32_t i = 0; i < kReservedHeaderWords; ++i) {
        stream.writeInt32(0);
    }
}

void writeBody(FileStream& stream, const GameFileFields& fields, bool tournamentSave, BattleBase* scenario) {
    const bool editor = editorOpen();
    Battle* battle = Battle::instance();
    Operation* operation = Operation::instance();
    stream.writeByte(static_cast<uint8_t>(editor ? (tournamentSave ? kTournamentGame : 0) : fields.gameType));
    const SideBytes sides = sideBytesFor(stream, fields, tournamentSave);
    stream.writeByte(static_cast<uint8_t>(sides.side));
    stream.writeByte(sides.handOver);
    // On reading, this byte alone decides whether an operation is expected, so it must agree with
    // the operation written further down.
    stream.writeByte(operation != nullptr ? kOperationGame : 0);
    fields.passwordDigest[0].writeTo(stream);
    fields.passwordDigest[1].writeTo(stream);
    fields.scenarioName.writeTo(stream);
    // One side's group list is enough to write the plan; the byte tells the reader whether one
    // follows.
    const bool plan =
        battle != nullptr && (battle->computerGroups[0] != nullptr || battle->computerGroups[1] != nullptr);
    stream.writeByte(plan ? 1 : 0);
    if (plan) {
        writeComputerPlan(stream, battle->computerGroups);
    }
    // Two empty 16-bit fields, which readBody passes over as 4 bytes.
    stream.writeInt16(0);
    stream.writeInt16(0);
    for (const size_t index : kBriefingsInFileOrder) {
        writeBriefingText(stream, scenario, index);
    }
    stream.writeByte(kFileRevision);
    // This is a length: the reader skips as many bytes as it says, so bytes added here need their
    // count in it.
    stream.writeByte(0);  // no extension bytes
    stream.writeByte(battle != nullptr ? 1 : 0);
    if (battle != nullptr) {
        if (stream.mode() == FileStream::kWriteMail) {
            for (int32_t i = 0; i < kEmailFillerWords; ++i) {
                stream.writeInt32(-1);
            }
        }
        // The receiver replays the minute from its start, so the map goes as it was then.
        if (battle->turnFileCarriesMinute() && battle->battlefield != nullptr) {
            // Has to happen before battle->write.
            battle->battlefield->saveFromSnapshot();
        }
        battle->write(stream);
    }
    // The password flags lie apart, side 1's behind the battle and side 0's behind the operation,
    // and readGame picks them up at the same two places.
    stream.writeByte(editor ? 0 : fields.passwordSet[1]);
    if (operation != nullptr) {
        operation->write(stream);
    }
    stream.writeByte(editor ? 0 : fields.passwordSet[0]);
    if (battle != nullptr) {
        battle->writeMinuteSection(stream);
    } else {
        // Stands for an absent minute section; without a battle readGame refuses a value other
        // than 0 here.
        stream.writeByte(0);
    }
}

// Deleting a null pointer does nothing, so this may run with no game loaded. Pointers to the old
// battle or operation are invalid afterwards.
void disposeGame() {
    delete Operation::instance();
    delete Battle::instance();
}

/// Fields 10-16: each number is checked before the shell takes it, since the side indexes the per-side
/// passwords and statuses.
bool readShellFields(FileStream& stream, GameFileFields& fields, bool turnFile) {
    // The values go into locals and reach fields together after the last check, so a refusal here
    // leaves fields untouched. The signed casts turn a byte such as 255 into -1, which the tests
    // below 0 catch.
    const auto gameType = static_cast<int8_t>(stream.readByte());
    const auto side = static_cast<int8_t>(stream.readByte());
    const uint8_t handOver = stream.readByte();
    const auto gameKind = static_cast<int8_t>(stream.readByte());
    std::array<PString63, 2> digests;
    for (PString63& digest : digests) {
        digest.readFrom(stream);
        if (digest.length() != 0 && digest.length() != kDigestBytes) {
            stream.markBad();
        }
    }
    PString31 scenarioName;
    scenarioName.readFrom(stream);
    // A turn file is meant for one player and must name side 0 or 1; other files may also leave
    // both sides open.
    const int32_t lastSide = turnFile ? 1 : kBothSides;
    if (!stream.ok() || gameType < 0 || gameType > kTwoPlayerGame || side < 0 || side > lastSide ||
        (gameKind != 0 && gameKind != kOperationGame)) {
        return false;
    }
    fields.gameType = gameType;
    fields.sidePlayed = side;
    fields.firstPlayer = handOver == 0 ? 1 : 0;
    fields.gameKind = gameKind;
    fields.passwordDigest = digests;
    fields.scenarioName = scenarioName;
    return true;
}

/// The header's fields 3-8.
bool readSummary(FileStream& stream, FileSummary& summary) {
    // Any non-zero byte counts as a saved game and is stored as 1. The country codes below are not
    // checked here; the list's flagCell copes with those out of range.
    summary.savedGame = stream.readByte() != 0 ? 1 : 0;
    summary.turnsLeft = stream.readInt32();
    summary.unitCount = stream.readInt32();
    summary.dominantCountry[0] = stream.readInt16();
    summary.dominantCountry[1] = stream.readInt16();
    summary.description.readFrom(stream);
    return stream.ok();
}

/// Reads the battle and the operation the file holds into new singletons; false refuses the file.
GameFileResult readGame(FileStream& stream, GameFileFields& fields, bool emailFiller, PlanHolders plans,
                        const PString127& description, OperationMaker makeOperation) {
    // The battle and operation become visible as singletons before they are fully read. An early
    // return leaves them half built, and readGameFile then deletes them.
    if (stream.readByte() != 0) {
        if (emailFiller) {
            stream.skip(kEmailFillerWords * 4);
        }
        auto* battle = new Battle;  // the battle singleton from now on
        if (!stream.ok() || !battle->load(stream, std::move(plans))) {
            return GameFileResult::kDamaged;
        }
        battle->description = description;
    }
    fields.passwordSet[1] = stream.readByte() != 0 ? 1 : 0;
    if (fields.gameKind == kOperationGame) {
        // A caller that passes no maker cannot load operations, and the file is refused as
        // belonging to another edition, not as damaged.
        if (makeOperation == nullptr) {
            return GameFileResult::kOtherEdition;
        }
        Operation* operation = makeOperation();  // the operation singleton from now on
        operation->read(stream);
        if (!stream.ok()) {
            return GameFileResult::kDamaged;
        }
        operation->description = description;
    }
    fields.passwordSet[0] = stream.readByte() != 0 ? 1 : 0;
    Battle* battle = Battle::instance();
    // Both parts are optional, but one must exist: readBody uses the scenario object afterwards
    // without a null test.
    if (scenarioObject() == nullptr) {
        return GameFileResult::kDamaged;  // neither a battle nor an operation
    }
    if (battle != nullptr) {
        if (!battle->readMinuteSection(stream)) {
            return GameFileResult::kDamaged;
        }
    } else if (stream.readByte() != 0) {
        return GameFileResult::kDamaged;  // an event log without a battle
    }
    return stream.ok() ? GameFileResult::kRead : GameFileResult::kDamaged;
}

GameFileResult readBody(FileStream& stream, GameFileFields& fields, bool turnFile, PString127 description,
                        OperationMaker makeOperation) {
    stream.skip(kReservedHeaderWords * 4);
    if (!readShellFields(stream, fields, turnFile)) {
        return GameFileResult::kDamaged;
    }
    // In play the scenario's name replaces the header's description in the loaded objects; the
    // editor keeps the description so that it can be edited and saved again.
    if (!editorOpen()) {
        description = fields.scenarioName;
    }
    // The plan precedes the battle in the file, so it is held here and moved into battle->load
    // later.
    PlanHolders plans;
    if (stream.readByte() != 0 && !readComputerPlan(stream, plans)) {
        return GameFileResult::kDamaged;
    }
    stream.skip(4);
    Briefings briefings;
    for (const size_t index : kBriefingsInFileOrder) {
        if (!readBriefingText(stream, briefings[index])) {
            return GameFileResult::kDamaged;
        }
    }
    fields.fileRevision = stream.readByte();
    // gameType comes from this file by now, while turnMode is still what the caller set. Revision
    // 0 is refused just for two-player e-mail games; others load with it.
    if (fields.gameType == kTwoPlayerGame && fields.turnMode == kEmailTurns) {
        fields.emailSeed = stream.blockCrc();
        if (fields.fileRevision == 0) {
            return GameFileResult::kOldEmailTurn;
        }
    }
    stream.skip(stream.readByte());
    // The filler lies where the writer put it, in a turn file: a save of an e-mail game has none.
    const GameFileResult result =
        readGame(stream, fields, turnFile, std::move(plans), description, makeOperation);
    if (result != GameFileResult::kRead) {
        return result;
    }
    const Battle* battle = Battle::instance();
    // Overrides the two flags readGame has just taken from the file, so it must come after that
    // call.
    if (battle != nullptr && (battle->setupPhase == 0 || battle->turn > 1)) {
        fields.passwordSet = {1, 1};  // the passwords can no longer be chosen anew
    }
    // With both objects loaded the briefings go to the operation, the same object the writer takes
    // them from. Moving the text hands over its ownership.
    BattleBase* scenario = scenarioObject();
    for (size_t i = 0; i < briefings.size(); ++i) {
        scenario->briefingText[i] = std::move(briefings[i].text);
        scenario->briefingLength[i] = briefings[i].length;
    }
    return GameFileResult::kRead;
}

}  // namespace

// Clears editable while the file is written and puts the old value back, so a tournament save does
// not lock the game in memory. Write failures are not reported here; the caller has to ask the
// stream.
void writeGameFile(FileStream& stream, const GameFileFields& fields, bool tournamentSave) {
    BattleBase* scenario = scenarioObject();
    const uint8_t editable = scenario != nullptr ? scenario->editable : 0;
    if (tournamentSave && scenario != nullptr) {
        scenario->editable = 0;  // the editor will not open the file
    }
    writeHeader(stream, scenario);
    writeBody(stream, fields, tournamentSave, scenario);
    if (scenario != nullptr) {
        scenario->editable = editable;
    }
}

// The loaded game is gone even when the first byte is refused or just a summary is wanted. The
// caller must set turnMode and gameType in fields beforehand, since a turn file is judged by them.
// After a refusal further on, fields may already hold values from the file.
GameFileResult readGameFile(FileStream& stream, GameFileFields& fields, FileSummary* summary,
                            OperationMaker makeOperation) {
    disposeGame();
    if (static_cast<int8_t>(stream.readByte()) > kFormatVersion) {
        return GameFileResult::kNewerVersion;
    }
    const auto emailFlag = static_cast<int8_t>(stream.readByte());
    const bool turnFile = emailFlag == 1;
    // A turn file is accepted just when the shell is set to e-mail turns and not to a one-player
    // game. A file without the flag passes in either setting.
    if (emailFlag > 1 ||
        (turnFile && (fields.turnMode != kEmailTurns || fields.gameType == kOnePlayerGame))) {
        return GameFileResult::kOtherEdition;
    }
    FileSummary header;
    if (!readSummary(stream, header)) {
        return GameFileResult::kDamaged;
    }
    // Returns before fields is changed or a battle is created, which lets the selection list go
    // through many files with one short read each.
    if (summary != nullptr) {
        *summary = header;
        return GameFileResult::kRead;
    }
    const GameFileResult result = readBody(stream, fields, turnFile, header.description, makeOperation);
    // Removes whatever readGame had built when it gave up, so the shell does not find half a
    // battle.
    if (result != GameFileResult::kRead) {
        disposeGame();
    }
    return result;
}
