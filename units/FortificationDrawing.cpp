// What a fortification or marker looks like: its pictures, the flat decal of a target reference point or
// ambush marker, the sign boards of reinforcement markers and mine fields, and the ridge over the footprint
// of obstacles (and of mine fields in the setup phase); flag markers are drawn as the flags they place.

#include <algorithm>
#include <array>

#include "app/toolkit/Drawing3D.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/SceneState.h"
#include "units/Fortification.h"
#include "units/PartTextures.h"
#include "units/UnitServices.h"

namespace {

/// Entries of the texture table.
constexpr int32_t kWireEntry = 0;
constexpr int32_t kMineSignEntry = 1;
constexpr int32_t kDecalEntry = 2;
/// A reinforcement marker's entry is this minus its marker number, its picture 10039 minus it.
constexpr int32_t kBoardEntryBase = 3;
constexpr int32_t kBoardPictureBase = 10039;
/// Groups whose boards have pictures: marker numbers -1 to -5.
constexpr int32_t kGroupsWithBoards = 5;
constexpr int32_t kWirePicture = 1211;
constexpr int32_t kAntipersonnelSign = 1220;
constexpr int32_t kTargetReferenceDecal = 1221;
constexpr int32_t kAntitankSign = 1224;
constexpr int32_t kAmbushDecal = 1225;
constexpr int32_t kLastViewpointLevel = 7;
constexpr int32_t kFarViewpoint = 4;
constexpr float kRidgeHeight = 1.4f;
constexpr float kSetupOpacity = 0.3f;

/// Whether the marker number names a group with a board picture.
bool hasBoard(int32_t markerNumber) {
    return markerNumber <= -1 && markerNumber >= -kGroupsWithBoards;
}

int32_t viewpointLevelOf(const Battlefield& map) {
    return std::clamp(map.viewpointLevel(), 0, kLastViewpointLevel);
}

struct Uv {
    float u;
    float v;
};

/// One quad in the plane y = 0 from x0 to x1 and z0 to z1, with u1 at x0 and u0 at x1 (the picture faces
/// the camera) and v0 at its lower edge.
void drawUprightQuad(Drawing3D& drawing, float x0, float x1, float z0, float z1, Uv low, Uv high) {
    drawing.drawTexturedQuad(x0, 0.0f, z0, high.u, low.v, x1, 0.0f, z0, low.u, low.v, x1, 0.0f, z1, low.u,
                             high.v, x0, 0.0f, z1, high.u, high.v);
}

}  // namespace

Streamable** Fortification::textureSlot(int32_t k) {
    if (k < 0 || k >= kUnitFigures * kPicturesPerFigure) {
        return nullptr;
    }
    return &cachedPictures[static_cast<size_t>(k / kPicturesPerFigure)]
                          [static_cast<size_t>(k % kPicturesPerFigure)];
}

const Streamable* Fortification::textureAt(int32_t k) {
    Streamable** slot = textureSlot(k);
    return slot != nullptr ? *slot : nullptr;
}

void Fortification::prepare() {
    int32_t entry = -1;
    int32_t picture = 0;
    switch (typeIndex) {
        case kFortWire:
            entry = kWireEntry;
            picture = kWirePicture;
            break;
        case kAntipersonnelMines:
            entry = kMineSignEntry;
            picture = kAntipersonnelSign;
            break;
        case kAntitankMines:
        case kDaisyChainMines:
            entry = kMineSignEntry;
            picture = kAntitankSign;
            break;
        case kTargetReferencePoint:
            entry = kDecalEntry;
            picture = kTargetReferenceDecal;
            break;
        case kAmbushMarker:
            entry = kDecalEntry;
            picture = kAmbushDecal;
            break;
        case kReinforcementMarker:
            // Group counts come from files: only the groups with a board have an entry and a picture.
            if (hasBoard(markerNumber)) {
                entry = kBoardEntryBase - markerNumber;
                picture = kBoardPictureBase - markerNumber;
            }
            break;
        default:
            break;
    }
    if (Streamable** slot = textureSlot(entry)) {
        replaceTexture(*slot, plainTexture(picture));
    }
}

void Fortification::draw(bool clip, float size) {
    (void)clip;
    (void)size;
    Drawing3D* drawing = Drawing3D::current();
    Battlefield* map = unitServices().battlefield();
    if (drawing == nullptr || map == nullptr) {
        return;
    }
    switch (typeIndex) {
        case kTargetReferencePoint:
        case kAmbushMarker:
            drawDecal(*drawing, *map);
            return;
        case kReinforcementMarker:
            // A marker without a picture of its own shows nothing rather than the last picture bound.
            if (hasBoard(markerNumber)) {
                drawBoard(*drawing, *map, false);
            }
            return;
        case kFortRoadblock:
        case kFortWire:
            drawRidge(*drawing, *map);
            return;
        case kLargeFlagMarker:
        case kSmallFlagMarker:
            unitServices().drawVictoryFlagAt(x, y, typeIndex == kLargeFlagMarker);
            return;
        default:
            break;
    }
    if (!isMinefieldKind(typeIndex) || knowledgeLevel(false) <= 0) {
        return;
    }
    const auto tileX = static_cast<int32_t>(x / kTileMetres);
    const auto tileY = static_cast<int32_t>(y / kTileMetres);
    if (x < 0.0f || y < 0.0f || map->blockViewOfTile(tileX, tileY) == kBlockOutOfView) {
        return;
    }
    drawBoard(*drawing, *map, true);
    drawRidge(*drawing, *map);
}

void Fortification::drawDecal(Drawing3D& drawing, const Battlefield& map) {
    const float z = centreHeight() + 2.0f * map.surfaceLiftAt(x, y);
    const float l = halfLength;
    const float w = halfWidth;
    drawing.setTextureHandle(textureAt(kDecalEntry));
    drawing.drawTexturedQuad(-l, -w, z, 0.0f, 0.0f, l, -w, z, 1.0f, 0.0f, l, w, z, 1.0f, 1.0f, -l, w, z, 0.0f,
                             1.0f);
}

void Fortification::drawBoard(Drawing3D& drawing, const Battlefield& map, bool mineSign) {
    const int32_t level = viewpointLevelOf(map);
    const bool far = level >= kFarViewpoint;
    const float ground = map.groundElevationAt(x, y);
    const float facing = headingTo(map.scene.eyeX - x, map.scene.eyeY - y) - 90.0f;
    drawing.setBackFaceCulling(false);
    drawing.setTextureHandle(textureAt(mineSign ? kMineSignEntry : kBoardEntryBase - markerNumber));
    drawing.pushMatrix();
    if (mineSign && far) {
        drawing.translate(0.0f, -2.0f, ground + 4.0f);
        drawing.rotateX(-90.0f);
        drawing.scale(2.0f, 1.0f, 2.0f);
    } else if (mineSign) {
        drawing.rotateZ(facing);
        drawing.translate(0.0f, 0.0f, ground);
    } else {
        drawing.rotateZ(far ? 180.0f : facing);
        drawing.translate(0.0f, 0.0f, ground);
        if (far) {
            drawing.scale(7.0f, 7.0f, 7.0f);
            drawing.translate(0.0f, 0.0f, 1.3f);
            drawing.rotateX(90.0f);
            drawing.translate(0.0f, 0.0f, -1.3f);
        } else {
            const float s = level == 3 ? 5.0f : level >= 1 ? 3.0f : 2.0f;
            drawing.scale(s, s, s);
        }
    }
    drawUprightQuad(drawing, -1.3f, 1.3f, 0.5f, 2.1f, {0.0f, 0.0f}, {1.0f, 1.0f});
    if (!far) {
        // The post and its cap, from the picture's left strip.
        const Uv low = {0.0f, mineSign ? 0.3f : 0.0f};
        const Uv high = {0.15f, mineSign ? 1.0f : 0.6f};
        drawUprightQuad(drawing, -0.14f, 0.14f, 0.0f, 0.5f, low, high);
        drawUprightQuad(drawing, -0.14f, 0.14f, 2.1f, 2.2f, low, high);
    }
    drawing.popMatrix();
    drawing.setBackFaceCulling(true);
}

void Fortification::drawRidge(Drawing3D& drawing, Battlefield& map) {
    float lo = 0.0f;
    float hi = 1.0f;
    if (typeIndex == kFortRoadblock) {
        map.bindRubbleTexture(drawing);  // the map's roadblock texture
        lo = 0.125f;
        hi = 0.875f;
    } else if (typeIndex == kFortWire) {
        drawing.setTextureHandle(textureAt(kWireEntry));
        drawing.setBackFaceCulling(false);
    } else if (unitServices().inSetupPhase()) {
        drawing.setAlpha(kSetupOpacity);  // over the texture already set
    } else {
        return;
    }
    std::array<float, kFootprintPoints> px{};
    std::array<float, kFootprintPoints> py{};
    footprintPoints(px, py, false);
    const float lift = map.surfaceLiftAt(x, y);
    struct Vertex {
        float x, y, z;
    };
    std::array<Vertex, kFootprintPoints + 1> p{};
    for (size_t i = 0; i < kFootprintPoints; ++i) {
        const bool raised = i == 4 || i == 5;
        p[i] = {px[i], py[i],
                map.groundElevationAt(x + px[i], y + py[i]) + lift + (raised ? kRidgeHeight : 0.0f)};
    }
    constexpr size_t kCentre = kFootprintPoints;
    p[kCentre] = {0.0f, 0.0f, map.groundElevationAt(x, y) + lift + kRidgeHeight};

    struct Corner {
        size_t point;
        float u, v;
    };
    const float mid = 0.5f;
    const std::array<std::array<Corner, 3>, 10> triangles{{
        {{{3, lo, lo}, {4, lo, hi}, {kCentre, hi, hi}}},
        {{{3, lo, lo}, {kCentre, hi, hi}, {7, hi, lo}}},
        {{{7, lo, lo}, {kCentre, lo, hi}, {5, hi, hi}}},
        {{{7, lo, lo}, {5, hi, hi}, {2, hi, lo}}},
        {{{1, lo, lo}, {5, lo, hi}, {kCentre, hi, hi}}},
        {{{1, lo, lo}, {kCentre, hi, hi}, {6, hi, lo}}},
        {{{6, lo, lo}, {kCentre, lo, hi}, {4, hi, hi}}},
        {{{6, lo, lo}, {4, hi, hi}, {0, hi, lo}}},
        {{{0, lo, lo}, {4, mid, mid}, {3, lo, hi}}},
        {{{2, lo, lo}, {5, mid, mid}, {1, lo, hi}}},
    }};
    for (const auto& t : triangles) {
        const Vertex& a = p[t[0].point];
        const Vertex& b = p[t[1].point];
        const Vertex& c = p[t[2].point];
        drawing.drawTexturedTriangle(a.x, a.y, a.z, t[0].u, t[0].v, b.x, b.y, b.z, t[1].u, t[1].v, c.x, c.y,
                                     c.z, t[2].u, t[2].v);
    }
    drawing.setAlpha(1.0f);
    drawing.setBackFaceCulling(true);
}
