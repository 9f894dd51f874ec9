#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Grid2D;
struct RoutePath;

/// One node of a route search: a lattice cell reached from its parent, with its place in the open heap.
/// Nodes refer to each other by their pool index.
struct RouteNode {
    int32_t costSoFar;  ///< g
    int32_t estimate;   ///< f = g + h
    uint32_t parent;
    uint32_t child;     ///< first child in the open heap
    uint32_t next;      ///< next sibling in the open heap
    uint32_t previous;  ///< previous sibling, or the parent for a first child
    uint16_t row;
    uint16_t column;
    uint8_t state;  ///< 1 open, 2 closed
};
static_assert(sizeof(RouteNode) == 32, "a power of two, so that a pool index splits into block and slot");

constexpr uint32_t kNoRouteNode = 0xFFFFFFFFu;

/// Node memory for one search: blocks of 512 KB taken as the search needs them, through the map's memory
/// source when one is installed, while the total stays within a budget. A block smaller than 512 KB is the
/// last one taken. Every block is given back when the pool goes.
class RouteNodePool {
public:
    static constexpr size_t kBlockBytes = 512 * 1024;

    explicit RouteNodePool(size_t budgetBytes) : budget_(budgetBytes) {}
    ~RouteNodePool();
    RouteNodePool(const RouteNodePool&) = delete;
    RouteNodePool& operator=(const RouteNodePool&) = delete;

    /// A fresh node's index, or kNoRouteNode when the budget or the memory is used up.
    uint32_t allocate();
    /// Whether the index names a node handed out by this pool.
    bool holds(uint32_t index) const {
        const uint32_t block = index >> kSlotBits;
        return block < blocks_.size() &&
               ((index & kSlotMask) < blocks_[block].used);
    }
    RouteNode& operator[](uint32_t index) { return blocks_[index >> kSlotBits].nodes[index & kSlotMask]; }
    const RouteNode& operator[](uint32_t index) const {
        return blocks_[index >> kSlotBits].nodes[index & kSlotMask];
    }

private:
    static constexpr uint32_t kSlotBits = 14;
    static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
    static_assert(kBlockBytes / sizeof(RouteNode) == (1u << kSlotBits));

    struct Block {
        RouteNode* nodes;
        uint32_t capacity;
        uint32_t used;
    };
    bool takeBlock();

    size_t budget_;
    size_t taken_ = 0;
    bool lastBlockTaken_ = false;
    std::vector<Block> blocks_;
};

/// One A* search on the lattice of 2 m cells over a cost grid, crossing uniform tiles in strides of five
/// cells. The start and goal tiles are rewritten to their cost for the search and put back when it ends.
class RouteSearch {
public:
    /// nodeCells: a grid of 4-byte cells of the cost grid's size, kept between searches; a cell names its
    /// node only when that node names the cell back, so the grid is never cleared.
    RouteSearch(Grid2D& costGrid, Grid2D& nodeCells, size_t budgetBytes, float widthMetres, float heightMetres);
    ~RouteSearch();
    RouteSearch(const RouteSearch&) = delete;
    RouteSearch& operator=(const RouteSearch&) = delete;

    /// kRouteFound with the path filled, kNoRoute, or kRouteOutOfMemory.
    int32_t run(int32_t startRow, int32_t startColumn, int32_t goalRow, int32_t goalColumn, RoutePath& path);

private:
    struct Neighbour {
        int32_t row;
        int32_t column;
        int32_t weight;
    };
    static constexpr int32_t kMaxNeighbours = 24;

    uint8_t cost(int32_t i, int32_t j) const { return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    uint8_t& cost(int32_t i, int32_t j) { return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < rows_ && j < columns_; }
    bool inUniformTile(int32_t i, int32_t j) const;
    int32_t heuristic(int32_t i, int32_t j) const;
    uint32_t nodeAt(int32_t i, int32_t j) const;
    int32_t listNeighbours(const RouteNode& node, std::array<Neighbour, kMaxNeighbours>& out) const;
    int32_t listStrides(int32_t i, int32_t j, std::array<Neighbour, kMaxNeighbours>& out) const;
    /// Rewrites a uniform tile holding the cell to its cost; remembers it to put back.
    void openTile(int32_t i, int32_t j, int32_t slot);
    /// Puts back the start and goal tiles.
    void finishRouteSearch();
    void extractRoute(uint32_t goal, RoutePath& path);
    bool isStraightRun(uint32_t a, uint32_t m, uint32_t b) const;

    // The open heap: a pairing heap through the nodes, least (f, row, column) at the root.
    bool before(uint32_t a, uint32_t b) const;
    uint32_t meld(uint32_t a, uint32_t b);
    void pushOpen(uint32_t index);
    void lowerOpen(uint32_t index);
    uint32_t popOpen();

    struct SavedTile {
        bool saved = false;
        int32_t row = 0;
        int32_t column = 0;
        std::array<uint8_t, 100> cells{};
    };

    uint8_t* costCells_;
    uint32_t* nodeCells_;
    int32_t rows_;
    int32_t columns_;
    float widthMetres_;
    float heightMetres_;
    int32_t goalRow_ = 0;
    int32_t goalColumn_ = 0;
    uint32_t openRoot_ = kNoRouteNode;
    RouteNodePool pool_;
    std::array<SavedTile, 2> savedTiles_{};
};
