/*
 * Checks the grids of movement costs that the map builds for its five movement classes, one byte
 * per two-metre cell. Each test paints terrain, sets the ground, date, fires or units the builder
 * reads, builds or refreshes a grid and then reads single cells. In the expected values 255 is a
 * closed cell, 254 a burning or mined one, 220 among other things the margin beside a closed cell,
 * and 5 the mark that fills uniform tiles. The earlier tests cover those costs; the later ones
 * cover when a grid is kept, built again or exchanged with a spare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "FakeBattle.h"
#include "FakeUnit.h"
#include "SmallMap.h"
#include "map/TerrainKind.h"

namespace {

using maptest::FakeBattle;
using maptest::FakeUnit;
using maptest::SmallMap;
using namespace terrain;

// Holds one battle and one map for each test. Tests that need untouched terrain in every case make
// their own SmallMap, which still reads this battle.
class CostGridTest : public ::testing::Test {
protected:
    /// The built grid's cell under a point in metres.
    int32_t costAt(int32_t movementClass, float x, float y) const {
        // Halving the metres gives the cell and the cast drops the fraction, so x 198 and x 199.9
        // both read cell 99. The grid of this class must already exist, because the pointer is not
        // checked.
        const Grid2D* grid = small.map.costGrids[static_cast<size_t>(movementClass)];
        return *grid->cell(static_cast<int32_t>(x * 0.5f), static_cast<int32_t>(y * 0.5f));
    }
    int32_t build(int32_t side, int32_t movementClass) {
        // Without this, buildCostGrid would keep a grid it had already built and miss later paint.
        // Grid pointers and references taken before the call must not be used after it.
        small.map.freeCostGrids();
        small.map.buildCostGrid(side, movementClass);
        return movementClass;
    }

    // Declared before the map, so the battle services are installed when the map is made and are
    // still there when it is destroyed.
    FakeBattle battle;
    SmallMap small;
};

// Class 2 pays 12 on open ground at condition 0, 28 at 5 and 18 at 6, so the cost does not simply
// rise with the number. Class 0 pays 80 even at 5, and a paved road still costs class 2 only 10.
TEST_F(CostGridTest, GroundConditionRaisesVehicleCostsOnly) {
    struct Case {
        int32_t ground;
        int32_t movementClass;
        int32_t kind;
        int32_t cost;
    };
    const Case cases[] = {
        {5, 2, kOpenGround, 28},      {5, 0, kOpenGround, 80},      {0, 2, kOpenGround, 12},
        {3, 3, kOpenGround, 18},      {8, 4, kOpenGround, 28},      {6, 2, kOpenGround, 18},
        {4, 2, kDirtRoad, 10},        {5, 2, kDirtRoad, 12},        {5, 2, kPavedRoad, 10},
        {3, 2, kScatteredTrees, 110}, {5, 3, kScatteredTrees, 140}, {3, 4, kScatteredTrees, 140},
        {8, 4, kScatteredTrees, 220}, {4, 2, kWheatField, 28},      {5, 3, kBrush, 45},
        {7, 4, kCraterOpen, 45},      {5, 4, kWheatField, 80},      {3, 2, kBarbedWireTrees, 140},
        {5, 2, kBarbedWireTrees, 220}, {5, 3, kBarbedWireTrees, 255}, {2, 1, kScatteredTrees, 18},
    };
    for (const Case& k : cases) {
        // A new map for each case, because a built grid is reused and the patch of the case before
        // would remain.
        SmallMap fresh;
        // A patch too small to be a uniform tile, far from anything impassable.
        fresh.paint(201, 201, 207, 207, k.kind);
        fresh.paint(200, 200, 202, 202, kPavement);
        battle.ground = k.ground;
        fresh.map.buildCostGrid(0, k.movementClass);
        // Cell (102, 102) covers 204 to 206 m, wholly inside the patch that runs from 201 to 207
        // m.
        EXPECT_EQ(*fresh.map.costGrids[static_cast<size_t>(k.movementClass)]->cell(102, 102), k.cost)
            << "ground " << k.ground << " class " << k.movementClass << " kind " << k.kind;
    }
}

// A wall slows class 2 to 80 but closes the cell to class 4, and only closed cells get margins.
TEST_F(CostGridTest, WallsAndTheirMarginsByClass) {
    // Fills cells i 100, j 50-149.
    small.paint(200, 100, 202, 300, kWall);
    build(0, 2);
    EXPECT_EQ(costAt(2, 200, 200), 80);
    // Cell 97 is place 7 of tile 9 in both directions, one of the four places that keep their cost
    // in a uniform tile.
    EXPECT_EQ(costAt(2, 194, 194), 12) << "a stopping cell of the open tile beside the wall";
    // Cell (99, 100) touches the wall but reads the uniform mark. A margin there would have read
    // 220 and kept the whole tile from being uniform.
    EXPECT_EQ(costAt(2, 198, 200), 5) << "no margins: that tile stays uniform";
    build(0, 4);
    EXPECT_EQ(costAt(4, 200, 200), 255);
    // Cells 99 and 101, either side of the wall. In the second check y 98 is cell 49, one before
    // the wall's first cell.
    for (float x : {198.0f, 202.0f}) {
        EXPECT_EQ(costAt(4, x, 200), 220) << x;
        EXPECT_EQ(costAt(4, x, 98), 220) << "diagonal neighbour of the wall's end";
    }
    // Cell 98 is two away from the wall, so the margin is one cell wide. It reads 12 and not 5
    // because the margin at 99 makes its tile mixed.
    EXPECT_EQ(costAt(4, 196, 200), 12);
}

// Closing corners comes before the margins: (52, 52) touches no water, only the newly closed (51,
// 51), and still becomes 220.
TEST_F(CostGridTest, InsideCornersCloseOffAndGetMargins) {
    // An L of water: the cell in its inside corner has water along its row and its column.
    small.paint(100, 100, 102, 120, kWater);  // cells i 50, j 50-59
    small.paint(100, 100, 120, 102, kWater);  // cells i 50-59, j 50
    build(0, 0);
    const Grid2D& grid = *small.map.costGrids[0];
    EXPECT_EQ(*grid.cell(51, 51), 255) << "water at (50, 51) and (51, 50)";
    // Closed in place, (51, 51) would in turn close these two off; they are judged on the grid before.
    EXPECT_EQ(*grid.cell(51, 52), 220);
    EXPECT_EQ(*grid.cell(52, 51), 220);
    EXPECT_EQ(*grid.cell(52, 52), 220);
    // Its neighbour (52, 52) is only a margin, and margins do not spread. The water in the same
    // tile keeps this cell at 80 instead of the uniform mark.
    EXPECT_EQ(*grid.cell(53, 53), 80);
    EXPECT_EQ(*grid.cell(49, 49), 220);
}

TEST_F(CostGridTest, BocageOpensToAlliedVehiclesOfClassTwoFromJuly1944) {
    struct Case {
        int32_t side;
        int32_t date;
        int32_t movementClass;
        int32_t cost;
    };
    // Against the first row, the others change the date, the side or the class. The limit includes
    // July itself: 4407 opens the bocage and 4406 does not. Infantry pay 220 on either account of
    // the date, as no vehicle rule applies to them.
    const Case cases[] = {{1, 4408, 2, 80}, {1, 4407, 2, 80}, {1, 4406, 2, 255}, {0, 4408, 2, 255},
                          {1, 4408, 3, 255}, {1, 4408, 0, 220}};
    for (const Case& k : cases) {
        SmallMap fresh;
        fresh.paint(200, 100, 202, 300, kBocage);
        battle.date = k.date;
        battle.ground = 5;  // bocage takes no ground adjustment
        fresh.map.buildCostGrid(k.side, k.movementClass);
        EXPECT_EQ(*fresh.map.costGrids[static_cast<size_t>(k.movementClass)]->cell(100, 100), k.cost)
            << k.side << " " << k.date << " " << k.movementClass;
    }
}

TEST_F(CostGridTest, BridgeDecksAreEnteredOnlyAlongTheirLength) {
    // A deck along y with approach spans at both ends, water on both sides.
    small.paint(196, 100, 204, 200, kWater);
    // The deck fills cells i 99 and 100, leaving water at 98 and 101, so each of its two columns
    // has water on one side.
    small.paint(198, 110, 202, 190, kFirstBridge);
    small.paint(198, 106, 202, 110, kFirstBridge + 4);  // approach span
    small.paint(198, 190, 202, 194, kFirstBridge + 4);
    build(0, 2);
    EXPECT_EQ(costAt(2, 198, 150), 255) << "deck cell beside water";
    EXPECT_EQ(costAt(2, 200, 110), 255) << "the other column, beside the water on its own side";
    build(0, 0);
    EXPECT_EQ(costAt(0, 198, 150), 220) << "infantry keep the base cost, raised by the water beside";
    // A deck two cells wide inside a long bridge: its inner cells have only bridge kinds around them.
    SmallMap wide;
    wide.paint(190, 100, 210, 200, kFirstBridge + 1);
    wide.map.buildCostGrid(0, 3);
    // The deck spans cells i 95-104, so cell 100 has bridge on both sides and keeps its cost of
    // 10. Cell 95 has unpainted ground at 94 and is closed.
    EXPECT_EQ(*wide.map.costGrids[3]->cell(100, 75), 10);
    EXPECT_EQ(*wide.map.costGrids[3]->cell(95, 75), 255);
}

TEST_F(CostGridTest, BurningTilesAndKnownMinefields) {
    *small.map.live.fireGrid.cell(5, 5) = 3;
    FakeUnit antitank(300.0f, 300.0f, kFortificationCategory);
    antitank.fortificationKind = 5;
    antitank.side = 0;
    FakeUnit antipersonnel(100.0f, 300.0f, kFortificationCategory);
    antipersonnel.fortificationKind = 4;
    antipersonnel.side = 1;
    battle.unitList = {&antitank, &antipersonnel};

    build(0, 2);
    const Grid2D& grid = *small.map.costGrids[2];
    // The tile x 100-120, y 100-120 and one cell into the next tiles.
    EXPECT_EQ(*grid.cell(50, 50), 254);
    EXPECT_EQ(*grid.cell(60, 60), 254);
    // The fire reaches over the far edges only: cell 60 is marked, while 61 and, on the near side,
    // 49 are not.
    EXPECT_NE(*grid.cell(61, 60), 254);
    EXPECT_NE(*grid.cell(49, 50), 254);
    // The antitank field: cells 145-155 both ways.
    EXPECT_EQ(*grid.cell(145, 145), 254);
    // The field lies at 300 m, which is cell 150, and reaches five cells each way, so 155 is in
    // and 156 is out.
    EXPECT_EQ(*grid.cell(155, 155), 254);
    EXPECT_NE(*grid.cell(156, 150), 254);
    EXPECT_NE(*grid.cell(50, 150), 254) << "antipersonnel mines do not stop vehicles";

    struct Case {
        int32_t side;
        int32_t spotted;
        bool active;
        bool marked;
    };
    // Side 1 knows the antitank field only when it has spotted it at level 2 or more.
    for (const Case& k : {Case{1, 0, true, false}, Case{1, 1, true, false}, Case{1, 2, true, true},
                          Case{0, 0, true, true}, Case{0, 0, false, false}}) {
        antitank.spottedLevel[1] = k.spotted;
        antitank.active = k.active;
        // This frees the class 2 grid, so the reference taken from it above must not be read from
        // here on.
        build(k.side, 3);
        EXPECT_EQ(*small.map.costGrids[3]->cell(150, 150) == 254, k.marked)
            << k.side << " " << k.spotted << " " << k.active;
    }
    antitank.active = true;
    build(1, 0);
    EXPECT_EQ(*small.map.costGrids[0]->cell(50, 150), 254) << "their own antipersonnel field, for infantry";
    EXPECT_NE(*small.map.costGrids[0]->cell(150, 150), 254);
}

// In a tile of ten by ten equal cells only places 2 and 7, across and down, keep the cost; the
// other 96 cells become 5, whatever the class.
TEST_F(CostGridTest, UniformTilesKeepOnlyTheirFourStoppingCells) {
    small.paint(20, 20, 40, 40, kWoods);   // tile (1, 1): cost 10 for infantry
    small.paint(40, 20, 60, 40, kFord);    // tile (2, 1): 220, never rewritten
    small.paint(60, 24, 62, 26, kBrush);   // tile (3, 1) holds one other cell
    for (int32_t movementClass : {0, 2}) {
        build(0, movementClass);
        const Grid2D& grid = *small.map.costGrids[static_cast<size_t>(movementClass)];
        const int32_t open = movementClass == 0 ? 80 : 12;
        int32_t marks = 0;
        for (int32_t i = 0; i < 10; ++i) {
            for (int32_t j = 0; j < 10; ++j) {
                const bool stop = (i == 2 || i == 7) && (j == 2 || j == 7);
                EXPECT_EQ(*grid.cell(100 + i, 100 + j), stop ? open : 5) << i << " " << j;
                marks += *grid.cell(30 + i, 10 + j) == 5 ? 1 : 0;
            }
        }
        EXPECT_EQ(marks, 0) << "a tile with one brush cell stays as it is";
        if (movementClass == 0) {
            EXPECT_EQ(*grid.cell(12, 12), 10) << "woods, a stopping cell";
            EXPECT_EQ(*grid.cell(13, 13), 5);
            // Place (5, 5) of its tile is no stopping cell, so it would read 5 if a tile of cost
            // 220 were rewritten.
            EXPECT_EQ(*grid.cell(25, 15), 220) << "ford";
        }
    }
}

TEST_F(CostGridTest, OneOtherCellAnywhereInATileKeepsItFromBecomingUniform) {
    struct Case {
        int32_t i;  ///< the other cell in the tile, across
        int32_t j;  ///< and down, the cells a row of the grid holds side by side
    };
    // The corners, and the cells either side of where a row's first eight cells end.
    for (const Case& k : {Case{0, 0}, Case{9, 9}, Case{0, 9}, Case{9, 0}, Case{4, 7}, Case{4, 8}, Case{5, 9}}) {
        SmallMap fresh;
        const auto x = static_cast<float>(60 + 2 * k.i);  // tile (3, 1)
        const auto y = static_cast<float>(20 + 2 * k.j);
        fresh.paint(x, y, x + 2.0f, y + 2.0f, kBrush);
        fresh.map.buildCostGrid(0, 0);
        const Grid2D& grid = *fresh.map.costGrids[0];
        int32_t marks = 0;
        int32_t besideMarks = 0;  // tile (4, 1), all open ground
        for (int32_t i = 0; i < 10; ++i) {
            for (int32_t j = 0; j < 10; ++j) {
                marks += *grid.cell(30 + i, 10 + j) == 5 ? 1 : 0;
                besideMarks += *grid.cell(40 + i, 10 + j) == 5 ? 1 : 0;
            }
        }
        EXPECT_EQ(marks, 0) << k.i << " " << k.j;
        // A uniform tile has 100 cells less its four stopping cells.
        EXPECT_EQ(besideMarks, 96) << k.i << " " << k.j;
    }
}

TEST_F(CostGridTest, ACellOfAnotherKindAmongEightLaidTogetherKeepsItsOwnCost) {
    struct Case {
        int32_t ground;  ///< the kind of every other cell
        int32_t other;   ///< one bit of the six away from it
        int32_t place;   ///< among the eight cells from (30, 16) down
    };
    const Case cases[] = {{kOpenGround, kCraterOpen, 0}, {kOpenGround, kCraterScatteredTrees, 3},
                          {kOpenGround, kRoadblock, 4},  {kPavedRoad, kCraterOpen, 7},
                          {kOpenGround, kWheatField, 5}, {kOpenGround, kHeavyBuilding, 2}};
    for (const Case& k : cases) {
        SmallMap fresh;
        fresh.paint(0.0f, 0.0f, 400.0f, 400.0f, k.ground);
        const int32_t i = 30;
        // Places 0-3 fall in cells j 16-19 of tile (3, 1) and places 4-7 in j 20-23 of tile (3,
        // 2), so one run of eight crosses a tile edge.
        const int32_t j = 16 + k.place;
        fresh.paint(2.0f * i, 2.0f * j, 2.0f * i + 2.0f, 2.0f * j + 2.0f, k.other);
        fresh.map.buildCostGrid(0, 0);
        const Grid2D& grid = *fresh.map.costGrids[0];
        EXPECT_EQ(*grid.cell(i, j), kBaseMovementCosts[static_cast<size_t>(k.other)][0])
            << k.other << " " << k.place;
        // The odd cell makes its own tile mixed, so a neighbour there shows its real cost. For
        // place 3 the next cell down, j 20, starts another, uniform tile and would read 5; for
        // place 7, j 24 lies outside the eight.
        const int32_t beside = k.place == 3 || k.place == 7 ? j - 1 : j + 1;  // in the same tile and eight
        EXPECT_EQ(*grid.cell(i, beside), kBaseMovementCosts[static_cast<size_t>(k.ground)][0])
            << k.other << " " << k.place;
    }
}

TEST_F(CostGridTest, AGridIsBuiltOnceUntilFreedAndANegativeClassMakesAllFiveAfresh) {
    small.map.buildCostGrid(0, 2);
    Grid2D* first = small.map.costGrids[2];
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(small.map.costGridBuilt[2]);
    *first->cell(0, 0) = 77;
    small.paint(0, 0, 40, 40, kWater);
    // Neither the other side nor the new water matters here: buildCostGrid asks only whether the
    // class has a built grid.
    small.map.buildCostGrid(1, 2);
    EXPECT_EQ(small.map.costGrids[2], first);
    EXPECT_EQ(*first->cell(0, 0), 77) << "reused unchanged";

    small.map.buildCostGrid(0, -1);  // the old grids go (the sanitizer build sees a leak otherwise)
    // A negative class allocates every grid at full size but leaves it flagged unbuilt, so a later
    // build for one class still has to fill it.
    for (size_t k = 0; k < 5; ++k) {
        ASSERT_NE(small.map.costGrids[k], nullptr);
        EXPECT_FALSE(small.map.costGridBuilt[k]);
        EXPECT_EQ(small.map.costGrids[k]->cellCount(), small.map.cellsAcross * small.map.cellsDown);
    }
    small.map.buildCostGrid(0, -1);
    small.map.buildCostGrid(0, 2);
    EXPECT_TRUE(small.map.costGridBuilt[2]);
    EXPECT_EQ(*small.map.costGrids[2]->cell(0, 0), 255) << "built afresh over the water";
    small.map.freeCostGrids();
    EXPECT_EQ(small.map.costGrids[2], nullptr);
    EXPECT_FALSE(small.map.costGridBuilt[2]);
}

// The cases run in order on one map and their changes add up, so a row's expectation depends on
// all the rows above it.
TEST_F(CostGridTest, ARefreshKeepsAGridWhileWhatItReadsHoldsAndBuildsItAgainOnceAnyOfItChanges) {
    small.paint(200, 100, 202, 300, kBocage);
    FakeUnit antitank(300.0f, 300.0f, kFortificationCategory);
    antitank.fortificationKind = 5;
    FakeUnit antipersonnel(100.0f, 300.0f, kFortificationCategory);
    antipersonnel.fortificationKind = 4;
    struct Case {
        const char* change;
        std::function<void()> apply;
        int32_t side;
        bool builtAgain;
    };
    // A refresh compares what the grid was made from, not just the side. Side 1 can therefore use
    // side 0's grid until a minefield only one side knows, or the bocage date, makes their costs
    // differ.
    const Case cases[] = {
        {"nothing", [] {}, 0, false},
        {"the other side, whose costs and minefields are the same", [] {}, 1, false},
        {"a cell's kind", [&] { small.paint(50, 50, 52, 52, kWater); }, 1, true},
        {"a burning tile", [&] { *small.map.live.fireGrid.cell(3, 3) = 1; }, 1, true},
        {"the ground", [&] { battle.ground = 5; }, 1, true},
        {"an antipersonnel field, which vehicles drive over", [&] { battle.unitList = {&antipersonnel}; }, 0,
         false},
        {"an antitank field of the side", [&] { battle.unitList = {&antipersonnel, &antitank}; }, 0, true},
        {"the field's place", [&] { antitank.y = 320.0f; }, 0, true},
        {"the enemy, who has not spotted the field", [] {}, 1, true},
        {"the enemy once it has", [&] { antitank.spottedLevel[1] = 2; }, 1, true},
        {"the side again, the field known to both", [] {}, 0, false},
        {"the date the Allies cut through bocage", [&] { battle.date = 4407; }, 0, false},
        {"the Allies after it", [] {}, 1, true},
    };
    const auto bytes = [&] {
        const Grid2D& grid = *small.map.costGrids[2];
        return std::vector<uint8_t>(grid.cells(), grid.cells() + grid.byteSize());
    };
    small.map.refreshCostGrid(0, 2);
    for (const Case& k : cases) {
        *small.map.costGrids[2]->cell(0, 0) = 77;  // what a kept grid still holds
        k.apply();
        small.map.refreshCostGrid(k.side, 2);
        EXPECT_TRUE(small.map.costGridBuilt[2]) << k.change;
        // A rebuilt grid cannot hold 77 here: cell (0, 0) lies in a uniform tile and is no
        // stopping cell, so it becomes 5.
        EXPECT_EQ(*small.map.costGrids[2]->cell(0, 0) != 77, k.builtAgain) << k.change;
        std::vector<uint8_t> refreshed = bytes();
        small.map.freeCostGrids();
        small.map.buildCostGrid(k.side, 2);
        const std::vector<uint8_t> afresh = bytes();
        // A kept grid still carries the 77 in its first byte, so that byte is taken from the new
        // grid before the two are compared.
        refreshed[0] = k.builtAgain ? refreshed[0] : afresh[0];
        EXPECT_EQ(refreshed, afresh) << k.change << ": as a grid built afresh";
    }
}

// Marks 70 and 71 in cell (0, 0) tell the two sides' grids apart. Each refresh must put the asking
// side's grid in costGrids without building it again.
TEST_F(CostGridTest, TheTwoSidesRefreshingInTurnKeepAGridEach) {
    small.paint(200, 100, 202, 300, kBocage);
    battle.date = 4408;  // the Allies' class-2 vehicles cross bocage, the Axis's do not
    const auto mark = [&](uint8_t value) { *small.map.costGrids[2]->cell(0, 0) = value; };
    const auto marked = [&] { return *small.map.costGrids[2]->cell(0, 0); };
    small.map.refreshCostGrid(0, 2);
    mark(70);
    small.map.refreshCostGrid(1, 2);
    EXPECT_NE(marked(), 70);
    EXPECT_EQ(costAt(2, 200, 200), 80);
    mark(71);
    for (int32_t turn = 0; turn < 3; ++turn) {
        small.map.refreshCostGrid(0, 2);
        EXPECT_EQ(marked(), 70) << turn;
        EXPECT_EQ(costAt(2, 200, 200), 255) << turn;
        small.map.refreshCostGrid(1, 2);
        EXPECT_EQ(marked(), 71) << turn;
        EXPECT_EQ(costAt(2, 200, 200), 80) << turn;
    }
    *small.map.live.fireGrid.cell(3, 3) = 1;  // neither kept grid holds now
    // Both marks must be gone: 70 would mean side 0's outdated grid was kept, and 71 that the
    // other side's was taken. Cell 35 at 70 m lies in the burning tile (3, 3).
    small.map.refreshCostGrid(0, 2);
    EXPECT_NE(marked(), 70);
    EXPECT_NE(marked(), 71);
    EXPECT_EQ(costAt(2, 70, 70), 254);
    small.map.refreshCostGrid(1, 2);
    EXPECT_NE(marked(), 70);
    EXPECT_NE(marked(), 71);
    EXPECT_EQ(costAt(2, 70, 70), 254);
    EXPECT_EQ(costAt(2, 200, 200), 80);
}

// Allocation gives each class that has a unit a current and a spare grid, and leaves a built one
// alone. The rifles keep class 0 by default and the tank is class 2.
TEST_F(CostGridTest, AMinuteAllocatesTheGridsOfItsClassesUnbuiltAndTheBuildsFillThemInPlace) {
    small.paint(200, 100, 202, 300, kBocage);
    battle.date = 4408;  // the sides' class-2 grids differ
    FakeUnit rifles(50.0f, 50.0f);
    FakeUnit tank(80.0f, 80.0f, kVehicleCategory);
    tank.moveClass = 2;
    battle.unitList = {&rifles, &tank};
    small.map.refreshCostGrid(0, 2);
    Grid2D* kept = small.map.costGrids[2];
    *kept->cell(0, 0) = 77;

    small.map.allocateCostGrids();
    for (size_t c : {1u, 3u, 4u}) {
        EXPECT_EQ(small.map.costGrids[c], nullptr) << "no unit of class " << c;
        EXPECT_EQ(small.map.spareCostGrids[c], nullptr) << c;
    }
    EXPECT_EQ(small.map.costGrids[2], kept);
    EXPECT_TRUE(small.map.costGridBuilt[2]);
    EXPECT_EQ(*kept->cell(0, 0), 77) << "a built grid stays as it was";
    const int32_t cells = small.map.cellsAcross * small.map.cellsDown;
    for (Grid2D* grid : {small.map.costGrids[0], small.map.spareCostGrids[0], small.map.spareCostGrids[2]}) {
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->cellCount(), cells);
    }
    EXPECT_FALSE(small.map.costGridBuilt[0]);
    EXPECT_FALSE(small.map.spareCostGridBuilt[2]);

    // The first build of class 0 and the other side's class-2 grid go into the memory allocated.
    Grid2D* infantry = small.map.costGrids[0];
    Grid2D* spare = small.map.spareCostGrids[2];
    small.map.refreshCostGrid(0, 0);
    small.map.refreshCostGrid(1, 2);
    EXPECT_EQ(small.map.costGrids[0], infantry);
    EXPECT_EQ(small.map.costGrids[2], spare);
    // Building for the other side exchanges the pointers: the former spare becomes current, and
    // side 0's grid is kept as the spare.
    EXPECT_EQ(small.map.spareCostGrids[2], kept);
    const auto bytes = [&](size_t c) {
        const Grid2D& grid = *small.map.costGrids[c];
        return std::vector<uint8_t>(grid.cells(), grid.cells() + grid.byteSize());
    };
    const std::vector<uint8_t> allied = bytes(2);
    // Both grids are copied out first, because each build call below frees the grids before making
    // new ones.
    const std::vector<uint8_t> rifle = bytes(0);
    build(1, 2);
    EXPECT_EQ(allied, bytes(2)) << "as a grid built afresh";
    build(0, 0);
    EXPECT_EQ(rifle, bytes(0));
}

}  // namespace
