/*
 * Transform calls multiply the top matrix of a stack, and colour, alpha and texture calls set
 * values that last until they are next changed. The draw calls shown all end in note(), which
 * carries the corners through the top matrix and stores them with the settings of that moment.
 * Popping a frame restores the matrix alone, so a colour or opacity set inside it stays in force
 * afterwards. Tests then read the polygons, the switch logs and the pop count directly.
 */
#pragma once
// A drawing that keeps the frame stack as the renderer does and notes every polygon with its corners in map
// coordinates, the colour, opacity and texture in force, and how long the frame's own axes are: what an
// effect drew and where, without a raster.
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "units/QuietDrawing.h"

namespace battletest {

class WorldDrawing : public unittest::QuietDrawing {
public:
    using Point = std::array<float, 3>;
    // A copy of the state at the moment of drawing, so later colour or frame changes don't alter
    // it. The texture is only pointed to, not owned.
    struct Polygon {
        std::string kind;  ///< "fan", "strip", "quad", "textured quad", "textured triangle", "textured strip"
        std::vector<Point> corners;  ///< in map coordinates
        std::vector<float> uvs;
        std::array<float, 3> colour{};
        float alpha = 1.0f;
        const Streamable* texture = nullptr;
        bool culling = true;
        bool clip = true;
        std::array<float, 3> axisLengths{};  ///< of the frame's own x, y and z axes, in metres
        Point origin{};                      ///< of the frame, in map coordinates
    };

    // The stack starts with one identity matrix and never becomes empty, which apply() and note()
    // rely on when they take its back.
    WorldDrawing() { stack.push_back(identity()); }

    // The new frame starts as a copy of the current one, so later transforms build on it and a pop
    // undoes them.
    void pushMatrix() override { stack.push_back(stack.back()); }
    // A pop with only the first matrix left changes no frame but is still counted, so pops can
    // exceed the number of pushes.
    void popMatrix() override {
        if (stack.size() > 1) {
            stack.pop_back();
        }
        ++pops;
    }
    // The offset sits in the fourth column and is measured along the frame's current axes: after
    // scale(2, 2, 2), translate(1, 0, 0) moves the origin 2 along x.
    void translate(float x, float y, float z) override {
        Matrix m = identity();
        m[0][3] = x, m[1][3] = y, m[2][3] = z;
        apply(m);
    }
    // The axis pairs run in cyclic order, x to y, y to z and z to x, so that a positive angle
    // turns the same way round each axis.
    void rotateZ(float degrees) override { rotate(degrees, 0, 1); }
    void rotateX(float degrees) override { rotate(degrees, 1, 2); }
    void rotateY(float degrees) override { rotate(degrees, 2, 0); }
    void scale(float x, float y, float z) override {
        Matrix m = identity();
        m[0][0] = x, m[1][1] = y, m[2][2] = z;
        apply(m);
    }
    void setTextureHandle(const Streamable* t) override { texture = t; }
    void setColour(float r, float g, float b) override { colour = {r, g, b}; }
    // Polygons get the clamped value and the log gets the raw one: setting 1.4 draws at 1.0 but
    // records 1.4.
    void setAlpha(float a) override { alpha = std::fmin(std::fmax(a, 0.0f), 1.0f), alphas.push_back(a); }
    void drawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                  float y3, float z3) override {
        // Single quads and triangles have no clip argument, so they are noted as clipped.
        note("quad", {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3}, {}, true);
    }
    void drawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1, float u1,
                              float v1, float x2, float y2, float z2, float u2, float v2) override {
        note("textured triangle", {x0, y0, z0, x1, y1, z1, x2, y2, z2}, {u0, v0, u1, v1, u2, v2}, true);
    }
    void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1, float u1,
                          float v1, float x2, float y2, float z2, float u2, float v2, float x3, float y3, float z3,
                          float u3, float v3) override {
        note("textured quad", {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3}, {u0, v0, u1, v1, u2, v2, u3, v3},
             true);
    }
    // Here n counts triangles, and a strip or fan of n triangles has n + 2 corners: n = 2 reads 4
    // corners, which is 12 floats from p and 8 from uv. The caller's arrays must be at least that
    // long.
    void drawTexturedStrip(bool clip, int32_t n, const float* p, const float* uv) override {
        note("textured strip", {p, p + 3 * (n + 2)}, {uv, uv + 2 * (n + 2)}, clip);
    }
    void drawTexturedFan(bool clip, int32_t n, const float* p, const float* uv) override {
        note("textured fan", {p, p + 3 * (n + 2)}, {uv, uv + 2 * (n + 2)}, clip);
    }
    void drawFan(bool clip, int32_t n, const float* p) override { note("fan", {p, p + 3 * (n + 2)}, {}, clip); }
    void drawStrip(bool clip, int32_t n, const float* p) override { note("strip", {p, p + 3 * (n + 2)}, {}, clip); }
    bool clippingToView() const override { return clipping; }
    void setClippingToView(bool on) override { clipping = on, clipSwitches.push_back(on); }
    // The box is ignored, so a test picks the answer by setting view.
    int32_t frustumTest(float, float, float, float, float, float) override { return view; }

    /// The frame depth above the first.
    size_t depth() const { return stack.size() - 1; }
    /// The polygons of one kind.
    std::vector<const Polygon*> of(const std::string& kind) const {
        // The pointers lead into polygons, so drawing again or calling clear() can leave them
        // dangling.
        std::vector<const Polygon*> out;
        for (const Polygon& p : polygons) {
            if (p.kind == kind) {
                out.push_back(&p);
            }
        }
        return out;
    }
    // Only the three logs are emptied. The frame stack, the pop count and the colour, opacity,
    // texture and clipping in force carry on.
    void clear() {
        polygons.clear();
        alphas.clear();
        clipSwitches.clear();
    }

    std::vector<Polygon> polygons;
    std::vector<float> alphas;       ///< every opacity set, unclamped
    std::vector<bool> clipSwitches;  ///< every clipping switch
    int32_t view = 1;                ///< what every view-volume test answers
    int32_t pops = 0;
    bool clipping = true;

private:
    using Matrix = std::array<std::array<double, 4>, 4>;
    static Matrix identity() {
        Matrix m{};
        for (size_t i = 0; i < 4; ++i) {
            m[i][i] = 1.0;
        }
        return m;
    }
    void apply(const Matrix& m) {
        const Matrix a = stack.back();
        Matrix r{};
        for (size_t i = 0; i < 4; ++i) {
            for (size_t j = 0; j < 4; ++j) {
                for (size_t k = 0; k < 4; ++k) {
                    // The new matrix multiplies from the right, so the latest transform acts on a
                    // point first and the outer frames follow.
                    r[i][j] += a[i][k] * m[k][j];
                }
            }
        }
        stack.back() = r;
    }
    /// Counter-clockwise by the degrees from axis a toward axis b.
    void rotate(float degrees, size_t a, size_t b) {
        // With a = 0, b = 1 and 90 degrees, the sine lands in m[1][0], so the point (1, 0, 0) goes
        // to (0, 1, 0).
        const double r = degrees * std::numbers::pi / 180.0;
        Matrix m = identity();
        m[a][a] = std::cos(r), m[a][b] = -std::sin(r);
        m[b][a] = std::sin(r), m[b][b] = std::cos(r);
        apply(m);
    }
    void note(const char* kind, const std::vector<float>& points, std::vector<float> uvs, bool clip) {
        Polygon p;
        p.kind = kind;
        const Matrix& m = stack.back();
        // Writing the bound as i + 2 keeps the unsigned size from wrapping when there are no
        // points, and skips an incomplete last triple.
        for (size_t i = 0; i + 2 < points.size(); i += 3) {
            Point w{};
            for (size_t r = 0; r < 3; ++r) {
                w[r] = static_cast<float>(m[r][0] * points[i] + m[r][1] * points[i + 1] + m[r][2] * points[i + 2] + m[r][3]);
            }
            p.corners.push_back(w);
        }
        for (size_t c = 0; c < 3; ++c) {
            // Column c is where the frame's unit axis c ends up, without the translation, so its
            // length is the scale along that axis: scale(3, 3, 1) gives 3, 3 and 1, and rotation
            // leaves these unchanged.
            p.axisLengths[c] = static_cast<float>(std::sqrt(m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c]));
        }
        // The fourth column is where the frame's own (0, 0, 0) lands.
        p.origin = {static_cast<float>(m[0][3]), static_cast<float>(m[1][3]), static_cast<float>(m[2][3])};
        p.uvs = std::move(uvs);
        p.colour = colour;
        p.alpha = alpha;
        p.texture = texture;
        p.culling = cull;
        p.clip = clip;
        polygons.push_back(std::move(p));
    }

    std::vector<Matrix> stack;
    std::array<float, 3> colour{};
    float alpha = 1.0f;
    const Streamable* texture = nullptr;
};

}  // namespace battletest
