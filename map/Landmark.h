#pragma once
#include <cstdint>

#include "app/toolkit/PString.h"
#include "app/toolkit/Streamable.h"

/// A named place on the map, at most one per tile: the operation's and the briefing's names of tiles.
class Landmark : public Streamable {
public:
    /// Smallest stream form: two tile numbers and an empty name.
    static constexpr uint32_t kMinStreamBytes = 9;

    Landmark() = default;
    Landmark(int32_t x, int32_t y, const PString& text) : tileX(x), tileY(y), name(text) {}
    Landmark* clone() const override { return new Landmark(tileX, tileY, name); }
    /// Tile x, tile y (int32 each), then the name as a length-prefixed string.
    void write(FileStream& stream) const override;
    /// The mirror of write; a name longer than 63 characters marks the stream bad.
    void read(FileStream& stream) override;

    int32_t tileX = 0;
    int32_t tileY = 0;
    PString63 name;
};
