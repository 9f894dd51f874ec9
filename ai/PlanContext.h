#pragma once
#include <cstdint>

class Battle;
class PlanProgress;

/// What every step of one plan shares: the battle, the side planned for and the progress shown.
struct PlanContext {
    Battle& battle;
    int32_t computerSide = 0;         ///< 0 Axis, 1 Allies
    bool computerIsAttacker = false;  ///< the side is not the defender and the battle has a defender
    PlanProgress* progress = nullptr;  ///< null outside a plan
};

/// The battle's defending side: `kNoAttacker` (2) when nobody attacks, else the side that does not.
int32_t defendingSide(const Battle& battle);
/// Whether the side attacks: it is not the defender and the battle has one.
bool sideAttacks(const Battle& battle, int32_t side);
