#pragma once
#include "app/toolkit/Streamable.h"

/// A frame of the renderer's stack: four rows of four floats, points as row vectors.
/// Rows 0-2 are the frame's local x, y and z axes, row 3 its origin.
class Matrix : public Streamable {
public:
    float m[4][4];  ///< Left unset by construction; the renderer sets every frame before reading it.

    /// Makes the frame the identity.
    void setIdentity() {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                m[r][c] = r == c ? 1.0f : 0.0f;
            }
        }
    }
};
