// The event log's section of a game file: the list's owns-items byte, the count and each event's record;
// and the game file's last section, which carries the last minute to the opponent in an e-mail game.
#include <algorithm>
#include <deque>

#include "app/toolkit/FileStream.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ScenarioEditor.h"
#include "units/BattleEvent.h"

namespace {

/// The fewest bytes an event takes: its header (kind, time, x, y and the height).
constexpr uint32_t kMinEventRecordBytes = 1 + 2 + 4 + 4 + 2;

}  // namespace

void Battle::writeEventLog(FileStream& stream) const {
    int32_t written = 0;
    for (const BattleEvent& event : events) {
        written += event.isWritable() ? 1 : 0;
    }
    stream.writeByte(1);  // the log owns its events
    stream.writeInt32(written);
    for (const BattleEvent& event : events) {
        if (event.isWritable()) {
            event.write(stream);
        }
    }
}

bool Battle::readEventLog(FileStream& stream) {
    emptyEventLog();
    const uint8_t owns = stream.readByte();
    if (owns > 1) {
        stream.markBad();
    }
    const int32_t count = stream.ok() ? stream.readCount(kMinEventRecordBytes) : -1;
    for (int32_t i = 0; i < count && stream.ok(); ++i) {
        events.emplace_back().read(stream);
    }
    if (!stream.ok()) {
        emptyEventLog();
        return false;
    }
    // Dispatch trusts the order; a log written sorted reads back as it was.
    sortEvents();
    return true;
}

bool Battle::turnFileCarriesMinute() const {
    if (battleShell().turnMode() != kEmailTurns || ScenarioEditor::instance() != nullptr) {
        return false;
    }
    if (surrenderStatus[0] == kCeaseFirePrepared && surrenderStatus[1] == kCeaseFirePrepared) {
        return false;
    }
    return std::any_of(events.begin(), events.end(),
                       [](const BattleEvent& e) { return e.kind != kEventSound; });
}

void Battle::writeMinuteSection(FileStream& stream) const {
    const bool carried = turnFileCarriesMinute();
    stream.writeByte(carried ? 1 : 0);
    if (carried) {
        writeEventLog(stream);
    }
}

bool Battle::readMinuteSection(FileStream& stream) {
    const uint8_t carried = stream.readByte();
    if (!stream.ok() || carried > 1) {
        stream.markBad();
        emptyEventLog();
        return false;
    }
    if (carried != 0 && !readEventLog(stream)) {
        return false;
    }
    // The game file's last section: bytes after it are no part of any file the game writes.
    if (stream.remaining() != 0) {
        stream.markBad();
        emptyEventLog();
        return false;
    }
    return true;
}
