// The unit panel in the bar: the battle's summary (date, weather, ground, the sides' strengths and scores
// by the fog of war), a selected unit's view by what the viewer may know, tables indexed by a unit's
// values that draw nothing outside their range, and the score shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/Operation.h"
#include "engine/PictureCache.h"
#include "platform/Files.h"
#include "battle/screen/ScreenFixture.h"
#include "battle/screen/UnitPanel.h"
#include "units/Vehicle.h"

namespace screentest {
namespace {

using Item = UnitPanel::Item;

// Puts the real panel into an open view and questions its layout instead of its pixels. Each query
// runs layout() again, so a change to the battle, the shell or a unit counts at the next query
// without a redraw.
class UnitPanelTest : public ScreenTest {
public:
    void SetUp() override {
        ScreenTest::SetUp();
        openView();
        // The panel exists only once the panes are built, and panel() dereferences it unchecked. A
        // fatal failure in SetUp keeps GoogleTest from running the test body.
        ASSERT_GT(screen.buildScreenPanes(), 0);
        battle().turn = 3;
        battle().turnCount = 20;
        // Year and month as one number: 4406 / 100 is the year 44 and the remainder 6 is June.
        battle().date = 4406;
    }
    // Looks the panel up on each call, so it also finds the new one after the panes are destroyed
    // and built again. Don't keep the reference across a rebuild.
    UnitPanel& panel() { return *screen.bar().unitPanel; }
    std::vector<Item> items() { return panel().layout(); }
    bool shows(int32_t picture) {
        const auto all = items();
        return std::any_of(all.begin(), all.end(), [picture](const Item& i) { return i.picture == picture; });
    }
    /// The text drawn at a point, or "(none)".
    std::string textAt(int32_t x, int32_t y) {
        for (const Item& i : items()) {
            // Picture 0 marks an item as text. The position must match exactly, and the first text
            // there wins.
            if (i.picture == 0 && i.x == x && i.y == y) {
                return i.text;
            }
        }
        return "(none)";
    }
    // Keeps the drawing order and repeated pictures, which the count of grenade pictures relies
    // on.
    std::vector<int32_t> pictures() {
        std::vector<int32_t> out;
        for (const Item& i : items()) {
            if (i.picture != 0) {
                out.push_back(i.picture);
            }
        }
        return out;
    }
    /// A German squad (the viewer's side) or an American one, selected.
    InfantryUnit* selectSquad(int32_t country = kGerman) {
        auto* unit = static_cast<InfantryUnit*>(squad(100.0f, 100.0f, country));
        battle().selectUnit(unit);
        return unit;
    }
};

TEST_F(UnitPanelTest, TheSummaryNamesTheMonthYearWeatherAndGround) {
    struct Case {
        int32_t date, weather, ground;
        const char* month;
        const char* weatherName;
        const char* groundName;
    };
    for (const Case& c : {Case{4406, 0, 0, "June 44", "Clear", "Very Dry"},
                          Case{4501, 5, 8, "January 45", "Snow", "Deep Snow"},
                          Case{4412, 4, 4, "December 44", "Thick Fog", "Mud"}}) {
        battle().date = c.date;
        battle().weather = c.weather;
        battle().groundCondition = c.ground;
        EXPECT_EQ(textAt(145, 56), c.month) << c.date;
        EXPECT_EQ(textAt(226, 56), c.weatherName) << c.date;
        EXPECT_EQ(textAt(226, 77), c.groundName) << c.date;
    }
    EXPECT_TRUE(panel().summaryShown());
    EXPECT_EQ(textAt(171, 14), "3");
    EXPECT_EQ(textAt(227, 14), "20");
    battle().computingPhase = 1;
    // Only the date gives way to the bar; the ground condition beside it stays, as the next check
    // shows.
    EXPECT_EQ(textAt(145, 56), "(none)") << "the progress bar covers the date while a minute is computed";
    EXPECT_EQ(textAt(226, 77), "Mud");
    // Must be reset here: with the phase still set, the date would be missing because of the bar
    // and the check of month 13 would prove nothing.
    battle().computingPhase = 0;
    // Values from a file outside their tables name nothing and read nothing past them.
    battle().date = 4413;
    // One past the highest weather tried above, which is 5, while the ground goes below the start
    // of its table.
    battle().weather = 6;
    battle().groundCondition = -1;
    EXPECT_EQ(textAt(145, 56), "(none)");
    EXPECT_EQ(textAt(226, 56), "(none)");
    EXPECT_EQ(textAt(226, 77), "(none)");
    pump();  // drawn for real under the sanitizers
}

TEST_F(UnitPanelTest, TheOtherSidesStrengthShowsOnlyByTheFogOfWarAndScoresNotInAnOperation) {
    // 0.756 tells truncating from rounding: it must show as 75%, not 76%.
    battle().remainingStrength = {0.756f, 0.42f};
    battle().bonusPoints = {456, 544};  // each side scores its bonus out of both: 45.6% and 54.4%
    battle().computeScore(false);
    // The share is 45.6 plus a half, so that cutting off the decimals rounds it: 46.1 shows as
    // 46%. In the same way 54.4 becomes 54.9 and shows as 54%.
    EXPECT_FLOAT_EQ(panel().scoreShare(0), 46.1f);
    struct Case {
        int32_t fog;
        const char* other;
    };
    for (const Case& c : {Case{0, "42%"}, Case{1, "42%"}, Case{2, "-"}}) {
        shell.fog = c.fog;
        EXPECT_EQ(textAt(95, 60), "75%") << "the viewer's own, truncated";
        // The other side's column repeats the first one 266 pixels further right.
        EXPECT_EQ(textAt(266 + 95, 60), c.other) << c.fog;
    }
    // Turn 21 of 20 means the battle is over. The fog is still 2 from the last case, so the
    // strength appears because of the end and not because of the fog.
    battle().turn = battle().turnCount + 1;
    EXPECT_EQ(textAt(266 + 95, 60), "42%") << "everything shows once the battle is over";
    EXPECT_EQ(textAt(171, 14), "--");
    EXPECT_EQ(textAt(95, 76), "46%");
    EXPECT_EQ(textAt(266 + 95, 76), "54%");
    shell.operation = true;
    EXPECT_EQ(textAt(95, 76), "-");
    EXPECT_EQ(textAt(266 + 95, 76), "-");
}

TEST_F(UnitPanelTest, AnEliminatedUnitShowsItsPictureAndNothingBelow) {
    InfantryUnit* unit = selectSquad(kAmerican);
    unit->active = 0;
    unit->spottedLevel = 4;
    // Without fog the enemy is fully known, so nothing is left out for lack of knowledge; what is
    // missing is missing because the unit is eliminated.
    shell.fog = 0;
    const std::vector<Item> all = items();
    EXPECT_FALSE(panel().summaryShown());
    ASSERT_FALSE(all.empty());
    // Being last in the layout proves that no state is drawn after the picture.
    EXPECT_EQ(all.back().picture, 1091) << "the last thing drawn";
    EXPECT_EQ(all.back().x, 215);
    EXPECT_EQ(all.back().alignment, 0) << "centred";
    // An abandoned vehicle shows its own picture, and a heard-only wreck nothing of its state.
    Vehicle* tank = static_cast<Vehicle*>(add(kCategoryVehicle, kSherman, kAmerican, 120.0f, 100.0f));
    tank->active = 0;
    tank->abandoned.restore(0);  // a wreck without the destroyed flag was left by its crew
    tank->spottedLevel = 4;
    battle().selectUnit(tank);
    EXPECT_EQ(items().back().picture, 1047);
    // The same wreck, now only heard: its state must give way to the heard picture, or the panel
    // would give away that it is abandoned.
    tank->spottedLevel = 1;
    shell.fog = 2;
    EXPECT_FALSE(shows(1047));
    EXPECT_TRUE(shows(1087));
}

TEST_F(UnitPanelTest, AHeardOnlyEnemyShowsItsLongLabelTheHeardPictureAndNoPlace) {
    InfantryUnit* enemy = selectSquad(kAmerican);
    enemy->spottedLevel = 1;
    shell.fog = 2;
    // Makes sure that the level and the fog really add up to heard-only before the panel is judged
    // by it.
    ASSERT_EQ(enemy->knowledgeLevel(true), 1);
    PString127 label;
    // The expected text comes from the unit itself, so the test holds the panel to that label
    // without fixing its wording.
    enemy->contactLabel(label, 1);
    EXPECT_EQ(textAt(62, 14), std::string(label.view()));
    EXPECT_TRUE(shows(1087));
    EXPECT_FALSE(shows(1007)) << "not named";
    EXPECT_EQ(textAt(163, 76), "(none)");
    EXPECT_FALSE(shows(1060));
    EXPECT_FALSE(shows(1082)) << "no read-out without full information";
}

TEST_F(UnitPanelTest, FullInformationFollowsTheSideTheFogOfWarAndTheSpotting) {
    struct Case {
        bool own;
        int32_t fog;
        int32_t spotted;
        bool full;
    };
    // An own unit is fully known even at level 0, and so is any unit without fog. Under fog 1 an
    // enemy needs level 2, and under fog 2 not even level 4 is enough.
    const Case cases[] = {
        {true, 2, 0, true},  {false, 0, 0, true},  {false, 1, 2, true},
        {false, 1, 1, false}, {false, 2, 4, false},
    };
    for (const Case& c : cases) {
        InfantryUnit* unit = selectSquad(c.own ? kGerman : kAmerican);
        unit->spottedLevel = c.spotted;
        shell.fog = c.fog;
        // The read-out and the name show only with full information.
        EXPECT_EQ(textAt(110, 56) != "(none)", c.full) << c.own << " fog " << c.fog << " spotted " << c.spotted;
        EXPECT_EQ(shows(1007), c.full) << "named only with full information";
    }
}

TEST_F(UnitPanelTest, TheReadOutListsTheRoundsByKindAndTheStatesOfTheWeapons) {
    Vehicle* tank = static_cast<Vehicle*>(add(kCategoryVehicle, kSherman, kGerman, 100.0f, 100.0f));
    battle().selectUnit(tank);
    tank->rounds = {12, 5, 0, 0, 3};
    tank->readiness = 1.0f;
    // The kinds follow the order of the array, and those with no rounds are skipped. Each entry
    // ends in a blank, so the text does too.
    EXPECT_EQ(textAt(110, 56), "12h 5a 3s ");
    tank->rounds = {};
    EXPECT_EQ(textAt(110, 56), "empty");
    EXPECT_TRUE(shows(1089)) << "main weapon ready";
    tank->readiness = 0.0f;
    EXPECT_FALSE(shows(1089));
    tank->pauseSteps = 1;
    tank->commandDelay = 4.0f;
    EXPECT_TRUE(shows(1051));
    EXPECT_EQ(textAt(311, 57), "19");
    // The orders delay is still set, so the absence of its picture below shows that the stun takes
    // precedence.
    tank->gunCrewStun = 2.0f;
    EXPECT_TRUE(shows(1090)) << "a shaken crew comes before the orders delay";
    EXPECT_FALSE(shows(1051));
    tank->buttonedUp = 1;
    EXPECT_TRUE(shows(1088));
}

TEST_F(UnitPanelTest, AnInfantryReadOutShowsJamOrItsRoundsAndOneGrenadePictureEach) {
    InfantryUnit* unit = selectSquad();
    unit->antitankGrenades = 2;
    // A weapon that will not fire reads JAM whatever its rounds, so the time is reset before the
    // rounds are checked.
    unit->timeToNextShot = kWillNotFire;
    const std::vector<int32_t> shown = pictures();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 1084), 2) << "Axis grenades";
    // LOW at the end depends on the squad having no main weapon, so a change to the fixture's
    // squad type should stop the test here.
    ASSERT_EQ(unit->type()->mainWeapon, kNoWeapon) << "(the fixture's rifle squad)";
    EXPECT_EQ(textAt(110, 56), "JAM");
    unit->timeToNextShot = 0.0f;
    unit->rounds[kAmmoHe] = 4;
    EXPECT_EQ(textAt(110, 56), "4");
    unit->rounds[kAmmoHe] = 0;
    EXPECT_EQ(textAt(110, 56), "LOW") << "no main weapon and no rounds";
}

TEST_F(UnitPanelTest, ASplitHalfCountsItsCasualtiesFromItsHalfOfTheMen) {
    InfantryUnit* a = selectSquad();
    InfantryUnit* b = static_cast<InfantryUnit*>(squad(110.0f, 100.0f));
    a->splitPartner = b;
    b->splitPartner = a;
    a->firstHalf = 1;
    b->firstHalf = 0;
    const int32_t full = a->fullStrength();
    // Casualties count from the full strength, so a half starts with the other half's men already
    // missing. With nine men the first half starts at 9 / 2 = 4 and the second at 10 / 2 = 5. Here
    // a has 5 and shows 1, while b has 7 and shows 2.
    a->casualties = full / 2 + 1;
    b->casualties = (full + 1) / 2 + 2;
    EXPECT_EQ(textAt(342, 35), "1");
    battle().selectUnit(b);
    EXPECT_EQ(textAt(342, 35), "2");
    b->casualties = (full + 1) / 2;
    EXPECT_EQ(textAt(342, 35), "(none)") << "no casualties of its own: no mark";
    EXPECT_FALSE(shows(1006));
}

TEST_F(UnitPanelTest, TablesIndexedByAUnitsValuesDrawNothingOutsideThem) {
    struct Case {
        int32_t (*table)(int32_t);
        int32_t index;
        int32_t picture;
    };
    // Picture 0 means that nothing is drawn. Most tables are tried at their last index and one
    // past it, such as flag 5 giving 425 and flag 6 giving 0. The men's pictures don't rise with
    // the index: 3 gives 1022 but 5 gives 1021.
    const Case cases[] = {
        {UnitPanel::flagPicture, 0, 420},        {UnitPanel::flagPicture, 5, 425},
        {UnitPanel::flagPicture, 6, 0},          {UnitPanel::flagPicture, -1, 0},
        {UnitPanel::menPicture, 3, 1022},        {UnitPanel::menPicture, 5, 1021},
        {UnitPanel::menPicture, 6, 0},           {UnitPanel::experiencePicture, 5, 1035},
        {UnitPanel::experiencePicture, 6, 0},    {UnitPanel::fatiguePicture, 4, 1044},
        {UnitPanel::fatiguePicture, 5, 0},       {UnitPanel::suppressionPicture, 7, 1077},
        {UnitPanel::suppressionPicture, 8, 0},   {UnitPanel::iconPicture, 26, 1126},
        {UnitPanel::iconPicture, 27, 0},         {UnitPanel::iconPicture, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.table(c.index), c.picture) << c.index;
    }
    // A unit read from a file with values past the tables is shown without them, and drawn safely.
    InfantryUnit* unit = selectSquad();
    // Both values lie past their tables, which end at 5 for experience and 4 for fatigue.
    unit->experience = 9;
    unit->fatigue = 7;
    unit->readiness = 0.0f;
    const std::vector<int32_t> shown = pictures();
    for (int32_t p : shown) {
        // The range takes in the pictures of both tables, whose last entries are 1035 and 1044.
        EXPECT_FALSE(p >= 1030 && p <= 1044) << p;
    }
    pump();
}

TEST_F(UnitPanelTest, TheUnitsIconsAreLoadedWithThePanel) {
    // Built after the unit exists, the panel loads the unit's two icons.
    Unit* unit = squad(100.0f, 100.0f);
    // The folder must be set before the rebuild, as the panel loads its pictures while it is
    // built.
    app->pictureCache()->setFolder(platform::gamePath(VELMORA_BINARY_DIR "/program") + "\\");
    // SetUp built the panel before this unit existed, so the panes are built a second time to
    // include its icons.
    screen.destroyScreenPanes();
    ASSERT_GT(screen.buildScreenPanes(), 0);
    EXPECT_NE(panel().picture(UnitPanel::kFirstIcon + unit->iconIndex(4)), nullptr);
    EXPECT_NE(panel().picture(UnitPanel::kFirstIcon + unit->iconIndex(3)), nullptr);
    EXPECT_NE(panel().picture(1091), nullptr);
    EXPECT_NE(panel().picture(425), nullptr);
}

}  // namespace
}  // namespace screentest
