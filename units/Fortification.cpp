/*
 * Runs obstacles, mine fields and map markers through one class that branches on the type index.
 * The kind table gives a new fortification its footprint, while a loaded one takes its extents
 * from the stream; both then rebuild the box from them. When setup finishes, roadblocks and wire
 * stamp their footprint into the map's terrain. In the action phase each tick offers a mine field
 * to the units, then checks the ambush, then spotting, and records a snapshot last, because the
 * earlier steps ask for one through `snapshotFlag`.
 */
#include "units/Fortification.h"

#include <algorithm>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/TerrainKind.h"
#include "map/TriangleCover.h"
#include "units/BattleEvent.h"
#include "units/Nationality.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

namespace {

/// Fortifications are manned by regulars.
constexpr int32_t kFortificationExperience = 2;
constexpr int32_t kKinds = 11;
// The spotted level at which `updateSpotting` stops searching. Each reveal in this code jumps
// straight to it, with no steps between.
constexpr int32_t kFullyKnown = 4;
// Label ids are a base plus the kind: wire (1) is 5301 in the long list and 5401 in the short one.
// New kinds must keep both lists in step.
constexpr int32_t kLongLabels = 5300;
constexpr int32_t kShortLabels = 5400;
constexpr float kBoxHeight = 2.8f;
constexpr float kMarkerBoxHeight = 25.0f;
constexpr float kBoxFactor = 1.8f;

struct KindRow {
    float length;
    float width;
    float points;
    bool labelled;
};

/// Footprint (along the heading x across it), price and whether it has a label, by kind.
constexpr KindRow kKindRows[kKinds] = {
    {8.0f, 25.0f, 40.0f, true},  {6.0f, 20.0f, 15.0f, true},  {15.0f, 15.0f, 30.0f, true},
    {9.0f, 9.0f, 1.0f, true},    {20.0f, 20.0f, 15.0f, true}, {20.0f, 20.0f, 30.0f, true},
    {10.0f, 10.0f, 15.0f, true}, {20.0f, 20.0f, 0.0f, false}, {20.0f, 20.0f, 0.0f, true},
    {20.0f, 20.0f, 0.0f, true},  {20.0f, 20.0f, 0.0f, true},
};
// Stands in for a kind outside the table, so a bad index reads no foreign memory: 20 m square,
// free and without a label.
constexpr KindRow kUnknownKind = {20.0f, 20.0f, 0.0f, false};

const KindRow& kindRow(int32_t kind) {
    return kind >= 0 && kind < kKinds ? kKindRows[kind] : kUnknownKind;
}

// Kind 7 is not among them, so it keeps the low box and the ordinary ground check.
bool isEditorMarker(int32_t kind) {
    return kind == kLargeFlagMarker || kind == kSmallFlagMarker || kind == kReinforcementMarker;
}

bool isObstacle(int32_t kind) {
    return kind == kFortRoadblock || kind == kFortWire;
}

/// Metres per tick above which an antipersonnel field's chance grows twice as fast (about 0.94 m/s).
constexpr float kMineWalkingSpeed = 0.02348325f;
/// Terrain that antipersonnel and antitank mines cannot be laid in.
bool refusesBuriedMines(int32_t kind) {
    return kind == terrain::kPavedRoad || kind == terrain::kRailroad || kind == terrain::kPavement ||
           kind == terrain::kRubble;
}

// Adding a half before the cut rounds to the nearest centimetre for values of 0 or more: 12.5 m
// gives 1250. The 16 bits end at 327.67 m, far above the largest extent that `read` accepts.
int16_t centimetres(float metres) {
    return static_cast<int16_t>(metres * 100.0f + 0.5f);
}

}  // namespace

Fortification::Fortification() {
    category = kCategoryFortification;
    revealedThisPhase = 0;
}

// Walks the battle's units and clears each of their three target pointers that still holds this
// marker, since they would dangle once it is gone. Other kinds skip the walk, and so does a marker
// destroyed while no battle exists.
Fortification::~Fortification() {
    UnitServices& services = unitServices();
    if (typeIndex != kAmbushMarker || !services.battleExists()) {
        return;
    }
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* unit = services.unitAt(i);
        if (unit == nullptr) {
            continue;
        }
        for (Unit** reference : {&unit->target, &unit->orderedTarget, &unit->previousTarget}) {
            if (*reference == this) {
                *reference = nullptr;
            }
        }
    }
}

// The kind must be set before `fitBox`, which picks the box height by it, and so must the half
// extents, which give its sides.
void Fortification::init(int32_t kind, int32_t nationalityOfSide, float newX, float newY, float newHeading) {
    typeIndex = kind;
    initialize(newX, newY, newHeading, firstCountryOfNationality(nationalityOfSide),
               kFortificationExperience);
    sideByte = nationalityOfSide == kAxisNationality ? 1 : 0;
    const KindRow& row = kindRow(kind);
    halfLength = 0.5f * row.length;
    halfWidth = 0.5f * row.width;
    if (isEditorMarker(kind)) {
        // Known from the start, so `updateSpotting` returns at once for these markers.
        spottedLevel = kFullyKnown;
    }
    fitBox();
}

// The larger extent serves both sides, so the box need not follow the heading: 1.8 times that
// extent exceeds the footprint's diagonal, which is at most about 1.42 times it. Wire (6 x 20 m)
// gets 36 x 36 m.
void Fortification::fitBox() {
    const float side = kBoxFactor * 2.0f * std::max(halfLength, halfWidth);
    set(0.0f, 0.0f, 0.0f, side, side, isEditorMarker(typeIndex) ? kMarkerBoxHeight : kBoxHeight);
}

// Corners 0 to 3 run round the rectangle, so 0 and 2 lie on a diagonal; the terrain stamp and the
// ridge rely on this order. Wire at heading 0, with half extents 3 and 10, gives corners (-3,-10),
// (-3,10), (3,10), (3,-10), side points (0,-8) and (0,8), and mid-points (-3,0) and (3,0).
void Fortification::footprintPoints(std::array<float, kFootprintPoints>& px,
                                    std::array<float, kFootprintPoints>& py, bool world) const {
    const auto h = static_cast<float>(static_cast<double>(heading) * kRadiansPerDegree);
    const float c = std::cos(h);
    const float s = std::sin(h);
    const float fx = halfLength * c;
    const float fy = halfLength * s;
    const float nx = -halfWidth * s;
    const float ny = halfWidth * c;
    px[0] = -fx - nx;
    py[0] = -fy - ny;
    px[1] = -fx + nx;
    py[1] = -fy + ny;
    px[2] = fx + nx;
    py[2] = fy + ny;
    px[3] = fx - nx;
    py[3] = fy - ny;
    // The factor 0.4 instead of 0.5 pulls the side points in to 80 % of the half-width, which lets
    // the ridge slope down at its ends.
    px[4] = 0.4f * (px[0] + px[3]);
    py[4] = 0.4f * (py[0] + py[3]);
    px[5] = -px[4];
    py[5] = -py[4];
    px[6] = 0.5f * (px[0] + px[1]);
    py[6] = 0.5f * (py[0] + py[1]);
    px[7] = -px[6];
    py[7] = -py[6];
    // The shift comes last because points 5 and 7 are mirrored through the centre, which works
    // only while the centre is the origin.
    if (world) {
        for (int32_t i = 0; i < kFootprintPoints; ++i) {
            px[static_cast<size_t>(i)] += x;
            py[static_cast<size_t>(i)] += y;
        }
    }
}

// --- Records -------------------------------------------------------------------------------------------

void Fortification::write(FileStream& stream) const {
    Unit::write(stream);
    // `read` takes the fields in this same order, so a change here needs the same change there.
    stream.writeInt16(centimetres(halfLength));
    stream.writeInt16(centimetres(halfWidth));
}

void Fortification::read(FileStream& stream) {
    Unit::read(stream);
    const float length = static_cast<float>(stream.readInt16()) / 100.0f;
    const float width = static_cast<float>(stream.readInt16()) / 100.0f;
    // On a failed stream the extents and the box keep their former values.
    if (!stream.ok()) {
        return;
    }
    // The upper limit is half of the longest side in the kind table, 25 m. Both values are tested
    // before either is stored, so a bad pair changes neither.
    const auto fits = [](float half) { return half > 0.0f && half <= kLargestFortificationHalfExtent; };
    if (!fits(length) || !fits(width)) {
        stream.markBad();
        return;
    }
    halfLength = length;
    halfWidth = width;
    fitBox();
}

// --- Overrides -----------------------------------------------------------------------------------------

void Fortification::setupFinished() {
    if (!isObstacle(typeIndex)) {
        return;
    }
    Battlefield* map = unitServices().battlefield();
    if (map == nullptr) {
        return;
    }
    std::array<float, kFootprintPoints> px{};
    std::array<float, kFootprintPoints> py{};
    footprintPoints(px, py, true);
    const int32_t kind = typeIndex == kFortRoadblock ? terrain::kRoadblock : terrain::kBarbedWire;
    const auto corner = [&](size_t i) { return MapPoint{px[i], py[i], 0.0f}; };
    // The two triangles share the diagonal from corner 0 to corner 2 and together cover the whole
    // rectangle.
    map->stampTerrainTriangle(corner(0), corner(1), corner(2), kind, 0.0f);
    map->stampTerrainTriangle(corner(0), corner(3), corner(2), kind, 0.0f);
}

bool Fortification::isValidPosition(float px, float py) {
    if (typeIndex == kTargetReferencePoint || isEditorMarker(typeIndex)) {
        return true;
    }
    return Unit::isValidPosition(px, py);
}

float Fortification::targetValue(Unit* viewer) {
    (void)viewer;
    return -1.0f;
}

bool Fortification::canMove() {
    return false;
}

void Fortification::beginActionPhase() {
    Unit::beginActionPhase();
    revealedThisPhase = 0;
}

bool Fortification::remainsWhenOut() {
    return false;
}

bool Fortification::isPhysical() {
    return isObstacle(typeIndex);
}

// Samples nine points, the eight of the footprint and the centre, and refuses the spot if one
// fails. Ground between the points is not looked at.
bool Fortification::isValidSpot(float px, float py, bool fireCheck) {
    (void)fireCheck;
    if (isEditorMarker(typeIndex)) {
        return true;
    }
    UnitServices& services = unitServices();
    // Without a battle the check runs on the operation map; with no map at all, no spot is valid.
    const Battlefield* map = services.battleExists() ? services.battlefield() : services.operationMap();
    if (map == nullptr) {
        return false;
    }
    std::array<float, kFootprintPoints + 1> sx{};
    std::array<float, kFootprintPoints + 1> sy{};
    std::array<float, kFootprintPoints> ox{};
    std::array<float, kFootprintPoints> oy{};
    // Offsets rather than map points, because the spot being tried need not be where the
    // fortification stands now. Its present heading does count.
    footprintPoints(ox, oy, false);
    for (size_t i = 0; i < ox.size(); ++i) {
        sx[i] = px + ox[i];
        sy[i] = py + oy[i];
    }
    sx[kFootprintPoints] = px;
    sy[kFootprintPoints] = py;
    const bool anyGround = typeIndex == kTargetReferencePoint || typeIndex == kAmbushMarker;
    const bool buried = typeIndex == kAntipersonnelMines || typeIndex == kAntitankMines;
    for (size_t i = 0; i < sx.size(); ++i) {
        const int32_t kind = map->terrainKindAt(sx[i], sy[i]);
        // Water refuses all kinds that get this far, even those that accept any other ground.
        // Daisy chains are not counted as buried, so the road, rail and rubble test does not apply
        // to them.
        if (kind == terrain::kWater || (!anyGround && !terrain::isPlainGroundKind(kind)) ||
            (buried && refusesBuriedMines(kind))) {
            return false;
        }
    }
    return true;
}

bool Fortification::canTakeOrders() {
    UnitServices& services = unitServices();
    if (services.editorOpen()) {
        return true;
    }
    return services.inSetupPhase() && Unit::canTakeOrders();
}

void Fortification::recoverMorale() {}

void Fortification::takeHit(float value, float extra, Projectile* shell) {
    (void)value, (void)extra, (void)shell;
}

// Appends to the text and leaves it unchanged for a kind without a label.
void Fortification::contactLabel(PString& text, int32_t view) {
    if (!kindRow(typeIndex).labelled) {
        return;
    }
    text.appendResource((view != 0 ? kLongLabels : kShortLabels) + typeIndex);
}

bool Fortification::canHide() {
    return false;
}

float Fortification::pointValue(int32_t purpose, int32_t flag) {
    (void)purpose, (void)flag;
    return kindRow(typeIndex).points;
}

// Leaves the scale as the caller passed it, whatever the distance.
void Fortification::drawScale(float& scale, float distance, float exponent, float factor) {
    (void)scale, (void)distance, (void)exponent, (void)factor;
}

// --- The action phase ----------------------------------------------------------------------------------

void Fortification::tick() {
    constexpr int32_t kMineCheckInterval = 4;
    // This must precede the mine and spotting steps: they raise `snapshotFlag` themselves, and a
    // later assignment would wipe out their request.
    snapshotFlag = snapshotDue;
    snapshotDue = 0;
    UnitServices& services = unitServices();
    // Contact is tested at every fourth value of the battle time; `mineChance` multiplies by 4 to
    // make up for the skipped ones.
    if (isMinefieldKind(typeIndex) && active != 0 && mapBattleServices().battleTime() % kMineCheckInterval == 0) {
        for (int32_t i = 0; i < services.unitCount(); ++i) {
            if (Unit* unit = services.unitAt(i); unit != nullptr) {
                checkMineContact(*unit);
            }
        }
    }
    combatUpdate();
    updateSpotting();
    if (snapshotFlag != 0) {
        recordSnapshot();
        snapshotFlag = 0;
    }
    ++tickCount;
}

// Worked example: nine men at 0.05 m per tick in a hidden antipersonnel field give 0.0383 x 0.16 x
// 1 x 4, about 0.024 per check, and half that once the field is spotted. A vehicle at 0.2 in a
// hidden antitank field gets 0.05 x 0.2 x 4 = 0.04.
float Fortification::mineChance(Unit& unit) {
    constexpr float kContactReach = 10.0f;
    const bool moving = unit.speed != 0.0f || (unit.verticalLevel > 0.0f && unit.verticalLevel < 1.0f);
    if (unit.active == 0 || !moving ||
        (unit.category != kCategoryInfantry && unit.category != kCategoryVehicle)) {
        return 0.0f;
    }
    // The reach is a square along the map axes, 10 m each way from the centre; heading and
    // footprint play no part.
    if (std::fabs(unit.x - x) > kContactReach || std::fabs(unit.y - y) > kContactReach) {
        return 0.0f;
    }
    const float s = unit.speed;
    float p = 0.0f;
    if (typeIndex == kAntipersonnelMines) {
        if (unit.category != kCategoryInfantry) {
            return 0.0f;
        }
        const float a = std::max(0.0f, s - kMineWalkingSpeed);
        // Up to the walking speed `a` is 0 and this is half the speed; beyond it both terms grow,
        // which doubles the slope without a jump.
        const float half = 0.5f * (s + a);
        // Grows with the root of the strength and reaches 1 at nine men; four men give two thirds.
        const auto men =
            static_cast<float>(std::sqrt(static_cast<double>(unit.strength())) * 0.3333333333333333);
        p = half * 0.16f * men;
    } else {
        if (unit.category != kCategoryVehicle) {
            return 0.0f;
        }
        p = 0.05f * s;
        if (typeIndex == kDaisyChainMines) {
            // The cast is sound because units of other categories have already returned.
            const auto& vehicle = static_cast<Vehicle&>(unit);
            // The count is tested first, so the first waypoint is read only when there is one.
            const bool atMove = vehicle.waypointCount > 0 && vehicle.waypoints[0].moveKind == 1;
            if (vehicle.buttonedUp == 0 && s >= 0.0f && atMove) {
                // A vehicle that is not buttoned up, with move kind 1 at its first waypoint, runs
                // a tenth of the risk: 0.04 becomes 0.004.
                p *= 0.1f;
            }
        }
    }
    p *= 4.0f;
    if (spottedLevel > 0) {
        p *= 0.5f;
    }
    return p;
}

void Fortification::checkMineContact(Unit& unit) {
    const float p = mineChance(unit);
    // The first test spares the random draw for units the field ignores.
    if (p > 0.0f && randomUnit() < p) {
        setOff(unit);
    }
}

// Leaves `active` alone, so a field can go off again, even under another unit in the same check.
// That later unit then meets a spotted field and has half the chance.
void Fortification::setOff(Unit& unit) {
    constexpr int32_t kAntipersonnelBlast = 97;
    constexpr int32_t kAntitankBlast = 104;
    constexpr int32_t kMineVoice = 9;
    const bool antipersonnel = typeIndex == kAntipersonnelMines;
    // If no event is to be had, the shot record is skipped, but the sound, the hit and the reveal
    // still follow.
    if (BattleEvent* event = unitServices().scheduleEvent(0); event != nullptr) {
        event->kind = kEventShot;
        ShotRecord& shot = event->shot();
        shot.shooter = this;
        shot.targetUnit = &unit;
        shot.pointX = unit.x;
        shot.pointY = unit.y;
        shot.pointZ = unit.centreHeight();
        shot.blastRadius = antipersonnel ? 4.0f : 10.0f;
    }
    addExplosionSound(1, antipersonnel ? kAntipersonnelBlast : kAntitankBlast, kAmmoAp, unit.x, unit.y);
    // Read before the reveal below, so that the unit is told whether the field was known when it
    // struck.
    const bool known = spottedLevel > 0;
    unit.hitByMine(known);
    if (unit.category == kCategoryInfantry) {
        unit.shout(kMineVoice, 80, 0.0f, 3.0f);
    }
    if (!known) {
        spottedLevel = kFullyKnown;
        revealedThisPhase = 1;
        // When called from `tick`, the snapshot is recorded at the end of the same tick.
        snapshotFlag = 1;
    }
}

void Fortification::combatUpdate() {
    constexpr int32_t kAmbushInterval = 40;
    constexpr float kAmbushReach = 30.0f;
    // Looks for enemies every 40th tick, by the marker's own counter.
    if (typeIndex != kAmbushMarker || tickCount % kAmbushInterval != 0) {
        return;
    }
    UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* unit = services.unitAt(i);
        // Enemies that are not spotted do not spring the ambush, nor do surrendered units,
        // aircraft or other fortifications.
        if (unit == nullptr || unit == this || unit->active == 0 || unit->sideByte == sideByte ||
            !unit->isSpotted() || unit->hasSurrendered() || unit->category == kCategoryAircraft ||
            unit->category == kCategoryFortification) {
            continue;
        }
        if (unit->distanceTo(*this) < kAmbushReach) {
            releaseAsTarget(false, true, true);
            // One enemy in reach is enough; going on would release the marker again for the next.
            return;
        }
    }
}

// The line of fire is asked last, and only for a spotter already within range.
bool Fortification::canSpotFortification(Unit& spotter, float range) {
    constexpr int32_t kPanicState = 5;
    if (spotter.active == 0 || spotter.sideByte == sideByte || spotter.category == kCategoryFortification ||
        spotter.category == kCategoryAircraft || spotter.suppressionState() >= kPanicState ||
        spotter.hasSurrendered()) {
        return false;
    }
    if (spotter.category == kCategoryVehicle && static_cast<Vehicle&>(spotter).buttonedUp != 0) {
        // Buttoned up, a crew sees a tenth as far: 150 m instead of 1500 for obstacles, 20 m
        // instead of 200 for daisy chains.
        range *= 0.1f;
    }
    return spotter.distanceToPoint(x, y) <= range && spotter.hasLineOfFireTo(*this, nullptr);
}

void Fortification::updateSpotting() {
    constexpr int8_t kResetsPerSearch = 3;
    if (spottedLevel == kFullyKnown) {
        return;
    }
    UnitServices& services = unitServices();
    // Without fog of war each kind becomes known at its first update, before the kind is looked
    // at.
    if (services.fogOfWarOption() == 0) {
        spottedLevel = kFullyKnown;
        return;
    }
    // Antipersonnel and antitank fields leave here: under fog of war no search finds them, and
    // they stay hidden until `setOff` reveals them.
    if (!isObstacle(typeIndex) && typeIndex != kDaisyChainMines) {
        return;
    }
    const float range = isObstacle(typeIndex) ? 1500.0f : 200.0f;
    if (--spottingCountdown > 0) {
        return;
    }
    resetSpottingCountdown();
    // The first reset searches, then every third.
    if (spottingCycle > 0) {
        --spottingCycle;
        return;
    }
    // The cycle goes 2, 1, 0, so two resets pass without a search. This spreads out the walk over
    // all units and its line of fire tests.
    spottingCycle = kResetsPerSearch - 1;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* unit = services.unitAt(i);
        if (unit != nullptr && canSpotFortification(*unit, range)) {
            spottedLevel = kFullyKnown;
            // `tick` records snapshots after this call, so the find is captured in the same tick;
            // the first spotter ends the walk.
            snapshotFlag = 1;
            return;
        }
    }
}
