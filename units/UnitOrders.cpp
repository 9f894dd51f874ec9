// The root bodies of the unit operations: orders, movement and the action phase.

#include "units/Unit.h"

#include "units/UnitServices.h"

void Unit::forceScheduledAction() {}

bool Unit::canMove() {
    return immobilized == 0;
}

bool Unit::canBeOrderedToMove() {
    return canMove();
}

void Unit::addWaypoint(float px, float py, int32_t command, Unit* picked, bool noFloorQuestion,
                       bool replaceFirst, bool restartDelay, bool planRoute) {
    (void)px, (void)py, (void)command, (void)picked, (void)noFloorQuestion, (void)replaceFirst,
        (void)restartDelay, (void)planRoute;
}

void Unit::setTarget(Unit* newTarget, float px, float py, bool smoke, bool keepSecond) {
    (void)newTarget, (void)px, (void)py, (void)smoke, (void)keepSecond;
}

void Unit::hitByMine(bool alreadyKnown) {
    (void)alreadyKnown;
}

int32_t Unit::speedClass() {
    return canMove() ? 4 : 0;
}

void Unit::findCommander() {}

bool Unit::setPath(int32_t start, int32_t moveKind, bool backStep, float startX, float startY) {
    (void)start, (void)moveKind, (void)backStep, (void)startX, (void)startY;
    return false;
}

bool Unit::canTakeOrders() {
    return false;
}

void Unit::clearOrders() {}

void Unit::reactToStress() {}

int32_t Unit::defaultMoveCommand() {
    return 0;
}

void Unit::syncPosition() {}

void Unit::combatUpdate() {}

void Unit::evadeThreats() {}

void Unit::interpolateReplay(int32_t cappedTick, int32_t currentTick, int32_t elapsed) {
    (void)cappedTick, (void)currentTick, (void)elapsed;
}

void Unit::refreshOrderState() {}

void Unit::runScheduledAction() {}

void Unit::updateFatigue() {}

void Unit::stop() {
    if (speed != 0.0f) {
        speed = 0.0f;
        snapshotDue = 1;
    }
}

void Unit::considerRepositioning() {}

void Unit::considerAdvance() {}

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

void Unit::movementStep() {}

float Unit::speedOverTerrain(float px, float py) {
    (void)px, (void)py;
    return 0.0f;
}

void Unit::setActivity(int32_t state) {
    constexpr int32_t kFirstHeldActivity = 8;
    constexpr int32_t kLastHeldActivity = 9;
    bool changed = false;
    const bool held = category != kCategoryVehicle && activity >= kFirstHeldActivity &&
                      activity <= kLastHeldActivity && animationTimer() != 0.0f;
    if (activity != state && !held) {
        activity = state;
        changed = true;
    }
    for (int32_t& shown : activityBySide) {
        if (shown != state) {
            shown = state;
            changed = true;
        }
    }
    if (changed) {
        unitServices().requestRedraw();
    }
}

float Unit::animationTimer() {
    return 0.0f;
}
