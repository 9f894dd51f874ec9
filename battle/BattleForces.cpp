// Changes of a battle's forces outside the fighting: reinforcements arriving and mounting their carriers,
// purchased forces installed, the play balance's clones, the purchase budgets and the editor's markers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleForces.h"
#include "battle/Operation.h"
#include "battle/ReinforcementGroup.h"
#include "battle/ScenarioEditor.h"
#include "battle/VictoryFlag.h"
#include "units/Designations.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/LeaderNames.h"
#include "units/UnitFactory.h"
#include "units/UnitServices.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

/// Riders of this many men or more board before smaller units.
constexpr int32_t kLargeRiderMen = 7;
/// Play balance: draws rejected before the cloning stops; a headquarters costs this many times its value.
constexpr int32_t kMostRejections = 300;
constexpr float kHeadquartersCostFactor = 4.0f;
/// Setup-zone states: fixed where it stands, and an operation's Axis and Allied zones.
constexpr int32_t kFixedZone = 7;
constexpr int32_t kOperationAxisZone = 4;
constexpr int32_t kOperationAlliedZone = 1;
/// Headings of the editor's markers.
constexpr float kReinforcementMarkerHeading = 90.0f;
constexpr float kFlagMarkerHeading = 0.0f;
/// The full-strength purpose and fresh flag of a point value.
constexpr int32_t kFullStrength = 1;
constexpr int32_t kFresh = 1;

int32_t transportClassOf(const Vehicle& vehicle) {
    const VehicleType* row = vehicle.type();
    return row != nullptr ? row->transportClass : 0;
}

int32_t passengerCapacityOf(const Vehicle& vehicle) {
    const VehicleType* row = vehicle.type();
    return row != nullptr ? row->passengerCapacity : 0;
}

int32_t transportClassOf(const InfantryUnit& infantry) {
    const InfantryType* row = infantry.type();
    return row != nullptr ? row->transportClass : 0;
}

/// A vehicle that may take riders along as it arrives: one that carries infantry and is unarmoured or
/// carries them protected.
bool isCarrier(Vehicle& vehicle) {
    const VehicleType* row = vehicle.type();
    return row != nullptr && row->transportClass >= 1 && (!vehicle.isArmored(0) || row->passengersProtected != 0);
}

/// The carriers' order: heaviest transport class first, armoured first, the smallest capacity first.
bool carrierBefore(Vehicle* a, Vehicle* b) {
    if (transportClassOf(*a) != transportClassOf(*b)) {
        return transportClassOf(*a) > transportClassOf(*b);
    }
    const bool armoredA = a->isArmored(0);
    const bool armoredB = b->isArmored(0);
    if (armoredA != armoredB) {
        return armoredA;
    }
    // Of two carriers otherwise alike, one with room for 6 chooses riders before one with room for
    // 12, which leaves the roomier one for those that remain.
    return passengerCapacityOf(*a) < passengerCapacityOf(*b);
}

/// The riders' order: slowest first, heaviest transport class first, large units first, headquarters
/// last, then by designation letter.
bool riderBefore(InfantryUnit* a, InfantryUnit* b) {
    if (a->speedClass() != b->speedClass()) {
        return a->speedClass() < b->speedClass();
    }
    if (transportClassOf(*a) != transportClassOf(*b)) {
        return transportClassOf(*a) > transportClassOf(*b);
    }
    const bool largeA = a->strength() >= kLargeRiderMen;
    const bool largeB = b->strength() >= kLargeRiderMen;
    if (largeA != largeB) {
        return largeA;
    }
    const bool hqA = a->isHeadquarters(nullptr);
    const bool hqB = b->isHeadquarters(nullptr);
    if (hqA != hqB) {
        // True when b is the headquarters, which puts a, the ordinary unit, in front.
        return hqB;
    }
    return a->designationLetter() < b->designationLetter();
}

/// Puts the group's infantry aboard its carriers, in the carriers' and the riders' orders.
void loadCarriers(const PointerList& units) {
    std::vector<InfantryUnit*> riders;
    std::vector<Vehicle*> carriers;
    // The list is read from its end and the sorts below are stable, so units that compare equal
    // board in reverse list order.
    for (int32_t i = units.count() - 1; i >= 0; --i) {
        Unit* unit = units.get<Unit>(i);
        if (unit->category == kCategoryInfantry) {
            riders.push_back(static_cast<InfantryUnit*>(unit));
        } else if (unit->category == kCategoryVehicle && isCarrier(*static_cast<Vehicle*>(unit))) {
            carriers.push_back(static_cast<Vehicle*>(unit));
        }
    }
    if (riders.empty() || carriers.empty()) {
        return;
    }
    std::stable_sort(carriers.begin(), carriers.end(), carrierBefore);
    std::stable_sort(riders.begin(), riders.end(), riderBefore);
    for (Vehicle* carrier : carriers) {
        // Carriers choose in turn from the riders still waiting. canCarry is asked again after
        // each boarding, with the earlier passengers already aboard, and a rider that boards
        // leaves the vector, so it cannot be put on two carriers. Riders that no carrier can take
        // stay without one.
        std::erase_if(riders, [carrier](InfantryUnit* rider) {
            if (!carrier->canCarry(*rider)) {
                return false;
            }
            rider->transport = carrier;
            rider->followTransport();
            carrier->addPassenger(*rider);
            return true;
        });
    }
}

/// Gives every unit of the list its designation and leader name; in an operation the units that are not
/// fixed take their side's zone.
void nameUnits(const PointerList& list) {
    const bool inOperation = Operation::instance() != nullptr;
    for (int32_t i = 0; i < list.count(); ++i) {
        Unit* unit = list.get<Unit>(i);
        // The counters are not reset here. Callers run clearUsedNames first and then name one list
        // after another, so that designations run on from the map's units to the groups.
        unit->assignDesignation();
        unit->assignLeaderName();
        if (inOperation && unit->setupZone != kFixedZone) {
            unit->setupZone = unit->sideNumber() == 0 ? kOperationAxisZone : kOperationAlliedZone;
        }
    }
}

/// Every unit of the list drops its references to units no longer in the reference list.
void dropStaleReferences(const PointerList& list, const PointerList& kept) {
    for (int32_t i = 0; i < list.count(); ++i) {
        // The calls below pass the same list twice, so a reference from a group to a unit on the
        // map is dropped too.
        list.get<Unit>(i)->dropStaleReferences(kept);
    }
}

float freshValue(Unit& unit) {
    return unit.pointValue(kFullStrength, kFresh);
}

/// A new unit like the original (category, type, country, experience), in its setup zone near it.
Unit* cloneNear(Unit& original, Unit& near) {
    // The caller owns the copy until it appends it to a list or destroys it. The zone is set
    // before placeNear, which looks for a place there.
    Unit* copy = createUnit(original.category, original.typeIndex, original.country, original.experience);
    copy->setupZone = original.setupZone;
    copy->placeNear(near.x, near.y, true, false);
    return copy;
}

// Squads are kept out of the play balance's draw; they are copied only along with their
// headquarters, by copyFormation.
bool isSquad(const Unit& unit) {
    if (unit.category != kCategoryInfantry) {
        return false;
    }
    const InfantryType* row = static_cast<const InfantryUnit&>(unit).type();
    return row != nullptr && row->squad != 0;
}

bool isHeadquarters(Unit& unit) {
    return unit.category == kCategoryInfantry && static_cast<InfantryUnit&>(unit).isHeadquarters(nullptr);
}

/// Appends to the list a copy of every infantry unit the headquarters commands as its own, each placed
/// near itself and under the new headquarters; false, having copied nothing, when they would not fit.
bool copyFormation(PointerList& list, Unit& headquarters, Unit& newHeadquarters, int32_t mostUnits) {
    std::vector<InfantryUnit*> members;
    for (int32_t i = 0; i < list.count(); ++i) {
        Unit* unit = list.get<Unit>(i);
        if (unit->category == kCategoryInfantry && static_cast<InfantryUnit*>(unit)->ownHeadquarters == &headquarters) {
            members.push_back(static_cast<InfantryUnit*>(unit));
        }
    }
    // The new headquarters is already counted in the list: with 98 units, 3 members and a limit of
    // 100 the sum is 101, and nothing is copied.
    if (list.count() + static_cast<int32_t>(members.size()) > mostUnits) {
        return false;
    }
    for (InfantryUnit* member : members) {
        auto* copy = static_cast<InfantryUnit*>(cloneNear(*member, *member));
        copy->ownHeadquarters = &newHeadquarters;
        list.append(copy);
    }
    return true;
}

int32_t truncated(double value) {
    return static_cast<int32_t>(value);
}

}  // namespace

// True means the group is done with, having arrived or being empty once its time and draw came;
// false leaves it unchanged for a later try.
bool ReinforcementGroup::tryArrival() {
    Operation* operation = Operation::instance();
    Battle* battle = Battle::instance();
    // In an operation arrival is counted in battles, otherwise in turns. A group with firstArrival
    // 3 is held back at 2 and may come from 3 on; one with a negative firstArrival never comes.
    const int32_t turnNow = operation != nullptr ? operation->currentBattle : battle != nullptr ? battle->turn : 0;
    if (firstArrival < 0 || firstArrival > turnNow) {
        return false;
    }
    // A fresh draw at each call: with chance 0.25 a draw of 0.25 or less lets the group in.
    if (randomUnit() > chance) {
        return false;
    }
    if (units.empty()) {
        return true;
    }
    if (operation != nullptr) {
        operation->enterReinforcements(*this);
    } else {
        if (battle == nullptr || battle->units.count() + units.count() > kMaxListReference) {
            return false;  // waits until the battle's list has room for it: a longer one could not be saved
        }
        // Loading happens while the group's list still stands apart, so its riders are matched
        // with its own carriers, not with those already in the battle.
        loadCarriers(units);
        battle->addForceGroup(units);
        for (int32_t i = 0; i < units.count(); ++i) {
            battle->addUnit(units.get<Unit>(i), x, y);
        }
        // A rider loaded before its carrier was placed takes the carrier's place now.
        for (int32_t i = 0; i < units.count(); ++i) {
            Unit* unit = units.get<Unit>(i);
            if (unit->category == kCategoryInfantry) {
                static_cast<InfantryUnit*>(unit)->followTransport();
            }
        }
        battle->forgetUnitPlaces();
    }
    // The units live on in the battle or the operation, so the group lets go of them without
    // destroying them.
    units.clear(false);
    units.init();
    return true;
}

void clearUsedNames() {
    resetDesignationCounters();
    clearUsedSurnames();
}

// The limits are checked before anything changes, so false leaves the battle and the lists as they
// were. A null side is passed over. The new units join those already in the battle; with
// keepGroups the existing reinforcement groups stay and lists 1 to 5 are not touched.
bool BattleBase::replaceForces(const ForceLists* axis, const ForceLists* allied, bool keepGroups) {
    const std::array<const ForceLists*, 2> sides{axis, allied};
    int32_t joining = 0;
    for (const ForceLists* lists : sides) {
        if (lists == nullptr) {
            continue;
        }
        // Only list 0 counts towards the battle's limit, as the groups are kept in lists of their
        // own with their own limit.
        joining += (*lists)[0]->count();
        for (size_t g = 1; g < lists->size() && !keepGroups; ++g) {
            if ((*lists)[g]->count() > kGroupReferenceStride) {
                return false;
            }
        }
    }
    if (units.count() + joining > kMaxListReference) {
        return false;
    }
    clearUsedNames();
    for (const ForceLists* lists : sides) {
        if (lists != nullptr) {
            units.appendAll(*(*lists)[0]);
            (*lists)[0]->clear(false);
        }
    }
    // The whole list is named, newcomers and earlier units alike, because the names of both were
    // just freed.
    nameUnits(units);
    dropStaleReferences(units, units);
    if (keepGroups) {
        return true;
    }
    const bool inOperation = Operation::instance() != nullptr;
    for (size_t side = 0; side < 2; ++side) {
        const ForceLists* lists = sides[side];
        if (lists == nullptr) {
            continue;
        }
        reinforcements[side].clear(true);
        for (size_t g = 1; g < lists->size(); ++g) {
            PointerList& list = *(*lists)[g];
            if (list.empty()) {
                continue;
            }
            auto* group = new ReinforcementGroup;
            group->reset(inOperation);
            group->setUnits(list);
            list.clear(false);
            nameUnits(group->units);
            dropStaleReferences(group->units, group->units);
            // Empty lists make no group, so a group's position in reinforcements can differ from
            // its list's number. With list 1 empty and list 2 filled, the first group made is
            // passed as number 1, its own slot, not 0.
            if (ScenarioEditor* editor = ScenarioEditor::instance()) {
                editor->setArrivalValues(*group, static_cast<int32_t>(side), static_cast<int32_t>(g) - 1);
            }
            reinforcements[side].append(group);
        }
    }
    return true;
}

// The map's units and the favoured side's groups are strengthened apart, each list by the
// percentage of its own value. Naming comes last, since the copies need designations too and
// references must be checked against the finished lists.
void BattleBase::applyForceChange(int32_t change) {
    if (change == 0) {
        return;
    }
    applyPlayBalance(units, change, kMaxListReference);
    const size_t favoured = change > 0 ? 1 : 0;
    for (int32_t g = 0; g < reinforcements[favoured].count(); ++g) {
        applyPlayBalance(reinforcements[favoured].get<ReinforcementGroup>(g)->units, change, kGroupReferenceStride);
    }
    clearUsedNames();
    nameUnits(units);
    dropStaleReferences(units, units);
    for (int32_t g = 0; g < reinforcements[favoured].count(); ++g) {
        const PointerList& groupUnits = reinforcements[favoured].get<ReinforcementGroup>(g)->units;
        nameUnits(groupUnits);
        dropStaleReferences(groupUnits, groupUnits);
    }
}

void Battle::applyForceChange(int32_t change) {
    playBalanceChange = change;
    if (change != 0) {
        playBalanceNotice = {1, 1};
    }
    BattleBase::applyForceChange(change);
}

// Units are drawn without putting them back, and the candidates are gathered anew when they run
// out. A pass through the loop adds a copy, counts a rejection or returns, and the rejections are
// never reset, so the loop comes to an end.
void applyPlayBalance(PointerList& list, int32_t change, int32_t mostUnits) {
    const int32_t favoured = change >= 0 ? 1 : 0;
    auto isFavoured = [favoured](const Unit& unit) { return unit.sideNumber() == favoured; };
    float value = 0.0f;
    for (int32_t i = 0; i < list.count(); ++i) {
        Unit& unit = *list.get<Unit>(i);
        if (isFavoured(unit)) {
            // Cut to a whole number at each step: two units worth 10.6 give 10 and then 20, not
            // 21.
            value = std::trunc(value + freshValue(unit));
        }
    }
    // With 200 points and a change of -50 the target is 300; the sign only chooses the side.
    const float target = std::trunc((static_cast<float>(std::abs(change)) * 0.01f + 1.0f) * value);
    std::vector<Unit*> candidates;
    auto refill = [&] {
        for (int32_t i = 0; i < list.count(); ++i) {
            Unit* unit = list.get<Unit>(i);
            // A later refill takes in the copies made so far, so a copy can be copied in its turn.
            if (isFavoured(*unit) && !isSquad(*unit)) {
                candidates.push_back(unit);
            }
        }
    };
    for (int32_t rejections = 0; rejections < kMostRejections && list.count() < mostUnits;) {
        if (candidates.empty()) {
            refill();
            if (candidates.empty()) {
                return;
            }
        }
        const auto drawn = static_cast<size_t>(randomBelow(static_cast<int32_t>(candidates.size())));
        Unit& original = *candidates[drawn];
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(drawn));
        Unit* copy = cloneNear(original, original);
        float cost = freshValue(*copy);
        const bool headquarters = isHeadquarters(original);
        if (headquarters) {
            cost *= kHeadquartersCostFactor;
        }
        // A copy that costs nothing adds nothing: taking it would never reach the target.
        if (cost <= 0.0f || value + cost > target) {
            // At 280 of 300 points a headquarters worth 5 costs 20 and is taken, as reaching the
            // target exactly is allowed; one worth 6 costs 24 and is refused.
            copy->destroy();
            ++rejections;
            continue;
        }
        // The members copied below add nothing to value: the fourfold cost of the headquarters
        // stands for them.
        value += cost;
        list.append(copy);
        if (headquarters && !copyFormation(list, original, *copy, mostUnits)) {
            list.remove(copy, true);
            return;  // the formation does not fit under the limit: nothing more may join
        }
    }
}

// Side 0 defending with 1000 points and force type 1, for example, gets 1000 for infantry, 600 for
// support (1000 times 0.3, doubled), 150 for artillery, 200 for fortifications and nothing for
// vehicles or armour.
PurchaseBudgets Battle::splitPurchasePoints(int32_t side) const {
    const double p = purchasePoints[static_cast<size_t>(side)];
    const bool defends = attacker != kNoAttacker && attacker != side;
    const double f = defends ? 2.0 : 1.0;
    double infantry = 0.0;
    double vehicle = 0.0;
    double armor = 0.0;
    double fortification = 0.0;
    switch (purchaseForceType[static_cast<size_t>(side)]) {
        case 1:  // Infantry
            infantry = p;
            fortification = p * 0.2;
            break;
        case 2:  // Mechanized
            infantry = p * 0.6;
            vehicle = defends ? p * 0.3 : p * 0.4;
            fortification = p * 0.15;
            break;
        case 3:  // Armor
            infantry = p * 0.3;
            vehicle = p * 0.2;
            armor = p;
            fortification = p * 0.1;
            break;
        default:  // Combined Arms
            infantry = p * 0.45;
            vehicle = p * 0.4;
            armor = p * 0.3;
            fortification = p * 0.15;
            break;
    }
    const bool american = side == 1 && (purchaseNationality[1] == 1 || purchaseNationality[1] == 2);
    PurchaseBudgets budgets;
    budgets.total = truncated(p);
    budgets.category[kBuyInfantry] = truncated(infantry);
    const double supportShare = side == 0 ? 0.3 : american ? 0.35 : 0.325;
    // Support is a share of the infantry budget already cut to a whole number, so infantry must be
    // set first.
    budgets.category[kBuySupport] = truncated(budgets.category[kBuyInfantry] * supportShare * f);
    budgets.category[kBuyVehicle] = truncated(vehicle);
    budgets.category[kBuyArmor] = truncated(armor);
    const double artilleryShare = side == 0 ? 0.15 : american ? 0.25 : 0.2;
    budgets.category[kBuyArtillery] = truncated(p * artilleryShare);
    if (attacker == kNoAttacker) {
        // A battle with no attacker halves artillery: 150 becomes 75.
        budgets.category[kBuyArtillery] = truncated(budgets.category[kBuyArtillery] * 0.5);
    }
    budgets.category[kBuyFortification] = defends ? truncated(fortification) : 0;
    return budgets;
}

// Markers are counted before any is made, so false leaves units unchanged. collectEditorMarkers
// reads the markers back.
bool Battle::placeEditorMarkers() {
    int32_t markers = flags.count();
    for (const OrderedPointerList& groups : reinforcements) {
        markers += groups.count();
    }
    if (units.count() + markers > kMaxListReference) {
        return false;
    }
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t nationality = unitServices().nationalityOfSide(side == 0 ? 1 : 0);
        const OrderedPointerList& groups = reinforcements[static_cast<size_t>(side)];
        for (int32_t g = 0; g < groups.count(); ++g) {
            const auto* group = groups.get<ReinforcementGroup>(g);
            auto* marker = new Fortification;
            marker->init(kReinforcementMarker, nationality, group->x, group->y, kReinforcementMarkerHeading);
            // Group 0 gets -1 and group 1 gets -2; collectEditorMarkers finds a group's marker by
            // the same number, together with its side.
            marker->markerNumber = ~g;
            units.append(marker);
        }
    }
    for (int32_t i = 0; i < flags.count(); ++i) {
        const auto* flag = flags.get<VictoryFlag>(i);
        auto* marker = new Fortification;
        marker->init(flag->kind == kLargeFlag ? kLargeFlagMarker : kSmallFlagMarker, 0, flag->x, flag->y,
                     kFlagMarkerHeading);
        units.append(marker);
    }
    forgetUnitPlaces();
    return true;
}

// Brings the places of the markers back into the groups and flags and takes the markers off the
// map. A group whose marker is gone keeps its old place, while the flags are rebuilt from scratch,
// so a flag whose marker is gone disappears.
void Battle::collectEditorMarkers() {
    auto isMarkerOf = [](Unit* unit, int32_t kind) {
        return unit->category == kCategoryFortification && unit->typeIndex == kind;
    };
    for (int32_t side = 0; side < 2; ++side) {
        const OrderedPointerList& groups = reinforcements[static_cast<size_t>(side)];
        for (int32_t g = 0; g < groups.count(); ++g) {
            auto* group = groups.get<ReinforcementGroup>(g);
            for (int32_t i = 0; i < units.count(); ++i) {
                auto* unit = units.get<Unit>(i);
                if (isMarkerOf(unit, kReinforcementMarker) && unit->sideNumber() == side &&
                    static_cast<Fortification*>(unit)->markerNumber == ~g) {
                    group->x = unit->x;
                    group->y = unit->y;
                    destroyUnit(unit);
                    break;
                }
            }
        }
    }
    // Must be read before the flags are cleared, as the mode is kept in the flags themselves.
    const bool oneActive = !flags.empty() && flags.get<VictoryFlag>(0)->oneActiveMode != 0;
    flags.clear(true);
    flags.init();
    // destroyUnit takes the unit out of the list, so i moves on only past units that stay.
    for (int32_t i = 0; i < units.count();) {
        auto* unit = units.get<Unit>(i);
        if (!isMarkerOf(unit, kLargeFlagMarker) && !isMarkerOf(unit, kSmallFlagMarker)) {
            ++i;
            continue;
        }
        const int32_t kind = oneActive || unit->typeIndex == kLargeFlagMarker ? kLargeFlag : kSmallFlag;
        auto* flag = new VictoryFlag(unit->x, unit->y, kind);
        if (oneActive) {
            flag->oneActiveMode = 1;
            // Tested before the append, so the first flag becomes active. With
            // objectiveChosenAutomatically set they all do, and pickActiveFlag can then narrow
            // them to one.
            flag->active = flags.empty() || objectiveChosenAutomatically != 0 ? 1 : 0;
        }
        flags.append(flag);
        destroyUnit(unit);
    }
}
