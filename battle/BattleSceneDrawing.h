#pragma once

class Battlefield;

/// What the battle screen asks of the scene: the frame of the battlefield and the view tiles. The scene
/// installs itself; without it the battle view draws nothing of the battlefield and picks nothing.
class BattleSceneDrawing {
public:
    virtual ~BattleSceneDrawing() = default;
    /// Draws one frame of the battlefield from the viewing side's camera, also the battle view's pick pass:
    /// a unit whose polygon is picked while the screen's pick mode is on reports itself to the map's
    /// `BattleScreenState::setViewStateUnit`. It runs the camera's level transition down.
    virtual void drawScene(Battlefield& map) = 0;
    /// Sets the renderer's frame to the viewing side's camera as drawScene does, so that map points can be
    /// projected to the screen between frames.
    virtual void placeCamera(Battlefield& map) = 0;
    /// The next frame recomputes which tiles are in view.
    virtual void invalidateViewTiles(Battlefield& map) = 0;
};

/// The installed scene; null while none is installed.
BattleSceneDrawing* battleSceneDrawing();
/// Installs the scene (not owned); null removes it.
void setBattleSceneDrawing(BattleSceneDrawing* scene);
