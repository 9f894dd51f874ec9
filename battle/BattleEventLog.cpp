// The event log's section of a game file: the list's owns-items byte, the count and each event's record.
#include <deque>

#include "app/toolkit/FileStream.h"
#include "battle/Battle.h"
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
