/*
 * Keeps the transform, projection, light and colour state that polygons are drawn with, and passes
 * the matching settings to the raster device. Matrices hold the local axes in rows 0 to 2 and the
 * origin in row 3, and matrix calls change the top of the stack in place. init() has to succeed
 * before drawing; setProjection() then resets the frame, so a camera set by lookAt() must come
 * after it. While picking is on, projection, colour, alpha and texture changes are ignored.
 */
#include "engine/Renderer3D.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "engine/Text3D.h"

#include "platform/RasterDevice.h"
#include "platform/Surface.h"

namespace {

Renderer3D* currentRenderer = nullptr;

// Keeps the near distance above zero; setProjection() divides by it, and zero would give 0/0.
constexpr float kMinNear = 1e-7f;
// At 180 degrees the half angle's cosine reaches zero and its tangent has no finite value.
constexpr float kMaxFov = 179.9f;
constexpr int32_t kSoftwareTextureMemoryKb = 65536;

float clampUnit(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

}  // namespace

Renderer3D::Renderer3D(platform::RasterDevice& device)
    : currentFrame(&matrixStack[0]),
      mainDevice(device),
      translucentQueue(translucentStoreBytes()),
      alphaBytes(kAlphaBytes),
      text(std::make_unique<Text3D>()) {
    cameraInverse.setIdentity();
    for (Matrix& entry : matrixStack) {
        entry.setIdentity();
    }
    for (platform::FlatVertex& v : flatVertices) {
        v = {0.0f, 0.0f, 0.0f, 1.0f, colour};
    }
    for (platform::TexturedVertex& v : texturedVertices) {
        v = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    }
    // Every record holds at least three vertices.
    sortEntries.reserve(kTranslucentQueueBytes / (3 * sizeof(platform::FlatVertex)));
}

Renderer3D* Renderer3D::instance() {
    return currentRenderer;
}

// Both registrations change together, so passing null also withdraws the installed drawing.
void Renderer3D::setInstance(Renderer3D* renderer) {
    currentRenderer = renderer;
    Drawing3D::install(renderer);
}

void Renderer3D::reportVideoMemory(int32_t* kilobytes, int32_t* nonLocalFlag) const {
    // Textures live in main memory beside the software device: plenty, and no separate texturing memory.
    if (kilobytes) {
        *kilobytes = kSoftwareTextureMemoryKb;
    }
    if (nonLocalFlag) {
        *nonLocalFlag = 0;
    }
}

// Reads and clears the shortage in one call. With level 1 and a shortage pending, it reports 1,
// raises the level to 2 and returns true; a second call reports 2 and returns false.
bool Renderer3D::takeTextureShortage(int32_t* previousLevel) {
    if (previousLevel) {
        *previousLevel = textureReductionLevel;
    }
    bool was = textureShortage;
    if (was) {
        ++textureReductionLevel;
    }
    textureShortage = false;
    return was;
}

// ---- matrix stack ----

void Renderer3D::pushMatrix() {
    // The callers pair pushes and pops; a push past the last entry stays on it rather than run off the end.
    if (currentFrame == &matrixStack[kStackDepth - 1]) {
        return;
    }
    // The new top starts as a copy of its parent, so later calls build on the parent's transform
    // and a pop brings it back untouched.
    currentFrame[1] = currentFrame[0];
    ++currentFrame;
}

void Renderer3D::popMatrix() {
    // A pop at the base entry does nothing, which keeps the pointer inside the array.
    if (currentFrame != &matrixStack[0]) {
        --currentFrame;
    }
}

void Renderer3D::loadIdentity() {
    currentFrame->setIdentity();
}

void Renderer3D::translate(float x, float y, float z) {
    // The step is measured along the frame's own axes, including their scale: after scale(2, 1, 1)
    // on an identity frame, translate(3, 0, 0) moves the origin by 6. Column 3 is left alone.
    float(&m)[4][4] = currentFrame->m;
    for (int i = 0; i < 3; ++i) {
        m[3][i] += x * m[0][i] + y * m[1][i] + z * m[2][i];
    }
}

void Renderer3D::scale(float x, float y, float z) {
    // Only the axis rows are scaled; the origin in row 3 stays where it is.
    float(&m)[4][4] = currentFrame->m;
    for (int i = 0; i < 3; ++i) {
        m[0][i] *= x;
        m[1][i] *= y;
        m[2][i] *= z;
    }
}

namespace {

// Turns local axis `a` toward local axis `b` by the angle.
void rotateRows(float (&m)[4][4], int a, int b, float degrees) {
    float r = degrees * kDegreesToRadians;
    float c = std::cos(r);
    float s = std::sin(r);
    for (int i = 0; i < 3; ++i) {
        // Both old values are read before either row is written, since each result needs both. A
        // 90 degree rotateZ() on the identity turns row 0 to about (0, 1, 0) and row 1 to about
        // (-1, 0, 0).
        float ra = m[a][i];
        float rb = m[b][i];
        m[a][i] = c * ra + s * rb;
        m[b][i] = c * rb - s * ra;
    }
}

}  // namespace

void Renderer3D::rotateX(float degrees) {
    rotateRows(currentFrame->m, 1, 2, degrees);
}

void Renderer3D::rotateY(float degrees) {
    // The order is 2, 0 rather than 0, 2 to follow the cycle x, y, z, x; swapping them would
    // reverse the turn.
    rotateRows(currentFrame->m, 2, 0, degrees);
}

void Renderer3D::rotateZ(float degrees) {
    rotateRows(currentFrame->m, 0, 1, degrees);
}

// Flipping an odd number of axes reverses the winding of what is drawn, but standardWinding is
// left to the caller.
void Renderer3D::mirror(bool flipX, bool flipY, bool flipZ) {
    const bool flip[3] = {flipX, flipY, flipZ};
    for (int r = 0; r < 3; ++r) {
        if (flip[r]) {
            for (int i = 0; i < 3; ++i) {
                currentFrame->m[r][i] = -currentFrame->m[r][i];
            }
        }
    }
}

void Renderer3D::lookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ) {
    // This axis points from the target back to the eye, so the view runs along negative z. The eye
    // must differ from the target and the up vector must not be parallel to the view, or a length
    // below is zero. Eye (0, 0, 5), target at the origin and up (0, 1, 0) give the plain x, y and
    // z axes.
    float f[3] = {eyeX - targetX, eyeY - targetY, eyeZ - targetZ};
    float s[3] = {upY * f[2] - upZ * f[1], upZ * f[0] - upX * f[2], upX * f[1] - upY * f[0]};
    float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int i = 0; i < 3; ++i) {
        f[i] /= fl;
        s[i] /= sl;
    }
    // Needs no normalising, because it is the cross product of two perpendicular unit vectors.
    const float u[3] = {f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2], f[0] * s[1] - f[1] * s[0]};
    float(&m)[4][4] = currentFrame->m;
    for (int j = 0; j < 4; ++j) {
        float r0 = m[0][j], r1 = m[1][j], r2 = m[2][j];
        m[0][j] = s[0] * r0 + u[0] * r1 + f[0] * r2;
        m[1][j] = s[1] * r0 + u[1] * r1 + f[1] * r2;
        m[2][j] = s[2] * r0 + u[2] * r1 + f[2] * r2;
    }
    // Comes after the rotation in code, so it acts on points first and brings the eye to the
    // origin before they are turned.
    translate(-eyeX, -eyeY, -eyeZ);
    storeCameraInverse();
}

// Inverts a copy of the frame by row elimination, applying each step to an identity matrix that
// ends up as the inverse. The frame must be invertible, with 0, 0, 0, 1 in its last column: the
// final pivot is taken to be 1 and is not scaled.
void Renderer3D::storeCameraInverse() {
    float a[4][4];
    std::copy(&currentFrame->m[0][0], &currentFrame->m[0][0] + 16, &a[0][0]);
    float(&inv)[4][4] = cameraInverse.m;
    cameraInverse.setIdentity();
    for (int p = 0; p < 3; ++p) {
        // A zero pivot can occur in a valid frame, for example when two axes have changed places,
        // so a lower row with a usable value is swapped in.
        if (a[p][p] == 0.0f) {
            for (int r = p + 1; r < 4; ++r) {
                if (a[r][p] != 0.0f) {
                    std::swap(a[p], a[r]);
                    std::swap(inv[p], inv[r]);
                    break;
                }
            }
        }
        float pivot = a[p][p];
        for (int c = 0; c < 4; ++c) {
            a[p][c] /= pivot;
            inv[p][c] /= pivot;
        }
        for (int r = p + 1; r < 4; ++r) {
            float k = a[r][p];
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= k * a[p][c];
                inv[r][c] -= k * inv[p][c];
            }
        }
    }
    // Everything below the diagonal is already zero; this clears what is above it, from the last
    // column back.
    for (int p = 3; p >= 1; --p) {
        for (int r = 0; r < p; ++r) {
            float k = a[r][p];
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= k * a[p][c];
                inv[r][c] -= k * inv[p][c];
            }
        }
    }
}

void Renderer3D::toEyeSpace(float& x, float& y, float& z) const {
    const float(&m)[4][4] = currentFrame->m;
    // The parameters are references that get overwritten, so the inputs are saved first. Negating
    // z turns the view along negative z into a positive depth: a matrix result of -5 becomes 5.
    float px = x, py = y, pz = z;
    x = px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0];
    y = px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1];
    z = -(px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2]);
}

// ---- projection ----

void Renderer3D::setProjection(int32_t left, int32_t top, int32_t width, int32_t height, float fovDegrees,
                               float nearZ, float farZ) {
    if (pickState != kNotPicking) {
        return;
    }
    // Must come before the scales, since yScale uses the half sizes set here.
    setViewportCentre(left, top, width, height);
    nearZ = std::max(nearZ, kMinNear);
    // Written as a negation so that a NaN far distance is replaced too, not just one at or before
    // the near plane.
    if (!(farZ > nearZ)) {
        farZ = nearZ * 2.0f;
    }
    fovDegrees = std::min(fovDegrees, kMaxFov);
    // The factor turns the full angle in degrees into half of it in radians, and the next line
    // derives the tangent from the cosine. At 90 degrees t is 1 and xScale is 1; a 640 by 480
    // viewport then gives a yScale of about 1.33.
    double c = std::cos(static_cast<double>(fovDegrees) * 0.00872664626);
    float t = static_cast<float>(std::sqrt(1.0 / (c * c) - 1.0));
    // Eye depth times depthScale plus depthOffset, divided by eye depth, runs from 0 at the near
    // plane to 1 at the far one. Near 1 and far 5 give 1.25 and -1.25: depth 1 yields 0, depth 5
    // yields 5/5.
    depthScale = farZ / (farZ - nearZ);
    depthOffset = -nearZ * depthScale;
    xScale = nearZ / (nearZ * t);
    yScale = nearZ / (nearZ * t * (viewportHalfHeight / viewportHalfWidth));
    loadIdentity();
}

void Renderer3D::setViewportCentre(int32_t left, int32_t top, int32_t width, int32_t height) {
    viewportHalfWidth = static_cast<float>(width) * 0.5f;
    viewportHalfHeight = static_cast<float>(height) * 0.5f;
    viewportCentreX = static_cast<float>(left) + viewportHalfWidth;
    viewportCentreY = static_cast<float>(top) + viewportHalfHeight;
}

// ---- light and drawing state ----

void Renderer3D::getLightLevel(float out[3]) const {
    std::copy(lightLevel, lightLevel + 3, out);
}

// The old level is saved before the new one is stored, and either pointer may be null. They must
// not be the same array, or the new level is overwritten before it is read.
void Renderer3D::swapLightLevel(const float* newLevel, float* oldLevel) {
    if (oldLevel) {
        std::copy(lightLevel, lightLevel + 3, oldLevel);
    }
    if (newLevel) {
        std::copy(newLevel, newLevel + 3, lightLevel);
    }
}

void Renderer3D::unbindTexture() {
    if (currentTexture || currentTexels) {
        mainDevice.stage().alphaOp = platform::TextureOp::Disable;
        mainDevice.stage().colourOp = platform::TextureOp::Disable;
        mainDevice.setTexture(nullptr);
    }
    // With the handle cleared, the next bindTexture() switches the texture stage on again, even
    // for the same picture.
    currentTexture = nullptr;
    currentTexels = nullptr;
}

void Renderer3D::setColour(float r, float g, float b) {
    if (pickState != kNotPicking) {
        return;
    }
    // Clamping follows the light, so a bright light cannot overflow a byte into the next channel.
    // A red of 0.5 under light 1.5 becomes 0.75 and is stored as 191.
    r = clampUnit(r * lightLevel[0]);
    g = clampUnit(g * lightLevel[1]);
    b = clampUnit(b * lightLevel[2]);
    unbindTexture();
    // The top byte is kept, so the opacity from setAlpha() survives a colour change.
    colour = (colour & 0xFF000000u) | (static_cast<uint32_t>(255.0f * r) << 16) |
             (static_cast<uint32_t>(255.0f * g) << 8) | static_cast<uint32_t>(255.0f * b);
    for (platform::FlatVertex& v : flatVertices) {
        v.diffuse = colour;
    }
}

void Renderer3D::setAlpha(float a) {
    if (pickState != kNotPicking) {
        return;
    }
    // Replaces only the opacity byte; unlike setColour(), it ignores the light and leaves the
    // texture bound.
    colour = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(255.0f * clampUnit(a)) << 24);
    for (platform::FlatVertex& v : flatVertices) {
        v.diffuse = colour;
    }
}

void Renderer3D::bindTexture(const Picture* handle, const platform::Surface* texels) {
    if (pickState != kNotPicking || handle == nullptr || handle == currentTexture) {
        return;
    }
    // The stage needs switching on only when coming from untextured drawing; going from one
    // texture to another keeps its operations. Modulate multiplies both alpha arguments, whereas
    // SelectArg1 takes the first alone.
    if (!currentTexture) {
        platform::TextureStage& stage = mainDevice.stage();
        stage.colourOp = platform::TextureOp::SelectArg1;
        stage.alphaOp = translucentPass ? platform::TextureOp::Modulate : platform::TextureOp::SelectArg1;
    }
    mainDevice.setTexture(texels);
    currentTexture = handle;
    currentTexels = texels;
}

void Renderer3D::setDepthWriteOff(bool off) {
    depthWriteOff = off;
    mainDevice.states().zWrite = !off;
}

Renderer3D::~Renderer3D() {
    // A renderer that has already been replaced must not withdraw its successor.
    if (currentRenderer == this) {
        setInstance(nullptr);
    }
}

namespace {

constexpr int32_t kSoftwareMaxTextureSize = 1024;
constexpr int32_t kMinMaxTextureSize = 256;

// The states every frame starts from: depth test, no culling (the pipeline culls), flat shading, point
// minification, source alpha over the screen and transparent texels cut; a hardware device also
// magnifies linearly, dithers and blends.
void setDefaultRenderStates(platform::RasterDevice& device, bool hardware) {
    platform::RenderStates& s = device.states();
    s.zEnable = true;
    s.zWrite = true;
    s.zFunc = platform::CompareFunc::LessEqual;
    s.cull = platform::CullMode::None;
    s.shade = platform::ShadeMode::Flat;
    s.dither = hardware;
    s.alphaBlend = hardware;
    s.srcBlend = platform::BlendFactor::SrcAlpha;
    s.destBlend = platform::BlendFactor::InvSrcAlpha;
    s.alphaTest = true;
    // With the Greater comparison, a reference of 0 rejects alpha 0 alone; alpha 1 still passes.
    s.alphaRef = 0;
    s.alphaFunc = platform::CompareFunc::Greater;
    device.stage().magFilter = hardware ? platform::TextureFilter::Linear : platform::TextureFilter::Point;
    device.stage().minFilter = platform::TextureFilter::Point;
}

}  // namespace

bool Renderer3D::init(bool hardwareDevice) {
    // Has to precede the setAlpha() and setColour() calls below, which return early while picking.
    pickState = kNotPicking;
    currentTexture = nullptr;
    currentTexels = nullptr;
    setDefaultRenderStates(mainDevice, hardwareDevice);
    colour = 0xFFFFFFFF;
    if (!createPickDevice()) {
        return false;
    }
    // Our device does per-pixel fog and sorts nothing itself.
    pixelFog = true;
    deviceSortsTranslucency = false;
    maxTextureSide = std::max(kSoftwareMaxTextureSize, kMinMaxTextureSize);
    // A new renderer starts without fog, whatever the device was left with.
    fogEnabled = false;
    mainDevice.states().fogEnable = false;
    for (int32_t font = 0; font < 3; ++font) {
        loadFont(font);
    }
    loadIdentity();
    setAlpha(1.0f);
    // White is still multiplied by the current light level, which init() does not reset: at 0.5
    // each channel starts as 127.
    setColour(1.0f, 1.0f, 1.0f);
    cursorHidden = false;
    initCursor(false);
    return true;
}
