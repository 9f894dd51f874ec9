#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Grid2D;
struct RoutePath;

/// One node of a route search: a lattice cell reached from its parent. Nodes refer to each other by their
/// pool index.
struct RouteNode {
    int32_t costSoFar;  ///< g
    uint32_t parent;
    uint16_t row;
    uint16_t column;
    uint8_t state;  ///< 1 open, 2 closed
};
static_assert(sizeof(RouteNode) == 16, "a power of two, so that a pool index splits into block and slot");

/// An entry of the open heap: the node's key (f, then row, then column) in one word, the node, and its cost
/// so far when it was put on the heap (an entry whose node has been reached more cheaply since is stale).
struct RouteOpenEntry {
    uint64_t key;
    uint32_t node;
    int32_t costSoFar;
};
static_assert(sizeof(RouteOpenEntry) == 16, "the cost fills what was padding: the heap's memory is unchanged");

/// The open heap of a route search (least key on top, keys unique): puts an entry on it.
void pushRouteOpenEntry(std::vector<RouteOpenEntry>& heap, const RouteOpenEntry& entry);
/// Takes the entry of least key off a heap that is not empty.
RouteOpenEntry popRouteOpenEntry(std::vector<RouteOpenEntry>& heap);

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
    /// Bytes of the blocks taken so far.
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
        uint32_t capacity;
        uint32_t used;
    };
    bool takeBlock();

    size_t budget_;
    size_t taken_ = 0;
    bool lastBlockTaken_ = false;
    std::vector<Block> blocks_;
};

/// Node indices a search can hand out; a cell of the work area's grid keeps the index in its low bits.
constexpr uint32_t kRouteNodeIndexBits = 22;
constexpr uint32_t kMaxRouteNodes = 1u << kRouteNodeIndexBits;

/// What route searches keep on the map between searches, so that no search clears a map-sized grid: a
/// grid of 4-byte cells naming each cell's node with the serial number of the search that made it (the grid
/// is cleared only when the serials run out, once in a thousand searches), and the open heap's storage.
struct RouteWorkArea {
    Grid2D* nodeCells = nullptr;  ///< owned; uint32 per cell: search serial << 22 | node index
    uint32_t serial = 0;          ///< of the last search
    std::vector<RouteOpenEntry> open;

    RouteWorkArea() = default;
    RouteWorkArea(const RouteWorkArea&) = delete;
    RouteWorkArea& operator=(const RouteWorkArea&) = delete;
    ~RouteWorkArea();
    /// Readies the area for a search over a grid of the size; false when its grid cannot be had.
    bool prepare(int32_t rows, int32_t columns);
};

/// One A* search on the lattice of 2 m cells over a cost grid, crossing uniform tiles in strides of five
/// cells. The start and goal tiles are rewritten to their cost for the search and put back when it ends.
/// The open list is a binary heap whose stale entries are passed over; its entries count against the node
/// memory budget as the nodes do.
class RouteSearch {
public:
    RouteSearch(Grid2D& costGrid, RouteWorkArea& work, size_t budgetBytes, float widthMetres, float heightMetres);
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
        uint8_t cost;  ///< of the cell
    };
    static constexpr int32_t kMaxNeighbours = 24;

    uint8_t cost(int32_t i, int32_t j) const { return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    uint8_t& cost(int32_t i, int32_t j) { return costCells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < rows_ && j < columns_; }
    bool inUniformTile(int32_t i, int32_t j) const;
    int32_t heuristic(int32_t i, int32_t j) const;
    uint32_t nodeAt(int32_t i, int32_t j) const;
    uint32_t newNode(int32_t i, int32_t j);
    int32_t listNeighbours(const RouteNode& node, std::array<Neighbour, kMaxNeighbours>& out) const;
    int32_t listStrides(int32_t i, int32_t j, std::array<Neighbour, kMaxNeighbours>& out) const;
    /// Rewrites a uniform tile holding the cell to its cost; remembers it to put back.
    void openTile(int32_t i, int32_t j, int32_t slot);
    /// Puts back the start and goal tiles.
    void finishRouteSearch();
    void extractRoute(uint32_t goal, RoutePath& path);
    bool isStraightRun(uint32_t a, uint32_t m, uint32_t b) const;
    /// Puts a node on the open heap at its present cost; false when the memory budget is used up.
    bool pushOpen(uint32_t index);
    /// The open node of least key, or kNoRouteNode when none is left.
    uint32_t popOpen();

    struct SavedTile {
        bool saved = false;
        int32_t row = 0;
        int32_t column = 0;
        std::array<uint8_t, 100> cells{};
    };

    uint8_t* costCells_;
    RouteWorkArea& work_;
    uint32_t* nodeCells_;
    uint32_t serialBits_;
    int32_t rows_;
    int32_t columns_;
    float widthMetres_;
    float heightMetres_;
    int32_t goalRow_ = 0;
    int32_t goalColumn_ = 0;
    RouteNodePool pool_;
    std::array<SavedTile, 2> savedTiles_{};
};
