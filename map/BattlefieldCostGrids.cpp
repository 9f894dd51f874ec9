// Movement cost grids: one byte per 2 m cell and movement class, built once and kept until freed; a refresh
// builds a kept grid again once anything it was built from has changed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "map/Battlefield.h"
#include "map/MapBattleServices.h"
#include "map/MapUnit.h"
#include "map/TerrainKind.h"

namespace {

constexpr uint8_t kImpassable = 255;
constexpr uint8_t kNearlyImpassable = 254;
constexpr uint8_t kMargin = 220;
constexpr uint8_t kUniformMark = 5;
/// Uniform blocks of this cost or more are never rewritten.
constexpr uint8_t kUniformCostLimit = 128;
constexpr int32_t kBlockCells = 10;
/// Marks a bridge deck's kind beside its cost while the base costs are laid.
constexpr uint16_t kDeckMark = 0x100;
/// The base costs are laid eight cells at a time where the cells share a kind: the kind bits of the
/// first of four cells read as one word, of all four, and the factors that repeat a value in every cell
/// of four or a byte in eight.
constexpr int32_t kRunCells = 8;
constexpr uint64_t kFirstKindBits = uint64_t{0x3F} << kCellKindShift;
constexpr uint64_t kKindBitsOfFour = kFirstKindBits * 0x0001000100010001ull;
constexpr uint64_t kEachOfFour = 0x0001000100010001ull;
constexpr uint64_t kEachOfEightBytes = 0x0101010101010101ull;
constexpr int32_t kFirstVehicleClass = 2;
/// Allied vehicles of class 2 cross bocage from July 1944 on (hedge cutters).
constexpr int32_t kBocageCuttersDate = 4407;
constexpr int32_t kMinefieldReach = 10;
constexpr int32_t kAntipersonnelMines = 4;
constexpr int32_t kAntitankMines = 5;
constexpr int32_t kDaisyChainMines = 6;
constexpr int32_t kKnownMinefieldLevel = 2;

enum class GroundSeverity { None, Light, Heavy };

GroundSeverity severityOf(int32_t groundCondition) {
    switch (groundCondition) {
        case 3:
        case 4:
        case 6:
        case 7:
            return GroundSeverity::Light;
        case 5:
        case 8:
            return GroundSeverity::Heavy;
        default:
            return GroundSeverity::None;
    }
}

/// One kind's cost for a vehicle class under soft ground.
uint8_t vehicleCostOnGround(int32_t kind, int32_t movementClass, GroundSeverity ground, uint8_t base) {
    const bool heavy = ground == GroundSeverity::Heavy;
    const bool lightVehicle = movementClass != 4;
    switch (kind) {
        case terrain::kOpenGround:
            return heavy ? 28 : 18;
        case terrain::kDirtRoad:
            return heavy ? 12 : base;
        case terrain::kScatteredTrees:
            return lightVehicle ? (heavy ? 140 : 110) : (heavy ? 220 : 140);
        case terrain::kCraterOpen:
        case terrain::kWheatField:
        case terrain::kBrush:
            return lightVehicle ? (heavy ? 45 : 28) : (heavy ? 80 : 45);
        case terrain::kBarbedWireTrees:
            return movementClass == kFirstVehicleClass ? (heavy ? 220 : 140) : base;
        default:
            return base;
    }
}

/// Bridge decks proper (not their approach spans nor wrecks) are entered only along their length.
bool isBridgeDeck(int32_t kind) {
    return kind >= terrain::kFirstBridge && kind < terrain::kFirstBridge + 4;
}

/// A bridge deck cell beside any cell that is no bridge, span or wreck.
bool deckHasSideEntry(const Battlefield& map, int32_t i, int32_t j) {
    for (int32_t di = -1; di <= 1; ++di) {
        for (int32_t dj = -1; dj <= 1; ++dj) {
            if ((di != 0 || dj != 0) && map.hasCell(i + di, j + dj) &&
                !terrain::isDeckKind(cellKind(map.cell(i + di, j + dj)))) {
                return true;
            }
        }
    }
    return false;
}

/// The costs each kind has for the class on this ground, for the side and date.
std::array<uint8_t, terrain::kMaxKind + 1> kindCosts(int32_t side, int32_t movementClass) {
    const MapBattleServices& battle = mapBattleServices();
    const GroundSeverity ground = severityOf(battle.groundCondition());
    std::array<uint8_t, terrain::kMaxKind + 1> costs{};
    for (int32_t kind = 0; kind <= terrain::kMaxKind; ++kind) {
        uint8_t cost = terrain::kBaseMovementCosts[static_cast<size_t>(kind)][static_cast<size_t>(movementClass)];
        if (movementClass >= kFirstVehicleClass) {
            if (kind == terrain::kBocage) {
                if (movementClass == kFirstVehicleClass && side == 1 && battle.battleDate() >= kBocageCuttersDate) {
                    cost = 80;
                }
            } else if (ground != GroundSeverity::None) {
                cost = vehicleCostOnGround(kind, movementClass, ground, cost);
            }
        }
        costs[static_cast<size_t>(kind)] = cost;
    }
    return costs;
}

/// Bytes of the rows a build works through beside the grid, for a grid of `columns` columns.
size_t scratchBytes(int32_t columns) {
    return 3 * (static_cast<size_t>(columns) + 2);
}

class CostGridBuild {
public:
    /// scratch: the map's rows for the passes that need some, grown to the grid's width if too small.
    CostGridBuild(const Battlefield& map, Grid2D& grid, std::vector<uint8_t>& scratch)
        : map_(map), rows_(map.cellsAcross), columns_(map.cellsDown), cells_(grid.cellsAs<uint8_t>()),
          scratch_(scratch) {}

    void fillBaseCosts(int32_t side, int32_t movementClass) {
        const auto costs = kindCosts(side, movementClass);
        const TerrainCell* terrainCells = map_.terrainCells.cellsAs<TerrainCell>();
        const bool vehicle = movementClass >= kFirstVehicleClass;
        // Each kind's cost in the low byte and, for vehicles, a bridge deck's mark above it: the one pass over
        // the cells also tells whether any deck needs the pass that closes its sides.
        std::array<uint16_t, terrain::kMaxKind + 1> entries{};
        for (size_t kind = 0; kind < entries.size(); ++kind) {
            const bool deck = vehicle && isBridgeDeck(static_cast<int32_t>(kind));
            entries[kind] = static_cast<uint16_t>(costs[kind] | (deck ? kDeckMark : 0));
        }
        const int32_t count = rows_ * columns_;
        uint16_t marks = 0;
        int32_t k = 0;
        // Most of a map lies in runs of one kind: eight cells whose kind bits all match the first's take its
        // cost at once.
        for (; k + kRunCells <= count; k += kRunCells) {
            uint64_t low = 0;
            uint64_t high = 0;
            std::memcpy(&low, terrainCells + k, sizeof low);
            std::memcpy(&high, terrainCells + k + kRunCells / 2, sizeof high);
            const uint64_t kindOfFour = (low & kFirstKindBits) * kEachOfFour;
            if ((low & kKindBitsOfFour) != kindOfFour || (high & kKindBitsOfFour) != kindOfFour) {
                for (int32_t n = k; n < k + kRunCells; ++n) {
                    const uint16_t entry = entries[static_cast<size_t>(cellKind(terrainCells[n]))];
                    cells_[n] = static_cast<uint8_t>(entry);
                    marks |= entry;
                }
                continue;
            }
            const uint16_t entry = entries[static_cast<size_t>(cellKind(terrainCells[k]))];
            const uint64_t eight = static_cast<uint8_t>(entry) * kEachOfEightBytes;
            std::memcpy(cells_ + k, &eight, sizeof eight);
            marks |= entry;
        }
        for (; k < count; ++k) {
            const uint16_t entry = entries[static_cast<size_t>(cellKind(terrainCells[k]))];
            cells_[k] = static_cast<uint8_t>(entry);
            marks |= entry;
        }
        if ((marks & kDeckMark) == 0) {
            return;
        }
        for (int32_t n = 0; n < count; ++n) {
            if (isBridgeDeck(cellKind(terrainCells[n])) &&
                deckHasSideEntry(map_, n / columns_, n % columns_)) {
                cells_[n] = kImpassable;
            }
        }
    }

    /// A passable cell with impassable cells both along its row and along its column is closed off, so that
    /// routes never squeeze diagonally between two obstacles; every cell is judged on the grid before.
    void closeInsideCorners() {
        const auto width = static_cast<size_t>(columns_);
        uint8_t* above = zeroedRow(0);  // the rows before this pass, one spare cell each side
        uint8_t* here = zeroedRow(1);
        const uint8_t* none = zeroedRow(2);
        for (int32_t i = 0; i < rows_; ++i) {
            uint8_t* row = cells_ + static_cast<ptrdiff_t>(i) * columns_;
            const uint8_t* below = i + 1 < rows_ ? row + columns_ : none;
            std::memcpy(here + 1, row, width);
            const uint8_t* old = here + 1;
            const uint8_t* up = above + 1;
            // Without branches, so that the compiler works through many cells at once.
            for (ptrdiff_t j = 0; j < columns_; ++j) {
                const auto alongRows = static_cast<uint8_t>((up[j] == kImpassable) | (below[j] == kImpassable));
                const auto alongColumns =
                    static_cast<uint8_t>((old[j - 1] == kImpassable) | (old[j + 1] == kImpassable));
                // 255 | anything is impassable.
                row[j] = static_cast<uint8_t>(old[j] | -(alongRows & alongColumns));
            }
            std::swap(above, here);
        }
    }

    /// Cells beside impassable ones cost at least the margin. Raising never makes a cell impassable, so the
    /// grid can be read while it is written.
    void raiseMargins() {
        const auto width = static_cast<size_t>(columns_);
        uint8_t* near = zeroedRow(0);  // impassable in the column or above or below it
        const uint8_t* none = zeroedRow(1);
        for (int32_t i = 0; i < rows_; ++i) {
            uint8_t* row = cells_ + static_cast<ptrdiff_t>(i) * columns_;
            const uint8_t* up = i > 0 ? row - columns_ : none;
            const uint8_t* down = i + 1 < rows_ ? row + columns_ : none;
            uint8_t* column = near + 1;
            for (size_t j = 0; j < width; ++j) {
                column[j] = static_cast<uint8_t>((up[j] == kImpassable) | (down[j] == kImpassable) |
                                                 (row[j] == kImpassable));
            }
            for (ptrdiff_t j = 0; j < columns_; ++j) {
                const bool beside = (column[j - 1] | column[j] | column[j + 1]) != 0;
                row[j] = beside && row[j] < kMargin ? kMargin : row[j];
            }
        }
    }

    /// Burning tiles, one cell into the tiles beyond, are nearly impassable.
    void closeFires() {
        const Grid2D& fires = map_.live.fireGrid;
        const int32_t tileColumns = fires.columns();
        const int32_t tileRows = tileColumns > 0 ? fires.cellCount() / tileColumns : 0;
        for (int32_t ti = 0; ti < tileRows; ++ti) {
            for (int32_t tj = 0; tj < tileColumns; ++tj) {
                if (*fires.cell(ti, tj) != 0) {
                    markSquare(ti * kBlockCells, tj * kBlockCells, kBlockCells);
                }
            }
        }
    }

    /// Cells from (i0, j0) to (i0 + span, j0 + span) inside the grid and below 254 become 254.
    void markSquare(int32_t i0, int32_t j0, int32_t span) {
        for (int32_t i = std::max(i0, 0); i <= i0 + span && i < rows_; ++i) {
            for (int32_t j = std::max(j0, 0); j <= j0 + span && j < columns_; ++j) {
                at(i, j) = std::max(at(i, j), kNearlyImpassable);
            }
        }
    }

    /// Blocks of one cheap cost become 5 but for their four stopping cells, which keep the cost.
    void markUniformBlocks() {
        for (int32_t i0 = rows_ - kBlockCells; i0 >= 0; i0 -= kBlockCells) {
            for (int32_t j0 = columns_ - kBlockCells; j0 >= 0; j0 -= kBlockCells) {
                const uint8_t cost = at(i0 + 1, j0 + 1);
                if (cost >= kUniformCostLimit || !blockHolds(i0, j0, cost)) {
                    continue;
                }
                for (int32_t i = 0; i < kBlockCells; ++i) {
                    std::memset(&at(i0 + i, j0), kUniformMark, kBlockCells);
                }
                for (int32_t stopI : {2, 7}) {
                    for (int32_t stopJ : {2, 7}) {
                        at(i0 + stopI, j0 + stopJ) = cost;
                    }
                }
            }
        }
    }

private:
    /// Scratch row k (0-2) of the width plus a spare cell each side, all zero.
    uint8_t* zeroedRow(size_t k) {
        const size_t width = static_cast<size_t>(columns_) + 2;
        if (scratch_.size() < scratchBytes(columns_)) {
            scratch_.resize(scratchBytes(columns_));
        }
        uint8_t* row = scratch_.data() + k * width;
        std::fill(row, row + width, uint8_t{0});
        return row;
    }
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < rows_ && j < columns_; }
    uint8_t& at(int32_t i, int32_t j) { return cells_[static_cast<ptrdiff_t>(i) * columns_ + j]; }
    /// Every cell of the block costs `cost`. A row's ten cells are read as eight and two bytes at once.
    bool blockHolds(int32_t i0, int32_t j0, uint8_t cost) {
        static_assert(kBlockCells == 10);
        const uint64_t eight = cost * 0x0101010101010101ull;
        const auto two = static_cast<uint16_t>(cost * 0x0101u);
        for (int32_t i = 0; i < kBlockCells; ++i) {
            const uint8_t* row = &at(i0 + i, j0);
            uint64_t head = 0;
            uint16_t tail = 0;
            std::memcpy(&head, row, sizeof head);
            std::memcpy(&tail, row + sizeof head, sizeof tail);
            if (head != eight || tail != two) {
                return false;
            }
        }
        return true;
    }

    const Battlefield& map_;
    int32_t rows_;
    int32_t columns_;
    uint8_t* cells_;
    std::vector<uint8_t>& scratch_;
};

bool minefieldAffects(int32_t fortificationKind, int32_t movementClass) {
    if (fortificationKind == kAntipersonnelMines) {
        return movementClass < kFirstVehicleClass;
    }
    return (fortificationKind == kAntitankMines || fortificationKind == kDaisyChainMines) &&
           movementClass >= kFirstVehicleClass;
}

/// A minefield the side's units know of: their own, or the enemy's spotted well enough.
bool isKnownMinefield(const MapUnit& unit, int32_t side) {
    const int32_t kind = unit.mapFortificationKind();
    if (unit.mapCategory() != kFortificationCategory || !unit.mapActive() ||
        (kind != kAntipersonnelMines && kind != kAntitankMines && kind != kDaisyChainMines)) {
        return false;
    }
    return unit.mapSide() == side || unit.mapSpottedLevelFor(side) >= kKnownMinefieldLevel;
}

/// Calls visit(x, y) for each known minefield whose square the class's grid for the side carries, in
/// unit-list order.
template <typename Visit>
void forEachMarkedMinefield(int32_t side, int32_t movementClass, Visit visit) {
    const MapBattleServices& battle = mapBattleServices();
    for (int32_t k = 0; k < battle.unitCount(); ++k) {
        const MapUnit* unit = battle.unitAt(k);
        if (unit != nullptr && isKnownMinefield(*unit, side) &&
            minefieldAffects(unit->mapFortificationKind(), movementClass)) {
            visit(unit->mapX(), unit->mapY());
        }
    }
}

void noteCostGridInputs(const Battlefield& map, Battlefield::CostGridInputs& inputs, int32_t side,
                        int32_t movementClass) {
    const auto costs = kindCosts(side, movementClass);
    inputs.kindCosts.assign(costs.begin(), costs.end());
    inputs.terrainWrites = map.terrainWrites;
    const Grid2D& fires = map.live.fireGrid;
    inputs.fires.assign(fires.cells(), fires.cells() + fires.byteSize());
    inputs.minefields.clear();
    forEachMarkedMinefield(side, movementClass, [&](float x, float y) {
        inputs.minefields.push_back(x);
        inputs.minefields.push_back(y);
    });
}

/// Everything a grid built from the inputs read is as it was.
bool costGridInputsHold(const Battlefield& map, const Battlefield::CostGridInputs& inputs, int32_t side,
                        int32_t movementClass) {
    const auto costs = kindCosts(side, movementClass);
    if (inputs.terrainWrites != map.terrainWrites ||
        !std::equal(costs.begin(), costs.end(), inputs.kindCosts.begin(), inputs.kindCosts.end())) {
        return false;
    }
    const Grid2D& fires = map.live.fireGrid;
    if (inputs.fires.size() != fires.byteSize() ||
        (!inputs.fires.empty() && std::memcmp(inputs.fires.data(), fires.cells(), inputs.fires.size()) != 0)) {
        return false;
    }
    size_t at = 0;
    bool same = true;
    forEachMarkedMinefield(side, movementClass, [&](float x, float y) {
        same = same && at + 2 <= inputs.minefields.size() && inputs.minefields[at] == x &&
               inputs.minefields[at + 1] == y;
        at += 2;
    });
    return same && at == inputs.minefields.size();
}

/// Whether the grid has the map's cells, row for row.
bool sizedForMap(const Grid2D& grid, const Battlefield& map) {
    return grid.cellCount() == map.cellsAcross * map.cellsDown && grid.columns() == map.cellsDown;
}

/// The grid allocated for the map, unbuilt unless it already was, and room for its inputs; false when there
/// is no memory for it (it is then left as the first build finds it).
bool allocateCostGrid(const Battlefield& map, Grid2D*& grid, bool& built, Battlefield::CostGridInputs& inputs,
                      size_t minefieldCoordinates) {
    if (grid == nullptr) {
        grid = new Grid2D;
    }
    if (!sizedForMap(*grid, map)) {
        built = false;
        if (!grid->allocate(1, map.cellsAcross, map.cellsDown)) {
            disposeAndClear(grid);
            return false;
        }
    }
    inputs.kindCosts.reserve(terrain::kMaxKind + 1);
    inputs.fires.reserve(map.live.fireGrid.byteSize());
    inputs.minefields.reserve(minefieldCoordinates);
    return true;
}

}  // namespace

void Battlefield::allocateCostGrids() {
    if (terrainCells.cellCount() != cellsAcross * cellsDown) {
        return;
    }
    const MapBattleServices& battle = mapBattleServices();
    std::array<bool, kMovementClasses> used{};
    size_t minefieldCoordinates = 0;
    for (int32_t k = 0; k < battle.unitCount(); ++k) {
        const MapUnit* unit = battle.unitAt(k);
        if (unit == nullptr) {
            continue;
        }
        const int32_t movementClass = unit->movementClass();
        if (movementClass >= 0 && movementClass < kMovementClasses) {
            used[static_cast<size_t>(movementClass)] = true;
        }
        minefieldCoordinates += unit->mapCategory() == kFortificationCategory ? 2 : 0;
    }
    costGridScratch.reserve(scratchBytes(cellsDown));
    for (size_t c = 0; c < used.size(); ++c) {
        if (used[c] &&
            allocateCostGrid(*this, costGrids[c], costGridBuilt[c], costGridInputs[c], minefieldCoordinates)) {
            allocateCostGrid(*this, spareCostGrids[c], spareCostGridBuilt[c], spareCostGridInputs[c],
                             minefieldCoordinates);
        }
    }
}

void Battlefield::buildCostGrid(int32_t side, int32_t movementClass) {
    if (movementClass < 0) {
        // Five new grids, empty and not built; the old ones go.
        freeCostGrids();
        for (Grid2D*& grid : costGrids) {
            grid = new Grid2D;
            if (grid->allocate(1, cellsAcross, cellsDown)) {
                grid->clear();
            }
        }
        return;
    }
    if (movementClass >= kMovementClasses) {
        return;
    }
    const auto index = static_cast<size_t>(movementClass);
    Grid2D*& grid = costGrids[index];
    if (grid != nullptr && costGridBuilt[index]) {
        return;
    }
    if (grid == nullptr) {
        grid = new Grid2D;
    }
    if ((!sizedForMap(*grid, *this) && !grid->allocate(1, cellsAcross, cellsDown)) ||
        terrainCells.cellCount() != cellsAcross * cellsDown) {
        disposeAndClear(grid);
        return;
    }
    costGridBuilt[index] = true;
    noteCostGridInputs(*this, costGridInputs[index], side, movementClass);
    CostGridBuild build(*this, *grid, costGridScratch);
    build.fillBaseCosts(side, movementClass);
    build.closeInsideCorners();
    build.raiseMargins();
    build.closeFires();
    const MapBattleServices& battle = mapBattleServices();
    for (int32_t k = 0; k < battle.unitCount(); ++k) {
        const MapUnit* unit = battle.unitAt(k);
        if (unit != nullptr && isKnownMinefield(*unit, side)) {
            markMinefield(*unit, movementClass);
        }
    }
    build.markUniformBlocks();
}

void Battlefield::refreshCostGrid(int32_t side, int32_t movementClass) {
    if (movementClass < 0 || movementClass >= kMovementClasses) {
        return;
    }
    const auto index = static_cast<size_t>(movementClass);
    if (costGridBuilt[index] && !costGridInputsHold(*this, costGridInputs[index], side, movementClass)) {
        // The grid waits as the spare for its inputs to come back; the spare may be the one wanted now.
        std::swap(costGrids[index], spareCostGrids[index]);
        std::swap(costGridBuilt[index], spareCostGridBuilt[index]);
        std::swap(costGridInputs[index], spareCostGridInputs[index]);
        if (costGridBuilt[index] && !costGridInputsHold(*this, costGridInputs[index], side, movementClass)) {
            costGridBuilt[index] = false;
        }
    }
    buildCostGrid(side, movementClass);
}

void Battlefield::markMinefield(const MapUnit& minefield, int32_t movementClass) {
    if (movementClass < 0 || movementClass >= kMovementClasses ||
        !minefieldAffects(minefield.mapFortificationKind(), movementClass)) {
        return;
    }
    Grid2D* grid = costGrids[static_cast<size_t>(movementClass)];
    if (grid == nullptr || grid->cellCount() != cellsAcross * cellsDown) {
        return;
    }
    const double i0 = std::trunc((static_cast<double>(minefield.mapX()) - kMinefieldReach) * 0.5);
    const double j0 = std::trunc((static_cast<double>(minefield.mapY()) - kMinefieldReach) * 0.5);
    if (!(std::fabs(i0) < 1e6) || !(std::fabs(j0) < 1e6)) {
        return;
    }
    CostGridBuild(*this, *grid, costGridScratch)
        .markSquare(static_cast<int32_t>(i0), static_cast<int32_t>(j0), kMinefieldReach);
}
