#include "platform/RasterDevice.h"

#include <algorithm>
#include <cstring>

namespace platform {

RasterDevice::RasterDevice() = default;
RasterDevice::~RasterDevice() = default;

void RasterDevice::setTargets(Surface* colour, Surface* depth) {
    colourTarget = colour;
    idTarget = nullptr;
    depthTarget = depth;
    width = colour ? colour->width : depth ? depth->width : 0;
    height = colour ? colour->height : depth ? depth->height : 0;
    setViewport(0, 0, width, height);
}

void RasterDevice::setIdTargets(IdSurface* colour, Surface* depth) {
    colourTarget = nullptr;
    idTarget = colour;
    depthTarget = depth;
    width = colour ? colour->width : depth ? depth->width : 0;
    height = colour ? colour->height : depth ? depth->height : 0;
    setViewport(0, 0, width, height);
}

PixelFormat RasterDevice::targetFormat() const {
    return colourTarget ? colourTarget->format : PixelFormat{};
}

void RasterDevice::setViewport(int x, int y, int w, int h) {
    viewX0 = std::clamp(x, 0, width);
    viewY0 = std::clamp(y, 0, height);
    viewX1 = std::clamp(x + w, viewX0, width);
    viewY1 = std::clamp(y + h, viewY0, height);
}

void RasterDevice::clear(int x, int y, int w, int h, uint32_t what, uint16_t colour, float depth) {
    int x0 = std::max(x, viewX0), y0 = std::max(y, viewY0);
    int x1 = std::min(x + w, viewX1), y1 = std::min(y + h, viewY1);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    uint16_t z = static_cast<uint16_t>(std::clamp(depth, 0.0f, 1.0f) * 65535.0f);
    for (int row = y0; row < y1; ++row) {
        if ((what & kClearTarget) && colourTarget) {
            std::fill(colourTarget->row(row) + x0, colourTarget->row(row) + x1, colour);
        }
        if ((what & kClearTarget) && idTarget) {
            uint32_t* r =
                idTarget->pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(idTarget->width);
            std::fill(r + x0, r + x1, uint32_t{colour});
        }
        if ((what & kClearDepth) && depthTarget) {
            std::fill(depthTarget->row(row) + x0, depthTarget->row(row) + x1, z);
        }
    }
}

void RasterDevice::drawPrimitive(Primitive type, uint32_t layout, const void* vertices, int count) {
    ++drawCallCount;
    if (traceLog) {
        size_t floats = (layout & kVertexTexture) ? 6 : 5;
        if (layout & kVertexSpecular) {
            ++floats;
        }
        TracedDraw d{type, layout, std::vector<float>(floats * static_cast<size_t>(std::max(count, 0))),
                     count};
        std::memcpy(d.data.data(), vertices, d.data.size() * sizeof(float));
        traceLog->push_back(std::move(d));
    }
}

}  // namespace platform
