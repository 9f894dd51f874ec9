/*
 * Carries a square mark on the terrain through placing, saving, discovery by the enemy, drawing
 * and lookup. `init` and `read` set position, size, heading and lift, then `updateHeights` derives
 * the heights and the flat and rough flags that `draw` relies on; these are not streamed. Marks
 * from the setup phase stay hidden from the other side until `tryReveal` calls `reveal`, and
 * `shownTo` answers for both drawing and lookup. A file-wide filter, set by `HiddenMarkFilter`,
 * decides whether `findGroundMarkAt` respects that hiding.
 */
#include "map/GroundMark.h"

#include <cmath>
#include <numbers>

#include "app/toolkit/BlockRecycler.h"
#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/FileStream.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapObjectList.h"
#include "map/MapServices.h"
#include "map/TerrainKind.h"

namespace {

/// Marks freed, kept for the next ones.
BlockRecycler freedMarks(sizeof(GroundMark));

// The side byte counts only while the filter is on. Both are plain globals, so a guard affects
// lookups on every thread.
bool filterOn = false;
uint8_t viewerSideByte = 0;

// `write` and `read` must share these scales and bits; changing one alters how marks already saved
// are read.
constexpr float kHalfSizeScale = 100.0f;
constexpr float kHeadingScale = 50.0f;
constexpr float kLiftScale = 200.0f;
constexpr uint8_t kCraterBit = 8;
constexpr uint8_t kSetupBit = 4;
constexpr uint8_t kRevealedBit = 2;
constexpr uint8_t kOwnerBit = 1;

constexpr float kFlatTolerance = 0.01f;
constexpr int32_t kRevealEventDelay = 4;
constexpr int32_t kSuppressionThatBlinds = 5;
constexpr float kSightInScatteredTrees = 45.0f;
constexpr float kSightInWoods = 20.0f;
constexpr float kSightInOpen = 140.0f;

// How far a drawn mark is lifted, as shares of the map's surface lift.
constexpr float kRoughFlatLift = 1.8f;
constexpr float kSmoothFlatLift = 0.5f;
constexpr float kRoughCentreLift = 1.5f;
// Added as it stands, whereas the three factors above are multiplied by the surface lift.
constexpr float kSmoothCentreRise = 0.2f;

bool hiddenFromViewer(const GroundMark& mark) {
    return filterOn && !mark.shownTo(viewerSideByte);
}

bool isSmoothKind(int32_t kind) {
    return kind == terrain::kOpenGround || kind == terrain::kCraterOpen;
}

float sightRadiusOver(int32_t kind) {
    return kind == terrain::kCraterScatteredTrees ? kSightInScatteredTrees
           : kind == terrain::kCraterWoods        ? kSightInWoods
                                                  : kSightInOpen;
}

}  // namespace

void* GroundMark::operator new(std::size_t size) {
    return freedMarks.take(size);
}

void GroundMark::operator delete(void* block, std::size_t size) {
    freedMarks.give(block, size);
}

void GroundMark::stockFreed(int32_t count) {
    freedMarks.stock(count);
}

// --- Making and heights ---------------------------------------------------------------------------------

void GroundMark::init(const Battlefield& map, float atX, float atY, float size, bool isCrater, float turn,
                      float newLift) {
    const MapBattleServices& battle = mapBattleServices();
    x = atX;
    y = atY;
    halfSize = size * 0.5f;
    crater = isCrater ? 1 : 0;
    heading = turn;
    lift = newLift;
    madeInSetup = battle.inSetupPhase() ? 1 : 0;
    if (madeInSetup != 0) {
        // A setup mark belongs to the defender: side byte 1 (Axis) unless the Axis attacks.
        revealed = 0;
        ownerSide = battle.attackingSide() != 0 ? 1 : 0;
    } else {
        // Only setup-phase marks are ever hidden.
        revealed = 1;
        ownerSide = 0;
    }
    updateHeights(map);
}

void GroundMark::cornerAt(int32_t k, float& cornerX, float& cornerY) const {
    const double radians = static_cast<double>(heading) * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    const float l = (c - s) * halfSize;
    const float e = (c + s) * halfSize;
    // Corners of the unturned square, starting at (-h, -h) and going by (-h, h), (h, h) and (h,
    // -h), then turned by the heading; `draw` uses the same order. With half size 2 and heading
    // 90, c is 0 and s is 1, so l is -2, e is 2 and corner 0 lands at offset (2, -2).
    const float offsets[4][2] = {{-l, -e}, {-e, l}, {l, e}, {e, -l}};
    cornerX = x + offsets[k][0];
    cornerY = y + offsets[k][1];
}

void GroundMark::updateHeights(const Battlefield& map) {
    centreHeight = map.groundElevationAt(x, y) + lift;
    bool smooth = isSmoothKind(map.terrainKindAt(x, y));
    bool level = true;
    for (int32_t k = 0; k < 4; ++k) {
        float cx = 0.0f;
        float cy = 0.0f;
        cornerAt(k, cx, cy);
        float& h = cornerHeights[static_cast<size_t>(k)];
        h = map.groundElevationAt(cx, cy) + lift;
        // Each corner is compared with the centre, so two corners may differ by nearly 0.02 and
        // still count as flat. The lift is in both heights and cancels out.
        level = level && std::fabs(h - centreHeight) <= kFlatTolerance;
        smooth = smooth && isSmoothKind(map.terrainKindAt(cx, cy));
    }
    flat = level ? 1 : 0;
    rough = smooth ? 0 : 1;
}

// --- Stream form ----------------------------------------------------------------------------------------

void GroundMark::write(FileStream& stream) const {
    const uint8_t flags =
        static_cast<uint8_t>((crater != 0 ? kCraterBit : 0) | (madeInSetup != 0 ? kSetupBit : 0) |
                             (revealed != 0 ? kRevealedBit : 0) | (ownerSide != 0 ? kOwnerBit : 0));
    stream.writeByte(flags);
    stream.writeFloat(x);
    stream.writeFloat(y);
    stream.writeScaled(halfSize, kHalfSizeScale);
    stream.writeScaled(heading, kHeadingScale);
    stream.writeScaled(lift, kLiftScale);
}

void GroundMark::read(FileStream& stream) {
    const uint8_t flags = stream.readByte();
    crater = (flags & kCraterBit) != 0 ? 1 : 0;
    madeInSetup = (flags & kSetupBit) != 0 ? 1 : 0;
    revealed = (flags & kRevealedBit) != 0 ? 1 : 0;
    ownerSide = (flags & kOwnerBit) != 0 ? 1 : 0;
    x = stream.readFloat();
    y = stream.readFloat();
    halfSize = stream.readScaled(kHalfSizeScale);
    heading = stream.readScaled(kHeadingScale);
    lift = stream.readScaled(kLiftScale);
    // Written as a negated range so that a NaN half size fails too. All fields have been consumed
    // by now, and zeroing position and size gives the height lookup below finite coordinates.
    if (!std::isfinite(x) || !std::isfinite(y) || !(halfSize >= 0.0f && halfSize <= kMostHalfSize)) {
        // A mark nowhere or of no blast's size: the file is not one the game wrote.
        x = 0.0f;
        y = 0.0f;
        halfSize = 0.0f;
        stream.markBad();
    }
    // Without a current map the heights and flags keep their earlier values, so `updateHeights`
    // must run before the mark is drawn.
    if (const Battlefield* map = mapServices().currentMap) {
        updateHeights(*map);
    }
}

// --- Reveal ---------------------------------------------------------------------------------------------

void GroundMark::tryReveal(const Battlefield& map) {
    // Neither `revealed` nor `madeInSetup` is tested here, and each success records another event,
    // so callers should pass only marks still hidden.
    MapBattleServices& battle = mapBattleServices();
    if (!battle.fogOfWar()) {
        reveal();
        return;
    }
    const float r = sightRadiusOver(map.terrainKindAt(x, y));
    for (int32_t i = 0; i < battle.unitCount(); ++i) {
        const MapUnitView unit = battle.unitView(i);
        const float dx = unit.x - x;
        const float dy = unit.y - y;
        const bool mayLook = unit.sideByte != ownerSide && unit.active &&
                             unit.suppressionState < kSuppressionThatBlinds && !unit.surrendered &&
                             (unit.category == 0 || unit.category == 1);
        // The box test and the distance go first so that the line of fire is asked only for units
        // in range. With a radius of 45, offsets of 40 and 30 pass the box but fail the circle at
        // 50.
        if (mayLook && std::fabs(dx) <= r && std::fabs(dy) <= r && std::hypot(dx, dy) < r &&
            battle.unitHasLineOfFireTo(i, x, y)) {
            reveal();
            return;
        }
    }
}

void GroundMark::reveal() {
    revealed = 1;
    mapBattleServices().recordEvent(mapEventAt(kMarkRevealedEvent, kRevealEventDelay, x, y));
}

bool GroundMark::shownTo(uint8_t viewer) const {
    // Takes a side byte, not a side number; the two run opposite ways, so convert with
    // `sideByteOfSide` first.
    return madeInSetup == 0 || revealed != 0 || ownerSide == viewer;
}

// --- Drawing --------------------------------------------------------------------------------------------

void GroundMark::draw(Drawing3D& drawing, const Battlefield& map, const Streamable* texture) const {
    if (!shownTo(sideByteOfSide(mapBattleServices().viewingSide()))) {
        return;
    }
    if (map.viewpointLevel() < kFarViewpointLevel && map.viewScaleAt(x, y, centreHeight) < kFlatDetailCut) {
        return;
    }
    const float surfaceLift = map.surfaceLiftAt(x, y);
    const float h = halfSize;
    const auto& z = cornerHeights;
    drawing.pushMatrix();
    // Moves only in the plane because the stored heights are already absolute. The rotation turns
    // the corners, so the vertices below are given unturned.
    drawing.translate(x, y, 0.0f);
    drawing.rotateZ(heading);
    if (texture != nullptr) {
        drawing.setTextureHandle(texture);
    }
    if (flat != 0) {
        const float raise = surfaceLift * (rough != 0 ? kRoughFlatLift : kSmoothFlatLift);
        drawing.drawTexturedQuad(-h, -h, z[0] + raise, 0.0f, 0.0f, -h, h, z[1] + raise, 0.0f, 1.0f, h, h,
                                 z[2] + raise, 1.0f, 1.0f, h, -h, z[3] + raise, 1.0f, 0.0f);
    } else {
        const float centre = centreHeight + (rough != 0 ? surfaceLift * kRoughCentreLift : kSmoothCentreRise);
        const float raise = rough != 0 ? surfaceLift : 0.0f;
        // The centre comes first, then the four corners with the first repeated to close the fan:
        // six points for four triangles.
        const float points[] = {0.0f, 0.0f, centre,       -h, -h, z[0] + raise, -h, h,  z[1] + raise,
                                h,    h,    z[2] + raise, h,  -h, z[3] + raise, -h, -h, z[0] + raise};
        const float uvs[] = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        drawing.drawTexturedFan(true, 4, points, uvs);
    }
    drawing.popMatrix();
}

// --- Lookup ---------------------------------------------------------------------------------------------

GroundMark* findGroundMarkAt(const MapObjectList* marks, float x, float y) {
    if (marks == nullptr) {
        return nullptr;
    }
    return marks->firstCovering(x, y, [](const GroundMark& mark) { return !hiddenFromViewer(mark); });
}

HiddenMarkFilter::HiddenMarkFilter(int32_t viewingSide)
    : previousOn_(filterOn), previousViewerSideByte_(viewerSideByte) {
    // The initialisers have saved the previous state by now. Nested guards must end in reverse
    // order of creation for it to come back correctly.
    filterOn = true;
    viewerSideByte = sideByteOfSide(viewingSide);
}

HiddenMarkFilter::~HiddenMarkFilter() {
    filterOn = previousOn_;
    viewerSideByte = previousViewerSideByte_;
}

bool HiddenMarkFilter::active() {
    return filterOn;
}
