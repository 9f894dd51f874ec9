// The root bodies of the unit operations: orders, movement and the action phase.

#include "units/Unit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/UnitCommands.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

constexpr int32_t kFirstRefusingState = 5;
constexpr int32_t kFixedWhereItStands = 7;
constexpr int32_t kFirstMarkerKind = 7;
constexpr int32_t kCommandPurpose = 3;
constexpr int32_t kChoosingTarget = 3;
constexpr int32_t kSalvoAttribute = 3;
// Link states of a waypoint: 0 is settled, 1 the latest single order, 2 a point inside a chain
// being entered and 3 the end of that chain. moveWaypoint limits the drag of points in states 0
// and 1 only, so every change to the path has to keep these states consistent.
constexpr int32_t kLinkLatest = 1;
constexpr int32_t kLinkChained = 2;
constexpr int32_t kLinkChainEnd = 3;
constexpr float kDragRadiusStep = 5.0f;
/// Seconds before new orders take effect, by the command index.
constexpr std::array<float, 12> kCommandDelays{100, 70, 50, 33, 20, 13, 8, 5, 3, 1, 1, 1};

Vehicle* asVehicle(Unit& unit) {
    return unit.category == kCategoryVehicle ? static_cast<Vehicle*>(&unit) : nullptr;
}

/// An infantry unit riding a vehicle.
bool isAboard(Unit& unit) {
    return unit.category == kCategoryInfantry && unit.isRiding(0);
}

// A negative index from the services stands for no selection.
bool hasNoWaypointSelected() {
    return unitServices().selectedWaypoint() < 0;
}

/// The path moves the unit somewhere: two or more waypoints, or one that is no Rotate To.
bool pathHoldsRealMove(const Unit& unit) {
    return unit.waypointCount >= 2 || (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kMoveRotateTo);
}

/// The last waypoint's index; the path never holds more than its 50 slots, whatever the count says.
size_t lastIndex(const Unit& unit) {
    // The path must not be empty: a count of 0 would give -1, which wraps to a huge index. A count
    // of 53 gives 49.
    return static_cast<size_t>(std::min(unit.waypointCount, kMaxWaypoints) - 1);
}

bool lastWaypointHides(const Unit& unit) {
    return unit.waypointCount > 0 && unit.waypoints[lastIndex(unit)].hide != 0;
}

/// A link state as it stands once the chain being entered is over.
int32_t settled(int32_t link) {
    // A point inside the chain becomes 0 and its end becomes 1; states 0 and 1 pass through
    // unchanged.
    if (link == kLinkChained) {
        return 0;
    }
    return link == kLinkChainEnd ? kLinkLatest : link;
}

// The editor lifts the redeployment limits on moving, placing and turning, while digging in
// follows the same rules there as in a battle.
bool setupCommandAvailable(Unit& unit, int32_t command) {
    const UnitServices& services = unitServices();
    const bool editor = services.editorOpen();
    switch (command) {
        case kCommandLineOfSight:
            return true;
        case kCommandSetupMove:
            return editor || (unit.mayRedeploy() && unit.setupZone != kFixedWhereItStands && unit.isPhysical());
        // Placing does without the physical test that moving needs. Zone 7 blocks both, yet such a
        // unit may still be turned.
        case kCommandSetupPlace:
            return editor || (unit.mayRedeploy() && unit.setupZone != kFixedWhereItStands);
        case kCommandSetupRotate:
            return editor || (unit.mayRedeploy() && !unit.isRiding(0) && unit.isPhysical());
        case kCommandDigIn: {
            const Vehicle* vehicle = asVehicle(unit);
            const int32_t attacker = services.attackingSide();
            // Only the side that is not attacking may dig in. If the attacking side is neither 0
            // nor 1, the command is refused to both sides.
            return unit.isArmored(0) && unit.hasGun(false) && (vehicle == nullptr || !vehicle->isPillbox()) &&
                   services.diggingInAllowed() && (attacker == 0 || attacker == 1) &&
                   unit.sideNumber() != attacker;
        }
        case kCommandFixInPlace:
            // Fortification types from 7 up cannot be fixed in place, even in the editor.
            return editor && !(unit.category == kCategoryFortification && unit.typeIndex >= kFirstMarkerKind);
        case kCommandPlaceFlags:
            return !editor && services.victoryFlagsToPlace() && unit.sideNumber() == services.attackingSide();
        default:
            return false;
    }
}

bool vehicleMoveAvailable(Vehicle& vehicle, int32_t command) {
    switch (command) {
        case kCommandMove:
        case kCommandReverse:
            // Boats are refused Move and Reverse; the one movement order that can reach them is
            // kCommandVehicleMove, which has no boat test.
            return vehicle.canBeOrderedToMove() && !vehicle.isBoat();
        case kCommandVehicleMove:
            return vehicle.canBeOrderedToMove();
        case kCommandHunt:
            return vehicle.canBeOrderedToMove() && vehicle.hasMainWeapon(0) && vehicle.hasUsableWeapon();
        default:
            return false;
    }
}

// Speed class and fatigue grade the orders: at class 4 and fatigue 3 a unit may still sneak but no
// longer run, and crawling needs just class 2 with no fatigue limit.
bool footMoveAvailable(Unit& unit, int32_t command) {
    const bool free = !unit.hasSurrendered() && !isAboard(unit);
    switch (command) {
        case kCommandMove:
            return unit.canMove() && !isAboard(unit);
        case kCommandSneak:
            return free && unit.speedClass() == 4 && unit.fatigue <= 3;
        case kCommandCrawl:
            return free && unit.speedClass() >= 2;
        case kCommandRun:
            return free && unit.speedClass() == 4 && unit.fatigue <= 2;
        case kCommandWithdraw:
            return free && hasNoWaypointSelected() && unit.speedClass() >= 2 && !unit.isRiding(0);
        default:
            return false;
    }
}

// Shared by the target, next-target and smoke commands, so a condition changed here changes all
// three. A stunned gun crew cannot target, and a spotter may do so even when its shot timer says
// it will not fire.
bool mayTarget(Unit& unit) {
    const Vehicle* vehicle = asVehicle(unit);
    return !unit.hasSurrendered() && !unit.isCaptured() && hasNoWaypointSelected() && !unit.isRiding(0) &&
           (vehicle == nullptr || vehicle->gunCrewStun <= 0.0f) && unit.hasUsableWeapon() &&
           (unit.isArtillerySpotter() || unit.timeToNextShot != kWillNotFire);
}

bool maySpotForArtillery(Unit& unit) {
    if (!unit.isArtillerySpotter()) {
        return false;
    }
    int32_t index = kNoWeapon;
    unit.mainWeapon(false, &index, nullptr, nullptr);
    const WeaponType* weapon = weaponType(index);
    // A weapon without a row does not rule the spotter out; only a row of the salvo kind does.
    return (weapon == nullptr || weapon->artilleryKind != kSalvoAttribute) && !unit.hasSurrendered() &&
           !unit.isCaptured() && hasNoWaypointSelected() && unit.hasUsableWeapon() && !unit.isRiding(0);
}

bool mayFireSmoke(Unit& unit) {
    if (!mayTarget(unit)) {
        return false;
    }
    // A spotter's smoke comes out of its HE rounds and depends on the smoke share of its weapon
    // variant. The variant is checked to be 0 to 2 before it indexes the table. Other units need
    // smoke rounds of their own.
    if (unit.isArtillerySpotter()) {
        int32_t index = kNoWeapon;
        unit.mainWeapon(false, &index, nullptr, nullptr);
        const WeaponType* weapon = weaponType(index);
        const int32_t variant = unit.weaponVariant();
        return unit.rounds[kAmmoHe] > 0 && weapon != nullptr && variant >= 0 && variant < 3 &&
               weapon->variants[variant].smokeShare > 0;
    }
    const Vehicle* vehicle = asVehicle(unit);
    // Infantry needs nothing beyond the rounds, while a vehicle must also have its gun intact.
    // Other categories are refused.
    return unit.rounds[kAmmoSmoke] > 0 &&
           (unit.category == kCategoryInfantry || (vehicle != nullptr && vehicle->gunDestroyed == 0));
}

/// The commands every kind is offered or refused alike, in the orders phase (and some in the setup).
bool commonCommandAvailable(Unit& unit, int32_t command) {
    // Every command below needs that no waypoint is selected, either through this flag or through
    // mayTarget and maySpotForArtillery.
    const bool noneSelected = hasNoWaypointSelected();
    const bool riding = unit.isRiding(0);
    switch (command) {
        case kCommandCancelOrders:
            return noneSelected && (unit.waypointCount > 0 || unit.pauseSteps != 0 || isAboard(unit));
        case kCommandPause:
            return unit.canMove() && noneSelected && !riding && !isAboard(unit);
        case kCommandHide:
            // A riding unit may hide only if its path moves it. canHide is false once the unit or
            // its last waypoint hides, so the last two tests keep the command on offer for
            // switching hiding off again.
            return noneSelected && (!riding || pathHoldsRealMove(unit)) && !isAboard(unit) &&
                   (unit.canHide() || unit.hiding != 0 || lastWaypointHides(unit));
        case kCommandRotateTo:
            return unit.canBeOrderedToMove() && noneSelected && (!riding || pathHoldsRealMove(unit));
        case kCommandTarget:
            return mayTarget(unit);
        case kCommandNextTarget:
            return !unit.isArtillerySpotter() && mayTarget(unit);
        case kCommandSpotterTarget:
            return maySpotForArtillery(unit);
        case kCommandCancelTarget:
            // Choosing a target counts as having one, so the command can also end the choosing
            // before any target is set.
            return noneSelected &&
                   (unit.target != nullptr || unit.areaFire != 0 || unitServices().orderMode() == kChoosingTarget);
        case kCommandSmoke:
            return mayFireSmoke(unit);
        case kCommandAmbush:
            return unit.canAmbush() && !unitServices().editorOpen() && noneSelected;
        case kCommandLineOfSight:
            return !unit.hasSurrendered() && noneSelected && !riding;
        case kCommandButtonUp:
            return noneSelected && unit.crewLayoutFlag(nullptr) != 0;
        case kCommandSplit:
            return noneSelected && unit.canSplit();
        default:
            return false;
    }
}

}  // namespace

// Commands not listed, the plain Move among them, become a fast move. Withdraw has no kind of its
// own either, which is why addWaypoint turns it into Run or Move before asking here.
int32_t moveKindOfCommand(int32_t command) {
    switch (command) {
        case kCommandReverse:
            return kMoveReverse;
        case kCommandVehicleMove:
            return 1;
        case kCommandHunt:
            return kMoveHunt;
        case kCommandSneak:
            return kMoveSneak;
        case kCommandCrawl:
            return kMoveCrawl;
        case kCommandRun:
            return kMoveRun;
        case kCommandRotateTo:
            return kMoveRotateTo;
        default:
            return kMoveFast;
    }
}

// The order of the tests matters: aircraft and a finished battle refuse orders even in the editor,
// whereas the editor accepts units of either side in any state of stress.
bool Unit::canTakeOrders() {
    const UnitServices& services = unitServices();
    if (category == kCategoryAircraft || services.battleIsOver()) {
        return false;
    }
    if (services.editorOpen()) {
        return true;
    }
    // A surrendered unit counts for the other side.
    const bool viewersOwn = (sideNumber() == services.viewingSide()) != hasSurrendered();
    // Suppression states from 5 up refuse orders.
    return viewersOwn && active != 0 && suppressionState() < kFirstRefusingState;
}

bool Unit::isCommandAvailable(int32_t command) {
    // In the setup phase just four of the common commands are passed on; everything else is judged
    // by the setup rules, Line of Sight included.
    if (unitServices().inSetupPhase()) {
        switch (command) {
            case kCommandHide:
            case kCommandAmbush:
            case kCommandButtonUp:
            case kCommandSplit:
                return commonCommandAvailable(*this, command);
            default:
                return setupCommandAvailable(*this, command);
        }
    }
    // The comparisons here and below rely on the numbering: orders run from Move to Split, and the
    // movement orders come first, up to Withdraw.
    if (command < kCommandMove || command > kCommandSplit) {
        return false;
    }
    if (Vehicle* vehicle = asVehicle(*this)) {
        const bool emptyBoat =
            vehicle->isBoat() && vehicle->passengers[0] == nullptr && vehicle->passengers[1] == nullptr;
        // A boat with both passenger places empty can do nothing but check its line of sight.
        if (emptyBoat) {
            return command == kCommandLineOfSight;
        }
        // Sneak, Crawl, Run and Withdraw end here too, and are refused to every vehicle.
        if (command <= kCommandWithdraw) {
            return vehicleMoveAvailable(*vehicle, command);
        }
    } else if (command <= kCommandWithdraw) {
        return footMoveAvailable(*this, command);
    }
    return commonCommandAvailable(*this, command);
}

int32_t Unit::defaultMoveCommand() {
    // The same limits as for Run in footMoveAvailable: with fatigue 3 the default falls back to
    // Move.
    return speedClass() == 4 && fatigue <= 2 ? kCommandRun : kCommandMove;
}

bool Unit::mayRedeploy() {
    const bool targetReferencePoint = category == kCategoryFortification &&
                                      static_cast<Fortification*>(this)->markerType() == kTargetReferencePoint;
    // In a later battle of an operation a unit that cannot move stays where it is; a target
    // reference point is exempt.
    return !unitServices().laterOperationBattle() || targetReferencePoint || canMove();
}

// The line from the unit through the point is followed on to the map's edge, so a nearby point
// passes if its direction leads to an edge of the unit's own side. Without a map the answer is no,
// which makes addWaypoint refuse a withdrawing unit.
bool Unit::headsForOwnEdge(float px, float py) {
    const UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    if (map == nullptr) {
        return false;
    }
    const int32_t edge = map->edgeReachedAlong(x, y, headingTo(px - x, py - y));
    return services.edgeOwner(edge) == sideNumber();
}

// Enters one order into the path. Hide sets no point, Rotate To adds a turn at the end, and the
// other commands add a point to move to. The slot is chosen first, then the point is filled and
// the link states of its neighbours are adjusted. Nearly every way out refreshes the order state.
void Unit::addWaypoint(float px, float py, int32_t command, Unit* picked, bool noFloorQuestion,
                       bool replaceFirst, bool restartDelay, bool planRoute) {
    (void)picked;  // the vehicle to board is the kinds' concern
    if (command == kCommandHide) {
        // Hide is a toggle: without a path it flips the unit's own flag and drops its pause, with
        // one it flips the flag of the last waypoint.
        if (waypointCount <= 0) {
            hiding ^= 1;
            pauseSteps = 0;
        } else {
            waypoints[lastIndex(*this)].hide ^= 1;
        }
        refreshOrderState();
        return;
    }
    const bool rotate = command == kCommandRotateTo;
    // Rotate To gives only a direction, so its point may lie on ground the unit could not enter,
    // and a withdrawing unit may turn any way.
    if (!rotate && (!isValidSpot(px, py, true) || (withdrawing != 0 && !headsForOwnEdge(px, py)))) {
        refreshOrderState();
        return;
    }
    // A unit that cannot move gets no new point; its present path is recorded as the turn's
    // starting path instead.
    if (!canBeOrderedToMove() || (category == kCategoryInfantry && speedClass() == 0)) {
        keepTurnStartWaypoints();
        return;
    }
    int32_t f = waypointCount;
    // Slot 0 is overwritten and any later waypoints stay; an empty path grows to one point.
    if (replaceFirst) {
        f = 0;
        waypointCount = std::max(waypointCount, 1);
    } else if (waypointCount >= kMaxWaypoints) {
        // The stored count is brought back to the limit as well, in case it was larger.
        waypointCount = kMaxWaypoints;
        f = kMaxWaypoints - 1;  // a full path's last point is overwritten
    } else if (endsWithRotate()) {
        f = waypointCount - 1;  // and so is a trailing Rotate To
    } else {
        ++waypointCount;
    }
    Waypoint& point = waypoints[static_cast<size_t>(f)];
    Waypoint* previous = f > 0 ? &waypoints[static_cast<size_t>(f - 1)] : nullptr;
    const Battlefield* map = unitServices().battlefield();
    point.x = px;
    point.y = py;
    point.groundHeight = map != nullptr ? map->groundElevationAt(px, py) : 0.0f;
    if (rotate) {
        point.moveKind = kMoveRotateTo;
        if (previous == nullptr) {
            // A first Rotate To has no earlier point to copy from, so it takes the unit's present
            // floor and hiding.
            point.elevated = verticalLevel > 0.5f ? 1 : 0;
            point.hide = hiding;
            point.linkState = kLinkLatest;
        } else {
            point.elevated = previous->elevated;
            point.hide = previous->hide;
            // The rotation takes over as the end of the path. After a chain end (3) it becomes 3
            // and the previous point 2; after a latest order (1) it becomes 1 and the previous
            // point 0.
            point.linkState = previous->linkState > 1 ? kLinkChainEnd : kLinkLatest;
            previous->linkState = previous->linkState == kLinkLatest   ? 0
                                  : previous->linkState == kLinkChainEnd ? kLinkChained
                                                                         : previous->linkState;
            // The hide flag moves on to the rotation, since lastWaypointHides reads the last point
            // alone.
            previous->hide = 0;
        }
    } else {
        const int32_t kindCommand = command == kCommandWithdraw ? defaultMoveCommand() : command;
        point.moveKind = moveKindOfCommand(kindCommand);
        point.elevated = 0;
        point.hide = 0;
        if (planRoute) {
            // The new point ends the chain and the former end becomes an inner link, so a planned
            // route of three points reads 2, 2, 3.
            point.linkState = kLinkChainEnd;
            if (previous != nullptr && previous->linkState == kLinkChainEnd) {
                previous->linkState = kLinkChained;
            }
        } else {
            // A single order closes any chain: all earlier points are settled and this one alone
            // counts as the latest.
            for (int32_t i = 0; i < f; ++i) {
                waypoints[static_cast<size_t>(i)].linkState = 0;
            }
            point.linkState = kLinkLatest;
        }
        if (previous != nullptr) {
            previous->hide = 0;
        }
        // The delay starts over only if the path's first point belongs to the chain being entered;
        // adding to a path whose start is already settled costs no new delay.
        if (restartDelay && waypoints[0].linkState >= kLinkChained) {
            startCommandDelay(false);
        }
        const UnitServices& services = unitServices();
        // The floor is asked about for one selected unit without a gun whose point lies in a tall
        // building. Until then the point stands at ground level, as elevated was cleared above.
        if (!noFloorQuestion && !services.multiSelection() && map != nullptr &&
            terrain::isTallBuildingKind(map->terrainKindAt(px, py)) && lacksGun()) {
            unitServices().askFloor(*this);
        }
        // A move order ends hiding at once, unlike Rotate To, which carries it along.
        hiding = 0;
    }
    refreshOrderState();
}

// These copies are the centres of the drag circles in moveWaypoint, and the places a point returns
// to when dropped on an invalid spot.
void Unit::keepTurnStartWaypoints() {
    for (int32_t i = 0; i < waypointCount && i < kMaxWaypoints; ++i) {
        const Waypoint& point = waypoints[static_cast<size_t>(i)];
        turnStartWaypoints[static_cast<size_t>(i)] = {point.x, point.y, point.elevated};
    }
}

void Unit::dropTrailingRotate() {
    if (!endsWithRotate()) {
        return;
    }
    // The count is limited before one is taken off, so an oversized count still removes the point
    // that endsWithRotate looked at.
    waypointCount = std::min(waypointCount, kMaxWaypoints) - 1;
    if (waypointCount > 0) {
        int32_t& link = waypoints[lastIndex(*this)].linkState;
        // Undoes what adding the rotation did to the links: the new last point goes from 0 to 1,
        // or from 2 to 3.
        link = link <= kLinkLatest ? kLinkLatest : kLinkChainEnd;
    }
}

// On an empty path the outputs are left untouched, so the result must be checked first. The floor
// is optional and may be null.
bool Unit::lastWaypoint(float& px, float& py, uint8_t* elevated) const {
    if (waypointCount <= 0) {
        return false;
    }
    const Waypoint& last = waypoints[lastIndex(*this)];
    px = last.x;
    py = last.y;
    if (elevated != nullptr) {
        *elevated = last.elevated;
    }
    return true;
}

bool Unit::endsWithRotate() const {
    return waypointCount > 0 && waypoints[lastIndex(*this)].moveKind == kMoveRotateTo;
}

void Unit::setWaypointMoveKind(int32_t command) {
    const UnitServices& services = unitServices();
    const int32_t index = services.selectedWaypoint();
    // The selected index belongs to the selected unit's path, so any other unit ignores the call.
    if (services.selectedUnit() == this && index >= 0 && index < waypointCount) {
        waypoints[static_cast<size_t>(index)].moveKind = moveKindOfCommand(command);
    }
}

void Unit::moveWaypoint(int32_t index, int32_t viewingSide, float px, float py) {
    (void)viewingSide;  // the battle's viewing side decides, as for every order
    UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    if (index < 0 || index >= waypointCount || map == nullptr || !canTakeOrders()) {
        return;
    }
    Waypoint& point = waypoints[static_cast<size_t>(index)];
    const TurnStartWaypoint& start = turnStartWaypoints[static_cast<size_t>(index)];
    if (isValidSpot(px, py, true)) {
        // Points of a chain still being entered may be dragged freely. Settled and latest ones
        // stay near their place at the start of the turn and get back the floor they had then.
        if (point.linkState <= kLinkLatest) {
            point.elevated = start.elevated;
            // The radius grows by 5 m with each step of experience. At experience 1 it is 15 m, so
            // a drag of 30 m is cut to half its length. A Rotate To point is exempt.
            const float radius = static_cast<float>(experienceFor(kCommandPurpose) + 2) * kDragRadiusStep;
            const float dx = px - start.x;
            const float dy = py - start.y;
            const float distance = std::hypot(dx, dy);
            if (point.moveKind != kMoveRotateTo && distance > radius) {
                px = start.x + dx * radius / distance;  // pulled onto the circle toward the point asked
                py = start.y + dy * radius / distance;
            }
        }
        point.x = px;
        point.y = py;
    } else {
        // An invalid spot sends the point back to where it was at the start of the turn, not to
        // where it lay before this drag.
        point.x = start.x;
        point.y = start.y;
        point.elevated = start.elevated;
    }
    // An upper floor holds only in a tall building. This has to come before the height is taken,
    // which depends on the flag.
    if (!terrain::isTallBuildingKind(map->terrainKindAt(point.x, point.y))) {
        point.elevated = 0;
    }
    point.groundHeight = point.elevated != 0 ? map->surfaceElevationAt(point.x, point.y)
                                             : map->groundElevationAt(point.x, point.y);
    services.refreshUnitPanel();
}

void Unit::clearOrders() {
    UnitServices& services = unitServices();
    waypointCount = 0;
    withdrawing = 0;
    if (sideNumber() == services.viewingSide()) {
        refreshOrderState();
    }
    pauseSteps = 0;
    commandDelay = 0.0f;
    services.refreshUnitPanel();
    // The selected index would point into the emptied path, and a selection left standing would
    // block most commands.
    services.setSelectedWaypoint(-1);
}

void Unit::startCommandDelay(bool halt) {
    // A withdrawing unit gets no delay, and the halt is skipped for it as well.
    if (withdrawing != 0) {
        return;
    }
    // A higher index means a shorter wait. A vehicle of experience 2 reaches index 5, hence 13 s;
    // with suppression 50 this becomes 19.5 s.
    int32_t i = experienceFor(kCommandPurpose) + 1;
    if (category == kCategoryVehicle) {
        i += 2;
    } else if (category == kCategoryInfantry && !isInCommand()) {
        const InfantryType* row = static_cast<InfantryUnit*>(this)->type();
        i += row != nullptr && row->squad != 0 ? 0 : 1;
    }
    i = std::clamp(i, 0, static_cast<int32_t>(kCommandDelays.size()) - 1);
    const float delay = kCommandDelays[static_cast<size_t>(i)] * (1.0f + 0.01f * suppression);
    // A longer delay already running is kept, so new orders can lengthen the wait but never
    // shorten it.
    commandDelay = std::max(commandDelay, delay);
    unitServices().refreshUnitPanel();
    if (halt) {
        speed = 0.0f;
        settleLinks();
    }
}

bool Unit::canHide() {
    // A spotter with area fire ordered cannot hide. The answer is also no when the unit hides
    // already, so callers offering the toggle must test for that themselves.
    return hiding == 0 && !hasSurrendered() && !(isArtillerySpotter() && areaFire != 0) &&
           !lastWaypointHides(*this);
}

void Unit::saveTurnOrders() {
    refreshOrderState();
    shotTimer = 0.0f;
    // An inactive target is dropped before the copies are made, so previousTarget does not keep it
    // either, unless keepInactiveTarget is set.
    if (target != nullptr && target->active == 0 && keepInactiveTarget == 0) {
        target = nullptr;
    }
    previousTarget = target;
    previousAreaFire = areaFire;
    previousAreaX = areaX;
    previousAreaY = areaY;
    previousAreaFireOrdered = areaFireOrdered;
    keepTurnStartWaypoints();
    if (Vehicle* vehicle = asVehicle(*this)) {
        vehicle->hitReportTime = -1;
    }
}

void Unit::settleLinks() {
    // Ends the entering of a chain, after which moveWaypoint holds its points to the drag circle.
    for (int32_t i = 0; i < waypointCount && i < kMaxWaypoints; ++i) {
        Waypoint& point = waypoints[static_cast<size_t>(i)];
        point.linkState = settled(point.linkState);
    }
}

// Writes the letter, a dash and the number, as in A-3; half of a split infantry unit adds a or b,
// giving A-3a. Without a letter nothing is appended.
void Unit::appendDesignation(PString& text) {
    const int32_t letter = designationLetter();
    if (letter == 0) {
        return;
    }
    text.appendChar(static_cast<char>(letter));
    text.appendChar('-');
    text.appendNumber(designationNumber());
    if (category == kCategoryInfantry) {
        const auto* infantry = static_cast<const InfantryUnit*>(this);
        if (infantry->splitPartner != nullptr) {
            text.appendChar(infantry->firstHalf != 0 ? 'a' : 'b');
        }
    }
}

void Unit::forceScheduledAction() {}

bool Unit::canMove() {
    return immobilized == 0;
}

// Asks canMove, so at this level an immobilized unit takes no movement orders and addWaypoint
// gives it no new point.
bool Unit::canBeOrderedToMove() {
    return canMove();
}

void Unit::hitByMine(bool alreadyKnown) {
    (void)alreadyKnown;
}

int32_t Unit::speedClass() {
    // Only the two extremes occur here; the class of 2 that footMoveAvailable accepts for crawling
    // does not come from this body.
    return canMove() ? 4 : 0;
}

void Unit::findCommander() {}

void Unit::setPath(Unit* threat, int32_t moveKind, bool insert, float px, float py) {
    (void)threat, (void)moveKind, (void)insert, (void)px, (void)py;
}

void Unit::reactToStress() {}

void Unit::syncPosition() {}

void Unit::combatUpdate() {}

void Unit::evadeThreats() {}

void Unit::refreshOrderState() {}

void Unit::runScheduledAction() {}

void Unit::updateFatigue() {}

void Unit::stop() {
    // A snapshot is asked for only if the unit was really moving, so repeated calls cost nothing.
    if (speed != 0.0f) {
        speed = 0.0f;
        snapshotDue = 1;
    }
}

bool Unit::isBlockedAt(float px, float py, int32_t level, bool flag) {
    (void)px, (void)py, (void)level, (void)flag;
    return false;
}

bool Unit::overlaps(float px, float py) {
    (void)px, (void)py;
    return false;
}

void Unit::alignToGround(int32_t mode) {
    (void)mode;
}

float Unit::groundPitch() {
    return 0.0f;
}

void Unit::advanceAnimation() {}

float Unit::maxTurnRate() {
    return 0.0f;
}

float Unit::leastTurnRate() {
    // Minus infinity sets no lower bound: any finite rate compared with it is greater.
    return -std::numeric_limits<float>::infinity();
}

void Unit::movementStep() {}

float Unit::speedOverTerrain(float px, float py) {
    (void)px, (void)py;
    return 0.0f;
}

float Unit::speedOverTerrainAndBlocker(float px, float py, Vehicle*& blocker) {
    // The blocker is cleared first, so the caller never reads a stale pointer; this body reports
    // none.
    blocker = nullptr;
    return speedOverTerrain(px, py);
}

void Unit::setActivity(int32_t state) {
    constexpr int32_t kFirstHeldActivity = 8;
    constexpr int32_t kLastHeldActivity = 9;
    bool changed = false;
    // Outside vehicles, activities 8 and 9 run to the end of their animation before another may
    // replace them.
    const bool held = category != kCategoryVehicle && activity >= kFirstHeldActivity &&
                      activity <= kLastHeldActivity && animationTimer() != 0.0f;
    if (activity != state && !held) {
        activity = state;
        changed = true;
    }
    // What each side is shown changes even while the unit's own activity is held, and that alone
    // is enough for a redraw and a snapshot.
    for (int32_t& shown : activityBySide) {
        if (shown != state) {
            shown = state;
            changed = true;
        }
    }
    if (changed) {
        unitServices().requestRedraw();
        snapshotFlag = 1;  // the playback must show the new activity
    }
}

float Unit::animationTimer() {
    // With this zero, setActivity holds no activity back.
    return 0.0f;
}
