// Drawing a model into a picture under the fixed camera.
#include "models/ModelPicture.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/Renderer3D.h"
#include "models/ModelDrawing.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"

namespace {

constexpr float kFovDegrees = 40.0f;
// At 1 the bounding sphere just touches the nearer pair of picture edges; a larger value moves the
// camera back and leaves a border.
constexpr float kFitMargin = 1.0f;
constexpr float kPi = 3.14159265f;
/// The camera's direction from the model: ahead, to the right and above.
constexpr float kViewX = 0.55f, kViewY = 0.8f, kViewZ = 0.42f;

struct Sphere {
    float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
};

/// Calls f(x, y, z) for every point the mesh's tables hold.
template <class F>
void forEachPoint(const ModelMesh& mesh, F f) {
    // Each row starts with its position, so a stride of 5 passes over the two values after it. The
    // bound i + 3 skips a last row too short to hold a point.
    auto strided = [&](std::span<const float> table, size_t stride) {
        for (size_t i = 0; i + 3 <= table.size(); i += stride) {
            f(table[i], table[i + 1], table[i + 2]);
        }
    };
    strided(mesh.points, 3);
    strided(mesh.flatPoints, 3);
    strided(mesh.triangles, 5);
    strided(mesh.trackTriangles, 5);
    strided(mesh.quads, 5);
}

/// Around the middle of the model's extent; a unit sphere about the origin for a model without points.
Sphere boundingSphere(const ModelMesh& mesh) {
    // Starting inside out lets the first point set both ends. Without points lo stays above hi,
    // which the test below picks up.
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    forEachPoint(mesh, [&](float x, float y, float z) {
        const float p[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        }
    });
    Sphere s;
    if (!(lo[0] <= hi[0])) {
        s.radius = 1.0f;
        return s;
    }
    s.x = 0.5f * (lo[0] + hi[0]), s.y = 0.5f * (lo[1] + hi[1]), s.z = 0.5f * (lo[2] + hi[2]);
    // A second pass, since the middle must be known first. Measuring to the farthest point can
    // give a tighter sphere than the box's corner: points at ±1 on the x and y axes give radius 1,
    // not 1.41.
    forEachPoint(mesh, [&](float x, float y, float z) {
        const float dx = x - s.x, dy = y - s.y, dz = z - s.z;
        s.radius = std::max(s.radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    });
    // Keeps a model of a single point from putting the camera on its own target with no depth
    // range.
    s.radius = std::max(s.radius, 1e-4f);
    return s;
}

}  // namespace

void aimModelCamera(Renderer3D& renderer, const ModelMesh& mesh, int32_t width, int32_t height) {
    const Sphere sphere = boundingSphere(mesh);
    const float halfWide = 0.5f * kFovDegrees * kPi / 180.0f;
    // The field of view spans the width, so the half angle up and down follows from the picture's
    // shape: at 200 x 100 it is atan(0.364 / 2), about 10.3 degrees against 20. Width divides here
    // and must not be zero.
    const float halfTall =
        std::atan(std::tan(halfWide) * static_cast<float>(height) / static_cast<float>(width));
    // Sine rather than tangent, because the view's edge planes touch the sphere's side, not its
    // middle section. A square picture gives 1 / sin 20, about 2.92 radii.
    const float distance = kFitMargin * sphere.radius / std::sin(std::min(halfWide, halfTall));
    const float length = std::sqrt(kViewX * kViewX + kViewY * kViewY + kViewZ * kViewZ);
    // The depth range reaches two radii either side of the centre. The tenth of the distance keeps
    // the near plane in front of the camera should a wider view bring it closer than about 2.2
    // radii.
    renderer.setProjection(0, 0, width, height, kFovDegrees,
                           std::max(distance - 2.0f * sphere.radius, 0.1f * distance),
                           distance + 2.0f * sphere.radius);
    renderer.lookAt(sphere.x + distance * kViewX / length, sphere.y + distance * kViewY / length,
                    sphere.z + distance * kViewZ / length, sphere.x, sphere.y, sphere.z, 0.0f, 0.0f, 1.0f);
}

platform::Surface renderModelPicture(const ModelMesh& mesh, const ModelPose& pose,
                                     const PartTextureSet& textures, int32_t width, int32_t height,
                                     bool clip) {
    // The device is given pointers to both surfaces, so they are declared before it and outlive
    // it.
    platform::Surface colour(width, height);
    platform::Surface depth(width, height);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();

    aimModelCamera(renderer, mesh, width, height);
    device.clear(0, 0, width, height, platform::RasterDevice::kClearTarget,
                 platform::packPixel(colour.format, 72, 84, 96), 1.0f);
    renderer.beginFrame();

    // Recoil and flash are not part of this state: they reach the draw through the firer, and the
    // optional part as an argument.
    ModelDrawState state;
    state.partTextures = &textures;
    state.turretTraverse = pose.turretTraverse;
    state.turretLean = pose.turretLean;
    state.gunElevation = pose.gunElevation;
    state.leftTrackOffset = pose.leftTrackOffset;
    state.rightTrackOffset = pose.rightTrackOffset;
    PoseFirer<Renderer3D> firer(renderer, pose);
    // As the vehicle draw does around every model: the quad model, which leaves the switch alone, shows
    // both faces too.
    renderer.cullBackFaces = false;
    drawModelMesh(renderer, mesh, state, clip, pose.optionalPart, firer);
    renderer.cullBackFaces = true;
    renderer.endFrame();
    return colour;
}

platform::Surface renderModelPoses(const ModelMesh& mesh, const PartTextureSet& textures, int32_t width,
                                   int32_t height) {
    platform::Surface pair(2 * width, height);
    const ModelPose poses[] = {kRestPose, kActionPose};
    for (int k = 0; k < 2; ++k) {
        const platform::Surface one = renderModelPicture(mesh, poses[k], textures, width, height);
        for (int y = 0; y < height; ++y) {
            // The rest pose fills columns 0 to width - 1, the action pose those from width on.
            std::copy(one.row(y), one.row(y) + width, pair.row(y) + k * width);
        }
    }
    return pair;
}
