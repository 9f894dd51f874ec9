#pragma once
#include <cstdint>

class Battle;
class PlanProgress;

/// Seconds the group orders spent in each of their steps, summed over the groups; kept only when asked.
struct PlanTimes {
    double assessment = 0.0;
    double repositioning = 0.0;
    double advances = 0.0;  ///< with their routes
    double escortsAndPush = 0.0;
};

/// What every step of one plan shares: the battle, the side planned for and the progress shown.
struct PlanContext {
    Battle& battle;
    int32_t computerSide = 0;         ///< 0 Axis, 1 Allies
    bool computerIsAttacker = false;  ///< the side is not the defender and the battle has a defender
    PlanProgress* progress = nullptr;  ///< null outside a plan
    PlanTimes* times = nullptr;        ///< null unless a benchmark times the steps
};

/// The battle's defending side: `kNoAttacker` (2) when nobody attacks, else the side that does not.
int32_t defendingSide(const Battle& battle);
/// Whether the side attacks: it is not the defender and the battle has one.
bool sideAttacks(const Battle& battle, int32_t side);
/// One step of the plan's progress; nothing outside a plan.
void advanceProgress(PlanContext& context);
