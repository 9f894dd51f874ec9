// Models drawn through the renderer: reference pictures of every fixture under the harness's camera (set
// VELMORA_UPDATE_REFERENCES=1 to write them again, then look at them), the same picture on the careful and
// the batched path, and the renderer's frame and switches as the draw found them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MeshFixture.h"
#include "SlotTextures.h"
#include "engine/ReferencePicture.h"
#include "engine/Renderer3D.h"
#include "engine/RendererFixture.h"
#include "models/ModelDrawing.h"
#include "models/ModelPicture.h"
#include "models/StandInModels.h"
#include "platform/PixelPacking.h"
#include "units/Unit.h"

namespace {

constexpr int kPanelWidth = 128;
constexpr int kPanelHeight = 80;

const char* const kPictured[] = {
    "model41",         "model26",       "model34",   "fixed",        "turret",
    "turret-on-pivot", "full-no-flash", "one-pivot", "turret-pivot", "pivot-twice",
    "optional",        "unbound",       "model98",   "quads",        "gun"};

void compareWithReference(const platform::Surface& image, const std::string& name) {
    enginetest::compareWithReference(image, "models/pictures/" + name, name);
}

TEST(ModelPicture, EveryFixtureAtRestAndInActionMatchesItsReference) {
    SlotTextures textures;
    for (const char* name : kPictured) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(name);
        ASSERT_TRUE(f);
        compareWithReference(renderModelPoses(f->mesh, textures.set(), kPanelWidth, kPanelHeight), name);
    }
}

TEST(ModelPicture, StandInsOfEachRigMatchTheirReferences) {
    // Fixed, a turret without a gun about its pivot, the full rig, an open mount with its optional part,
    // the full rig about an off-centre turret pivot, and the box of quads.
    SlotTextures textures;
    for (int32_t routine : {0, 2, 10, 66, 85, 94}) {
        const ModelMesh* mesh = standInVehicleMesh(routine);
        ASSERT_NE(mesh, nullptr);
        compareWithReference(renderModelPoses(*mesh, textures.set(), kPanelWidth, kPanelHeight),
                             "standin" + std::to_string(routine));
    }
}

TEST(ModelPicture, TheCarefulPathDrawsWhatTheBatchedPathDrawsForAModelInView) {
    SlotTextures textures;
    for (const char* name : {"model41", "model98", "gun"}) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(name);
        ASSERT_TRUE(f);
        for (const ModelPose& pose : {kRestPose, kActionPose}) {
            const platform::Surface batched =
                renderModelPicture(f->mesh, pose, textures.set(), 96, 64, false);
            const platform::Surface careful = renderModelPicture(f->mesh, pose, textures.set(), 96, 64, true);
            EXPECT_EQ(batched.pixels, careful.pixels) << name;
            // Something of the model shows: the picture is not the bare background.
            EXPECT_NE(std::count(batched.pixels.begin(), batched.pixels.end(), batched.pixels[0]),
                      static_cast<long>(batched.pixels.size()))
                << name;
        }
    }
}

TEST(ModelPicture, TheActionPoseMovesOnlyWhatTheRigMoves) {
    SlotTextures textures;
    for (const char* name : {"model34", "fixed"}) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(name);
        ASSERT_TRUE(f);
        ModelPose turned = kActionPose;
        turned.leftTrackOffset = turned.rightTrackOffset = 0.0f;  // the tracks may run; nothing else moves
        EXPECT_EQ(renderModelPicture(f->mesh, kRestPose, textures.set(), 96, 64).pixels,
                  renderModelPicture(f->mesh, turned, textures.set(), 96, 64).pixels)
            << name;
    }
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    EXPECT_NE(renderModelPicture(f->mesh, kRestPose, textures.set(), 96, 64).pixels,
              renderModelPicture(f->mesh, kActionPose, textures.set(), 96, 64).pixels);
}

TEST(ModelPicture, TheRendererIsLeftAtTheFrameAndSwitchesItHadAtTheCall) {
    SlotTextures textures;
    for (const char* name : kPictured) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(name);
        ASSERT_TRUE(f);
        for (bool culling : {false, true}) {
            RendererFixture fixture;
            Renderer3D& r = *fixture.renderer;
            r.beginFrame();
            r.lookAt(0.3f, 0.4f, 0.2f, 0, 0, 0.03f, 0, 0, 1);
            r.pushMatrix();
            r.translate(0.01f, 0.02f, 0.0f);
            r.rotateZ(20.0f);
            const Matrix* frame = r.currentFrame;
            const Matrix before = *frame;
            r.cullBackFaces = culling;
            ModelDrawState state;
            state.partTextures = &textures.set();
            PoseFirer<Renderer3D> firer(r, kActionPose);
            drawModelMesh(r, f->mesh, state, true, true, firer);
            EXPECT_EQ(r.currentFrame, frame) << name;
            EXPECT_EQ(std::memcmp(r.currentFrame, &before, sizeof(Matrix)), 0) << name;
            EXPECT_EQ(r.cullBackFaces, std::string(name) == "quads" ? culling : true) << name;
            r.endFrame();
        }
    }
}

/// Model 41 seen from its right at a hundred times its size, level with its barrel, picked at the point of
/// the resting barrel 0.017 short of its muzzle: whether the barrel is found there, and where.
struct BarrelPick {
    bool found = false;
    float y = 0.0f;
};

BarrelPick pickBarrel(const MeshFixture& model, const SlotTextures& textures, float recoil) {
    using F = RendererFixture;
    constexpr float kSize = 100.0f;
    RendererFixture fixture;
    Renderer3D& r = *fixture.renderer;
    ModelPose pose = kActionPose;
    pose.turretTraverse = pose.turretLean = pose.gunElevation = 0.0f;
    pose.recoil = recoil;
    const float eyeZ = kSize * model.mesh.gunPivot.z;
    auto scene = [&] {
        r.lookAt(8.0f, 5.5f, eyeZ, 0.0f, 5.5f, eyeZ, 0, 0, 1);
        r.scale(kSize, kSize, kSize);
        ModelDrawState state;
        state.partTextures = &textures.set();
        PoseFirer<Renderer3D> firer(r, pose);
        r.pickedPolygonDrawn = false;
        drawModelMesh(r, model.mesh, state, false, false, firer);
        if (r.pickState == Renderer3D::kPickNumbering) {
            r.markPickObject();
        }
    };
    r.pushMatrix();
    r.lookAt(8.0f, 5.5f, eyeZ, 0.0f, 5.5f, eyeZ, 0, 0, 1);
    r.scale(kSize, kSize, kSize);
    float x = model.mesh.muzzleX, y = model.mesh.muzzleY - 0.0017f, z = model.mesh.muzzleZ;
    EXPECT_TRUE(r.projectToScreen(x, y, z, false));
    r.popMatrix();
    r.pushMatrix();
    r.beginPick(static_cast<int32_t>(x), static_cast<int32_t>(y), F::kWidth, F::kHeight, F::kFov, F::kNear,
                F::kFar);
    scene();
    r.endPick();
    scene();
    BarrelPick pick;
    pick.found = r.pickedPolygonDrawn;
    float px = 0, py = 0, pz = 0;
    if (r.pickedPoint(px, py, pz)) {
        pick.y = py;
    }
    r.leavePickMode();
    r.popMatrix();
    return pick;
}

TEST(ModelPicture, APickFindsTheBarrelWhereTheRecoilMovedItAndNoFlash) {
    SlotTextures textures;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    const BarrelPick home = pickBarrel(*f, textures, 0.0f);
    EXPECT_TRUE(home.found);
    EXPECT_NEAR(home.y, 100.0f * (f->mesh.muzzleY - 0.0017f), 0.2f);
    // Run back 1.2 units, the barrel no longer reaches the point, and no flash stands in front of it.
    EXPECT_FALSE(pickBarrel(*f, textures, 1.0f).found);
}

/// A unit as the models see it: the root class with its pure operations filled in.
class FiringUnit : public Unit {
public:
    void takeHit(float, float, Projectile*) override {}
    void contactLabel(PString&, int32_t) override {}
    void draw(bool, float) override {}
};

TEST(ModelPicture, AVehicleModelFiresTheVehicleAndAGunModelTheGunTeam) {
    std::unique_ptr<MeshFixture> vehicle = loadMeshFixture("model41");
    std::unique_ptr<MeshFixture> gun = loadMeshFixture("gun");
    ASSERT_TRUE(vehicle && gun);
    FiringUnit tank, team;
    ModelDrawState state;
    state.unit = &tank;
    state.gunTeam = &team;
    EXPECT_EQ(modelFirer(vehicle->mesh, state).unit, &tank);
    EXPECT_EQ(modelFirer(gun->mesh, state).unit, &team);
}

TEST(ModelPicture, TheGamesDrawGoesToTheCurrentRendererAndIsNothingWithoutOne) {
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    ModelDrawState state;
    drawModel(f->mesh, state, false, false);  // no renderer: nothing drawn, nothing reported
    EXPECT_EQ(state.footprintMinX, kNoFootprint);
    SlotTextures textures;
    RendererFixture fixture;
    Renderer3D& r = *fixture.renderer;
    r.beginFrame();
    r.lookAt(0.25f, 0.35f, 0.2f, 0, 0, 0.03f, 0, 0, 1);
    state.partTextures = &textures.set();
    fixture.trace.clear();
    drawModel(f->mesh, state, false, false);
    EXPECT_EQ(state.footprintMinX, f->mesh.footprint.minX);
    EXPECT_FALSE(fixture.trace.empty());
    r.endFrame();
}

}  // namespace
