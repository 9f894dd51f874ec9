#pragma once
#include <cstdint>

class PString;

// The read-outs of an order being entered, drawn over the battle view's scene for the selected unit from
// the order-entry state the map keeps: ribbons through the scene's drawing, texts into the battle view.

/// Plotting a move (with the preview ribbon) or dragging a waypoint (without): the terrain under the pointer,
/// or "Embark" over the unit picked to board.
void drawPlotOverlay(bool withPreview);
/// The setup phase: placing the unit (move, judged allowed or refused there), turning it, or picking the
/// objective flag; a ribbon from the unit and a label at its end.
void drawSetupOverlay(bool move);
/// Targeting, or the line-of-sight tool: the line toward the picked unit or ground point, styled by what the
/// unit can do there, and the read-out of range, terrain, visibility, hit and kill chances, exposure and
/// firepower.
void describeTargetLine(bool targeting);
/// A text centred on x at a point of the battle view, shadowed; nothing while no scene draws.
void drawViewText(int32_t x, int32_t y, const PString& text, int32_t font, uint8_t red, uint8_t green,
                  uint8_t blue);
/// The overlay of an order mode: 1 and 3 the target line, 2 and 4 the plot, 6 to 8 the setup.
void drawOrderModeOverlay(int32_t mode);
