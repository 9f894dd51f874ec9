#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/RouteOpenHeap.h"

class Grid2D;
struct RoutePath;

/// One node of a route search: a lattice cell and the node it was reached from, by pool index. Its cost
/// lives in the work area's cell. A node takes 16 bytes of the node memory, as the budget has always
/// counted them, so that a search runs out of memory where it always did.
struct alignas(16) RouteNode {
    uint32_t parent;
    uint16_t row;
    uint16_t column;
};
static_assert(sizeof(RouteNode) == 16, "a power of two, so that a pool index splits into block and slot");

/// What one entry of the open heap counts against the node memory budget, bytes (the entries once held
/// the node and its cost beside the key).
constexpr size_t kRouteOpenEntryBytes = 16;

constexpr uint32_t kNoRouteNode = 0xFFFFFFFFu;

/// Node memory for route searches: blocks of 512 KB taken as a search needs them while the total stays
/// within the search's budget; a block smaller than 512 KB is the last one a search takes. Through the
/// map's memory source, when one is installed, each search takes its blocks anew and gives them back at
/// its end; plain blocks are kept for the searches after.
class RouteNodePool {
public:
    static constexpr size_t kBlockBytes = 512 * 1024;

    RouteNodePool() = default;
    ~RouteNodePool();
    RouteNodePool(const RouteNodePool&) = delete;
    RouteNodePool& operator=(const RouteNodePool&) = delete;

    /// Holds plain blocks for a search of the budget, so that searches after take none from the heap; none
    /// while a memory source is installed, which lends each search its own.
    void reserve(size_t budgetBytes);
    /// Starts a search with nothing taken.
    void begin(size_t budgetBytes);
    /// Ends it: the memory source's blocks go back.
    void end();
    /// A fresh node's index, or kNoRouteNode when the budget or the memory is used up.
    uint32_t allocate();
    /// Bytes of the blocks this search has taken.
    size_t bytesTaken() const { return taken_; }
    size_t budget() const { return budget_; }
    RouteNode& operator[](uint32_t index) { return blocks_[index >> kSlotBits].nodes[index & kSlotMask]; }
    const RouteNode& operator[](uint32_t index) const {
        return blocks_[index >> kSlotBits].nodes[index & kSlotMask];
    }

private:
    static constexpr uint32_t kSlotBits = 15;
    static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
    static_assert(kBlockBytes / sizeof(RouteNode) == (1u << kSlotBits));

    struct Block {
        RouteNode* nodes;
        size_t bytes;       ///< held
        uint32_t capacity;  ///< nodes this search may take from it
        bool lent;          ///< by the memory source
    };
    bool takeBlock();
    /// Makes the next block a plain one of at least the bytes: one kept from an earlier search, or new.
    bool holdPlainBlock(size_t bytes);
    void giveBack(Block& block);

    size_t budget_ = 0;
    size_t taken_ = 0;
    bool lastBlockTaken_ = false;
    size_t inUse_ = 0;   ///< blocks of this search, the first of blocks_
    uint32_t used_ = 0;  ///< nodes handed out from the last of them
    std::vector<Block> blocks_;
};

/// Node indices a search can hand out; a cell of the work area keeps the index in its low bits.
constexpr uint32_t kRouteNodeIndexBits = 22;
constexpr uint32_t kMaxRouteNodes = 1u << kRouteNodeIndexBits;

/// A cell of the work area: the node a search made there, with the serial number of that search, and the
/// node's cost so far.
struct RouteCell {
    uint32_t mark;  ///< search serial << 22 | node index
    int32_t costSoFar;
};

/// What route searches keep on the map between searches, so that a warm search neither clears a map-sized
/// grid nor allocates: a grid of cells stamped with the serial number of the search that reached them (the
/// grid is cleared only when the serials run out, once in a thousand searches), the open heap and the node
/// memory.
struct RouteWorkArea {
    Grid2D* nodeCells = nullptr;  ///< owned; a RouteCell per lattice cell
    uint32_t serial = 0;          ///< of the last search
    RouteOpenHeap open;
    RouteNodePool pool;

    RouteWorkArea() = default;
    RouteWorkArea(const RouteWorkArea&) = delete;
    RouteWorkArea& operator=(const RouteWorkArea&) = delete;
    ~RouteWorkArea();
    /// Readies the area for a search over a grid of the size; false when its grid cannot be had.
    bool prepare(int32_t rows, int32_t columns);
    /// Takes now all a search over a grid of the size within the budget may want, so that no search after
    /// asks the heap; false when the grid cannot be had.
    bool reserve(int32_t rows, int32_t columns, size_t budgetBytes);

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
        uint32_t node;
        int32_t row;
        int32_t column;
        int32_t costSoFar;
    };

    uint8_t cost(int32_t i, int32_t j) const { return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    uint8_t& cost(int32_t i, int32_t j) { return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    RouteCell& cellAt(int32_t i, int32_t j) { return cells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < rows_ && j < columns_; }
    bool inUniformTile(int32_t i, int32_t j) const;
    int32_t heuristic(int32_t i, int32_t j) const;
    /// A node for a cell not reached yet this search, or kNoRouteNode when the memory is used up.
    uint32_t newNode(int32_t i, int32_t j, uint32_t parent);
    /// Calls step(row, column, cell index, weight, cell cost) for each neighbour of the node in turn, until
    /// one answers false; false then.
    template <typename Step>
    bool forEachNeighbour(const Current& node, Step step) const;
    template <typename Step>
    bool forEachStride(int32_t i, int32_t j, Step step) const;
    template <typename Step>
    bool stepTo(int32_t i, int32_t j, int32_t weight, Step& step) const;
    /// Takes the step to a neighbour; false when the memory budget is used up.
    bool relax(const Current& from, int32_t i, int32_t j, ptrdiff_t at, int32_t weight, uint8_t cellCost);
    /// Rewrites a uniform tile holding the cell to its cost; remembers it to put back.
    void openTile(int32_t i, int32_t j, int32_t slot);
    /// Puts back the start and goal tiles.
    void finishRouteSearch();
    void extractRoute(uint32_t goal, int32_t goalCost, RoutePath& path);
    bool isStraightRun(uint32_t a, uint32_t m, uint32_t b) const;
    /// Puts a cell on the open heap at the cost; false when the memory budget is used up.
    bool pushOpen(int32_t i, int32_t j, int32_t costSoFar);
    /// The open node of least key; false when none is left.
    bool popOpen(Current& out);

    struct SavedTile {
        bool saved = false;
        int32_t row = 0;
        int32_t column = 0;
        std::array<uint8_t, 100> cells{};
    };

    uint8_t* costCells_;
    RouteWorkArea& work_;
    RouteCell* cells_;
    RouteNodePool& pool_;
    uint32_t serialBits_;
    int32_t rows_;
    int32_t columns_;
    float widthMetres_;
    float heightMetres_;
    int32_t goalRow_ = 0;
    int32_t goalColumn_ = 0;
    std::array<ptrdiff_t, 8> neighbourOffsets_{};  ///< cell index steps to the eight neighbours, in turn
    std::array<SavedTile, 2> savedTiles_{};
};
