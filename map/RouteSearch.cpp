#include "map/RouteSearch.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/toolkit/Grid2D.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "map/RoutePath.h"

namespace {

constexpr uint8_t kImpassable = 255;
constexpr uint8_t kNearlyImpassable = 254;
constexpr uint8_t kUniformMark = 5;
constexpr int32_t kTileCells = kCellsPerTile;
constexpr int32_t kImpassableStep = 100000000;
constexpr int32_t kNearlyImpassableFactor = 100000;
/// The lightest step weighs 20, so a step onto impassable ground costs 100,000,000 or more: from there it
/// neither lowers a node nor opens one, whatever it costs beyond. Beside the dearest (141, from a node
/// below 100,000,000) it stays well inside 32 bits.
constexpr int32_t kImpassableFactor = kImpassableStep / 20;
static_assert(141 * kImpassableFactor + kImpassableStep < 0x7FFFFFFF);

/// What a step's weight is multiplied by for the cost of the cell it ends on.
constexpr std::array<int32_t, 256> kStepFactors = [] {
    std::array<int32_t, 256> factors{};
    for (int32_t c = 0; c < 256; ++c) {
        factors[static_cast<size_t>(c)] = c;
    }
    factors[kNearlyImpassable] = kNearlyImpassableFactor;
    factors[kImpassable] = kImpassableFactor;
    return factors;
}();
constexpr int32_t kHeuristicWeight = 10;

constexpr int32_t kStride = 5;
constexpr int32_t kStrideWeight = 100;
constexpr int32_t kDiagonalStrideWeight = 141;
constexpr int32_t kFanAhead = 3;
constexpr int32_t kFanWeights[5] = {72, 63, 60, 63, 72};
/// Step weights by |rows| and |columns| moved, up to three cells each way.
constexpr int32_t kStepWeights[4][4] = {
    {0, 20, 40, 60}, {20, 28, 45, 63}, {40, 45, 57, 72}, {60, 63, 72, 85}};

/// The eight neighbours of a cell in the order they are taken, with their step weights.
struct NeighbourStep {
    int32_t di;
    int32_t dj;
    int32_t weight;
};
constexpr std::array<NeighbourStep, 8> kNeighbourSteps{
    {{-1, -1, 28}, {-1, 0, 20}, {-1, 1, 28}, {0, -1, 20}, {0, 1, 20}, {1, -1, 28}, {1, 0, 20}, {1, 1, 28}}};

/// The steps back from the eight neighbours.
constexpr std::array<RouteParentStep, 8> kNeighbourBacks = [] {
    std::array<RouteParentStep, 8> backs{};
    for (size_t k = 0; k < kNeighbourSteps.size(); ++k) {
        backs[k] = routeParentStep(-kNeighbourSteps[k].di, -kNeighbourSteps[k].dj);
    }
    return backs;
}();

/// Directions along rows and columns in turn, so that each with the next one makes a diagonal pair.
constexpr int32_t kDirections[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

/// Expansions after which a search that has not met its goal weighs whether it can only run out of memory.
constexpr int32_t kOutcomeWeighedAfter = 8192;
/// The most cells a flood back from the goal takes before it leaves the goal's reach unknown.
constexpr size_t kWalledInMostCells = 4096;
/// The farthest a step reaches, rows or columns.
constexpr int32_t kLongestStep = 5;
/// Every step longer than one cell starts or ends in a tile holding a uniform mark, so a uniform mark
/// farther than this from a cell is no end of such a step with the cell.
constexpr int32_t kMarkReach = kLongestStep + kCellsPerTile - 1;
/// The most cells around a walled-in goal that are looked over for uniform marks.
constexpr int64_t kMostCellsAroundGoal = int64_t{1} << 16;

/// Lattice indices a grid can have.
constexpr size_t kMostCells = size_t{1} << 12;
static_assert(kMostCells >= kMaxMapTiles * kCellsPerTile);

/// By lattice index, the first index of its tile and the tile's stopping index nearest it, looked up as
/// the search asks them for every node.
struct TilePlaces {
    std::array<int16_t, kMostCells> origin;
    std::array<int16_t, kMostCells> stop;
};
constexpr TilePlaces kTilePlaces = [] {
    TilePlaces places{};
    for (size_t index = 0; index < kMostCells; ++index) {
        const auto local = static_cast<int32_t>(index % kTileCells);
        places.origin[index] = static_cast<int16_t>(static_cast<int32_t>(index) - local);
        places.stop[index] = static_cast<int16_t>(places.origin[index] + (local < kStride ? 2 : 7));
    }
    return places;
}();

int32_t tileOrigin(int32_t index) {
    return kTilePlaces.origin[static_cast<size_t>(index)];
}

/// The stopping cell of the index's tile nearest it.
int32_t stopOf(int32_t index) {
    return kTilePlaces.stop[static_cast<size_t>(index)];
}

}  // namespace

// --- Node pool ------------------------------------------------------------------------------------------

RouteNodePool::~RouteNodePool() {
    end();
}

void RouteNodePool::reserve(size_t budgetBytes) {
    lent_.reserve(std::min(kMostBlocks, budgetBytes / kBlockBytes + 1));
}

void RouteNodePool::begin(size_t budgetBytes) {
    end();
    budget_ = budgetBytes;
    taken_ = 0;
    openEntryRoom_ = budget_ / kRouteOpenEntryBytes;
    lastBlockTaken_ = false;
    blocks_ = 0;
    used_ = 0;
    capacity_ = 0;
}

void RouteNodePool::end() {
    if (MapMemorySource* source = mapServices().memory) {
        for (void* block : lent_) {
            source->freeBlock(block);
        }
    }
    lent_.clear();
    capacity_ = 0;
}

bool RouteNodePool::takeBlock() {
    if (lastBlockTaken_ || taken_ >= budget_) {
        return false;
    }
    const size_t ask = std::min(kBlockBytes, budget_ - taken_);
    size_t bytes = ask;
    if (MapMemorySource* source = mapServices().memory) {
        void* memory = source->allocateLargest(bytes);
        bytes = std::min(bytes, ask);
        if (memory != nullptr && bytes < kRouteNodeBytes) {
            source->freeBlock(memory);
            memory = nullptr;
        }
        if (memory == nullptr) {
            lastBlockTaken_ = true;
            return false;
        }
        lent_.push_back(memory);
    }
    capacity_ = static_cast<uint32_t>(bytes / kRouteNodeBytes);
    used_ = 0;
    ++blocks_;
    lastBlockTaken_ = bytes < kBlockBytes;
    taken_ += bytes;
    openEntryRoom_ = (budget_ - taken_) / kRouteOpenEntryBytes;
    return true;
}

bool RouteNodePool::allocateFromNextBlock() {
    if (!takeBlock() || blocks_ > kMostBlocks) {
        return false;
    }
    ++used_;
    return true;
}

// --- Work area and open heap ----------------------------------------------------------------------------

RouteWorkArea::~RouteWorkArea() {
    disposeAndClear(nodeCells);
    disposeAndClear(parentSteps);
}

bool RouteWorkArea::holdGrid(int32_t rows, int32_t columns) {
    const auto fits = [rows, columns](const Grid2D* grid) {
        return grid != nullptr && grid->columns() == columns && grid->cellCount() == rows * columns;
    };
    if (fits(nodeCells) && fits(parentSteps)) {
        return true;
    }
    for (Grid2D** grid : {&nodeCells, &parentSteps}) {
        if (*grid == nullptr) {
            *grid = new Grid2D;
        }
    }
    if (!nodeCells->allocate(sizeof(RouteCell), rows, columns) ||
        !parentSteps->allocate(sizeof(RouteParentStep), rows, columns)) {
        disposeAndClear(nodeCells);
        disposeAndClear(parentSteps);
        return false;
    }
    // Cleared once; afterwards a cell counts only while it carries the running search's serial.
    nodeCells->clear();
    serial = 0;
    return true;
}

bool RouteWorkArea::prepare(int32_t rows, int32_t columns) {
    if (!holdGrid(rows, columns)) {
        return false;
    }
    if (serial == RouteCell::kLastSerial) {
        nodeCells->clear();
        serial = 0;
    }
    ++serial;
    open.clear();
    return true;
}

void RouteWorkArea::holdFloodMarks(int32_t rows, int32_t columns) {
    const size_t words = (static_cast<size_t>(rows) * static_cast<size_t>(columns) + 63) / 64;
    if (floodMarks.size() != words) {
        floodMarks.assign(words, 0);
    }
}

bool RouteWorkArea::reserve(int32_t rows, int32_t columns, size_t budgetBytes) {
    if (!holdGrid(rows, columns)) {
        return false;
    }
    holdFloodMarks(rows, columns);
    // The budget bounds the entries and the nodes, and so a route's.
    open.reserve(budgetBytes / kRouteOpenEntryBytes);
    route.reserve(budgetBytes / kRouteNodeBytes);
    pool.reserve(budgetBytes);
    return true;
}

namespace {

constexpr int32_t kKeyCellBits = kRouteKeyCellBits;
constexpr uint64_t kKeyCellMask = (1u << kKeyCellBits) - 1;
static_assert((1 << kKeyCellBits) >= kMaxMapTiles * kCellsPerTile,
              "rows and columns of the largest map fit a key");

uint64_t openKey(int32_t estimate, int32_t row, int32_t column) {
    return static_cast<uint64_t>(estimate) << (2 * kKeyCellBits) |
           static_cast<uint64_t>(row) << kKeyCellBits | static_cast<uint64_t>(column);
}

}  // namespace

[[gnu::always_inline]] inline bool RouteSearch::pushOpen(int32_t i, int32_t j, int32_t costSoFar) {
    RouteOpenQueue& open = work_.open;
    if (open.size() >= pool_.openEntryRoom()) {
        return false;
    }
    open.push(openKey(costSoFar + heuristic(i, j), i, j));
    return true;
}

[[gnu::always_inline]] inline void RouteSearch::prefetchAround(int32_t i, int32_t j) const {
    // The next node and its neighbours are wanted after this node's expansion: their fetch runs meanwhile.
    // Inline: the compiler takes a function that only fetches ahead for one without effects, and drops its
    // call.
    const int32_t column = std::max(j - 1, 0);
    for (const int32_t row : {std::max(i - 1, 0), i, std::min(i + 1, rows_ - 1)}) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(row) * columns_ + column;
        __builtin_prefetch(&cells_[at]);
        __builtin_prefetch(&costCells_[at]);
    }
}

[[gnu::always_inline]] inline bool RouteSearch::popOpen(Current& out) {
    RouteOpenQueue& open = work_.open;
    while (!open.empty()) {
        const uint64_t key = open.pop();
        const auto i = static_cast<int32_t>((key >> kKeyCellBits) & kKeyCellMask);
        const auto j = static_cast<int32_t>(key & kKeyCellMask);
        const auto costSoFar =
            static_cast<int32_t>(static_cast<int64_t>(key >> (2 * kKeyCellBits)) - heuristic(i, j));
        const RouteCell& cell = cellAt(i, j);
        // An entry left behind by a node that was lowered since is passed over. A node's entries differ in
        // cost, so once the one at its cost has come off, none of the others matches it.
        if (cell.costSoFar() == costSoFar) {
            out = {i, j, costSoFar};
            if (!open.empty()) {
                const uint64_t next = open.top();
                prefetchAround(static_cast<int32_t>((next >> kKeyCellBits) & kKeyCellMask),
                               static_cast<int32_t>(next & kKeyCellMask));
            }
            return true;
        }
    }
    return false;
}

// --- The search -----------------------------------------------------------------------------------------

RouteSearch::RouteSearch(Grid2D& costGrid, RouteWorkArea& work, size_t budgetBytes, float widthMetres,
                         float heightMetres)
    : costCells_(costGrid.cellsAs<uint8_t>()),
      work_(work),
      cells_(work.nodeCells->cellsAs<RouteCell>()),
      parentSteps_(work.parentSteps->cellsAs<RouteParentStep>()),
      pool_(work.pool),
      serial_(work.serial),
      rows_(costGrid.columns() > 0 ? costGrid.cellCount() / costGrid.columns() : 0),
      columns_(costGrid.columns()),
      widthMetres_(widthMetres),
      heightMetres_(heightMetres) {
    for (size_t n = 0; n < kNeighbourSteps.size(); ++n) {
        neighbourOffsets_[n] = kNeighbourSteps[n].di * columns_ + kNeighbourSteps[n].dj;
    }
    pool_.begin(budgetBytes);
    work_.open.fetchAhead(cells_, columns_, sizeof(RouteCell));
}

RouteSearch::~RouteSearch() {
    finishRouteSearch();
    pool_.end();
}

bool RouteSearch::inUniformTile(int32_t i, int32_t j) const {
    return cost(tileOrigin(i), tileOrigin(j)) == kUniformMark;
}

[[gnu::always_inline]] inline int32_t RouteSearch::heuristic(int32_t i, int32_t j) const {
    const int32_t di = std::abs(i - goalRow_);
    const int32_t dj = std::abs(j - goalColumn_);
    // 20 a cell along the longer way and 8 along the shorter, written with the sum so that only one of
    // the two is picked.
    return kHeuristicWeight * (12 * std::max(di, dj) + 8 * (di + dj));
}

[[gnu::always_inline]] inline bool RouteSearch::newNode() {
    return pool_.allocate();
}

[[gnu::always_inline]] inline void RouteSearch::setParent(int32_t at, RouteParentStep back) {
    parentSteps_[at] = back;
}

RoutePoint RouteSearch::parentOf(RoutePoint node) const {
    const RouteParentStep step = parentSteps_[static_cast<ptrdiff_t>(node.row) * columns_ + node.column];
    const int32_t rows = ((step & 0xF) ^ 8) - 8;
    const int32_t columns = ((step >> 4) ^ 8) - 8;
    return {static_cast<int16_t>(node.row + rows), static_cast<int16_t>(node.column + columns)};
}

void RouteSearch::openTile(int32_t i, int32_t j, int32_t slot) {
    const int32_t i0 = tileOrigin(i);
    const int32_t j0 = tileOrigin(j);
    if (i0 + kTileCells > rows_ || j0 + kTileCells > columns_ || cost(i0 + 1, j0 + 1) != kUniformMark) {
        return;
    }
    SavedTile& tile = savedTiles_[static_cast<size_t>(slot)];
    tile.saved = true;
    tile.row = i0;
    tile.column = j0;
    const uint8_t tileCost = cost(i0 + 2, j0 + 2);
    for (int32_t di = 0; di < kTileCells; ++di) {
        std::memcpy(&tile.cells[static_cast<size_t>(di * kTileCells)], &cost(i0 + di, j0), kTileCells);
        std::memset(&cost(i0 + di, j0), tileCost, kTileCells);
    }
}

void RouteSearch::finishRouteSearch() {
    for (SavedTile& tile : savedTiles_) {
        if (!tile.saved) {
            continue;
        }
        for (int32_t di = 0; di < kTileCells; ++di) {
            std::memcpy(&cost(tile.row + di, tile.column), &tile.cells[static_cast<size_t>(di * kTileCells)],
                        kTileCells);
        }
        tile.saved = false;
    }
}

RouteSearch::Step RouteSearch::stepTo(const Current& from, int32_t i, int32_t j, int32_t weight) const {
    const int32_t at = i * columns_ + j;
    return {i, j, at, weight * kStepFactors[costCells_[at]], routeParentStep(from.row - i, from.column - j)};
}

[[gnu::always_inline]] inline bool RouteSearch::relax(const Current& from, const Step& step) {
    // Open nodes hold g below 100,000,000, so the sum stays inside 32 bits.
    const int32_t reached = from.costSoFar + step.cost;
    RouteCell& cell = cells_[step.at];
    if (cell.holdsAtMost(serial_, reached)) {
        return true;
    }
    const bool known = cell.serial() == serial_;
    if (!known && !newNode()) {
        return false;
    }
    setParent(step.at, step.back);
    if (!known && reached >= kImpassableStep) {
        // Reached only through impassable ground: known, never opened.
        cell.set(serial_, kImpassableStep);
        return true;
    }
    // New, lowered, or closed and opened again.
    cell.set(serial_, reached);
    return pushOpen(step.row, step.column, reached);
}

template <bool kInterior>
bool RouteSearch::expandToNeighbours(const Current& node) {
    const int32_t i = node.row;
    const int32_t j = node.column;
    const int32_t here = i * columns_ + j;
#pragma GCC unroll 8
    for (size_t k = 0; k < kNeighbourSteps.size(); ++k) {
        const NeighbourStep& to = kNeighbourSteps[k];
        int32_t ni = i + to.di;
        int32_t nj = j + to.dj;
        if (!kInterior && !inside(ni, nj)) {
            continue;
        }
        int32_t at = here + neighbourOffsets_[k];
        uint8_t c = costCells_[at];
        int32_t weight = to.weight;
        RouteParentStep back = kNeighbourBacks[k];
        if (c == kUniformMark) [[unlikely]] {
            // Into a uniform tile only at its stopping cells.
            ni = stopOf(ni);
            nj = stopOf(nj);
            at = ni * columns_ + nj;
            c = costCells_[at];
            weight = kStepWeights[std::min(std::abs(ni - i), 3)][std::min(std::abs(nj - j), 3)];
            back = routeParentStep(i - ni, j - nj);
        }
        if (!relax(node, {ni, nj, at, weight * kStepFactors[c], back})) {
            return false;
        }
    }
    return true;
}

template <class Take>
bool RouteSearch::forEachStride(int32_t i, int32_t j, Take take) const {
    bool strided[4] = {false, false, false, false};
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t di = kDirections[d][0];
        const int32_t dj = kDirections[d][1];
        if (!inside(i + kStride * di, j + kStride * dj)) {
            continue;
        }
        if (cost(i + kFanAhead * di, j + kFanAhead * dj) == kUniformMark) {
            strided[d] = true;
            if (!take(i + kStride * di, j + kStride * dj, kStrideWeight)) {
                return false;
            }
            continue;
        }
        // Into a tile that is not uniform: five cells three ahead, across the direction.
        for (int32_t side = -2; side <= 2; ++side) {
            const int32_t ni = i + kFanAhead * di + side * dj;
            const int32_t nj = j + kFanAhead * dj + side * di;
            if (inside(ni, nj) && !take(ni, nj, kFanWeights[side + 2])) {
                return false;
            }
        }
    }
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t e = (d + 1) % 4;
        if (strided[d] && strided[e] &&
            !take(i + kStride * (kDirections[d][0] + kDirections[e][0]),
                  j + kStride * (kDirections[d][1] + kDirections[e][1]), kDiagonalStrideWeight)) {
            return false;
        }
    }
    return true;
}

bool RouteSearch::expandStrides(const Current& node) {
    // Inlined into the walk over the strides, so that no stride costs a call.
    auto take = [this, &node](int32_t ni, int32_t nj, int32_t weight) __attribute__((always_inline)) {
        return relax(node, stepTo(node, ni, nj, weight));
    };
    return forEachStride(node.row, node.column, take);
}

bool RouteSearch::expand(const Current& node) {
    const int32_t i = node.row;
    const int32_t j = node.column;
    if (inUniformTile(i, j)) {
        return expandStrides(node);
    }
    // Away from the grid's edges every neighbour is inside.
    if (i > 0 && j > 0 && i + 1 < rows_ && j + 1 < columns_) {
        return expandToNeighbours<true>(node);
    }
    return expandToNeighbours<false>(node);
}

int32_t RouteSearch::run(int32_t startRow, int32_t startColumn, int32_t goalRow, int32_t goalColumn,
                         RoutePath& path) {
    goalRow_ = goalRow;
    goalColumn_ = goalColumn;
    openTile(startRow, startColumn, 0);
    openTile(goalRow, goalColumn, 1);

    if (!newNode()) {
        return kRouteOutOfMemory;
    }
    cellAt(startRow, startColumn).set(serial_, 0);
    setParent(startRow * columns_ + startColumn, routeParentStep(0, 0));
    if (!pushOpen(startRow, startColumn, 0)) {
        return kRouteOutOfMemory;
    }
    // Impassable ground is never opened, so a goal on it other than the start is never reached: the search
    // would only spread until its open list or its memory ran out.
    if (cost(goalRow, goalColumn) == kImpassable && (goalRow != startRow || goalColumn != startColumn)) {
        return kNoRoute;
    }

    Current current{};
    int32_t expansions = 0;
    while (popOpen(current)) {
        if (current.row == goalRow && current.column == goalColumn) {
            extractRoute(current, path);
            return kRouteFound;
        }
        // A goal walled in away from wide ground would otherwise be answered only once the search had
        // spread over all its memory.
        if (++expansions == kOutcomeWeighedAfter && certainToRunOutOfMemory(startRow, startColumn)) {
            return kRouteOutOfMemory;
        }
        if (!expand(current)) {
            return kRouteOutOfMemory;
        }
    }
    return kNoRoute;
}

// --- Outcomes known before the search spreads ---------------------------------------------------------

bool RouteSearch::certainToRunOutOfMemory(int32_t startRow, int32_t startColumn) {
    if (mapServices().memory != nullptr) {
        return false;
    }
    work_.holdFloodMarks(rows_, columns_);
    // To empty its open list the search makes a node for each cell it opens, and for the last of them takes
    // its blocks and one open entry within the budget.
    return goalWalledIn(startRow, startColumn) &&
           certainNodesReach(startRow, startColumn, pool_.budget() / kRouteNodeBytes);
}

[[gnu::always_inline]] inline bool RouteSearch::floodTo(int32_t i, int32_t j) {
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(columns_) + static_cast<size_t>(j);
    uint64_t& word = work_.floodMarks[at / 64];
    const uint64_t bit = uint64_t{1} << (at % 64);
    if ((word & bit) != 0) {
        return false;
    }
    word |= bit;
    work_.route.push_back({static_cast<int16_t>(i), static_cast<int16_t>(j)});
    return true;
}

void RouteSearch::endFlood() {
    for (const RoutePoint cell : work_.route) {
        const size_t at = static_cast<size_t>(cell.row) * static_cast<size_t>(columns_) +
                          static_cast<size_t>(cell.column);
        work_.floodMarks[at / 64] = 0;
    }
    work_.route.clear();
}

bool RouteSearch::goalWalledIn(int32_t startRow, int32_t startColumn) {
    // Every step is to one of the eight neighbours or starts or ends near a uniform mark, and only the
    // start is left from impassable ground.
    std::vector<RoutePoint>& queue = work_.route;
    queue.clear();
    floodTo(goalRow_, goalColumn_);
    bool walledIn = true;
    int32_t lowI = goalRow_;
    int32_t highI = goalRow_;
    int32_t lowJ = goalColumn_;
    int32_t highJ = goalColumn_;
    for (size_t next = 0; walledIn && next < queue.size(); ++next) {
        const int32_t i = queue[next].row;
        const int32_t j = queue[next].column;
        lowI = std::min(lowI, i);
        highI = std::max(highI, i);
        lowJ = std::min(lowJ, j);
        highJ = std::max(highJ, j);
        for (const NeighbourStep& to : kNeighbourSteps) {
            const int32_t ni = i + to.di;
            const int32_t nj = j + to.dj;
            if (!inside(ni, nj) || cost(ni, nj) == kImpassable) {
                walledIn = walledIn && !(ni == startRow && nj == startColumn);
                continue;
            }
            if ((ni == startRow && nj == startColumn) || queue.size() >= kWalledInMostCells) {
                walledIn = false;
                break;
            }
            floodTo(ni, nj);
        }
    }
    endFlood();
    if (!walledIn) {
        return false;
    }
    lowI = std::max(lowI - kMarkReach, 0);
    highI = std::min(highI + kMarkReach, rows_ - 1);
    lowJ = std::max(lowJ - kMarkReach, 0);
    highJ = std::min(highJ + kMarkReach, columns_ - 1);
    if (static_cast<int64_t>(highI - lowI + 1) * (highJ - lowJ + 1) > kMostCellsAroundGoal) {
        return false;
    }
    for (int32_t i = lowI; i <= highI; ++i) {
        const uint8_t* row = &cost(i, lowJ);
        if (std::memchr(row, kUniformMark, static_cast<size_t>(highJ - lowJ + 1)) != nullptr) {
            return false;
        }
    }
    return true;
}

bool RouteSearch::certainNodesReach(int32_t startRow, int32_t startColumn, size_t nodes) {
    // The flood takes the steps the search takes onto ground of ordinary cost, a layer of cells at a time,
    // and no cell that the dearest such chain could reach only at the impassable cost or more: every cell it
    // takes is one the search opens on its way to an empty open list.
    std::vector<RoutePoint>& queue = work_.route;
    uint64_t* const marks = work_.floodMarks.data();
    queue.clear();
    floodTo(startRow, startColumn);
    size_t layerEnd = queue.size();
    int32_t layerBound = 0;  // the dearest cost so far of the cells of the layer being expanded
    int32_t nextBound = 0;   // of the next layer's
    // False once the flood holds the number of cells.
    auto take = [&](int32_t ni, int32_t nj, int32_t weight) {
        const int32_t at = ni * columns_ + nj;
        const uint8_t c = costCells_[at];
        const int32_t reached = layerBound + weight * c;
        uint64_t& word = marks[static_cast<uint32_t>(at) / 64];
        const uint64_t bit = uint64_t{1} << (static_cast<uint32_t>(at) % 64);
        if (c == kUniformMark || c >= kNearlyImpassable || reached >= kImpassableStep || (word & bit) != 0) {
            return true;
        }
        word |= bit;
        queue.push_back({static_cast<int16_t>(ni), static_cast<int16_t>(nj)});
        nextBound = std::max(nextBound, reached);
        return queue.size() < nodes;
    };
    for (size_t next = 0; queue.size() < nodes && next < queue.size(); ++next) {
        if (next == layerEnd) {
            layerBound = nextBound;
            layerEnd = queue.size();
        }
        const int32_t i = queue[next].row;
        const int32_t j = queue[next].column;
        if (inUniformTile(i, j)) {
            forEachStride(i, j, take);
            continue;
        }
        const bool interior = i > 0 && j > 0 && i + 1 < rows_ && j + 1 < columns_;
        for (const NeighbourStep& to : kNeighbourSteps) {
            int32_t ni = i + to.di;
            int32_t nj = j + to.dj;
            if (!interior && !inside(ni, nj)) {
                continue;
            }
            int32_t weight = to.weight;
            if (cost(ni, nj) == kUniformMark) [[unlikely]] {
                ni = stopOf(ni);
                nj = stopOf(nj);
                weight = kStepWeights[std::min(std::abs(ni - i), 3)][std::min(std::abs(nj - j), 3)];
            }
            if (!take(ni, nj, weight)) {
                break;
            }
        }
    }
    const bool reached = queue.size() >= nodes;
    endFlood();
    return reached;
}

// --- The route from the chain of parents ----------------------------------------------------------------

bool RouteSearch::isStraightRun(RoutePoint a, RoutePoint m, RoutePoint b) const {
    const int32_t lowI = std::min(a.row, b.row);
    const int32_t highI = std::max(a.row, b.row);
    const int32_t lowJ = std::min(a.column, b.column);
    const int32_t highJ = std::max(a.column, b.column);
    if (m.row < lowI || m.row > highI || m.column < lowJ || m.column > highJ) {
        return false;
    }
    const uint8_t common = cost(a.row, a.column);
    if (cost(m.row, m.column) != common || cost(b.row, b.column) != common) {
        return false;
    }
    for (int32_t i = lowI; i <= highI; ++i) {
        for (int32_t j = lowJ; j <= highJ; ++j) {
            const uint8_t c = cost(i, j);
            if (c != common && c != kUniformMark) {
                return false;
            }
        }
    }
    return true;
}

void RouteSearch::collectLegs(const Current& goal, std::vector<RoutePoint>& route) {
    // A node is cut where its step back equals the last kept node's; a single-cell step counts as a stride
    // the same way.
    auto stepBack = [this](RoutePoint node) {
        const RoutePoint parent = parentOf(node);
        int32_t di = parent.row - node.row;
        int32_t dj = parent.column - node.column;
        if (std::abs(di) <= 1 && std::abs(dj) <= 1) {
            di *= kStride;
            dj *= kStride;
        }
        return std::pair<int32_t, int32_t>{di, dj};
    };
    auto isStart = [this](RoutePoint node) {
        return parentSteps_[static_cast<ptrdiff_t>(node.row) * columns_ + node.column] == 0;
    };
    RoutePoint node{static_cast<int16_t>(goal.row), static_cast<int16_t>(goal.column)};
    route.push_back(node);
    auto keptStep = stepBack(node);
    for (node = parentOf(node); !isStart(node); node = parentOf(node)) {
        const auto step = stepBack(node);
        if (step != keptStep) {
            route.push_back(node);
            keptStep = step;
        }
    }
    route.push_back(node);
}

void RouteSearch::extractRoute(const Current& goal, RoutePath& path) {
    path.count = 0;
    path.cost = goal.costSoFar;
    if (parentSteps_[goal.row * columns_ + goal.column] == 0) {
        return;
    }
    // From the goal to the start; count is the nodes but the start.
    std::vector<RoutePoint>& route = work_.route;
    route.clear();
    collectLegs(goal, route);

    // Corners across ground of one cost are cut: a node's parent is dropped while it lies on a straight run
    // between the node and its grandparent.
    size_t kept = 1;
    RoutePoint middle = route[1];
    for (size_t k = 2; k < route.size(); ++k) {
        if (!isStraightRun(route[kept - 1], middle, route[k])) {
            route[kept++] = middle;
        }
        middle = route[k];
    }
    route[kept++] = middle;
    route.resize(kept);

    const auto count = static_cast<int32_t>(route.size()) - 1;
    // A long route ends short of the goal: its first waypoints are kept.
    const int32_t first = std::max(0, count - kMaxRouteWaypoints);
    path.count = count - first;
    const auto maxX = static_cast<int32_t>(widthMetres_ - 2.0f);
    const auto maxY = static_cast<int32_t>(heightMetres_ - 2.0f);
    for (int32_t k = 0; k < path.count; ++k) {
        const RoutePoint node = route[static_cast<size_t>(first + path.count - 1 - k)];
        path.x[static_cast<size_t>(k)] = static_cast<float>(std::clamp(2 * node.row, 2, std::max(2, maxX)));
        path.y[static_cast<size_t>(k)] =
            static_cast<float>(std::clamp(2 * node.column, 2, std::max(2, maxY)));
    }
}
