#include "map/RouteSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/toolkit/Grid2D.h"
#include "map/MapServices.h"
#include "map/RoutePath.h"

namespace {

constexpr uint8_t kImpassable = 255;
constexpr uint8_t kNearlyImpassable = 254;
constexpr uint8_t kUniformMark = 5;
constexpr int32_t kTileCells = 10;
constexpr int32_t kImpassableStep = 100000000;
constexpr int32_t kNearlyImpassableFactor = 100000;
constexpr int32_t kHeuristicWeight = 10;
constexpr uint8_t kOpen = 1;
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

// --- The open heap --------------------------------------------------------------------------------------

bool RouteSearch::before(uint32_t a, uint32_t b) const {
    const RouteNode& x = pool_[a];
    const RouteNode& y = pool_[b];
    if (x.estimate != y.estimate) {
        return x.estimate < y.estimate;
    }
    if (x.row != y.row) {
        return x.row < y.row;
    }
    return x.column < y.column;
}

uint32_t RouteSearch::meld(uint32_t a, uint32_t b) {
    if (a == kNoRouteNode) {
        return b;
    }
    if (b == kNoRouteNode) {
        return a;
    }
    if (before(b, a)) {
        std::swap(a, b);
    }
    RouteNode& root = pool_[a];
    RouteNode& child = pool_[b];
    child.previous = a;
    child.next = root.child;
    if (root.child != kNoRouteNode) {
        pool_[root.child].previous = b;
    }
    root.child = b;
    return a;
}

void RouteSearch::pushOpen(uint32_t index) {
    RouteNode& node = pool_[index];
    node.child = node.next = node.previous = kNoRouteNode;
    node.state = kOpen;
    openRoot_ = meld(openRoot_, index);
}

void RouteSearch::lowerOpen(uint32_t index) {
    if (index == openRoot_) {
        return;
    }
    // Cut the node with its subtree out of its sibling list and meld it back with the root.
    RouteNode& node = pool_[index];
    RouteNode& previous = pool_[node.previous];
    if (previous.child == index) {
        previous.child = node.next;
    } else {
        previous.next = node.next;
    }
    if (node.next != kNoRouteNode) {
        pool_[node.next].previous = node.previous;
    }
    node.next = node.previous = kNoRouteNode;
    openRoot_ = meld(openRoot_, index);
}

uint32_t RouteSearch::popOpen() {
    const uint32_t top = openRoot_;
    // Two passes over the children: meld them in pairs, then the pairs from last to first.
    uint32_t pairs = kNoRouteNode;
    uint32_t a = pool_[top].child;
    while (a != kNoRouteNode) {
        const uint32_t b = pool_[a].next;
        const uint32_t rest = b != kNoRouteNode ? pool_[b].next : kNoRouteNode;
        pool_[a].next = pool_[a].previous = kNoRouteNode;
        if (b != kNoRouteNode) {
            pool_[b].next = pool_[b].previous = kNoRouteNode;
        }
        const uint32_t pair = meld(a, b);
        pool_[pair].next = pairs;
        pairs = pair;
        a = rest;
    }
    uint32_t root = kNoRouteNode;
    while (pairs != kNoRouteNode) {
        const uint32_t following = pool_[pairs].next;
        pool_[pairs].next = kNoRouteNode;
        root = meld(root, pairs);
        pairs = following;
    }
    if (root != kNoRouteNode) {
        pool_[root].previous = kNoRouteNode;
    }
    openRoot_ = root;
    pool_[top].child = kNoRouteNode;
    return top;
}

// --- The search -----------------------------------------------------------------------------------------

RouteSearch::RouteSearch(Grid2D& costGrid, Grid2D& nodeCells, size_t budgetBytes, float widthMetres,
                         float heightMetres)
    : costCells_(costGrid.cellsAs<uint8_t>()),
      nodeCells_(nodeCells.cellsAs<uint32_t>()),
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
    const uint32_t index = nodeCells_[static_cast<ptrdiff_t>(i) * columns_ + j];
    if (!pool_.holds(index)) {
        return kNoRouteNode;
    }
    const RouteNode& node = pool_[index];
    return node.row == i && node.column == j ? index : kNoRouteNode;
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
            out[static_cast<size_t>(count++)] = {i + kStride * di, j + kStride * dj, kStrideWeight};
            strided[d] = true;
            continue;
        }
        // Into a tile that is not uniform: five cells three ahead, across the direction.
        for (int32_t side = -2; side <= 2; ++side) {
            const int32_t ni = i + kFanAhead * di + side * dj;
            const int32_t nj = j + kFanAhead * dj + side * di;
            if (inside(ni, nj)) {
                out[static_cast<size_t>(count++)] = {ni, nj, kFanWeights[side + 2]};
            }
        }
    }
    for (int32_t d = 0; d < 4; ++d) {
        const int32_t e = (d + 1) % 4;
        if (strided[d] && strided[e]) {
            out[static_cast<size_t>(count++)] = {i + kStride * (kDirections[d][0] + kDirections[e][0]),
                                                 j + kStride * (kDirections[d][1] + kDirections[e][1]),
                                                 kDiagonalStrideWeight};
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
            if (cost(ni, nj) == kUniformMark) {
                // Into a uniform tile only at its stopping cells.
                ni = tileOrigin(ni) + stopOf(ni % kTileCells);
                nj = tileOrigin(nj) + stopOf(nj % kTileCells);
            }
            const int32_t ai = std::min(std::abs(ni - i), 3);
            const int32_t aj = std::min(std::abs(nj - j), 3);
            out[static_cast<size_t>(count++)] = {ni, nj, kStepWeights[ai][aj]};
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

    const uint32_t start = pool_.allocate();
    if (start == kNoRouteNode) {
        return kRouteOutOfMemory;
    }
    RouteNode& first = pool_[start];
    first.row = static_cast<uint16_t>(startRow);
    first.column = static_cast<uint16_t>(startColumn);
    first.costSoFar = 0;
    first.estimate = heuristic(startRow, startColumn);
    first.parent = kNoRouteNode;
    nodeCells_[static_cast<ptrdiff_t>(startRow) * columns_ + startColumn] = start;
    pushOpen(start);

    std::array<Neighbour, kMaxNeighbours> neighbours;
    while (openRoot_ != kNoRouteNode) {
        const uint32_t current = popOpen();
        const RouteNode& node = pool_[current];
        if (node.row == goalRow && node.column == goalColumn) {
            extractRoute(current, path);
            return kRouteFound;
        }
        const int32_t g = node.costSoFar;
        const int32_t count = listNeighbours(node, neighbours);
        for (int32_t k = 0; k < count; ++k) {
            const Neighbour& n = neighbours[static_cast<size_t>(k)];
            const uint8_t cellCost = cost(n.row, n.column);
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
                const bool wasOpen = seen.state == kOpen && index != current;
                seen.costSoFar = reached;
                seen.parent = current;
                seen.estimate = reached + heuristic(n.row, n.column);
                if (wasOpen) {
                    lowerOpen(index);
                } else {
                    pushOpen(index);
                }
                continue;
            }
            index = pool_.allocate();
            if (index == kNoRouteNode) {
                return kRouteOutOfMemory;
            }
            RouteNode& fresh = pool_[index];
            fresh.row = static_cast<uint16_t>(n.row);
            fresh.column = static_cast<uint16_t>(n.column);
            fresh.parent = current;
            nodeCells_[static_cast<ptrdiff_t>(n.row) * columns_ + n.column] = index;
            if (reached >= kImpassableStep) {
                // Reached only through impassable ground: known, never opened.
                fresh.costSoFar = kImpassableStep;
                fresh.estimate = kImpassableStep;
                fresh.state = kClosed;
                continue;
            }
            fresh.costSoFar = reached;
            fresh.estimate = reached + heuristic(n.row, n.column);
            pushOpen(index);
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
