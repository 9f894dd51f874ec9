#pragma once
// What a shown minute leaves on the battlefield, as text: every unit's place, heading and active flag, the
// smoke, the burning tiles and the structures. A replayed minute must end where it was computed. (A cloud's
// start tick is left out: the playback sets it to 0, the phase being over.)
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "BattleLog.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/SmokeCloud.h"
#include "map/Structure.h"
#include "units/Unit.h"

namespace battletest {

inline std::string endStateOf(const Battle& battle) {
    std::ostringstream out;
    for (int32_t i = 0; i < battle.units.count(); ++i) {
        const Unit& unit = *battle.units.get<Unit>(i);
        out << "unit " << i << ' ' << field(unit.x) << ' ' << field(unit.y) << ' ' << field(unit.heading)
            << ' ' << int32_t{unit.active} << '\n';
    }
    const Battlefield& map = *battle.battlefield;
    // The playback lays the clouds in the order they show, the computation in the order they were asked for.
    std::vector<std::string> clouds;
    map.live.smokeClouds->forEach([&](Streamable* item) {
        const auto& cloud = *static_cast<const SmokeCloud*>(item);
        std::ostringstream line;
        line << "smoke " << cloud.x << ' ' << cloud.y << ' ' << cloud.remainingTicks << ' ' << cloud.radius
             << '\n';
        clouds.push_back(line.str());
    });
    std::sort(clouds.begin(), clouds.end());
    for (const std::string& line : clouds) {
        out << line;
    }
    map.live.structures->forEach([&](Streamable* item) {
        const auto& structure = *static_cast<const Structure*>(item);
        out << "structure " << structure.tileX << ' ' << structure.tileY << ' '
            << int32_t{structure.collapsed} << ' ' << structure.damage << '\n';
    });
    int32_t rows = 0;
    int32_t columns = 0;
    map.live.fireGrid.dimensions(rows, columns);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            if (*map.live.fireGrid.cell(r, c) != 0) {
                out << "fire " << r << ' ' << c << '\n';
            }
        }
    }
    return out.str();
}

}  // namespace battletest
