// A vehicle's type queries, the name the viewing player knows it by, who may ride in it, and its hatches and
// digging in.
#include <gtest/gtest.h>

#include <string>

#include "FakeUnitBattle.h"
#include "map/SoundEffect.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Rows down to kBoat are handed to make<Vehicle>, and those from kRifleSquad to kFieldGunCrew to
// make<InfantryUnit>, so small numbers in the two groups do not name the same thing.
constexpr int32_t kSherman = 10;
constexpr int32_t kPanther = 170;  // label kind 1, keeps its country
constexpr int32_t kHeavy = 140;    // carries nobody
constexpr int32_t kOpenTopped = 120;
constexpr int32_t kHalfOpenTurret = 121;
constexpr int32_t kHalfOpenFixed = 122;
constexpr int32_t kScoutCar = 123;  // unarmoured, no crew figures, carries one team
constexpr int32_t kNoEngine = 125;  // transport class 10, room for two
constexpr int32_t kPillbox = 142;
constexpr int32_t kHalfTrack = 190;  // transport class 3, room for two
constexpr int32_t kBoat = 194;
constexpr int32_t kRifleSquad = 0;   // 12 men
constexpr int32_t kPlatoonHq = 1;    // 4 men
constexpr int32_t kBazooka = 20;     // 2 men
constexpr int32_t kSniperTeam = 6;   // 2 men
constexpr int32_t kStretcher = 7;    // 2 men
constexpr int32_t kHmgTeam = 8;      // 3 men, transport class 4
constexpr int32_t kAtGunCrew = 131;  // 5 men, transport class 6
constexpr int32_t kFieldGunCrew = 60;  // transport class 9: boards only when set up
constexpr int32_t kGermany = 6;
constexpr int32_t kUsa = 0;

// The label is written into a local string, and the result is a copy of its view, so it stays
// valid after the local one is gone.
std::string labelOf(Vehicle& v, bool longName) {
    PString255 text;
    v.contactLabel(text, longName ? 1 : 0);
    return std::string(text.view());
}

/// The Allies play and view; an Axis vehicle is the enemy's.
struct AlliedView : FakeUnitBattle {
    // Both fields are set to the same side, so a German vehicle goes through the rules for an
    // enemy contact and an American one through those for the viewer's own.
    AlliedView() {
        playerSide = 1;
        viewer = 1;
    }
};

TEST(VehicleLabels, ByTheViewersKnowledgeAndTheApparentKind) {
    FixtureTables tables;
    AlliedView battle;
    auto* panther = battle.make<Vehicle>(kPanther, kGermany, 100.0f, 100.0f);
    struct Case {
        int32_t level;
        int32_t apparentKind;
        bool longName;
        const char* label;
    };
    // Level 4 gives the real name whatever the apparent kind. Level 3 gives a guess from the kind,
    // except that kind 39 gives the real short name without a question mark. Below that the
    // guesses are broader: kind 4 reads "SP Gun?" at level 3 but "Tank?" at level 1. Kind 39 at
    // level 0 reads "Pillbox?", so the same kind means different things by level.
    const Case cases[] = {
        {4, 0, true, "Panzerkampfwagen V Panther Ausf G"},
        {4, 0, false, "Panther G"},
        {3, 0, false, "Panzer IV?"},
        {3, 14, false, "SP Gun?"},  // merged into kind 4
        {3, 4, false, "SP Gun?"},
        {3, 29, false, "Tank Destroyer?"},
        {3, 23, false, "Light tank?"},
        {3, 39, false, "Panther G"},  // the type's own short name
        {2, 3, false, "Tank?"},
        {1, 4, false, "Tank?"},
        {2, 9, false, "Truck?"},
        {2, 5, false, "Light armor?"},
        {0, 39, false, "Pillbox?"},
    };
    // One vehicle serves all cases and only its two knowledge fields change, so the label has to
    // be worked out again at each call.
    for (const Case& c : cases) {
        panther->spottedLevel = c.level;
        panther->apparentLabelKind = c.apparentKind;
        EXPECT_EQ(labelOf(*panther, c.longName), c.label) << "level " << c.level << " kind " << c.apparentKind;
    }
    // The viewer's own vehicle is always known by its type's name.
    auto* sherman = battle.make<Vehicle>(kSherman, kUsa, 100.0f, 100.0f);
    // Kind 9 made the enemy's vehicle a "Truck?" at level 2. The plain type name here shows that
    // neither field counts for the viewer's own vehicle.
    sherman->spottedLevel = 0;
    sherman->apparentLabelKind = 9;
    EXPECT_EQ(labelOf(*sherman, false), "M4A1");
}

TEST(VehicleQueries, TypePredicatesCategoriesAndTops) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t row;
        bool armoured, pillbox, boat, turret;
        int32_t category, openTop;
    };
    // The category is not just armour: the pillbox is armoured yet gets 8 and not the 4 of the
    // other armoured rows, while both unarmoured rows, the boat included, get 9. The open-top
    // level is independent of armour, as level 2 occurs with and without it.
    const Case cases[] = {
        {kSherman, true, false, false, true, 4, 0},
        {kOpenTopped, true, false, false, true, 4, 2},
        {kHalfOpenFixed, true, false, false, false, 4, 1},
        {kScoutCar, false, false, false, false, 9, 2},
        {kPillbox, true, true, false, false, 8, 1},
        {kBoat, false, false, true, false, 9, 2},
    };
    for (const Case& c : cases) {
        auto* v = battle.make<Vehicle>(c.row, kUsa, 100.0f, 100.0f);
        // The argument 0 here and in openTopLevel asks for the real type; 1 asks for the type the
        // enemy believes in, which the next test covers.
        EXPECT_EQ(v->isArmored(0), c.armoured) << c.row;
        EXPECT_EQ(v->isPillbox(), c.pillbox) << c.row;
        EXPECT_EQ(v->isBoat(), c.boat) << c.row;
        EXPECT_EQ(v->hasRotatingTurret(), c.turret) << c.row;
        EXPECT_EQ(v->categoryCode(), c.category) << c.row;
        EXPECT_EQ(v->openTopLevel(0), c.openTop) << c.row;
    }
}

TEST(VehicleQueries, ArmourAndTopAsTheEnemySeesTheType) {
    FixtureTables tables;
    AlliedView battle;
    auto* tank = battle.make<Vehicle>(kPanther, kGermany, 100.0f, 100.0f);
    tank->spottedLevel = 2;
    // At level 2 the generic row answers for the vehicle, so a real tank counts as unarmoured when
    // asked with 1 and as armoured when asked with 0.
    tank->genericType = kGenericSoftSkinRow;  // taken for a truck
    EXPECT_TRUE(tank->isArmored(0));
    EXPECT_FALSE(tank->isArmored(1));
    tank->genericType = kGenericTankRow;
    EXPECT_TRUE(tank->isArmored(1));
    // From level 3 the partly identified row answers in place of the generic one. The real row has
    // a closed top (0), so the 2 can't come from there.
    tank->spottedLevel = 3;
    tank->partlyIdentifiedType = kOpenTopped;
    EXPECT_EQ(tank->openTopLevel(1), 2);
    EXPECT_EQ(tank->openTopLevel(0), 0);
}

TEST(VehicleQueries, IconByNationalityOrInsignia) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kPanther, kGermany, 100.0f, 100.0f);
    // Nationality 0-5 by their first countries, then a country outside the table.
    const int32_t countries[] = {6, 0, 3, 12, 14, 17};
    // Paired by index with the countries above. Two of them share icon 15, and country 17, which
    // lies outside the table, still gets an icon, 22.
    const int32_t icons[] = {2, 10, 15, 25, 15, 22};
    for (size_t i = 0; i < std::size(countries); ++i) {
        // Only the country changes on the same vehicle, so the icon must follow the current value
        // and not the one given at construction.
        tank->country = countries[i];
        EXPECT_EQ(tank->iconIndex(0), icons[i]) << "country " << countries[i];
    }
    tank->country = kGermany;
    // Icon 2 is what style 0 gives for this country. The test pins only that style 4 differs, not
    // which insignia it is.
    EXPECT_NE(tank->iconIndex(4), 2);  // from style 4 the country's insignia
}

// --- Passengers ---------------------------------------------------------------------------------------

struct CarryCase {
    const char* what;
    int32_t vehicle;
    // Infantry rows put aboard in this order before the rider asks for a place.
    std::vector<int32_t> aboard;
    int32_t rider;
    // Passed as the last argument of canCarry; it lifts the bar on a crew that otherwise may not
    // board, as the last two cases show.
    bool anyClass;
    bool answer;
};

TEST(VehicleCarry, ByTransportClassCapacityAndWhoIsAboard) {
    FixtureTables tables;
    // Two places are not simply two units. In the half-track a squad of 12 goes with a team of 2
    // but not with one of 4, whichever is aboard first, and two teams of 2 fill it. In the class
    // 10 vehicle the 3-man and 5-man weapon teams exclude each other, though either place would be
    // free by count. The field-gun crew's class 9 is below that 10, so its refusal comes from the
    // set-up rule alone.
    const CarryCase cases[] = {
        {"a vehicle without transport class", kHeavy, {}, kBazooka, false, false},
        {"a team in a one-place car", kScoutCar, {}, kBazooka, false, true},
        {"a squad needs room for two", kScoutCar, {}, kRifleSquad, false, false},
        {"a class above the vehicle's", kScoutCar, {}, kHmgTeam, false, false},
        {"a one-place car already taken", kScoutCar, {kSniperTeam}, kBazooka, false, false},
        {"a squad in an empty half-track", kHalfTrack, {}, kRifleSquad, false, true},
        {"a squad beside a small team", kHalfTrack, {kSniperTeam}, kRifleSquad, false, true},
        {"a squad beside a larger team", kHalfTrack, {kPlatoonHq}, kRifleSquad, false, false},
        {"a second small team", kHalfTrack, {kSniperTeam}, kBazooka, false, true},
        {"a third small team", kHalfTrack, {kSniperTeam, kStretcher}, kBazooka, false, false},
        {"a team of four beside a squad", kHalfTrack, {kRifleSquad}, kPlatoonHq, false, false},
        {"a small team beside a squad", kHalfTrack, {kRifleSquad}, kBazooka, false, true},
        {"two large loads", kNoEngine, {kHmgTeam}, kAtGunCrew, false, false},
        {"a large load beside a team", kNoEngine, {kBazooka}, kHmgTeam, false, true},
        {"a crew that boards only when set up", kNoEngine, {}, kFieldGunCrew, false, false},
        {"the same crew at set-up", kNoEngine, {}, kFieldGunCrew, true, true},
    };
    for (const CarryCase& c : cases) {
        // Each case gets its own battle, because units heading for a vehicle count against its
        // places and must not carry over from an earlier case.
        FakeUnitBattle battle;
        auto* v = battle.make<Vehicle>(c.vehicle, kUsa, 100.0f, 100.0f);
        for (int32_t row : c.aboard) {
            v->addPassenger(*battle.make<InfantryUnit>(row, kUsa, 100.0f, 100.0f));
        }
        // The rider stands where the vehicle stands, and the second argument of canCarry is false,
        // so neither distance nor movement can decide the answer.
        auto* rider = battle.make<InfantryUnit>(c.rider, kUsa, 100.0f, 100.0f);
        EXPECT_EQ(v->canCarry(*rider, false, c.anyClass), c.answer) << c.what;
    }
}

TEST(VehicleCarry, RidersLeavingAndUnitsOnTheirWayCount) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* v = battle.make<Vehicle>(kHalfTrack, kUsa, 100.0f, 100.0f);
    auto* first = battle.make<InfantryUnit>(kSniperTeam, kUsa, 100.0f, 100.0f);
    auto* second = battle.make<InfantryUnit>(kStretcher, kUsa, 100.0f, 100.0f);
    auto* third = battle.make<InfantryUnit>(kBazooka, kUsa, 100.0f, 100.0f);
    v->addPassenger(*first);
    v->addPassenger(*second);
    v->addPassenger(*third);  // no place left: nothing changes
    EXPECT_EQ(v->passengers[0], first);
    EXPECT_EQ(v->passengers[1], second);
    EXPECT_FALSE(v->canCarry(*third, false, false));

    // A rider with a move order of its own is about to leave; one that only turns is not.
    second->waypointCount = 1;
    // The kind of the first waypoint decides: with the same count of one, kMoveRotateTo keeps the
    // place taken and kMoveFast gives it up.
    second->waypoints[0].moveKind = kMoveRotateTo;
    EXPECT_FALSE(v->canCarry(*third, false, false));
    second->waypoints[0].moveKind = kMoveFast;
    EXPECT_TRUE(v->canCarry(*third, false, false));
    // At hand the places are counted as they are.
    EXPECT_FALSE(v->canCarry(*third, true, false));

    // A team on its way to board takes the place first.
    auto* coming = battle.make<InfantryUnit>(kHmgTeam, kUsa, 50.0f, 50.0f);
    // The pointer alone claims the place that the second rider is about to leave; the team is
    // still some 70 m away.
    coming->boardingTarget = v;
    EXPECT_FALSE(v->canCarry(*third, false, false));
    // An inactive unit loses its claim even though its boardingTarget still points at the vehicle.
    coming->active = 0;
    EXPECT_TRUE(v->canCarry(*third, false, false));

    v->removePassenger(*second);
    EXPECT_EQ(v->passengers[1], nullptr);
}

TEST(VehicleCarry, RefusedByTheVehicleOrTheRidersState) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* v = battle.make<Vehicle>(kHalfTrack, kUsa, 100.0f, 100.0f);
    // Offsets of 3 and 4 m give exactly 5 m, which is still close enough to board at once.
    auto* team = battle.make<InfantryUnit>(kBazooka, kUsa, 103.0f, 104.0f);  // 5 m off
    EXPECT_TRUE(v->canCarry(*team, true, false));
    // Offsets of 4 and 4 m give about 5.66 m. The distance matters only when the second argument
    // is true, as the next two checks show.
    team->x = 104.0f;
    EXPECT_FALSE(v->canCarry(*team, true, false));  // too far to board at once
    EXPECT_TRUE(v->canCarry(*team, false, false));
    // The team is now 4 m away, so the refusal that follows comes from the vehicle's waypoint and
    // not from the distance.
    team->x = 100.0f;
    v->waypointCount = 1;  // under way
    EXPECT_FALSE(v->canCarry(*team, true, false));
    // A delay above zero means the waypoint is not being followed yet, so the vehicle still counts
    // as standing.
    v->commandDelay = 2.0f;  // its orders have not started yet
    EXPECT_TRUE(v->canCarry(*team, true, false));
    v->waypointCount = 0;

    // Each state is set alone and cleared before the next one, so every refusal below has a single
    // cause.
    team->surrendered = 1;
    EXPECT_FALSE(v->canCarry(*team, false, false));
    team->surrendered = 0;
    auto* other = battle.make<Vehicle>(kScoutCar, kUsa, 100.0f, 100.0f);
    EXPECT_FALSE(v->canCarry(*other, false, false));  // not infantry
    v->bogged = 1;
    EXPECT_FALSE(v->canCarry(*team, false, false));
    v->bogged = 0;
    v->active = 0;
    EXPECT_FALSE(v->canCarry(*team, false, false));
}

TEST(VehicleCarry, DiggingInPutsThePassengersOff) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* v = battle.make<Vehicle>(kSherman, kUsa, 100.0f, 100.0f);
    auto* a = battle.make<InfantryUnit>(kBazooka, kUsa, 100.0f, 100.0f);
    auto* b = battle.make<InfantryUnit>(kSniperTeam, kUsa, 100.0f, 100.0f);
    // The slots are filled directly, without addPassenger, so the riders' transport pointers must
    // be set by hand. Digging in has to clear both ends of the link, or a rider would still point
    // at a vehicle that no longer holds it.
    v->passengers = {a, b};
    a->transport = v;
    b->transport = v;
    v->toggleDugIn();
    EXPECT_EQ(v->dugIn, 1);
    EXPECT_EQ(v->passengers[0], nullptr);
    EXPECT_EQ(v->passengers[1], nullptr);
    EXPECT_EQ(a->transport, nullptr);
    EXPECT_EQ(b->transport, nullptr);
    EXPECT_FALSE(v->canMove());
    // Unlike a bogged vehicle, a dug-in one refuses the order itself and not only the movement.
    EXPECT_FALSE(v->canBeOrderedToMove());
    v->toggleDugIn();
    EXPECT_EQ(v->dugIn, 0);

    // Only an armoured vehicle with a gun digs in.
    auto* car = battle.make<Vehicle>(kScoutCar, kUsa, 100.0f, 100.0f);
    // The scout car is unarmoured, so the call leaves it as it was.
    car->toggleDugIn();
    EXPECT_EQ(car->dugIn, 0);
}

TEST(VehicleCarry, ABoggedVehicleMayStillBeOrderedToMove) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* v = battle.make<Vehicle>(kSherman, kUsa, 100.0f, 100.0f);
    v->bogged = 1;
    EXPECT_FALSE(v->canMove());
    EXPECT_TRUE(v->canBeOrderedToMove());
    // Asking must leave the vehicle as it was: a query that cleared the flag to get its answer
    // would free the vehicle.
    EXPECT_EQ(v->bogged, 1);
    // Immobilized ends what bogged leaves open: the vehicle is still bogged here, and now it
    // refuses the order too.
    v->immobilized = 1;
    EXPECT_FALSE(v->canBeOrderedToMove());
}

// --- Hatches ------------------------------------------------------------------------------------------

/// The fake battle while the minute is being computed.
struct ComputingBattle : FakeUnitBattle {
    // toggleButtonedUp takes its other path on this answer: the sound becomes an event of the
    // battle and is not started at once.
    bool computingActionPhase() const override { return true; }
};

// Counts only sound events of category 7, so other sounds in the battle do not disturb the hatch
// tests.
int32_t hatchEvents(const FakeUnitBattle& battle) {
    int32_t n = 0;
    for (const BattleEvent* e : battle.eventsOfKind(kEventSound)) {
        n += e->sound().category == 7 ? 1 : 0;
    }
    return n;
}

TEST(VehicleHatches, SoundsWhileComputingAndAtOnceOutsideIt) {
    FixtureTables tables;
    {
        // The inner block ends this battle before the plain one is made, so the two never exist
        // side by side.
        ComputingBattle battle;
        auto* tank = battle.make<Vehicle>(kSherman, kUsa, 100.0f, 100.0f);
        tank->toggleButtonedUp();
        EXPECT_EQ(tank->buttonedUp, 1);
        // The flag is static, shared by all units and not kept per vehicle.
        EXPECT_EQ(Unit::snapshotFlag, 1);
        EXPECT_EQ(hatchEvents(battle), 1);
    }
    FakeUnitBattle battle;
    ASSERT_TRUE(battle.map.load(nullptr));  // the map's sound lists
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 100.0f, 100.0f);
    tank->toggleButtonedUp();  // closing
    tank->toggleButtonedUp();  // opening
    EXPECT_EQ(tank->buttonedUp, 0);
    EXPECT_EQ(hatchEvents(battle), 0);
    // One sound for each of the two calls. The assertion stops the test here if one is absent,
    // before the list is read by index.
    ASSERT_EQ(battle.map.oneShotSounds->count(), 2);
    // The list keeps the order of the calls: 702 belongs to closing and 701 to opening.
    EXPECT_EQ(static_cast<SoundEffect*>(battle.map.oneShotSounds->at(0))->soundNumber(), 702);
    EXPECT_EQ(static_cast<SoundEffect*>(battle.map.oneShotSounds->at(1))->soundNumber(), 701);
}

TEST(VehicleHatches, HeardOnlyWhereThereAreHatchesToHear) {
    FixtureTables tables;
    struct Case {
        int32_t row;
        bool heard;
    };
    const Case cases[] = {
        {kSherman, true},          // closed top
        {kHalfOpenTurret, true},   // half open, a turret and a hatch kind 2
        {kHalfOpenFixed, false},   // half open without a turret
        {kOpenTopped, false},      // open
    };
    // buttonedUp becomes 1 in every case, so silence means only that nothing is heard, not that
    // the toggle was refused.
    for (const Case& c : cases) {
        ComputingBattle battle;
        auto* v = battle.make<Vehicle>(c.row, kUsa, 100.0f, 100.0f);
        v->toggleButtonedUp();
        EXPECT_EQ(v->buttonedUp, 1) << c.row;
        EXPECT_EQ(hatchEvents(battle), c.heard ? 1 : 0) << c.row;
    }
}

TEST(VehicleHatches, ShutForGoodWithALostCrewmanAndNoneWithoutCrewFigures) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 100.0f, 100.0f);
    // A filler that is neither 0 nor 1, so the checks below show that the call really writes its
    // output.
    uint8_t shut = 9;
    EXPECT_EQ(tank->crewLayoutFlag(&shut), 2);  // the layout's two crew figures
    EXPECT_EQ(shut, 0);
    tank->toggleButtonedUp();
    // The order matters: the crewman is lost after the hatch was shut. The layout then reports no
    // crew figures and sets the output to 1, and the next toggle can't open the tank.
    tank->casualties = 1;
    EXPECT_EQ(tank->crewLayoutFlag(&shut), 0);
    EXPECT_EQ(shut, 1);
    tank->toggleButtonedUp();
    EXPECT_EQ(tank->buttonedUp, 1);
    // Open, a lost crewman changes nothing.
    auto* other = battle.make<Vehicle>(kSherman, kUsa, 100.0f, 100.0f);
    // Here the loss comes first, while the tank is open, and closing still works.
    other->casualties = 1;
    other->toggleButtonedUp();
    EXPECT_EQ(other->buttonedUp, 1);
    // A layout without crew figures has no hatches to work.
    auto* car = battle.make<Vehicle>(kScoutCar, kUsa, 100.0f, 100.0f);
    car->toggleButtonedUp();
    EXPECT_EQ(car->buttonedUp, 0);
}

}  // namespace
