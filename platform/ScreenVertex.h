#pragma once
#include <cstdint>

namespace platform {

/// A transformed, lit vertex in screen pixels: depth 0..1 at the near and far planes, `rhw` = 1 / eye depth.
struct FlatVertex {
    float x, y, z, rhw;
    uint32_t diffuse;  ///< ARGB, alpha in the top byte.
};
static_assert(sizeof(FlatVertex) == 20);

/// A transformed vertex carrying texture coordinates instead of a colour (drawn as opaque white).
struct TexturedVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(TexturedVertex) == 24);

/// Vertex layout bits of `RasterDevice::drawPrimitive`; fields appear in this order in memory.
inline constexpr uint32_t kVertexPosition = 0x004;  ///< x, y, z, rhw
inline constexpr uint32_t kVertexDiffuse = 0x040;   ///< ARGB colour
inline constexpr uint32_t kVertexSpecular = 0x080;  ///< ARGB; its alpha is the vertex fog factor
inline constexpr uint32_t kVertexTexture = 0x100;   ///< u, v
inline constexpr uint32_t kFlatLayout = kVertexPosition | kVertexDiffuse;
inline constexpr uint32_t kTexturedLayout = kVertexPosition | kVertexTexture;

/// How a run of vertices forms triangles.
enum class Primitive : int32_t { TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };

}  // namespace platform
