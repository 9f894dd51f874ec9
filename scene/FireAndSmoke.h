#pragma once
#include <cstdint>

class Battle;
class Battlefield;
class Drawing3D;

// Burning tiles and vehicles flame and smoke: animated flame sheets on the tiles in view, flame patches
// from above and on burning vehicles, and columns of puffs from 13 shared emitters that drift and age with
// the drawn frames. What is random here draws from the drawing's own sequence.

/// The flame animation's position, 0 to 18, for the whole program.
float& flameFrame();
/// Moves the flame animation on by one drawn frame and binds its picture as the current flame texture.
void advanceFlames(Battlefield& map, Drawing3D& drawing, float framesPerSecond);
/// Binds the flame texture of the moment.
void bindCurrentFlameTexture(const Battlefield& map, Drawing3D& drawing);

/// The flames of every burning tile in view: sheets along the walls of a standing building or over the
/// ground from low viewpoints, a flat patch from above. Advances the animation first.
void drawFlames(Battlefield& map, Drawing3D& drawing, float framesPerSecond);

/// One patch of flames of half size `halfSize`: on the ground at x, y, or with `inFrame` about the current
/// frame's origin (a burning vehicle's frame; x, y give only the ground's corner heights).
void drawFlamePatch(const Battlefield& map, Drawing3D& drawing, float x, float y, float halfSize, float height,
                    float topFactor, bool inFrame);

/// The smoke quality options.
enum SmokeGraphics : int32_t { kSmokeNone = 0, kSmokeFast = 1, kSmokeHighQuality = 2 };

/// The emitters drift by the frame (counted as at most a second) and shift a puff each second; then the
/// columns of the burning tiles in view, the burning vehicles of the battle and the smoke clouds.
void drawFireAndSmoke(Battlefield& map, Drawing3D& drawing, const Battle* battle, int32_t frameMs, int32_t smokeGraphics);

/// One column of puffs of emitter `emitter` (-1: the one of the point) at x, y. Nothing out of view, on or
/// outside the map's edge, or of a size that is not above 0.
void drawSmokeColumn(Battlefield& map, Drawing3D& drawing, int32_t emitter, float x, float y, float size, bool groundSmoke,
                     bool fireSmoke, int32_t smokeGraphics);
