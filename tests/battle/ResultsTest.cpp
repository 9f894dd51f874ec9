// The end of a battle: the result tallies of the units, the results sheet's lines and an operation's
// running totals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/toolkit/Random.h"
#include "battle/BattleFixtures.h"
#include "battle/BattleResults.h"
#include "battle/Operation.h"
#include "battle/TurnDoubles.h"
#include "units/InfantryUnit.h"

using namespace battletest;

// GoogleTest finds this overload by argument-dependent lookup, so it stands at global scope and
// not in the unnamed namespace; a failed comparison then prints readable lines.
void PrintTo(const ResultsLine& line, std::ostream* out) {
    *out << "{" << line.row << ", " << line.x << ", \"" << line.text << "\", " << line.width << "}";
}

namespace {

constexpr int32_t kMortarTeam = 17;

/// An operation of a set number of battles whose night battles the test names.
class NightlyOperation : public OperationDouble {
public:
    // With nights = {3}, battle 3 gives 2 and each other battle gives 0.
    int32_t daylightOfBattle(int32_t battle) const override {
        return std::find(nights.begin(), nights.end(), battle) != nights.end() ? 2 : 0;
    }
    // A fixed answer the test can set; left at 0, it is expected to read as a draw on the last
    // sheet.
    int32_t resultLevel() const override { return result; }
    void updateFrontLine() override { ++frontLineUpdates; }

    std::vector<int32_t> nights;
    int32_t result = 0;
    int32_t frontLineUpdates = 0;
};

std::vector<ResultsLine> linesOf(const ResultsSheet& sheet) {
    return sheet.lines;
}

/// The text at the row and column, or "(none)".
std::string textAt(const ResultsSheet& sheet, int32_t row, int32_t x) {
    // Row and x must both match exactly, and the first match wins. The "(none)" fallback lets a
    // test check that a line is absent.
    for (const ResultsLine& line : sheet.lines) {
        if (line.row == row && line.x == x) {
            return line.text;
        }
    }
    return "(none)";
}

// The tallies run in the order casualties, captured, mortars, guns, pillboxes, vehicles,
// airplanes, men OK. The tests change single fields of these facts, so a new value here shifts the
// expected texts in several of them.
ResultsFacts battleFacts() {
    ResultsFacts facts;
    facts.attacker = 0;
    facts.tallies[0] = {12, 0, 1, 0, 0, 2, 0, 30};
    facts.tallies[1] = {1, 4, 0, 0, 0, 0, 0, 25};
    facts.killedInAction = {3, 0};
    facts.fractions = {0.62f, 0.38f};
    return facts;
}

}  // namespace

TEST(ResultsSheet, ColumnsTalliesFootersAndTheResultStandOnTheirRows) {
    const ResultsSheet sheet = buildResultsSheet(battleFacts());
    // The attacker's column stands at x 113, the defender's at 376 and the result at 245. A tally
    // of zero gets no line and the next one moves up: the Axis captured nobody, so its mortar
    // takes row 2. The footers keep rows 9 and 10 however short the column is.
    const std::vector<ResultsLine> expected = {
        {0, 113, "Axis Attacker"},
        {1, 113, "12 casualties (3 KIA)"},
        {2, 113, "1 mortar destroyed"},
        {3, 113, "2 vehicles knocked out"},
        {0, 376, "Allied Defender"},
        {1, 376, "1 casualty (0 KIA)"},
        {2, 376, "4 captured"},
        {9, 113, "Men OK: 30"},
        {10, 113, "Score: 62"},
        {9, 376, "Men OK: 25"},
        {10, 376, "Score: 38"},
        {11, 245, "Axis Minor Victory", kResultsWideLineWidth},  // 0.62 / 0.38 = 1.63
    };
    EXPECT_EQ(linesOf(sheet), expected);
    EXPECT_TRUE(sheet.offersLook);
    EXPECT_EQ(sheet.lines.back().y(), 50 + 25 * 11);
    EXPECT_EQ(sheet.lines.back().boxLeft() + kResultsWideLineWidth / 2, 320) << "centred like its column";
}

TEST(ResultsSheet, EverySevenTalliesFillTheColumnAndTheAttackerComesFirst) {
    ResultsFacts facts = battleFacts();
    facts.attacker = 1;
    // All seven loss tallies are above zero, so they fill rows 1 to 7 and row 8 stays empty before
    // the footer.
    facts.tallies[1] = {2, 1, 1, 3, 1, 1, 1, 9};
    facts.killedInAction[1] = 1;
    const ResultsSheet sheet = buildResultsSheet(facts);
    const char* const column[] = {"Allied Attacker",        "2 casualties (1 KIA)", "1 captured",
                                  "1 mortar destroyed",     "3 guns destroyed",     "1 pillbox knocked out",
                                  "1 vehicle knocked out",  "1 airplane shot down"};
    for (int32_t row = 0; row <= 7; ++row) {
        EXPECT_EQ(textAt(sheet, row, 113), column[row]) << row;
    }
    EXPECT_EQ(textAt(sheet, 0, 376), "Axis Defender");
    EXPECT_EQ(textAt(sheet, 8, 113), "(none)");
    EXPECT_EQ(textAt(sheet, 9, 113), "Men OK: 9");
    // Swapping the attacker moves the columns but not the result, which still follows the
    // unchanged fractions of 0.62 and 0.38.
    EXPECT_EQ(textAt(sheet, 11, 245), "Axis Minor Victory");
}

TEST(ResultsSheet, TheResultLineNamesASurrenderAndAMeetingEngagementHasNoRoles) {
    struct Case {
        std::array<bool, 2> surrendered;
        const char* line;
    };
    // A single surrender is named in front of the result, and two cancel out. The victory itself
    // comes from the fractions, so it stays with the Axis even where the Axis surrendered.
    const Case cases[] = {
        {{false, true}, "Allied surrender, Axis Minor Victory"},
        {{true, false}, "Axis surrender, Axis Minor Victory"},
        {{true, true}, "Axis Minor Victory"},
    };
    for (const Case& c : cases) {
        ResultsFacts facts = battleFacts();
        // Without an attacker the headings lose their roles and the Axis takes the first column.
        facts.attacker = kNoAttacker;
        facts.surrendered = c.surrendered;
        const ResultsSheet sheet = buildResultsSheet(facts);
        EXPECT_EQ(textAt(sheet, 11, 245), c.line);
        EXPECT_EQ(textAt(sheet, 0, 113), "Axis");
        EXPECT_EQ(textAt(sheet, 0, 376), "Allied");
    }
}

TEST(ResultsSheet, AnOperationShowsItsProgressAndTheNightfallOrItsResult) {
    struct Case {
        int32_t done;
        int32_t beforeNight;
        const char* progress;
        const char* nightfall;
    };
    // Nightfall has four forms: 0 says it is falling, 1 is put in words, 2 is given as a number,
    // and -1 leaves the line out. One battle done also needs the singular.
    const Case cases[] = {
        {1, 0, "1 battle complete out of 6", "Night is falling"},
        {2, 1, "2 battles complete out of 6", "One more battle before nightfall"},
        {3, 2, "3 battles complete out of 6", "2 battles before nightfall"},
        {3, -1, "3 battles complete out of 6", "(none)"},
    };
    for (const Case& c : cases) {
        ResultsFacts facts = battleFacts();
        facts.inOperation = true;
        facts.battlesDone = c.done;
        facts.battleCount = 6;
        facts.battlesBeforeNight = c.beforeNight;
        // Indexed by side: the Allied column keeps its heading but loses its tallies and its men
        // OK.
        facts.showsTallies = {true, false};
        const ResultsSheet sheet = buildResultsSheet(facts);
        EXPECT_EQ(textAt(sheet, 11, 245), c.progress);
        EXPECT_EQ(textAt(sheet, 12, 245), c.nightfall);
        EXPECT_EQ(textAt(sheet, 9, 113), "Men OK: 30");
        EXPECT_EQ(textAt(sheet, 10, 113), "(none)") << "no score in an operation";
        EXPECT_EQ(textAt(sheet, 0, 376), "Allied Defender");
        EXPECT_EQ(textAt(sheet, 1, 376), "(none)") << "the hidden column shows no tallies";
        EXPECT_EQ(textAt(sheet, 9, 376), "(none)");
        EXPECT_FALSE(sheet.offersLook);
    }
    ResultsFacts facts = battleFacts();
    facts.inOperation = true;
    facts.operationOver = true;
    facts.operationResult = 1;
    // This value would announce the night while the operation runs; once it is over the line must
    // not appear.
    facts.battlesBeforeNight = 0;
    const ResultsSheet sheet = buildResultsSheet(facts);
    EXPECT_EQ(textAt(sheet, 11, 245), "OPERATION RESULT: Allied Minor Victory");
    EXPECT_EQ(textAt(sheet, 12, 245), "(none)");
    EXPECT_TRUE(sheet.offersLook);
}

TEST(ResultsSheet, TheShownKilledInActionDrawsNothingAndIsTheSameEverywhere) {
    // N = trunc(0.5 x 100 x 100) = 5000, 5000 mod 130 = 60: a share of 0.26; 40 x 0.26 + 0.49 = 10.89.
    for (const uint32_t seed : {1u, 99u}) {
        // The value after the seed is noted first, then the same seed is set again. If the
        // function drew a number itself, the next step would no longer match.
        seedRandom(seed);
        const int32_t next = randomStep();
        seedRandom(seed);
        EXPECT_EQ(shownKilledInAction(40, 0.5f, 99), 10);
        EXPECT_EQ(randomStep(), next);
    }
    EXPECT_EQ(shownKilledInAction(0, 0.9f, 50), 0);
    // The share is at its lowest here, and 2.49 is cut to 2 rather than rounded.
    EXPECT_EQ(shownKilledInAction(10, 0.0f, 0), 2) << "0.2 x 10 + 0.49";
}

TEST(ResultTallies, LossesCaptivesWeaponsAndTheMenOkOfEachSide) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kGerman, 50.0f, 50.0f);
    squad->active = 1;
    squad->casualties = 3;
    Unit* tank = on.add(kCategoryVehicle, kSherman, kAmerican, 150.0f, 50.0f);
    tank->active = 0;
    // These two men are the same two as the surrendered Allied crews below, so they must leave the
    // casualties (2 - 2 = 0) and join the captured instead of counting twice.
    tank->casualties = 2;
    auto* mortar = static_cast<InfantryUnit*>(on.add(kCategoryInfantry, kMortarTeam, kAmerican, 250.0f, 50.0f));
    // Guards the fixture: the team's gun is reported for true and not for false. If the unit table
    // changed, the mortar tally below would fail for an unrelated reason.
    ASSERT_TRUE(mortar->hasGun(true));
    ASSERT_FALSE(mortar->hasGun(false));
    mortar->active = 1;
    // Though still active, a surrendered team counts with its whole strength as captured and its
    // mortar as lost. With the tank out of action too, the Allies have no men OK left.
    mortar->surrendered = 1;
    battle.surrenderedCrews = {0, 2};

    const std::array<SideTallies, 2> tallies = battle.countResultTallies();

    EXPECT_EQ(tallies[0][kTallyCasualties], 3);
    EXPECT_EQ(tallies[0][kTallyMenOk], squad->strength());
    EXPECT_EQ(tallies[1][kTallyCasualties], 2 - 2) << "the surrendered crews move to the captured";
    EXPECT_EQ(tallies[1][kTallyCaptured], mortar->strength() + 2);
    EXPECT_EQ(tallies[1][kTallyMortars], 1);
    EXPECT_EQ(tallies[1][kTallyVehicles], 1);
    EXPECT_EQ(tallies[1][kTallyMenOk], 0);
}

TEST(Results, AnOperationAddsOneEstimateOfTheKilledABattleAndNoneWhenReopened) {
    FakeShell shell;
    BattleOnFlatMap on(20, 20);
    Battle& battle = on.battle;
    NightlyOperation operation;
    operation.battleCount = 3;
    operation.nights = {3};
    Unit* squad = on.add(kCategoryInfantry, kRifleSquad, kGerman, 50.0f, 50.0f);
    squad->active = 1;
    squad->casualties = 5;
    Unit* allied = on.add(kCategoryInfantry, kRifleSquad, kAmerican, 150.0f, 50.0f);
    allied->active = 1;
    allied->casualties = 4;

    // What each battle's one draw gives: the Axis's estimate, then the Allies'.
    auto estimate = [](int32_t casualties) {
        // This must stay the same float expression as the battle's own, cut and not rounded: 5
        // casualties at a draw of 0 give 1.49, hence 1.
        return static_cast<int32_t>(static_cast<float>(casualties) * (randomScaled(0.12f) + 0.2f) + 0.49f);
    };
    // The estimates are taken in the order the battle is expected to draw them, Axis before Allies
    // and battle by battle. Changing the order of these four calls changes the expected numbers.
    seedRandom(7);
    const int32_t axisFirst = estimate(5);
    const int32_t alliedFirst = estimate(4);
    const int32_t axisSecond = estimate(5);
    const int32_t alliedSecond = estimate(4);

    // Reseeding makes the battle draw the same numbers. An extra draw, for instance when the
    // results are reopened, would shift the second battle's estimates and fail the sums below.
    seedRandom(7);
    battle.showResults(false, false);
    EXPECT_EQ(operation.currentBattle, 2);
    EXPECT_EQ(operation.frontLineUpdates, 1);
    EXPECT_EQ(textAt(battle.results.sheet, 11, 245), "1 battle complete out of 3");
    // Battle 2 is next and battle 3 is the night one, so one battle remains before dark.
    EXPECT_EQ(textAt(battle.results.sheet, 12, 245), "One more battle before nightfall");
    battle.showResults(false, true);  // reopened
    // Reopening added nothing: the totals still hold the first battle's estimates alone.
    EXPECT_EQ(operation.killedInAction, (std::array<int32_t, 2>{axisFirst, alliedFirst}));
    EXPECT_EQ(operation.currentBattle, 2);
    // A skipped battle still counts as done and still adds its losses and estimates; only the
    // front line update is left out.
    battle.showResults(true, false);  // the night battle skipped: the front stays
    EXPECT_EQ(operation.frontLineUpdates, 1);
    EXPECT_EQ(operation.killedInAction, (std::array<int32_t, 2>{axisFirst + axisSecond, alliedFirst + alliedSecond}));
    // The units keep their casualties between calls, so the Axis total is 5 + 5 and the Allied one
    // 4 + 4.
    EXPECT_EQ(operation.lossTotals[0][kTallyCasualties], 10);
    EXPECT_EQ(operation.lossTotals[1][kTallyCasualties], 8);
    EXPECT_EQ(textAt(battle.results.sheet, 11, 245), "2 battles complete out of 3");
    EXPECT_EQ(textAt(battle.results.sheet, 12, 245), "Night is falling");
    // The Axis played here: the Allied column (the attacker's, first), the computer's, hides its tallies.
    EXPECT_EQ(textAt(battle.results.sheet, 1, 113), "(none)");
    // The sheet of a single battle shows the figure that needs no draw, worked out from the
    // casualties, the Axis's score fraction and the men OK of both sides. It may differ from the
    // random estimate added to the operation's totals.
    EXPECT_EQ(textAt(battle.results.sheet, 1, 376), "5 casualties (" + std::to_string(shownKilledInAction(5, battle.scoreFractions[0], squad->strength() + allied->strength())) + " KIA)");

    battle.showResults(false, false);  // the last battle: the operation's totals are shown
    EXPECT_TRUE(operation.isFinished());
    // Three battles of 5 casualties make 15. The third estimate was not worked out beforehand, so
    // the killed are read back from the operation.
    const std::string casualties = "15 casualties (" + std::to_string(operation.killedInAction[0]) + " KIA)";
    EXPECT_EQ(textAt(battle.results.sheet, 1, 376), casualties) << "the Allies attack: the Axis's column second";
    EXPECT_EQ(textAt(battle.results.sheet, 11, 245), "OPERATION RESULT: Draw");
    EXPECT_TRUE(battle.results.sheet.offersLook);
}
