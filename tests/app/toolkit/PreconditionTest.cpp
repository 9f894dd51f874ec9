// The accessors that trust their callers check them in the debug and sanitizer builds: a call outside the
// bounds stops there instead of reading or writing past a block.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "app/toolkit/Grid2D.h"
#include "app/toolkit/PointerList.h"

namespace {

struct Item : Streamable {};

/// A grid of 2 rows x 3 columns of 4-byte cells.
Grid2D smallGrid() {
    Grid2D grid;
    grid.allocate(4, 2, 3);
    grid.clear();
    return grid;
}

/// Hands an owning list of three items to use.
void withThreeItems(const std::function<void(PointerList&)>& use) {
    PointerList list;
    list.init();
    for (int k = 0; k < 3; ++k) {
        list.append(new Item);
    }
    use(list);
}

}  // namespace

TEST(Preconditions, InsideTheBoundsNothingStops) {
    Grid2D grid = smallGrid();
    EXPECT_TRUE(grid.holdsCell(1, 2));
    EXPECT_EQ(grid.cell(1, 2) - grid.cells(), 20);
    EXPECT_EQ(grid.cellsAs<int32_t>(), reinterpret_cast<int32_t*>(grid.cells()));
    EXPECT_EQ(Grid2D().cellsAs<double>(), nullptr);  // an empty grid has no cell size to break

    withThreeItems([](PointerList& list) {
        EXPECT_TRUE(list.holdsIndex(2));
        EXPECT_FALSE(list.holdsIndex(3));
        Streamable* last = list.at(2);
        list.swap(0, 2);
        EXPECT_EQ(list.at(0), last);
        list.removeAt(2, true);
        EXPECT_EQ(list.count(), 2);
    });
}

TEST(Preconditions, OutsideTheBoundsStopsInCheckedBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled in the debug and sanitizer builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* call;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"grid cell past the last column", [] { smallGrid().cell(0, 3); }},
        {"grid cell past the last row", [] { smallGrid().cell(2, 0); }},
        {"grid cell at a negative row", [] { smallGrid().cell(-1, 0); }},
        {"grid cells of another size", [] { smallGrid().cellsAs<int16_t>(); }},
        {"list item removed past the end",
         [] { withThreeItems([](PointerList& l) { l.removeAt(3, true); }); }},
        {"list item replaced at -1",
         [] { withThreeItems([](PointerList& l) { l.replaceAt(-1, nullptr, false); }); }},
        {"list items swapped past the end", [] { withThreeItems([](PointerList& l) { l.swap(0, 3); }); }},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(c.run(), "") << c.call;
    }
#endif
}
