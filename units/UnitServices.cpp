/*
 * Gives the unit code one current object to ask about the battle around it, and neutral answers
 * when there is no battle. A battle-less object is current from the start and comes back when null
 * is set, so the pointer always leads to a usable object. The shared base methods also turn a unit
 * into the number saved in a record and back again. Those two searches must agree on list order,
 * group order and limits, or a saved reference would name another unit.
 */
#include "units/UnitServices.h"

#include <algorithm>

#include "app/toolkit/Utilities.h"
#include "units/HitReport.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/Unit.h"

namespace {

/// The units without a battle: no map, no other units, no editor, nothing to redraw.
class NoBattle : public UnitServices {
public:
    // The null pointers are real answers that callers must test for: Unit::resolveTargets() then
    // leaves the ground heights alone, and Unit::pruneReferences() keeps the references.
    Battlefield* operationMap() const override { return nullptr; }
    const PointerList* operationUnits() const override { return nullptr; }
    bool battleExists() const override { return false; }
    Battlefield* battlefield() const override { return nullptr; }
    int32_t unitCount() const override { return 0; }
    Unit* unitAt(int32_t index) const override {
        (void)index;
        return nullptr;
    }
    int32_t date() const override { return kFirstDate; }
    int32_t groundCondition() const override { return kDamp; }
    int32_t attackingSide() const override { return kNoAttacker; }
    int32_t computerExperienceBonus() const override { return 0; }
    bool isAtExitEdge(float x, float y, int32_t sideByte) const override {
        (void)x, (void)y, (void)sideByte;
        return false;
    }
    bool isAtOwnEdge(float x, float y, int32_t sideByte) const override {
        (void)x, (void)y, (void)sideByte;
        return false;
    }
    Unit* selectedUnit() const override { return nullptr; }
    void selectUnit(Unit* unit) override { (void)unit; }
    void requestRedraw() override {}
    float moraleFactor(int32_t side) const override {
        (void)side;
        return 1.0f;
    }
    int32_t moraleSetting(int32_t side) const override {
        (void)side;
        return 0;
    }
    int32_t homeEdge(int32_t side) const override { return side == 0 ? 2 : 0; }
    int32_t viewingSide() const override { return 0; }
    bool battleIsOver() const override { return false; }
    int32_t fogOfWarOption() const override { return 2; }
    int32_t lightCondition() const override { return 0; }
    int32_t gameMode() const override { return 0; }
    int32_t sidePlayed() const override { return 0; }
    // With this and inSetupPhase() both false, Unit::write() leaves the command delay of the unit
    // it saves unchanged.
    bool editorOpen() const override { return false; }
    float visibilityLimit() const override { return kClearView; }
    int32_t weather() const override { return 0; }
    bool inSetupPhase() const override { return false; }
    bool multiSelection() const override { return false; }
    // No waypoint: 0 would name the first one.
    int32_t selectedWaypoint() const override { return -1; }
    void setSelectedWaypoint(int32_t index) override { (void)index; }
    int32_t orderMode() const override { return 0; }
    int32_t edgeOwner(int32_t edge) const override {
        (void)edge;
        return kNoAttacker;
    }
    bool diggingInAllowed() const override { return false; }
    bool victoryFlagsToPlace() const override { return false; }
    bool laterOperationBattle() const override { return false; }
    void askFloor(Unit& unit) override { (void)unit; }
    void refreshUnitPanel() override {}
    void refreshCommandLinks() override {}
    void beep() override {}
    void setBattleAside(bool aside) override { (void)aside; }

private:
    static constexpr int32_t kFirstDate = 4406;
    static constexpr int32_t kDamp = 2;
    // Sides are numbered 0 and 1, so 2 equals neither of them.
    static constexpr int32_t kNoAttacker = 2;
    static constexpr float kClearView = 6000.0f;
};

NoBattle noBattle;

}  // namespace

UnitServices* unitservices::gCurrent = &noBattle;

// The object is borrowed, neither copied nor deleted here, so it must stay alive until another one
// or null is set.
void setUnitServices(UnitServices* services) {
    unitservices::gCurrent = services != nullptr ? services : &noBattle;
}

int32_t UnitServices::unitReferenceOf(const Unit* unit) const {
    if (unit == nullptr) {
        return 0;
    }
    // The cap keeps list numbers out of the range used for groups. A unit past it is still looked
    // for in the groups, and gets 0 if it is not there.
    const int32_t count = unitCount() < kMaxListReference ? unitCount() : kMaxListReference;
    for (int32_t i = 0; i < count; ++i) {
        if (unitAt(i) == unit) {
            return i + 1;
        }
    }
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t groups = std::min(reinforcementGroupCount(side), kMaxReferencedGroups);
        for (int32_t group = 0; group < groups; ++group) {
            // An index equal to the stride would give the first number of the next group, so
            // longer groups are searched only up to the stride.
            const int32_t size = std::min(reinforcementGroupSize(side, group), kGroupReferenceStride);
            for (int32_t i = 0; i < size; ++i) {
                if (reinforcementUnitAt(side, group, i) == unit) {
                    // Index 3 of group 2 becomes the side's base plus two strides plus 3;
                    // unitById() recovers 2 and 3 by division and remainder.
                    return kGroupReferenceBase[side] + kGroupReferenceStride * group + i;
                }
            }
        }
    }
    return 0;
}

Unit* UnitServices::unitById(int32_t id) const {
    if (id >= 1 && id <= kMaxListReference) {
        return id <= unitCount() ? unitAt(id - 1) : nullptr;
    }
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t number = id - kGroupReferenceBase[side];
        // Outside this side's block the number may still belong to the other side, so the search
        // goes on; inside it, the answer is final, even if null.
        if (number < 0 || number >= kGroupReferenceStride * kMaxReferencedGroups) {
            continue;
        }
        const int32_t group = number / kGroupReferenceStride;
        const int32_t index = number % kGroupReferenceStride;
        const bool named =
            group < reinforcementGroupCount(side) && index < reinforcementGroupSize(side, group);
        return named ? reinforcementUnitAt(side, group, index) : nullptr;
    }
    return nullptr;
}

// The first listed unit of the side speaks for the whole side; reinforcement groups are not looked
// at.
int32_t UnitServices::nationalityOfSide(int32_t sideByte) const {
    for (int32_t i = 0; i < unitCount(); ++i) {
        const Unit* unit = unitAt(i);
        if (unit != nullptr && unit->sideByte == sideByte) {
            return unit->nationality();
        }
    }
    return sideByte == 1 ? kAxisNationality : kAxisNationality + 1;
}

BattleEvent* UnitServices::scheduleEvent(int32_t delay) {
    (void)delay;
    return nullptr;
}

// Each call returns the same object, so what one hit writes is still there at the next.
HitReport& UnitServices::currentHitReport() {
    // Without a battle a hit is resolved against a scratch record that nothing reads.
    static HitReport scratch;
    return scratch;
}

void UnitServices::addDebrisShots(const BattleEvent& shot, bool heavy) {
    (void)shot, (void)heavy;
}

// Nothing here keeps the pointer, so the caller has to take charge of the new unit.
InfantryUnit* UnitServices::newInfantryUnit() {
    return new InfantryUnit;
}

bool UnitServices::addPendingUnit(Unit* unit) {
    (void)unit;
    return false;
}

int32_t UnitServices::scenerySetting() const {
    return 0;
}

int32_t UnitServices::turnCount() const {
    return 1;
}

int32_t UnitServices::currentTurn() const {
    return 1;
}

Projectile* UnitServices::launchProjectile(Unit* target, int32_t delay, int32_t sideByte, bool refreshMarker) {
    (void)target, (void)delay, (void)sideByte, (void)refreshMarker;
    return nullptr;
}

void UnitServices::addFireActivity(int32_t side, int32_t amount) {
    (void)side, (void)amount;
}

bool UnitServices::rangingRoundFlag() const {
    return false;
}

// The value is not kept, so rangingRoundFlag() still answers false after a call with true; a class
// that stores the flag must override both.
void UnitServices::setRangingRoundFlag(bool raised) {
    (void)raised;
}

void UnitServices::raiseIncomingFire(float loudness, float x, float y) {
    (void)loudness, (void)x, (void)y;
}

// The clock is read anew at each call, so two calls may differ; callers needing one time for
// several steps should keep the result.
int32_t UnitServices::frameTime() const {
    return static_cast<int32_t>(tickNow());
}
