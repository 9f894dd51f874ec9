#pragma once
#include <array>
#include <cstdint>

/// Most waypoints a planned route hands back.
constexpr int32_t kMaxRouteWaypoints = 50;

/// A planned route: the points after the start, the last one the goal unless the route was cut at 50.
struct RoutePath {
    int32_t count = 0;
    int32_t cost = 0;  ///< the search's cost of the whole way, before its legs were merged
    std::array<float, kMaxRouteWaypoints> x{};  ///< metres
    std::array<float, kMaxRouteWaypoints> y{};  ///< metres
};

/// Answers of `Battlefield::findRoute`; callers act only on kRouteFound.
enum RouteResult : int32_t {
    kNoRoute = 0,
    kRouteOutOfMemory = 1,
    kRouteFound = 2,
};
