#include "map/SmokeCloud.h"

#include <cmath>

#include "app/toolkit/FileStream.h"

void SmokeCloud::write(FileStream& stream) const {
    stream.writeFloat(x);
    stream.writeFloat(y);
    stream.writeInt32(startTick);
    stream.writeInt32(remainingTicks);
    stream.writeFloat(radius);
}

void SmokeCloud::read(FileStream& stream) {
    x = stream.readFloat();
    y = stream.readFloat();
    startTick = stream.readInt32();
    remainingTicks = stream.readInt32();
    radius = stream.readFloat();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) {
        // A cloud nowhere or of no size: the sight trace would walk it forever.
        x = 0.0f;
        y = 0.0f;
        radius = 0.0f;
        stream.markBad();
    }
}
