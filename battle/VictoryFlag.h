#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

class Battle;

/// Flag kinds: what a flag is worth to the side holding it.
inline constexpr int32_t kSmallFlag = 0;  ///< 100 points
inline constexpr int32_t kLargeFlag = 1;  ///< 300 points

/// An objective flag of the battle. The battle owns its flags; whoever holds a flag at the end scores it.
class VictoryFlag : public Streamable {
public:
    /// A small neutral flag somewhere in the 50-150 m square from the map's corner, drawn at random.
    VictoryFlag();
    /// A neutral flag of the kind at a set point, drawing nothing.
    VictoryFlag(float px, float py, int32_t flagKind);

    /// The flag's record: its point, kind, holder and the one-active-flag mode. A point that is no finite
    /// number marks the stream bad.
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;

    /// The points the flag is worth to a side (side byte): 300 a large flag, 100 a small one, 0.01 the
    /// computer player's own. In the one-active-flag mode the active flag is worth the battle's flag points
    /// and the others nothing, unless a side that does not attack asks its share (defendersShare): then
    /// every flag is worth an equal part of the points.
    float pointValue(uint8_t sideByte, bool defendersShare) const;
    /// Decides who holds the flag from the units' claims on it; with viewerOnly only units the viewing side
    /// knows of claim. A side that has surrendered leaves every flag to the other.
    void updateHolder(Battle& battle, bool viewerOnly);
    /// The side number holding the flag (meaningful only when it is not neutral).
    int32_t holderSide() const;

    float x = 0.0f;  ///< metres
    float y = 0.0f;
    int32_t kind = kSmallFlag;
    uint8_t neutral = 1;            ///< neither side holds it
    int32_t holderNationality = 0;  ///< of the side holding it: 0 the Axis, any other the Allies
    uint8_t oneActiveMode = 0;      ///< the battle counts one active flag only (set on every flag alike)
    uint8_t active = 0;             ///< in that mode, the flag that counts
};
