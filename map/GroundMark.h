#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

class PointerList;

/// A crater or scorch mark on the ground: the square of side 2 x halfSize centred on (x, y).
class GroundMark : public Streamable {
public:
    GroundMark* clone() const override { return new GroundMark(*this); }

    float x = 0.0f;           ///< centre, metres
    float y = 0.0f;           ///< centre, metres
    float halfSize = 0.0f;    ///< metres from the centre to each side of the square
    float heading = 0.0f;     ///< degrees
    float lift = 0.0f;        ///< metres above the ground
    uint8_t crater = 0;       ///< a crater (kept in the crater list) rather than a scorch mark
    uint8_t madeInSetup = 0;  ///< made in the setup phase: shown as a foxhole
    uint8_t revealed = 0;     ///< the enemy knows of it
    uint8_t ownerSide = 0;    ///< side byte of the side that knows a setup-phase mark from the start
};

/// The first mark of the list, in list order, whose square covers the point; null when none (or no list).
/// While the hidden-mark filter is on, setup-phase marks that the viewing side may not see are passed over.
GroundMark* findGroundMarkAt(const PointerList* marks, float x, float y);

/// Turns the hidden-mark filter on or off; whoever turns it on turns it off again.
void setHiddenMarkFilter(bool on, int32_t viewingSide);
bool hiddenMarkFilterOn();
