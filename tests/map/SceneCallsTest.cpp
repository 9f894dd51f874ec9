// What units and the battle ask the scene to draw through the map, and the crew templates the map makes on
// first request.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "RecordingSceneDrawing.h"
#include "app/toolkit/PString.h"
#include "map/Battlefield.h"
#include "map/MapFixtures.h"
#include "map/MapServices.h"
#include "map/Structure.h"

namespace {

using maptest::RecordingSceneDrawing;

TEST(SceneCalls, ReachTheInstalledSceneInOrderAndNothingWithoutOne) {
    Battlefield map;
    const PString31 status("Pinned");
    const PString31 ammo("Out of Ammo");
    {
        // Nothing installed: every call is a quiet no-op.
        map.drawFloatingText(status, 1, ammo, 0, 1.0f, 2.0f, 3.0f);
        map.setLineStyle(13);
        map.drawDrapedLine(0, 0, 0, 1, 1, 1, false);
    }
    RecordingSceneDrawing scene;
    map.drawFloatingText(status, 1, ammo, 0, 1.0f, 2.0f, 3.0f);
    // The style is set by its own call and recorded with each line drawn after it, so the two
    // lines must carry 13 and 14 in turn.
    map.setLineStyle(13);
    map.drawDrapedLine(1, 2, 3, 4, 5, 6, false);
    map.setLineStyle(14);
    map.drawDrapedLine(6, 5, 4, 3, 2, 1, true);
    ASSERT_EQ(scene.texts.size(), 1u);
    EXPECT_EQ(scene.texts[0].first, "Pinned");
    EXPECT_EQ(scene.texts[0].firstColour, 1);
    EXPECT_EQ(scene.texts[0].second, "Out of Ammo");
    EXPECT_EQ(scene.texts[0].height, 3.0f);
    ASSERT_EQ(scene.lines.size(), 2u);
    EXPECT_EQ(scene.lines[0].style, 13);
    EXPECT_EQ(scene.lines[0].toHeight, 6.0f);
    EXPECT_FALSE(scene.lines[0].wide);
    EXPECT_EQ(scene.lines[1].style, 14);
    EXPECT_TRUE(scene.lines[1].wide);
}

TEST(SceneCalls, AGroundFloorOccupantWinsOverTheUpperFloorInEitherOrder) {
    Battlefield map;
    maptest::flatBuiltMap(map, 4, 4);
    Structure& house = maptest::addStructure(map, 31, 1, 1);
    struct Case {
        const char* what;
        uint8_t before;  ///< the state the frame started the structure with
        std::vector<bool> upperFloors;
        uint8_t after;
    };
    const Case cases[] = {
        {"ground, then upper floor", kStandingEmpty, {false, true}, kOccupiedBelow},
        {"upper floor, then ground", kStandingEmpty, {true, false}, kOccupiedBelow},
        {"upper floor only", kStandingEmpty, {true, true}, kOccupiedAbove},
        {"nobody", kStandingEmpty, {}, kStandingEmpty},
        {"collapsed, upper floor", kOccupiedBelow, {true}, kOccupiedBelow},
    };
    for (const Case& c : cases) {
        // Marks build up in drawState, and an upper-floor mark cannot replace a ground-floor one.
        // Each case therefore puts its own starting state back, or the previous occupant would
        // carry over.
        house.drawState = c.before;
        for (bool upper : c.upperFloors) {
            map.markStructureOccupied(30.0f, 30.0f, upper);
        }
        EXPECT_EQ(house.drawState, c.after) << c.what;
    }
    // 70 m is tile 3 on both axes, still on the 4 x 4 map but empty. The house keeps
    // kOccupiedBelow, the state the last case left.
    map.markStructureOccupied(70.0f, 70.0f, false);  // no structure there: nothing happens
    EXPECT_EQ(house.drawState, kOccupiedBelow);
}

/// Makes counted stand-ins for the templates.
class CountingCrews : public CrewTemplateControl {
public:
    // Registers itself for its own lifetime. The destructor empties the slot so that later tests
    // do not reach a destroyed control.
    CountingCrews() { mapServices().crewTemplates = this; }
    ~CountingCrews() override { mapServices().crewTemplates = nullptr; }
    // A copy's destructor would empty the slot while the first object is still in use.
    CountingCrews(const CountingCrews&) = delete;
    CountingCrews& operator=(const CountingCrews&) = delete;
    void releaseSideObjects(Streamable& crew) override { (void)crew; }
    // at() throws for a template that was not made here, so preparing a foreign one fails the
    // test.
    void prepare(Streamable& crew) override { prepared.push_back(countryOf.at(&crew)); }
    Streamable* makeCrewTemplate(int32_t country) override {
        made.push_back(country);
        // The pointer is handed out and never deleted here; this class keeps the address only as a
        // key to the country.
        auto* crew = new Streamable;
        countryOf[crew] = country;
        return crew;
    }
    std::vector<int32_t> made;
    std::vector<int32_t> prepared;
    std::map<const Streamable*, int32_t> countryOf;
};

TEST(SceneCalls, ACrewTemplateIsMadeOncePerCountryAndOnlyForCountriesZeroToEighteen) {
    CountingCrews crews;
    Battlefield map;
    // -1 and 19 lie just outside the range, 0 and 18 are its ends, and the second 3 and second 0
    // must find the template already made.
    for (int32_t country : {-1, 19, 255, 3, 3, 0, 18, 0}) {
        map.ensureCrewTemplate(country);
    }
    EXPECT_EQ(crews.made, (std::vector<int32_t>{3, 0, 18}));
    EXPECT_NE(map.scene.crewTemplates[3], nullptr);
    EXPECT_EQ(map.scene.crewTemplates[1], nullptr);
    // Without a control nothing is made, and nothing breaks.
    mapServices().crewTemplates = nullptr;
    map.ensureCrewTemplate(5);
    EXPECT_EQ(map.scene.crewTemplates[5], nullptr);
    mapServices().crewTemplates = &crews;
}

TEST(SceneCalls, LoadingTheMapsTexturesPreparesEveryCrewTemplateFromTheLastCountryToTheFirst) {
    CountingCrews crews;
    Battlefield map;
    // No template exists yet, so this load has nothing to prepare.
    map.loadTextures(false);
    EXPECT_TRUE(crews.prepared.empty());
    for (int32_t country : {3, 0, 18, 7}) {
        map.ensureCrewTemplate(country);
    }
    map.releasePictures();
    map.loadTextures(false);
    // They were made in the order 3, 0, 18, 7, so this result shows that the walk follows the
    // country number downwards and not the order of making.
    EXPECT_EQ(crews.prepared, (std::vector<int32_t>{18, 7, 3, 0}));
    map.loadTextures(true);
    // The second load prepares the same four again, 4 + 4 = 8, with no release in between.
    EXPECT_EQ(crews.prepared.size(), 8u);
    EXPECT_EQ(crews.made.size(), 4u) << "loading prepares the templates there are and makes none";
}

}  // namespace
