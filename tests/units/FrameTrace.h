#pragma once
// A drawing that records how the units move, turn and scale its frame, and draws nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "app/toolkit/Drawing3D.h"

namespace unittest {

class FrameTrace : public Drawing3D {
public:
    /// One change of the frame: 't' translate, 'x', 'y', 'z' a turn about that axis, 's' scale.
    struct Step {
        char kind;
        float a;
        float b;
        float c;
    };
    FrameTrace() { install(this); }
    ~FrameTrace() override { install(nullptr); }
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    void pushMatrix() override {}
    void popMatrix() override {}
    void translate(float x, float y, float z) override { steps.push_back({'t', x, y, z}); }
    void rotateZ(float degrees) override { steps.push_back({'z', degrees, 0.0f, 0.0f}); }
    void rotateX(float degrees) override { steps.push_back({'x', degrees, 0.0f, 0.0f}); }
    void rotateY(float degrees) override { steps.push_back({'y', degrees, 0.0f, 0.0f}); }
    void scale(float x, float y, float z) override { steps.push_back({'s', x, y, z}); }
    void setTextureHandle(const Streamable*) override {}
    void setColour(float, float, float) override {}
    void setAlpha(float) override {}
    void drawQuad(float, float, float, float, float, float, float, float, float, float, float,
                  float) override {}
    void drawTexturedTriangle(float, float, float, float, float, float, float, float, float, float, float,
                              float, float, float, float) override {}
    void drawTexturedQuad(float, float, float, float, float, float, float, float, float, float, float, float,
                          float, float, float, float, float, float, float, float) override {}
    void drawTexturedFan(bool, int32_t, const float*, const float*) override {}
    void drawTexturedStrip(bool, int32_t, const float*, const float*) override {}
    void drawFan(bool, int32_t, const float*) override {}
    bool backFaceCulling() const override { return true; }
    void setBackFaceCulling(bool) override {}
    bool clippingToView() const override { return true; }
    void setClippingToView(bool) override {}
    bool picking() const override { return false; }
    void clearPickedPolygon() override {}
    bool pickedPolygonWasDrawn() const override { return false; }
    int32_t frustumTest(float, float, float, float, float, float) override { return 1; }
    bool projectToScreen(float&, float&, float, bool) const override { return false; }
    void toEyeSpace(float&, float&, float&) const override {}

    std::vector<Step> steps;
};

}  // namespace unittest
