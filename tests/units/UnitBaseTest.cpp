// The unit base class: construction, initialisation, preparation, the per-battle reset, destruction,
// the root bodies of its operations, and the unit factory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/PointerList.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "map/MapServices.h"
#include "units/Aircraft.h"
#include "units/Fortification.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/UnitFactory.h"
#include "units/Vehicle.h"

namespace {

using unittest::BareUnit;
using unittest::FakeUnitBattle;
using unittest::FixtureTables;
using unittest::kMortarTeam;
using unittest::kSherman;
constexpr int32_t kUsCountry = 0;
// Countries 6 to 11 form the band of nationality 0, and units of that band get side byte 1, as the
// initialisation test below spells out. Country 0 lies outside it, so these two constants give a
// test one unit for each side.
constexpr int32_t kGermanCountry = 6;

/// A unit whose timers show when initialisation rolls them.
class TimedUnit : public BareUnit {
public:
    // A fixed 7 stands in for the random roll. The timer test presets the counter to 3, so 7
    // afterwards means initialisation rolled it and 3 means it left it alone.
    void rollRetargetDelay() override { retargetCounter = 7; }
    // Counts calls instead of animating, which turns "was the animation advanced during
    // initialisation" into a number that can be compared.
    void advanceAnimation() override { ++animationSteps; }
    int32_t animationSteps = 0;
};

/// A unit that cannot move by its kind's own rule.
class RootedUnit : public BareUnit {
public:
    // Leaves the immobilized flag untouched, so a refusal to move can come from this override
    // alone. The root bodies of canBeOrderedToMove and speedClass have to ask the virtual canMove
    // to notice it.
    bool canMove() override { return false; }
};

/// Infantry without a gun to move.
class GunlessSquad : public InfantryUnit {
public:
    // Used for the reset case in which immobilised infantry is still forgotten. Being immobilised
    // is not enough to keep a unit spotted if it has no gun standing where the enemy saw it.
    bool lacksGun() override { return true; }
};

// Units made by the factory are given back through destroy() and not through a plain delete. A
// unique_ptr skips its deleter when it holds null, so a refused readUnit result can be stored in
// an OwnedUnit as well.
struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
using OwnedUnit = std::unique_ptr<Unit, UnitDeleter>;

// Runs createUnit through known and unknown category numbers, then prepares each unit and lets it
// go out of scope. The tables must be loaded before the first unit is made, because the units look
// up their type rows, and they are declared first so that they outlive everything else in the
// test.
TEST(UnitLifecycle, EveryCategoryIsMadeFromTheFixtureInitialisedPreparedAndDestroyed) {
    FixtureTables tables;
    FakeUnitBattle battle;
    // Preparing a unit draws random figure variants, so a fixed seed makes a failure repeatable.
    // The range checks below hold for whatever is drawn.
    seedRandom(11);
    struct Case {
        int32_t category;
        int32_t type;
        int32_t country;
        int32_t madeCategory;
        int32_t typeIndex;
        uint8_t sideByte;
        int32_t madeCountry;
    };
    // Columns are the requested category, type and country, then the expected results. Category 2
    // with country 11 comes back as country 6, the first of its nationality, and an aircraft of
    // country 4 becomes 3. Categories 7 and -1 are no known kind and fall back to infantry, which
    // keeps the given country, as the 10 in the last row shows.
    const Case cases[] = {
        {0, kMortarTeam, kUsCountry, kCategoryInfantry, kMortarTeam, 0, kUsCountry},
        // A vehicle whose type does not keep its country takes its nationality's standard country.
        {1, kSherman, kUsCountry, kCategoryVehicle, kSherman, 0, 2},
        // A fortification and an aircraft take the first country of the country's nationality.
        {2, kTargetReferencePoint, 11, kCategoryFortification, kTargetReferencePoint, 1, kGermanCountry},
        {3, 0, 4, kCategoryAircraft, 0, 0, 3},
        {7, kMortarTeam, kGermanCountry, kCategoryInfantry, kMortarTeam, 1, kGermanCountry},
        {-1, kMortarTeam, 10, kCategoryInfantry, kMortarTeam, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        OwnedUnit unit(createUnit(c.category, c.type, c.country, 3));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->category, c.madeCategory);
        // The marker -99 shows whether typeKey wrote to the caller's variable. For an aircraft it
        // must return the category and leave the variable alone, so -99 has to survive; the other
        // kinds overwrite it with their type index.
        int32_t type = -99;
        EXPECT_EQ(unit->typeKey(&type), c.madeCategory);
        EXPECT_EQ(type, c.madeCategory == kCategoryAircraft ? -99 : c.typeIndex);
        EXPECT_EQ(unit->sideByte, c.sideByte);
        EXPECT_EQ(unit->country, c.madeCountry);
        EXPECT_EQ(unit->active, 1);
        EXPECT_EQ(unit->exitAllowed, 1);
        // Experience 3 is passed for each row, yet a fortification ends up with 2, so its own
        // initialisation does not take over the caller's value.
        EXPECT_EQ(unit->experience, c.madeCategory == kCategoryFortification ? 2 : 3);

        unit->prepare();
        // Fortifications and aircraft have no figures: their pictures are their kind's own.
        for (uint8_t variant : unit->figureVariants) {
            // The category is the same for the whole loop, so this leaves on the first pass for
            // fortifications and aircraft and never later for the others.
            if (c.madeCategory > kCategoryVehicle) {
                break;
            }
            if (c.madeCountry == 10) {
                EXPECT_LE(variant, 11);  // 0 or 1 now and then, else 2-11
            } else {
                EXPECT_GE(variant, 2);
                EXPECT_LE(variant, 11);
            }
        }
        // What the unit owns goes with it (the sanitizers check that nothing is left).
        unit->ownName = new PString31;
        // Gives the unit a heap-allocated name and a kill entry just before the OwnedUnit ends.
        // The unit is responsible for both from here on, so the test must not free the name
        // itself.
        unit->ownName->assign("Lt. Harlan");
        unit->kills.addVehicleKill(kSherman);
    }
}

// Needs the type tables but no battle, so creating an aircraft or initialising a fortification may
// not rely on one being present. Country 17 stays 17 here, whereas country 4 in the test above was
// changed to 3.
TEST(UnitLifecycle, AnAircraftWaitsOffTheMapAndAFortificationSidesByNationality) {
    FixtureTables tables;
    OwnedUnit aircraft(createUnit(3, 0, 17, 4));
    EXPECT_FLOAT_EQ(aircraft->x, -500.0f);
    EXPECT_FLOAT_EQ(aircraft->y, -500.0f);
    EXPECT_EQ(aircraft->country, 17);
    for (int32_t nationality = 0; nationality < kNationalities; ++nationality) {
        // A fortification is initialised with a nationality where the other kinds take a country.
        // Nationality 0 gives side byte 1 and the rest give 0, the same rule that initialize
        // applies after turning a country into its nationality.
        Fortification marker;
        marker.init(kAmbushMarker, nationality, 5.0f, 6.0f, 90.0f);
        EXPECT_EQ(marker.sideByte, nationality == 0 ? 1 : 0) << nationality;
        EXPECT_EQ(marker.markerType(), kAmbushMarker);
        EXPECT_EQ(marker.nationality(), nationality);
        EXPECT_FALSE(marker.canBeOrderedToMove());
    }
}

/// Counts the textures the map asks for.
class CountingPictures : public MapPictureSource {
public:
    // Registers this object in the global map services for as long as it lives. The destructor
    // clears the pointer again, so later tests do not call into a dead object. Copying is deleted
    // because the end of a copy would also clear the registration while the first object was still
    // in use.
    CountingPictures() { mapServices().pictures = this; }
    ~CountingPictures() override { mapServices().pictures = nullptr; }
    CountingPictures(const CountingPictures&) = delete;
    CountingPictures& operator=(const CountingPictures&) = delete;
    // Returning null means no texture is really loaded, so prepare has to cope with a missing
    // picture. The number is recorded first, and that is what the test looks at.
    MapTexture* texture(int32_t number) override {
        numbers.push_back(number);
        return nullptr;
    }
    // Requests for the sharper version land in the same list, so the expected count of 2 covers
    // both ways of asking.
    MapTexture* sharperTexture(int32_t number) override { return texture(number); }
    std::vector<int32_t> numbers;
};

// Calls prepare three times on one unit: without a battle, with one, and with a second battle
// after a change of country. Pictures may be requested only in the last two calls, since they
// belong to the battle map.
TEST(UnitLifecycle, PrepareLoadsTheNationPicturesOnlyWithABattleMap) {
    CountingPictures pictures;
    BareUnit unit;
    unit.country = 14;
    unit.prepare();
    EXPECT_TRUE(pictures.numbers.empty());
    {
        // The inner scope ends this battle before the next one is made, so two fake battles never
        // exist side by side. The list was still empty before this call, so the size of 2 is due
        // to it alone.
        FakeUnitBattle battle;
        unit.prepare();
        EXPECT_EQ(pictures.numbers.size(), 2u);
    }
    // Another nationality asks for other pictures.
    FakeUnitBattle battle;
    // Copied before the list is cleared, otherwise there would be nothing left to compare the
    // second nationality's numbers with.
    const std::vector<int32_t> fourth = pictures.numbers;
    pictures.numbers.clear();
    unit.country = 6;
    unit.prepare();
    ASSERT_EQ(pictures.numbers.size(), 2u);
    EXPECT_NE(pictures.numbers, fourth);
}

TEST(UnitLifecycle, CountryTenDressesAboutEveryThirdFigureInItsMixedVariants) {
    seedRandom(5);
    // Country 10 dresses its men in 0 or 1 about one time in three, else 2-11.
    int32_t mixed = 0;
    int32_t total = 0;
    // Two hundred units give a sample large enough for loose limits. With a chance near one third
    // the share of mixed figures should fall between a fifth and a half; for 600 figures that
    // would mean more than 120 and fewer than 300.
    for (int32_t i = 0; i < 200; ++i) {
        BareUnit unit;
        unit.country = 10;
        unit.prepare();
        for (uint8_t v : unit.figureVariants) {
            mixed += v < 2 ? 1 : 0;
            EXPECT_LE(v, 11);
            ++total;
        }
    }
    EXPECT_GT(mixed, total / 5);
    EXPECT_LT(mixed, total / 2);
}

// A fresh unit and the root bodies of its operations: what every kind inherits where it does not override.
TEST(UnitLifecycle, FreshUnitAndRootBodies) {
    struct Case {
        const char* what;
        // The check takes a Unit& although the object is a BareUnit, so the calls go through the
        // base interface just as the game code makes them.
        std::function<bool(Unit&)> holds;
    };
    // Each entry gets a fresh unit from the loop at the end, so a check may change fields freely,
    // for instance set immobilized, without disturbing the next one. Where a check reads a value
    // both before and after a change, the first reading is stored in a local.
    const std::vector<Case> cases = {
        {"nothing is scheduled", [](Unit& u) { return u.scheduledActionTick == 999999; }},
        {"no name string", [](Unit& u) { return u.ownName == nullptr && u.nameIndex == 0; }},
        {"an empty kill tally",
         [](Unit& u) {
             return !u.kills.hasAny() && u.kills.vehicleKills.empty();
         }},
        {"figures start in state 2",
         [](Unit& u) {
             for (const FigureState& f : u.figureState) {
                 if (f.state != 2 || f.startTime != 0 || f.previous != 0) {
                     return false;
                 }
             }
             return true;
         }},
        {"the spot probe starts changed", [](Unit& u) { return u.spotChanged == 1; }},
        {"fields the constructor leaves are zero",
         [](Unit& u) {
             // Besides plain fields this looks at elements deep inside the arrays, such as
             // cachedPictures[2][16] and rounds[4], because clearing just the first element would
             // otherwise go unnoticed.
             return u.typeIndex == 0 && u.exitAllowed == 0 && u.active == 0 && u.timeToNextShot == 0.0f &&
                    u.target == nullptr && u.orderedTarget == nullptr && u.waypointCount == 0 &&
                    u.cachedPictures[2][16] == nullptr && u.rounds[4] == 0 && u.lastRerouteTick == 0;
         }},
        {"the main weapon is none",
         [](Unit& u) {
             // The three outputs start at values that differ from the expected 104, 0 and 0.0, so
             // an output that mainWeapon forgets to write makes the check fail.
             int32_t index = 0;
             int32_t kind = 9;
             float result = 5.0f;
             u.mainWeapon(false, &index, &kind, &result);
             return index == 104 && kind == 0 && result == 0.0f;
         }},
        {"speed class 4 while it can move, 0 when immobilised",
         [](Unit& u) {
             const int32_t moving = u.speedClass();
             u.immobilized = 1;
             return moving == 4 && u.speedClass() == 0 && !u.canBeOrderedToMove();
         }},
        {"the crew layout clears the caller's byte",
         [](Unit& u) {
             // The byte is preset to 9 to prove it is overwritten with 0. The second call passes
             // null, which the root body has to accept without writing.
             uint8_t flag = 9;
             return u.crewLayoutFlag(&flag) == 0 && flag == 0 && u.crewLayoutFlag(nullptr) == 0;
         }},
        {"figure animation 0, 1, 2",
         [](Unit& u) {
             int32_t a = 9, b = 9, c = 9;
             u.figureAnimation(0, &a, &b, &c);
             return a == 0 && b == 1 && c == 2;
         }},
        {"aim and reload take a tenth of a second",
         [](Unit& u) { return u.aimTime(true, false) == 0.1f && u.reloadTime(false, true) == 0.1f; }},
        {"the weapon faces the heading",
         [](Unit& u) {
             u.heading = 123.5f;
             return u.weaponHeading() == 123.5f;
         }},
        {"the drawing scale multiplies the given scale",
         [](Unit& u) {
             float scale = 2.0f;
             // The scale is changed in place, from 2.0 to about 57.734, a factor of roughly 28.867
             // for these arguments. A caller must therefore set it again before each use or the
             // factor piles up.
             u.drawScale(scale, 200.0f, 0.5f, 1.0f);  // the distance changes nothing here
             return std::abs(scale - 57.734f) < 1e-3f;
         }},
        {"stop ends a move and asks for a snapshot",
         [](Unit& u) {
             // Stopping a unit that already stands still must not request a snapshot. Only the
             // second call, made with a speed of 1.5, may set snapshotDue.
             u.stop();
             const bool stillUnchanged = u.snapshotDue == 0;
             u.speed = 1.5f;
             u.stop();
             return stillUnchanged && u.speed == 0.0f && u.snapshotDue == 1;
         }},
        {"in play only while active and on the map",
         [](Unit& u) {
             const bool fresh = u.isInPlay();
             u.active = 1;
             const bool placed = u.isInPlay();
             u.outOfPlay = 2;
             return !fresh && placed && !u.isInPlay();
         }},
        {"a weapon is usable while rounds of any kind are left",
         [](Unit& u) {
             u.active = 1;
             const bool empty = u.hasUsableWeapon();
             u.rounds[4] = 1;
             return !empty && u.hasUsableWeapon();
         }},
        {"the next battle's setup zone follows the side",
         [](Unit& u) {
             // Side 1 is given zone 4 and side 0 zone 1. The zone is read between the two resets
             // because the second one overwrites it.
             u.sideByte = 1;
             u.resetForNextBattle();
             const int32_t axis = u.setupZone;
             u.sideByte = 0;
             u.resetForNextBattle();
             return axis == 4 && u.setupZone == 1;
         }},
        {"hiding answers the hide order",
         [](Unit& u) { return !u.isHiding() && (u.hiding = 1, u.isHiding()); }},
        {"category code 5, no strength, no value",
         [](Unit& u) { return u.categoryCode() == 5 && u.strength() == 0 && u.pointValue(0, 0) == 0.0f; }},
        {"the designation is cleared",
         [](Unit& u) {
             // The two parts are packed into one number, the first times 256 plus the second, so 3
             // and 4 give 772. The root assignDesignation then sets it back to 0.
             u.setDesignation(3, 4);
             const bool set = u.designation == 3 * 256 + 4;
             u.assignDesignation();
             return set && u.designation == 0;
         }},
    };
    for (const Case& c : cases) {
        BareUnit unit;
        EXPECT_TRUE(c.holds(unit)) << c.what;
    }
}

/// Remembers the list its stale references were checked against.
class PruningUnit : public BareUnit {
public:
    // Stores the address of the list and not its contents, since the test asks which list
    // pruneReferences picked.
    void dropStaleReferences(const PointerList& units) override { checkedAgainst = &units; }
    const PointerList* checkedAgainst = nullptr;
};

TEST(UnitLifecycle, PruningChecksAgainstTheOperationsUnitsWhenOneIsLoaded) {
    PruningUnit unit;
    unit.pruneReferences();  // no battle, no operation
    EXPECT_EQ(unit.checkedAgainst, nullptr);
    FakeUnitBattle battle;
    // A battle now exists but has no operation, and that must still skip the check. Only after
    // battle.operation points to a list is dropStaleReferences called, with that very list.
    unit.pruneReferences();
    EXPECT_EQ(unit.checkedAgainst, nullptr);
    PointerList operationUnits;
    battle.operation = &operationUnits;
    unit.pruneReferences();
    EXPECT_EQ(unit.checkedAgainst, &operationUnits);
}

/// A texture handle that counts how many of its kind are alive.
struct CountedPicture : Streamable {
    // The constructor and destructor keep a shared count, so the test can tell that a picture was
    // really deleted and not just forgotten when its slot was set to null.
    CountedPicture() { ++alive; }
    ~CountedPicture() override { --alive; }
    static inline int alive = 0;
};

TEST(UnitLifecycle, SideObjectsAreReleasedAndTheUnitTakesItsPicturesWithIt) {
    BareUnit unit;
    unit.cachedPictures[0][0] = new CountedPicture;
    unit.cachedPictures[2][16] = new CountedPicture;
    // Has to delete the pictures and also null their slots. The unit lives on to the end of the
    // test, and its own destruction would free the same pictures again if the old pointers were
    // still there.
    unit.releaseSideObjects();
    for (const auto& figure : unit.cachedPictures) {
        for (const Streamable* picture : figure) {
            EXPECT_EQ(picture, nullptr);
        }
    }
    EXPECT_EQ(CountedPicture::alive, 0);
    // Pictures still held when the unit goes are destroyed with it.
    auto* owner = new BareUnit;
    owner->cachedPictures[1][5] = new CountedPicture;
    owner->destroy();
    EXPECT_EQ(CountedPicture::alive, 0);
}

TEST(UnitLifecycle, OrderedToMoveFollowsTheKindsOwnCanMove) {
    RootedUnit rooted;
    EXPECT_FALSE(rooted.canBeOrderedToMove());
    EXPECT_EQ(rooted.speedClass(), 0);
}

TEST(UnitLifecycle, InitialisationTakesTheSideFromTheNationality) {
    // The range includes -1 and kCountries itself, so the values at both edges are tried too. They
    // must fall on side 0, as must each country below 6 or above 11; country 6 gives side 1 and
    // country 12 gives side 0.
    for (int32_t country = -1; country <= kCountries; ++country) {
        BareUnit unit;
        unit.initialize(1.0f, 2.0f, 30.0f, country, 1);
        EXPECT_EQ(unit.sideByte, nationalityOfCountry(country) == 0 ? 1 : 0) << country;
        EXPECT_EQ(unit.sideByte, country >= 6 && country <= 11 ? 1 : 0) << country;
    }
}

TEST(UnitLifecycle, KeepingTimersLeavesAimAndRetargetTimersAlone) {
    struct Case {
        uint8_t keep;
        float timeToNextShot;
        int16_t retargetCounter;
        int32_t animationSteps;
    };
    // With keep set, the preset 4.5 and 3 survive and no animation step is made. Without it the
    // shot timer becomes 0.1, the counter takes the 7 from TimedUnit and the animation advances
    // once.
    const Case cases[] = {{1, 4.5f, 3, 0}, {0, 0.1f, 7, 1}};  // a new aim takes the root aim time
    for (const Case& c : cases) {
        TimedUnit unit;
        // The flag and the presets must be in place before initialize, which reads the flag to
        // decide what to overwrite. Suppression is set too, because it has to be cleared in both
        // cases.
        unit.keepTimersOnInit = c.keep;
        unit.timeToNextShot = 4.5f;
        unit.retargetCounter = 3;
        unit.suppression = 80.0f;
        unit.initialize(0.0f, 0.0f, 0.0f, kUsCountry, 2);
        EXPECT_FLOAT_EQ(unit.timeToNextShot, c.timeToNextShot) << int(c.keep);
        EXPECT_EQ(unit.retargetCounter, c.retargetCounter) << int(c.keep);
        EXPECT_EQ(unit.animationSteps, c.animationSteps) << int(c.keep);
        EXPECT_FLOAT_EQ(unit.suppression, 0.0f);
    }
}

// Fills units with leftovers of a battle and resets them. Orders, targets, timers and suppression
// must go, while casualties stay and are copied to startCasualties as the base for the next
// battle. Only the immobilised vehicle remains spotted.
TEST(UnitLifecycle, ResetBattleStateClearsTheBattleAndKeepsTheLosses) {
    FixtureTables tables;
    struct Case {
        const char* what;
        Unit* unit;
        uint8_t immobilized;
        int32_t spottedAfter;
    };
    InfantryUnit squad;
    squad.init(kMortarTeam, kUsCountry, 2, 10.0f, 10.0f, 0.0f);
    Vehicle tank;
    tank.init(kSherman, kUsCountry, 2, 10.0f, 10.0f, 0.0f);
    Vehicle stuck;
    stuck.init(kSherman, kUsCountry, 2, 10.0f, 10.0f, 0.0f);
    GunlessSquad crew;
    crew.init(kMortarTeam, kUsCountry, 2, 10.0f, 10.0f, 0.0f);
    const Case cases[] = {
        {"a unit that can move is forgotten", &squad, 0, 0},
        {"a vehicle that can move is forgotten", &tank, 0, 0},
        {"an immobilised vehicle stays known", &stuck, 1, 3},
        {"immobilised infantry without a gun is forgotten", &crew, 1, 0},
    };
    for (const Case& c : cases) {
        Unit& u = *c.unit;
        u.immobilized = c.immobilized;
        u.spottedLevel = 3;
        u.casualties = 2;
        // The three references point at units of this test, so for the tank and the stuck vehicle
        // one of them is the unit itself. The reset has to drop them without looking at whom they
        // name.
        u.target = &tank;
        u.previousTarget = &squad;
        u.orderedTarget = &stuck;
        u.withdrawing = u.hiding = u.areaFire = u.contactLost = 1;
        u.waypointCount = 4;
        u.scheduledActionTick = 50;
        u.suppression = 120.0f;
        u.speed = 2.0f;
        u.figureState[1] = {5, 1234, 4};
        u.tickCount = 800;
        u.resetBattleState();
        EXPECT_EQ(u.spottedLevel, c.spottedAfter) << c.what;
        EXPECT_EQ(u.startCasualties, 2) << c.what;
        EXPECT_EQ(u.casualties, 2) << c.what;
        EXPECT_EQ(u.target, nullptr);
        EXPECT_EQ(u.previousTarget, nullptr);
        EXPECT_EQ(u.orderedTarget, nullptr);
        EXPECT_EQ(u.withdrawing + u.hiding + u.areaFire + u.contactLost, 0);
        EXPECT_EQ(u.waypointCount, 0);
        EXPECT_EQ(u.scheduledActionTick, 999999);
        EXPECT_EQ(u.suppression, 0.0f);
        EXPECT_EQ(u.speed, 0.0f);
        EXPECT_EQ(u.figureState[1].state, 2);
        EXPECT_EQ(u.figureState[1].startTime, 0);
        EXPECT_EQ(u.tickCount, 0);
    }
}

struct StreamDeleter {
    void operator()(FileStream* stream) const { stream->destroy(); }
};

// Builds an in-memory record for readUnit. The rewind is needed because writing leaves the
// position at the end, where a reader would find nothing.
std::unique_ptr<FileStream, StreamDeleter> scratchOf(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<FileStream, StreamDeleter> stream(createScratchStream());
    EXPECT_NE(stream, nullptr);
    stream->writeBytes(bytes.data(), bytes.size());
    stream->rewind();
    return stream;
}

TEST(UnitFactory, ReadUnitMakesTheKindOfItsCategoryByte) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t category;  // -1: no unit
        uint64_t left;     // bytes still unread afterwards
    };
    // The last column tells how far the reader got. A known category with too few bytes uses up
    // what is there and leaves 0, while an unknown one stops after its first byte, so {4, 0, 0}
    // leaves 2 and {0x80, 1} leaves 1.
    const Case cases[] = {
        // A record cut short is refused.
        {{0, 9, 9}, -1, 0},
        // A vehicle record cut after its category byte is refused.
        {{1}, -1, 0},
        // A fortification record cut inside its unit part is refused.
        {{2, 9}, -1, 0},
        // An aircraft record cut after its category byte is refused.
        {{3}, -1, 0},
        // Outside 0-3, negative bytes too: no unit and nothing read past the category byte.
        {{4, 0, 0}, -1, 2},
        {{255, 0, 0}, -1, 2},
        {{0x80, 1}, -1, 1},
        // Nothing to read: no unit.
        {{}, -1, 0},
    };
    for (const Case& c : cases) {
        auto stream = scratchOf(c.bytes);
        ASSERT_NE(stream, nullptr);
        OwnedUnit unit(readUnit(*stream));
        if (c.category < 0) {
            // The first byte serves as the label of a failing row. An empty row has no first byte
            // to read, so it is shown as -1.
            EXPECT_EQ(unit, nullptr) << int(c.bytes.empty() ? -1 : c.bytes[0]);
        } else {
            ASSERT_NE(unit, nullptr) << c.category;
            EXPECT_EQ(unit->category, c.category);
        }
        EXPECT_EQ(stream->remaining(), c.left) << int(c.bytes.empty() ? -1 : c.bytes[0]);
    }
}

}  // namespace
