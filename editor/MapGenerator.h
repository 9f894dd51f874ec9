#pragma once
// The random map generator of quick battles and the map editor: relief, roads, town, buildings, fields,
// walls and hedges, wet ground, brush and rough, and woods, all drawn from the program's one random
// sequence, so that the same seed gives the same map.
#include <cstdint>

class Battlefield;

/// Map types.
inline constexpr int32_t kTownMap = 0;
inline constexpr int32_t kVillageMap = 1;
inline constexpr int32_t kFarmlandMap = 2;
inline constexpr int32_t kRuralMap = 3;
inline constexpr int32_t kMapTypes = 4;
/// Tree coverages: 0 open, 1 light, 2 moderate, 3 heavy.
inline constexpr int32_t kTreeCoverages = 4;
/// Hillinesses: 0 flat, 1 gentle slopes, 2 small hills, 3 modest hills, 4 large hills.
inline constexpr int32_t kHillinesses = 5;

/// Makes the map a generated one of width x height metres: every tile's height, ground code and road code
/// (the cells follow at the map's next load). False, with the map and the random sequence untouched, when
/// the size is outside 1-250 tiles a side or a choice is out of range. The hills are summed on as many
/// threads as the machine has cores; the map is the same on any number.
bool generateMap(Battlefield& map, float width, float height, int32_t mapType, int32_t treeCoverage,
                 int32_t hilliness);
/// The same with the hills summed on `workers` threads (1: the caller's alone).
bool generateMap(Battlefield& map, float width, float height, int32_t mapType, int32_t treeCoverage,
                 int32_t hilliness, int32_t workers);
