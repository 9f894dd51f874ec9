#include "units/BattleQueries.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "map/MapBattleServices.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kVeryDry = 0;
constexpr int32_t kDeepMud = 5;
constexpr int32_t kLightSnow = 6;
constexpr int32_t kSnow = 7;
constexpr int32_t kDeepSnow = 8;
constexpr int32_t kHighestBand = 5;
constexpr float kLeastGroundFactor = 0.01f;
/// Offset and width of the bell curve of each band 1-5.
constexpr std::array<float, kHighestBand> kBandOffsets{1.9f, 0.0f, -2.0f, 1.0f, 15.0f};
constexpr std::array<float, kHighestBand> kBandWidths{20.0f, 15.0f, 10.0f, 11.0f, 19.0f};
/// Metres on each axis within which another vehicle can be in the way.
constexpr float kBlockingReach = 3.0f;
constexpr int32_t kBlocked = 3;

int32_t bandOfGround(int32_t ground) {
    if (ground == kVeryDry) {
        return 1;
    }
    if (ground >= 1 && ground <= kDeepMud) {
        return ground;
    }
    if (ground == kLightSnow) {
        return 2;
    }
    if (ground == kSnow) {
        return 3;
    }
    return ground == kDeepSnow ? 4 : ground;
}

/// Whether the unit lies beyond reach of x across: the first test of the blocking search.
bool beyondReachAcross(const MapUnit* unit, float x) {
    return std::abs(static_cast<const Unit*>(unit)->x - x) > kBlockingReach;
}

/// The first of list[from..count) that may lie within reach of x across (or is null), or count; where the
/// processor has four-wide floats, four vehicles are judged at a time.
int32_t firstWithinReachAcross(const MapUnit* const* list, int32_t from, int32_t count, float x) {
    int32_t i = from;
#if defined(__SSE2__)
    const __m128 centre = _mm_set1_ps(x);
    const __m128 reach = _mm_set1_ps(kBlockingReach);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    for (; i + 4 <= count; i += 4) {
        const MapUnit* const* four = list + i;
        if (four[0] == nullptr || four[1] == nullptr || four[2] == nullptr || four[3] == nullptr) {
            break;
        }
        const __m128 across =
            _mm_setr_ps(static_cast<const Unit*>(four[0])->x, static_cast<const Unit*>(four[1])->x,
                        static_cast<const Unit*>(four[2])->x, static_cast<const Unit*>(four[3])->x);
        // |x - centre| > reach lane by lane, as beyondReachAcross reads it: a position that is no number is
        // never beyond.
        const __m128 beyond = _mm_cmpgt_ps(_mm_and_ps(_mm_sub_ps(across, centre), magnitude), reach);
        if (_mm_movemask_ps(beyond) != 0xF) {
            break;
        }
    }
#endif
    while (i < count && list[i] != nullptr && beyondReachAcross(list[i], x)) {
        ++i;
    }
    return i;
}

}  // namespace

float groundConditionFactor(float pressureTerm, int32_t bandAdjustment) {
    const int32_t ground = unitServices().groundCondition();
    int32_t adjustment = bandAdjustment;
    if (ground == kDeepSnow && adjustment < 0) {
        adjustment = 0;
    }
    const int32_t band = std::min(bandOfGround(ground) + adjustment, kHighestBand);
    if (band < 1) {
        return 1.0f;
    }
    const size_t i = static_cast<size_t>(band - 1);
    const float z = (pressureTerm + kBandOffsets[i]) / kBandWidths[i];
    const float factor = std::exp(-(z * z));
    // A term that is no number slows nothing rather than spreading into the speed.
    return std::isnan(factor) ? 1.0f : std::clamp(factor, kLeastGroundFactor, 1.0f);
}

Vehicle* findBlockingVehicle(int32_t& outcome, const Vehicle& mover) {
    Vehicle* found = nullptr;
    // Judging the others moves nothing, the mover least of all.
    const float moverX = mover.x;
    const float moverY = mover.y;
    const auto consider = [&](Unit& unit) {
        // The position first: it rules out nearly every unit.
        if (beyondReachAcross(&unit, moverX) || std::abs(unit.y - moverY) > kBlockingReach ||
            &unit == &mover || unit.category != kCategoryVehicle ||
            (mover.replanning != 0 && unit.hasMoveOrders())) {
            return false;
        }
        auto& other = static_cast<Vehicle&>(unit);
        const int32_t result = other.collisionWith(mover);
        if (result > outcome) {
            outcome = result;
            found = &other;
        }
        return result == kBlocked;
    };
    // Every vehicle moving asks this each tick: where the battle keeps its vehicles apart, only they are
    // walked, in the same order, and those beyond reach across are passed over four at a time.
    int32_t vehicles = 0;
    if (const MapUnit* const* list = mapBattleServices().vehicleList(vehicles); list != nullptr) {
        for (int32_t i = firstWithinReachAcross(list, 0, vehicles, moverX); i < vehicles;
             i = firstWithinReachAcross(list, i + 1, vehicles, moverX)) {
            // The map is handed the battle's own units read-only; the blocker found is one of them.
            if (list[i] != nullptr && consider(const_cast<Unit&>(static_cast<const Unit&>(*list[i])))) {
                break;
            }
        }
        return found;
    }
    forEachUnit(unitServices(), consider);
    return found;
}

bool anyUnitWithin(float px, float py, int32_t side, float radius, const Unit* excluded) {
    bool any = false;
    forEachUnit(unitServices(), [&](Unit& unit) {
        any = &unit != excluded && unit.active != 0 && (side == 2 || unit.sideNumber() == side) &&
              unit.distanceToPoint(px, py) < radius;
        return any;
    });
    return any;
}

Unit* firstUnitWhere(FunctionRef<bool(Unit&)> test) {
    Unit* found = nullptr;
    forEachUnit(unitServices(), [&](Unit& unit) {
        if (test(unit)) {
            found = &unit;
        }
        return found != nullptr;
    });
    return found;
}
