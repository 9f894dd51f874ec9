#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A scenario as its recipe in data/scenarios gives it: the battle's settings and briefings, the map as
// tile rectangles, hills, road polylines, buildings, walls and hedges in the tile catalogue's rows, the
// setup zones, the victory flags and the forces placed.

namespace scengen {

/// Tiles x0 <= x < x1, y0 <= y < y1 of one value (a catalogue row or a zone).
struct TileRect {
    int32_t value = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// Contour levels added in a cone around a tile: `levels` at its centre, none from `radius` tiles out.
struct Hill {
    int32_t x = 0, y = 0, radius = 1, levels = 1;
};

/// A road through tile centres; its points may lie one tile off the map, where it runs on.
struct Road {
    bool paved = false;
    std::vector<std::array<int32_t, 2>> points;
    int line = 0;  ///< the recipe line, for the road's errors
};

/// A stone wall, hedge or bocage piece of the generator's pieces, turned by quarter turns, its south-west
/// tile at (x, y).
enum class WallKind { kStone, kHedge, kBocage };
struct WallPiece {
    WallKind kind = WallKind::kStone;
    int32_t entry = 0, turns = 0, x = 0, y = 0;
};

struct Flag {
    float x = 0.0f, y = 0.0f;  ///< metres
    bool large = false;
};

/// One unit, or `count` of them each `step` metres on from the first.
struct UnitLine {
    int32_t category = 0, row = 0, country = 0, experience = 2;
    float x = 0.0f, y = 0.0f, heading = 0.0f;  ///< metres, degrees
    int32_t count = 1;
    float stepX = 0.0f, stepY = 0.0f;
};

struct Scenario {
    std::string name;         ///< the file's name in "Scenarios", without extension
    std::string description;  ///< at most 127 characters
    int32_t tilesX = 0, tilesY = 0;
    int32_t date = 4407, season = 1, turns = 20, timeOfDay = 0, weather = 0, ground = 1, attacker = 1;
    uint32_t seed = 1;
    int32_t baseRow = 0;  ///< every tile's catalogue row before the rectangles
    std::vector<TileRect> rects;
    std::vector<Hill> hills;
    std::vector<Road> roads;
    std::vector<TileRect> bridges;  ///< catalogue rows a road crosses on (water stays under the road)
    std::vector<WallPiece> walls;
    std::vector<TileRect> zones;
    std::vector<Flag> flags;
    std::vector<UnitLine> units;
    std::array<std::string, 3> briefings;  ///< Axis, Allied, overall; empty for none
};

/// Reads a recipe; false with "LINE: what is wrong" in error at the first bad line.
bool readScenarioRecipe(const std::string& text, Scenario& scenario, std::string& error);

}  // namespace scengen
