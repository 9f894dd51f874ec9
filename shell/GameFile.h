#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/PString.h"
#include "battle/BattleShell.h"

class FileStream;
class FileSummary;
class Operation;

/// The game shell's fields that a game file carries, as a plain record: the shell keeps its own in one,
/// and the scenario compiler and the tests read and write files without an application.
struct GameFileFields {
    int32_t sidePlayed = kBothSides;          ///< 0 Axis, 1 Allied, `kBothSides` not chosen yet
    int32_t turnMode = kOneMachineTurns;      ///< never in the file: the caller sets it before reading a turn
    int32_t gameType = 0;                     ///< 0 not chosen, 1 one player, 2 two players
    uint8_t firstPlayer = 1;                  ///< the player at the machine is the game's first player
    int32_t gameKind = 0;                     ///< `kOperationGame` when the file holds an operation, else 0
    std::array<PString63, 2> passwordDigest;  ///< by side number: empty, or all 32 bytes of the digest
    std::array<uint8_t, 2> passwordSet{};     ///< by side number: the side's password has been chosen
    PString31 scenarioName;
    uint8_t fileRevision = 1;  ///< the body's revision byte of the file last read
    uint32_t emailSeed = 0;    ///< check value of the last e-mail block of the turn file last read
};

/// The game kind of a file holding an operation.
inline constexpr int32_t kOperationGame = 2;

/// What reading a game file came to; each refusal has the message box the shell shows for it.
enum class GameFileResult : int32_t {
    kRead = 0,
    kNewerVersion = 8,   ///< meant for a later edition
    kOtherEdition = 9,   ///< an e-mail turn outside an e-mail game, or a part this edition cannot read
    kOldEmailTurn = 10,  ///< the opponent's turn file has the old revision
    kDamaged = 19,       ///< cut short, forged, or holding a value out of its range
};

/// Makes the operation a file holds, for `Operation::read` to fill; null while the game has none.
using OperationMaker = Operation* (*)();

/// Writes the whole game: the shell's fields, the computer player's plan, the three briefings of the
/// scenario object (the operation when one is loaded, else the battle), the battle and the operation
/// singletons and, in an e-mail turn that carries it, the last minute's event log with the map as it stood
/// at the minute's start. A tournament save of the editor writes two players and clears the scenario's
/// `editable` flag for the write. Failures are the stream's; the caller closes it.
void writeGameFile(FileStream& stream, const GameFileFields& fields, bool tournamentSave = false);

/// Reads a game file written by `writeGameFile`. The current battle and operation are disposed first.
/// With a summary only the header (format, edition, the figures and the description) is read into it and
/// the fields are left alone; without one the whole file is read into the fields and becomes the battle
/// and operation singletons. A refused file leaves neither: what was built is disposed. A file holding an
/// operation needs makeOperation.
GameFileResult readGameFile(FileStream& stream, GameFileFields& fields, FileSummary* summary,
                            OperationMaker makeOperation = nullptr);
