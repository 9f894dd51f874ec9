// The score the unit panel shows and the result of the battle's end: the score tallies, the result
// tallies, the results sheet and the results view's opening and closing.
#include <algorithm>
#include <cmath>

#include "app/toolkit/Random.h"
#include "app/toolkit/StringTable.h"
#include "battle/Battle.h"
#include "battle/BattleResults.h"
#include "battle/BattleScreenHost.h"
#include "battle/Operation.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/Vehicle.h"

namespace {

/// An artillery spotter is worth at most this much to the score; a crew that left its vehicle or gun
/// counts this many times its own value.
constexpr float kSpotterScoreCap = 30.0f;
constexpr float kCrewScoreFactor = 3.0f;
/// Captured men count twice their share of the unit's value.
constexpr float kCapturedFactor = 2.0f;
/// Purposes of the point and exit values: at full strength, and as the unit stands.
constexpr int32_t kFullStrength = 1;
constexpr int32_t kPresentStrength = 0;
constexpr int32_t kExitedByEdge = 2;
/// A total of points at stake below this counts as this.
constexpr float kLeastTotal = 1.0f;
/// A fraction below this counts as this in the result's ratio.
constexpr float kLeastFraction = 0.01f;
/// The ratio's upper bounds of the result levels 0-7 (8 above the last); a bound is inclusive from the
/// draw on.
constexpr std::array<float, 8> kLevelBounds{0.2f, 0.4f, 0.57f, 0.81f, 1.24f, 1.75f, 2.5f, 5.0f};
// The bounds before this index are exclusive, so the draw runs from 0.81 to 1.24 with both ends
// included.
constexpr int32_t kDrawLevel = 4;
/// The battle's estimate of the men killed among its casualties: a share from 0.2 to 0.32.
constexpr float kKilledShare = 0.2f;
constexpr float kKilledShareSpread = 0.12f;
constexpr float kKilledShareStep = 0.001f;
constexpr int32_t kKilledShareSteps = 130;
// Added before a cut to a whole number: 12.6 becomes 13, but an exact 12.5 becomes 12.99 and stays
// 12.
constexpr float kRoundUp = 0.49f;
/// The results' sound and the sound manager's state of the results.
constexpr int32_t kResultsSound = 129;
constexpr int32_t kGameStateResults = 2;
/// The least rows the tally columns take.
constexpr int32_t kLeastTallyRows = 7;

/// String ids of the results view.
constexpr int32_t kTextAxis = 130;
constexpr int32_t kTextAllied = 131;
constexpr int32_t kTextAttacker = 133;
constexpr int32_t kTextDefender = 134;
// The ResultTally number is added to this id and to the plural one, so the enum's order and the
// string table's must agree.
constexpr int32_t kTextTallySingular = 420;
constexpr int32_t kTextTallyPlural = 430;
// Nine consecutive texts, 440 to 448, one for each result level; the draw's id below is the middle
// one, reached by an offset of -4 to 4 for operations.
constexpr int32_t kTextFirstResult = 440;
constexpr int32_t kTextDrawResult = 444;
constexpr int32_t kTextKilled = 450;
constexpr int32_t kTextMenOk = 451;
constexpr int32_t kTextScore = 452;
constexpr int32_t kTextAlliedSurrender = 453;
constexpr int32_t kTextAxisSurrender = 454;
constexpr int32_t kTextOperationResult = 455;
constexpr int32_t kTextOneBattle = 456;
constexpr int32_t kTextBattles = 457;
constexpr int32_t kTextCompleteOutOf = 458;
constexpr int32_t kTextNightFalling = 459;
constexpr int32_t kTextOneBeforeNight = 460;
constexpr int32_t kTextBattlesBeforeNight = 461;

std::string text(int32_t id) {
    return std::string(stringTableText(id));
}

/// A unit's value to the score: an artillery spotter's limited, a crew's tripled.
float scoredValue(Unit& unit, float value) {
    // The cap comes before the crew factor, so a unit to which both apply counts at most 30 * 3 =
    // 90.
    if (unit.isArtillerySpotter()) {
        value = std::min(value, kSpotterScoreCap);
    }
    if (unit.category == kCategoryInfantry && static_cast<InfantryUnit&>(unit).originUnit != nullptr) {
        value *= kCrewScoreFactor;
    }
    return value;
}

/// The running sums of one computation, by side number.
struct ScoreSums {
    // A side's fraction is its score over its own total. Only flags can make the two totals
    // differ; the other parts add the same amount to both.
    std::array<float, 2> score{};
    std::array<float, 2> total{};
};

/// Whether the unit counts in the computation: with viewerOnly, units the viewing side knows nothing of
/// are left out.
bool counts(Unit& unit, bool viewerOnly) {
    return !viewerOnly || unit.knowledgeLevel(false) != 0;
}

// Shares out the exit points of each side that may exit. What its units could earn at full
// strength is at stake for both sides; what they did earn goes to the side and the rest to its
// opponent. With 100 possible and 30 achieved, the side scores 30, the other 70, and both totals
// grow by 100.
void addExits(Battle& battle, bool viewerOnly, ScoreSums& sums) {
    for (int32_t side = 0; side < 2; ++side) {
        if (battle.exitAllowed[static_cast<size_t>(side)] == 0) {
            continue;
        }
        const int32_t other = 1 - side;
        const bool otherSurrendered = battle.surrenderStatus[static_cast<size_t>(other)] == Battle::kSurrendered;
        float potential = 0.0f;
        float achieved = 0.0f;
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit& unit = *battle.units.get<Unit>(i);
            if (unit.sideNumber() != side || !counts(unit, viewerOnly)) {
                continue;
            }
            bool exited = false;
            // This call also fills `exited`, so it must come before the test of that flag below.
            const float full = unit.exitValue(exited, kFullStrength);
            if (full == 0.0f) {
                continue;  // not eligible to exit
            }
            potential += full;
            // Once the opponent has surrendered, units still active and able to move count as if
            // they had exited.
            if (exited || (otherSurrendered && unit.active != 0 && unit.canMove())) {
                // Achieved points use the present strength while the potential uses the full one,
                // so men lost before the exit count for the opponent.
                achieved += unit.exitValue(exited, kPresentStrength);
            }
        }
        sums.total[0] += potential;
        sums.total[1] += potential;
        sums.score[static_cast<size_t>(side)] += achieved;
        sums.score[static_cast<size_t>(other)] += potential - achieved;
    }
}

// Credits surrendered men to the side opposite their own. It takes no viewerOnly, so captured
// units count even in the viewer's score.
void addCapturedMen(Battle& battle, ScoreSums& sums) {
    std::array<float, 2> captured{};
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit& unit = *battle.units.get<Unit>(i);
        if (!unit.hasSurrendered()) {
            continue;
        }
        const int32_t full = unit.fullStrength();
        // Keeps the division by full strength below from dividing by zero.
        if (full <= 0) {
            continue;
        }
        const float v = scoredValue(unit, unit.pointValue(kFullStrength, 1));
        // A reference into the opponent's running sum, so the assignment below updates `captured`
        // itself.
        float& taker = captured[static_cast<size_t>(1 - unit.sideNumber())];
        // The sum is cut to a whole number after each unit: one worth 12 with 7 of its 10 men left
        // gives 12 * 0.7 * 2 = 16.8, which adds 16.
        taker = std::trunc(taker + v * (static_cast<float>(unit.strength()) / static_cast<float>(full)) *
                                       kCapturedFactor);
    }
    for (int32_t side = 0; side < 2; ++side) {
        sums.total[static_cast<size_t>(side)] += captured[0] + captured[1];
        sums.score[static_cast<size_t>(side)] += captured[static_cast<size_t>(side)];
    }
}

// Sums what each side lost, weighs it and credits it to the other side, while both totals take the
// losses of both sides.
void addLosses(Battle& battle, bool viewerOnly, ScoreSums& sums) {
    std::array<float, 2> loss{};
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        Unit& unit = *battle.units.get<Unit>(i);
        // Wider than counts(): a unit at spotted level 4 is included even when the viewing side
        // has no knowledge of it.
        if (viewerOnly && unit.knowledgeLevel(false) == 0 && unit.spottedLevel != 4) {
            continue;
        }
        loss[static_cast<size_t>(unit.sideNumber())] += scoredValue(unit, unit.lossValue());
    }
    for (size_t side = 0; side < 2; ++side) {
        // Each surrendered crew count adds one point per unit of the count to its own side's loss.
        // It is added before the factors, so it is weighed like the other losses.
        loss[side] += static_cast<float>(battle.surrenderedCrews[side]);
    }
    // Each side's losses are weighed by the other side's factor.
    loss[0] *= battle.scoreFactor[1];
    loss[1] *= battle.scoreFactor[0];
    sums.score[0] += loss[1];
    sums.score[1] += loss[0];
    sums.total[0] += loss[0] + loss[1];
    sums.total[1] += loss[0] + loss[1];
}

void addFlags(const Battle& battle, bool viewerOnly, ScoreSums& sums) {
    // pointValue takes 1 for the Axis and 0 for the Allies, the reverse of the side numbers that
    // index the sums.
    constexpr uint8_t kAxisByte = 1;
    constexpr uint8_t kAlliedByte = 0;
    for (int32_t i = 0; i < battle.flags.count(); ++i) {
        const VictoryFlag& flag = *battle.flags.get<VictoryFlag>(i);
        const float a = flag.pointValue(kAxisByte, viewerOnly);
        const float b = flag.pointValue(kAlliedByte, viewerOnly);
        // Each total takes the flag's worth to that side, which may differ between the two. A
        // neutral flag therefore raises the totals but nobody's score, lowering both fractions.
        sums.total[0] += a;
        sums.total[1] += b;
        if (flag.neutral == 0) {
            if (flag.holderSide() == 0) {
                sums.score[0] += a;
            } else {
                sums.score[1] += b;
            }
        }
    }
}

// A bonus raises both totals but only one score, so it also lowers the opponent's fraction. With
// 50 of 100 points each, a bonus of 100 for one side makes it 150/200 against 50/200.
void addBonus(const Battle& battle, ScoreSums& sums) {
    for (size_t side = 0; side < 2; ++side) {
        const auto bonus = static_cast<float>(battle.bonusPoints[side]);
        if (bonus != 0.0f) {
            sums.total[0] += bonus;
            sums.total[1] += bonus;
            sums.score[side] += bonus;
        }
    }
}

/// The number and the name of a tally, singular for 1.
std::string tallyLine(int32_t tally, int32_t value) {
    std::string line = std::to_string(value) + " ";
    line += text((value == 1 ? kTextTallySingular : kTextTallyPlural) + tally);
    return line;
}

// Counts the rows addColumn fills below the header. Both skip zero tallies and leave out the men
// OK, and they must keep doing so alike or the footers would not clear the column.
int32_t tallyRows(const ResultsFacts& facts, int32_t side) {
    if (!facts.showsTallies[static_cast<size_t>(side)]) {
        return 0;
    }
    const SideTallies& t = facts.tallies[static_cast<size_t>(side)];
    return static_cast<int32_t>(std::count_if(t.begin(), t.begin() + kLossTallies, [](int32_t v) { return v != 0; }));
}

void addColumn(const ResultsFacts& facts, int32_t side, int32_t x, ResultsSheet& sheet) {
    std::string header = text(side == 0 ? kTextAxis : kTextAllied);
    // With any other value, such as 2 for a meeting engagement, the header is the side's name
    // alone.
    if (facts.attacker == 0 || facts.attacker == 1) {
        header += " " + text(facts.attacker == side ? kTextAttacker : kTextDefender);
    }
    sheet.lines.push_back({0, x, header});
    if (!facts.showsTallies[static_cast<size_t>(side)]) {
        return;
    }
    const SideTallies& t = facts.tallies[static_cast<size_t>(side)];
    int32_t row = 1;
    for (int32_t tally = 0; tally < kLossTallies; ++tally) {
        const int32_t value = t[static_cast<size_t>(tally)];
        // A zero tally takes no row; since `row` advances only when a line is added, the lines
        // close up without gaps.
        if (value == 0) {
            continue;
        }
        std::string line = tallyLine(tally, value);
        if (tally == kTallyCasualties) {
            // The text is joined directly to the number, and no closing bracket is added here.
            line += " (" + std::to_string(facts.killedInAction[static_cast<size_t>(side)]) + text(kTextKilled);
        }
        sheet.lines.push_back({row++, x, line});
    }
}

// Puts the lines below the tallies at rows counted from `m`, which both columns share so that
// their footers stand level. With m = 7, men OK is on row 9 (y 275) and the score on row 10 (y
// 300).
void addFooters(const ResultsFacts& facts, int32_t side, int32_t x, int32_t m, ResultsSheet& sheet) {
    if (!facts.showsTallies[static_cast<size_t>(side)]) {
        return;
    }
    sheet.lines.push_back({m + 2, x, text(kTextMenOk) + std::to_string(facts.tallies[static_cast<size_t>(side)][kTallyMenOk])});
    if (!facts.inOperation) {
        // A fraction of 0.626 becomes 62.6 + 0.49 = 63.09 and is shown as 63.
        const float percent = facts.fractions[static_cast<size_t>(side)] * 100.0f + kRoundUp;
        sheet.lines.push_back({m + 3, x, text(kTextScore) + std::to_string(static_cast<int32_t>(percent))});
    }
}

// Chooses one of three texts: the operation's result once it is over, its progress while it runs,
// or the result of a single battle.
std::string resultText(const ResultsFacts& facts) {
    if (facts.inOperation && facts.operationOver) {
        // The clamp keeps the id within the nine result texts whatever level the operation gives.
        return text(kTextOperationResult) + text(kTextDrawResult + std::clamp(facts.operationResult, -4, 4));
    }
    if (facts.inOperation) {
        std::string done = facts.battlesDone == 1 ? text(kTextOneBattle)
                                                  : std::to_string(facts.battlesDone) + text(kTextBattles);
        return done + text(kTextCompleteOutOf) + std::to_string(facts.battleCount);
    }
    std::string line;
    // The surrender text is put in front only when exactly one side surrendered; if both did, the
    // score's result stands alone.
    if (facts.surrendered[1] && !facts.surrendered[0]) {
        line = text(kTextAlliedSurrender);
    } else if (facts.surrendered[0] && !facts.surrendered[1]) {
        line = text(kTextAxisSurrender);
    }
    return line + text(kTextFirstResult + resultLevelOfFractions(facts.fractions[0], facts.fractions[1]));
}

// Expects zero or more; the caller leaves the line out when the figure is -1.
std::string nightfallText(int32_t battlesBefore) {
    if (battlesBefore == 0) {
        return text(kTextNightFalling);
    }
    if (battlesBefore == 1) {
        return text(kTextOneBeforeNight);
    }
    return std::to_string(battlesBefore) + text(kTextBattlesBeforeNight);
}

/// Coming battles of the operation before the first one fought at night; -1 when none comes.
int32_t battlesBeforeNight(const Operation& operation) {
    constexpr int32_t kNightLight = 2;
    // Battles are numbered from 1 and the last is included. With battle 3 coming and battle 5 the
    // first at night the answer is 2; 0 means the coming battle itself is at night.
    for (int32_t b = operation.currentBattle; b <= operation.battleCount; ++b) {
        if (operation.daylightOfBattle(b) == kNightLight) {
            return b - operation.currentBattle;
        }
    }
    return -1;
}

/// The battle's random estimate of the men killed among the casualties.
int32_t estimatedKilledInAction(int32_t casualties) {
    // Drawn anew at each call, so the caller must store the outcome. The sheet of a running
    // operation or a single battle uses shownKilledInAction instead, which repeats its answer.
    const float share = randomScaled(kKilledShareSpread) + kKilledShare;
    return static_cast<int32_t>(static_cast<float>(casualties) * share + kRoundUp);
}

}  // namespace

int32_t resultLevelOfFractions(float axis, float allied) {
    const float r = std::max(axis, kLeastFraction) / std::max(allied, kLeastFraction);
    for (int32_t level = 0; level < static_cast<int32_t>(kLevelBounds.size()); ++level) {
        const float bound = kLevelBounds[static_cast<size_t>(level)];
        // A ratio of exactly 0.81 fails the strict test at index 3 and falls through to the draw;
        // exactly 1.24 is still a draw.
        if (level < kDrawLevel ? r < bound : r <= bound) {
            return 8 - level;
        }
    }
    return 0;
}

int32_t shownKilledInAction(int32_t casualties, float fraction, int32_t menOkBothSides) {
    // The added 1 keeps the fraction in play when no men are OK on either side.
    const auto n = static_cast<int64_t>(fraction * 100.0f * static_cast<float>(menOkBothSides + 1));
    const float share = kKilledShare + kKilledShareStep * static_cast<float>(n % kKilledShareSteps);
    return static_cast<int32_t>(static_cast<float>(casualties) * share + kRoundUp);
}

ResultsSheet buildResultsSheet(const ResultsFacts& facts) {
    ResultsSheet sheet;
    // The attacker's column first; the Axis's in a meeting engagement.
    const int32_t first = facts.attacker == 1 ? 1 : 0;
    const std::array<int32_t, 2> sideAt{first, 1 - first};
    for (size_t c = 0; c < 2; ++c) {
        addColumn(facts, sideAt[c], kResultsColumnX[c], sheet);
    }
    // A side has at most seven loss tallies, so with the present constants this comes to 7 and the
    // lines below keep their places however few tallies are shown.
    const int32_t m = std::max({kLeastTallyRows, tallyRows(facts, 0), tallyRows(facts, 1)});
    for (size_t c = 0; c < 2; ++c) {
        addFooters(facts, sideAt[c], kResultsColumnX[c], m, sheet);
    }
    // At width 450 the box starts at 245 - 150 = 95 and is centred on x 320, the middle of the
    // view.
    sheet.lines.push_back({m + 4, kResultsCentreX, resultText(facts), kResultsWideLineWidth});
    if (facts.inOperation && !facts.operationOver && facts.battlesBeforeNight >= 0) {
        sheet.lines.push_back({m + 5, kResultsCentreX, nightfallText(facts.battlesBeforeNight), kResultsWideLineWidth});
    }
    // The look at the battlefield is withheld between the battles of a running operation.
    sheet.offersLook = !facts.inOperation || facts.operationOver;
    return sheet;
}

// Recomputes both fractions from nothing and passes them to the screen. The flag holders must be
// brought up to date first, because addFlags reads them.
void Battle::computeScore(bool viewerOnly) {
    updateFlagHolders(viewerOnly);
    ScoreSums sums;
    addExits(*this, viewerOnly, sums);
    addCapturedMen(*this, sums);
    addLosses(*this, viewerOnly, sums);
    addFlags(*this, viewerOnly, sums);
    addBonus(*this, sums);
    for (size_t side = 0; side < 2; ++side) {
        // Raising a total below 1 to 1 also keeps the fraction finite when nothing is at stake.
        scoreFractions[side] = sums.score[side] / std::max(sums.total[side], kLeastTotal);
    }
    battleScreenHost().setScoreShares(scoreFractions[0], scoreFractions[1]);
}

std::array<SideTallies, 2> Battle::countResultTallies() {
    std::array<SideTallies, 2> tallies{};
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit& unit = *units.get<Unit>(i);
        SideTallies& t = tallies[static_cast<size_t>(unit.sideNumber())];
        // Taken for each unit before the branches below, so survivors' and captured units'
        // casualties count as well.
        t[kTallyCasualties] += unit.casualtyCount();
        const bool gun = unit.category == kCategoryInfantry && unit.hasGun(false);
        // The mortar test runs only when the gun test fails, so no unit is tallied as both.
        const bool mortar = unit.category == kCategoryInfantry && !gun && unit.hasGun(true);
        // These units are not counted as destroyed: they are still active, out of play, or have no
        // casualties beyond those they started with. Their remaining men are either captured or
        // OK, and a surrendered unit gives up its gun or mortar too.
        if (unit.active != 0 || unit.outOfPlay != 0 || unit.casualties <= unit.startCasualties) {
            if (unit.hasSurrendered()) {
                t[kTallyCaptured] += unit.strength();
                t[kTallyGuns] += gun ? 1 : 0;
                t[kTallyMortars] += mortar ? 1 : 0;
            } else {
                t[kTallyMenOk] += unit.strength();
            }
            continue;
        }
        if (unit.category == kCategoryVehicle) {
            ++t[static_cast<Vehicle&>(unit).isPillbox() ? kTallyPillboxes : kTallyVehicles];
        } else if (unit.category == kCategoryAircraft) {
            ++t[kTallyAirplanes];
        } else if (gun) {
            ++t[kTallyGuns];
        } else if (mortar) {
            ++t[kTallyMortars];
        }
    }
    for (size_t side = 0; side < 2; ++side) {
        // Moves the surrendered crews from casualties to captured without changing the sum: 12
        // casualties with 3 such men become 9, and captured grows by 3.
        tallies[side][kTallyCasualties] -= surrenderedCrews[side];
        tallies[side][kTallyCaptured] += surrenderedCrews[side];
    }
    return tallies;
}

// Gathers the sheet's facts and, in an operation, also books the battle into it. The score
// fractions must already be computed, since they are copied here. With `reopened` set, the
// operation's totals and battle number stay as they are.
ResultsFacts Battle::resultsFacts(bool nightSkipped, bool reopened) {
    ResultsFacts facts;
    const std::array<SideTallies, 2> tallies = countResultTallies();
    facts.tallies = tallies;
    facts.fractions = scoreFractions;
    facts.attacker = attacker;
    facts.surrendered = {surrenderStatus[0] == kSurrendered, surrenderStatus[1] == kSurrendered};
    const int32_t menOkBoth = tallies[0][kTallyMenOk] + tallies[1][kTallyMenOk];
    for (size_t side = 0; side < 2; ++side) {
        facts.killedInAction[side] =
            shownKilledInAction(tallies[side][kTallyCasualties], scoreFractions[side], menOkBoth);
    }
    Operation* operation = Operation::instance();
    if (operation == nullptr) {
        // Outside an operation the defaults stand, so both sides' tallies are shown.
        return facts;
    }
    facts.inOperation = true;
    if (!reopened) {
        // One estimate of the men killed a battle, counted once: a reopened result adds nothing.
        for (size_t side = 0; side < 2; ++side) {
            for (size_t tally = 0; tally < kLossTallies; ++tally) {
                operation->lossTotals[side][tally] += tallies[side][tally];
            }
            operation->killedInAction[side] += estimatedKilledInAction(tallies[side][kTallyCasualties]);
        }
        // Must come before the questions below, which ask whether the operation is finished and
        // how many battles are done or remain.
        ++operation->currentBattle;
        if (!nightSkipped) {
            operation->updateFrontLine();
        }
    }
    facts.operationOver = operation->isFinished();
    // The battle number starts at 1 and already names the coming battle: after the first battle it
    // is 2, so 1 is done.
    facts.battlesDone = operation->currentBattle - 1;
    facts.battleCount = operation->battleCount;
    if (facts.operationOver) {
        for (size_t side = 0; side < 2; ++side) {
            // The finished operation's totals replace this battle's losses, and the stored sum of
            // estimates replaces the killed figure computed above.
            std::copy(operation->lossTotals[side].begin(), operation->lossTotals[side].end(),
                      facts.tallies[side].begin());
            facts.killedInAction[side] = operation->killedInAction[side];
        }
        facts.operationResult = operation->resultLevel();
    } else {
        const bool twoPlayers = battleShell().gameType() == kTwoPlayerGame;
        for (int32_t side = 0; side < 2; ++side) {
            // While the operation runs, a lone player sees only his own side's tallies, and in a
            // two-player game neither side's are shown.
            facts.showsTallies[static_cast<size_t>(side)] = !twoPlayers && side == playedSide();
        }
        facts.battlesBeforeNight = battlesBeforeNight(*operation);
    }
    return facts;
}

// Ends the battle's display and opens the results. The score is computed with all units, known to
// the viewer or not, and before the facts are gathered, because they copy its fractions.
void Battle::showResults(bool nightSkipped, bool reopened) {
    BattleShell& shell = battleShell();
    shell.playSound(kResultsSound, 1);
    if (battlefield != nullptr) {
        battlefield->clearSounds(false);
    }
    shell.noteGameState(kGameStateResults);
    removeAmbushMarkers();
    computeScore(false);
    showBattleScreen(false);
    ++results.count;
    results.nightSkipped = nightSkipped;
    results.reopened = reopened;
    // Unless `reopened` is set, this call also adds the battle to a running operation, so it must
    // happen once per battle.
    results.sheet = buildResultsSheet(resultsFacts(nightSkipped, reopened));
    results.viewOpen = true;
    battleScreenHost().openResultsView(results.sheet);
}

// Brings the results view back over the battle screen without computing or booking anything again.
void Battle::showResultsView() {
    showBattleScreen(false);
    battleScreenHost().showResultsView(true);
}

// Undoes showResultsView: hides the view and shows the battle screen, leaving the stored sheet as
// it is.
void Battle::closeResults() {
    battleScreenHost().showResultsView(false);
    showBattleScreen(true);
}
