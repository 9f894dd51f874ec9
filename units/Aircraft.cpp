// The aircraft's record and snapshot, its answers to the unit core's questions, the hits it takes and the
// shadow it throws on its attack run.

#include "units/Aircraft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/toolkit/Angles.h"
#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/BattleEvent.h"
#include "units/Nationality.h"
#include "units/UnitServices.h"

namespace {

/// Where an aircraft is put when it is made, off the map.
constexpr float kMadeX = -500.0f;
constexpr float kMadeY = -500.0f;
constexpr int8_t kFullOrdnance = 2;
constexpr int32_t kAmericanNationality = 1;
constexpr int32_t kLabel = 400;
constexpr int32_t kFireClass = 2;
constexpr float kFirepower = 200.0f;
constexpr float kAxisPoints = 300.0f;
constexpr float kAlliedPoints = 225.0f;
constexpr int32_t kBreakOffDamage = 400;
constexpr int32_t kShotDownDamage = 1200;
constexpr int32_t kBlastWeapon = 104;
constexpr int32_t kNoAmmunition = 6;
constexpr float kShotDownSoundHeight = -200.0f;
constexpr float kCruiseHeight = 200.0f;
constexpr float kDiveDepth = 170.0f;
constexpr float kDiveTicks = 265.0f;
constexpr int32_t kOrderPlayback = 5;

bool isKnownState(int32_t value) {
    return value >= kAircraftWaiting && value <= kAircraftGone;
}

}  // namespace

Aircraft::Aircraft() {
    category = kCategoryAircraft;
    set(0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 5.0f);
}

void Aircraft::init(int32_t nationalityOfSide, int32_t newExperience) {
    initialize(kMadeX, kMadeY, 0.0f, firstCountryOfNationality(nationalityOfSide), newExperience);
    ordnance = kFullOrdnance;
    passesAllowed =
        static_cast<uint8_t>(2 + randomBelow(5) + (nationalityOfSide == kAmericanNationality ? 1 : 0));
}

float Aircraft::aimPenaltyFromDamage() const {
    // The pilot's level counts up to 5, so that damage never steadies a computer pilot's aim.
    constexpr int32_t kHighestCountedLevel = 5;
    const int32_t e = std::min(effectiveExperience(), kHighestCountedLevel);
    const auto taken = static_cast<float>(damage - damageAtPhaseStart);
    return 1.0f + taken * static_cast<float>(14 - 2 * e) * 0.0008333333333333334f;
}

// --- Records -------------------------------------------------------------------------------------------

void Aircraft::write(FileStream& stream) const {
    Unit::write(stream);
    stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(state)));
    stream.writeByte(static_cast<uint8_t>(passesMade));
    stream.writeByte(passesAllowed);
    stream.writeByte(static_cast<uint8_t>(ordnance));
    stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(attackKind)));
    stream.writeInt32(damage);
}

void Aircraft::read(FileStream& stream) {
    Unit::read(stream);
    const int32_t newState = static_cast<int8_t>(stream.readByte());
    const auto newPassesMade = static_cast<int8_t>(stream.readByte());
    const uint8_t newPassesAllowed = stream.readByte();
    const auto newOrdnance = static_cast<int8_t>(stream.readByte());
    const int32_t newAttackKind = static_cast<int8_t>(stream.readByte());
    const int32_t newDamage = stream.readInt32();
    if (!stream.ok()) {
        return;
    }
    if (!isKnownState(newState) || newAttackKind < kAttackBombs || newAttackKind > kAttackNotChosen ||
        newOrdnance < 0 || newOrdnance > kFullOrdnance || newDamage < 0) {
        stream.markBad();
        return;
    }
    state = newState;
    passesMade = newPassesMade;
    passesAllowed = newPassesAllowed;
    ordnance = newOrdnance;
    attackKind = newAttackKind;
    damage = newDamage;
    damageAtPhaseStart = newDamage;
}

BattleEvent* Aircraft::recordSnapshot() {
    BattleEvent* event = Unit::recordSnapshot();
    if (event != nullptr) {
        event->snapshot().aircraftState = static_cast<uint8_t>(static_cast<int8_t>(state));
    }
    return event;
}

void Aircraft::playSnapshot(const BattleEvent& event) {
    Unit::playSnapshot(event);
    // A state no aircraft takes (from another player's turn file) leaves the one it has.
    const int32_t shown = static_cast<int8_t>(event.snapshot().aircraftState);
    if (isPlayableSnapshot(event) && isKnownState(shown)) {
        state = shown;
    }
}

// --- Overrides -----------------------------------------------------------------------------------------

void Aircraft::prepare() {}

int32_t Aircraft::categoryCode() {
    constexpr int32_t kAircraftCode = 6;
    return kAircraftCode;
}

float Aircraft::targetValue(Unit* viewer) {
    (void)viewer;
    return -1.0f;
}

bool Aircraft::remainsWhenOut() {
    return false;
}

int32_t Aircraft::strength() {
    return std::max(0, 1 - casualties);
}

float Aircraft::centreHeight() {
    float altitude = kCruiseHeight;
    if (state == kAircraftAttacking) {
        float g = static_cast<float>(tickCount - passStartTick) / kDiveTicks;
        if (g > 1.0f) {
            g = 1.0f - g;
        }
        if (g > 0.0f) {
            altitude = kCruiseHeight - kDiveDepth * g;
        }
    }
    return Unit::centreHeight() + altitude;
}

void Aircraft::recoverMorale() {}

void Aircraft::takeHit(float value, float extra, Projectile* shell) {
    (void)extra, (void)shell;
    // A shell still in flight may land on an aircraft already shot down: it is not shot down again.
    if (active == 0) {
        return;
    }
    const int32_t r = randomBelow(100);
    double v = value;
    if (r == 0) {
        v *= 300.0;
    } else if (r <= 2) {
        v *= 60.0;
    } else if (r <= 6) {
        v *= 18.0 + static_cast<double>(randomScaled(15.0f));
    } else if (r <= 14) {
        v *= 10.0;
    } else if (r <= 24) {
        v *= 4.0;
    }
    // Held within what the record stores (0 and up, 32 bits).
    const double total = std::trunc(static_cast<double>(damage) + v);
    damage = static_cast<int32_t>(
        std::clamp(total, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
    if (damage >= kShotDownDamage) {
        shotDown();
    } else if (damage >= kBreakOffDamage) {
        heading = wrapDegrees(heading + randomScaled(90.0f) - 45.0f);
        state = kAircraftBrokenOff;
        snapshotDue = 1;  // the change shows from the aircraft's next snapshot
    }
}

void Aircraft::shotDown() {
    if (BattleEvent* sound = addExplosionSound(0, kBlastWeapon, kNoAmmunition, x, y)) {
        for (auto& point : sound->sound().points) {
            point[2] = kShotDownSoundHeight;
        }
    }
    putOutOfAction();
    x = kAircraftWaitingX;
    state = kAircraftGone;
    if (Unit* shooter = unitServices().blastFirer()) {
        KillTally& tally = shooter->kills;
        if (tally.aircraftShotDown < std::numeric_limits<uint8_t>::max()) {
            ++tally.aircraftShotDown;
        }
    }
}

void Aircraft::contactLabel(PString& text, int32_t view) {
    (void)view;
    text.appendResource(kLabel);
}

float Aircraft::firepower(float range, int32_t* fireClass, bool ignoreMovement, bool experienceScaled) {
    (void)range, (void)ignoreMovement;
    if (fireClass != nullptr) {
        *fireClass = kFireClass;
    }
    return experienceScaled ? scaleByExperience(kFirepower, true) : kFirepower;
}

float Aircraft::pointValue(int32_t purpose, int32_t flag) {
    (void)purpose, (void)flag;
    return scalePointValue(sideByte == 1 ? kAxisPoints : kAlliedPoints);
}

void Aircraft::updateSpotting() {}

void Aircraft::drawBaseMarker(int32_t level, uint8_t flag, float px, float py) {
    (void)level, (void)flag, (void)px, (void)py;
}

void Aircraft::drawScale(float& scale, float distance, float exponent, float factor) {
    (void)scale, (void)distance, (void)exponent, (void)factor;
}

void Aircraft::movementStep() {
    const double h = static_cast<double>(heading) * kRadiansPerDegree;
    x = static_cast<float>(x + std::cos(h) * speed);
    y = static_cast<float>(y + std::sin(h) * speed);
}

// --- The shadow ----------------------------------------------------------------------------------------

void Aircraft::draw(bool clip, float size) {
    (void)size;
    UnitServices& services = unitServices();
    Drawing3D* drawing = Drawing3D::current();
    const Battlefield* map = services.battlefield();
    if (drawing == nullptr || map == nullptr || services.editorOpen() || services.inSetupPhase() ||
        state != kAircraftAttacking || services.orderMode() != kOrderPlayback || active == 0) {
        return;
    }
    // In the frame the scene sets: at x, y, turned so that +y points along the heading.
    const float z = map->groundElevationAt(x, y) + 0.75f;
    drawing->setColour(0.15f, 0.2f, 0.15f);
    const std::array<float, 9> fuselage{-0.8f, 2.0f, z, 0.8f, 2.0f, z, 0.0f, -8.0f, z};
    drawing->drawFan(clip, 1, fuselage.data());
    using Quad = std::array<std::array<float, 2>, 4>;
    constexpr std::array<Quad, 4> kQuads{{
        {{{-6.3f, -0.2f}, {0.0f, 0.0f}, {0.0f, -2.4f}, {-6.1f, -1.6f}}},
        {{{0.0f, 0.0f}, {6.3f, -0.2f}, {6.1f, -1.6f}, {0.0f, -2.4f}}},
        {{{-2.2f, -6.8f}, {0.0f, -6.5f}, {0.0f, -7.5f}, {-2.2f, -7.5f}}},
        {{{0.0f, -6.5f}, {2.2f, -6.8f}, {2.2f, -7.5f}, {0.0f, -7.5f}}},
    }};
    for (const Quad& q : kQuads) {
        drawing->drawQuad(q[0][0], q[0][1], z, q[1][0], q[1][1], z, q[2][0], q[2][1], z, q[3][0], q[3][1], z);
    }
}
