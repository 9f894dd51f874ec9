/*
 * Rates the tiles of the computer side's setup zones and puts its fortifications on them. For
 * sight, buildSightGrid finds the directions that face the enemy's edges, and sightFromTile traces
 * the lines that sightProbes lays out and packs the result into one number per tile. For
 * fortifications, placeFortifications goes kind by kind, values the tiles by ground and distance
 * from the rear, and lets placeFortification pick from a shared list of records. Tiles are 20
 * metres wide, so 0.05 turns a coordinate into a tile index.
 */
#include <algorithm>
#include <cmath>

#include "ai/ComputerSetup.h"
#include "ai/KeySort.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/MapTile.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/Unit.h"

namespace {

/// The five directions that face each map edge, by edge (West, North, East, South).
constexpr int32_t kEdgeDirections[4][5] = {{10, 11, 12, 13, 14}, {14, 15, 0, 1, 2}, {2, 3, 4, 5, 6}, {6, 7, 8, 9, 10}};
constexpr int32_t kWest = 0;
constexpr int32_t kNorth = 1;
constexpr int32_t kEast = 2;
constexpr int32_t kSouth = 3;

// In the value map 0 is a tile neither valued nor blocked, 1 is one ruled out or taken, and 2 is
// the least a usable tile is worth.
constexpr int16_t kUnusable = 1;
constexpr int32_t kLeastValue = 2;
constexpr float kHighValue = 2000.0f;
constexpr float kMiddleValue = 1000.0f;
constexpr float kLowValue = 200.0f;

bool isBridgeKind(int32_t kind) {
    return kind >= terrain::kFirstBridge && kind <= terrain::kLastWreckedBridge;
}
bool isRoadKind(int32_t kind) {
    return kind == terrain::kDirtRoad || kind == terrain::kPavedRoad;
}
bool inRanges(int32_t kind, std::initializer_list<std::array<int32_t, 2>> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [kind](const auto& r) { return kind >= r[0] && kind <= r[1]; });
}

/// The blocking radius in tiles a kind keeps from the side's own units.
int32_t blockingRadius(int32_t kind) {
    switch (kind) {
        case kFortRoadblock:
        case kFortWire:
            return 1;
        case kTargetReferencePoint:
        case kDaisyChainMines:
            return 2;
        default:
            return 3;
    }
}

/// The rear factor along one axis: toward the own edge (at `high` coordinate when the side owns the high
/// edge) a tile counts less.
float rearFactor(const Battle& battle, int32_t side, float c, float extent, int32_t highEdge, int32_t lowEdge) {
    // The factor is 1 unless exactly one of the two edges is the side's own. With an extent of
    // 2000 and the high edge own, it is 1 up to 800, about 0.5 at 1400 and about 0 at 2000; with
    // the low edge own it climbs from 0 at 0 to about 1 at 1200.
    const int32_t high = battle.edgeOwner[static_cast<size_t>(highEdge)];
    const int32_t low = battle.edgeOwner[static_cast<size_t>(lowEdge)];
    float k = 1.0f;
    if (high == side && low != side && c > 0.4f * extent) {
        k = 1.0f - 1.66667f * (c - 0.4f * extent) / extent;
        // When nobody owns the opposite edge the penalty is halved: 0.5 becomes 0.75 and 0 becomes
        // 0.5.
        if (low == kNoEdgeOwner) {
            k = (k + 1.0f) * 0.5f;
        }
    } else if (low == side && high != side && c < 0.6f * extent) {
        k = 1.66667f * c / extent;
        if (high == kNoEdgeOwner) {
            k = (k + 1.0f) * 0.5f;
        }
    }
    return k;
}

}  // namespace

void SightGrid::allocate(const Battlefield& map) {
    tilesX_ = std::max(map.tilesX, 0);
    tilesY_ = std::max(map.tilesY, 0);
    cells_.allocate(sizeof(int16_t), tilesX_, tilesY_);
    // buildSightGrid writes own tiles alone, so the rest must read as 0.
    cells_.clear();
}

// Cells lie column by column: with 50 tiles in y, tile (3, 7) is cell 3 * 50 + 7 = 157. Off the
// grid, or before allocate, the answer is 0.
int16_t SightGrid::at(int32_t tileX, int32_t tileY) const {
    if (tileX < 0 || tileY < 0 || tileX >= tilesX_ || tileY >= tilesY_ || cells_.cellCount() == 0) {
        return 0;
    }
    return cells_.cellsAs<int16_t>()[static_cast<size_t>(tileX) * static_cast<size_t>(tilesY_) +
                                     static_cast<size_t>(tileY)];
}

void SightGrid::set(int32_t tileX, int32_t tileY, int16_t value) {
    if (tileX < 0 || tileY < 0 || tileX >= tilesX_ || tileY >= tilesY_ || cells_.cellCount() == 0) {
        return;
    }
    cells_.cellsAs<int16_t>()[static_cast<size_t>(tileX) * static_cast<size_t>(tilesY_) + static_cast<size_t>(tileY)] =
        value;
}

int16_t SightGrid::atPoint(float x, float y) const {
    // The test precedes the cast because truncation goes toward zero: -5 * 0.05 = -0.25 would
    // become tile 0. In this negated form it turns away NaN too.
    if (!(x >= 0.0f) || !(y >= 0.0f)) {
        return 0;
    }
    return at(static_cast<int32_t>(x * 0.05f), static_cast<int32_t>(y * 0.05f));
}

// Side 1 has zones 1 to 3 and any other side number 4 to 6; other zones belong to neither.
bool isOwnSetupZone(int32_t zone, int32_t side) {
    return side == 1 ? zone >= 1 && zone <= 3 : zone >= 4 && zone <= 6;
}

std::array<bool, 16> enemyEdgeDirections(const PlanContext& context) {
    std::array<bool, 16> flags{};
    // Sides are numbered 0 and 1. Corner directions stand in two rows, and the flags keep them
    // single: an enemy on the north and east edges gives nine directions, not ten.
    const int32_t enemy = 1 - context.computerSide;
    for (int32_t edge = 0; edge < 4; ++edge) {
        if (context.battle.edgeOwner[static_cast<size_t>(edge)] == enemy) {
            for (const int32_t d : kEdgeDirections[edge]) {
                flags[static_cast<size_t>(d)] = true;
            }
        }
    }
    return flags;
}

void buildSightGrid(PlanContext& context, SightGrid& grid) {
    const Battlefield& map = *context.battle.battlefield;
    const std::array<bool, 16> flags = enemyEdgeDirections(context);
    addSeconds(context.setupTimes != nullptr ? &context.setupTimes->sightGrid : nullptr, [&] {
        grid.allocate(map);
        for (int32_t cx = map.tilesX - 1; cx >= 0; --cx) {
            for (int32_t cy = map.tilesY - 1; cy >= 0; --cy) {
                const MapTile* tile = map.tileAt(cx, cy);
                if (tile != nullptr && isOwnSetupZone(tile->zone, context.computerSide)) {
                    grid.set(cx, cy, sightFromTile(context, cx, cy, flags));
                }
            }
        }
    });
}

void sightProbes(PlanContext& context, int32_t tileX, int32_t tileY, const std::array<bool, 16>& directions,
                 std::vector<SightProbe>& out) {
    const Battlefield& map = *context.battle.battlefield;
    const float visibility = context.battle.visibilityDistance;
    const float cx = (static_cast<float>(tileX) + 0.5f) * 20.0f;
    const float cy = (static_cast<float>(tileY) + 0.5f) * 20.0f;
    const float z = map.groundElevationAt(cx, cy);
    for (int32_t range = 0; range < 4; ++range) {
        float r = kSightRanges[range];
        // A range beyond the visibility becomes a share of it that still grows with the range, so
        // two such ranges do not end at the same point. With a visibility of 500, a range of 600
        // becomes 500 * 0.8 = 400 and one of 800 becomes 450.
        if (r > visibility) {
            r = visibility * (0.5f + r / 2000.0f);
        }
        for (size_t d = 0; d < 16; ++d) {
            if (!directions[d]) {
                continue;
            }
            SightProbe probe{cx, cy, z, cx + r * kSightDirections[d][0], cy + r * kSightDirections[d][1], 0.0f,
                             false, range >= 2};
            probe.onMap = map.containsPoint(probe.x1, probe.y1);
            if (probe.onMap) {
                probe.z1 = map.surfaceElevationAt(probe.x1, probe.y1);
            }
            out.push_back(probe);
        }
    }
}

// Returns two percentages in one number, the far band times 256 plus the near band: far 75 and
// near 40 give 19240. The largest result, 100 * 256 + 100 = 25700, still fits int16_t.
int16_t sightFromTile(PlanContext& context, int32_t tileX, int32_t tileY, const std::array<bool, 16>& directions) {
    const Battlefield& map = *context.battle.battlefield;
    static std::vector<SightProbe> probes;  // kept between tiles: the grid asks for thousands
    // sightProbes only appends, so the last tile's probes must go first. The buffer is shared by
    // all calls, which therefore must not overlap.
    probes.clear();
    sightProbes(context, tileX, tileY, directions, probes);
    float open[2] = {0.0f, 0.0f};
    float counted[2] = {0.0f, 0.0f};
    for (const SightProbe& p : probes) {
        const size_t band = p.far ? 1 : 0;
        if (p.onMap) {
            float seen = 0.0f;
            float distance = 0.0f;
            const bool traced = map.traceLineOfSight(false, true, false, p.x0, p.y0, p.z0, p.x1, p.y1, p.z1, seen,
                                                     distance, nullptr, nullptr, nullptr);
            open[band] += traced && seen > 0.0f ? 1.0f : 0.0f;
            counted[band] += 1.0f;
        } else {
            // A probe past the map's edge sees out of it half the time.
            open[band] += 0.25f;
            // Three probes on the map, two of them open, and one past the edge give 2.25 / 3.5, or
            // 64 percent.
            counted[band] += 0.5f;
        }
    }
    // The floor of 1 keeps an empty band, as when no direction is flagged, from dividing 0 by 0;
    // its share is then 0.
    const auto share = [&](size_t band) { return static_cast<int32_t>(100.0f * open[band] / std::max(counted[band], 1.0f)); };
    return static_cast<int16_t>(share(1) * 256 + share(0));
}

bool isBadGroundAt(const Battlefield& map, float x, float y) {
    // Off the map counts as bad ground, so the map's edge closes off a road as woods or water do.
    if (!map.containsPoint(x, y)) {
        return true;
    }
    const int32_t kind = map.terrainKindAt(x, y);
    return kind == terrain::kMarsh || kind == terrain::kWoods || kind == 15 || kind == terrain::kRough ||
           kind == terrain::kRubble || (kind >= 20 && kind <= 24) || kind == terrain::kWater ||
           kind == terrain::kIce || kind == terrain::kTallHeavyFloor;
}

float fortificationGroundValue(const Battlefield& map, int32_t kind, float cx, float cy, int32_t fortificationKind) {
    const bool chokePoint =
        fortificationKind == kFortRoadblock || fortificationKind == kAntitankMines || fortificationKind == kDaisyChainMines;
    if (chokePoint) {
        const bool road = isRoadKind(kind) || (fortificationKind != kAntitankMines && isBridgeKind(kind));
        if (!road) {
            return kLowValue;
        }
        // The high value needs bad ground on both opposite neighbours along one axis. A road with
        // woods to its north and south gets 2000; with woods to its north alone and open ground
        // elsewhere it gets 1000.
        const bool across = isBadGroundAt(map, cx + 20.0f, cy) && isBadGroundAt(map, cx - 20.0f, cy);
        const bool along = isBadGroundAt(map, cx, cy + 20.0f) && isBadGroundAt(map, cx, cy - 20.0f);
        return across || along ? kHighValue : kMiddleValue;
    }
    if (fortificationKind == kTargetReferencePoint) {
        if (inRanges(kind, {{4, 9}, {13, 15}, {18, 19}, {21, 23}, {26, 26}, {31, 34}, {36, 41}})) {
            return kHighValue;
        }
        return kind == terrain::kWater ? kLowValue : kMiddleValue;
    }
    if (inRanges(kind, {{12, 15}, {18, 19}, {21, 23}})) {
        return kHighValue;
    }
    return kind == 24 || kind == terrain::kWater || kind >= 31 ? kLowValue : kMiddleValue;
}

int32_t fortificationTileValue(PlanContext& context, int32_t tileX, int32_t tileY, Unit& fortification) {
    const Battle& battle = context.battle;
    const Battlefield& map = *battle.battlefield;
    const auto cx = static_cast<float>(static_cast<int32_t>((static_cast<float>(tileX) + 0.5f) * 20.0f));
    const auto cy = static_cast<float>(static_cast<int32_t>((static_cast<float>(tileY) + 0.5f) * 20.0f));
    if (!fortification.isValidSpot(cx, cy, true)) {
        return kUnusable;
    }
    const float v = fortificationGroundValue(map, map.terrainKindAt(cx, cy), cx, cy, fortification.typeIndex);
    const int32_t side = context.computerSide;
    // The axes multiply, so a tile toward the rear on both loses twice: 2000 * 0.5 * 0.5 = 500.
    float f = rearFactor(battle, side, cy, map.heightMetres, kNorth, kSouth);
    f *= rearFactor(battle, side, cx, map.widthMetres, kEast, kWest);
    const auto value = static_cast<int32_t>(v * f);
    // Close to the own edge the product can truncate to 0 or 1. It is raised to 2 because 0 would
    // drop the tile from the list and 1 would mark it unusable.
    return value <= 1 ? kLeastValue : value;
}

void placeFortifications(PlanContext& context, std::vector<Unit*>& fortifications) {
    // The order is a priority: each pass reads positions from battle.units, so a piece placed
    // there blocks its tile for later kinds. Pieces of a kind not named here stay in the caller's
    // list.
    for (const int32_t kind : {kFortRoadblock, kFortWire, kTargetReferencePoint, kAntipersonnelMines, kAntitankMines,
                               kDaisyChainMines}) {
        std::vector<Unit*> ofKind;
        std::erase_if(fortifications, [&](Unit* u) {
            if (u->typeIndex != kind) {
                return false;
            }
            ofKind.push_back(u);
            return true;
        });
        if (!ofKind.empty()) {
            placeFortificationsOfKind(context, ofKind);
        }
    }
}

// The pieces must all be of one kind, since the tile values and the blocking radius are taken from
// the first. The list comes back empty even when a piece found no place.
void placeFortificationsOfKind(PlanContext& context, std::vector<Unit*>& fortifications) {
    if (fortifications.empty()) {
        return;
    }
    Battle& battle = context.battle;
    const Battlefield& map = *battle.battlefield;
    const int32_t columns = map.tilesX;
    const int32_t rows = map.tilesY;
    std::vector<int16_t> cells(static_cast<size_t>(std::max(columns, 0)) * static_cast<size_t>(std::max(rows, 0)), 0);
    const auto cellAt = [&](int32_t c, int32_t r) -> int16_t& {
        return cells[static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r)];
    };
    Unit& first = *fortifications.front();
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            const MapTile* tile = map.tileAt(c, r);
            if (tile != nullptr && isOwnSetupZone(tile->zone, context.computerSide)) {
                cellAt(c, r) = static_cast<int16_t>(fortificationTileValue(context, c, r, first));
            }
        }
    }
    const int32_t radius = blockingRadius(first.typeIndex);
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit* u = battle.units.get<Unit>(i);
        if (u->sideNumber() != context.computerSide || !(u->x >= 0.0f) || !(u->y >= 0.0f)) {
            continue;
        }
        // Blocking follows valuing so that it overwrites the values. A fortification blocks its
        // own tile, any other unit a square around it: with radius 3, a unit on tile (10, 10)
        // rules out tiles 7 to 13 on both axes.
        const int32_t r = u->category == kCategoryFortification ? 0 : radius;
        const auto tx = static_cast<int32_t>(u->x * 0.05f);
        const auto ty = static_cast<int32_t>(u->y * 0.05f);
        for (int32_t c = std::max(tx - r, 0); c <= std::min(tx + r, columns - 1); ++c) {
            for (int32_t rr = std::max(ty - r, 0); rr <= std::min(ty + r, rows - 1); ++rr) {
                cellAt(c, rr) = kUnusable;
            }
        }
    }
    std::vector<TileScanRecord> storage;
    for (int32_t c = columns - 1; c >= 0; --c) {
        for (int32_t r = rows - 1; r >= 0; --r) {
            if (cellAt(c, r) != 0) {
                TileScanRecord record;
                record.tileX = static_cast<int16_t>(c);
                record.tileY = static_cast<int16_t>(r);
                record.value = cellAt(c, r);
                record.zone = static_cast<int16_t>(map.tileAt(c, r)->zone);
                storage.push_back(record);
            }
        }
    }
    if (!storage.empty()) {
        // Pointers are taken once storage is full, because a push_back could move the records. All
        // pieces share this list, so a tile taken by one is marked for the next.
        std::vector<TileScanRecord*> records;
        records.reserve(storage.size());
        for (TileScanRecord& record : storage) {
            records.push_back(&record);
        }
        for (Unit* u : fortifications) {
            placeFortification(context, *u, records);
        }
    }
    fortifications.clear();
}

void placeFortification(PlanContext& context, Unit& fortification, std::vector<TileScanRecord*>& records) {
    const Battlefield& map = *context.battle.battlefield;
    // -1 stands for no particular zone, so a target reference point goes by score alone.
    const int32_t wanted = fortification.typeIndex == kTargetReferencePoint ? -1 : fortification.setupZone;
    // Each piece draws fresh scores, so good tiles are favoured but not certain. A tile worth 1000
    // with a draw of 1.1 scores 1500 and beats one worth 2000 with a draw of 0.3, which scores
    // 1400.
    for (TileScanRecord* record : records) {
        record->score = static_cast<int16_t>((randomScaled(1.2f) + 0.4f) * static_cast<float>(record->value));
    }
    sortWith(records, [wanted](const TileScanRecord* a, const TileScanRecord* b) {
        const bool aIn = a->zone == wanted;
        const bool bIn = b->zone == wanted;
        if (aIn != bIn) {
            return aIn ? -1 : 1;
        }
        return a->score > b->score ? -1 : (a->score < b->score ? 1 : 0);
    });
    advanceProgress(context);
    if (records.empty()) {
        return;
    }
    TileScanRecord& best = *records.front();
    // The sort puts the wanted zone first, so a front record from another zone means the wanted
    // one has no record. The piece then keeps the position it had.
    if (wanted != -1 && best.zone != fortification.setupZone) {
        return;
    }
    fortification.x = (static_cast<float>(best.tileX) + 0.5f) * 20.0f;
    fortification.y = (static_cast<float>(best.tileY) + 0.5f) * 20.0f;
    // The record stays in the list. The low value is what marks it as taken, since the next piece
    // draws a new score from it.
    best.value = 1;
    best.score = 1;
    if (fortification.typeIndex == kFortWire) {
        fortification.heading = randomScaled(360.0f);
    } else if (fortification.typeIndex == kFortRoadblock) {
        const auto crossing = [](int32_t kind) { return isRoadKind(kind) || isBridgeKind(kind); };
        const float x = fortification.x;
        const float y = fortification.y;
        // North-south needs a road or bridge on both sides, east-west on one side only. The
        // heading is left as it was only when the road runs east or west and not north-south.
        const bool northSouth = crossing(map.terrainKindAt(x, y + 20.0f)) && crossing(map.terrainKindAt(x, y - 20.0f));
        const bool eastWest = crossing(map.terrainKindAt(x + 20.0f, y)) || crossing(map.terrainKindAt(x - 20.0f, y));
        if (northSouth || !eastWest) {
            fortification.heading = 90.0f;
        }
    }
    // The shift comes last, so the terrain tests above start from the exact tile centre. A draw of
    // 3 moves the piece by -1.
    fortification.x += 2.0f - randomScaled(4.0f);
    fortification.y += 2.0f - randomScaled(4.0f);
}
