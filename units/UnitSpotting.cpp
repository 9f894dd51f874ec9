// The root bodies of the unit operations: spotting and sound.

#include "units/Unit.h"

#include <algorithm>
#include <limits>

#include "app/toolkit/Random.h"
#include "units/UnitServices.h"
#include "units/Vehicle.h"

// Level 1, a sound contact, does not count as spotted. Any one of the lost, masked or out-of-play
// marks cancels the result while leaving spottedLevel itself unchanged.
bool Unit::isSpotted() const {
    return spottedLevel >= 2 && contactLost == 0 && contactMasked == 0 && outOfPlay == 0;
}

// Makes the units that aim at this one let go of it. The loop covers both sides, as only the
// target pointers decide who is affected.
void Unit::releaseAsTarget(bool shout, bool reselect, bool aircraftToo) {
    constexpr int32_t kTargetGoneVoice = 2;
    constexpr int32_t kTargetGoneChance = 35;
    constexpr float kLatestCall = 1.5f;
    constexpr int32_t kHidingActivity = 6;
    constexpr int16_t kChooseNow = 9999;
    constexpr int16_t kWaitWithoutTarget = 160;
    UnitServices& services = unitServices();
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (other == nullptr || other == this) {
            continue;
        }
        // Cleared ahead of the aircraft filter, so aircraft that may keep their current target
        // still forget this unit as their previous one.
        if (other->previousTarget == this) {
            other->previousTarget = nullptr;
        }
        if (other->target != this || (other->category == kCategoryAircraft && !aircraftToo)) {
            continue;
        }
        if (shout && other->category == kCategoryInfantry) {
            other->shout(kTargetGoneVoice, kTargetGoneChance, 0.0f, kLatestCall);
        }
        if (reselect) {
            other->hiding = 0;
            if (other->category == kCategoryInfantry && other->activity == kHidingActivity) {
                other->setActivity(0);
            }
            other->clearTarget(false);
            // The counter is raised before selectTarget so that the choice happens in this call;
            // if it finds nothing, the counter drops to 160 below.
            other->retargetCounter = kChooseNow;
            other->selectTarget(true);
            if (other->target != nullptr) {
                // kWillNotFire is a marker, not a time. Scaling it would turn it into an ordinary
                // delay and lose its meaning.
                if (other->timeToNextShot != kWillNotFire) {
                    other->timeToNextShot *= 0.2f + randomScaled(0.4f);
                }
            } else {
                other->retargetCounter = kWaitWithoutTarget;
            }
        } else {
            other->clearTarget(false);
        }
        other->snapshotDue = 1;
    }
}

int32_t Unit::knowledgeLevel(bool ignoreLost) {
    return knowledgeLevelFor(unitServices().viewingSide(), ignoreLost);
}

// The order of the tests decides: out of play gives 0 even after the battle, and ownership gives 4
// before lost or masked contact is looked at. Only a lost contact can be overridden by ignoreLost,
// never a masked one.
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

// The random part keeps units from all checking on the same tick. With a draw of 2.0 an active
// unit waits (2 + 4) * 40 = 240 ticks, an inactive one (2 + 10) * 40 = 480.
void Unit::resetSpottingCountdown() {
    constexpr float kTicksPerSecond = 40.0f;
    const float seconds = randomScaled(4.0f) + (active != 0 ? 4.0f : 10.0f);
    spottingCountdown = static_cast<int32_t>(seconds * kTicksPerSecond);
}

bool Unit::isSeenByEnemy() {
    return isSpotted() || isArtillerySpotter();
}

// Under fog, real work happens only when the countdown runs out. A full check sets spottingCycle
// to 2, the next two checks are quick and bring it to 0, and then a full one follows, so every
// third check can raise the level.
void Unit::updateSpotting() {
    constexpr int32_t kFullyKnown = 4;
    constexpr int32_t kSoundContact = 1;
    constexpr int32_t kPartlyIdentified = 3;
    constexpr int8_t kChecksBetweenFull = 2;
    UnitServices& services = unitServices();
    const int32_t fog = services.fogOfWarOption();
    // Handled before the countdown and the activity test, so without fog each call makes the unit
    // fully known at once.
    if (fog == 0) {
        spottedLevel = kFullyKnown;
        contactLost = 0;
        contactMasked = 0;
        return;
    }
    if ((active == 0 && !remainsWhenOut()) || isRiding(0)) {
        return;
    }
    if (--spottingCountdown >= 1) {
        return;
    }
    resetSpottingCountdown();
    const int32_t present = spottedLevel;
    const bool fullCheck = spottingCycle <= 0;
    if (fullCheck) {
        spottingCycle = kChecksBetweenFull;
    } else {
        --spottingCycle;
        if (present == 0) {
            return;  // a quick check only finds that contact is lost
        }
    }
    int32_t level = enemySpottingLevel(0, nullptr);
    if (fog == 1 && level >= 1) {
        level = kFullyKnown;  // partial fog shows every contact in full
    }
    if (!fullCheck) {
        // A quick check may not improve on what is known: present 2 and a found level of 4 give 2.
        level = std::min(level, present);
    }
    if (level >= 1) {
        if (contactLost != 0) {
            contactLost = 0;
            services.requestRedraw();
        } else {
            contactMasked = 0;
        }
    }
    // A level that drops but stays above 0 reaches neither branch, so spottedLevel keeps the best
    // value found so far.
    if (level > present) {
        if (present < kPartlyIdentified && level >= kPartlyIdentified && isArmored(1) &&
            !(category == kCategoryVehicle && static_cast<const Vehicle*>(this)->isPillbox())) {
            callOutArmourSighted();
        }
        if (present == 0 && level == kSoundContact) {
            // Displaces the sound contact from the true position: a draw of 0 gives -40 and 80
            // gives 40, both within int8_t.
            contactOffsetX = static_cast<int8_t>(randomBelow(81) - 40);
            contactOffsetY = static_cast<int8_t>(randomBelow(81) - 40);
        }
        spottedLevel = level;
        services.requestRedraw();
    } else if (level == 0 && active != 0) {
        loseContact(present);
    }
    // Runs after loseContact, so a contact lost in this same check can turn from lost to masked at
    // once.
    if (fullCheck && contactLost != 0 && enemySpottingLevel(1, nullptr) >= 1) {
        contactLost = 0;
        contactMasked = 1;
    }
}

void Unit::loseContact(int32_t present) {
    constexpr int32_t kSoundContact = 1;
    releaseAsTarget(true, false, false);
    if (present == kSoundContact) {
        spottedLevel = 0;
        unitServices().requestRedraw();
        return;
    }
    // This method is called again at later checks while the unit stays unseen. Without this test
    // the last seen position would follow the hidden unit.
    if (!isSpotted()) {
        return;
    }
    if (hasSurrendered()) {
        spottedLevel = 0;
    } else {
        contactLost = 1;
        lastSeenX = x;
        lastSeenY = y;
    }
    unitServices().requestRedraw();
}

// Picks one random enemy infantry unit with a line of fire to this one, and lets only that unit
// shout.
void Unit::callOutArmourSighted() {
    constexpr int32_t kArmourVoice = 13;
    constexpr int32_t kChance = 75;
    constexpr float kLatest = 1.5f;
    UnitServices& services = unitServices();
    const auto isWitness = [this](Unit* other) {
        return other != nullptr && other != this && other->category == kCategoryInfantry &&
               other->active != 0 && other->sideNumber() != sideNumber() &&
               other->hasLineOfFireTo(*this, nullptr);
    };
    int32_t count = 0;
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        count += isWitness(services.unitAt(i)) ? 1 : 0;
    }
    if (count == 0) {
        return;
    }
    // The second pass repeats the same test and counts pick down on witnesses only: with three
    // witnesses and pick 1, the second one shouts.
    int32_t pick = randomBelow(count);
    for (int32_t i = 0; i < services.unitCount(); ++i) {
        Unit* other = services.unitAt(i);
        if (isWitness(other) && pick-- == 0) {
            other->shout(kArmourVoice, kChance, 0.0f, kLatest);
            return;
        }
    }
}

// With this body a fogged check never gains contact; it can only leave things as they are or lose
// it.
int32_t Unit::enemySpottingLevel(int32_t mode, Unit* spotter) {
    (void)mode, (void)spotter;
    return 0;
}

float Unit::sightRangeFor(Unit& spotter) {
    (void)spotter;
    return 0.0f;
}

float Unit::sightRangeCeiling() {
    return std::numeric_limits<float>::infinity();
}

bool Unit::sightRangeLeavesNoTrace(Unit& spotter) {
    (void)spotter;
    return true;
}

void Unit::soundCallout(int32_t kind) {
    (void)kind;
}

void Unit::startVehicleSound() {}

// Touches no spotting field; only the activity changes. Any speed other than exactly 0, a negative
// one included, selects the moving activity.
void Unit::revealByFiring() {
    constexpr int32_t kStillActivity = 3;
    constexpr int32_t kMovingActivity = 4;
    setActivity(speed == 0.0f ? kStillActivity : kMovingActivity);
}

