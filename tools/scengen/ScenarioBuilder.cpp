/*
 * Turns a parsed scenario recipe into a live battle and writes that battle out as a scenario file.
 * buildScenario creates the battle, fills in its settings, shapes the ground from generator
 * arrays, then lays roads and walls as tile codes and rebuilds the map from those codes before
 * flags, briefings and units go in. The first step that fails stops the build and leaves its
 * reason in the error text. The battle is shared through its singleton: writeScenario is not
 * handed it, so the caller must build first, write next, and only then delete the instance, which
 * it must also do after a failed build.
 */
#include "tools/scengen/ScenarioBuilder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/OwnedStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/ScratchFile.h"
#include "battle/Battle.h"
#include "battle/ScenarioEditor.h"
#include "battle/VictoryFlag.h"
#include "editor/MapGeneration.h"
#include "editor/MapGeneratorTables.h"
#include "map/Battlefield.h"
#include "map/MapGeneratorArrays.h"
#include "map/MapTile.h"
#include "shell/GameFile.h"
#include "units/Fortification.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"
#include "units/UnitTables.h"

namespace scengen {

namespace {

constexpr int32_t kMaxBriefingBytes = 32768;
// Bounds heights on both sides of zero, which keeps the sum of overlapping hills within an int8_t.
constexpr int8_t kHighestLevel = 100;

/// The editor, open while the scenario is written: the file is an editor's scenario.
class WritingEditor : public ScenarioEditor {
public:
    void endPreview() override {}
};

// Rectangles are half-open: x0 = 2 and x1 = 5 fill columns 2, 3 and 4, and equal bounds fill
// nothing.
void fillRect(MapGeneratorArrays& arrays, const TileRect& r, bool zone) {
    for (int32_t x = r.x0; x < r.x1; ++x) {
        for (int32_t y = r.y0; y < r.y1; ++y) {
            const auto k = static_cast<size_t>(MapGeneratorArrays::index(x, y));
            if (zone) {
                arrays.zones[k] = static_cast<uint8_t>(r.value);
            } else {
                arrays.catalogueRows[k] = static_cast<int16_t>(r.value);
            }
        }
    }
}

// Hills that overlap add up, and a negative level digs a hollow. The sum is clamped only once all
// hills are counted, so a hollow can still bring down a peak that would otherwise exceed the
// limit.
void raiseHills(const Scenario& s, MapGeneratorArrays& arrays) {
    for (int32_t x = 0; x < s.tilesX; ++x) {
        for (int32_t y = 0; y < s.tilesY; ++y) {
            int32_t level = 0;
            for (const Hill& h : s.hills) {
                const int32_t dx = x - h.x;
                const int32_t dy = y - h.y;
                const int32_t d2 = dx * dx + dy * dy;
                const int32_t r2 = h.radius * h.radius;
                // A hill of 10 levels and radius 4 gives, two tiles from its top, 10 * (16 - 4) /
                // 16 = 7, the fraction dropped. The test also keeps a radius of 0 from dividing by
                // zero, as d2 is never below 0.
                if (d2 < r2) {
                    // A rounded cone: full height at the top, easing out to nothing at the radius.
                    level += h.levels * (r2 - d2) / r2;
                }
            }
            arrays.heights[static_cast<size_t>(MapGeneratorArrays::index(x, y))] =
                static_cast<int8_t>(std::clamp<int32_t>(level, -kHighestLevel, kHighestLevel));
        }
    }
}

// Later writes win, so the order matters: the base row covers everything, the rectangles overwrite
// it in recipe order, and the bridges come after them so that no ground rectangle covers a bridge.
std::unique_ptr<MapGeneratorArrays> mapArrays(const Scenario& s) {
    auto arrays = std::make_unique<MapGeneratorArrays>();
    arrays->catalogueRows.fill(static_cast<int16_t>(s.baseRow));
    for (const TileRect& r : s.rects) {
        fillRect(*arrays, r, false);
    }
    for (const TileRect& r : s.bridges) {
        fillRect(*arrays, r, false);
    }
    for (const TileRect& r : s.zones) {
        fillRect(*arrays, r, true);
    }
    raiseHills(s, *arrays);
    return arrays;
}

int32_t directionOf(int32_t dx, int32_t dy) {
    for (int32_t d = 0; d < 8; ++d) {
        if (mapgen::kNeighbourSteps[static_cast<size_t>(d)].dx == dx &&
            mapgen::kNeighbourSteps[static_cast<size_t>(d)].dy == dy) {
            return d;
        }
    }
    // Not usable as a shift count: traceRoad relies on the step table holding all eight
    // neighbours.
    return -1;
}

int32_t sign(int32_t v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// What the roads leave on one tile: links has bit d set when a road leaves towards direction d,
// and line is the recipe line to blame if no piece fits.
struct RoadTile {
    uint8_t links = 0;
    bool paved = false;
    int line = 0;
};

/// Every tile a road runs through with the directions it runs on: a segment steps diagonally while it
/// runs off both axes, then straight.
void traceRoad(const Road& road, std::map<std::pair<int32_t, int32_t>, RoadTile>& tiles) {
    // From (0, 0) to (3, 1) the road passes (1, 1) and (2, 1): one diagonal step, then straight. A
    // road of a single point, or a point repeated, adds no tile.
    for (size_t i = 1; i < road.points.size(); ++i) {
        int32_t x = road.points[i - 1][0];
        int32_t y = road.points[i - 1][1];
        const int32_t tx = road.points[i][0];
        const int32_t ty = road.points[i][1];
        while (x != tx || y != ty) {
            const int32_t dx = sign(tx - x);
            const int32_t dy = sign(ty - y);
            const int32_t there = directionOf(dx, dy);
            RoadTile& from = tiles[{x, y}];
            from.links |= static_cast<uint8_t>(1 << there);
            x += dx;
            y += dy;
            RoadTile& to = tiles[{x, y}];
            // The tile entered links back the way the road came. This needs opposite directions to
            // stand four apart in the step table.
            to.links |= static_cast<uint8_t>(1 << ((there + 4) % 8));
            for (RoadTile* tile : {&from, &to}) {
                // Where roads meet, one paved road makes the tile paved whatever the order, while
                // the line kept is that of the road traced last.
                tile->paved = tile->paved || road.paved;
                tile->line = road.line;
            }
        }
    }
}

bool onBridge(const Scenario& s, int32_t x, int32_t y) {
    return std::any_of(s.bridges.begin(), s.bridges.end(),
                       [&](const TileRect& r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
}

// All roads are traced before any piece is chosen, because a crossing's shape depends on every
// road through the tile. Tiles beside a bridge or the map's edge keep their links towards the
// skipped tile, so the road still runs up to it.
bool layRoads(const Scenario& s, Battlefield& map, std::string& error) {
    std::map<std::pair<int32_t, int32_t>, RoadTile> tiles;
    for (const Road& road : s.roads) {
        traceRoad(road, tiles);
    }
    for (const auto& [at, road] : tiles) {
        const auto [x, y] = at;
        if (x < 0 || y < 0 || x >= s.tilesX || y >= s.tilesY || onBridge(s, x, y)) {
            continue;  // off the map, or carried by the bridge
        }
        // A tile crossed straight along direction 0 has bits 0 and 4 set, mask 17; a road's end
        // has a single bit. Shape 0 means that no piece matches the mask.
        const uint8_t piece = mapgen::kRoadShapeByMask[road.links];
        if (piece == 0) {
            // The text starts with the line number because the caller puts the recipe's path and a
            // colon before it.
            error = std::to_string(road.line) + ": the road at tile " + std::to_string(x) + " " +
                    std::to_string(y) + " makes a bend or crossing no road piece has";
            return false;
        }
        MapTile* tile = map.tileAt(x, y);
        tile->overlayCode = static_cast<uint8_t>(
            (road.paved ? mapgen::kPavedRoadCodeBase : mapgen::kDirtRoadCodeBase) + piece);
    }
    return true;
}

/// Lays a wall or hedge piece as the generator does; a bocage piece is the hedge piece's banked form.
void layWall(Battlefield& map, const WallPiece& piece) {
    // The piece is laid first as a plain hedge, then the tiles it changed are moved up to the
    // bocage codes. The codes kept from before tell them from hedges already standing in the same
    // box, which must stay as they are. A box reaching over the map's edge is fine, as tiles that
    // do not exist are skipped.
    constexpr int32_t kBox = 4;  // no piece is larger, turned or not
    constexpr int32_t kFirstHedge = mapgen::kFirstWallCode + mapgen::kHedgeCodeOffset;
    std::array<uint8_t, kBox * kBox> before{};
    auto each = [&](auto visit) {
        for (int32_t i = 0; i < kBox; ++i) {
            for (int32_t j = 0; j < kBox; ++j) {
                if (MapTile* tile = map.tileAt(piece.x + i, piece.y + j)) {
                    visit(*tile, before[static_cast<size_t>(i * kBox + j)]);
                }
            }
        }
    };
    each([](MapTile& tile, uint8_t& kept) { kept = tile.groundCode; });
    mapgen::layWallPiece(map, piece.entry, piece.turns, piece.x, piece.y, piece.kind != WallKind::kStone);
    if (piece.kind == WallKind::kBocage) {
        each([](MapTile& tile, uint8_t kept) {
            if (tile.groundCode != kept && tile.groundCode >= kFirstHedge &&
                tile.groundCode < kFirstHedge + mapgen::kWallCodes) {
                tile.groundCode = static_cast<uint8_t>(tile.groundCode + mapgen::kHedgeCodeOffset);
            }
        });
    }
}

/// Builds the cells, structures and trees from the tiles' codes, as loading the map does.
bool rebuildMap(Battlefield& map) {
    // The round trip goes through a scratch stream, which must be rewound before loading or the
    // read would start at the end of what was written.
    const OwnedFileStream stream(createScratchStream());
    if (stream == nullptr) {
        return false;
    }
    map.write(*stream);
    stream->rewind();
    return map.load(stream.get()) && stream->ok();
}

// An empty long name marks a row that holds no unit. With a country list of 3, 5, 0, 0 the
// countries 3 and 5 fit but 0 does not; with 0, 4, 0 both 0 and 4 fit. Other categories have no
// country list, so only their row's range is checked.
bool rowFits(const UnitLine& u) {
    const int32_t* countries = nullptr;
    size_t count = 0;
    if (u.category == kCategoryVehicle) {
        const VehicleType* row = vehicleType(u.row);
        if (row == nullptr || row->longName[0] == 0) {
            return false;
        }
        countries = row->countries;
        count = std::size(row->countries);
    } else if (u.category == kCategoryInfantry) {
        const InfantryType* row = infantryType(u.row);
        if (row == nullptr || row->longName[0] == 0) {
            return false;
        }
        countries = row->countries;
        count = std::size(row->countries);
    } else {
        return u.row >= 0 && u.row < kFirstMapMarker;
    }
    // Unlisted places at the end of the list are 0, which names the first country only where it is first.
    return countries[0] == u.country ||
           (u.country != 0 && std::find(countries, countries + count, u.country) != countries + count);
}

bool placeUnits(const Scenario& s, Battle& battle, std::string& error) {
    for (size_t i = 0; i < s.units.size(); ++i) {
        const UnitLine& u = s.units[i];
        if (!rowFits(u)) {
            // This counts the recipe's unit entries from 1; it is not a line number of the file.
            error = "unit line " + std::to_string(i + 1) + ": row " + std::to_string(u.row) +
                    " is not a unit of country " + std::to_string(u.country);
            return false;
        }
        // One entry can place a row of units: x = 10, stepX = 2 and count = 3 put them at x 10, 12
        // and 14.
        for (int32_t k = 0; k < u.count; ++k) {
            Unit* unit = createUnit(u.category, u.row, u.country, u.experience);
            unit->heading = u.heading;
            battle.addUnit(unit, u.x + u.stepX * static_cast<float>(k),
                           u.y + u.stepY * static_cast<float>(k));
        }
    }
    return true;
}

void setFlags(const Scenario& s, Battle& battle) {
    if (s.flags.empty()) {
        return;  // the blank battle's one large flag at the middle
    }
    battle.flags.clear(true);
    for (const Flag& flag : s.flags) {
        battle.flags.append(new VictoryFlag(flag.x, flag.y, flag.large ? kLargeFlag : kSmallFlag));
    }
}

// Each briefing keeps its place in the list, so an empty one leaves its slot untouched and does
// not shift the next. The bytes are stored without a terminating zero; readers must go by
// briefingLength.
bool setBriefings(const Scenario& s, Battle& battle, std::string& error) {
    for (size_t i = 0; i < s.briefings.size(); ++i) {
        const std::string& text = s.briefings[i];
        if (text.empty()) {
            continue;
        }
        if (text.size() > kMaxBriefingBytes) {
            error = "a briefing above 32,768 bytes";
            return false;
        }
        battle.briefingText[i] = std::make_unique<char[]>(text.size());
        std::memcpy(battle.briefingText[i].get(), text.data(), text.size());
        battle.briefingLength[i] = static_cast<int32_t>(text.size());
    }
    return true;
}

void setSettings(const Scenario& s, Battle& battle) {
    battle.date = s.date;
    battle.season = s.season;
    battle.turnCount = s.turns;
    battle.turn = 1;
    battle.setupPhase = 1;
    battle.timeOfDay = s.timeOfDay;
    battle.weather = s.weather;
    battle.groundCondition = s.ground;
    battle.attacker = s.attacker;
    battle.description.assign(s.description);
    // Comes after the settings are stored, so that it works from the scenario's values and not the
    // blank battle's.
    battle.updateVisibility();
}

}  // namespace

bool buildScenario(const Scenario& s, std::string& error) {
    // Seeded before anything else, so that the same recipe draws the same random numbers on every
    // run.
    seedRandom(s.seed);
    auto* battle = new Battle;  // the battle singleton
    battle->load();
    setSettings(s, *battle);
    Battlefield& map = *battle->battlefield;
    const std::unique_ptr<MapGeneratorArrays> arrays = mapArrays(s);
    // The recipe counts tiles while the map is sized in metres, hence the factor.
    if (!map.resize(static_cast<float>(s.tilesX) * kTileMetres, static_cast<float>(s.tilesY) * kTileMetres,
                    arrays.get())) {
        error = "the map's size";
        return false;
    }
    if (!layRoads(s, map, error)) {
        return false;
    }
    for (const WallPiece& piece : s.walls) {
        layWall(map, piece);
    }
    if (!rebuildMap(map)) {
        error = "the map does not build";
        return false;
    }
    setFlags(s, *battle);
    return setBriefings(s, *battle, error) && placeUnits(s, *battle, error);
}

void writeScenario(FileStream& stream, const Scenario& s) {
    // Looks unused, but it has to live until writeGameFile returns.
    const WritingEditor editor;
    GameFileFields fields;
    fields.scenarioName.assign(s.name);
    writeGameFile(stream, fields);
}

}  // namespace scengen
