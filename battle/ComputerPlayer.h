#pragma once
#include <cstdint>

class Battle;

/// The computer player as the battle asks it: it deploys a side in the setup phase and gives all its orders
/// in an orders phase, long work inside one command. The computer player installs itself; without it the
/// computer's side keeps the orders it has.
class ComputerPlayer {
public:
    virtual ~ComputerPlayer() = default;
    /// Deploys the side (side number) or gives it its orders for the coming minute.
    virtual void planTurn(Battle& battle, int32_t side) = 0;
};

/// What the computer player keeps of one battle between its plans; the battle owns it and destroys it
/// with itself or when another battle is loaded, and never saves it.
class ComputerPlanState {
public:
    virtual ~ComputerPlanState() = default;
};

/// The installed computer player; null while none is installed.
ComputerPlayer* computerPlayer();
/// Installs the computer player (not owned); null withdraws it.
void setComputerPlayer(ComputerPlayer* player);
