// What an infantry unit is as others ask it: type queries, leaders' experience, command links, labels by
// knowledge level, map icons and the status lines over it.
#include <gtest/gtest.h>

#include <string>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "map/MapFixtures.h"
#include "map/RecordingSceneDrawing.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Fixture rows.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kPlatoonHq = 1;
constexpr int32_t kCompanyHq = 2;
constexpr int32_t kAtGun = 5;  // a 37 mm gun
constexpr int32_t kWeapon92Team = 6;
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kMortarTeam = 17;
constexpr int32_t kBazooka = 20;
constexpr int32_t kObserver = 28;
constexpr int32_t kCrew = 41;
constexpr int32_t kGrenadiers = 120;
constexpr int32_t kSniper = 132;
constexpr int32_t kPioneers = 70;  // a squad whose short name has 14 letters
constexpr int32_t kInfantryGun = 71;  // 75 mm
constexpr int32_t kFlamethrower = 74;
constexpr int32_t kHowitzer = 77;  // transport class 9
constexpr int32_t kSherman = 10;
// The three carrier rows differ in armour and in whether the passengers count as protected.
// isRiding(1) needs both, so the tests expect true for row 195 and false for rows 190 and 160.
constexpr int32_t kOpenHalfTrack = 190;
constexpr int32_t kProtectedHalfTrack = 195;
constexpr int32_t kUnarmouredCarrier = 160;  // its passengers count as protected, but it has no armour
// Country numbers, not side numbers. battle.viewer takes a side instead: 0 is the Axis and 1 the
// Allies, so a kUs unit is an enemy to viewer 0 and a friend to viewer 1.
constexpr int32_t kUs = 0;
constexpr int32_t kGerman = 6;

/// Leader ratings with Command, Combat, Morale and Stealth.
uint8_t ratings(int32_t command, int32_t combat, int32_t morale, int32_t stealth) {
    // Two bits for each rating, Command lowest. ratings(1, 3, 2, 0) gives 1 + 12 + 32 + 0 = 45.
    // Each argument must lie in 0 to 3, since a 4 would spill into the next rating without any
    // error.
    return static_cast<uint8_t>(command | combat << 2 | morale << 4 | stealth << 6);
}

// The unit writes its label into a buffer that the caller owns. The text is copied into a
// std::string before that buffer goes out of scope, and EXPECT_EQ then compares contents, not
// pointers.
std::string labelOf(InfantryUnit& unit, bool longForm) {
    PString63 text;
    unit.contactLabel(text, longForm ? 1 : 0);
    return std::string(text.view());
}

TEST(InfantryLabels, TypeQueriesByMainWeapon) {
    // Declared ahead of the battle, so it is constructed before any unit is made and destroyed
    // after the battle is gone. Keep this order in each test.
    FixtureTables tables;
    FakeUnitBattle battle;
    const struct {
        int32_t type;
        bool equipment, lacksGun, antitank, spotter;
        int32_t categoryCode;
    } cases[] = {
        {kRifleSquad, false, true, false, false, 0},
        {kPlatoonHq, false, true, false, false, 1},
        {kAtGun, true, false, true, false, 2},
        {kMortarTeam, true, true, false, false, 2},  // a mortar is equipment but no gun
        {kBazooka, false, true, true, false, 10},
        {kObserver, false, true, false, true, 3},
        {kMachineGunTeam, false, true, false, false, 10},
        {kFlamethrower, false, true, false, false, 10},
    };
    // A mortar and a gun share category code 2 and both are equipment, so lacksGun is what tells
    // them apart. The bazooka likewise shares code 10 with the machine gun and the flamethrower,
    // and hasAntitankWeapon separates it.
    for (const auto& c : cases) {
        auto* unit = battle.make<InfantryUnit>(c.type, kUs, 0.0f, 0.0f);
        EXPECT_EQ(unit->isEquipment(), c.equipment) << c.type;
        EXPECT_EQ(unit->lacksGun(), c.lacksGun) << c.type;
        EXPECT_EQ(unit->hasAntitankWeapon(), c.antitank) << c.type;
        EXPECT_EQ(unit->isArtillerySpotter(), c.spotter) << c.type;
        EXPECT_EQ(unit->categoryCode(), c.categoryCode) << c.type;
    }
}

TEST(InfantryLabels, UnarmedAssaultAndAreaFire) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    // Assigning {} sets every ammunition slot to zero, not just that of the main weapon. isUnarmed
    // turns true, while hasUsableWeapon stays true.
    squad->rounds = {};
    EXPECT_TRUE(squad->isUnarmed());
    EXPECT_TRUE(squad->hasUsableWeapon()) << "an unarmed squad still counts as armed for orders";
    auto* observer = battle.make<InfantryUnit>(kObserver, kUs, 0.0f, 0.0f);
    observer->rounds = {};
    EXPECT_FALSE(observer->isUnarmed()) << "a spotter is never unarmed";

    // Close assault: machine-gun small arms always; no main weapon otherwise never; else by class.
    const struct {
        int32_t type;
        bool plain, anyWeapon;
    } assaults[] = {
        {kMachineGunTeam, true, true}, {kRifleSquad, false, false}, {kAtGun, true, true},
        {kBazooka, false, true},       {kFlamethrower, false, true}, {kSniper, false, true},
    };
    // The argument widens the answer: the bazooka, flamethrower and sniper go from false to true
    // with it. The rifle squad stays false either way, and the machine-gun team and the gun are
    // true either way.
    for (const auto& c : assaults) {
        auto* unit = battle.make<InfantryUnit>(c.type, kUs, 0.0f, 0.0f);
        EXPECT_EQ(unit->canAssault(false), c.plain) << c.type;
        EXPECT_EQ(unit->canAssault(true), c.anyWeapon) << c.type;
    }

    // The aim point is the centre of the permitted circle. Offsets of 60 and 80 give sqrt(3600 +
    // 6400) = 100 m, which is still allowed; 80.1 instead of 80 gives about 100.08 m and is
    // refused. The observer still has no rounds from above, so empty ammunition does not block the
    // answer.
    observer->spotterAimX = 500.0f;
    observer->spotterAimY = 500.0f;
    EXPECT_TRUE(observer->canAreaFireAt(560.0f, 580.0f));   // exactly 100 m
    EXPECT_FALSE(observer->canAreaFireAt(560.0f, 580.1f));
}

TEST(InfantryLabels, MortarsCannotFireFromBuildingsAndAreSeenOnlyWhenIdentified) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // Both units stand at (50, 50), inside the painted square, and get the same arguments, so the
    // type of unit alone explains the different answers.
    battle.paint(40.0f, 40.0f, 60.0f, 60.0f, terrain::kLightBuilding);
    auto* mortar = battle.make<InfantryUnit>(kMortarTeam, kUs, 50.0f, 50.0f);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 50.0f, 50.0f);
    EXPECT_FALSE(mortar->canFireFromPosition(0.0f, 0.0f));
    EXPECT_TRUE(squad->canFireFromPosition(0.0f, 0.0f));
    // Writing x directly moves the mortar out of the building, with y left at 50. The answer
    // changes at once, so it must come from the present position and not from a value kept since
    // the unit was made.
    mortar->x = 100.0f;
    EXPECT_TRUE(mortar->canFireFromPosition(0.0f, 0.0f));

    // Level 2 is enough for the squad to count as seen, but the mortar needs level 3.
    // LabelsByKnowledgeLevel agrees: at level 2 a mortar is still labelled as plain infantry.
    mortar->spottedLevel = 2;
    squad->spottedLevel = 2;
    EXPECT_FALSE(mortar->isSeenByEnemy());
    EXPECT_TRUE(squad->isSeenByEnemy());
    mortar->spottedLevel = 3;
    EXPECT_TRUE(mortar->isSeenByEnemy());
}

TEST(InfantryLabels, SplitNeedsTwoThirdsOfTheMenAndASteadySquad) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);  // 12 men
    squad->active = 1;
    // Four lost leaves 8 of 12 men, exactly two thirds, which still suffices. Five lost leaves 7
    // and the split is refused.
    squad->casualties = 4;
    EXPECT_TRUE(squad->canSplit());
    squad->casualties = 5;
    EXPECT_FALSE(squad->canSplit());
    // Each condition is put back before the next is tried, so that a refusal has a single cause:
    // first losses, then stress, then an existing partner.
    squad->casualties = 0;
    squad->suppression = 200.0f;  // Panic
    EXPECT_FALSE(squad->canSplit());
    squad->suppression = 0.0f;
    squad->splitPartner = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    EXPECT_FALSE(squad->canSplit()) << "a half does not split again";
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kUs, 0.0f, 0.0f);
    // Made active like the squad above, so that the refusal comes from the kind of unit and not
    // from its being out of play.
    team->active = 1;
    EXPECT_FALSE(team->canSplit());
}

TEST(InfantryLabels, RidingAndEmbarking) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    EXPECT_FALSE(squad->isRiding(0));
    auto* tank = battle.make<Vehicle>(kSherman, kUs, 0.0f, 0.0f);
    // The test sets the rider's own pointer and does not seat it in the tank's passenger list, so
    // isRiding has to answer from the rider's side alone.
    squad->transport = tank;
    EXPECT_TRUE(squad->isRiding(0));
    // Riding on a tank's deck is no protection.
    EXPECT_EQ(squad->isRiding(1), tank->isArmored(0) && vehicleType(kSherman)->passengersProtected != 0);
    // Inside armour only where the armour closes over the passengers.
    for (const auto& [row, inside] :
         {std::pair{kSherman, false}, std::pair{kProtectedHalfTrack, true}, std::pair{kOpenHalfTrack, false},
          std::pair{kUnarmouredCarrier, false}}) {
        // The American squad sits in German vehicles here: riding and protection depend on the
        // vehicle type and not on whose vehicle it is.
        squad->transport = battle.make<Vehicle>(row, kGerman, 0.0f, 0.0f);
        EXPECT_EQ(squad->isRiding(1), inside) << row;
    }
    // Back on the tank, which shows that a unit already riding is not refused on that account. The
    // howitzer below is refused for its transport class 9, above the limit of 8.
    squad->transport = tank;
    EXPECT_FALSE(squad->cannotEmbarkInBattle());
    EXPECT_TRUE(battle.make<InfantryUnit>(kHowitzer, kUs, 0.0f, 0.0f)->cannotEmbarkInBattle());
}

/// A transport whose type's armour the test decides.
class ArmouredAsSet : public Vehicle {
public:
    // Ignores the argument and the type row, so that armour can be combined freely with the row's
    // passenger protection. Row 160 has no armour of its own, and this override lets the same row
    // be tested both with and without it.
    bool isArmored(int32_t) override { return armoured; }
    bool armoured = true;
};

TEST(InfantryLabels, ProtectedRidingNeedsAnArmouredTransportThatShieldsItsRiders) {
    constexpr int32_t kProtectedCarrier = 160;  // its riders are protected; no armour of its own
    const struct {
        const char* what;
        int32_t transportType;  ///< -1: on foot
        bool armoured;          ///< the transport as the test sets it
        bool riding;
        bool protectedRiding;
    } cases[] = {
        {"on foot", -1, false, false, false},
        {"on a tank's deck", kSherman, true, true, false},
        {"in a soft carrier that shields its riders", kProtectedCarrier, false, true, false},
        {"in an armoured carrier that shields its riders", kProtectedCarrier, true, true, true},
    };
    for (const auto& c : cases) {
        FixtureTables tables;
        FakeUnitBattle battle;
        auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
        if (c.transportType >= 0) {
            // The class starts out armoured, so the case's value has to be written before isRiding
            // is asked, or the soft carrier would be tested as an armoured one.
            auto* carrier = battle.make<ArmouredAsSet>(c.transportType, kUs, 0.0f, 0.0f);
            carrier->armoured = c.armoured;
            squad->transport = carrier;
        }
        EXPECT_EQ(squad->isRiding(0), c.riding) << c.what;
        // The tank has armour but does not shield riders on its deck; the soft carrier shields its
        // riders but has no armour. Each fails on one condition, and the last case, which meets
        // both, is the one that gives true.
        EXPECT_EQ(squad->isRiding(1), c.protectedRiding) << c.what;
    }
}

TEST(InfantryLabels, OnlyTransportClassesUpToEightEmbarkInBattle) {
    const struct {
        int32_t type;
        bool refused;
    } cases[] = {{150, false}, {156, false}, {157, true}, {158, true}};  // gun teams of classes 2, 8, 9, 10
    FixtureTables tables;
    FakeUnitBattle battle;
    // Rows 156 and 157 stand on either side of the limit: class 8 may embark and class 9 may not.
    for (const auto& c : cases) {
        EXPECT_EQ(battle.make<InfantryUnit>(c.type, kUs, 0.0f, 0.0f)->cannotEmbarkInBattle(), c.refused) << c.type;
    }
    auto* unknown = battle.make<InfantryUnit>(kRifleSquad, kUs, 0.0f, 0.0f);
    // An index of -1 must be caught before the type table is read, as it would otherwise address a
    // row ahead of the first.
    unknown->typeIndex = -1;  // a row that names none is no refusal
    EXPECT_FALSE(unknown->cannotEmbarkInBattle());
}

TEST(InfantryLabels, ExperienceByPurposeWithLeaders) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* hq = battle.make<InfantryUnit>(kPlatoonHq, kUs, 0.0f, 0.0f);
    hq->active = 1;
    hq->experience = 5;
    // The ratings differ from one another so that mixed-up purposes show. Purpose 2 finds a
    // Stealth of 0 and gives 6, while purposes 0 and 1 run into the cap of 8.
    hq->leaderRatings = ratings(1, 3, 2, 0);
    EXPECT_EQ(hq->experienceFor(0), 8) << "5 + 2 x 2 + 1 is capped at 8";
    EXPECT_EQ(hq->experienceFor(1), 8);
    EXPECT_EQ(hq->experienceFor(2), 6);
    EXPECT_EQ(hq->experienceFor(3), 7);
    EXPECT_EQ(hq->experienceFor(9), 8) << "an unknown purpose counts as Morale";
    // New ratings for the leader's part as commander. The squad's own level of 2 rises to 4 for
    // purposes 0 and 3 and to 5 for purpose 2, all well below the cap, so the amounts lent can be
    // told apart.
    hq->experience = 2;
    hq->leaderRatings = ratings(1, 2, 1, 2);

    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 30.0f, 0.0f);
    squad->experience = 2;
    EXPECT_EQ(squad->experienceFor(3), 2) << "without a commander the own level";
    squad->commander = hq;
    EXPECT_EQ(squad->experienceFor(0), 4);
    EXPECT_EQ(squad->experienceFor(2), 5);
    EXPECT_EQ(squad->experienceFor(3), 4);
    // Combat only against a target that the commander can see.
    EXPECT_EQ(squad->experienceFor(1), 2) << "no target";
    // Map tiles are 20 m wide, so tile (4, 0) covers x from 80 to 100 and y from 0 to 20. The
    // target at (90, 10) therefore sits in the pit, out of the leader's sight, while the one at
    // (0, 60) stands in the open. Both are of the same type and side.
    unittest::digPit(battle.map, 4, 0);
    auto* hidden = battle.make<InfantryUnit>(kGrenadiers, kGerman, 90.0f, 10.0f);
    auto* open = battle.make<InfantryUnit>(kGrenadiers, kGerman, 0.0f, 60.0f);
    squad->target = hidden;
    EXPECT_EQ(squad->experienceFor(1), 2);
    squad->target = open;
    EXPECT_EQ(squad->experienceFor(1), 4);
    // The commander link itself stays in place. The squad falls back to its own 2 because the
    // leader's state is checked at each query, for purpose 0 as well as for Combat.
    hq->suppression = 200.0f;
    EXPECT_EQ(squad->experienceFor(1), 2) << "a panicking leader lends nothing";
    EXPECT_EQ(squad->experienceFor(0), 2);

    // This team has no commander, so the extra level for purpose 3 comes from the team itself; for
    // purpose 0 it keeps its own 3.
    auto* sniper = battle.make<InfantryUnit>(kWeapon92Team, kUs, 0.0f, 0.0f);
    sniper->experience = 3;
    EXPECT_EQ(sniper->experienceFor(3), 4);
    EXPECT_EQ(sniper->experienceFor(0), 3);
}

TEST(InfantryLabels, CommanderByRadiusLineOfFireAndFormation) {
    FixtureTables tables;
    // A level-1 headquarters with Command 0 and experience 2 commands within 50 m; past 25 m it needs a
    // line of fire. The squad stands at the bottom of a pit that nothing sees into.
    const struct {
        float distance;
        bool inPit;
        bool commanded;
    } cases[] = {
        {20.0f, false, true}, {40.0f, false, true}, {60.0f, false, false},
        {20.0f, true, true},  {40.0f, true, false},
    };
    for (const auto& c : cases) {
        FakeUnitBattle local(12, 6);
        unittest::digPit(local.map, 2, 2);
        // x = 50 lies in the pit tile, which covers 40 to 60 m both ways; x = 150 is on level
        // ground. The farthest headquarters, at 150 + 60 = 210 m, still lies on the 240 m wide
        // map.
        const float sx = c.inPit ? 50.0f : 150.0f;
        auto* squad = local.make<InfantryUnit>(kRifleSquad, kUs, sx, 50.0f);
        auto* hq = local.make<InfantryUnit>(kPlatoonHq, kUs, sx + c.distance, 50.0f);
        hq->active = 1;
        hq->experience = 2;
        hq->leaderRatings = ratings(0, 0, 0, 0);
        squad->active = 1;
        // Needed here: a squad passes over a level-1 headquarters that is not its own, so without
        // this link no distance would give it a commander.
        squad->ownHeadquarters = hq;
        squad->findCommander();
        EXPECT_EQ(squad->commander == hq, c.commanded) << c.distance << " " << c.inPit;
        EXPECT_EQ(squad->isInCommand(), c.commanded);
    }
}

TEST(InfantryLabels, PlatoonHeadquartersCommandsItsOwnSquadsAndAnyTeam) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // Everything stands on one line, so distances are differences in x. The squad at 20 is 10 m
    // from its own headquarters and 2 m from the company's. The units at 29 are 1 m from the other
    // platoon's headquarters and 11 m from the company's.
    auto* own = battle.make<InfantryUnit>(kPlatoonHq, kUs, 10.0f, 0.0f);
    auto* other = battle.make<InfantryUnit>(kPlatoonHq, kUs, 30.0f, 0.0f);
    auto* company = battle.make<InfantryUnit>(kCompanyHq, kUs, 18.0f, 0.0f);
    own->active = 1;
    company->active = 1;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUs, 20.0f, 0.0f);
    squad->ownHeadquarters = own;
    auto* stranger = battle.make<InfantryUnit>(kRifleSquad, kUs, 29.0f, 0.0f);
    stranger->ownHeadquarters = own;
    auto* team = battle.make<InfantryUnit>(kMachineGunTeam, kUs, 29.0f, 0.0f);
    // The squad takes its own headquarters although the company's stands nearer; a squad of no platoon
    // passes over the level-1 headquarters next to it; a team takes the nearest.
    squad->findCommander();
    EXPECT_EQ(squad->commander, own);
    other->active = 1;
    stranger->ownHeadquarters = nullptr;
    stranger->findCommander();
    EXPECT_EQ(stranger->commander, company);
    team->findCommander();
    EXPECT_EQ(team->commander, other);
    // The team already has a commander from the search before. The new search must clear that link
    // and not merely decline to set one, or a surrendered unit would go on drawing on its old
    // leader.
    team->surrendered = 1;
    team->findCommander();
    EXPECT_EQ(team->commander, nullptr);
    auto* german = battle.make<InfantryUnit>(kGrenadiers, kGerman, 12.0f, 0.0f);
    german->findCommander();
    EXPECT_EQ(german->commander, nullptr) << "no headquarters of its side";
    // The company headquarters stands 8 m away and is active, yet a platoon headquarters takes no
    // commander.
    own->findCommander();
    EXPECT_EQ(own->commander, nullptr);
}

TEST(InfantryLabels, CommandLinksFromHeadquartersAndMembers) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The test hands the recorder to nobody. While it exists, the lines that units draw collect in
    // scene.lines in the order of the calls.
    maptest::RecordingSceneDrawing scene;
    auto* hq = battle.make<InfantryUnit>(kPlatoonHq, kUs, 10.0f, 10.0f);
    auto* commanded = battle.make<InfantryUnit>(kRifleSquad, kUs, 20.0f, 10.0f);
    auto* member = battle.make<InfantryUnit>(kRifleSquad, kUs, 30.0f, 10.0f);
    auto* outsider = battle.make<InfantryUnit>(kRifleSquad, kUs, 40.0f, 10.0f);
    for (auto* u : {hq, commanded, member, outsider}) {
        u->active = 1;
    }
    // One unit has just a commander, one just an own headquarters, and the outsider neither. Style
    // 13 thus stands for an actual command link and style 14 for mere membership of the platoon.
    commanded->commander = hq;
    member->ownHeadquarters = hq;
    hq->drawCommandLinks();
    // The headquarters looks up its subordinates and draws one line for each, from the subordinate
    // to itself: from x = 20 to x = 10 for the first. ASSERT stops the test here if lines are
    // lacking, before they are indexed.
    ASSERT_EQ(scene.lines.size(), 2u);
    EXPECT_EQ(scene.lines[0].style, 13);
    EXPECT_EQ(scene.lines[0].fromX, 20.0f);
    EXPECT_EQ(scene.lines[0].toX, 10.0f);
    EXPECT_EQ(scene.lines[1].style, 14);
    EXPECT_EQ(scene.lines[1].fromX, 30.0f);
    scene.lines.clear();
    // The member draws ahead of the commanded unit, so the styles come out as 14 and then 13, the
    // reverse of the headquarters' own drawing.
    member->drawCommandLinks();
    commanded->drawCommandLinks();
    outsider->drawCommandLinks();
    ASSERT_EQ(scene.lines.size(), 2u);
    EXPECT_EQ(scene.lines[0].style, 14);
    EXPECT_EQ(scene.lines[1].style, 13);
    scene.lines.clear();
    hq->active = 0;
    commanded->drawCommandLinks();
    EXPECT_TRUE(scene.lines.empty()) << "no link to an inactive commander and no own headquarters";
}

TEST(InfantryLabels, LabelsByKnowledgeLevel) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // The viewer must be the enemy side for spottedLevel to matter, as a side knows its own units
    // fully.
    battle.viewer = 0;  // the Axis watch the Allied units
    const struct {
        int32_t type;
        int32_t level;
        const char* longLabel;
        const char* shortLabel;
    } cases[] = {
        {kRifleSquad, 4, "Rifle Squad Squad", "Rifle Sqd Sqd"},
        {kPlatoonHq, 4, "Platoon HQ", "Plt HQ"},
        {kObserver, 4, "Artillery Spotter", "Arty Spotter"},
        {kRifleSquad, 3, "Infantry Squad?", "Infantry Squad?"},
        {kPlatoonHq, 3, "Infantry Squad?", "Infantry Squad?"},
        {kBazooka, 3, "Antitank Team?", "Antitank Team?"},
        {kAtGun, 3, "Light Gun?", "Light Gun?"},
        {kInfantryGun, 3, "Gun?", "Gun?"},
        {kMortarTeam, 3, "Mortar?", "Mortar?"},
        {kObserver, 3, "Artillery Spotter", "Arty Spotter"},
        {kFlamethrower, 3, "Flamethrower?", "Flamethrower?"},
        {kMachineGunTeam, 3, "Machine Gun?", "Machine Gun?"},
        {kCrew, 3, "Crew?", "Crew?"},
        {kAtGun, 2, "Gun?", "Gun?"},
        {kMortarTeam, 2, "Infantry?", "Infantry?"},
        {kRifleSquad, 2, "Infantry?", "Infantry?"},
        {kRifleSquad, 1, "Infantry sounds?", "Infantry sounds?"},
        {kAtGun, 0, "Infantry sounds?", "Infantry sounds?"},
    };
    // Each level gives away less. The 37 mm gun is a light gun at level 3, a gun at level 2 and
    // mere sounds at level 0. A headquarters reads as an ordinary squad at level 3, and a
    // spotter's exact type stays hidden even at level 4.
    for (const auto& c : cases) {
        auto* unit = battle.make<InfantryUnit>(c.type, kUs, 0.0f, 0.0f);
        unit->spottedLevel = c.level;
        EXPECT_EQ(labelOf(*unit, true), c.longLabel) << c.type << " at " << c.level;
        EXPECT_EQ(labelOf(*unit, false), c.shortLabel) << c.type << " at " << c.level;
    }
}

TEST(InfantryLabels, SquadSuffixesBySplitAndNameLength) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.viewer = 1;  // its own side knows it fully
    auto* squad = battle.make<InfantryUnit>(kGrenadiers, kUs, 0.0f, 0.0f);  // "Gren Gruppe", 11 letters
    EXPECT_EQ(labelOf(*squad, true), "Grenadier Gruppe Squad");
    EXPECT_EQ(labelOf(*squad, false), "Gren Gruppe Sqd");
    // A split partner changes the suffix from Squad or Sqd to Team in both forms; the type's name
    // stays as it was.
    squad->splitPartner = battle.make<InfantryUnit>(kGrenadiers, kUs, 0.0f, 0.0f);
    EXPECT_EQ(labelOf(*squad, true), "Grenadier Gruppe Team");
    EXPECT_EQ(labelOf(*squad, false), "Gren Gruppe Team");
    auto* pioneers = battle.make<InfantryUnit>(kPioneers, kUs, 0.0f, 0.0f);
    EXPECT_EQ(labelOf(*pioneers, false), "Pioneer Gruppe") << "14 letters take no suffix";
    pioneers->splitPartner = squad;
    EXPECT_EQ(labelOf(*pioneers, false), "Pioneer Gruppe");
    // The pioneers still have a split partner, so the flag suppresses the Team suffix as well as
    // the squad one.
    battle.noSquadSuffix = true;
    EXPECT_EQ(labelOf(*pioneers, true), "Pioneer Squad");
    // Its own spotter is named by its type.
    battle.noSquadSuffix = false;
    auto* observer = battle.make<InfantryUnit>(kObserver, kUs, 0.0f, 0.0f);
    EXPECT_EQ(labelOf(*observer, true), "Forward Observer (105mm)");
    // Switching to viewer 0 makes the observer an enemy, who would otherwise get the general
    // spotter label. The editor flag overrides that.
    battle.editor = true;
    battle.viewer = 0;
    EXPECT_EQ(labelOf(*observer, false), "FO 105mm") << "the editor names an enemy spotter by its type";
}

TEST(InfantryLabels, IconsByNationalityAndInsignia) {
    FixtureTables tables;
    FakeUnitBattle battle;
    const struct {
        int32_t country;
        int32_t icon;
    } cases[] = {{kUs, 8}, {kGerman, 1}, {3, 13}, {12, 21}, {14, 26}, {17, 18}};
    // The same type is used for each country, so the country alone decides the icon. Set 3 is
    // checked against fixed numbers, set 4 against the insignia function that other code can call
    // directly.
    for (const auto& c : cases) {
        auto* unit = battle.make<InfantryUnit>(kRifleSquad, c.country, 0.0f, 0.0f);
        EXPECT_EQ(unit->iconIndex(3), c.icon) << c.country << " nationality " << unit->nationality();
        EXPECT_EQ(unit->iconIndex(4), insigniaPictureOf(c.country, false, false));
    }
    auto* hq = battle.make<InfantryUnit>(kPlatoonHq, kUs, 0.0f, 0.0f);
    // The first flag is true for a headquarters and false for the squads above, so the type of
    // unit also enters into the choice of insignia.
    EXPECT_EQ(hq->iconIndex(4), insigniaPictureOf(kUs, true, false));
}

TEST(InfantryLabels, StatusLinesOfOwnUnitsAndOfTheFallen) {
    FixtureTables tables;
    FakeUnitBattle battle;
    maptest::RecordingSceneDrawing scene;
    battle.viewer = 1;
    struct Case {
        int32_t type;
        int32_t country;
        bool active;
        float suppression;
        float shotTime;
        int32_t rounds;
        uint8_t eliminated;
        const char* first;
        int32_t firstColour;
        const char* second;
        int32_t secondColour;
    };
    // Stress of 30 shows nothing; 60, 110, 200, 330 and 500 show the five states from Shaken to
    // Routed. The gun with 40 rounds is low at 10, a quarter, but not at 11. At zero the gun is
    // out of ammunition, whereas the rifle squad is merely low.
    const Case cases[] = {
        {kAtGun, kUs, true, 110.0f, 0.0f, 0, 0, "Pinned", 1, "Out of Ammo", 0},
        {kAtGun, kUs, true, 0.0f, 0.0f, 10, 0, "", 0, "Low Ammo", 2},  // 10 of 40
        {kAtGun, kUs, true, 0.0f, 0.0f, 11, 0, "", 0, "", 0},
        {kRifleSquad, kUs, true, 60.0f, 0.0f, 0, 0, "Shaken", 2, "Low Ammo", 1},
        {kRifleSquad, kUs, true, 500.0f, 99.0f, 5, 0, "Routed", 0, "Jam", 1},
        {kRifleSquad, kUs, true, 200.0f, 0.0f, 5, 0, "Panic", 0, "", 0},
        {kRifleSquad, kUs, true, 330.0f, 0.0f, 5, 0, "Broken", 0, "", 0},
        {kRifleSquad, kUs, true, 30.0f, 0.0f, 5, 0, "", 0, "", 0},
        {kRifleSquad, kGerman, true, 500.0f, 0.0f, 0, 0, "", 0, "", 0},  // the other side's: nothing
        {kRifleSquad, kUs, false, 0.0f, 0.0f, 0, 0, "Eliminated", 0, "", 0},
        {kInfantryGun, kUs, false, 0.0f, 0.0f, 0, 0, "Abandoned", 0, "", 0},
        {kInfantryGun, kUs, false, 0.0f, 0.0f, 0, 1, "Eliminated", 0, "", 0},
    };
    for (const Case& c : cases) {
        // The recorder keeps adding to its list, so without this the texts of earlier cases would
        // spoil the count and texts[0] would be stale.
        scene.texts.clear();
        auto* unit = battle.make<InfantryUnit>(c.type, c.country, 70.0f, 30.0f);
        unit->active = c.active ? 1 : 0;
        unit->suppression = c.suppression;
        unit->timeToNextShot = c.shotTime;
        unit->rounds = {static_cast<uint8_t>(c.rounds), 0, 0, 0, 0};
        // Restores the raw value of the flag. For the inactive gun it decides the word: 0 gives
        // Abandoned and 1 gives Eliminated.
        unit->abandoned.restore(c.eliminated);
        if (!c.active && c.type == kInfantryGun) {
            // Its crew has come onto the field, so the gun shows no men.
            auto* crew = battle.make<InfantryUnit>(kCrew, kUs, 72.0f, 30.0f);
            // This link ties the crew to its gun. Crews from earlier cases remain in the same
            // battle, so being near the gun would not tell whose crew it is.
            crew->originUnit = unit;
        }
        unit->statusText();
        // An empty string in the table means no text in that place. If both are empty nothing at
        // all may be drawn, as for the routed German squad, whose state must not be shown to the
        // other side.
        const bool drawn = *c.first != 0 || *c.second != 0;
        ASSERT_EQ(scene.texts.size(), drawn ? 1u : 0u) << c.type << " " << c.suppression;
        if (drawn) {
            EXPECT_EQ(scene.texts[0].first, c.first);
            EXPECT_EQ(scene.texts[0].firstColour, c.firstColour) << c.first;
            EXPECT_EQ(scene.texts[0].second, c.second);
            EXPECT_EQ(scene.texts[0].secondColour, c.secondColour) << c.second;
            EXPECT_EQ(scene.texts[0].x, 70.0f);
        }
    }
}

}  // namespace
