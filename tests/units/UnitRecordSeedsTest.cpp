// The seeds of the unit-record fuzz target: records of every kind whose references name infantry, vehicles,
// a reinforcement group's unit, the record's own unit and units of the wrong kind, in the fuzz target's
// battle. They must stay records the units write today, or the fuzzer starts far from the kinds' parts;
// VELMORA_UPDATE_GOLDEN=1 writes them anew after a change to the record that is meant.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RecordBytes.h"
#include "UnitRecordFuzzBattle.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/Random.h"
#include "support/FileContents.h"
#include "support/StoredText.h"
#include "units/Aircraft.h"
#include "units/Designations.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FixtureTables;
using namespace unitrecord;

// Builds units against a small fixed battle, turns each into record bytes, holds those against
// files on disk, and reads the files back. A row's make sets up the unit, seedBytes writes it from
// a fixed random state, and the first test compares the result with the file named after the row.
// The second test starts from that file: it reads the unit, puts it at the fifth list place,
// resolves its references and compares the outcome with resolves. Both use a new Battle with the
// same list, so a number written in one names the matching unit in the other.
struct Seed {
    const char* name;
    std::function<Unit*(Battle&)> make;         ///< the unit, not owned by the battle
    bool resolves;                              ///< whether every reference names a unit of its kind
    std::function<void(Battle&, Unit&)> check;  ///< what the resolved unit links to
};

InfantryUnit* infantry(int32_t type) {
    auto* unit = new InfantryUnit;
    unit->init(type, kUs, 2, 120.0f, 120.0f, 90.0f);
    return unit;
}

Vehicle* vehicle(int32_t type) {
    auto* unit = new Vehicle;
    unit->init(type, kUs, 2, 120.0f, 120.0f, 90.0f);
    return unit;
}

Unit* at(const Battle& battle, int16_t ref) {
    return battle.unitById(ref);
}

// Built on the first call and shared by both tests. The rows keep no battle; make and check are
// handed one, since each seed gets its own. A row's name is also its file name, so renaming a row
// means renaming the file.
const std::vector<Seed>& seeds() {
    static const std::vector<Seed> all = {
        {"rifle_squad",
         [](Battle& b) {
             InfantryUnit* squad = infantry(kRifleSquad);
             squad->transport = at(b, kShermanRef);
             squad->boardingTarget = at(b, kShermanRef);
             squad->commander = at(b, kHeadquartersRef);
             squad->ownHeadquarters = at(b, kHeadquartersRef);
             squad->splitPartner = static_cast<InfantryUnit*>(at(b, kSquadRef));
             squad->target = at(b, kJeepRef);
             // The unit part's optional pieces: an own name, orders, kills.
             squad->nameIndex = -1;
             squad->ownName = new PString31("Harlan");
             squad->waypointCount = 2;
             // The last four values are the move kind, link state, elevated and hide. The two
             // waypoints differ in all four.
             squad->waypoints[0] = {130.0f, 140.0f, 0.0f, kMoveReverse, 2, 1, 0};
             squad->waypoints[1] = {150.0f, 140.0f, 0.0f, kMoveRotateTo, 3, 0, 1};
             squad->kills.infantryCasualties = 7;
             squad->kills.addVehicleKill(kSherman);
             return squad;
         },
         true,
         [](Battle& b, Unit& u) {
             auto& squad = static_cast<InfantryUnit&>(u);
             EXPECT_EQ(squad.transport, at(b, kShermanRef));
             EXPECT_EQ(squad.commander, at(b, kHeadquartersRef));
             EXPECT_EQ(squad.splitPartner, at(b, kSquadRef));
             EXPECT_EQ(squad.target, at(b, kJeepRef));
         }},
        {"platoon_hq",
         [](Battle& b) {
             InfantryUnit* hq = infantry(kPlatoonHq);
             // This commander is on no list. As the first unit of side 0's first group it is
             // numbered 10000, not by a list place plus one.
             hq->commander = &b.groupUnit;
             hq->leaderRatings = 0x96;
             return hq;
         },
         true, [](Battle& b, Unit& u) { EXPECT_EQ(static_cast<InfantryUnit&>(u).commander, &b.groupUnit); }},
        {"gun_crew",
         [](Battle& b) {
             InfantryUnit* crew = infantry(kAtGun);
             crew->originUnit = at(b, kJeepRef);
             return crew;
         },
         true,
         [](Battle& b, Unit& u) { EXPECT_EQ(static_cast<InfantryUnit&>(u).originUnit, at(b, kJeepRef)); }},
        {"sherman",
         [](Battle& b) {
             Vehicle* tank = vehicle(kSherman);
             // One passenger has a list number (1) and one a group number (10000), so both ranges
             // pass through the passenger slots.
             tank->passengers = {at(b, kSquadRef), &b.groupUnit};
             tank->turretAngle = -45.0f;
             tank->target = at(b, kJeepRef);
             return tank;
         },
         true,
         [](Battle& b, Unit& u) {
             auto& tank = static_cast<Vehicle&>(u);
             EXPECT_EQ(tank.passengers[0], at(b, kSquadRef));
             EXPECT_EQ(tank.passengers[1], &b.groupUnit);
         }},
        {"editor_sherman",
         [](Battle& b) {
             // Set before the unit is made and still set when seedBytes writes the record. The
             // flag ends with that seed's battle; the reading test does not set it.
             b.editor = true;
             Vehicle* tank = vehicle(kSherman);
             tank->passengers = {nullptr, at(b, kHeadquartersRef)};
             return tank;
         },
         true,
         [](Battle& b, Unit& u) {
             auto& tank = static_cast<Vehicle&>(u);
             EXPECT_EQ(tank.passengers[1], at(b, kHeadquartersRef));
             EXPECT_GE(tank.apparentLabelKind, 0) << "drawn anew on reading";
         }},
        {"barbed_wire",
         [](Battle& b) {
             auto* wire = new Fortification;
             wire->init(kFortWire, 0, 120.0f, 120.0f, 30.0f);
             wire->halfLength = 2.35f;
             wire->target = at(b, kJeepRef);
             return wire;
         },
         true,
         [](Battle& b, Unit& u) {
             EXPECT_FLOAT_EQ(static_cast<Fortification&>(u).halfLength, 2.35f);
             EXPECT_EQ(u.target, at(b, kJeepRef));
         }},
        {"fighter_bomber",
         [](Battle& b) {
             auto* plane = new Aircraft;
             plane->init(2, 3);
             plane->state = kAircraftBrokenOff;
             plane->passesMade = 1;
             plane->ordnance = 1;
             plane->attackKind = kAttackRockets;
             plane->damage = 420;
             plane->target = at(b, kShermanRef);
             return plane;
         },
         true,
         [](Battle& b, Unit& u) {
             auto& plane = static_cast<Aircraft&>(u);
             EXPECT_EQ(plane.state, kAircraftBrokenOff);
             EXPECT_EQ(plane.damage, 420);
             EXPECT_EQ(plane.target, at(b, kShermanRef));
         }},
        // Refused when resolved: a vehicle as commander, and a vehicle carrying itself and a vehicle.
        {"squad_under_a_vehicle",
         [](Battle& b) {
             InfantryUnit* squad = infantry(kRifleSquad);
             // Number 3 does name a unit of the battle, so it is the unit's kind, not a missing
             // unit, that makes resolving fail.
             squad->commander = at(b, kShermanRef);
             return squad;
         },
         false, nullptr},
        {"jeep_carrying_itself",
         [](Battle& b) {
             Vehicle* jeep = vehicle(kJeep);
             // Must come before the record is written: a unit in no list is written as 0, nobody.
             // At the fifth place the jeep has number 5, and the reading test puts the unit it
             // read at that same place.
             b.place(jeep);
             jeep->passengers = {jeep, at(b, kShermanRef)};
             return jeep;
         },
         false, nullptr},
    };
    return all;
}

std::filesystem::path seedFolder() {
    return std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "unit_record";
}

std::vector<uint8_t> seedBytes(const Seed& seed) {
    // Both resets come before the battle, whose constructor sets up five units of its own. A
    // seed's bytes then do not depend on the seeds made before it.
    seedRandom(1944);  // the units' random parts (names, identity, looks) the same in every run
    resetDesignationCounters();
    Battle battle;
    unittest::ReadUnit unit(seed.make(battle));
    std::vector<uint8_t> bytes = unittest::unitRecordOf(*unit);
    // The jeep seed put itself on the list. It has to come off here, because unit was declared
    // after battle and is therefore destroyed first.
    battle.place(nullptr);
    return bytes;
}

TEST(UnitRecordSeeds, TheStoredSeedsAreTheRecordsTheKindsWriteNow) {
    FixtureTables tables;
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        support::expectStoredFile(seedFolder() / seed.name, seedBytes(seed));
    }
}

TEST(UnitRecordSeeds, EachSeedReachesItsKindsPartAndTheReferenceCheck) {
    FixtureTables tables;
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        Battle battle;
        const std::vector<uint8_t> bytes = support::fileBytes(seedFolder() / seed.name);
        unittest::ReadUnit unit = unittest::unitFromRecord(bytes);
        ASSERT_NE(unit, nullptr);
        // Needed before resolving: a record that holds number 5 means its own unit, which is found
        // only once it stands at the fifth place.
        battle.place(unit.get());
        EXPECT_EQ(unit->resolveReferences(), seed.resolves);
        if (seed.check) {
            seed.check(battle, *unit);
            // The length must match, not the bytes, as a value drawn anew on reading may differ.
            // Rows that expect a refusal have no check and skip this.
            EXPECT_EQ(unittest::unitRecordOf(*unit).size(), bytes.size());
        }
        battle.place(nullptr);
    }
}

}  // namespace
