// Route searches over generated maps (woods, ponds, roads, hedges, houses, fires and mine fields, in patches
// that do and do not fill whole tiles) against the answers stored in tests/data/map/routes/: the result, the
// waypoints and the cost of every search, the tightest node memory a share of them needs, and what a memory
// source with a short first block is asked for. VELMORA_UPDATE_GOLDEN=1 writes the files anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CountingMemory.h"
#include "FakeBattle.h"
#include "FakeUnit.h"
#include "SmallMap.h"
#include "map/RoutePath.h"
#include "map/TerrainKind.h"
#include "support/StoredText.h"

namespace {

using maptest::CountingMemory;
using maptest::FakeBattle;
using maptest::FakeUnit;
using maptest::SmallMap;
using namespace terrain;

/// A small generator of its own, so that the maps do not hang on any library's distributions.
class Dice {
public:
    explicit Dice(uint64_t seed) : state_(seed) {}
    uint32_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint32_t>(n)); }
    float metres(float extent) { return static_cast<float>(next() % 100000u) * extent / 100000.0f; }

private:
    uint64_t state_;
};

struct MapPlan {
    int32_t tilesX;
    int32_t tilesY;
    uint64_t seed;
    int32_t patches;
    int32_t ground;  ///< the battle's ground condition
    int32_t searches;
    int32_t budgetEvery;  ///< every so many searches the tightest budget is found too; 0 never
    bool reserved;        ///< the map takes the searches' storage before the first, as a minute does
};

/// Patches of ground at any metre, lines of hedge and wall, roads across, a few houses, burning tiles.
void paintMap(SmallMap& small, Dice& dice, int32_t patches) {
    const float width = small.map.widthMetres;
    const float height = small.map.heightMetres;
    constexpr int32_t kAreas[] = {kWoods,    kWater, kMarsh,         kBrush, kWheatField, kScatteredTrees,
                                  kRough,    kWoods, kCraterOpen,    kSlope, kRubble,     kTallPines,
                                  kDirtRoad, kIce,   kHeavyBuilding, kFord,  kWater,      kLightBuilding};
    constexpr int32_t kLines[] = {kHedge, kWall, kBocage, kBarbedWire, kRailroad};
    for (int32_t n = 0; n < patches; ++n) {
        const int32_t pick = dice.below(10);
        const float x = dice.metres(width);
        const float y = dice.metres(height);
        if (pick < 6) {
            const int32_t kind = kAreas[dice.below(static_cast<int32_t>(std::size(kAreas)))];
            const bool aligned = dice.below(3) == 0;  // whole tiles, so that some are uniform of the kind
            const float w = 6.0f + dice.metres(aligned ? 120.0f : 70.0f);
            const float h = 6.0f + dice.metres(aligned ? 120.0f : 70.0f);
            if (aligned) {
                const float ax = 20.0f * static_cast<float>(static_cast<int32_t>(x / 20.0f));
                const float ay = 20.0f * static_cast<float>(static_cast<int32_t>(y / 20.0f));
                small.paint(ax, ay, ax + 20.0f * (1.0f + static_cast<float>(static_cast<int32_t>(w / 20.0f))),
                            ay + 20.0f * (1.0f + static_cast<float>(static_cast<int32_t>(h / 20.0f))), kind);
            } else {
                small.paint(x, y, x + w, y + h, kind);
            }
        } else if (pick < 9) {
            const int32_t kind = kLines[dice.below(static_cast<int32_t>(std::size(kLines)))];
            const float length = 20.0f + dice.metres(100.0f);
            if (dice.below(2) == 0) {
                small.paint(x, y, x + length, y + 2.0f, kind);
            } else {
                small.paint(x, y, x + 2.0f, y + length, kind);
            }
        } else {
            const int32_t kind = dice.below(2) == 0 ? kPavedRoad : kDirtRoad;
            if (dice.below(2) == 0) {
                small.paint(0.0f, y, width, y + 4.0f + dice.metres(4.0f), kind);
            } else {
                small.paint(x, 0.0f, x + 4.0f + dice.metres(4.0f), height, kind);
            }
        }
    }
    Grid2D& fires = small.map.live.fireGrid;
    const int32_t fireColumns = fires.columns();
    const int32_t fireRows = fireColumns > 0 ? fires.cellCount() / fireColumns : 0;
    for (int32_t n = 0; n < patches / 8 && fireRows > 0; ++n) {
        // One draw a statement, since the order of a call's arguments is each compiler's own; the column
        // first, as the stored answers were drawn.
        const int32_t column = dice.below(fireColumns);
        const int32_t row = dice.below(fireRows);
        *fires.cell(row, column) = 1;
    }
}

uint64_t waypointHash(const RoutePath& path) {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t k = 0; k < path.count; ++k) {
        for (const float v : {path.x[static_cast<size_t>(k)], path.y[static_cast<size_t>(k)]}) {
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        }
    }
    return hash;
}

class RouteSearches {
public:
    explicit RouteSearches(const MapPlan& plan)
        : plan_(plan), small_(plan.tilesX, plan.tilesY), dice_(plan.seed) {
        battle_.ground = plan.ground;
        paintMap(small_, dice_, plan.patches);
        // Known mine fields, one against men and one against vehicles.
        for (int32_t k = 0; k < 2; ++k) {
            // Drawn apart, y first as the stored answers were, so that every compiler places them alike.
            const float y = dice_.metres(small_.map.heightMetres);
            const float x = dice_.metres(small_.map.widthMetres);
            auto field = std::make_unique<FakeUnit>(x, y, kFortificationCategory);
            field->fortificationKind = k == 0 ? 4 : 5;
            battle_.unitList.push_back(field.get());
            fields_.push_back(std::move(field));
        }
        if (plan.reserved) {
            small_.map.reserveRouteWork();
        }
    }

    /// Each search a line: where from and to, the class, the result, the legs, the cost, the waypoints'
    /// hash; with the tightest budget at which the answer is not out of memory where asked.
    void run(std::string& out) {
        const float width = small_.map.widthMetres;
        const float height = small_.map.heightMetres;
        for (int32_t n = 0; n < plan_.searches; ++n) {
            unit_.moveClass = n % kMovementClasses;
            unit_.side = (n / kMovementClasses) % 2;
            // Mostly anywhere, some from corner to corner, a few from off the map.
            float x0 = dice_.metres(width), y0 = dice_.metres(height);
            float x1 = dice_.metres(width), y1 = dice_.metres(height);
            if (n % 7 == 3) {
                x0 = 10.0f;
                y0 = 10.0f;
                x1 = width - 10.0f;
                y1 = height - 10.0f;
            } else if (n % 11 == 5) {
                x0 = -15.0f;
                y1 = height + 30.0f;
            } else if (n % 13 == 8) {
                x1 = x0 + dice_.metres(30.0f);
                y1 = y0 + dice_.metres(30.0f);
            }
            small_.map.routeMemoryBudget = kRouteMemoryBudget;
            RoutePath path;
            const int32_t result = small_.map.findRoute(unit_, x0, y0, x1, y1, path);
            char line[256];
            std::snprintf(line, sizeof line, "%d c%d %.3f %.3f > %.3f %.3f: %d", n, unit_.moveClass,
                          static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                          static_cast<double>(y1), result);
            out += line;
            if (result == kRouteFound) {
                std::snprintf(line, sizeof line, " legs %d cost %d hash %016llx", path.count, path.cost,
                              static_cast<unsigned long long>(waypointHash(path)));
                out += line;
            }
            if (plan_.budgetEvery > 0 && n % plan_.budgetEvery == 0) {
                out += " tightest " + tightestBudget(x0, y0, x1, y1);
            }
            if (plan_.budgetEvery > 0 && n % (3 * plan_.budgetEvery) == 1) {
                out += " short-first-block " + withShortFirstBlock(x0, y0, x1, y1);
            }
            out += '\n';
        }
    }

private:
    int32_t routeWith(size_t budget, float x0, float y0, float x1, float y1) {
        small_.map.routeMemoryBudget = budget;
        RoutePath path;
        return small_.map.findRoute(unit_, x0, y0, x1, y1, path);
    }

    /// The least budget at which the search does not run out of memory, and its answer there.
    std::string tightestBudget(float x0, float y0, float x1, float y1) {
        size_t low = 0;
        size_t high = kRouteMemoryBudget;
        if (routeWith(high, x0, y0, x1, y1) == kRouteOutOfMemory) {
            return "none";
        }
        while (high - low > 1) {
            const size_t mid = low + (high - low) / 2;
            (routeWith(mid, x0, y0, x1, y1) == kRouteOutOfMemory ? low : high) = mid;
        }
        const int32_t result = routeWith(high, x0, y0, x1, y1);
        return std::to_string(high) + " " + std::to_string(result);
    }

    /// The answers with first blocks of three short sizes: the result, the blocks asked for, those not given
    /// back.
    std::string withShortFirstBlock(float x0, float y0, float x1, float y1) {
        std::string out;
        for (const size_t first : {size_t{20000}, size_t{100000}, size_t{300007}}) {
            CountingMemory memory(first);
            const int32_t result = routeWith(kRouteMemoryBudget, x0, y0, x1, y1);
            out += std::to_string(result) + "/" + std::to_string(memory.taken) + "/" +
                   std::to_string(memory.taken - memory.freed) + " ";
        }
        return out;
    }

    MapPlan plan_;
    FakeBattle battle_;
    SmallMap small_;
    Dice dice_;
    FakeUnit unit_{0.0f, 0.0f};
    std::vector<std::unique_ptr<FakeUnit>> fields_;
};

struct GoldenPlan {
    const char* name;
    MapPlan map;
};

class RouteGolden : public ::testing::TestWithParam<GoldenPlan> {};

TEST_P(RouteGolden, SearchesGiveTheStoredAnswers) {
    const GoldenPlan& plan = GetParam();
    std::string answers;
    RouteSearches(plan.map).run(answers);
    support::expectStoredText(std::string(VELMORA_TEST_DATA "/map/routes/") + plan.name + ".txt", answers);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, RouteGolden,
    ::testing::Values(
        GoldenPlan{"sparse", {20, 20, 1, 40, 2, 120, 10, false}},   // open ground, a few patches
        GoldenPlan{"crowded", {20, 20, 2, 160, 2, 120, 10, true}},  // many patches, many goals off limits
        GoldenPlan{"oblong", {30, 16, 3, 120, 5, 100, 10, false}},  // not square, heavy ground
        GoldenPlan{"thicket", {24, 24, 4, 300, 4, 100, 10, true}},  // very crowded, light soft ground
        GoldenPlan{"large", {64, 64, 5, 500, 2, 60, 30, true}}),    // long searches, deep open lists
    [](const ::testing::TestParamInfo<GoldenPlan>& plan) { return std::string(plan.param.name); });

}  // namespace
