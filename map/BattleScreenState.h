#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

class View;
class Unit;

/// What the battle screen keeps with the map: its views, the followed unit and its picking state. The
/// map reads none of it; the battle screen makes and disposes of its views.
struct BattleScreenState {
    BattleScreenState() = default;
    /// Disposes of a battle view that the battle screen left behind.
    ~BattleScreenState() { disposeAndClear(battleView); }
    BattleScreenState(const BattleScreenState&) = delete;
    BattleScreenState& operator=(const BattleScreenState&) = delete;

    Streamable* battleView = nullptr;  ///< the 3-D battle view pane, null until the battle screen is built
    View* orderMenu = nullptr;         ///< the battle view's open order menu (not owned)
    View* secondWindow = nullptr;      ///< not owned
    View* statusPane = nullptr;        ///< not owned
    Unit* lockedUnit = nullptr;        ///< the unit the view follows (not owned); "followed unit"
    uint8_t keyboardHelpOpen = 0;
    void* viewStateTracking = nullptr;      ///< not owned
    Streamable* pickedStructure = nullptr;  ///< drawn under the pick point (not owned)
    uint8_t picking = 0;                    ///< a pick pass is running
    uint8_t commandHandlingFlag = 0;        ///< "a byte of the battle's command handling"
    int32_t battleScreenValue = 0;          ///< "a 32-bit word kept for the battle screen"
    int32_t widthClass = 0;  ///< 0 under 700 pixels wide, 1 under 900, 2 otherwise; "screen size class"
};
