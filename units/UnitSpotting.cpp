// The root bodies of the unit operations: spotting and sound.

#include "units/Unit.h"

#include "app/toolkit/Random.h"
#include "units/UnitServices.h"

bool Unit::isSpotted() const {
    return spottedLevel >= 2 && contactLost == 0 && contactMasked == 0 && outOfPlay == 0;
}

void Unit::releaseAsTarget(bool shout, bool reselect, bool aircraftToo) {
    // Until target selection exists a unit that loses its target waits for its next choice.
    (void)shout, (void)reselect;
    UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other == nullptr || other == this || (other->category == kCategoryAircraft && !aircraftToo)) {
            continue;
        }
        if (other->target == this) {
            other->target = nullptr;
            other->targetFlag = 0;
        }
        if (other->previousTarget == this) {
            other->previousTarget = nullptr;
        }
    }
}

int32_t Unit::knowledgeLevel(bool ignoreLost) {
    return knowledgeLevelFor(unitServices().viewingSide(), ignoreLost);
}

int32_t Unit::knowledgeLevelFor(int32_t side, bool ignoreLost) {
    constexpr int32_t kFullyKnown = 4;
    if (outOfPlay != 0) {
        return 0;
    }
    // A surrendered unit counts for the other side.
    if ((sideNumber() == side) != hasSurrendered()) {
        return kFullyKnown;
    }
    const UnitServices& services = unitServices();
    if (services.battleIsOver() || services.editorOpen()) {
        return kFullyKnown;
    }
    if (contactMasked != 0 || (contactLost != 0 && !ignoreLost)) {
        return 0;
    }
    return spottedLevel;
}

void Unit::resetSpottingCountdown() {
    constexpr float kTicksPerSecond = 40.0f;
    const float seconds = randomScaled(4.0f) + (active != 0 ? 4.0f : 10.0f);
    spottingCountdown = static_cast<int32_t>(seconds * kTicksPerSecond);
}

bool Unit::isSeenByEnemy() {
    return isSpotted() || isArtillerySpotter();
}

void Unit::updateSpotting() {}

int32_t Unit::enemySpottingLevel(int32_t mode, Unit* spotter) {
    (void)mode, (void)spotter;
    return 0;
}

float Unit::sightRangeFor(Unit& spotter) {
    (void)spotter;
    return 0.0f;
}

void Unit::soundCallout(int32_t kind) {
    (void)kind;
}

void Unit::startVehicleSound() {}

void Unit::scalePerception(float& range, float& factor) {
    (void)range, (void)factor;
}

void Unit::revealByFiring() {}

void Unit::shout(int32_t voiceKind, int32_t chance, float earliest, float latest) {
    // Stands in until the units' sound events exist: no call is made yet.
    (void)voiceKind, (void)chance, (void)earliest, (void)latest;
}
