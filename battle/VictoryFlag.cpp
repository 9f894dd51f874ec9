#include "battle/VictoryFlag.h"

#include <cmath>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"

namespace {

/// A new flag lies this far from the map's corner on each axis, plus up to kPlacementSpread more.
constexpr float kPlacementInset = 50.0f;
constexpr float kPlacementSpread = 100.0f;

}  // namespace

VictoryFlag::VictoryFlag() {
    // Two draws, x first: a seeded battle places its flags the same way every time.
    x = randomScaled(kPlacementSpread) + kPlacementInset;
    y = randomScaled(kPlacementSpread) + kPlacementInset;
}

VictoryFlag::VictoryFlag(float px, float py, int32_t flagKind) : x(px), y(py), kind(flagKind) {}

void VictoryFlag::write(FileStream& stream) const {
    stream.writeFloat(x);
    stream.writeFloat(y);
    stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(kind)));
    stream.writeByte(neutral != 0 ? 1 : 0);
    stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(holderNationality)));
    stream.writeByte(oneActiveMode != 0 ? 1 : 0);
    stream.writeByte(active != 0 ? 1 : 0);
}

void VictoryFlag::read(FileStream& stream) {
    x = stream.readFloat();
    y = stream.readFloat();
    if (!std::isfinite(x) || !std::isfinite(y)) {
        stream.markBad();
    }
    kind = static_cast<int8_t>(stream.readByte());
    neutral = stream.readByte() != 0 ? 1 : 0;
    holderNationality = static_cast<int8_t>(stream.readByte());
    oneActiveMode = stream.readByte() != 0 ? 1 : 0;
    active = stream.readByte() != 0 ? 1 : 0;
}
