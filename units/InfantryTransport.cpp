// Infantry and vehicles: boarding at the end of a move, riding, getting off and setting a gun up again,
// a rider drawn on its vehicle, and the crew team that comes onto the field beside what it left.
#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/BattleEvent.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

constexpr int32_t kFastestSpeedClass = 4;
constexpr int32_t kPanicState = 5;
constexpr int32_t kShakenState = 3;
/// A vehicle slower than this (metres per tick) lets its riders think of getting off.
constexpr float kDismountSpeed = 0.11f;
/// A rider's first waypoint farther than this keeps it on a vehicle that has a path of its own.
constexpr float kRideOnReach = 30.0f;
constexpr float kDismountDistance = 5.0f;
constexpr float kDismountArcStart = 140.0f;
constexpr float kDismountArcWidth = 80.0f;
/// Seconds an orderly dismount holds the vehicle: 45 ticks for a gun team, 10 for others.
constexpr float kGunTeamDismountWait = 1.125f;
constexpr float kDismountWait = 0.25f;
constexpr float kSetUpSecondsUnit = 60.0f;
constexpr float kQuickSetUpShare = 0.6f;
constexpr int32_t kQuickSetUpBit = 0x2;
/// `scheduledActionTick` gains this once the crew has come onto the field.
constexpr int32_t kCameOnField = 100000;
constexpr float kCrewByPillbox = 3.5f;
constexpr float kCrewByVehicle = 3.0f;
/// Enemy infantry this near a crew that appears, with a line of fire to it, choose their target anew.
constexpr float kCrewNoticedReach = 100.0f;
constexpr int16_t kRetargetSoon = 800;
constexpr uint16_t kTowedFlags = 0x11;  // weapon flag bits 0 and 4 together: carried, not towed
/// Drawing: within this distance a unit is drawn at its base size; a rider a little smaller than its
/// vehicle's scale; a figure unit in metres.
constexpr float kSameSizeDistance = 50.0f;
constexpr float kRiderShare = 0.9f;
constexpr float kMetresPerFigureUnit = 0.0129901f;

bool isBoardingCommand(int32_t command) {
    return command == kCommandMove || command == kCommandSneak || command == kCommandCrawl ||
           command == kCommandRun;
}

bool isUnderWay(const Unit& unit) {
    return unit.speed != 0.0f || (unit.verticalLevel > 0.0f && unit.verticalLevel < 1.0f);
}

bool isBoatUnit(Unit& unit) {
    return unit.category == kCategoryVehicle && static_cast<Vehicle&>(unit).isBoat();
}

/// Editor or setup phase: boarding and getting off are placements, not events of a minute.
bool isPlacing() {
    const UnitServices& services = unitServices();
    return services.editorOpen() || services.inSetupPhase();
}

/// Minutes a gun of the transport class takes to set up.
float setUpMinutes(int32_t transportClass) {
    switch (transportClass) {
        case 4:
            return 1.0f;
        case 5:
            return 1.5f;
        case 6:
        case 7:
            return 2.0f;
        case 8:
            return 4.0f;
        case 9:
            return 8.0f;
        case 10:
            return 20.0f;
        default:
            return 0.5f;
    }
}

}  // namespace

// --- Orders that end at a vehicle -----------------------------------------------------------------------

void InfantryUnit::addWaypoint(float px, float py, int32_t command, Unit* picked, bool noFloorQuestion,
                               bool replaceFirst, bool restartDelay, bool planRoute) {
    if (picked != nullptr && isBoardingCommand(command)) {
        // The path becomes one point, at the vehicle.
        px = picked->x;
        py = picked->y;
        waypointCount = std::min(waypointCount, 1);
        replaceFirst = true;
    } else {
        picked = nullptr;
    }
    Unit::addWaypoint(px, py, command, picked, noFloorQuestion, replaceFirst, restartDelay, planRoute);
    boardingTarget = waypointCount > 0 ? picked : nullptr;
}

void InfantryUnit::clearOrders() {
    Unit::clearOrders();
    boardingTarget = nullptr;
}

bool InfantryUnit::chaseBoardingTarget() {
    if (boardingTarget == nullptr) {
        return false;
    }
    Unit& vehicle = *boardingTarget;
    if (vehicle.active == 0 || !vehicle.canMove()) {
        boardingTarget = nullptr;
        waypointCount = 0;
        return false;
    }
    if (waypointCount == 0 || waypoints[0].x != vehicle.x || waypoints[0].y != vehicle.y) {
        const bool running = waypointCount > 0 && waypoints[0].moveKind == kMoveRun;
        const Battlefield* map = unitServices().battlefield();
        Waypoint point;
        point.x = vehicle.x;
        point.y = vehicle.y;
        point.groundHeight = map != nullptr ? map->groundElevationAt(vehicle.x, vehicle.y) : 0.0f;
        point.moveKind = running && speedClass() == kFastestSpeedClass ? kMoveRun : kMoveFast;
        point.linkState = 1;
        waypoints[0] = point;
        waypointCount = 1;
    }
    return isUnderWay(vehicle) && !isBoatUnit(vehicle);
}

bool InfantryUnit::embark(Unit* carrier) {
    Unit* chosen = carrier != nullptr ? carrier : boardingTarget;
    if (chosen == nullptr || chosen != boardingTarget || chosen->category != kCategoryVehicle) {
        return false;
    }
    auto& vehicle = static_cast<Vehicle&>(*chosen);
    if (!vehicle.canCarry(*this, true, unitServices().inSetupPhase()) || suppressionState() > kPanicState) {
        return false;
    }
    verticalLevel = 0.0f;
    waypointCount = 0;
    speed = 0.0f;
    movementMode = 0;
    transport = &vehicle;
    boardingTarget = nullptr;
    followTransport(false);
    vehicle.addPassenger(*this);
    if (vehicle.isArmored(0)) {
        releaseAsTarget(false, false, true);  // inside armour it is no target of its own
    }
    unitServices().refreshUnitPanel();
    return true;
}

// --- Riding and getting off -----------------------------------------------------------------------------

void InfantryUnit::followTransport() {
    followTransport(false);
}

bool InfantryUnit::followTransport(bool checkDismount) {
    if (transport == nullptr) {
        return false;
    }
    x = transport->x;
    y = transport->y;
    verticalLevel = transport->verticalLevel;
    // A gun rides facing backward, ready to be unlimbered.
    heading = hasGun(false) ? wrapDegrees(transport->heading + 180.0f) : transport->heading;
    if (checkDismount) {
        considerDisembarking();
    }
    return true;
}

bool InfantryUnit::dismountsInOrder(Vehicle& vehicle) {
    if (isPlacing()) {
        return true;
    }
    const bool noPath = waypointCount < 1 || (waypointCount == 1 && waypoints[0].moveKind == kMoveRotateTo);
    if (noPath) {
        return false;
    }
    const Waypoint& first = waypoints[0];
    if (distanceToPoint(first.x, first.y) > kRideOnReach && vehicle.hasMoveOrders()) {
        return false;
    }
    if (vehicle.speed == 0.0f) {
        return true;
    }
    const float bearing = vehicle.bearingOfPoint(first.x, first.y, false, true);
    return vehicle.isReversing() ? bearing <= 90.0f : bearing >= 90.0f;
}

void InfantryUnit::considerDisembarking() {
    if (transport == nullptr || transport->category != kCategoryVehicle) {
        return;
    }
    auto& vehicle = static_cast<Vehicle&>(*transport);
    const Battlefield* map = unitServices().battlefield();
    if (vehicle.isBoat() && map != nullptr && map->terrainKindAt(x, y) == terrain::kWater) {
        return;
    }
    // The speed's size: a vehicle reversing fast is no slower than one driving forward.
    const float pace = std::fabs(vehicle.speed);
    if (!(pace < kDismountSpeed) || !(vehicle.speed == 0.0f || speedClass() == kFastestSpeedClass || vehicle.burning != 0)) {
        return;
    }
    const bool placing = isPlacing();
    const bool gunTeam = hasGun(true);
    bool orderly = dismountsInOrder(vehicle);
    bool forced = false;
    bool panic = false;
    if (!orderly) {
        forced = vehicle.active == 0 || !vehicle.canMove();
        panic = !forced && suppressionState() >= kShakenState;
        if (panic && gunTeam) {
            orderly = true;  // a gun team gets off in order even shaken
            panic = false;
        }
    }
    if (!orderly && !forced && !panic) {
        return;
    }
    if (orderly && !placing) {
        vehicle.stop();
        vehicle.stopTurning();
        vehicle.commandDelay += gunTeam ? kGunTeamDismountWait : kDismountWait;
        vehicle.snapshotDue = 1;
    }
    const float angle = (vehicle.heading + kDismountArcStart + randomScaled(kDismountArcWidth)) * kDegreesToRadians;
    float px = vehicle.x + kDismountDistance * std::cos(angle);
    float py = vehicle.y + kDismountDistance * std::sin(angle);
    if (map == nullptr || !map->containsPoint(px, py) || !isValidSpot(px, py, true)) {
        px = vehicle.x;
        py = vehicle.y;
    }
    x = px;
    y = py;
    vehicle.removePassenger(*this);
    transport = nullptr;
    if (placing) {
        return;
    }
    unitServices().refreshUnitPanel();
    snapshotFlag = 1;
    if (speedClass() == 0 || cannotEmbarkInBattle()) {
        waypointCount = 0;
    } else {
        seekSafety();
    }
    if (gunTeam) {
        startSettingUp();
    }
}

void InfantryUnit::startSettingUp() {
    const InfantryType* row = type();
    if (row == nullptr) {
        return;
    }
    float minutes = setUpMinutes(row->transportClass);
    if ((row->flagWord & kQuickSetUpBit) != 0) {
        minutes *= kQuickSetUpShare;
    }
    readiness = -kSetUpSecondsUnit * minutes;
}

bool InfantryUnit::hasTowedGun() {
    if (!hasGun(false)) {
        return false;
    }
    const InfantryType* row = type();
    const WeaponType* gun = row != nullptr ? weaponType(row->mainWeapon) : nullptr;
    return gun != nullptr && (gun->flags & kTowedFlags) != kTowedFlags;
}

void InfantryUnit::alignToGround(int32_t mode) {
    (void)mode;  // a rider always lies as its vehicle lies; a unit on foot is not tilted
    if (!isRiding(0)) {
        return;
    }
    Drawing3D* drawing = Drawing3D::current();
    const bool towed = drawing != nullptr && hasTowedGun();
    if (towed) {
        drawing->rotateZ(180.0f);
    }
    transport->alignToGround(1);
    if (towed) {
        drawing->rotateZ(180.0f);
    }
}

void InfantryUnit::drawScale(float& scale, float distance, float exponent, float factor) {
    Drawing3D* drawing = Drawing3D::current();
    if (isRiding(0) && transport->category == kCategoryVehicle) {
        auto& carrier = static_cast<Vehicle&>(*transport);
        const auto& seats = carrier.passengers;
        const float seat = seats[0] == this && seats[1] != nullptr   ? -1.0f
                           : seats[1] == this && seats[0] != nullptr ? 1.0f
                                                                     : 0.0f;
        const float k = distance > kSameSizeDistance ? factor * std::pow(distance * 0.02f, exponent) : factor;
        const VehicleType* seen = vehicleType(carrier.typeAsSeen(2));
        const RiderLayout* layout = seen != nullptr ? riderLayout(seen->modelId) : nullptr;
        if (drawing != nullptr && layout != nullptr) {
            const float* offsets = layout->riderOffsets;
            if (hasTowedGun()) {
                drawing->translate(0.0f, offsets[2] * k * 5.0f, 0.0f);
            } else {
                drawing->translate(seat * k * 0.48f, offsets[0] * k * -2.08f, offsets[1] * k * 1.76f);
            }
        }
        scale = k * kRiderShare;
    }
    scale *= kMetresPerFigureUnit;
    if (drawing != nullptr) {
        drawing->scale(scale, scale, scale);
    }
}

// --- Crew teams ---------------------------------------------------------------------------------------

void InfantryUnit::runScheduledAction() {
    if (active != 0) {
        return;
    }
    UnitServices& services = unitServices();
    active = 1;
    scheduledActionTick += kCameOnField;
    services.refreshUnitPanel();
    snapshotFlag = 1;
    if (originUnit == nullptr) {
        return;
    }
    Unit& origin = *originUnit;
    const bool pillbox = origin.category == kCategoryVehicle && static_cast<Vehicle&>(origin).isPillbox();
    const float reach = pillbox ? kCrewByPillbox : kCrewByVehicle;
    const bool hasPath = waypointCount > 0;
    const float angle = hasPath ? headingTo(waypoints[0].x - origin.x, waypoints[0].y - origin.y) : randomScaled(360.0f);
    float px = origin.x + reach * std::cos(angle * kDegreesToRadians);
    float py = origin.y + reach * std::sin(angle * kDegreesToRadians);
    const Battlefield* map = services.battlefield();
    if (map == nullptr || !map->containsPoint(px, py) || !isValidSpot(px, py, true)) {
        px = origin.x;
        py = origin.y;
    }
    x = px;
    y = py;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other != nullptr && other != this && other->active != 0 && other->category == kCategoryInfantry &&
            other->sideByte != sideByte && std::hypot(other->x - x, other->y - y) <= kCrewNoticedReach &&
            other->hasLineOfFireTo(*this, nullptr)) {
            other->retargetCounter = kRetargetSoon;
        }
    }
}

void InfantryUnit::forceScheduledAction() {
    if (scheduledActionTick == kNoScheduledAction || scheduledActionTick >= kCameOnField) {
        return;
    }
    runScheduledAction();
    if (BattleEvent* event = recordSnapshot()) {
        // The snapshot is dated to the tick the crew was due, not to now.
        const int32_t shift = scheduledActionTick % kCameOnField - mapBattleServices().battleTime();
        event->time = static_cast<int16_t>(std::clamp<int32_t>(event->time + shift, INT16_MIN, INT16_MAX));
    }
    snapshotFlag = 0;
}

bool InfantryUnit::isAbsorbed() {
    if (active != 0 || originUnit == nullptr) {
        return false;
    }
    if (originUnit->active != 0) {
        return true;
    }
    return scheduledActionTick != kNoScheduledAction &&
           unitServices().currentTick() <= scheduledActionTick % kCameOnField;
}

void InfantryUnit::syncPosition() {
    if (originUnit != nullptr && originUnit->category == kCategoryVehicle && isUnderWay(*originUnit)) {
        x = originUnit->x;
        y = originUnit->y;
    }
}
