/*
 * Sets up a vehicle, answers questions about its type, steps its replay motion and draws it. The
 * answers come mostly from the type row that typeIndex selects, with a default when the index has
 * no row, so init has to store the index before anything else is asked. What a viewer sees is kept
 * apart from the real type: the level of knowledge picks the real, the partly identified or the
 * generic row, and draw works from that choice. Replay steps change the turret angle and track
 * offsets, which draw then hands to the model.
 */
#include "units/Vehicle.h"

#include <cmath>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Random.h"
#include "map/MapGeometry.h"
#include "map/MapServices.h"
#include "units/Designations.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/VehicleModelDrawing.h"

namespace {

constexpr int32_t kFixedSuperstructure = 5;
/// Small-arms codes from here up draw on pool 1, from the second on pool 2.
constexpr int32_t kFirstPoolOneCode = 24;
constexpr int32_t kFirstPoolTwoCode = 28;

constexpr float kBoxWidth = 0.25f;
constexpr float kBoxDepth = 0.25f;
constexpr float kBoxHeight = 0.1f;
/// The two models whose box is twice as deep.
constexpr int32_t kLongModel = 6;
constexpr int32_t kLongerModel = 46;
constexpr int32_t kCrewPhaseCycle = 10000;
constexpr int32_t kFullyIdentified = 4;
constexpr int32_t kPartlyIdentified = 3;
constexpr int32_t kLetterVehicles = 'V';
constexpr int32_t kFastMoveCommand = 20;
/// Of the turning rate, the share by which the tracks run apart; of the speed, the texture's share.
constexpr float kTrackTurnShare = 0.22f;
constexpr float kTrackTextureShare = 0.44f;
constexpr float kTrackOffsetLimit = 100.0f;

}  // namespace

// The thresholds are tested in ascending order: 23 gives pool 0, 24 to 27 give pool 1, and 28 or
// more gives pool 2. A negative code also lands in pool 0.
int32_t machineGunAmmoPool(int32_t smallArmsCode) {
    if (smallArmsCode < kFirstPoolOneCode) {
        return 0;
    }
    return smallArmsCode < kFirstPoolTwoCode ? 1 : 2;
}

Vehicle::Vehicle() {
    category = kCategoryVehicle;
    // Drawn once per object, so a wreck keeps the same skew from frame to frame; a draw of 3 gives
    // -9 degrees.
    wreckPitch = -static_cast<float>(randomBelow(6) + 6);
    wreckRoll = static_cast<float>(randomBelow(4) + 5);
    if (randomBelow(2) == 0) {
        wreckRoll = -wreckRoll;
    }
    set(0.0f, 0.0f, 0.0f, kBoxWidth, kBoxDepth, kBoxHeight);
    // Testing before decrementing lets the unsigned index reach 0 without wrapping round.
    for (size_t i = crewPhases.size(); i-- > 0;) {
        crewPhases[i] = randomBelow(kCrewPhaseCycle);
        crewPhaseRates[i] = randomScaled(1.3f) + 0.5f;
    }
}

void Vehicle::init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
                   float newHeading) {
    typeIndex = type;
    mainGunEngaged = 0;
    turningAtPhaseEnd = 0;
    passengers = {};
    gunCrewStun = 0.0f;
    driverShock = 0.0f;
    // The parameter hides the method of the same name, hence the explicit this.
    const VehicleType* row = this->type();
    const float silhouette = row != nullptr ? row->silhouette : 0.0f;
    // A random factor times the silhouette plus a base of 0.8, so a low vehicle still has some
    // visibility. With a draw of 0.5 and a silhouette of 1.0: 2.5 * 0.5 * 1.8 = 2.25.
    visibility = (randomUnit() + 2.0f) * 0.5f * (silhouette + 0.8f);
    turretRate = 0.0f;
    burning.restore(0);
    gunDestroyed.restore(0);
    dugIn = bogged = 0;
    // A negative left traverse limit marks a gun that faces the rear, so its turret starts at 180
    // degrees.
    turretAngle = row != nullptr && row->traverseLeft < 0 ? 180.0f : 0.0f;
    int32_t placedCountry = newCountry;
    // Unless the type is flagged to keep its country, the country becomes the standard one of its
    // nationality; a missing row is treated the same way.
    if (row == nullptr || (row->flags & kVehicleKeepsCountry) == 0) {
        placedCountry = standardCountryOfNationality(nationalityOfCountry(newCountry));
    }
    initialize(newX, newY, newHeading, placedCountry, newExperience);
    // Set after the base initialisation, so the pillbox values stand whatever that step stored.
    buttonedUp = isPillbox() ? 1 : 0;
    if (isPillbox()) {
        immobilized = 1;
    }
    rollApparentIdentity();
    for (size_t i = machineGunTimers.size(); i-- > 0;) {
        machineGunTimers[i] = randomScaled(1.0f);
    }
    fitBoundingBox();
}

int32_t Vehicle::labelKindAsSeen() {
    const VehicleType* row = type();
    const int32_t realKind = row != nullptr ? row->labelKind : 0;
    // The side byte runs opposite to the side played: a player on side 0 owns the vehicles whose
    // byte is 1, any other player those whose byte is 0.
    const bool ownSide = sideByte == (unitServices().sidePlayed() == 0 ? 1 : 0);
    return ownSide || spottedLevel == kFullyIdentified ? realKind : apparentLabelKind;
}

// Only views 0 and 2 are singled out; any other value uses the spotted level. Levels below 3, an
// unspotted 0 included, show the generic row.
int32_t Vehicle::typeAsSeen(int32_t view) {
    if (view == 0) {
        return typeIndex;
    }
    const int32_t level = view == 2 ? mapSpottedLevelFor(unitServices().sidePlayed()) : spottedLevel;
    if (level >= kFullyIdentified) {
        return typeIndex;
    }
    return level == kPartlyIdentified ? partlyIdentifiedType : genericType;
}

void Vehicle::fitBoundingBox() {
    const VehicleType* row = type();
    if (row != nullptr && (row->modelId == kLongModel || row->modelId == kLongerModel)) {
        set(0.0f, 0.0f, 0.0f, kBoxWidth, 2.0f * kBoxDepth, kBoxHeight);
    }
}

// A missing row counts as a pillbox here and gives 4, although isPillbox answers false for it.
int32_t Vehicle::movementClass() const {
    const VehicleType* row = type();
    const int32_t mobility = row != nullptr ? row->mobility : kMobilityPillbox;
    if (mobility == kMobilityTracked) {
        return 2;
    }
    return mobility == kMobilityWheeledCrossCountry || mobility == kMobilityHalfTrack ? 3 : 4;
}

// The vehicle moves first, so that its riders follow it to the new place. The category check is
// what makes the cast to infantry valid.
void Vehicle::setPosition(float newX, float newY) {
    Unit::setPosition(newX, newY);
    for (Unit* passenger : passengers) {
        if (passenger != nullptr && passenger->category == kCategoryInfantry) {
            static_cast<InfantryUnit*>(passenger)->followTransport();
        }
    }
}

// The base fills both blocks first, then the three machine-gun loads overwrite the start of the
// extra block, which needs room for three entries when given.
void Vehicle::generateAmmoLoadout(uint8_t* roundsOut, uint8_t* extraBlock, int32_t variant) {
    Unit::generateAmmoLoadout(roundsOut, extraBlock, variant);
    const VehicleType* row = type();
    if (extraBlock != nullptr && row != nullptr) {
        for (size_t pool = 0; pool < 3; ++pool) {
            extraBlock[pool] = row->mgLoads[pool];
        }
    }
}

int32_t Vehicle::weaponVariant() {
    const VehicleType* row = type();
    return row != nullptr ? row->ammoVariant : 0;
}

void Vehicle::assignDesignation() {
    // The post-increment uses up a number of the side's shared counter: at 7 this vehicle gets 7
    // and the next one 8, so a second call would renumber the vehicle.
    setDesignation(kLetterVehicles, designationCounters(sideNumber()).vehicleNumber++);
}

float Vehicle::weaponHeading() {
    return turretHeading();
}

int32_t Vehicle::defaultMoveCommand() {
    return kFastMoveCommand;
}

void Vehicle::interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed) {
    const bool atTarget = cappedTick == currentTick;
    if (active != 0 && atTarget && cappedTick > tickCount) {
        // Must precede the base call, as it counts the ticks from the old tickCount. At 175
        // degrees and 2 per tick, five ticks give 185, which wraps to -175; the single correction
        // suffices for steps of up to a full turn.
        turretAngle += static_cast<float>(cappedTick - tickCount) * turretRate;
        if (turretAngle > 180.0f) {
            turretAngle -= 360.0f;
        } else if (turretAngle < -180.0f) {
            turretAngle += 360.0f;
        }
    }
    std::array<float, 2> tracks{speed, speed};
    const VehicleType* row = type();
    if (turnRate != 0.0f && row != nullptr && row->mobility == kMobilityTracked) {
        const float d = turnRate * kTrackTurnShare;
        // Left track first. At speed 5 and a turning rate of 10 the tracks run at 2.8 and 7.2.
        tracks = {speed - d, speed + d};
        for (float& track : tracks) {
            // No track runs against the direction of travel: at speed 1 the same turn gives -1.2,
            // held at 0, and 3.2. A hull turning on the spot therefore moves one track only.
            if ((speed >= 0.0f && track < 0.0f) || (speed < 0.0f && track > 0.0f)) {
                track = 0.0f;
            }
        }
    }
    for (float& track : tracks) {
        track *= static_cast<float>(elapsed) * kTrackTextureShare;
    }
    Unit::interpolateReplay(cappedTick, currentTick, elapsed);
    // Short of the current tick, riders and track offsets stay as they were.
    if (!atTarget) {
        return;
    }
    for (size_t i = passengers.size(); i-- > 0;) {
        if (passengers[i] != nullptr && passengers[i]->category == kCategoryInfantry) {
            static_cast<InfantryUnit*>(passengers[i])->followTransport();
        }
    }
    for (size_t i = tracks.size(); i-- > 0;) {
        trackOffsets[i] += tracks[i];
        // Wraps instead of clamping, so the texture keeps running: 98 plus 7 becomes 5.
        if (trackOffsets[i] > kTrackOffsetLimit) {
            trackOffsets[i] -= kTrackOffsetLimit;
        } else if (trackOffsets[i] < -kTrackOffsetLimit) {
            trackOffsets[i] += kTrackOffsetLimit;
        }
    }
}

bool Vehicle::isPillbox() const {
    const VehicleType* row = type();
    return row != nullptr && row->mobility == kMobilityPillbox;
}

bool Vehicle::isBoat() const {
    const VehicleType* row = type();
    return row != nullptr && row->mobility == kMobilityAssaultBoat;
}

bool Vehicle::hasRotatingTurret() const {
    const VehicleType* row = type();
    return row != nullptr && row->turretTraverse != kFixedSuperstructure;
}

float Vehicle::turretHeading() const {
    // The sum can leave the circle on either side: 350 plus 30 gives 20, and 10 minus 30 gives
    // 340.
    return wrapDegrees(heading + turretAngle);
}

bool Vehicle::isStabilized() const {
    const VehicleType* row = type();
    return row != nullptr && (row->flags & (kVehiclePartialStabilizer | kVehicleFullStabilizer)) != 0;
}

int32_t Vehicle::strength() {
    const VehicleType* row = type();
    return row != nullptr ? menLeft(row->crewCount) : 0;
}

bool Vehicle::hasMainWeapon(int32_t flag) {
    (void)flag;
    const VehicleType* row = type();
    return row != nullptr && row->mainWeapon != kNoWeapon && gunDestroyed == 0;
}

void Vehicle::draw(bool clip, float size) {
    // Marks the footprint as absent until a model reports one; the other three edges pass through
    // the draw state and are written back at the end.
    modelFootprint[0] = kNoFootprint;
    // The viewer's knowledge picks the type row (its model) and the texture set.
    const int32_t level = knowledgeLevel(false);
    const int32_t variant = level == 4 ? 2 : level == 3 ? 1 : 0;
    const int32_t row = level == 4 ? typeIndex : level == 3 ? partlyIdentifiedType : genericType;
    ModelDrawState state;
    state.footprintMinY = modelFootprint[1];
    state.footprintMaxX = modelFootprint[2];
    state.footprintMaxY = modelFootprint[3];
    state.turretTraverse = turretAngle;
    state.gunElevation = active != 0 ? gunElevation : wreckPitch;
    // Only a destroyed vehicle's turret sits askew; an abandoned one keeps it level.
    state.turretLean = active != 0 || abandoned == 0 ? 0.0f : wreckRoll;
    state.unit = this;
    state.partTextures = &cachedPictures[static_cast<size_t>(variant)];
    state.leftTrackOffset = trackOffsets[0];
    state.rightTrackOffset = trackOffsets[1];

    Drawing3D* drawing = Drawing3D::current();
    VehicleModelDrawing* models = VehicleModelDrawing::current();
    // Back-face culling is off only while a model draws and always ends switched on, whatever it
    // was before. Without a current drawing this does nothing.
    auto culled = [drawing](bool on) {
        if (drawing != nullptr) {
            drawing->setBackFaceCulling(on);
        }
    };
    const VehicleType* real = type();
    constexpr int32_t kAlwaysDetailedRow = 46;
    bool drawnGeneric = false;
    // The row tested is the one the viewer sees. It is a type row, not a model number like
    // kLongerModel, though both are 46.
    if (size < 2.5f && !isPillbox() && row != kAlwaysDetailedRow) {
        const GenericVehicleModel generic = genericModelOfLabelKind(labelKindAsSeen());
        // A label kind without a generic shape falls through to the detailed model, even when
        // small.
        if (generic != GenericVehicleModel::kNone) {
            drawnGeneric = true;
            culled(false);
            if (models != nullptr && generic == GenericVehicleModel::kHull) {
                models->drawGenericHullModel(state, clip);
            } else if (models != nullptr && real != nullptr) {
                // Size and barrel are the real type's, whatever the viewer knows.
                models->drawGenericTurretedModel(state, clip, real->silhouette, real->barrelClass, sideByte == 1);
            }
            culled(true);
        }
    }
    if (!drawnGeneric) {
        if (active != 0) {
            constexpr float kCrewScale = 0.00045f;
            drawCrewFigures(level, row, clip, size * kCrewScale);
        }
        culled(false);
        const VehicleType* seen = vehicleType(row);
        const int32_t routine = seen != nullptr ? vehicleModelRoutine(seen->modelId) : -1;
        // A routine of 0 or more implies that the seen row exists, which is why it is used below
        // without another null check.
        if (models != nullptr && routine >= 0) {
            models->drawModelRoutine(routine, state, clip,
                                     vehicleModelOptionalPart(seen->modelId, seen->optionalModelPart));
        }
        culled(true);
    }
    modelFootprint = {state.footprintMinX, state.footprintMinY, state.footprintMaxX, state.footprintMaxY};

    // Flames are sized by the real type, over whatever shape was drawn, in the vehicle's frame.
    SceneDrawingHook* scene = mapServices().sceneDrawing;
    // Flames are left out of a picking pass; having no current drawing counts as not picking. The
    // square root tempers the size: a silhouette of 4 gives 0.08 and 0.26.
    if (burning != 0 && real != nullptr && scene != nullptr && (drawing == nullptr || !drawing->picking())) {
        const float s = std::sqrt(real->silhouette);
        scene->bindCurrentFlameTexture();
        scene->drawFlamePatch(x, y, s * 0.04f, s * 0.13f, 1.0f, true);
    }
}
