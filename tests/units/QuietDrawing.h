/*
 * Gives code under test a drawing to call with no graphics device behind it: matrix, colour and
 * polygon calls do nothing, and queries return a fixed value or a public field. Construction
 * installs the object and destruction installs null, so a test makes one before it runs the code
 * that draws. A derived drawing overrides the calls it wants to record and inherits the silent
 * ones.
 */
#pragma once
// A drawing that draws nothing and answers every question plainly, installed for its lifetime: the base of
// the test drawings that record only what their tests look at.
#include <cstdint>

#include "app/toolkit/Drawing3D.h"

namespace unittest {

class QuietDrawing : public Drawing3D {
public:
    QuietDrawing() { install(this); }
    // Null is installed, not the drawing that was there before, so when two overlap, ending the
    // inner one leaves none installed.
    ~QuietDrawing() override { install(nullptr); }
    // A copy would not run the installing constructor, yet its destructor would still uninstall
    // the original.
    QuietDrawing(const QuietDrawing&) = delete;
    QuietDrawing& operator=(const QuietDrawing&) = delete;

    void pushMatrix() override {}
    void popMatrix() override {}
    void translate(float, float, float) override {}
    void rotateZ(float) override {}
    void rotateX(float) override {}
    void rotateY(float) override {}
    void scale(float, float, float) override {}
    void setTextureHandle(const Streamable*) override {}
    void setColour(float, float, float) override {}
    void setAlpha(float) override {}
    void drawQuad(float, float, float, float, float, float, float, float, float, float, float, float) override {}
    void drawTexturedTriangle(float, float, float, float, float, float, float, float, float, float, float, float,
                              float, float, float) override {}
    void drawTexturedQuad(float, float, float, float, float, float, float, float, float, float, float, float,
                          float, float, float, float, float, float, float, float) override {}
    void drawTexturedFan(bool, int32_t, const float*, const float*) override {}
    void drawTexturedStrip(bool, int32_t, const float*, const float*) override {}
    void drawFan(bool, int32_t, const float*) override {}
    bool backFaceCulling() const override { return cull; }
    void setBackFaceCulling(bool on) override { cull = on; }
    bool clippingToView() const override { return true; }
    // The new setting is dropped and clippingToView goes on answering true, so a test of that
    // setting has to override both.
    void setClippingToView(bool) override {}
    bool picking() const override { return false; }
    void clearPickedPolygon() override {}
    bool pickedPolygonWasDrawn() const override { return false; }
    int32_t frustumTest(float, float, float, float, float, float) override { return 1; }
    // The coordinates stay as the caller passed them, even when onScreen is true.
    bool projectToScreen(float&, float&, float, bool) const override { return onScreen; }
    void toEyeSpace(float&, float&, float&) const override {}

    bool cull = true;       ///< back-face culling, as last set
    bool onScreen = false;  ///< what every projection to the screen answers
};

}  // namespace unittest
