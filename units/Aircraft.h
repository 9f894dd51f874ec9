#pragma once
#include <cstdint>

#include "units/Unit.h"

/// An air-support aircraft (category 3). Only what the unit core calls so far.
class Aircraft : public Unit {
public:
    Aircraft();

    /// Makes the aircraft of a nationality, waiting off the map.
    void init(int32_t nationalityOfSide, int32_t newExperience);

    /// Its record form comes with its own kind's work; until then a file holding one is refused (the
    /// stream goes bad), never misread as the record that follows.
    void read(FileStream& stream) override;
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    void draw(int32_t pass) override;

    /// A factor of 1 or more on the spread of the aircraft's shots from the damage it took this turn.
    float aimPenaltyFromDamage() const;
    float damageThisTurn = 0.0f;  ///< damage taken in the current turn
};
