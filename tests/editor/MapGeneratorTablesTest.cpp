// The generator's tables against the road piece file and the map that draws the pieces, and the wall
// pieces as they are laid in each orientation.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "editor/MapGenFixtures.h"
#include "editor/MapGeneratorTables.h"
#include "map/MapFixtures.h"
#include "map/TerrainKind.h"
#include "support/FileContents.h"
#include "support/StoredText.h"

namespace {

using mapgen::kRoadShapeByMask;

/// The road pieces file as a table of pieces by the set of their directions.
std::array<uint8_t, 256> roadPiecesFromFile() {
    std::array<uint8_t, 256> table{};
    const std::string text = support::readText(std::filesystem::path(VELMORA_SOURCE_DIR) / "data/map/roadpieces.txt");
    int32_t pieces = 0;
    for (const std::string& line : support::linesOf(text)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        int32_t piece = 0;
        fields >> piece;
        int32_t mask = 0;
        for (int32_t direction = 0; fields >> direction;) {
            mask |= 1 << direction;
        }
        EXPECT_EQ(table[static_cast<size_t>(mask)], 0) << "two pieces of one set, piece " << piece;
        table[static_cast<size_t>(mask)] = static_cast<uint8_t>(piece);
        ++pieces;
    }
    EXPECT_EQ(pieces, 50);
    return table;
}

/// Whether a piece mask can arise: no diagonal beside a straight link.
bool canArise(int32_t mask) {
    for (int32_t k = 1; k < 8; k += 2) {
        if ((mask & (1 << k)) != 0 && (mask & ((1 << (k - 1)) | (1 << ((k + 1) % 8)))) != 0) {
            return false;
        }
    }
    return true;
}

TEST(MapGeneratorTablesTest, RoadPiecesAgreeWithTheFileAndTheMasksThatArise) {
    EXPECT_EQ(kRoadShapeByMask, roadPiecesFromFile());
    // The 30 pieces a piece mask can reach, as their masks.
    const std::pair<int32_t, int32_t> arising[] = {
        {1, 17},  {2, 68},  {3, 34},  {4, 136}, {5, 33},  {6, 132}, {7, 18},  {8, 72},  {9, 9},   {10, 36},
        {11, 144}, {12, 66}, {25, 21}, {26, 81}, {27, 69}, {28, 84}, {29, 85}, {38, 162}, {39, 42}, {40, 138},
        {41, 168}, {42, 170}, {43, 20}, {44, 5},  {45, 65}, {46, 80}, {47, 160}, {48, 40}, {49, 10}, {50, 130},
    };
    std::array<uint8_t, 256> reachable{};
    for (const auto& [piece, mask] : arising) {
        reachable[static_cast<size_t>(mask)] = static_cast<uint8_t>(piece);
    }
    for (int32_t mask = 0; mask < 256; ++mask) {
        if (canArise(mask)) {
            EXPECT_EQ(kRoadShapeByMask[static_cast<size_t>(mask)], reachable[static_cast<size_t>(mask)]) << mask;
        } else {
            EXPECT_EQ(reachable[static_cast<size_t>(mask)], 0) << mask;
        }
    }
}

/// Whether the road runs out of the tile in the direction: over the four middle cells of an edge, or the
/// corner cell of a corner (a road is six cells wide, so a diagonal's end covers part of the edges beside
/// its corner, never their middle).
bool roadReaches(const Battlefield& map, int32_t tileX, int32_t tileY, int32_t direction) {
    const mapgen::GridStep step = mapgen::kNeighbourSteps[static_cast<size_t>(direction)];
    const int32_t i0 = tileX * 10;
    const int32_t j0 = tileY * 10;
    auto span = [](int32_t d) {
        return d > 0 ? std::array<int32_t, 2>{9, 9} : d < 0 ? std::array<int32_t, 2>{0, 0} : std::array<int32_t, 2>{3, 6};
    };
    for (int32_t di = span(step.dx)[0]; di <= span(step.dx)[1]; ++di) {
        for (int32_t dj = span(step.dy)[0]; dj <= span(step.dy)[1]; ++dj) {
            if (maptest::kindOfCell(map, i0 + di, j0 + dj) != terrain::kDirtRoad) {
                return false;
            }
        }
    }
    return true;
}

TEST(MapGeneratorTablesTest, EveryPieceTheGeneratorLaysRunsOutAtItsDirections) {
    for (int32_t mask = 0; mask < 256; ++mask) {
        const int32_t piece = kRoadShapeByMask[static_cast<size_t>(mask)];
        if (piece == 0 || !canArise(mask)) {
            continue;
        }
        Battlefield map;
        ASSERT_TRUE(map.resize(60.0f, 60.0f, nullptr));
        map.tileCell(1, 1).overlayCode = static_cast<uint8_t>(piece + mapgen::kDirtRoadCodeBase);
        std::unique_ptr<FileStream> stream(createScratchStream());
        ASSERT_TRUE(stream);
        map.write(*stream);
        stream->rewind();
        Battlefield built;
        ASSERT_TRUE(built.load(stream.get()));
        for (int32_t direction = 0; direction < 8; ++direction) {
            EXPECT_EQ(roadReaches(built, 1, 1, direction), (mask & (1 << direction)) != 0)
                << "piece " << piece << ", direction " << direction;
        }
    }
}

TEST(MapGeneratorTablesTest, WallCodesTurnAsListed) {
    // Each code 100-129 after one, two and three quarter turns.
    const std::array<std::array<int32_t, 3>, 30> turned = {{
        {101, 100, 101}, {100, 101, 100}, {103, 102, 103}, {102, 103, 102}, {105, 106, 107}, {106, 107, 104},
        {107, 104, 105}, {104, 105, 106}, {109, 110, 111}, {110, 111, 108}, {111, 108, 109}, {108, 109, 110},
        {115, 113, 114}, {114, 112, 115}, {112, 115, 113}, {113, 114, 112}, {116, 116, 116}, {119, 118, 120},
        {120, 117, 119}, {118, 120, 117}, {117, 119, 118}, {121, 121, 121}, {125, 124, 123}, {122, 125, 124},
        {123, 122, 125}, {124, 123, 122}, {129, 128, 127}, {126, 129, 128}, {127, 126, 129}, {128, 127, 126},
    }};
    for (int32_t code = 100; code < 130; ++code) {
        EXPECT_EQ(mapgen::turnedWallCode(code, 0), code);
        for (int32_t orientation = 1; orientation < 4; ++orientation) {
            EXPECT_EQ(mapgen::turnedWallCode(code, orientation), turned[code - 100][orientation - 1])
                << code << " turned " << orientation;
        }
    }
}

/// A laid piece as rows of codes from the north, "." for an empty tile.
std::string laidPiece(int32_t entry, int32_t orientation, bool hedge) {
    Battlefield map;
    EXPECT_TRUE(map.resize(120.0f, 120.0f, nullptr));
    mapgen::layWallPiece(map, entry, orientation, 1, 1, hedge);
    const mapgen::WallPiece& piece = mapgen::kWallPieces[static_cast<size_t>(entry)];
    const bool across = orientation % 2 == 1;
    const int32_t w = across ? piece.height : piece.width;
    const int32_t h = across ? piece.width : piece.height;
    std::string text;
    for (int32_t y = map.tilesY - 1; y >= 0; --y) {
        for (int32_t x = 0; x < map.tilesX; ++x) {
            const int32_t code = map.tileCell(x, y).groundCode;
            const bool inside = x >= 1 && y >= 1 && x <= w && y <= h;
            EXPECT_TRUE(inside || code == 0) << "entry " << entry << " laid outside its rectangle";
            if (inside) {
                text += code == 0 ? "  . " : std::to_string(code) + ' ';
            }
        }
        if (y >= 1 && y <= h) {
            text += '\n';
        }
    }
    return text;
}

TEST(MapGeneratorTablesTest, EveryWallPieceInEveryOrientationIsLaidAsStored) {
    std::string text;
    for (int32_t entry = 0; entry < 17; ++entry) {
        for (int32_t orientation = 0; orientation < 4; ++orientation) {
            text += "entry " + std::to_string(entry) + " turned " + std::to_string(orientation) + "\n" +
                    laidPiece(entry, orientation, false);
        }
    }
    support::expectStoredText(std::filesystem::path(VELMORA_TEST_DATA) / "mapgen" / "walls.txt", text);

    EXPECT_EQ(laidPiece(0, 1, false), "100 \n100 \n100 \n100 \n");
    EXPECT_EQ(laidPiece(0, 1, true), "131 \n131 \n131 \n131 \n");
    EXPECT_EQ(laidPiece(14, 0, false), "  . 127   . \n102   . 103 \n");
    // 127 turned: 126, 129, 128; the only way those three arise.
    EXPECT_EQ(laidPiece(14, 1, false), "103   . \n  . 126 \n102   . \n");
    EXPECT_EQ(laidPiece(14, 2, false), "103   . 102 \n  . 129   . \n");
    EXPECT_EQ(laidPiece(14, 3, false), "  . 102 \n128   . \n  . 103 \n");
}

}  // namespace
