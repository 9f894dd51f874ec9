#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

class View;
class Unit;

/// What the battle screen keeps with the map: its views, the followed unit, the order being entered and
/// its picking state. The map reads none of it; the battle screen makes and disposes of its views.
struct BattleScreenState {
    BattleScreenState() = default;
    /// Disposes of an open menu and a battle view that the battle screen left behind (the menu first: it
    /// lies in the view).
    ~BattleScreenState() {
        disposeAndClear(orderMenu);
        disposeAndClear(battleView);
    }
    BattleScreenState(const BattleScreenState&) = delete;
    BattleScreenState& operator=(const BattleScreenState&) = delete;

    /// While the pick mode is on, the unit whose polygon a pick pass found becomes the unit under the
    /// pick point; the scene's unit pass calls it.
    void setViewStateUnit(Unit* unit) {
        if (pickMode != 0) {
            unitUnderPick = unit;
        }
    }

    Streamable* battleView = nullptr;  ///< the 3-D battle view pane, null until the battle screen is built
    /// The one open command menu, a child of the battle view (owned: closing it destroys it and clears the
    /// field).
    Streamable* orderMenu = nullptr;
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

    // --- The order being entered --------------------------------------------------------------------------
    int32_t pendingMoveCommand = 0;  ///< the command whose waypoints are being plotted (20-27, 31)
    int32_t anchorX = 0;             ///< screen point of the last press, or of the unit as an order began
    int32_t anchorY = 0;
    int32_t pointerX = 0;  ///< the latest pointer position over the battle view, screen pixels
    int32_t pointerY = 0;
    float groundX = 0.0f;  ///< the picked ground point, metres
    float groundY = 0.0f;
    float groundHeight = 0.0f;        ///< its height, 6 m more on an upper floor
    int32_t groundScreenX = 0;        ///< the picked ground point projected back to the screen
    int32_t groundScreenY = 0;
    Unit* pickedUnit = nullptr;       ///< the unit under the pointer (a transport, a target); not owned
    Unit* hoverUnit = nullptr;        ///< the unit under the pointer while an order is entered; not owned
    float unitAnchorX = 0.0f;         ///< the selected unit's position and centre height as the order began
    float unitAnchorY = 0.0f;
    float unitAnchorHeight = 0.0f;
    uint8_t smokeFlag = 0;            ///< the next target click orders smoke fire
    uint8_t placeWithoutTurning = 0;  ///< the setup move that follows ends without the turn
    uint8_t pickMode = 0;             ///< the scene is drawn for picking
    Unit* unitUnderPick = nullptr;    ///< recorded during a pick pass; not owned
    int32_t dragStartX = 0;           ///< the rubber band's corners, screen pixels
    int32_t dragStartY = 0;
    int32_t dragEndX = 0;
    int32_t dragEndY = 0;
};
