#pragma once
// The scene over the real battle on a small flat map, drawn into the headless renderer: a frame is one call
// with the test's inputs and options, and a watch records each step with the renderer's switches after it.
#include <string>
#include <vector>

#include "battle/BattleFixtures.h"
#include "engine/RendererFixture.h"
#include "map/Battlefield.h"
#include "scene/SceneFrame.h"

namespace scenetest {

/// The renderer's switches as a step left them.
struct StepRecord {
    std::string name;
    bool clipping = false;
    bool culling = false;
    bool depthWrites = false;
    int32_t matrixDepth = 0;
};

class StepRecorder : public SceneStepWatch {
public:
    explicit StepRecorder(const Renderer3D& renderer) : renderer_(renderer) {}
    void stepDone(SceneStep step) override {
        steps.push_back({sceneStepName(step), renderer_.clippingToView(), renderer_.backFaceCulling(),
                         !renderer_.depthWritesOff(), renderer_.matrixDepth()});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const StepRecord& s : steps) {
            out.push_back(s.name);
        }
        return out;
    }
    std::vector<StepRecord> steps;

private:
    const Renderer3D& renderer_;
};

/// A 10 x 10 tile battle (200 m), the camera of side 0 over its middle at level 2, 640 pixels wide.
class SceneFixture {
public:
    explicit SceneFixture(int32_t tiles = 10) : world(tiles, tiles), recorder(*render.renderer) {
        scene.setStepWatch(&recorder);
        CameraRecord& camera = map().cameras[0];
        camera.x = 100.0f;
        camera.y = 100.0f;
        camera.heading = 0.0f;
        camera.viewpointLevel = 2;
        map().previousViewpointLevel = 2;
        input.framesPerSecond = 30.0f;
        input.frameMs = 33;
        input.screenWidth = 640;
    }

    Battlefield& map() { return *world.battle.battlefield; }
    Battle& battle() { return world.battle; }
    Renderer3D& renderer() { return *render.renderer; }

    /// One frame inside the renderer's frame, from a fresh matrix frame (a pick frame inside the pick).
    void frame() {
        const bool picking = renderer().picking();
        if (!picking) {
            renderer().beginFrame();
        }
        renderer().loadIdentity();
        scene.drawFrame(map(), input, options);
        if (!picking) {
            renderer().endFrame();
        }
    }

    RendererFixture render;
    battletest::FakeShell shell;
    battletest::BattleOnFlatMap world;
    BattleScene scene;
    StepRecorder recorder;
    FrameInput input;
    SceneOptions options;
};

}  // namespace scenetest
