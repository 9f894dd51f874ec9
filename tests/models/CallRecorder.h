#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Streamable;

// A drawing target that notes every call a model makes instead of drawing: the same calls, in the same
// order and with the same values, as the renderer would receive.

/// One call: its name, its numbers (arrays copied), the texture bound when it drew and the transforms in
/// force (each the name of a frame call since the frame of the call to the model).
struct RecordedCall {
    std::string name;
    std::vector<float> values;
    bool clip = false;
    int32_t triangles = 0;
    std::vector<float> points;
    std::vector<float> pairs;
    const Streamable* texture = nullptr;
    std::vector<std::string> transforms;
    float footprintMinX = 0.0f;  ///< the watched footprint when the call came
};

class CallRecorder {
public:
    std::vector<RecordedCall> calls;
    bool cullBackFaces = true;
    bool picking_ = false;
    int32_t depth = 0;
    /// The footprint noted with each call, when set.
    const float* watchedFootprint = nullptr;

    bool picking() const { return picking_; }

    void setTextureHandle(const Streamable* texture) {
        note("bind", {}).texture = texture;
        if (texture != nullptr && !picking_) {
            bound = texture;  // as the renderer: a null texture leaves the one bound before
        }
    }
    void setColour(float r, float g, float b) {
        note("colour", {r, g, b});
        bound = nullptr;
    }
    void drawTexturedFan(bool clip, int32_t n, const float* points, const float* pairs) {
        primitive("fan", clip, n, points, pairs, static_cast<size_t>(n) + 2);
    }
    void drawTexturedStrip(bool clip, int32_t n, const float* points, const float* pairs) {
        primitive("strip", clip, n, points, pairs, static_cast<size_t>(n) + 2);
    }
    void drawTexturedTriangleFromArrays(const float* points, const float* pairs) {
        primitive("table-triangle", false, 1, points, pairs, 3);
    }
    void drawFan(bool clip, int32_t n, const float* points) {
        primitive("flat-fan", clip, n, points, nullptr, static_cast<size_t>(n) + 2);
    }
    void drawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                              float u1, float v1, float x2, float y2, float z2, float u2, float v2) {
        note("triangle", {x0, y0, z0, u0, v0, x1, y1, z1, u1, v1, x2, y2, z2, u2, v2});
    }
    void drawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                      float z2) {
        note("flat-triangle", {x0, y0, z0, x1, y1, z1, x2, y2, z2});
    }
    void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                          float u1, float v1, float x2, float y2, float z2, float u2, float v2, float x3,
                          float y3, float z3, float u3, float v3) {
        note("quad", {x0, y0, z0, u0, v0, x1, y1, z1, u1, v1, x2, y2, z2, u2, v2, x3, y3, z3, u3, v3});
    }
    void pushMatrix() {
        note("push", {});
        ++depth;
        stack.push_back(transforms);
    }
    void popMatrix() {
        note("pop", {});
        --depth;
        if (!stack.empty()) {
            transforms = stack.back();
            stack.pop_back();
        }
    }
    void translate(float x, float y, float z) { frame("translate", {x, y, z}); }
    void translateXY(float x, float y) { frame("translateXY", {x, y}); }
    void translateYZ(float y, float z) { frame("translateYZ", {y, z}); }
    void translateY(float y) { frame("translateY", {y}); }
    void rotateX(float degrees) { frame("rotateX", {degrees}); }
    void rotateY(float degrees) { frame("rotateY", {degrees}); }
    void rotateZ(float degrees) { frame("rotateZ", {degrees}); }
    void scale(float x, float y, float z) { frame("scale", {x, y, z}); }

    /// The names of the calls in order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const RecordedCall& c : calls) {
            out.push_back(c.name);
        }
        return out;
    }

    RecordedCall& note(const std::string& name, std::vector<float> values) {
        RecordedCall call;
        call.name = name;
        call.values = std::move(values);
        call.texture = bound;
        call.transforms = transforms;
        call.footprintMinX = watchedFootprint != nullptr ? *watchedFootprint : 0.0f;
        calls.push_back(std::move(call));
        return calls.back();
    }

private:
    const Streamable* bound = nullptr;
    std::vector<std::string> transforms;
    std::vector<std::vector<std::string>> stack;

    void frame(const std::string& name, std::vector<float> values) {
        note(name, values);
        transforms.push_back(name);
    }
    void primitive(const char* name, bool clip, int32_t n, const float* points, const float* pairs,
                   size_t count) {
        RecordedCall& c = note(name, {});
        c.clip = clip;
        c.triangles = n;
        c.points.assign(points, points + 3 * count);
        if (pairs != nullptr) {
            c.pairs.assign(pairs, pairs + 2 * count);
        }
    }
};

/// A firer that notes the flash and the recoil among the target's calls.
struct RecordingFirer {
    CallRecorder& recorder;
    void muzzleFlash(float scale, float x, float y, float z) const {
        recorder.note("flash", {scale, x, y, z});
    }
    void recoil(float length) const { recorder.note("recoil", {length}); }
};
