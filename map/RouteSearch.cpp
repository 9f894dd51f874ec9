#include "map/RouteSearch.h"

#include <algorithm>
#include <array>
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
constexpr uint32_t kLastSerial = (1u << (32 - kRouteNodeIndexBits)) - 1;
constexpr uint32_t kNodeIndexMask = kMaxRouteNodes - 1;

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

/// Directions along rows and columns in turn, so that each with the next one makes a diagonal pair.
constexpr int32_t kDirections[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

/// The stopping cell within a tile nearest a position in it.
int32_t stopOf(int32_t local) {
    return local < kStride ? 2 : 7;
}

int32_t tileOrigin(int32_t index) {
    return index - index % kTileCells;
}

}  // namespace

// --- Node pool ------------------------------------------------------------------------------------------

RouteNodePool::~RouteNodePool() {
    end();
    for (Block& block : blocks_) {
        giveBack(block);
    }
}

void RouteNodePool::giveBack(Block& block) {
    if (block.lent) {
        if (MapMemorySource* source = mapServices().memory) {
            source->freeBlock(block.nodes);
        }
    } else {
        std::free(block.nodes);
    }
    block.nodes = nullptr;
}

void RouteNodePool::reserve(size_t budgetBytes) {
    if (mapServices().memory != nullptr) {
        return;
    }
    const size_t blocks = (budgetBytes + kBlockBytes - 1) / kBlockBytes;
    blocks_.reserve(blocks);
    while (blocks_.size() < blocks) {
        void* memory = std::malloc(kBlockBytes);
        if (memory == nullptr) {
            return;
        }
        blocks_.push_back({static_cast<RouteNode*>(memory), kBlockBytes, 0, false});
    }
}

void RouteNodePool::begin(size_t budgetBytes) {
    budget_ = budgetBytes;
    taken_ = 0;
    lastBlockTaken_ = false;
    inUse_ = 0;
    used_ = 0;
    if (mapServices().memory != nullptr) {
        // The source lends this search's blocks: plain ones kept from before are not wanted.
        for (Block& block : blocks_) {
            giveBack(block);
        }
        blocks_.clear();
    }
}

void RouteNodePool::end() {
    // Lent blocks are all this search's, and only a search with a source has them.
    while (!blocks_.empty() && blocks_.back().lent) {
        giveBack(blocks_.back());
        blocks_.pop_back();
    }
    inUse_ = std::min(inUse_, blocks_.size());
}

bool RouteNodePool::holdPlainBlock(size_t bytes) {
    if (bytes < sizeof(RouteNode)) {
        return false;
    }
    if (inUse_ == blocks_.size()) {
        void* memory = std::malloc(bytes);
        if (memory == nullptr) {
            return false;
        }
        blocks_.push_back({static_cast<RouteNode*>(memory), bytes, 0, false});
        return true;
    }
    Block& kept = blocks_[inUse_];
    if (kept.bytes < bytes) {
        giveBack(kept);
        kept.nodes = static_cast<RouteNode*>(std::malloc(bytes));
        kept.bytes = bytes;
        if (kept.nodes == nullptr) {
            blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(inUse_));
            return false;
        }
    }
    return true;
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
        if (memory != nullptr && bytes < sizeof(RouteNode)) {
            source->freeBlock(memory);
            memory = nullptr;
        }
        if (memory == nullptr) {
            lastBlockTaken_ = true;
            return false;
        }
        blocks_.push_back({static_cast<RouteNode*>(memory), bytes, 0, true});
    } else if (!holdPlainBlock(ask)) {
        lastBlockTaken_ = true;
        return false;
    }
    blocks_[inUse_++].capacity = static_cast<uint32_t>(bytes / sizeof(RouteNode));
    used_ = 0;
    lastBlockTaken_ = bytes < kBlockBytes;
    taken_ += bytes;
    return true;
}

uint32_t RouteNodePool::allocate() {
    if (inUse_ == 0 || used_ == blocks_[inUse_ - 1].capacity) {
        if (!takeBlock()) {
            return kNoRouteNode;
        }
    }
    return static_cast<uint32_t>((inUse_ - 1) << kSlotBits) | used_++;
}

// --- Work area and open heap ----------------------------------------------------------------------------

RouteWorkArea::~RouteWorkArea() {
    disposeAndClear(nodeCells);
}

bool RouteWorkArea::holdGrid(int32_t rows, int32_t columns) {
    if (nodeCells != nullptr && nodeCells->columns() == columns && nodeCells->cellCount() == rows * columns) {
        return true;
    }
    if (nodeCells == nullptr) {
        nodeCells = new Grid2D;
    }
    if (!nodeCells->allocate(sizeof(RouteCell), rows, columns)) {
        disposeAndClear(nodeCells);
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
    if (serial == kLastSerial) {
        nodeCells->clear();
        serial = 0;
    }
    ++serial;
    open.clear();
    return true;
}

bool RouteWorkArea::reserve(int32_t rows, int32_t columns, size_t budgetBytes) {
    if (!holdGrid(rows, columns)) {
        return false;
    }
    // The budget bounds the entries as it does the nodes.
    open.reserve(budgetBytes / kRouteOpenEntryBytes);
    pool.reserve(budgetBytes);
    return true;
}

namespace {

constexpr int32_t kKeyCellBits = 12;
constexpr uint64_t kKeyCellMask = (1u << kKeyCellBits) - 1;
static_assert((1 << kKeyCellBits) >= kMaxMapTiles * kCellsPerTile,
              "rows and columns of the largest map fit a key");

uint64_t openKey(int32_t estimate, int32_t row, int32_t column) {
    return static_cast<uint64_t>(estimate) << (2 * kKeyCellBits) |
           static_cast<uint64_t>(row) << kKeyCellBits | static_cast<uint64_t>(column);
}

}  // namespace

bool RouteSearch::pushOpen(int32_t i, int32_t j, int32_t costSoFar) {
    RouteOpenHeap& open = work_.open;
    if ((open.size() + 1) * kRouteOpenEntryBytes + pool_.bytesTaken() > pool_.budget()) {
        return false;
    }
    open.push(openKey(costSoFar + heuristic(i, j), i, j));
    return true;
}

bool RouteSearch::popOpen(Current& out) {
    RouteOpenHeap& open = work_.open;
    while (!open.empty()) {
        const uint64_t key = open.pop();
        const auto i = static_cast<int32_t>((key >> kKeyCellBits) & kKeyCellMask);
        const auto j = static_cast<int32_t>(key & kKeyCellMask);
        const auto costSoFar =
            static_cast<int32_t>(static_cast<int64_t>(key >> (2 * kKeyCellBits)) - heuristic(i, j));
        const RouteCell& cell = cellAt(i, j);
        // An entry left behind by a node that was lowered since is passed over. A node's entries differ in
        // cost, so once the one at its cost has come off, none of the others matches it.
        if (cell.costSoFar == costSoFar) {
            out = {cell.mark & kNodeIndexMask, i, j, costSoFar};
            if (!open.empty()) {
                // The next node's cell is wanted after this node's expansion: its fetch runs meanwhile.
                const uint64_t next = open.top();
                __builtin_prefetch(&cellAt(static_cast<int32_t>((next >> kKeyCellBits) & kKeyCellMask),
                                           static_cast<int32_t>(next & kKeyCellMask)));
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
      pool_(work.pool),
      serialBits_(work.serial << kRouteNodeIndexBits),
      rows_(costGrid.columns() > 0 ? costGrid.cellCount() / costGrid.columns() : 0),
      columns_(costGrid.columns()),
      widthMetres_(widthMetres),
      heightMetres_(heightMetres) {
    for (size_t n = 0; n < kNeighbourSteps.size(); ++n) {
        neighbourOffsets_[n] =
            static_cast<ptrdiff_t>(kNeighbourSteps[n].di) * columns_ + kNeighbourSteps[n].dj;
    }
    pool_.begin(budgetBytes);
}

RouteSearch::~RouteSearch() {
    finishRouteSearch();
    pool_.end();
}

bool RouteSearch::inUniformTile(int32_t i, int32_t j) const {
    return cost(tileOrigin(i), tileOrigin(j)) == kUniformMark;
}

int32_t RouteSearch::heuristic(int32_t i, int32_t j) const {
    const int32_t di = std::abs(i - goalRow_);
    const int32_t dj = std::abs(j - goalColumn_);
    return kHeuristicWeight * (20 * std::max(di, dj) + 8 * std::min(di, dj));
}

uint32_t RouteSearch::newNode(int32_t i, int32_t j, uint32_t parent) {
    const uint32_t index = pool_.allocate();
    if (index >= kMaxRouteNodes) {
        return kNoRouteNode;
    }
    RouteNode& node = pool_[index];
    node.row = static_cast<uint16_t>(i);
    node.column = static_cast<uint16_t>(j);
    node.parent = parent;
    cellAt(i, j).mark = serialBits_ | index;
    return index;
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

template <typename Step>
bool RouteSearch::stepTo(int32_t i, int32_t j, int32_t weight, Step& step) const {
    const ptrdiff_t at = static_cast<ptrdiff_t>(i) * columns_ + j;
    return step(i, j, at, weight, costCells_[at]);
}

template <typename Step>
bool RouteSearch::forEachStride(int32_t i, int32_t j, Step step) const {
    bool strided[4] = {false, false, false, false};
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t di = kDirections[d][0];
        const int32_t dj = kDirections[d][1];
        if (!inside(i + kStride * di, j + kStride * dj)) {
            continue;
        }
        if (cost(i + kFanAhead * di, j + kFanAhead * dj) == kUniformMark) {
            strided[d] = true;
            if (!stepTo(i + kStride * di, j + kStride * dj, kStrideWeight, step)) {
                return false;
            }
            continue;
        }
        // Into a tile that is not uniform: five cells three ahead, across the direction.
        for (int32_t side = -2; side <= 2; ++side) {
            const int32_t ni = i + kFanAhead * di + side * dj;
            const int32_t nj = j + kFanAhead * dj + side * di;
            if (inside(ni, nj) && !stepTo(ni, nj, kFanWeights[side + 2], step)) {
                return false;
            }
        }
    }
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t e = (d + 1) % 4;
        if (strided[d] && strided[e]) {
            const int32_t ni = i + kStride * (kDirections[d][0] + kDirections[e][0]);
            const int32_t nj = j + kStride * (kDirections[d][1] + kDirections[e][1]);
            if (!stepTo(ni, nj, kDiagonalStrideWeight, step)) {
                return false;
            }
        }
    }
    return true;
}

template <typename Step>
bool RouteSearch::forEachNeighbour(const Current& node, Step step) const {
    const int32_t i = node.row;
    const int32_t j = node.column;
    if (inUniformTile(i, j)) {
        return forEachStride(i, j, step);
    }
    // Away from the grid's edges every neighbour is inside.
    const bool interior = i > 0 && j > 0 && i + 1 < rows_ && j + 1 < columns_;
    const ptrdiff_t here = static_cast<ptrdiff_t>(i) * columns_ + j;
#pragma GCC unroll 8
    for (size_t n = 0; n < kNeighbourSteps.size(); ++n) {
        const NeighbourStep& to = kNeighbourSteps[n];
        int32_t ni = i + to.di;
        int32_t nj = j + to.dj;
        if (!interior && !inside(ni, nj)) {
            continue;
        }
        ptrdiff_t at = here + neighbourOffsets_[n];
        uint8_t c = costCells_[at];
        int32_t weight = to.weight;
        if (c == kUniformMark) {
            // Into a uniform tile only at its stopping cells.
            ni = tileOrigin(ni) + stopOf(ni % kTileCells);
            nj = tileOrigin(nj) + stopOf(nj % kTileCells);
            at = static_cast<ptrdiff_t>(ni) * columns_ + nj;
            c = costCells_[at];
            weight = kStepWeights[std::min(std::abs(ni - i), 3)][std::min(std::abs(nj - j), 3)];
        }
        if (!step(ni, nj, at, weight, c)) {
            return false;
        }
    }
    return true;
}

bool RouteSearch::relax(const Current& from, int32_t i, int32_t j, ptrdiff_t at, int32_t weight,
                        uint8_t cellCost) {
    // Open nodes hold g below 100,000,000, so the sum stays inside 32 bits.
    const int32_t reached = from.costSoFar + weight * kStepFactors[cellCost];
    RouteCell& cell = cells_[at];
    if ((cell.mark ^ serialBits_) < kMaxRouteNodes) {
        if (reached >= cell.costSoFar) {
            return true;
        }
        // Lowered, or closed and opened again.
        cell.costSoFar = reached;
        pool_[cell.mark & kNodeIndexMask].parent = from.node;
        return pushOpen(i, j, reached);
    }
    if (newNode(i, j, from.node) == kNoRouteNode) {
        return false;
    }
    if (reached >= kImpassableStep) {
        // Reached only through impassable ground: known, never opened.
        cell.costSoFar = kImpassableStep;
        return true;
    }
    cell.costSoFar = reached;
    return pushOpen(i, j, reached);
}

int32_t RouteSearch::run(int32_t startRow, int32_t startColumn, int32_t goalRow, int32_t goalColumn,
                         RoutePath& path) {
    goalRow_ = goalRow;
    goalColumn_ = goalColumn;
    openTile(startRow, startColumn, 0);
    openTile(goalRow, goalColumn, 1);

    if (newNode(startRow, startColumn, kNoRouteNode) == kNoRouteNode) {
        return kRouteOutOfMemory;
    }
    cellAt(startRow, startColumn).costSoFar = 0;
    if (!pushOpen(startRow, startColumn, 0)) {
        return kRouteOutOfMemory;
    }
    // Impassable ground is never opened, so a goal on it other than the start is never reached: the search
    // would only spread until its open list or its memory ran out.
    if (cost(goalRow, goalColumn) == kImpassable && (goalRow != startRow || goalColumn != startColumn)) {
        return kNoRoute;
    }

    Current current{};
    while (popOpen(current)) {
        if (current.row == goalRow && current.column == goalColumn) {
            extractRoute(current.node, current.costSoFar, path);
            return kRouteFound;
        }
        const bool roomLeft = forEachNeighbour(
            current, [this, &current](int32_t i, int32_t j, ptrdiff_t at, int32_t weight, uint8_t c) {
                return relax(current, i, j, at, weight, c);
            });
        if (!roomLeft) {
            return kRouteOutOfMemory;
        }
    }
    return kNoRoute;
}

// --- The route from the chain of parents ----------------------------------------------------------------

bool RouteSearch::isStraightRun(uint32_t a, uint32_t m, uint32_t b) const {
    const RouteNode& na = pool_[a];
    const RouteNode& nm = pool_[m];
    const RouteNode& nb = pool_[b];
    const int32_t lowI = std::min(na.row, nb.row);
    const int32_t highI = std::max(na.row, nb.row);
    const int32_t lowJ = std::min(na.column, nb.column);
    const int32_t highJ = std::max(na.column, nb.column);
    if (nm.row < lowI || nm.row > highI || nm.column < lowJ || nm.column > highJ) {
        return false;
    }
    const uint8_t common = cost(na.row, na.column);
    if (cost(nm.row, nm.column) != common || cost(nb.row, nb.column) != common) {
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

void RouteSearch::extractRoute(uint32_t goal, int32_t goalCost, RoutePath& path) {
    path.count = 0;
    path.cost = goalCost;
    if (pool_[goal].parent == kNoRouteNode) {
        return;
    }
    // Runs in one direction become one leg; a single-cell step counts as a stride the same way.
    auto stepOf = [this](uint32_t index) {
        const RouteNode& node = pool_[index];
        const RouteNode& parent = pool_[node.parent];
        int32_t di = parent.row - node.row;
        int32_t dj = parent.column - node.column;
        if (std::abs(di) <= 1 && std::abs(dj) <= 1) {
            di *= kStride;
            dj *= kStride;
        }
        return std::pair<int32_t, int32_t>{di, dj};
    };
    int32_t count = 0;
    uint32_t previous = goal;
    auto previousStep = stepOf(goal);
    for (uint32_t m = pool_[goal].parent; pool_[m].parent != kNoRouteNode;) {
        const auto step = stepOf(m);
        if (step == previousStep) {
            pool_[previous].parent = pool_[m].parent;
        } else {
            previous = m;
            previousStep = step;
            ++count;
        }
        m = pool_[previous].parent;
    }
    ++count;  // the goal

    // Corners across ground of one cost are cut.
    for (uint32_t a = goal; pool_[a].parent != kNoRouteNode;) {
        const uint32_t m = pool_[a].parent;
        const uint32_t b = pool_[m].parent;
        if (b == kNoRouteNode) {
            break;
        }
        if (isStraightRun(a, m, b)) {
            pool_[a].parent = b;
            --count;
        } else {
            a = m;
        }
    }

    uint32_t last = goal;
    for (; count > kMaxRouteWaypoints; --count) {
        last = pool_[last].parent;
    }
    const auto maxX = static_cast<int32_t>(widthMetres_ - 2.0f);
    const auto maxY = static_cast<int32_t>(heightMetres_ - 2.0f);
    path.count = count;
    uint32_t node = last;
    for (int32_t k = count - 1; k >= 0; --k) {
        path.x[static_cast<size_t>(k)] =
            static_cast<float>(std::clamp(2 * pool_[node].row, 2, std::max(2, maxX)));
        path.y[static_cast<size_t>(k)] =
            static_cast<float>(std::clamp(2 * pool_[node].column, 2, std::max(2, maxY)));
        node = pool_[node].parent;
    }
}
