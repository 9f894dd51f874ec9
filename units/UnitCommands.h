#pragma once
#include <cstdint>

// The unit commands of the command menu and the order keys, and the move kind each move command gives a
// waypoint.

enum UnitCommand : int32_t {
    kCommandMove = 20,  ///< fast for vehicles
    kCommandReverse = 21,
    kCommandVehicleMove = 22,
    kCommandHunt = 23,
    kCommandSneak = 24,
    kCommandCrawl = 25,
    kCommandRun = 26,
    kCommandWithdraw = 27,
    kCommandCancelOrders = 28,
    kCommandPause = 29,
    kCommandHide = 30,
    kCommandRotateTo = 31,
    kCommandTarget = 32,
    kCommandNextTarget = 33,
    kCommandSpotterTarget = 34,
    kCommandCancelTarget = 35,
    kCommandSmoke = 36,
    kCommandAmbush = 37,
    kCommandLineOfSight = 38,
    kCommandNothing = 39,  ///< never offered: a beep
    kCommandButtonUp = 40,
    kCommandSplit = 41,
    kCommandMainGunYes = 42,
    kCommandMainGunNo = 43,
    kCommandBottomFloor = 44,
    kCommandTopFloor = 45,
    kCommandSetupMove = 46,
    kCommandSetupPlace = 47,
    kCommandSetupRotate = 48,
    kCommandDigIn = 49,
    kCommandFixInPlace = 50,
    kCommandPlaceFlags = 51,
};

/// The move kind a move command writes into its waypoint (3, Fast, for a command that gives none).
int32_t moveKindOfCommand(int32_t command);
