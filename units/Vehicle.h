#pragma once
#include <array>
#include <cstdint>

#include "units/Unit.h"

struct VehicleType;

/// The machine-gun ammunition pool (0-2) that a small-arms code draws from.
int32_t machineGunAmmoPool(int32_t smallArmsCode);

/// A vehicle or gun on wheels or tracks (category 1). Only what the unit core calls so far.
class Vehicle : public Unit {
public:
    Vehicle();

    /// Stores the type and places the vehicle.
    void init(int32_t type, int32_t newCountry, int32_t newExperience, float newX, float newY,
              float newHeading);
    /// The type row; null for an index outside the table.
    const VehicleType* type() const;
    bool isPillbox() const;
    bool isBoat() const;
    bool hasRotatingTurret() const;
    /// Hull heading plus turret angle, in [0, 360).
    float turretHeading() const;
    /// Whether any stabiliser (partial or full) steadies the gun on the move.
    bool isStabilized() const;
    int32_t coaxialMachineGunsReady(bool forFire) const;
    int32_t flexibleMachineGunsReady(bool forFire) const;
    bool bowMachineGunReady() const;
    /// The bow, else the coaxial, else the flexible machine guns are ready.
    bool hasMachineGunReady(bool forFire) const;

    int32_t strength() override;
    bool isArmored(int32_t flag) override;
    void mainWeapon(bool flag, int32_t* index, int32_t* fireKind, float* smallArmsResult) override;
    bool hasMainWeapon(int32_t flag) override;
    int32_t crewLayoutFlag(uint8_t* flag) override;
    int32_t iconIndex(int32_t style) override;
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    void draw(int32_t pass) override;

    uint8_t gunDestroyed = 0;
    uint8_t burning = 0;
    uint8_t blownUp = 0;
    uint8_t dugIn = 0;
    uint8_t buttonedUp = 0;
    uint8_t mainGunEngaged = 0;
    std::array<Unit*, 2> passengers{};  ///< not owned
    float gunnerStunTime = 0.0f;        ///< seconds
    float driverStunTime = 0.0f;        ///< seconds
    float turretAngle = 0.0f;           ///< degrees against the hull
    float turretTurnRate = 0.0f;
    std::array<uint8_t, 3> mgAmmoPools{};
    float tiltAlong = 0.0f;
    float tiltAcross = 0.0f;
    int32_t lastHitTick = -1;
    float sizeFigure = 0.0f;  ///< the vehicle's size as a target and as smoke when it burns
};
