// A cell of the route search's work area against the search asking about it: only a node the running search
// made there counts, whatever cost the step brings, up to the dearest a step onto impassable ground gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "map/RouteSearch.h"

namespace {

struct HeldCase {
    const char* name;
    uint32_t cellSerial;  ///< the search that made the node, 0 for a cleared cell
    int32_t cellCost;
    uint32_t searchSerial;
    int32_t stepCost;  ///< what the step would bring the cell to
    bool held;
};

class RouteCellHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(RouteCellHeld, OnlyTheRunningSearchsNodeAtTheCostOrLessCounts) {
    const HeldCase& c = GetParam();
    RouteCell cell{};
    cell.set(c.cellSerial, c.cellCost);
    EXPECT_EQ(cell.holdsAtMost(c.searchSerial, c.stepCost), c.held);
}

// 141 times the impassable factor beside a node just under it: the dearest sum a step can bring.
constexpr int32_t kDearestStep = 141 * 5000000 + 99999999;

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteCellHeld,
    ::testing::Values(
        HeldCase{"same_cost", 7, 1200, 7, 1200, true}, HeldCase{"dearer_step", 7, 1200, 7, 1201, true},
        HeldCase{"cheaper_step", 7, 1200, 7, 1199, false}, HeldCase{"free_cell_free_step", 3, 0, 3, 0, true},
        HeldCase{"impassable_node_dearest_step", 31, 100000000, 31, kDearestStep, true},
        HeldCase{"earlier_search_dearest_step", 30, 0, 31, kDearestStep, false},
        HeldCase{"earlier_search_costliest_node", 30, RouteCell::kCostMask, 31, kDearestStep, false},
        HeldCase{"earlier_search_same_cost", 1, 500, 2, 500, false},
        HeldCase{"cleared_cell_first_search", 0, 0, 1, 0, false},
        HeldCase{"cleared_cell_last_search", 0, 0, RouteCell::kLastSerial, kDearestStep, false}),
    [](const ::testing::TestParamInfo<HeldCase>& c) { return std::string(c.param.name); });

}  // namespace
