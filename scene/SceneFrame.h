#pragma once
#include <cstdint>

#include "battle/BattleSceneDrawing.h"
#include "battle/SceneOptions.h"
#include "map/MapServices.h"
#include "scene/FrameInput.h"
#include "scene/InfantryFigures.h"
#include "scene/SceneCamera.h"
#include "scene/SceneMapDrawing.h"
#include "scene/SceneTextures.h"

class Battle;
class Battlefield;
class Renderer3D;

/// The steps of a frame, in the order a normal frame runs them.
enum class SceneStep : int32_t {
    kCamera,
    kBlocksInView,
    kSky,
    kUnits,
    kPickMark,
    kSetupZones,
    kVictoryFlags,
    kEffects,
    kStructures,
    kLinearObstacles,
    kTerrain,
    kGroundMarks,
    kTrees,
    kPrecipitation,
    kLandmarkLabels,
    kTileFlames,
    kFireAndSmoke,
    kSoundUpkeep,
};

/// The step's name, for a recorded frame.
const char* sceneStepName(SceneStep step);

/// Told after every step of a frame (tests record the order and the renderer's switches).
class SceneStepWatch {
public:
    virtual ~SceneStepWatch() = default;
    virtual void stepDone(SceneStep step) = 0;
};

/// The battlefield scene: draws the frame of the battle view from the viewing side's camera in a fixed
/// order (units before the ground before the sky in a pick frame), keeps the blocks in view, marks the
/// occupied structures and tidies the positional sounds once a second. While it lives it is the battle
/// screen's scene, the map's measure of the view scale and the map's drawing of texts, ribbons and flashes.
class BattleScene final : public BattleSceneDrawing, public MapViewScale {
public:
    BattleScene();
    ~BattleScene() override;
    BattleScene(const BattleScene&) = delete;
    BattleScene& operator=(const BattleScene&) = delete;

    /// One frame with the application's clocks and the game shell's options.
    void drawScene(Battlefield& map) override;
    void placeCamera(Battlefield& map) override;
    void invalidateViewTiles(Battlefield& map) override;
    /// Pixels per metre of the point as the last frame's camera shows it.
    float viewScaleAt(float x, float y, float z) const override;

    /// One frame from the given inputs into the installed renderer.
    void drawFrame(Battlefield& map, const FrameInput& input, const SceneOptions& options);

    /// Whether the last frame drew the scene (the battle view's overlays follow only then).
    bool sceneDrawn() const { return sceneDrawn_; }
    /// What the last frame's camera set up.
    const CameraSetting& camera() const { return camera_; }
    /// The inputs of the last frame.
    const FrameInput& input() const { return input_; }
    const SceneOptions& options() const { return options_; }
    /// Milliseconds gathered toward the next once-a-second sound placing.
    int32_t soundUpkeepMs() const { return soundUpkeepMs_; }
    /// Told after every step; null for none (not owned).
    void setStepWatch(SceneStepWatch* watch) { watch_ = watch; }

private:
    void normalFrame(Battlefield& map, Renderer3D& renderer, Battle* battle);
    void pickFrame(Battlefield& map, Renderer3D& renderer, Battle* battle);
    /// Steps 6 to 14, shared by both frames.
    void middleSteps(Battlefield& map, Renderer3D& renderer, Battle* battle);
    /// The landmarks' names, when the option shows them.
    void drawLandmarks(Battlefield& map, Renderer3D& renderer, const Battle* battle) const;
    void soundUpkeep(Battlefield& map);
    void done(SceneStep step);

    SceneTextureLoading textures_;  ///< installed in the map's services while the scene lives
    FrameInput input_;
    SceneOptions options_;
    SceneMapDrawing mapDrawing_{options_};  ///< installed with the scene; reads the frame's options
    SceneFigureDrawing figures_;  ///< installed with the scene
    CameraSetting camera_;
    const Battlefield* map_ = nullptr;  ///< the map of the last frame (not owned)
    SceneStepWatch* watch_ = nullptr;   ///< not owned
    int32_t soundUpkeepMs_ = 0;
    bool sceneDrawn_ = false;
};

/// The next frame recomputes the blocks in view.
void invalidateViewTiles(Battlefield& map);
/// When stale, the view code of every 80 m block for the current view transform and projection.
void updateBlocksInView(Battlefield& map, Renderer3D& renderer);
/// Every structure's drawing state from the infantry in it, then the structures.
void drawStructures(Battlefield& map, Renderer3D& renderer, Battle* battle);
/// Walls, then hedges, then bocage, each pass under its own texture.
void drawLinearObstacles(Battlefield& map, Renderer3D& renderer);
/// The craters, then the scorch marks.
void drawGroundMarks(Battlefield& map, Renderer3D& renderer);
/// The battle's active effects; nothing while picking.
void drawEffects(Renderer3D& renderer, Battle* battle);
