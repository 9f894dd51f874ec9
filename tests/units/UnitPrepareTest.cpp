// What the kinds load before the battle shows them: infantry uniforms, small-arms pictures and gun
// textures; a vehicle's three views of model textures and its country's crew template.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "FakeUnitBattle.h"
#include "map/MapServices.h"
#include "units/CrewTemplates.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Infantry and vehicle type numbers are counted separately: 6 is a weapon team when made as an
// InfantryUnit and the Panther when made as a Vehicle, so a constant only has meaning together
// with the class given to make.
constexpr int32_t kRifleSquad = 0;
constexpr int32_t kAtGun = 5;
constexpr int32_t kWeapon92Team = 6;
constexpr int32_t kMachineGunTeam = 8;
constexpr int32_t kPanther = 6;
constexpr int32_t kSherman = 10;
constexpr int32_t kJeep = 43;
// weaponPictures counts the 15 numbers from here on, 1900 to 1914, and subtracts this base, so a
// request for 1905 shows up in the expected sets as 5.
constexpr int32_t kWeaponPictureBase = 1900;

/// A texture handle.
struct Handle : Streamable {};

/// Hands out handles, remembering the number behind each, which were tried and whether mipmaps were asked
/// for at the time. Only the numbers in `existing` are found by a try.
class RecordingPictures : public MapPictureSource {
public:
    // The mipmaps member is a copy of the switch at the moment of the request, so a test can still
    // check it after prepare has turned the switch off again.
    struct Request {
        int32_t number;
        bool tried;
        bool mipmaps;
    };
    // Constructing the recorder installs it as the global picture source and destroying it leaves
    // none, so only one may live at a time. The tests declare it before the battle: locals go in
    // reverse order, so the battle is torn down while the recorder is still installed.
    RecordingPictures() { mapServices().pictures = this; }
    ~RecordingPictures() override { mapServices().pictures = nullptr; }
    RecordingPictures(const RecordingPictures&) = delete;
    RecordingPictures& operator=(const RecordingPictures&) = delete;

    // This succeeds for any number and ignores `existing`; only tryTexture can come back empty. A
    // sharper texture is recorded in the same way, so the tests do not tell the two calls apart.
    MapTexture* texture(int32_t number) override { return make(number, false); }
    MapTexture* sharperTexture(int32_t number) override { return make(number, false); }
    // A failed try is recorded too before null is returned, which lets the tests count attempts
    // and not just the pictures found.
    MapTexture* tryTexture(int32_t number) override {
        return existing.count(number) != 0 ? make(number, true) : (record(number, true), nullptr);
    }
    void setMipmapLoading(bool on) override { mipmaps = on; }

    /// The number of the picture in a slot; -1 for an empty slot.
    int32_t numberIn(const Streamable* picture) const {
        // The lookup goes by handle address. An empty slot holds null, which make never enters in
        // the map, so it falls through to -1.
        auto found = numbers.find(picture);
        return found != numbers.end() ? found->second : -1;
    }
    // Both ends of the slot range are included: first 1 and last 6 give six numbers, in slot
    // order.
    std::vector<int32_t> slotNumbers(const Unit& unit, int32_t set, int32_t first, int32_t last) const {
        std::vector<int32_t> out;
        for (int32_t slot = first; slot <= last; ++slot) {
            out.push_back(numberIn(unit.cachedPictures[static_cast<size_t>(set)][static_cast<size_t>(slot)]));
        }
        return out;
    }
    /// The small-arms pictures asked for, as numbers 0-14.
    std::set<int32_t> weaponPictures() const {
        // A set drops repeats and order, so the tests check which pictures are wanted, not how
        // often or in what sequence they are asked for.
        std::set<int32_t> out;
        for (const Request& r : requests) {
            if (r.number >= kWeaponPictureBase && r.number < kWeaponPictureBase + 15) {
                out.insert(r.number - kWeaponPictureBase);
            }
        }
        return out;
    }

    std::set<int32_t> existing;
    std::vector<Request> requests;
    bool mipmaps = false;

private:
    void record(int32_t number, bool tried) {
        requests.push_back({number, tried, mipmaps});
    }
    // Each call creates a new handle, even for a number handed out before, so two slots showing
    // the same number hold separate objects. The recorder never deletes them; that is left to
    // whoever receives them. If a freed address is used again, the new number overwrites the old
    // entry.
    MapTexture* make(int32_t number, bool tried) {
        record(number, tried);
        auto* picture = new Handle;
        numbers[picture] = number;
        return picture;
    }
    std::map<const Streamable*, int32_t> numbers;
};

// Set 0 follows the unit's own country and set 1 its nationality, and the two can differ: country
// 1 wears its own numbers in set 0 but the American ones in set 1. Its date values 4411 and 4412
// pin the change to the late uniforms from both sides.
TEST(InfantryPrepare, UniformsByCountryNationalityAndDate) {
    FixtureTables tables;
    struct Case {
        int32_t country;
        int32_t date;
        std::vector<int32_t> own;          ///< slots 1-6 of set 0
        std::vector<int32_t> nationality;  ///< slots 1-6 of set 1
    };
    // Slot 6 repeats the number of slot 3 in these rows, 5002 here; country 1 is the exception,
    // with a number of its own there.
    const std::vector<int32_t> us{5000, 5001, 5002, 5003, 5004, 5002};
    const std::vector<int32_t> usLate{5000, 5041, 5042, 5043, 5044, 5042};
    const Case cases[] = {
        {0, 4408, us, us},
        {0, 4412, usLate, usLate},
        {1, 4411, {5000, 5006, 5007, 5008, 5009, 5062}, us},
        {1, 4412, {5000, 5066, 5067, 5068, 5069, 5063}, usLate},
        // The first slot of row 4 is empty; the nationality's first country is 3.
        {4, 4408, {-1, 5051, 5052, 5053, 5054, 5052}, {5010, 5011, 5012, 5013, 5014, 5012}},
        {6, 4501, {5015, 5016, 5017, 5018, 5019, 5017}, {5015, 5016, 5017, 5018, 5019, 5017}},
    };
    for (const Case& c : cases) {
        // Recorder and battle are new for each case, so no requests or handles carry over from the
        // one before.
        RecordingPictures pictures;
        FakeUnitBattle battle;
        battle.dateYymm = c.date;
        auto* squad = battle.make<InfantryUnit>(kRifleSquad, c.country, 100.0f, 100.0f);
        squad->prepare();
        EXPECT_EQ(pictures.slotNumbers(*squad, 0, 1, 6), c.own) << c.country << " " << c.date;
        EXPECT_EQ(pictures.slotNumbers(*squad, 1, 1, 6), c.nationality) << c.country << " " << c.date;
        // The uniform starts at slot 1; slot 0 of this set must stay empty for a squad.
        EXPECT_EQ(pictures.slotNumbers(*squad, 0, 0, 0), std::vector<int32_t>{-1});
        // Preparing again replaces the textures instead of piling them up (the sanitizer build checks).
        squad->prepare();
        EXPECT_EQ(pictures.slotNumbers(*squad, 0, 1, 6), c.own);
    }
}

// A snow picture has the plain number plus 10000. With only 15001 and 15002 present, slots 2 and 3
// change on snow while 5003 stays because 15003 is not found. Slot 6 shares number 5002 with slot
// 3 and so turns into 15002 as well. Grounds 5 and 6 stand on either side of the limit.
TEST(InfantryPrepare, SnowPicturesAreTriedFirstAndFallBackToThePlainOnes) {
    FixtureTables tables;
    for (int32_t ground : {5, 6, 7, 8}) {
        RecordingPictures pictures;
        pictures.existing = {15001, 15002};
        FakeUnitBattle battle;
        battle.ground = ground;
        auto* squad = battle.make<InfantryUnit>(kRifleSquad, 0, 100.0f, 100.0f);
        squad->prepare();
        const bool snow = ground >= 6;
        const std::vector<int32_t> expected =
            snow ? std::vector<int32_t>{5000, 15001, 15002, 5003, 5004, 15002}
                 : std::vector<int32_t>{5000, 5001, 5002, 5003, 5004, 5002};
        EXPECT_EQ(pictures.slotNumbers(*squad, 0, 1, 6), expected) << ground;
        const bool triedAny = std::any_of(pictures.requests.begin(), pictures.requests.end(),
                                          [](const auto& r) { return r.tried; });
        // Off snow there must be no try at all, even though the snow pictures exist here; the
        // plain numbers are requested directly.
        EXPECT_EQ(triedAny, snow) << ground;
    }
}

TEST(InfantryPrepare, ACountryThatIsNoCountryLeavesItsOwnUniformEmpty) {
    FixtureTables tables;
    RecordingPictures pictures;
    FakeUnitBattle battle;
    auto* squad = battle.make<InfantryUnit>(kRifleSquad, 0, 100.0f, 100.0f);
    // One squad is prepared again and again with its country overwritten, so set 1 is filled anew
    // each time while set 0 has to stay empty.
    for (int32_t country : {19, 25, -1, 255}) {
        squad->country = country;
        squad->prepare();
        // The round brackets matter: they make six elements of -1, where braces would make a list
        // of the two values 6 and -1.
        EXPECT_EQ(pictures.slotNumbers(*squad, 0, 1, 6), std::vector<int32_t>(6, -1)) << country;
        // The other set follows the nationality, which an unknown country reads as the Americans'.
        EXPECT_EQ(pictures.slotNumbers(*squad, 1, 1, 2), (std::vector<int32_t>{5000, 5001})) << country;
    }
}

// The sets are compared whole, so a picture loaded without need fails the test just as a missing
// one does. Set {5, 6, 9} stands for the pictures 1905, 1906 and 1909.
TEST(InfantryPrepare, SmallArmsPicturesByWhatEachLevelShowsAndNationality) {
    FixtureTables tables;
    struct Case {
        const char* what;
        int32_t type;
        int32_t country;
        std::set<int32_t> pictures;
    };
    const Case cases[] = {
        // Rifles and, at full knowledge, the second figure's submachine gun.
        {"American squad", kRifleSquad, 0, {5, 6, 9}},
        {"German squad", kRifleSquad, 6, {8, 6, 4, 1}},
        {"British squad", kRifleSquad, 3, {7, 6, 11}},
        {"French squad", kRifleSquad, 17, {5, 6, 9}},
        // Rifles seen from afar, the machine gun once it is known.
        {"American machine guns", kMachineGunTeam, 0, {5, 6, 14, 13}},
        {"German machine guns", kMachineGunTeam, 6, {8, 6, 1, 0}},
        {"sniper", kWeapon92Team, 0, {5, 6, 10}},
        // A gun team shows a served gun at level 2 (no pictures), its carbines from level 3.
        {"gun team", kAtGun, 0, {3, 1}},
    };
    for (const Case& c : cases) {
        RecordingPictures pictures;
        FakeUnitBattle battle;
        auto* unit = battle.make<InfantryUnit>(c.type, c.country, 100.0f, 100.0f);
        unit->prepare();
        EXPECT_EQ(pictures.weaponPictures(), c.pictures) << c.what;
    }
}

// The gun model's textures go to set 2 from slot 0. Only 15001 exists, so on ground 7 the middle
// slot takes the snow picture while its neighbours fall back to 5000 and 5002. A rifle squad has
// no gun model, and its set 2 starts empty.
TEST(InfantryPrepare, AGunTeamLoadsItsGunModelsTextures) {
    FixtureTables tables;
    for (int32_t ground : {2, 7}) {
        RecordingPictures pictures;
        pictures.existing = {15001};
        FakeUnitBattle battle;
        battle.ground = ground;
        auto* gun = battle.make<InfantryUnit>(kAtGun, 0, 100.0f, 100.0f);
        gun->prepare();
        const std::vector<int32_t> expected =
            ground == 7 ? std::vector<int32_t>{5000, 15001, 5002, -1} : std::vector<int32_t>{5000, 5001, 5002, -1};
        EXPECT_EQ(pictures.slotNumbers(*gun, 2, 0, 3), expected) << ground;
        auto* squad = battle.make<InfantryUnit>(kRifleSquad, 0, 100.0f, 100.0f);
        squad->prepare();
        EXPECT_EQ(pictures.slotNumbers(*squad, 2, 0, 0), std::vector<int32_t>{-1});
    }
}

// Each kind of running gear has three numbers in a row, starting at 4020 for the Sherman, 4023 for
// the Panther and 4026 for the jeep. Grounds 0 to 2 add nothing, 3 to 5 add 1 and 6 or more add 2,
// so the Panther on ground 7 gets 4023 + 2 = 4025.
TEST(VehiclePrepare, RunningGearByMobilityFlagsAndGround) {
    FixtureTables tables;
    struct Case {
        int32_t type;
        int32_t ground;
        int32_t texture;
    };
    const Case cases[] = {
        {kSherman, 0, 4020}, {kSherman, 2, 4020}, {kSherman, 3, 4021}, {kSherman, 5, 4021}, {kSherman, 6, 4022},
        {kSherman, 8, 4022}, {kPanther, 2, 4023}, {kPanther, 4, 4024}, {kPanther, 7, 4025}, {kJeep, 2, 4026},
        {kJeep, 3, 4027},    {kJeep, 6, 4028},
    };
    for (const Case& c : cases) {
        RecordingPictures pictures;
        FakeUnitBattle battle;
        battle.ground = c.ground;
        auto* vehicle = battle.make<Vehicle>(c.type, 0, 100.0f, 100.0f);
        vehicle->prepare();
        EXPECT_EQ(pictures.slotNumbers(*vehicle, 2, 0, 0), std::vector<int32_t>{c.texture}) << c.type << " " << c.ground;
        // The generic tank is tracked and plain.
        const int32_t generic = vehicle->genericType;
        // This applies only to vehicles whose generic type is the tank row. The expected number
        // then starts from 4020 whatever the vehicle's own gear is.
        if (generic == kGenericTankRow) {
            const int32_t base = 4020 + (c.ground >= 6 ? 2 : c.ground >= 3 ? 1 : 0);
            EXPECT_EQ(pictures.slotNumbers(*vehicle, 0, 0, 0), std::vector<int32_t>{base});
        }
    }
}

// Slot 0 of the view is the running gear, so the parts begin at slot 1 and slot n holds 4399 + n.
// The only snow pictures present belong to the first and last part, which checks both ends of the
// range.
TEST(VehiclePrepare, PartSlotsFromTheRiderLayoutWithSnowVariantsInsideTheMipmapBracket) {
    FixtureTables tables;
    for (int32_t ground : {2, 7}) {
        RecordingPictures pictures;
        pictures.existing = {14400, 14415};
        FakeUnitBattle battle;
        battle.ground = ground;
        auto* panther = battle.make<Vehicle>(kPanther, 6, 100.0f, 100.0f);
        panther->prepare();
        // The -1 entries, in slots 3 and 9, are the zeros of the layout: no picture is requested
        // for them.
        std::vector<int32_t> expected{4400, 4401, -1, 4403, 4404, 4405, 4406, 4407, -1, 4409, 4410,
                                      4411, 4412, 4413, 4414, 4415};
        if (ground == 7) {
            expected.front() = 14400;
            expected.back() = 14415;
        }
        EXPECT_EQ(pictures.slotNumbers(*panther, 2, 1, 16), expected) << ground;
        // Tries come only on snow, for every listed number of the real view's layout but the zeros.
        const auto tries = std::count_if(pictures.requests.begin(), pictures.requests.end(), [](const auto& r) {
            return r.tried && r.number >= 14400 && r.number <= 14415;
        });
        // Sixteen part slots less the two zeros leave 14 tries, including the 12 that find
        // nothing.
        EXPECT_EQ(tries, ground == 7 ? 14 : 0);
        for (const auto& request : pictures.requests) {
            // The range takes in plain model numbers and their snow variants; requests outside it
            // are not held to the mipmap rule.
            if (request.number >= 4000 && request.number < 20000) {
                EXPECT_TRUE(request.mipmaps) << request.number;
            }
        }
        // prepare has to switch mipmap loading off again, or later loads through the same source
        // would inherit it.
        EXPECT_FALSE(pictures.mipmaps);
    }
}

// Both types are overwritten after make, so that views 1 and 0 differ from the real Sherman in
// view 2. The ground is left at the fixture's default, and the numbers expected are those of the
// lowest ground band.
TEST(VehiclePrepare, ViewsTwoOneAndZeroShowTheRealThePartlyIdentifiedAndTheGenericType) {
    FixtureTables tables;
    RecordingPictures pictures;
    FakeUnitBattle battle;
    auto* sherman = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    // A partly identified row that the fixture holds: the jeep's model shows in view 1.
    sherman->partlyIdentifiedType = kJeep;
    sherman->genericType = kGenericSoftSkinRow;
    sherman->prepare();
    EXPECT_EQ(pictures.slotNumbers(*sherman, 2, 0, 4), (std::vector<int32_t>{4020, 4100, 4101, 4102, -1}));
    EXPECT_EQ(pictures.slotNumbers(*sherman, 1, 0, 2), (std::vector<int32_t>{4026, 4200, -1}));
    EXPECT_EQ(pictures.slotNumbers(*sherman, 0, 0, 1), (std::vector<int32_t>{4026, -1}));
    // The real type first, then the partly identified one, then the generic one.
    std::vector<int32_t> gear;
    // Only running gear numbers are kept, one for each view, so their sequence gives the order in
    // which the views load. 4026 appears twice because the jeep and the generic soft-skin row each
    // request it for their own view.
    for (const auto& r : pictures.requests) {
        if (r.number >= 4020 && r.number <= 4028) {
            gear.push_back(r.number);
        }
    }
    EXPECT_EQ(gear, (std::vector<int32_t>{4020, 4026, 4026}));
}

TEST(VehiclePrepare, MakesOneCrewTemplatePerCountryWhileABattleMapExists) {
    FixtureTables tables;
    RecordingPictures pictures;
    CrewTemplates crews;
    FakeUnitBattle battle;
    auto* first = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    auto* second = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    auto* german = battle.make<Vehicle>(kPanther, 6, 100.0f, 100.0f);
    first->prepare();
    Streamable* made = battle.map.scene.crewTemplates[static_cast<size_t>(first->country)];
    // This has to stop the test on null: the later comparison with `made` would otherwise hold for
    // two empty entries and prove nothing.
    ASSERT_NE(made, nullptr);
    second->prepare();
    german->prepare();
    EXPECT_EQ(battle.map.scene.crewTemplates[static_cast<size_t>(first->country)], made);
    EXPECT_NE(battle.map.scene.crewTemplates[static_cast<size_t>(german->country)], nullptr);
    const auto templates = std::count_if(battle.map.scene.crewTemplates.begin(),
                                         battle.map.scene.crewTemplates.end(), [](auto* t) { return t != nullptr; });
    // Three vehicles give two templates, as the two Shermans share a country.
    EXPECT_EQ(templates, 2);
    // Without a battle nothing is made.
    setUnitServices(nullptr);
    // This vehicle is set up by hand with init because make would tie it to the battle. The
    // services are put back afterwards, so they are installed again when the battle is torn down.
    Vehicle alone;
    alone.init(kSherman, 0, 2, 0.0f, 0.0f, 0.0f);
    alone.prepare();
    setUnitServices(&battle);
}

// The order is the point: prepare makes the template bare, the first load dresses it, the release
// empties it, and the second load must reach the same template again. The two loads pass different
// flags, and both have to dress it.
TEST(VehiclePrepare, TheMapsTextureLoadDressesTheCrewTemplatesAgainAfterARelease) {
    FixtureTables tables;
    RecordingPictures pictures;
    CrewTemplates crews;
    FakeUnitBattle battle;
    auto* tank = battle.make<Vehicle>(kSherman, 0, 100.0f, 100.0f);
    tank->prepare();  // the units prepare first and make the templates; the map's load dresses them
    Unit* crew = static_cast<Unit*>(battle.map.scene.crewTemplates[static_cast<size_t>(tank->country)]);
    ASSERT_NE(crew, nullptr);
    // The lambda reads the template's slots anew at each call, so each check sees the state left
    // by the step just before it.
    auto uniform = [&] { return pictures.slotNumbers(*crew, 0, 1, 3); };
    const std::vector<int32_t> undressed{-1, -1, -1};
    EXPECT_EQ(uniform(), undressed);
    battle.map.loadTextures(false);
    const std::vector<int32_t> dressed = uniform();
    // Without this check the final comparison could pass with a template that was never dressed at
    // all.
    ASSERT_NE(dressed, undressed) << "the template wears its country's uniform";
    battle.map.releasePictures();
    EXPECT_EQ(uniform(), undressed);
    battle.map.loadTextures(true);
    EXPECT_EQ(uniform(), dressed);
}

}  // namespace
