#pragma once
#include <chrono>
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

/// Seconds the setup deployment spent in its parts; kept only when asked.
struct SetupTimes {
    double sightGrid = 0.0;
    double placements = 0.0;      ///< every placement of a unit in its zone or near an objective
    double worstPlacement = 0.0;  ///< the longest of them
    int32_t placementCount = 0;
    double fortifications = 0.0;
};

/// Runs the step, adding its seconds to the figure when there is one.
template <class Step>
double addSeconds(double* figure, Step step) {
    if (figure == nullptr) {
        step();
        return 0.0;
    }
    const auto start = std::chrono::steady_clock::now();
    step();
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *figure += spent;
    return spent;
}

/// What every step of one plan shares: the battle, the side planned for and the progress shown.
struct PlanContext {
    Battle& battle;
    int32_t computerSide = 0;         ///< 0 Axis, 1 Allies
    bool computerIsAttacker = false;  ///< the side is not the defender and the battle has a defender
    PlanProgress* progress = nullptr;  ///< null outside a plan
    PlanTimes* times = nullptr;        ///< null unless a benchmark times the steps
    SetupTimes* setupTimes = nullptr;  ///< null unless a benchmark times the deployment
};

/// The battle's defending side: `kNoAttacker` (2) when nobody attacks, else the side that does not.
int32_t defendingSide(const Battle& battle);
/// Whether the side attacks: it is not the defender and the battle has one.
bool sideAttacks(const Battle& battle, int32_t side);
/// One step of the plan's progress; nothing outside a plan.
void advanceProgress(PlanContext& context);
