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
/// While a `HiddenMarkFilter` lives, setup-phase marks that its viewing side may not see are passed over.
GroundMark* findGroundMarkAt(const PointerList* marks, float x, float y);

/// While one lives, the terrain queries see the ground as the viewing side knows it: `findGroundMarkAt`
/// passes over the setup-phase marks that side has not found (the battle screen's target-line text).
/// Each guard puts back the filter it found, so guards nest.
class HiddenMarkFilter {
public:
    explicit HiddenMarkFilter(int32_t viewingSide);
    ~HiddenMarkFilter();
    HiddenMarkFilter(const HiddenMarkFilter&) = delete;
    HiddenMarkFilter& operator=(const HiddenMarkFilter&) = delete;

    /// Whether a filter is in force.
    static bool active();

private:
    bool previousOn_;
    uint8_t previousViewerSideByte_;
};
