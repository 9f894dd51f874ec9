/*
 * Measures how large and how far away a map point is for the viewing side, and binds a few
 * textures from the frame's pictures. Both measurements take the ground position from the viewing
 * camera but the eye height and field of view from the map's scene, so the scene must be set up
 * first.
 */
#include "scene/ViewScale.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"

namespace {

constexpr float kLeastDivisor = 0.0001f;

void bind(const MapTexture* texture) {
    // Without a renderer nothing is bound.
    if (Renderer3D* renderer = Renderer3D::instance()) {
        renderer->setTextureHandle(texture);
    }
}

}  // namespace

float viewScaleAt(const Battlefield& map, int32_t screenWidth, float x, float y, float z) {
    const CameraRecord& camera = map.viewingCamera();
    const auto c = static_cast<float>(std::cos(static_cast<double>(camera.heading)));
    const auto s = static_cast<float>(std::sin(static_cast<double>(camera.heading)));
    // The absolute value makes a point behind the camera count like one ahead. With a width of
    // 640, a field of view of 1, 100 m ahead and 20 m below the eye, the scale is 640 / 100 = 6.4.
    const float forward = std::fabs((x - camera.x) * c + (y - camera.y) * s);
    const float vertical = std::fabs(map.scene.eyeHeight - z);
    // The floor keeps the division finite at the camera itself.
    const float divisor = std::max(std::max(forward, vertical) * map.scene.fieldOfView, kLeastDivisor);
    return static_cast<float>(screenWidth) / divisor;
}

float distanceFromCamera(const Battlefield& map, float x, float y, float z, float& fieldOfView) {
    const CameraRecord& camera = map.viewingCamera();
    fieldOfView = map.scene.fieldOfView;
    const float dx = x - camera.x, dy = y - camera.y, dz = z - map.scene.eyeHeight;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void bindGunWheelTexture(const Battlefield& map) {
    bind(map.scene.pictures.weaponTexture);
}

void bindRandomFlashTexture(const Battlefield& map) {
    const auto& flashes = map.scene.pictures.flashTextures;
    // From the drawing sequence: the frames a machine draws must not move the game's.
    bind(flashes[static_cast<size_t>(drawingRandomBelow(static_cast<int32_t>(flashes.size())))]);
}

int32_t bindPieceTexture(const Battlefield& map, int32_t index) {
    const auto& pieces = map.scene.pictures.pieceTextures;
    // An index outside the set binds null instead of reading past the array.
    bind(index >= 0 && index < static_cast<int32_t>(pieces.size()) ? pieces[static_cast<size_t>(index)]
                                                                   : nullptr);
    return 0;
}
