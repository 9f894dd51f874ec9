#pragma once
#include <cstdint>
#include <vector>

/// One kind of vehicle a unit has destroyed.
struct VehicleKill {
    int16_t typeIndex = -1;  ///< `VehicleType` row; negative when the vehicle was not identified
    int16_t count = 0;
};

/// What a unit has destroyed in its battles; a member of the unit, which owns its entries.
struct KillTally {
    int16_t infantryCasualties = 0;  ///< men of the enemy's infantry killed
    int16_t infantryCaptured = 0;
    uint8_t guns = 0;
    uint8_t mortars = 0;
    uint8_t aircraft = 0;
    std::vector<VehicleKill> vehicles;  ///< empty until the first vehicle kill
};
