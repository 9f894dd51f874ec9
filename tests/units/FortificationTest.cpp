// Fortifications and map markers: footprint, record, placement, stamping, mine fields, the ambush, spotting
// and the ambush marker's clearing of the references to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "FakeUnitBattle.h"
#include "RecordBytes.h"
#include "map/TerrainKind.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kGermans = 0;  // nationality 0: the Axis
constexpr int32_t kAmericans = 1;
constexpr int32_t kRifleSquad = 0;  // 12 men
constexpr int32_t kSherman = 10;
constexpr int32_t kUsa = 0;
constexpr int32_t kGermany = 6;

// Places a fortification that takes part in the battle. active is set after init() because an
// inactive mine field no longer checks for victims, as the tick test shows.
Fortification* makeFort(FakeUnitBattle& battle, int32_t kind, float px, float py, float heading = 0.0f,
                        int32_t nationality = kGermans) {
    auto* fort = battle.add(new Fortification, px, py);
    fort->init(kind, nationality, px, py, heading);
    fort->active = 1;
    return fort;
}

/// An infantry unit that remembers the mine blasts it took.
class MineCounter : public InfantryUnit {
public:
    // Records the call without passing it to InfantryUnit, so the squad takes no losses and the
    // same victim can set off the field a second time. The stored flag tells whether the field was
    // already known.
    void hitByMine(bool alreadyKnown) override { mineHits.push_back(alreadyKnown); }
    std::vector<bool> mineHits;
};

// The same recorder for vehicles. It is a class of its own because the override has to sit on the
// real unit type: the chance of a mine going off depends on it.
class VehicleMineCounter : public Vehicle {
public:
    void hitByMine(bool alreadyKnown) override { mineHits.push_back(alreadyKnown); }
    std::vector<bool> mineHits;
};

TEST(FortificationFootprint, PointsAtHeadings0_30And90) {
    Fortification roadblock;  // 8 m along, 25 m across
    roadblock.init(kFortRoadblock, kGermans, 100.0f, 50.0f, 0.0f);
    const float l = 4.0f;
    const float w = 12.5f;
    for (float heading : {0.0f, 30.0f, 90.0f}) {
        // The heading is written straight into the one object, so the points have to be worked out
        // from the current heading at each call and not kept from init().
        roadblock.heading = heading;
        const auto h = static_cast<float>(heading * 0.017453292519444445);
        const float fx = std::cos(h), fy = std::sin(h);
        // The normal is the heading turned a quarter to the left, so positive widths lie to the
        // left of the direction faced.
        const float nx = -std::sin(h), ny = std::cos(h);
        // Order matters to the drawing, which picks points by index: four corners, the two ridge
        // ends at 0.8 of the half-width, then the middles of the back and front edges. At heading
        // 30, point 2 is (4 * 0.866 - 12.5 * 0.5, 4 * 0.5 + 12.5 * 0.866), about (-2.79, 12.83).
        const std::array<std::array<float, 2>, kFootprintPoints> expected{{
            {-l * fx - w * nx, -l * fy - w * ny},
            {-l * fx + w * nx, -l * fy + w * ny},
            {l * fx + w * nx, l * fy + w * ny},
            {l * fx - w * nx, l * fy - w * ny},
            {-0.8f * w * nx, -0.8f * w * ny},
            {0.8f * w * nx, 0.8f * w * ny},
            {-l * fx, -l * fy},
            {l * fx, l * fy},
        }};
        std::array<float, kFootprintPoints> px{}, py{}, wx{}, wy{};
        roadblock.footprintPoints(px, py, false);
        roadblock.footprintPoints(wx, wy, true);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(px[i], expected[i][0], 1e-5f) << heading << " point " << i;
            EXPECT_NEAR(py[i], expected[i][1], 1e-5f) << heading << " point " << i;
            // The tolerance is wider for map positions, because adding 100 to a small float offset
            // loses some of its last digits.
            EXPECT_NEAR(wx[i], 100.0f + expected[i][0], 1e-4f);
            EXPECT_NEAR(wy[i], 50.0f + expected[i][1], 1e-4f);
        }
    }
    // At heading 90 the footprint's length lies along y.
    roadblock.heading = 90.0f;
    std::array<float, kFootprintPoints> px{}, py{};
    roadblock.footprintPoints(px, py, false);
    // Point 2 is half the length along the heading, now (0, 4), plus half the width along the
    // normal, now (-12.5, 0).
    EXPECT_NEAR(px[2], -12.5f, 1e-5f);
    EXPECT_NEAR(py[2], 4.0f, 1e-5f);
}

TEST(FortificationKinds, FootprintBoxPriceLabelAndSide) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t kind;
        float length, width, points, boxHeight;
        const char* longLabel;
        const char* shortLabel;
    };
    // Length and width are full sizes here, while the object keeps halves. Kinds 7 and 11 have
    // neither price nor label, yet still get a 20 by 20 footprint.
    const Case cases[] = {
        {0, 8, 25, 40, 2.8f, "Roadblock", "Roadblock"},
        {1, 6, 20, 15, 2.8f, "Barbed Wire", "Wire"},
        {2, 15, 15, 30, 2.8f, "Target Reference Point", "Target Ref Pt"},
        {3, 9, 9, 1, 2.8f, "Ambush Marker", "Ambush Marker"},
        {4, 20, 20, 15, 2.8f, "Antipersonnel Mines", "APRSN Mines"},
        {5, 20, 20, 30, 2.8f, "Antitank Mines", "AT Mines"},
        {6, 10, 10, 15, 2.8f, "Daisy-Chain Antitank Mines", "AT Mine Chain"},
        {7, 20, 20, 0, 2.8f, "", ""},
        {8, 20, 20, 0, 25.0f, "Large Victory Flag Marker", "Large Flag"},
        {9, 20, 20, 0, 25.0f, "Small Victory Flag Marker", "Small Flag"},
        {10, 20, 20, 0, 25.0f, "Reinforcement Marker", "Reinf. Marker"},
        {11, 20, 20, 0, 2.8f, "", ""},
    };
    for (const Case& c : cases) {
        Fortification fort;
        fort.init(c.kind, kAmericans, 10.0f, 10.0f, 0.0f);
        EXPECT_EQ(fort.halfLength, 0.5f * c.length) << c.kind;
        EXPECT_EQ(fort.halfWidth, 0.5f * c.width) << c.kind;
        EXPECT_EQ(fort.pointValue(1, 1), c.points) << c.kind;
        BoundingBox box;
        // The box is a square on the larger side, so it holds the footprint at any heading: 1.8
        // exceeds the 1.42 that a square's diagonal needs. A roadblock of 8 by 25 gets 1.8 * 25 =
        // 45 each way.
        const float side = 1.8f * std::max(c.length, c.width);
        box.set(0.0f, 0.0f, 0.0f, side, side, c.boxHeight);
        EXPECT_EQ(fort.halfX, box.halfX) << c.kind;
        EXPECT_EQ(fort.halfY, box.halfY) << c.kind;
        EXPECT_EQ(fort.halfZ, box.halfZ) << c.kind;
        // Kinds 8 to 10 start at level 4, the level the spotting tests below count as fully seen;
        // the others start at 0 and have to be found.
        EXPECT_EQ(fort.spottedLevel, c.kind >= 8 && c.kind <= 10 ? 4 : 0) << c.kind;
        EXPECT_EQ(fort.sideByte, 0);
        EXPECT_EQ(fort.targetValue(nullptr), -1.0f);
        PString255 longText, shortText;
        // The second argument picks the text: 1 gives the full name, 0 the short one.
        fort.contactLabel(longText, 1);
        fort.contactLabel(shortText, 0);
        EXPECT_EQ(std::string(longText.view()), c.longLabel) << c.kind;
        EXPECT_EQ(std::string(shortText.view()), c.shortLabel) << c.kind;
    }
    Fortification axis;
    axis.init(kFortWire, kGermans, 0.0f, 0.0f, 0.0f);
    // sideByte is 1 for nationality 0 and 0 for the Americans, so it must not be mistaken for the
    // nationality number.
    EXPECT_EQ(axis.sideByte, 1);
    EXPECT_EQ(axis.experience, 2);
}

TEST(FortificationRecord, RoundTripsInCentimetresAndRebuildsTheBox) {
    FixtureTables tables;
    Fortification wire;
    wire.init(kFortWire, kGermans, 40.0f, 60.0f, 30.0f);
    wire.halfLength = 2.3456f;  // 234.56 + 0.5 truncated: 235
    wire.halfWidth = 9.9949f;   // 999.49 + 0.5: 999
    const std::vector<uint8_t> bytes = unittest::recordOf(wire);
    // Two 16-bit numbers, high byte first, length before width: 0x00EB is 235 and 0x03E7 is 999.
    // Neither kind nor position is part of these bytes.
    ASSERT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xEB, 0x03, 0xE7}));
    Fortification copy;
    // The kind has to be set before reading, since the record does not carry it.
    copy.init(kFortWire, kGermans, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(unittest::readInto(copy, bytes));
    EXPECT_FLOAT_EQ(copy.halfLength, 2.35f);
    EXPECT_FLOAT_EQ(copy.halfWidth, 9.99f);
    // The box a new one of that size would have.
    Fortification fresh;
    fresh.init(kFortWire, kGermans, 0.0f, 0.0f, 0.0f);
    fresh.halfLength = 2.35f;
    fresh.halfWidth = 9.99f;
    // The box comes from the larger of the two half extents, doubled to a full side: 1.8 * 2 *
    // 9.99 = 35.964. Reading has to rebuild it, or the box would still fit the size given by
    // init().
    fresh.set(0.0f, 0.0f, 0.0f, 1.8f * 2.0f * 9.99f, 1.8f * 2.0f * 9.99f, 2.8f);
    EXPECT_FLOAT_EQ(copy.halfX, fresh.halfX);
    EXPECT_FLOAT_EQ(copy.halfY, fresh.halfY);
    EXPECT_FLOAT_EQ(copy.halfZ, fresh.halfZ);
}

TEST(FortificationRecord, HalfExtentsOutsideTheKindsAreRefused) {
    FixtureTables tables;
    Fortification mines;
    mines.init(kAntitankMines, kGermans, 0.0f, 0.0f, 0.0f);
    struct Case {
        int16_t length, width;
        bool accepted;
    };
    // Both numbers have to lie from 1 to 1250 centimetres. The upper limit is the 12.5 m
    // half-width of the roadblock, the widest kind, and it holds for every record: this mine field
    // of half size 10 m accepts it too.
    const Case cases[] = {
        {1000, 1000, true}, {1250, 1, true},     {0, 1000, false},    {1000, 0, false},
        {-5, 1000, false},  {1251, 1000, false}, {1000, 1251, false},
    };
    for (const Case& c : cases) {
        // Going through uint16_t keeps the bit pattern of a negative number, so -5 is written as
        // FF FB and reaches the reader as a negative extent.
        const auto hi = [](int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8); };
        const auto lo = [](int16_t v) { return static_cast<uint8_t>(v & 0xFF); };
        Fortification copy;
        copy.init(kAntitankMines, kGermans, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(unittest::readInto(copy, {hi(c.length), lo(c.length), hi(c.width), lo(c.width)}),
                  c.accepted)
            << c.length << " x " << c.width;
    }
    Fortification cut;
    cut.init(kAntitankMines, kGermans, 0.0f, 0.0f, 0.0f);
    // The length 0x03E8 is a valid 1000, but the width has only its first byte. A record that ends
    // early has to be refused and not filled up.
    EXPECT_FALSE(unittest::readInto(cut, {0x03, 0xE8, 0x03}));
}

TEST(FortificationPlacement, ByKindAndTerrain) {
    FixtureTables tables;
    FakeUnitBattle battle;
    struct Case {
        int32_t kind;
        int32_t ground;
        bool valid;
    };
    using namespace terrain;
    // Reference points and ambush markers are refused only on water here. Daisy chains may lie on
    // paved road and rubble, where the larger mine fields may not. Flag and reinforcement markers
    // stand anywhere, even on water.
    const Case cases[] = {
        {kTargetReferencePoint, kMarsh, true},    {kTargetReferencePoint, kRough, true},
        {kTargetReferencePoint, kWater, false},   {kAmbushMarker, kRough, true},
        {kAmbushMarker, kWater, false},           {kFortRoadblock, kOpenGround, true},
        {kFortRoadblock, kMarsh, false},          {kFortWire, kRough, false},
        {kAntipersonnelMines, kOpenGround, true}, {kAntipersonnelMines, kRailroad, false},
        {kAntipersonnelMines, kPavedRoad, false}, {kAntitankMines, kPavement, false},
        {kAntitankMines, kRubble, false},         {kDaisyChainMines, kRubble, true},
        {kDaisyChainMines, kPavedRoad, true},     {kDaisyChainMines, kWater, false},
        {kLargeFlagMarker, kWater, true},         {kReinforcementMarker, kWater, true},
    };
    for (const Case& c : cases) {
        FakeUnitBattle ground;
        // Open ground goes down first and the tested kind over it, so a refusal can come only from
        // the small patch. At heading 0 the roadblock's front middle is at (64, 60) and a mine
        // field's at (70, 60), both inside the patch.
        ground.paint(0.0f, 0.0f, 119.0f, 119.0f, kOpenGround);
        // Only the footprint's front mid-point (5-10 m ahead of the centre at 60, 60) meets the ground kind.
        ground.paint(62.0f, 58.0f, 71.0f, 62.0f, c.ground);
        Fortification fort;
        fort.init(c.kind, kGermans, 60.0f, 60.0f, 0.0f);
        EXPECT_EQ(fort.isValidSpot(60.0f, 60.0f, false), c.valid) << "kind " << c.kind << " on " << c.ground;
    }
    // Outside its setup zones a target reference point may stand; a mine field may not.
    Fortification reference;
    reference.init(kTargetReferencePoint, kGermans, 60.0f, 60.0f, 0.0f);
    EXPECT_TRUE(reference.isValidPosition(5000.0f, 5000.0f));
}

TEST(FortificationSetup, RoadblockAndWireStampTheirFootprint) {
    FixtureTables tables;
    struct Case {
        int32_t kind;
        int32_t stamped;
    };
    // The mine field is the counter-example: it goes through the same call and has to leave the
    // ground kind as it was.
    for (const Case& c : {Case{kFortRoadblock, terrain::kRoadblock}, Case{kFortWire, terrain::kBarbedWire},
                          Case{kAntitankMines, terrain::kOpenGround}}) {
        FakeUnitBattle battle;
        battle.paint(0.0f, 0.0f, 119.0f, 119.0f, terrain::kOpenGround);
        Fortification* fort = makeFort(battle, c.kind, 60.0f, 60.0f, 0.0f);
        // The terrain changes at the end of the setup, not when the object is placed, so the
        // checks make sense only after this call.
        fort->setupFinished();
        const Battlefield& map = battle.map;
        // Inside: the centre and near the corners; outside: just beyond the half-length and half-width.
        EXPECT_EQ(map.terrainKindAt(60.0f, 60.0f), c.stamped) << c.kind;
        // At heading 0 length runs along x and width along y. For the roadblock this probes (63,
        // 71.5), while the outer probes below are at (66.5, 60) and (60, 75).
        EXPECT_EQ(map.terrainKindAt(60.0f + fort->halfLength - 1.0f, 60.0f + fort->halfWidth - 1.0f),
                  c.stamped);
        EXPECT_EQ(map.terrainKindAt(60.0f - fort->halfLength + 1.0f, 60.0f - fort->halfWidth + 1.0f),
                  c.stamped);
        EXPECT_EQ(map.terrainKindAt(60.0f + fort->halfLength + 2.5f, 60.0f), terrain::kOpenGround);
        EXPECT_EQ(map.terrainKindAt(60.0f, 60.0f + fort->halfWidth + 2.5f), terrain::kOpenGround);
    }
}

TEST(FortificationMines, ChanceByKindVictimAndSpeed) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Fortification* ap = makeFort(battle, kAntipersonnelMines, 60.0f, 60.0f);
    Fortification* at = makeFort(battle, kAntitankMines, 60.0f, 60.0f);
    Fortification* chain = makeFort(battle, kDaisyChainMines, 60.0f, 60.0f);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUsa, 65.0f, 55.0f);
    auto* tank = battle.make<Vehicle>(kSherman, kUsa, 65.0f, 55.0f);
    squad->active = tank->active = 1;
    // The chance grows with the square root of the men, 1 at nine men. A squad of 12 gives 3.464 /
    // 3 = 1.155.
    const float men = std::sqrt(static_cast<float>(squad->strength())) / 3.0f;
    // Standing still: nothing; a walk and a run on both sides of 0.94 m/s.
    squad->speed = 0.0f;
    EXPECT_EQ(ap->mineChance(*squad), 0.0f);
    squad->verticalLevel = 0.5f;  // climbing counts as moving
    EXPECT_EQ(ap->mineChance(*squad), 0.0f) << "at speed 0 the chance itself is 0";
    squad->verticalLevel = 0.0f;
    for (float s : {0.01f, 0.02348325f, 0.05f}) {
        squad->speed = s;
        // Two straight lines that meet at the threshold, where both give 0.00187866, so there is
        // no jump between them. Above it the chance grows twice as fast with speed: at 0.05 the
        // base is 0.008 - 0.00187866 = 0.00612134.
        const float base = s <= 0.02348325f ? 0.08f * s : 0.16f * s - 0.00187866f;
        // The factor 4 belongs to a field that is not yet known. At speed 0.05 the squad of 12
        // gets 0.00612134 * 1.155 * 4, about 0.028.
        EXPECT_NEAR(ap->mineChance(*squad), base * men * 4.0f, 1e-6f) << s;
    }
    EXPECT_EQ(at->mineChance(*squad), 0.0f) << "antitank mines ignore infantry";
    tank->speed = 0.2f;
    EXPECT_EQ(ap->mineChance(*tank), 0.0f) << "antipersonnel mines ignore vehicles";
    // Vehicles use one rate at this speed and no factor for men: 0.05 * 0.2 * 4 = 0.04, and 0.02
    // once the field is known.
    EXPECT_NEAR(at->mineChance(*tank), 0.05f * 0.2f * 4.0f, 1e-6f);
    // A known field has half the chance.
    at->spottedLevel = 4;
    EXPECT_NEAR(at->mineChance(*tank), 0.05f * 0.2f * 2.0f, 1e-6f);
    // The daisy chain: a tenth for an unbuttoned vehicle at Move; otherwise the full chance.
    tank->waypointCount = 1;
    struct Case {
        uint8_t buttonedUp;
        float speed;
        int32_t moveKind;
        float share;
    };
    // The first case meets all the conditions for the tenth. Each of the others changes one of
    // them, by buttoning up, reversing or moving fast, and loses the reduction.
    for (const Case& c : {Case{0, 0.2f, 1, 0.1f}, Case{1, 0.2f, 1, 1.0f}, Case{0, -0.2f, 1, 1.0f},
                          Case{0, 0.2f, kMoveFast, 1.0f}}) {
        tank->buttonedUp = c.buttonedUp;
        tank->speed = c.speed;
        tank->waypoints[0].moveKind = c.moveKind;
        EXPECT_NEAR(chain->mineChance(*tank), 0.05f * c.speed * 4.0f * c.share, 1e-6f)
            << int(c.buttonedUp) << " " << c.speed << " " << c.moveKind;
    }
    // Beyond 10 m on either axis, an aircraft or a fortification: nothing.
    tank->speed = 0.2f;
    tank->buttonedUp = 1;
    // The tank is now 10.5 from the field along x, just past the limit, and everything else still
    // allows a blast.
    tank->x = 70.5f;
    EXPECT_EQ(at->mineChance(*tank), 0.0f);
    // The wire stands on the field's own centre and has a speed, so neither distance nor standing
    // still explains the 0; its being a fortification does.
    Fortification* other = makeFort(battle, kFortWire, 60.0f, 60.0f);
    other->speed = 0.2f;
    EXPECT_EQ(at->mineChance(*other), 0.0f);
}

TEST(FortificationMines, AFieldGoingOffShowsHurtsShoutsAndIsRevealed) {
    FixtureTables tables;
    struct Case {
        int32_t kind;
        bool infantry;
        float blast;
        int32_t firstSound;  // the explosion size class's sounds
    };
    // The blast size goes with the kind: 4 with sounds from 200 for antipersonnel mines, 10 with
    // sounds from 219 for both kinds aimed at vehicles.
    for (const Case& c : {Case{kAntipersonnelMines, true, 4.0f, 200}, Case{kAntitankMines, false, 10.0f, 219},
                          Case{kDaisyChainMines, false, 10.0f, 219}}) {
        FakeUnitBattle battle;
        Fortification* field = makeFort(battle, c.kind, 60.0f, 60.0f, 0.0f, kGermans);
        Unit* victim = nullptr;
        std::vector<bool>* hits = nullptr;
        if (c.infantry) {
            auto* squad = battle.add(new MineCounter, 62.0f, 58.0f);
            squad->init(kRifleSquad, kUsa, 2, 62.0f, 58.0f, 0.0f);
            hits = &squad->mineHits;
            victim = squad;
        } else {
            auto* tank = battle.add(new VehicleMineCounter, 62.0f, 58.0f);
            tank->init(kSherman, kUsa, 2, 62.0f, 58.0f, 0.0f);
            tank->buttonedUp = 1;
            hits = &tank->mineHits;
            victim = tank;
        }
        victim->active = 1;
        // Makes the outcome certain whatever the random number. Antitank mines get 0.05 * 100 * 4
        // = 20, and still 10 when known, so the second contact below goes off as well.
        victim->speed = 100.0f;  // a chance far above 1: it goes off
        battle.time = 8;
        // The flag is static and outlives the battle, so it is cleared before the contact for the
        // check to mean something, and again at the end for the tests that follow.
        Unit::snapshotFlag = 0;
        field->checkMineContact(*victim);
        const auto shots = battle.eventsOfKind(kEventShot);
        ASSERT_EQ(shots.size(), 1u) << c.kind;
        const ShotRecord& shot = shots[0]->shot();
        EXPECT_EQ(shot.shooter, field);
        EXPECT_EQ(shot.targetUnit, victim);
        // The shot lands where the victim stands, at (62, 58) and its centre height, not at the
        // middle of the field.
        EXPECT_EQ(shot.pointX, 62.0f);
        EXPECT_EQ(shot.pointY, 58.0f);
        EXPECT_EQ(shot.pointZ, victim->centreHeight());
        EXPECT_EQ(shot.blastRadius, c.blast);
        EXPECT_EQ(shot.duration, 0);
        bool explosion = false;
        for (const BattleEvent* sound : battle.eventsOfKind(kEventSound)) {
            const int32_t n = sound->sound().soundNumber;
            // Any one of three neighbouring sounds will do, for example 200 to 202. Other sounds
            // may be queued beside it, so the whole list is searched.
            explosion = explosion || (n >= c.firstSound && n < c.firstSound + 3);
        }
        EXPECT_TRUE(explosion) << c.kind;
        ASSERT_EQ(hits->size(), 1u);
        EXPECT_FALSE((*hits)[0]) << "the field was not known before";
        // The victim is told the state from before the blast, so the field has to tell it first
        // and raise its own level afterwards.
        EXPECT_EQ(field->spottedLevel, 4);
        EXPECT_EQ(field->revealedThisPhase, 1);
        EXPECT_EQ(Unit::snapshotFlag, 1);
        // Known now: it tells the victim so, and a new phase forgets the reveal for good.
        field->beginActionPhase();
        EXPECT_EQ(field->revealedThisPhase, 0);
        field->checkMineContact(*victim);
        ASSERT_EQ(hits->size(), 2u);
        EXPECT_TRUE((*hits)[1]);
        // revealedThisPhase marks only the blast that first makes the field known. A later one
        // leaves it at 0, although the victim is still hit.
        EXPECT_EQ(field->revealedThisPhase, 0);
        Unit::snapshotFlag = 0;
    }
}

TEST(FortificationMines, FieldsCheckEveryFourthBattleTickOnly) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Fortification* field = makeFort(battle, kAntitankMines, 60.0f, 60.0f);
    auto* tank = battle.add(new VehicleMineCounter, 60.0f, 60.0f);
    tank->init(kSherman, kUsa, 2, 60.0f, 60.0f, 0.0f);
    tank->active = 1;
    tank->speed = 100.0f;
    for (int32_t t : {1, 2, 3}) {
        // At this speed every check sets the field off, so the empty list means that no check was
        // made at times 1, 2 and 3.
        battle.time = t;
        field->tick();
    }
    EXPECT_TRUE(tank->mineHits.empty());
    battle.time = 4;
    field->tick();
    EXPECT_EQ(tank->mineHits.size(), 1u);
    field->active = 0;  // cleared by engineers
    // Time 8 is again a multiple of four, so only the cleared active flag can keep the field
    // quiet.
    battle.time = 8;
    field->tick();
    EXPECT_EQ(tank->mineHits.size(), 1u);
    // Three early ticks, one at time 4 and one while inactive: the counter runs on for a field
    // that does nothing.
    EXPECT_EQ(field->tickCount, 5);
}

TEST(FortificationAmbush, SpringsAt29MetresNotAt31) {
    FixtureTables tables;
    // The two distances enclose the springing range without fixing its exact limit.
    for (auto [distance, sprung] : {std::pair{29.0f, true}, std::pair{31.0f, false}}) {
        FakeUnitBattle battle;
        Fortification* marker = makeFort(battle, kAmbushMarker, 60.0f, 60.0f, 0.0f, kAmericans);
        auto* ambusher = battle.make<InfantryUnit>(kRifleSquad, kUsa, 40.0f, 60.0f);
        ambusher->active = 1;
        // The marker is an ordinary target to the ambusher, and a sprung ambush shows only in that
        // target being dropped.
        ambusher->target = marker;
        auto* enemy = battle.make<InfantryUnit>(kRifleSquad, kGermany, 60.0f + distance, 60.0f);
        enemy->active = 1;
        enemy->spottedLevel = 4;
        // The marker looks for enemies only at certain tick counts. 40 is one of them; 41, used
        // further down, is not.
        marker->tickCount = 40;
        marker->combatUpdate();
        // Sprung, the ambusher drops the marker and chooses a real target at once (the enemy, or none).
        EXPECT_EQ(ambusher->target != marker, sprung) << distance;
        if (sprung) {
            EXPECT_TRUE(ambusher->target == nullptr || ambusher->target == enemy) << distance;
        }
        // An enemy that is not spotted, or the marker's own side, does not spring it.
        if (!sprung) {
            continue;
        }
        ambusher->target = marker;
        enemy->spottedLevel = 0;
        marker->combatUpdate();
        EXPECT_EQ(ambusher->target, marker) << "unspotted";
        // The enemy is made visible again, so that the tick count alone is left to explain why the
        // target stays.
        enemy->spottedLevel = 4;
        marker->tickCount = 41;
        marker->combatUpdate();
        EXPECT_EQ(ambusher->target, marker) << "only once a second";
    }
}

TEST(FortificationAmbush, DestroyingTheMarkerClearsEveryReferenceToIt) {
    FixtureTables tables;
    FakeUnitBattle battle;
    auto* marker = new Fortification;
    marker->init(kAmbushMarker, kAmericans, 60.0f, 60.0f, 0.0f);
    auto* a = battle.make<InfantryUnit>(kRifleSquad, kUsa, 40.0f, 60.0f);
    auto* b = battle.make<InfantryUnit>(kRifleSquad, kUsa, 40.0f, 70.0f);
    a->target = marker;
    a->orderedTarget = marker;
    b->previousTarget = marker;
    b->target = a;
    // Units hold plain pointers to their targets, so each of them has to be cleared before the
    // marker is gone. The marker is not read again after this call.
    marker->destroy();
    EXPECT_EQ(a->target, nullptr);
    EXPECT_EQ(a->orderedTarget, nullptr);
    EXPECT_EQ(b->previousTarget, nullptr);
    EXPECT_EQ(b->target, a) << "other references stay";
}

TEST(FortificationSpotting, RangesButtonedUpSpottersAndOneSearchInThree) {
    FixtureTables tables;
    struct Case {
        int32_t kind;
        float distance;
        bool vehicle;
        bool buttonedUp;
        bool spotted;
    };
    // Neighbouring distances enclose each limit. A daisy chain is seen from about 200 m, but from
    // only a tenth of that, about 20 m, by a buttoned-up vehicle. Antitank mines and ambush
    // markers are not found even at 10 m.
    const Case cases[] = {
        {kFortRoadblock, 1400.0f, false, false, true},  {kFortRoadblock, 1600.0f, false, false, false},
        {kFortWire, 140.0f, true, true, true},          {kFortWire, 160.0f, true, true, false},
        {kDaisyChainMines, 190.0f, false, false, true}, {kDaisyChainMines, 210.0f, false, false, false},
        {kDaisyChainMines, 19.0f, true, true, true},    {kDaisyChainMines, 21.0f, true, true, false},
        {kAntitankMines, 10.0f, false, false, false},   {kAmbushMarker, 10.0f, false, false, false},
    };
    for (const Case& c : cases) {
        FakeUnitBattle battle(90, 2);
        battle.fog = 2;
        Fortification* fort = makeFort(battle, c.kind, 20.0f, 20.0f, 0.0f, kGermans);
        Unit* spotter =
            c.vehicle ? static_cast<Unit*>(battle.make<Vehicle>(kSherman, kUsa, 20.0f + c.distance, 20.0f))
                      : battle.make<InfantryUnit>(kRifleSquad, kUsa, 20.0f + c.distance, 20.0f);
        spotter->active = 1;
        if (c.vehicle) {
            static_cast<Vehicle*>(spotter)->buttonedUp = c.buttonedUp ? 1 : 0;
        }
        // At 1 the countdown runs out in the next call, so a single updateSpotting() is enough to
        // reach the search.
        fort->spottingCountdown = 1;
        fort->updateSpotting();
        EXPECT_EQ(fort->spottedLevel == 4, c.spotted) << c.kind << " at " << c.distance;
    }
    // One reset in three searches: the first, then the fourth.
    FakeUnitBattle battle(90, 2);
    battle.fog = 2;
    Fortification* wire = makeFort(battle, kFortWire, 20.0f, 20.0f, 0.0f, kGermans);
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, kUsa, 1000.0f, 20.0f);
    squad->active = 1;
    // 1680 m from the wire. The first search has to fail, because a wire once spotted would leave
    // nothing to observe in the later rounds.
    squad->x = 1700.0f;  // out of range for the first search
    wire->spottingCountdown = 1;
    wire->updateSpotting();
    ASSERT_EQ(wire->spottedLevel, 0);
    squad->x = 100.0f;
    // The squad is now 80 m away, well within range, yet the second and third resets pass without
    // a search. The wire carries this count from call to call, so an extra call here would shift
    // which round finds it.
    for (int32_t reset = 2; reset <= 3; ++reset) {
        wire->spottingCountdown = 1;
        wire->updateSpotting();
        EXPECT_EQ(wire->spottedLevel, 0) << "reset " << reset;
    }
    wire->spottingCountdown = 1;
    wire->updateSpotting();
    EXPECT_EQ(wire->spottedLevel, 4);
}

TEST(FortificationSpotting, WithoutFogOfWarEveryKindIsShownAtOnce) {
    FixtureTables tables;
    FakeUnitBattle battle;
    battle.fog = 0;
    for (int32_t kind = 0; kind <= 6; ++kind) {
        Fortification* fort = makeFort(battle, kind, 20.0f, 20.0f);
        // A countdown far from its end shows that without fog of war the level is raised directly,
        // without waiting for a search.
        fort->spottingCountdown = 100;
        fort->updateSpotting();
        EXPECT_EQ(fort->spottedLevel, 4) << kind;
    }
}

TEST(FortificationOrders, OnlyInTheEditorOrTheSetupPhase) {
    FixtureTables tables;
    FakeUnitBattle battle;
    Fortification* fort = makeFort(battle, kFortWire, 20.0f, 20.0f);
    battle.editor = true;
    EXPECT_TRUE(fort->canTakeOrders());
    battle.editor = false;
    // With the editor and the setup phase both off, nothing is left that would let a fortification
    // accept orders.
    battle.setupPhase = false;
    EXPECT_FALSE(fort->canTakeOrders());
    EXPECT_FALSE(fort->canMove());
    EXPECT_FALSE(fort->canHide());
    EXPECT_TRUE(fort->isPhysical());
    // Wire counts as a physical object while a mine field does not, though both are
    // fortifications.
    EXPECT_FALSE(makeFort(battle, kAntitankMines, 20.0f, 20.0f)->isPhysical());
}

}  // namespace
