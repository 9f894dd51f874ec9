#pragma once
// The terrain passes' test bench: small built maps with every shade and terrain slot holding a handle that
// knows its number, and a drawing that notes each polygon with the texture, the clipping and the lift it
// was drawn under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/Battlefield.h"
#include "scene/TerrainPass.h"
#include "scene/TerrainSlots.h"
#include "units/QuietDrawing.h"

namespace terraintest {

struct Polygon {
    std::string shape;  ///< "fan" or "quad"
    bool clip = false;  ///< the fan's clip flag, or the switch under a quad
    const Streamable* texture = nullptr;
    std::vector<float> points;  ///< x, y, z per point
    std::vector<float> uvs;
    float lift = 0.0f;  ///< the height the matrix was raised by
};

class PolygonRecorder : public unittest::QuietDrawing {
public:
    void setTextureHandle(const Streamable* texture) override { bound = texture; }
    void translate(float x, float y, float z) override {
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        lift += z;
    }
    void pushMatrix() override { pushed.push_back(lift); }
    void popMatrix() override {
        ASSERT_FALSE(pushed.empty());
        lift = pushed.back();
        pushed.pop_back();
    }
    void setClippingToView(bool on) override { clipping = on; }
    bool clippingToView() const override { return clipping; }
    bool picking() const override { return pick; }
    void drawTexturedFan(bool clip, int32_t triangles, const float* points, const float* uvs) override {
        const auto n = static_cast<size_t>(triangles) + 2;
        polygons.push_back({"fan", clip, bound, {points, points + 3 * n}, {uvs, uvs + 2 * n}, lift});
    }
    void drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                          float u1, float v1, float x2, float y2, float z2, float u2, float v2, float x3,
                          float y3, float z3, float u3, float v3) override {
        polygons.push_back({"quad",
                            clipping,
                            bound,
                            {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3},
                            {u0, v0, u1, v1, u2, v2, u3, v3},
                            lift});
    }
    std::vector<std::string> shapes() const {
        std::vector<std::string> out;
        for (const Polygon& p : polygons) {
            out.push_back(p.shape);
        }
        return out;
    }

    std::vector<Polygon> polygons;
    const Streamable* bound = nullptr;
    float lift = 0.0f;
    std::vector<float> pushed;
    bool clipping = true;
    bool pick = false;
};

/// A texture handle that is only its number: a shade, or a terrain picture.
class ShadeHandle : public Streamable {
public:
    explicit ShadeHandle(int32_t shade) : number(shade) {}
    int32_t number;
};

/// A map of the given size in tiles whose heights come from a function of the tile, with its corner, coarse
/// and flat grids built and every block wholly in view.
class ShadedMap {
public:
    template <class Height>
    ShadedMap(int32_t tilesX, int32_t tilesY, Height height) {
        map.allocateGrids(tilesX, tilesY);
        for (int32_t i = 0; i < tilesX; ++i) {
            for (int32_t j = 0; j < tilesY; ++j) {
                map.tileHeights.cellsAs<float>()[i * tilesY + j] = height(i, j);
            }
        }
        map.buildTerrainShading();
        map.buildHeightPyramids();
        setAllBlocks(kBlockWhollyInView);
        for (int32_t s = 0; s < kShadeCount; ++s) {
            handles.emplace_back(s);
        }
        for (int32_t s = 0; s < kShadeCount; ++s) {
            map.scene.pictures.shadeTextures[static_cast<size_t>(s)] = &handles[static_cast<size_t>(s)];
        }
        for (int32_t slot = 0; slot < kTerrainSlots; ++slot) {
            terrain.emplace_back(kTerrainPictureBase + slot);
        }
        for (int32_t slot = 0; slot < kTerrainSlots; ++slot) {
            map.scene.pictures.terrainTextures[static_cast<size_t>(slot)] =
                &terrain[static_cast<size_t>(slot)];
        }
        map.scene.pictures.snowPavedPieceTexture = &snowPavedPiece;
        buildShadeTable(map);
    }
    ~ShadedMap() {
        map.scene.pictures.shadeTextures = {};
        map.scene.pictures.terrainTextures = {};
        map.scene.pictures.snowPavedPieceTexture = nullptr;
    }
    ShadedMap(const ShadedMap&) = delete;
    ShadedMap& operator=(const ShadedMap&) = delete;

    void setAllBlocks(uint8_t code) {
        Grid2D& blocks = map.scene.visibleBlocks;
        for (int32_t at = 0; at < blocks.cellCount(); ++at) {
            blocks.cells()[at] = code;
        }
    }
    int32_t shadeOf(const Polygon& p) const { return static_cast<const ShadeHandle*>(p.texture)->number; }
    /// The picture number of the handle a polygon was drawn under (0 none).
    static int32_t pictureOf(const Polygon& p) {
        return p.texture == nullptr ? 0 : static_cast<const ShadeHandle*>(p.texture)->number;
    }

    Battlefield map;
    std::vector<ShadeHandle> handles;
    std::vector<ShadeHandle> terrain;  ///< slot s holds picture 600 + s
    ShadeHandle snowPavedPiece{848};
};

}  // namespace terraintest
