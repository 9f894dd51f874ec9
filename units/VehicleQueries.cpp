// What a vehicle is (pillbox, boat, armoured, its category and icon), the name the viewing player knows it
// by, who may ride in it, and the crew's two switches: hatches and digging in.
#include <array>
#include <cmath>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/SoundEffect.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleMotion.h"

namespace {

constexpr int32_t kFullyIdentified = 4;
constexpr int32_t kPartlyIdentified = 3;
/// The label kind that shows the type's own short name.
constexpr int32_t kOwnNameKind = 39;
/// Contact labels: 5700 + the shown kind of a label kind; generic labels from 5800.
constexpr int32_t kContactLabelBase = 5700;
// Indexed by label kind, this folds several kinds into one shown label: kinds 14 and 30 both give
// 4, hence resource 5704. The entry for kind 39 is not read, since contactLabel shows the type's
// own name for it.
constexpr std::array<int8_t, kLabelKinds> kShownKind{
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 4, 15, 16, 6, 7, 8,
    9, 10, 22, 5, 24, 25, 26, 27, 28, 13, 4,  31, 6,  8,  7, 35, 9,  10, 22, 0};
constexpr int32_t kTruckLabel = 5800;
constexpr int32_t kLightArmourLabel = 5801;
constexpr int32_t kTankLabel = 5802;
constexpr int32_t kPillboxLabel = 5803;

constexpr int32_t kCategoryPillbox = 8;
constexpr int32_t kCategoryArmoured = 4;
constexpr int32_t kCategoryOther = 9;
/// Icons by nationality 0-5; any other nationality takes the last.
constexpr std::array<int32_t, 6> kNationalityIcons{2, 10, 15, 25, 15, 22};
constexpr int32_t kOtherNationalityIcon = 15;
constexpr int32_t kInsigniaStyle = 4;

/// Transport classes from this one up board only when the set-up places them.
constexpr int32_t kSetUpOnlyTransportClass = 9;
/// Transport classes from this one up are large loads that do not share a vehicle.
constexpr int32_t kLargeLoadTransportClass = 4;
/// Strengths of a full squad and of a small team.
constexpr int32_t kSquadStrength = 7;
constexpr int32_t kSmallTeamStrength = 2;
/// Metres within which a unit at hand boards.
constexpr float kBoardingReach = 5.0f;

constexpr int32_t kHatchSoundEvent = 7;
constexpr int16_t kHatchesOpenSound = 701;
constexpr int16_t kHatchesCloseSound = 702;
constexpr int16_t kHatchSoundCategory = 7;
/// The hatch kind whose hatches are heard on a half-open top.
constexpr int32_t kHeardHatchKind = 2;

// The category check is what makes the downcast valid; other units give null, which
// transportClassOf turns into class 0.
const InfantryType* infantryRowOf(const Unit& unit) {
    return unit.category == kCategoryInfantry ? static_cast<const InfantryUnit&>(unit).type() : nullptr;
}

int32_t transportClassOf(const Unit& unit) {
    const InfantryType* row = infantryRowOf(unit);
    return row != nullptr ? row->transportClass : 0;
}

}  // namespace

// The answer comes from the first waypoint's kind, not from the sign of the speed, so a vehicle
// still rolling backwards with no waypoints left counts as going forward.
bool Vehicle::isReversing() const {
    return waypointCount > 0 && waypoints[0].moveKind == kMoveReverse;
}

bool Vehicle::isArmored(int32_t flag) {
    // The flag is the view: the type as seen must have front armour on its lower hull.
    const VehicleType* row = vehicleType(typeAsSeen(flag));
    return row != nullptr && row->armor[armorIndex(0, 2)].thickness > 0;
}

int32_t Vehicle::categoryCode() {
    if (isPillbox()) {
        return kCategoryPillbox;
    }
    // This reads the real type's armoured field, unlike isArmored, which measures the hull plate
    // of the type as seen.
    const VehicleType* row = type();
    return row != nullptr && row->armored != 0 ? kCategoryArmoured : kCategoryOther;
}

int32_t Vehicle::iconIndex(int32_t style) {
    if (style >= kInsigniaStyle) {
        return iconOfStyle(style, false, false);
    }
    const int32_t n = nationality();
    return n >= 0 && n < static_cast<int32_t>(kNationalityIcons.size()) ? kNationalityIcons[static_cast<size_t>(n)]
                                                                        : kOtherNationalityIcon;
}

// Being dug in blocks movement just as damage and bogging do, so canCarry also refuses riders
// while it lasts.
bool Vehicle::canMove() {
    return immobilized == 0 && bogged == 0 && dugIn == 0;
}

// The bogged state is lifted just for the question and then put back, so a bogged vehicle may
// still be given orders, while an immobilized or dug-in one may not.
bool Vehicle::canBeOrderedToMove() {
    const uint8_t wasBogged = bogged;
    bogged = 0;
    const bool answer = canMove();
    bogged = wasBogged;
    return answer;
}

// The text gets vaguer as knowledge drops: the real name at level 4 and up, a label for the
// apparent kind at 3, and one of four generic labels below that. The view picks the long or short
// name only at full identification.
void Vehicle::contactLabel(PString& text, int32_t view) {
    const VehicleType* row = type();
    const int32_t level = knowledgeLevel(true);
    if (level >= kFullyIdentified) {
        if (row != nullptr) {
            text.appendCString(view != 0 ? row->longName : row->shortName);
        }
        return;
    }
    if (level == kPartlyIdentified) {
        const int32_t kind = labelKindAsSeen();
        if (kind == kOwnNameKind || kind < 0 || kind >= kLabelKinds) {
            // An apparent kind outside the table (from a file) is shown as the type's own name too.
            if (row != nullptr) {
                text.appendCString(row->shortName);
            }
            return;
        }
        text.appendResource(kContactLabelBase + kShownKind[static_cast<size_t>(kind)]);
        return;
    }
    switch (genericTypeFor(false)) {
        case kGenericPillboxRow:
            text.appendResource(kPillboxLabel);
            break;
        case kGenericSoftSkinRow:
            text.appendResource(kTruckLabel);
            break;
        case kGenericLightArmourRow:
            text.appendResource(kLightArmourLabel);
            break;
        default:
            text.appendResource(kTankLabel);
            break;
    }
}

// --- Passengers ---------------------------------------------------------------------------------------

bool Vehicle::canCarry(Unit& passenger, bool atHand, bool anyClass) {
    const VehicleType* row = type();
    // A vehicle that cannot move takes nobody aboard, even if it has room.
    if (row == nullptr || active == 0 || !canMove()) {
        return false;
    }
    if (passenger.category != kCategoryInfantry || passenger.hasSurrendered()) {
        return false;
    }
    const int32_t riderClass = transportClassOf(passenger);
    // Class 0 carries nobody. Otherwise the vehicle's class must be at least the rider's: a class
    // 4 vehicle takes classes 0 to 4.
    if (row->transportClass == 0 || row->transportClass < riderClass) {
        return false;
    }
    if (!anyClass && riderClass >= kSetUpOnlyTransportClass) {
        return false;
    }
    // A copy is used because the forecast below empties and fills places without changing who is
    // really aboard.
    std::array<Unit*, kMaxPassengers> places = passengers;
    // A unit not at hand asks about room later on, so riders with move orders are counted out and
    // units already heading here are counted in. At hand, only the present riders matter.
    if (!atHand) {
        for (Unit*& place : places) {
            if (place != nullptr && place->hasMoveOrders()) {  // about to leave
                place = nullptr;
            }
        }
        // Units on their way to board take the free places, in list order.
        const UnitServices& services = unitServices();
        for (int32_t i = 0; i < services.unitCount() && (places[0] == nullptr || places[1] == nullptr); ++i) {
            Unit* unit = services.unitAt(i);
            if (unit == nullptr || unit->category != kCategoryInfantry || unit->active == 0 ||
                static_cast<InfantryUnit*>(unit)->boardingTarget != this) {
                continue;
            }
            (places[0] == nullptr ? places[0] : places[1]) = unit;
        }
    }
    const int32_t strength = passenger.strength();
    const int32_t capacity = row->passengerCapacity;
    const bool bothTaken = places[0] != nullptr && places[1] != nullptr;
    const bool anyTaken = places[0] != nullptr || places[1] != nullptr;
    auto anyPlace = [&](auto test) {
        for (Unit* place : places) {
            if (place != nullptr && test(*place)) {
                return true;
            }
        }
        return false;
    };
    // A unit of 7 or more needs a capacity of at least 2 and a free place, and shares only with a
    // unit of 2 or fewer: a squad of 8 joins a team of 2 but not one of 3.
    if (strength >= kSquadStrength) {
        if (capacity < 2 || bothTaken || anyPlace([](Unit& u) { return u.strength() > kSmallTeamStrength; })) {
            return false;
        }
    } else if (capacity < 2) {
        // With a capacity below 2, a smaller unit must have the vehicle to itself.
        if (anyTaken) {
            return false;
        }
    } else {
        if (bothTaken) {
            return false;
        }
        // This mirrors the squad rule above, so the order of boarding does not matter: a unit of 3
        // may not join a squad of 7, though units of 3 and 6 may ride together.
        if (strength > kSmallTeamStrength &&
            anyPlace([](Unit& u) { return u.strength() >= kSquadStrength; })) {
            return false;
        }
        if (riderClass >= kLargeLoadTransportClass &&
            anyPlace([](Unit& u) { return transportClassOf(u) >= kLargeLoadTransportClass; })) {
            return false;
        }
    }
    if (!atHand) {
        return true;
    }
    // To board at once, the vehicle must have no route or still be waiting out its command delay,
    // and the passenger must be within 5 m, the limit included.
    return (waypointCount == 0 || commandDelay > 0.0f) &&
           std::hypot(passenger.x - x, passenger.y - y) <= kBoardingReach;
}

// The short form asks the forecast question and refuses the classes that board only at set-up.
bool Vehicle::canCarry(Unit& passenger) {
    return canCarry(passenger, false, false);
}

// The first empty place is taken. When both are full nothing happens and the caller is not told,
// so room has to be checked with canCarry beforehand.
void Vehicle::addPassenger(Unit& passenger) {
    for (Unit*& place : passengers) {
        if (place == nullptr) {
            place = &passenger;
            if (!mapBattleServices().inSetupPhase()) {
                snapshotDue = 1;
            }
            return;
        }
    }
}

// Only the vehicle's side of the link is cleared; the passenger's own transport pointer is left to
// the caller.
void Vehicle::removePassenger(Unit& passenger) {
    for (Unit*& place : passengers) {
        if (place == &passenger) {
            place = nullptr;
            snapshotDue = 1;
        }
    }
}

void Vehicle::placeRiders() {
    for (Unit* passenger : passengers) {
        if (passenger != nullptr && passenger->category == kCategoryInfantry) {
            static_cast<InfantryUnit*>(passenger)->followTransport();
        }
    }
}

void Vehicle::exitMap() {
    // Riders leave before the vehicle does. The places are fixed slots that removePassenger merely
    // sets to null, so clearing one during this loop would not shift the others.
    for (Unit* passenger : passengers) {
        if (passenger != nullptr) {
            passenger->exitMap();
        }
    }
    Unit::exitMap();
}

// --- The crew's switches --------------------------------------------------------------------------------

int32_t Vehicle::crewLayoutFlag(uint8_t* flag) {
    if (flag != nullptr) {
        *flag = buttonedUp;
    }
    // Zero means that the hatches cannot be switched. Casualties matter only when buttoned up, so
    // a reduced crew with open hatches can still close them, but not open them again.
    if (buttonedUp != 0 && casualties > 0) {
        return 0;  // a crew that has lost a man keeps its hatches shut
    }
    const VehicleType* row = type();
    const RiderLayout* layout = row != nullptr ? riderLayout(row->modelId) : nullptr;
    return layout != nullptr ? layout->figureCount : 0;
}

void Vehicle::toggleButtonedUp() {
    if (crewLayoutFlag(nullptr) == 0) {
        return;
    }
    // Everything in this block concerns the sound alone; the hatches change state below whether or
    // not anything is heard.
    if (isArmored(0)) {
        const int32_t top = openTopLevel(2);
        const VehicleType* row = type();
        const RiderLayout* layout = row != nullptr ? riderLayout(row->modelId) : nullptr;
        const bool heardHatches = layout != nullptr && (layout->figureKinds[0] == kHeardHatchKind ||
                                                        layout->figureKinds[1] == kHeardHatchKind);
        // A top of level 0 is always heard. Level 1 also needs a rotating turret and a figure of
        // kind 2 in one of the first two places.
        if (top == 0 || (top == 1 && hasRotatingTurret() && heardHatches)) {
            // While the action phase is being computed the sound is recorded as an event; at other
            // times it is played directly on the map.
            if (mapBattleServices().computingActionPhase()) {
                addSoundEvent(kHatchSoundEvent);
            } else if (Battlefield* map = unitServices().battlefield(); map != nullptr) {
                HeardSound heard;
                // The state has not been flipped yet, so a buttoned-up crew is about to open its
                // hatches and gets the opening sound.
                heard.soundNumber = buttonedUp != 0 ? kHatchesOpenSound : kHatchesCloseSound;
                heard.category = kHatchSoundCategory;
                const std::array<float, 3> here{x, y, centreHeight()};
                heard.points = {here, here};
                map->playBattlefieldSound(heard);
            }
        }
    }
    buttonedUp = buttonedUp != 0 ? 0 : 1;
    snapshotFlag = 1;
    unitServices().requestRedraw();
}

// Only an armoured vehicle with a gun can dig in; for others the call does nothing.
void Vehicle::toggleDugIn() {
    if (!isArmored(0) || !hasGun(false)) {
        return;
    }
    dugIn = dugIn != 0 ? 0 : 1;
    // Leaving the position needs no more work, because the riders were already put off when the
    // vehicle dug in.
    if (dugIn == 0) {
        return;
    }
    // Both ends of the link are cut: the infantry's transport pointer and the vehicle's place.
    // Clearing just one would leave a rider tied to a vehicle that no longer lists it, or the
    // reverse.
    for (Unit*& passenger : passengers) {
        if (passenger != nullptr && passenger->category == kCategoryInfantry) {
            static_cast<InfantryUnit*>(passenger)->transport = nullptr;
        }
        passenger = nullptr;
    }
}
