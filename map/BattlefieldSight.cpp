// Line of sight, line of fire, the first barrier along a line and shell paths over the 2 m terrain cells.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "map/Battlefield.h"
#include "map/ComputationObserver.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/MapUnit.h"
#include "map/SmokeCloud.h"
#include "map/TerrainKind.h"

namespace {

constexpr float kEyeHeight = 1.7f;
/// The hull-down test ends the line this much lower: 0.34 m above the target's ground.
constexpr float kLowTargetDrop = 1.36f;
constexpr double kMaxSightDistance = 5000.0;
constexpr float kSampleStep = 2.0f;
constexpr float kNearEnd = 6.0f;
/// Below this share a line counts as blocked.
constexpr float kBlockedBelow = 0.3f;
constexpr float kSmokeLayerFactor = 0.85f;
constexpr float kVehicleSmokeReach = 20.0f;
constexpr float kCloudReach = 30.0f;
/// The retry's open line is reported blocked this share short of the target.
constexpr double kShortOfTarget = 0.001;

constexpr double kBarrierProbeStep = 2.0;
constexpr double kBarrierProbeReach = 14.0;
/// Probes this close to the start ignore cells of the start's own kind.
constexpr double kOwnKindReach = 5.0;
constexpr float kWallRise = 2.4f;
constexpr float kBocageRise = 4.5f;
/// What is known of a block of cells for the barrier probes.
constexpr uint8_t kBlockNotLooked = 0;
constexpr uint8_t kBlockWithoutBarrier = 1;
constexpr uint8_t kBlockWithBarrier = 2;
constexpr int32_t kVehicleSmokeLayers = 3;
constexpr float kLightFireReach = 4.0f;
constexpr float kFireReach = 8.0f;

/// How far above the ground a barrier of the kind stands: bocage, a wall or a hedge; -1 for other kinds.
float barrierRise(int32_t kind) {
    return kind == terrain::kBocage                            ? kBocageRise
           : kind == terrain::kWall || kind == terrain::kHedge ? kWallRise
                                                               : -1.0f;
}

bool isBarrierKind(int32_t kind) {
    return barrierRise(kind) >= 0.0f;
}

constexpr int32_t kSeasons = 4;
constexpr int32_t kSummer = 1;
constexpr int32_t kWinter = 3;
using KindFactors = std::array<float, terrain::kMaxKind + 1>;

/// Sight factors by season: in winter bare trees and woods let more through, and outside summer so does a
/// wheat field.
constexpr std::array<KindFactors, kSeasons> kSeasonSightFactors = [] {
    std::array<KindFactors, kSeasons> tables{};
    for (int32_t season = 0; season < kSeasons; ++season) {
        for (int32_t kind = 0; kind <= terrain::kMaxKind; ++kind) {
            float f = terrain::kSightObstacles[static_cast<size_t>(kind)].sightFactor;
            const bool bareTrees = kind == terrain::kScatteredTrees || kind == terrain::kWoods ||
                                   kind == terrain::kTreesOnSlope || kind == terrain::kWoodedSlope;
            if ((season == kWinter && bareTrees) || (season != kSummer && kind == terrain::kWheatField)) {
                f = 0.4f * f + 0.6f;
            }
            tables[static_cast<size_t>(season)][static_cast<size_t>(kind)] = f;
        }
    }
    return tables;
}();

constexpr KindFactors kShellFactors = [] {
    KindFactors table{};
    for (int32_t kind = 0; kind <= terrain::kMaxKind; ++kind) {
        table[static_cast<size_t>(kind)] = terrain::kSightObstacles[static_cast<size_t>(kind)].shellFactor;
    }
    return table;
}();

/// What one walk charges for buildings; the rest of a sample's value is common to sight and shells.
struct WalkRules {
    const KindFactors* factors;
    float enterFar;  ///< entering a building from outside away from the ends
    float leaveFar;  ///< multiplies the first sample after a building away from the ends
};
constexpr float kInsideBuilding = 0.88f;
constexpr float kNearEndBuilding = 0.95f;
constexpr float kSightEnterFar = 0.45f;
constexpr float kShellEnterFar = 0.88f;

/// The three flags one walk keeps, and its near-end allowance.
struct WalkState {
    bool previousBuilding = false;
    bool enteredBuilding = false;
    bool previousBocage = false;
    bool allowanceFree = true;
};

/// The share of the line one sample inside the grid keeps (0 blocked). stepFactor is the light factor (1
/// for fire and shells); smoke multiplies it outside buildings.
float sampleValue(WalkState& state, const WalkRules& rules, int32_t kind, float ground, float height,
                  bool nearEnd, bool firstSample, float stepFactor, float smokeFactor) {
    if (!nearEnd) {
        state.allowanceFree = true;
    }
    const bool nearAndFree = nearEnd && state.allowanceFree;
    const bool wasBuilding = state.previousBuilding;
    const bool wasBocage = state.previousBocage;
    state.previousBuilding = false;
    state.previousBocage = false;
    if (height <= ground && !terrain::isDeckKind(kind)) {
        return 0.0f;
    }
    if (terrain::isBuildingKind(kind) && height <= ground + terrain::buildingRoofHeight(kind)) {
        state.previousBuilding = true;
        if (kind == terrain::kHeavyFloor) {
            return 0.0f;
        }
        if (firstSample || wasBuilding) {
            return kInsideBuilding;
        }
        state.enteredBuilding = true;
        if (nearAndFree) {
            state.allowanceFree = false;
            return kNearEndBuilding;
        }
        return rules.enterFar;
    }
    float value = stepFactor * smokeFactor;
    if (wasBuilding) {
        if (nearAndFree) {
            state.allowanceFree = false;
            value *= kNearEndBuilding;
        } else {
            value *= rules.leaveFar;
        }
    }
    if (terrain::isDeckKind(kind) || terrain::isBuildingKind(kind)) {
        return value;
    }
    if (state.enteredBuilding) {
        return 0.0f;  // nothing behind a building the line went into is seen
    }
    const terrain::SightObstacle& obstacle = terrain::kSightObstacles[static_cast<size_t>(kind)];
    if (obstacle.height <= 0.0f || height > ground + obstacle.height) {
        return value;
    }
    if (kind != terrain::kBocage) {
        return value * (*rules.factors)[static_cast<size_t>(kind)];
    }
    // Bocage blocks, except close to an end: one crossing there costs its factor once.
    state.previousBocage = true;
    if (!nearAndFree) {
        return 0.0f;
    }
    return wasBocage ? value : value * (*rules.factors)[static_cast<size_t>(kind)];
}

/// The smoke near one line: burning vehicles and clouds gathered once, and whether a tile on the way burns.
struct LineSmoke {
    std::vector<SmokeSource> vehicles;
    std::vector<SmokeSource> clouds;
    bool fireNearby = false;

    bool any() const { return fireNearby || !vehicles.empty() || !clouds.empty(); }
};

/// The box spanned by two points, widened on every side.
struct SpannedBox {
    SpannedBox(float x0, float y0, float x1, float y1, float widen)
        : lowX(std::min(x0, x1) - widen),
          highX(std::max(x0, x1) + widen),
          lowY(std::min(y0, y1) - widen),
          highY(std::max(y0, y1) + widen) {}
    bool contains(float x, float y) const { return x >= lowX && x <= highX && y >= lowY && y <= highY; }

    float lowX, highX, lowY, highY;
};

/// Every burning vehicle of the battle inside the box spanned by two points, widened on every side.
void collectBurningVehicles(std::vector<SmokeSource>& out, float x0, float y0, float x1, float y1,
                            float widen) {
    const MapBattleServices& battle = mapBattleServices();
    const SpannedBox box(x0, y0, x1, y1, widen);
    const auto consider = [&](const MapUnit* unit) {
        if (unit == nullptr || unit->mapCategory() != kVehicleCategory || !unit->mapBurning()) {
            return;
        }
        const float x = unit->mapX();
        const float y = unit->mapY();
        if (box.contains(x, y)) {
            out.push_back({x, y, unit->mapSizeFigure()});
        }
    };
    int32_t vehicles = 0;
    if (const MapUnit* const* list = battle.vehicleList(vehicles); list != nullptr) {
        std::for_each(list, list + vehicles, consider);
        return;
    }
    const int32_t count = battle.unitCount();
    for (int32_t k = 0; k < count; ++k) {
        consider(battle.unitAt(k));
    }
}

/// Whether a burning tile lies on the tiles the line between two points crosses (clamped to the map): the
/// only tiles whose fire the samples of the line can meet.
bool fireOnTilesAlong(const Battlefield& map, float x0, float y0, float x1, float y1) {
    const Grid2D& fires = map.live.fireGrid;
    const int32_t columns = fires.columns();
    if (columns <= 0 || fires.cellCount() == 0) {
        return false;
    }
    const int32_t rows = fires.cellCount() / columns;
    auto tileOf = [](float v, int32_t limit) {
        const float t = v * kTilesPerMetre;
        return !(t > 0.0f) ? 0 : t >= static_cast<float>(limit - 1) ? limit - 1 : static_cast<int32_t>(t);
    };
    auto burns = [&](int32_t tx, int32_t ty) { return *fires.cell(tx, ty) != 0; };
    int32_t tx = tileOf(x0, rows);
    int32_t ty = tileOf(y0, columns);
    const int32_t endX = tileOf(x1, rows);
    const int32_t endY = tileOf(y1, columns);
    // Steps tile by tile along the line, crossing x or y tile edges in the order the line meets them.
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    const int32_t stepX = endX > tx ? 1 : -1;
    const int32_t stepY = endY > ty ? 1 : -1;
    const double nextEdgeX = (tx + (stepX > 0 ? 1 : 0)) * 20.0;
    const double nextEdgeY = (ty + (stepY > 0 ? 1 : 0)) * 20.0;
    double crossX = dx != 0.0 ? (nextEdgeX - x0) / dx : 2.0;
    double crossY = dy != 0.0 ? (nextEdgeY - y0) / dy : 2.0;
    const double deltaX = dx != 0.0 ? 20.0 / std::fabs(dx) : 2.0;
    const double deltaY = dy != 0.0 ? 20.0 / std::fabs(dy) : 2.0;
    const int32_t steps = std::abs(endX - tx) + std::abs(endY - ty);
    if (burns(tx, ty)) {
        return true;
    }
    for (int32_t k = 0; k < steps; ++k) {
        if ((crossX < crossY && tx != endX) || ty == endY) {
            tx += stepX;
            crossX += deltaX;
        } else {
            ty += stepY;
            crossY += deltaY;
        }
        if (burns(tx, ty)) {
            return true;
        }
    }
    return false;
}

/// Room the walk's cloud list keeps beyond the clouds on the map as a minute starts: far more than a
/// minute's smoke fire adds.
constexpr size_t kCloudsReservedPerMinute = 256;

/// The smoke gathered for the line being walked: the minute is traced on one thread, and a walk starts no
/// other walk.
LineSmoke& walkSmoke() {
    static LineSmoke smoke;
    return smoke;
}

/// Fills the smoke near the line into `smoke`, emptied first: a walk reuses one so that tracing allocates
/// nothing once its lists have grown.
void gatherSmoke(const Battlefield& map, float x0, float y0, float x1, float y1, LineSmoke& smoke) {
    smoke.vehicles.clear();
    smoke.clouds.clear();
    smoke.fireNearby = false;
    collectBurningVehicles(smoke.vehicles, x0, y0, x1, y1, kVehicleSmokeReach);
    const PointerList* clouds = map.live.smokeClouds.get();
    if (clouds != nullptr && clouds->count() > 0) {
        const MapBattleServices& battle = mapBattleServices();
        // While the minute is computed a cloud counts from its start tick, unless a vehicle looks ahead.
        const bool onlyStarted = battle.computingActionPhase() && !battle.lookAhead();
        const int32_t now = battle.battleTime();
        const SpannedBox box(x0, y0, x1, y1, kCloudReach);
        for (int32_t k = 0; k < clouds->count(); ++k) {
            const auto* cloud = clouds->get<const SmokeCloud>(k);
            if (cloud == nullptr || (onlyStarted && cloud->startTick > now)) {
                continue;
            }
            if (box.contains(cloud->x, cloud->y)) {
                smoke.clouds.push_back({cloud->x, cloud->y, cloud->radius});
            }
        }
    }
    smoke.fireNearby = fireOnTilesAlong(map, x0, y0, x1, y1);
}

/// Where a blocked line stopped.
struct BlockPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/// One sight walk between two points in the order given, after the distance test: the visibility, and the
/// block point when stopWhenBlocked ended it.
float walkSightLine(const Battlefield& map, bool stopWhenBlocked, bool lineOfFire, float x0, float y0,
                    float z0, float x1, float y1, float z1, float d, BlockPoint& block) {
    if (!(d > kSampleStep)) {
        return 1.0f;
    }
    const MapBattleServices& battle = mapBattleServices();
    LineSmoke& smoke = walkSmoke();
    if (lineOfFire) {
        smoke.vehicles.clear();
        smoke.clouds.clear();
        smoke.fireNearby = false;
    } else {
        gatherSmoke(map, x0, y0, x1, y1, smoke);
    }
    const bool withSmoke = smoke.any();
    const int32_t season = std::clamp(battle.season(), 0, kSeasons - 1);
    const WalkRules rules{&kSeasonSightFactors[static_cast<size_t>(season)], kSightEnterFar, kSightEnterFar};
    const float stepFactor = lineOfFire ? 1.0f : battle.sightFactorPerStep();
    // Every later sample multiplies the share by a finite number: once it is 0 the rest of the line cannot
    // change the answer.
    const bool zeroStays = std::isfinite(stepFactor);
    const bool checkBounds = !map.containsPoint(x0, y0) || !map.containsPoint(x1, y1);

    const float stepX = (x1 - x0) * kSampleStep / d;
    const float stepY = (y1 - y0) * kSampleStep / d;
    const float stepZ = (z1 - z0) * kSampleStep / d;
    const float eyeZ = z0 + kEyeHeight;
    const float codeScale = static_cast<float>(kHeightCodeSpan / kMaxHeightCode) * map.heightUnit;
    const float codeBase = static_cast<float>(-kHeightCodeFloor) * map.heightUnit;
    const TerrainCell* cells = map.terrainCells.cellsAs<TerrainCell>();
    const int32_t across = map.cellsAcross;
    const int32_t down = map.cellsDown;

    WalkState state;
    float visibility = 1.0f;
    int32_t k = 0;
    for (float t = kSampleStep; t < d; t += kSampleStep, ++k) {
        const float kf = static_cast<float>(k);
        const float x = x0 + stepX * kf;
        const float y = y0 + stepY * kf;
        if (checkBounds && !(x >= 0.0f && y >= 0.0f && x * kCellsPerMetre < static_cast<float>(across) &&
                             y * kCellsPerMetre < static_cast<float>(down))) {
            continue;
        }
        const TerrainCell cell =
            cells[static_cast<int32_t>(x * kCellsPerMetre) * down + static_cast<int32_t>(y * kCellsPerMetre)];
        const float height = eyeZ + stepZ * kf;
        const float ground = static_cast<float>(cellCode(cell)) * codeScale + codeBase;
        const bool nearEnd = t < kNearEnd || d - t < kNearEnd;
        float smokeFactor = 1.0f;
        if (withSmoke) {
            const int32_t layers = map.smokeLayersAt(x, y, smoke.vehicles, smoke.clouds, smoke.fireNearby);
            smokeFactor = std::pow(kSmokeLayerFactor, static_cast<float>(layers));
        }
        visibility *= sampleValue(state, rules, cellKind(cell), ground, height, nearEnd, k == 0, stepFactor,
                                  smokeFactor);
        if (stopWhenBlocked && visibility < kBlockedBelow) {
            block = {x, y, std::max(height - kEyeHeight, map.groundElevationAt(x, y))};
            return 0.0f;
        }
        if (visibility == 0.0f && zeroStays) {
            return 0.0f;
        }
    }
    return visibility;
}

/// A shell's arc from the gun toward its aim point and on past it: full probes every 2 m up to the aim
/// point, then quarter-metre steps of which every eighth is a full probe and the rest only ask for the
/// ground.
class ShellPath {
public:
    ShellPath(const Battlefield& map, int32_t flightTicks, float x0, float y0, float z0, float x1, float y1,
              float z1, double d)
        : map_(map),
          d_(d),
          ux_((static_cast<double>(x1) - x0) / d),
          uy_((static_cast<double>(y1) - y0) / d),
          uz_((static_cast<double>(z1) - z0) / d),
          x_(x0),
          y_(y0),
          chordZ_(static_cast<double>(z0) + kEyeHeight),
          arcScale_(kArcFactor * std::pow(static_cast<double>(std::max(flightTicks, 1)), 2.0)),
          sStep_(kCoarseStep / d * kArcStretch) {}

    /// Flies the shell; writes where it stops and returns the arc parameter there.
    float fly(float& x, float& y, float& z) {
        const double limit = std::min(d_, kFarthestFlight);
        while (t_ < limit) {
            if (fullProbe(t_ < kShellNearEnd || d_ - t_ < kShellNearEnd)) {
                return stopAt(x, y, z, true);
            }
            advance();
        }
        if (t_ >= kFarthestFlight) {
            return stopAt(x, y, z, false);
        }
        // Past the aim point: lower the chord by the eye height and a little more, and refine the steps.
        clearance_ -= kPastAimClearanceLoss;
        chordZ_ -= kPastAimDrop;
        step_ = kFineStep;
        sStep_ *= kFineStep / kCoarseStep;
        int32_t untilFull = kFineStepsPerFull;
        while (t_ < kFarthestFlight) {
            if (--untilFull == 0) {
                untilFull = kFineStepsPerFull;
                if (fullProbe(t_ < kShellNearEnd)) {
                    return stopAt(x, y, z, true);
                }
            } else if (cheapProbeStops()) {
                return stopAt(x, y, z, false);
            }
            advance();
        }
        return stopAt(x, y, z, false);
    }

private:
    static constexpr double kArcFactor = 0.00305;
    static constexpr double kArcStretch = 1.00001;
    static constexpr double kCoarseStep = 2.0;
    static constexpr double kFineStep = 0.25;
    static constexpr int32_t kFineStepsPerFull = 8;
    static constexpr double kShellNearEnd = 6.5;
    static constexpr float kPastAimClearanceLoss = 0.05f;
    static constexpr double kPastAimDrop = 1.9;
    static constexpr double kFarthestFlight = 20000.0;
    /// Below the cell's height by more than this the shell is under ground without a closer look.
    static constexpr double kGroundSlack = 2.0;
    static constexpr double kOffMapStretch = 100.0;
    static constexpr double kOffMapFlight = 3000.0;
    static constexpr double kBurstBack = 2.0;

    double height() const { return heightAt(s_, chordZ_); }
    double heightAt(double s, double chordZ) const {
        const double fromMiddle = 0.5 - s;
        return chordZ + arcScale_ * (0.25 - fromMiddle * fromMiddle);
    }
    void advance(double stretch = 1.0) {
        x_ += ux_ * step_ * stretch;
        y_ += uy_ * step_ * stretch;
        chordZ_ += uz_ * step_ * stretch;
        t_ += step_ * stretch;
        s_ += sStep_ * stretch;
    }
    bool cellUnder(int32_t& i, int32_t& j) const {
        if (!(x_ >= 0.0) || !(y_ >= 0.0)) {
            return false;
        }
        i = static_cast<int32_t>(x_ * 0.5);
        j = static_cast<int32_t>(y_ * 0.5);
        return x_ * 0.5 < map_.cellsAcross && y_ * 0.5 < map_.cellsDown;
    }
    float groundHere() const {
        return map_.groundElevationAt(static_cast<float>(x_), static_cast<float>(y_));
    }

    /// A probe of the sight walk's sample values with the shell factors; true when the clearance is gone.
    bool fullProbe(bool nearEnd) {
        int32_t i = 0;
        int32_t j = 0;
        const double z = height();
        if (!cellUnder(i, j)) {
            if (z <= groundHere()) {
                clearance_ = 0.0f;
            }
        } else {
            const TerrainCell cell = map_.cell(i, j);
            const float ground = heightOfCode(cellCode(cell), map_.heightUnit);
            clearance_ *= sampleValue(state_, kShellRules, cellKind(cell), ground, static_cast<float>(z),
                                      nearEnd, t_ == 0.0, 1.0f, 1.0f);
        }
        return clearance_ < kBlockedBelow;
    }

    /// Past the aim point: whether the shell has reached the ground (or a tall building's upper floor).
    bool cheapProbeStops() {
        int32_t i = 0;
        int32_t j = 0;
        const double z = height();
        if (cellUnder(i, j)) {
            const TerrainCell cell = map_.cell(i, j);
            double surface = heightOfCode(cellCode(cell), map_.heightUnit);
            if (z >= surface - kGroundSlack) {
                surface = groundHere();
            }
            if (terrain::isElevatedFloorKind(cellKind(cell))) {
                surface += kUpperFloorRise;
            }
            return z <= surface;
        }
        const double nextZ = heightAt(s_ + sStep_, chordZ_ + uz_ * step_);
        if (nextZ <= z) {
            return z <= groundHere();
        }
        // Climbing off the map: fly on in long steps until it comes down to the edge's ground.
        for (double flown = 0.0; flown < kOffMapFlight && height() > groundHere();
             flown += step_ * kOffMapStretch) {
            advance(kOffMapStretch);
        }
        return true;
    }

    float stopAt(float& x, float& y, float& z, bool burstInFront) {
        const double shellZ = height();
        if (burstInFront && groundHere() < shellZ) {
            x_ -= ux_ * kBurstBack;
            y_ -= uy_ * kBurstBack;
        }
        x = static_cast<float>(x_);
        y = static_cast<float>(y_);
        z = static_cast<float>(shellZ);
        return static_cast<float>(s_);
    }

    static constexpr double kUpperFloorRise = 6.0;
    static constexpr WalkRules kShellRules{&kShellFactors, kShellEnterFar, kShellEnterFar};

    const Battlefield& map_;
    double d_;
    double ux_;
    double uy_;
    double uz_;
    double x_;
    double y_;
    double chordZ_;
    double arcScale_;
    double sStep_;
    double step_ = kCoarseStep;
    double t_ = 0.0;
    double s_ = 0.0;
    float clearance_ = 1.0f;
    WalkState state_;
};

}  // namespace

namespace {

bool traceLine(const Battlefield& map, bool lowTarget, bool stopWhenBlocked, bool lineOfFire, float x0,
               float y0, float z0, float x1, float y1, float z1, float& visibility, float& distance,
               float* blockX, float* blockY, float* blockZ) {
    const float targetZ = lowTarget ? z1 - kLowTargetDrop : z1;
    // A and B walk the same cells whichever end is given first.
    const bool exchanged = x0 > x1 || (x0 == x1 && y0 > y1);
    const double d = distance3(x0, y0, z0, x1, y1, targetZ);
    distance = static_cast<float>(d);
    if (!(d <= kMaxSightDistance)) {
        visibility = 0.0f;
        return false;
    }
    BlockPoint block;
    visibility =
        exchanged
            ? walkSightLine(map, stopWhenBlocked, lineOfFire, x1, y1, targetZ, x0, y0, z0, distance, block)
            : walkSightLine(map, stopWhenBlocked, lineOfFire, x0, y0, z0, x1, y1, targetZ, distance, block);
    if (visibility == 0.0f && exchanged && blockX != nullptr && blockY != nullptr && blockZ != nullptr) {
        // The block point is the one met from the first end given.
        BlockPoint retry;
        if (walkSightLine(map, stopWhenBlocked, lineOfFire, x0, y0, z0, x1, y1, targetZ, distance, retry) >
            0.0f) {
            retry.x = static_cast<float>((x0 + 999.0 * x1) * kShortOfTarget);
            retry.y = static_cast<float>((y0 + 999.0 * y1) * kShortOfTarget);
            retry.z = static_cast<float>((z0 + 999.0 * targetZ) * kShortOfTarget);
        }
        block = retry;
    }
    if (visibility == 0.0f && stopWhenBlocked) {
        if (blockX != nullptr) {
            *blockX = block.x;
        }
        if (blockY != nullptr) {
            *blockY = block.y;
        }
        if (blockZ != nullptr) {
            *blockZ = block.z;
        }
    }
    return true;
}

}  // namespace

bool Battlefield::traceLineOfSight(bool lowTarget, bool stopWhenBlocked, bool lineOfFire, float x0, float y0,
                                   float z0, float x1, float y1, float z1, float& visibility, float& distance,
                                   float* blockX, float* blockY, float* blockZ) const {
    ComputationObserver* observer = computationObserver();
    if (observer == nullptr) {
        return traceLine(*this, lowTarget, stopWhenBlocked, lineOfFire, x0, y0, z0, x1, y1, z1, visibility,
                         distance, blockX, blockY, blockZ);
    }
    LineTraceAnswer answer;
    const bool replayed = observer->replayLineTrace(answer);
    if (!replayed) {
        // The block point goes to the answer wherever the caller asked for it, so the trace does the same
        // work.
        answer.result = traceLine(
            *this, lowTarget, stopWhenBlocked, lineOfFire, x0, y0, z0, x1, y1, z1, answer.visibility,
            answer.distance, blockX != nullptr ? &answer.blockX : nullptr,
            blockY != nullptr ? &answer.blockY : nullptr, blockZ != nullptr ? &answer.blockZ : nullptr);
        answer.blockWritten = answer.result && answer.visibility == 0.0f && stopWhenBlocked;
        answer.line = {lowTarget, stopWhenBlocked, lineOfFire, blockX != nullptr, x0, y0, z0, x1, y1, z1};
        observer->recordLineTrace(answer);
    }
    visibility = answer.visibility;
    distance = answer.distance;
    if (answer.blockWritten) {
        for (auto [out, value] : {std::pair{blockX, answer.blockX}, std::pair{blockY, answer.blockY},
                                  std::pair{blockZ, answer.blockZ}}) {
            if (out != nullptr) {
                *out = value;
            }
        }
    }
    return answer.result;
}

int32_t Battlefield::smokeLayersAt(float x, float y, std::span<const SmokeSource> burningVehicles,
                                   std::span<const SmokeSource> smokeClouds, bool fireNearby) const {
    int32_t layers = 0;
    for (const SmokeSource& cloud : smokeClouds) {
        if (std::fabs(x - cloud.x) <= cloud.radius && std::fabs(y - cloud.y) <= cloud.radius) {
            ++layers;
        }
    }
    for (const SmokeSource& vehicle : burningVehicles) {
        const float dx = x - vehicle.x;
        const float dy = y - vehicle.y;
        if (dx * dx + dy * dy <= vehicle.radius * vehicle.radius) {
            layers += kVehicleSmokeLayers;
        }
    }
    uint8_t fire = 0;
    if (fireNearby && fireAt(x, y, &fire)) {
        const float reach = fire == 1 ? kLightFireReach : kFireReach;
        const float centreX = (std::floor(x / kTileMetres) + 0.5f) * kTileMetres;
        const float centreY = (std::floor(y / kTileMetres) + 0.5f) * kTileMetres;
        if (std::fabs(x - centreX) <= reach && std::fabs(y - centreY) <= reach) {
            ++layers;
        }
    }
    return layers;
}

void Battlefield::refreshBarrierBlocks() const {
    if (barrierBlocksWrites_ != terrainWrites) {
        const int32_t blocksAcross = (cellsAcross + kCellsPerTile - 1) / kCellsPerTile;
        barrierBlocksDown_ = (cellsDown + kCellsPerTile - 1) / kCellsPerTile;
        barrierBlocks_.assign(static_cast<size_t>(std::max(blocksAcross * barrierBlocksDown_, 0)),
                              kBlockNotLooked);
        barrierBlocksWrites_ = terrainWrites;
    }
}

void Battlefield::reserveSightWork() {
    refreshBarrierBlocks();
    // A burning vehicle is in the list as the minute starts: the units that join it are infantry crews.
    const PointerList* clouds = live.smokeClouds.get();
    LineSmoke& smoke = walkSmoke();
    smoke.vehicles.reserve(static_cast<size_t>(std::max(mapBattleServices().unitCount(), 0)));
    const int32_t cloudsNow = clouds != nullptr ? clouds->count() : 0;
    smoke.clouds.reserve(static_cast<size_t>(cloudsNow) + kCloudsReservedPerMinute);
}

bool Battlefield::barrierCellWithin(float xLow, float yLow, float xHigh, float yHigh) const {
    refreshBarrierBlocks();
    // The box's cells as the terrain queries find them, kept to the map.
    const float across = static_cast<float>(cellsAcross);
    const float down = static_cast<float>(cellsDown);
    const float i0 = xLow * kCellsPerMetre;
    const float i1 = xHigh * kCellsPerMetre;
    const float j0 = yLow * kCellsPerMetre;
    const float j1 = yHigh * kCellsPerMetre;
    if (!(i1 >= 0.0f && j1 >= 0.0f && i0 < across && j0 < down)) {
        return false;  // wholly off the map
    }
    const int32_t firstI = static_cast<int32_t>(std::max(i0, 0.0f)) / kCellsPerTile;
    const int32_t lastI = static_cast<int32_t>(std::min(i1, across - 1.0f)) / kCellsPerTile;
    const int32_t firstJ = static_cast<int32_t>(std::max(j0, 0.0f)) / kCellsPerTile;
    const int32_t lastJ = static_cast<int32_t>(std::min(j1, down - 1.0f)) / kCellsPerTile;
    for (int32_t bi = firstI; bi <= lastI; ++bi) {
        for (int32_t bj = firstJ; bj <= lastJ; ++bj) {
            uint8_t& block = barrierBlocks_[static_cast<size_t>(bi * barrierBlocksDown_ + bj)];
            if (block == kBlockNotLooked) {
                block = barrierInBlock(bi, bj) ? kBlockWithBarrier : kBlockWithoutBarrier;
            }
            if (block == kBlockWithBarrier) {
                return true;
            }
        }
    }
    return false;
}

bool Battlefield::barrierInBlock(int32_t blockI, int32_t blockJ) const {
    const int32_t iEnd = std::min((blockI + 1) * kCellsPerTile, cellsAcross);
    const int32_t jEnd = std::min((blockJ + 1) * kCellsPerTile, cellsDown);
    for (int32_t i = blockI * kCellsPerTile; i < iEnd; ++i) {
        for (int32_t j = blockJ * kCellsPerTile; j < jEnd; ++j) {
            if (isBarrierKind(cellKind(cell(i, j)))) {
                return true;
            }
        }
    }
    return false;
}

int32_t Battlefield::firstBarrierAlong(float x0, float y0, float z0, float x1, float y1, float z1) const {
    const double d = distance3(x0, y0, z0, x1, y1, z1);
    if (!(d < kMaxSightDistance) || d == 0.0) {
        return -1;
    }
    // Every probe lies between the start and the farthest one, rounding and all: without a barrier cell in
    // that box there is none to find.
    const double reach = kBarrierProbeReach / d;
    const auto xReach = static_cast<float>(x0 + (static_cast<double>(x1) - x0) * reach);
    const auto yReach = static_cast<float>(y0 + (static_cast<double>(y1) - y0) * reach);
    if (!barrierCellWithin(std::min(x0, xReach), std::min(y0, yReach), std::max(x0, xReach),
                           std::max(y0, yReach))) {
        return -1;
    }
    // A crater makes no barrier of a cell that was none, so only probes on a barrier's own cell need the
    // full terrain answer, and the start's kind only when such a probe is near it.
    int32_t startKind = -1;
    bool startKnown = false;
    for (double t = kBarrierProbeStep; t <= kBarrierProbeReach; t += kBarrierProbeStep) {
        const double f = t / d;
        const float x = static_cast<float>(x0 + (static_cast<double>(x1) - x0) * f);
        const float y = static_cast<float>(y0 + (static_cast<double>(y1) - y0) * f);
        if (!isBarrierKind(cellKindAt(x, y))) {
            continue;
        }
        const int32_t kind = terrainKindAt(x, y);
        if (t < kOwnKindReach) {
            if (!startKnown) {
                startKind = terrainKindAt(x0, y0);
                startKnown = true;
            }
            if (kind == startKind) {
                continue;
            }
        }
        const double lineHeight = z0 + kEyeHeight + (static_cast<double>(z1) - z0) * f;
        const float rise = barrierRise(kind);
        if (rise >= 0.0f && groundElevationAt(x, y) + rise >= lineHeight) {
            return kind;
        }
    }
    return -1;
}

float Battlefield::traceTrajectory(int32_t flightTicks, float x0, float y0, float z0, float& x1, float& y1,
                                   float& z1) const {
    const double d = distance3(x0, y0, z0, x1, y1, z1);
    if (!(d > 0.0) || !std::isfinite(d)) {
        z1 += kEyeHeight;  // a gun aimed at itself stops there, at the height a shell would have
        return 1.0f;
    }
    ShellPath path(*this, flightTicks, x0, y0, z0, x1, y1, z1, d);
    return path.fly(x1, y1, z1);
}
