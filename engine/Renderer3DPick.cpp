// Picking: a numbering pass into a 7 x 7 window around the mouse, then a locating pass that finds the
// object and the world point of the chosen polygon; and the view-volume tests of boxes and points.
#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"

namespace {

// Halves the angle as well as converting it: a full field of 90 degrees becomes 0.785 radians, the
// 45 degrees that the tangent needs.
constexpr float kHalfDegreeToRadians = 0.00872664626f;
constexpr float kPickMaxCoordinate = 6.99f;
constexpr uint32_t kPolygonNumberMask = 0xFFFFFF;
constexpr uint16_t kFarDepth = 0xFFFF;

}  // namespace

bool Renderer3D::createPickDevice() {
    pickTarget = std::make_unique<platform::IdSurface>(kPickSize, kPickSize);
    pickDepth = std::make_unique<platform::Surface>(kPickSize, kPickSize);
    pickDevice = std::make_unique<platform::RasterDevice>();
    // The device gets plain pointers while the members keep ownership, so both surfaces must live
    // as long as the device draws into them.
    pickDevice->setIdTargets(pickTarget.get(), pickDepth.get());
    platform::RenderStates& states = pickDevice->states();
    states.zEnable = true;
    // Back faces are already dropped in submitPolygon, so the device need not cull. Flat shading
    // keeps a polygon's number the same over all its pixels.
    states.cull = platform::CullMode::None;
    states.shade = platform::ShadeMode::Flat;
    return true;
}

// Turns the view so that the mouse position falls on the axis of a 7 x 7 window, then starts the
// numbering pass. Yaw comes first; pitch is then worked out from the point's height as seen after
// that yaw. Both angles rest on the main view's yScale and viewportHalfHeight, so they must be
// computed before setProjection is called for the small window.
void Renderer3D::beginPick(int32_t px, int32_t py, int32_t width, int32_t height, float fovDegrees,
                           float nearZ, float farZ) {
    setAlpha(1.0f);
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float t = std::tan(fovDegrees * kHalfDegreeToRadians);
    // Maps the pixel to -1 to 1 across the view: px 600 of 800 gives 0.5, and with a 90 degree
    // field a yaw of about 26.6 degrees.
    float across = 2.0f * static_cast<float>(px) / w - 1.0f;
    float x = nearZ * t * across;
    pickYaw = std::atan(t * across) * kRadiansToDegrees;
    float aspect = h / w;
    float y = aspect * (2.0f * static_cast<float>(py) / h - 1.0f) * nearZ * t;
    float yawRadians = pickYaw * kDegreesToRadians;
    float along = nearZ * std::cos(yawRadians) + x * std::sin(yawRadians);
    float sy = (y * yScale / along + 1.0f) * viewportHalfHeight;
    pickPitch = std::atan(aspect * t * (2.0f * sy / h - 1.0f)) * kRadiansToDegrees;

    // The field shrinks in the ratio of the window sizes: 90 degrees with a half width of 400
    // gives 90 * 0.5 * 7 / 400, about 0.79 degrees, so a window pixel covers roughly one pixel of
    // the main view.
    setProjection(0, 0, kPickSize, kPickSize,
                  fovDegrees * 0.5f * static_cast<float>(kPickSize) / viewportHalfWidth, nearZ, farZ);
    rotateXY(pickPitch, pickYaw);
    pickState = kPickNumbering;
    // Numbers start at 1 because the target is cleared to 0, which endPick reads as no polygon.
    pickCounter = 1;
    pickMarkCount = 0;
    pickedPointValid = false;
    // Clipping must be on: without it drawPickPolygon would clamp polygons that miss the window
    // onto its border and make them pickable.
    clipToView = true;
    pickDevice->clear(0, 0, kPickSize, kPickSize,
                      platform::RasterDevice::kClearTarget | platform::RasterDevice::kClearDepth, 0, 1.0f);
}

void Renderer3D::markPickObject() {
    // Marks past the list's room are dropped: the objects after them then count as one, never overflow it.
    if (pickState == kPickNumbering && pickMarkCount < kMaxPickMarks) {
        // The mark is the last number given out. After five polygons the counter is 6 and the mark
        // 5, so polygons from 6 on lie above it.
        pickMarks[pickMarkCount++] = pickCounter - 1;
    }
}

// Draws the polygon with its running number as colour. The top byte is set to full alpha and
// masked off again in endPick, which leaves 24 bits for the number.
void Renderer3D::drawPickPolygon() {
    platform::FlatVertex vertices[kMaxPolygonVertices];
    uint32_t number = static_cast<uint32_t>(pickCounter) | 0xFF000000u;
    ++pickCounter;
    for (int i = 0; i < polygonCount; ++i) {
        projectVertex(polygon[i], vertices[i]);
        // Keeps every corner below 7, the window's width and height, even when the projection
        // rounds to the border itself.
        vertices[i].x = std::clamp(vertices[i].x, 0.0f, kPickMaxCoordinate);
        vertices[i].y = std::clamp(vertices[i].y, 0.0f, kPickMaxCoordinate);
        vertices[i].diffuse = number;
    }
    // Background polygons leave the window's depth at its far value, so they stay pickable.
    pickDevice->states().zWrite = !depthWriteOff;
    pickDevice->draw(polygonCount == 3 ? platform::Primitive::TriangleList : platform::Primitive::TriangleFan,
                     vertices, polygonCount);
}

// Chooses one polygon from the numbered pixels and sets up the locating pass. For each pixel the
// object index is the count of marks below its number: with marks 0 and 5, polygon 3 belongs to
// object 1 and polygon 6 to object 2.
void Renderer3D::endPick() {
    pickedNumber = 0;
    int objectOf[kPickSize * kPickSize];
    int smallest = -1;
    bool several = false;
    for (int i = 0; i < kPickSize * kPickSize; ++i) {
        int32_t number =
            static_cast<int32_t>(pickTarget->pixels[static_cast<size_t>(i)] & kPolygonNumberMask);
        objectOf[i] = static_cast<int>(std::count_if(pickMarks, pickMarks + pickMarkCount,
                                                     [number](int32_t mark) { return mark < number; }));
        if (number == 0) {
            continue;
        }
        if (smallest >= 0 && objectOf[i] != smallest) {
            several = true;
        }
        smallest = smallest < 0 ? objectOf[i] : std::min(smallest, objectOf[i]);
    }
    if (smallest >= 0) {
        // The object drawn and marked first wins, whatever its depth.
        uint16_t best = kFarDepth;
        for (int i = 0; i < kPickSize * kPickSize; ++i) {
            int32_t number =
                static_cast<int32_t>(pickTarget->pixels[static_cast<size_t>(i)] & kPolygonNumberMask);
            if (number == 0 || (several && objectOf[i] != smallest)) {
                continue;
            }
            uint16_t depth = pickDepth->pixels[static_cast<size_t>(i)];
            // Among the pixels left, the nearer one wins. The far value is accepted as well,
            // because a background polygon writes its number but no depth, and depth < best alone
            // could never choose it.
            if (depth < best || depth == kFarDepth) {
                best = depth;
                pickedNumber = number;
            }
        }
    }
    // The caller now draws the scene again. Counter and view are set as in the numbering pass, so
    // the same drawing calls in the same order give each polygon its old number; any difference
    // between the passes would locate the wrong one. A pickedNumber of 0 matches nothing, since
    // counting starts at 1.
    pickState = kPickLocating;
    pickCounter = 1;
    pickMarkCount = 0;
    loadIdentity();
    rotateXY(pickPitch, pickYaw);
}

// Only the state and pickedPolygonDrawn are reset. pickedPoint still answers afterwards, and the
// projection and clipToView stay as beginPick set them.
void Renderer3D::leavePickMode() {
    pickState = kNotPicking;
    pickedPolygonDrawn = false;
}

// Cuts the polygon's plane with the view axis, which passes through the mouse position. Dividing
// by the scales undoes submitPolygon's scaling and returns to camera space. The first three
// corners are enough because clipping keeps the polygon in its plane.
void Renderer3D::locatePickedPoint() {
    pickedPointValid = true;
    pickedPolygonDrawn = true;
    float p[3][3];
    for (int i = 0; i < 3; ++i) {
        p[i][0] = polygon[i].x / xScale;
        p[i][1] = polygon[i].y / yScale;
        p[i][2] = polygon[i].d;
    }
    float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    float e2[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    // The plane equation solved at x = y = 0, negated because d runs opposite to camera z. A
    // polygon squarely facing the view at distance 5 gives s = -5.
    float s = -(n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2]) / n[2];
    for (int i = 0; i < 3; ++i) {
        // The camera-space point is (0, 0, s), so only the third row and the translation row of
        // the inverse contribute.
        pickedPointXyz[i] = s * cameraInverse.m[2][i] + cameraInverse.m[3][i];
    }
}

// The three outputs are left untouched when the result is false.
bool Renderer3D::pickedPoint(float& x, float& y, float& z) const {
    if (pickedPointValid) {
        x = pickedPointXyz[0];
        y = pickedPointXyz[1];
        z = pickedPointXyz[2];
    }
    return pickedPointValid;
}

// Here w is camera z, negative in front of the eye, so the signs in x and y are the reverse of
// those in projectVertex and give the same pixel. The result is true only for a point in front and
// within the viewport. That is decided before clamping, so a point moved to the border still
// reports false.
bool Renderer3D::projectToScreen(float& x, float& y, float z, bool clamp) const {
    const float(&m)[4][4] = currentFrame->m;
    float ex = (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) * xScale;
    float ey = (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) * yScale;
    float w = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    if (w == 0.0f) {
        x = y = 0.0f;
    } else {
        x = viewportCentreX - ex / w * viewportHalfWidth;
        y = ey / w * viewportHalfHeight + viewportCentreY;
    }
    float left = viewportCentreX - viewportHalfWidth, right = viewportCentreX + viewportHalfWidth;
    float top = viewportCentreY - viewportHalfHeight, bottom = viewportCentreY + viewportHalfHeight;
    bool offScreen = x < left || x > right || y < top || y > bottom;
    if (clamp) {
        x = std::clamp(x, left, right);
        y = std::clamp(y, top, bottom);
    }
    return w < 0.0f && !offScreen;
}

// Tests a box given by its centre and half sizes: 1 when all corners are inside, -1 when some
// plane has all eight corners outside it, otherwise 0. Zero therefore also covers a box that
// surrounds the view, and one that is outside without any single plane showing it.
int32_t Renderer3D::frustumTest(float cx, float cy, float cz, float hx, float hy, float hz) {
    const float(&m)[4][4] = currentFrame->m;
    constexpr int kPlanes = 6;
    bool anyInside[kPlanes] = {};
    bool firstInside = false;
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the corner number pick the signs: corner 5 is +hx, -hy, +hz.
        float px = cx + ((corner & 1) ? hx : -hx);
        float py = cy + ((corner & 2) ? hy : -hy);
        float pz = cz + ((corner & 4) ? hz : -hz);
        float d = -(px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2]);
        float x = (px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0]) * xScale;
        float y = (px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1]) * yScale;
        float dp = d * depthScale + depthOffset;
        const bool inside[kPlanes] = {x > -d, x<d, y> - d, y<d, dp> 0.0f, dp < d || depthWriteOff};
        bool all = std::all_of(inside, inside + kPlanes, [](bool b) { return b; });
        if (corner == 0) {
            firstInside = all;
        }
        // The first corner decides what the rest must match. One that differs proves the box is
        // partly inside, so the loop can end early.
        if (firstInside) {
            if (!all) {
                return 0;
            }
            continue;
        }
        if (all) {
            return 0;
        }
        for (int p = 0; p < kPlanes; ++p) {
            anyInside[p] = anyInside[p] || inside[p];
        }
    }
    if (firstInside) {
        return 1;
    }
    return std::all_of(anyInside, anyInside + kPlanes, [](bool b) { return b; }) ? 0 : -1;
}
