// A vehicle's own reaction to the enemy every few seconds of the action phase: it scores every enemy as a
// threat and drives on faster, turns to face the worst one, hunts, or flees it.

#include "units/VehicleEvasion.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kMoveMove = 1;
constexpr int32_t kFirstRefusingState = 5;
constexpr float kSpotterThreat = 0.25f;
constexpr float kSpotterBarrageReach = 50.0f;
constexpr float kLeastThreat = 0.05f;
constexpr float kRouteReach = 100.0f;
constexpr float kRadiansPerDegree = 0.017453292f;

int32_t firstMoveKind(const Unit& unit) {
    return unit.waypointCount > 0 ? unit.waypoints[0].moveKind : 0;
}

/// What a scan judges of the threatened vehicle once, for every unit it scores.
struct Threatened {
    explicit Threatened(Vehicle& vehicle) : v(vehicle) {
        const VehicleType* row = vehicle.type();
        halfTrack = row != nullptr && row->mobility == kMobilityHalfTrack;
        fearsBarrage = !vehicle.hasMoveOrders() && vehicle.openTopLevel(0) != 0;
    }
    Vehicle& v;
    bool halfTrack = false;
    bool fearsBarrage = false;  ///< open-topped and without orders
};

/// An artillery spotter threatens only an open vehicle without orders under its barrage that falls now.
float spotterThreat(Unit& spotter, const Threatened& t) {
    const bool barrageNow = spotter.areaFire != 0 && spotter.timeToNextShot == 0.0f;
    return barrageNow && t.fearsBarrage &&
                   std::hypot(spotter.areaX - t.v.x, spotter.areaY - t.v.y) < kSpotterBarrageReach
               ? kSpotterThreat
               : 0.0f;
}

/// Whether infantry notices a buttoned-up vehicle this time: more likely with a gun, most when it is its target.
bool infantryNotices(Unit& u, Vehicle& v) {
    const int32_t chance = u.hasGun(true) ? (u.target == &v ? 70 : 50) : 33;
    return randomBelow(100) < chance;
}

/// A threat's weapon that faces away from the vehicle threatens it less.
float facingFactor(float bearing) {
    if (bearing > 150.0f) {
        return 0.3f;
    }
    if (bearing > 120.0f) {
        return 0.4f;
    }
    if (bearing > 90.0f) {
        return 0.6f;
    }
    return bearing > 60.0f ? 0.8f : 1.0f;
}

/// A threat's expected effect on the vehicle with the round it would choose (tungsten counted as plain
/// armour piercing when asked), the threat taken as the vehicle's side knows it.
float threatEffect(Unit& threat, Vehicle& v, bool tungstenAsAp) {
    int32_t kind = threat.chooseAmmunition(&v);
    if (tungstenAsAp && kind == kAmmoTungsten) {
        kind = kAmmoAp;
    }
    return threat.estimateFireEffect(v, kind, false, true, true, 1, 0);
}

/// The vehicle's own best effect: on the threat (nothing when it is not its target and has no gun), or on its
/// own target when that is another active armoured unit; judged as if it stood still.
float ownBestEffect(Vehicle& v, Unit& threat) {
    const float keptSpeed = v.speed;
    v.speed = 0.0f;
    float onThreat = 0.0f;
    if (v.target == &threat || threat.hasGun(false)) {
        onThreat = v.estimateFireEffect(threat, v.chooseAmmunition(&threat), false, true, false, 0, 1);
    }
    float onTarget = 0.0f;
    Unit* target = v.target;
    if (target != nullptr && target != &threat && target->active != 0 && target->isArmored(1)) {
        onTarget = v.estimateFireEffect(*target, v.chooseAmmunition(target), false, true, false, 0, 1);
    }
    v.speed = keptSpeed;
    return std::max(onThreat, onTarget);
}

/// Turns hull and turret toward the point for the length of one question, then puts them back.
class FacingFor {
public:
    FacingFor(Vehicle& v, float px, float py) : v_(v), heading_(v.heading), turret_(v.turretAngle) {
        v.heading = headingTo(px - v.x, py - v.y);
        v.turretAngle = 0.0f;
    }
    ~FacingFor() {
        v_.heading = heading_;
        v_.turretAngle = turret_;
    }
    FacingFor(const FacingFor&) = delete;
    FacingFor& operator=(const FacingFor&) = delete;

private:
    Vehicle& v_;
    float heading_;
    float turret_;
};

/// Adds a waypoint as the evasion rules give them: no floor question, appended, no new delay, no route.
void addEvasionWaypoint(Vehicle& v, float px, float py, int32_t command) {
    v.addWaypoint(px, py, command, nullptr, true, false, false, false);
}

}  // namespace

namespace {

float scoreAgainst(Unit& u, const Threatened& t, bool& asSpotter) {
    Vehicle& v = t.v;
    asSpotter = false;
    if (&u == &v || u.active == 0 || u.sideNumber() == v.sideNumber()) {
        return 0.0f;
    }
    if (u.isArtillerySpotter()) {
        asSpotter = true;
        return spotterThreat(u, t);
    }
    if (u.spottedLevel < 3 || !u.isSpotted() || u.category == kCategoryFortification ||
        u.category == kCategoryAircraft) {
        return 0.0f;
    }
    const int32_t state = u.suppressionState();
    if (state >= kFirstRefusingState || u.hasSurrendered() || !u.hasLineOfFireTo(v, nullptr)) {
        return 0.0f;
    }
    if (u.category == kCategoryInfantry && v.buttonedUp != 0 && !infantryNotices(u, v)) {
        return 0.0f;
    }
    float score = threatEffect(u, v, true);
    if (u.target != &v) {
        score *= 0.6f;
    }
    if (score < 1.0f && t.halfTrack && u.category == kCategoryVehicle &&
        static_cast<Vehicle&>(u).hasMachineGunReady(false) && u.distanceTo(v) < randomScaled(100.0f) + 300.0f) {
        score = 1.0f;
    }
    if (state == 4) {
        score *= 0.5f;
    } else if (state == 3) {
        score *= 0.75f;
    }
    return score * facingFactor(u.bearingOfPoint(v.x, v.y, true, true));
}

}  // namespace

float scoreThreat(Unit& u, Vehicle& v, bool& asSpotter) {
    return scoreAgainst(u, Threatened(v), asSpotter);
}

ThreatScan scanThreats(Vehicle& v) {
    ThreatScan best;
    const Threatened threatened(v);
    UnitServices& services = unitServices();
    const int32_t count = services.unitCount();
    Unit* const* all = services.unitArray();
    for (int32_t i = 0; i < count; ++i) {
        Unit* u = all != nullptr ? all[i] : services.unitAt(i);
        if (u == nullptr) {
            continue;
        }
        bool asSpotter = false;
        const float score = scoreAgainst(*u, threatened, asSpotter);
        if (score > best.score) {
            best = {u, score, asSpotter};
        }
    }
    return best;
}

bool Vehicle::routeLeavesReach(Unit& threat) {
    if (waypointCount == 0 || waypoints[0].moveKind == kMoveRotateTo) {
        return false;
    }
    const Waypoint& first = waypoints[0];
    if (distanceToPoint(first.x, first.y) > kRouteReach) {
        return false;
    }
    const Waypoint* tested = &first;
    if (waypointCount >= 2 && distanceToPoint(waypoints[1].x, waypoints[1].y) <= kRouteReach) {
        tested = &waypoints[1];
    }
    return !threat.isInRange(tested->x, tested->y, 1);
}

void Vehicle::evadeThreats() {
    const int32_t kind = firstMoveKind(*this);
    const bool reacts = spottedLevel >= 2 && randomBelow(4) != 0 && !isBoat() &&
                        (buttonedUp == 0 || randomBelow(2) == 0) && kind != kMoveFast && kind != kMoveReverse;
    if (reacts) {
        // The scans judge infantry as a closed crew would meet it; the real hatches come back after them.
        uint8_t hatches = buttonedUp;
        buttonedUp = 1;
        const float threshold = hasMainWeapon(0) ? randomScaled(0.4f) + 0.2f : randomScaled(0.3f) + 0.1f;
        const ThreatScan first = scanThreats(*this);
        if (first.threat == nullptr) {
            // nothing to react to
        } else if (first.asSpotter) {
            const float away = (heading + randomScaled(60.0f) - 30.0f) * kRadiansPerDegree;
            addEvasionWaypoint(*this, x + 20.0f * std::cos(away), y + 20.0f * std::sin(away), kCommandMove);
        } else if (first.score >= kLeastThreat) {
            Unit& threat = *first.threat;
            const bool strong = first.score >= threshold;
            float own = 0.0f;
            bool outmatched = false;
            if (strong) {
                own = ownBestEffect(*this, threat);
                outmatched = first.score >= own * (randomScaled(0.8f) + 1.8f);
            }
            if (strong && (outmatched || firstMoveKind(*this) == kMoveMove)) {
                if (routeLeavesReach(threat)) {
                    waypoints[0].moveKind = kMoveFast;
                } else {
                    bool escaped = false;
                    if (outmatched) {
                        ThreatScan facing;
                        {
                            const FacingFor turned(*this, threat.x, threat.y);
                            facing = scanThreats(*this);
                        }
                        if (facing.threat != nullptr && facing.score >= threshold && facing.threat != orderedTarget) {
                            buttonedUp = hatches;
                            escapeFrom(threat, own < 0.2f, facing.score < 0.7f * first.score,
                                       headingTo(threat.x - x, threat.y - y));
                            hatches = buttonedUp;  // an escape closes the hatches for good
                            escaped = true;
                        } else if (waypointCount == 0) {
                            addEvasionWaypoint(*this, threat.x, threat.y, kCommandRotateTo);
                        }
                    }
                    if (!escaped && waypointCount > 0 && waypoints[0].moveKind != kMoveRotateTo) {
                        bool hunt = outmatched;
                        if (!outmatched) {
                            float effect = 0.0f;
                            {
                                const FacingFor turned(*this, threat.x, threat.y);
                                effect = threatEffect(threat, *this, false);
                            }
                            hunt = 0.6f * first.score >= effect;
                        }
                        if (hunt) {
                            waypoints[0].moveKind = kMoveHunt;
                        }
                    }
                }
            } else if (!hasMoveOrders()) {
                ThreatScan facing;
                {
                    const FacingFor turned(*this, threat.x, threat.y);
                    facing = scanThreats(*this);
                }
                if (facing.threat == nullptr || facing.score < 0.7f * first.score) {
                    addEvasionWaypoint(*this, threat.x, threat.y, kCommandRotateTo);
                }
            }
        }
        buttonedUp = hatches;
    }
    const bool moving = speed != 0.0f || (verticalLevel > 0.0f && verticalLevel < 1.0f);
    const Battlefield* map = unitServices().battlefield();
    if (!moving && map != nullptr && map->fireAt(x, y, nullptr)) {
        flee();
    }
}
