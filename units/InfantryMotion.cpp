// How fast infantry moves over the ground, how its men tire, and how its soldier figures are animated
// through the pose tables by the frame clock.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/PoseTables.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

// Works out an infantry unit's pace in metres per tick, its fatigue and the pose values of its
// figures. The pace starts from the speed class and a miles-per-hour table, then terrain, fire,
// weather and minefields cut it down; working it out also updates crossingLevel and can shorten
// the unit's path. The order state and the animation meet in figureState: refreshOrderState starts
// a figure on a new activity, and advanceAnimation then moves its values in poseState towards the
// key frame held in previous, which falls due at startTime.
static_assert(kPoseValues == kPoseValuesPerFigure, "a key frame holds one figure's pose values");

namespace {

/// Miles per hour to metres per tick: metres per second in a mile per hour, seconds per tick.
constexpr float kMetresPerSecondPerMph = 0.4473f;
constexpr float kSecondsPerTick = 0.025f;
// The reciprocal of kSecondsPerTick; the two must change together, because speedOverTerrain uses
// one to get a pace per tick and the other to turn it back for the minefield look-ahead.
constexpr float kTicksPerSecond = 40.0f;
/// Speed classes.
constexpr int32_t kVerySlow = 1;
constexpr int32_t kFast = 4;
// Tiny but not zero, so a unit at this pace still passes the tests for a non-zero result.
constexpr float kCreepMph = 0.001f;
constexpr int32_t kModeSneak = 4;
constexpr int32_t kModeRun = 5;
constexpr int32_t kModeCrawl = 7;
constexpr int32_t kLastEmbarkingClass = 8;
/// The minefield test looks this far ahead: the distance covered in 1.5 seconds.
constexpr float kMinefieldLookAheadSeconds = 1.5f;
/// Ground conditions that soften the ground: "Deep Mud", "Snow" halve the pace, "Deep Snow" quarters it.
constexpr int32_t kDeepMud = 5;
constexpr int32_t kSnow = 7;
constexpr int32_t kDeepSnow = 8;
/// Fatigue levels by the fatigue value.
constexpr std::array<float, 4> kFatigueThresholds{10.0f, 60.0f, 100.0f, 200.0f};
/// The type flag of men that tire four times as fast when running.
constexpr int32_t kHeavyLoadFlag = 1;
/// Frames never pass quicker than this, however fast the figure's tempo.
constexpr int32_t kShortestFrameMs = 5;
/// The activity a figure takes when its stored activity names none.
constexpr int32_t kStandingActivity = 2;
/// The figures' poses in the orders phase besides standing: lying low (hiding or crawling) and set to move.
constexpr int32_t kLyingLowActivity = 5;
constexpr int32_t kSetToMoveActivity = 6;
constexpr int32_t kSeenAtLevel = 2;
constexpr int32_t kPlacingOrderMode = 5;

/// A very slow unit's pace by its transport class: guns manhandled, the heavier the slower.
float manhandledMph(int32_t transportClass) {
    // Classes outside 4-8 take the default, the quickest pace. Class 8 at 0.21 mph comes to 0.21 *
    // 0.4473 * 0.025, about 0.0023 metres per tick.
    switch (transportClass) {
        case 4:
            return 1.26f;
        case 5:
            return 0.945f;
        case 6:
            return 0.63f;
        case 7:
            return 0.42f;
        case 8:
            return 0.21f;
        default:
            return 1.68f;
    }
}

/// The pace of speed classes 2-4 by the movement mode.
float walkingMph(int32_t speedClass, int32_t mode) {
    // Classes 2, 3 and 4 become columns 0, 1 and 2; the clamp keeps the index inside the
    // three-entry tables for any other class.
    const auto column = static_cast<size_t>(std::clamp(speedClass, 2, 4) - 2);
    switch (mode) {
        case kModeSneak:
            return 2.1f;
        case kModeRun:
            return std::array<float, 3>{2.1f, 3.5f, 8.0f}[column];
        case kModeCrawl:
            return std::array<float, 3>{0.42f, 0.84f, 1.26f}[column];
        default:
            return std::array<float, 3>{2.1f, 3.5f, 3.5f}[column];
    }
}

/// How much of its pace a unit keeps on a kind; `manhandled`: the type moves its gun by hand.
float terrainFactor(int32_t kind, bool manhandled, bool withGun) {
    using namespace terrain;
    // A factor of zero bars the ground. The caller takes `manhandled` from the type's own speed
    // class, not from speedClass(), so a very slow type stays barred from rubble even when
    // surrender has raised its pace.
    switch (kind) {
        case kDirtRoad:
        case kPavedRoad:
        case kPavement:
            return 1.111f;
        case kRailroad:
        case kScatteredTrees:
            return 0.8f;
        case kCraterOpen:
        case kWheatField:
            return 0.7f;
        case kCraterScatteredTrees:
        case kWoods:
        case kTallPines:
        case kBrush:
            return 0.6f;
        case kCraterWoods:
        case kRough:
        case kIce:
            return 0.4f;
        case kSlope:
            return 0.3f;
        case kTreesOnSlope:
            return 0.3f * 0.8f;
        case kWoodedSlope:
        case kPinesOnSlope:
            return 0.3f * 0.6f;
        case kRoadblock:
        case kRubble:
            return manhandled ? 0.0f : 0.286f;
        case kMarsh:
        case kFord:
        case kWall:
        case kHedge:
            return manhandled ? 0.0f : 0.2f;
        case kBarbedWire:
        case kBarbedWireTrees:
        case kBarbedWirePines:
            return manhandled ? 0.0f : 0.035f;
        case kBocage:
            return manhandled ? 0.0f : 0.02f;
        case kLightBuilding:
        case kHeavyBuilding:
        case kTallLightFloor:
        case kTallHeavyFloor:
            return withGun ? 0.0f : 0.5f;
        case kCliff:
        case kWater:
        case kHeavyFloor:
        case kFirstWreckedBridge:
        case kLastWreckedBridge:
            return 0.0f;
        default:
            // Bridge kinds count as one unbroken range and go at road pace; the kinds cased above
            // are settled before this test. Everything else keeps its full pace.
            return kind >= kFirstBridge && kind <= kLastBridgeSpan ? 1.111f : 1.0f;
    }
}

/// Ground that mud and snow make heavy going.
bool softensUnderWeather(int32_t kind) {
    using namespace terrain;
    // These ranges rest on the numeric order of the terrain kinds, so a kind inserted between two
    // ends becomes heavy going as well.
    return kind == kOpenGround || (kind >= kBarbedWire && kind <= kBarbedWirePines) ||
           (kind >= kMarsh && kind <= kRough) || (kind >= kSlope && kind <= kCliff) || kind == kFord ||
           kind == kIce;
}

// Counts the thresholds reached, giving 0 to 4. A threshold counts as soon as it is equalled: 10
// is level 1, and 75 passes 10 and 60 for level 2.
int32_t fatigueLevelOf(float value) {
    int32_t level = 0;
    for (const float threshold : kFatigueThresholds) {
        level += value >= threshold ? 1 : 0;
    }
    return level;
}

/// A frame's length at the figure's tempo.
int32_t scaledDuration(int32_t duration, float tempo) {
    const float scaled = static_cast<float>(duration) * tempo;
    // The negated test also sends a NaN product to the shortest frame. The lower bound keeps every
    // frame longer than zero, which the loop and divisions in advanceAnimation rely on; the cap
    // below keeps the cast within 32 bits. A frame of 100 at tempo 0.5 lasts 50, at tempo 0.01 it
    // lasts 5 instead of 1.
    if (!(scaled >= static_cast<float>(kShortestFrameMs))) {
        return kShortestFrameMs;
    }
    return scaled >= 1.0e9f ? 1000000000 : static_cast<int32_t>(scaled);
}

}  // namespace

// --- Speed -----------------------------------------------------------------------------------------------

bool InfantryUnit::canMove() {
    const UnitServices& services = unitServices();
    // In the editor and the setup phase even an immobilized unit, or one without a type row,
    // counts as able to move.
    if (services.editorOpen() || services.inSetupPhase()) {
        return true;
    }
    if (immobilized != 0) {
        return false;
    }
    const InfantryType* row = type();
    // A type beyond the last embarking class moves only while it is riding.
    return (row != nullptr && row->transportClass <= kLastEmbarkingClass) || isRiding(0);
}

// Zero means the unit cannot move, and this is tested first, so an immobilized prisoner gets 0 as
// well. Other prisoners get the fast class whatever their type.
int32_t InfantryUnit::speedClass() {
    if (!canMove()) {
        return 0;
    }
    if (surrendered != 0 || captured != 0) {
        return kFast;
    }
    const InfantryType* row = type();
    return row != nullptr ? std::clamp<int32_t>(row->speedClass, 0, kFast) : 0;
}

bool InfantryUnit::movesVerySlowly() {
    const InfantryType* row = type();
    // The transport class is tested again because canMove also lets through heavier types that are
    // riding.
    return speedClass() == kVerySlow && row != nullptr && row->transportClass <= kLastEmbarkingClass;
}

// Leaves out only the level; crossingLevel and the path can still change.
float InfantryUnit::speedOverTerrain(float px, float py) {
    return speedOverTerrain(px, py, nullptr);
}

// Returns metres per tick along the current heading. Without a type or a map it returns zero and
// leaves both `height` and crossingLevel untouched, so a caller that reads them must set them
// beforehand.
float InfantryUnit::speedOverTerrain(float px, float py, int32_t* height) {
    const InfantryType* row = type();
    const UnitServices& services = unitServices();
    Battlefield* map = services.battlefield();
    if (row == nullptr || map == nullptr) {
        return 0.0f;
    }
    const int32_t pace = speedClass();
    float mph = kCreepMph;
    if (pace == kVerySlow) {
        mph = cannotEmbarkInBattle() ? kCreepMph : manhandledMph(row->transportClass);
        if (movementMode == kModeCrawl) {
            mph *= 0.2f;
        }
    } else if (pace > kVerySlow) {
        mph = walkingMph(pace, movementMode);
    }
    // For example 3.5 mph gives 3.5 * 0.4473 * 0.025, about 0.039 metres per tick.
    const float v = mph * kMetresPerSecondPerMph * kSecondsPerTick;
    const float radians = heading * kDegreesToRadians;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    // With lookAhead set, the ground is judged two ticks ahead at the pace before terrain, so a
    // unit slows or stops before it enters the new ground.
    const float aheadX = lookAhead != 0 ? px + 2.0f * v * cosine : px;
    const float aheadY = lookAhead != 0 ? py + 2.0f * v * sine : py;
    int32_t kind = map->terrainKindAt(aheadX, aheadY);
    if (lookAhead != 0) {
        kind = effectiveTerrainKind(kind);
    }
    float result = v * terrainFactor(kind, row->speedClass == kVerySlow, !lacksGun());
    // Truncation counts a unit part of the way up, say at 0.75, as still on the ground floor.
    int32_t level = static_cast<int32_t>(verticalLevel);
    if (result > 0.0f && lookAhead != 0) {
        result = waterCrossingFactor(result, kind, level);
    }
    if (height != nullptr) {
        *height = level;
    }
    crossingLevel = level;
    // Only stepping from unburnt ground into fire stops the unit; one already standing in fire
    // keeps its pace and can get out. With lookAhead off both points are the same and this cannot
    // stop it.
    if (!map->fireAt(px, py, nullptr) && map->fireAt(aheadX, aheadY, nullptr)) {
        result = 0.0f;
    }
    if (softensUnderWeather(kind)) {
        const int32_t ground = services.groundCondition();
        result *= ground == kDeepSnow ? 0.25f : ground == kDeepMud || ground == kSnow ? 0.5f : 1.0f;
    }
    if (avoidsMinefields != 0 && result != 0.0f && services.battleExists()) {
        // The reach is 60 ticks at the pace before terrain: at 3.5 mph about 2.35 metres.
        const float reach = v * kMinefieldLookAheadSeconds * kTicksPerSecond;
        if (services.isMinefieldAt(px + reach * cosine, py + reach * sine, false)) {
            result = 0.0f;
            // The path's leading points inside the field are given up.
            int32_t dropped = 0;
            while (dropped < waypointCount && services.isMinefieldAt(waypoints[static_cast<size_t>(dropped)].x,
                                                                      waypoints[static_cast<size_t>(dropped)].y, false)) {
                ++dropped;
            }
            // The remaining waypoints move to the front. None may be left, so a caller must test
            // waypointCount again before it uses waypoints[0].
            std::copy(waypoints.begin() + dropped, waypoints.begin() + waypointCount, waypoints.begin());
            waypointCount -= dropped;
        }
    }
    return result;
}

// --- Fatigue ---------------------------------------------------------------------------------------------

void InfantryUnit::updateFatigue() {
    const InfantryType* row = type();
    const auto e = static_cast<float>(experienceFor(kPurposeMorale));
    float rate = 0.0f;
    switch (movementMode) {
        case 0:
        case kModeHiding:
            // Rest lowers fatigue, and experience speeds it up: with e at 4 the rate is -0.0102 a
            // call.
            rate = (e + 8.0f) * -0.00085f;
            break;
        case kModeRun:
            // Experience slows tiring: with e at 4 the rate is 8 * 0.0007 + 0.0138333, about
            // 0.0194, so a fresh unit reaches level 1 after some 515 calls.
            rate = (12.0f - e) * 0.0007f + 0.0138333f;
            if (row != nullptr && (row->flagWord & kHeavyLoadFlag) != 0) {
                rate *= 4.0f;
            }
            break;
        case kModeCrawl:
            rate = (12.0f - e) * 0.0003f + 0.0045f;
            break;
        // The remaining modes neither tire the men nor rest them.
        default:
            break;
    }
    // Climbing between floors counts as moving even when the speed is zero.
    const bool moving = speed != 0.0f || (verticalLevel > 0.0f && verticalLevel < 1.0f);
    const int32_t ground = unitServices().groundCondition();
    if (moving && (ground == kDeepMud || ground == kSnow || ground == kDeepSnow) &&
        softensUnderWeather(terrainUnder(nullptr))) {
        rate *= ground == kDeepSnow ? 3.0f : 2.0f;
    }
    // Nothing caps the value from above: past 200 the level stays at 4, and the excess has to be
    // rested off before it falls.
    fatigueValue = std::max(fatigueValue + rate, 0.0f);
    const int32_t level = fatigueLevelOf(fatigueValue);
    if (level != fatigue) {
        fatigue = level;
        unitServices().requestRedraw();
    }
}

bool InfantryUnit::isHiding() {
    return movementMode == kModeHiding;
}

void InfantryUnit::refreshOrderState() {
    int32_t shown = kStandingActivity;
    // A riding unit shows the standing activity and keeps its path and movement mode as they are.
    if (!isRiding(0)) {
        if (!canMove()) {
            waypointCount = 0;
        }
        movementMode = chooseMovementMode(false);
        if (movementMode == kModeHiding || movementMode == kModeCrawling) {
            shown = kLyingLowActivity;
        } else if (movementMode != kModeHalted) {
            shown = kSetToMoveActivity;
        }
    }
    const int32_t now = unitServices().frameTime();
    for (int32_t b = 0; b < kUnitFigures; ++b) {
        FigureState& figure = figureState[static_cast<size_t>(b)];
        // Figures already in this activity keep their frame and clock, so repeated calls do not
        // restart the animation.
        if (figure.state == shown) {
            continue;
        }
        figure.state = shown;
        int32_t start = 0;
        int32_t delay = 0;
        figureAnimation(b, &start, &delay, nullptr);
        figure.previous = start;
        // With the time set ahead of the clock, advanceAnimation eases the figure from its present
        // pose to the start frame over the delay instead of jumping there.
        figure.startTime = delay + now;
    }
}

// --- The figures -----------------------------------------------------------------------------------------

int32_t InfantryUnit::poseKind(int32_t figure) {
    // The order of these tests is the priority: out of action hides surrender, surrender hides
    // capture, and the weapon decides only for the rest.
    if (active == 0) {
        return kPoseOutOfAction;
    }
    if (hasSurrendered()) {
        return kPoseSurrendered;
    }
    if (isCaptured()) {
        return kPoseCaptured;
    }
    const int32_t kind = weaponKindShown(figure);
    // Weapon kinds must stay below kPoseSurrendered, or an armed figure would take one of the
    // special pose sets.
    return kind >= 0 && kind < kPoseSurrendered ? kind : 0;
}

// Each figure takes one of three ways: an unset clock snaps it to a start frame, a key frame still
// to come draws the present pose towards it, and a key frame already due steps through the set.
void InfantryUnit::advanceAnimation() {
    const PoseTables& tables = poseTables();
    const UnitServices& services = unitServices();
    const int32_t now = services.frameTime();
    const int32_t dt = std::max(services.frameInterval(), 0);
    const int32_t figures = std::clamp(figuresShown(), 0, kUnitFigures);
    for (int32_t b = figures - 1; b >= 0; --b) {
        FigureState& figure = figureState[static_cast<size_t>(b)];
        // States from another player's turn file may name no activity or no frame of the set.
        if (figure.state < 0 || figure.state >= kPoseActivities) {
            figure.state = kStandingActivity;
        }
        // Each pose kind owns a block of kPoseActivities consecutive sets, one for each activity.
        const auto set = static_cast<size_t>(poseKind(b) * kPoseActivities + figure.state);
        const int32_t count = tables.frameCounts[set];
        // The set can change between calls, for instance on surrender, and the old frame number
        // may not exist in the new one.
        if (figure.previous < 0 || figure.previous >= count) {
            figure.previous = 0;
        }
        const float tempo = animationTempo[static_cast<size_t>(b)];
        auto pose = [&](size_t frame, int32_t j) -> const float& { return tables.keyFrames[set][frame][j]; };
        // Values are stored by value first and figure second: value 3 of figure 2 lies at 2 + 3 *
        // kUnitFigures.
        auto value = [&](int32_t j) -> float& { return poseState[static_cast<size_t>(b + kUnitFigures * j)]; };
        if (figure.startTime <= 0) {
            int32_t start = 0;
            int32_t delay = 0;
            int32_t last = 0;
            figureAnimation(b, &start, &delay, &last);
            const int32_t first = start >= 0 && start < count ? start : 0;
            for (int32_t j = 0; j < kPoseValues; ++j) {
                value(j) = pose(static_cast<size_t>(first), j);
            }
            // At least 1 ms ahead, so that the next frame does not fall due at the moment the
            // figure is set.
            figure.startTime = now + std::max(delay, 1);
            // When the range spans two frames or more the figure heads for the frame after its
            // first, otherwise for frame 0. Start 3 and last 5 in a set of 8 give frame 4.
            figure.previous = last - start >= 2 && first + 1 < count ? first + 1 : 0;
            continue;
        }
        const auto key = static_cast<size_t>(figure.previous);
        if (now < figure.startTime) {
            // The share is that of the time left as it stood one interval ago: 30 ms left and a 10
            // ms interval give 10 / 40. The divisor stays above zero because startTime lies after
            // now and dt is not negative.
            const float f = static_cast<float>(dt) / static_cast<float>(figure.startTime - now + dt);
            for (int32_t j = 0; j < kPoseValues; ++j) {
                value(j) += (pose(key, j) - value(j)) * f;
            }
            continue;
        }
        // A clock far past the key frame skips whole rounds of the set rather than stepping through them.
        int64_t round = 0;
        // Each frame adds at least 5 ms, so the sum is a valid divisor as long as the set holds a
        // frame.
        for (int32_t i = 0; i < count; ++i) {
            round += scaledDuration(tables.durations[set][i], tempo);
        }
        int64_t next = figure.startTime;
        if (static_cast<int64_t>(now) - next >= round) {
            // Whole rounds end on the same frame, so the index can stay. With a round of 1000, a
            // start of 500 and a clock of 3700, three rounds are skipped and next becomes 3500.
            next += (static_cast<int64_t>(now) - next) / round * round;
        }
        int64_t left = next;
        int32_t index = figure.previous;
        // Runs at least once, since next is not past now here, and ends with left <= now < next.
        // From 3500 with a 250 ms frame and a clock of 3700, left is 3500 and next 3750.
        while (next <= now) {
            left = next;
            next += scaledDuration(tables.durations[set][static_cast<size_t>(index)], tempo);
            index = index + 1 < count ? index + 1 : 0;
        }
        // The loop leaves index on the frame ahead; the one behind frame 0 is the last of the set.
        const auto from = static_cast<size_t>(index == 0 ? count - 1 : index - 1);
        const auto to = static_cast<size_t>(index);
        // In the same example this is 200 / 250, or 0.8 of the way to the next frame.
        const float f = static_cast<float>(now - left) / static_cast<float>(next - left);
        for (int32_t j = 0; j < kPoseValues; ++j) {
            value(j) = pose(from, j) + (pose(to, j) - pose(from, j)) * f;
        }
        figure.startTime = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
        figure.previous = index;
    }
}

void InfantryUnit::markOccupiedBuildings() {
    UnitServices& services = unitServices();
    Battlefield* map = services.battlefield();
    if (map == nullptr || active == 0 || knowledgeLevel(true) < kSeenAtLevel) {
        return;
    }
    float px = x;
    float py = y;
    // The building marked is the one at the unit's apparent position, which need not be where it
    // really stands.
    apparentPosition(px, py, nullptr);
    const int32_t kind = map->terrainKindAt(px, py);
    if (terrain::isBuildingKind(kind) || kind == terrain::kRubble) {
        // The exact comparison holds because the floor steps end on exactly 1; men still on the
        // stairs mark the ground floor.
        map->markStructureOccupied(px, py, verticalLevel == 1.0f);
    }
    // Buildings along the path are marked only for the selected unit, while it can take orders and
    // none is being placed.
    if (services.selectedUnit() != this || services.orderMode() == kPlacingOrderMode || !canTakeOrders()) {
        return;
    }
    for (int32_t i = 0; i < waypointCount; ++i) {
        const Waypoint& point = waypoints[static_cast<size_t>(i)];
        if (terrain::isBuildingKind(map->terrainKindAt(point.x, point.y))) {
            map->markStructureOccupied(point.x, point.y, point.elevated != 0);
        }
    }
}
