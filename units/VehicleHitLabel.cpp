// When the label of a vehicle's last armour hit is shown, and what the viewer may read on it.

#include "units/HitLabel.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

/// Ticks the label stays: four seconds, both ends included.
constexpr int32_t kLabelTicks = 160;
/// The viewer must know the vehicle better than this to read a label.
constexpr int32_t kLeastKnowledge = 1;
constexpr int32_t kFullFogOfWar = 2;

}  // namespace

bool Vehicle::armorHitLabel(PString& line1, PString& line2) {
    const int32_t now = unitServices().currentTick();
    if (hitReportTime < 0 || knowledgeLevel(false) <= kLeastKnowledge || now < hitReportTime ||
        now > hitReportTime + kLabelTicks) {
        return false;
    }
    const int32_t played = unitServices().sidePlayed();
    const bool enemy = (played == 0 && sideByte != 1) || (played == 1 && sideByte != 0);
    const VehicleType* row = type();
    HitLabelVehicle facts;
    facts.details = !(enemy && unitServices().fogOfWarOption() == kFullFogOfWar);
    facts.pillbox = isPillbox();
    facts.rotatingTurret = hasRotatingTurret();
    facts.wheeled = row != nullptr &&
                    (row->mobility == kMobilityWheeled || row->mobility == kMobilityWheeledCrossCountry);
    facts.mainWeapon = hasMainWeapon(0);
    facts.active = active != 0;
    buildHitLabel(hitReport, facts, line1, line2);
    return true;
}
