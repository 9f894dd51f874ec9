/*
 * Holds the installed computer player, a borrowed pointer, null until one is set.
 */
#include "battle/ComputerPlayer.h"

namespace {

ComputerPlayer* installed = nullptr;

}  // namespace

ComputerPlayer* computerPlayer() {
    return installed;
}

void setComputerPlayer(ComputerPlayer* player) {
    installed = player;
}
