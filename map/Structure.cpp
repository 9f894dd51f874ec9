/*
 * Keeps one building or bridge on the battle map: its pictures, its damage, its collapse and the
 * terrain cells it stamps. init sets the shape and state, chooseVariant then picks and loads
 * pictures, and the stamping methods write the cells that contains later reads back. Damage flows
 * from blast through takeDamage to collapse, which changes the state, restamps the cells and tells
 * the battle service about units, waypoints and dust. setState puts a recorded state back, with or
 * without touching the map.
 */
#include "map/Structure.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapServices.h"
#include "map/TerrainKind.h"

namespace {

constexpr float kBaseHeightDrop = 0.05f;
constexpr float kDamageScale = 20.0f;
// Bits of the flag byte in the state record: 3 is a standing structure with both joins, 4 a
// collapsed one.
constexpr uint8_t kJoinAlongXBit = 1;
constexpr uint8_t kJoinAlongYBit = 2;
constexpr uint8_t kCollapsedBit = 4;

constexpr float kBlastReach = 40.0f;
constexpr float kBlastFullRadius = 10.0f;
constexpr float kBlastFallOffPerMetre = 8.0f;
constexpr float kBridgeBoxMargin = 1.5f;
constexpr float kWidenReach = 1.1f;
constexpr float kNudgeStep = 1.3f;
/// Footprint corners are stamped this far toward -x and -y, so that cells sampled at their low corners
/// cover the drawn footprint.
constexpr float kStampShift = 1.0f;
constexpr float kJoinInset = 7.9f;

constexpr int16_t kCollapseSound = 160;
constexpr int16_t kCollapseSoundCategory = 15;
constexpr float kCollapseSoundLevel = 0.8f;

constexpr int32_t kWallPictureBase = 300;
constexpr int32_t kSnowPictureOffset = 560;
constexpr int32_t kSnowRoof = 1200;
constexpr int32_t kChurchPicture = 336;
constexpr int32_t kSnowChurchPicture = 896;
constexpr int32_t kBridgeUnderside = 613;
constexpr int32_t kWoodBridgePictures = 392;
constexpr int32_t kStoneBridgePictures = 390;
constexpr int32_t kRoofSlot = 3;
constexpr int32_t kExtraSlot = 4;

// The answer is stored in tall by init and not worked out again, so a tall bridge still counts as
// tall after collapse has changed its kind to a wreck.
bool isTallKind(int32_t kind) {
    switch (kind) {
        case terrain::kTallLightFloor:
        case terrain::kTallHeavyFloor:
        case Structure::kTallStoneBridge:
        case Structure::kTallLandBridge:
        case Structure::kTallSpan:
        case Structure::kChurch:
            return true;
        default:
            return false;
    }
}

/// Whether a coordinate, or one within the reach either side of it, falls in tile `index`.
bool nearTile(float metres, float reach, int32_t index) {
    for (float offset : {0.0f, -reach, reach}) {
        // Cutting to whole metres comes before the division, so -0.5 becomes zero and still counts
        // as tile 0, while -1.0 does not. With a reach of 0 the three offsets are the same test.
        const float tile = std::trunc(metres + offset) / kTileMetres;
        if (tile >= 0.0f && static_cast<int32_t>(tile) == index) {
            return true;
        }
    }
    return false;
}

/// Stamps the quadrilateral as its two triangles (0, 1, 2) and (0, 3, 2).
void stampQuad(Battlefield& map, const std::array<GroundPoint, 4>& c, float dx, float dy, int32_t kind,
               float value) {
    auto at = [&](int32_t k) { return MapPoint{c[k].x + dx, c[k].y + dy, 0.0f}; };
    // Both triangles share the diagonal from corner 0 to corner 2, so the corners must run round
    // the outline in order.
    map.stampTerrainTriangle(at(0), at(1), at(2), kind, value);
    map.stampTerrainTriangle(at(0), at(3), at(2), kind, value);
}

}  // namespace

Structure::~Structure() {
    releaseTextures();
}

void Structure::init(int32_t newKind, float height, uint8_t newOrientation,
                     const std::array<GroundPoint, 4>& corners) {
    // Corners 0 and 2 must be opposite ones, because their midpoint decides the tile. The variant
    // and roof are left as they were and the textures are dropped, so chooseVariant has to follow
    // before there is anything to draw.
    footprint = corners;
    kind = newKind;
    orientation = newOrientation;
    // Truncated first, then divided as integers, as the saved tile indices were always made.
    tileX = static_cast<int32_t>((corners[0].x + corners[2].x) * 0.5f) / static_cast<int32_t>(kTileMetres);
    tileY = static_cast<int32_t>((corners[0].y + corners[2].y) * 0.5f) / static_cast<int32_t>(kTileMetres);
    tall = isTallKind(newKind) ? 1 : 0;
    damage = 0.0f;
    drawState = 1;
    collapsed = 0;
    joinAlongX = 1;
    joinAlongY = 1;
    // A bridge deck's height is later built up from this lowered base: a height of 3.0 is kept as
    // 2.95.
    baseHeight = height - kBaseHeightDrop;
    releaseTextures();
}

bool Structure::isBridge() const {
    return terrain::isDeckKind(kind);
}

GroundPoint Structure::tileCentre() const {
    return {(static_cast<float>(tileX) + 0.5f) * kTileMetres,
            (static_cast<float>(tileY) + 0.5f) * kTileMetres};
}

// Damage must exceed this value, so a light building with exactly 150 still stands. Kinds not
// listed, the church among them, fall to 650.
float Structure::collapseThreshold() const {
    switch (kind) {
        case terrain::kLightBuilding:
            return 150.0f;
        case terrain::kHeavyBuilding:
            return 230.0f;
        case terrain::kTallLightFloor:
            return 320.0f;
        case kWoodBridge:
            return 400.0f;
        case kStoneBridge:
            return 700.0f;
        case kTallStoneBridge:
        case kTallLandBridge:
        case kWoodSpan:
        case kStoneSpan:
        case kTallSpan:
            return 20000.0f;
        default:
            return 650.0f;
    }
}

// --- Pictures -------------------------------------------------------------------------------------------

int32_t Structure::pictureNumber(int32_t slot, bool snow) const {
    // A result of 0 means the slot has no picture, and chooseVariant leaves its handle null.
    if (slot < 0 || slot >= kPictureSlots) {
        return 0;
    }
    if (isBridge()) {
        // Bridges ignore variant, roof and snow: a wooden one uses 392 and 393 for slots 0 and 1,
        // and 613 for slot 2.
        const int32_t walls =
            kind == kWoodBridge || kind == kWoodSpan ? kWoodBridgePictures : kStoneBridgePictures;
        return slot < 2 ? walls + slot : slot == 2 ? kBridgeUnderside : 0;
    }
    if (slot < kRoofSlot) {
        // Variant 12 gives 312 to 314 for slots 0 to 2, or 872 to 874 on frozen ground.
        return kWallPictureBase + variant + slot + (snow ? kSnowPictureOffset : 0);
    }
    if (slot == kRoofSlot) {
        return roofPicture;
    }
    return slot == kExtraSlot && kind == kChurch ? (snow ? kSnowChurchPicture : kChurchPicture) : 0;
}

void Structure::chooseVariant(bool pickNew) {
    const bool snow = isFrozenGround(mapBattleServices().groundCondition());
    // Without pickNew the variant and roof stay as they are and just the handles are taken again,
    // which is what clone needs for a copy that looks the same.
    if (pickNew) {
        if (kind == kChurch) {
            variant = 37;
        } else if (kind == terrain::kLightBuilding) {
            // The draw gives variant 12, 15, 18 or 46. Variants within a run lie 3 apart because
            // each uses three consecutive wall pictures.
            const int32_t d = randomBelow(4);
            variant = d == 3 ? 46 : 12 + 3 * d;
        } else if (kind == terrain::kTallLightFloor) {
            variant = 30 + 3 * randomBelow(2);
        } else if (tall != 0) {
            variant = 21 + 3 * randomBelow(3);
        } else {
            variant = 3 * randomBelow(4);
        }
        // The roof number is stored, unlike the wall numbers, so a later reload keeps it even if
        // the ground condition has changed: 1200 on frozen ground, else 1201 or 1202.
        roofPicture = static_cast<int16_t>(snow ? kSnowRoof : kSnowRoof + 1 + randomBelow(2));
    }
    // The old handles go first, since the loop below overwrites them. This also leaves the
    // structure without pictures when there is no source.
    releaseTextures();
    MapPictureSource* source = mapServices().pictures;
    if (source == nullptr) {
        return;
    }
    for (int32_t slot = 0; slot < kPictureSlots; ++slot) {
        const int32_t number = pictureNumber(slot, snow);
        if (number != 0) {
            pictures[static_cast<size_t>(slot)] = source->texture(number);
        }
    }
}

void Structure::releaseTextures() {
    for (MapTexture*& picture : pictures) {
        disposeAndClear(picture);
    }
}

// Copies the state but not the texture handles, which each structure owns and destroys itself. A
// new state field must be added here, or clone loses it.
void Structure::copyStateTo(Structure& other) const {
    other.tileX = tileX;
    other.tileY = tileY;
    other.damage = damage;
    other.orientation = orientation;
    other.footprint = footprint;
    other.kind = kind;
    other.tall = tall;
    other.drawState = drawState;
    other.collapsed = collapsed;
    other.joinAlongY = joinAlongY;
    other.joinAlongX = joinAlongX;
    other.variant = variant;
    other.roofPicture = roofPicture;
    other.baseHeight = baseHeight;
}

Structure* Structure::clone() const {
    auto* copy = new Structure;
    copyStateTo(*copy);
    // Handles are never shared: the copy takes its own on the same pictures, when this one holds any.
    if (std::any_of(pictures.begin(), pictures.end(), [](const MapTexture* p) { return p != nullptr; })) {
        copy->chooseVariant(false);
    }
    return copy;
}

// --- State record ---------------------------------------------------------------------------------------

void Structure::write(FileStream& stream) const {
    // Kind, footprint and pictures are not in the record, so it can be applied only to a structure
    // that already has them.
    stream.writeInt16(static_cast<int16_t>(tileX));
    stream.writeInt16(static_cast<int16_t>(tileY));
    // writeScaled clamps to 16 bits, so heavy damage is stored as the largest value instead of wrapping
    // into a negative one that a reader would skip.
    stream.writeScaled(damage, kDamageScale);
    const uint8_t flags =
        static_cast<uint8_t>((joinAlongX != 0 ? kJoinAlongXBit : 0) | (joinAlongY != 0 ? kJoinAlongYBit : 0) |
                             (collapsed != 0 ? kCollapsedBit : 0));
    stream.writeByte(flags);
    stream.writeByte(0);  // no further bytes
}

void Structure::setState(Battlefield& map, bool apply, bool fallen, float newDamage, bool alongY,
                         bool alongX) {
    // With apply false just the fields change: no cell is stamped, and a fallen bridge keeps its
    // kind. With apply true the collapse hurts nobody and makes no dust, as this restores a known
    // result.
    damage = newDamage;
    joinAlongY = alongY ? 1 : 0;
    joinAlongX = alongX ? 1 : 0;
    if (!apply) {
        if (fallen) {
            collapsed = 1;
            joinAlongX = 0;
            joinAlongY = 0;
        }
        return;
    }
    if (fallen) {
        collapse(map, false, false, 0);
    } else if (!alongX || !alongY) {
        // Stamping the whole footprint removes earlier join strips; stampJoins then puts back
        // those still set. In the other order the footprint would cover the strips. With both
        // joins set nothing needs stamping.
        stampFootprint(map);
        stampJoins(map);
    }
}

// --- Hit test -------------------------------------------------------------------------------------------

bool Structure::contains(const Battlefield& map, float x, float y, bool widen) const {
    if (isBridge()) {
        // The box comes from the first three corners, cut to whole metres and then widened:
        // corners from x 40.7 to 60.2 accept x from 38.5 to 61.5. The terrain under the point is
        // not asked.
        const float minX = std::trunc(std::min({footprint[0].x, footprint[1].x, footprint[2].x}));
        const float maxX = std::trunc(std::max({footprint[0].x, footprint[1].x, footprint[2].x}));
        const float minY = std::trunc(std::min({footprint[0].y, footprint[1].y, footprint[2].y}));
        const float maxY = std::trunc(std::max({footprint[0].y, footprint[1].y, footprint[2].y}));
        return x >= minX - kBridgeBoxMargin && x <= maxX + kBridgeBoxMargin && y >= minY - kBridgeBoxMargin &&
               y <= maxY + kBridgeBoxMargin;
    }
    // Being in the tile is not enough for a building: the cell must also hold a structure kind up
    // to kHeavyFloor, or rubble, so open ground beside a small house is no hit.
    const int32_t under = map.terrainKindAt(x, y);
    if (!(terrain::isStructureKind(under) && under <= terrain::kHeavyFloor) && under != terrain::kRubble) {
        return false;
    }
    // Kinds that may fill less than their tile, and collapsed structures, get no widening even
    // when the caller asks for it.
    const bool wholeTile = kind != terrain::kLightBuilding && kind != terrain::kHeavyBuilding &&
                           kind != terrain::kTallLightFloor && collapsed == 0;
    const float reach = widen && wholeTile ? kWidenReach : 0.0f;
    return nearTile(x, reach, tileX) && nearTile(y, reach, tileY);
}

std::array<float, 4> Structure::reachBox() const {
    // The tile with the widening either side, and one metre more where truncation folds points in.
    const float reach = kWidenReach + 1.0f;
    // Order is min x, min y, max x, max y. The box must enclose what contains can accept, so it
    // has to grow with that test. The extra metre matters at tile 0: x = -2.0 plus 1.1 is -0.9,
    // which truncates to zero and counts as inside.
    std::array<float, 4> box = {static_cast<float>(tileX) * kTileMetres - reach,
                                static_cast<float>(tileY) * kTileMetres - reach,
                                static_cast<float>(tileX + 1) * kTileMetres + reach,
                                static_cast<float>(tileY + 1) * kTileMetres + reach};
    if (isBridge()) {
        const float margin = kBridgeBoxMargin + 1.0f;
        for (int32_t k = 0; k < 3; ++k) {
            const GroundPoint& c = footprint[static_cast<size_t>(k)];
            box[0] = std::min(box[0], c.x - margin);
            box[1] = std::min(box[1], c.y - margin);
            box[2] = std::max(box[2], c.x + margin);
            box[3] = std::max(box[3], c.y + margin);
        }
    }
    return box;
}

// Each axis moves on its own and does not overshoot: 10 m away moves 1.3 m, 0.5 m away moves
// exactly onto the centre line.
void Structure::nudgeTowardCentre(float& x, float& y) const {
    const GroundPoint centre = tileCentre();
    x += std::clamp(centre.x - x, -kNudgeStep, kNudgeStep);
    y += std::clamp(centre.y - y, -kNudgeStep, kNudgeStep);
}

// --- Damage and collapse --------------------------------------------------------------------------------

bool Structure::takeDamage(Battlefield& map, float amount) {
    if (collapsed != 0) {
        return false;
    }
    // Half the amount counts in full; the other half comes from a random draw, so equal hits can
    // add different damage.
    damage += (amount + randomScaled(amount)) * 0.5f;
    // Written as a negation so that a damage value that is not a number leaves the structure
    // standing.
    if (!(damage > collapseThreshold())) {
        return false;
    }
    collapse(map, true, false, 0);
    MapBattleServices& battle = mapBattleServices();
    const GroundPoint centre = tileCentre();
    MapEvent sound = mapEventAt(kMapSoundEvent, 0, centre.x, centre.y);
    sound.z = map.groundElevationAt(centre.x, centre.y);
    // Low structures use sound 160 or 161, tall ones 161 or 162. Reading tall after the collapse
    // works because collapse does not change it.
    sound.soundNumber = static_cast<int16_t>(kCollapseSound + randomBelow(2) + (tall != 0 ? 1 : 0));
    sound.soundCategory = kCollapseSoundCategory;
    sound.value = kCollapseSoundLevel;
    battle.recordEvent(sound);
    return true;
}

void Structure::blast(Battlefield& map, float strength, float x, float y) {
    const GroundPoint centre = tileCentre();
    const float d = std::hypot(x - centre.x, y - centre.y);
    // The negated test also turns away a distance that is not a number.
    if (!(d <= kBlastReach)) {
        return;
    }
    float applied = strength;
    if (!(d < kBlastReach && contains(map, x, y, true))) {
        // A miss gets half strength less 8 for each metre beyond 10: strength 200 at 15 m applies
        // 100 - 40 = 60, and at 25 m it falls below zero and does nothing.
        applied = 0.5f * strength - kBlastFallOffPerMetre * std::max(d - kBlastFullRadius, 0.0f);
    }
    // takeDamage returns true just for the hit that brings the structure down, so further blasts
    // on the ruin do not record the collapse event again.
    if (!(applied > 0.0f) || !takeDamage(map, applied)) {
        return;
    }
    mapBattleServices().recordEvent(mapEventAt(kStructureCollapseEvent, 0, centre.x, centre.y));
}

void Structure::collapse(Battlefield& map, bool hurtOccupants, bool makeDust, int32_t dustTick) {
    // A second collapse would hurt the occupants and raise dust again, so the first one is final.
    if (collapsed != 0) {
        return;
    }
    // A bridge changes kind but is not yet marked collapsed, because stampFootprint writes rubble
    // for anything marked; this way its cells get the wreck kind instead. A building keeps its
    // kind.
    switch (kind) {
        case kWoodBridge:
        case kWoodSpan:
            kind = kWreckedWoodBridge;
            break;
        case kStoneBridge:
        case kTallStoneBridge:
        case kTallLandBridge:
        case kStoneSpan:
        case kTallSpan:
            kind = kWreckedStoneBridge;
            break;
        default:
            // A building is marked first, so that its cells become rubble.
            collapsed = 1;
            break;
    }
    joinAlongX = 0;
    joinAlongY = 0;
    stampFootprint(map);
    collapsed = 1;

    MapBattleServices& battle = mapBattleServices();
    // The stamp has to come before this loop, since the units on a bridge are found by the wreck
    // kind now under them. Units in a building are found by position through contains.
    if (hurtOccupants) {
        for (int32_t i = 0; i < battle.unitCount(); ++i) {
            const MapUnitView unit = battle.unitView(i);
            if (isBridge()) {
                if (unit.terrainUnder == kWreckedWoodBridge || unit.terrainUnder == kWreckedStoneBridge) {
                    battle.unitFallsWithBridge(i);
                }
            } else if (contains(map, unit.x, unit.y, unit.verticalLevel != 0.0f)) {
                battle.unitCaughtInCollapse(i);
            }
        }
    }
    // Runs for restored collapses too, as the upper floor is gone whether or not anyone was hurt.
    battle.dropUpperFloorWaypoints(tileX, tileY);
    if (makeDust) {
        const GroundPoint centre = tileCentre();
        battle.addCollapseDust(centre.x, centre.y, tall != 0, dustTick);
    }
}

// --- Terrain --------------------------------------------------------------------------------------------

void Structure::stampFootprint(Battlefield& map) const {
    // A church is stamped as a tall heavy floor, so neighbouring tiles can join to it like any
    // other such building.
    const int32_t cellKind = collapsed != 0    ? terrain::kRubble
                             : kind == kChurch ? terrain::kTallHeavyFloor
                                               : kind;
    // The deck lies 6 height units above the base, or 12 when tall: with a base of 2.95 and a
    // heightUnit of 0.5 that is 5.95 or 8.95. Buildings pass 0.
    const float deck = isBridge() ? baseHeight + (tall != 0 ? 4.0f : 2.0f) * 3.0f * map.heightUnit : 0.0f;
    // Tall buildings other than the tall light kind fill their whole tile whatever their footprint
    // says.
    if (tall != 0 && !isBridge() && kind != terrain::kTallLightFloor) {
        map.stampTerrainTile(tileX, tileY, cellKind, deck);
        return;
    }
    stampQuad(map, footprint, -kStampShift, -kStampShift, cellKind, deck);
}

void Structure::stampJoins(Battlefield& map) const {
    if ((kind != terrain::kTallHeavyFloor && kind != kChurch) || collapsed != 0) {
        return;
    }
    const GroundPoint c = tileCentre();
    const float half = kTileMetres * 0.5f;
    // Each structure looks just toward +y and +x, so a pair is joined by the one on the lower
    // side. The neighbour must already be stamped, because its cell kind is read from the map; a
    // collapsed neighbour shows rubble and gets no strip.
    if (joinAlongY != 0 && map.terrainKindAt(c.x, c.y + kTileMetres) == terrain::kTallHeavyFloor) {
        const std::array<GroundPoint, 4> strip = {{{c.x - half, c.y + kJoinInset},
                                                   {c.x - half, c.y + half},
                                                   {c.x + half, c.y + half},
                                                   {c.x + half, c.y + kJoinInset}}};
        // The strip lies inside this structure's own tile, from 7.9 m off the centre to the edge,
        // and lowers those cells from the tall kind to kHeavyFloor.
        stampQuad(map, strip, 0.0f, 0.0f, terrain::kHeavyFloor, 0.0f);
    }
    if (joinAlongX != 0 && map.terrainKindAt(c.x + kTileMetres, c.y) == terrain::kTallHeavyFloor) {
        const std::array<GroundPoint, 4> strip = {{{c.x + kJoinInset, c.y - half},
                                                   {c.x + kJoinInset, c.y + half},
                                                   {c.x + half, c.y + half},
                                                   {c.x + half, c.y - half}}};
        stampQuad(map, strip, 0.0f, 0.0f, terrain::kHeavyFloor, 0.0f);
    }
}
