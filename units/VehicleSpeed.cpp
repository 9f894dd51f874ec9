// How fast a vehicle may go over the ground ahead of it, and how fast its hull may turn.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/BattleQueries.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

/// A table speed x this gives metres per second; x 0.025 more, metres per tick.
constexpr float kSpeedUnitToMetresPerSecond = 0.4473f;
constexpr float kSecondsPerTick = 0.025f;
constexpr float kTicksPerSecond = 40.0f;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
/// The band adjustment that switches the ground factor off (but on Deep Snow).
constexpr int32_t kNoBand = -99;
/// Speeds that let a pillbox be placed and turned, let an empty boat drift, and a standing vehicle pivot.
constexpr float kPillboxCreep = 0.0001f;
constexpr float kEmptyBoatShare = 0.0001f;
constexpr float kPivotCreep = 0.00001f;
/// The most a vehicle that another would run into may creep, metres per tick.
constexpr float kCrawlPastSpeed = 0.0013f;
/// Slopes of at most this many degrees change nothing.
constexpr float kLeastSlope = 0.1f;
constexpr float kSteepest = 35.0f;
constexpr float kSlopeCoefficient = 2.905f;
constexpr float kSlopeExponent = 0.7f;
constexpr float kAccelerationPerPowerRatio = 0.0000375f;
/// Caps of the move kinds, in the table's speed unit.
constexpr float kMoveCap = 3.5f;
constexpr float kOtherMoveCap = 6.0f;
constexpr float kFastReverseCap = 30.0f;
constexpr float kReverseTopSpeed = 40.0f;
constexpr float kReverseShare = 0.27f;
constexpr int32_t kMoveKindMove = 1;
constexpr int32_t kShoved = 1;
constexpr int32_t kBlocked = 3;
constexpr float kShoveWeightShare = 6.0f;
/// Metres per tick of speed ahead of the mine-field probe.
constexpr float kMineProbeTicks = 1.5f * kTicksPerSecond;
constexpr int32_t kLastDateWithoutBocageCrossing = 4406;
/// Turning: a tracked or half-tracked hull turns by the smaller base.
constexpr float kTrackedTurnBase = 1.83f;
constexpr float kWheeledTurnBase = 2.92f;
constexpr float kLeastTurnShare = 0.33f;
constexpr float kSpeedTurnShare = 0.67f;
constexpr float kStandingTurnShare = 0.6f;
static_assert(kStandingTurnShare <= 1.0f);
/// The slowest ground's share of the turning rate; no ground takes more.
constexpr float kLeastTerrainTurnFactor = 0.4f;
constexpr float kHalfLengthPerSilhouette = 3.6f;
constexpr std::array<float, 3> kLengthClassExtra{0.0f, 1.3f, 2.5f};

/// The type's weight in tons, at least 1 so that no rule divides by it.
float tonsOf(const VehicleType& row) {
    return std::max(1.0f, static_cast<float>(row.weight));
}

float topSpeedPerTick(const VehicleType& row) {
    return static_cast<float>(row.topSpeed) * kSpeedUnitToMetresPerSecond * kSecondsPerTick;
}

bool isPillboxGround(int32_t kind) {
    using namespace terrain;
    return kind == kOpenGround || kind == kDirtRoad || kind == kPavedRoad || kind == kPavement ||
           (kind >= kScatteredTrees && kind <= kBrush) || (kind >= kFirstBridge && kind <= kLastBridgeSpan);
}

float boatFactor(int32_t kind) {
    using namespace terrain;
    if (kind == kWater) {
        return 1.0f;
    }
    if (kind == kOpenGround || kind == kDirtRoad || kind == kPavedRoad || kind == kPavement || kind == kFord ||
        (kind >= kFirstBridge && kind <= kLastBridgeSpan)) {
        return 0.5f;
    }
    if (kind == kRough || (kind >= kSlope && kind <= kCliff) || (kind >= kLightBuilding && kind <= kHeavyFloor)) {
        return 0.0f;
    }
    return 0.35f;
}

/// A land vehicle's factor by terrain kind and mobility class, with the band adjustment of the kind.
struct GroundRule {
    std::array<float, 4> factors;
    int32_t band;
};

GroundRule landRule(int32_t kind, int32_t groundCondition) {
    using namespace terrain;
    constexpr std::array<float, 4> kScatteredTreesFactors{0.075f, 0.135f, 0.2f, 0.3f};
    switch (kind) {
        case kOpenGround:
            return {{0.45f, 0.666f, 0.9f, 0.9f}, 0};
        case kCraterOpen:
        case kWheatField:
        case kBrush:
            return {{0.225f, 0.4f, 0.6f, 0.6f}, 0};
        case kCraterScatteredTrees: {
            GroundRule rule{kScatteredTreesFactors, 1};
            for (float& f : rule.factors) {
                f *= 0.5f;
            }
            return rule;
        }
        case kBarbedWire:
        case kBarbedWireTrees:
            return {{0.0f, 0.0f, 0.0f, 0.4f}, 0};
        case kDirtRoad:
            return {{0.65f, 0.75f, 0.9f, 0.9f}, -2};
        case kRailroad:
            return {{0.25f, 0.25f, 0.25f, 0.6f}, std::max(0, 3 - groundCondition)};
        case kScatteredTrees:
            return {kScatteredTreesFactors, 1};
        case kBocage:
            return {{0.0f, 0.0f, 0.0f, 0.06f}, 0};  // the tracked factor only for the Allies later on
        case kWall:
            return {{0.0f, 0.0f, 0.0f, 0.08f}, 0};
        case kHedge:
            return {{0.0f, 0.05f, 0.1f, 0.2f}, 0};
        case kPavedRoad:
        case kPavement:
            return {{1.0f, 1.0f, 1.0f, 1.0f}, kNoBand};
        default:
            break;
    }
    if ((kind >= kFirstBridge && kind <= kLastBridgeSpan) || kind > kLastWreckedBridge) {
        return {{1.0f, 1.0f, 1.0f, 1.0f}, kNoBand};
    }
    return {{0.0f, 0.0f, 0.0f, 0.0f}, 0};
}

bool dividesBySilhouette(int32_t kind) {
    return kind == terrain::kScatteredTrees || kind == terrain::kCraterScatteredTrees;
}

// --- The steps of a speed query, in the order the query takes them ---------------------------------

/// What the passengers' load leaves of the speed: the weight over the weight and the load, 1 empty.
float loadRatioOf(const Vehicle& v, float weight) {
    float load = 0.0f;
    for (const Unit* passenger : v.passengers) {
        if (passenger != nullptr) {
            load += Vehicle::passengerLoad(*passenger);
        }
    }
    return load != 0.0f ? weight / (weight + load) : 1.0f;
}

/// The point the query looks at: two ticks of the speed ahead (or behind, reversing) once the vehicle has
/// moved off its spot, else its own place.
void findProbePoint(const Vehicle& v, float s, bool reversing, bool probeAhead, float radians, VehicleSpeed& report) {
    float probeX = v.x;
    float probeY = v.y;
    if (probeAhead) {
        const float ahead = reversing ? -s : s;
        probeX = v.x + 2.0f * ahead * std::cos(radians);
        probeY = v.y + 2.0f * ahead * std::sin(radians);
    }
    report.probeX = probeX;
    report.probeY = probeY;
}

/// An uphill slope past the least one slows the vehicle.
float slowedBySlope(float s, float pitch) {
    if (pitch > kLeastSlope) {
        s *= (kSteepest - kSlopeCoefficient * std::pow(pitch, kSlopeExponent)) / kSteepest;
    }
    return s;
}

/// A pillbox does not move in the battle; in the setup phase it creeps over ground it may stand on.
float pillboxSpeed(const UnitServices& services, int32_t kind) {
    if (services.battleExists() && !services.inSetupPhase()) {
        return 0.0f;
    }
    return isPillboxGround(kind) ? kPillboxCreep : 0.0f;
}

/// The terrain kind's factor for a boat or for the land vehicle's mobility, hedgerows shut to the side or
/// date that may not cross them and scattered trees divided by the silhouette; the ground condition's band
/// of the kind to `band`.
float overTerrain(const Vehicle& v, const VehicleType& row, const UnitServices& services, int32_t kind, float s,
                  int32_t& band) {
    if (v.isBoat()) {
        s *= boatFactor(kind);
        if (v.passengers[0] == nullptr && v.passengers[1] == nullptr) {
            s *= kEmptyBoatShare;
        }
        return s;
    }
    const GroundRule rule = landRule(kind, services.groundCondition());
    const int32_t mobility = std::clamp(row.mobility, 0, 3);
    float factor = rule.factors[static_cast<size_t>(mobility)];
    if (kind == terrain::kBocage && (v.sideByte != 0 || services.date() <= kLastDateWithoutBocageCrossing)) {
        factor = 0.0f;
    }
    s = factor == 0.0f ? 0.0f : s * factor;
    // A silhouette that is no size leaves the speed undivided rather than unbounded.
    if (dividesBySilhouette(kind) && row.silhouette > 0.0f) {
        s /= row.silhouette;
    }
    band = rule.band;
    return s;
}

/// Under orders on land, the ground condition's factor for the vehicle's ground pressure, kept in the report.
float inGroundCondition(const Vehicle& v, const UnitServices& services, int32_t kind, int32_t band, float s,
                        VehicleSpeed& report) {
    if (services.battleExists() && v.waypointCount > 0 && kind != terrain::kWater && kind != terrain::kFord) {
        const float f = groundConditionFactor(v.groundPressureTerm(), band);
        s *= f;
        report.groundFactor = f;
    }
    return s;
}

/// A vehicle in the way, kept in the report, blocks (false), is shoved aside at a share of the speed by the
/// weights, or lets the vehicle crawl past.
bool pastVehicleInTheWay(Vehicle& v, float weight, float& s, VehicleSpeed& report) {
    int32_t outcome = 0;
    Vehicle* other = findBlockingVehicle(outcome, v);
    if (other == nullptr) {
        return true;
    }
    report.blocker = other;
    if (outcome == kBlocked) {
        return false;
    }
    if (outcome == kShoved) {
        const VehicleType* otherRow = other->type();
        const float otherWeight = otherRow != nullptr ? tonsOf(*otherRow) : 1.0f;
        s *= weight / (weight + kShoveWeightShare * otherWeight);
    } else {
        s = std::min(s, kCrawlPastSpeed);
    }
    return true;
}

/// The first leg's move kind caps the speed; a vehicle that can move gains on its present speed no more
/// than its engine pulls it on the slope (or pivots slowly while it turns).
float underOrders(Vehicle& v, const VehicleType& row, float weight, float loadRatio, float pitch,
                  float groundFactor, float s) {
    const int32_t moveKind = v.waypoints[0].moveKind;
    if (moveKind != kMoveFast) {
        float cap = kOtherMoveCap;
        if (moveKind == kMoveKindMove) {
            cap = kMoveCap;
        } else if (moveKind == kMoveReverse) {
            cap = (row.flags & kVehicleRearDriver) != 0
                      ? kFastReverseCap
                      : std::min(static_cast<float>(row.topSpeed), kReverseTopSpeed) * kReverseShare;
        }
        s = std::min(s, cap * kSpeedUnitToMetresPerSecond * kSecondsPerTick);
    }
    if (v.active != 0 && v.canMove()) {
        const float speed = std::abs(v.speed);
        if (v.turnRate != 0.0f) {
            s = std::min(s, speed == 0.0f ? kPivotCreep : speed);
        } else {
            float e = static_cast<float>(row.enginePower) / weight * kAccelerationPerPowerRatio * groundFactor *
                      loadRatio;
            if (pitch > kLeastSlope) {
                e *= (kSteepest - pitch) / kSteepest;
            } else if (pitch < -kLeastSlope) {
                e -= pitch / kSteepest * kSecondsPerTick * kSecondsPerTick;
            }
            s = std::min(s, speed + e);
        }
    }
    return s;
}

/// Water or a ford ahead slows the vehicle, and may give it a new height (to `heightOut` when given).
float acrossWater(Vehicle& v, int32_t rawKind, float s, float* heightOut) {
    constexpr int32_t kUnchanged = std::numeric_limits<int32_t>::min();
    int32_t level = kUnchanged;
    s = v.waterCrossingFactor(s, rawKind, level);
    if (heightOut != nullptr && level != kUnchanged) {
        *heightOut = static_cast<float>(level);
    }
    return s;
}

/// A known antitank mine field where the vehicle would be in 1.5 s stops it, and the waypoints in mine
/// fields go.
float shortOfMinefields(Vehicle& v, const UnitServices& services, float radians, float s) {
    const float ahead = kMineProbeTicks * s;
    if (services.isMinefieldAt(v.x + ahead * std::cos(radians), v.y + ahead * std::sin(radians), true)) {
        s = 0.0f;
        while (v.waypointCount > 0 && services.isMinefieldAt(v.waypoints[0].x, v.waypoints[0].y, true)) {
            dropWaypoint(v, 0);
        }
    }
    return s;
}

}  // namespace

float terrainTurnFactor(int32_t kind) {
    using namespace terrain;
    if (kind == kScatteredTrees || kind == kTreesOnSlope) {
        return 0.6f;
    }
    if (kind == kWoods || kind == kTallPines || kind == kWoodedSlope || kind == kPinesOnSlope) {
        return 0.5f;
    }
    if (kind == kBocage || (kind >= kLightBuilding && kind <= kHeavyFloor)) {
        return kLeastTerrainTurnFactor;
    }
    return 1.0f;
}

void dropWaypoint(Unit& unit, int32_t index) {
    if (index < 0 || index >= unit.waypointCount) {
        return;
    }
    std::copy(unit.waypoints.begin() + index + 1, unit.waypoints.begin() + unit.waypointCount,
              unit.waypoints.begin() + index);
    --unit.waypointCount;
}

float Vehicle::passengerLoad(const Unit& passenger) {
    if (passenger.category != kCategoryInfantry) {
        return 0.0f;
    }
    const InfantryType* row = static_cast<const InfantryUnit&>(passenger).type();
    constexpr std::array<float, 7> kLoads{0.5f, 1.0f, 1.4f, 1.5f, 2.5f, 5.0f, 15.0f};
    constexpr int32_t kFirstLoadedClass = 4;
    const int32_t i = row != nullptr ? row->transportClass - kFirstLoadedClass : -1;
    return i >= 0 && i < static_cast<int32_t>(kLoads.size()) ? kLoads[static_cast<size_t>(i)] : 0.0f;
}

float Vehicle::groundPressureTerm() const {
    const VehicleType* row = type();
    if (row == nullptr) {
        return 0.0f;
    }
    float term = 0.0f;
    switch (row->mobility) {
        case kMobilityWheeled:
            term = 14.0f;
            break;
        case kMobilityWheeledCrossCountry:
            term = 10.5f;
            break;
        case kMobilityHalfTrack:
            term = 12.5f;
            break;
        case kMobilityTracked:
        case kMobilityPillbox:
            term = row->groundPressure;
            break;
        default:
            break;
    }
    return term + static_cast<float>(row->weight) * 0.025f;
}

float Vehicle::speedOverTerrain(float px, float py) {
    (void)px, (void)py;  // the placement test has put the vehicle at the point
    return speedOverTerrain(nullptr);
}

float Vehicle::speedOverTerrainAndBlocker(float px, float py, Vehicle*& blocker) {
    (void)px, (void)py;  // the caller has put the vehicle at the point
    const VehicleSpeed answer = groundSpeed(usualSpeedQuery(), nullptr);
    blocker = answer.blocker;
    return answer.speed;
}

float Vehicle::speedOverTerrain(float* heightOut) {
    return groundSpeed(usualSpeedQuery(), heightOut).speed;
}

VehicleSpeedQuery Vehicle::usualSpeedQuery() const {
    VehicleSpeedQuery query;
    query.blockingCheck = !blockingCheckAside;
    return query;
}

VehicleSpeed Vehicle::groundSpeed(const VehicleSpeedQuery& query, float* heightOut) {
    VehicleSpeed report;
    report.speed = groundSpeedLimit(query, heightOut, report);
    return report;
}

float Vehicle::groundSpeedLimit(const VehicleSpeedQuery& query, float* heightOut, VehicleSpeed& report) {
    if (heightOut != nullptr) {
        *heightOut = verticalLevel;
    }
    const VehicleType* row = type();
    if (row == nullptr) {
        return 0.0f;
    }
    const UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    const float weight = tonsOf(*row);
    const float loadRatio = loadRatioOf(*this, weight);
    float s = topSpeedPerTick(*row) * loadRatio;

    const bool reversing = isReversing();
    const bool probeAhead = spotChanged != 0;
    const float radians = heading * kDegreesToRadians;
    findProbePoint(*this, s, reversing, probeAhead, radians, report);
    const float pitch = reversing ? -tiltPitch : tiltPitch;
    s = slowedBySlope(s, pitch);
    const int32_t rawKind = map != nullptr ? map->terrainKindAt(report.probeX, report.probeY) : 0;
    const int32_t kind = probeAhead ? effectiveTerrainKind(rawKind) : rawKind;
    if (isPillbox()) {
        return pillboxSpeed(services, kind);
    }
    int32_t band = 0;
    s = overTerrain(*this, *row, services, kind, s, band);
    if (!(s > 0.0f)) {
        return 0.0f;
    }
    s = inGroundCondition(*this, services, kind, band, s, report);
    if (query.blockingCheck && !pastVehicleInTheWay(*this, weight, s, report)) {
        return 0.0f;
    }
    // Fire ahead stops a vehicle that is not in fire already.
    if (map != nullptr && !map->fireAt(x, y, nullptr) && map->fireAt(report.probeX, report.probeY, nullptr)) {
        return 0.0f;
    }
    if (waypointCount > 0) {
        s = underOrders(*this, *row, weight, loadRatio, pitch, report.groundFactor, s);
    }
    if (s != 0.0f && probeAhead) {
        s = acrossWater(*this, rawKind, s, heightOut);
    }
    if (query.avoidMinefields && s != 0.0f && services.battleExists()) {
        s = shortOfMinefields(*this, services, radians, s);
    }
    return std::max(0.0f, s);
}

float Vehicle::maxTurnRate() {
    const VehicleType* row = type();
    if (row == nullptr || !canMove()) {
        return 0.0f;
    }
    // The rate is the ground's, whatever stands in the way.
    VehicleSpeedQuery groundOnly;
    groundOnly.blockingCheck = false;
    const float s = groundSpeed(groundOnly, nullptr).speed;
    const float top = static_cast<float>(row->topSpeed) * kSpeedUnitToMetresPerSecond;
    // A type that cannot drive turns at the least share rather than dividing by its top speed of 0.
    const float q = top > 0.0f ? s * kTicksPerSecond / top * kSpeedTurnShare + kLeastTurnShare : kLeastTurnShare;
    const bool tracks = row->mobility == kMobilityHalfTrack || row->mobility == kMobilityTracked;
    float t = (tracks ? kTrackedTurnBase : kWheeledTurnBase) * q * static_cast<float>(row->enginePower) /
              tonsOf(*row);
    if (speed == 0.0f) {
        t *= kStandingTurnShare;
    }
    const size_t lengthClass = std::min<size_t>(row->lengthClass, kLengthClassExtra.size() - 1);
    const float half = row->silhouette * kHalfLengthPerSilhouette + kLengthClassExtra[lengthClass];
    const float radians = heading * kDegreesToRadians;
    const Battlefield* map = unitServices().battlefield();
    if (map != nullptr) {
        const float dx = std::cos(radians) * half;
        const float dy = std::sin(radians) * half;
        t *= std::min(terrainTurnFactor(map->terrainKindAt(x + dx, y + dy)),
                      terrainTurnFactor(map->terrainKindAt(x - dx, y - dy)));
    }
    return t * kSecondsPerTick;
}

float Vehicle::leastTurnRate() {
    const VehicleType* row = type();
    if (row == nullptr || !canMove()) {
        return 0.0f;
    }
    if (row->enginePower < 0) {
        return -std::numeric_limits<float>::infinity();  // a smaller share would turn it faster
    }
    // maxTurnRate's steps in its order, each with the least of what it may meet: the least share of the
    // speed, standing still and the slowest ground. Rounding keeps every step at most the rate's.
    const bool tracks = row->mobility == kMobilityHalfTrack || row->mobility == kMobilityTracked;
    float t = (tracks ? kTrackedTurnBase : kWheeledTurnBase) * kLeastTurnShare *
              static_cast<float>(row->enginePower) / tonsOf(*row);
    t *= kStandingTurnShare;
    t *= kLeastTerrainTurnFactor;
    return t * kSecondsPerTick;
}
