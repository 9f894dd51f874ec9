/*
 * Chooses where a computer unit should stand next and which enemy it should aim at from there.
 * repositionUnit() gathers a short list of enemies, rates the present spot, then rates rings of
 * tiles around it through ratePosition(), and issues a move order if another tile wins. Rating
 * physically stands the unit on trial points, because the distance and fire queries start from its
 * current position, and puts it back afterwards. Random draws are part of the rating, so changing
 * the order or number of rated tiles changes the outcome. Two file-wide pointers, null by default,
 * let a benchmark record queries and timings.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "ai/ComputerMoves.h"
#include "ai/ComputerOrders.h"
#include "ai/KeySort.h"
#include "ai/PlanContext.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"
#include "units/WeaponPerformance.h"

namespace {

constexpr float kStayBonus = 1.4f;
constexpr float kUnusable = -1.0f;
// Lies above the exposure limit of 1 in ratePosition(), so a spot with this count is rejected
// there and loses to a usable spot with a lower count.
constexpr float kUnusableCount = 2.0f;
constexpr float kVehicleExposure = 0.6f;
constexpr float kLeastExposure = 0.05f;
constexpr float kExposedAbove = 0.8f;
constexpr int32_t kWorthPerQuarter = 3;
constexpr int32_t kThreatsPerQuarter = 2;
constexpr float kReachScale = 1.2f;
constexpr int32_t kPinnedState = 4;
constexpr float kCommanderFree = 50.0f;
// So large that a total of at least this much shows that the headquarters has a unit of its own;
// units of weight 1 then barely shift the share in reach.
constexpr float kOwnCommanderWeight = 10000.0f;

/// What the rating of one spot gathers over the candidates.
struct SpotRating {
    // Starts at 0 and must be exceeded, so an enemy worth nothing from this spot does not become
    // the target.
    float bestValue = 0.0f;
    Unit* bestTarget = nullptr;  ///< not owned
    float coverFactor = 1.0f;
    float proximityFactor = 1.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    // Stays 0 for units that are not armoured, which leaves the threat term in ratePosition() at
    // 1.
    float greatestThreat = 0.0f;
    bool armored = false;
    bool machineGunReady = false;
};

/// Stands the unit on trial spots and puts it back whichever way the rating ends.
class TrialStand {
public:
    explicit TrialStand(Unit& unit) : unit_(unit), x_(unit.x), y_(unit.y) {}
    // Runs on the early return for an unusable spot as well, so no path out of the rating leaves
    // the unit on a trial point.
    ~TrialStand() { unit_.setPosition(x_, y_); }
    TrialStand(const TrialStand&) = delete;
    TrialStand& operator=(const TrialStand&) = delete;
    void standOn(float x, float y) { unit_.setPosition(x, y); }
    float startX() const { return x_; }
    float startY() const { return y_; }

private:
    Unit& unit_;
    float x_;
    float y_;
};

/// Where the repositioning notes what it asks; null unless a benchmark listens.
std::vector<RepositionQuery>* queries = nullptr;
/// Where the repositioning adds the seconds of its other parts; null unless a benchmark listens.
RepositionSplit* split = nullptr;

// Saves the unit's position at the time of the query, which during a rating is the trial point.
// The entry holds plain pointers, so the units must outlive the list.
void note(RepositionQuery::Kind kind, Unit& unit, Unit* other, float px, float py, int32_t ammunition) {
    if (queries != nullptr) {
        queries->push_back({kind, &unit, other, unit.x, unit.y, px, py, ammunition});
    }
}

bool lineOfFire(Unit& unit, float px, float py) {
    note(RepositionQuery::kLineOfFire, unit, nullptr, px, py, 0);
    return unit.hasLineOfFireToPoint(px, py);
}

/// The shooter's estimate of its fire on the target, as the repositioning asks it: expected (with the cover
/// of the target) or estimated.
float fireEstimate(Unit& shooter, Unit& target, bool expected) {
    // The ammunition is chosen once and recorded with the query, so a replay repeats the call with
    // the same choice instead of choosing again.
    const int32_t ammunition = shooter.chooseAmmunition(&target);
    note(expected ? RepositionQuery::kExpectedEffect : RepositionQuery::kEstimatedEffect, shooter, &target,
         0.0f, 0.0f, ammunition);
    return expected ? shooter.expectedFireEffect(target, ammunition, false, true, false, 0, 1)
                    : shooter.estimateFireEffect(target, ammunition, true, true, false, 0, 1);
}

// A difference of exactly zero counts as negative: (10, 0) falls in quarter 3 and (0, 5) in
// quarter 1.
int32_t quarterOf(float dx, float dy) {
    if (dy > 0.0f) {
        return dx > 0.0f ? 0 : 1;
    }
    return dx > 0.0f ? 3 : 2;
}

/// Sorts the quarter by the keys, highest first, and appends its first n, the n-th first; skipping those held
/// already when asked.
void appendLeaders(std::vector<Unit*> quarter, const std::vector<float>& keys, int32_t most, bool skipHeld,
                   std::vector<Unit*>& out) {
    sortByKey(quarter, keys, true);
    const int32_t n = std::min(most, static_cast<int32_t>(quarter.size()));
    // Walks the leaders backwards: keys 5, 3 and 1 are appended as 1, 3, 5. The order matters on
    // equal values, because rateEnemyFromSpot() keeps the earlier enemy. A leader skipped as
    // already held is not replaced by the next in rank, so fewer than n may be added.
    for (int32_t k = n - 1; k >= 0; --k) {
        Unit* enemy = quarter[static_cast<size_t>(k)];
        if (!skipHeld || std::find(out.begin(), out.end(), enemy) == out.end()) {
            out.push_back(enemy);
        }
    }
}

// Works from the trial point the unit stands on. An enemy out of the line of fire adds no fire
// value and no threat, but can still lower the proximity factor.
void rateEnemyFromSpot(Unit& unit, Unit& enemy, SpotRating& rating) {
    const float d = unit.distanceTo(enemy);
    float v = 0.0f;
    if (lineOfFire(unit, enemy.x, enemy.y)) {
        v = fireEstimate(unit, enemy, true) * enemy.pointValue(0, 0);
        v *= rating.coverFactor;
        if (rating.armored) {
            float t = fireEstimate(enemy, unit, false);
            // Infantry close to an armoured unit counts as a threat even when its estimate is low.
            // An estimate of 0.1 at 80 m becomes 0.5 without a ready machine gun and stays 0.1
            // with one; at 40 m the ready gun still leaves 0.25.
            if (d < 100.0f && t < 0.5f && enemy.category == kCategoryInfantry) {
                if (!rating.machineGunReady) {
                    t = 0.5f;
                } else if (d < 50.0f && t < 0.25f) {
                    t = 0.25f;
                }
            }
            rating.greatestThreat = std::max(rating.greatestThreat, t);
        }
    }
    const bool teamOrHeadquarters = unit.category == kCategoryInfantry && !isSquad(unit);
    if ((teamOrHeadquarters || rating.armored) && enemy.category == kCategoryInfantry) {
        int32_t weaponClass = 0;
        float code = 0.0f;
        enemy.mainWeapon(true, nullptr, &weaponClass, &code);
        // Infantry other than squads disregards enemy infantry of the same sort when the main
        // weapon's code is 0, which is also the value if the call leaves it unset.
        const bool ignored = teamOrHeadquarters && !isSquad(enemy) && code == 0.0f;
        float reach = 150.0f;
        if (!teamOrHeadquarters) {
            reach = isSquad(enemy) || weaponClass == 1 ? 120.0f : 60.0f;
        }
        if (!ignored && d <= reach) {
            // Penalises moving towards enemy infantry. The first 15 m are free, so staying put
            // gives -15 and no penalty.
            const float moved = std::hypot(unit.x - rating.startX, unit.y - rating.startY) - 15.0f;
            if (d < moved) {
                // A move of 95 m counts as 80; an enemy 40 m from the spot with a reach of 150
                // gives 40 / 80 = 0.5, cubed to 0.125. The harshest enemy decides, since the
                // minimum is kept.
                const float f = d / std::min(reach, moved);
                rating.proximityFactor = std::min(rating.proximityFactor, f * f * f);
            }
        }
    } else if (d <= 15.0f && enemy.category == kCategoryInfantry &&
               enemy.suppressionState() >= kPinnedState) {
        // Reached by units that are neither armoured nor infantry teams or headquarters. It is
        // added without a line of fire, so a pinned enemy at close range can become the target on
        // this value alone.
        v += enemy.pointValue(0, 1);
    }
    if (v > rating.bestValue) {
        rating.bestValue = v;
        rating.bestTarget = &enemy;
    }
}

/// The count of a spot: 2 where the unit cannot stand or fire, else its exposure (0.6 for a vehicle).
float spotCount(Unit& unit, float x, float y) {
    if (!unit.isValidSpot(x, y, true) || !unit.canFireFromPosition(x, y)) {
        return kUnusableCount;
    }
    return unit.category == kCategoryVehicle ? kVehicleExposure : unit.coverAt(x, y, 0, true);
}

float timedSpotCount(Unit& unit, float x, float y) {
    if (split == nullptr) {
        return spotCount(unit, x, y);
    }
    float c = 0.0f;
    // The timed and untimed paths make the same call, so listening does not alter the count.
    addSeconds(&split->spotChecks, [&] { c = spotCount(unit, x, y); });
    ++split->spotCheckCount;
    return c;
}

float commandReachRadius(InfantryUnit& headquarters) {
    return commandRadius(headquarters.leaderRatings & 3, headquarters.effectiveExperience());
}

/// The rating loop over one ring of tiles: every tile with a ring distance above inner, up to outer.
struct TileSearch {
    Unit& unit;
    const std::vector<Unit*>& candidates;
    int32_t ti;
    int32_t tj;
    float best;
    int32_t bestI;
    int32_t bestJ;
    float bestX;
    float bestY;
    Unit* bestTarget;

    // The own tile has ring distance 0 and is skipped even with inner 0. Calls with (0, 2), (2, 4)
    // and (4, 8) therefore rate 24, 56 and 208 tiles without repeating one, and best carries over
    // between them.
    void rateRing(int32_t inner, int32_t outer, bool ringFactor) {
        for (int32_t di = -outer; di <= outer; ++di) {
            for (int32_t dj = -outer; dj <= outer; ++dj) {
                const int32_t ring = std::max(std::abs(di), std::abs(dj));
                if (ring <= inner) {
                    continue;
                }
                float x = 0.0f;
                float y = 0.0f;
                Unit* target = nullptr;
                float v = ratePosition(unit, ti + di, tj + dj, candidates, &x, &y, &target);
                // Varies the choice between tiles of similar worth. The draw is made for unusable
                // tiles too, so they also advance the random sequence.
                v *= 0.9f + randomScaled(0.2f);
                if (ringFactor) {
                    v *= kRingFactors[ring];
                }
                if (v > best) {
                    best = v;
                    bestI = ti + di;
                    bestJ = tj + dj;
                    bestX = x;
                    bestY = y;
                    bestTarget = target;
                }
            }
        }
    }
    // True until some tile beats the starting value, because the rings never rate the own tile.
    bool atOwnTile() const { return bestI == ti && bestJ == tj; }
};

}  // namespace

// The list is not owned: it must stay alive until another list or null is set.
void setRepositionQueries(std::vector<RepositionQuery>* list) {
    queries = list;
}

void setRepositionSplit(RepositionSplit* times) {
    split = times;
}

// The flags passed here must match those in fireEstimate(), or the replay measures different
// calls. The unit is left at the recorded position, so a caller that needs the old one must save
// it first. The other unit is null for line of fire queries and is not touched there.
float replayRepositionQuery(const RepositionQuery& q) {
    Unit& unit = *q.unit;
    unit.x = q.x;
    unit.y = q.y;
    switch (q.kind) {
        case RepositionQuery::kLineOfFire:
            return unit.hasLineOfFireToPoint(q.px, q.py) ? 1.0f : 0.0f;
        case RepositionQuery::kExpectedEffect:
            return unit.expectedFireEffect(*q.other, q.ammunition, false, true, false, 0, 1);
        default:
            return unit.estimateFireEffect(*q.other, q.ammunition, true, true, false, 0, 1);
    }
}

// Splitting the enemies by direction keeps a crowd on one side from pushing out those on the
// others. At most 3 per quarter are kept for their worth as targets, and an armoured unit adds up
// to 2 per quarter for their danger, giving limits of 12 and 20. The estimates are made from where
// the unit stands at the call.
std::vector<Unit*> repositionCandidates(Unit& unit) {
    std::array<std::vector<Unit*>, 4> quarters;
    const int32_t side = unit.sideNumber();
    const UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* e = services.unitAt(i);
        if (!e->isInPlay() || e->sideNumber() == side || e->category == kCategoryFortification ||
            !e->isSpotted() || e->isRiding(1) || !unit.isTargetCandidate(*e) ||
            !unit.isWithinReach(unit.distanceTo(*e), 0, kReachScale)) {
            continue;
        }
        quarters[static_cast<size_t>(quarterOf(e->x - unit.x, e->y - unit.y))].push_back(e);
    }
    std::vector<Unit*> out;
    const bool armored = unit.isArmored(0);
    for (int32_t q = 3; q >= 0; --q) {
        const std::vector<Unit*>& quarter = quarters[static_cast<size_t>(q)];
        std::vector<float> keys;
        for (Unit* e : quarter) {
            keys.push_back(fireEstimate(unit, *e, false) * e->pointValue(0, 0));
        }
        appendLeaders(quarter, keys, kWorthPerQuarter, false, out);
        if (armored) {
            keys.clear();
            for (Unit* e : quarter) {
                // The extra 0.2 lifts antitank weapons in the ranking: an estimate of 0.1 with one
                // outranks 0.25 without.
                keys.push_back(fireEstimate(*e, unit, false) + (e->hasAntitankWeapon() ? 0.2f : 0.0f));
            }
            appendLeaders(quarter, keys, kThreatsPerQuarter, true, out);
        }
    }
    return out;
}

float commandFactor(Unit& unit, float spotX, float spotY) {
    if (unit.category != kCategoryInfantry) {
        return 1.0f;
    }
    auto& infantry = static_cast<InfantryUnit&>(unit);
    if (isSquad(unit)) {
        if (infantry.commander == nullptr) {
            return 1.0f;
        }
        const float d = std::hypot(infantry.commander->x - spotX, infantry.commander->y - spotY);
        // Squads lose little near their commander and more with distance: the factor is 1 up to 50
        // m, about 0.84 at 100 m and 0.62 at 200 m.
        return d > kCommanderFree ? 1.137f * std::exp(-0.003068f * d) : 1.0f;
    }
    if (!infantry.isHeadquarters(nullptr)) {
        return 1.0f;
    }
    // Distances are taken from the given spot but sight from where the unit stands, so
    // ratePosition() puts the unit on the spot before asking.
    const float radius = commandReachRadius(infantry);
    float total = 0.0f;
    float inReach = 0.0f;
    const UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* u = services.unitAt(i);
        if (u->category != kCategoryInfantry || !u->isInPlay() || u->sideByte != unit.sideByte) {
            continue;
        }
        const float weight = static_cast<InfantryUnit*>(u)->commander == &unit ? kOwnCommanderWeight : 1.0f;
        total += weight;
        // As a commander's own reach: the whole radius in sight, half of it out of sight.
        const bool seen = radius > 0.0f && lineOfFire(unit, u->x, u->y);
        if (std::hypot(u->x - spotX, u->y - spotY) <= radius * (seen ? 1.0f : 0.5f)) {
            inReach += weight;
        }
    }
    if (total >= kOwnCommanderWeight) {
        // The share in reach sets the factor: nearly 2.33 with all of its own units in reach,
        // about 1.33 with one of two, and close to 0.33 with none.
        return 2.0f * (inReach / total) + 0.333f;
    }
    if (inReach > 1.0f) {
        return 1.6f;
    }
    return inReach == 1.0f ? 1.1f : 0.6f;
}

// Returns -1 for an unusable spot and then leaves the outputs unwritten, so callers must set them
// beforehand. Passing kPresentSpot as i rates the unit's exact position instead of random points
// in a tile.
float ratePosition(Unit& unit, int32_t i, int32_t j, const std::vector<Unit*>& candidates, float* outX,
                   float* outY, Unit** outTarget) {
    std::array<float, 3> sx{unit.x, unit.x, unit.x};
    std::array<float, 3> sy{unit.y, unit.y, unit.y};
    if (i != kPresentSpot) {
        const float cx = (static_cast<float>(i) + 0.5f) * kTileMetres;
        const float cy = (static_cast<float>(j) + 0.5f) * kTileMetres;
        Battlefield* map = unitServices().battlefield();
        // Tested before any random draw, so tiles off the map use none for trial points.
        if (map == nullptr || cx < 0.0f || cy < 0.0f || cx >= map->widthMetres || cy >= map->heightMetres) {
            return kUnusable;
        }
        constexpr std::array<float, 3> kSpread{6.0f, 18.0f, 18.0f};
        for (size_t k = 0; k < 3; ++k) {
            sx[k] = cx + randomScaled(kSpread[k]) - kSpread[k] * 0.5f;
            sy[k] = cy + randomScaled(kSpread[k]) - kSpread[k] * 0.5f;
        }
    }
    TrialStand stand(unit);
    const bool vehicle = unit.category == kCategoryVehicle;
    float count = 0.0f;
    size_t chosen = 2;
    // The last point goes first and seeds the count, which is why the initial 0 is never compared.
    // On equal counts the earlier tried point stays.
    for (const size_t k : {size_t{2}, size_t{0}, size_t{1}}) {
        stand.standOn(sx[k], sy[k]);
        const float c = timedSpotCount(unit, sx[k], sy[k]);
        if (k == 2 || c < count) {
            count = c;
            chosen = k;
        }
        // A vehicle counts the same at every usable spot: no later spot can count less than the first usable.
        if (vehicle && count < kUnusableCount) {
            break;
        }
    }
    // The last point tried need not be the chosen one, and all the queries below start from the
    // unit's position.
    stand.standOn(sx[chosen], sy[chosen]);
    float e = vehicle ? count : std::max(count, kLeastExposure);
    if (e > 1.0f) {
        return kUnusable;
    }
    // Fixed before the exposure is reduced for near targets below, so that reduction cannot lift
    // the penalty for a badly exposed spot.
    const bool exposed = !vehicle && e > kExposedAbove;
    const float c = vehicle ? 1.0f : commandFactor(unit, sx[chosen], sy[chosen]);

    SpotRating rating;
    // Exposure also weakens the unit's own fire value: 0.6 gives 0.7 and full exposure gives 0.5.
    rating.coverFactor = 1.0f - 0.5f * e;
    rating.startX = stand.startX();
    rating.startY = stand.startY();
    rating.armored = unit.isArmored(0);
    rating.machineGunReady =
        rating.armored && vehicle && static_cast<Vehicle&>(unit).hasMachineGunReady(true);
    for (Unit* enemy : candidates) {
        rateEnemyFromSpot(unit, *enemy, rating);
    }
    if (unit.category == kCategoryInfantry && rating.bestTarget != nullptr) {
        const float d = unit.distanceTo(*rating.bestTarget);
        if (d < 100.0f) {
            e *= e;
        }
        if (d < 250.0f) {
            // Makes cover differences count less as the target gets nearer. An exposure of 0.5
            // becomes about 0.40 at 200 m; at 50 m it is squared to 0.25 and then raised to 2.333,
            // about 0.04. The exponent reaches 1 at 250 m, so there is no jump at the limit.
            e = std::pow(e, 2.667f - d / 150.0f);
        }
    }
    float r = 2.0f * (1.0f - e);
    // A spotter is rated for seeing its fire area, not for its own targets: no fire value is added
    // and outTarget stays unwritten.
    if (unit.isArtillerySpotter()) {
        if (unit.areaFire != 0 && lineOfFire(unit, unit.areaX, unit.areaY)) {
            r *= exposed ? 2.0f : 4.0f;
        }
    } else if (rating.bestTarget != nullptr) {
        r += rating.bestValue;
        if (outTarget != nullptr) {
            *outTarget = rating.bestTarget;
        }
    }
    // Threat, proximity and command scale the whole sum, target value included; a greatest threat
    // of 0.5 takes off a quarter.
    r *= (1.0f - 0.5f * rating.greatestThreat) * rating.proximityFactor * c;
    if (exposed) {
        r *= 0.4f;
    }
    if (outX != nullptr) {
        *outX = sx[chosen];
    }
    if (outY != nullptr) {
        *outY = sy[chosen];
    }
    return r;
}

// Returns true when a move order was issued. A new target may be set even when the result is
// false.
bool repositionUnit(Unit& unit, bool mayWiden, bool mustMove) {
    const std::vector<Unit*> candidates = repositionCandidates(unit);
    const auto ti = static_cast<int32_t>(unit.x / kTileMetres);
    const auto tj = static_cast<int32_t>(unit.y / kTileMetres);
    // The very low start lets any rated tile win when the unit must move. Without a positive
    // rating it still gets no order.
    TileSearch search{unit, candidates, ti, tj, -9e20f, ti, tj, unit.x, unit.y, nullptr};
    if (!mustMove) {
        Unit* target = nullptr;
        // Another tile must beat 1.4 times the present rating, which keeps units from shifting for
        // small gains. The present spot gets no random variation.
        search.best = kStayBonus *
                      ratePosition(unit, kPresentSpot, kPresentSpot, candidates, nullptr, nullptr, &target);
        search.bestTarget = target;
    }
    search.rateRing(0, 2, false);
    const bool vehicle = unit.category == kCategoryVehicle;
    // Infantry looks further when it must move or the near tiles gave nothing better; vehicles
    // take this second ring whenever widening is allowed.
    if (mayWiden && (vehicle || mustMove || search.best <= 0.0f || search.atOwnTile())) {
        search.rateRing(2, 4, true);
    }
    if (mayWiden && vehicle && (search.best <= 0.0f || search.atOwnTile())) {
        search.rateRing(4, 8, true);
    }
    bool moved = false;
    // A best of zero or less may belong to an unusable tile whose coordinates were never filled
    // in, so nothing is ordered from it.
    if (search.best > 0.0f) {
        // Without a best target the unit keeps the one it has.
        if (search.bestTarget != nullptr && search.bestTarget != unit.target) {
            unit.setTarget(search.bestTarget, 0.0f, 0.0f, false, true);
        }
        if (!search.atOwnTile()) {
            addSeconds(split != nullptr ? &split->moveOrders : nullptr,
                       [&] { orderComputerMove(unit, search.bestX, search.bestY, true, false, nullptr); });
            if (split != nullptr) {
                ++split->moveOrderCount;
            }
            moved = true;
        }
    }
    // Passengers are handled whether or not the vehicle itself got an order.
    if (vehicle) {
        auto& carrier = static_cast<Vehicle&>(unit);
        if (carrier.passengers[0] != nullptr || carrier.passengers[1] != nullptr) {
            repositionPassengers(carrier);
        }
    }
    return moved;
}

void repositionPassengers(Vehicle& vehicle) {
    if (vehicle.passengers[0] == nullptr && vehicle.passengers[1] == nullptr) {
        return;
    }
    for (Unit* passenger : vehicle.passengers) {
        if (passenger != nullptr) {
            // Passengers must move, so their present spot is not rated and cannot win with the
            // stay bonus.
            repositionUnit(*passenger, true, true);
        }
    }
    // The vehicle waits a pause step at the phase start while its passengers get off.
    vehicle.pauseSteps = 1;
}
