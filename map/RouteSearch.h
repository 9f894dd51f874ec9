#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/RouteOpenQueue.h"

class Grid2D;
struct RoutePath;

/// What one node of a route search counts against the node memory budget, bytes: its cell, cost and parent
/// once took that much of the node memory, and the budget still counts them so, so that a search runs out
/// of memory where it always did. The node itself lives in the work area's grids.
constexpr size_t kRouteNodeBytes = 16;

/// What one entry of the open list counts against the node memory budget, bytes (the entries once held
/// the node and its cost beside the key).
constexpr size_t kRouteOpenEntryBytes = 16;

/// The node memory a route search counts against its budget: blocks of 512 KB, taken as the search's nodes
/// need them while the total stays within the budget; a block smaller than 512 KB is the last one a search
/// takes. Through the map's memory source, when one is installed, each search is lent its blocks and gives
/// them back at its end, so that it runs out where the application's memory would; without one the blocks
/// are only counted.
class RouteNodePool {
public:
    static constexpr size_t kBlockBytes = 512 * 1024;

    RouteNodePool() = default;
    ~RouteNodePool();
    RouteNodePool(const RouteNodePool&) = delete;
    RouteNodePool& operator=(const RouteNodePool&) = delete;

    /// Room to list the blocks lent for a search of the budget without asking the heap again.
    void reserve(size_t budgetBytes);
    /// Starts a search with nothing taken.
    void begin(size_t budgetBytes);
    /// Ends it: the memory source's blocks go back.
    void end();
    /// Counts a fresh node; false when the budget or the memory is used up.
    bool allocate() {
        if (used_ < capacity_) {
            ++used_;
            return true;
        }
        return allocateFromNextBlock();
    }
    /// Bytes of the blocks this search has taken.
    size_t bytesTaken() const { return taken_; }
    /// The open entries the budget has room for beside the blocks taken.
    size_t openEntryRoom() const { return openEntryRoom_; }
    size_t budget() const { return budget_; }

private:
    /// Nodes in a whole block.
    static constexpr uint32_t kBlockNodes = kBlockBytes / kRouteNodeBytes;
    /// The most blocks one search takes: 2^22 nodes in all.
    static constexpr size_t kMostBlocks = (size_t{1} << 22) / kBlockNodes;

    bool allocateFromNextBlock();
    bool takeBlock();

    size_t budget_ = 0;
    size_t taken_ = 0;
    size_t openEntryRoom_ = 0;  ///< (budget - taken) in open entries, kept as the blocks are taken
    bool lastBlockTaken_ = false;
    size_t blocks_ = 0;      ///< taken by this search
    uint32_t used_ = 0;      ///< nodes counted in the last of them
    uint32_t capacity_ = 0;  ///< the last one's nodes, 0 while none is taken
    std::vector<void*> lent_;  ///< blocks the memory source lent this search
};

/// A cell of the work area: the cost so far of the node the search of its serial number made there, in one
/// word, so that the cells a search reads around each node take few cache lines.
struct RouteCell {
    static constexpr int32_t kCostBits = 27;
    static constexpr uint32_t kCostMask = (1u << kCostBits) - 1;
    /// Serial numbers of searches, 1 to this; 0 marks a cell no search has reached since the grid was cleared.
    static constexpr uint32_t kLastSerial = (1u << (32 - kCostBits)) - 1;

    uint32_t word;  ///< serial << 27 | cost so far, which never exceeds 100,000,000

    uint32_t serial() const { return word >> kCostBits; }
    int32_t costSoFar() const { return static_cast<int32_t>(word & kCostMask); }
    void set(uint32_t serialNumber, int32_t cost) { word = serialNumber << kCostBits | static_cast<uint32_t>(cost); }
    /// Whether the search of the serial number has a node here at the cost (not negative) or less, in one
    /// comparison: serials only rise between clears, so an earlier search's word less this one's serial is
    /// negative, above any cost once taken as unsigned.
    bool holdsAtMost(uint32_t serialNumber, int32_t cost) const {
        const int64_t held = int64_t{word} - (int64_t{serialNumber} << kCostBits);
        return static_cast<uint64_t>(held) <= static_cast<uint64_t>(cost);
    }
};
static_assert(sizeof(RouteCell) == 4);
static_assert(100000000 <= RouteCell::kCostMask);

/// The step back from a node to the node it was reached from, rows and columns four bits each (no step is
/// longer than five cells); 0 at the start. Kept in a grid of its own, read only when a route is found.
using RouteParentStep = uint8_t;

/// The step back of the rows and columns.
constexpr RouteParentStep routeParentStep(int32_t rows, int32_t columns) {
    assert(rows >= -7 && rows <= 7 && columns >= -7 && columns <= 7);
    return static_cast<RouteParentStep>((rows & 0xF) | (columns & 0xF) << 4);
}

/// A node on a found route, as the route is cut down to its waypoints.
struct RoutePoint {
    int16_t row;
    int16_t column;
};

/// What route searches keep on the map between searches, so that a warm search seldom clears a map-sized
/// grid and never allocates: a grid of cells stamped with the serial number of the search that reached them
/// (the grid is cleared only when the serials run out, once in 31 searches), a grid of the nodes' steps
/// back, the open list, the node memory and the points of a found route.
struct RouteWorkArea {
    Grid2D* nodeCells = nullptr;    ///< owned; a RouteCell per lattice cell
    Grid2D* parentSteps = nullptr;  ///< owned; a RouteParentStep per lattice cell
    uint32_t serial = 0;            ///< of the last search
    RouteOpenQueue open;
    RouteNodePool pool;
    std::vector<RoutePoint> route;   ///< also the queue of a flood that weighs a search's outcome
    std::vector<uint64_t> floodMarks;  ///< a bit per lattice cell, all clear between floods

    RouteWorkArea() = default;
    RouteWorkArea(const RouteWorkArea&) = delete;
    RouteWorkArea& operator=(const RouteWorkArea&) = delete;
    ~RouteWorkArea();
    /// Readies the area for a search over a grid of the size; false when its grid cannot be had.
    bool prepare(int32_t rows, int32_t columns);
    /// Takes now all a search over a grid of the size within the budget may want, so that no search after
    /// asks the heap; false when the grid cannot be had.
    bool reserve(int32_t rows, int32_t columns, size_t budgetBytes);
    /// The flood marks sized to a grid of the size, clear.
    void holdFloodMarks(int32_t rows, int32_t columns);

private:
    /// The grid allocated to the size, cleared when it is new.
    bool holdGrid(int32_t rows, int32_t columns);
};

/// One A* search on the lattice of 2 m cells over a cost grid, crossing uniform tiles in strides of five
/// cells. The start and goal tiles are rewritten to their cost for the search and put back when it ends.
/// Stale entries of the open list are passed over; its entries count against the node memory budget as the
/// nodes do.
class RouteSearch {
public:
    RouteSearch(Grid2D& costGrid, RouteWorkArea& work, size_t budgetBytes, float widthMetres,
                float heightMetres);
    ~RouteSearch();
    RouteSearch(const RouteSearch&) = delete;
    RouteSearch& operator=(const RouteSearch&) = delete;

    /// kRouteFound with the path filled, kNoRoute, or kRouteOutOfMemory.
    int32_t run(int32_t startRow, int32_t startColumn, int32_t goalRow, int32_t goalColumn, RoutePath& path);

private:
    /// The node being expanded.
    struct Current {
        int32_t row;
        int32_t column;
        int32_t costSoFar;
    };

    /// A step of an expansion: the cell it ends on and what it costs.
    struct Step {
        int32_t row;
        int32_t column;
        int32_t at;            ///< the cell's index in the grids
        int32_t cost;          ///< the step's weight times the cell's factor
        RouteParentStep back;  ///< from the cell to the node the step is taken from
    };
    /// The cell's cost and its search record. @pre inside(i, j)
    uint8_t cost(int32_t i, int32_t j) const {
        assert(inside(i, j));
        return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j];
    }
    uint8_t& cost(int32_t i, int32_t j) {
        assert(inside(i, j));
        return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j];
    }
    RouteCell& cellAt(int32_t i, int32_t j) {
        assert(inside(i, j));
        return cells_[static_cast<ptrdiff_t>(i) * columns_ + j];
    }
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < rows_ && j < columns_; }
    bool inUniformTile(int32_t i, int32_t j) const;
    int32_t heuristic(int32_t i, int32_t j) const;
    /// Counts the node of a cell not reached yet this search; false when the memory is used up.
    bool newNode();
    void setParent(int32_t at, RouteParentStep back);
    /// The cell a node was reached from.
    RoutePoint parentOf(RoutePoint node) const;
    Step stepTo(const Current& from, int32_t i, int32_t j, int32_t weight) const;
    /// Takes the step; false when the memory budget is used up.
    bool relax(const Current& from, const Step& step);
    /// Takes the node's steps in turn; false when the memory budget is used up.
    bool expand(const Current& node);
    /// Takes the strides and fans of a node in a uniform tile.
    bool expandStrides(const Current& node);
    /// Passes take the cell and weight of each stride and fan from a cell in a uniform tile, in turn, until
    /// it answers false; false then.
    template <class Take>
    bool forEachStride(int32_t i, int32_t j, Take take) const;
    /// Takes the steps to the eight neighbours of a node that is not in a uniform tile.
    template <bool kInterior>
    bool expandToNeighbours(const Current& node);
    /// Rewrites a uniform tile holding the cell to its cost; remembers it to put back.
    void openTile(int32_t i, int32_t j, int32_t slot);
    /// Puts back the start and goal tiles.
    void finishRouteSearch();
    void extractRoute(const Current& goal, RoutePath& path);
    /// The route's nodes from the goal back to the start, runs in one direction merged into one leg.
    void collectLegs(const Current& goal, std::vector<RoutePoint>& route);
    bool isStraightRun(RoutePoint a, RoutePoint m, RoutePoint b) const;
    /// Puts a cell on the open list at the cost; false when the memory budget is used up.
    bool pushOpen(int32_t i, int32_t j, int32_t costSoFar);
    /// The open node of least key; false when none is left.
    bool popOpen(Current& out);
    void prefetchAround(int32_t i, int32_t j) const;
    /// Whether the search, not at its goal yet, can only end out of memory: the goal lies walled in away
    /// from the start, and the nodes the search would have to make before its open list ran dry are more
    /// than the budget holds. Weighed only without a memory source, whose blocks the search must still ask.
    bool certainToRunOutOfMemory(int32_t startRow, int32_t startColumn);
    /// Whether no chain of steps of any search leads from the start to the goal: a flood back from the goal
    /// over ground the search could step through ends within a few thousand cells, away from the start and
    /// from every uniform tile.
    bool goalWalledIn(int32_t startRow, int32_t startColumn);
    /// Whether the cells a full search certainly opens, as a flood from the start by the search's own steps
    /// onto ground of ordinary cost counts them, reach the number.
    bool certainNodesReach(int32_t startRow, int32_t startColumn, size_t nodes);
    /// Marks the cell and puts it on the flood's queue unless it is marked already; whether it was not.
    bool floodTo(int32_t i, int32_t j);
    /// Clears the marks of the cells on the flood's queue.
    void endFlood();

    struct SavedTile {
        bool saved = false;
        int32_t row = 0;
        int32_t column = 0;
        std::array<uint8_t, 100> cells{};
    };

    uint8_t* costCells_;
    RouteWorkArea& work_;
    RouteCell* cells_;
    RouteParentStep* parentSteps_;
    RouteNodePool& pool_;
    uint32_t serial_;
    int32_t rows_;
    int32_t columns_;
    float widthMetres_;
    float heightMetres_;
    int32_t goalRow_ = 0;
    int32_t goalColumn_ = 0;
    std::array<int32_t, 8> neighbourOffsets_{};  ///< cell index steps to the eight neighbours, in turn
    std::array<SavedTile, 2> savedTiles_{};
};
