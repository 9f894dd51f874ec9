#pragma once
#include <cstdint>

#include "units/Unit.h"

struct InfantryType;

/// A squad, team or headquarters on foot (category 0). Only what the unit core calls so far.
class InfantryUnit : public Unit {
public:
    InfantryUnit();

    /// Stores the type and places the unit.
    void init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
              float newHeading);
    /// The type row; null for an index outside the table.
    const InfantryType* type() const;
    /// Whether the type is a headquarters; its level to `level` when given.
    bool isHeadquarters(int32_t* level) const;

    int32_t strength() override;
    bool hasSurrendered() override;
    bool isCaptured() override;
    void mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) override;
    bool hasMainWeapon(int32_t flag) override;
    bool isArtillerySpotter() override;
    int32_t iconIndex(int32_t style) override;
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    void draw(int32_t pass) override;

    Unit* ridingVehicle = nullptr;         ///< the vehicle it rides (not owned)
    Unit* transport = nullptr;             ///< its transport (not owned)
    Unit* boardingTarget = nullptr;        ///< not owned
    Unit* originUnit = nullptr;            ///< the gun or vehicle a bailed-out crew came from (not owned)
    Unit* commander = nullptr;             ///< not owned
    Unit* ownHeadquarters = nullptr;       ///< not owned
    InfantryUnit* splitPartner = nullptr;  ///< the other half of a split squad (not owned)
    uint8_t mainHalf = 0;
    uint8_t surrendered = 0;
    uint8_t captured = 0;
    int16_t secondSurnameIndex = 0;
    int32_t activity = 0;  ///< the figure activity shown
};
