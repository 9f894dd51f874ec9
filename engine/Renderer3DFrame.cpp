// The frame around the polygons: start and end, the translucent pass, 2-D primitives in 3-D mode, text,
// pointer, screen bounds and fog.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/toolkit/Angles.h"
#include "engine/Renderer3D.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"

namespace {

// One value serves all four corners, so the filled rectangle has no perspective across it.
constexpr float kScreenRectRhw = 900000.0f;

}  // namespace

// The three counters go back to zero together: translucentFill is the bytes really stored,
// translucentCounted the size charged against the queue's limit, and alphaFill pairs stored
// opacities with textured records by order alone. Only depth is cleared, to 1.0; the colour target
// keeps its contents.
bool Renderer3D::beginFrame() {
    translucentFill = 0;
    translucentCounted = 0;
    alphaFill = 0;
    mainDevice.clear(0, 0, mainDevice.targetWidth(), mainDevice.targetHeight(),
                     platform::RasterDevice::kClearDepth, 0, 1.0f);
    platform::TextureStage& stage = mainDevice.stage();
    stage.colourArg1 = platform::TextureArg::Texture;
    stage.alphaArg1 = platform::TextureArg::Texture;
    // The factor is the second alpha argument because drawTranslucentPass hands over each textured
    // record's opacity through textureFactor.
    stage.alphaArg2 = platform::TextureArg::Factor;
    stage.alphaOp = platform::TextureOp::Disable;
    stage.colourOp = platform::TextureOp::Disable;
    mainDevice.setTexture(nullptr);
    // Reset along with the device's texture, so that the renderer's note of what is bound agrees
    // with the device.
    currentTexture = nullptr;
    currentTexels = nullptr;
    return true;
}

// Texts are drawn before the queued translucent polygons, which therefore blend over them. The
// result is true only when a flip handler is set and returns false; with no handler it is false.
bool Renderer3D::endFrame() {
    drawQueuedTexts();
    if (translucentFill > 0) {
        drawTranslucentPass();
    }
    return flipHandler ? !flipHandler() : false;
}

// The box starts inside out, so the first projected vertex sets all four sides. If nothing is
// drawn before endScreenBounds, left stays 999999 and right -999999, which tells the caller that
// the box is empty. The call does nothing during a pick.
void Renderer3D::beginScreenBounds() {
    if (pickState != kNotPicking) {
        return;
    }
    collectingBounds = true;
    boundsMinX = boundsMinY = 999999.0f;
    boundsMaxX = boundsMaxY = -999999.0f;
}

void Renderer3D::endScreenBounds(platform::Rect& out) {
    // The casts cut towards zero on every side: 10.9 becomes 10.
    out.left = static_cast<int32_t>(boundsMinX);
    out.top = static_cast<int32_t>(boundsMinY);
    out.right = static_cast<int32_t>(boundsMaxX);
    out.bottom = static_cast<int32_t>(boundsMaxY);
    collectingBounds = false;
}

// A NaN coordinate fails each comparison and leaves the bounds as they were.
void Renderer3D::widenBounds(float x, float y) {
    boundsMinX = std::min(boundsMinX, x);
    boundsMinY = std::min(boundsMinY, y);
    boundsMaxX = std::max(boundsMaxX, x);
    boundsMaxY = std::max(boundsMaxY, y);
}

void Renderer3D::setFogEnabled(bool on) {
    if (on == fogEnabled) {
        return;
    }
    fogEnabled = on;
    // The wish is remembered in fogEnabled in either case, but the device's fog states are touched
    // only with pixelFog.
    if (pixelFog) {
        mainDevice.states().fogEnable = on;
        if (on) {
            mainDevice.states().fogTableMode = platform::FogMode::Linear;
        }
    }
}

// Red, green, blue in that order (red in bits 16-23).
void Renderer3D::setFogColour(float c1, float c2, float c3) {
    // The product is cut, not rounded, so 0.5 gives 127. It is masked rather than clamped, so
    // components must stay within 0 to 1: 1.01 would give 257 and wrap to 1.
    auto byte = [](float c) { return static_cast<uint32_t>(static_cast<int32_t>(255.0f * c)) & 0xFFu; };
    mainDevice.states().fogColour = byte(c1) << 16 | byte(c2) << 8 | byte(c3);
}

void Renderer3D::setFogRange(float start, float end) {
    mainDevice.states().fogStart = start;
    mainDevice.states().fogEnd = end;
}

void Renderer3D::drawScreenFan(const platform::FlatVertex* vertices, int count) {
    mainDevice.draw(platform::Primitive::TriangleFan, vertices, count);
}

// The right and bottom of the rectangle are inclusive here, hence the added 1: left 10 and right
// 19 fill from 10 to 20, ten pixels. frameRect takes them as exclusive.
void Renderer3D::fillRect(const platform::Rect& rect, uint16_t pixel) {
    if (pickState != kNotPicking) {
        return;
    }
    float x0, y0, x1, y1;
    viewportEdges(x0, y0, x1, y1);
    float left = std::clamp(static_cast<float>(rect.left), x0, x1);
    float top = std::clamp(static_cast<float>(rect.top), y0, y1);
    // Right and bottom are limited from above only. A rectangle wholly left of the viewport thus
    // ends with right below left and is dropped by the next test.
    float right = std::min(static_cast<float>(rect.right) + 1.0f, x1);
    float bottom = std::min(static_cast<float>(rect.bottom) + 1.0f, y1);
    if (right < left || bottom < top) {
        return;
    }
    unbindTexture();
    uint32_t argb = platform::unpackPixel(mainDevice.targetFormat(), pixel);
    const platform::FlatVertex fan[4] = {{left, top, 0.0f, kScreenRectRhw, argb},
                                         {left, bottom, 0.0f, kScreenRectRhw, argb},
                                         {right, bottom, 0.0f, kScreenRectRhw, argb},
                                         {right, top, 0.0f, kScreenRectRhw, argb}};
    platform::RenderStates& states = mainDevice.states();
    // With the test at Always the rectangle covers whatever depth is already there. LessEqual is
    // then set as a fixed value, not as a saved one, so a different comparison chosen earlier does
    // not survive this call.
    states.zFunc = platform::CompareFunc::Always;
    drawScreenFan(fan, 4);
    states.zFunc = platform::CompareFunc::LessEqual;
}

void Renderer3D::viewportEdges(float& left, float& top, float& right, float& bottom) const {
    left = viewportCentreX - viewportHalfWidth;
    right = viewportCentreX + viewportHalfWidth;
    top = viewportCentreY - viewportHalfHeight;
    bottom = viewportCentreY + viewportHalfHeight;
}

void Renderer3D::frameRect(const platform::Rect& rect, uint8_t red, uint8_t green, uint8_t blue) {
    frameRect(rect, platform::packPixel(mainDevice.targetFormat(), red, green, blue));
}

// Right and bottom are exclusive: left 10 and right 20 put the vertical lines at 10 and 19. The
// four lines run round the outline, each starting where the last ended.
void Renderer3D::frameRect(const platform::Rect& rect, uint16_t pixel) {
    if (pickState != kNotPicking) {
        return;
    }
    float x0, y0, x1, y1;
    viewportEdges(x0, y0, x1, y1);
    int32_t left = static_cast<int32_t>(std::clamp(static_cast<float>(rect.left), x0, x1));
    int32_t top = static_cast<int32_t>(std::clamp(static_cast<float>(rect.top), y0, y1));
    int32_t right = static_cast<int32_t>(std::min(static_cast<float>(rect.right - 1), x1));
    int32_t bottom = static_cast<int32_t>(std::min(static_cast<float>(rect.bottom - 1), y1));
    if (right < left || bottom < top) {
        return;
    }
    drawLine2D(left, top, left, bottom, pixel, 1);
    drawLine2D(left, bottom, right, bottom, pixel, 1);
    drawLine2D(right, bottom, right, top, pixel, 1);
    drawLine2D(right, top, left, top, pixel, 1);
}

// The line is drawn as a thin quad: its direction is turned a quarter circle, and both ends are
// shifted by half the width to either side. From (0,0) to (10,0) with width 1 the angle is pi and
// the normal 1.5 pi, so the corners lie at y -0.5 and 0.5.
void Renderer3D::drawLine2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int16_t width) {
    if (pickState != kNotPicking) {
        return;
    }
    float dx = static_cast<float>(x1 - x2), dy = static_cast<float>(y1 - y2);
    float angle;
    // A vertical line is handled apart because dy / dx would divide by zero.
    if (x1 == x2) {
        angle = y1 < y2 ? 1.5f * kPi : 0.5f * kPi;
    } else {
        angle = std::atan(dy / dx);
        // The arctangent covers only half a circle, so a negative dx needs another half turn to
        // give the true direction.
        if (dx < 0.0f) {
            angle += kPi;
        } else if (angle < 0.0f) {
            angle += 2.0f * kPi;
        }
    }
    float normal = angle + 0.5f * kPi;
    float h = static_cast<float>(width) * 0.5f;
    float ox = h * std::cos(normal), oy = h * std::sin(normal);
    setColour(1.0f, 1.0f, 1.0f);
    uint32_t argb = platform::unpackPixel(mainDevice.targetFormat(), pixel);
    float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
    const platform::FlatVertex fan[4] = {{fx1 + ox, fy1 + oy, 0.0f, 1.0f, argb},
                                         {fx2 + ox, fy2 + oy, 0.0f, 1.0f, argb},
                                         {fx2 - ox, fy2 - oy, 0.0f, 1.0f, argb},
                                         {fx1 - ox, fy1 - oy, 0.0f, 1.0f, argb}};
    drawScreenFan(fan, 4);
}
