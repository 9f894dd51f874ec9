#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/BoundingBox.h"
#include "map/MapGeometry.h"

class Battlefield;
class Drawing3D;
class PointerList;

/// One straight segment of stone wall, hedge or bocage on a 20 m tile. The map build makes the segments
/// from the tiles' object codes, stamps them into the terrain cells and keeps them for drawing; they are
/// never saved. The box of the base is kept around the segment for the view test.
class LinearObstacle : public BoundingBox {
public:
    static constexpr float kBocageHeight = 4.5f;
    static constexpr float kLowObstacleHeight = 0.99f;

    /// Sets the kind (28 bocage, 29 wall, 30 hedge), the flags and the corners in tile-local metres 0-20.
    void init(int32_t newKind, bool isThick, bool isLongTexture,
              const std::array<GroundPoint, 4>& tileCorners);
    /// Turns the corners by quarter turns 0-3 about the tile's centre (10, 10).
    void rotate(int32_t quarterTurns);
    /// Moves tile-local corners onto tile (tileX, tileY).
    void moveToTile(int32_t tileX, int32_t tileY);
    /// Corner heights from the ground, and the box around the segment.
    void updateHeights(const Battlefield& map);
    /// Updates the heights and writes the kind into the cells under the segment (four times when thick).
    void stamp(Battlefield& map);
    /// Cuts a segment whose middle lies in a dip or on a hump into two halves; the new half is appended to
    /// `halves` (which need not own it). True when it was cut.
    bool splitOnSlope(const Battlefield& map, PointerList& halves);
    /// Draws the segment as five textured quads when this is its kind's pass and it may be in view; the
    /// scene binds the kind's picture before the pass.
    void draw(Drawing3D& drawing, const Battlefield& map, int32_t pass) const;

    int32_t kind = 0;         ///< terrain kind: 28 "bocage", 29 "wall", 30 "hedge"
    uint8_t longTexture = 0;  ///< the texture repeats over 4 units along the segment instead of 2
    uint8_t thick = 0;        ///< stamped four times, one cell apart toward -x and -y
    std::array<GroundPoint, 4> corners{};  ///< metres
    std::array<float, 4> cornerHeights{};  ///< ground elevation at each corner
    float height = kLowObstacleHeight;     ///< metres above the ground
};
