/*
 * Turns one layer of a map tile into a texture slot, plus the offset that leads to its snow
 * picture. A query reads the layer's kind and variant, refuses variants outside the laid ranges,
 * then picks the slot from kind, season and snow. The range check has to come first, because the
 * lookup adds the variant to a base slot or indexes a table with it unchecked. Nothing is kept
 * between calls.
 */
#include "scene/TerrainSlots.h"

#include <array>
#include <cstddef>
#include <utility>

#include "map/MapTile.h"
#include "map/TerrainKind.h"

namespace {

// Snow offsets come on top of the slot: paved road pattern 3 keeps slot 16 and shows picture 600 +
// 16 + 217 = 833.
constexpr int32_t kSnowRoadOffset = 217;
constexpr int32_t kSnowTrackOffset = 300;
constexpr int32_t kSnowTreesOffset = 197;
constexpr int32_t kSnowRoughOffset = 209;
constexpr int32_t kSnowWaterOffset = 179;
/// The paved pieces under snow borrow the snow road pieces' slots.
constexpr std::array<int32_t, 5> kSnowPavementSlots = {13, 31, 19, 23, 18};
constexpr int32_t kSnowPavedPieceVariant = 1;

struct Layer {
    int32_t kind;
    int32_t variant;
};

Layer layerOf(const MapTile& tile, int32_t layer) {
    return layer == 0 ? Layer{tile.kind, tile.stencil} : Layer{tile.overlayKind, tile.roadPattern};
}

/// The variants the map lays: edge shapes 0-5, pavement pieces 0-4, road patterns 0-11 (paved roads also 13
/// and 14, the junction joins).
bool variantInUse(int32_t kind, int32_t v) {
    switch (kind) {
        case terrain::kDirtRoad:
        case terrain::kRailroad:
            // Pattern 12 would run into the edge overlays: slot 12 for dirt roads, 59 + 12 = 71
            // for railroads.
            return v >= 0 && v <= 11;
        case terrain::kPavedRoad:
            // Pattern 12 is left out because 13 + 12 = 25 is the paved road's edge slot.
            return (v >= 0 && v <= 11) || v == 13 || v == 14;
        case terrain::kPavement:
            return v >= 0 && v <= 4;
        case terrain::kMarsh:
        case terrain::kScatteredTrees:
        case terrain::kWoods:
        case terrain::kTallPines:
        case terrain::kWheatField:
        case terrain::kBrush:
        case terrain::kWater:
        case terrain::kIce:
            return v >= 0 && v <= 5;
        default:
            // Single-picture kinds take only variant 0, since the next slot belongs to another
            // kind (rough is 40, water starts at 41). An unlisted kind also passes with 0, and
            // slotOf then gives it -1.
            return v == 0;
    }
}

/// Slot and snow offset; slot -1 for none.
std::pair<int32_t, int32_t> slotOf(int32_t k, int32_t v, const GroundLook& look) {
    const bool autumnOrWinter = look.season == 2 || look.season == 3;
    const bool snow = look.snow;
    switch (k) {
        case terrain::kDirtRoad:
            // Snowed-over dirt roads use the paved road's slots, so pattern 4 moves from slot 4 to
            // 17.
            return snow ? std::pair{13 + v, kSnowRoadOffset} : std::pair{v, 0};
        case terrain::kPavedRoad:
            return {13 + v, snow ? kSnowRoadOffset : 0};
        case terrain::kRailroad:
            return {59 + v, snow ? kSnowTrackOffset : 0};
        case terrain::kPavement:
            return snow ? std::pair{kSnowPavementSlots[static_cast<size_t>(v)], kSnowRoadOffset}
                        : std::pair{74 + v, 0};
        case terrain::kMarsh:
            return {28 + v, 0};
        case terrain::kScatteredTrees:
            return snow ? std::pair{53 + v, kSnowTreesOffset} : std::pair{(autumnOrWinter ? 91 : 85) + v, 0};
        case terrain::kWoods:
        case terrain::kTallPines:
            return snow ? std::pair{53 + v, kSnowTreesOffset} : std::pair{(autumnOrWinter ? 53 : 47) + v, 0};
        case terrain::kWheatField:
            return {(!snow && look.season == 1 ? 34 : 97) + v, 0};
        case terrain::kBrush:
            return {79 + v, snow ? kSnowTrackOffset : 0};
        case terrain::kRough:
            return {40 + v, snow ? kSnowRoughOffset : 0};
        case terrain::kRubble:
            return {72 + v, 0};
        case terrain::kWater:
            return {41 + v, snow ? kSnowWaterOffset : 0};
        case terrain::kFord:
            return {73 + v, 0};
        case terrain::kIce:
            // Ice has a picture only under snow, where it shares water's slots and offset.
            return snow ? std::pair{41 + v, kSnowWaterOffset} : std::pair{-1, 0};
        default:
            return {-1, 0};
    }
}

}  // namespace

int32_t terrainTextureSlot(const MapTile& tile, int32_t layer, const GroundLook& look, int32_t* offset) {
    // Cleared before any return, so a refused variant still leaves the offset at 0.
    if (offset != nullptr) {
        *offset = 0;
    }
    const Layer l = layerOf(tile, layer);
    if (!variantInUse(l.kind, l.variant)) {
        return -1;
    }
    const auto [slot, snowOffset] = slotOf(l.kind, l.variant, look);
    if (slot >= 0 && offset != nullptr) {
        *offset = snowOffset;
    }
    return slot;
}

bool isSnowPavedPiece(const MapTile& tile, int32_t layer, const GroundLook& look) {
    const Layer l = layerOf(tile, layer);
    // The tile is tested because the slot alone is ambiguous: 31 is also marsh variant 3 (28 + 3).
    return look.snow && l.kind == terrain::kPavement && l.variant == kSnowPavedPieceVariant;
}
