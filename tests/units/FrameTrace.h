#pragma once
// A drawing that records how the units move, turn and scale its frame, and draws nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "QuietDrawing.h"

namespace unittest {

class FrameTrace : public QuietDrawing {
public:
    /// One change of the frame: 't' translate, 'x', 'y', 'z' a turn about that axis, 's' scale.
    struct Step {
        char kind;
        float a;
        float b;
        float c;
    };
    void translate(float x, float y, float z) override { steps.push_back({'t', x, y, z}); }
    void rotateZ(float degrees) override { steps.push_back({'z', degrees, 0.0f, 0.0f}); }
    void rotateX(float degrees) override { steps.push_back({'x', degrees, 0.0f, 0.0f}); }
    void rotateY(float degrees) override { steps.push_back({'y', degrees, 0.0f, 0.0f}); }
    void scale(float x, float y, float z) override { steps.push_back({'s', x, y, z}); }

    std::vector<Step> steps;
};

}  // namespace unittest
