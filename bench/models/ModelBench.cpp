// What walking a model's steps costs over issuing its calls straight: every fixture drawn through
// drawModelMesh against the same calls recorded once into a flat list and replayed, on one small target
// (64 x 48) where the renderer's own work per call is least, so that the walk's share shows. Then model 41
// alone, clip flag clear, as a vehicle wholly in view submits it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/Goals.h"
#include "engine/Renderer3D.h"
#include "models/ModelDrawing.h"
#include "models/ModelPicture.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "tests/models/MeshFixture.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// With an odd number of rounds the median is one measured round: of 15 sorted times it is the one
// at index 7, with seven on either side.
constexpr int kRounds = 15;
// Draws of each fixture in a round, so the two loops over all 14 fixtures make 5600 draws a round,
// while the loops over model 41 alone make 400.
constexpr int kDrawsPerRound = 400;

// Each name is read as that name plus ".txt". model41 has to stay first, because main takes the
// front fixture as the one to time alone.
const char* const kFixtures[] = {
    "model41",   "model26",      "model34",     "fixed",    "turret",  "turret-on-pivot", "full-no-flash",
    "one-pivot", "turret-pivot", "pivot-twice", "optional", "unbound", "model98",         "quads"};

/// One renderer call as a replay entry: its kind, its flag and count, its arrays and its numbers.
struct ReplayCall {
    enum Op : uint8_t {
        kBind,
        kColour,
        kFan,
        kStrip,
        kTableTriangle,
        kTriangle,
        kQuad,
        kFlatFan,
        kFlatTriangle,
        kPush,
        kPop,
        kTranslate,
        kRotateX,
        kRotateY,
        kRotateZ,
    } op;
    bool clip = false;
    int32_t triangles = 0;
    // Borrowed, not owned: the arrays behind both pointers have to stay alive and unchanged for as
    // long as the entry may be replayed.
    const float* points = nullptr;
    const float* pairs = nullptr;
    const Streamable* texture = nullptr;
    // Sized for the largest call, the textured quad with its 20 numbers. Shorter calls fill from
    // the front and leave the rest zero.
    float values[20] = {};
};

/// A target that keeps the calls it is given as replay entries (the shifted strip pairs copied).
class ReplayRecorder {
public:
    // A plain member, so a change made to it during recording leaves no entry in the list. Whoever
    // replays the list has to set the renderer's flag itself.
    bool cullBackFaces = true;
    std::vector<ReplayCall> calls;
    // Owns the strip pairs that entries point into, so the recorder must outlive every replay of
    // its calls.
    std::vector<std::unique_ptr<std::vector<float>>> copies;

    bool picking() const { return false; }
    void setTextureHandle(const Streamable* t) { add(ReplayCall::kBind).texture = t; }
    void setColour(float r, float g, float b) { values(ReplayCall::kColour, {r, g, b}); }
    void drawTexturedFan(bool clip, int32_t n, const float* p, const float* t) {
        arrays(ReplayCall::kFan, clip, n, p, t);
    }
    void drawTexturedStrip(bool clip, int32_t n, const float* p, const float* t) {
        // A strip of n triangles has n + 2 vertices with two floats each: 4 triangles give 6
        // vertices and 12 floats. Copying them keeps the entry right even if the caller reuses its
        // buffer for the next strip.
        copies.push_back(std::make_unique<std::vector<float>>(t, t + 2 * (n + 2)));
        // The pointer is to the copied vector's own heap storage, which stays put when the list of
        // copies grows and reallocates.
        arrays(ReplayCall::kStrip, clip, n, p, copies.back()->data());
    }
    void drawTexturedTriangleFromArrays(const float* p, const float* t) {
        arrays(ReplayCall::kTableTriangle, false, 1, p, t);
    }
    void drawFan(bool clip, int32_t n, const float* p) { arrays(ReplayCall::kFlatFan, clip, n, p, nullptr); }
    void drawTexturedTriangle(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7,
                              float a8, float a9, float a10, float a11, float a12, float a13, float a14) {
        values(ReplayCall::kTriangle, {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14});
    }
    void drawTriangle(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7,
                      float a8) {
        values(ReplayCall::kFlatTriangle, {a0, a1, a2, a3, a4, a5, a6, a7, a8});
    }
    void drawTexturedQuad(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7,
                          float a8, float a9, float a10, float a11, float a12, float a13, float a14,
                          float a15, float a16, float a17, float a18, float a19) {
        values(ReplayCall::kQuad,
               {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19});
    }
    void pushMatrix() { add(ReplayCall::kPush); }
    void popMatrix() { add(ReplayCall::kPop); }
    void translate(float x, float y, float z) { values(ReplayCall::kTranslate, {x, y, z}); }
    // The shorter translations are stored as a full one with zeros in the unused axes, so the
    // replay needs a single kind of entry and issues the three-axis call for all of them.
    void translateXY(float x, float y) { translate(x, y, 0.0f); }
    void translateYZ(float y, float z) { translate(0.0f, y, z); }
    void translateY(float y) { translate(0.0f, y, 0.0f); }
    void rotateX(float a) { values(ReplayCall::kRotateX, {a}); }
    void rotateY(float a) { values(ReplayCall::kRotateY, {a}); }
    void rotateZ(float a) { values(ReplayCall::kRotateZ, {a}); }

private:
    // The reference points into the list and holds only until the next entry is added, so callers
    // fill the entry at once. Fields they leave alone keep their defaults: clip off, no triangles,
    // null pointers, zero values.
    ReplayCall& add(ReplayCall::Op op) {
        calls.push_back({op});
        return calls.back();
    }
    // The copy checks no length, so a call with more than 20 numbers needs a larger values array
    // first.
    void values(ReplayCall::Op op, std::initializer_list<float> v) {
        std::copy(v.begin(), v.end(), add(op).values);
    }
    void arrays(ReplayCall::Op op, bool clip, int32_t n, const float* p, const float* t) {
        ReplayCall& c = add(op);
        c.clip = clip, c.triangles = n, c.points = p, c.pairs = t;
    }
};

// Issues the entries strictly in recorded order, since binds, colours and matrix calls act on the
// draws after them. Each case reads just the fields its recording method filled. A new kind of
// call needs an Op, a recording method and a case here.
void replay(Renderer3D& r, const std::vector<ReplayCall>& calls) {
    for (const ReplayCall& c : calls) {
        const float* v = c.values;
        switch (c.op) {
            case ReplayCall::kBind:
                r.setTextureHandle(c.texture);
                break;
            case ReplayCall::kColour:
                r.setColour(v[0], v[1], v[2]);
                break;
            case ReplayCall::kFan:
                r.drawTexturedFan(c.clip, c.triangles, c.points, c.pairs);
                break;
            case ReplayCall::kStrip:
                r.drawTexturedStrip(c.clip, c.triangles, c.points, c.pairs);
                break;
            case ReplayCall::kTableTriangle:
                r.drawTexturedTriangleFromArrays(c.points, c.pairs);
                break;
            case ReplayCall::kTriangle:
                r.drawTexturedTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                                       v[11], v[12], v[13], v[14]);
                break;
            case ReplayCall::kQuad:
                r.drawTexturedQuad(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                   v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19]);
                break;
            case ReplayCall::kFlatFan:
                r.drawFan(c.clip, c.triangles, c.points);
                break;
            case ReplayCall::kFlatTriangle:
                r.drawTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
                break;
            case ReplayCall::kPush:
                r.pushMatrix();
                break;
            case ReplayCall::kPop:
                r.popMatrix();
                break;
            case ReplayCall::kTranslate:
                r.translate(v[0], v[1], v[2]);
                break;
            case ReplayCall::kRotateX:
                r.rotateX(v[0]);
                break;
            case ReplayCall::kRotateY:
                r.rotateY(v[0]);
                break;
            case ReplayCall::kRotateZ:
                r.rotateZ(v[0]);
                break;
        }
    }
}

/// The flash and recoil of a vehicle that has not fired: nothing to draw, as the replay has nothing.
struct Quiet {
    void muzzleFlash(float, float, float, float) const {}
    void recoil(float) const {}
};

// Members are destroyed in reverse order, so the renderer goes before the device it was built on,
// and the device before the surfaces it was given. Keep the declarations in this order.
struct Scene {
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    std::unique_ptr<Renderer3D> renderer;
    Scene() {
        device.setTargets(&colour, &depth);
        renderer = std::make_unique<Renderer3D>(device);
        renderer->init();
    }
};

// The recording and the timed loops all start from this same pose. If they differed, the recorded
// angles and offsets would no longer be the ones the walk works out, and the two times would not
// compare like with like.
ModelDrawState movingState() {
    ModelDrawState state;
    state.turretTraverse = 40.0f, state.turretLean = 3.0f, state.gunElevation = 5.0f;
    state.leftTrackOffset = 0.37f, state.rightTrackOffset = -0.21f;
    return state;
}

// Takes the callable as a template parameter, so no type-erased wrapper adds to the time. The
// steady clock cannot jump back when the system time is adjusted.
template <class Body>
double secondsOf(Body body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy because sorting reorders it. The list must not be empty; with an even count
// the upper of the two middle values is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    std::vector<std::unique_ptr<MeshFixture>> fixtures;
    for (const char* name : kFixtures) {
        std::string error;
        const std::string text = readModelTestFile(std::string(name) + ".txt");
        fixtures.push_back(compileMeshFixture(text, error));
        // A fixture that does not compile ends the run before anything is timed. Both goals are
        // still handed over, without a value, and the exit code is 1.
        if (!fixtures.back()) {
            std::fprintf(stderr, "fixture %s: %s\n", name, error.c_str());
            bench::printGoals({{"goal: mesh_interpreter_overhead = %.2f %, target <= 3", std::nullopt},
                               {"goal: model41_submit = %.2f us, target <= 10", std::nullopt}});
            return 1;
        }
    }
    Scene scene;
    Renderer3D& r = *scene.renderer;
    // Each fixture's calls, recorded once.
    std::vector<std::unique_ptr<ReplayRecorder>> recorders;
    // Recorders are added in fixture order, so index i means the same model in both lists. Their
    // entries may point into the fixtures' meshes, so the fixtures have to stay alive through the
    // last replay.
    for (const auto& f : fixtures) {
        recorders.push_back(std::make_unique<ReplayRecorder>());
        ModelDrawState state = movingState();
        Quiet quiet;
        // The two flags must match those of the timed walk below, or the list would hold the calls
        // of a different draw.
        drawModelMesh(*recorders.back(), f->mesh, state, false, true, quiet);
    }
    // Camera, frame start and frame end are paid for every draw here and in the replay loop alike,
    // so they cancel out in the difference, though they still count in the total it is divided by.
    auto interpreted = [&] {
        for (int k = 0; k < kDrawsPerRound; ++k) {
            for (const auto& f : fixtures) {
                aimModelCamera(r, f->mesh, kWidth, kHeight);
                r.beginFrame();
                ModelDrawState state = movingState();
                Quiet quiet;
                drawModelMesh(r, f->mesh, state, false, true, quiet);
                r.endFrame();
            }
        }
    };
    auto replayed = [&] {
        for (int k = 0; k < kDrawsPerRound; ++k) {
            for (size_t i = 0; i < fixtures.size(); ++i) {
                aimModelCamera(r, fixtures[i]->mesh, kWidth, kHeight);
                r.beginFrame();
                // The recorded list says nothing about culling, so the flag is cleared by hand
                // around the replay and set again afterwards, as the same renderer serves the
                // other loops.
                r.cullBackFaces = false;
                replay(r, recorders[i]->calls);
                r.cullBackFaces = true;
                r.endFrame();
            }
        }
    };
    const MeshFixture& model41 = *fixtures.front();
    // Model 41 filling the target, and at a fifth of the size, a few pixels across: what the submission
    // costs with little to fill.
    auto submit41 = [&](float size) {
        aimModelCamera(r, model41.mesh, kWidth, kHeight);
        r.scale(size, size, size);
        r.beginFrame();
        for (int k = 0; k < kDrawsPerRound; ++k) {
            ModelDrawState state = movingState();
            Quiet quiet;
            drawModelMesh(r, model41.mesh, state, false, false, quiet);
        }
        r.endFrame();
    };
    auto submitFull41 = [&] { submit41(1.0f); };
    auto submitSmall41 = [&] { submit41(0.2f); };
    interpreted(), replayed(), submitFull41(), submitSmall41();  // warm up
    std::vector<double> walk, flat, one, small;
    // The four loops take turns within each round, so a slow spell of the machine touches all of
    // them rather than skewing one.
    for (int round = 0; round < kRounds; ++round) {
        walk.push_back(secondsOf(interpreted));
        flat.push_back(secondsOf(replayed));
        one.push_back(secondsOf(submitFull41));
        small.push_back(secondsOf(submitSmall41));
    }
    // Divisor for the two loops over all fixtures: a round of 0.056 s over 5600 draws is 10 us a
    // model. The model 41 times are divided by 400 instead.
    const double draws = static_cast<double>(kDrawsPerRound) * static_cast<double>(fixtures.size());
    std::printf("interpreted: %.2f us a model, replayed: %.2f us a model (median of %d rounds of %d draws)\n",
                median(walk) / draws * 1e6, median(flat) / draws * 1e6, kRounds,
                kDrawsPerRound * static_cast<int>(fixtures.size()));
    std::printf("model 41 alone: %.2f us a draw filling the target, %.2f us at a fifth of the size\n",
                median(one) / kDrawsPerRound * 1e6, median(small) / kDrawsPerRound * 1e6);
    // Overhead is relative to the replay: medians of 10.2 ms walked and 10.0 ms replayed give 2
    // percent. Noise can make it negative when the two are close.
    bench::printGoals({{"goal: mesh_interpreter_overhead = %.2f %, target <= 3",
                        100.0 * (median(walk) - median(flat)) / median(flat)},
                       {"goal: model41_submit = %.2f us, target <= 10", median(one) / kDrawsPerRound * 1e6}});
    return 0;
}
