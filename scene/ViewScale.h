#pragma once
#include <cstdint>

class Battlefield;

/// Pixels per metre of a map point for the level-of-detail cuts: the screen width over the point's depth
/// (its distance ahead of the camera point along the heading, or its height under the eye when larger)
/// times the field of view.
float viewScaleAt(const Battlefield& map, int32_t screenWidth, float x, float y, float z);
/// Straight-line distance from the camera point at the eye's height; fieldOfView receives the frame's.
float distanceFromCamera(const Battlefield& map, float x, float y, float z, float& fieldOfView);
/// Binds the generic gun's wheel texture.
void bindGunWheelTexture(const Battlefield& map);
/// Binds one of the three flash textures, drawn from the drawing's random sequence.
void bindRandomFlashTexture(const Battlefield& map);
/// Binds particle piece texture `index` (0-3); 0.
int32_t bindPieceTexture(const Battlefield& map, int32_t index);
