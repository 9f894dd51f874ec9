// The polygon pipeline: transform, back-face culling, view-volume rejection and clipping, projection and
// output to the device, or to the translucent queue drained at the frame end.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"

using platform::FlatVertex;
using platform::Primitive;
using platform::TexturedVertex;

// Each queue record is this head followed directly by its vertices, with no padding between
// records. It is therefore copied in and out with memcpy, which needs no alignment. The two
// pointers are not owned: picture and texels must still exist when the frame end draws them.
struct Renderer3D::DrawRecordHeader {
    Primitive type;
    int32_t count;
    bool textured;
    const Picture* texture;  ///< null for a flat record
    const platform::Surface* texels;
};

namespace {

uint8_t alphaOf(uint32_t argb) {
    return static_cast<uint8_t>(argb >> 24);
}

Primitive polygonPrimitive(int count) {
    return count == 3 ? Primitive::TriangleList : Primitive::TriangleFan;
}

// Clip planes in the order they are applied; each value is positive inside.
enum class Plane { Near, Left, Right, Bottom, Top, Far };

// Each value is linear in the vertex's coordinates, which lets intersect find a crossing by simple
// proportion. After scaling, the view spans -d to d in x and y: with d = 10 and x = -4 the Left
// value is 6.
float planeValue(Plane plane, const Renderer3D::WorkVertex& v) {
    switch (plane) {
        case Plane::Near:
            return v.dp;
        case Plane::Left:
            return v.x + v.d;
        case Plane::Right:
            return v.d - v.x;
        case Plane::Bottom:
            return v.y + v.d;
        case Plane::Top:
            return v.d - v.y;
        case Plane::Far:
            return v.d - v.dp;
    }
    return 0.0f;
}

bool insidePlane(Plane plane, const Renderer3D::WorkVertex& v) {
    // The far plane keeps points lying on it.
    return plane == Plane::Far ? v.dp <= v.d : planeValue(plane, v) > 0.0f;
}

// Finds where the edge from a to b meets the plane. The ends must lie on different sides, which
// also keeps the divisor from being zero. Values of 6 at a and -2 at b give t = 6 / 8 = 0.75.
Renderer3D::WorkVertex intersect(Plane plane, const Renderer3D::WorkVertex& a,
                                 const Renderer3D::WorkVertex& b) {
    float ga = planeValue(plane, a);
    float t = ga / (ga - planeValue(plane, b));
    Renderer3D::WorkVertex r{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.dp + t * (b.dp - a.dp),
                             a.d + t * (b.d - a.d), a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)};
    // The clipped coordinate is set exactly onto the plane, since interpolation may miss it by a
    // rounding error.
    switch (plane) {
        case Plane::Near:
            r.dp = 0.0f;
            break;
        case Plane::Left:
            r.x = -r.d;
            break;
        case Plane::Right:
            r.x = r.d;
            break;
        case Plane::Bottom:
            r.y = -r.d;
            break;
        case Plane::Top:
            r.y = r.d;
            break;
        case Plane::Far:
            r.dp = r.d;
            break;
    }
    return r;
}

}  // namespace

// Takes the corners into camera space, with d the distance ahead of the eye. Distances are
// computed first, so a polygon wholly behind costs no more than that; it ends with polygonCount 0,
// which callers must test before going on. Scaling waits for submitPolygon, after the culling.
void Renderer3D::transformCorners(const float* points, int count) {
    const float(&m)[4][4] = currentFrame->m;
    bool anyInFront = false;
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * i;
        float d = -(p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2]);
        polygon[i].d = d;
        // Written as a negated comparison so that a corner at distance zero, or NaN, does not
        // count as behind.
        anyInFront = anyInFront || !(d < 0.0f);
    }
    if (clipToView && !anyInFront) {
        polygonCount = 0;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float* p = points + 3 * i;
        polygon[i].x = p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0];
        polygon[i].y = p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1];
        // Texture coordinates are cleared here, so callers have to fill them in after this call.
        polygon[i].u = polygon[i].v = 0.0f;
    }
    polygonCount = count;
}

// Takes the polygon left by transformCorners through culling, scaling, rejection and clipping,
// each working in place on the shared polygon array, and passes on what remains. It may run only
// once per transform, because the scaling would otherwise be applied twice.
void Renderer3D::submitPolygon() {
    if (cullBackFaces) {
        const WorkVertex& a = polygon[0];
        const WorkVertex& b = polygon[1];
        const WorkVertex& c = polygon[2];
        float e1[3] = {b.x - a.x, b.y - a.y, b.d - a.d};
        float e2[3] = {c.x - b.x, c.y - b.y, c.d - b.d};
        // The triple product of the first corner and two edges tells on which side of the
        // polygon's plane the eye lies. It needs no division, so it also holds for corners behind
        // the eye. Corners (0,0,1), (1,0,1), (0,1,1) give 1 and are dropped under standardWinding:
        // with positive scales they run anticlockwise on screen. Zero, a polygon seen edge on, is
        // dropped under both windings.
        float t = a.x * (e1[1] * e2[2] - e1[2] * e2[1]) + a.y * (e1[2] * e2[0] - e1[0] * e2[2]) +
                  a.d * (e1[0] * e2[1] - e1[1] * e2[0]);
        if (standardWinding ? t >= 0.0f : t <= 0.0f) {
            return;
        }
    }
    for (int i = 0; i < polygonCount; ++i) {
        WorkVertex& v = polygon[i];
        v.x *= xScale;
        v.y *= yScale;
        // Chosen so that dp / d is the screen depth: dp is 0 on the near plane and equals d on the
        // far plane.
        v.dp = v.d * depthScale + depthOffset;
    }
    // Without clipToView the corners go to the projection as they are, so the caller must keep
    // them in front of the eye: projectVertex divides by d.
    if (clipToView) {
        // A polygon is rejected at once only if all its corners lie beyond the same plane. One
        // that passes a corner of the view may survive this and be reduced to nothing by
        // clipPolygon.
        bool allBehind = true, allLeft = true, allRight = true, allBelow = true, allAbove = true,
             allFar = true;
        bool allInside = true;
        for (int i = 0; i < polygonCount; ++i) {
            const WorkVertex& v = polygon[i];
            allBehind = allBehind && v.dp <= 0.0f;
            allLeft = allLeft && v.x <= -v.d;
            allRight = allRight && v.x >= v.d;
            allBelow = allBelow && v.y <= -v.d;
            allAbove = allAbove && v.y >= v.d;
            allFar = allFar && v.dp >= v.d;
            allInside = allInside && -v.d < v.x && v.x < v.d && -v.d < v.y && v.y < v.d && v.dp > 0.0f &&
                        (v.dp < v.d || depthWriteOff);
        }
        // The far plane does not count while depthWriteOff is set, because such polygons get a
        // fixed background depth whatever their distance.
        if (allBehind || allLeft || allRight || allBelow || allAbove || (allFar && !depthWriteOff)) {
            return;
        }
        if (!allInside && !clipPolygon()) {
            return;
        }
    }
    outputPolygon();
}

// Cuts the convex polygon by one plane after another, feeding each result to the next. False means
// that nothing drawable is left.
bool Renderer3D::clipPolygon() {
    static constexpr Plane kPlanes[] = {Plane::Near,   Plane::Left, Plane::Right,
                                        Plane::Bottom, Plane::Top,  Plane::Far};
    WorkVertex buffer[kMaxPolygonVertices];
    for (Plane plane : kPlanes) {
        // Far is the last plane in the list, so leaving the loop skips that one alone.
        if (plane == Plane::Far && depthWriteOff) {
            break;
        }
        int inside = 0;
        for (int i = 0; i < polygonCount; ++i) {
            inside += insidePlane(plane, polygon[i]) ? 1 : 0;
        }
        if (inside == 0) {
            polygonCount = 0;
            return false;
        }
        if (inside == polygonCount) {
            continue;
        }
        // A convex polygon gains at most one vertex per plane: 4 corners and 6 planes give at most 10.
        int n = 0;
        for (int i = 0; i < polygonCount; ++i) {
            // For the first vertex the previous one is the last, so the closing edge is cut too.
            const WorkVertex& previous = polygon[i == 0 ? polygonCount - 1 : i - 1];
            const WorkVertex& current = polygon[i];
            bool previousIn = insidePlane(plane, previous);
            bool currentIn = insidePlane(plane, current);
            // The crossing point goes in before the current vertex, which keeps the order round
            // the outline. For a triangle A, B, C with only A outside, the output is the crossing
            // on CA, the crossing on AB, B and C: four vertices.
            if (previousIn != currentIn && n < kMaxPolygonVertices) {
                buffer[n++] = intersect(plane, previous, current);
            }
            if (currentIn && n < kMaxPolygonVertices) {
                buffer[n++] = current;
            }
        }
        std::copy(buffer, buffer + n, polygon);
        polygonCount = n;
    }
    for (int i = 0; i < polygonCount; ++i) {
        WorkVertex& v = polygon[i];
        // Cuts by later planes interpolate again and may push x or y slightly past a border
        // already cut; this brings them back.
        v.x = std::clamp(v.x, -v.d, v.d);
        v.y = std::clamp(v.y, -v.d, v.d);
    }
    return polygonCount >= 3;
}

// Divides by distance and maps to pixels, with y turned round because screen rows grow downwards.
// With centre and half width 400, x = 5 at d = 10 lands at 400 + 0.5 * 400 = 600. The caller must
// fill in diffuse itself.
void Renderer3D::projectVertex(const WorkVertex& in, FlatVertex& out) {
    float rhw = 1.0f / in.d;
    out.x = rhw * in.x * viewportHalfWidth + viewportCentreX;
    out.y = viewportCentreY - rhw * in.y * viewportHalfHeight;
    out.z = depthWriteOff ? (pickState != kNotPicking ? pickBackgroundDepth : backgroundDepth) : rhw * in.dp;
    out.rhw = rhw;
    // Pick passes project into the small window, whose coordinates would spoil bounds gathered for
    // the main view.
    if (collectingBounds && pickState == kNotPicking) {
        widenBounds(out.x, out.y);
    }
}

void Renderer3D::projectVertex(const WorkVertex& in, TexturedVertex& out) {
    FlatVertex flat;
    projectVertex(in, flat);
    // The sign of v is turned here and in fast alike; the two must agree, or a texture would flip
    // when a strip changes path.
    out = {flat.x, flat.y, flat.z, flat.rhw, in.u, -in.v};
}

// The one exit of the pipeline, with the pick state choosing the goal: the numbering pass draws
// into the pick window, the locating pass only counts, and normal drawing goes to the device or
// the translucent queue.
void Renderer3D::outputPolygon() {
    if (pickState == kPickNumbering) {
        drawPickPolygon();
        return;
    }
    if (pickState == kPickLocating) {
        // The counter must rise for every polygon that gets here, matched or not, because
        // drawPickPolygon counted the same way.
        if (pickCounter++ == pickedNumber) {
            locatePickedPoint();
        }
        return;
    }
    for (int i = 0; i < polygonCount; ++i) {
        if (polygonTextured) {
            projectVertex(polygon[i], texturedVertices[i]);
        } else {
            projectVertex(polygon[i], flatVertices[i]);
            flatVertices[i].diffuse = colour;
        }
    }
    Primitive type = polygonPrimitive(polygonCount);
    // Polygons drawn with depthWriteOff skip the queue even when translucent and are output at
    // once, in call order.
    if (!depthWriteOff && !deviceSortsTranslucency && alphaOf(colour) != 0xFF) {
        queueTranslucent(type, polygonTextured);
        return;
    }
    emit(type, polygonTextured);
}

void Renderer3D::emit(Primitive type, bool textured) {
    if (textured) {
        mainDevice.draw(type, texturedVertices, polygonCount);
    } else {
        mainDevice.draw(type, flatVertices, polygonCount);
    }
}

// Room for the worst case under the nominal limit. The smallest record, a flat triangle, allows
// the most records, and each needs the extra bytes of the wider head. With a limit of 1000, a
// nominal head of 20, a real head of 40 and 60 bytes of vertices, 12 records fit and the store
// needs 1000 + 12 * 20 = 1240 bytes. queueTranslucent checks only the nominal count, so the buffer
// must be at least this large.
size_t Renderer3D::translucentStoreBytes() {
    const size_t mostRecords = kTranslucentQueueBytes / (kQueuedRecordHeadBytes + 3 * sizeof(FlatVertex));
    return kTranslucentQueueBytes + mostRecords * (sizeof(DrawRecordHeader) - kQueuedRecordHeadBytes);
}

// The limit counts each record as the queue's own size assumed, so that our wider heads (64-bit pointers
// and the texels) take no polygons away from a full frame.
void Renderer3D::queueTranslucent(Primitive type, bool textured) {
    size_t vertexBytes = textured ? sizeof(TexturedVertex) : sizeof(FlatVertex);
    size_t verticesSize = vertexBytes * static_cast<size_t>(polygonCount);
    // Once the limit is reached the polygon is dropped without notice; a smaller one may still fit
    // later.
    if (translucentCounted + kQueuedRecordHeadBytes + verticesSize > kTranslucentQueueBytes) {
        return;
    }
    size_t size = sizeof(DrawRecordHeader) + verticesSize;
    translucentCounted += kQueuedRecordHeadBytes + verticesSize;
    DrawRecordHeader header{type, polygonCount, textured, textured ? currentTexture : nullptr,
                            textured ? currentTexels : nullptr};
    unsigned char* at = translucentQueue.data() + translucentFill;
    std::memcpy(at, &header, sizeof header);
    std::memcpy(at + sizeof header, textured ? static_cast<const void*>(texturedVertices) : flatVertices,
                vertexBytes * static_cast<size_t>(polygonCount));
    translucentFill += size;
    // Flat vertices carry their alpha in the diffuse colour, but textured ones have no place for
    // it, so it is kept apart, one byte per textured record in queue order. If this list is full,
    // sortTranslucent takes the record as opaque.
    if (textured && alphaFill < alphaBytes.size()) {
        alphaBytes[alphaFill++] = alphaOf(colour);
    }
}

namespace {

// A screen depth as a key in one total order (NaN included), larger depths larger, so that the sort never
// meets an inconsistent comparison.
uint32_t depthKey(float depthSum) {
    if (depthSum == 0.0f) {
        depthSum = 0.0f;  // minus zero is no nearer than zero
    }
    uint32_t bits;
    std::memcpy(&bits, &depthSum, sizeof bits);
    // Float bits already order positive numbers; setting the top bit puts them above all
    // negatives, whose bits are inverted because they order backwards. So 1.0 gives 0xBF800000,
    // -1.0 gives 0x407FFFFF and -2.0 gives 0x3FFFFFFF.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

}  // namespace

// Walks the records, whose length varies with vertex count and kind, and builds one entry for
// each. The entries point into the queue, so nothing may be queued or moved until the pass has
// drawn them.
void Renderer3D::sortTranslucent() {
    sortEntries.clear();
    size_t alphaRead = 0;
    for (size_t at = 0; at < translucentFill;) {
        DrawRecordHeader header;
        std::memcpy(&header, translucentQueue.data() + at, sizeof header);
        const unsigned char* vertices = translucentQueue.data() + at + sizeof header;
        size_t stride = header.textured ? sizeof(TexturedVertex) : sizeof(FlatVertex);
        float z[3];
        for (int i = 0; i < 3; ++i) {
            // Both vertex kinds start with x, y, z, so the depth sits two floats in. Three depths
            // are summed for every polygon, whatever its vertex count, which keeps the sums
            // comparable without dividing.
            std::memcpy(&z[i], vertices + stride * static_cast<size_t>(i) + 2 * sizeof(float), sizeof(float));
        }
        uint8_t alpha = 0xFF;
        // The opacities must be read during this walk, while records are still in queue order;
        // after sorting the pairing would be lost.
        if (header.textured && alphaRead < alphaFill) {
            alpha = alphaBytes[alphaRead++];
        }
        sortEntries.push_back({depthKey(z[0] + z[1] + z[2]), translucentQueue.data() + at, alpha});
        at += sizeof header + stride * static_cast<size_t>(header.count);
    }
    // Farther first; equal sums keep their queue order so that a frame always draws the same way.
    std::sort(sortEntries.begin(), sortEntries.end(), [](const DepthSortEntry& a, const DepthSortEntry& b) {
        // Records lie in the queue in the order they came, so comparing addresses compares their
        // age and makes up for std::sort not being stable.
        return a.depthKey != b.depthKey ? a.depthKey > b.depthKey : a.record < b.record;
    });
}

// Draws the sorted records straight from the queue's memory, blending each over what is already
// there. The earlier blend setting is restored at the end, and no texture stays bound.
void Renderer3D::drawTranslucentPass() {
    sortTranslucent();
    setColour(1.0f, 1.0f, 1.0f);
    platform::RenderStates& states = mainDevice.states();
    bool savedBlend = states.alphaBlend;
    states.alphaBlend = true;
    translucentPass = true;
    for (const DepthSortEntry& entry : sortEntries) {
        DrawRecordHeader header;
        std::memcpy(&header, entry.record, sizeof header);
        const void* vertices = entry.record + sizeof header;
        Primitive type = header.count == 3 ? Primitive::TriangleList : header.type;
        if (header.textured) {
            bindTexture(header.texture, header.texels);
            // Opacity goes into the top byte over white: alpha 0x80 gives 0x80FFFFFF. It must be
            // set for each record, as neighbours in depth order may differ.
            states.textureFactor = static_cast<uint32_t>(entry.alpha) << 24 | 0xFFFFFFu;
            mainDevice.drawPrimitive(type, platform::kTexturedLayout, vertices, header.count);
        } else {
            unbindTexture();
            mainDevice.drawPrimitive(type, platform::kFlatLayout, vertices, header.count);
        }
    }
    states.alphaBlend = savedBlend;
    translucentPass = false;
    unbindTexture();
}

// ---- the calls ----

void Renderer3D::drawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                              float z2) {
    const float p[9] = {x0, y0, z0, x1, y1, z1, x2, y2, z2};
    drawTriangleFromArray(p);
}

void Renderer3D::drawTriangleFromArray(const float* points) {
    drawCorners(points, nullptr, 3);
}

void Renderer3D::drawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1,
                                      float z1, float u1, float v1, float x2, float y2, float z2, float u2,
                                      float v2) {
    const float p[9] = {x0, y0, z0, x1, y1, z1, x2, y2, z2};
    const float uv[6] = {u0, v0, u1, v1, u2, v2};
    drawTexturedTriangleFromArrays(p, uv);
}

void Renderer3D::drawTexturedTriangleFromArrays(const float* points, const float* uvs) {
    drawCorners(points, uvs, 3);
}

void Renderer3D::drawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                          float z2, float x3, float y3, float z3) {
    const float p[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
    drawCorners(p, nullptr, 4);
}

void Renderer3D::drawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1,
                                  float z1, float u1, float v1, float x2, float y2, float z2, float u2,
                                  float v2, float x3, float y3, float z3, float u3, float v3) {
    const float p[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
    const float uv[8] = {u0, v0, u1, v1, u2, v2, u3, v3};
    drawTexturedQuadFromArrays(p, uv);
}

void Renderer3D::drawTexturedQuadFromArrays(const float* points, const float* uvs) {
    drawCorners(points, uvs, 4);
}

// Common path of the single triangles and quads; uvs is null for a flat polygon. Corners must go
// round a convex, flat outline, because culling looks at the first three only and the result is
// drawn as a fan.
void Renderer3D::drawCorners(const float* points, const float* uvs, int corners) {
    polygonTextured = uvs != nullptr;
    transformCorners(points, corners);
    if (polygonCount > 0) {
        if (uvs != nullptr) {
            for (int i = 0; i < corners; ++i) {
                polygon[i].u = uvs[2 * i];
                polygon[i].v = uvs[2 * i + 1];
            }
        }
        submitPolygon();
    }
    // Reset so that a later polygon is not taken as textured by mistake.
    polygonTextured = false;
}

// Sends a strip or fan through the full pipeline one triangle at a time, so each can be culled,
// clipped, numbered for a pick or queued on its own. The arrays must hold two more points than
// there are triangles.
void Renderer3D::careful(bool strip, int32_t triangles, const float* points, const float* uvs) {
    polygonTextured = uvs != nullptr;
    for (int32_t k = 0; k < triangles; ++k) {
        int corner[3];
        if (!strip) {
            // Every triangle of a fan shares point 0: the third, k = 2, uses points 0, 3 and 4.
            corner[0] = 0, corner[1] = k + 1, corner[2] = k + 2;
        } else if (k % 2 == 0) {
            corner[0] = k, corner[1] = k + 1, corner[2] = k + 2;
        } else {
            // Odd triangles of a strip run the other way round, so their first two corners are
            // swapped to keep one winding for the culling test: k = 1 uses points 2, 1, 3.
            corner[0] = k + 1, corner[1] = k, corner[2] = k + 2;
        }
        float p[9];
        for (int i = 0; i < 3; ++i) {
            std::copy(points + 3 * corner[i], points + 3 * corner[i] + 3, p + 3 * i);
        }
        transformCorners(p, 3);
        if (polygonCount == 0) {
            continue;
        }
        if (uvs) {
            for (int i = 0; i < 3; ++i) {
                polygon[i].u = uvs[2 * corner[i]];
                polygon[i].v = uvs[2 * corner[i] + 1];
            }
        }
        submitPolygon();
    }
    polygonTextured = false;
}

template <class Vertex>
void Renderer3D::fast(bool strip, int32_t triangles, const float* points, const float* uvs) {
    // The quick path transforms and projects in one go and hands whole batches to the device. It
    // makes no view-volume or back-face test of its own, so every point must lie in front of the
    // eye.
    const float(&m)[4][4] = currentFrame->m;
    // Scale and half viewport are multiplied once beforehand; the pixel is the one projectVertex
    // would give.
    const float sx = xScale * viewportHalfWidth;
    const float sy = yScale * viewportHalfHeight;
    // A batch of n triangles needs n + 2 vertices.
    Vertex chunk[kFastChunkTriangles + 2];
    auto project = [&](int index, Vertex& out) {
        const float* p = points + 3 * index;
        float d = -(p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2]);
        float rhw = 1.0f / d;
        out.x = (p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0]) * rhw * sx + viewportCentreX;
        out.y = viewportCentreY - (p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1]) * rhw * sy;
        out.z = rhw * (d * depthScale + depthOffset);
        out.rhw = rhw;
        if constexpr (std::is_same_v<Vertex, TexturedVertex>) {
            out.u = uvs[2 * index];
            out.v = -uvs[2 * index + 1];
        } else {
            out.diffuse = colour;
        }
        if (collectingBounds) {
            widenBounds(out.x, out.y);
        }
    };
    // Long runs are split into batches, each repeating the points it shares with the one before.
    // If a batch held 4 triangles, a strip of 6 would send points 0 to 5 and then 4 to 7. A
    // strip's winding alternates from the start of each draw, so the batch size has to be even to
    // keep it in step.
    for (int32_t first = 0; first < triangles; first += kFastChunkTriangles) {
        int n = std::min<int32_t>(kFastChunkTriangles, triangles - first);
        if (strip) {
            for (int i = 0; i < n + 2; ++i) {
                project(first + i, chunk[i]);
            }
        } else {
            // Each batch of a fan needs the shared point again. With batches of 4, the second one
            // sends 0, 5, 6, 7, which makes triangles 0-5-6 and 0-6-7.
            project(0, chunk[0]);
            for (int i = 1; i < n + 2; ++i) {
                project(first + i, chunk[i]);
            }
        }
        mainDevice.draw(strip ? Primitive::TriangleStrip : Primitive::TriangleFan, chunk, n + 2);
    }
}

// A pick also forces the slow path, since both of its passes count polygons one by one in
// outputPolygon.
bool Renderer3D::needsCarefulPath(bool clip) const {
    // Translucent triangles must reach the queue one by one unless the device sorts them itself.
    return clip || pickState != kNotPicking || (alphaOf(colour) != 0xFF && !deviceSortsTranslucency);
}

// The clip flag only selects the path; whether the slow path really clips depends on clipToView.
// By passing false the caller vouches that the whole strip is in view. A triangle count of zero or
// less draws nothing.
void Renderer3D::drawTexturedStrip(bool clip, int32_t triangles, const float* points, const float* uvs) {
    if (needsCarefulPath(clip)) {
        careful(true, triangles, points, uvs);
    } else {
        fast<TexturedVertex>(true, triangles, points, uvs);
    }
}

void Renderer3D::drawTexturedFan(bool clip, int32_t triangles, const float* points, const float* uvs) {
    if (needsCarefulPath(clip)) {
        careful(false, triangles, points, uvs);
    } else {
        fast<TexturedVertex>(false, triangles, points, uvs);
    }
}

// Without texture coordinates, every vertex takes the current colour, including its alpha.
void Renderer3D::drawStrip(bool clip, int32_t triangles, const float* points) {
    if (needsCarefulPath(clip)) {
        careful(true, triangles, points, nullptr);
    } else {
        fast<FlatVertex>(true, triangles, points, nullptr);
    }
}

void Renderer3D::drawFan(bool clip, int32_t triangles, const float* points) {
    if (needsCarefulPath(clip)) {
        careful(false, triangles, points, nullptr);
    } else {
        fast<FlatVertex>(false, triangles, points, nullptr);
    }
}
