#include "map/RouteSearch.h"

#include <algorithm>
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
constexpr int32_t kHeuristicWeight = 10;
constexpr uint8_t kOpen = 1;
constexpr uint32_t kLastSerial = (1u << (32 - kRouteNodeIndexBits)) - 1;
constexpr uint32_t kNodeIndexMask = kMaxRouteNodes - 1;
constexpr uint8_t kClosed = 2;

constexpr int32_t kStride = 5;
constexpr int32_t kStrideWeight = 100;
constexpr int32_t kDiagonalStrideWeight = 141;
constexpr int32_t kFanAhead = 3;
constexpr int32_t kFanWeights[5] = {72, 63, 60, 63, 72};
/// Step weights by |rows| and |columns| moved, up to three cells each way.
constexpr int32_t kStepWeights[4][4] = {{0, 20, 40, 60}, {20, 28, 45, 63}, {40, 45, 57, 72}, {60, 63, 72, 85}};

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
    MapMemorySource* source = mapServices().memory;
    for (const Block& block : blocks_) {
        if (source != nullptr) {
            source->freeBlock(block.nodes);
        } else {
            std::free(block.nodes);
        }
    }
}

bool RouteNodePool::takeBlock() {
    if (lastBlockTaken_ || taken_ >= budget_) {
        return false;
    }
    const size_t ask = std::min(kBlockBytes, budget_ - taken_);
    size_t bytes = ask;
    MapMemorySource* source = mapServices().memory;
    void* memory = source != nullptr ? source->allocateLargest(bytes) : std::malloc(ask);
    if (memory == nullptr) {
        lastBlockTaken_ = true;
        return false;
    }
    bytes = std::min(bytes, ask);
    if (bytes < sizeof(RouteNode)) {
        source != nullptr ? source->freeBlock(memory) : std::free(memory);
        lastBlockTaken_ = true;
        return false;
    }
    lastBlockTaken_ = bytes < kBlockBytes;
    taken_ += bytes;
    blocks_.push_back({static_cast<RouteNode*>(memory), static_cast<uint32_t>(bytes / sizeof(RouteNode)), 0});
    return true;
}

uint32_t RouteNodePool::allocate() {
    if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
        if (!takeBlock()) {
            return kNoRouteNode;
        }
    }
    Block& block = blocks_.back();
    const auto blockIndex = static_cast<uint32_t>(blocks_.size() - 1);
    return (blockIndex << kSlotBits) | block.used++;
}

// --- Work area and open heap ----------------------------------------------------------------------------

RouteWorkArea::~RouteWorkArea() {
    disposeAndClear(nodeCells);
}

bool RouteWorkArea::prepare(int32_t rows, int32_t columns) {
    const bool sized = nodeCells != nullptr && nodeCells->columns() == columns &&
                       nodeCells->cellCount() == rows * columns;
    if (!sized || serial == kLastSerial) {
        if (nodeCells == nullptr) {
            nodeCells = new Grid2D;
        }
        // Cleared once; afterwards a cell counts only while it carries the running search's serial.
        if (!sized && !nodeCells->allocate(sizeof(uint32_t), rows, columns)) {
            disposeAndClear(nodeCells);
            return false;
        }
        nodeCells->clear();
        serial = 0;
    }
    ++serial;
    open.clear();
    return true;
}

namespace {

constexpr int32_t kKeyCellBits = 12;
static_assert((1 << kKeyCellBits) >= kMaxMapTiles * kCellsPerTile, "rows and columns of the largest map fit a key");

uint64_t openKey(int32_t estimate, int32_t row, int32_t column) {
    return static_cast<uint64_t>(estimate) << (2 * kKeyCellBits) | static_cast<uint64_t>(row) << kKeyCellBits |
           static_cast<uint64_t>(column);
}

/// The open heap is four-way: a node's children sit side by side, so that a step down reads them together.
constexpr size_t kHeapWays = 4;

void siftUp(std::vector<RouteOpenEntry>& heap, size_t at) {
    const RouteOpenEntry entry = heap[at];
    while (at > 0) {
        const size_t parent = (at - 1) / kHeapWays;
        if (heap[parent].key <= entry.key) {
            break;
        }
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = entry;
}

/// Fills the hole at the root with entry: the hole first sinks along the least children to a leaf, then
/// entry rises from there. Entry came from the bottom, so it seldom rises far, and the way down compares
/// children only. Keys are unique (a node is put back only at a lower cost), so the heap pops the same
/// sequence whatever its inner order.
void fillRoot(std::vector<RouteOpenEntry>& heap, const RouteOpenEntry& entry) {
    const size_t size = heap.size();
    size_t at = 0;
    for (;;) {
        const size_t first = at * kHeapWays + 1;
        if (first >= size) {
            break;
        }
        size_t least = first;
        const size_t last = std::min(first + kHeapWays, size);
        for (size_t child = first + 1; child < last; ++child) {
            if (heap[child].key < heap[least].key) {
                least = child;
            }
        }
        heap[at] = heap[least];
        at = least;
    }
    heap[at] = entry;
    siftUp(heap, at);
}

}  // namespace

void pushRouteOpenEntry(std::vector<RouteOpenEntry>& heap, const RouteOpenEntry& entry) {
    heap.push_back(entry);
    siftUp(heap, heap.size() - 1);
}

RouteOpenEntry popRouteOpenEntry(std::vector<RouteOpenEntry>& heap) {
    const RouteOpenEntry top = heap.front();
    const RouteOpenEntry last = heap.back();
    heap.pop_back();
    if (!heap.empty()) {
        fillRoot(heap, last);
    }
    return top;
}

bool RouteSearch::pushOpen(uint32_t index) {
    RouteNode& node = pool_[index];
    node.state = kOpen;
    std::vector<RouteOpenEntry>& open = work_.open;
    if ((open.size() + 1) * sizeof(RouteOpenEntry) + pool_.bytesTaken() > pool_.budget()) {
        return false;
    }
    pushRouteOpenEntry(
        open, {openKey(node.costSoFar + heuristic(node.row, node.column), node.row, node.column), index,
               node.costSoFar});
    return true;
}

uint32_t RouteSearch::popOpen() {
    std::vector<RouteOpenEntry>& open = work_.open;
    while (!open.empty()) {
        const RouteOpenEntry top = popRouteOpenEntry(open);
        const RouteNode& node = pool_[top.node];
        // Entries left behind by a node that was lowered or closed since are passed over.
        if (node.state == kOpen && top.costSoFar == node.costSoFar) {
            return top.node;
        }
    }
    return kNoRouteNode;
}

// --- The search -----------------------------------------------------------------------------------------

RouteSearch::RouteSearch(Grid2D& costGrid, RouteWorkArea& work, size_t budgetBytes, float widthMetres,
                         float heightMetres)
    : costCells_(costGrid.cellsAs<uint8_t>()),
      work_(work),
      nodeCells_(work.nodeCells->cellsAs<uint32_t>()),
      serialBits_(work.serial << kRouteNodeIndexBits),
      rows_(costGrid.columns() > 0 ? costGrid.cellCount() / costGrid.columns() : 0),
      columns_(costGrid.columns()),
      widthMetres_(widthMetres),
      heightMetres_(heightMetres),
      pool_(budgetBytes) {}

RouteSearch::~RouteSearch() {
    finishRouteSearch();
}

bool RouteSearch::inUniformTile(int32_t i, int32_t j) const {
    return cost(tileOrigin(i), tileOrigin(j)) == kUniformMark;
}

int32_t RouteSearch::heuristic(int32_t i, int32_t j) const {
    const int32_t di = std::abs(i - goalRow_);
    const int32_t dj = std::abs(j - goalColumn_);
    return kHeuristicWeight * (20 * std::max(di, dj) + 8 * std::min(di, dj));
}

uint32_t RouteSearch::nodeAt(int32_t i, int32_t j) const {
    const uint32_t cell = nodeCells_[static_cast<ptrdiff_t>(i) * columns_ + j];
    return (cell & ~kNodeIndexMask) == serialBits_ ? cell & kNodeIndexMask : kNoRouteNode;
}

uint32_t RouteSearch::newNode(int32_t i, int32_t j) {
    const uint32_t index = pool_.allocate();
    if (index >= kMaxRouteNodes) {
        return kNoRouteNode;
    }
    RouteNode& node = pool_[index];
    node.row = static_cast<uint16_t>(i);
    node.column = static_cast<uint16_t>(j);
    nodeCells_[static_cast<ptrdiff_t>(i) * columns_ + j] = serialBits_ | index;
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

int32_t RouteSearch::listStrides(int32_t i, int32_t j, std::array<Neighbour, kMaxNeighbours>& out) const {
    int32_t count = 0;
    bool strided[4] = {false, false, false, false};
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t di = kDirections[d][0];
        const int32_t dj = kDirections[d][1];
        if (!inside(i + kStride * di, j + kStride * dj)) {
            continue;
        }
        if (cost(i + kFanAhead * di, j + kFanAhead * dj) == kUniformMark) {
            out[static_cast<size_t>(count++)] = {i + kStride * di, j + kStride * dj, kStrideWeight,
                                                 cost(i + kStride * di, j + kStride * dj)};
            strided[d] = true;
            continue;
        }
        // Into a tile that is not uniform: five cells three ahead, across the direction.
        for (int32_t side = -2; side <= 2; ++side) {
            const int32_t ni = i + kFanAhead * di + side * dj;
            const int32_t nj = j + kFanAhead * dj + side * di;
            if (inside(ni, nj)) {
                out[static_cast<size_t>(count++)] = {ni, nj, kFanWeights[side + 2], cost(ni, nj)};
            }
        }
    }
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t e = (d + 1) % 4;
        if (strided[d] && strided[e]) {
            const int32_t ni = i + kStride * (kDirections[d][0] + kDirections[e][0]);
            const int32_t nj = j + kStride * (kDirections[d][1] + kDirections[e][1]);
            out[static_cast<size_t>(count++)] = {ni, nj, kDiagonalStrideWeight, cost(ni, nj)};
        }
    }
    return count;
}

int32_t RouteSearch::listNeighbours(const RouteNode& node, std::array<Neighbour, kMaxNeighbours>& out) const {
    const int32_t i = node.row;
    const int32_t j = node.column;
    if (inUniformTile(i, j)) {
        return listStrides(i, j, out);
    }
    int32_t count = 0;
    for (int32_t di = -1; di <= 1; ++di) {
        for (int32_t dj = -1; dj <= 1; ++dj) {
            int32_t ni = i + di;
            int32_t nj = j + dj;
            if ((di == 0 && dj == 0) || !inside(ni, nj)) {
                continue;
            }
            uint8_t c = cost(ni, nj);
            if (c == kUniformMark) {
                // Into a uniform tile only at its stopping cells.
                ni = tileOrigin(ni) + stopOf(ni % kTileCells);
                nj = tileOrigin(nj) + stopOf(nj % kTileCells);
                c = cost(ni, nj);
            }
            const int32_t ai = std::min(std::abs(ni - i), 3);
            const int32_t aj = std::min(std::abs(nj - j), 3);
            out[static_cast<size_t>(count++)] = {ni, nj, kStepWeights[ai][aj], c};
        }
    }
    return count;
}

int32_t RouteSearch::run(int32_t startRow, int32_t startColumn, int32_t goalRow, int32_t goalColumn,
                         RoutePath& path) {
    goalRow_ = goalRow;
    goalColumn_ = goalColumn;
    openTile(startRow, startColumn, 0);
    openTile(goalRow, goalColumn, 1);

    const uint32_t start = newNode(startRow, startColumn);
    if (start == kNoRouteNode) {
        return kRouteOutOfMemory;
    }
    pool_[start].costSoFar = 0;
    pool_[start].parent = kNoRouteNode;
    if (!pushOpen(start)) {
        return kRouteOutOfMemory;
    }
    // Impassable ground is never opened, so a goal on it other than the start is never reached: the search
    // would only spread until its open list or its memory ran out.
    if (cost(goalRow, goalColumn) == kImpassable && (goalRow != startRow || goalColumn != startColumn)) {
        return kNoRoute;
    }

    std::array<Neighbour, kMaxNeighbours> neighbours;
    for (uint32_t current = popOpen(); current != kNoRouteNode; current = popOpen()) {
        const RouteNode& node = pool_[current];
        if (node.row == goalRow && node.column == goalColumn) {
            extractRoute(current, path);
            return kRouteFound;
        }
        const int32_t g = node.costSoFar;
        const int32_t count = listNeighbours(node, neighbours);
        for (int32_t k = 0; k < count; ++k) {
            const Neighbour& n = neighbours[static_cast<size_t>(k)];
            const uint8_t cellCost = n.cost;
            const int32_t step = cellCost == kImpassable         ? kImpassableStep
                                 : cellCost == kNearlyImpassable ? n.weight * kNearlyImpassableFactor
                                                                 : n.weight * cellCost;
            // Open nodes hold g below 100,000,000, so the sum stays well inside 32 bits.
            const int32_t reached = g + step;
            uint32_t index = nodeAt(n.row, n.column);
            if (index != kNoRouteNode) {
                RouteNode& seen = pool_[index];
                if (reached >= seen.costSoFar) {
                    continue;
                }
                seen.costSoFar = reached;
                seen.parent = current;
                if (!pushOpen(index)) {  // lowered, or closed and opened again
                    return kRouteOutOfMemory;
                }
                continue;
            }
            index = newNode(n.row, n.column);
            if (index == kNoRouteNode) {
                return kRouteOutOfMemory;
            }
            RouteNode& fresh = pool_[index];
            fresh.parent = current;
            if (reached >= kImpassableStep) {
                // Reached only through impassable ground: known, never opened.
                fresh.costSoFar = kImpassableStep;
                fresh.state = kClosed;
                continue;
            }
            fresh.costSoFar = reached;
            if (!pushOpen(index)) {
                return kRouteOutOfMemory;
            }
        }
        pool_[current].state = kClosed;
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

void RouteSearch::extractRoute(uint32_t goal, RoutePath& path) {
    path.count = 0;
    path.cost = pool_[goal].costSoFar;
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
        path.x[static_cast<size_t>(k)] = static_cast<float>(std::clamp(2 * pool_[node].row, 2, std::max(2, maxX)));
        path.y[static_cast<size_t>(k)] =
            static_cast<float>(std::clamp(2 * pool_[node].column, 2, std::max(2, maxY)));
        node = pool_[node].parent;
    }
}
